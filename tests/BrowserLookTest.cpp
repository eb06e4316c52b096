// The picture browsers' look: the yellow selection frame of their cells and the grey layer
// behind them.
#include "views/ImageBrowserBackgroundLayer.h"
#include "views/MaskBrowserView.h"
#include "views/TemplateImageBrowserCell.h"

#include "ImageBrowserTestSupport.h"

#include <QApplication>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A data source that reports the size of `items` and returns its entries by index; the index is
// not range-checked, so it must stay below items.size().
struct Items : ImageBrowserDataSource {
    std::size_t numberOfItemsInImageBrowser(ImageBrowserView*) override { return items.size(); }
    std::shared_ptr<ImageBrowserItem> imageBrowserItemAtIndex(ImageBrowserView*, std::size_t i) override { return items[i]; }
    std::vector<std::shared_ptr<ImageBrowserItem>> items;
};

// Pixels are compared at 8 bits a channel, as the screen shows them.
const QRgb kGrey = qRgb(128, 128, 128);
// The canvas is filled white before each draw, so a white pixel is one the background layer left
// unpainted.
const QRgb kWhite = qRgb(255, 255, 255);

}  // namespace

TEST(BrowserLookTest, SelectionFrameIsTheOnlyLayerOfACell) {
    Items source;
    source.items.push_back(std::make_shared<PathItem>("a.png"));
    MaskBrowserView view;
    view.setDataSource(&source);
    view.setCellSize({75, 75});
    // The cell is fetched only after reloadData, once the source and the 75 by 75 cell size are
    // set, and the selection frame must cover exactly that cell.
    view.reloadData();
    const ImageBrowserCell* cell = view.cellForItemAtIndex(0);
    ASSERT_NE(dynamic_cast<const TemplateImageBrowserCell*>(cell), nullptr);

    EXPECT_EQ(cell->layerForType(ImageBrowserCellLayerType::Background), nullptr);
    EXPECT_EQ(cell->layerForType(ImageBrowserCellLayerType::Foreground), nullptr);
    auto selection = cell->layerForType(ImageBrowserCellLayerType::Selection);
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(selection->frame(), QRectF(0, 0, 75, 75));
    // A fill of pale yellow at 0.3 opacity with an opaque border of the same yellow; its 0.5 blue
    // reads as 128 at 8 bits.
    EXPECT_EQ(selection->backgroundColor(), QColor::fromRgbF(1.0f, 1.0f, 0.5f, 0.3f));
    EXPECT_EQ(selection->borderColor(), QColor::fromRgbF(1.0f, 1.0f, 0.5f, 1.0f));
    EXPECT_EQ(selection->borderWidth(), 2.0);
    EXPECT_EQ(selection->cornerRadius(), 5.0);
    // Each request makes a layer of its own.
    EXPECT_NE(cell->layerForType(ImageBrowserCellLayerType::Selection), selection);
}

// With no owner, a draw paints nothing; once an owner is set, grey covers its bounds and stops at
// their edges.
TEST(BrowserLookTest, BackgroundFillsExactlyTheOwnersBounds) {
    QImage canvas(200, 150, QImage::Format_ARGB32_Premultiplied);
    ImageBrowserBackgroundLayer layer;
    {
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        layer.drawInContext(painter);
    }
    EXPECT_EQ(canvas.pixel(0, 0), kWhite) << "no owner, nothing painted";

    MaskBrowserView owner;
    owner.resize(120, 80);
    owner.show();
    layer.setOwner(&owner);
    const QRectF area = owner.bounds();
    ASSERT_FALSE(area.isEmpty());
    // The one-pixel widening keeps the pixels just past the right and bottom edges inside the
    // canvas, so the white checks read real pixels.
    ASSERT_TRUE(canvas.rect().contains(area.toRect().adjusted(0, 0, 1, 1)));
    {
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        layer.drawInContext(painter);
    }
    // For bounds of 120 by 80, (119, 79) is the last grey pixel, while (120, 79) and (119, 80)
    // stay white.
    const int w = int(area.width()), h = int(area.height());
    EXPECT_EQ(canvas.pixel(0, 0), kGrey);
    EXPECT_EQ(canvas.pixel(w - 1, h - 1), kGrey);
    EXPECT_EQ(canvas.pixel(w, h - 1), kWhite);
    EXPECT_EQ(canvas.pixel(w - 1, h), kWhite);
}

TEST(BrowserLookTest, BrowserRepaintsItsBackgroundOverNewBoundsAndShowsTheYellowFrame) {
    Items source;
    source.items.push_back(std::make_shared<PathItem>("missing.png"));
    MaskBrowserView view;
    view.setDataSource(&source);
    view.setCellSize({75, 75});
    view.setIntercellSpacing({10, 10});
    auto background = std::make_unique<ImageBrowserBackgroundLayer>();
    background->setOwner(&view);
    view.setBackgroundLayer(std::move(background));
    view.resize(200, 150);
    view.show();
    view.reloadData();
    // Each reading grabs the viewport anew, so it shows any repaint since the last one.
    auto pixel = [&](QPointF p) { return view.viewport()->grab().toImage().pixel(p.toPoint()); };

    EXPECT_EQ(pixel({3, 3}), kGrey);
    // Halfway along the cell's top edge and half a pixel down, inside where the 2-pixel border is
    // drawn once the cell is selected.
    const QPointF edge = view.itemFrameAtIndex(0).topLeft() + QPointF(view.itemFrameAtIndex(0).width() / 2, 0.5);
    EXPECT_EQ(pixel(edge), kGrey) << "unselected cells draw no layer";
    view.setSelectionIndexes({0}, false);
    EXPECT_EQ(pixel(edge), qRgb(255, 255, 128));

    view.resize(420, 330);
    // Processing events lets the resize be handled before the next grab, so grey must reach the
    // enlarged bounds.
    QApplication::processEvents();
    EXPECT_EQ(pixel(view.bounds().bottomRight() - QPointF(2, 2)), kGrey);
}
