#include "Control/BaseToolControl.h"

#include "Control/IMEffectController.h"
#include "Control/PresetControl.h"
#include "Model/Limits.h"
#include "Model/SketchImageModel.h"
#include "Model/Utilities.h"
#include "platform/appkit/Alert.h"
#include "platform/appkit/OpenPanel.h"
#include "platform/appkit/SavePanel.h"
#include "platform/appkit/Workspace.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/WorkerThread.h"
#include "platform/imageio/ImageFormats.h"
#include "platform/imageio/ImageIO.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace {

const char* const kHelpAddress = "https://drawlight.example.org/help";
const char* const kVornelAddress = "https://drawlight.example.org/products/vornel";
const char* const kSelvaneAddress = "https://drawlight.example.org/products/selvane";
const char* const kTindrelAddress = "https://drawlight.example.org/products/tindrel";
const char* const kMarrowenAddress = "https://drawlight.example.org/products/marrowen";

using SizeField = SaveAccessory::SizeField;

std::string sizeText(int width, int height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

} // namespace

bool zoomedSize(Size size, bool zoomingIn, Size& result) {
    const double factor = zoomingIn ? BaseToolControl::kZoomInFactor : BaseToolControl::kZoomOutFactor;
    const Size next{size.width * factor, size.height * factor};
    if (zoomingIn && next.width > 10000 && next.height > 10000) return false;
    if (!zoomingIn && next.width < 50 && next.height < 50) return false;
    result = next;
    return true;
}

BaseToolControl::BaseToolControl() = default;

BaseToolControl::~BaseToolControl() { stop(); }

void BaseToolControl::setWindow(QWidget* window) {
    if (window_) window_->removeEventFilter(this);
    window_ = window;
    if (window_) window_->installEventFilter(this);
}

bool BaseToolControl::eventFilter(QObject* watched, QEvent* e) {
    if (watched != window_) return false;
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
    return runAlert(alert);
}

// ---- Busy state ---------------------------------------------------------------------------------

void BaseToolControl::busyBegin(bool controlsOff) {
    if (controlsOff) {
        if (baseToolView) baseToolView->setButtonsUnable();
        if (browseView) browseView->setButtonsUnable();
        if (menuCtl) menuCtl->setItemUnabled();
    }
    showPanelSpinner();
    ++busy_->unfinished;
}

void BaseToolControl::busyEnd() {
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
    if (sketchModel_) sketchModel_->setImagepath(chosen.front());
    loadImageSuccess();
}

bool BaseToolControl::acceptsPhotoWhileBusy() const { return reading_ && busy_->unfinished == 1; }

void BaseToolControl::loadImageSuccess() {
    if (!sketchModel_) {
        openPhoto(nullptr);
        stopPanelSpinner();
        return;
    }
    // The photo is read away from the main thread: a large one takes seconds.
    const std::string path = sketchModel_->imagepath();
    sketchModel_->keepOpenPhoto();
    const int generation = ++readGeneration_;
    pendingPhoto_.reset(); // one read before this waits no longer
    if (!reading_) {
        reading_ = true;
        busyBegin(false); // the open button stays: another photo may take this one's place
    }
    // Threads whose reads ended before this load have left by now: joining them waits for
    // nothing. (One that has only just handed its photo over may still be on its way out.)
    reapReaders();
    const double scale = screenScaleFactor();
    auto reader = std::make_unique<WorkerThread>();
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
    if (!photo) {
        endReading();
        reportUnreadablePhoto(path, why);
        return;
    }
    pendingPhoto_ = std::move(photo);
    openWhenIdle();
}

void BaseToolControl::openWhenIdle() {
    if (!pendingPhoto_) return;
    // A render or a save of the open photo ends first: a worker that began with the old photo
    // would otherwise take the new one for no change, and a save would mix the two.
    const bool rendering = (IMEffectCtrl && IMEffectCtrl->workerIsRunning()) ||
                           (presetCtrl && presetCtrl->workerIsRunning());
    if (rendering || saving_) {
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
    endReading();
}

void BaseToolControl::endReading() {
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
    chooseClassicModel();
}

void BaseToolControl::reportUnreadablePhoto(const std::string& path, const ImageReadStatus& why) {
    std::string reason = imageReadFailureText(path, why);
    if (reason.empty())
        reason = "The picture in \"" + path + "\" is too thin to work on (" + std::to_string(why.width) +
                 " \u00D7 " + std::to_string(why.height) + " pixels).";
    showAlert(Alert::Style::Warning, "The photo could not be opened.", reason);
}

void BaseToolControl::setImageWidth(int width) {
    imageWidth_ = width;
    if (qualityview) qualityview->setSizeValue(SizeField::Width, width);
}

void BaseToolControl::setImageHeight(int height) {
    imageHeight_ = height;
    if (qualityview) qualityview->setSizeValue(SizeField::Height, height);
}

long long BaseToolControl::sizeFieldValue(SizeField field) const {
    return qualityview ? qualityview->sizeValue(field) : 0;
}

void BaseToolControl::fitScreen() {
    if (sketchView) sketchView->setNewFrame(sketchView->documentVisibleRect());
}

void BaseToolControl::zoomBy(bool zoomingIn) {
    if (!sketchModel_ || !sketchModel_->currentImgRef() || !sketchView) return;
    const Rect f = sketchView->frame();
    Size next;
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
    sketchView->setFrame({0, 0, double(current->width()), double(current->height())});
}

void BaseToolControl::rotation() {
    if (!sketchModel_ || !sketchModel_->currentImgRef()) return;
    sketchModel_->rotationImage();
    if (sketchView) {
        const Rect f = sketchView->frame();
        sketchView->setFrame({f.x, f.y, f.height, f.width});
        sketchView->setImageView();
    }
    // The engines' cached pictures follow half a second later, once no save holds the engines.
    if (IMEffectController* classic = IMEffectCtrl)
        scheduleOnce(0.5, this, [this, classic] { whenNotSaving([classic] { classic->rotationForSketchImage(); }); });
    if (PresetControl* preset = presetCtrl)
        scheduleOnce(0.5, this, [this, preset] { whenNotSaving([preset] { preset->rotationForPresetImage(); }); });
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

void BaseToolControl::displayOrigin() {
    if (sketchView) sketchView->setImage(sketchModel_ ? sketchModel_->originImage() : nullptr);
}

struct BaseToolControl::SaveJob {
    bool classic = true;
    int width = 0, height = 0;
    std::string path;
    ImageFormat format = ImageFormat::JPEG;
    double quality = 0.9;
};

void BaseToolControl::saveToDisk(std::function<void(bool written)> done) {
    const auto nothingWritten = [&done] {
        if (done) done(false);
    };
    if (saving_ || !sketchModel_ || !sketchModel_->currentImgRef()) return nothingWritten();
    showPanelSpinner();
    // Every save offers the current picture's size, whatever the last one used.
    const ImageRef current = sketchModel_->currentImgRef();
    setImageWidth(::imageWidth(current));
    setImageHeight(::imageHeight(current));

    const auto panel = std::make_shared<SavePanel>();
    if (qualityview) {
        qualityview->setSavePanel(panel);
        panel->setAccessoryView(qualityview->accessoryView());
    }
    // A saved file gets its format's first extension.
    panel->setRequiredFileType(writableImageFormat(qualityview ? qualityview->chosenFormat() : 0).extensions.front());
    panel->setNameFieldStringValue(strsavename_);

    // The size fields stand in the accessory only while the panel runs.
    if (qualityview) {
        qualityview->placeSizeFields();
        qualityview->setTipHidden(true);
    }

    const std::string path = panel->runModal();
    SaveJob job;
    job.classic = browseView && browseView->isClassicModel();
    const auto fieldInt = [this](SizeField f) {
        return int(std::clamp<long long>(sizeFieldValue(f), INT_MIN, INT_MAX));
    };
    job.width = fieldInt(SizeField::Width);
    job.height = fieldInt(SizeField::Height);
    job.path = path;
    job.format = writableImageFormat(qualityview ? qualityview->chosenFormat() : 0).format;
    job.quality = qualityview ? qualityview->chosenQuality() : 0.9f;
    if (qualityview) qualityview->returnSizeFields();

    const bool wanted = !path.empty() && sketchModel_->currentImgRef();
    if (wanted && (job.width < 1 || job.height < 1))
        showAlert(Alert::Style::Warning, "The picture could not be saved.",
                  "A picture of " + sizeText(job.width, job.height) +
                      " pixels cannot be saved: width and height must each be at least 1 pixel.");
    if (!wanted || job.width < 1 || job.height < 1) {
        stopPanelSpinner();
        if (ibmatrix) ibmatrix->click();
        return nothingWritten();
    }
    startSave(job, std::move(done));
}

void BaseToolControl::startSave(const SaveJob& job, std::function<void(bool)> done) {
    saving_ = true;
    saveDone_ = std::move(done);
    busyBegin(true);
    // Rendered again from the photo at the chosen size, not taken from the preview, and handed
    // to the writer as it is. The engines outlive the thread: stop waits for it.
    IMEffectController* const classic = job.classic ? IMEffectCtrl : nullptr;
    PresetControl* const preset = job.classic ? nullptr : presetCtrl;
    saveThread_ = std::make_unique<WorkerThread>(); // the last one left long ago: saves never overlap
    saveThread_->start([this, alive = alive_, job, classic, preset] {
        std::string failure;
        ImageRef render = classic ? classic->createSaveSketchImageInWidth(job.width, job.height, &failure)
                        : preset  ? preset->createPresetSaveImageInWidth(job.width, job.height, &failure)
                                  : nullptr;
        bool written = false;
        if (render)
            written = writeImage(render, job.path, job.format, job.quality, &failure);
        else if (failure.empty())
            failure = "A picture of " + sizeText(job.width, job.height) + " pixels could not be made.";
        render.reset();
        runOnMainThread([this, alive, written, failure] {
            if (*alive) saveEnded(written, failure);
        });
    });
}

void BaseToolControl::whenNotSaving(std::function<void()> fn) {
    if (saving_) afterSave_.push_back(std::move(fn));
    else fn();
}

void BaseToolControl::saveEnded(bool written, const std::string& failure) {
    // The thread is let go of at the next save or at stop: it may still be on its way out,
    // and the main thread waits for no thread.
    saving_ = false;
    for (const std::function<void()>& fn : std::exchange(afterSave_, {})) fn();
    busyEnd();
    if (ibmatrix) ibmatrix->click();
    if (!written) showAlert(Alert::Style::Warning, "The picture could not be saved.", failure);
    const std::function<void(bool)> done = std::move(saveDone_);
    saveDone_ = nullptr;
    if (done) done(written);
    // A close that came during the save asks now.
    const bool closeNow = std::exchange(closeAfterSave_, false);
    if (closeNow && window_ && window_->isVisible()) window_->close();
}

ImageRef BaseToolControl::createDestImage(const ImageRef& image) {
    if (!image) return nullptr;
    const std::unique_ptr<Canvas> context = createBitmapContext(image->width(), image->height());
    if (!context) return nullptr;
    context->drawImage(image, {0, 0, double(image->width()), double(image->height())});
    return createExportImage(*context);
}

bool BaseToolControl::saveImage(const ImageRef& image, const std::string& path) {
    if (!image) return false;
    const ImageFormat format = writableImageFormat(qualityview ? qualityview->chosenFormat() : 0).format;
    std::string error;
    if (writeImage(image, path, format, qualityview ? qualityview->chosenQuality() : 0.9f, &error)) return true;
    showAlert(Alert::Style::Warning, "The picture could not be saved.", error);
    return false;
}

void BaseToolControl::textDidChange(const QObject* sender) {
    if (qualityview) qualityview->setTipHidden(true);
    const SizeField edited = qualityview ? qualityview->sizeFieldOf(sender) : SizeField::None;
    if (edited == SizeField::None) return;
    const ImageRef current = sketchModel_ ? sketchModel_->currentImgRef() : nullptr;
    const double ratio = sketchModel_ ? sketchModel_->imageWHBili() : 0;
    // Without a picture there are no proportions to keep: the fields stay as typed.
    if (!current || !std::isfinite(ratio) || ratio <= 0) return;

    float w, h;
    if (edited == SizeField::Width) {
        w = float(sizeFieldValue(SizeField::Width));
        h = w / float(ratio);
    } else {
        h = float(sizeFieldValue(SizeField::Height));
        w = float(ratio * h);
    }
    constexpr int bound = kLargestSaveSide + 1;
    if (w > 0 && w < bound && h > 0 && h < bound) {
        setImageWidth(int(w));
        setImageHeight(int(h));
        return;
    }
    const double W = current->width(), H = current->height();
    if (w > kLargestSaveSide || h > kLargestSaveSide) {
        // The largest size with the picture's proportions; the typed value plays no part.
        if (qualityview) qualityview->setTipHidden(false);
        if (W / H < 1) {
            setImageWidth(int(W * kLargestSaveSide / H));
            setImageHeight(kLargestSaveSide);
        } else {
            setImageWidth(kLargestSaveSide);
            setImageHeight(int(H * kLargestSaveSide / W));
        }
        return;
    }
    // No usable number: back to the picture's size in points.
    const double s = sketchModel_->scale();
    setImageWidth(int(W / s));
    setImageHeight(int(H / s));
}

void BaseToolControl::chooseClassicModel() {
    if (browseView) browseView->setClassicModel();
    if (IMEffectCtrl) IMEffectCtrl->updateClassicImage();
}

void BaseToolControl::choosePresetModel() {
    if (browseView) browseView->setPresetModel();
    if (presetCtrl) presetCtrl->updatePresetImage();
}

void BaseToolControl::btnChooseSizeQuality() {
    if (qualityview) qualityview->enableSizeFields();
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
    if (quitting_) {
        QApplication::quit();
        return true;
    }
    // Quitting waits for a save being written.
    if (saving_) {
        closeAfterSave_ = true;
        return false;
    }
    if (sketchModel_ && sketchModel_->originImgRef()) {
        const int answer = askToSave();
        if (answer == kAlertOtherReturn) return false;
        if (answer == kAlertDefaultReturn) {
            // The window stays until the file is written; a save that wrote nothing keeps it,
            // since quitting then would lose the picture.
            saveToDisk([this](bool written) {
                if (written) quitAfterSave();
            });
            return false;
        }
    }
    QApplication::quit();
    return true;
}

void BaseToolControl::quitAfterSave() {
    if (!window_) return QApplication::quit();
    // Closed without the question again.
    quitting_ = true;
    window_->close();
    quitting_ = false;
}
