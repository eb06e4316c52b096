#pragma once
// Reading and writing picture files through Qt's image readers and writers.
// Errors are results, never exceptions.

#include "platform/graphics/PixelImage.h"
#include "platform/imageio/ImageFormats.h"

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
// The same from bytes in memory.
ImageRef readFirstImageFromData(const std::string& bytes);

// Every read opens only regular files (a FIFO or a device is refused before anything opens
// it), applies the orientation the file records (a phone photo tagged "rotate 90°" comes out
// upright, and sizes are the upright ones), and accepts a JPEG that lacks only its end marker
// while refusing one cut inside its picture data.

// Why a read gave no picture.
enum class ImageReadFailure {
    None,
    CannotOpen,  // missing, not permitted, or the reading itself failed
    NotAPicture, // not a plain file, empty, content that no reader here knows, or a picture
                 // stored in a way no reader here decodes (a TIFF of 64-bit samples, say)
    Incomplete,  // the picture's data stops early or is damaged
    TooLarge,    // beyond kMaxDecodePixels, or more memory than can be had
};

struct ImageReadStatus {
    ImageReadFailure failure = ImageReadFailure::None;
    // The picture's upright size when its header gave one (the size a TooLarge refers to).
    int width = 0;
    int height = 0;
};

// The reads above, telling why one gave no picture (status may be null).
ImageRef readFirstImage(const std::string& path, ImageReadStatus* status);
ImageRef readFirstImageForBox(const std::string& path, int boxWidth, int boxHeight, int* fullWidth,
                              int* fullHeight, ImageReadStatus* status);
ImageRef readFirstImageFromData(const std::string& bytes, ImageReadStatus* status);
// The picture scaled to fit boxWidth x boxHeight, aspect kept, never enlarged, at least one
// pixel a side; decoded reduced where the format allows (a JPEG's own scaled decoding), so a
// large photo is never decoded at full size for a thumbnail. An empty box gives nothing.
ImageRef readFirstImageFittedInto(const std::string& path, int boxWidth, int boxHeight,
                                  ImageReadStatus* status = nullptr);
// The first image of a picture that is going to be stretched to width x height: decoded reduced by 2,
// 4 or 8 (JPEG, and formats whose decoder reduces while decoding) as long as each side still
// reaches the requested one. fullWidth and fullHeight receive the picture's upright size, also
// when the picture itself cannot be decoded (too large) as long as its header gives it; 0
// otherwise.
ImageRef readFirstImageCovering(const std::string& path, int width, int height, int* fullWidth,
                                int* fullHeight, ImageReadStatus* status = nullptr);
// A sentence for the user that names the file and says in plain words why it gave no picture;
// empty for a read that did not fail.
std::string imageReadFailureText(const std::string& path, const ImageReadStatus& status);

// Writes the picture (any layout, premultiplied, rows of any length) to path in a format that
// can be written; a format with a quality takes it, 0.0 to 1.0. An opaque picture is written
// with three channels; one with transparency keeps its alpha, colours unpremultiplied to the
// nearest level, where the format has alpha (PNG, TIFF) and is laid over white where it has
// none (JPEG). The picture is encoded in memory, then written as writeFileAtomically writes
// (complete and on disk before it takes path's name), so a failure never harms a file already
// there. On
// failure answers false and, when error is given, a sentence naming the file and the real
// cause: no space left, no permission to replace the file or to write in the folder, a folder
// that does not exist, a format that is only read, and so on.
bool writeImage(const ImageRef& img, const std::string& path, ImageFormat format,
                double quality = 0.9, std::string* error = nullptr);
