#pragma once
// The main window's controller: opens photos (asking first whether to save unsaved changes),
// runs the steps that follow every new photo, sizes the picture view (fit, zoom, actual size),
// turns and flips the picture, switches between the two effects, opens the help and product
// pages, and asks to save before the window closes. Saving renders the current effect again at
// the size in the two size fields, which keep the picture's proportions and at most
// kLargestSaveSide pixels a side.

#include "Control/EngineWorker.h"
#include "Control/ViewOutlets.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/PixelImage.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class IMEffectController;
class PresetControl;
class QAbstractButton;
class QWidget;
class SketchImageModel;
class WorkerThread;
struct ImageReadStatus;
struct ReadPhoto;

// Reading a photo and saving a picture take seconds for large files, so both run on threads of
// their own while the window goes on answering: the spinner turns, and a save switches the
// controls off as a render does. What they hand back is taken on the main thread. A new photo
// is opened only once no render or save of the open one runs, so the engines render it from
// their first request and a save writes the photo it began with.
class BaseToolControl : public QObject {
    Q_OBJECT
public:
    BaseToolControl();
    // Waits for a save and for photos being read (stop).
    ~BaseToolControl() override;

    // Outlets, wired once at start-up and not owned.
    FramedPictureView* sketchView = nullptr;
    IMEffectController* IMEffectCtrl = nullptr;
    PresetControl* presetCtrl = nullptr;
    ModeSettingsPanel* browseView = nullptr;
    ToolStrip* baseToolView = nullptr;
    ScrollDocument* scrollDocView = nullptr;
    // The accessory with the format, the quality, the size fields and the size tip.
    SaveAccessory* qualityview = nullptr;
    QAbstractButton* ibmatrix = nullptr;
    MenuItemSwitch* menuCtl = nullptr;

    SketchImageModel* sketchModel() const { return sketchModel_; }
    void setSketchModel(SketchImageModel* model) { sketchModel_ = model; }
    // The main window: its closing and resizing come to windowShouldClose and windowDidResize.
    void setWindow(QWidget* window);
    // The controls a save switches off are shared with the effect engines: they come back only
    // when neither a save nor a render runs. Before the first save; main thread.
    void shareBusyState(SharedBusyState& state) { busy_ = &state; }
    // For the end of the application, before the engines go: waits for a save to be written
    // and for photos being read, and takes nothing they hand back afterwards.
    void stop();

    // Open: the save question when either effect has unsaved changes (a save it starts ends
    // before the open panel comes), the spinner, the open panel; a chosen photo is loaded.
    void loadImage();
    // Loads the photo whose path was just put into the model: it is read on a thread of its own
    // with the spinner on, then the steps that follow every new photo run. A newer load takes
    // the place of one still being read. A photo that cannot be read is told to the user, and
    // the one that was open stays. The model's imagepath stays the open photo's until then.
    void loadImageSuccess();
    // Whether a photo is being read or waits to be opened.
    bool isOpeningPhoto() const { return reading_; }
    // Whether any photo asked for is still being read, those whose place a newer one took
    // included (what each hands back is taken, or dropped, once the main thread gets to it).
    bool isReadingPhotos() const;
    // While the spinner turns only for a photo being read, another photo may take its place.
    bool acceptsPhotoWhileBusy() const;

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
    // The save panel with the format, quality and size, then the render and the file, written
    // on a thread of its own with the spinner on and the controls off. done (on the main thread)
    // learns whether a file was written: at once when nothing is to be saved or the panel was
    // cancelled, else once the save has ended and any failure was told.
    void saveToDisk(std::function<void(bool written)> done = {});
    bool isSaving() const { return saving_; }
    void chooseClassicModel();
    void choosePresetModel();
    void help();
    void helpVornel();
    void helpSelvane();
    void helpTindrel();
    void helpMarrowen();

    // Window delegate. Closing during a save waits for it, then asks as usual; the question's
    // "Save" keeps the window until the file is written, then quits.
    void windowDidResize();
    bool windowShouldClose();

    // Fits the picture view into the scroll view's visible rectangle.
    void fitScreen();

    // A text field's text was edited: sender is that field. An edit of one size field sets
    // the other by the picture's proportions, within kLargestSaveSide pixels a side.
    void textDidChange(const QObject* sender);

    // ---- Offered, not used by the window ----------------------------------------------------
    // Operations of the set that no control is wired to and the flows do not call.
    void displayOrigin(); // the photo shown without touching the model's current picture
    void btnChooseSizeQuality(); // the size fields made editable
    // The render drawn onto the export canvas; nothing when there is no render or no canvas of
    // its size. Offered for a caller that wants the export layout: the save hands its render to
    // the writer as it is, since the writer takes any layout.
    ImageRef createDestImage(const ImageRef& image);
    // Writes the picture in the accessory's format and quality. A failure leaves any file
    // already at path as it was and is told to the user; answers whether the file was written.
    // Main thread.
    bool saveImage(const ImageRef& image, const std::string& path);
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
    // What a size field says; 0 without an accessory.
    long long sizeFieldValue(SaveAccessory::SizeField field) const;

    // The busy state. Work counted in it keeps the spinner turning (and, with controlsOff, the
    // controls off) until the last counted work of this controller and the engines has ended.
    void busyBegin(bool controlsOff);
    void busyEnd();
    // The spinner shown while a panel runs, which counts for nothing: it goes when the panel
    // leads to no work, unless counted work keeps it.
    void showPanelSpinner();
    void stopPanelSpinner();

    // Open: the panel, then the load.
    void chooseAndOpenPhoto();
    void photoRead(int generation, const std::string& path, std::shared_ptr<const ReadPhoto> photo,
                   const ImageReadStatus& why);
    void openWhenIdle();
    // The steps that follow every new photo, the photo taken into the model in their midst.
    void openPhoto(const ReadPhoto* photo);
    void endReading();
    // Lets go of the reading threads that have ended.
    void reapReaders();

    // Save: the render and the file on the save thread, then the end on the main thread.
    struct SaveJob;
    void startSave(const SaveJob& job, std::function<void(bool)> done);
    void saveEnded(bool written, const std::string& failure);
    // Runs fn now, or once the save being written has ended: the save's render holds the engine
    // whose cached pictures fn would turn, and the main thread must not wait for it.
    void whenNotSaving(std::function<void()> fn);
    void quitAfterSave();

    SketchImageModel* sketchModel_ = nullptr;
    QWidget* window_ = nullptr;
    std::string strsavename_ = "Untitled";
    int imageWidth_ = 0;
    int imageHeight_ = 0;

    SharedBusyState ownBusy_;
    SharedBusyState* busy_ = &ownBusy_;
    // Cleared by stop: what the threads hand back afterwards is not taken. Main thread only.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    std::vector<std::unique_ptr<WorkerThread>> readers_; // one per photo asked for, until it ends
    int readGeneration_ = 0;                              // the photo asked for last
    bool reading_ = false;                                // it is being read or waits to be opened
    std::shared_ptr<const ReadPhoto> pendingPhoto_;       // read, waiting for renders and saves to end
    bool openRetryScheduled_ = false;

    std::unique_ptr<WorkerThread> saveThread_;
    bool saving_ = false;
    std::function<void(bool)> saveDone_;
    std::vector<std::function<void()>> afterSave_;
    bool closeAfterSave_ = false; // a close came during the save
    bool quitting_ = false;       // the close question's save was written: quit
};

// The sizes a zoom step gives: false when the step is refused (zooming in with both new sides
// above 10000, zooming out with both below 50).
bool zoomedSize(Size size, bool zoomingIn, Size& result);
