/*
 * Opens photos on reader threads and takes them into the model on the main thread, then sizes,
 * turns and flips the picture view and answers the window's close and resize events. Each load
 * raises readGeneration_ so only the newest read is taken. photoRead parks the photo in
 * pendingPhoto_, and openWhenIdle retries every 5 ms until no engine worker runs and no save is
 * being written; only then does openPhoto run the steps that follow a new photo. busyBegin and
 * busyEnd count work in a busy state that may be shared with the engines, so the controls come
 * back only when that count reaches zero. Every reader's callback holds alive_, which stop clears
 * so that later results are dropped.
 */
#include "Control/BaseToolControl.h"

#include "Control/IMEffectController.h"
#include "Control/PresetControl.h"
#include "Model/SketchImageModel.h"
#include "Model/Utilities.h"
#include "platform/appkit/Alert.h"
#include "platform/appkit/OpenPanel.h"
#include "platform/appkit/Workspace.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/WorkerThread.h"
#include "platform/imageio/ImageIO.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace {

const char* const kHelpAddress = "https://drawlight.example.org/help";
const char* const kVornelAddress = "https://drawlight.example.org/products/vornel";
const char* const kSelvaneAddress = "https://drawlight.example.org/products/selvane";
const char* const kTindrelAddress = "https://drawlight.example.org/products/tindrel";
const char* const kMarrowenAddress = "https://drawlight.example.org/products/marrowen";

using SizeField = SaveAccessory::SizeField;

} // namespace

// A step is refused only when both new sides pass the bound. Zooming in on 9000×3000 gives
// 10800×3600; only the width exceeds 10000, so the step is taken. Zooming out on 55×40 gives about
// 45.8×33.3; both sides are below 50, so it is refused.
bool zoomedSize(Size size, bool zoomingIn, Size& result) {
    const double factor = zoomingIn ? BaseToolControl::kZoomInFactor : BaseToolControl::kZoomOutFactor;
    const Size next{size.width * factor, size.height * factor};
    if (zoomingIn && next.width > 10000 && next.height > 10000) return false;
    if (!zoomingIn && next.width < 50 && next.height < 50) return false;
    result = next;
    return true;
}

BaseToolControl::BaseToolControl() = default;

// The threads are joined here, while the members their callbacks touch still exist.
BaseToolControl::~BaseToolControl() { stop(); }

void BaseToolControl::setWindow(QWidget* window) {
    // The filter follows the window, so a replaced window's close no longer reaches
    // windowShouldClose.
    if (window_) window_->removeEventFilter(this);
    window_ = window;
    if (window_) window_->installEventFilter(this);
}

bool BaseToolControl::eventFilter(QObject* watched, QEvent* e) {
    if (watched != window_) return false;
    // Ignoring the event and returning true keeps the window open when the save question or a
    // running save says so.
    if (e->type() == QEvent::Close) {
        if (!windowShouldClose()) {
            e->ignore();
            return true;
        }
    } else if (e->type() == QEvent::Resize) {
        // After the window has laid out its content for the new size.
        QMetaObject::invokeMethod(this, [this] { windowDidResize(); }, Qt::QueuedConnection);
    }
    return false;
}

void BaseToolControl::stop() {
    *alive_ = false;
    // alive_ is cleared before joining, so a result posted while a thread ends finds the flag
    // false and is dropped.
    if (saveThread_) saveThread_->join();
    for (const std::unique_ptr<WorkerThread>& reader : readers_) reader->join();
    readers_.clear();
}

int BaseToolControl::askToSave() {
    Alert alert;
    alert.messageText = "Would you like to save the changes made to the image?";
    alert.informativeText = "Your changes will be lost if you don't save them.";
    alert.defaultButton = "Save";
    alert.alternateButton = "Don't Save";
    alert.otherButton = "Cancel";
    // runAlert's answer is compared with kAlertDefaultReturn and kAlertOtherReturn by the callers.
    return runAlert(alert);
}

// ---- Busy state ---------------------------------------------------------------------------------

void BaseToolControl::busyBegin(bool controlsOff) {
    // A photo load passes false, so its open button stays usable while the read runs.
    if (controlsOff) {
        if (baseToolView) baseToolView->setButtonsUnable();
        if (browseView) browseView->setButtonsUnable();
        if (menuCtl) menuCtl->setItemUnabled();
    }
    showPanelSpinner();
    ++busy_->unfinished;
}

void BaseToolControl::busyEnd() {
    // With a render and a save counted (2), the save's end leaves 1, and everything stays switched
    // off until the render ends too.
    if (--busy_->unfinished > 0) return; // a render or other work still runs: stay busy
    if (browseView) browseView->setButtonsEnable();
    if (sketchView) sketchView->setStopProgress();
    if (baseToolView) baseToolView->setButtonsEnable();
    if (menuCtl) menuCtl->setItemEnabled();
}

void BaseToolControl::showPanelSpinner() {
    if (!sketchView) return;
    sketchView->setProgressFrame();
    sketchView->setStartProgress();
}

void BaseToolControl::stopPanelSpinner() {
    // The spinner stays while any counted work runs, for example a photo still being read.
    if (!sketchView || busy_->unfinished > 0) return;
    sketchView->setStopProgress();
    sketchView->setProgressFrame();
}

// ---- Open ---------------------------------------------------------------------------------------

void BaseToolControl::loadImage() {
    // The preset engine is asked only when the classic one has nothing unsaved.
    const bool unsaved = (IMEffectCtrl && IMEffectCtrl->isUpdateSketchImage) ||
                         (presetCtrl && presetCtrl->isUpdatePresetImage);
    if (unsaved) {
        const int answer = askToSave();
        // Cancel abandons the open; "Don't Save" falls through to the panel.
        if (answer == kAlertOtherReturn) return;
        if (answer == kAlertDefaultReturn) {
            // The open panel follows once the save has ended, whether it wrote a file or not.
            saveToDisk([this](bool) { chooseAndOpenPhoto(); });
            return;
        }
    }
    chooseAndOpenPhoto();
}

void BaseToolControl::chooseAndOpenPhoto() {
    // The spinner turns during the modal panel but is not counted, so a cancelled panel can stop
    // it.
    showPanelSpinner();
    OpenPanelSettings settings;
    settings.directory = documentsFolder();
    settings.fileTypes = readableExtensions();
    settings.canChooseFiles = true;
    settings.canChooseDirectories = false;
    settings.allowsMultipleSelection = false;
    const std::vector<std::string> chosen = runOpenPanel(settings);
    if (chosen.empty()) {
        stopPanelSpinner();
        return;
    }
    // The chosen path goes into the model first, because loadImageSuccess reads it back from
    // there.
    if (sketchModel_) sketchModel_->setImagepath(chosen.front());
    loadImageSuccess();
}

// True only when the read is the one counted piece of work: a read plus a render makes the count
// 2, so the answer is false.
bool BaseToolControl::acceptsPhotoWhileBusy() const { return reading_ && busy_->unfinished == 1; }

void BaseToolControl::loadImageSuccess() {
    if (!sketchModel_) {
        // Without a model, the view steps still run, with no photo to take in.
        openPhoto(nullptr);
        stopPanelSpinner();
        return;
    }
    // The photo is read away from the main thread: a large one takes seconds.
    const std::string path = sketchModel_->imagepath();
    sketchModel_->keepOpenPhoto();
    // With loads 1 and 2 issued, a late result from read 1 reaches photoRead with 1 ≠ 2 and is
    // dropped.
    const int generation = ++readGeneration_;
    // A photo from an older read that is still waiting for idle must not be opened over the newer
    // request.
    pendingPhoto_.reset(); // one read before this waits no longer
    // The busy count is raised once per run of overlapping reads, matching the single busyEnd in
    // endReading.
    if (!reading_) {
        reading_ = true;
        busyBegin(false); // the open button stays: another photo may take this one's place
    }
    // Threads whose reads ended before this load have left by now: joining them waits for
    // nothing. (One that has only just handed its photo over may still be on its way out.)
    reapReaders();
    const double scale = screenScaleFactor();
    auto reader = std::make_unique<WorkerThread>();
    // The reader holds its own copy of alive_, so the flag outlives the controller; this is
    // touched only while the flag is true.
    reader->start([this, alive = alive_, path, scale, generation] {
        ImageReadStatus why;
        std::shared_ptr<const ReadPhoto> photo = SketchImageModel::readPhoto(path, scale, &why);
        runOnMainThread([this, alive, path, generation, photo = std::move(photo), why] {
            if (*alive) photoRead(generation, path, photo, why);
        });
    });
    readers_.push_back(std::move(reader));
}

bool BaseToolControl::isReadingPhotos() const {
    return std::any_of(readers_.begin(), readers_.end(),
                       [](const std::unique_ptr<WorkerThread>& reader) { return !reader->isFinished(); });
}

void BaseToolControl::reapReaders() {
    std::erase_if(readers_, [](const std::unique_ptr<WorkerThread>& reader) { return reader->isFinished(); });
}

void BaseToolControl::photoRead(int generation, const std::string& path, std::shared_ptr<const ReadPhoto> photo,
                                const ImageReadStatus& why) {
    if (generation != readGeneration_) return; // a later load took its place
    // A failed newest read ends the reading, and the photo already open stays.
    if (!photo) {
        endReading();
        reportUnreadablePhoto(path, why);
        return;
    }
    pendingPhoto_ = std::move(photo);
    openWhenIdle();
}

void BaseToolControl::openWhenIdle() {
    // Nothing waits: the photo has been opened already, or a newer load dropped it.
    if (!pendingPhoto_) return;
    // A render or a save of the open photo ends first: a worker that began with the old photo
    // would otherwise take the new one for no change, and a save would mix the two.
    const bool rendering = (IMEffectCtrl && IMEffectCtrl->workerIsRunning()) ||
                           (presetCtrl && presetCtrl->workerIsRunning());
    if (rendering || saving_) {
        // The flag keeps repeated calls from stacking timers; one retry chain runs at a time.
        if (!openRetryScheduled_) {
            openRetryScheduled_ = true;
            scheduleOnce(0.005, this, [this] {
                openRetryScheduled_ = false;
                openWhenIdle();
            });
        }
        return;
    }
    const std::shared_ptr<const ReadPhoto> photo = std::move(pendingPhoto_);
    pendingPhoto_.reset();
    openPhoto(photo.get());
    // The read counts as finished only after the photo is open, so the controls return with the
    // new picture in place.
    endReading();
}

void BaseToolControl::endReading() {
    // The guard makes a second call harmless, so busyEnd runs once for each busyBegin in
    // loadImageSuccess.
    if (!reading_) return;
    reading_ = false;
    busyEnd();
}

void BaseToolControl::openPhoto(const ReadPhoto* photo) {
    if (baseToolView) baseToolView->setBaseToolViewFrame();
    if (scrollDocView) scrollDocView->setScrollDocumentViewFrame();
    if (sketchModel_ && photo) sketchModel_->openPhoto(*photo);
    const ImageRef current = sketchModel_ ? sketchModel_->currentImgRef() : nullptr;
    setImageWidth(::imageWidth(current));
    setImageHeight(::imageHeight(current));
    if (qualityview) qualityview->enableSizeFields();
    fitScreen();
    fitScreen();
    // The engines' cached pictures of the old photo go before their workers start, so the new
    // render begins from the new photo.
    if (IMEffectCtrl) IMEffectCtrl->deallocSketchImageRef();
    if (presetCtrl) presetCtrl->deallocPresetImageRef();
    if (sketchView) sketchView->setImageView();
    if (IMEffectCtrl) IMEffectCtrl->startThread();
    // The preset effect's first picture, made by its worker while the classic effect is shown.
    if (PresetControl* preset = presetCtrl) scheduleOnce(0.5, this, [preset] { preset->startThread(); });
    if (browseView) {
        browseView->setBrowserViewFrame();
        browseView->setHidden(false);
    }
    // The classic effect is chosen and shown after each new photo.
    chooseClassicModel();
}

void BaseToolControl::reportUnreadablePhoto(const std::string& path, const ImageReadStatus& why) {
    std::string reason = imageReadFailureText(path, why);
    // An empty failure text leaves the picture's size as the reason, taken from why.width and
    // why.height.
    if (reason.empty())
        reason = "The picture in \"" + path + "\" is too thin to work on (" + std::to_string(why.width) +
                 " \u00D7 " + std::to_string(why.height) + " pixels).";
    showAlert(Alert::Style::Warning, "The photo could not be opened.", reason);
}

void BaseToolControl::fitScreen() {
    if (sketchView) sketchView->setNewFrame(sketchView->documentVisibleRect());
}

void BaseToolControl::zoomBy(bool zoomingIn) {
    // Zooming needs a picture and a view; otherwise nothing changes.
    if (!sketchModel_ || !sketchModel_->currentImgRef() || !sketchView) return;
    const Rect f = sketchView->frame();
    Size next;
    // The origin is kept and only the size changes; a refused step leaves the frame as it was.
    if (zoomedSize(f.size(), zoomingIn, next)) sketchView->setFrame({f.x, f.y, next.width, next.height});
}

void BaseToolControl::zoomIn() {
    zoomBy(true);
}

void BaseToolControl::zoomOut() {
    zoomBy(false);
}

void BaseToolControl::fitToScreen() {
    if (!sketchModel_ || !sketchModel_->currentImgRef()) return;
    fitScreen();
    fitScreen();
}

void BaseToolControl::autualSize() {
    if (!sketchModel_ || !sketchView) return;
    const ImageRef current = sketchModel_->currentImgRef();
    if (!current) return;
    // Actual size means one view point for each image pixel, placed at the origin.
    sketchView->setFrame({0, 0, double(current->width()), double(current->height())});
}

void BaseToolControl::rotation() {
    if (!sketchModel_ || !sketchModel_->currentImgRef()) return;
    sketchModel_->rotationImage();
    if (sketchView) {
        const Rect f = sketchView->frame();
        // A quarter turn swaps the frame's width and height.
        sketchView->setFrame({f.x, f.y, f.height, f.width});
        sketchView->setImageView();
    }
    // The engines' cached pictures follow half a second later, once no save holds the engines.
    if (IMEffectController* classic = IMEffectCtrl)
        scheduleOnce(0.5, this, [this, classic] { whenNotSaving([classic] { classic->rotationForSketchImage(); }); });
    if (PresetControl* preset = presetCtrl)
        scheduleOnce(0.5, this, [this, preset] { whenNotSaving([preset] { preset->rotationForPresetImage(); }); });
    // The size is read after the turn, so the stored width and height follow the swap.
    const ImageRef current = sketchModel_->currentImgRef();
    setImageWidth(::imageWidth(current));
    setImageHeight(::imageHeight(current));
    sketchModel_->setRotationTimes(sketchModel_->rotationTimes() + 1);
}

void BaseToolControl::flipVertical() {
    if (!sketchModel_ || !sketchModel_->currentImgRef()) return;
    sketchModel_->flipVerticalImage();
    if (sketchView) sketchView->setImageView();
}

void BaseToolControl::flipHorizon() {
    if (!sketchModel_ || !sketchModel_->currentImgRef()) return;
    sketchModel_->flipHorizonImage();
    if (sketchView) sketchView->setImageView();
}

void BaseToolControl::showOrigin() {
    if (sketchView) sketchView->setImageView();
}

void BaseToolControl::chooseClassicModel() {
    if (browseView) browseView->setClassicModel();
    if (IMEffectCtrl) IMEffectCtrl->updateClassicImage();
}

void BaseToolControl::choosePresetModel() {
    if (browseView) browseView->setPresetModel();
    if (presetCtrl) presetCtrl->updatePresetImage();
}

void BaseToolControl::help() {
    openURL(kHelpAddress);
}

void BaseToolControl::helpVornel() {
    openURL(kVornelAddress);
}

void BaseToolControl::helpSelvane() {
    openURL(kSelvaneAddress);
}

void BaseToolControl::helpTindrel() {
    openURL(kTindrelAddress);
}

void BaseToolControl::helpMarrowen() {
    openURL(kMarrowenAddress);
}

void BaseToolControl::windowDidResize() {
    if (!sketchView) return;
    sketchView->setFrame(sketchView->frame());
    sketchView->setProgressFrame();
}

bool BaseToolControl::windowShouldClose() {
    // quitAfterSave sets this flag so that its own close quits without asking again.
    if (quitting_) {
        QApplication::quit();
        return true;
    }
    // Quitting waits for a save being written.
    if (saving_) {
        // The close is recorded and the window stays open; the save's end deals with it.
        closeAfterSave_ = true;
        return false;
    }
    // The question comes only when the model holds an origin picture.
    if (sketchModel_ && sketchModel_->originImgRef()) {
        const int answer = askToSave();
        if (answer == kAlertOtherReturn) return false;
        if (answer == kAlertDefaultReturn) {
            // The window stays until the file is written; a save that wrote nothing keeps it,
            // since quitting then would lose the picture.
            saveToDisk([this](bool written) {
                // A save that wrote nothing leaves the window open.
                if (written) quitAfterSave();
            });
            return false;
        }
    }
    QApplication::quit();
    return true;
}

void BaseToolControl::quitAfterSave() {
    // Without a window there is nothing to close, so the application quits at once.
    if (!window_) return QApplication::quit();
    // Closed without the question again.
    quitting_ = true;
    // close() goes back through eventFilter to windowShouldClose, which sees quitting_ and quits;
    // the flag is cleared afterwards.
    window_->close();
    quitting_ = false;
}

// ---- Offered, not used by the window -------------------------------------------------------
// Actions of the set that no control of the window is wired to.

void BaseToolControl::displayOrigin() {
    // The origin image is handed to the view directly, leaving the model's current picture
    // untouched.
    if (sketchView) sketchView->setImage(sketchModel_ ? sketchModel_->originImage() : nullptr);
}

void BaseToolControl::btnChooseSizeQuality() {
    if (qualityview) qualityview->enableSizeFields();
}
