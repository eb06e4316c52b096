#pragma once
// Reading and writing picture files through Qt's image readers and writers.
// Errors are results, never exceptions.

#include "platform/graphics/PixelImage.h"

#include <string>

// The largest picture a reader decodes (pixels); a file whose header claims more gives no
// picture, without allocating for it. At four bytes a pixel this is one gigabyte, which is also
// the most any decoder may allocate for one picture.
constexpr long long kMaxDecodePixels = 16384LL * 16384LL;

// The first image of the file at path, in the Native layout; nullptr for a missing or
// unreadable file, a directory, a size beyond kMaxDecodePixels. Any format Qt decodes is
// accepted whatever the extension.
ImageRef readFirstImage(const std::string& path);
// The same for a picture that is going to be fitted into boxWidth x boxHeight (0 x 0: no box):
// a JPEG may be decoded reduced by 2, 4 or 8 as long as it still covers its fitted size.
// fullWidth and fullHeight receive the picture's own size (0 when there is no picture).
ImageRef readFirstImageForBox(const std::string& path, int boxWidth, int boxHeight, int* fullWidth,
                              int* fullHeight);
// The same for a picture that is going to be stretched to width x height: decoded reduced by 2,
// 4 or 8 (JPEG, and formats whose decoder reduces while decoding) as long as each side still
// reaches the requested one. fullWidth and fullHeight receive the size the file's header
// gives, also when the picture itself cannot be decoded (too large, damaged); 0 when the file
// holds no picture header the readers know.
ImageRef readFirstImageCovering(const std::string& path, int width, int height, int* fullWidth,
                                int* fullHeight);
// The same from bytes in memory.
ImageRef readFirstImageFromData(const std::string& bytes);

enum class ImageFormat { JPEG, TIFF, PNG };

// Writes the picture (any layout; colours unpremultiplied into the file) to path. JPEG takes
// quality 0.0 to 1.0. The picture is encoded in memory, then written as writeFileAtomically
// writes (a temporary file in the same folder, renamed over path only once complete), so a
// failure never harms a file already there. On failure answers false and, when error is
// given, a sentence naming the file and the real cause: no space left, no permission to
// replace the file or to write in the folder, a folder that does not exist, and so on.
bool writeImage(const ImageRef& img, const std::string& path, ImageFormat format,
                double quality = 0.9, std::string* error = nullptr);
