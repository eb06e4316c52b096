#pragma once
// The main window's controller: opens photos (asking first whether to save unsaved changes),
// runs the steps that follow every new photo, sizes the picture view (fit, zoom, actual size),
// turns and flips the picture, switches between the two effects, opens the help and product
// pages, and asks to save before the window closes. Saving renders the current effect again at
// the size in the two size fields, which keep the picture's proportions and at most 3000
// pixels a side.

#include "Control/ViewOutlets.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/PixelImage.h"

#include <QObject>

#include <string>

class IMEffectController;
class PresetControl;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QWidget;
class SketchImageModel;
struct ImageReadStatus;

class BaseToolControl : public QObject {
    Q_OBJECT
public:
    BaseToolControl() = default;

    // Outlets, wired once at start-up and not owned.
    FramedPictureView* sketchView = nullptr;
    IMEffectController* IMEffectCtrl = nullptr;
    PresetControl* presetCtrl = nullptr;
    ModeSettingsPanel* browseView = nullptr;
    ToolStrip* baseToolView = nullptr;
    ScrollDocument* scrollDocView = nullptr;
    SaveAccessory* qualityview = nullptr;
    QAbstractButton* ibmatrix = nullptr;
    QLineEdit* tfWidth = nullptr;
    QLineEdit* tfHeight = nullptr;
    QLabel* tipText = nullptr;

    SketchImageModel* sketchModel() const { return sketchModel_; }
    void setSketchModel(SketchImageModel* model) { sketchModel_ = model; }
    // The main window: its closing and resizing come to windowShouldClose and windowDidResize.
    void setWindow(QWidget* window);

    // Open: the save question when either effect has unsaved changes, the spinner, the open
    // panel; a chosen photo is loaded.
    void loadImage();
    // The steps that follow every new photo path in the model. A photo that cannot be read is
    // told to the user, and the one that was open stays.
    void loadImageSuccess();

    void setImageWidth(int width);
    void setImageHeight(int height);
    int imageWidth() const { return imageWidth_; }
    int imageHeight() const { return imageHeight_; }

    // Actions.
    void zoomIn();
    void zoomOut();
    void fitToScreen();
    void autualSize();
    void rotation();
    void flipVertical();
    void flipHorizon();
    void showOrigin();
    void displayOrigin();
    // The save panel with the format, quality and size; answers whether a file was written.
    bool saveToDisk();
    void chooseClassicModel();
    void choosePresetModel();
    void btnChooseSizeQuality();
    void help();
    void helpVornel();
    void helpSelvane();
    void helpTindrel();
    void helpMarrowen();

    // Window delegate.
    void windowDidResize();
    bool windowShouldClose();

    // Fits the picture view into the scroll view's visible rectangle.
    void fitScreen();

    // The picture to write: the render drawn onto the export canvas; nothing when there is no
    // render or no canvas of its size.
    ImageRef createDestImage(const ImageRef& image);
    // Writes the picture in the accessory's format and quality. A failure leaves any file
    // already at path as it was and is told to the user; answers whether the file was written.
    bool saveImage(const ImageRef& image, const std::string& path);
    // A text field's text was edited: sender is that field. An edit of one size field sets
    // the other by the picture's proportions, within 3000 pixels a side.
    void textDidChange(const QObject* sender);

    const std::string& strsavename() const { return strsavename_; }

    static constexpr double kZoomInFactor = 1.2;
    static constexpr double kZoomOutFactor = 5.0 / 6.0;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The save question; answers 1 (Save), 0 (Don't Save) or -1 (Cancel).
    int askToSave();
    // The alert for a photo that gave no picture: the file and the reason.
    void reportUnreadablePhoto(const std::string& path, const ImageReadStatus& why);
    void zoomBy(bool zoomingIn);

    SketchImageModel* sketchModel_ = nullptr;
    QWidget* window_ = nullptr;
    std::string strsavename_ = "Untitled";
    int imageWidth_ = 0;
    int imageHeight_ = 0;
};

// The sizes a zoom step gives: false when the step is refused (zooming in with both new sides
// above 10000, zooming out with both below 50).
bool zoomedSize(Size size, bool zoomingIn, Size& result);
