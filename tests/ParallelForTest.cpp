#include "platform/foundation/ParallelFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(ParallelFor, CoversEveryIndexOnceEvenWhenNestedAndConcurrent) {
    std::vector<std::atomic<int>> hits(10000);
    auto work = [&] {
        parallelFor(0, 100, [&](int from, int to) {
            for (int i = from; i < to; ++i)
                parallelFor(0, 100, [&](int a, int b) {
                    for (int j = a; j < b; ++j) hits[i * 100 + j]++;
                }, 8);
        }, 1);
    };
    std::thread other(work);
    work();
    other.join();
    for (auto& h : hits) ASSERT_EQ(h.load(), 2);
}

TEST(ParallelFor, EmptyAndTinyRanges) {
    int calls = 0;
    parallelFor(5, 5, [&](int, int) { ++calls; });
    EXPECT_EQ(calls, 0);
    parallelFor(0, 3, [&](int from, int to) { calls += to - from; }, 16);
    EXPECT_EQ(calls, 3);
}

// Started by the test below in a process of its own, whose processors were set before it began:
// the pool it starts has as many threads as it may use.
TEST(ParallelForChild, PoolSizeIsTheAffinityItWasGiven) {
    const char* expected = std::getenv("DRAWLIGHT_EXPECTED_THREADS");
    if (!expected) GTEST_SKIP() << "runs as the child of PoolTakesItsSizeFromTheProcessorsItMayRunOn";
    EXPECT_EQ(processorsForThisThread(), std::atoi(expected));
    EXPECT_EQ(parallelThreadCount(), std::atoi(expected));
    std::atomic<int> covered{0};
    parallelFor(0, 1000, [&](int from, int to) { covered += to - from; }, 1);
    EXPECT_EQ(covered.load(), 1000);
}

// The pool of this process may already run, so the sizes are checked in fresh processes started
// on one and on two of the processors this one may use (a child takes the processors of the thread
// that starts it).
TEST(ParallelFor, PoolTakesItsSizeFromTheProcessorsItMayRunOn) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    std::vector<int> cpus;
    for (int i = 0; i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &allowed)) cpus.push_back(i);
    EXPECT_EQ(processorsForThisThread(), int(cpus.size()));
    for (size_t n : {size_t(1), size_t(2)}) {
        if (n > cpus.size()) continue;
        SCOPED_TRACE(std::to_string(n) + " processors");
        cpu_set_t few;
        CPU_ZERO(&few);
        for (size_t i = 0; i < n; ++i) CPU_SET(cpus[i], &few);
        std::vector<std::string> env{"DRAWLIGHT_EXPECTED_THREADS=" + std::to_string(n)};
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "DRAWLIGHT_EXPECTED_THREADS=", 27) != 0) env.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string self = "/proc/self/exe", filter = "--gtest_filter=ParallelForChild.*";
        char* argv[] = {self.data(), filter.data(), nullptr};
        ASSERT_EQ(sched_setaffinity(0, sizeof few, &few), 0);
        pid_t child = 0;
        const int spawned = posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data());
        ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
        ASSERT_EQ(spawned, 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    }
}
