#include "platform/imageio/ImageIO.h"

#include "platform/foundation/ParallelFor.h"
#include "platform/imageio/TiffLayout.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <jerror.h>
#include <jpeglib.h>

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

// Feeds libjpeg from a device; past the device's end it gives the end-of-image marker, as a
// reader must for a stream that lacks it.
struct JpegCheckSource : jpeg_source_mgr {
    QIODevice* device = nullptr;
    JOCTET buffer[1 << 16];
};

void jpegCheckInitSource(j_decompress_ptr) {}
void jpegCheckTermSource(j_decompress_ptr) {}

boolean jpegCheckFillInput(j_decompress_ptr cinfo) {
    auto* src = static_cast<JpegCheckSource*>(cinfo->src);
    const qint64 n = src->device->read(reinterpret_cast<char*>(src->buffer), sizeof src->buffer);
    if (n > 0) {
        src->bytes_in_buffer = size_t(n);
    } else {
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        src->bytes_in_buffer = 2;
    }
    src->next_input_byte = src->buffer;
    return TRUE;
}

void jpegCheckSkipInput(j_decompress_ptr cinfo, long count) {
    jpeg_source_mgr* src = cinfo->src;
    while (count > long(src->bytes_in_buffer)) {
        count -= long(src->bytes_in_buffer);
        jpegCheckFillInput(cinfo);
    }
    if (count > 0) {
        src->next_input_byte += count;
        src->bytes_in_buffer -= size_t(count);
    }
}

struct JpegCheckErrors : jpeg_error_mgr {
    std::jmp_buf jump;
    bool dataMissing = false;
};

void jpegCheckErrorExit(j_common_ptr cinfo) { std::longjmp(static_cast<JpegCheckErrors*>(cinfo->err)->jump, 1); }
void jpegCheckOutputMessage(j_common_ptr) {}

// libjpeg warns, and carries on with grey, when the entropy-coded data runs out before the
// picture does.
void jpegCheckEmitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return; // trace messages
    auto* err = static_cast<JpegCheckErrors*>(cinfo->err);
    if (err->msg_code == JWRN_HIT_MARKER || err->msg_code == JWRN_JPEG_EOF || err->msg_code == JWRN_MUST_RESYNC)
        err->dataMissing = true;
}

// For every component and coefficient, the lowest successive-approximation bit (Al) that a
// scan so far has brought; 0 is full precision, 0xFF not yet sent.
using JpegPrecision = unsigned char[MAX_COMPONENTS][DCTSIZE2];

void noteJpegScan(const jpeg_decompress_struct& cinfo, JpegPrecision& precision) {
    // A sequential scan sends its components whole.
    const int ss = cinfo.progressive_mode ? cinfo.Ss : 0;
    const int se = cinfo.progressive_mode ? cinfo.Se : DCTSIZE2 - 1;
    const int al = cinfo.progressive_mode ? cinfo.Al : 0;
    for (int i = 0; i < cinfo.comps_in_scan; ++i) {
        const int c = cinfo.cur_comp_info[i]->component_index;
        if (c < 0 || c >= MAX_COMPONENTS) continue;
        for (int k = std::max(ss, 0); k <= std::min(se, DCTSIZE2 - 1); ++k)
            precision[c][k] = (unsigned char)std::min(int(precision[c][k]), al);
    }
}

// Whether a JPEG that lacks its end marker still holds all of its picture data. libjpeg pads a
// short stream with grey and Qt's reader keeps quiet about it, so the data is decoded here once
// more: every scan's entropy-coded data must last to the picture's end, and the scans there
// must bring every coefficient of every component to full precision (a progressive photo cut
// between two scans holds whole scans, but not all of them). Only the coefficients matter,
// so a single scan is decoded reduced by 8. A picture too large to read is left to the size
// check that follows.
bool jpegDataComplete(QIODevice& dev) {
    if (!dev.seek(0)) return false;
    jpeg_decompress_struct cinfo;
    JpegCheckErrors err;
    JpegCheckSource src;
    JpegPrecision precision;
    std::memset(precision, 0xFF, sizeof precision);
    cinfo.err = jpeg_std_error(&err);
    err.error_exit = jpegCheckErrorExit;
    err.emit_message = jpegCheckEmitMessage;
    err.output_message = jpegCheckOutputMessage;
    src.device = &dev;
    src.init_source = jpegCheckInitSource;
    src.fill_input_buffer = jpegCheckFillInput;
    src.skip_input_data = jpegCheckSkipInput;
    src.resync_to_restart = jpeg_resync_to_restart;
    src.term_source = jpegCheckTermSource;
    src.bytes_in_buffer = 0;
    src.next_input_byte = nullptr;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.src = &src;
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if ((long long)cinfo.image_width * cinfo.image_height > kMaxDecodePixels) {
        jpeg_destroy_decompress(&cinfo);
        return true;
    }
    noteJpegScan(cinfo, precision);
    if (jpeg_has_multiple_scans(&cinfo)) {
        // Coefficients only: no scan is ever turned into pixels.
        cinfo.buffered_image = TRUE;
        jpeg_start_decompress(&cinfo);
        for (;;) {
            const int r = jpeg_consume_input(&cinfo);
            if (r == JPEG_REACHED_SOS) noteJpegScan(cinfo, precision);
            else if (r == JPEG_REACHED_EOI || r == JPEG_SUSPENDED) break;
        }
    } else {
        cinfo.scale_num = 1;
        cinfo.scale_denom = 8;
        cinfo.dct_method = JDCT_IFAST;
        cinfo.do_fancy_upsampling = FALSE;
        jpeg_start_decompress(&cinfo);
        JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                    cinfo.output_width * cinfo.output_components, 1);
        while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, row, 1);
        jpeg_finish_decompress(&cinfo);
    }
    bool complete = !err.dataMissing;
    for (int c = 0; c < cinfo.num_components && c < MAX_COMPONENTS; ++c)
        for (int k = 0; k < DCTSIZE2; ++k) complete = complete && precision[c][k] == 0;
    jpeg_destroy_decompress(&cinfo);
    return complete;
}

// The picture turned and mirrored as its file's orientation asks: mirrored left to right and
// upside down as the flags say, then turned a quarter clockwise (the order of Qt's own
// transformation flags).
MutableImageRef orientedImage(const PixelImage& src, QImageIOHandler::Transformations t) {
    const bool mirror = t & QImageIOHandler::TransformationMirror;
    const bool flip = t & QImageIOHandler::TransformationFlip;
    const bool turn = t & QImageIOHandler::TransformationRotate90;
    const int W = src.width(), H = src.height();
    MutableImageRef out = PixelImage::create(turn ? H : W, turn ? W : H, PixelLayout::Native);
    if (!out) return nullptr;
    const int w = out->width();
    parallelFor(0, out->height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            auto* dst = reinterpret_cast<uint32_t*>(out->mutableRow(y));
            if (!turn) {
                const auto* row = reinterpret_cast<const uint32_t*>(src.row(flip ? H - 1 - y : y));
                if (mirror)
                    for (int x = 0; x < w; ++x) dst[x] = row[W - 1 - x];
                else
                    std::memcpy(dst, row, size_t(w) * 4);
                continue;
            }
            // Row y of the turned picture is column sx of the source, read bottom up (or top
            // down when it was flipped first).
            const int sx = mirror ? W - 1 - y : y;
            for (int x = 0; x < w; ++x)
                dst[x] = reinterpret_cast<const uint32_t*>(src.row(flip ? x : H - 1 - x))[sx];
        }
    }, 16);
    return out;
}

bool turnsQuarter(QImageIOHandler::Transformations t) { return t & QImageIOHandler::TransformationRotate90; }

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

// Why Qt's reader gave no picture, once it had recognised the format.
ImageReadFailure readFailure(const QImageReader& reader, QSize size, QImage::Format decoded) {
    if (reader.error() == QImageReader::DeviceError) return ImageReadFailure::CannotOpen;
    if (reader.error() == QImageReader::UnsupportedFormatError) return ImageReadFailure::NotAPicture;
    // Qt refuses a picture that needs more memory than its allocation limit as invalid data.
    if (size.isValid() && decoded != QImage::Format_Invalid) {
        const long long bytes = (long long)size.width() * size.height() * QImage::toPixelFormat(decoded).bitsPerPixel() / 8;
        if (bytes > (long long)QImageReader::allocationLimit() * 1024 * 1024) return ImageReadFailure::TooLarge;
    }
    return ImageReadFailure::Incomplete;
}

// What a box given to the decoder asks for.
enum class BoxRule {
    // A JPEG may be decoded reduced by 2, 4 or 8 while it still covers its size fitted into the box.
    CoverFitted,
    // The picture scaled to fit the box, aspect kept, never enlarged.
    FitInto,
    // Reduced by 2, 4 or 8 (JPEG, and formats whose decoder reduces while decoding) while each
    // side still reaches the box's: for a picture that is going to be stretched to the box.
    CoverBox,
};

// Decodes the first image upright, with a box (upright, in pixels) read by `rule`. fullSize
// receives the picture's own upright size.
ImageRef decodeFirstImage(QIODevice& dev, QSize box = {}, QSize* fullSize = nullptr,
                          ImageReadStatus* status = nullptr, BoxRule rule = BoxRule::CoverFitted) {
    const bool fitIntoBox = rule == BoxRule::FitInto;
    ImageReadStatus unused;
    ImageReadStatus& why = status ? *status : unused;
    why = {};
    const auto fail = [&why](ImageReadFailure failure) {
        why.failure = failure;
        return ImageRef();
    };
    setDecodeLimit();
    const bool jpeg = dev.peek(3) == QByteArray("\xFF\xD8\xFF", 3);
    if (jpeg) {
        // A cut-off download is refused, as a cut-off PNG is; a file that lacks only its end
        // marker still holds every scanline and is read.
        if (!jpegIsComplete(dev) && !jpegDataComplete(dev)) return fail(ImageReadFailure::Incomplete);
        if (!dev.seek(0)) return fail(ImageReadFailure::CannotOpen);
    }
    const QByteArray magic = dev.peek(4);
    if (magic == QByteArray("II*\0", 4) || magic == QByteArray("MM\0*", 4) || magic == QByteArray("II+\0", 4) ||
        magic == QByteArray("MM\0+", 4)) {
        // A picture in a layout the TIFF reader does not decode is no damaged file.
        if (tiffLayoutUnreadable(dev)) return fail(ImageReadFailure::NotAPicture);
        if (!dev.seek(0)) return fail(ImageReadFailure::CannotOpen);
    }
    // A device has no file name, so the content alone decides the format.
    QImageReader reader(&dev);
    if (reader.format().isEmpty()) return fail(ImageReadFailure::NotAPicture);
    QSize size = reader.size();
    // Some readers (JPEG's) leave the picture's format unset when its header does not parse:
    // it is asked for only once the header gave a size.
    const bool headerRead = size.isValid();
    // The decoder works in the file's own orientation; sizes and boxes outside it are upright.
    const QImageIOHandler::Transformations orientation = reader.transformation();
    const bool turned = turnsQuarter(orientation);
    const QSize upright = turned ? size.transposed() : size;
    if (size.isValid()) {
        why.width = upright.width();
        why.height = upright.height();
    }
    if (size.isValid() && size.isEmpty()) return fail(ImageReadFailure::Incomplete);
    if (size.isValid() && (long long)size.width() * size.height() > kMaxDecodePixels)
        return fail(ImageReadFailure::TooLarge);
    if (fullSize) *fullSize = upright;
    const QSize fileBox = turned ? box.transposed() : box;
    if (size.isValid() && !box.isEmpty()) {
        QSize target = size;
        if (fitIntoBox) {
            if (size.width() > fileBox.width() || size.height() > fileBox.height())
                target = size.scaled(fileBox, Qt::KeepAspectRatio).expandedTo({1, 1});
        } else if (jpeg) {
            // A photo bound for a smaller box is decoded smaller: faster, and averaged properly.
            target = jpegReducedSize(size, fileBox, rule == BoxRule::CoverBox);
        } else if (rule == BoxRule::CoverBox && reader.supportsOption(QImageIOHandler::ScaledSize)) {
            // Other decoders are asked only when they reduce while decoding (PNG does): for the
            // rest Qt would scale the whole picture after reading it, which saves nothing.
            target = jpegReducedSize(size, fileBox, true);
        }
        if (target != size) {
            reader.setScaledSize(target);
            size = target;
        }
    }
    // Opaque RGB (0xffRRGGBB) and premultiplied ARGB are the Native layout, and straight ARGB
    // needs only premultiplying: hand such a decoder the result's own memory, which Qt's
    // readers fill when size and format match, rather than copy the whole photo afterwards.
    const QImage::Format decoded = headerRead ? reader.imageFormat() : QImage::Format_Invalid;
    MutableImageRef out;
    QImage image;
    if (size.isValid() && (decoded == QImage::Format_RGB32 || decoded == QImage::Format_ARGB32 ||
                           decoded == QImage::Format_ARGB32_Premultiplied)) {
        out = PixelImage::create(size.width(), size.height(), PixelLayout::Native);
        if (!out) return fail(ImageReadFailure::TooLarge);
        image = QImage(out->mutableData(), out->width(), out->height(), out->bytesPerRow(), decoded);
    }
    // Qt keeps what it decoded of a damaged file but says it failed: that counts as no picture.
    if (!reader.read(&image) || image.isNull()) return fail(readFailure(reader, size, decoded));
    if (out && image.constBits() == out->data() && image.format() == decoded) {
        if (decoded == QImage::Format_ARGB32) premultiply(*out);
    } else {
        if ((long long)image.width() * image.height() > kMaxDecodePixels) return fail(ImageReadFailure::TooLarge);
        out.reset();
        image = std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) return fail(ImageReadFailure::TooLarge);
        out = PixelImage::create(image.width(), image.height(), PixelLayout::Native);
        if (!out) return fail(ImageReadFailure::TooLarge);
        const size_t rowBytes = size_t(image.width()) * 4;
        for (int y = 0; y < image.height(); ++y) std::memcpy(out->mutableRow(y), image.constScanLine(y), rowBytes);
    }
    image = QImage();
    if (fitIntoBox && !box.isEmpty() && (out->width() > fileBox.width() || out->height() > fileBox.height())) {
        // A reader that could not scale while decoding, or gave no size up front.
        const QImage whole(out->data(), out->width(), out->height(), out->bytesPerRow(),
                           QImage::Format_ARGB32_Premultiplied);
        const QSize fitted = whole.size().scaled(fileBox, Qt::KeepAspectRatio).expandedTo({1, 1});
        const QImage scaled = whole.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                  .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        MutableImageRef small = scaled.isNull() ? nullptr : PixelImage::create(scaled.width(), scaled.height(), PixelLayout::Native);
        if (!small) return fail(ImageReadFailure::TooLarge);
        for (int y = 0; y < scaled.height(); ++y)
            std::memcpy(small->mutableRow(y), scaled.constScanLine(y), size_t(scaled.width()) * 4);
        out = std::move(small);
    }
    if (orientation != QImageIOHandler::TransformationNone) {
        out = orientedImage(*out, orientation);
        if (!out) return fail(ImageReadFailure::TooLarge);
    }
    if (!upright.isValid()) {
        why.width = out->width();
        why.height = out->height();
        if (fullSize) *fullSize = QSize(out->width(), out->height());
    }
    return out;
}

// Opens path for reading only when it names a regular file: opening a FIFO blocks until a
// writer comes, and opening a device may do things of its own, so neither is ever opened.
ImageReadFailure openRegularFile(const std::string& path, QFile& file) {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return ImageReadFailure::CannotOpen;
    if (!S_ISREG(st.st_mode) || st.st_size == 0) return ImageReadFailure::NotAPicture;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return ImageReadFailure::CannotOpen;
    // The name may have been given to something else since it was looked at.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ImageReadFailure::NotAPicture;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return ImageReadFailure::CannotOpen;
    }
    return ImageReadFailure::None;
}

ImageRef readFile(const std::string& path, QSize box, BoxRule rule, int* fullWidth, int* fullHeight,
                  ImageReadStatus* status) {
    if (fullWidth) *fullWidth = 0;
    if (fullHeight) *fullHeight = 0;
    if (status) *status = {};
    QFile file;
    if (const ImageReadFailure failure = openRegularFile(path, file); failure != ImageReadFailure::None) {
        if (status) status->failure = failure;
        return nullptr;
    }
    QSize full;
    ImageRef img = decodeFirstImage(file, box, &full, status, rule);
    if (img) {
        if (fullWidth) *fullWidth = full.width();
        if (fullHeight) *fullHeight = full.height();
    }
    return img;
}

QString quoted(const std::string& path) { return QStringLiteral("\"%1\"").arg(QString::fromStdString(path)); }

} // namespace

ImageRef readFirstImage(const std::string& path) { return readFirstImageForBox(path, 0, 0, nullptr, nullptr); }

ImageRef readFirstImage(const std::string& path, ImageReadStatus* status) {
    return readFirstImageForBox(path, 0, 0, nullptr, nullptr, status);
}

ImageRef readFirstImageForBox(const std::string& path, int boxWidth, int boxHeight, int* fullWidth,
                              int* fullHeight) {
    return readFirstImageForBox(path, boxWidth, boxHeight, fullWidth, fullHeight, nullptr);
}

ImageRef readFirstImageForBox(const std::string& path, int boxWidth, int boxHeight, int* fullWidth,
                              int* fullHeight, ImageReadStatus* status) {
    return readFile(path, QSize(boxWidth, boxHeight), BoxRule::CoverFitted, fullWidth, fullHeight, status);
}

ImageRef readFirstImageFittedInto(const std::string& path, int boxWidth, int boxHeight, ImageReadStatus* status) {
    if (status) *status = {};
    if (boxWidth <= 0 || boxHeight <= 0) return nullptr; // nothing fits an empty box
    return readFile(path, QSize(boxWidth, boxHeight), BoxRule::FitInto, nullptr, nullptr, status);
}

ImageRef readFirstImageCovering(const std::string& path, int width, int height, int* fullWidth,
                                int* fullHeight, ImageReadStatus* status) {
    ImageReadStatus why;
    ImageRef img = readFile(path, QSize(width, height), BoxRule::CoverBox, fullWidth, fullHeight, &why);
    // The header's size is told also for a picture that is then refused.
    if (!img && why.width > 0 && why.height > 0) {
        if (fullWidth) *fullWidth = why.width;
        if (fullHeight) *fullHeight = why.height;
    }
    if (status) *status = why;
    return img;
}

ImageRef readFirstImageFromData(const std::string& bytes) { return readFirstImageFromData(bytes, nullptr); }

ImageRef readFirstImageFromData(const std::string& bytes, ImageReadStatus* status) {
    if (status) *status = {};
    if (bytes.empty()) {
        if (status) status->failure = ImageReadFailure::NotAPicture;
        return nullptr;
    }
    QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return decodeFirstImage(buffer, {}, nullptr, status);
}

std::string imageReadFailureText(const std::string& path, const ImageReadStatus& status) {
    const QString name = quoted(path);
    switch (status.failure) {
    case ImageReadFailure::None: return {};
    case ImageReadFailure::CannotOpen: return QStringLiteral("%1 cannot be opened.").arg(name).toStdString();
    case ImageReadFailure::NotAPicture:
        return QStringLiteral("%1 is not a picture file this application can read.").arg(name).toStdString();
    case ImageReadFailure::Incomplete: return QStringLiteral("%1 is incomplete or damaged.").arg(name).toStdString();
    case ImageReadFailure::TooLarge:
        if (status.width > 0 && status.height > 0)
            return QStringLiteral("The picture in %1 is too large (%2 \u00D7 %3 pixels).")
                .arg(name).arg(status.width).arg(status.height).toStdString();
        return QStringLiteral("The picture in %1 is too large.").arg(name).toStdString();
    }
    return {};
}
