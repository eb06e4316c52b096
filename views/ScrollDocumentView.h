#pragma once
// The document view of the picture's scroll view. It is always at least as large as the
// visible content area and centred on it, paints the tiled backdrop behind the picture, shows
// the corner piece where the two scroll bars meet, hands its clicks to the picture view and
// takes dropped photo files as the picture view does.
//
// Its frame is kept in the scroll view's terms: origin relative to the content area, negative
// when the view is larger, so that scrolling starts with the middle of the document in view.

#include "Control/ViewOutlets.h"
#include "platform/graphics/Geometry.h"

#include <QPointer>
#include <QWidget>

class BaseToolControl;
class QScrollArea;
class SketchImageView;

class ScrollDocumentView : public QWidget, public ScrollDocument {
    Q_OBJECT
public:
    explicit ScrollDocumentView(QWidget* parent = nullptr);

    SketchImageView* sketchView = nullptr;
    BaseToolControl* basetCtrl = nullptr;
    QWidget* scrollImgView = nullptr; // the corner piece

    // Sizes the view to the content area or the picture view, whichever is larger along each
    // side, centres it on the content area, then places the corner piece.
    void setFrame(const Rect& r);
    Rect frame() const { return frame_; }
    // The corner piece at the scroll view's lower right, shown only when the view overflows
    // the content area both ways.
    void setScrollView();
    // The scroll view takes the window's width less the settings panel.
    void setScrollDocumentViewFrame() override;

    void mouseDown(int clickCount);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    bool isBusy() const;

    Rect frame_;
    QPointer<QWidget> watchedViewport_;
    bool layingOut_ = false;
};

// The scroll area a widget lies in, or nullptr.
QScrollArea* enclosingScrollView(const QWidget* w);
// The size of the visible content area, without the scroll bars; zero without a scroll area.
Size contentSize(const QScrollArea* scrollView);
// The part of the document view in sight, in the document view's y-up coordinates; zero
// without a scroll area or document view.
Rect documentVisibleRect(const QScrollArea* scrollView);
