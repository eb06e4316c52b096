// The built-in pictures under resources/: present, readable, of usable sizes, and fit for
// their jobs (light textures, a frame mask that frames, seamless backdrops).
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <cmath>

namespace {

const QString kRoot = QStringLiteral(DRAWLIGHT_SOURCE_RESOURCES);

QImage readPicture(const QString& relative) {
    QImageReader reader(kRoot + "/" + relative);
    return reader.read();
}

double luminance(QRgb c) { return (0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c)) / 255.0; }

double meanLuminance(const QImage& image) {
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) sum += luminance(image.pixel(x, y));
    return sum / (double(image.width()) * image.height());
}

// Pictures of a bundle folder in name order, which is the order they are offered in.
QStringList bundle(const QString& name) {
    return QDir(kRoot + "/" + name).entryList(QDir::Files, QDir::Name);
}

struct Fixed {
    const char* path;
    int width, height;  // 0: any size within the limits below
    bool transparent;
};

TEST(ResourcesPictures, WindowPicturesDecodeAtTheirSizes) {
    const Fixed cases[] = {
        {"buttonbg.png", 0, 80, false},   {"rightbg.png", 0, 0, false},
        {"DisplayBg.png", 0, 0, false},   {"classic.png", 100, 60, true},
        {"classic-a.png", 100, 60, true}, {"preset.png", 100, 60, true},
        {"preset-a.png", 100, 60, true},  {"tools/load.png", 32, 32, true},
        {"tools/save.png", 32, 32, true}, {"tools/zoomin.png", 32, 32, true},
        {"tools/zoomout.png", 32, 32, true}, {"tools/fittoscreen.png", 32, 32, true},
        {"tools/actualsize.png", 32, 32, true}, {"tools/rotation.png", 32, 32, true},
        {"tools/showOrigin.png", 32, 32, true},
    };
    for (const Fixed& c : cases) {
        SCOPED_TRACE(c.path);
        const QImage image = readPicture(c.path);
        ASSERT_FALSE(image.isNull());
        if (c.width) {
            EXPECT_EQ(image.width(), c.width);
        }
        if (c.height) {
            EXPECT_EQ(image.height(), c.height);
        }
        EXPECT_GE(image.width(), 32);
        EXPECT_LE(image.width(), 256);
        EXPECT_LE(image.height(), 256);
        if (c.transparent) {
            // Drawn shapes on a clear ground: the corner shows what lies beneath, and the
            // picture is neither empty nor a filled block.
            ASSERT_TRUE(image.hasAlphaChannel());
            EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
            int opaque = 0, clear = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    opaque += qAlpha(image.pixel(x, y)) > 200;
                    clear += qAlpha(image.pixel(x, y)) == 0;
                }
            EXPECT_GT(opaque, image.width() * image.height() / 20);
            EXPECT_GT(clear, image.width() * image.height() / 20);
        }
    }
}

TEST(ResourcesPictures, BackdropTilesAreDarkGreysThatRepeatWithoutSeams) {
    for (const char* path : {"buttonbg.png", "rightbg.png", "DisplayBg.png"}) {
        SCOPED_TRACE(path);
        const QImage tile = readPicture(path).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(tile.isNull());
        const double mean = meanLuminance(tile);
        EXPECT_GT(mean, 0.08);
        EXPECT_LT(mean, 0.45);
        // The step across the seam (last column to first) is no larger than the steps
        // between neighbouring columns inside the tile.
        auto columnStep = [&](int a, int b) {
            double sum = 0;
            for (int y = 1; y < tile.height() - 1; ++y)
                sum += std::fabs(luminance(tile.pixel(a, y)) - luminance(tile.pixel(b, y)));
            return sum / (tile.height() - 2);
        };
        double inner = 0;
        for (int x = 1; x < tile.width(); ++x) inner += columnStep(x - 1, x);
        inner /= tile.width() - 1;
        EXPECT_LE(columnStep(tile.width() - 1, 0), inner * 2 + 1e-3);
    }
}

TEST(ResourcesPictures, BackgroundsStartWithTheColourSwatchAndAreLargePictures) {
    const QStringList names = bundle("SketchBg.bundle");
    ASSERT_GE(names.size(), 13);  // the swatch and at least twelve pictures
    EXPECT_TRUE(names.first().startsWith("00-colour"));
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QImage image = readPicture("SketchBg.bundle/" + name);
        ASSERT_FALSE(image.isNull());
        EXPECT_GE(std::max(image.width(), image.height()), 256);
        EXPECT_LE(std::max(image.width(), image.height()), 2048);
        if (name != names.first()) {
            EXPECT_EQ(std::max(image.width(), image.height()), 1024);
        }
    }
}

TEST(ResourcesPictures, TexturesAreLightSoMultiplyingDarkensLittle) {
    const QStringList names = bundle("SketchMask.bundle");
    ASSERT_GE(names.size(), 8);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QImage image = readPicture("SketchMask.bundle/" + name);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(std::max(image.width(), image.height()), 1024);
        EXPECT_GT(meanLuminance(image), 0.85);
    }
}

TEST(ResourcesPictures, FrameMaskShowsTheMiddleHidesTheBorderWithAnUnevenEdge) {
    const QImage mask = readPicture("mask.jpg").convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(mask.isNull());
    const int w = mask.width(), h = mask.height();
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(w * 3, h * 4);
    EXPECT_GT(luminance(mask.pixel(w / 2, h / 2)), 0.97);
    for (const QPoint p : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
        EXPECT_LT(luminance(mask.pixel(p)), 0.03);
    // The framed photo starts 4 % in from each side: its own edge must stay hidden.
    const int margin = int(0.045 * std::min(w, h));
    for (int y = 0; y < h; y += 7) {
        EXPECT_LT(luminance(mask.pixel(margin, y)), 0.1) << y;
        EXPECT_LT(luminance(mask.pixel(w - 1 - margin, y)), 0.1) << y;
    }
    // Not a plain rectangle: where the edge lies wanders from row to row, and it is soft.
    int lo = w, hi = 0, soft = 0;
    for (int y = h / 4; y < 3 * h / 4; ++y) {
        int x = 0;
        while (x < w / 2 && luminance(mask.pixel(x, y)) < 0.5) ++x;
        lo = std::min(lo, x), hi = std::max(hi, x);
        for (int k = 0; k < w / 2; ++k) {
            const double v = luminance(mask.pixel(k, y));
            soft += v > 0.15 && v < 0.85;
        }
    }
    EXPECT_GE(hi - lo, 8);
    EXPECT_GT(soft, h / 2);
}

TEST(ResourcesPictures, AllPicturesTogetherStayUnderEightMegabytes) {
    qint64 total = 0;
    QDirIterator it(kRoot, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString suffix = it.fileInfo().suffix().toLower();
        if (suffix == "png" || suffix == "jpg") total += it.fileInfo().size();
    }
    EXPECT_GT(total, 0);
    EXPECT_LT(total, 8 * 1024 * 1024);
}

}  // namespace
