/*
 * Checks how dropped data is read: a text/uri-list gives its local file paths in list order, with
 * escapes decoded, and skips comments, web addresses and files on other hosts. Colour data, plain
 * text and null data give no files.
 */
#include "platform/appkit/Drops.h"

#include <QColor>
#include <QMimeData>
#include <gtest/gtest.h>

namespace {

using Paths = std::vector<std::string>;

TEST(Drops, UriListGivesTheLocalFilesInOrder) {
    const struct {
        const char* name;
        QByteArray uriList;
        Paths expected;
    } cases[] = {
        {"one file", "file:///home/u/a.jpg\r\n", {"/home/u/a.jpg"}},
        {"several, web address left out",
         "file:///a/one.png\r\nhttps://example.org/two.png\r\nfile:///a/three.gif\r\n",
         {"/a/one.png", "/a/three.gif"}},
        {"escaped characters decoded", "file:///tmp/My%20Photo%C3%A9.JPG\r\n",
         {"/tmp/My Photo\xC3\xA9.JPG"}},
        {"comment lines skipped", "# from a file manager\r\nfile:///x/y.tif\r\n", {"/x/y.tif"}},
        {"this host by name", "file://localhost/x/y.jpg\r\n", {"/x/y.jpg"}},
        {"file on another host left out", "file://server/share/p.jpg\r\n", {}},
        {"empty list", "", {}},
    };
    for (const auto& c : cases) {
        QMimeData data;
        data.setData("text/uri-list", c.uriList);
        // Every case expects true, including the empty list and the other-host case, so the check
        // goes by the uri-list format being present, not by it holding a usable path.
        EXPECT_TRUE(hasFileNames(&data)) << c.name;
        EXPECT_EQ(fileNames(&data), c.expected) << c.name;
    }
}

TEST(Drops, ColourAndPlainTextDrags) {
    QMimeData colour;
    colour.setColorData(QColor(Qt::red));
    EXPECT_TRUE(hasColor(&colour));
    EXPECT_FALSE(hasFileNames(&colour));
    EXPECT_TRUE(fileNames(&colour).empty());

    QMimeData text;
    // Text that looks like a path still counts as no file.
    text.setText("/home/u/a.jpg");
    EXPECT_FALSE(hasFileNames(&text));
    EXPECT_FALSE(hasColor(&text));
    EXPECT_TRUE(fileNames(&text).empty());

    // Null data gives false and an empty list.
    EXPECT_FALSE(hasFileNames(nullptr));
    EXPECT_FALSE(hasColor(nullptr));
    EXPECT_TRUE(fileNames(nullptr).empty());
}

} // namespace
