#pragma once
// The PNG encoder, on zlib directly: every row filtered against the row above, the filtered
// rows deflated in bands of a fixed size on every core, each band primed with the 32 KiB that
// precede it and flushed to a byte boundary, so that the bands join into one zlib stream. The
// bands depend only on the picture's width, so the file is the same however many cores there
// are.

#include "platform/graphics/PixelImage.h"
#include "platform/imageio/EncoderRows.h"

#include <QByteArray>

#include <string>

// What a saved picture is written with: zlib's compression level, 0 (none) to 9 (smallest).
int savedPngLevel();

// Appends the picture as an 8-bit PNG to out: three channels when it is opaque, else four with
// straight (unpremultiplied) colour. Failed, with zlib's words in why when given.
EncodeStatus encodePng(const PixelImage& img, QByteArray& out, std::string* why = nullptr,
                       int level = savedPngLevel());
