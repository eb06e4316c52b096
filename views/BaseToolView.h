#pragma once
// The tool strip along the top of the picture area: eight tool buttons over a tiled backdrop.

#include "Control/ViewOutlets.h"

#include <QWidget>

#include <string>

class QAbstractButton;
class QIcon;
class QString;

class BaseToolView : public QWidget, public ToolStrip {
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
    void setBaseToolViewFrame() override;
    // Busy state: all eight buttons off / on, in the order of the outlets. No count is kept.
    void setButtonsUnable() override;
    void setButtonsEnable() override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void setButtonsEnabled(bool enabled);
};

// The icon of a tool button from its picture file. Disabled, it shows the picture faded: the
// style's own disabled form keeps a light icon light, which on the dark strip looks enabled.
QIcon toolButtonIcon(const std::string& file);

// The width of w's window, less the settings panel: -235 when w is a window of its own.
double windowWidthLessSettingsPanel(const QWidget* w);
