#pragma once
// Colour wells and the application's one colour panel.
//
// The panel is a non-modal colour dialog shared by every well. At most one well is active at a
// time; while a well is active, each colour the user picks in the panel becomes the well's
// colour (a new ColorRef per change) and the well's action runs.

#include "platform/appkit/Color.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QPointer>

#include <functional>

class ColorWell;

class ColorPanel : public QObject {
    Q_OBJECT
public:
    static ColorPanel& shared();
    ~ColorPanel() override;

    // The colour shown; setting it is not a pick, so no well hears of it.
    void setColor(const ColorRef& c);
    ColorRef color() const { return color_; }

    // Brings the panel to the front / hides it. Hiding leaves the active well active.
    void orderFront();
    void orderOut();
    bool isVisible() const;

    ColorWell* activeWell() const { return active_; }

    // The dialog itself; a colour set on it with setCurrentColor counts as a user's pick.
    // Picks reach the active well from the event loop, once per pick.
    QColorDialog* dialog();

private:
    friend class ColorWell;
    explicit ColorPanel(QObject* parent);
    void setActiveWell(ColorWell* well);
    void userPicked(const QColor& c);
    void deliverPick();

    QColorDialog* dialog_ = nullptr;
    ColorRef color_ = Color::rgba(1, 1, 1, 1);
    QPointer<ColorWell> active_;
    bool settingColor_ = false;
    QColor pending_;
    bool pickPending_ = false; // a delivery of pending_ is posted
};

class ColorWell : public QAbstractButton {
    Q_OBJECT
public:
    explicit ColorWell(QWidget* parent = nullptr);
    ~ColorWell() override;

    // The same object until the colour changes.
    ColorRef color() const { return color_; }
    // Sets the colour without running the action (a programmatic change).
    void setColor(const ColorRef& c);

    // Makes this the one active well, gives the panel this well's colour and brings the panel
    // to the front.
    void activate();
    void deactivate();
    bool isActive() const;

    // Runs after every colour the panel delivers to this well.
    void setAction(std::function<void(ColorWell*)> action) { action_ = std::move(action); }

    QSize sizeHint() const override { return {44, 23}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* e) override;

private:
    friend class ColorPanel;
    void takeColorFromPanel(const ColorRef& c);

    ColorRef color_ = Color::rgba(1, 1, 1, 1);
    std::function<void(ColorWell*)> action_;
};
