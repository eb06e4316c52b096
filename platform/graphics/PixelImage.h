#pragma once
// An immutable, shared pixel image: the stand-in for a CGImageRef.
//
// Memory is stored top row first. Every layout holds 8-bit components.
// An absent picture is an empty handle; size queries on it answer 0.

#include <cstdint>
#include <memory>

enum class PixelLayout {
    // Cairo's CAIRO_FORMAT_ARGB32: premultiplied, one native-endian 32-bit word per pixel
    // (bytes B, G, R, A on little-endian machines). The same memory as
    // QImage::Format_ARGB32_Premultiplied. Every canvas draws in this layout.
    Native,
    // The working layout: premultiplied, bytes A, R, G, B in memory.
    WorkingARGB,
    // The export layout: premultiplied, bytes R, G, B, A in memory.
    ExportRGBA,
    // One grey byte per pixel, no alpha.
    Gray8,
};

int bytesPerPixel(PixelLayout layout);

// Byte offsets of red, green, blue and alpha within a pixel of a four-byte layout (all zero for
// Gray8).
struct ChannelOffsets {
    int r, g, b, a;
};
ChannelOffsets channelOffsets(PixelLayout layout);

// One pixel with premultiplied 8-bit components, whatever the layout stores.
struct Pixel {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Pixel&) const = default;
};

class PixelImage {
public:
    // A new zero-filled (fully transparent) picture. bytesPerRow 0 means tightly packed;
    // a larger value pads each row. Answers nullptr for a size of 0 or below, a row length
    // too short for the width, or memory that cannot be had.
    static std::shared_ptr<PixelImage> create(int width, int height, PixelLayout layout,
                                              int bytesPerRow = 0);
    // The same without the zeroing, for a picture whose every byte, row padding included, is
    // written before anything reads it: clearing memory about to be overwritten costs as much
    // as writing it.
    static std::shared_ptr<PixelImage> createForOverwrite(int width, int height, PixelLayout layout,
                                                          int bytesPerRow = 0);

    int width() const { return width_; }
    int height() const { return height_; }
    int bytesPerRow() const { return bytesPerRow_; }
    PixelLayout layout() const { return layout_; }
    size_t byteCount() const { return size_t(bytesPerRow_) * size_t(height_); }

    const uint8_t* data() const { return data_.get(); }
    uint8_t* mutableData() { return data_.get(); }
    const uint8_t* row(int y) const { return data_.get() + size_t(y) * bytesPerRow_; }
    uint8_t* mutableRow(int y) { return data_.get() + size_t(y) * bytesPerRow_; }

    // The pixel at (x, y), y counted from the top row, premultiplied. Grey reads as opaque grey.
    Pixel pixelAt(int x, int y) const;
    void setPixel(int x, int y, Pixel p);

private:
    PixelImage() = default;
    static std::shared_ptr<PixelImage> make(int width, int height, PixelLayout layout, int bytesPerRow, bool zeroed);
    int width_ = 0, height_ = 0, bytesPerRow_ = 0;
    PixelLayout layout_ = PixelLayout::Native;
    struct FreeBytes {
        void operator()(uint8_t* p) const;
    };
    std::unique_ptr<uint8_t[], FreeBytes> data_;
};

using ImageRef = std::shared_ptr<const PixelImage>;
using MutableImageRef = std::shared_ptr<PixelImage>;

// The grey level of a colour by the Rec. 601 weights, rounded: how grey layouts see colour.
inline uint8_t greyLevel(uint8_t r, uint8_t g, uint8_t b) {
    return uint8_t((299 * r + 587 * g + 114 * b + 500) / 1000);
}

inline int imageWidth(const ImageRef& img) { return img ? img->width() : 0; }
inline int imageHeight(const ImageRef& img) { return img ? img->height() : 0; }

// Zeroes `count` bytes, on several threads when they are many.
void clearBytes(void* bytes, size_t count);

// A copy of the picture in another layout (bytesPerRow 0: tightly packed). Grey converts to
// and from colour by the luminance the Rec. 601 weights give. nullptr in gives nullptr out.
ImageRef convertImage(const ImageRef& img, PixelLayout layout, int bytesPerRow = 0);
// The picture itself when it already is Native and tightly packed, else a Native copy.
ImageRef toNative(const ImageRef& img);
