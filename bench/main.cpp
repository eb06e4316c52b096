// The benchmark program: every benchmark of this folder, then a summary of what a user waits for,
// one line per path with its ratio to the same work in OpenCV. Run with --fresh-case=NAME it is
// instead the fresh process of one case (bench/FreshProcess.h).
#include "bench/FreshProcess.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// One line of the summary: the benchmark that measures it (its name without arguments) and the
// counters shown, in milliseconds unless the name says otherwise.
struct Row {
    // Printed padded to 62 columns, so the figures of every row line up after it.
    const char* label;
    // Looked up against the function name of a kept run, so all arguments of one benchmark share
    // one entry.
    const char* benchmark;
    // Never null: an empty string prints no goal, since only its first character is tested.
    const char* goal;
    // Counter names appended after the time; a name the run lacks is skipped.
    std::vector<const char*> extra = {};
};

// Built once; a section whose title begins with "Peak" prints peak memory instead of time.
const std::vector<std::pair<const char*, std::vector<Row>>>& summaryRows() {
    static const std::vector<std::pair<const char*, std::vector<Row>>> rows = {
        {"What a user waits for (medians; x = ratio to the same work in OpenCV, side by side in one run)",
         {{"pen size changed, 1500x1000, erosion not cached (3 -> 4)", "BM_WindowPenSizeChanged", "<= 6x"},
          {"pen colour changed, erosion cached", "BM_WindowPenColourChanged", "<= 3x"},
          {"classic save 3000x2000 JPEG from a 3000x2000 photo", "BM_WindowSaveClassicJpeg3000x2000", "<= 2x",
           {"file_kB", "opencv_file_kB"}},
          {"PNG save 3000x3000", "BM_WindowSavePng3000x3000", "<= 1 s, file <= 15 % larger",
           {"file_kB", "opencv_file_kB"}},
          {"preset slider step, 96-megapixel background", "BM_PresetSliderStepBackground96MP", "<= 8 ms"},
          {"drop -> first sketch shown, fresh window, 1500x1125 JPEG", "BM_WindowDropToFirstSketch", "<= 60 ms"}}},
        {"What the window shows",
         {{"fresh process: open -> first sketch shown, 1500x1125 JPEG", "BM_FreshProcess/open", "",
           {"launch_ms", "window_ms"}},
          {"slider move -> its picture shown, classic brightness", "BM_WindowSliderMoveShown/classic", ""},
          {"slider move -> its picture shown, preset opacity", "BM_WindowSliderMoveShown/preset", ""}}},
        {"Peak resident size of a fresh process (MB; x = ratio to OpenCV's own fresh process)",
         {{"open -> first sketch, 1500x1125 JPEG", "BM_FreshProcess/open", "", {"ready_MB"}},
          {"open -> first sketch, 12000x8000 JPEG", "BM_FreshProcess/open_12000x8000", "", {"ready_MB"}},
          {"open, then classic save 3000x2000 JPEG", "BM_FreshProcess/save_jpeg_3000x2000", "", {"ready_MB"}},
          {"open, then PNG save 3000x3000", "BM_FreshProcess/save_png_3000x3000", "", {"ready_MB"}},
          {"classic brightness steps over a 96-megapixel background", "BM_FreshProcess/classic_background_96MP_steps",
           ""}}},
    };
    return rows;
}

// The console's report, keeping every run to write the summary at the end.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // Keeps iteration runs and median aggregates only, keyed by function name, so the entry
    // printed is the last one reported under that name; mean and deviation aggregates are dropped.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") runs_[run.run_name.function_name] = run;
    }

    // Runs after every benchmark, so the summary follows the console's whole report.
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n");
        for (const auto& [title, rows] : summaryRows()) {
            std::printf("== %s\n", title);
            // A prefix test: rfind from position 0 can only match at the start.
            const bool memory = std::string(title).rfind("Peak", 0) == 0;
            for (const Row& row : rows) printRow(row, memory);
        }
        std::fflush(stdout);
    }

private:
    void printRow(const Row& row, bool memory) const {
        // A benchmark filtered out or never registered prints "not run" instead of figures.
        const auto found = runs_.find(row.benchmark);
        if (found == runs_.end()) {
            std::printf("  %-62s not run\n", row.label);
            return;
        }
        const Run& run = found->second;
        if (run.error_occurred) {
            std::printf("  %-62s failed: %s\n", row.label, run.error_message.c_str());
            return;
        }
        // Writes `value` only when the counter exists, so a missing one leaves it as it was.
        auto counter = [&](const char* name, double& value) {
            const auto c = run.counters.find(name);
            if (c == run.counters.end()) return false;
            value = c->second.value;
            return true;
        };
        std::string line;
        char text[96];
        double ours = 0, theirs = 0, ratio = 0;
        if (memory) {
            // A run without peak_MB prints 0.0 MB.
            counter("peak_MB", ours);
            std::snprintf(text, sizeof text, "%8.1f MB", ours);
            line += text;
            // The OpenCV column shows only when both its figure and its ratio were recorded.
            if (counter("opencv_peak_MB", theirs) && counter("x_opencv_peak", ratio)) {
                std::snprintf(text, sizeof text, "   OpenCV %7.1f MB  %6.2fx", theirs, ratio);
                line += text;
            }
        } else {
            // A yardstick's medians, else the benchmark's own time per iteration.
            if (!counter("ours_ms", ours) && !counter("ms", ours))
                ours = run.GetAdjustedRealTime() * 1e3 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            std::snprintf(text, sizeof text, "%9.1f ms", ours);
            line += text;
            if (counter("opencv_ms", theirs) && counter("x_opencv", ratio)) {
                std::snprintf(text, sizeof text, "   OpenCV %8.2f ms  %6.1fx", theirs, ratio);
                line += text;
            }
        }
        for (const char* name : row.extra) {
            double value = 0;
            if (!counter(name, value)) continue;
            std::snprintf(text, sizeof text, "   %s %.1f", name, value);
            line += text;
        }
        // Only a non-empty goal adds the column.
        if (*row.goal) line += std::string("   goal ") + row.goal;
        std::printf("  %-62s%s\n", row.label, line.c_str());
    }

    // Filled while benchmarks run and read only at Finalize.
    std::map<std::string, Run> runs_;
};

} // namespace

int main(int argc, char** argv) {
    // Negative when no fresh case was asked for, else that case's exit status; it must come before
    // Initialize, because ReportUnrecognizedArguments would reject --fresh-case and exit with 1.
    const int fresh = bench::runFreshCaseIfAsked(argc, argv);
    if (fresh >= 0) return fresh;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Without this reporter the console report would still print but no summary.
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
