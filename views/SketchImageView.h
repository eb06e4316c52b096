#pragma once
// The picture view: shows the model's current picture (or the unprocessed photo while the
// press-and-hold button is down) stretched over its frame, centres itself in the scroll view's
// content area when it is smaller, fits the picture's aspect ratio into a rectangle, carries the
// busy spinner, opens a photo on a double click and takes one dropped photo file.
//
// The system is busy while the spinner is shown: drops and double clicks are refused then,
// except while it turns only for a photo being read.

#include "Control/ViewOutlets.h"
#include "platform/display/DisplayImage.h"
#include "platform/graphics/Geometry.h"

#include <QWidget>

#include <string>
#include <vector>

class BaseToolControl;
class QMimeData;
class ScrollDocumentView;
class Spinner;

class SketchImageView : public QWidget, public FramedPictureView {
    Q_OBJECT
public:
    explicit SketchImageView(QWidget* parent = nullptr);

    BaseToolControl* basetCtrl = nullptr;
    ScrollDocumentView* docView = nullptr;

    Spinner* progress() const { return progress_; }
    void setProgress(Spinner* spinner) { progress_ = spinner; }

    // Places the view in the content area: centred along each side on which it is smaller,
    // at 0 otherwise; the given origin is not used. Then lays out the document view.
    void setFrame(const Rect& r) override;
    Rect frame() const override;
    // Fits the model's width-to-height ratio into r's size and places the result.
    void setNewFrame(const Rect& r) override;
    // The visible part of the enclosing scroll view's document; zero outside one.
    Rect documentVisibleRect() const override;
    // The largest size of the given ratio inside size; a tie takes the full width.
    static Size fitSizeFromSize(Size size, float ratio);

    // The spinner: moved to the middle of the visible rectangle, started, stopped.
    void setProgressFrame() override;
    void setStartProgress() override;
    void setStopProgress() override;
    bool isBusy() const;
    // Whether drops and double clicks are refused now: while busy, unless the spinner turns
    // only for a photo being read, which another photo may replace.
    bool refusesPhotos() const;

    // Shows the model's current picture / the unprocessed photo when one is loaded.
    void setImageView() override;
    void setOriginImageView();
    void setImage(const DisplayImageRef& image) override;
    DisplayImageRef image() const { return image_; }

    // A double click opens a photo unless the system is busy.
    void mouseDown(int clickCount);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    Spinner* progress_ = nullptr;
    DisplayImageRef image_;
};

// Drag operations, as a mask of what a drag source allows and as the one offered.
enum DragOperation : unsigned {
    DragOperationNone = 0,
    DragOperationCopy = 1,
    DragOperationLink = 2,
    DragOperationGeneric = 4,
};

// The one photo a drop carries: exactly one file whose name ends, in any letter case, with the
// extension of a readable format (hasReadableExtension); empty otherwise.
std::string droppedPhotoPath(const std::vector<std::string>& files);
// What the picture area offers a drag: nothing while busy; Generic for a colour when the
// source allows it; nothing for file names other than one photo; else Copy, else Link.
unsigned offeredDragOperation(bool busy, unsigned sourceMask, const QMimeData* data);
// Takes a drop: the photo's path, in its own letter case, goes to the model and the load
// begins. False, changing nothing, while busy or for anything but one photo file.
bool takeDroppedPhoto(bool busy, const QMimeData* data, BaseToolControl* controller);

// The Qt side of the two drop targets of the picture area.
void dragEnter(QDragEnterEvent* e, bool busy);
void drop(QDropEvent* e, bool busy, BaseToolControl* controller);
