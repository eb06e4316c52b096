#include "platform/appkit/Frames.h"
#include "platform/appkit/Spinner.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(Spinner, StartsHiddenAndTurnsOnlyWhileShown) {
    QWidget area;
    area.resize(800, 600);
    auto* spinner = new Spinner(&area);
    area.show();
    EXPECT_TRUE(spinner->isHidden());
    EXPECT_FALSE(spinner->isAnimating());

    // Placed with its middle on the middle of a visible rectangle (100, 50, 600, 400).
    setFrameOrigin(spinner, {384, 234});
    EXPECT_EQ(frame(spinner), (Rect{384, 234, 32, 32}));

    spinner->start();
    EXPECT_TRUE(spinner->isVisible());
    const int phase = spinner->phase();
    EXPECT_TRUE(waitUntil([&] { return spinner->phase() != phase; }, 5000));

    spinner->stop();
    EXPECT_TRUE(spinner->isHidden());
    EXPECT_FALSE(spinner->isAnimating());
    const int stopped = spinner->phase();
    // Ticks of a timer of the spinner's own interval: a spinner still turning would have moved.
    QTimer reference;
    int ticks = 0;
    QObject::connect(&reference, &QTimer::timeout, [&] { ++ticks; });
    reference.start(Spinner::kTickMs);
    ASSERT_TRUE(waitUntil([&] { return ticks >= 3; }));
    EXPECT_EQ(spinner->phase(), stopped);
}

} // namespace
