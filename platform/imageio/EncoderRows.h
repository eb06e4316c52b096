#pragma once
// A picture's rows as the encoders take them: packed 8-bit R, G, B (over white where the
// picture is not opaque) or straight R, G, B, A, made from any layout. Files hold straight
// colour; pictures here are premultiplied.

#include "platform/graphics/PixelImage.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// How an encoder ended.
enum class EncodeStatus { Done, NoMemory, Failed };

// Whether every pixel is fully opaque (a grey picture always is).
bool isOpaque(const PixelImage& img);

// Rows [y0, y1) as R, G, B: each pixel laid over white, which leaves an opaque pixel as it is.
// Row y goes to out + (y - y0) * stride.
void rgbOverWhiteRows(const PixelImage& img, int y0, int y1, uint8_t* out, size_t stride);
// Rows [y0, y1) as straight R, G, B, A: colours divided by alpha, rounded to the nearest level;
// a fully transparent pixel is all zero.
void straightRgbaRows(const PixelImage& img, int y0, int y1, uint8_t* out, size_t stride);

// The whole picture converted by one of the two above on every core, rows packed
// (width * channels bytes each); nullptr when the memory cannot be had.
std::unique_ptr<uint8_t[]> packedRows(const PixelImage& img, int channels);
