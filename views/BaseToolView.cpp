/*
 * Gives the tool strip its fixed starting frame, a width that follows the window less the settings
 * panel, the busy switch over its eight button outlets and its tiled backdrop; toolButtonIcon
 * makes the two-state icons the window's buttons carry.
 */
#include "views/BaseToolView.h"

#include "platform/appkit/Frames.h"
#include "platform/appkit/PictureFile.h"
#include "platform/appkit/TiledBackdrop.h"
#include "platform/foundation/Resources.h"

#include <QAbstractButton>
#include <QIcon>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>

namespace {
// The same 235 points the settings panel gives itself in setBrowserViewFrame, so strip and panel
// together span the window.
constexpr double kSettingsPanelWidth = 235;
// How much of a tool icon's opacity is left while its button is disabled.
constexpr double kDisabledIconOpacity = 0.3;
} // namespace

QIcon toolButtonIcon(const std::string& file) {
    QImage picture = readPictureFile(file);
    if (picture.isNull()) return QIcon();
    // Straight alpha: only alpha is scaled below, which on premultiplied data would leave colour
    // values above their alpha.
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    // Shares the data until scanLine detaches it, so the normal picture keeps full opacity.
    QImage faded = picture;
    // Each pixel keeps its colour; alpha 255 becomes qRound(76.5) = 77, alpha 100 becomes 30.
    for (int y = 0; y < faded.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(faded.scanLine(y));
        for (int x = 0; x < faded.width(); ++x)
            row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), qRound(qAlpha(row[x]) * kDisabledIconOpacity));
    }
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(picture), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(faded), QIcon::Disabled);
    return icon;
}

double windowWidthLessSettingsPanel(const QWidget* w) {
    const QWidget* window = w->window();
    const double width = window == w ? 0 : frame(window).width;
    // For a 1270-point window this gives 1270 - 235 = 1035, the width the constructor starts with.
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
    // Outlets still null, before the window connects them, are skipped.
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
