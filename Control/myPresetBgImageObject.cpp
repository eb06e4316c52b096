#include "Control/myPresetBgImageObject.h"

#include <QFile>

QString myPresetBgImageObject::imageRepresentationType() const { return ImageBrowserPathRepresentationType; }

QString myPresetBgImageObject::imageRepresentation() const { return QFile::decodeName(_path.c_str()); }

QString myPresetBgImageObject::imageUID() const { return imageRepresentation(); }
