#pragma once
// The PNG encoder, on libpng directly: the compression level and the row filters are chosen
// here for the pictures this application saves (a sketch is mostly paper with fine strokes).

#include "platform/graphics/PixelImage.h"
#include "platform/imageio/EncoderRows.h"

#include <QByteArray>

#include <string>

struct PngSettings {
    int level;    // zlib's compression level, 0 (none) to 9 (smallest)
    int filters;  // libpng's PNG_FILTER_* flags the rows may be filtered with
    int strategy; // zlib's strategy (Z_FILTERED, Z_RLE...); -1 leaves libpng's own choice
};

// What a saved picture is written with.
PngSettings savedPngSettings();

// Appends the picture as an 8-bit PNG to out: three channels when it is opaque, else four with
// straight (unpremultiplied) colour. Failed, with the encoder's words in why when given.
EncodeStatus encodePng(const PixelImage& img, QByteArray& out, std::string* why = nullptr,
               PngSettings settings = savedPngSettings());
