#pragma once
// The tool strip along the top of the picture area: eight tool buttons over a tiled backdrop.

#include "Control/Outlets.h"

#include <QWidget>

class QAbstractButton;

class BaseToolView : public QWidget, public ButtonSwitch {
    Q_OBJECT
public:
    // Always made at (0, 0), 1035 x 80 points in its parent: the strip's place and size do not
    // come from the interface description.
    explicit BaseToolView(QWidget* parent = nullptr);

    // Outlets: open, zoom in, zoom out, fit, actual size, rotate, show the photo, save.
    QAbstractButton* load = nullptr;
    QAbstractButton* zoomin = nullptr;
    QAbstractButton* zoomout = nullptr;
    QAbstractButton* fittoscreen = nullptr;
    QAbstractButton* actualsize = nullptr;
    QAbstractButton* rotation = nullptr;
    QAbstractButton* showOrigin = nullptr;
    QAbstractButton* save = nullptr;

    // The window's width less the settings panel's 235 points; origin and height stay.
    void setBaseToolViewFrame();
    // Busy state: all eight buttons off / on, in the order of the outlets. No count is kept.
    void setButtonsUnable() override;
    void setButtonsEnable() override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void setButtonsEnabled(bool enabled);
};

// The width of w's window, less the settings panel: -235 when w is a window of its own.
double windowWidthLessSettingsPanel(const QWidget* w);
