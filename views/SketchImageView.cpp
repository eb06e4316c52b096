/*
 * Shows the current picture stretched over the view, centres it in the scroll view's content area
 * and makes the document view follow. It runs the spinner that marks work in progress and opens
 * photos on a primary double click or from one dropped file. The drop helpers at the end are
 * shared with the document view: offeredDragOperation picks what a drag may do, and
 * takeDroppedPhoto hands the path to the model and controller. While the spinner shows, photos are
 * refused unless the controller accepts them while busy.
 */
#include "views/SketchImageView.h"

#include "Control/BaseToolControl.h"
#include "Model/SketchImageModel.h"
#include "platform/appkit/Drops.h"
#include "platform/appkit/Frames.h"
#include "platform/appkit/Spinner.h"
#include "platform/imageio/ImageFormats.h"
#include "views/ScrollDocumentView.h"

#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

SketchImageView::SketchImageView(QWidget* parent) : QWidget(parent) {
    setAcceptDrops(true);
}

void SketchImageView::setFrame(const Rect& r) {
    // A picture that could not be read has no ratio; such a size is no frame to take.
    if (!std::isfinite(r.width) || !std::isfinite(r.height)) return;
    const Size c = contentSize(enclosingScrollView(this));
    // Content 800×600 and picture 600×400 give origin (100, 100); a side larger than the content
    // area starts at 0.
    const double x = c.width > r.width ? std::round(c.width * 0.5 - r.width * 0.5) : 0;
    const double y = c.height > r.height ? std::round(c.height * 0.5 - r.height * 0.5) : 0;
    const Rect placed{x, y, r.width, r.height};
    ::setFrame(this, placed);
    // The document view then grows to at least this size and centres itself on the content area.
    if (docView) docView->setFrame(placed);
}

Rect SketchImageView::frame() const {
    return ::frame(this);
}

Rect SketchImageView::documentVisibleRect() const {
    return ::documentVisibleRect(enclosingScrollView(this));
}

Size SketchImageView::fitSizeFromSize(Size size, float ratio) {
    const double b = ratio;
    // Keeps the ratio inside the given size. With ratio 1.5, 900×400 becomes 600×400 and 600×600
    // becomes 600×400. A NaN ratio fails both tests and yields a NaN height, which setFrame
    // refuses.
    if (size.width > b * size.height) return {b * size.height, size.height};
    return {size.width, size.width / b};
}

void SketchImageView::setNewFrame(const Rect& r) {
    const SketchImageModel* model = basetCtrl ? basetCtrl->sketchModel() : nullptr;
    // Without a controller or model the ratio is 0, which gives a zero-width frame for any
    // positive width.
    const float ratio = model ? float(model->imageWHBili()) : 0.0f;
    const Size fitted = fitSizeFromSize(r.size(), ratio);
    setFrame({r.x, r.y, fitted.width, fitted.height});
}

void SketchImageView::setProgressFrame() {
    if (!progress_) return;
    const Rect v = documentVisibleRect();
    // The spinner's origin is set 16 points left of and below the middle of the visible part.
    setFrameOrigin(progress_, {v.x + v.width * 0.5 - 16, v.y + v.height * 0.5 - 16});
}

void SketchImageView::setStartProgress() {
    if (progress_) progress_->start();
}

void SketchImageView::setStopProgress() {
    if (progress_) progress_->stop();
}

bool SketchImageView::isBusy() const {
    // Busy is read from whether the spinner is shown, not from a flag of its own.
    return progress_ && !progress_->isHidden();
}

bool SketchImageView::refusesPhotos() const {
    return isBusy() && !(basetCtrl && basetCtrl->acceptsPhotoWhileBusy());
}

void SketchImageView::setImageView() {
    const SketchImageModel* model = basetCtrl ? basetCtrl->sketchModel() : nullptr;
    setImage(model ? model->currentImage() : nullptr);
}

void SketchImageView::setOriginImageView() {
    const SketchImageModel* model = basetCtrl ? basetCtrl->sketchModel() : nullptr;
    // Without an original photo the picture on show stays as it is.
    if (model && model->originImgRef()) setImage(model->originImage());
}

void SketchImageView::setImage(const DisplayImageRef& image) {
    image_ = image;
    update();
}

void SketchImageView::mouseDown(int clickCount) {
    if (refusesPhotos()) return;
    if (clickCount == 2 && basetCtrl) basetCtrl->loadImage();
}

void SketchImageView::paintEvent(QPaintEvent*) {
    // The pixels are wrapped, not copied, as premultiplied ARGB32 with their row stride. Drawing
    // into rect() stretches them to the view's size.
    const ImageRef pixels = toNative(image_ ? image_->backing() : nullptr);
    if (!pixels) return;
    const QImage picture(pixels->data(), pixels->width(), pixels->height(), pixels->bytesPerRow(),
                         QImage::Format_ARGB32_Premultiplied);
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(rect()), picture);
}

void SketchImageView::mousePressEvent(QMouseEvent*) {
    mouseDown(1);
}

void SketchImageView::mouseDoubleClickEvent(QMouseEvent* e) {
    // Only the primary button's double click opens a photo; the other buttons have gestures of
    // their own.
    if (e->button() == Qt::LeftButton) mouseDown(2);
}

void SketchImageView::dragEnterEvent(QDragEnterEvent* e) {
    dragEnter(e, refusesPhotos());
}

void SketchImageView::dropEvent(QDropEvent* e) {
    drop(e, refusesPhotos(), basetCtrl);
}

namespace {

// Copy|Move from Qt, for example, becomes Copy|Generic.
unsigned operationMask(Qt::DropActions actions) {
    unsigned m = DragOperationNone;
    if (actions & Qt::CopyAction) m |= DragOperationCopy;
    if (actions & Qt::LinkAction) m |= DragOperationLink;
    // Qt has no "generic" operation; a move is the one the source leaves to the target.
    if (actions & Qt::MoveAction) m |= DragOperationGeneric;
    return m;
}

// Only a single operation maps; any combined mask falls to IgnoreAction.
Qt::DropAction dropAction(unsigned op) {
    switch (op) {
    case DragOperationCopy: return Qt::CopyAction;
    case DragOperationLink: return Qt::LinkAction;
    case DragOperationGeneric: return Qt::MoveAction;
    default: return Qt::IgnoreAction;
    }
}

} // namespace

std::string droppedPhotoPath(const std::vector<std::string>& files) {
    // Exactly one file with a readable extension is taken; none or two or more give an empty path.
    if (files.size() != 1) return {};
    return hasReadableExtension(files.front()) ? files.front() : std::string();
}

// The order decides. A colour drag takes Generic when the source allows it, before any file check.
// File names that are not one readable photo are refused even when copy is offered. Otherwise copy
// wins over link, so one photo offered Copy|Move gets Copy.
unsigned offeredDragOperation(bool busy, unsigned sourceMask, const QMimeData* data) {
    if (busy) return DragOperationNone;
    if (hasColor(data) && (sourceMask & DragOperationGeneric)) return DragOperationGeneric;
    if (hasFileNames(data) && droppedPhotoPath(fileNames(data)).empty()) return DragOperationNone;
    if (sourceMask & DragOperationCopy) return DragOperationCopy;
    if (sourceMask & DragOperationLink) return DragOperationLink;
    return DragOperationNone;
}

bool takeDroppedPhoto(bool busy, const QMimeData* data, BaseToolControl* controller) {
    if (busy || !hasFileNames(data)) return false;
    const std::string path = droppedPhotoPath(fileNames(data));
    if (path.empty()) return false;
    if (controller) {
        // The path goes to the model before loadImageSuccess runs; without a controller the drop
        // is still reported as taken.
        if (SketchImageModel* model = controller->sketchModel()) model->setImagepath(path);
        controller->loadImageSuccess();
    }
    return true;
}

void dragEnter(QDragEnterEvent* e, bool busy) {
    const unsigned op = offeredDragOperation(busy, operationMask(e->possibleActions()), e->mimeData());
    if (op == DragOperationNone) {
        e->ignore();
        return;
    }
    // Accepting with this action tells the source which operation the drop will be.
    e->setDropAction(dropAction(op));
    e->accept();
}

void drop(QDropEvent* e, bool busy, BaseToolControl* controller) {
    if (takeDroppedPhoto(busy, e->mimeData(), controller)) e->accept();
    else e->ignore();
}
