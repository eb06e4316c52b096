#pragma once
// A scrolling grid of picture thumbnails (the image browser view). It shows the items of its
// data source, one cell each, reports selection changes and double clicks to its delegate,
// asks the data source to remove the selected items on the Delete key, and hands drags and
// drops to its dragging destination. Thumbnails are decoded off the main thread (see
// ImageBrowserThumbnailCache); until one is ready, or when the file cannot be read, the cell
// shows a neutral placeholder.
//
// Its selection changes only by a click, a removal or setSelectionIndexes: it selects nothing
// by itself when items arrive. Every change is reported, and every setSelectionIndexes call is
// reported even when it leaves the selection as it was.
//
// Data source, delegate and dragging destination are non-owning pointers; one that is not set
// is not asked.

#include "platform/appkit/ImageBrowserCell.h"

#include <QAbstractScrollArea>
#include <QSizeF>
#include <QString>

#include <cstddef>
#include <initializer_list>
#include <limits>
#include <memory>
#include <set>
#include <vector>

class QMimeData;

// A set of item indexes, in increasing order.
class IndexSet {
public:
    static constexpr std::size_t NotFound = std::numeric_limits<std::size_t>::max();

    IndexSet() = default;
    IndexSet(std::initializer_list<std::size_t> indexes) : indexes_(indexes) {}

    // The smallest index, NotFound when empty.
    std::size_t firstIndex() const { return indexes_.empty() ? NotFound : *indexes_.begin(); }
    std::size_t count() const { return indexes_.size(); }
    bool empty() const { return indexes_.empty(); }
    bool containsIndex(std::size_t index) const { return indexes_.count(index) != 0; }
    void addIndex(std::size_t index) { indexes_.insert(index); }
    void removeIndex(std::size_t index) { indexes_.erase(index); }
    auto begin() const { return indexes_.begin(); }
    auto end() const { return indexes_.end(); }
    bool operator==(const IndexSet&) const = default;

private:
    std::set<std::size_t> indexes_;
};

// The representation type of an item whose representation is a file path: the view reads the
// thumbnail from that file.
inline const QString ImageBrowserPathRepresentationType = QStringLiteral("ImageBrowserPathRepresentationType");

// What the view needs of an item.
class ImageBrowserItem {
public:
    virtual ~ImageBrowserItem() = default;
    // Only ImageBrowserPathRepresentationType is shown; any other gives the placeholder.
    virtual QString imageRepresentationType() const = 0;
    virtual QString imageRepresentation() const = 0;
    virtual QString imageUID() const = 0;
};

class ImageBrowserView;

class ImageBrowserDataSource {
public:
    virtual ~ImageBrowserDataSource() = default;
    virtual std::size_t numberOfItemsInImageBrowser(ImageBrowserView* browser) = 0;
    virtual std::shared_ptr<ImageBrowserItem> imageBrowserItemAtIndex(ImageBrowserView* browser, std::size_t index) = 0;
    // Asked on the Delete key with the selected indexes; the view reloads afterwards.
    virtual void imageBrowserRemoveItemsAtIndexes(ImageBrowserView* browser, const IndexSet& indexes) {}
    // Asked when selected cells are dragged to another place; true when the items moved.
    virtual bool imageBrowserMoveItemsAtIndexes(ImageBrowserView* browser, const IndexSet& indexes,
                                                std::size_t destinationIndex) {
        return false;
    }
};

class ImageBrowserDelegate {
public:
    virtual ~ImageBrowserDelegate() = default;
    virtual void imageBrowserSelectionDidChange(ImageBrowserView* browser) {}
    virtual void imageBrowserCellWasDoubleClickedAtIndex(ImageBrowserView* browser, std::size_t index) {}
};

// Receives what is dragged over and dropped on the view. Qt::CopyAction is the copy operation.
class ImageBrowserDraggingDestination {
public:
    virtual ~ImageBrowserDraggingDestination() = default;
    virtual Qt::DropAction draggingEntered(const QMimeData* data) { return Qt::IgnoreAction; }
    virtual Qt::DropAction draggingUpdated(const QMimeData* data) { return Qt::IgnoreAction; }
    virtual bool performDragOperation(const QMimeData* data) { return false; }
};

class ImageBrowserView : public QAbstractScrollArea {
public:
    explicit ImageBrowserView(QWidget* parent = nullptr);
    ~ImageBrowserView() override;

    void setDataSource(ImageBrowserDataSource* dataSource) { dataSource_ = dataSource; }
    ImageBrowserDataSource* dataSource() const { return dataSource_; }
    void setDelegate(ImageBrowserDelegate* delegate) { delegate_ = delegate; }
    ImageBrowserDelegate* delegate() const { return delegate_; }
    void setDraggingDestination(ImageBrowserDraggingDestination* destination) { draggingDestination_ = destination; }

    // Asks the data source for its items again and makes their cells anew.
    void reloadData();
    std::size_t numberOfItems() const { return cells_.size(); }
    ImageBrowserCell* cellForItemAtIndex(std::size_t index) const;

    IndexSet selectionIndexes() const { return selection_; }
    // Selects the given indexes (added to the selection when byExtendingSelection); indexes
    // past the last item are left out, and without multiple selection only the first is kept.
    // Always reported to the delegate.
    void setSelectionIndexes(const IndexSet& indexes, bool byExtendingSelection);
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool flag) { allowsMultipleSelection_ = flag; }
    // Whether a click on empty space may clear the selection.
    bool allowsEmptySelection() const { return allowsEmptySelection_; }
    void setAllowsEmptySelection(bool flag) { allowsEmptySelection_ = flag; }

    // The cell size at zoom value 0.5; sizes below one point count as one point.
    QSizeF cellSize() const { return cellSize_; }
    void setCellSize(const QSizeF& size);
    QSizeF intercellSpacing() const { return intercellSpacing_; }
    void setIntercellSpacing(const QSizeF& spacing);
    // 0 to 1: 0 shows cells at half the cell size, 0.5 at the cell size, 1 at twice it.
    void setZoomValue(float zoom);

    // Painted behind the cells over bounds(); the view keeps it. None by default.
    void setBackgroundLayer(std::unique_ptr<ImageBrowserLayer> layer);
    ImageBrowserLayer* backgroundLayer() const { return backgroundLayer_.get(); }
    // The visible area, origin (0, 0).
    QRectF bounds() const;
    void setNeedsDisplay(bool flag);

    // A cell's rectangle in the visible area (scrolling applied), and the item under a point of
    // it (IndexSet::NotFound for none).
    QRectF itemFrameAtIndex(std::size_t index) const;
    std::size_t indexOfItemAtPoint(const QPointF& point) const;

    // The colour of the placeholder shown for a thumbnail that is loading or unreadable.
    static QColor placeholderColor();

    // A new cell for the item, owned by the view; asked once per item at each reloadData.
    // Override to give cells of another class.
    virtual std::unique_ptr<ImageBrowserCell> newCellForRepresentedItem(const std::shared_ptr<ImageBrowserItem>& item);

    // Mouse handling, in the visible area's coordinates. mouseDown selects by click (Ctrl adds
    // or takes away with multiple selection; a double click comes as a second mouseDown);
    // dragging selected cells onto another cell asks the data source to move them when the
    // button is released.
    virtual void mouseDown(QMouseEvent* event);
    virtual void mouseDragged(QMouseEvent* event);
    virtual void mouseUp(QMouseEvent* event);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QSizeF effectiveCellSize() const;
    int columnCount() const;
    QRectF contentFrameAtIndex(std::size_t index) const;
    void layoutCells();
    void changeSelection(const IndexSet& indexes, bool alwaysReport);
    void reportSelection();
    void paintCell(QPainter& painter, const ImageBrowserCell& cell);

    ImageBrowserDataSource* dataSource_ = nullptr;
    ImageBrowserDelegate* delegate_ = nullptr;
    ImageBrowserDraggingDestination* draggingDestination_ = nullptr;

    std::vector<std::unique_ptr<ImageBrowserCell>> cells_;
    IndexSet selection_;
    bool allowsMultipleSelection_ = true;
    bool allowsEmptySelection_ = true;
    QSizeF cellSize_{100, 100};
    QSizeF intercellSpacing_{10, 10};
    float zoomValue_ = 0.5f;
    std::unique_ptr<ImageBrowserLayer> backgroundLayer_;
    // The selected cell a drag started on, and the cell under the pointer while it goes on.
    std::size_t pressedIndex_ = IndexSet::NotFound;
    std::size_t moveDestination_ = IndexSet::NotFound;
};
