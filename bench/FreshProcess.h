#pragma once
// Cases measured in a fresh process: the benchmark program runs itself again for one case, so
// that nothing an earlier benchmark warmed (pools, caches, the allocator's free memory, loaded
// plug-ins) counts, and the process's peak resident size is the case's own.
//
// The child is told the parent's clock at the launch, so it can tell the time from launch too.

#include "bench/BenchSupport.h"

#include <QProcess>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

// Named figures a case reports: milliseconds and megabytes.
using FreshFigures = std::map<std::string, double>;
// A case: its arguments in, its figures out; a reason left in `error` fails it.
using FreshCase = std::function<FreshFigures(const std::vector<std::string>& args, std::string& error)>;

inline std::map<std::string, FreshCase>& freshCases() {
    static std::map<std::string, FreshCase> cases;
    return cases;
}

struct RegisterFreshCase {
    RegisterFreshCase(const std::string& name, FreshCase run) { freshCases()[name] = std::move(run); }
};

constexpr const char* kFreshCaseFlag = "--fresh-case=";
constexpr const char* kFreshLaunchFlag = "--fresh-launch-ns=";

inline long long steadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline long long& launchNs() {
    static long long ns = 0;
    return ns;
}

// Milliseconds since the parent launched this process (0 outside a fresh case).
inline double msSinceLaunch() { return launchNs() ? double(steadyNowNs() - launchNs()) / 1e6 : 0.0; }

// In the child: runs the case argv names, prints its figures and the peak resident size, and
// answers the exit status; -1 when argv names no case.
inline int runFreshCaseIfAsked(int argc, char** argv) {
    std::string name;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind(kFreshCaseFlag, 0) == 0)
            name = a.substr(std::string(kFreshCaseFlag).size());
        else if (a.rfind(kFreshLaunchFlag, 0) == 0)
            launchNs() = std::stoll(a.substr(std::string(kFreshLaunchFlag).size()));
        else
            args.push_back(a);
    }
    if (name.empty()) return -1;
    const auto found = freshCases().find(name);
    if (found == freshCases().end()) {
        std::printf("error no case named %s\n", name.c_str());
        return 2;
    }
    std::string error;
    const FreshFigures figures = found->second(args, error);
    for (const auto& [key, value] : figures) std::printf("figure %s %.3f\n", key.c_str(), value);
    std::printf("figure peak_MB %.1f\n", double(statusKb("VmHWM")) / 1024.0);
    if (!error.empty()) std::printf("error %s\n", error.c_str());
    std::fflush(stdout);
    // The window and its workers need not be taken down one by one: the process ends here.
    std::_Exit(error.empty() ? 0 : 1);
}

// In the parent: the case's figures from a fresh process of this program, peak_MB among them.
// False, with the reason, when the child failed.
inline bool runFresh(const std::string& name, const std::vector<std::string>& args, FreshFigures& figures,
                     std::string& error) {
    QStringList list{QString::fromStdString(kFreshCaseFlag + name),
                     QString::fromStdString(kFreshLaunchFlag + std::to_string(steadyNowNs()))};
    for (const std::string& a : args) list << QString::fromStdString(a);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string()), list);
    if (!child.waitForStarted(60000) || !child.waitForFinished(600000)) {
        error = "the fresh process did not run";
        child.kill();
        child.waitForFinished();
        return false;
    }
    std::istringstream out(child.readAllStandardOutput().toStdString());
    for (std::string line; std::getline(out, line);) {
        std::istringstream words(line);
        std::string kind, key;
        words >> kind;
        if (kind == "figure") {
            double value = 0;
            words >> key >> value;
            figures[key] = value;
        } else if (kind == "error") {
            std::getline(words, error);
        }
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        if (error.empty()) error = "the fresh process failed";
        return false;
    }
    return error.empty();
}

} // namespace bench
