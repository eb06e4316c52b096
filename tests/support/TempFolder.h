#pragma once
// The test run's own temporary folder. Every temporary file and folder made during the run goes
// inside it (TMPDIR points there), and the run removes it at its end, so that what a test could
// not remove itself goes too: a death test's child ends without unwinding, past the destructors
// that would have removed its folders.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <unistd.h>

class RunTempFolder {
public:
    RunTempFolder() {
        // A death test's child runs in its parent's folder, which the parent removes.
        if (!qEnvironmentVariableIsEmpty(kInherited)) return;
        QTemporaryDir dir(QDir::tempPath() + "/drawlight_tests-XXXXXX");
        if (!dir.isValid()) return; // the tests then use the temporary folder as it is
        dir.setAutoRemove(false);
        path_ = dir.path();
        owner_ = getpid();
        qputenv("TMPDIR", QFile::encodeName(path_));
        qputenv(kInherited, QFile::encodeName(path_));
    }
    ~RunTempFolder() {
        // A forked child that unwinds must not take the folder from under its parent.
        if (!path_.isEmpty() && getpid() == owner_) QDir(path_).removeRecursively();
    }
    RunTempFolder(const RunTempFolder&) = delete;
    RunTempFolder& operator=(const RunTempFolder&) = delete;

    static constexpr const char* kInherited = "DRAWLIGHT_TESTS_TMPDIR";

private:
    QString path_;
    pid_t owner_ = 0;
};
