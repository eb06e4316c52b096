#pragma once
// The one place where the program's y-up frames meet Qt's top-left, y-down geometry.
//
// A frame is a widget's rectangle in its parent, origin at the parent's lower left, y growing
// upwards, in points. A window (no parent) is placed against its screen's height.

#include "platform/graphics/Geometry.h"

#include <QRectF>

class QWidget;

// r in a space of the given height, to Qt's y-down coordinates of the same space, and back.
QRectF toQtRect(const Rect& r, double spaceHeight);
Rect fromQtRect(const QRectF& r, double spaceHeight);

// Places the widget. Qt geometry is whole pixels: the edges are rounded, so frames that touch
// still touch. frame() answers the exact rectangle set last as long as Qt has not moved the
// widget since and the parent kept its height; otherwise the rectangle the widget now has.
// A rectangle with a value that is not a finite number leaves the widget as it is.
void setFrame(QWidget* w, const Rect& r);
Rect frame(const QWidget* w);
// Moves the frame's origin; the size stays.
void setFrameOrigin(QWidget* w, Point origin);
