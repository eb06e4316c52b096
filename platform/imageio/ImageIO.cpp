#include "platform/imageio/ImageIO.h"

#include "platform/foundation/ParallelFor.h"
#include "platform/imageio/AtomicWrite.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Qt's decoders refuse to allocate more than this for one picture, so a file that lies about
// its size, or a format whose size is only known while decoding, cannot take gigabytes. (Qt's
// own default, 128 MB, would refuse a 48-megapixel photo.) The limit is process-wide.
void setDecodeLimit() {
    static const bool done = [] {
        QImageReader::setAllocationLimit(int(kMaxDecodePixels * 4 / (1024 * 1024)));
        return true;
    }();
    (void)done;
}

// Whether a JPEG stream reaches its end-of-image marker. libjpeg pads a cut-off stream with
// grey and reports success; a half-downloaded photo is refused instead, as a cut-off PNG is.
bool jpegIsComplete(QIODevice& dev) {
    enum { Data, Marker, Length1, Length2 } state = Data;
    qint64 skip = 0;
    int length = 0;
    char buf[1 << 16];
    if (!dev.seek(2)) return false; // past the start-of-image marker
    for (;;) {
        const qint64 n = dev.read(buf, sizeof buf);
        if (n <= 0) return false;
        for (qint64 i = 0; i < n; ++i) {
            if (skip > 0) {
                const qint64 s = std::min(skip, n - i);
                skip -= s;
                i += s - 1;
                continue;
            }
            const uint8_t b = uint8_t(buf[i]);
            switch (state) {
            case Data: {
                // Segments and entropy-coded data: only a 0xFF byte can start a marker.
                const void* ff = std::memchr(buf + i, 0xFF, size_t(n - i));
                if (!ff) {
                    i = n;
                    break;
                }
                i = static_cast<const char*>(ff) - buf;
                state = Marker;
                break;
            }
            case Marker:
                if (b == 0xD9) return true;
                if (b == 0xFF) break; // fill byte
                // A stuffed zero, the restart markers and TEM have no length field.
                state = (b == 0x00 || b == 0x01 || (b >= 0xD0 && b <= 0xD8)) ? Data : Length1;
                break;
            case Length1:
                length = b << 8;
                state = Length2;
                break;
            case Length2:
                skip = (length | b) - 2;
                state = Data;
                break;
            }
        }
    }
}

void premultiply(PixelImage& img) {
    parallelFor(0, img.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            auto* row = reinterpret_cast<QRgb*>(img.mutableRow(y));
            for (int x = 0; x < img.width(); ++x) row[x] = qPremultiply(row[x]);
        }
    }, 32);
}

// The largest reduction by 2, 4 or 8 that JPEG's own scaled decoding can make of a full x
// full picture while it still covers that picture fitted into the box, or, with `cover`, while
// each side still reaches the box's (or stays whole where the box's is longer).
QSize jpegReducedSize(QSize full, QSize box, bool cover = false) {
    const double fit = std::min({1.0, double(box.width()) / full.width(), double(box.height()) / full.height()});
    const double needW = cover ? std::min(full.width(), box.width()) : full.width() * fit;
    const double needH = cover ? std::min(full.height(), box.height()) : full.height() * fit;
    for (int k : {8, 4, 2}) {
        const QSize reduced((full.width() + k - 1) / k, (full.height() + k - 1) / k);
        if (reduced.width() >= needW && reduced.height() >= needH) return reduced;
    }
    return full;
}

// fullSize receives the size the header gives, also when the picture is then refused.
ImageRef decodeFirstImage(QIODevice& dev, QSize box = {}, QSize* fullSize = nullptr, bool cover = false) {
    setDecodeLimit();
    const bool jpeg = dev.peek(3) == QByteArray("\xFF\xD8\xFF", 3);
    if (jpeg) {
        if (!jpegIsComplete(dev) || !dev.seek(0)) return nullptr;
    }
    // A device has no file name, so the content alone decides the format.
    QImageReader reader(&dev);
    QSize size = reader.size();
    if (fullSize) *fullSize = size;
    if (size.isValid() && (size.isEmpty() || (long long)size.width() * size.height() > kMaxDecodePixels))
        return nullptr;
    // Other decoders are asked only when they reduce while decoding (PNG does): for the rest Qt
    // would scale the whole picture after reading it, which saves nothing.
    const bool reducible = jpeg || (cover && reader.supportsOption(QImageIOHandler::ScaledSize));
    if (reducible && size.isValid() && !box.isEmpty()) {
        // A photo bound for a smaller box is decoded smaller: faster, and averaged properly.
        const QSize reduced = jpegReducedSize(size, box, cover);
        if (reduced != size) {
            reader.setScaledSize(reduced);
            size = reduced;
        }
    }
    // Opaque RGB (0xffRRGGBB) and premultiplied ARGB are the Native layout, and straight ARGB
    // needs only premultiplying: hand such a decoder the result's own memory, which Qt's
    // readers fill when size and format match, rather than copy the whole photo afterwards.
    const QImage::Format decoded = reader.imageFormat();
    MutableImageRef out;
    QImage image;
    if (size.isValid() && (decoded == QImage::Format_RGB32 || decoded == QImage::Format_ARGB32 ||
                           decoded == QImage::Format_ARGB32_Premultiplied)) {
        out = PixelImage::create(size.width(), size.height(), PixelLayout::Native);
        if (!out) return nullptr;
        image = QImage(out->mutableData(), out->width(), out->height(), out->bytesPerRow(), decoded);
    }
    // Qt keeps what it decoded of a damaged file but says it failed: that counts as no picture.
    if (!reader.read(&image) || image.isNull()) return nullptr;
    if (out && image.constBits() == out->data() && image.format() == decoded) {
        if (decoded == QImage::Format_ARGB32) premultiply(*out);
        return out;
    }
    if ((long long)image.width() * image.height() > kMaxDecodePixels) return nullptr;
    out.reset();
    image = std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return nullptr;
    out = PixelImage::create(image.width(), image.height(), PixelLayout::Native);
    if (!out) return nullptr;
    const size_t rowBytes = size_t(image.width()) * 4;
    for (int y = 0; y < image.height(); ++y) std::memcpy(out->mutableRow(y), image.constScanLine(y), rowBytes);
    return out;
}

QString quoted(const std::string& path) { return QStringLiteral("\"%1\"").arg(QString::fromStdString(path)); }

bool fail(std::string* error, const QString& sentence) {
    if (error) *error = sentence.toStdString();
    return false;
}

} // namespace

ImageRef readFirstImage(const std::string& path) { return readFirstImageForBox(path, 0, 0, nullptr, nullptr); }

ImageRef readFirstImageForBox(const std::string& path, int boxWidth, int boxHeight, int* fullWidth,
                              int* fullHeight) {
    if (fullWidth) *fullWidth = 0;
    if (fullHeight) *fullHeight = 0;
    if (path.empty()) return nullptr;
    const QString name = QString::fromStdString(path);
    const QFileInfo info(name);
    if (!info.isFile() || info.size() == 0) return nullptr;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    QSize full;
    ImageRef img = decodeFirstImage(file, QSize(boxWidth, boxHeight), &full);
    if (img && full.isValid()) {
        if (fullWidth) *fullWidth = full.width();
        if (fullHeight) *fullHeight = full.height();
    } else if (img) {
        if (fullWidth) *fullWidth = img->width();
        if (fullHeight) *fullHeight = img->height();
    }
    return img;
}

ImageRef readFirstImageCovering(const std::string& path, int width, int height, int* fullWidth,
                                int* fullHeight) {
    if (fullWidth) *fullWidth = 0;
    if (fullHeight) *fullHeight = 0;
    if (path.empty()) return nullptr;
    QFile file(QString::fromStdString(path));
    if (!QFileInfo(file).isFile() || file.size() == 0 || !file.open(QIODevice::ReadOnly)) return nullptr;
    QSize full;
    ImageRef img = decodeFirstImage(file, QSize(width, height), &full, true);
    if (full.isValid() && !full.isEmpty()) {
        if (fullWidth) *fullWidth = full.width();
        if (fullHeight) *fullHeight = full.height();
    }
    return img;
}

ImageRef readFirstImageFromData(const std::string& bytes) {
    if (bytes.empty()) return nullptr;
    QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return decodeFirstImage(buffer);
}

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

    const ImageRef native = toNative(img);
    if (!native) return fail(error, QStringLiteral("Not enough memory to save the picture to %1.").arg(quoted(path)));
    // Files hold straight colour; the wrapped pixels are only read.
    const QImage premultiplied(native->data(), native->width(), native->height(), native->bytesPerRow(),
                               QImage::Format_ARGB32_Premultiplied);
    const QImage straight = premultiplied.convertToFormat(QImage::Format_ARGB32);
    if (straight.isNull())
        return fail(error, QStringLiteral("Not enough memory to save the picture to %1.").arg(quoted(path)));

    // Encoded in memory first: an encoder's failure touches no file, and the file's own write
    // reports the system's reason for any failure (a full disk, a permission).
    const char* type = format == ImageFormat::JPEG ? "jpeg" : format == ImageFormat::TIFF ? "tiff" : "png";
    QByteArray encoded;
    {
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, type);
        if (format == ImageFormat::JPEG) writer.setQuality(qRound(std::clamp(quality, 0.0, 1.0) * 100));
        if (!writer.write(straight))
            return cannotSave(QStringLiteral("the picture could not be encoded as %1 (%2)")
                                  .arg(QString::fromLatin1(type).toUpper(), writer.errorString()));
    }
    std::string reason;
    if (!writeFileAtomically(path, encoded.constData(), size_t(encoded.size()), &reason))
        return cannotSave(QString::fromStdString(reason));
    return true;
}
