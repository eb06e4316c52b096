// The layer fence the build runs before compiling a layer: an include that climbs out of its
// folder, or names an absolute path, fails it with the file and line; includes by layer path,
// of the folder's own headers and of system headers pass.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

namespace {

struct FenceRun {
    int exitCode = -1;
    std::string errors;
};

// Runs the fence over the folders of `root`.
FenceRun runFence(const QString& root, const QStringList& folders) {
    QProcess fence;
    fence.setWorkingDirectory(root);
    fence.start(DRAWLIGHT_LAYER_FENCE, folders);
    EXPECT_TRUE(fence.waitForFinished(60000));
    return {fence.exitStatus() == QProcess::NormalExit ? fence.exitCode() : -1,
            fence.readAllStandardError().toStdString()};
}

void writeFile(const QString& root, const QString& relative, const QByteArray& text) {
    const QString path = root + "/" + relative;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(text), text.size());
}

TEST(LayerFence, PassesIncludesByLayerPathAndOfTheFoldersOwnHeaders) {
    QTemporaryDir tree;
    writeFile(tree.path(), "Model/Clean.cpp",
              "#include \"Model/Clean.h\"\n"
              "#include \"platform/graphics/Canvas.h\"\n"
              "#include \"Sibling.h\"\n"
              "#include \"ui_MainMenu.h\"\n"
              "#include <vector>\n"
              "#include \"odd..name.h\"\n"
              "// #include \"../Control/Outlets.h\" kept as a comment\n");
    writeFile(tree.path(), "Control/Clean.h", "#pragma once\n#include \"Model/Clean.h\"\n");
    const FenceRun run = runFence(tree.path(), {"Model", "Control"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
}

TEST(LayerFence, RefusesAnIncludeThatClimbsOutOfItsFolder) {
    struct Case {
        const char* file;
        const char* text;
        const char* reported; // file:line
    };
    const Case cases[] = {
        {"Model/Upward.cpp", "#include \"Model/Upward.h\"\n\n#include \"../Control/Outlets.h\"\n", "Model/Upward.cpp:3:"},
        {"Model/Spaced.h", "#pragma once\n  #  include   \"../views/BaseView.h\"\n", "Model/Spaced.h:2:"},
        {"Model/Angled.cpp", "#include <../Control/Outlets.h>\n", "Model/Angled.cpp:1:"},
        // Through a layer root: the link resolves before the "..", into the folder beside it.
        {"Model/ThroughRoot.cpp", "#include \"Model/../Control/Outlets.h\"\n", "Model/ThroughRoot.cpp:1:"},
        {"platform/graphics/Deep.cpp", "#include \"../../Control/Outlets.h\"\n", "platform/graphics/Deep.cpp:1:"},
        {"Model/Absolute.cpp", "#include \"/src/Control/Outlets.h\"\n", "Model/Absolute.cpp:1:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QTemporaryDir tree;
        writeFile(tree.path(), "Model/Clean.h", "#pragma once\n#include \"platform/graphics/Canvas.h\"\n");
        writeFile(tree.path(), "platform/graphics/Canvas.h", "#pragma once\n");
        writeFile(tree.path(), c.file, c.text);
        const FenceRun run = runFence(tree.path(), {"platform", "Model"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.errors.find(c.reported), std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find("Clean.h"), std::string::npos) << run.errors;
    }
}

} // namespace
