/*
 * Tests PixelImage creation, pixel access and layout conversion: the row lengths create and
 * createForOverwrite give and the sizes they refuse, the byte order each layout stores, grey
 * conversion by luminance, convertImage round trips, and when toNative copies. The pattern helper
 * gives varied, valid premultiplied pixels so round trips can be compared exactly. Several tests
 * fill an image's memory with 0xA5 before the next large allocation, so bytes left over from an
 * earlier picture would show if a new image or its row padding were not zeroed.
 */
#include "platform/graphics/PixelImage.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// A picture with distinct, valid premultiplied pixels (colour never above alpha).
MutableImageRef pattern(int w, int h, PixelLayout layout, int bytesPerRow = 0) {
    // A bytesPerRow of 0 asks for packed rows.
    auto img = PixelImage::create(w, h, layout, bytesPerRow);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Alpha runs from 55 to 255, and each channel is taken modulo a + 1 so it never
            // exceeds alpha.
            uint8_t a = uint8_t(55 + (x * 7 + y * 13) % 201);
            img->setPixel(x, y, {uint8_t(x * 31 % (a + 1)), uint8_t(y * 17 % (a + 1)),
                                 uint8_t((x + y) * 5 % (a + 1)), a});
        }
    return img;
}

} // namespace

TEST(GraphicsPixelImage, CreateGivesZeroedRowsOfTheRequestedLength) {
    auto packed = PixelImage::create(100, 3, PixelLayout::WorkingARGB);
    ASSERT_TRUE(packed);
    // Packed four-byte pixels: 100 * 4.
    EXPECT_EQ(packed->bytesPerRow(), 400);
    auto padded = PixelImage::create(100, 3, PixelLayout::Native, 404);
    ASSERT_TRUE(padded);
    EXPECT_EQ(padded->bytesPerRow(), 404);
    // 404 bytes per row times 3 rows; every byte, padding included, must be zero.
    EXPECT_EQ(padded->byteCount(), 1212u);
    for (size_t i = 0; i < padded->byteCount(); ++i) ASSERT_EQ(padded->data()[i], 0);
    auto grey = PixelImage::create(5, 2, PixelLayout::Gray8);
    ASSERT_TRUE(grey);
    // Gray8 stores one byte per pixel.
    EXPECT_EQ(grey->bytesPerRow(), 5);
}

// Large pictures take their memory from blocks that earlier pictures gave back: a new picture is
// zeroed all the same, whatever the last one left there, and a smaller one fits a larger block.
TEST(GraphicsPixelImage, LargePicturesAreZeroedWhenTheirMemoryIsUsedAgain) {
    // The second size is smaller than the first, so it can reuse its block; the third matches the
    // first again.
    for (const auto& [w, h] : {std::pair{1500, 1125}, std::pair{1400, 1100}, std::pair{1500, 1125}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        auto img = PixelImage::create(w, h, PixelLayout::Native);
        ASSERT_TRUE(img);
        const uint8_t* bytes = img->data();
        // Samples every 4093rd byte, then the last one.
        for (size_t i = 0; i < img->byteCount(); i += 4093) ASSERT_EQ(bytes[i], 0) << i;
        ASSERT_EQ(bytes[img->byteCount() - 1], 0);
        // Dirties the whole buffer, which starts at row 0, before the image is released.
        std::memset(img->mutableRow(0), 0xA5, img->byteCount()); // left behind for the next one
    }
}

TEST(GraphicsPixelImage, CreateRefusesImpossibleSizes) {
    struct Case { int w, h, bytesPerRow; };
    // A row of 399 bytes is one short of 100 four-byte pixels.
    for (Case c : std::vector<Case>{{0, 10, 0}, {10, 0, 0}, {-1, 10, 0}, {10, -5, 0},
                                    {100, 10, 399},        // row shorter than the width
                                    {100, 10, -4},
                                    {INT_MAX, 1, 0},       // 4 x width overflows a row length
                                    {INT_MAX / 4, INT_MAX, 0}}) // far beyond any memory
        EXPECT_FALSE(PixelImage::create(c.w, c.h, PixelLayout::Native, c.bytesPerRow))
            << c.w << " x " << c.h << " row " << c.bytesPerRow;
}

TEST(GraphicsPixelImage, EachLayoutStoresItsByteOrder) {
    struct Case { PixelLayout layout; std::vector<uint8_t> bytes; };
    const Pixel p{10, 20, 30, 40};
    // Native stores B, G, R, A; WorkingARGB stores A, R, G, B; ExportRGBA stores R, G, B, A. Rows
    // of 12 bytes leave 4 bytes of padding.
    for (const Case& c : std::vector<Case>{{PixelLayout::Native, {30, 20, 10, 40}},
                                           {PixelLayout::WorkingARGB, {40, 10, 20, 30}},
                                           {PixelLayout::ExportRGBA, {10, 20, 30, 40}}}) {
        auto img = PixelImage::create(2, 2, c.layout, 12);
        img->setPixel(1, 1, p);
        // Bytes 4..7 of row 1 are pixel 1.
        EXPECT_EQ(std::vector<uint8_t>(img->row(1) + 4, img->row(1) + 8), c.bytes);
        EXPECT_EQ(img->pixelAt(1, 1), p);
        EXPECT_EQ(img->pixelAt(0, 1), Pixel{});
    }
    auto grey = PixelImage::create(2, 1, PixelLayout::Gray8);
    grey->setPixel(1, 0, {255, 0, 0, 255});
    // 0.299 * 255 = 76.2, rounded to 76.
    EXPECT_EQ(grey->row(0)[1], 76); // Rec. 601 weight of red
    // A grey byte reads back as an opaque grey pixel.
    EXPECT_EQ(grey->pixelAt(1, 0), (Pixel{76, 76, 76, 255}));
}

TEST(GraphicsPixelImage, ConversionsRoundTripThroughEveryColourLayoutAndHonourRowLength) {
    // Native with 420-byte rows; the working copy is packed at 400 and the exported copy uses the
    // 404 asked for.
    ImageRef start = pattern(100, 7, PixelLayout::Native, 420);
    ImageRef working = convertImage(start, PixelLayout::WorkingARGB);
    ImageRef exported = convertImage(working, PixelLayout::ExportRGBA, 404);
    ImageRef back = convertImage(exported, PixelLayout::Native);
    ASSERT_TRUE(working && exported && back);
    EXPECT_EQ(working->bytesPerRow(), 400);
    EXPECT_EQ(exported->bytesPerRow(), 404);
    EXPECT_EQ(back->layout(), PixelLayout::Native);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 100; ++x) {
            ASSERT_EQ(working->pixelAt(x, y), start->pixelAt(x, y));
            ASSERT_EQ(exported->pixelAt(x, y), start->pixelAt(x, y));
            ASSERT_EQ(back->pixelAt(x, y), start->pixelAt(x, y));
        }
    // A null source gives a null result.
    EXPECT_FALSE(convertImage(nullptr, PixelLayout::Native));
    // The padding of a row holds zeros, whatever the memory held before (a padded copy of a
    // large picture takes a block earlier pictures gave back).
    const ImageRef source = pattern(1497, 1125, PixelLayout::Native);
    for (PixelLayout layout : {PixelLayout::ExportRGBA, PixelLayout::Gray8}) {
        { std::memset(PixelImage::create(1500, 1125, PixelLayout::Native)->mutableData(), 0xA5, 1500 * 1125 * 4); }
        ImageRef large = convertImage(source, layout, 1500 * 4);
        ASSERT_TRUE(large);
        // Bytes of each row past the pixels: with 6000-byte rows that is 12 for ExportRGBA and
        // 4503 for Gray8.
        const int used = 1497 * bytesPerPixel(layout);
        for (int y = 0; y < large->height(); y += 7)
            for (int i = used; i < large->bytesPerRow(); ++i) ASSERT_EQ(large->row(y)[i], 0) << y << ", " << i;
    }
}

TEST(GraphicsPixelImage, CreateForOverwriteGivesTheSameShapesAndRefusals) {
    auto img = PixelImage::createForOverwrite(100, 3, PixelLayout::Native, 404);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->bytesPerRow(), 404);
    EXPECT_EQ(img->layout(), PixelLayout::Native);
    EXPECT_FALSE(PixelImage::createForOverwrite(0, 3, PixelLayout::Native));
    EXPECT_FALSE(PixelImage::createForOverwrite(100, 3, PixelLayout::Native, 399));
    EXPECT_FALSE(PixelImage::createForOverwrite(INT_MAX / 4, INT_MAX, PixelLayout::Native));
}

TEST(GraphicsPixelImage, GreyConvertsByLuminanceBothWays) {
    auto colour = PixelImage::create(3, 1, PixelLayout::ExportRGBA);
    colour->setPixel(0, 0, {255, 255, 255, 255});
    colour->setPixel(1, 0, {0, 255, 0, 255});
    colour->setPixel(2, 0, {0, 0, 0, 0});
    ImageRef grey = convertImage(colour, PixelLayout::Gray8);
    // Green 255 gives 0.587 * 255 = 149.7, rounded to 150; transparent black gives 0.
    EXPECT_EQ(std::vector<uint8_t>(grey->row(0), grey->row(0) + 3), (std::vector<uint8_t>{255, 150, 0}));
    ImageRef native = convertImage(grey, PixelLayout::Native);
    // Converting grey back gives an opaque pixel with the grey in every channel.
    EXPECT_EQ(native->pixelAt(1, 0), (Pixel{150, 150, 150, 255}));
}

TEST(GraphicsPixelImage, ToNativeCopiesOnlyWhenItMust) {
    ImageRef packed = pattern(4, 4, PixelLayout::Native);
    // An already packed Native image comes back as the same reference.
    EXPECT_EQ(toNative(packed), packed);
    ImageRef padded = pattern(4, 4, PixelLayout::Native, 20);
    // Rows of 20 bytes are padded, so a packed copy with 16-byte rows is made.
    ImageRef copy = toNative(padded);
    EXPECT_NE(copy, padded);
    EXPECT_EQ(copy->bytesPerRow(), 16);
    EXPECT_EQ(copy->pixelAt(3, 3), padded->pixelAt(3, 3));
    ImageRef fromWorking = toNative(pattern(4, 4, PixelLayout::WorkingARGB));
    EXPECT_EQ(fromWorking->layout(), PixelLayout::Native);
    EXPECT_FALSE(toNative(nullptr));
}
