#include "platform/imageio/PngWriter.h"

#include "platform/imageio/EncoderRows.h"

#include <QImage>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <png.h>
#include <zlib.h>

namespace {

struct Sink {
    QByteArray* out;
    char message[256];
};

void writeData(png_structp png, png_bytep data, png_size_t length) {
    static_cast<Sink*>(png_get_io_ptr(png))->out->append(reinterpret_cast<const char*>(data), qsizetype(length));
}

void flushData(png_structp) {}

void errorExit(png_structp png, png_const_charp message) {
    auto* sink = static_cast<Sink*>(png_get_error_ptr(png));
    std::snprintf(sink->message, sizeof sink->message, "%s", message);
    png_longjmp(png, 1);
}

void quiet(png_structp, png_const_charp) {}

// The compression itself, over packed rows; nothing here owns memory of its own, so an error's
// jump out of libpng leaves nothing behind.
bool compress(int width, int height, bool alpha, png_bytepp rows, PngSettings settings, Sink& sink) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, errorExit, quiet);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, writeData, flushData);
    png_set_compression_level(png, settings.level);
    if (settings.strategy >= 0) png_set_compression_strategy(png, settings.strategy);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, settings.filters);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    // The density a new picture has, as Qt's writer records it.
    const QImage probe(1, 1, QImage::Format_RGB32);
    png_set_pHYs(png, info, png_uint_32(probe.dotsPerMeterX()), png_uint_32(probe.dotsPerMeterY()),
                 PNG_RESOLUTION_METER);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

// Measured on the sketches both effects make of photo-like pictures at 3000 x 3000 (the writer's
// benchmark): zlib level 3 with every row filtered against the row above takes a fifth of the
// time Qt's writer took (level 6, libpng choosing among all five filters row by row, four
// channels), and no file is more than 9 % larger than Qt's; most are smaller. Levels 1 and 2
// are faster still but make some sketches a quarter larger; level 4 is no smaller than 3.
PngSettings savedPngSettings() { return {3, PNG_FILTER_UP, -1}; }

EncodeStatus encodePng(const PixelImage& img, QByteArray& out, std::string* why, PngSettings settings) {
    const bool alpha = !isOpaque(img);
    const int channels = alpha ? 4 : 3;
    const std::unique_ptr<uint8_t[]> packed = packedRows(img, channels);
    std::vector<png_bytep> rows;
    if (packed) rows.resize(size_t(img.height()));
    if (!packed || rows.empty()) return EncodeStatus::NoMemory;
    const size_t stride = size_t(img.width()) * size_t(channels);
    for (size_t y = 0; y < rows.size(); ++y) rows[y] = packed.get() + y * stride;
    Sink sink{&out, {}};
    if (compress(img.width(), img.height(), alpha, rows.data(), settings, sink)) return EncodeStatus::Done;
    if (why) *why = sink.message;
    return EncodeStatus::Failed;
}
