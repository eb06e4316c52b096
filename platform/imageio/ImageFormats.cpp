#include "platform/imageio/ImageFormats.h"

#include <algorithm>
#include <iterator>

namespace {

// The order in which the open panel lists the readable extensions. It is not the table's: the
// table puts each format's saved spelling first ("tiff"), the panel lists "png" before the two
// TIFF spellings and "tif" before "tiff". It only orders: a readable extension missing here
// comes after these, in table order.
const std::string_view kListingOrder[] = {"jpg", "jpeg", "png", "tif", "tiff", "bmp", "gif"};

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

size_t listingPosition(const std::string& ext) {
    const auto at = std::find(std::begin(kListingOrder), std::end(kListingOrder), ext);
    return size_t(at - std::begin(kListingOrder));
}

} // namespace

const std::vector<ImageFormatInfo>& imageFormats() {
    // In enum order.
    static const std::vector<ImageFormatInfo> formats = {
        // format, name, extensions, Qt type, read, write, quality
        {ImageFormat::JPEG, "JPEG", {"jpg", "jpeg"}, "jpeg", true, true, true},
        {ImageFormat::TIFF, "TIFF", {"tiff", "tif"}, "tiff", true, true, false},
        {ImageFormat::PNG, "PNG", {"png"}, "png", true, true, false},
        {ImageFormat::BMP, "BMP", {"bmp"}, "bmp", true, false, false},
        {ImageFormat::GIF, "GIF", {"gif"}, "gif", true, false, false},
    };
    return formats;
}

const ImageFormatInfo& imageFormatInfo(ImageFormat format) {
    return imageFormats()[size_t(format)];
}

std::vector<ImageFormat> writableImageFormats() {
    std::vector<ImageFormat> writable;
    for (const ImageFormatInfo& f : imageFormats())
        if (f.canWrite) writable.push_back(f.format);
    return writable;
}

const ImageFormatInfo& writableImageFormat(int index) {
    const std::vector<ImageFormat> writable = writableImageFormats();
    const bool inside = index >= 0 && size_t(index) < writable.size();
    return imageFormatInfo(inside ? writable[size_t(index)] : writable.back());
}

const ImageFormatInfo* imageFormatForExtension(std::string_view ext) {
    for (const ImageFormatInfo& f : imageFormats())
        for (const std::string& spelling : f.extensions)
            if (sameIgnoringCase(ext, spelling)) return &f;
    return nullptr;
}

bool hasReadableExtension(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    const ImageFormatInfo* format = imageFormatForExtension(name.substr(dot + 1));
    return format && format->canRead;
}

std::vector<std::string> readableExtensions() {
    std::vector<std::string> extensions;
    for (const ImageFormatInfo& f : imageFormats())
        if (f.canRead) extensions.insert(extensions.end(), f.extensions.begin(), f.extensions.end());
    std::stable_sort(extensions.begin(), extensions.end(), [](const std::string& a, const std::string& b) {
        return listingPosition(a) < listingPosition(b);
    });
    return extensions;
}
