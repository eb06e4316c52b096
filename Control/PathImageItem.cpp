/*
 * The item's path, decoded from the file system's encoding, is both its representation and its
 * unique identifier.
 */
#include "Control/PathImageItem.h"

#include <QFile>

QString PathImageItem::imageRepresentationType() const { return ImageBrowserPathRepresentationType; }

QString PathImageItem::imageRepresentation() const { return QFile::decodeName(_path.c_str()); }

QString PathImageItem::imageUID() const { return imageRepresentation(); }
