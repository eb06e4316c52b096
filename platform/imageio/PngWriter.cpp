#include "platform/imageio/PngWriter.h"

#include "platform/foundation/ParallelFor.h"

#include <QImage>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <zlib.h>

namespace {

// Raw rows per band: large enough that the priming and the flush cost nothing worth naming,
// small enough for every core to have several.
constexpr size_t kBandBytes = size_t(512) << 10;
constexpr size_t kWindow = 32768; // deflate's reach back
constexpr uint8_t kFilterUp = 2;

struct Band {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
    uLong adler = 1; // of the band's raw bytes
    uLong crc = 0;   // of the band's deflated bytes
    int error = Z_OK;
};

void putBigEndian(QByteArray& out, uint32_t v) {
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out.append(bytes, 4);
}

// A chunk whose data is head, then a part already summed (crc of its size bytes), then tail.
void putChunk(QByteArray& out, const char* type, const QByteArray& head, const uint8_t* body = nullptr,
              size_t bodySize = 0, uLong bodyCrc = 0, const QByteArray& tail = {}) {
    putBigEndian(out, uint32_t(size_t(head.size()) + bodySize + size_t(tail.size())));
    out.append(type, 4);
    out.append(head);
    out.append(reinterpret_cast<const char*>(body), qsizetype(bodySize));
    out.append(tail);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(head.constData()), uInt(head.size()));
    crc = crc32_combine(crc, bodyCrc, z_off_t(bodySize));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(tail.constData()), uInt(tail.size()));
    putBigEndian(out, uint32_t(crc));
}

// Every row as PNG stores it: its filter byte, then each byte less the byte above it.
bool filterRows(const PixelImage& img, int channels, uint8_t* filtered) {
    const size_t rowBytes = size_t(img.width()) * size_t(channels);
    const auto convert = channels == 3 ? rgbOverWhiteRows : straightRgbaRows;
    std::atomic<bool> failed{false};
    parallelFor(0, img.height(), [&](int y0, int y1) {
        std::unique_ptr<uint8_t[]> rows(new (std::nothrow) uint8_t[2 * rowBytes]);
        if (!rows) {
            failed = true;
            return;
        }
        uint8_t* above = rows.get();
        uint8_t* row = above + rowBytes;
        if (y0 > 0) convert(img, y0 - 1, y0, above, rowBytes);
        else std::memset(above, 0, rowBytes);
        for (int y = y0; y < y1; ++y) {
            convert(img, y, y + 1, row, rowBytes);
            uint8_t* out = filtered + size_t(y) * (rowBytes + 1);
            out[0] = kFilterUp;
            for (size_t i = 0; i < rowBytes; ++i) out[i + 1] = uint8_t(row[i] - above[i]);
            std::swap(above, row);
        }
    }, 16);
    return !failed;
}

// Deflates raw[start, end) as a piece of one stream: primed with what precedes it, ended with a
// flush to a byte boundary, or the stream's end for the last piece.
void deflateBand(const uint8_t* raw, size_t start, size_t end, bool last, int level, Band& band) {
    z_stream z{};
    band.error = deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    if (band.error != Z_OK) return;
    const size_t primer = std::min(start, kWindow);
    if (primer > 0) band.error = deflateSetDictionary(&z, raw + start - primer, uInt(primer));
    // deflateBound covers one call that ends the stream; a flush adds an empty block.
    const size_t bound = deflateBound(&z, uLong(end - start)) + 64;
    band.bytes.reset(new (std::nothrow) uint8_t[bound]);
    if (!band.bytes) band.error = Z_MEM_ERROR;
    if (band.error == Z_OK) {
        z.next_in = const_cast<Bytef*>(raw + start); // only read
        z.avail_in = uInt(end - start);
        z.next_out = band.bytes.get();
        z.avail_out = uInt(bound);
        const int result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
        if (result != (last ? Z_STREAM_END : Z_OK) || z.avail_in != 0) band.error = result == Z_OK ? Z_BUF_ERROR : result;
        band.size = bound - z.avail_out;
        band.adler = adler32(adler32(0, nullptr, 0), raw + start, uInt(end - start));
        band.crc = crc32(0, band.bytes.get(), uInt(band.size));
    }
    deflateEnd(&z);
}

// The two bytes that open a zlib stream, with the level class zlib itself would record.
QByteArray zlibHeader(int level) {
    const int levelClass = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    int header = (0x78 << 8) | (levelClass << 6);
    header += 31 - header % 31;
    const char bytes[2] = {char(header >> 8), char(header & 0xFF)};
    return QByteArray(bytes, 2);
}

} // namespace

// Measured on the sketches both effects make of three photo-like pictures at 3000 x 3000 (the
// writer's benchmark), against Qt's writer (level 6, libpng choosing among all five filters row
// by row, four channels): at level 4 no file is more than 5 % larger than Qt's and most are
// smaller, for about a fifth of its work (no more than level 3's, whose worst file is 9 %
// larger); levels 1 and 2 make some files a quarter larger; level 6 saves a few per cent more
// for three times the work.
int savedPngLevel() { return 4; }

EncodeStatus encodePng(const PixelImage& img, QByteArray& out, std::string* why, int level) {
    const bool alpha = !isOpaque(img);
    const int channels = alpha ? 4 : 3;
    const size_t line = size_t(img.width()) * size_t(channels) + 1;
    const size_t total = line * size_t(img.height());
    const std::unique_ptr<uint8_t[]> filtered(new (std::nothrow) uint8_t[total]);
    if (!filtered || !filterRows(img, channels, filtered.get())) return EncodeStatus::NoMemory;

    const size_t bandBytes = std::max<size_t>(1, kBandBytes / line) * line;
    std::vector<Band> bands((total + bandBytes - 1) / bandBytes);
    parallelFor(0, int(bands.size()), [&](int b0, int b1) {
        for (int b = b0; b < b1; ++b) {
            const size_t start = size_t(b) * bandBytes;
            deflateBand(filtered.get(), start, std::min(total, start + bandBytes), size_t(b) + 1 == bands.size(), level,
                        bands[size_t(b)]);
        }
    }, 1);
    uLong adler = adler32(0, nullptr, 0);
    size_t deflated = 0;
    for (size_t b = 0; b < bands.size(); ++b) {
        if (bands[b].error == Z_MEM_ERROR) return EncodeStatus::NoMemory;
        if (bands[b].error != Z_OK) {
            if (why) *why = zError(bands[b].error);
            return EncodeStatus::Failed;
        }
        const size_t start = b * bandBytes;
        adler = adler32_combine(adler, bands[b].adler, z_off_t(std::min(total, start + bandBytes) - start));
        deflated += bands[b].size;
    }

    out.reserve(out.size() + qsizetype(deflated + 64 + 12 * bands.size()));
    out.append("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    putBigEndian(header, uint32_t(img.width()));
    putBigEndian(header, uint32_t(img.height()));
    // 8 bits a sample, RGB or RGBA, deflate, the five filters, no interlace.
    const char format[5] = {8, char(alpha ? 6 : 2), 0, 0, 0};
    header.append(format, 5);
    putChunk(out, "IHDR", header);
    // The density a new picture has, as Qt's writer records it.
    const QImage probe(1, 1, QImage::Format_RGB32);
    QByteArray density;
    putBigEndian(density, uint32_t(probe.dotsPerMeterX()));
    putBigEndian(density, uint32_t(probe.dotsPerMeterY()));
    density.append(char(1)); // per metre
    putChunk(out, "pHYs", density);
    // One IDAT per band; the stream's header opens the first, its checksum closes the last.
    for (size_t b = 0; b < bands.size(); ++b) {
        QByteArray trailer;
        if (b + 1 == bands.size()) putBigEndian(trailer, uint32_t(adler));
        putChunk(out, "IDAT", b == 0 ? zlibHeader(level) : QByteArray(), bands[b].bytes.get(), bands[b].size,
                 bands[b].crc, trailer);
        bands[b].bytes.reset();
    }
    putChunk(out, "IEND", {});
    return EncodeStatus::Done;
}
