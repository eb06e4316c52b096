#pragma once
// Pictures for widgets (backdrops, button images, icons, thumbnails), read through the
// application's one picture reader, so every picture shown obeys its checks and orientation.

#include "platform/graphics/PixelImage.h"

#include <QImage>

#include <string>

// The picture as a QImage that shares its pixels (premultiplied ARGB32); a null image for
// nothing.
QImage qImageSharing(const ImageRef& image);

// The first image of the file at path, upright; a null image when it cannot be read.
QImage readPictureFile(const std::string& path);
