#include "views/ShowOriginView.h"

#include "views/SketchImageView.h"

#include <QMouseEvent>

void ShowOriginView::mousePressEvent(QMouseEvent* e) {
    // Only a primary press is followed by the release that shows the picture again; another
    // button's press would leave the photo up.
    if (e->button() == Qt::LeftButton && sketchView) sketchView->setOriginImageView();
    QToolButton::mousePressEvent(e);
}
