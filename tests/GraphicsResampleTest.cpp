// The one resampler, through the resize and through a canvas draw: reductions average (a 1-pixel
// checkerboard becomes an even grey, a smooth gradient its exact area average), enlargements
// interpolate, and the geometry is the resize's: what lies past a fractional far edge is cut.
#include "Model/Utilities.h"
#include "platform/graphics/Canvas.h"

#include "support/BoxIntegral.h"
#include "support/Pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// The two roads a reduction takes: the resize, and a draw over the same rectangle of a canvas
// of the resize's size.
enum class Road { Resize, Draw };

ImageRef reduce(Road road, const ImageRef& picture, double w, double h) {
    if (road == Road::Resize) return toNative(createScaledCGImage(picture, float(w), float(h)));
    Canvas canvas{int(w), int(h)};
    canvas.drawImage(picture, {0, 0, w, h});
    return canvas.makeImage();
}

const char* name(Road road) { return road == Road::Resize ? "resize" : "draw"; }

struct Reduction {
    double factor;
    bool across, down; // the axes reduced; the other stays 1:1
};

void PrintTo(const Reduction& r, std::ostream* os) {
    *os << r.factor << "x " << (r.across && r.down ? "both axes" : r.across ? "across" : "down");
}

class Checkerboard : public ::testing::TestWithParam<Reduction> {};

// A 1-pixel black and white checkerboard reduced by any factor is an even grey: every pixel
// within one level of every other and of the mean.
TEST_P(Checkerboard, BecomesAnEvenGrey) {
    const Reduction r = GetParam();
    const ImageRef board = makePicture(240, 180, [](int x, int y) { return grey((x + y) % 2 ? 255 : 0); });
    const double w = r.across ? 240 / r.factor : 240, h = r.down ? 180 / r.factor : 180;
    for (Road road : {Road::Resize, Road::Draw}) {
        SCOPED_TRACE(name(road));
        const ImageRef out = reduce(road, board, w, h);
        ASSERT_TRUE(out);
        ASSERT_EQ(out->width(), int(w));
        ASSERT_EQ(out->height(), int(h));
        int low = 255, high = 0;
        for (int y = 0; y < out->height(); ++y)
            for (int x = 0; x < out->width(); ++x) {
                const Pixel p = out->pixelAt(x, y);
                ASSERT_EQ(p.a, 255) << x << "," << y;
                ASSERT_TRUE(p.r == p.g && p.g == p.b) << x << "," << y;
                low = std::min<int>(low, p.r);
                high = std::max<int>(high, p.r);
            }
        EXPECT_LE(high - low, 1) << "from " << low << " to " << high;
        EXPECT_NEAR((low + high) / 2.0, 127.5, 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Resample, Checkerboard,
                         ::testing::Values(Reduction{1.1, true, true}, Reduction{1.25, true, true},
                                           Reduction{1.5, true, true}, Reduction{1.9, true, true},
                                           Reduction{2.0, true, true}, Reduction{2.5, true, true},
                                           Reduction{3.0, true, true}, Reduction{3.7, true, true},
                                           Reduction{5.5, true, true}, Reduction{8.0, true, true},
                                           Reduction{1.1, true, false}, Reduction{1.5, true, false},
                                           Reduction{3.0, true, false}, Reduction{1.1, false, true},
                                           Reduction{2.5, false, true}, Reduction{8.0, false, true}));

// The exact area average of one channel of the picture stretched over (0, 0, w, h), y up, on a
// floor(w) x floor(h) bitmap: every bitmap pixel's footprint on the picture, weighted by overlap.
double areaAverage(const std::function<double(int, int)>& at, int pw, int ph, double w, double h, int x, int y) {
    const double sx = pw / w, sy = ph / h;
    const double left = x * sx, right = (x + 1) * sx;
    const double top = (y + h - std::floor(h)) * sy, bottom = top + sy;
    double sum = 0, area = 0;
    for (int j = int(std::floor(top)); j < int(std::ceil(bottom)) && j < ph; ++j)
        for (int i = int(std::floor(left)); i < int(std::ceil(right)) && i < pw; ++i) {
            const double a = (std::min(right, i + 1.0) - std::max(left, double(i))) *
                             (std::min(bottom, j + 1.0) - std::max(top, double(j)));
            if (a <= 0) continue;
            sum += a * at(i, j);
            area += a;
        }
    return sum / area;
}

class Gradient : public ::testing::TestWithParam<double> {};

// A smooth gradient comes out within one level of its exact area average, edges included.
TEST_P(Gradient, IsItsExactAreaAverage) {
    const double factor = GetParam();
    const int pw = 400, ph = 300;
    auto red = [](int x, int y) { return 20 + 200.0 * x / 399 + 0.01 * y; };
    auto green = [](int x, int y) { return 230 - 180.0 * y / 299; };
    auto blue = [](int x, int y) { return 128 + 60 * std::sin(x / 90.0) * std::cos(y / 80.0); };
    const ImageRef picture = makePicture(pw, ph, [&](int x, int y) {
        return Pixel{uint8_t(std::lround(red(x, y))), uint8_t(std::lround(green(x, y))), uint8_t(std::lround(blue(x, y))), 255};
    });
    // The picture's own bytes are what is averaged.
    auto channel = [&](int c) {
        return [&, c](int x, int y) {
            const Pixel p = picture->pixelAt(x, y);
            return double(c == 0 ? p.r : c == 1 ? p.g : p.b);
        };
    };
    const double w = pw / factor, h = ph / (factor * 1.07); // fractional sizes, unequal factors
    for (Road road : {Road::Resize, Road::Draw}) {
        SCOPED_TRACE(name(road));
        const ImageRef out = reduce(road, picture, w, h);
        ASSERT_TRUE(out);
        double worst = 0;
        for (int y = 0; y < out->height(); ++y)
            for (int x = 0; x < out->width(); ++x) {
                const Pixel p = out->pixelAt(x, y);
                const int got[3] = {p.r, p.g, p.b};
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(got[c] - areaAverage(channel(c), pw, ph, w, h, x, y)));
            }
        EXPECT_LE(worst, 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Resample, Gradient, ::testing::Values(1.1, 1.3, 1.5, 2.0, 2.7, 4.0, 8.0));

// 21 x 21 stretched to 10.5 x 10.5 on a 10 x 10 bitmap: half a bitmap pixel of the picture lies
// past the top and the right edge, which is exactly its top row and right column, cut off.
// The left column and the bottom row are on the bitmap, averaged with their neighbours.
TEST(Resample, FractionalSizeCutsTheFarEdges) {
    struct Edge {
        const char* what;
        std::function<bool(int, int)> red; // picture pixel (x, y), y from the top
        std::function<int(const ImageRef&)> redShare; // of the bitmap row or column it lands in
    };
    auto share = [](Pixel p) { return int(p.r) - int(p.g); };
    auto rowShare = [&](int y) {
        return [&, y](const ImageRef& img) {
            int most = 0;
            for (int x = 0; x < img->width(); ++x) most = std::max(most, share(img->pixelAt(x, y)));
            return most;
        };
    };
    auto columnShare = [&](int x) {
        return [&, x](const ImageRef& img) {
            int most = 0;
            for (int y = 0; y < img->height(); ++y) most = std::max(most, share(img->pixelAt(x, y)));
            return most;
        };
    };
    const Edge edges[] = {
        {"top row", [](int, int y) { return y == 0; }, rowShare(0)},
        {"right column", [](int x, int) { return x == 20; }, columnShare(9)},
        {"bottom row", [](int, int y) { return y == 20; }, rowShare(9)},
        {"left column", [](int x, int) { return x == 0; }, columnShare(0)},
    };
    for (const Edge& e : edges) {
        const ImageRef picture = makePicture(21, 21, [&](int x, int y) {
            return e.red(x, y) ? Pixel{255, 0, 0, 255} : grey(255);
        });
        for (Road road : {Road::Resize, Road::Draw}) {
            SCOPED_TRACE(std::string(e.what) + ", " + name(road));
            const ImageRef out = reduce(road, picture, 10.5, 10.5);
            ASSERT_TRUE(out);
            ASSERT_EQ(out->width(), 10);
            const bool cut = e.what == std::string("top row") || e.what == std::string("right column");
            if (cut)
                EXPECT_LE(e.redShare(out), 1) << "the cut edge still shows";
            else
                EXPECT_NEAR(e.redShare(out), 128, 3) << "one picture pixel of two";
        }
    }
}

// A mask clipped to a smaller rectangle is averaged the same way: a 1-pixel checkerboard mask
// lets half the paint through everywhere, under either rule.
TEST(Resample, ReducedMaskAveragesToo) {
    const auto board = greyPicture(150, 120, PixelLayout::Gray8, [](int x, int y) { return (x + y) % 2 ? 255 : 0; });
    for (MaskRule rule : {MaskRule::Coverage, MaskRule::ImageMask}) {
        Canvas canvas(100, 80);
        canvas.clipToMask({0, 0, 100, 80}, board, rule);
        canvas.setFillColor({1, 1, 1, 1});
        canvas.fillRect({0, 0, 100, 80});
        const ImageRef out = canvas.makeImage();
        int low = 255, high = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x) {
                low = std::min<int>(low, out->pixelAt(x, y).a);
                high = std::max<int>(high, out->pixelAt(x, y).a);
            }
        EXPECT_LE(high - low, 1) << "rule " << int(rule) << ": from " << low << " to " << high;
        EXPECT_NEAR((low + high) / 2.0, 127.5, 1.0);
    }
}

// An exact draw reduced at a fractional position is the picture's exact mean over each device
// pixel, edges included: the fractional offset is in the weights, nothing is blurred on top.
TEST(Resample, ExactDrawIsTheBoxIntegralAtAnyOffset) {
    const ImageRef picture = noisePicture(61, 47, 7);
    for (double size : {0.92, 0.5, 0.33})
        for (double offset : {0.0, 0.25, 0.48, 0.5}) {
            SCOPED_TRACE("scale " + std::to_string(size) + ", offset " + std::to_string(offset));
            const double left = 3 + offset, top = 2 + offset, w = size * picture->width(), h = size * picture->height();
            const int cw = int(std::ceil(left + w)) + 2, ch = int(std::ceil(top + h)) + 2;
            Canvas canvas(cw, ch);
            // y up: the rectangle's bottom edge is ch - top - h from the canvas's.
            canvas.drawImage(picture, {left, ch - top - h, w, h}, Averaging::Exact);
            const ImageRef out = canvas.makeImage();
            ASSERT_TRUE(out);
            EXPECT_LE(worstFromBoxIntegral(*out, *picture, left, top, size), 1.0);
        }
}

// Enlargements stay bilinear, and a draw at 1:1 copies the picture.
TEST(Resample, EnlargementInterpolatesAndOneToOneCopies) {
    const ImageRef picture = makePicture(4, 3, [](int x, int y) { return grey(x * 60 + y * 5); });
    const ImageRef same = reduce(Road::Resize, picture, 4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) ASSERT_EQ(same->pixelAt(x, y), picture->pixelAt(x, y));
    const ImageRef large = reduce(Road::Resize, picture, 40, 30);
    // Device pixel x has its centre at picture x (x + 0.5) / 10, between the centres of the
    // picture's pixels around it; beyond the outer centres the edge pixels repeat.
    for (int x = 0; x < 40; ++x) {
        const double c = std::clamp((x + 0.5) / 10 - 0.5, 0.0, 3.0);
        EXPECT_NEAR(large->pixelAt(x, 0).r, 60 * c, 1) << x;
    }
}

// Transparent and half-transparent pixels are averaged premultiplied: no dark fringe where an
// opaque colour meets transparency.
TEST(Resample, AveragesPremultiplied) {
    const ImageRef picture = makePicture(64, 8, [](int x, int) {
        return x % 2 ? Pixel{0, 0, 0, 0} : Pixel{200, 100, 50, 255};
    });
    const ImageRef out = reduce(Road::Resize, picture, 16, 2);
    for (int x = 0; x < 16; ++x) {
        const Pixel p = out->pixelAt(x, 1);
        EXPECT_NEAR(p.a, 128, 1) << x;
        EXPECT_NEAR(p.r * 255.0 / p.a, 200, 2) << x;
        EXPECT_NEAR(p.g * 255.0 / p.a, 100, 2) << x;
    }
}

} // namespace
