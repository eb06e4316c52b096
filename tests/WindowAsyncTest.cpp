// The window never waits for a photo being read or a picture being saved: both run on threads
// of their own while the event loop goes on. A newer open takes the place of one being read, a
// photo read while a render of the open one runs is opened once the render ends, the preset's
// first picture comes from its worker, and quitting during a read or a save is safe (a save is
// written first).
#include "Control/BaseToolControl.h"
#include "platform/appkit/Alert.h"
#include "platform/appkit/FloatSlider.h"
#include "platform/appkit/SavePanel.h"
#include "platform/appkit/Spinner.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Resources.h"
#include "ui_MainMenu.h"
#include "views/MainMenu.h"

#include "TestSupport.h"
#include "support/Files.h"
#include "support/Flows.h"
#include "support/Widgets.h"

#include <QFileInfo>
#include <QImage>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Another thread holds the classic engine's renders until released, or until a deadline has
// passed: a main thread that waited for them (as a save on the main thread did) is let go in
// the end, and its test fails instead of hanging.
class RendersHeldElsewhere {
public:
    explicit RendersHeldElsewhere(const IMEffectController& engine, int deadlineMs = 5000)
        : thread_([this, &engine, deadlineMs] {
              const auto renders = engine.holdRenders();
              std::unique_lock<std::mutex> lock(m_);
              held_ = true;
              cv_.notify_all();
              cv_.wait_for(lock, std::chrono::milliseconds(deadlineMs), [this] { return released_; });
          }) {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [this] { return held_; });
    }
    ~RendersHeldElsewhere() {
        release();
        thread_.join();
    }
    void release() {
        std::lock_guard<std::mutex> lock(m_);
        released_ = true;
        cv_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool held_ = false, released_ = false;
    std::thread thread_;
};

void nudge(FloatSlider* s) { s->setValue(s->value() > s->minimum() ? s->minimum() : s->maximum()); }

// The window, shown, with the built-in backgrounds and textures listed and handed over, so that
// no browser's choice starts a render of its own once a photo is open.
struct Window {
    std::unique_ptr<MainMenu> menu = std::make_unique<MainMenu>();
    Ui::MainWindow& u = menu->ui();
    BaseToolControl& control = menu->baseToolControl;

    Window() {
        setResourcePath(DRAWLIGHT_SOURCE_RESOURCES);
        menu->mainWindow()->show();
        EXPECT_TRUE(detachedThreadsDone(60000));
    }
    bool idle() const {
        return !u.sketchView->isBusy() && !menu->effectCtl.workerIsRunning() && !menu->presetCtrl.workerIsRunning();
    }
    void open(const std::string& path) {
        menu->sketchModel.setImagepath(path);
        control.loadImageSuccess();
    }
    // A 300 x 200 photo opened for a save, PNG chosen in the save panel's accessory.
    bool openForSaving(const QTemporaryDir& dir) {
        const std::string photo = writePhoto(dir, "photo.png", 300, 200);
        open(photo);
        u.popFormat->setCurrentIndex(2);
        emit u.popFormat->activated(2);
        return opened(photo, 300);
    }
    // The photo is open and both its first pictures are made (the preset's half a second on).
    bool opened(const std::string& path, int width) {
        const auto settled = [&] { return idle() && menu->presetCtrl.pictures().presetImgRef; };
        return photoSettled(control) && waitUntil(settled, 60000) && menu->sketchModel.imagepath() == path &&
               imageWidth(menu->sketchModel.originImgRef()) == width;
    }
};

} // namespace

// The photo is read and fitted on a thread of its own: the load returns with nothing of it in
// the model yet and the spinner turning; the steps after a load follow once it has been read.
TEST(WindowAsync, OpenReturnsAtOnceAndTheStepsFollowTheRead) {
    QTemporaryDir dir;
    const std::string photo = writePhoto(dir, "photo.png", 320, 200);
    Window w;
    w.open(photo);
    EXPECT_TRUE(w.control.isOpeningPhoto());
    EXPECT_FALSE(w.menu->sketchModel.originImgRef()) << "read on the main thread";
    EXPECT_TRUE(w.u.sketchView->isBusy());
    EXPECT_TRUE(w.u.settingView->isHidden());

    ASSERT_TRUE(w.opened(photo, 320));
    EXPECT_EQ(w.u.tfWidth->text(), "320");
    EXPECT_FALSE(w.u.settingView->isHidden());
    EXPECT_TRUE(w.u.settingView->isClassicModel());
    ASSERT_TRUE(w.menu->effectCtl.cachedImages().classicimg) << "the classic worker rendered the new photo";
    EXPECT_EQ(w.u.sketchView->image(), w.menu->sketchModel.currentImage());
}

// A photo that cannot be read is told when its read ends, not while the load is asked for,
// and the photo that was open stays.
TEST(WindowAsync, UnreadablePhotoIsToldWhenItsReadEnds) {
    QTemporaryDir dir;
    const std::string photo = writePhoto(dir, "photo.png", 120, 80);
    const QString junk = dir.filePath("junk.jpg");
    ASSERT_TRUE(writeBytes(junk, "no picture here"));
    Window w;
    w.open(photo);
    ASSERT_TRUE(w.opened(photo, 120));
    AnsweredAlerts alerts;
    w.open(junk.toStdString());
    EXPECT_TRUE(alerts.shown.empty());
    ASSERT_TRUE(photoSettled(w.control));
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].messageText, "The photo could not be opened.");
    EXPECT_EQ(w.menu->sketchModel.imagepath(), photo);
    EXPECT_EQ(imageWidth(w.menu->sketchModel.originImgRef()), 120);
    EXPECT_TRUE(waitUntil([&] { return w.idle(); }, 60000));
}

// A photo dropped while another is read is taken, and the first one is never opened, whichever
// read ends first.
TEST(WindowAsync, DropWhileAPhotoIsReadTakesItsPlace) {
    QTemporaryDir dir;
    const std::string large = writePhoto(dir, "large.png", 3000, 2000);
    const std::string small = writePhoto(dir, "small.png", 90, 60, 4);
    Window w;
    w.open(large);
    ASSERT_TRUE(w.u.sketchView->isBusy());
    const DropAnswer dropped = dropOn(w.u.scrollDocView, fileDrag({small}).get());
    EXPECT_TRUE(dropped.entered);
    EXPECT_TRUE(dropped.dropped);
    ASSERT_TRUE(w.opened(small, 90));
    // Whatever the first read hands back once it ends is dropped.
    ASSERT_TRUE(waitUntil([&] { return !w.control.isReadingPhotos(); }, 60000));
    ASSERT_TRUE(runPostedEvents(60000));
    ASSERT_TRUE(waitUntil([&] { return w.idle(); }, 60000));
    EXPECT_EQ(w.menu->sketchModel.imagepath(), small);
    EXPECT_EQ(imageWidth(w.menu->sketchModel.originImgRef()), 90);
    EXPECT_EQ(imageWidth(w.menu->effectCtl.cachedImages().classicimg), 90);
}

// A photo read while the classic worker renders the open one is opened once that render has
// ended, and then rendered: the worker does not take the new photo for no change.
TEST(WindowAsync, PhotoReadDuringARenderOpensAfterItAndIsRendered) {
    QTemporaryDir dir;
    const std::string first = writePhoto(dir, "first.png", 120, 80);
    const std::string second = writePhoto(dir, "second.png", 100, 70, 2);
    Window w;
    w.open(first);
    ASSERT_TRUE(w.opened(first, 120));
    {
        RendersHeldElsewhere held(w.menu->effectCtl);
        nudge(w.u.pensizeSlide); // the worker waits in its pass
        ASSERT_TRUE(w.menu->effectCtl.workerIsRunning());
        w.open(second);
        ASSERT_TRUE(waitUntil([&] { return !w.control.isReadingPhotos(); }, 60000));
        ASSERT_TRUE(runPostedEvents(60000));
        EXPECT_TRUE(w.control.isOpeningPhoto()) << "read, and waiting for the render";
        EXPECT_EQ(w.menu->sketchModel.imagepath(), first);
    }
    ASSERT_TRUE(w.opened(second, 100));
    const ImageRef sketch = w.menu->effectCtl.cachedImages().classicimg;
    ASSERT_TRUE(sketch);
    EXPECT_EQ(sketch->width(), 100);
}

// The preset's first picture after an open is made by its worker, not on the main thread.
TEST(WindowAsync, PresetFirstPictureComesFromItsWorker) {
    QTemporaryDir dir;
    const std::string photo = writePhoto(dir, "photo.png", 160, 120);
    Window w;
    int refreshes = 0;
    NotificationCenter::defaultCenter().addObserver(&refreshes, "refreshView", &w.menu->presetCtrl,
                                                    [&](const Notification&) { ++refreshes; });
    const ObserverToken observing(&refreshes);
    w.open(photo);
    ASSERT_TRUE(waitUntil([&] { return w.menu->presetCtrl.pictures().presetImgRef && w.idle(); }, 60000));
    EXPECT_GE(refreshes, 1);
}

// A save renders and writes on a thread of its own: while it waits for the engine, the event
// loop runs, the spinner turns, the controls are off and nothing is written yet; afterwards the
// file is there and the controls are back.
TEST(WindowAsync, SaveLeavesTheEventLoopRunningWithTheControlsOff) {
    QTemporaryDir dir;
    const QString target = dir.filePath("saved.png");
    Window w;
    ASSERT_TRUE(w.openForSaving(dir));

    AnsweredSavePanels panel([&](SavePanel&) { return target.toStdString(); });
    auto held = std::make_unique<RendersHeldElsewhere>(w.menu->effectCtl);
    bool ticked = false, writtenBeforeTick = true;
    // Queued before the save: it runs only when the main thread is back in its event loop.
    QTimer::singleShot(0, [&] {
        ticked = true;
        writtenBeforeTick = QFileInfo::exists(target);
        held->release();
    });
    int written = -1;
    w.control.saveToDisk([&](bool ok) { written = ok; });
    EXPECT_TRUE(w.u.sketchView->isBusy());
    EXPECT_FALSE(w.u.save->isEnabled());
    EXPECT_FALSE(w.u.load->isEnabled());
    EXPECT_FALSE(w.u.actionOpen->isEnabled());
    EXPECT_FALSE(w.u.actionSave->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return written >= 0; }, 60000));
    EXPECT_TRUE(ticked);
    EXPECT_FALSE(writtenBeforeTick) << "the save ran on the main thread";
    EXPECT_EQ(written, 1);
    EXPECT_EQ(QImage(target).size(), QSize(300, 200));
    EXPECT_FALSE(w.u.sketchView->isBusy());
    EXPECT_TRUE(w.u.save->isEnabled());
    EXPECT_TRUE(w.u.actionOpen->isEnabled());
}

// Closing the window during a save waits for it, then asks as usual.
TEST(WindowAsync, CloseDuringASaveAsksOnceItIsWritten) {
    QTemporaryDir dir;
    const QString target = dir.filePath("saved.png");
    Window w;
    ASSERT_TRUE(w.openForSaving(dir));
    AnsweredSavePanels panel([&](SavePanel&) { return target.toStdString(); });
    std::vector<bool> fileThereWhenAsked;
    AnsweredAlerts questions(std::function<int(const Alert&)>([&](const Alert&) {
        fileThereWhenAsked.push_back(QFileInfo::exists(target));
        return kAlertAlternateReturn; // Don't Save
    }));
    {
        RendersHeldElsewhere held(w.menu->effectCtl);
        w.control.saveToDisk();
        ASSERT_TRUE(w.control.isSaving());
        EXPECT_FALSE(w.menu->mainWindow()->close());
        EXPECT_TRUE(questions.shown.empty()) << "nothing asked while the file is written";
    }
    ASSERT_TRUE(waitUntil([&] { return !w.menu->mainWindow()->isVisible(); }, 60000));
    EXPECT_EQ(fileThereWhenAsked, std::vector<bool>{true});
}

// The application ending during a save (its interface going) waits for the file to be written.
TEST(WindowAsync, InterfaceGoingDuringASaveWaitsForTheFile) {
    QTemporaryDir dir;
    const QString target = dir.filePath("saved.png");
    Window w;
    ASSERT_TRUE(w.openForSaving(dir));
    AnsweredSavePanels panel([&](SavePanel&) { return target.toStdString(); });
    {
        // Let go of a while after the interface has begun to go.
        RendersHeldElsewhere held(w.menu->effectCtl, 300);
        w.control.saveToDisk();
        ASSERT_TRUE(w.control.isSaving());
        w.menu.reset();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(QImage(target).size(), QSize(300, 200));
}

// The interface going while photos are read, one of them in another's place, is safe: nothing
// they hand back afterwards is taken.
TEST(WindowAsync, InterfaceGoingWhilePhotosAreReadIsSafe) {
    QTemporaryDir dir;
    const std::string large = writePhoto(dir, "large.png", 3000, 2000);
    const std::string other = writePhoto(dir, "other.png", 2000, 1500, 1);
    for (const int photos : {1, 2}) {
        Window w;
        w.open(large);
        if (photos == 2) w.open(other);
        w.menu.reset();
        ASSERT_TRUE(runPostedEvents(60000));
    }
}
