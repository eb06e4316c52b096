// The save flow of the tool strip's controller: the save panel with its accessory, the size
// fields' proportions, the render and the write on a thread of their own, and the end of a save.
#include "Control/BaseToolControl.h"

#include "Control/IMEffectController.h"
#include "Control/PresetControl.h"
#include "Model/Limits.h"
#include "Model/SketchImageModel.h"
#include "Model/Utilities.h"
#include "platform/appkit/Alert.h"
#include "platform/appkit/SavePanel.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/WorkerThread.h"
#include "platform/imageio/ImageFormats.h"
#include "platform/imageio/ImageIO.h"

#include <QAbstractButton>
#include <QWidget>

#include <cmath>
#include <utility>

namespace {

using SizeField = SaveAccessory::SizeField;

std::string sizeText(int width, int height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

} // namespace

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

// ---- Offered, not used by the window -------------------------------------------------------
// The save hands its render to the writer as it is; these stay for a caller that wants the
// export layout or a write on the main thread.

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
