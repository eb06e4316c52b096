/*
 * Switches the settings panel between its two modes: each switch hides one container and label,
 * shows the other, and reloads both mode buttons' pictures so only the shown mode's is the "-a"
 * one. The busy and hide calls act on the two mode buttons alone, and every helper skips outlets
 * still null.
 */
#include "views/BrowserSettingView.h"

#include "platform/appkit/Frames.h"
#include "platform/appkit/PictureFile.h"
#include "platform/appkit/TiledBackdrop.h"
#include "platform/foundation/Resources.h"
#include "views/ClassicView.h"
#include "views/PresetView.h"

#include <QAbstractButton>
#include <QIcon>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>

namespace {

// Read anew on every switch; a missing picture leaves the button without one.
void setButtonImage(QAbstractButton* button, const char* name) {
    if (!button) return;
    const QImage picture = readPictureFile(resourcePath() + "/" + name + ".png");
    button->setIcon(picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture)));
}

void hideView(QWidget* w, bool hidden) {
    if (w) w->setHidden(hidden);
}

void enableView(QWidget* w, bool enabled) {
    if (w) w->setEnabled(enabled);
}

} // namespace

void BrowserSettingView::awakeFromNib() {
    for (QWidget* container : {static_cast<QWidget*>(classicView), static_cast<QWidget*>(presetView)}) {
        if (!container) continue;
        // Both containers end up children of the panel at the same origin, overlapping; the mode
        // switch decides which one shows.
        if (container->parentWidget() != this) container->setParent(this);
        setFrameOrigin(container, {0, 0});
    }
    hide();
}

void BrowserSettingView::setBrowserViewFrame() {
    Rect f = frame(this);
    // The fixed panel width that windowWidthLessSettingsPanel subtracts for the tool strip.
    f.width = 235;
    setFrame(this, f);
}

void BrowserSettingView::setButtonsUnable() {
    enableView(classicBtn, false);
    enableView(presetBtn, false);
}

void BrowserSettingView::setButtonsEnable() {
    enableView(classicBtn, true);
    enableView(presetBtn, true);
}

void BrowserSettingView::setButtonsHidder() {
    hideView(classicBtn, true);
    hideView(presetBtn, true);
}

void BrowserSettingView::setButtonsShower() {
    hideView(classicBtn, false);
    hideView(presetBtn, false);
}

void BrowserSettingView::setClassicModel() {
    // The flag is atomic, so a read of isClassicModel elsewhere never races this write.
    isClassic = true;
    hideView(presetView, true);
    hideView(classicView, false);
    hideView(presetField, true);
    hideView(classicField, false);
    // Classic shown: its button gets the "-a" picture, preset's the plain one; setPresetModel does
    // the reverse.
    setButtonImage(classicBtn, "classic-a");
    setButtonImage(presetBtn, "preset");
}

void BrowserSettingView::setPresetModel() {
    isClassic = false;
    hideView(classicView, true);
    hideView(presetView, false);
    hideView(classicField, true);
    hideView(presetField, false);
    setButtonImage(classicBtn, "classic");
    setButtonImage(presetBtn, "preset-a");
}

void BrowserSettingView::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    paintTiledBackdrop(p, size(), resourcePath() + "/rightbg.png", e->rect());
}
