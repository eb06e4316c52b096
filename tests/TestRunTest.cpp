// The test run itself: it leaves nothing behind in the temporary folder, not even what a death
// test's child made before it ended without unwinding.
#include "support/TempFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(TestRunDeathTest, AChildMakesAFolderAndEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir parents;
    EXPECT_EXIT(
        {
            QTemporaryDir childs;
            if (childs.isValid()) std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
}

TEST(TestRun, LeavesNothingInTheTemporaryFolder) {
    QTemporaryDir tmp, runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", tmp.path());
    env.insert("XDG_RUNTIME_DIR", runtime.path()); // Qt's own run-time folder stays out of it
    env.remove(RunTempFolder::kInherited);
    QProcess run;
    run.setProcessEnvironment(env);
    run.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=TestRunDeathTest.*"});
    ASSERT_TRUE(run.waitForFinished(120000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardOutput().toStdString();
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{});
}

} // namespace
