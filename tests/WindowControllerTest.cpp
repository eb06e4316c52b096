// The main window's controller and the loaded interface description: zoom limits, rotation,
// loading a photo (a readable one and one that is not), the open and close questions, the
// help pages, and the window as the description makes it.
#include "Control/BaseToolControl.h"
#include "platform/appkit/Alert.h"
#include "platform/appkit/Frames.h"
#include "platform/appkit/OpenPanel.h"
#include "platform/appkit/Spinner.h"
#include "platform/appkit/Workspace.h"
#include "ui_MainMenu.h"
#include "views/MainMenu.h"

#include "TestSupport.h"

#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QKeySequence>
#include <QMainWindow>
#include <QMimeData>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>

namespace {

// A photo file of the given size, made for the test.
QString writePhoto(const QTemporaryDir& dir, const char* name, int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 128));
    const QString path = dir.filePath(name);
    EXPECT_TRUE(img.save(path));
    return path;
}

// Answers every save question with `answer` and counts them.
struct AlertAnswers {
    int asked = 0;
    explicit AlertAnswers(int answer) {
        setAlertResponder([this, answer](const Alert& a) {
            ++asked;
            EXPECT_EQ(a.messageText, "Would you like to save the changes made to the image?");
            return answer;
        });
    }
    ~AlertAnswers() { setAlertResponder({}); }
};

struct OpenPanelAnswer {
    std::vector<std::string> answer;
    bool spinnerShownWhileOpen = false;
    explicit OpenPanelAnswer(std::vector<std::string> paths, const Spinner* spinner = nullptr) : answer(std::move(paths)) {
        setOpenPanelResponder([this, spinner](const OpenPanelSettings& s) {
            EXPECT_EQ(s.fileTypes, (std::vector<std::string>{"jpg", "jpeg", "png", "tiff", "tif", "bmp", "gif"}));
            EXPECT_FALSE(s.allowsMultipleSelection);
            spinnerShownWhileOpen = spinner && !spinner->isHidden();
            return answer;
        });
    }
    ~OpenPanelAnswer() { setOpenPanelResponder({}); }
};

struct LoadedWindow {
    MainMenu menu;
    Ui::MainWindow& u = menu.ui();
    LoadedWindow() {
        menu.mainWindow()->show();
        waitUntil([&] { return u.scrollView->viewport()->width() > 0 && menu.mainWindow()->isVisible(); });
    }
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
    LoadedWindow w;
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
    const QString path = writePhoto(dir, "photo.jpg", 800, 600);
    LoadedWindow w;
    w.u.settingView->setPresetModel();
    OpenPanelAnswer panel({path.toStdString()}, w.u.progress);
    AlertAnswers questions(kAlertOtherReturn);
    w.menu.baseToolControl.loadImage();

    EXPECT_EQ(questions.asked, 0) << "no unsaved changes, no question";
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
    // The rotate button and menu item are disabled until the first sketch is shown, so a user
    // turns the picture only after that.
    ASSERT_TRUE(waitUntil([&] { return w.u.progress->isHidden(); }));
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
    LoadedWindow w;
    OpenPanelAnswer panel({}, w.u.progress);
    w.menu.sketchModel.setImagepath("/kept.jpg");
    w.menu.baseToolControl.loadImage();
    EXPECT_TRUE(panel.spinnerShownWhileOpen);
    EXPECT_TRUE(w.u.progress->isHidden());
    EXPECT_EQ(w.menu.sketchModel.imagepath(), "/kept.jpg");
}

TEST(WindowController, FileWithoutAPictureLeavesTheAreaReadyForAnotherPhoto) {
    QTemporaryDir dir;
    QFile junk(dir.filePath("broken.jpg"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    LoadedWindow w;
    OpenPanelAnswer panel({junk.fileName().toStdString()});
    w.menu.baseToolControl.loadImage();
    EXPECT_EQ(w.menu.sketchModel.originImgRef(), nullptr);
    EXPECT_EQ(w.u.tfWidth->text(), "0");
    // The spinner shown for the open panel stops, so drops and double clicks work again.
    EXPECT_TRUE(w.u.progress->isHidden());
    const QString photo = writePhoto(dir, "next.PNG", 40, 30);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(photo)});
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.u.scrollDocView, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QApplication::sendEvent(w.u.scrollDocView, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(imageWidth(w.menu.sketchModel.currentImgRef()), 40);
}

TEST(WindowController, OpeningWithUnsavedPresetChangesAsksFirst) {
    LoadedWindow w;
    w.menu.presetCtrl.isUpdatePresetImage = true;
    for (auto [answer, panels] : {std::pair{kAlertOtherReturn, 0}, {kAlertAlternateReturn, 1}, {kAlertDefaultReturn, 1}}) {
        AlertAnswers questions(answer);
        int opened = 0;
        setOpenPanelResponder([&](const OpenPanelSettings&) {
            ++opened;
            return std::vector<std::string>{};
        });
        w.menu.baseToolControl.loadImage();
        setOpenPanelResponder({});
        EXPECT_EQ(questions.asked, 1);
        EXPECT_EQ(opened, panels) << answer;
        EXPECT_TRUE(w.u.progress->isHidden());
    }
}

TEST(WindowController, ClosingAsksOnlyWithAPhoto) {
    LoadedWindow w;
    {
        AlertAnswers questions(kAlertOtherReturn);
        EXPECT_TRUE(w.menu.baseToolControl.windowShouldClose());
        EXPECT_EQ(questions.asked, 0);
    }
    w.menu.sketchModel.setOriginImgRef(PixelImage::create(4, 4, PixelLayout::Native));
    {
        AlertAnswers questions(kAlertOtherReturn);
        EXPECT_FALSE(w.menu.mainWindow()->close()) << "Cancel keeps the window open";
        EXPECT_TRUE(w.menu.mainWindow()->isVisible());
        EXPECT_EQ(questions.asked, 1);
    }
    for (auto [answer, closes] : {std::pair{kAlertAlternateReturn, true}, {kAlertDefaultReturn, false}}) {
        AlertAnswers questions(answer);
        // "Save" with no current picture writes nothing, so the window stays open.
        EXPECT_EQ(w.menu.baseToolControl.windowShouldClose(), closes);
        EXPECT_EQ(questions.asked, 1);
    }
}

TEST(WindowController, HelpAndProductPagesOpenFixedAddresses) {
    std::vector<std::string> opened;
    setOpenURLHandler([&](const std::string& a) {
        opened.push_back(a);
        return true;
    });
    LoadedWindow w;
    for (QAction* a : {w.u.actionHelp, w.u.actionVornel, w.u.actionSelvane, w.u.actionTindrel, w.u.actionMarrowen,
                       w.u.actionReview})
        a->trigger();
    setOpenURLHandler({});
    ASSERT_EQ(opened.size(), 6u);
    EXPECT_EQ(std::set<std::string>(opened.begin(), opened.end()).size(), 6u);
    for (const std::string& a : opened) EXPECT_EQ(a.rfind("https://", 0), 0u) << a;
}

TEST(WindowMainMenu, DescriptionMakesTheWindowAsTheViewsExpectIt) {
    LoadedWindow w;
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
    for (const Range r : {Range{w.u.pensizeSlide, 2, 6}, {w.u.brightnessSlide, -1, 1}, {w.u.contrastSlide, 0.25, 4},
                          {w.u.moistureSlide, 1, 40}, {w.u.colorizeSlide, 0, 1}, {w.u.alphaSlide, 0, 1},
                          {w.u.presetBrightnessSlide, -1, 1}, {w.u.presetContrastSlide, 0.25, 4}}) {
        r.slider->setFloatValue(-100);
        EXPECT_FLOAT_EQ(r.slider->floatValue(), float(r.min)) << r.slider->objectName().toStdString();
        r.slider->setFloatValue(100);
        EXPECT_FLOAT_EQ(r.slider->floatValue(), float(r.max)) << r.slider->objectName().toStdString();
    }
    // Whole pen sizes only.
    EXPECT_EQ(w.u.pensizeSlide->maximum() - w.u.pensizeSlide->minimum(), 4);

    EXPECT_EQ(w.u.actionOpen->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(w.u.actionSave->shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_EQ(w.u.actionQuit->shortcut(), QKeySequence("Ctrl+Q"));
    EXPECT_EQ(w.u.actionZoomIn->shortcut(), QKeySequence("Ctrl++"));
    EXPECT_EQ(w.u.actionZoomOut->shortcut(), QKeySequence("Ctrl+-"));
    EXPECT_EQ(w.u.actionFit->shortcut(), QKeySequence("Ctrl+0"));
}

TEST(WindowMainMenu, ModeButtonsSwitchAndEnginesDisableTheSixMenuItems) {
    LoadedWindow w;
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
    LoadedWindow w;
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
