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
    DisplayImage img({5, 2.5}, 2.0);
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
        DisplayImage img(s, 1.0);
        FocusScope focus(img);
        EXPECT_FALSE(focus) << s.width << " x " << s.height;
        EXPECT_FALSE(img.backing());
    }
}

// The scale is the display image's own, given when it is made: drawing never asks the screen,
// so a screen that changes its factor (or a worker thread, which may not ask it) changes no
// size. A picture drawn over W/s x H/s points comes back as exactly W x H pixels at any scale.
TEST_F(DisplayImageTest, BackingFollowsItsOwnScaleNeverTheScreens) {
    struct Case {
        double scale;
        int w, h;
    };
    for (const Case c : {Case{1, 1500, 1125}, Case{1.25, 1501, 1125}, Case{1.5, 1125, 751}, Case{1.75, 1000, 999},
                         Case{2, 1125, 751}, Case{3, 64, 49}}) {
        SCOPED_TRACE(c.scale);
        for (double screen : {1.0, 2.0, 1.5}) {
            setScreenScaleFactor(screen);
            const DisplayImageRef img = DisplayImage::createForPixels(c.w, c.h, c.scale);
            EXPECT_DOUBLE_EQ(img->size().width, c.w / c.scale);
            EXPECT_EQ(img->pixelWidth(), c.w);
            EXPECT_EQ(img->pixelHeight(), c.h);
            FocusScope focus(*img);
            ASSERT_TRUE(focus);
            EXPECT_EQ(focus->pixelWidth(), c.w);
            EXPECT_EQ(focus->pixelHeight(), c.h);
            EXPECT_DOUBLE_EQ(focus->scale(), c.scale);
        }
    }
    EXPECT_DOUBLE_EQ(DisplayImage({10, 10}, 0).scale(), 1.0) << "no scale counts as 1";
    EXPECT_DOUBLE_EQ(DisplayImage({10, 10}, -2).scale(), 1.0);
}


// A step that made the pixels itself hands them over only to a display image not yet drawn on,
// and only at exactly its backed pixel size.
TEST_F(DisplayImageTest, AdoptsPixelsOnlyWhileUndrawnAndOfItsBackedSize) {
    const ImageRef pixels = PixelImage::create(31, 20, PixelLayout::Native);
    const DisplayImageRef atTwo = DisplayImage::createForPixels(31, 20, 2.0);
    EXPECT_FALSE(DisplayImage::createForPixels(30, 20, 2.0)->adoptPixels(pixels));
    EXPECT_FALSE(atTwo->adoptPixels(nullptr));
    EXPECT_TRUE(atTwo->adoptPixels(pixels));
    EXPECT_EQ(atTwo->backing(), pixels);
    EXPECT_EQ(atTwo->pixelWidth(), 31);
    EXPECT_FALSE(atTwo->adoptPixels(PixelImage::create(31, 20, PixelLayout::Native)));
    EXPECT_EQ(atTwo->backing(), pixels);
}
