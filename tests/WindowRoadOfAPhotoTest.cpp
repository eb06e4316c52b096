// The road of one photo through the whole window, offscreen: a dropped JPEG is loaded, the
// classic worker renders, the sketch is shown and the controls come back; the preset picture
// made half a second after the load shows on the switch; turns, flips, zoom and fit act on the
// shown picture; closing asks first.
#include "Control/BaseToolControl.h"
#include "Model/SketchImageModel.h"
#include "Model/Utilities.h"
#include "platform/appkit/Alert.h"
#include "platform/appkit/FloatSlider.h"
#include "platform/appkit/Frames.h"
#include "platform/appkit/OpenPanel.h"
#include "platform/appkit/SavePanel.h"
#include "platform/appkit/Spinner.h"
#include "platform/foundation/Resources.h"
#include "ui_MainMenu.h"
#include "views/MainMenu.h"

#include "PictureFileFixtures.h"
#include "TestSupport.h"
#include "support/Files.h"
#include "support/Flows.h"
#include "support/MainWindow.h"
#include "support/Widgets.h"

#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A small landscape with hard edges, so the sketch has strokes to draw.
QString writeLandscape(const QTemporaryDir& dir) {
    QImage img(640, 480, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(img.rect(), QColor(150, 190, 235));
    p.fillRect(0, 300, 640, 180, QColor(70, 110, 50));
    p.fillRect(250, 200, 140, 140, QColor(190, 60, 40));
    p.end();
    return savePicture(img, dir.filePath("landscape.jpg"), "JPEG", 92);
}

struct Window : ShownWindow {
    Window() {
        // The built-in backgrounds and textures are listed before the user drops a photo.
        waitUntil([&] {
            return !menu.classicBgBrowserCtl._images.empty() && !menu.maskBrowserCtl._images.empty() &&
                   !menu.presetBgBrowserCtl._images.empty();
        });
    }
    bool idle() const { return u.progress->isHidden() && u.load->isEnabled() && u.actionOpen->isEnabled(); }
    // Waits for the half-second timers of a quarter turn: both engines' last pictures are
    // `width` pixels wide.
    bool cachesTurnedTo(int width) {
        return waitUntil([&] {
            const ImageRef classic = menu.effectCtl.cachedImages().classicimg;
            const ImageRef preset = menu.presetCtrl.pictures().presetImgRef;
            return classic && preset && classic->width() == width && preset->width() == width;
        }, 30000);
    }
    void drop(const QString& path) {
        const DropAnswer answer = dropOn(u.scrollDocView, fileDrag({path.toStdString()}).get());
        ASSERT_TRUE(answer.entered);
        ASSERT_TRUE(answer.dropped);
    }
};

ImageRef shown(const Window& w) { return createCGImageFromNSImage(w.u.sketchView->image()); }

// Mean grey of a picture, to tell the sketch (mostly white paper) from the photo.
double meanGrey(const ImageRef& img) {
    double sum = 0;
    for (int y = 0; y < img->height(); y += 4)
        for (int x = 0; x < img->width(); x += 4) {
            const Pixel p = img->pixelAt(x, y);
            sum += (p.r + p.g + p.b) / 3.0;
        }
    return sum / ((img->height() + 3) / 4 * ((img->width() + 3) / 4));
}

} // namespace

TEST(WindowRoadOfAPhoto, DropRenderSwitchTurnFlipZoomAndClose) {
    setResourcePath(DRAWLIGHT_SOURCE_RESOURCES);
    QTemporaryDir dir;
    Window w;
    w.drop(writeLandscape(dir));

    // Loading reads the photo, then shows it and starts the classic worker, with the controls off.
    ASSERT_TRUE(photoSettled(w.menu.baseToolControl));
    ASSERT_TRUE(w.menu.sketchModel.originImgRef());
    EXPECT_FALSE(w.u.settingView->isHidden());
    EXPECT_TRUE(w.u.settingView->isClassicModel());

    // The worker's refresh shows the sketch; its finish brings the controls back.
    ASSERT_TRUE(waitUntil([&] { return w.idle() && w.menu.effectCtl.cachedImages().classicimg; }, 30000));
    const ImageRef sketch = shown(w);
    ASSERT_TRUE(sketch);
    EXPECT_EQ(sketch->width(), 640);
    EXPECT_GT(meanGrey(sketch), meanGrey(w.menu.sketchModel.originImgRef()) + 40) << "sketch is mostly paper";
    EXPECT_TRUE(w.u.save->isEnabled());
    EXPECT_TRUE(w.u.classicBtn->isEnabled());

    // The preset picture is made half a second after the load, while the classic effect shows,
    // and the switch to the preset effect shows it.
    ASSERT_TRUE(waitUntil([&] { return w.idle() && w.menu.presetCtrl.pictures().presetImgRef; }, 30000));
    EXPECT_EQ(shown(w)->pixelAt(320, 240), sketch->pixelAt(320, 240)) << "the classic effect stays on view";
    w.u.presetBtn->click();
    EXPECT_FALSE(w.u.settingView->isClassicModel());
    ASSERT_TRUE(waitUntil([&] { return w.idle(); }));
    EXPECT_EQ(shown(w)->pixelAt(320, 240), w.menu.presetCtrl.pictures().presetImgRef->pixelAt(320, 240));
    w.u.classicBtn->click();
    EXPECT_EQ(shown(w)->pixelAt(100, 100), w.menu.effectCtl.cachedImages().classicimg->pixelAt(100, 100));

    // A slider moved renders again with the new value.
    w.u.brightnessSlide->setDoubleValue(-0.6);
    w.menu.effectCtl.slideBrightness(w.menu.effectCtl.brightnessSlide);
    ASSERT_TRUE(waitUntil([&] { return w.idle(); }, 30000));
    EXPECT_LT(meanGrey(shown(w)), meanGrey(sketch) - 60);

    // A quarter turn turns the shown picture at once and the engines' caches half a second later.
    const Rect before = frame(w.u.sketchView);
    w.u.rotation->click();
    EXPECT_EQ(shown(w)->width(), 480);
    EXPECT_EQ(frame(w.u.sketchView).width, before.height);
    EXPECT_EQ(w.menu.sketchModel.rotationTimes(), 1);
    ASSERT_TRUE(w.cachesTurnedTo(480));
    w.u.presetBtn->click();
    w.u.classicBtn->click();
    EXPECT_EQ(shown(w)->width(), 480) << "the last classic picture, turned like the photo";

    // Flips mirror the shown picture only.
    const Pixel topLeft = shown(w)->pixelAt(0, 0);
    const Pixel bottomLeft = shown(w)->pixelAt(0, shown(w)->height() - 1);
    w.menu.baseToolControl.flipVertical();
    EXPECT_EQ(shown(w)->pixelAt(0, 0), bottomLeft);
    w.menu.baseToolControl.flipVertical();
    EXPECT_EQ(shown(w)->pixelAt(0, 0), topLeft);

    // Zoom and fit act on the picture view's frame.
    w.u.fittoscreen->click();
    const Rect fitted = frame(w.u.sketchView);
    w.u.zoomin->click();
    EXPECT_NEAR(frame(w.u.sketchView).width, fitted.width * 1.2, 1e-6);
    w.u.fittoscreen->click();
    EXPECT_NEAR(frame(w.u.sketchView).width, fitted.width, 1.0);

    // Closing with a photo asks; Cancel keeps the window.
    AnsweredAlerts questions(kAlertOtherReturn);
    EXPECT_FALSE(w.menu.mainWindow()->close());
    EXPECT_EQ(questions.shown.size(), 1u);
    EXPECT_TRUE(w.menu.mainWindow()->isVisible());
}

TEST(WindowRoadOfAPhoto, APhotoThatCannotBeReadIsToldAndTheOpenOneStays) {
    setResourcePath(DRAWLIGHT_SOURCE_RESOURCES);
    QTemporaryDir dir;
    Window w;
    const QString good = writeLandscape(dir);
    w.drop(good);
    // The sketch and the preset picture made half a second after the load.
    ASSERT_TRUE(waitUntil([&] {
        return w.idle() && w.menu.effectCtl.cachedImages().classicimg && w.menu.presetCtrl.pictures().presetImgRef;
    }, 30000));
    // An unsaved change and a quarter turn.
    w.u.brightnessSlide->setDoubleValue(-0.3);
    w.menu.effectCtl.slideBrightness(w.menu.effectCtl.brightnessSlide);
    ASSERT_TRUE(waitUntil([&] { return w.idle(); }, 30000));
    w.u.rotation->click();
    ASSERT_TRUE(w.cachesTurnedTo(480));
    SketchImageModel& model = w.menu.sketchModel;
    const DisplayImageRef shownBefore = w.u.sketchView->image();
    const ImageRef sketch = shown(w);
    const ImageRef current = model.currentImgRef();
    ASSERT_TRUE(sketch);
    ASSERT_EQ(sketch->width(), 480);
    const QString widthField = w.u.tfWidth->text();

    const QString text = dir.filePath("notes.jpg");
    ASSERT_TRUE(writeBytes(text, "this is not a photo"));
    const QByteArray bytes = fileBytes(good);
    ASSERT_FALSE(bytes.isEmpty());
    const QString cut = dir.filePath("cut.jpg");
    ASSERT_TRUE(writeBytes(cut, bytes.left(bytes.size() / 2)));
    Fifos fifos;
    const QString pipe = QString::fromStdString(fifos.make(dir.filePath("pipe.jpg").toStdString()));

    std::vector<Alert> told;
    int saveQuestions = 0;
    const AnsweredAlerts alerts(std::function<int(const Alert&)>([&](const Alert& a) {
        if (a.messageText == "Would you like to save the changes made to the image?") {
            ++saveQuestions;
            return kAlertAlternateReturn; // Don't Save
        }
        told.push_back(a);
        return kAlertDefaultReturn;
    }));
    const struct {
        QString path;
        bool dropped; // else chosen in the open panel
        std::string reason;
    } cases[] = {
        {text, true, "is not a picture file this application can read."},
        {cut, false, "is incomplete or damaged."},
        {pipe, true, "is not a picture file this application can read."},
        {dir.filePath("gone.jpg"), false, "cannot be opened."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        told.clear();
        if (c.dropped) {
            w.drop(c.path);
        } else {
            const AnsweredOpenPanels panel({c.path.toStdString()});
            w.menu.baseToolControl.loadImage();
        }
        // Told once the photo has been read.
        ASSERT_TRUE(photoSettled(w.menu.baseToolControl));
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].messageText, "The photo could not be opened.");
        EXPECT_EQ(told[0].informativeText, "\"" + c.path.toStdString() + "\" " + c.reason);
        EXPECT_EQ(model.imagepath(), good.toStdString());
        EXPECT_EQ(model.currentImgRef(), current);
        EXPECT_EQ(model.rotationTimes(), 1);
        EXPECT_EQ(w.u.sketchView->image(), shownBefore);
        EXPECT_EQ(w.u.tfWidth->text(), widthField);
        EXPECT_TRUE(w.idle()) << "no render started, the spinner stopped";
    }
    EXPECT_EQ(saveQuestions, 2) << "each open asked about the unsaved changes";

    // The engines kept their last pictures: switching back and forth shows the sketch again.
    w.u.presetBtn->click();
    w.u.classicBtn->click();
    for (const auto& [x, y] : {std::pair{100, 100}, {240, 320}, {400, 600}})
        EXPECT_EQ(shown(w)->pixelAt(x, y), sketch->pixelAt(x, y)) << x << "," << y;

    // The unsaved changes are still there: another open asks again.
    {
        const AnsweredOpenPanels cancelled;
        w.menu.baseToolControl.loadImage();
    }
    EXPECT_EQ(saveQuestions, 3);

    // And Save writes the open photo, turned.
    told.clear();
    const QString out = dir.filePath("saved");
    {
        const AnsweredSavePanels panel([&](SavePanel&) { return out.toStdString(); });
        EXPECT_TRUE(saveAndWait(w.menu.baseToolControl));
    }
    EXPECT_TRUE(told.empty()) << told.front().informativeText;
    EXPECT_EQ(QImage(out + ".jpg").size(), QSize(480, 640));
}

// Both effects switch the same controls off. A preset render that ends while a classic one is
// still held in its pass must leave them off (and the spinner turning) until the classic one
// has ended too.
TEST(WindowRoadOfAPhoto, ControlsStayOffUntilNeitherEffectRenders) {
    setResourcePath(DRAWLIGHT_SOURCE_RESOURCES);
    QTemporaryDir dir;
    Window w;
    w.drop(writeLandscape(dir));
    auto bothIdle = [&] {
        return w.idle() && !w.menu.effectCtl.workerIsRunning() && !w.menu.presetCtrl.workerIsRunning();
    };
    ASSERT_TRUE(waitUntil(bothIdle, 30000));
    auto nudge = [](FloatSlider* s) { s->setValue(s->value() > s->minimum() ? s->minimum() : s->maximum()); };

    {
        const auto holdTheSketch = w.menu.effectCtl.holdRenders();
        nudge(w.u.pensizeSlide); // the classic worker waits in its pass
        nudge(w.u.alphaSlide);   // the preset worker renders and finishes
        ASSERT_TRUE(waitUntil([&] { return !w.menu.presetCtrl.workerIsRunning(); }, 30000));
        QCoreApplication::processEvents(); // its finish reaction
        EXPECT_FALSE(w.u.progress->isHidden());
        EXPECT_FALSE(w.u.load->isEnabled());
        EXPECT_FALSE(w.u.actionOpen->isEnabled());
    }
    ASSERT_TRUE(waitUntil(bothIdle, 30000)) << "the classic finish brings the controls back";
}
