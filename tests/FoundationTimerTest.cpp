/*
 * Tests scheduleOnce: the callback runs once, on the main thread, no earlier than its interval.
 * Zero, negative and NaN intervals are accepted with no minimum delay. Destroying the context
 * object passed in cancels its pending timer.
 */
#include "platform/foundation/MainThread.h"
#include "platform/foundation/Timer.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QObject>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

TEST(FoundationTimer, FiresOnceOnTheMainThreadNoEarlierThanItsInterval) {
    struct Case {
        double seconds;
        qint64 atLeastMs;
    };
    // Each case pairs an interval in seconds with the least elapsed time allowed; the zero,
    // negative and NaN intervals allow 0.
    const Case cases[] = {{0.25, 250}, {0.05, 50}, {0.0, 0}, {-1.0, 0},
                          {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        QObject context;
        QElapsedTimer clock;
        clock.start();
        int fired = 0;
        qint64 firedAtMs = -1;
        bool onMain = false;
        scheduleOnce(c.seconds, &context, [&] {
            ++fired;
            firedAtMs = clock.elapsed();
            onMain = isMainThread();
        });
        // A later timer of the same context: once it fires, a repeating first timer would
        // have fired again.
        bool sentinel = false;
        // NaN and negatives count as 0, so their sentinel fires at 0.05 s; for 0.25 s it fires at
        // 0.675 s, after a repeat at 0.5 s would have come.
        const double repeatWindow = std::isnan(c.seconds) ? 0.0 : std::max(c.seconds, 0.0);
        scheduleOnce(2.5 * repeatWindow + 0.05, &context, [&] { sentinel = true; });

        ASSERT_TRUE(waitUntil([&] { return sentinel; }));
        EXPECT_EQ(fired, 1);
        EXPECT_GE(firedAtMs, c.atLeastMs);
        EXPECT_TRUE(onMain);
    }
}

TEST(FoundationTimer, DestroyingTheContextCancelsTheTimer) {
    QObject survivor;
    auto context = std::make_unique<QObject>();
    bool cancelledRan = false, survivorRan = false;
    // Due well before the survivor's timer, so by the time the survivor fires, this one would
    // already have run unless cancelled.
    scheduleOnce(0.05, context.get(), [&] { cancelledRan = true; });
    scheduleOnce(0.15, &survivor, [&] { survivorRan = true; });
    // The context is destroyed before any event loop runs, so its timer cannot have fired yet.
    context.reset();

    ASSERT_TRUE(waitUntil([&] { return survivorRan; }));
    EXPECT_FALSE(cancelledRan);
}
