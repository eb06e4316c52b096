#include "Control/myClassicBgImageObject.h"

#include <QFile>

QString myClassicBgImageObject::imageRepresentationType() const { return ImageBrowserPathRepresentationType; }

QString myClassicBgImageObject::imageRepresentation() const { return QFile::decodeName(_path.c_str()); }

QString myClassicBgImageObject::imageUID() const { return imageRepresentation(); }
