#pragma once
// Files the tests write and read back: plain bytes, picture files, photos for the engines to
// load, and headers of picture files that claim more than they hold.

#include "Pictures.h"

#include "platform/imageio/ImageIO.h"

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// Writes the bytes over whatever the file held; a failed write fails the test too.
inline bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    const bool written = f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    EXPECT_TRUE(written) << "could not write " << path.toStdString();
    return written;
}

// What the file holds; nothing for a file that cannot be read.
inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Saves the picture in the format its name's suffix says, unless a format is given.
inline QString savePicture(const QImage& image, const QString& path, const char* format = nullptr, int quality = -1) {
    EXPECT_TRUE(image.save(path, format, quality)) << "could not save " << path.toStdString();
    return path;
}

// A picture file of one colour.
inline QString writeSolidPicture(const QString& path, QColor color, QSize size = {64, 48}, const char* format = nullptr) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return savePicture(image, path, format);
}

// A smooth opaque picture, kind to JPEG.
inline QImage gradientPicture(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 128));
    return img;
}

// A photo with edges for the erosion and colours for colorize, written as a PNG whatever its
// name says; another seed gives another photo.
inline std::string writePhoto(const QTemporaryDir& dir, const std::string& name, int w, int h, int seed = 0) {
    const ImageRef img = makePicture(w, h, [&](int x, int y) {
        const bool block = ((x + seed * 7) / 9 + y / 7) % 3 == 0;
        const uint8_t v = uint8_t(block ? 40 + (x * 3 + seed * 50) % 60 : 160 + (y * 5) % 90);
        return Pixel{v, uint8_t(255 - v / 2), uint8_t((v + x) & 255), 255};
    });
    const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
    EXPECT_TRUE(writeImage(img, path, ImageFormat::PNG));
    return path;
}

// A PNG of one colour, whatever its name says.
inline std::string writeSolid(const QTemporaryDir& dir, const std::string& name, Pixel p, int w = 16, int h = 12) {
    const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
    EXPECT_TRUE(writeImage(solidPicture(w, h, p), path, ImageFormat::PNG));
    return path;
}

// One PNG chunk: length, type, data and the CRC-32 over type and data.
inline QByteArray pngChunk(const QByteArray& type, const QByteArray& data) {
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(data.size()), chunk.data());
    const QByteArray body = type + data;
    quint32 crc = 0xFFFFFFFFu;
    for (char c : body) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    char crcBytes[4];
    qToBigEndian(crc ^ 0xFFFFFFFFu, crcBytes);
    return chunk + body + QByteArray(crcBytes, 4);
}

// A PNG with only a header, claiming w x h pixels of the given depth and colour type.
inline QByteArray pngHeader(quint32 w, quint32 h, quint8 depth, quint8 colourType) {
    char body[13] = {};
    qToBigEndian(w, body);
    qToBigEndian(h, body + 4);
    body[8] = char(depth);
    body[9] = char(colourType);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", QByteArray(body, 13));
}

// The same with the start of its pixel data and an end: what a reader sees of a real picture
// of that size before decoding it.
inline QByteArray pngBegun(quint32 w, quint32 h, quint8 depth, quint8 colourType) {
    const QByteArray zlib = qCompress(QByteArray(100, '\0')).mid(4); // without Qt's length prefix
    return pngHeader(w, h, depth, colourType) + pngChunk("IDAT", zlib) + pngChunk("IEND", {});
}

// An 8-bit RGB PNG claiming width x height pixels, begun as above: a picture the readers
// recognise but refuse when it is larger than they decode.
inline bool writePngHeader(const std::string& path, quint32 width, quint32 height) {
    return writeBytes(QString::fromStdString(path), pngBegun(width, height, 8, 2));
}

// A 24-bit BMP header claiming w x h pixels, with no pixel data.
inline QByteArray bmpHeader(qint32 w, qint32 h) {
    QByteArray bmp(54, '\0');
    char* d = bmp.data();
    d[0] = 'B';
    d[1] = 'M';
    qToLittleEndian(quint32(54), d + 2);
    qToLittleEndian(quint32(54), d + 10);
    qToLittleEndian(quint32(40), d + 14);
    qToLittleEndian(w, d + 18);
    qToLittleEndian(h, d + 22);
    qToLittleEndian(quint16(1), d + 26);
    qToLittleEndian(quint16(24), d + 28);
    return bmp;
}

inline QString writeBmpHeaderOnly(const QString& path, qint32 width, qint32 height) {
    writeBytes(path, bmpHeader(width, height));
    return path;
}
