#include "platform/appkit/Frames.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct FrameCase {
    const char* name;
    Rect frame;
    QRect geometry; // in a parent 400 points high
};

class FramesTest : public ::testing::Test {
protected:
    QWidget parent;
    QWidget* child = new QWidget(&parent);
    void SetUp() override { parent.resize(600, 400); }
};

TEST_F(FramesTest, MapsYUpFramesToQtGeometryAndBack) {
    const FrameCase cases[] = {
        {"lower left", {0, 0, 100, 50}, QRect(0, 350, 100, 50)},
        {"upper right", {500, 350, 100, 50}, QRect(500, 0, 100, 50)},
        {"centred picture", {150, 88, 300, 225}, QRect(150, 87, 300, 225)},
        {"document view larger than the content", {-150, -50, 900, 500}, QRect(-150, -50, 900, 500)},
        {"fractional edges round, touching frames keep touching", {0.4, 0.4, 10.2, 10.2},
         QRect(0, 389, 11, 11)},
        {"zoomed out by 5/6", {0, 0, 55 * (1 / 1.2), 1000 * (1 / 1.2)}, QRect(0, -433, 46, 833)},
        {"empty", {20, 30, 0, 0}, QRect(20, 370, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setFrame(child, c.frame);
        EXPECT_EQ(child->geometry(), c.geometry);
        // The exact rectangle comes back, fractions included.
        EXPECT_EQ(frame(child), c.frame);
    }
}

TEST_F(FramesTest, FrameFollowsQtWhenTheWidgetOrItsParentChanged) {
    setFrame(child, {10.5, 20.25, 100, 50});
    child->move(30, 300); // moved by someone else: the frame is what the widget now has
    EXPECT_EQ(frame(child), (Rect{30, 50, 100, 50}));

    setFrame(child, {10, 20, 100, 50});
    // Qt keeps a child's top edge when its parent grows, so its y-up origin moves up.
    parent.resize(600, 500);
    EXPECT_EQ(frame(child), (Rect{10, 120, 100, 50}));
}

TEST_F(FramesTest, OriginMovesAndSizeStays) {
    setFrame(child, {0, 0, 32, 32});
    setFrameOrigin(child, {384, 234});
    EXPECT_EQ(frame(child), (Rect{384, 234, 32, 32}));
    EXPECT_EQ(child->geometry(), QRect(384, 134, 32, 32));
}

TEST_F(FramesTest, UnusableRectanglesLeaveTheWidgetAlone) {
    setFrame(child, {10, 20, 100, 50});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    setFrame(child, {0, 0, nan, 100});
    setFrame(child, {std::numeric_limits<double>::infinity(), 0, 10, 10});
    EXPECT_EQ(frame(child), (Rect{10, 20, 100, 50}));
    setFrame(nullptr, {0, 0, 1, 1});
    EXPECT_EQ(frame(nullptr), Rect{});
    // Far beyond what Qt can hold: clamped, not undefined.
    setFrame(child, {0, 0, 1e300, 10});
    EXPECT_GT(child->width(), 0);
}

TEST(FramesMapping, QtRectRoundTrip) {
    const Rect r{-3.5, 7.25, 10, 2.5};
    const QRectF q = toQtRect(r, 100);
    EXPECT_EQ(q, QRectF(-3.5, 90.25, 10, 2.5));
    EXPECT_EQ(fromQtRect(q, 100), r);
}

} // namespace
