// The main window's controller and the loaded interface description: zoom limits, rotation,
// loading a photo (a readable one and one that is not), the open and close questions, the
// help pages, and the window as the description makes it.
#include "Control/BaseToolControl.h"
#include "Model/SketchRecipe.h"
#include "platform/appkit/Alert.h"
#include "platform/appkit/Application.h"
#include "platform/appkit/Frames.h"
#include "platform/appkit/OpenPanel.h"
#include "platform/appkit/Spinner.h"
#include "platform/appkit/Workspace.h"
#include "ui_MainMenu.h"
#include "views/MainMenu.h"
#include "views/MaskBrowserView.h"
#include "views/PresetBgBrowserView.h"

#include "TestSupport.h"
#include "support/Files.h"
#include "support/Flows.h"
#include "support/MainWindow.h"
#include "support/Widgets.h"

#include <QFile>
#include <QImage>
#include <QKeySequence>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <set>

namespace {

// A smooth photo file of the given size; the format follows the name.
QString writeGradientPhoto(const QTemporaryDir& dir, const char* name, int w, int h) {
    return savePicture(gradientPicture(w, h), dir.filePath(name));
}

// Answers every alert with `answer`; each must be the save question.
struct SaveQuestions : AnsweredAlerts {
    explicit SaveQuestions(int answer)
        : AnsweredAlerts(std::function<int(const Alert&)>([answer](const Alert& a) {
              EXPECT_EQ(a.messageText, "Would you like to save the changes made to the image?");
              return answer;
          })) {}
    int asked() const { return int(shown.size()); }
};

// Answers the open panel with `paths`, checking what it offers.
struct OpenPanelAnswer {
    bool spinnerShownWhileOpen = false;
    AnsweredOpenPanels panels;
    explicit OpenPanelAnswer(std::vector<std::string> paths, const Spinner* spinner = nullptr)
        : panels([this, paths = std::move(paths), spinner](const OpenPanelSettings& s) {
              // In the order the open panel's filter shows them.
              EXPECT_EQ(s.fileTypes, (std::vector<std::string>{"jpg", "jpeg", "png", "tif", "tiff", "bmp", "gif"}));
              EXPECT_FALSE(s.allowsMultipleSelection);
              spinnerShownWhileOpen = spinner && !spinner->isHidden();
              return paths;
          }) {}
};

} // namespace

TEST(WindowController, ZoomLimits) {
    struct Case {
        Size from;
        bool in;
        bool taken;
        Size to;
    };
    const Case cases[] = {
        {{9000, 100}, true, true, {10800, 120}},   // one side past the limit does not stop it
        {{9000, 9000}, true, false, {}},
        {{8334, 8334}, true, false, {}},           // 10000.8 both ways
        {{60, 60}, false, true, {50, 50}},         // exactly 50 is not below 50
        {{55, 59}, false, false, {}},
        {{55, 1000}, false, true, {55 * 5.0 / 6.0, 1000 * 5.0 / 6.0}},
    };
    for (const Case& c : cases) {
        Size to;
        EXPECT_EQ(zoomedSize(c.from, c.in, to), c.taken) << c.from.width << " x " << c.from.height;
        if (c.taken) {
            EXPECT_EQ(to, c.to);
        }
    }
}

TEST(WindowController, ToolsDoNothingWithoutAPhoto) {
    ShownWindow w;
    setFrame(w.u.sketchView, {0, 0, 300, 200});
    const Rect before = frame(w.u.sketchView);
    BaseToolControl& c = w.menu.baseToolControl;
    for (auto action : {&BaseToolControl::zoomIn, &BaseToolControl::zoomOut, &BaseToolControl::fitToScreen,
                        &BaseToolControl::autualSize, &BaseToolControl::rotation, &BaseToolControl::flipVertical,
                        &BaseToolControl::flipHorizon})
        (c.*action)();
    EXPECT_EQ(frame(w.u.sketchView), before);
    EXPECT_EQ(w.menu.sketchModel.rotationTimes(), 0);
    EXPECT_TRUE(w.u.settingView->isHidden());
}

TEST(WindowController, LoadingAPhotoShowsItFittedWithTheClassicPanel) {
    QTemporaryDir dir;
    const QString path = writeGradientPhoto(dir, "photo.jpg", 800, 600);
    ShownWindow w;
    w.u.settingView->setPresetModel();
    OpenPanelAnswer panel({path.toStdString()}, w.u.progress);
    SaveQuestions questions(kAlertOtherReturn);
    w.menu.baseToolControl.loadImage();
    ASSERT_TRUE(photoSettled(w.menu.baseToolControl));

    EXPECT_EQ(questions.asked(), 0) << "no unsaved changes, no question";
    EXPECT_TRUE(panel.spinnerShownWhileOpen);
    EXPECT_EQ(w.u.tfWidth->text(), "800");
    EXPECT_EQ(w.u.tfHeight->text(), "600");
    EXPECT_TRUE(w.u.tfWidth->isEnabled());
    EXPECT_FALSE(w.u.settingView->isHidden());
    EXPECT_TRUE(w.u.settingView->isClassicModel());
    EXPECT_EQ(frame(w.u.settingView).width, 235);
    const double areaWidth = frame(w.menu.mainWindow()).width - 235;
    EXPECT_EQ(frame(w.u.toolStrip).width, areaWidth);
    EXPECT_EQ(frame(w.u.scrollView).width, areaWidth);
    EXPECT_EQ(w.u.sketchView->image(), w.menu.sketchModel.currentImage());
    // Fitted into the visible area with the photo's ratio.
    const Rect f = frame(w.u.sketchView);
    const Rect visible = documentVisibleRect(w.u.scrollView);
    EXPECT_TRUE(f.width == visible.width || f.height == visible.height);
    EXPECT_NEAR(f.width / f.height, 800.0 / 600.0, 1e-3);

    // Actual size is the pixel size in points.
    w.menu.baseToolControl.autualSize();
    EXPECT_EQ(frame(w.u.sketchView).size(), (Size{800, 600}));

    // Four quarter turns: the count is 4, the frame as it was; the size fields follow each turn.
    // Rotating waits for the first render, as the disabled rotate button makes the user wait:
    // a pass begun before a turn hands over an unturned picture. The busy state can end while the
    // classic worker still runs, and a picture it hands over then lags a turn behind.
    ASSERT_TRUE(waitUntil([&] { return !w.u.sketchView->isBusy() && !w.menu.effectCtl.workerIsRunning(); }, 30000));
    const Rect start = frame(w.u.sketchView);
    for (int turn = 1; turn <= 4; ++turn) {
        w.menu.baseToolControl.rotation();
        EXPECT_EQ(w.menu.sketchModel.rotationTimes(), turn);
        EXPECT_EQ(w.u.tfWidth->text(), turn % 2 ? "600" : "800");
        EXPECT_EQ(frame(w.u.sketchView).width, turn % 2 ? start.height : start.width);
    }
    EXPECT_EQ(frame(w.u.sketchView).size(), start.size());
}

TEST(WindowController, CancelledOpenPanelHidesTheSpinnerAndKeepsThePhoto) {
    ShownWindow w;
    OpenPanelAnswer panel({}, w.u.progress);
    w.menu.sketchModel.setImagepath("/kept.jpg");
    w.menu.baseToolControl.loadImage();
    EXPECT_TRUE(panel.spinnerShownWhileOpen);
    EXPECT_TRUE(w.u.progress->isHidden());
    EXPECT_EQ(w.menu.sketchModel.imagepath(), "/kept.jpg");
}

TEST(WindowController, FileWithoutAPictureIsToldAndLeavesTheAreaReadyForAnotherPhoto) {
    QTemporaryDir dir;
    const QString junk = dir.filePath("broken.jpg");
    ASSERT_TRUE(writeBytes(junk, "not a picture"));
    ShownWindow w;
    const QString fieldBefore = w.u.tfWidth->text();
    std::vector<Alert> told;
    {
        AnsweredAlerts alerts;
        OpenPanelAnswer panel({junk.toStdString()});
        w.menu.baseToolControl.loadImage();
        ASSERT_TRUE(photoSettled(w.menu.baseToolControl));
        told = alerts.shown;
    }
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].messageText, "The photo could not be opened.");
    EXPECT_EQ(told[0].informativeText,
              "\"" + junk.toStdString() + "\" is not a picture file this application can read.");
    EXPECT_EQ(w.menu.sketchModel.originImgRef(), nullptr);
    EXPECT_EQ(w.menu.sketchModel.imagepath(), "");
    EXPECT_EQ(w.u.tfWidth->text(), fieldBefore);
    EXPECT_TRUE(w.u.settingView->isHidden());
    // The spinner shown for the open panel stops, so drops and double clicks work again.
    EXPECT_TRUE(w.u.progress->isHidden());
    const QString photo = writeGradientPhoto(dir, "next.PNG", 40, 30);
    const DropAnswer dropped = dropOn(w.u.scrollDocView, fileDrag({photo.toStdString()}).get());
    EXPECT_TRUE(dropped.entered);
    EXPECT_TRUE(dropped.dropped);
    ASSERT_TRUE(photoSettled(w.menu.baseToolControl));
    EXPECT_EQ(imageWidth(w.menu.sketchModel.currentImgRef()), 40);
}

TEST(WindowController, ScriptedScreenshotEndsTheRunWithoutTheCloseQuestion) {
    QTemporaryDir dir;
    const QString photo = writeGradientPhoto(dir, "photo.jpg", 320, 240);
    const QString shot = dir.filePath("shot.png");
    ShownWindow w;
    // Cancel: a close that asked would keep the window, and the run, going.
    AnsweredAlerts questions(kAlertOtherReturn);
    qputenv("DRAWLIGHT_DROP", QFile::encodeName(photo));
    qputenv("DRAWLIGHT_SCREENSHOT", QFile::encodeName(shot));
    qputenv("DRAWLIGHT_SCREENSHOT_DELAY", "600");
    scheduleScriptedRun(w.menu.mainWindow());
    for (const char* name : {"DRAWLIGHT_DROP", "DRAWLIGHT_SCREENSHOT", "DRAWLIGHT_SCREENSHOT_DELAY"}) qunsetenv(name);
    // A run that does not end by itself is ended here, with another status.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    deadline.start(10000);
    const int status = QApplication::exec();
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(questions.shown.empty());
    // Dropped before the picture was taken: read by then, or still being read.
    EXPECT_TRUE(w.menu.sketchModel.originImgRef() || w.menu.baseToolControl.isOpeningPhoto());
    EXPECT_FALSE(QImage(shot).isNull());
}

TEST(WindowController, OpeningWithUnsavedPresetChangesAsksFirst) {
    ShownWindow w;
    w.menu.presetCtrl.isUpdatePresetImage = true;
    for (auto [answer, panels] : {std::pair{kAlertOtherReturn, 0}, {kAlertAlternateReturn, 1}, {kAlertDefaultReturn, 1}}) {
        SaveQuestions questions(answer);
        AnsweredOpenPanels cancelled;
        w.menu.baseToolControl.loadImage();
        EXPECT_EQ(questions.asked(), 1);
        EXPECT_EQ(cancelled.shown, panels) << answer;
        EXPECT_TRUE(w.u.progress->isHidden());
    }
}

TEST(WindowController, ClosingAsksOnlyWithAPhoto) {
    ShownWindow w;
    {
        SaveQuestions questions(kAlertOtherReturn);
        EXPECT_TRUE(w.menu.baseToolControl.windowShouldClose());
        EXPECT_EQ(questions.asked(), 0);
    }
    w.menu.sketchModel.setOriginImgRef(PixelImage::create(4, 4, PixelLayout::Native));
    {
        SaveQuestions questions(kAlertOtherReturn);
        EXPECT_FALSE(w.menu.mainWindow()->close()) << "Cancel keeps the window open";
        EXPECT_TRUE(w.menu.mainWindow()->isVisible());
        EXPECT_EQ(questions.asked(), 1);
    }
    for (auto [answer, closes] : {std::pair{kAlertAlternateReturn, true}, {kAlertDefaultReturn, false}}) {
        SaveQuestions questions(answer);
        // "Save" with no current picture writes nothing, so the window stays open.
        EXPECT_EQ(w.menu.baseToolControl.windowShouldClose(), closes);
        EXPECT_FALSE(w.menu.baseToolControl.isSaving());
        EXPECT_EQ(questions.asked(), 1);
    }
}

TEST(WindowController, HelpAndProductPagesOpenFixedAddresses) {
    OpenedURLs urls;
    ShownWindow w;
    for (QAction* a : {w.u.actionHelp, w.u.actionVornel, w.u.actionSelvane, w.u.actionTindrel, w.u.actionMarrowen,
                       w.u.actionReview})
        a->trigger();
    const std::vector<std::string>& opened = urls.addresses;
    ASSERT_EQ(opened.size(), 6u);
    EXPECT_EQ(std::set<std::string>(opened.begin(), opened.end()).size(), 6u);
    for (const std::string& a : opened) EXPECT_EQ(a.rfind("https://", 0), 0u) << a;
}

TEST(WindowMainMenu, DescriptionMakesTheWindowAsTheViewsExpectIt) {
    ShownWindow w;
    EXPECT_EQ(frame(w.u.toolStrip), (Rect{0, 0, 1035, 80}));
    EXPECT_TRUE(w.u.settingView->isHidden());
    EXPECT_FALSE(w.u.settingView->isClassicModel());
    EXPECT_EQ(frame(w.u.settingView).width, 235);
    EXPECT_EQ(w.u.classicView->parentWidget(), w.u.settingView);
    w.u.settingView->show(); // a hidden panel lays out its containers once shown
    EXPECT_EQ(frame(w.u.classicView).origin(), (Point{0, 0}));
    EXPECT_TRUE(w.u.progress->isHidden());
    EXPECT_FALSE(w.u.tipText->isVisible());
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{w.u.load, w.u.zoomin, w.u.zoomout, w.u.fittoscreen, w.u.actualsize, w.u.rotation,
                               static_cast<QAbstractButton*>(w.u.showOrigin), w.u.save})
        EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();

    struct Range {
        FloatSlider* slider;
        double min, max;
    };
    for (const Range r : {Range{w.u.pensizeSlide, kSmallestPenSize, kLargestPenSize}, {w.u.brightnessSlide, -1, 1}, {w.u.contrastSlide, 0.25, 4},
                          {w.u.moistureSlide, 1, 40}, {w.u.colorizeSlide, 0, 1}, {w.u.alphaSlide, 0, 1},
                          {w.u.presetBrightnessSlide, -1, 1}, {w.u.presetContrastSlide, 0.25, 4}}) {
        r.slider->setFloatValue(-100);
        EXPECT_FLOAT_EQ(r.slider->floatValue(), float(r.min)) << r.slider->objectName().toStdString();
        r.slider->setFloatValue(100);
        EXPECT_FLOAT_EQ(r.slider->floatValue(), float(r.max)) << r.slider->objectName().toStdString();
    }
    // Whole pen sizes only.
    EXPECT_EQ(w.u.pensizeSlide->maximum() - w.u.pensizeSlide->minimum(), kLargestPenSize - kSmallestPenSize);

    EXPECT_EQ(w.u.actionOpen->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(w.u.actionSave->shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_EQ(w.u.actionQuit->shortcut(), QKeySequence("Ctrl+Q"));
    EXPECT_EQ(w.u.actionZoomIn->shortcut(), QKeySequence("Ctrl++"));
    EXPECT_EQ(w.u.actionZoomOut->shortcut(), QKeySequence("Ctrl+-"));
    EXPECT_EQ(w.u.actionFit->shortcut(), QKeySequence("Ctrl+0"));
}

// The slider's range and first value are the interface description's, the cache's slots and the
// engine's default the code's: each pen size the slider offers has a slot, and the slider first
// shows the size the first photo is drawn with.
TEST(WindowMainMenu, PenSizeSliderAsDescribedOffersThePenSizesTheEngineKnows) {
    QMainWindow window;
    Ui::MainWindow u;
    u.setupUi(&window); // the description alone, before any engine sets the controls
    EXPECT_EQ(u.pensizeSlide->minValue(), kSmallestPenSize);
    EXPECT_EQ(u.pensizeSlide->maxValue(), kLargestPenSize);
    EXPECT_EQ(u.pensizeSlide->floatValue(), float(kDefaultPenSize));
}

// The preset engine holds both preset browsers and sends them nothing: its renders, its reset
// and a turn leave the user's choices in them as they were.
TEST(WindowMainMenu, PresetEngineHoldsThePresetBrowsersAndSendsThemNothing) {
    QTemporaryDir dir;
    ShownWindow w;
    MainMenu& m = w.menu;
    EXPECT_EQ(m.presetCtrl.maskbrowserCtl, &m.maskBrowserCtl);
    EXPECT_EQ(m.presetCtrl.presetBgBrowserCtl, &m.presetBgBrowserCtl);

    ASSERT_TRUE(waitUntil([&] { return m.maskBrowserCtl._images.size() >= 2 && m.presetBgBrowserCtl._images.size() >= 2; }));
    OpenPanelAnswer panel({writeGradientPhoto(dir, "photo.png", 60, 40).toStdString()});
    m.baseToolControl.loadImage();
    auto idle = [&] { return !w.u.sketchView->isBusy() && m.presetCtrl.pictures().presetImgRef; };
    ASSERT_TRUE(waitUntil(idle));
    m.baseToolControl.choosePresetModel();
    m.maskBrowserView()->setSelectionIndexes({1}, false);
    m.presetBgBrowserView()->setSelectionIndexes({1}, false);
    ASSERT_TRUE(waitUntil(idle));

    m.presetCtrl.resetArguments(nullptr);
    ASSERT_TRUE(waitUntil(idle));
    m.baseToolControl.rotation();
    ASSERT_TRUE(waitUntil([&] { return imageWidth(m.presetCtrl.pictures().presetImgRef) == 40; }));
    EXPECT_EQ(m.maskBrowserView()->selectionIndexes(), IndexSet({1}));
    EXPECT_EQ(m.presetBgBrowserView()->selectionIndexes(), IndexSet({1}));
    EXPECT_EQ(m.presetCtrl.arguments().maskImagepath, m.maskBrowserCtl._images[1]->getPath());
    EXPECT_EQ(m.presetCtrl.arguments().bgImagepath, m.presetBgBrowserCtl._images[1]->getPath());
}

TEST(WindowMainMenu, ModeButtonsSwitchAndEnginesDisableTheSixMenuItems) {
    ShownWindow w;
    w.u.presetBtn->click();
    EXPECT_FALSE(w.u.settingView->isClassicModel());
    w.u.classicBtn->click();
    EXPECT_TRUE(w.u.settingView->isClassicModel());
    w.menu.menuController.setItemUnabled();
    for (QAction* a : {w.u.actionOpen, w.u.actionSave, w.u.actionZoomIn, w.u.actionZoomOut, w.u.actionFit, w.u.actionRotate})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(w.u.actionActualSize->isEnabled());
    w.menu.menuController.setItemEnabled();
    EXPECT_TRUE(w.u.actionOpen->isEnabled());
}

TEST(WindowMainMenu, PartsFollowAResizedWindow) {
    ShownWindow w;
    QWidget* window = w.menu.mainWindow();
    window->resize(1300, 900);
    ASSERT_TRUE(waitUntil([&] { return w.u.centralwidget->width() == 1300; }));
    const double H = w.u.centralwidget->height();
    EXPECT_EQ(frame(w.u.settingView), (Rect{1300 - 235, 0, 235, H}));
    EXPECT_EQ(frame(w.u.scrollView), (Rect{0, 0, 1300 - 235, H - 80}));
    EXPECT_EQ(frame(w.u.toolArea), (Rect{0, H - 80, 1300 - 235, 80}));
    // The document view still covers the grown content area.
    ASSERT_TRUE(waitUntil([&] { return w.u.scrollDocView->width() >= w.u.scrollView->viewport()->width() &&
                                       w.u.scrollDocView->height() >= w.u.scrollView->viewport()->height(); }));
}
