// Writing a picture file: what a failure is blamed on, and how a file that is there survives
// a failure, keeps its mode, stays behind its link, or (a device) is written in place.
#include "platform/imageio/AtomicWrite.h"
#include "platform/imageio/ImageIO.h"

#include "support/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <chrono>
#include <csignal>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class AtomicWrite : public ::testing::Test {
protected:
    QTemporaryDir dir;
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkdir("folder.png"));
        write("plain.txt", "a file, not a folder");
        write("kept.png", "the user's earlier picture");
    }
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    void write(const char* name, const QByteArray& bytes) const { ASSERT_TRUE(writeBytes(dir.filePath(name), bytes)); }
    QByteArray contents(const char* name) const { return fileBytes(dir.filePath(name)); }
    QStringList entries() const {
        const auto all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        return QDir(dir.path()).entryList(all, QDir::Name);
    }
};

ImageRef smallPicture() {
    return makePicture(6, 4, [](int x, int y) { return Pixel{uint8_t(40 * x), uint8_t(60 * y), 90, 255}; });
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(AtomicWrite, CauseComesFromTheErrorAndThePathAsItIs) {
    const struct {
        const char* target;
        int err;
        WriteFailure cause;
    } cases[] = {
        {"out.png", ENOSPC, WriteFailure::NoSpace},
        {"out.png", EDQUOT, WriteFailure::NoSpace},
        {"kept.png", ENOSPC, WriteFailure::NoSpace},
        {"out.png", EROFS, WriteFailure::ReadOnlyDisk},
        {"missing/out.png", ENOENT, WriteFailure::FolderMissing},
        {"missing/deeper/out.png", ENOENT, WriteFailure::FolderMissing},
        {"plain.txt/out.png", ENOTDIR, WriteFailure::FolderIsFile},
        {"plain.txt/deeper/out.png", ENOTDIR, WriteFailure::FolderIsFile},
        {"folder.png", EISDIR, WriteFailure::TargetIsFolder},
        {"folder.png", EACCES, WriteFailure::TargetIsFolder},
        // Refused with the folder open to us: the file that is there may not be replaced, or
        // no new one may be made.
        {"kept.png", EACCES, WriteFailure::FileNotWritable},
        {"kept.png", EPERM, WriteFailure::FileNotWritable},
        {"out.png", EACCES, WriteFailure::FolderNotWritable},
        {"out.png", EIO, WriteFailure::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(writeFailureCause(path(c.target), c.err), c.cause) << c.target << ": " << std::strerror(c.err);
}

TEST_F(AtomicWrite, ReasonSaysTheCauseAndNamesWhereItLies) {
    const std::string folder = dir.path().toStdString();
    const struct {
        const char* target;
        WriteFailure cause;
        std::string reason;
    } cases[] = {
        {"out.png", WriteFailure::NoSpace, "there is no space left on the disk"},
        {"kept.png", WriteFailure::FileNotWritable, "you do not have permission to replace the file"},
        {"out.png", WriteFailure::FolderNotWritable,
         "you do not have permission to write in the folder \"" + folder + "\""},
        {"missing/out.png", WriteFailure::FolderMissing, "the folder \"" + folder + "/missing\" does not exist"},
        {"plain.txt/deeper/out.png", WriteFailure::FolderIsFile,
         "\"" + folder + "/plain.txt\" is a file, not a folder"},
        {"folder.png", WriteFailure::TargetIsFolder, "it is a folder"},
        {"out.png", WriteFailure::ReadOnlyDisk, "the disk is read-only"},
    };
    for (const auto& c : cases) EXPECT_EQ(writeFailureReason(path(c.target), c.cause, 0), c.reason) << c.target;
    EXPECT_EQ(writeFailureReason(path("out.png"), WriteFailure::Other, EIO),
              "the system reported \"" + std::string(std::strerror(EIO)) + "\"");
}

// Failures met for real: the message names the file and the cause, the file that was there is
// untouched, and no temporary file is left behind.
TEST_F(AtomicWrite, RealFailuresNameTheirCauseAndHarmNothing) {
    struct Case {
        const char* target;
        std::string told;
    };
    std::vector<Case> cases = {
        {"missing/out.png", "the folder \"" + dir.filePath("missing").toStdString() + "\" does not exist"},
        {"folder.png", "it is a folder"},
        {"plain.txt/out.png", "\"" + dir.filePath("plain.txt").toStdString() + "\" is a file, not a folder"},
    };
    // A link to the device that is always full: a write there runs out of space.
    struct stat full;
    if (::stat("/dev/full", &full) == 0 && S_ISCHR(full.st_mode) &&
        QFile::link("/dev/full", dir.filePath("full.png")))
        cases.push_back({"full.png", "there is no space left on the disk"});
    // Permission bits do not stop the superuser.
    const bool root = ::geteuid() == 0;
    if (!root) {
        ASSERT_TRUE(QDir(dir.path()).mkdir("locked"));
        write("locked/inside.png", "kept in a locked folder");
        ASSERT_TRUE(QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner));
        ASSERT_TRUE(QFile::setPermissions(dir.filePath("kept.png"), QFile::ReadOwner));
        const std::string lockedFolder =
            "you do not have permission to write in the folder \"" + dir.filePath("locked").toStdString() + "\"";
        cases.push_back({"kept.png", "you do not have permission to replace the file"});
        cases.push_back({"locked/new.png", lockedFolder});
        // Its own file is writable, but the new picture cannot be made beside it.
        cases.push_back({"locked/inside.png", lockedFolder});
    }
    const QStringList before = entries();
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(writeImage(smallPicture(), path(c.target), ImageFormat::PNG, 0.9, &error)) << c.target;
        EXPECT_TRUE(contains(error, "Could not save the picture to \"" + path(c.target) + "\": " + c.told + "."))
            << c.target << ": " << error;
    }
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(contents("kept.png"), "the user's earlier picture");
    if (!root) {
        EXPECT_EQ(contents("locked/inside.png"), "kept in a locked folder");
        QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(QDir(dir.filePath("locked")).entryList(QDir::Files | QDir::Hidden), QStringList{"inside.png"});
    }
    if (cases.size() > 3) {
        struct stat after;
        ASSERT_EQ(::stat("/dev/full", &after), 0);
        EXPECT_TRUE(S_ISCHR(after.st_mode)) << "the device must stay a device";
    }
}

TEST_F(AtomicWrite, ReplacedFileKeepsItsModeAndItsLink) {
    ASSERT_EQ(::chmod(path("kept.png").c_str(), 0640), 0);
    ASSERT_TRUE(QFile::link(dir.filePath("kept.png"), dir.filePath("link.png")));
    std::string reason;
    ASSERT_TRUE(writeFileAtomically(path("link.png"), "new", 3, &reason)) << reason;
    EXPECT_TRUE(QFileInfo(dir.filePath("link.png")).isSymLink());
    EXPECT_EQ(contents("kept.png"), "new");
    struct stat replaced;
    ASSERT_EQ(::stat(path("kept.png").c_str(), &replaced), 0);
    EXPECT_EQ(replaced.st_mode & 07777, 0640u);

    // A new file is made with the usual mode: 0666 less the umask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ASSERT_TRUE(writeFileAtomically(path("new.png"), "x", 1, &reason)) << reason;
    struct stat made {};
    ASSERT_EQ(::stat(path("new.png").c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 0777, 0666 & ~mask);
    EXPECT_EQ(entries(), (QStringList{"folder.png", "kept.png", "link.png", "new.png", "plain.txt"}));
}

TEST_F(AtomicWrite, SpecialFilesAreWrittenInPlace) {
    // A pipe nobody reads is refused at once, not waited on, and stays a pipe.
    ASSERT_EQ(::mkfifo(path("pipe.png").c_str(), 0600), 0);
    std::string reason;
    EXPECT_FALSE(writeFileAtomically(path("pipe.png"), "x", 1, &reason));
    EXPECT_EQ(reason, "the system reported \"" + std::string(std::strerror(ENXIO)) + "\"");
    struct stat pipe;
    ASSERT_EQ(::stat(path("pipe.png").c_str(), &pipe), 0);
    EXPECT_TRUE(S_ISFIFO(pipe.st_mode));

    struct stat null;
    if (::stat("/dev/null", &null) != 0 || !S_ISCHR(null.st_mode)) GTEST_SKIP() << "no /dev/null";
    ASSERT_TRUE(QFile::link("/dev/null", dir.filePath("null.png")));
    std::string error;
    EXPECT_TRUE(writeImage(smallPicture(), path("null.png"), ImageFormat::PNG, 0.9, &error)) << error;
    ASSERT_EQ(::stat("/dev/null", &null), 0);
    EXPECT_TRUE(S_ISCHR(null.st_mode));
    EXPECT_EQ(entries(), (QStringList{"folder.png", "kept.png", "null.png", "pipe.png", "plain.txt"}));
}

// How far a process has come in writing a file in folder: the size of the file it holds open
// there, other than target; -1 while it holds none.
long long sizeBeingWritten(pid_t pid, const std::string& folder, const std::string& target) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* dir = ::opendir(fds.c_str());
    if (!dir) return -1;
    long long size = -1;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string fd = fds + "/" + entry->d_name;
        char link[4096];
        const ssize_t n = ::readlink(fd.c_str(), link, sizeof link - 1);
        if (n <= 0) continue;
        const std::string name(link, size_t(n));
        struct stat st;
        if (name.rfind(folder + "/", 0) != 0 || name == target || ::stat(fd.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        size = std::max(size, (long long)st.st_size);
    }
    ::closedir(dir);
    return size;
}

// A save killed at any moment while its file is being written leaves the folder as it was:
// the old file, whole, and nothing else.
TEST_F(AtomicWrite, KilledWriteLeavesOnlyTheOldFile) {
    const std::string folder = QDir(dir.path()).canonicalPath().toStdString();
    const int probe = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (probe < 0) GTEST_SKIP() << "this file system offers no unnamed files: " << std::strerror(errno);
    ::close(probe);

    // A large picture's bytes, made up.
    std::string picture(size_t(48) << 20, '\0');
    uint32_t seed = 1;
    for (size_t i = 0; i < picture.size(); i += 64) picture[i] = char((seed = seed * 1664525u + 1013904223u) >> 24);
    const std::string target = path("kept.png");
    const QByteArray old = contents("kept.png");
    const auto listing = [this] { return entries().join(" ").toStdString(); };
    const std::string before = listing();

    constexpr int kMoments = 12;
    int killedWhileWriting = 0;
    for (int k = 0; k < kMoments; ++k) {
        SCOPED_TRACE(testing::Message() << "killed at " << k << "/" << kMoments << " of the write");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            writeFileAtomically(target, picture.data(), picture.size());
            ::_exit(0);
        }
        // The moment: once the file being written holds k twelfths of the picture.
        const long long threshold = (long long)picture.size() * k / kMoments;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool caught = false;
        while (!caught && std::chrono::steady_clock::now() < deadline) {
            const long long written = sizeBeingWritten(child, folder, target);
            caught = written >= threshold && written < (long long)picture.size();
            // An ended child stays unreaped (WNOWAIT), so that its number is not given to another.
            siginfo_t ended{};
            if (written >= (long long)picture.size() ||
                (::waitid(P_PID, id_t(child), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == child))
                break;
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (caught) ++killedWhileWriting;

        EXPECT_EQ(listing(), before);
        // Killed too late to catch in the write, the save may have ended: then it is the new file.
        const QByteArray now = contents("kept.png");
        if (caught) {
            EXPECT_TRUE(now == old) << "the old file was harmed";
        } else {
            EXPECT_TRUE(now == old || now == QByteArray::fromStdString(picture));
        }
        if (now != old) break;
    }
    EXPECT_GT(killedWhileWriting, 0) << "no kill came while the file was being written";

    ASSERT_TRUE(writeFileAtomically(target, picture.data(), picture.size()));
    EXPECT_TRUE(contents("kept.png") == QByteArray::fromStdString(picture));
    EXPECT_EQ(listing(), before);
}

} // namespace
