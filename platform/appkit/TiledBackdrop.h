#pragma once
// The tiled backdrop behind the tool strip, the settings panel and the picture area.
//
// The picture is repeated at its pixel size in points, rows from the bottom edge up, each row
// from the left edge; the last row and column are cut at the top and right edges. The first
// tile is placed even on a view of no size.

#include "platform/graphics/Geometry.h"

#include <QRect>
#include <QWidget>

#include <functional>
#include <string>

class QPainter;

// Calls fn with the y-up rectangle of every tile of a backdrop over `bounds` that meets `area`
// (y-up, in the same space), in drawing order. A tile of no size gives no tiles.
void forEachBackdropTile(Size bounds, Size tile, const Rect& area,
                         const std::function<void(const Rect&)>& fn);

// Paints the backdrop of the picture file at path over a widget of the given size; only the
// tiles meeting `exposed` (Qt coordinates of the widget, the paint event's rectangle) are
// drawn. A picture that cannot be read draws nothing, and is not read again until its file
// changes. Decoded pictures are kept per path for the run; main thread only.
void paintTiledBackdrop(QPainter& painter, QSize bounds, const std::string& path,
                        const QRect& exposed);

// A view that shows only a tiled backdrop: the resource picture named by its "backdrop"
// property (a name beginning with "/", as "/rightbg.png"), drawn as paintTiledBackdrop draws it.
class TiledBackdropView : public QWidget {
    Q_OBJECT
public:
    explicit TiledBackdropView(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent* e) override;
};
