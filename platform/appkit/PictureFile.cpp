#include "platform/appkit/PictureFile.h"

#include "platform/imageio/ImageIO.h"

QImage qImageSharing(const ImageRef& image) {
    const ImageRef native = toNative(image);
    if (!native) return {};
    // The image keeps its own reference to the pixels for as long as it (or a copy) lives.
    auto* keep = new ImageRef(native);
    return QImage(native->data(), native->width(), native->height(), native->bytesPerRow(),
                  QImage::Format_ARGB32_Premultiplied, [](void* p) { delete static_cast<ImageRef*>(p); }, keep);
}

QImage readPictureFile(const std::string& path) {
    return qImageSharing(readFirstImage(path));
}
