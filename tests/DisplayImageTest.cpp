#include "platform/display/DisplayImage.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

class DisplayImageTest : public ::testing::Test {
protected:
    void TearDown() override { setScreenScaleFactor(0); }
};

} // namespace

TEST_F(DisplayImageTest, ScaleFactorFollowsTheScreenUnlessSet) {
    EXPECT_DOUBLE_EQ(screenScaleFactor(), QGuiApplication::primaryScreen()->devicePixelRatio());
    setScreenScaleFactor(2);
    EXPECT_DOUBLE_EQ(screenScaleFactor(), 2.0);
}

TEST_F(DisplayImageTest, AtScaleTwoTheBackingHasTwicePixelsAndKeepsEarlierDrawing) {
    setScreenScaleFactor(2);
    DisplayImage img({5, 2.5});
    EXPECT_FALSE(img.backing());
    {
        FocusScope focus(img);
        ASSERT_TRUE(focus);
        EXPECT_EQ(focus->pixelWidth(), 10);
        EXPECT_EQ(focus->pixelHeight(), 5);
        EXPECT_DOUBLE_EQ(focus->scale(), 2.0);
        focus->setFillColor({1, 0, 0, 1});
        focus->fillRect({0, 0, 2.5, 2.5}); // the left half, in points
    }
    ImageRef first = img.backing();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width(), 10);
    EXPECT_EQ(first->height(), 5);
    EXPECT_EQ(first->pixelAt(4, 0), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(first->pixelAt(5, 0), Pixel{});

    auto canvas = img.lockFocus();
    ASSERT_TRUE(canvas);
    canvas->setFillColor({0, 0, 1, 1});
    canvas->fillRect({2.5, 0, 2.5, 0.5}); // bottom pixel row of the right half
    img.unlockFocus(std::move(canvas));
    ImageRef second = img.backing();
    EXPECT_EQ(second->pixelAt(0, 0), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(second->pixelAt(9, 4), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(second->pixelAt(9, 3), Pixel{});
    // The earlier backing is a picture of its own, untouched.
    EXPECT_EQ(first->pixelAt(9, 4), Pixel{});
}

TEST_F(DisplayImageTest, EmptyOrUnbackableSizesGiveNoCanvasAndNoBacking) {
    for (Size s : {Size{0, 0}, Size{0, 10}, Size{0.2, 0.2}, Size{-4, 4}, Size{1e12, 10}}) {
        DisplayImage img(s);
        FocusScope focus(img);
        EXPECT_FALSE(focus) << s.width << " x " << s.height;
        EXPECT_FALSE(img.backing());
    }
}
