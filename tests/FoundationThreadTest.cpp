/*
 * Tests WorkerThread's life: not started, executing from the moment start() returns, finished
 * after one body, a null body, and a destructor that waits for the body. It also tests handing
 * work to the main thread. runOnMainThread queues the work even when called on the main thread,
 * and the work runs in order, also inside a nested waitUntil loop. A detached thread stays counted
 * by detachedThreadsRunning until it has released what it captured.
 */
#include "platform/foundation/MainThread.h"
#include "platform/foundation/WorkerThread.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

TEST(FoundationWorkerThread, StatesFromNotStartedThroughExecutingToFinished) {
    WorkerThread worker;
    EXPECT_FALSE(worker.isExecuting());
    EXPECT_FALSE(worker.isFinished());

    // Atomic because the worker and the test thread both touch these flags.
    std::atomic<bool> release{false}, onWorkerThread{false};
    worker.start([&] {
        onWorkerThread = !isMainThread();
        while (!release.load()) std::this_thread::yield();
    });
    // The body is still spinning on release, so the worker must report executing at this point.
    EXPECT_TRUE(worker.isExecuting()) << "executing as soon as start() returns";
    EXPECT_FALSE(worker.isFinished());

    release = true;
    ASSERT_TRUE(waitUntil([&] { return worker.isFinished(); }));
    EXPECT_FALSE(worker.isExecuting());
    EXPECT_TRUE(onWorkerThread);

    bool secondRan = false;
    // A second start on a finished worker must not run its body; join still returns.
    worker.start([&] { secondRan = true; });
    worker.join();
    EXPECT_FALSE(secondRan) << "a worker runs one body in its life";
    EXPECT_TRUE(worker.isFinished());
}

TEST(FoundationWorkerThread, IdleWorkerFinishesAtOnce) {
    WorkerThread worker;
    // A null body is accepted, and the worker simply finishes.
    worker.start(nullptr);
    ASSERT_TRUE(waitUntil([&] { return worker.isFinished(); }));
}

TEST(FoundationWorkerThread, DestructionWaitsForTheBody) {
    std::atomic<bool> go{false}, done{false};
    {
        WorkerThread worker;
        worker.start([&] {
            while (!go.load()) std::this_thread::yield();
            done = true;
        });
        // done is true after the block only if the destructor waited for the body to end.
        go = true;
    }
    EXPECT_TRUE(done);
}

TEST(FoundationMainThread, RunOnMainThreadNeverMakesTheCallerWait) {
    EXPECT_TRUE(isMainThread());
    std::vector<int> ran;
    bool allOnMain = true;
    // Starts true, so a body that never ran would also fail the check at 314.
    std::atomic<bool> workerWasMain{true};
    {
        WorkerThread worker;
        worker.start([&] {
            workerWasMain = isMainThread();
            for (int i = 1; i <= 3; ++i)
                runOnMainThread([&, i] {
                    allOnMain = allOnMain && isMainThread();
                    ran.push_back(i);
                });
        });
        // Joining before running the event loop would hang if the hand-over waited.
        worker.join();
    }
    EXPECT_FALSE(workerWasMain);
    // No event loop has run yet, so none of the three handed-over calls has executed.
    EXPECT_TRUE(ran.empty());

    runOnMainThread([&] { ran.push_back(4); });
    // The call is queued even though the caller is already on the main thread.
    EXPECT_EQ(ran.size(), 0u) << "queued even when called on the main thread";
    ASSERT_TRUE(waitUntil([&] { return ran.size() == 4; }));
    // The worker's three calls, queued earlier, run before call 4.
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(allOnMain);
}

// A modal loop inside handed-over work (a dialog, say) runs the work handed over meanwhile,
// still in order.
TEST(FoundationMainThread, HandedOverWorkKeepsItsOrderAcrossANestedEventLoop) {
    // Touched only by the handed-over work, so it needs no lock.
    std::vector<char> started;
    bool nestedDone = false;
    std::atomic<bool> inNestedLoop{false};
    WorkerThread worker;
    worker.start([&] {
        runOnMainThread([&] {
            started.push_back('a');
            inNestedLoop = true;
            // The nested wait inside call 'a' must run 'b' and 'c', which were queued behind it,
            // so the nested loop keeps processing the queue in order.
            nestedDone = waitUntil([&] { return started.size() == 3; });
        });
        runOnMainThread([&] { started.push_back('b'); });
        // The worker hands over 'c' only once 'a' is inside its nested loop; the deadline stops
        // this spin if that never happens.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!inNestedLoop.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        runOnMainThread([&] { started.push_back('c'); });
    });
    ASSERT_TRUE(waitUntil([&] { return started.size() == 3; }));
    EXPECT_TRUE(nestedDone);
    EXPECT_EQ(started, (std::vector<char>{'a', 'b', 'c'}));
}

TEST(FoundationMainThread, DetachedThreadHandsItsResultToTheMainThread) {
    // Shared ownership: the detached thread may still be ending after the test returns.
    auto result = std::make_shared<std::atomic<int>>(0);
    // Captured by value, so the detached thread keeps these alive even if it outlives the test.
    auto release = std::make_shared<std::atomic<bool>>(false);
    bool shown = false;
    detachThread([result, release, &shown] {
        while (!release->load()) std::this_thread::yield();
        result->store(isMainThread() ? -1 : 42);
        runOnMainThread([&shown] { shown = true; });
    });
    // The thread is held on release, so it must still be counted here.
    EXPECT_GE(detachedThreadsRunning(), 1);
    release->store(true);
    ASSERT_TRUE(waitUntil([&] { return shown; }));
    EXPECT_EQ(result->load(), 42);
    // Counted until it has returned and let go of what it held.
    ASSERT_TRUE(waitUntil([] { return detachedThreadsRunning() == 0; }));
    // Once the count is zero, the thread's copies are gone and only the test's own reference
    // remains.
    EXPECT_EQ(result.use_count(), 1);
}
