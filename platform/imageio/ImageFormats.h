#pragma once
// The picture formats this application knows, in one table: what the open panel offers, which
// dropped files count as photos, which spellings a saved file's name may end with, what the
// save pop-up lists and how the writer encodes each.

#include <string>
#include <string_view>
#include <vector>

// The formats, in the order of the table.
enum class ImageFormat { JPEG, TIFF, PNG, BMP, GIF };

struct ImageFormatInfo {
    ImageFormat format;
    // Shown to the user (the save pop-up's item).
    std::string name;
    // Lower case, without the dot; the first is the one a saved file gets.
    std::vector<std::string> extensions;
    // Qt's reader and writer type.
    std::string qtType;
    bool canRead;
    bool canWrite;
    // The writer takes a quality, 0.0 to 1.0.
    bool hasQuality;
};

// Every format, in enum order. The writable ones come in the order the save pop-up lists them.
const std::vector<ImageFormatInfo>& imageFormats();
const ImageFormatInfo& imageFormatInfo(ImageFormat format);

// The formats a picture can be saved as, in the pop-up's order.
std::vector<ImageFormat> writableImageFormats();
// The writable format at index in that order; an index outside it (a pop-up with nothing
// chosen answers -1) takes the last one.
const ImageFormatInfo& writableImageFormat(int index);

// The format ext (without the dot) is a spelling of, in any letter case; nullptr for none.
const ImageFormatInfo* imageFormatForExtension(std::string_view ext);
// Whether name ends, in any letter case, with a dot and the extension of a readable format.
bool hasReadableExtension(std::string_view name);
// Every extension of a readable format, once each, in the order the open panel lists them.
std::vector<std::string> readableExtensions();
