#pragma once
// A scroll bar with a flat, translucent grey slot; the knob is the style's own.

#include <QScrollBar>

class BrowserEffectsScroller : public QScrollBar {
    Q_OBJECT
public:
    explicit BrowserEffectsScroller(Qt::Orientation orientation, QWidget* parent = nullptr);

    void awakeFromNib() {}
    // Fills the slot over rect (Qt coordinates of the scroll bar); highlight is not used.
    void drawKnobSlotInRect(QPainter& painter, const QRectF& rect, bool highlight);

    // The slot colour: grey 0.349 at 0.6 opacity, as single-precision values.
    static QColor slotColor();
    // 15 points across, so the corner piece beside the scroll view covers the corner exactly.
    static constexpr int kExtent = 15;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};
