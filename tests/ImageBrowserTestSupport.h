#pragma once
// Picture files and items for the image browser tests.

#include "platform/appkit/ImageBrowserView.h"

#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QString>

#include <memory>
#include <ostream>

// A picture file of one colour; the format follows the suffix.
inline QString writeSolidPicture(const QString& path, QColor color, QSize size = {64, 48}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    image.save(path);
    return path;
}

// A BMP header that claims a picture of width x height with no pixels after it.
inline QString writeBmpHeaderOnly(const QString& path, qint32 width, qint32 height) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return path;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("BM", 2);
    out << quint32(54) << quint32(0) << quint32(54);
    out << quint32(40) << width << height << quint16(1) << quint16(24);
    out << quint32(0) << quint32(0) << qint32(2835) << qint32(2835) << quint32(0) << quint32(0);
    return path;
}

struct PathItem : ImageBrowserItem {
    explicit PathItem(QString p) : path(std::move(p)) {}
    QString imageRepresentationType() const override { return ImageBrowserPathRepresentationType; }
    QString imageRepresentation() const override { return path; }
    QString imageUID() const override { return path; }
    QString path;
};

// Index sets read as {1, 3} in failure messages.
inline void PrintTo(const IndexSet& set, std::ostream* os) {
    *os << "{";
    for (std::size_t i : set) *os << (i == set.firstIndex() ? "" : ", ") << i;
    *os << "}";
}
