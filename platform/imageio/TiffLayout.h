#pragma once
// How a TIFF file stores the samples of its first picture, read from its first directory, for
// the layouts Qt's TIFF reader cannot decode: it refuses some as if they were damaged and
// decodes others wrongly (only the first plane of a picture stored plane by plane).

#include <QIODevice>

// Whether the device holds a TIFF (classic or BigTIFF) whose first picture has samples wider than
// 16 bits other than 32-bit floating point in one plane (64-bit samples, 32-bit integers), or
// samples wider than 8 bits stored in separate planes. False for anything else, a damaged
// directory included. Reads from the device's start; leaves its position anywhere.
bool tiffLayoutUnreadable(QIODevice& dev);
