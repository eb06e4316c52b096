/*
 * Exercises ImageBrowserView through Owner, which records what the view asks and tells, and
 * through GreenCellView, whose cells draw a green selection layer and which ignores drags. The
 * fixture lays the view out with 75x75 cells and 10-point spacing in a 300x200 widget. Item 0 sits
 * at (10,10) and item 1 at (95,10), and the gap from x 85 to 95 belongs to no cell. Tests send
 * synthesized mouse, key and drag events or call the view directly. They then check geometry,
 * selection and its reports, remove and move requests, and pixels grabbed from the viewport,
 * including thumbnails that arrive from the shared cache after the placeholder.
 */
#include "platform/appkit/ImageBrowserView.h"

#include "platform/appkit/ImageBrowserThumbnailCache.h"

#include "ImageBrowserTestSupport.h"
#include "TestSupport.h"
#include "support/Files.h"
#include "support/Widgets.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Data source, delegate and dragging destination in one, as the browsers' controllers are;
// it records what the view asks and tells.
struct Owner : ImageBrowserDataSource, ImageBrowserDelegate, ImageBrowserDraggingDestination {
    std::size_t numberOfItemsInImageBrowser(ImageBrowserView*) override { return items.size(); }
    std::shared_ptr<ImageBrowserItem> imageBrowserItemAtIndex(ImageBrowserView*, std::size_t i) override {
        // Counts every fetch; after one reload of three items it is 3, which shows the view asks
        // once per item.
        ++itemRequests;
        return items.at(i);
    }
    void imageBrowserRemoveItemsAtIndexes(ImageBrowserView*, const IndexSet& indexes) override {
        removeRequests.push_back(indexes);
        // When removes is false the request is recorded but the items stay, so tests can check
        // that the view keeps its selection.
        if (!removes) return;
        // Erasing from the highest index down keeps the lower indexes valid. For {1, 3}, index 3
        // goes first and index 1 still names the same item.
        for (auto it = std::make_reverse_iterator(indexes.end()); it != std::make_reverse_iterator(indexes.begin()); ++it)
            items.erase(items.begin() + std::ptrdiff_t(*it));
    }
    bool imageBrowserMoveItemsAtIndexes(ImageBrowserView*, const IndexSet& indexes, std::size_t to) override {
        moveRequests.push_back({indexes, to});
        // Refusing the move lets the drag test check that neither the items nor the cells change.
        return false;
    }
    void imageBrowserSelectionDidChange(ImageBrowserView* browser) override {
        // Stores the selection as the view holds it at the moment of the call, so each entry shows
        // what the view reported.
        reports.push_back(browser->selectionIndexes());
    }
    void imageBrowserCellWasDoubleClickedAtIndex(ImageBrowserView*, std::size_t index) override {
        doubleClicks.push_back(index);
    }
    // Both drag callbacks choose Copy, which the drag test expects the view to pass back as the
    // event's drop action.
    Qt::DropAction draggingEntered(const QMimeData*) override { return Qt::CopyAction; }
    Qt::DropAction draggingUpdated(const QMimeData*) override { return Qt::CopyAction; }
    // Keeps the dropped URLs and reports success, so the drop event should end accepted.
    bool performDragOperation(const QMimeData* data) override {
        dropped = data->urls();
        return true;
    }

    void add(const QString& path) { items.push_back(std::make_shared<PathItem>(path)); }

    std::vector<std::shared_ptr<ImageBrowserItem>> items;
    bool removes = true;
    int itemRequests = 0;
    std::vector<IndexSet> reports;
    std::vector<std::size_t> doubleClicks;
    std::vector<IndexSet> removeRequests;
    std::vector<std::pair<IndexSet, std::size_t>> moveRequests;
    QList<QUrl> dropped;
};

// A cell class of its own whose selection layer is a solid green square, as a browser
// subclass gives.
struct GreenCell : ImageBrowserCell {
    std::unique_ptr<ImageBrowserLayer> layerForType(ImageBrowserCellLayerType type) const override {
        // Background and foreground layers are left out, so only a selected cell paints anything
        // of its own.
        if (type != ImageBrowserCellLayerType::Selection) return nullptr;
        auto layer = std::make_unique<ImageBrowserLayer>();
        // The layer is framed at the cell's own origin with the cell's size, so it covers the
        // whole cell.
        layer->setFrame({QPointF(0, 0), frame().size()});
        layer->setBackgroundColor(Qt::green);
        return layer;
    }
};

// Paints the owner's whole area blue, as a browser's background layer does.
struct BlueBackground : ImageBrowserLayer {
    // owner must be set before the first paint, because bounds() is read through it.
    void drawInContext(QPainter& context) override { context.fillRect(owner->bounds(), Qt::blue); }
    ImageBrowserView* owner = nullptr;
};

struct GreenCellView : ImageBrowserView {
    std::unique_ptr<ImageBrowserCell> newCellForRepresentedItem(const std::shared_ptr<ImageBrowserItem>& item) override {
        // Counted so the tests can confirm one cell is made per item, using this subclass.
        ++cellsMade;
        return std::make_unique<GreenCell>();
    }
    // Drags inside the view are ignored, so nothing can be moved.
    void mouseDragged(QMouseEvent*) override {}
    int cellsMade = 0;
};

class ImageBrowserViewTest : public ::testing::Test {
protected:
    // With these numbers, item 0's frame is (10,10,75,75) and item 1's starts at x 10 + 75 + 10 =
    // 95.
    void SetUp() override {
        view.setDataSource(&owner);
        view.setDelegate(&owner);
        view.setDraggingDestination(&owner);
        view.setCellSize({75, 75});
        view.setIntercellSpacing({10, 10});
        view.resize(300, 200);
        view.show();
    }

    // n items whose files do not exist (for tests that do not look at thumbnails).
    void fill(int n) {
        // Items append to those already there: fill(4) followed by fill(40) leaves 44 items.
        for (int i = 0; i < n; ++i) owner.add(dir.filePath(QString("item%1.png").arg(i)));
        view.reloadData();
    }
    // The click lands on the centre of the item's frame, which is in viewport coordinates.
    void click(std::size_t index, Qt::KeyboardModifiers modifiers = {}) { clickAt(view.itemFrameAtIndex(index).center(), modifiers); }
    void clickAt(QPointF pos, Qt::KeyboardModifiers modifiers = {}) { mouseClick(view.viewport(), pos, modifiers); }
    void pressKey(int key) { sendKeyPress(&view, key); }
    // Grabs the viewport again on each call, so the colour reflects a fresh paint.
    QColor pixel(QPointF pos) { return view.viewport()->grab().toImage().pixelColor(pos.toPoint()); }
    // The middle of a cell's thumbnail area, in the visible area.
    QPointF thumbnailCentre(std::size_t index) { return view.itemFrameAtIndex(index).center(); }

    QTemporaryDir dir;
    Owner owner;
    GreenCellView view;
};

TEST_F(ImageBrowserViewTest, ShowsTheDataSourceItemsInCellsOfTheViewsClass) {
    fill(3);
    EXPECT_EQ(view.numberOfItems(), 3u);
    EXPECT_EQ(owner.itemRequests, 3);
    EXPECT_EQ(view.cellsMade, 3);
    for (std::size_t i = 0; i < 3; ++i) {
        auto* cell = view.cellForItemAtIndex(i);
        ASSERT_NE(dynamic_cast<GreenCell*>(cell), nullptr);
        EXPECT_EQ(cell->representedItem(), owner.items[i]);
        EXPECT_EQ(cell->indexOfRepresentedItem(), i);
        // Hit-testing the centre of each frame must give back the same index.
        EXPECT_EQ(view.indexOfItemAtPoint(view.itemFrameAtIndex(i).center()), i);
    }
    // One past the last item has no cell.
    EXPECT_EQ(view.cellForItemAtIndex(3), nullptr);
    EXPECT_EQ(view.itemFrameAtIndex(0), QRectF(10, 10, 75, 75));
    EXPECT_EQ(view.itemFrameAtIndex(1), QRectF(95, 10, 75, 75));
    // The spacing between cells belongs to no cell.
    EXPECT_EQ(view.indexOfItemAtPoint({90, 40}), IndexSet::NotFound);

    // Without a data source the view is empty.
    view.setDataSource(nullptr);
    // Reloading with no data source empties the view instead of keeping the old items.
    view.reloadData();
    EXPECT_EQ(view.numberOfItems(), 0u);
}

TEST_F(ImageBrowserViewTest, ScrollsWhenItemsOverflowAndZoomScalesCells) {
    fill(4);
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
    fill(40);
    // The second fill makes 44 items, more than the 200-point height can show.
    EXPECT_GT(view.verticalScrollBar()->maximum(), 0);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    const std::size_t last = view.numberOfItems() - 1;
    // Frames are in visible coordinates: after scrolling to the end, the last frame ends inside
    // the viewport and hit-testing there still finds it.
    EXPECT_LE(view.itemFrameAtIndex(last).bottom(), view.viewport()->height());
    EXPECT_EQ(view.indexOfItemAtPoint(view.itemFrameAtIndex(last).center()), last);

    const struct {
        float zoom;
        double side;
    } zooms[] = {{0.5f, 75}, {1.0f, 150}, {0.0f, 37.5}, {7.0f, 150}, {-1.0f, 37.5}, {NAN, 37.5}};
    for (const auto& z : zooms) {
        view.setZoomValue(z.zoom);
        EXPECT_DOUBLE_EQ(view.cellForItemAtIndex(0)->frame().width(), z.side) << z.zoom;
    }

    // Impossible sizes never break the layout.
    view.setZoomValue(0.5f);
    // A negative or NaN cell size and NaN or negative spacing collapse the cell to a 1x1 frame at
    // the origin.
    view.setCellSize({-5, NAN});
    view.setIntercellSpacing({NAN, -1});
    EXPECT_EQ(view.cellForItemAtIndex(0)->frame(), QRectF(0, 0, 1, 1));
    view.setCellSize({1e12, 1e12});
    // A huge cell size must not drive the scroll range negative.
    EXPECT_GE(view.verticalScrollBar()->maximum(), 0);
    // The grab forces a paint at that size; the test only requires that it completes.
    view.viewport()->grab();
}

TEST_F(ImageBrowserViewTest, ClicksSelectAndReportOnlyChanges) {
    fill(5);
    view.setAllowsMultipleSelection(false);
    view.setAllowsEmptySelection(false);
    // An empty start is allowed even though the view may not be emptied by a click.
    EXPECT_TRUE(view.selectionIndexes().empty());

    click(2);
    EXPECT_EQ(view.selectionIndexes(), IndexSet{2});
    ASSERT_EQ(owner.reports.size(), 1u);
    EXPECT_EQ(owner.reports[0], IndexSet{2});

    click(2);                            // already selected: no change, no report
    clickAt({90, 40});                   // empty space may not empty the selection
    click(3, Qt::ControlModifier);       // no multiple selection: Ctrl-click just selects
    EXPECT_EQ(view.selectionIndexes(), IndexSet{3});
    // Only the click on 2 and the Ctrl-click on 3 changed anything, hence two reports.
    EXPECT_EQ(owner.reports.size(), 2u);

    view.setAllowsMultipleSelection(true);
    view.setAllowsEmptySelection(true);
    click(1, Qt::ControlModifier);
    EXPECT_EQ(view.selectionIndexes(), (IndexSet{1, 3}));
    click(3, Qt::ControlModifier);
    EXPECT_EQ(view.selectionIndexes(), IndexSet{1});
    clickAt({90, 40});
    EXPECT_TRUE(view.selectionIndexes().empty());
    // Reports so far: {2}, {3}, {1, 3}, {1} and {}.
    EXPECT_EQ(owner.reports.size(), 5u);
    EXPECT_TRUE(owner.reports.back().empty());
}

TEST_F(ImageBrowserViewTest, SelectionSetByCodeIsAlwaysReported) {
    fill(4);
    view.setAllowsMultipleSelection(false);
    const struct {
        IndexSet given;
        bool extending;
        IndexSet expected;
    } cases[] = {
        {{0}, false, {0}},
        {{0}, false, {0}},        // unchanged, still reported
        {{3, 1}, false, {1}},     // one at a time: the first is kept
        {{2}, true, {2}},         // extending a single selection replaces it
        {{9}, false, {}},         // past the last item: nothing selected
        {{}, false, {}},
    };
    // The k-th call must bring the total number of reports to k + 1, whether or not the selection
    // changed.
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        view.setSelectionIndexes(cases[k].given, cases[k].extending);
        EXPECT_EQ(view.selectionIndexes(), cases[k].expected) << k;
        ASSERT_EQ(owner.reports.size(), k + 1) << k;
        EXPECT_EQ(owner.reports[k], cases[k].expected) << k;
    }
    view.setAllowsMultipleSelection(true);
    view.setSelectionIndexes({1}, false);
    view.setSelectionIndexes({3}, true);
    EXPECT_EQ(view.selectionIndexes(), (IndexSet{1, 3}));
    EXPECT_EQ(view.selectionIndexes().firstIndex(), 1u);
}

TEST_F(ImageBrowserViewTest, ArrivingItemsSelectNothing) {
    // Index 0 asked for while the view holds nothing: reported as empty, and still empty
    // once items arrive.
    view.setSelectionIndexes({0}, false);
    ASSERT_EQ(owner.reports.size(), 1u);
    // An empty set has no first index, so firstIndex gives NotFound.
    EXPECT_EQ(owner.reports[0].firstIndex(), IndexSet::NotFound);
    fill(3);
    EXPECT_TRUE(view.selectionIndexes().empty());
    EXPECT_EQ(owner.reports.size(), 1u);

    view.setSelectionIndexes({1}, false);
    // This leaves 5 items, so index 4 is valid below.
    fill(2);  // more items arrive: the selection stays where it was, unreported
    EXPECT_EQ(view.selectionIndexes(), IndexSet{1});
    EXPECT_EQ(owner.reports.size(), 2u);

    // Items taken away behind the view's back: a selection past the end is dropped and reported.
    view.setSelectionIndexes({4}, false);
    // The data source shrinks to two items without telling the view. Reloading drops the selection
    // of index 4 and reports it, making the fourth report: {}, {1}, {4} and {}.
    owner.items.resize(2);
    view.reloadData();
    EXPECT_TRUE(view.selectionIndexes().empty());
    EXPECT_EQ(owner.reports.size(), 4u);
}

TEST_F(ImageBrowserViewTest, DeleteKeyAsksTheDataSourceToRemoveTheSelection) {
    fill(4);
    const auto third = owner.items[2];
    pressKey(Qt::Key_Delete);  // nothing selected: nothing asked
    EXPECT_TRUE(owner.removeRequests.empty());

    click(1);
    pressKey(Qt::Key_Delete);
    ASSERT_EQ(owner.removeRequests.size(), 1u);
    EXPECT_EQ(owner.removeRequests[0], IndexSet{1});
    EXPECT_EQ(view.numberOfItems(), 3u);
    // After removal the view reloads, so the item formerly at index 2 now sits at index 1.
    EXPECT_EQ(view.cellForItemAtIndex(1)->representedItem(), third);
    // The selection goes with the removed item and the change is reported.
    EXPECT_TRUE(view.selectionIndexes().empty());
    ASSERT_EQ(owner.reports.size(), 2u);
    EXPECT_TRUE(owner.reports[1].empty());

    // Backspace is the Delete key too; a data source that keeps its items keeps the selection.
    owner.removes = false;
    click(0);
    pressKey(Qt::Key_Backspace);
    EXPECT_EQ(owner.removeRequests.size(), 2u);
    EXPECT_EQ(view.numberOfItems(), 3u);
    EXPECT_EQ(view.selectionIndexes(), IndexSet{0});
    // The third report comes from the click on 0. The refused removal adds none and leaves the
    // selection alone.
    EXPECT_EQ(owner.reports.size(), 3u);
}

TEST_F(ImageBrowserViewTest, DoubleClickIsReportedWithTheCell) {
    fill(3);
    view.setAllowsEmptySelection(false);
    const QPointF onCell = view.itemFrameAtIndex(2).center();
    // A full press, release, double-click and release on item 2, then a double-click on the gap at
    // (90, 40).
    sendMouse(view.viewport(), QEvent::MouseButtonPress, onCell);
    sendMouse(view.viewport(), QEvent::MouseButtonRelease, onCell);
    sendMouse(view.viewport(), QEvent::MouseButtonDblClick, onCell);
    sendMouse(view.viewport(), QEvent::MouseButtonRelease, onCell);
    sendMouse(view.viewport(), QEvent::MouseButtonDblClick, {90, 40});
    // Only the double-click on a cell reaches the delegate.
    EXPECT_EQ(owner.doubleClicks, std::vector<std::size_t>{2});
    EXPECT_EQ(view.selectionIndexes(), IndexSet{2});
    // The press selected item 2 once. The gap double-click cannot empty the selection because
    // empty selection is off.
    EXPECT_EQ(owner.reports.size(), 1u);
}

TEST_F(ImageBrowserViewTest, DraggingCellsAsksToMoveThemUnlessTheViewIgnoresDrags) {
    // A base-class view sharing the same Owner as its data source only, to compare with the
    // fixture view that ignores drags.
    ImageBrowserView plain;
    plain.setDataSource(&owner);
    plain.setCellSize({75, 75});
    plain.resize(300, 200);
    plain.show();
    for (int i = 0; i < 3; ++i) owner.add(QString("item%1").arg(i));
    const auto items = owner.items;

    // Each view gets the same press, move and release from item 0's centre to item 2's.
    for (ImageBrowserView* v : {&plain, static_cast<ImageBrowserView*>(&view)}) {
        v->reloadData();
        const QPointF from = v->itemFrameAtIndex(0).center(), to = v->itemFrameAtIndex(2).center();
        sendMouse(v->viewport(), QEvent::MouseButtonPress, from);
        sendMouse(v->viewport(), QEvent::MouseMove, to);
        sendMouse(v->viewport(), QEvent::MouseButtonRelease, to);
    }
    // The plain view asked once and was refused; the view that ignores drags never asked.
    ASSERT_EQ(owner.moveRequests.size(), 1u);
    // The request names item 0 and target index 2.
    EXPECT_EQ(owner.moveRequests[0].first, IndexSet{0});
    EXPECT_EQ(owner.moveRequests[0].second, 2u);
    EXPECT_EQ(owner.items, items);
    // After the refused move, the items and the plain view's first cell are unchanged.
    EXPECT_EQ(plain.cellForItemAtIndex(0)->representedItem(), items[0]);
}

TEST_F(ImageBrowserViewTest, DragsAndDropsGoToTheDraggingDestination) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/tmp/a.png"), QUrl::fromLocalFile("/tmp/b")});
    const QPoint at(40, 40);
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

    // Three actions are offered; the accepted event must carry the Copy action the owner chose.
    QDragEnterEvent enter(at, offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);

    QDragMoveEvent move(at, offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);
    EXPECT_TRUE(move.isAccepted());
    EXPECT_EQ(move.dropAction(), Qt::CopyAction);

    QDropEvent drop(at, offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // The drop hands the mime data's URLs to performDragOperation unchanged.
    EXPECT_EQ(owner.dropped, mime.urls());

    // Without a dragging destination nothing is accepted.
    view.setDraggingDestination(nullptr);
    QDragEnterEvent refused(at, offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &refused);
    EXPECT_FALSE(refused.isAccepted());
}

TEST_F(ImageBrowserViewTest, ThumbnailsArriveAfterThePlaceholder) {
    owner.add(writeSolidPicture(dir.filePath("red.png"), Qt::red, {300, 200}));
    owner.add(writeSolidPicture(dir.filePath("blue.jpg"), Qt::blue, {800, 600}));
    view.reloadData();
    // The first paint cannot have them: thumbnails come back to the main thread as events.
    EXPECT_EQ(pixel(thumbnailCentre(0)), ImageBrowserView::placeholderColor());
    EXPECT_EQ(pixel(thumbnailCentre(1)), ImageBrowserView::placeholderColor());
    ASSERT_TRUE(waitUntil([&] { return pixel(thumbnailCentre(0)) == QColor(Qt::red); }));
    ASSERT_TRUE(waitUntil([&] {
        const QColor c = pixel(thumbnailCentre(1));
        // JPEG compression is lossy, so the blue picture is checked with thresholds instead of
        // exact equality.
        return c.blue() > 240 && c.red() < 16 && c.green() < 16;
    }));
    // Scaled to the cell, aspect kept: the wide picture leaves the container's top edge empty.
    const QRectF container = view.cellForItemAtIndex(0)->imageContainerFrame();
    // The 300x200 picture is wider than it is tall, so it fills the width and leaves the
    // container's top strip unpainted red.
    EXPECT_NE(pixel({container.center().x(), container.top() + 2}), QColor(Qt::red));
}

TEST_F(ImageBrowserViewTest, UnreadableFilesShowThePlaceholder) {
    const QString text = dir.filePath("notes.png");
    ASSERT_TRUE(writeBytes(text, "not a picture"));
    QDir(dir.path()).mkdir("folder");
    const QString paths[] = {text, dir.filePath("folder"), dir.filePath("missing.jpg"),
                             writeBmpHeaderOnly(dir.filePath("huge.bmp"), 50000, 50000)};
    for (const QString& p : paths) owner.add(p);
    view.reloadData();
    QStringList failed;
    // The view is the context object, and failed decodes also emit thumbnailLoaded, so this counts
    // every delivery.
    QObject::connect(&ImageBrowserThumbnailCache::shared(), &ImageBrowserThumbnailCache::thumbnailLoaded, &view,
                     [&](const QString& p) { failed << p; });
    // Painting is what asks the shared cache for thumbnails.
    view.viewport()->grab();
    ASSERT_TRUE(waitUntil([&] { return failed.size() >= 4; }));
    for (std::size_t i = 0; i < std::size(paths); ++i)
        EXPECT_EQ(pixel(thumbnailCentre(i)), ImageBrowserView::placeholderColor()) << paths[i].toStdString();
}

TEST_F(ImageBrowserViewTest, PaintsTheBackgroundLayerAndTheCellsSelectionLayer) {
    auto background = std::make_unique<BlueBackground>();
    background->owner = &view;
    view.setBackgroundLayer(std::move(background));
    fill(2);
    // (5, 5) lies in the 10-point margin before the first cell.
    const QPointF spacing(5, 5);
    // Two points inside item 1's frame, where only a selection layer would paint.
    const QPointF margin = view.itemFrameAtIndex(1).topLeft() + QPointF(2, 2);
    EXPECT_EQ(pixel(spacing), QColor(Qt::blue));
    EXPECT_EQ(pixel(margin), QColor(Qt::blue));  // unselected cells draw no layer of their own

    view.setSelectionIndexes({1}, false);
    // Selecting item 1 makes its GreenCell paint its selection layer over the background, while
    // item 0 stays blue.
    EXPECT_EQ(pixel(margin), QColor(Qt::green));
    EXPECT_EQ(pixel(view.itemFrameAtIndex(0).topLeft() + QPointF(2, 2)), QColor(Qt::blue));

    // Resizing repaints the background over the new bounds.
    view.resize(500, 400);
    QApplication::processEvents();
    // A point near the new bottom-right corner must be blue, so the background covered the
    // enlarged bounds.
    EXPECT_EQ(pixel(view.bounds().bottomRight() - QPointF(3, 3)), QColor(Qt::blue));
}

TEST(ImageBrowserCellTest, DefaultCellHasOnlyASelectionHighlight) {
    Owner owner;
    owner.add("a.png");
    ImageBrowserView view;
    view.setDataSource(&owner);
    view.setCellSize({75, 75});
    // A default ImageBrowserView makes default ImageBrowserCell objects, unlike GreenCellView.
    view.reloadData();
    const ImageBrowserCell* cell = view.cellForItemAtIndex(0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->layerForType(ImageBrowserCellLayerType::Background), nullptr);
    EXPECT_EQ(cell->layerForType(ImageBrowserCellLayerType::Foreground), nullptr);
    auto selection = cell->layerForType(ImageBrowserCellLayerType::Selection);
    ASSERT_NE(selection, nullptr);
    // The selection layer sits at the cell's own origin with the cell's 75x75 size.
    EXPECT_EQ(selection->frame(), QRectF(0, 0, 75, 75));

    // The plain layer paints its fill and a border inside its bounds.
    QImage image(75, 75, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    ImageBrowserLayer layer;
    layer.setFrame({0, 0, 75, 75});
    layer.setBackgroundColor(Qt::yellow);
    layer.setBorderColor(Qt::black);
    layer.setBorderWidth(4);
    {
        // The painter ends when this scope closes, before the pixels are read.
        QPainter painter(&image);
        layer.drawInContext(painter);
    }
    // (1, 37) lies inside the 4-point border on the left edge, and (37, 37) lies in the fill.
    EXPECT_EQ(image.pixelColor(1, 37), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(37, 37), QColor(Qt::yellow));
}

}  // namespace
