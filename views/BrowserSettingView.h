#pragma once
// The settings panel on the right of the window: the two mode buttons, one label per mode, and
// the classic and preset control containers, over a tiled backdrop. The panel holds the mode:
// which effect is shown.

#include "Control/ViewOutlets.h"

#include <QWidget>

#include <atomic>

class ClassicView;
class PresetView;
class QAbstractButton;
class QLabel;

class BrowserSettingView : public QWidget, public ModeSettingsPanel {
    Q_OBJECT
public:
    explicit BrowserSettingView(QWidget* parent = nullptr) : QWidget(parent) {}

    ClassicView* classicView = nullptr;
    PresetView* presetView = nullptr;
    QAbstractButton* classicBtn = nullptr;
    QAbstractButton* presetBtn = nullptr;
    QLabel* classicField = nullptr;
    QLabel* presetField = nullptr;

    // Takes both containers in, at the panel's lower left, and hides the panel until the first
    // photo is loaded.
    void awakeFromNib();
    // 235 points wide; origin and height stay.
    void setBrowserViewFrame() override;
    void setHidden(bool hidden) override { QWidget::setHidden(hidden); }
    // Busy state of the two mode buttons.
    void setButtonsUnable() override;
    void setButtonsEnable() override;
    void setButtonsHidder();
    void setButtonsShower();
    // The mode switch: shows one container and its label, hides the other, and gives the
    // shown mode's button its "-a" picture.
    void setClassicModel() override;
    void setPresetModel() override;
    bool isClassicModel() const override { return isClassic; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    std::atomic<bool> isClassic{false};
};
