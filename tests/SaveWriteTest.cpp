// The save hands the writer the render as it comes from the engine, in whatever layout: the
// file is the one the render's copy on the export canvas gave, and a JPEG is the very file
// Qt's own writer made of it.
#include "Control/BaseToolControl.h"
#include "Control/IMEffectController.h"
#include "Control/PresetControl.h"
#include "Model/SketchImageModel.h"
#include "platform/imageio/ImageIO.h"

#include "PictureFileFixtures.h"
#include "support/Files.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The picture in the given layout, rows padded as a resize with a fractional width pads them.
ImageRef inLayout(const QImage& image, PixelLayout layout, int padding) {
    const int bytesPerRow = image.width() * 4 + padding;
    MutableImageRef img = PixelImage::create(image.width(), image.height(), layout, bytesPerRow);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = qPremultiply(image.pixel(x, y));
            img->setPixel(x, y, {uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p)), uint8_t(qAlpha(p))});
        }
    return img;
}

// What the writer made of a picture before it took renders as they are: the picture in Qt's
// straight 32-bit form, through Qt's JPEG writer.
QByteArray qtJpeg(const ImageRef& exported, int quality) {
    const QImage premultiplied(exported->data(), exported->width(), exported->height(), exported->bytesPerRow(),
                               QImage::Format_RGBA8888_Premultiplied);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    EXPECT_TRUE(writer.write(premultiplied.convertToFormat(QImage::Format_ARGB32)));
    return bytes;
}

bool opaque(const ImageRef& img) {
    for (int y = 0; y < img->height(); ++y)
        for (int x = 0; x < img->width(); ++x)
            if (img->pixelAt(x, y).a != 255) return false;
    return true;
}

TEST(SaveWrite, RenderIsWrittenAsItsExportCopyWas) {
    QTemporaryDir dir;
    SketchImageModel model;
    model.setImagepath(writePhoto(dir, "photo.png", 240, 160));
    model.initAllImages();
    model.setScale(1.0);
    IMEffectController classic;
    classic.sketchModel = &model;
    PresetControl preset;
    preset.sketchModel = &model;
    preset.setArguments({0.8, 0.1, 1.2, "", ""});

    QImage translucent = detailedPicture(61, 37).convertToFormat(QImage::Format_ARGB32);
    for (int x = 0; x < 61; ++x) translucent.setPixel(x, 5, qRgba(x * 4, 30, 200, x * 4));
    const struct {
        const char* what;
        ImageRef render;
    } renders[] = {
        {"the classic render", classic.createSaveSketchImageInWidth(300, 200)},
        // Transparent where the frame leaves nothing.
        {"the preset render", preset.createPresetSaveImageInWidth(301, 201)},
        {"a working-layout picture with padded rows", inLayout(detailedPicture(61, 37), PixelLayout::WorkingARGB, 4)},
        {"an export-layout picture with padded rows", inLayout(detailedPicture(61, 37), PixelLayout::ExportRGBA, 12)},
        {"a picture with transparent pixels", inLayout(translucent, PixelLayout::Native, 0)},
    };
    ASSERT_TRUE(opaque(renders[0].render)) << "the classic render on its white ground";
    ASSERT_FALSE(opaque(renders[1].render));
    BaseToolControl control;
    for (const auto& r : renders) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(r.render);
        const ImageRef exported = control.createDestImage(r.render);
        ASSERT_TRUE(exported);
        for (const char* format : {"jpg", "png", "tiff"}) {
            const ImageFormat f = imageFormatForExtension(format)->format;
            const QString direct = dir.filePath(QString("direct.") + format);
            const QString copied = dir.filePath(QString("copied.") + format);
            ASSERT_TRUE(writeImage(r.render, direct.toStdString(), f, 0.9));
            ASSERT_TRUE(writeImage(exported, copied.toStdString(), f, 0.9));
            EXPECT_TRUE(fileBytes(direct) == fileBytes(copied)) << format;
        }
        // Qt's writer wrote a transparent pixel's colour as it was, black where nothing shows.
        if (opaque(r.render)) {
            EXPECT_TRUE(fileBytes(dir.filePath("direct.jpg")) == qtJpeg(exported, 90)) << "not the file Qt's writer made";
        }
    }
}

} // namespace
