#include "platform/imageio/ImageIO.h"

#include "PictureFileFixtures.h"
#include "TestSupport.h"
#include "support/Files.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Straight (unpremultiplied) colours of a small test picture, with opaque, half-transparent
// and fully transparent pixels; every channel differs so a swapped order shows.
QRgb straightAt(int x, int y) {
    const int a = (x + y) % 5 == 0 ? 128 : (x == 1 && y == 2) ? 0 : 255;
    if (a == 0) return 0;
    return qRgba(20 + 30 * x, 200 - 25 * y, (x * 40 + y * 15) % 256, a);
}

constexpr int kW = 7, kH = 5;

QImage straightPicture() {
    QImage img(kW, kH, QImage::Format_ARGB32);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) img.setPixel(x, y, straightAt(x, y));
    return img;
}

Pixel premultipliedAt(int x, int y) {
    const QRgb p = qPremultiply(straightAt(x, y));
    return {uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p)), uint8_t(qAlpha(p))};
}

ImageRef picture(PixelLayout layout) { return makePicture(kW, kH, layout, premultipliedAt); }

QByteArray encoded(const QImage& img, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(img.save(&buffer, format)) << format;
    return bytes;
}

std::string str(const QString& s) { return s.toStdString(); }

// An uncompressed grey TIFF with one page per entry (width, height, grey level).
QByteArray multiPageTiff(const std::vector<std::array<int, 3>>& pages) {
    QByteArray tiff("II*\0\0\0\0\0", 8);
    auto put16 = [&](quint16 v) { char b[2]; qToLittleEndian(v, b); tiff.append(b, 2); };
    auto put32 = [&](quint32 v) { char b[4]; qToLittleEndian(v, b); tiff.append(b, 4); };
    qsizetype linkAt = 4; // where the offset of the next directory goes
    for (const auto& [w, h, grey] : pages) {
        const quint32 pixelsAt = quint32(tiff.size());
        tiff.append(QByteArray(w * h, char(grey)));
        if (tiff.size() % 2) tiff.append('\0');
        qToLittleEndian(quint32(tiff.size()), tiff.data() + linkAt);
        const std::vector<std::array<quint32, 3>> entries = {
            {256, 3, quint32(w)}, {257, 3, quint32(h)}, {258, 3, 8}, {259, 3, 1}, {262, 3, 1},
            {273, 4, pixelsAt}, {277, 3, 1}, {278, 3, quint32(h)}, {279, 4, quint32(w * h)}};
        put16(quint16(entries.size()));
        for (const auto& [tag, type, value] : entries) {
            put16(quint16(tag));
            put16(quint16(type));
            put32(1);
            if (type == 3) {
                put16(quint16(value));
                put16(0);
            } else {
                put32(value);
            }
        }
        linkAt = tiff.size();
        put32(0);
    }
    return tiff;
}

// An uncompressed RGB TIFF of w x h pixels whose red, green and blue samples are `bits` wide,
// floating point or unsigned, interleaved or each in a plane of its own; every pixel is a
// quarter-level red (0.25 or 25 % of the largest integer), the rest zero.
QByteArray rgbTiff(int w, int h, int bits, bool floatingPoint, bool planes) {
    QByteArray tiff("II*\0\0\0\0\0", 8);
    auto put16 = [&](quint16 v) { char b[2]; qToLittleEndian(v, b); tiff.append(b, 2); };
    auto put32 = [&](quint32 v) { char b[4]; qToLittleEndian(v, b); tiff.append(b, 4); };
    const int bytes = bits / 8;
    const quint32 planeSize = quint32(w * h * bytes), pixelsAt = 8;
    QByteArray pixels(3 * planeSize, '\0');
    auto sampleAt = [&](int pixel, int channel) {
        return pixels.data() + (planes ? channel * qsizetype(planeSize) + pixel * bytes : (pixel * 3 + channel) * bytes);
    };
    for (int i = 0; i < w * h; ++i) {
        char* red = sampleAt(i, 0);
        if (floatingPoint && bits == 64) { const double v = 0.25; std::memcpy(red, &v, 8); }
        else if (floatingPoint && bits == 32) { const float v = 0.25f; std::memcpy(red, &v, 4); }
        else if (bits == 16) qToLittleEndian(quint16(16384), red);
        else if (bits == 8) *red = char(64);
    }
    tiff.append(pixels);
    const quint32 bitsAt = quint32(tiff.size());
    for (int i = 0; i < 3; ++i) put16(quint16(bits));
    const quint32 formatsAt = quint32(tiff.size());
    for (int i = 0; i < 3; ++i) put16(floatingPoint ? 3 : 1);
    const quint32 stripsAt = quint32(tiff.size());
    for (int i = 0; i < 3; ++i) put32(pixelsAt + quint32(i) * planeSize);
    const quint32 countsAt = quint32(tiff.size());
    for (int i = 0; i < 3; ++i) put32(planeSize);
    qToLittleEndian(quint32(tiff.size()), tiff.data() + 4);
    const quint32 strips = planes ? 3 : 1;
    // tag, type (3 SHORT, 4 LONG), count, value or where the values are
    const std::vector<std::array<quint32, 4>> entries = {
        {256, 3, 1, quint32(w)}, {257, 3, 1, quint32(h)}, {258, 3, 3, bitsAt}, {259, 3, 1, 1}, {262, 3, 1, 2},
        {273, 4, strips, planes ? stripsAt : pixelsAt}, {277, 3, 1, 3}, {278, 3, 1, quint32(h)},
        {279, 4, strips, planes ? countsAt : 3 * planeSize}, {284, 3, 1, planes ? 2u : 1u}, {339, 3, 3, formatsAt}};
    put16(quint16(entries.size()));
    for (const auto& [tag, type, count, value] : entries) {
        put16(quint16(tag));
        put16(quint16(type));
        put32(count);
        if (type == 3 && count == 1) {
            put16(quint16(value));
            put16(0);
        } else {
            put32(value);
        }
    }
    put32(0);
    return tiff;
}

class ImageIO : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(ImageIO, TiffPluginIsInstalled) {
    ASSERT_TRUE(QImageWriter::supportedImageFormats().contains("tiff"))
        << "Qt finds no TIFF writer: install qt6-image-formats-plugins";
}

TEST_F(ImageIO, ReadsByContentWhateverTheNameWithColoursPremultiplied) {
    writeBytes(path("photo.jpg"), encoded(straightPicture(), "png"));
    const ImageRef img = readFirstImage(str(path("photo.jpg")));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->layout(), PixelLayout::Native);
    ASSERT_EQ(img->width(), kW);
    ASSERT_EQ(img->height(), kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) ASSERT_EQ(img->pixelAt(x, y), premultipliedAt(x, y)) << x << "," << y;

    const ImageRef fromData = readFirstImageFromData(encoded(gradientPicture(16, 12), "jpeg").toStdString());
    ASSERT_TRUE(fromData);
    EXPECT_EQ(fromData->width(), 16);
    EXPECT_EQ(fromData->height(), 12);
}

TEST_F(ImageIO, DecodesA48MegapixelPhoto) {
    // 144 MB of pixels: above Qt's own default allocation limit, well within ours.
    QImage big(8000, 6000, QImage::Format_RGB32);
    big.fill(qRgb(10, 120, 230));
    const ImageRef img = readFirstImageFromData(encoded(big, "jpeg").toStdString());
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width(), 8000);
    EXPECT_EQ(img->height(), 6000);
    const Pixel p = img->pixelAt(7999, 5999);
    EXPECT_NEAR(p.b, 230, 3);
    EXPECT_EQ(p.a, 255);
}

// A read for a picture that will be stretched to a given size decodes it no larger than needed:
// reduced by 2, 4 or 8 while each side still reaches the requested one, by JPEG's and PNG's own
// reduced decoding; a TIFF, whose reader cannot, at full size. The full size is always told.
TEST_F(ImageIO, CoveringReadDecodesNoLargerThanNeeded) {
    struct Case {
        const char* format;
        int w, h, wantW, wantH;
        QSize decoded;
    };
    const Case cases[] = {
        {"jpeg", 600, 400, 150, 100, {150, 100}}, // by 4, to the very size
        {"jpeg", 600, 400, 151, 100, {300, 200}}, // by 4 would be a pixel short
        {"jpeg", 601, 401, 60, 40, {76, 51}},     // by 8, rounded up
        {"jpeg", 600, 400, 40, 300, {600, 400}},  // a side stretched up: whole
        {"jpeg", 600, 400, 1200, 20, {600, 400}},
        {"png", 600, 400, 140, 80, {150, 100}},
        {"tiff", 600, 400, 140, 80, {600, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.w << "x" << c.h << " for " << c.wantW << "x" << c.wantH);
        const QString file = path(QString("picture.") + c.format);
        writeBytes(file, encoded(gradientPicture(c.w, c.h), c.format));
        int fullW = 0, fullH = 0;
        const ImageRef img = readFirstImageCovering(str(file), c.wantW, c.wantH, &fullW, &fullH);
        ASSERT_TRUE(img);
        EXPECT_EQ(QSize(img->width(), img->height()), c.decoded);
        EXPECT_EQ(fullW, c.w);
        EXPECT_EQ(fullH, c.h);
    }
}

TEST_F(ImageIO, CoveringReadTellsTheSizeOfAPictureItRefuses) {
    ASSERT_TRUE(writePngHeader(str(path("big.png")), 20000, 14000));
    int fullW = 0, fullH = 0;
    EXPECT_FALSE(readFirstImageCovering(str(path("big.png")), 100, 100, &fullW, &fullH));
    EXPECT_EQ(fullW, 20000);
    EXPECT_EQ(fullH, 14000);

    writeBytes(path("text.png"), "not a picture");
    for (const QString& name : {QString("text.png"), QString("missing.png")}) {
        fullW = fullH = -1;
        EXPECT_FALSE(readFirstImageCovering(str(path(name)), 100, 100, &fullW, &fullH));
        EXPECT_EQ(fullW, 0) << name.toStdString();
        EXPECT_EQ(fullH, 0);
    }
}

TEST_F(ImageIO, MultiPageTiffGivesTheFirstPage) {
    writeBytes(path("pages.tif"), multiPageTiff({{2, 3, 50}, {4, 4, 200}}));
    const ImageRef img = readFirstImage(str(path("pages.tif")));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width(), 2);
    EXPECT_EQ(img->height(), 3);
    EXPECT_EQ(img->pixelAt(1, 2), (Pixel{50, 50, 50, 255}));
}

// TIFF sample layouts Qt's reader cannot decode are pictures this application cannot read, not
// damaged files; interleaved 32-bit floating point and 8-bit planes are read.
TEST_F(ImageIO, TiffSampleLayoutsItCannotDecodeAreNotDamagedFiles) {
    using F = ImageReadFailure;
    const struct {
        const char* what;
        int bits;
        bool floatingPoint, planes;
        F failure;
    } cases[] = {
        {"64-bit floating point", 64, true, false, F::NotAPicture},
        {"64-bit floating point in planes", 64, true, true, F::NotAPicture},
        {"32-bit floating point in planes", 32, true, true, F::NotAPicture},
        {"16-bit floating point in planes", 16, true, true, F::NotAPicture},
        {"16-bit integers in planes", 16, false, true, F::NotAPicture},
        {"32-bit integers", 32, false, false, F::NotAPicture},
        {"32-bit floating point", 32, true, false, F::None},
        {"16-bit integers", 16, false, false, F::None},
        {"8-bit integers in planes", 8, false, true, F::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = rgbTiff(4, 3, c.bits, c.floatingPoint, c.planes);
        writeBytes(path("picture.tif"), bytes);
        ImageReadStatus fromFile, fromData;
        const ImageRef img = readFirstImage(str(path("picture.tif")), &fromFile);
        readFirstImageFromData(bytes.toStdString(), &fromData);
        EXPECT_EQ(fromFile.failure, c.failure);
        EXPECT_EQ(fromData.failure, c.failure);
        if (c.failure == F::NotAPicture) {
            EXPECT_EQ(imageReadFailureText("/a/b.tif", fromFile), "\"/a/b.tif\" is not a picture file this application can read.");
        }
        if (c.failure != F::None) continue;
        ASSERT_TRUE(img);
        EXPECT_TRUE(nearPixel(img->pixelAt(3, 2), Pixel{64, 0, 0, 255}, 1));
    }
}

// A JPEG whose header does not parse: the reader asks for no more than the header gave (the
// picture's format is unset then) and tells a damaged file.
TEST_F(ImageIO, JpegWhoseHeaderDoesNotParseIsDamaged) {
    const QByteArray whole = jpegBytes(detailedPicture(32, 24));
    const qsizetype frame = whole.indexOf("\xFF\xC0");
    ASSERT_GT(frame, 0);
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        // Markers that end properly, and no frame header before the end of the picture.
        {"no frame header", QByteArray("\xFF\xD8\xFF\xE0\x00\x06JFIF\xFF\xD9", 12)},
        // The frame header claims 0 components.
        {"a frame header without components",
         whole.left(frame + 9) + QByteArray(1, '\0') + whole.mid(frame + 10)},
    };
    for (const auto& c : cases) {
        writeBytes(path("damaged.jpg"), c.bytes);
        ImageReadStatus fromFile, fromData;
        EXPECT_FALSE(readFirstImage(str(path("damaged.jpg")), &fromFile)) << c.what;
        EXPECT_FALSE(readFirstImageFromData(c.bytes.toStdString(), &fromData)) << c.what;
        EXPECT_EQ(fromFile.failure, ImageReadFailure::Incomplete) << c.what;
        EXPECT_EQ(fromData.failure, ImageReadFailure::Incomplete) << c.what;
    }
}

TEST_F(ImageIO, RefusesWhatIsNoCompletePictureAndSaysWhy) {
    const QByteArray jpeg = encoded(gradientPicture(64, 48), "jpeg");
    const QByteArray png = encoded(straightPicture(), "png");
    using F = ImageReadFailure;
    struct Case {
        const char* what;
        QByteArray bytes;
        F failure;
        QSize size; // the size a refusal reports, when it gives one
    };
    const std::vector<Case> cases = {
        {"a zero-byte file", QByteArray(), F::NotAPicture, {}},
        {"text named as a JPEG", QByteArray("this is not a picture\n"), F::NotAPicture, {}},
        {"a JPEG cut in half", jpeg.left(jpeg.size() / 2), F::Incomplete, {}},
        {"a JPEG cut inside its last bytes of data", jpeg.left(jpeg.size() - 12), F::Incomplete, {}},
        {"a PNG cut in half", png.left(png.size() / 2), F::Incomplete, {}},
        // Headers alone: the pixels they promise are not in the file.
        {"a PNG header claiming 60000 x 60000", pngHeader(60000, 60000, 8, 6), F::Incomplete, {}},
        {"a BMP header claiming 60000 x 60000", bmpHeader(60000, 60000), F::Incomplete, {}},
        {"a PNG of 60000 x 60000", pngBegun(60000, 60000, 8, 6), F::TooLarge, {60000, 60000}},
        // Within the pixel limit, but 16-bit RGBA needs two gigabytes: the allocation limit.
        {"a 16-bit PNG of 16384 x 16384", pngBegun(16384, 16384, 16, 6), F::TooLarge, {16384, 16384}},
        {"a 16-bit PNG header claiming 16384 x 16384", pngHeader(16384, 16384, 16, 6), F::Incomplete, {}},
    };
    for (const Case& c : cases) {
        writeBytes(path("bad.jpg"), c.bytes);
        ImageReadStatus fromFile, fromData;
        EXPECT_FALSE(readFirstImage(str(path("bad.jpg")), &fromFile)) << c.what;
        EXPECT_FALSE(readFirstImageFromData(c.bytes.toStdString(), &fromData)) << c.what;
        EXPECT_FALSE(readFirstImage(str(path("bad.jpg")))) << c.what;
        EXPECT_EQ(fromFile.failure, c.failure) << c.what;
        EXPECT_EQ(fromData.failure, c.failure) << c.what;
        if (c.size.isValid()) {
            EXPECT_EQ(QSize(fromFile.width, fromFile.height), c.size) << c.what;
        }
    }

    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.jpg"));
    Fifos fifos;
    const std::string fifo = fifos.make(str(path("pipe.jpg")));
    const struct {
        std::string path;
        F failure;
    } places[] = {
        {"", F::CannotOpen},
        {str(path("missing.png")), F::CannotOpen},
        {str(path("folder.jpg")), F::NotAPicture},
        {fifo, F::NotAPicture},
    };
    for (const auto& p : places) {
        ImageReadStatus why;
        // A FIFO is refused before anything opens it: opening it would wait for a writer.
        EXPECT_TRUE(returnsWithin(5000, [&] { EXPECT_FALSE(readFirstImage(p.path, &why)); }, [&] { fifos.release(); }))
            << p.path;
        EXPECT_EQ(why.failure, p.failure) << p.path;
    }
    // The complete JPEG the cut ones came from does load, and says nothing failed.
    ImageReadStatus fine{ImageReadFailure::Incomplete, 1, 1};
    EXPECT_TRUE(readFirstImageFromData(jpeg.toStdString(), &fine));
    EXPECT_EQ(fine.failure, F::None);
}

TEST_F(ImageIO, FailureSentencesNameTheFileAndTheReason) {
    const std::string file = "/home/ann/Pictures/cat.jpg";
    using F = ImageReadFailure;
    const struct {
        ImageReadStatus status;
        std::string sentence;
    } cases[] = {
        {{F::CannotOpen, 0, 0}, "\"/home/ann/Pictures/cat.jpg\" cannot be opened."},
        {{F::NotAPicture, 0, 0}, "\"/home/ann/Pictures/cat.jpg\" is not a picture file this application can read."},
        {{F::Incomplete, 0, 0}, "\"/home/ann/Pictures/cat.jpg\" is incomplete or damaged."},
        {{F::TooLarge, 60000, 40000}, "The picture in \"/home/ann/Pictures/cat.jpg\" is too large (60000 \u00D7 40000 pixels)."},
        {{F::TooLarge, 0, 0}, "The picture in \"/home/ann/Pictures/cat.jpg\" is too large."},
        {{F::None, 0, 0}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(imageReadFailureText(file, c.status), c.sentence);
}

TEST_F(ImageIO, JpegLackingOnlyItsEndMarkerIsReadAndOneCutInItsDataIsNot) {
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        const QByteArray whole = jpegBytes(detailedPicture(160, 120), progressive);
        ASSERT_TRUE(whole.endsWith("\xFF\xD9"));
        const std::vector<qsizetype> scans = jpegScanOffsets(whole);
        ASSERT_EQ(scans.size() > 1, progressive);
        const ImageRef original = readFirstImageFromData(whole.toStdString());
        ASSERT_TRUE(original);

        // Every scanline is in the file: the same picture as with the marker.
        const QByteArray noEnd = whole.left(whole.size() - 2);
        writeBytes(path("no-end.jpg"), noEnd);
        ImageReadStatus why;
        const ImageRef read = readFirstImage(str(path("no-end.jpg")), &why);
        ASSERT_TRUE(read) << int(why.failure);
        ASSERT_EQ(read->width(), original->width());
        ASSERT_EQ(read->height(), original->height());
        for (int y = 0; y < read->height(); ++y)
            ASSERT_EQ(std::memcmp(read->row(y), original->row(y), size_t(read->width()) * 4), 0) << "row " << y;
        EXPECT_TRUE(readFirstImageFromData(noEnd.toStdString()));

        const qsizetype lastScan = scans.back();
        const struct {
            const char* what;
            QByteArray bytes;
        } cut[] = {
            {"cut in the middle of its last scan", whole.left((lastScan + whole.size()) / 2)},
            {"cut one byte into the end of its data", whole.left(whole.size() - 3)},
            {"cut just before its last scan", whole.left(lastScan)},
            {"cut in the middle of its first scan", whole.left((scans.front() + (scans.size() > 1 ? scans[1] : whole.size())) / 2)},
        };
        for (const auto& c : cut) {
            writeBytes(path("cut.jpg"), c.bytes);
            ImageReadStatus cutWhy;
            EXPECT_FALSE(readFirstImage(str(path("cut.jpg")), &cutWhy)) << c.what;
            EXPECT_EQ(cutWhy.failure, ImageReadFailure::Incomplete) << c.what;
            EXPECT_FALSE(readFirstImageFromData(c.bytes.toStdString())) << c.what;
        }
    }
}

TEST_F(ImageIO, EveryReadAppliesTheFileOrientation) {
    const QByteArray stored = jpegBytes(quarteredPicture(64, 48));
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(testing::Message() << "orientation " << orientation);
        const QByteArray bytes = withExifOrientation(stored, orientation);
        writeBytes(path("phone.jpg"), bytes);
        const bool turned = orientation >= 5;
        const QSize upright = turned ? QSize(48, 64) : QSize(64, 48);

        int fullWidth = 0, fullHeight = 0, coverWidth = 0, coverHeight = 0;
        const struct {
            const char* reader;
            ImageRef image;
            QSize size;
        } reads[] = {
            {"whole file", readFirstImage(str(path("phone.jpg"))), upright},
            {"bytes", readFirstImageFromData(bytes.toStdString()), upright},
            {"boxed", readFirstImageForBox(str(path("phone.jpg")), 1500, 1500, &fullWidth, &fullHeight), upright},
            {"fitted (thumbnail)", readFirstImageFittedInto(str(path("phone.jpg")), 32, 32), upright.scaled(32, 32, Qt::KeepAspectRatio)},
            {"covering (save)", readFirstImageCovering(str(path("phone.jpg")), upright.width(), upright.height(), &coverWidth, &coverHeight), upright},
        };
        for (const auto& r : reads) {
            ASSERT_TRUE(r.image) << r.reader;
            EXPECT_EQ(QSize(r.image->width(), r.image->height()), r.size) << r.reader;
            const auto got = quarterMiddles(r.image->width(), r.image->height(), [&](int x, int y) {
                const Pixel p = r.image->pixelAt(x, y);
                return qRgb(p.r, p.g, p.b);
            });
            const auto want = uprightQuarters(orientation);
            for (int q = 0; q < 4; ++q)
                EXPECT_TRUE(nearColour(got[q], want[q])) << r.reader << " quarter " << q << ": " << std::hex << got[q];
        }
        EXPECT_EQ(QSize(fullWidth, fullHeight), upright);
        EXPECT_EQ(QSize(coverWidth, coverHeight), upright);
    }
}

TEST_F(ImageIO, ReducedJpegDecodeCoversTheUprightFit) {
    // Stored wide, shown tall; the box is tall too. Reckoned in the stored orientation against
    // an untransposed box, the decode would be reduced by 4 and fall short of the fit.
    writeBytes(path("tall.jpg"), withExifOrientation(jpegBytes(quarteredPicture(4000, 1000)), 6));
    int fullWidth = 0, fullHeight = 0;
    const ImageRef img = readFirstImageForBox(str(path("tall.jpg")), 1000, 2000, &fullWidth, &fullHeight);
    ASSERT_TRUE(img);
    EXPECT_EQ(fullWidth, 1000);
    EXPECT_EQ(fullHeight, 4000);
    // Fitted into 1000 x 2000 the upright picture is 500 x 2000.
    EXPECT_GE(img->width(), 500);
    EXPECT_GE(img->height(), 2000);
    EXPECT_LT(img->height(), 4000) << "still decoded reduced";
    EXPECT_EQ(img->width() * 4, img->height());
    const Pixel topLeft = img->pixelAt(img->width() / 4, img->height() / 4);
    EXPECT_TRUE(nearColour(qRgb(topLeft.r, topLeft.g, topLeft.b), uprightQuarters(6)[0]));
}

TEST_F(ImageIO, CoveringReadReachesTheUprightSize) {
    // Stored 4000 x 1000, shown 1000 x 4000, to be stretched to 300 x 1200: reckoned against the
    // stored sides, 1000 rows would have to reach 1200 and nothing would be reduced.
    writeBytes(path("tall.jpg"), withExifOrientation(jpegBytes(quarteredPicture(4000, 1000)), 6));
    int fullWidth = 0, fullHeight = 0;
    const ImageRef img = readFirstImageCovering(str(path("tall.jpg")), 300, 1200, &fullWidth, &fullHeight);
    ASSERT_TRUE(img);
    EXPECT_EQ(QSize(fullWidth, fullHeight), QSize(1000, 4000));
    EXPECT_GE(img->width(), 300);
    EXPECT_GE(img->height(), 1200);
    EXPECT_LT(img->height(), 4000) << "still decoded reduced";
}

TEST_F(ImageIO, ReadsFromSeveralThreadsAtOnce) {
    writeBytes(path("a.png"), encoded(straightPicture(), "png"));
    writeBytes(path("b.jpg"), encoded(gradientPicture(300, 200), "jpeg"));
    std::atomic<int> good{0};
    auto work = [&] {
        for (int i = 0; i < 10; ++i) {
            ImageRef a = readFirstImage(str(path("a.png")));
            ImageRef b = readFirstImage(str(path("b.jpg")));
            if (a && b && a->pixelAt(3, 1) == premultipliedAt(3, 1) && b->width() == 300) ++good;
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) threads.emplace_back(work);
    work();
    for (auto& t : threads) t.join();
    EXPECT_EQ(good.load(), 50);
}

TEST_F(ImageIO, WritesStraightColoursFromEveryLayout) {
    const struct {
        ImageFormat format;
        const char* name;
    } formats[] = {{ImageFormat::PNG, "png"}, {ImageFormat::TIFF, "tiff"}};
    for (PixelLayout layout : {PixelLayout::Native, PixelLayout::WorkingARGB, PixelLayout::ExportRGBA}) {
        for (const auto& f : formats) {
            const QString file = path(QStringLiteral("out.") + f.name);
            std::string error;
            ASSERT_TRUE(writeImage(picture(layout), str(file), f.format, 0.9, &error)) << error;
            // Read by Qt itself in straight ARGB: what any other program sees.
            const QImage back = QImage(file).convertToFormat(QImage::Format_ARGB32);
            ASSERT_EQ(back.size(), QSize(kW, kH)) << f.name;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    const QRgb want = straightAt(x, y), got = back.pixel(x, y);
                    SCOPED_TRACE(testing::Message() << f.name << " layout " << int(layout) << " at " << x << "," << y);
                    ASSERT_EQ(qAlpha(got), qAlpha(want));
                    if (qAlpha(want) == 0) continue;
                    // Half-transparent colours went through premultiplied bytes: one step either way.
                    const int tol = qAlpha(want) == 255 ? 0 : 1;
                    EXPECT_NEAR(qRed(got), qRed(want), tol);
                    EXPECT_NEAR(qGreen(got), qGreen(want), tol);
                    EXPECT_NEAR(qBlue(got), qBlue(want), tol);
                }
        }
    }
    // Grey comes out as opaque grey.
    auto grey = PixelImage::create(3, 2, PixelLayout::Gray8);
    grey->mutableRow(1)[2] = 77;
    ASSERT_TRUE(writeImage(grey, str(path("grey.png")), ImageFormat::PNG));
    EXPECT_EQ(QImage(path("grey.png")).pixel(2, 1), qRgb(77, 77, 77));
}

// A format without alpha lays the picture over white, as other editors do: a transparent
// background comes out white, not black.
TEST_F(ImageIO, JpegLaysWhatIsNotOpaqueOverWhite) {
    const struct {
        const char* what;
        Pixel premultiplied;
        QRgb overWhite;
    } cases[] = {
        {"transparent", {0, 0, 0, 0}, qRgb(255, 255, 255)},
        {"half-transparent red", {128, 0, 0, 128}, qRgb(255, 127, 127)},
        {"a quarter opaque", {10, 20, 30, 64}, qRgb(201, 211, 221)},
        {"opaque", {200, 100, 50, 255}, qRgb(200, 100, 50)},
    };
    for (PixelLayout layout : {PixelLayout::Native, PixelLayout::WorkingARGB, PixelLayout::ExportRGBA}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", layout " << int(layout));
            ASSERT_TRUE(writeImage(solidPicture(16, 16, c.premultiplied, layout), str(path("out.jpg")), ImageFormat::JPEG, 1.0));
            const QImage back(path("out.jpg"));
            ASSERT_EQ(back.size(), QSize(16, 16));
            EXPECT_TRUE(nearColour(back.pixel(8, 8), c.overWhite, 2)) << std::hex << back.pixel(8, 8);
        }
    }
}

// PNG keeps every alpha exactly, and each colour is the straight level nearest to the
// premultiplied one divided by its alpha.
TEST_F(ImageIO, PngKeepsAlphaAndUnpremultipliesToTheNearestLevel) {
    // Row a holds alpha a with every colour level from 0 to a.
    const auto at = [](int x, int a) {
        const int c = x % (a + 1);
        return Pixel{uint8_t(c), uint8_t(a - c), uint8_t(c / 2), uint8_t(a)};
    };
    const auto straight = [](int c, int a) { return int(std::lround(c * 255.0 / a)); };
    for (PixelLayout layout : {PixelLayout::Native, PixelLayout::WorkingARGB, PixelLayout::ExportRGBA}) {
        SCOPED_TRACE(testing::Message() << "layout " << int(layout));
        ASSERT_TRUE(writeImage(makePicture(256, 256, layout, at), str(path("alpha.png")), ImageFormat::PNG));
        const QImage back(path("alpha.png"));
        ASSERT_EQ(back.format(), QImage::Format_ARGB32);
        int wrong = 0;
        for (int a = 0; a < 256; ++a)
            for (int x = 0; x < 256; ++x) {
                const Pixel p = at(x, a);
                const QRgb got = back.pixel(x, a);
                const QRgb want = a == 0 ? 0 : qRgba(straight(p.r, a), straight(p.g, a), straight(p.b, a), a);
                if (got != want && ++wrong <= 5)
                    ADD_FAILURE() << "alpha " << a << " colour " << x << ": " << std::hex << got << " not " << want;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// A large picture (a sketch-sized PNG is deflated in many pieces) reads back exactly, opaque
// or not, and another picture's file is another file.
TEST_F(ImageIO, LargePngReadsBackExactly) {
    const QImage detail = detailedPicture(1500, 1100);
    for (const bool transparent : {false, true}) {
        SCOPED_TRACE(transparent ? "with transparency" : "opaque");
        const ImageRef img = makePicture(1500, 1100, PixelLayout::Native, [&](int x, int y) {
            const QRgb p = detail.pixel(x, y);
            const int a = transparent && y % 7 == 0 ? 0 : 255;
            return a == 0 ? Pixel{} : Pixel{uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p)), 255};
        });
        const QString file = path("large.png");
        ASSERT_TRUE(writeImage(img, str(file), ImageFormat::PNG));
        const QImage back = QImage(file).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(back.size(), QSize(1500, 1100));
        int wrong = 0;
        for (int y = 0; y < 1100; ++y)
            for (int x = 0; x < 1500; ++x) {
                const Pixel p = img->pixelAt(x, y);
                if (back.pixel(x, y) != qRgba(p.r, p.g, p.b, p.a) && ++wrong <= 5)
                    ADD_FAILURE() << x << "," << y << ": " << std::hex << back.pixel(x, y);
            }
        EXPECT_EQ(wrong, 0);
    }
}

// An opaque picture is written with three channels, one with any transparency with four.
TEST_F(ImageIO, OnlyPicturesWithTransparencyAreWrittenWithAlpha) {
    for (const char* name : {"out.png", "out.tiff"}) {
        const ImageFormat format = QString(name).endsWith("png") ? ImageFormat::PNG : ImageFormat::TIFF;
        MutableImageRef img = makePicture(kW, kH, PixelLayout::WorkingARGB, [](int x, int y) { return grey(30 * x + y); });
        ASSERT_TRUE(writeImage(img, str(path(name)), format));
        EXPECT_FALSE(QImage(path(name)).hasAlphaChannel()) << name;
        img->setPixel(2, 3, {100, 50, 0, 254});
        ASSERT_TRUE(writeImage(img, str(path(name)), format));
        const QImage back = QImage(path(name)).convertToFormat(QImage::Format_ARGB32);
        EXPECT_TRUE(back.hasAlphaChannel()) << name;
        EXPECT_EQ(qAlpha(back.pixel(2, 3)), 254) << name;
        EXPECT_EQ(back.pixel(1, 1), qRgb(31, 31, 31)) << name;
    }
}

TEST_F(ImageIO, WritesJpegAtTheGivenQuality) {
    const QImage smooth = gradientPicture(96, 64);
    const ImageRef img = makePicture(96, 64, PixelLayout::ExportRGBA, [&](int x, int y) {
        const QRgb p = smooth.pixel(x, y);
        return Pixel{uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p)), 255};
    });
    ASSERT_TRUE(writeImage(img, str(path("high.jpg")), ImageFormat::JPEG, 1.0));
    ASSERT_TRUE(writeImage(img, str(path("low.jpg")), ImageFormat::JPEG, 0.1));
    EXPECT_LT(QFileInfo(path("low.jpg")).size(), QFileInfo(path("high.jpg")).size());
    const ImageRef back = readFirstImage(str(path("high.jpg")));
    ASSERT_TRUE(back);
    for (int y = 0; y < 64; y += 7)
        for (int x = 0; x < 96; x += 5) {
            const Pixel got = back->pixelAt(x, y);
            const QRgb want = smooth.pixel(x, y);
            EXPECT_NEAR(got.r, qRed(want), 4);
            EXPECT_NEAR(got.g, qGreen(want), 4);
            EXPECT_NEAR(got.b, qBlue(want), 4);
        }
}

TEST_F(ImageIO, ReplacesAnExistingFile) {
    writeBytes(path("out.png"), "old contents");
    ASSERT_TRUE(writeImage(picture(PixelLayout::Native), str(path("out.png")), ImageFormat::PNG));
    EXPECT_EQ(QImage(path("out.png")).size(), QSize(kW, kH));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.png"});
}

TEST_F(ImageIO, FailedWriteSaysWhyAndLeavesTheOldFileAlone) {
    const QByteArray old("the user's earlier picture");
    writeBytes(path("keep.jpg"), old);
    writeBytes(path("plain.txt"), "a file, not a folder");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.png"));
    const ImageRef img = picture(PixelLayout::Native);
    // JPEG cannot hold a picture this wide: the encoder fails after the file was begun.
    const ImageRef tooWide = PixelImage::create(70000, 1, PixelLayout::Native);

    struct Case {
        const char* what;
        ImageRef image;
        QString target;
        ImageFormat format;
        QString named; // what the message must name
    };
    const std::vector<Case> cases = {
        {"no picture", nullptr, path("keep.jpg"), ImageFormat::JPEG, path("keep.jpg")},
        {"the encoder fails", tooWide, path("keep.jpg"), ImageFormat::JPEG, path("keep.jpg")},
        {"the target is a folder", img, path("folder.png"), ImageFormat::PNG, path("folder.png")},
        {"the folder is a file", img, path("plain.txt/out.png"), ImageFormat::PNG, path("plain.txt")},
        {"the folder is missing", img, path("no/such/out.png"), ImageFormat::PNG, path("no/such")},
        {"a format that is only read", img, path("keep.gif"), ImageFormat::GIF, path("keep.gif")},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(writeImage(c.image, str(c.target), c.format, 0.9, &error)) << c.what;
        EXPECT_NE(error.find(str(c.named)), std::string::npos) << c.what << ": " << error;
        EXPECT_FALSE(writeImage(c.image, str(c.target), c.format)) << c.what; // no error wanted
    }
    EXPECT_EQ(fileBytes(path("keep.jpg")), old);
    EXPECT_TRUE(QFileInfo(path("folder.png")).isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "a temporary file was left";
}

TEST_F(ImageIO, ReadOnlyFolderKeepsItsFile) {
    if (geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
    writeBytes(path("keep.png"), "earlier");
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    std::string error;
    const bool ok = writeImage(picture(PixelLayout::Native), str(path("keep.png")), ImageFormat::PNG, 0.9, &error);
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(ok);
    EXPECT_NE(error.find(str(dir.path())), std::string::npos) << error;
    EXPECT_EQ(fileBytes(path("keep.png")), QByteArray("earlier"));
}

} // namespace
