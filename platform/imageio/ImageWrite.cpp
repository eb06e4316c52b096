// The writer: a picture in any layout encoded in memory by its format's encoder, then written
// as writeFileAtomically writes.
#include "platform/imageio/ImageIO.h"

#include "platform/imageio/AtomicWrite.h"
#include "platform/imageio/EncoderRows.h"
#include "platform/imageio/JpegWriter.h"
#include "platform/imageio/PngWriter.h"

#include <QBuffer>
#include <QByteArray>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cerrno>

namespace {

// TIFF through Qt's writer (libtiff): three channels for an opaque picture, else four with
// straight colour, handed over in the forms Qt writes without converting them again.
EncodeStatus encodeWithQt(const PixelImage& img, const ImageFormatInfo& info, QByteArray& out, std::string* why) {
    const bool opaque = isOpaque(img);
    const int channels = opaque ? 3 : 4;
    const std::unique_ptr<uint8_t[]> rows = packedRows(img, channels);
    if (!rows) return EncodeStatus::NoMemory;
    const QImage image(rows.get(), img.width(), img.height(), qsizetype(img.width()) * channels,
                       opaque ? QImage::Format_RGB888 : QImage::Format_RGBA8888);
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, QByteArray::fromStdString(info.qtType));
    if (writer.write(image)) return EncodeStatus::Done;
    if (why) *why = writer.errorString().toStdString();
    return EncodeStatus::Failed;
}

QString quoted(const std::string& path) { return QStringLiteral("\"%1\"").arg(QString::fromStdString(path)); }

bool fail(std::string* error, const QString& sentence) {
    if (error) *error = sentence.toStdString();
    return false;
}

} // namespace

bool writeImage(const ImageRef& img, const std::string& path, ImageFormat format, double quality,
                std::string* error) {
    const QString name = QString::fromStdString(path);
    if (!img || img->width() <= 0 || img->height() <= 0)
        return fail(error, QStringLiteral("There is no picture to save to %1.").arg(quoted(path)));
    if (path.empty()) return fail(error, QStringLiteral("No file name was given for the picture."));
    auto cannotSave = [&](const QString& reason) {
        return fail(error, QStringLiteral("Could not save the picture to %1: %2.").arg(quoted(path), reason));
    };
    if (QFileInfo(name).isDir())
        return cannotSave(QString::fromStdString(writeFailureReason(path, WriteFailure::TargetIsFolder, EISDIR)));
    const ImageFormatInfo& info = imageFormatInfo(format);
    if (!info.canWrite)
        return cannotSave(QStringLiteral("%1 is only read, not written").arg(QString::fromStdString(info.name)));

    // Encoded in memory first: an encoder's failure touches no file, and the file's own write
    // reports the system's reason for any failure (a full disk, a permission).
    QByteArray encoded;
    std::string why;
    EncodeStatus status = EncodeStatus::Failed;
    switch (format) {
    case ImageFormat::JPEG:
        status = encodeJpeg(*img, qRound(std::clamp(quality, 0.0, 1.0) * 100), encoded, &why);
        break;
    case ImageFormat::PNG: status = encodePng(*img, encoded, &why); break;
    default: status = encodeWithQt(*img, info, encoded, &why); break;
    }
    if (status == EncodeStatus::NoMemory)
        return fail(error, QStringLiteral("Not enough memory to save the picture to %1.").arg(quoted(path)));
    if (status != EncodeStatus::Done)
        return cannotSave(QStringLiteral("the picture could not be encoded as %1 (%2)")
                              .arg(QString::fromStdString(info.name), QString::fromStdString(why)));
    std::string reason;
    if (!writeFileAtomically(path, encoded.constData(), size_t(encoded.size()), &reason))
        return cannotSave(QString::fromStdString(reason));
    return true;
}
