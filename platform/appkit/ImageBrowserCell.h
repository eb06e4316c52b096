#pragma once
// The cells of an image browser view and the plain layers they and the view draw.
//
// Layers and cells use Qt's widget coordinates: origin at the top left, y down, lengths in
// points.

#include <QColor>
#include <QRectF>

#include <cstddef>
#include <memory>

class QPainter;
class ImageBrowserItem;

// A plain rectangular layer: a fill and a border, both with rounded corners. Subclasses
// paint something else by overriding drawInContext.
class ImageBrowserLayer {
public:
    virtual ~ImageBrowserLayer() = default;

    QRectF frame() const { return frame_; }
    void setFrame(const QRectF& frame) { frame_ = frame; }
    // In the layer's own space: origin (0, 0), the frame's size.
    QRectF bounds() const { return {QPointF(0, 0), frame_.size()}; }
    QColor backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const QColor& color) { backgroundColor_ = color; }
    QColor borderColor() const { return borderColor_; }
    void setBorderColor(const QColor& color) { borderColor_ = color; }
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width) { borderWidth_ = width; }
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius) { cornerRadius_ = radius; }

    // Paints the layer; the painter's origin is the layer's frame origin. The default fills
    // the bounds with the background colour and draws the border inside them.
    virtual void drawInContext(QPainter& context);

private:
    QRectF frame_;
    QColor backgroundColor_ = Qt::transparent;
    QColor borderColor_ = Qt::black;
    double borderWidth_ = 0;
    double cornerRadius_ = 0;
};

enum class ImageBrowserCellLayerType { Background, Foreground, Selection };

// One item's place in the browser. The view makes a cell per item through
// ImageBrowserView::newCellForRepresentedItem and keeps it until the next reloadData.
class ImageBrowserCell {
public:
    virtual ~ImageBrowserCell() = default;

    const std::shared_ptr<ImageBrowserItem>& representedItem() const { return item_; }
    std::size_t indexOfRepresentedItem() const { return index_; }
    // The cell's rectangle in the view's content (unscrolled).
    QRectF frame() const { return frame_; }
    // Where the thumbnail goes inside the frame (same coordinates as the frame).
    QRectF imageContainerFrame() const;
    bool isSelected() const { return selected_; }

    // A new layer of the given kind to draw with the cell, framed in the cell's own space
    // (origin at the cell's top left), or none. The view asks for the background layer under
    // the thumbnail, the foreground layer over it, and the selection layer, drawn under the
    // thumbnail, while the cell is selected. By default only the selection layer exists: a
    // plain highlight over the whole cell.
    virtual std::unique_ptr<ImageBrowserLayer> layerForType(ImageBrowserCellLayerType type) const;

private:
    friend class ImageBrowserView;
    std::shared_ptr<ImageBrowserItem> item_;
    std::size_t index_ = 0;
    QRectF frame_;
    bool selected_ = false;
};
