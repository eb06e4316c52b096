// Saving from the loaded window: the accessory with format, quality and size, the files each
// format writes, the effect that renders them, turned pictures, what lasts from one save to the
// next, cancelling, failed writes that keep what was there, and the close question's "Save".
#include "Control/BaseToolControl.h"
#include "platform/appkit/Alert.h"
#include "platform/appkit/Frames.h"
#include "platform/appkit/SavePanel.h"
#include "ui_MainMenu.h"
#include "views/MainMenu.h"
#include "views/QualityView.h"

#include "TestSupport.h"
#include "support/Files.h"
#include "support/Flows.h"
#include "support/Widgets.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace {

// A photo with a black left half and a grey right half. The classic effect draws the black
// half in the pen colour and leaves the grey half to the background colour, so the file's
// colours and orientation can be checked.
QString writeHalvesPhoto(const QTemporaryDir& dir, int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(qRgb(128, 128, 128));
    QPainter(&img).fillRect(0, 0, w / 2, h, Qt::black);
    return savePicture(img, dir.filePath("photo.png"));
}

const QRgb kGround = qRgb(204, 64, 26);

std::string colourText(QRgb c) {
    return std::to_string(qRed(c)) + "," + std::to_string(qGreen(c)) + "," + std::to_string(qBlue(c));
}

// Ends the run with a message when a test hangs for a minute instead of stalling everything.
class Watchdog {
public:
    explicit Watchdog(const char* what)
        : thread_([this, what] {
              std::unique_lock<std::mutex> lock(m_);
              if (!cv_.wait_for(lock, std::chrono::seconds(60), [this] { return done_; })) {
                  std::fprintf(stderr, "%s hangs\n", what);
                  std::abort();
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(m_);
            done_ = true;
        }
        cv_.notify_one();
        thread_.join();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};

// The window with a 300 x 200 photo loaded in the classic effect, drawn in plain colours.
struct SaveWindow {
    QTemporaryDir dir;
    MainMenu menu;
    Ui::MainWindow& u = menu.ui();
    BaseToolControl& control = menu.baseToolControl;
    QualityView& quality = *u.qualityview;
    QWidget* fieldsHome = u.tfWidth->parentWidget();

    SaveWindow() {
        menu.mainWindow()->show();
        SketchArguments a = menu.effectCtl.arguments();
        a.brightness = 0;
        a.contrast = 1;
        a.bgColor = Color::rgba(0.8, 0.25, 0.1);
        menu.effectCtl.setArguments(a);
        menu.sketchModel.setImagepath(writeHalvesPhoto(dir, 300, 200).toStdString());
        control.loadImageSuccess();
        // Both effects' first pictures: the classic render, and the preset one half a second on.
        EXPECT_TRUE(waitUntil([&] { return !u.sketchView->isBusy() && menu.presetCtrl.pictures().presetImgRef; }, 60000));
    }
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    // The user picks a format in the pop-up.
    void chooseFormat(int index) {
        quality.popFormat->setCurrentIndex(index);
        emit quality.popFormat->activated(index);
    }
    void typeWidth(const char* text) {
        u.tfWidth->selectAll();
        for (const QChar ch : QString(text)) typeKey(u.tfWidth, ch.unicode(), ch);
    }
};

} // namespace

TEST(SaveFlow, ClassicSaveWritesEachFormatAtTheChosenSizeInItsColours) {
    SaveWindow w;
    struct Case {
        int format;
        const char* type;
        int tolerance;
    };
    for (const Case& c : {Case{0, "jpg", 12}, Case{1, "tiff", 2}, Case{2, "png", 2}}) {
        SCOPED_TRACE(c.type);
        AnsweredSavePanels panel([&](SavePanel& p) {
            EXPECT_EQ(p.accessoryView(), &w.quality);
            EXPECT_EQ(p.nameFieldStringValue(), std::string("Untitled.") + QualityView::fileType(w.quality.nFormat));
            EXPECT_EQ(w.u.tfWidth->parentWidget(), &w.quality);
            EXPECT_EQ(frame(w.u.tfWidth).origin(), (Point{180, 130}));
            EXPECT_EQ(frame(w.u.tfHeight).origin(), (Point{180, 102}));
            EXPECT_EQ(w.u.tfWidth->text(), "300");
            EXPECT_TRUE(w.u.sketchView->isBusy());
            w.chooseFormat(c.format);
            EXPECT_EQ(p.requiredFileType(), c.type);
            EXPECT_EQ(w.quality.qualityslide->isHidden(), c.format != 0);
            EXPECT_EQ(w.quality.low->isHidden(), c.format != 0);
            w.typeWidth("240");
            EXPECT_EQ(w.u.tfHeight->text(), "160");
            return w.path("out");
        });
        EXPECT_TRUE(saveAndWait(w.control));
        EXPECT_EQ(panel.runs, 1);
        const QString file = QString::fromStdString(w.path("out.")) + c.type;
        QImageReader reader(file);
        EXPECT_EQ(reader.format(), c.format == 0 ? "jpeg" : c.type);
        const QImage saved = reader.read();
        ASSERT_EQ(saved.size(), QSize(240, 160));
        // Away from the stroke where the halves meet: the pen (black) left, the ground right.
        for (QPoint at : {QPoint(30, 80), QPoint(20, 10)})
            EXPECT_TRUE(nearColour(saved.pixel(at), qRgb(0, 0, 0), c.tolerance)) << colourText(saved.pixel(at));
        for (QPoint at : {QPoint(200, 80), QPoint(230, 150)})
            EXPECT_TRUE(nearColour(saved.pixel(at), kGround, c.tolerance)) << colourText(saved.pixel(at));
        EXPECT_FALSE(w.u.sketchView->isBusy());
        EXPECT_EQ(w.u.tfWidth->parentWidget(), w.fieldsHome);
        EXPECT_EQ(w.u.tfHeight->parentWidget(), w.fieldsHome);
    }
}

// At a fractional display scale the size fields propose the working copy's pixel size, actual
// size shows the picture at it, and a save writes the size the fields say; so it stays after
// the screen changed its factor since the load.
TEST(SaveFlow, FractionalScaleProposesTheWorkingSizeAndWritesIt) {
    const ScreenScale screen(1.5);
    SaveWindow w;
    EXPECT_EQ(w.u.tfWidth->text(), "300");
    EXPECT_EQ(w.u.tfHeight->text(), "200");
    w.control.autualSize();
    EXPECT_EQ(frame(w.u.sketchView).size(), (Size{300, 200}));
    for (const double later : {1.5, 2.0}) {
        SCOPED_TRACE(later);
        setScreenScaleFactor(later);
        for (const char* typed : {"", "100"}) {
            AnsweredSavePanels panel([&](SavePanel&) {
                EXPECT_EQ(w.u.tfWidth->text(), "300");
                EXPECT_EQ(w.u.tfHeight->text(), "200");
                if (*typed) w.typeWidth(typed);
                return w.path("scaled");
            });
            ASSERT_TRUE(saveAndWait(w.control));
            EXPECT_EQ(QImage(QString::fromStdString(w.path("scaled.jpg"))).size(), *typed ? QSize(100, 66) : QSize(300, 200));
        }
    }
}

TEST(SaveFlow, ExportKeepsStraightColourAndAlpha) {
    // Half-transparent orange, premultiplied in the render.
    const ImageRef render = solidPicture(4, 3, {100, 40, 10, 128}, PixelLayout::WorkingARGB);
    BaseToolControl control;
    const ImageRef dest = control.createDestImage(render);
    ASSERT_TRUE(dest);
    EXPECT_EQ(dest->layout(), PixelLayout::ExportRGBA);
    EXPECT_EQ(dest->pixelAt(3, 2), (Pixel{100, 40, 10, 128}));

    QTemporaryDir dir;
    QualityView quality;
    control.qualityview = &quality;
    for (int format : {1, 2}) {
        quality.nFormat = format;
        const std::string path = dir.filePath(QualityView::fileType(format)).toStdString();
        ASSERT_TRUE(control.saveImage(dest, path));
        const QImage saved = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(saved.size(), QSize(4, 3));
        const QRgb p = saved.pixel(2, 1);
        EXPECT_NEAR(qAlpha(p), 128, 1);
        EXPECT_TRUE(nearColour(p, qRgb(199, 80, 20), 2)) << format << ": " << colourText(p);
    }
    EXPECT_FALSE(control.createDestImage(nullptr));
    EXPECT_FALSE(control.saveImage(nullptr, dir.filePath("none.png").toStdString()));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("none.png")));
}

// The file's name always ends with the extension of the format written into it, whether the
// save comes from the save button or from the question when the window closes.
TEST(SaveFlow, WrittenFileEndsWithItsFormatsExtension) {
    SaveWindow w;
    const struct {
        int format;
        const char* typed;
        const char* written;
        const char* content;
        bool closing;
    } cases[] = {
        {0, "mismatch.png", "mismatch.jpg", "jpeg", false},
        {1, "close-save.png", "close-save.tiff", "tiff", true},
        {2, "photo.v2", "photo.v2.png", "png", false},
        {0, "kept.JPEG", "kept.JPEG", "jpeg", false},
        {1, "scan.tif", "scan.tif", "tiff", true},
        {2, "was.gif", "was.png", "png", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        AnsweredAlerts question(kAlertDefaultReturn);
        AnsweredSavePanels panel([&](SavePanel&) {
            w.chooseFormat(c.format);
            return w.path(c.typed);
        });
        if (c.closing) {
            QWidget* window = w.menu.mainWindow();
            EXPECT_FALSE(window->close()) << "the window stays while the file is written";
            EXPECT_TRUE(waitUntil([&] { return !window->isVisible(); }, 60000)) << "then it closes";
            EXPECT_EQ(question.shown.size(), 1u); // the close question alone: no failure told
            window->show();
        } else {
            EXPECT_TRUE(saveAndWait(w.control));
            EXPECT_TRUE(question.shown.empty());
        }
        EXPECT_EQ(QImageReader(w.dir.filePath(c.written)).format(), c.content);
        if (std::strcmp(c.typed, c.written) != 0) {
            EXPECT_FALSE(QFileInfo::exists(w.dir.filePath(c.typed)));
        }
    }
}

TEST(SaveFlow, PresetEffectRendersThePresetPicture) {
    SaveWindow w;
    w.control.choosePresetModel();
    ASSERT_FALSE(w.u.settingView->isClassicModel());
    AnsweredSavePanels panel([&](SavePanel&) {
        w.chooseFormat(2);
        w.typeWidth("150");
        return w.path("preset");
    });
    ASSERT_TRUE(saveAndWait(w.control));
    const QImage saved = QImage(QString::fromStdString(w.path("preset.png"))).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(saved.size(), QSize(150, 100));
    const ImageRef preset = w.menu.presetCtrl.createPresetSaveImageInWidth(150, 100);
    const ImageRef classic = w.menu.effectCtl.createSaveSketchImageInWidth(150, 100);
    ASSERT_TRUE(preset && classic);
    int unlikePreset = 0, unlikeClassic = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 150; ++x) {
            // Compared premultiplied: the frame leaves parts of the preset picture transparent.
            const QRgb p = qPremultiply(saved.pixel(x, y));
            const Pixel e = preset->pixelAt(x, y), k = classic->pixelAt(x, y);
            unlikePreset += !nearColour(p, qRgba(e.r, e.g, e.b, e.a), 2) || std::abs(qAlpha(p) - e.a) > 1;
            unlikeClassic += !nearColour(p, qRgba(k.r, k.g, k.b, k.a), 10);
        }
    EXPECT_EQ(unlikePreset, 0);
    EXPECT_GT(unlikeClassic, 1000);
}

TEST(SaveFlow, TurnedPictureIsSavedTurned) {
    SaveWindow w;
    w.control.rotation();
    AnsweredSavePanels panel([&](SavePanel&) {
        EXPECT_EQ(w.u.tfWidth->text(), "200");
        EXPECT_EQ(w.u.tfHeight->text(), "300");
        w.chooseFormat(2);
        return w.path("turned");
    });
    ASSERT_TRUE(saveAndWait(w.control));
    const QImage saved(QString::fromStdString(w.path("turned.png")));
    ASSERT_EQ(saved.size(), QSize(200, 300));
    // A quarter turn clockwise puts the black left half on top.
    EXPECT_TRUE(nearColour(saved.pixel(100, 40), qRgb(0, 0, 0), 2)) << colourText(saved.pixel(100, 40));
    EXPECT_TRUE(nearColour(saved.pixel(100, 260), kGround, 2)) << colourText(saved.pixel(100, 260));
}

TEST(SaveFlow, NextSaveKeepsFormatAndQualityWithTheSizesReset) {
    SaveWindow w;
    {
        AnsweredSavePanels panel([&](SavePanel&) {
            typeKey(w.quality.qualityslide, Qt::Key_End);
            w.chooseFormat(1);
            w.typeWidth("100");
            return w.path("first");
        });
        ASSERT_TRUE(saveAndWait(w.control));
    }
    EXPECT_EQ(QImage(QString::fromStdString(w.path("first.tiff"))).size(), QSize(100, 66));
    {
        AnsweredSavePanels panel([&](SavePanel& p) {
            EXPECT_EQ(w.quality.popFormat->currentIndex(), 1);
            EXPECT_EQ(p.requiredFileType(), "tiff");
            EXPECT_TRUE(w.quality.qualityslide->isHidden());
            EXPECT_EQ(w.quality.nQuality, 1.0f);
            EXPECT_EQ(w.u.tfWidth->text(), "300");
            EXPECT_EQ(w.u.tfHeight->text(), "200");
            w.chooseFormat(0);
            EXPECT_FALSE(w.quality.qualityslide->isHidden());
            EXPECT_FALSE(w.quality.quality->isHidden());
            EXPECT_FALSE(w.quality.high->isHidden());
            EXPECT_EQ(w.quality.qualityslide->floatValue(), 1.0f);
            return w.path("best");
        });
        ASSERT_TRUE(saveAndWait(w.control));
    }
    {
        AnsweredSavePanels panel([&](SavePanel&) {
            typeKey(w.quality.qualityslide, Qt::Key_Home);
            EXPECT_EQ(w.quality.nQuality, 0.0f);
            return w.path("least");
        });
        ASSERT_TRUE(saveAndWait(w.control));
    }
    EXPECT_LT(QFileInfo(w.dir.filePath("least.jpg")).size(), QFileInfo(w.dir.filePath("best.jpg")).size());
}

TEST(SaveFlow, CancelWritesNothing) {
    SaveWindow w;
    int clicks = 0;
    QObject::connect(w.u.ibmatrix, &QAbstractButton::clicked, [&] { ++clicks; });
    AnsweredSavePanels panel([&](SavePanel&) {
        w.typeWidth("5000");
        EXPECT_FALSE(w.u.tipText->isHidden());
        return std::string();
    });
    EXPECT_FALSE(saveAndWait(w.control));
    EXPECT_EQ(QDir(w.dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"photo.png"});
    EXPECT_FALSE(w.u.sketchView->isBusy());
    EXPECT_EQ(w.u.tfWidth->parentWidget(), w.fieldsHome);
    EXPECT_EQ(clicks, 1);

    // Without a photo there is nothing to save: no panel.
    MainMenu empty;
    EXPECT_FALSE(saveAndWait(empty.baseToolControl));
    EXPECT_EQ(panel.runs, 1);
}

TEST(SaveFlow, FailedWriteKeepsWhatWasThereAndSaysWhere) {
    SaveWindow w;
    const QByteArray precious = "precious bytes";
    ASSERT_TRUE(QDir(w.dir.path()).mkpath("folder.png"));
    ASSERT_TRUE(writeBytes(w.dir.filePath("folder.png/inside.png"), precious));
    ASSERT_TRUE(writeBytes(w.dir.filePath("file.png"), precious));
    ASSERT_TRUE(QDir(w.dir.path()).mkpath("readonly"));
    ASSERT_TRUE(writeBytes(w.dir.filePath("readonly/kept.png"), precious));

    struct Case {
        const char* target;  // what the user chose
        const char* kept;    // a file that must come through unchanged
        const char* told;    // part of the alert's explanation
    };
    std::vector<Case> cases = {
        {"folder.png", "folder.png/inside.png", "folder.png\": it is a folder."},
        {"file.png/out.png", "file.png", "file.png\" is a file, not a folder."},
        {"missing/out.png", "file.png", "missing\" does not exist."},
    };
    // The superuser writes into read-only folders.
    if (geteuid() != 0)
        cases.push_back({"readonly/kept.png", "readonly/kept.png", "permission to write in the folder"});
    QFile::setPermissions(w.dir.filePath("readonly"), QFile::ReadOwner | QFile::ExeOwner);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        AnsweredAlerts alerts;
        AnsweredSavePanels panel([&](SavePanel&) {
            w.chooseFormat(2);
            return w.path(c.target);
        });
        EXPECT_FALSE(saveAndWait(w.control));
        EXPECT_EQ(fileBytes(w.dir.filePath(c.kept)), precious);
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].messageText, "The picture could not be saved.");
        EXPECT_NE(alerts.shown[0].informativeText.find(c.told), std::string::npos) << alerts.shown[0].informativeText;
        EXPECT_FALSE(w.u.sketchView->isBusy());
    }
    QFile::setPermissions(w.dir.filePath("readonly"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(QDir(w.dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              (QStringList{"file.png", "folder.png", "photo.png", "readonly"}));
    EXPECT_EQ(QDir(w.dir.filePath("readonly")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{"kept.png"});
}

TEST(SaveFlow, SizeWithoutPixelsIsToldNotSaved) {
    SaveWindow w;
    AnsweredAlerts alerts;
    AnsweredSavePanels panel([&](SavePanel&) {
        w.typeWidth("1"); // 1 x 0.67: the height comes to 0
        EXPECT_EQ(w.u.tfHeight->text(), "0");
        return w.path("tiny");
    });
    EXPECT_FALSE(saveAndWait(w.control));
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_NE(alerts.shown[0].informativeText.find("1 x 0"), std::string::npos) << alerts.shown[0].informativeText;
    EXPECT_FALSE(QFileInfo::exists(w.dir.filePath("tiny.jpg")));
}

// A photo replaced on disk by one too large to decode: the save names the photo and says why,
// and writes nothing, not even a blank picture.
TEST(SaveFlow, PhotoTooLargeToReadIsToldNotSaved) {
    SaveWindow w;
    const std::string photo = w.menu.sketchModel.imagepath();
    ASSERT_TRUE(writePngHeader(photo, 20000, 14000));
    for (const bool classic : {true, false}) {
        if (!classic) w.control.choosePresetModel();
        AnsweredAlerts alerts;
        AnsweredSavePanels panel([&](SavePanel&) { return w.path("large"); });
        EXPECT_FALSE(saveAndWait(w.control));
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].messageText, "The picture could not be saved.");
        EXPECT_EQ(alerts.shown[0].informativeText,
                  "The picture in \"" + photo + "\" is too large (20000 \u00D7 14000 pixels).");
        EXPECT_FALSE(QFileInfo::exists(w.dir.filePath("large.jpg")));
    }
}

// "Save" in the close question keeps the window while the file is written and quits once it
// is; a save cancelled, or one that failed, keeps the window open.
TEST(SaveFlow, ClosingWithSaveQuitsOnlyAfterTheFileIsWritten) {
    SaveWindow w;
    QWidget* window = w.menu.mainWindow();
    AnsweredAlerts alerts(kAlertDefaultReturn);
    {
        AnsweredSavePanels panel([](SavePanel&) { return std::string(); });
        EXPECT_FALSE(window->close()) << "a cancelled save keeps the window open";
        EXPECT_TRUE(window->isVisible());
    }
    {
        AnsweredSavePanels panel([&](SavePanel&) { return w.path("folder/none"); });
        EXPECT_FALSE(window->close());
        EXPECT_TRUE(waitUntil([&] { return !w.control.isSaving(); }, 60000));
        EXPECT_TRUE(window->isVisible()) << "a failed save keeps the window open";
        EXPECT_EQ(alerts.shown.back().messageText, "The picture could not be saved.");
    }
    {
        AnsweredSavePanels panel([&](SavePanel&) { return w.path("closing"); });
        EXPECT_FALSE(window->close()) << "the window stays while the file is written";
        EXPECT_TRUE(w.control.isSaving());
        EXPECT_TRUE(waitUntil([&] { return !window->isVisible(); }, 60000));
        EXPECT_TRUE(QFileInfo::exists(w.dir.filePath("closing.jpg")));
    }
}

TEST(SaveFlow, SaveDuringARenderWaitsForThePassThenRenders) {
    SaveWindow w;
    IMEffectController& engine = w.menu.effectCtl;
    Watchdog watchdog("the save during a render");
    engine.deallocSketchImageRef(); // no cached erosion: the pass must erode
    engine.isPensize = true;
    // The worker's pass stops at its erosion, inside the render, until the panel runs. Nothing
    // here takes the render while holding the erosion: the engine takes them the other way.
    std::unique_lock<std::mutex> erosion(IMEffectController::morphologyLock());
    engine.startThread();
    // The pass takes the flag once it holds the render.
    ASSERT_TRUE(waitUntil([&] { return !engine.isPensize; }));

    AnsweredAlerts question(kAlertDefaultReturn);
    AnsweredSavePanels panel([&](SavePanel&) {
        EXPECT_TRUE(engine.workerIsRunning());
        erosion.unlock();
        return w.path("during");
    });
    EXPECT_FALSE(w.control.windowShouldClose()) << "the window stays while the file is written";
    EXPECT_TRUE(waitUntil([&] { return !w.menu.mainWindow()->isVisible(); }, 60000));
    EXPECT_EQ(QImage(QString::fromStdString(w.path("during.jpg"))).size(), QSize(300, 200));
    EXPECT_TRUE(waitUntil([&] { return !engine.workerIsRunning(); }));
}

// Text typed in any field of the application, outside the main window too (the save panel's
// name field, say), hides the size tip.
TEST(SaveFlow, TypingInAFieldOutsideTheWindowHidesTheTip) {
    SaveWindow w;
    w.typeWidth("5000");
    ASSERT_FALSE(w.u.tipText->isHidden());
    QWidget other;
    auto* name = new QLineEdit(&other);
    other.show();
    QApplication::setActiveWindow(&other);
    name->setFocus();
    ASSERT_TRUE(waitUntil([&] { return name->hasFocus(); }));
    typeKey(name, Qt::Key_A, "a");
    EXPECT_EQ(name->text(), "a");
    EXPECT_TRUE(w.u.tipText->isHidden());
}
