/*
 * Tests the default notification center across threads: a post made on a worker is queued and
 * delivered on the main thread in posting order, and a post made on the main thread is delivered
 * before post() returns. Queued deliveries arrive only while waitUntil waits, which is how each
 * test controls when they happen. Observers are keyed by an owner address and filtered by name and
 * sender. Each test removes its observers before its captured locals die, through an ObserverToken
 * or removeObserver. The tests also cover removal while posts are queued, reactions that post, add
 * or remove observers, and a threaded stress run.
 */
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/WorkerThread.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every test shares this one center, so observers one test leaves behind would still receive later
// posts of the same name.
NotificationCenter& center() { return NotificationCenter::defaultCenter(); }

// Runs body on a worker and waits for it to end without running the event loop, so that
// everything the worker posted is still queued when this returns.
void onWorker(const std::function<void()>& body) {
    WorkerThread worker;
    worker.start(body);
    worker.join();
}

} // namespace

TEST(FoundationNotifications, WorkerPostsReachTheMainThreadInPostingOrder) {
    int engine = 0;
    std::vector<std::string> seen;
    bool allOnMain = true;
    // Declared after seen, so it is destroyed first and the observer goes away before the vector
    // its reaction writes to.
    ObserverToken token(&seen);
    for (const char* name : {"order.finish", "order.refresh"})
        center().addObserver(&seen, name, &engine, [&](const Notification& n) {
            allOnMain = allOnMain && isMainThread();
            seen.push_back(n.name);
        });

    onWorker([&] {
        for (int pass = 0; pass < 3; ++pass) center().post("order.refresh", &engine);
        center().post("order.finish", &engine);
    });
    // The worker has already joined, so all four posts have been made and none has been delivered
    // yet.
    EXPECT_TRUE(seen.empty()) << "a worker's post must wait for the main thread's event loop";
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 4; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"order.refresh", "order.refresh", "order.refresh",
                                              "order.finish"}));
    EXPECT_TRUE(allOnMain);

    // Posted on the main thread, so the count is already 5 on the next line with no waiting.
    center().post("order.finish", &engine);
    EXPECT_EQ(seen.size(), 5u) << "a main-thread post is delivered before post() returns";
}

// Threads take turns: each post happens after the previous one, on another thread. The
// deliveries must follow the turns.
TEST(FoundationNotifications, PostsFromSeveralThreadsAreDeliveredInTheOrderPosted) {
    // Thread t takes turns t, t + 4, t + 8 and so on; for example, thread 1 posts turns 1, 5, 9.
    constexpr int threads = 4, turns = 200;
    std::vector<char> marks(turns);
    std::vector<int> seen;
    ObserverToken token(&seen);
    center().addObserver(&seen, "turns", nullptr, [&](const Notification& n) {
        // The sender is &marks[i], so subtracting marks.data() recovers the turn number i; marks
        // exists only to give 200 distinct addresses.
        seen.push_back(static_cast<int>(static_cast<const char*>(n.sender) - marks.data()));
    });

    std::atomic<int> turn{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t)
        posters.emplace_back([&, t] {
            for (int i = t; i < turns; i += threads) {
                while (turn.load() != i) std::this_thread::yield();
                center().post("turns", &marks[i]);
                turn.store(i + 1);
            }
        });
    for (auto& p : posters) p.join();

    ASSERT_TRUE(waitUntil([&] { return seen.size() == turns; }));
    for (int i = 0; i < turns; ++i) ASSERT_EQ(seen[i], i);
}

TEST(FoundationNotifications, RemovedObserverGetsNothingAlsoFromPostsAlreadyQueued) {
    int removed = 0, scoped = 0, kept = 0;
    // These two have no token; they are removed by hand at 91 and 100.
    center().addObserver(&removed, "removal", nullptr, [&](const Notification&) { ++removed; });
    center().addObserver(&kept, "removal", nullptr, [&](const Notification&) { ++kept; });
    {
        ObserverToken token(&scoped);
        center().addObserver(&scoped, "removal", nullptr, [&](const Notification&) { ++scoped; });
        // All 100 posts are queued before removeObserver and before the token's destruction at the
        // end of the block, and no delivery can run in between.
        onWorker([] {
            for (int i = 0; i < 100; ++i) center().post("removal", nullptr);
        });
        center().removeObserver(&removed);
    }
    // Since kept reaches 100, the queued posts were delivered, so the zero counts below show that
    // they were dropped rather than late.
    ASSERT_TRUE(waitUntil([&] { return kept == 100; }));
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(scoped, 0);

    center().post("removal", nullptr);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(kept, 101);
    center().removeObserver(&kept);
}

TEST(FoundationNotifications, SenderAndNameSelectWhatAnObserverGets) {
    int a = 0, b = 0;
    // filter is the sender the observer asks for, with nullptr meaning any; delivered says whether
    // the post should reach it.
    struct Case {
        const char* what;
        const void* filter;
        const char* postedName;
        const void* postedSender;
        bool delivered;
    };
    const Case cases[] = {
        {"its sender", &a, "filter", &a, true},
        {"another sender", &a, "filter", &b, false},
        {"no sender", &a, "filter", nullptr, false},
        {"any sender, from a", nullptr, "filter", &a, true},
        {"any sender, from b", nullptr, "filter", &b, true},
        {"any sender, none given", nullptr, "filter", nullptr, true},
        {"another name", nullptr, "filter.other", &a, false},
    };
    // Posted on its own name after each worker post, it signals when that post has been handled.
    int sentinel = 0;
    ObserverToken sentinelToken(&sentinel);
    center().addObserver(&sentinel, "filter.sentinel", nullptr, [&](const Notification&) { ++sentinel; });

    for (const Case& c : cases) {
        // Each case is tried once through the immediate main-thread path and once through the
        // queued path.
        for (bool fromWorker : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (fromWorker ? ", from a worker" : ", from main"));
            int got = 0;
            const void* gotSender = nullptr;
            // Removes this iteration's observer before got and gotSender go out of scope, so each
            // case starts with a single fresh observer.
            ObserverToken token(&got);
            center().addObserver(&got, "filter", c.filter, [&](const Notification& n) {
                ++got;
                gotSender = n.sender;
            });
            if (fromWorker) {
                // The sentinel follows the post, so once it arrives the post has been handled.
                const int before = sentinel;
                onWorker([&] {
                    center().post(c.postedName, c.postedSender);
                    center().post("filter.sentinel", nullptr);
                });
                ASSERT_TRUE(waitUntil([&] { return sentinel == before + 1; }));
            } else {
                center().post(c.postedName, c.postedSender);
            }
            EXPECT_EQ(got, c.delivered ? 1 : 0);
            if (c.delivered) {
                // The delivered notification carries the posted sender, which may be nullptr when
                // the filter is "any".
                EXPECT_EQ(gotSender, c.postedSender);
            }
        }
    }
}

TEST(FoundationNotifications, ReactionsMayPostAddAndRemoveObservers) {
    std::vector<std::string> log;
    int selfRemoving = 0, victim = 0, late = 0, adder = 0, first = 0;
    // Five tokens clean up every owner; first holds two registrations.
    ObserverToken t1(&first), t2(&selfRemoving), t3(&victim), t4(&late), t5(&adder);

    // A reaction posting on the main thread gets its nested delivery at once.
    center().addObserver(&first, "nest.outer", nullptr, [&](const Notification&) {
        log.push_back("outer begins");
        // Runs on the main thread inside a delivery, so inner is logged between the outer
        // reaction's two lines.
        center().post("nest.inner", nullptr);
        log.push_back("outer ends");
    });
    center().addObserver(&first, "nest.inner", nullptr, [&](const Notification&) { log.push_back("inner"); });

    center().addObserver(&selfRemoving, "edit", nullptr, [&](const Notification&) {
        ++selfRemoving;
        // The observer removes itself on the first "edit", so the second queued "edit" must not
        // reach it.
        center().removeObserver(&selfRemoving);
    });
    center().addObserver(&adder, "edit", nullptr, [&](const Notification&) {
        // late is added while the first queued "edit" is being delivered, after both posts were
        // made, so neither post may reach it; only the main-thread post at 189 does.
        if (++adder == 1)
            center().addObserver(&late, "edit", nullptr, [&](const Notification&) { ++late; });
        // victim is registered after adder, so the test relies on adder reacting first and
        // removing victim before its turn on the first post.
        center().removeObserver(&victim);
    });
    center().addObserver(&victim, "edit", nullptr, [&](const Notification&) { ++victim; });

    onWorker([] {
        center().post("nest.outer", nullptr);
        center().post("edit", nullptr);
        center().post("edit", nullptr);
    });
    // A count of 2 means both queued "edit" posts have been delivered.
    ASSERT_TRUE(waitUntil([&] { return adder == 2; }));
    EXPECT_EQ(log, (std::vector<std::string>{"outer begins", "inner", "outer ends"}));
    EXPECT_EQ(selfRemoving, 1);
    EXPECT_EQ(victim, 0) << "removed by an earlier reaction to the same post";
    EXPECT_EQ(late, 0) << "added after both posts were made";

    center().post("edit", nullptr);
    EXPECT_EQ(late, 1);
}

// Many posts from several threads while observers come and go on the main thread and on
// another thread; meant to run under ThreadSanitizer too.
TEST(FoundationNotifications, StressManyPostersWithObserversComingAndGoing) {
    // Each cell's address encodes a poster and a sequence number, index = t * 2000 + i; for
    // example, index 4001 is thread 2, post 1.
    constexpr int threads = 6, postsEach = 2000;
    std::vector<char> cells(threads * postsEach);
    std::vector<int> next(threads, 0);
    int received = 0;
    bool inOrder = true;
    ObserverToken token(&received);
    center().addObserver(&received, "stress", nullptr, [&](const Notification& n) {
        const auto index = static_cast<int>(static_cast<const char*>(n.sender) - cells.data());
        const int thread = index / postsEach, seq = index % postsEach;
        // Posters run without coordination, so order is checked only within each thread.
        inOrder = inOrder && seq == next[thread];
        next[thread] = seq + 1;
        ++received;
    });

    std::atomic<bool> posting{true};
    int churnHits = 0, mainHits = 0;
    // Adds and removes an observer on a non-main thread while posts are in flight.
    std::thread churn([&] {
        while (posting.load()) {
            center().addObserver(&churnHits, "stress", nullptr, [&](const Notification&) { ++churnHits; });
            center().removeObserver(&churnHits);
        }
    });
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < postsEach; ++i) center().post("stress", &cells[t * postsEach + i]);
        });

    const bool done = waitUntil([&] {
        // Each poll adds an observer and removes it before waitUntil runs the loop again, so
        // mainHits must stay 0.
        center().addObserver(&mainHits, "stress", nullptr, [&](const Notification&) { ++mainHits; });
        center().removeObserver(&mainHits);
        return received == threads * postsEach;
    }, 60000);
    for (auto& p : posters) p.join();
    posting.store(false);
    churn.join();
    center().removeObserver(&churnHits);

    ASSERT_TRUE(done) << received << " of " << threads * postsEach;
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(mainHits, 0) << "removed on the main thread before any delivery could run";
}
