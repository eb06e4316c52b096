#pragma once
// The classic background's colour well. A click always makes it the one active well and brings
// the shared colour panel up with its colour; unlike a plain well, a second click does not let
// go of the panel.

#include "platform/appkit/ColorWell.h"

#include <QMouseEvent>

class BackgroundColorWell : public ColorWell {
    Q_OBJECT
public:
    explicit BackgroundColorWell(QWidget* parent = nullptr) : ColorWell(parent) {}

    // Also sent with no click by the classic engine when the plain-colour background is chosen.
    void mouseDown() { activate(); }

protected:
    // The primary button only, as every other button of the window.
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton)
            mouseDown();
        else
            e->ignore();
    }
};
