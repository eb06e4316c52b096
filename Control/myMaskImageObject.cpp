#include "Control/myMaskImageObject.h"

#include <QFile>

QString myMaskImageObject::imageRepresentationType() const { return ImageBrowserPathRepresentationType; }

QString myMaskImageObject::imageRepresentation() const { return QFile::decodeName(_path.c_str()); }

QString myMaskImageObject::imageUID() const { return imageRepresentation(); }
