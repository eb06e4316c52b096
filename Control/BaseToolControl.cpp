#include "Control/BaseToolControl.h"

#include "Control/IMEffectController.h"
#include "Control/PresetControl.h"
#include "Model/SketchImageModel.h"
#include "Model/Utilities.h"
#include "platform/appkit/Alert.h"
#include "platform/appkit/Frames.h"
#include "platform/appkit/OpenPanel.h"
#include "platform/appkit/SavePanel.h"
#include "platform/appkit/Workspace.h"
#include "platform/foundation/Timer.h"
#include "platform/imageio/ImageFormats.h"
#include "platform/imageio/ImageIO.h"
#include "views/BaseToolView.h"
#include "views/BrowserSettingView.h"
#include "views/QualityView.h"
#include "views/ScrollDocumentView.h"
#include "views/SketchImageView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

const char* const kHelpAddress = "https://drawlight.example.org/help";
const char* const kVornelAddress = "https://drawlight.example.org/products/vornel";
const char* const kSelvaneAddress = "https://drawlight.example.org/products/selvane";
const char* const kTindrelAddress = "https://drawlight.example.org/products/tindrel";
const char* const kMarrowenAddress = "https://drawlight.example.org/products/marrowen";

// The whole number a size field's text starts with: leading spaces, an optional sign, the
// digits up to the first other character; 0 when there are none. Large values stop growing
// far beyond any size that can be saved.
long long leadingInteger(const QLineEdit* field) {
    if (!field) return 0;
    const QString text = field->text();
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace()) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min(value * 10 + (text[i].unicode() - u'0'), 1'000'000'000'000LL);
    return negative ? -value : value;
}

int intValue(const QLineEdit* field) {
    return int(std::clamp<long long>(leadingInteger(field), INT_MIN, INT_MAX));
}

void putInto(QWidget* field, QWidget* parent) {
    if (!field) return;
    field->setParent(parent);
    field->show();
}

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
    settings.fileTypes = readableExtensions();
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
    // The new photo is read before anything else changes: one that cannot be read is told to
    // the user, and the photo that was open stays with its effect, settings and unsaved
    // changes (the engines' caches included).
    if (sketchModel_) {
        const std::string path = sketchModel_->imagepath();
        ImageReadStatus why;
        if (!sketchModel_->initAllImages(&why)) {
            if (sketchView) {
                sketchView->setStopProgress();
                sketchView->setProgressFrame();
            }
            reportUnreadablePhoto(path, why);
            return;
        }
    }
    if (baseToolView) baseToolView->setBaseToolViewFrame();
    if (scrollDocView) scrollDocView->setScrollDocumentViewFrame();
    const ImageRef current = sketchModel_ ? sketchModel_->currentImgRef() : nullptr;
    setImageWidth(::imageWidth(current));
    setImageHeight(::imageHeight(current));
    if (tfWidth) tfWidth->setEnabled(true);
    if (tfHeight) tfHeight->setEnabled(true);
    fitScreen();
    fitScreen();
    if (IMEffectCtrl) IMEffectCtrl->deallocSketchImageRef();
    if (presetCtrl) presetCtrl->deallocPresetImageRef();
    if (sketchView) sketchView->setImageView();
    // Without a model no render starts, so nothing else would stop the spinner shown for the
    // open panel, and a turning spinner refuses every drop and double click.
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

void BaseToolControl::reportUnreadablePhoto(const std::string& path, const ImageReadStatus& why) {
    std::string reason = imageReadFailureText(path, why);
    if (reason.empty())
        reason = "The picture in \"" + path + "\" is too thin to work on (" + std::to_string(why.width) +
                 " \u00D7 " + std::to_string(why.height) + " pixels).";
    showAlert(Alert::Style::Warning, "The photo could not be opened.", reason);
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

bool BaseToolControl::saveToDisk() {
    if (!sketchModel_ || !sketchModel_->currentImgRef()) return false;
    if (sketchView) {
        sketchView->setProgressFrame();
        sketchView->setStartProgress();
    }
    // Every save offers the current picture's size, whatever the last one used.
    const ImageRef current = sketchModel_->currentImgRef();
    setImageWidth(::imageWidth(current));
    setImageHeight(::imageHeight(current));

    const auto panel = std::make_shared<SavePanel>();
    if (qualityview) {
        qualityview->sp = panel;
        panel->setAccessoryView(qualityview);
    }
    panel->setRequiredFileType(QualityView::fileType(qualityview ? qualityview->nFormat : 0));
    panel->setNameFieldStringValue(strsavename_);

    // The size fields stand in the accessory only while the panel runs.
    const QPointer<QWidget> widthHome = tfWidth ? tfWidth->parentWidget() : nullptr;
    const QPointer<QWidget> heightHome = tfHeight ? tfHeight->parentWidget() : nullptr;
    if (qualityview) {
        putInto(tfWidth, qualityview);
        if (tfWidth) setFrameOrigin(tfWidth, {180, 130});
        putInto(tfHeight, qualityview);
        if (tfHeight) setFrameOrigin(tfHeight, {180, 102});
    }
    if (tipText) tipText->setHidden(true);

    const std::string path = panel->runModal();
    bool written = false;
    if (!path.empty() && sketchModel_->currentImgRef()) {
        const bool classic = browseView && browseView->isClassicModel();
        const int width = intValue(tfWidth);
        const int height = intValue(tfHeight);
        if (width < 1 || height < 1) {
            showAlert(Alert::Style::Warning, "The picture could not be saved.",
                      "A picture of " + sizeText(width, height) +
                          " pixels cannot be saved: width and height must each be at least 1 pixel.");
        } else {
            // Rendered again from the photo at the chosen size, not taken from the preview.
            ImageRef render = classic ? (IMEffectCtrl ? IMEffectCtrl->createSaveSketchImageInWidth(width, height) : nullptr)
                                      : (presetCtrl ? presetCtrl->createPresetSaveImageInWidth(width, height) : nullptr);
            const ImageRef dest = createDestImage(render);
            render.reset();
            if (dest)
                written = saveImage(dest, path);
            else
                showAlert(Alert::Style::Warning, "The picture could not be saved.",
                          "A picture of " + sizeText(width, height) + " pixels could not be made.");
        }
    }

    if (sketchView) sketchView->setStopProgress();
    if (ibmatrix) ibmatrix->click();
    if (qualityview) {
        putInto(tfWidth, widthHome);
        putInto(tfHeight, heightHome);
    }
    return written;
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
    const ImageFormat format = writableImageFormat(qualityview ? qualityview->nFormat : 0).format;
    std::string error;
    if (writeImage(image, path, format, qualityview ? qualityview->nQuality : 0.9f, &error)) return true;
    showAlert(Alert::Style::Warning, "The picture could not be saved.", error);
    return false;
}

void BaseToolControl::textDidChange(const QObject* sender) {
    if (tipText) tipText->setHidden(true);
    const bool widthEdited = sender && sender == tfWidth;
    const bool heightEdited = sender && sender == tfHeight;
    if (!widthEdited && !heightEdited) return;
    const ImageRef current = sketchModel_ ? sketchModel_->currentImgRef() : nullptr;
    const double ratio = sketchModel_ ? sketchModel_->imageWHBili() : 0;
    // Without a picture there are no proportions to keep: the fields stay as typed.
    if (!current || !std::isfinite(ratio) || ratio <= 0) return;

    float w, h;
    if (widthEdited) {
        w = float(leadingInteger(tfWidth));
        h = w / float(ratio);
    } else {
        h = float(leadingInteger(tfHeight));
        w = float(ratio * h);
    }
    if (w > 0 && w < 3001 && h > 0 && h < 3001) {
        setImageWidth(int(w));
        setImageHeight(int(h));
        return;
    }
    const double W = current->width(), H = current->height();
    if (w > 3000 || h > 3000) {
        // The largest size with the picture's proportions; the typed value plays no part.
        if (tipText) tipText->setHidden(false);
        if (W / H < 1) {
            setImageWidth(int(W * 3000 / H));
            setImageHeight(3000);
        } else {
            setImageWidth(3000);
            setImageHeight(int(H * 3000 / W));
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
        // Quitting after a save that wrote nothing would lose the picture.
        if (answer == kAlertDefaultReturn && !saveToDisk()) return false;
    }
    QApplication::quit();
    return true;
}
