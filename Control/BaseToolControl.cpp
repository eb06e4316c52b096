#include "Control/BaseToolControl.h"

#include "Control/IMEffectController.h"
#include "Control/PresetControl.h"
#include "Model/SketchImageModel.h"
#include "platform/appkit/Alert.h"
#include "platform/appkit/Frames.h"
#include "platform/appkit/OpenPanel.h"
#include "platform/appkit/Workspace.h"
#include "platform/foundation/Timer.h"
#include "views/BaseToolView.h"
#include "views/BrowserSettingView.h"
#include "views/ScrollDocumentView.h"
#include "views/SketchImageView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QWidget>

namespace {

const char* const kHelpAddress = "https://drawlight.example.org/help";
const char* const kVornelAddress = "https://drawlight.example.org/products/vornel";
const char* const kSelvaneAddress = "https://drawlight.example.org/products/selvane";
const char* const kTindrelAddress = "https://drawlight.example.org/products/tindrel";
const char* const kMarrowenAddress = "https://drawlight.example.org/products/marrowen";

} // namespace

bool zoomedSize(Size size, bool zoomingIn, Size& result) {
    const double factor = zoomingIn ? BaseToolControl::kZoomInFactor : BaseToolControl::kZoomOutFactor;
    const Size next{size.width * factor, size.height * factor};
    if (zoomingIn && next.width > 10000 && next.height > 10000) return false;
    if (!zoomingIn && next.width < 50 && next.height < 50) return false;
    result = next;
    return true;
}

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

int BaseToolControl::askToSave() {
    Alert alert;
    alert.messageText = "Would you like to save the changes made to the image?";
    alert.informativeText = "Your changes will be lost if you don't save them.";
    alert.defaultButton = "Save";
    alert.alternateButton = "Don't Save";
    alert.otherButton = "Cancel";
    return runAlert(alert);
}

void BaseToolControl::loadImage() {
    // The preset engine is asked only when the classic one has nothing unsaved.
    const bool unsaved = (IMEffectCtrl && IMEffectCtrl->isUpdateSketchImage) ||
                         (presetCtrl && presetCtrl->isUpdatePresetImage);
    if (unsaved) {
        const int answer = askToSave();
        if (answer == kAlertOtherReturn) return;
        if (answer == kAlertDefaultReturn) saveToDisk();
    }
    if (sketchView) {
        sketchView->setProgressFrame();
        sketchView->setStartProgress();
    }
    OpenPanelSettings settings;
    settings.directory = documentsFolder();
    settings.fileTypes = {"jpg", "jpeg", "png", "tiff", "tif", "bmp", "gif"};
    settings.canChooseFiles = true;
    settings.canChooseDirectories = false;
    settings.allowsMultipleSelection = false;
    const std::vector<std::string> chosen = runOpenPanel(settings);
    if (!chosen.empty()) {
        if (sketchModel_) sketchModel_->setImagepath(chosen.front());
        loadImageSuccess();
        return;
    }
    if (sketchView) {
        sketchView->setStopProgress();
        sketchView->setProgressFrame();
    }
}

void BaseToolControl::loadImageSuccess() {
    if (baseToolView) baseToolView->setBaseToolViewFrame();
    if (scrollDocView) scrollDocView->setScrollDocumentViewFrame();
    if (sketchModel_) sketchModel_->initAllImages();
    const ImageRef current = sketchModel_ ? sketchModel_->currentImgRef() : nullptr;
    setImageWidth(::imageWidth(current));
    setImageHeight(::imageHeight(current));
    if (tfWidth) tfWidth->setEnabled(true);
    if (tfHeight) tfHeight->setEnabled(true);
    fitScreen();
    fitScreen();
    if (IMEffectCtrl) IMEffectCtrl->deallocSketchImageRef();
    if (sketchView) sketchView->setImageView();
    // A file that held no picture starts no render, so nothing else would stop the spinner
    // shown for the open panel, and a turning spinner refuses every drop and double click.
    if (sketchView && !(sketchModel_ && sketchModel_->originImgRef())) sketchView->setStopProgress();
    if (IMEffectCtrl) IMEffectCtrl->startThread();
    // The preset effect's first picture, made while the classic effect is shown.
    if (PresetControl* preset = presetCtrl) scheduleOnce(0.5, this, [preset] { preset->addBackgroundAndMask(); });
    if (browseView) {
        browseView->setBrowserViewFrame();
        browseView->setHidden(false);
    }
    chooseClassicModel();
}

void BaseToolControl::setImageWidth(int width) {
    imageWidth_ = width;
    if (tfWidth) tfWidth->setText(QString::number(width));
}

void BaseToolControl::setImageHeight(int height) {
    imageHeight_ = height;
    if (tfHeight) tfHeight->setText(QString::number(height));
}

void BaseToolControl::fitScreen() {
    if (sketchView) sketchView->setNewFrame(documentVisibleRect(enclosingScrollView(sketchView)));
}

void BaseToolControl::zoomBy(bool zoomingIn) {
    if (!sketchModel_ || !sketchModel_->currentImgRef() || !sketchView) return;
    const Rect f = frame(sketchView);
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
        const Rect f = frame(sketchView);
        sketchView->setFrame({f.x, f.y, f.height, f.width});
        sketchView->setImageView();
    }
    // The engines' cached pictures follow half a second later.
    if (IMEffectController* classic = IMEffectCtrl) scheduleOnce(0.5, this, [classic] { classic->rotationForSketchImage(); });
    if (PresetControl* preset = presetCtrl) scheduleOnce(0.5, this, [preset] { preset->rotationForPresetImage(); });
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

void BaseToolControl::saveToDisk() {
    // The save flow comes with the save panel's accessory.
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
    if (tfWidth) tfWidth->setEnabled(true);
    if (tfHeight) tfHeight->setEnabled(true);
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
    sketchView->setFrame(frame(sketchView));
    sketchView->setProgressFrame();
}

bool BaseToolControl::windowShouldClose() {
    if (sketchModel_ && sketchModel_->originImgRef()) {
        const int answer = askToSave();
        if (answer == kAlertOtherReturn) return false;
        if (answer == kAlertDefaultReturn) saveToDisk();
    }
    QApplication::quit();
    return true;
}
