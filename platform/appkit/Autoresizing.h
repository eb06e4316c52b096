#pragma once
// How child widgets follow a parent that changes size (the stand-in for autoresizing masks).
//
// A child names the parts of its frame that take up a change of its parent's size in the
// dynamic property "autoresizing": any of "width", "height", "minX" (left margin), "maxX"
// (right margin), "minY" (bottom margin), "maxY" (top margin), separated by '|' or spaces.
// The change along each axis is shared equally among the flexible parts of that axis. A child
// without the property keeps its frame: in the y-up convention, it stays at its parent's
// lower left.

#include <QString>

class QWidget;

struct ResizingMask {
    bool width = false, height = false, minX = false, maxX = false, minY = false, maxY = false;
};
ResizingMask parseResizingMask(const QString& text);

// Makes every widget under root (root included) move and size its children by their masks
// whenever it changes size from now on.
void enableAutoresizing(QWidget* root);
