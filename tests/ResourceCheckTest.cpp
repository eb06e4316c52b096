// The check of the built-in resources at start-up: what it finds missing or unreadable, that the
// resources the application ships pass it, and that the application tells each problem on
// standard error with its path and still starts.
#include "platform/appkit/ResourceCheck.h"
#include "platform/foundation/Resources.h"
#include "views/MainMenu.h"

#include "support/Files.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

// Builds a folder of good and broken resources, then checks that resourceProblems returns one
// message per problem, in the order the resources are listed, each holding the expected path;
// every expected path is root joined to the resource name, which begins with a slash.
TEST(ResourceCheck, TellsEachResourceThatIsMissingOrCannotBeRead) {
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    writeSolidPicture(dir.filePath("good.png"), Qt::red);
    // The picture is written whole, then overwritten with its first half, so the file exists but
    // is cut short.
    QByteArray damaged = fileBytes(writeSolidPicture(dir.filePath("damaged.png"), Qt::red));
    ASSERT_TRUE(writeBytes(dir.filePath("damaged.png"), damaged.left(damaged.size() / 2)));
    ASSERT_TRUE(writeBytes(dir.filePath("text.jpg"), "not a picture"));
    // A folder named like a picture: the case below expects it to be reported as a picture
    // problem.
    ASSERT_TRUE(QDir(dir.path()).mkpath("folder.png"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("Good.bundle"));
    writeSolidPicture(dir.filePath("Good.bundle/a.jpg"), Qt::blue);
    ASSERT_TRUE(QDir(dir.path()).mkpath("Mixed.bundle"));
    writeSolidPicture(dir.filePath("Mixed.bundle/a.jpg"), Qt::blue);
    // A few bytes of text under a .jpg name, so this bundle holds one readable and one unreadable
    // picture.
    ASSERT_TRUE(writeBytes(dir.filePath("Mixed.bundle/b.jpg"), "\xFF\xD8 cut"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("Empty.bundle"));

    const struct {
        BuiltInResources resources;
        std::vector<std::string> told; // a path each problem names, in order
    } cases[] = {
        {{{"/good.png"}, {"/Good.bundle"}}, {}},
        {{{"/missing.png"}, {}}, {root + "/missing.png\" is missing"}},
        {{{"/damaged.png"}, {}}, {root + "/damaged.png"}},
        {{{"/text.jpg"}, {}}, {root + "/text.jpg"}},
        {{{"/folder.png"}, {}}, {root + "/folder.png"}},
        {{{}, {"/Missing.bundle"}}, {root + "/Missing.bundle\" is missing"}},
        {{{}, {"/good.png"}}, {root + "/good.png\" is not a folder"}},
        {{{}, {"/Empty.bundle"}}, {root + "/Empty.bundle\" holds no pictures"}},
        {{{}, {"/Mixed.bundle"}}, {root + "/Mixed.bundle/b.jpg"}},
        {{{"/missing.png", "/good.png", "/damaged.png"}, {"/Missing.bundle"}},
         {root + "/missing.png", root + "/damaged.png", root + "/Missing.bundle"}},
    };
    // Each case is checked on its own, against the same root folder.
    for (const auto& c : cases) {
        const std::vector<std::string> problems = resourceProblems(c.resources, root);
        // The count is checked first so the indexed loop below never reads past told; on failure
        // the whole list is printed.
        ASSERT_EQ(problems.size(), c.told.size()) << ::testing::PrintToString(problems);
        // find rather than equality: only the path, and any closing phrase given, must appear in
        // the message.
        for (size_t i = 0; i < problems.size(); ++i)
            EXPECT_NE(problems[i].find(c.told[i]), std::string::npos) << problems[i];
    }
}

// What the window's description names counts too, and everything the application ships passes.
TEST(ResourceCheck, TheShippedResourcesAreAllReadable) {
    // The resource list comes from the menu, so pictures named by the window's description are
    // part of what is checked.
    const MainMenu menu;
    const BuiltInResources resources = menu.builtInResources();
    for (const char* name : {"/mask.jpg", "/DisplayBg.png", "/buttonbg.png", "/rightbg.png", "/classic-a.png",
                             "/preset-a.png", "/tools/zoomin.png", "/tools/showOrigin.png"})
        EXPECT_TRUE(std::count(resources.pictures.begin(), resources.pictures.end(), name) == 1) << name;
    EXPECT_EQ(resources.pictureFolders, (std::vector<std::string>{"/SketchBg.bundle", "/SketchMask.bundle"}));
    // An empty result means no shipped resource was found missing or unreadable.
    EXPECT_EQ(resourceProblems(resources, resourcePath()), std::vector<std::string>{});
}

// The application itself, on a copy of its resources with some of them broken: each is told on
// standard error with its path, and the window still comes up (it is photographed).
TEST(ResourceCheck, TheApplicationTellsBrokenResourcesAndStarts) {
    namespace fs = std::filesystem;
    QTemporaryDir dir;
    const fs::path copy = fs::path(dir.path().toStdString()) / "resources";
    // The work is done on a copy so the shipped resources stay intact; the breaks below are a
    // removed file, a file cut to 60 bytes, a file replaced by a folder, and a removed bundle.
    fs::copy(resourcePath(), copy, fs::copy_options::recursive);
    fs::remove(copy / "mask.jpg");
    const QString display = QString::fromStdString((copy / "DisplayBg.png").string());
    ASSERT_TRUE(writeBytes(display, fileBytes(display).left(60)));
    fs::remove(copy / "tools/zoomin.png");
    fs::create_directory(copy / "tools/zoomin.png");
    fs::remove_all(copy / "SketchMask.bundle");

    // The environment runs the application offscreen, points it at the broken copy, and asks for a
    // screenshot after a delay, which shows the window came up.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("DRAWLIGHT_RESOURCES", QString::fromStdString(copy.string()));
    env.insert("DRAWLIGHT_SCREENSHOT", dir.filePath("shot.png"));
    env.insert("DRAWLIGHT_SCREENSHOT_DELAY", "300");
    QProcess app;
    app.setProcessEnvironment(env);
    app.start(DRAWLIGHT_APP, {});
    // Waits up to 120000 ms, so a hang fails the test instead of blocking it.
    ASSERT_TRUE(app.waitForFinished(120000));
    const std::string told = app.readAllStandardError().toStdString();
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0) << told;
    EXPECT_TRUE(QFile::exists(dir.filePath("shot.png"))) << "the window did not come up";
    for (const char* broken : {"mask.jpg", "DisplayBg.png", "tools/zoomin.png", "SketchMask.bundle"})
        EXPECT_NE(told.find((copy / broken).string() + "\""), std::string::npos) << broken << " not told in:\n" << told;
    // classic-a.png is left intact in the copy, so a message naming it would report a good
    // resource.
    EXPECT_EQ(told.find("classic-a.png"), std::string::npos) << "a good resource was told";
}

} // namespace
