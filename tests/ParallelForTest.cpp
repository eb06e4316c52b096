#include "platform/foundation/ParallelFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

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
