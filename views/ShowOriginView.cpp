#include "views/ShowOriginView.h"

#include "views/SketchImageView.h"

void ShowOriginView::mousePressEvent(QMouseEvent* e) {
    if (sketchView) sketchView->setOriginImageView();
    QToolButton::mousePressEvent(e);
}
