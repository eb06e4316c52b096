#include "views/BaseToolView.h"

#include "platform/appkit/Frames.h"
#include "platform/appkit/TiledBackdrop.h"
#include "platform/foundation/Resources.h"

#include <QAbstractButton>
#include <QPaintEvent>
#include <QPainter>

namespace {
constexpr double kSettingsPanelWidth = 235;
} // namespace

double windowWidthLessSettingsPanel(const QWidget* w) {
    const QWidget* window = w->window();
    const double width = window == w ? 0 : frame(window).width;
    return width - kSettingsPanelWidth;
}

BaseToolView::BaseToolView(QWidget* parent) : QWidget(parent) {
    setFrame(this, {0, 0, 1035, 80});
}

void BaseToolView::setBaseToolViewFrame() {
    Rect f = frame(this);
    f.width = windowWidthLessSettingsPanel(this);
    setFrame(this, f);
}

void BaseToolView::setButtonsEnabled(bool enabled) {
    for (QAbstractButton* b : {load, zoomin, zoomout, fittoscreen, actualsize, rotation, showOrigin, save})
        if (b) b->setEnabled(enabled);
}

void BaseToolView::setButtonsUnable() {
    setButtonsEnabled(false);
}

void BaseToolView::setButtonsEnable() {
    setButtonsEnabled(true);
}

void BaseToolView::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    paintTiledBackdrop(p, size(), resourcePath() + "/buttonbg.png", e->rect());
}
