/*
 * Lays out the scroll view's document view. setFrame sizes and centres it, keeps each child's
 * bottom-measured frame, and scrolls the area so the view's middle is in sight. setScrollView then
 * places the corner piece. A filter on the scroll area's viewport hands its resizes to the picture
 * view, whose setFrame calls back into setFrame here; layingOut_ keeps the filter quiet during
 * that resize. Clicks and drops follow the picture view's rules.
 */
#include "views/ScrollDocumentView.h"

#include "platform/appkit/Frames.h"
#include "platform/appkit/TiledBackdrop.h"
#include "platform/foundation/Resources.h"
#include "views/BaseToolView.h"
#include "views/SketchImageView.h"

#include <QDropEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

// Walks up from the parent, so the nearest enclosing QScrollArea is returned.
QScrollArea* enclosingScrollView(const QWidget* w) {
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p)) return area;
    return nullptr;
}

Size contentSize(const QScrollArea* scrollView) {
    if (!scrollView) return {};
    const QSize s = scrollView->viewport()->size();
    return {double(s.width()), double(s.height())};
}

Rect documentVisibleRect(const QScrollArea* scrollView) {
    const QWidget* doc = scrollView ? scrollView->widget() : nullptr;
    if (!doc) return {};
    // -doc->pos() is the viewport's origin in the document's coordinates. A document at pos
    // (-40,-30) with a 200×100 viewport sees QRect(40,30,200,100), clipped to the document;
    // fromQtRect then turns it y-up using the document's height.
    const QRect seen = QRect(-doc->pos(), scrollView->viewport()->size()).intersected(doc->rect());
    return fromQtRect(QRectF(seen), doc->height());
}

ScrollDocumentView::ScrollDocumentView(QWidget* parent) : QWidget(parent) {
    setAcceptDrops(true);
}

void ScrollDocumentView::setFrame(const Rect& r) {
    QScrollArea* scrollView = enclosingScrollView(this);
    const Size c = contentSize(scrollView);
    double W = r.width, H = r.height;
    // With no children the requested size stands; otherwise each side spans at least the content
    // area and the picture view. Content 800×600 and picture 1000×500 give 1000×600 with origin
    // (-100, 0). The origin passed in is never used.
    if (!findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty()) {
        const Rect picture = sketchView ? ::frame(sketchView) : Rect{};
        W = std::max(c.width, picture.width);
        H = std::max(c.height, picture.height);
    }
    frame_ = {std::round(c.width * 0.5 - W * 0.5), std::round(c.height * 0.5 - H * 0.5), W, H};

    // Changing height must not move the subviews: their frames are measured from the bottom.
    layingOut_ = true;
    std::vector<std::pair<QWidget*, Rect>> kept;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) kept.emplace_back(child, ::frame(child));
    resize(int(std::lround(W)), int(std::lround(H)));
    for (const auto& [child, f] : kept) ::setFrame(child, f);
    if (scrollView) {
        // The content area's origin sits at (-X, -Y) of this view.
        const QRectF seen = toQtRect({-frame_.x, -frame_.y, c.width, c.height}, height());
        scrollView->horizontalScrollBar()->setValue(int(std::lround(seen.x())));
        scrollView->verticalScrollBar()->setValue(int(std::lround(seen.y())));
    }
    layingOut_ = false;
    setScrollView();
}

void ScrollDocumentView::setScrollView() {
    if (!scrollImgView) return;
    QScrollArea* scrollView = enclosingScrollView(this);
    const Rect s = scrollView ? ::frame(scrollView) : Rect{};
    // The piece sits 15 points left of the scroll view's right edge, at its lower edge in these
    // y-up frames.
    setFrameOrigin(scrollImgView, {s.x + s.width - 15, s.y});
    const Size c = contentSize(scrollView);
    // Both sides must overflow: with only one scroll bar there is no corner to cover.
    scrollImgView->setVisible(frame_.width > c.width && frame_.height > c.height);
    scrollImgView->raise();
}

void ScrollDocumentView::setScrollDocumentViewFrame() {
    QScrollArea* scrollView = enclosingScrollView(this);
    const Rect s = scrollView ? ::frame(scrollView) : Rect{};
    const double width = windowWidthLessSettingsPanel(this);
    if (scrollView) ::setFrame(scrollView, {s.x, s.y, width, s.height});
    // The scroll view keeps its origin and height. setFrame then centres this view in the new
    // content area.
    setFrame({0, 0, width, s.height});
}

void ScrollDocumentView::mouseDown(int clickCount) {
    if (sketchView) sketchView->mouseDown(clickCount);
}

bool ScrollDocumentView::isBusy() const {
    return sketchView && sketchView->refusesPhotos();
}

bool ScrollDocumentView::event(QEvent* e) {
    // Once inside a scroll area, follow its content area: scroll bars that come and go and a
    // window that changes size lay the picture out again.
    if (e->type() == QEvent::ParentChange) {
        if (watchedViewport_) watchedViewport_->removeEventFilter(this);
        // The old filter is removed first, so a view moved out of a scroll area stops watching its
        // former viewport.
        watchedViewport_ = enclosingScrollView(this) ? parentWidget() : nullptr;
        if (watchedViewport_) watchedViewport_->installEventFilter(this);
    }
    return QWidget::event(e);
}

bool ScrollDocumentView::eventFilter(QObject* watched, QEvent* e) {
    // Re-setting the picture view's own frame centres it again and, through its docView, this
    // view. The layingOut_ check keeps the resize done inside setFrame from starting that again.
    // Returning false lets the viewport handle the event too.
    if (watched == watchedViewport_ && e->type() == QEvent::Resize && !layingOut_ && sketchView)
        sketchView->setFrame(::frame(sketchView));
    return false;
}

void ScrollDocumentView::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    // Only the damaged part is passed along to be painted.
    paintTiledBackdrop(p, size(), resourcePath() + "/DisplayBg.png", e->rect());
}

void ScrollDocumentView::mousePressEvent(QMouseEvent*) {
    // A single click passes clickCount 1, which the picture view acts on only by ignoring it.
    mouseDown(1);
}

void ScrollDocumentView::mouseDoubleClickEvent(QMouseEvent* e) {
    // As on the picture view: the primary button's double click alone opens a photo.
    if (e->button() == Qt::LeftButton) mouseDown(2);
}

void ScrollDocumentView::dragEnterEvent(QDragEnterEvent* e) {
    dragEnter(e, isBusy());
}

void ScrollDocumentView::dropEvent(QDropEvent* e) {
    drop(e, isBusy(), basetCtrl);
}
