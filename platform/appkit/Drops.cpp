/*
 * Turns a drag's URI list into local file paths in the file system's byte encoding, skipping
 * remote and non-file addresses; null data reads as carrying nothing.
 */
#include "platform/appkit/Drops.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>

bool hasFileNames(const QMimeData* data) {
    return data && data->hasUrls();
}

std::vector<std::string> fileNames(const QMimeData* data) {
    std::vector<std::string> paths;
    if (!hasFileNames(data)) return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        // A file on another host is not a file here; "localhost" names this one.
        QUrl local = url;
        if (local.host() == "localhost") local.setHost(QString());
        if (!local.host().isEmpty()) continue;
        const QString path = local.toLocalFile();
        if (!path.isEmpty()) paths.push_back(QFile::encodeName(path).toStdString());
    }
    return paths;
}

bool hasColor(const QMimeData* data) {
    return data && data->hasColor();
}
