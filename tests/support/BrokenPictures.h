#pragma once
// Files at a picture's path that the reader gives no picture for: each way a chosen picture can
// turn out unreadable (gone, damaged, not a picture at all, not a file, too large to decode).

#include "Files.h"

#include "../PictureFileFixtures.h"

#include <QDir>

#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

struct BrokenPicture {
    const char* what;
    // Puts the broken thing at path (a FIFO through fifos, which lets go of its readers).
    std::function<void(const std::string& path, Fifos& fifos)> make;
};

inline void PrintTo(const BrokenPicture& b, std::ostream* os) { *os << b.what; }

// A PNG cut off inside its picture data.
inline QByteArray truncatedPng() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    detailedPicture(64, 48).save(&buffer, "PNG");
    return bytes.left(bytes.size() / 2);
}

inline const std::vector<BrokenPicture>& brokenPictures() {
    static const std::vector<BrokenPicture> kinds = {
        {"deleted", [](const std::string& p, Fifos&) { ::unlink(p.c_str()); }},
        {"truncated", [](const std::string& p, Fifos&) { writeBytes(QString::fromStdString(p), truncatedPng()); }},
        {"text", [](const std::string& p, Fifos&) { writeBytes(QString::fromStdString(p), "not a picture\n"); }},
        {"empty", [](const std::string& p, Fifos&) { writeBytes(QString::fromStdString(p), {}); }},
        {"folder", [](const std::string& p, Fifos&) { QDir().mkpath(QString::fromStdString(p)); }},
        {"named pipe", [](const std::string& p, Fifos& fifos) { fifos.make(p); }},
        {"decompression bomb", [](const std::string& p, Fifos&) { writePngHeader(p, 200000, 200000); }},
    };
    return kinds;
}

// Replaces whatever is at path (file, folder or pipe) by the broken kind.
inline void breakPicture(const std::string& path, const BrokenPicture& kind, Fifos& fifos) {
    const QString name = QString::fromStdString(path);
    if (QFileInfo(name).isDir()) QDir(name).removeRecursively();
    else ::unlink(path.c_str());
    kind.make(path, fifos);
}

// The reader's sentence for the file as it is now.
inline std::string readersReason(const std::string& path) {
    ImageReadStatus status;
    readFirstImage(path, &status);
    return imageReadFailureText(path, status);
}
