#pragma once
// The JPEG encoder, on libjpeg directly with the settings Qt's JPEG writer uses (baseline,
// standard tables scaled by the quality, a JFIF header with the density Qt gives a new picture),
// so that a picture gives the file it gave through Qt, without first being copied whole into
// Qt's 32-bit form.

#include "platform/graphics/PixelImage.h"
#include "platform/imageio/EncoderRows.h"

#include <QByteArray>

#include <string>

// Appends the picture, encoded at quality 0 to 100, to out. The file holds three channels: a
// picture that is not opaque is laid over white first. Failed, with the encoder's words in why
// when given, for a picture it cannot encode (wider or higher than 65500 pixels).
EncodeStatus encodeJpeg(const PixelImage& img, int quality, QByteArray& out, std::string* why = nullptr);
