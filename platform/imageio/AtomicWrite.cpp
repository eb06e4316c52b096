#include "platform/imageio/AtomicWrite.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString folderOf(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).absolutePath();
}

std::string quoted(const QString& path) {
    return "\"" + path.toStdString() + "\"";
}

// The nearest of path's folders, itself included, that exists; empty when none does.
QString nearestExisting(QString folder) {
    while (!folder.isEmpty() && !QFileInfo::exists(folder)) {
        const QString up = QFileInfo(folder).absolutePath();
        if (up == folder) return {};
        folder = up;
    }
    return folder;
}

bool fail(std::string* reason, const std::string& path, int err) {
    if (reason) *reason = writeFailureReason(path, writeFailureCause(path, err), err);
    return false;
}

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// A special file takes the bytes as they come. A pipe that nobody reads is refused rather
// than waited on.
bool writeInPlace(const std::string& path, const char* data, size_t size, std::string* reason) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(reason, path, errno);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!writeAll(fd, data, size)) {
        const int err = errno;
        ::close(fd);
        return fail(reason, path, err);
    }
    if (::close(fd) != 0) return fail(reason, path, errno);
    return true;
}

} // namespace

WriteFailure writeFailureCause(const std::string& path, int err) {
    if (err == ENOSPC || err == EDQUOT) return WriteFailure::NoSpace;
    if (err == EROFS) return WriteFailure::ReadOnlyDisk;
    const QFileInfo target(QString::fromStdString(path));
    if (target.isDir() || err == EISDIR) return WriteFailure::TargetIsFolder;
    const QString folder = folderOf(path);
    const QString existing = nearestExisting(folder);
    if (existing != folder || err == ENOTDIR) {
        const bool fileOnTheWay = !existing.isEmpty() && !QFileInfo(existing).isDir();
        return fileOnTheWay ? WriteFailure::FolderIsFile : WriteFailure::FolderMissing;
    }
    if (!QFileInfo(folder).isDir()) return WriteFailure::FolderIsFile;
    if (err == EACCES || err == EPERM) {
        const bool exists = target.exists();
        if (exists && ::access(path.c_str(), W_OK) != 0) return WriteFailure::FileNotWritable;
        if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0) return WriteFailure::FolderNotWritable;
        // Refused all the same (a folder that lets only owners replace their files, say).
        return exists ? WriteFailure::FileNotWritable : WriteFailure::FolderNotWritable;
    }
    return WriteFailure::Other;
}

std::string writeFailureReason(const std::string& path, WriteFailure cause, int err) {
    const QString folder = folderOf(path);
    switch (cause) {
    case WriteFailure::NoSpace: return "there is no space left on the disk";
    case WriteFailure::FileNotWritable: return "you do not have permission to replace the file";
    case WriteFailure::FolderNotWritable: return "you do not have permission to write in the folder " + quoted(folder);
    case WriteFailure::FolderMissing: return "the folder " + quoted(folder) + " does not exist";
    case WriteFailure::FolderIsFile: {
        QString file = nearestExisting(folder);
        if (file.isEmpty()) file = folder;
        return quoted(file) + " is a file, not a folder";
    }
    case WriteFailure::TargetIsFolder: return "it is a folder";
    case WriteFailure::ReadOnlyDisk: return "the disk is read-only";
    case WriteFailure::Other: break;
    }
    return "the system reported \"" + std::string(std::strerror(err)) + "\"";
}

bool writeFileAtomically(const std::string& path, const char* data, size_t size, std::string* reason) {
    if (path.empty()) {
        if (reason) *reason = "no file name was given";
        return false;
    }
    std::string target = path;
    const QFileInfo info(QString::fromStdString(path));
    if (info.isSymLink()) {
        // The file at the end of the links, or where a dangling link points.
        const QString canonical = info.canonicalFilePath();
        target = QFile::encodeName(canonical.isEmpty() ? info.symLinkTarget() : canonical).toStdString();
    }

    struct stat st;
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return fail(reason, target, EISDIR);
    if (exists && !S_ISREG(st.st_mode)) return writeInPlace(target, data, size, reason);
    // A write-protected file stays as it is, even where the folder would let it be replaced.
    if (exists && ::access(target.c_str(), W_OK) != 0) return fail(reason, target, errno);

    const QFileInfo final(QFile::decodeName(target.c_str()));
    const std::string folder = QFile::encodeName(final.absolutePath()).toStdString();
    const std::string base = QFile::encodeName(final.fileName()).toStdString();
    std::string temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", QRandomGenerator::global()->generate());
        temp = folder + "/." + base + suffix;
        // 0666 less the user's umask, as for any new file; a replaced file's mode follows.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return fail(reason, target, errno);
    }
    if (fd < 0) return fail(reason, target, EEXIST);
    if (exists) (void)::fchmod(fd, st.st_mode & 07777);

    int err = 0;
    if (!writeAll(fd, data, size) || ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        return fail(reason, target, err);
    }
    return true;
}
