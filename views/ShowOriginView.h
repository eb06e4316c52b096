#pragma once
// The press-and-hold button of the tool strip: while it is down the unprocessed photo is
// shown; its action, wired to the end of the press, shows the current picture again.

#include <QToolButton>

class SketchImageView;

class ShowOriginView : public QToolButton {
    Q_OBJECT
public:
    explicit ShowOriginView(QWidget* parent = nullptr) : QToolButton(parent) {}

    SketchImageView* sketchView = nullptr;

protected:
    void mousePressEvent(QMouseEvent* e) override;
};
