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

// Unique hidden names beside the target, tried until one is free; fd < 0 and errno on failure.
// make(name) creates or links a file under the name and answers what open or linkat answers.
template <typename Make>
int claimTemporaryName(const std::string& folder, const std::string& base, std::string& temp, Make make) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", QRandomGenerator::global()->generate());
        temp = folder + "/." + base + suffix;
        const int result = make(temp);
        if (result >= 0 || errno != EEXIST) return result;
    }
    errno = EEXIST;
    return -1;
}

// Writes, flushes and closes fd; 0 or the errno of the first failure.
int writeFlushClose(int fd, const char* data, size_t size) {
    int err = 0;
    if (!writeAll(fd, data, size) || ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    return err;
}

// The rename is on disk only once the folder is.
void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

// Whether open(O_TMPFILE) failed only because the kernel or the file system does not offer it.
bool unnamedFilesRefused(int err) {
    return err == EOPNOTSUPP || err == ENOTSUP || err == EISDIR || err == EINVAL;
}

// Gives the unnamed file open on fd a name in the folder (the process must be able to name it
// through /proc, or be allowed to link by descriptor); -1 and errno on failure.
int linkUnnamed(int fd, const std::string& temp) {
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, self, AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != ENOENT) return -1;
    // No /proc: linking by descriptor needs a capability most users lack.
    return ::linkat(fd, "", AT_FDCWD, temp.c_str(), AT_EMPTY_PATH);
}

enum class Unnamed { Written, Failed, Refused };

// The write through a file without a name: until it is complete and on disk it has no name in
// the folder, so a process killed before the link leaves nothing behind. Only the short step
// from the link to the rename leaves a named file, should the process die just there.
Unnamed writeThroughUnnamedFile(const std::string& target, const std::string& folder, const std::string& base,
                                const struct stat* replaced, const char* data, size_t size, int& err) {
    // 0666 less the user's umask, as for any new file; a replaced file's mode follows.
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        err = errno;
        return unnamedFilesRefused(err) ? Unnamed::Refused : Unnamed::Failed;
    }
    if (replaced) (void)::fchmod(fd, replaced->st_mode & 07777);
    if (!writeAll(fd, data, size) || ::fsync(fd) != 0) {
        err = errno;
        ::close(fd);
        return Unnamed::Failed;
    }
    std::string temp;
    const int linked = claimTemporaryName(folder, base, temp, [fd](const std::string& name) { return linkUnnamed(fd, name); });
    err = linked == 0 ? 0 : errno;
    ::close(fd);
    // Written, but the system offers no way to name it: the caller writes it the named way.
    if (linked != 0) return err == ENOENT || err == EPERM || err == EOPNOTSUPP ? Unnamed::Refused : Unnamed::Failed;
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        err = errno;
        ::unlink(temp.c_str());
        return Unnamed::Failed;
    }
    return Unnamed::Written;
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
    int err = 0;
    switch (writeThroughUnnamedFile(target, folder, base, exists ? &st : nullptr, data, size, err)) {
    case Unnamed::Written: syncFolder(folder); return true;
    case Unnamed::Failed: return fail(reason, target, err);
    case Unnamed::Refused: break;
    }

    // A file system without unnamed files (some network and older ones): a hidden temporary file
    // beside the target. There a process killed while writing leaves that file behind.
    std::string temp;
    const int fd = claimTemporaryName(folder, base, temp, [](const std::string& name) {
        return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    });
    if (fd < 0) return fail(reason, target, errno);
    if (exists) (void)::fchmod(fd, st.st_mode & 07777);
    err = writeFlushClose(fd, data, size);
    if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        return fail(reason, target, err);
    }
    syncFolder(folder);
    return true;
}
