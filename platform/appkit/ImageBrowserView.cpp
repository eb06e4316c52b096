/*
 * Lays out the browser's cells in a vertically scrolling grid with as many columns as fit the
 * viewport width, sized from the cell size scaled by the zoom value. reloadData rebuilds the cells
 * from the data source, then layoutCells places them and sets the scroll range, and
 * changeSelection trims the selection to the new count. paintEvent draws the background layer,
 * then the rows inside the visible area; each cell asks the shared thumbnail cache for a picture
 * sized in device pixels, and the cache's thumbnailLoaded signal repaints the view. Mouse and key
 * handlers change the selection and ask the data source to move or remove items.
 */
#include "platform/appkit/ImageBrowserView.h"

#include "platform/appkit/ImageBrowserThumbnailCache.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Large enough for any use, small enough that the layout arithmetic cannot overflow.
constexpr double kMaxCellSide = 4096;
constexpr double kMaxSpacing = 1024;

// std::clamp would pass a NaN through unchanged, so NaN is mapped to lo to keep the layout finite:
// setCellSize(NaN, 5000) gives 1 by 4096.
double clampLength(double v, double lo, double hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); }

// The layer is taken by value, so it is destroyed when the call returns; a null layer draws
// nothing, and save/restore keep the caller's transform.
void drawLayer(QPainter& painter, std::unique_ptr<ImageBrowserLayer> layer) {
    if (!layer) return;
    painter.save();
    painter.translate(layer->frame().topLeft());
    layer->drawInContext(painter);
    painter.restore();
}

}  // namespace

// StrongFocus lets the Delete key reach keyPressEvent; columns always fit the width, so only
// vertical scrolling is needed.
ImageBrowserView::ImageBrowserView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAcceptDrops(true);
    // A finished thumbnail may belong to any cell on screen; updates coalesce into one paint.
    connect(&ImageBrowserThumbnailCache::shared(), &ImageBrowserThumbnailCache::thumbnailLoaded, this,
            [this] { viewport()->update(); });
}

ImageBrowserView::~ImageBrowserView() = default;

QColor ImageBrowserView::placeholderColor() { return QColor(204, 204, 204); }

// Cells must exist before layoutCells and changeSelection, since both read cells_; the selection
// is reported only if trimming changed it.
void ImageBrowserView::reloadData() {
    cells_.clear();
    const std::size_t count = dataSource_ ? dataSource_->numberOfItemsInImageBrowser(this) : 0;
    cells_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto item = dataSource_->imageBrowserItemAtIndex(this, i);
        auto cell = newCellForRepresentedItem(item);
        // A null cell from an override falls back to the default cell.
        if (!cell) cell = std::make_unique<ImageBrowserCell>();
        cell->item_ = std::move(item);
        cell->index_ = i;
        cells_.push_back(std::move(cell));
    }
    layoutCells();
    // Indexes past the new end leave the selection; nothing is selected in their place.
    changeSelection(selection_, false);
}

ImageBrowserCell* ImageBrowserView::cellForItemAtIndex(std::size_t index) const {
    return index < cells_.size() ? cells_[index].get() : nullptr;
}

std::unique_ptr<ImageBrowserCell> ImageBrowserView::newCellForRepresentedItem(const std::shared_ptr<ImageBrowserItem>&) {
    return std::make_unique<ImageBrowserCell>();
}

// Extending only applies with multiple selection: selection {2} plus {5} gives {2, 5}; otherwise
// {5} replaces it.
void ImageBrowserView::setSelectionIndexes(const IndexSet& indexes, bool byExtendingSelection) {
    IndexSet next = indexes;
    if (byExtendingSelection && allowsMultipleSelection_)
        for (std::size_t i : selection_) next.addIndex(i);
    changeSelection(next, true);
}

// IndexSet iterates in increasing order, so breaking at the first index past the end drops every
// later one. With 4 cells and {1, 3, 7}, multiple selection keeps {1, 3}, single selection {1}.
void ImageBrowserView::changeSelection(const IndexSet& indexes, bool alwaysReport) {
    IndexSet next;
    for (std::size_t i : indexes) {
        if (i >= cells_.size()) break;
        next.addIndex(i);
        if (!allowsMultipleSelection_) break;
    }
    const bool changed = next != selection_;
    selection_ = next;
    for (const auto& cell : cells_) cell->selected_ = selection_.containsIndex(cell->index_);
    viewport()->update();
    if (changed || alwaysReport) reportSelection();
}

void ImageBrowserView::reportSelection() {
    if (delegate_) delegate_->imageBrowserSelectionDidChange(this);
}

void ImageBrowserView::setCellSize(const QSizeF& size) {
    cellSize_ = {clampLength(size.width(), 1, kMaxCellSide), clampLength(size.height(), 1, kMaxCellSide)};
    layoutCells();
}

void ImageBrowserView::setIntercellSpacing(const QSizeF& spacing) {
    intercellSpacing_ = {clampLength(spacing.width(), 0, kMaxSpacing), clampLength(spacing.height(), 0, kMaxSpacing)};
    layoutCells();
}

// A NaN zoom is ignored and the previous value kept.
void ImageBrowserView::setZoomValue(float zoom) {
    if (std::isnan(zoom)) return;
    zoomValue_ = std::clamp(zoom, 0.0f, 1.0f);
    layoutCells();
}

// Zoom 0 halves the cell size, 0.5 keeps it, 1 doubles it: 100 by 100 at zoom 1 is 200 by 200.
QSizeF ImageBrowserView::effectiveCellSize() const { return cellSize_ * std::exp2(2.0 * zoomValue_ - 1.0); }

void ImageBrowserView::setBackgroundLayer(std::unique_ptr<ImageBrowserLayer> layer) {
    backgroundLayer_ = std::move(layer);
    viewport()->update();
}

QRectF ImageBrowserView::bounds() const { return {QPointF(0, 0), QSizeF(viewport()->size())}; }

void ImageBrowserView::setNeedsDisplay(bool flag) {
    if (flag) viewport()->update();
}

// Leading spacing comes off first, then each column takes a cell plus spacing: width 550, cell
// 100, spacing 10 gives (540 / 110) = 4 columns; never fewer than one.
int ImageBrowserView::columnCount() const {
    const QSizeF cell = effectiveCellSize();
    const double free = viewport()->width() - intercellSpacing_.width();
    return std::max(1, int(free / (cell.width() + intercellSpacing_.width())));
}

// Unscrolled content coordinates: with 4 columns, index 5 is column 1, row 1, at (120, 120) for
// 100-point cells and 10-point spacing.
QRectF ImageBrowserView::contentFrameAtIndex(std::size_t index) const {
    const QSizeF cell = effectiveCellSize();
    const int columns = columnCount();
    const double column = double(index % columns), row = double(index / columns);
    return {intercellSpacing_.width() + column * (cell.width() + intercellSpacing_.width()),
            intercellSpacing_.height() + row * (cell.height() + intercellSpacing_.height()), cell.width(), cell.height()};
}

QRectF ImageBrowserView::itemFrameAtIndex(std::size_t index) const {
    if (index >= cells_.size()) return {};
    return contentFrameAtIndex(index).translated(0, -verticalScrollBar()->value());
}

// The point is moved into content coordinates by adding the scroll offset. At scroll 0, (130, 20)
// gives x 120, column 1, 10 inside the cell, so index 1; (115, 20) gives x 105, past the 100-point
// cell, so NotFound.
std::size_t ImageBrowserView::indexOfItemAtPoint(const QPointF& point) const {
    const QSizeF cell = effectiveCellSize();
    const QSizeF pitch = cell + intercellSpacing_;
    const double x = point.x() - intercellSpacing_.width();
    const double y = point.y() + verticalScrollBar()->value() - intercellSpacing_.height();
    if (x < 0 || y < 0) return IndexSet::NotFound;
    const int column = int(x / pitch.width());
    const double row = std::floor(y / pitch.height());
    // Points in the spacing between cells, or right of the last column, hit nothing.
    if (column >= columnCount() || x - column * pitch.width() >= cell.width() ||
        y - row * pitch.height() >= cell.height())
        return IndexSet::NotFound;
    // Computed in double so a far row does not overflow before the comparison with the cell count.
    const double index = row * columnCount() + column;
    return index < double(cells_.size()) ? std::size_t(index) : IndexSet::NotFound;
}

// Ten cells in 4 columns make 3 rows and a content height of 10 + 3 × 110 = 340; in a 300-high
// viewport the scroll range is 0 to 40. The overflow is capped at INT_MAX for the scroll bar's int
// range, and a line step scrolls one row pitch.
void ImageBrowserView::layoutCells() {
    const QSizeF cell = effectiveCellSize();
    const double rows = std::ceil(double(cells_.size()) / columnCount());
    const double contentHeight = intercellSpacing_.height() + rows * (cell.height() + intercellSpacing_.height());
    const double overflow = std::min(contentHeight - viewport()->height(), double(INT_MAX));
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(overflow))));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(std::max(1, int(cell.height() + intercellSpacing_.height())));
    for (std::size_t i = 0; i < cells_.size(); ++i) cells_[i]->frame_ = contentFrameAtIndex(i);
    viewport()->update();
}

// A new width can change the column count, so every frame is recomputed.
void ImageBrowserView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    layoutCells();
}

// The background frame is reset on every paint so it follows resizes.
void ImageBrowserView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    if (backgroundLayer_) {
        backgroundLayer_->setFrame(bounds());
        painter.save();
        backgroundLayer_->drawInContext(painter);
        painter.restore();
    }
    if (cells_.empty()) return;
    const double pitch = effectiveCellSize().height() + intercellSpacing_.height();
    const double top = verticalScrollBar()->value();
    const std::size_t columns = std::size_t(columnCount());
    // Scroll 40, pitch 110, spacing 10: first row floor(30 / 110) = 0, last row floor(340 / 110) =
    // 3, so cells 0 to min(10, 16) are drawn.
    const std::size_t firstRow = std::size_t(std::max(0.0, std::floor((top - intercellSpacing_.height()) / pitch)));
    const std::size_t lastRow = std::size_t(std::max(0.0, std::floor((top + viewport()->height()) / pitch)));
    const std::size_t end = std::min(cells_.size(), (lastRow + 1) * columns);
    for (std::size_t i = firstRow * columns; i < end; ++i) paintCell(painter, *cells_[i]);
}

// Layers draw in cell coordinates, translated by the frame and the scroll offset; the image
// container frame only needs the scroll offset.
void ImageBrowserView::paintCell(QPainter& painter, const ImageBrowserCell& cell) {
    const QPointF offset(0, -verticalScrollBar()->value());
    painter.save();
    painter.translate(cell.frame().topLeft() + offset);
    drawLayer(painter, cell.layerForType(ImageBrowserCellLayerType::Background));
    if (cell.isSelected()) drawLayer(painter, cell.layerForType(ImageBrowserCellLayerType::Selection));
    painter.restore();

    const QRectF container = cell.imageContainerFrame().translated(offset);
    QImage thumbnail;
    const auto& item = cell.representedItem();
    if (item && item->imageRepresentationType() == ImageBrowserPathRepresentationType) {
        const double scale = viewport()->devicePixelRatioF();
        // The box is in device pixels so high-density screens get sharp pictures: an 80 by 60
        // container at ratio 2 asks for 160 by 120.
        const QSize box(int(std::ceil(container.width() * scale)), int(std::ceil(container.height() * scale)));
        thumbnail = ImageBrowserThumbnailCache::shared().thumbnail(item->imageRepresentation(), box).image;
    }
    if (thumbnail.isNull()) {
        painter.fillRect(container, placeholderColor());
    } else {
        // The thumbnail is fitted with its aspect kept and centred in the container.
        QSizeF fitted = QSizeF(thumbnail.size()).scaled(container.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(), fitted);
        target.moveCenter(container.center());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, thumbnail);
    }

    painter.save();
    painter.translate(cell.frame().topLeft() + offset);
    // The foreground layer is drawn last, over the thumbnail.
    drawLayer(painter, cell.layerForType(ImageBrowserCellLayerType::Foreground));
    painter.restore();
}

// A click on empty space clears the selection only when empty selection is allowed; a Ctrl toggle
// that would empty a selection that may not be empty is undone.
void ImageBrowserView::mouseDown(QMouseEvent* event) {
    const std::size_t index = indexOfItemAtPoint(event->position());
    IndexSet next = selection_;
    if (index == IndexSet::NotFound) {
        if (allowsEmptySelection_) next = {};
    } else if (allowsMultipleSelection_ && (event->modifiers() & Qt::ControlModifier)) {
        if (next.containsIndex(index)) next.removeIndex(index);
        else next.addIndex(index);
        if (next.empty() && !allowsEmptySelection_) next = selection_;
    } else if (!selection_.containsIndex(index)) {
        // A click on a selected cell keeps the whole selection, so that it can be dragged.
        next = {index};
    }
    if (next != selection_) changeSelection(next, false);
    // A drag can start only from a cell that is selected after this click, so a Ctrl click that
    // deselects starts none.
    pressedIndex_ = selection_.containsIndex(index) ? index : IndexSet::NotFound;
    moveDestination_ = IndexSet::NotFound;
}

void ImageBrowserView::mouseDragged(QMouseEvent* event) {
    // Over spacing the destination becomes NotFound, which mouseUp treats as no move.
    if (pressedIndex_ != IndexSet::NotFound) moveDestination_ = indexOfItemAtPoint(event->position());
}

void ImageBrowserView::mouseUp(QMouseEvent*) {
    // The data source is asked only when the pointer ends on a different cell than the one
    // pressed.
    const bool moved = moveDestination_ != IndexSet::NotFound && moveDestination_ != pressedIndex_ && dataSource_ &&
                       dataSource_->imageBrowserMoveItemsAtIndexes(this, selection_, moveDestination_);
    // Both are reset so a later release repeats no move.
    pressedIndex_ = moveDestination_ = IndexSet::NotFound;
    if (moved) reloadData();
}

void ImageBrowserView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) mouseDown(event);
    else QAbstractScrollArea::mousePressEvent(event);
}

// The press before a double click already ran mouseDown; running it again keeps the selection
// matching the cell double-clicked.
void ImageBrowserView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseDoubleClickEvent(event);
    mouseDown(event);
    const std::size_t index = indexOfItemAtPoint(event->position());
    if (index != IndexSet::NotFound && delegate_) delegate_->imageBrowserCellWasDoubleClickedAtIndex(this, index);
}

void ImageBrowserView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) mouseDragged(event);
    else QAbstractScrollArea::mouseMoveEvent(event);
}

void ImageBrowserView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) mouseUp(event);
    else QAbstractScrollArea::mouseReleaseEvent(event);
}

// Other keys, an empty selection or no data source go to the base class.
void ImageBrowserView::keyPressEvent(QKeyEvent* event) {
    const bool deleteKey = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
    if (!deleteKey || selection_.empty() || !dataSource_) return QAbstractScrollArea::keyPressEvent(event);
    const std::size_t before = cells_.size();
    dataSource_->imageBrowserRemoveItemsAtIndexes(this, selection_);
    // The selected items are gone: the selection empties rather than passing to a neighbour.
    const bool removed = dataSource_->numberOfItemsInImageBrowser(this) < before;
    if (removed) selection_ = {};
    reloadData();
    // Clearing before reloadData means changeSelection sees no change, so the report is made here,
    // after the new cells exist.
    if (removed) reportSelection();
}

void ImageBrowserView::dragEnterEvent(QDragEnterEvent* event) {
    const Qt::DropAction action =
        draggingDestination_ ? draggingDestination_->draggingEntered(event->mimeData()) : Qt::IgnoreAction;
    // Without a destination, or when it answers IgnoreAction, the drag is refused.
    if (action == Qt::IgnoreAction) return event->ignore();
    event->setDropAction(action);
    event->accept();
}

void ImageBrowserView::dragMoveEvent(QDragMoveEvent* event) {
    const Qt::DropAction action =
        draggingDestination_ ? draggingDestination_->draggingUpdated(event->mimeData()) : Qt::IgnoreAction;
    if (action == Qt::IgnoreAction) return event->ignore();
    event->setDropAction(action);
    event->accept();
}

void ImageBrowserView::dropEvent(QDropEvent* event) {
    // The drop is accepted only when the destination reports it performed the operation.
    if (draggingDestination_ && draggingDestination_->performDragOperation(event->mimeData())) event->accept();
    else event->ignore();
}
