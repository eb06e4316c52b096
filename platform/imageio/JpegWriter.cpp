#include "platform/imageio/JpegWriter.h"

#include "platform/imageio/EncoderRows.h"

#include <QImage>
#include <QtMath>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

namespace {

struct Destination : jpeg_destination_mgr {
    QByteArray* out = nullptr;
    JOCTET buffer[1 << 16];
};

void initDestination(j_compress_ptr) {}

boolean emptyBuffer(j_compress_ptr cinfo) {
    auto* dest = static_cast<Destination*>(cinfo->dest);
    dest->out->append(reinterpret_cast<const char*>(dest->buffer), sizeof dest->buffer);
    dest->next_output_byte = dest->buffer;
    dest->free_in_buffer = sizeof dest->buffer;
    return TRUE;
}

void termDestination(j_compress_ptr cinfo) {
    auto* dest = static_cast<Destination*>(cinfo->dest);
    dest->out->append(reinterpret_cast<const char*>(dest->buffer), qsizetype(sizeof dest->buffer - dest->free_in_buffer));
}

struct Errors : jpeg_error_mgr {
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
};

void errorExit(j_common_ptr cinfo) {
    auto* err = static_cast<Errors*>(cinfo->err);
    err->format_message(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void quiet(j_common_ptr) {}

// The density the JFIF header gives: Qt's writer takes it from the picture, and a new picture
// has the screen's; in whole dots per inch when that is the closer reading, else per centimetre.
struct Density {
    UINT8 unit;
    UINT16 x, y;
};

Density qtDensity() {
    const QImage probe(1, 1, QImage::Format_RGB32);
    const int dpmX = probe.dotsPerMeterX(), dpmY = probe.dotsPerMeterY();
    const double diffInch = qAbs(dpmX * 2.54 / 100. - qRound(dpmX * 2.54 / 100.)) +
                            qAbs(dpmY * 2.54 / 100. - qRound(dpmY * 2.54 / 100.));
    const double diffCm = (qAbs(dpmX / 100. - qRound(dpmX / 100.)) + qAbs(dpmY / 100. - qRound(dpmY / 100.))) * 2.54;
    if (diffInch < diffCm) return {1, UINT16(qRound(dpmX * 2.54 / 100.)), UINT16(qRound(dpmY * 2.54 / 100.))};
    return {2, UINT16((dpmX + 50) / 100), UINT16((dpmY + 50) / 100)};
}

// The colour space in which libjpeg reads an opaque picture's own rows, skipping the alpha
// byte; JCS_UNKNOWN where the rows must be converted first.
J_COLOR_SPACE directColourSpace(PixelLayout layout) {
#ifdef JCS_EXTENSIONS
    if (layout == PixelLayout::Gray8) return JCS_UNKNOWN;
    const ChannelOffsets o = channelOffsets(layout);
    if (o.r == 0 && o.g == 1 && o.b == 2) return JCS_EXT_RGBX;
    if (o.r == 2 && o.g == 1 && o.b == 0) return JCS_EXT_BGRX;
    if (o.r == 1 && o.g == 2 && o.b == 3) return JCS_EXT_XRGB;
    if (o.r == 3 && o.g == 2 && o.b == 1) return JCS_EXT_XBGR;
#endif
    (void)layout;
    return JCS_UNKNOWN;
}

// The compression itself; rows come from the picture (in space) or from rgb (packed R, G, B).
// Nothing here owns memory of its own, so an error's jump out of libjpeg leaves nothing behind.
bool compress(const PixelImage& img, J_COLOR_SPACE space, const uint8_t* rgb, int quality, Density density,
              Destination& dest, Errors& err) {
    jpeg_compress_struct cinfo;
    cinfo.err = jpeg_std_error(&err);
    err.error_exit = errorExit;
    err.output_message = quiet;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    cinfo.dest = &dest;
    cinfo.image_width = JDIMENSION(img.width());
    cinfo.image_height = JDIMENSION(img.height());
    cinfo.in_color_space = rgb ? JCS_RGB : space;
    cinfo.input_components = rgb ? 3 : 4;
    jpeg_set_defaults(&cinfo);
    cinfo.density_unit = density.unit;
    cinfo.X_density = density.x;
    cinfo.Y_density = density.y;
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t rgbStride = size_t(img.width()) * 3;
    JSAMPROW rows[32];
    while (cinfo.next_scanline < cinfo.image_height) {
        const JDIMENSION y0 = cinfo.next_scanline;
        const JDIMENSION n = std::min<JDIMENSION>(32, cinfo.image_height - y0);
        for (JDIMENSION i = 0; i < n; ++i) {
            const uint8_t* row = rgb ? rgb + (y0 + i) * rgbStride : img.row(int(y0 + i));
            rows[i] = const_cast<JSAMPROW>(row); // only read
        }
        jpeg_write_scanlines(&cinfo, rows, n);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

} // namespace

EncodeStatus encodeJpeg(const PixelImage& img, int quality, QByteArray& out, std::string* why) {
    // An opaque picture is read in place; any other is laid over white into packed rows first.
    const J_COLOR_SPACE direct = isOpaque(img) ? directColourSpace(img.layout()) : JCS_UNKNOWN;
    std::unique_ptr<uint8_t[]> rgb;
    if (direct == JCS_UNKNOWN) {
        rgb = packedRows(img, 3);
        if (!rgb) return EncodeStatus::NoMemory;
    }
    auto dest = std::make_unique<Destination>();
    dest->out = &out;
    dest->init_destination = initDestination;
    dest->empty_output_buffer = emptyBuffer;
    dest->term_destination = termDestination;
    dest->next_output_byte = dest->buffer;
    dest->free_in_buffer = sizeof dest->buffer;
    Errors err;
    if (compress(img, direct, rgb.get(), std::clamp(quality, 0, 100), qtDensity(), *dest, err)) return EncodeStatus::Done;
    if (why) *why = err.message;
    return EncodeStatus::Failed;
}
