#include "platform/appkit/Frames.h"

#include <QScreen>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// What setFrame asked for, with the geometry it gave, so frame() can answer the exact
// fractional rectangle (zoom steps multiply frames read back) while Qt leaves the widget be.
struct FrameRecord {
    Rect frame;
    QRect geometry;
    int spaceHeight = 0;
};

constexpr const char* kFrameProperty = "_drawlight_frame";

int spaceHeight(const QWidget* w) {
    if (const QWidget* p = w->parentWidget()) return p->height();
    const QScreen* s = w->screen();
    return s ? s->geometry().height() : 0;
}

int toPixel(double v) {
    // Qt's widget coordinates stop at QWIDGETSIZE_MAX; beyond that a frame is meaningless.
    return int(std::lround(std::clamp(v, -double(QWIDGETSIZE_MAX), double(QWIDGETSIZE_MAX))));
}

} // namespace

Q_DECLARE_METATYPE(FrameRecord)

QRectF toQtRect(const Rect& r, double spaceHeight) {
    return QRectF(r.x, spaceHeight - r.y - r.height, r.width, r.height);
}

Rect fromQtRect(const QRectF& r, double spaceHeight) {
    return {r.x(), spaceHeight - r.y() - r.height(), r.width(), r.height()};
}

void setFrame(QWidget* w, const Rect& r) {
    if (!w || !std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) ||
        !std::isfinite(r.height))
        return;
    const int h = spaceHeight(w);
    const QRectF q = toQtRect(r, h);
    const int left = toPixel(q.left()), top = toPixel(q.top());
    const int right = toPixel(q.left() + q.width()), bottom = toPixel(q.top() + q.height());
    w->setGeometry(left, top, std::max(0, right - left), std::max(0, bottom - top));
    w->setProperty(kFrameProperty, QVariant::fromValue(FrameRecord{r, w->geometry(), h}));
}

Rect frame(const QWidget* w) {
    if (!w) return {};
    const int h = spaceHeight(w);
    const QVariant v = w->property(kFrameProperty);
    if (v.isValid()) {
        const auto rec = v.value<FrameRecord>();
        if (rec.geometry == w->geometry() && rec.spaceHeight == h) return rec.frame;
    }
    return fromQtRect(QRectF(w->geometry()), h);
}

void setFrameOrigin(QWidget* w, Point origin) {
    const Rect f = frame(w);
    setFrame(w, {origin.x, origin.y, f.width, f.height});
}
