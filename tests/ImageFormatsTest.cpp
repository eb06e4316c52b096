// The table of picture formats, and the places that take their formats from it: the open
// panel's types, the drop rule, the save panel's extension rule, the save pop-up and the writer.
#include "Control/BaseToolControl.h"
#include "platform/appkit/FloatSlider.h"
#include "platform/appkit/SavePanel.h"
#include "platform/graphics/PixelImage.h"
#include "platform/imageio/ImageFormats.h"
#include "platform/imageio/ImageIO.h"
#include "ui_MainMenu.h"
#include "views/MainMenu.h"
#include "views/QualityView.h"
#include "views/SketchImageView.h"

#include "support/Pictures.h"

#include <QComboBox>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

std::string withCase(std::string s, int (*change)(int)) {
    std::transform(s.begin(), s.end(), s.begin(), [change](unsigned char c) { return char(change(c)); });
    return s;
}

std::string upper(const std::string& s) {
    return withCase(s, ::toupper);
}

std::string lower(const std::string& s) {
    return withCase(s, ::tolower);
}

} // namespace

// A type missing from Qt's readers or writers (a plugin not installed, a misspelt type) would
// only show when a user opens or saves such a file.
TEST(ImageFormats, QtReadsAndWritesWhatTheTableSays) {
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    const QList<QByteArray> writable = QImageWriter::supportedImageFormats();
    for (const ImageFormatInfo& f : imageFormats()) {
        const QByteArray type = QByteArray::fromStdString(f.qtType);
        EXPECT_TRUE(!f.canRead || readable.contains(type)) << f.name;
        EXPECT_TRUE(!f.canWrite || writable.contains(type)) << f.name;
    }
}

TEST(ImageFormats, EachSpellingNamesOneFormatInAnyLetterCase) {
    for (const ImageFormatInfo& f : imageFormats()) {
        EXPECT_EQ(&imageFormatInfo(f.format), &f) << f.name;
        ASSERT_FALSE(f.extensions.empty()) << f.name;
        for (const std::string& ext : f.extensions) {
            EXPECT_EQ(ext, lower(ext));
            EXPECT_EQ(imageFormatForExtension(ext), &f) << ext;
            EXPECT_EQ(imageFormatForExtension(upper(ext)), &f) << ext;
        }
    }
    for (const char* other : {"", "jp", "jpgx", ".jpg", "webp", "txt"})
        EXPECT_EQ(imageFormatForExtension(other), nullptr) << other;
    // An index outside the writable formats (a pop-up with nothing chosen) is the last of them.
    const std::vector<ImageFormat> writable = writableImageFormats();
    ASSERT_FALSE(writable.empty());
    for (int index : {-1, int(writable.size()), 100})
        EXPECT_EQ(writableImageFormat(index).format, writable.back()) << index;
}

// Every spelling of the table, in either letter case: the open panel offers it, a drop takes it
// and a saved name keeps it exactly when its format is read, or written.
TEST(ImageFormats, OpenPanelDropAndSaveNameFollowTheTable) {
    const std::vector<std::string> offered = readableExtensions();
    size_t readableSpellings = 0;
    for (const ImageFormatInfo& f : imageFormats()) {
        for (const std::string& ext : f.extensions) {
            SCOPED_TRACE(ext);
            EXPECT_EQ(std::count(offered.begin(), offered.end(), ext), f.canRead ? 1 : 0);
            readableSpellings += f.canRead;
            for (const std::string& name : {"/photos/a." + ext, "/photos/a." + upper(ext)}) {
                EXPECT_EQ(droppedPhotoPath({name}), f.canRead ? name : "");
                EXPECT_EQ(hasReadableExtension(name), f.canRead);
                // Another spelling of the same format is already right; another format's gives way.
                for (ImageFormat written : writableImageFormats()) {
                    const ImageFormatInfo& g = imageFormatInfo(written);
                    EXPECT_EQ(nameWithFileType(name, g.extensions.front()),
                              &g == &f ? name : "/photos/a." + g.extensions.front())
                        << g.name;
                }
            }
        }
    }
    EXPECT_EQ(offered.size(), readableSpellings);
}

// The window's pop-up lists the writable formats by name in the table's order, and each item
// gives the panel its extension, the quality controls when the format has a quality, and the
// writer its format.
TEST(ImageFormats, SavePopUpAndWriterFollowTheTable) {
    MainMenu menu;
    Ui::MainWindow& u = menu.ui();
    QualityView& quality = *u.qualityview;
    const std::vector<ImageFormat> writable = writableImageFormats();
    ASSERT_EQ(u.popFormat->count(), int(writable.size()));
    EXPECT_EQ(u.popFormat->currentIndex(), 0);

    QTemporaryDir dir;
    const ImageRef picture = solidPicture(4, 3, {200, 100, 50, 255}, PixelLayout::ExportRGBA);
    for (int i = 0; i < int(writable.size()); ++i) {
        const ImageFormatInfo& f = imageFormatInfo(writable[size_t(i)]);
        SCOPED_TRACE(f.name);
        EXPECT_EQ(u.popFormat->itemText(i).toStdString(), f.name);
        u.popFormat->setCurrentIndex(i);
        emit u.popFormat->activated(i);
        EXPECT_EQ(quality.nFormat, i);
        EXPECT_EQ(QualityView::fileType(i), f.extensions.front());
        EXPECT_EQ(quality.qualityslide->isHidden(), !f.hasQuality);
        const std::string path = dir.filePath(QString::fromStdString("out." + f.extensions.front())).toStdString();
        ASSERT_TRUE(menu.baseToolControl.saveImage(picture, path));
        EXPECT_EQ(QImageReader(QString::fromStdString(path)).format().toStdString(), f.qtType);
    }
    // Any other value is the last format.
    quality.nFormat = 7;
    EXPECT_EQ(QualityView::fileType(quality.nFormat), imageFormatInfo(writable.back()).extensions.front());
    const std::string other = dir.filePath("other").toStdString();
    ASSERT_TRUE(menu.baseToolControl.saveImage(picture, other));
    EXPECT_EQ(QImageReader(QString::fromStdString(other)).format().toStdString(), imageFormatInfo(writable.back()).qtType);
}
