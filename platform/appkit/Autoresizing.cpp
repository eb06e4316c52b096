#include "platform/appkit/Autoresizing.h"

#include "platform/appkit/Frames.h"

#include <QEvent>
#include <QRegularExpression>
#include <QWidget>

namespace {

constexpr const char* kMaskProperty = "autoresizing";

// One axis: position p and length l in a parent that grows by d.
void resizeAxis(double& p, double& l, double d, bool flexMin, bool flexLen, bool flexMax) {
    const int parts = int(flexMin) + int(flexLen) + int(flexMax);
    if (parts == 0) return;
    const double share = d / parts;
    if (flexMin) p += share;
    if (flexLen) l += share;
}

// Watches one parent and lays out its children from the size it last saw.
class Resizer : public QObject {
public:
    explicit Resizer(QWidget* parent) : QObject(parent), last_(parent->size()) {}

    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Resize && watched == parent()) layout(static_cast<QWidget*>(watched));
        return false;
    }

private:
    void layout(QWidget* parent) {
        const QSize now = parent->size();
        // A widget not yet shown reports its first size with no old one; the size we saw
        // last is what its children were placed in.
        const double dw = now.width() - last_.width(), dh = now.height() - last_.height();
        const double oldHeight = last_.height();
        last_ = now;
        if (dw == 0 && dh == 0) return;
        for (QObject* o : parent->children()) {
            auto* child = qobject_cast<QWidget*>(o);
            if (!child || child->isWindow()) continue;
            // Read in the parent's old height: that is the space the child was placed in.
            Rect f = fromQtRect(QRectF(child->geometry()), oldHeight);
            const QVariant v = child->property(kMaskProperty);
            if (v.isValid()) {
                const ResizingMask m = parseResizingMask(v.toString());
                resizeAxis(f.x, f.width, dw, m.minX, m.width, m.maxX);
                resizeAxis(f.y, f.height, dh, m.minY, m.height, m.maxY);
            }
            setFrame(child, f);
        }
    }

    QSize last_;
};

} // namespace

ResizingMask parseResizingMask(const QString& text) {
    ResizingMask m;
    for (const QString& t : text.split(QRegularExpression("[|\\s]+"), Qt::SkipEmptyParts)) {
        if (t == "width") m.width = true;
        else if (t == "height") m.height = true;
        else if (t == "minX") m.minX = true;
        else if (t == "maxX") m.maxX = true;
        else if (t == "minY") m.minY = true;
        else if (t == "maxY") m.maxY = true;
    }
    return m;
}

void enableAutoresizing(QWidget* root) {
    if (!root) return;
    // Only parents with a masked child are ours to lay out; the rest (scroll areas, layouts)
    // place their children themselves.
    QList<QWidget*> parents;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w->property(kMaskProperty).isValid() && w->parentWidget() && !parents.contains(w->parentWidget()))
            parents.append(w->parentWidget());
    for (QWidget* p : parents) p->installEventFilter(new Resizer(p));
}
