/*
 * Draws a scroll bar as a translucent rounded slot over its whole area with only the style's knob
 * on top, and keeps its thickness at kExtent.
 */
#include "views/BrowserEffectsScroller.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionSlider>

BrowserEffectsScroller::BrowserEffectsScroller(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {}

QColor BrowserEffectsScroller::slotColor() {
    QColor c;
    c.setRgbF(0.349f, 0.349f, 0.349f, 0.6f);
    return c;
}

QSize BrowserEffectsScroller::sizeHint() const {
    const QSize base = QScrollBar::sizeHint();
    // The length stays the style's; only the thickness across is fixed.
    return orientation() == Qt::Horizontal ? QSize(base.width(), kExtent) : QSize(kExtent, base.height());
}

void BrowserEffectsScroller::drawKnobSlotInRect(QPainter& painter, const QRectF& rect, bool) {
    QPainterPath path;
    path.addRoundedRect(rect, 1.0, 1.0);
    painter.fillPath(path, slotColor());
}

void BrowserEffectsScroller::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    // The slot goes down first so the knob is painted over it.
    drawKnobSlotInRect(p, QRectF(rect()), false);
    // Only the knob is the style's; its own slot and arrows are left out.
    opt.subControls = QStyle::SC_ScrollBarSlider;
    style()->drawComplexControl(QStyle::CC_ScrollBar, &opt, &p, this);
}
