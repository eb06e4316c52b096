/*
 * Implements the model's locked accessors, its two-step photo load, and its quarter turns and
 * flips. Two macros generate the getters and setters; each takes imagesLock_ for a single field.
 * The update methods take the lock once to store a display image together with the pixel image
 * made from it. A load runs readPhoto on any thread: it reads the file, fits it and makes the grey
 * and inverse images without touching the model. openPhoto then stores those images along with the
 * path and file stamp, and createPhotoInSize later checks that stamp before handing out a fresh
 * read. Turns and flips rebuild pictures from the stored pixel images at the model's scale.
 */
#include "Model/SketchImageModel.h"

#include "Model/Limits.h"
#include "Model/SketchRecipe.h"
#include "Model/Utilities.h"
#include "platform/imageio/ImageIO.h"

#include <cmath>
#include <optional>

// Origin, sketch and current start as empty display images; the scale is the screen's at creation
// until a load sets the document's own.
SketchImageModel::SketchImageModel()
    : originImage_(DisplayImage::create()), sketchImage_(DisplayImage::create()),
      currentImage_(DisplayImage::create()), scale_(screenScaleFactor()) {}

// Each getter returns its own copy of the reference under the lock, so the caller keeps its
// picture even if another thread replaces the field. These setters change one field only: a
// display image set here leaves its pixel image as it was, unlike the update methods.
#define MODEL_PROPERTY(Type, getter, setter, field)            \
    Type SketchImageModel::getter() const {                    \
        std::lock_guard<std::mutex> lock(imagesLock_);         \
        return field;                                          \
    }                                                          \
    void SketchImageModel::setter(const Type& value) {         \
        std::lock_guard<std::mutex> lock(imagesLock_);         \
        field = value;                                         \
    }

MODEL_PROPERTY(std::string, imagepath, setImagepath, imagepath_)
MODEL_PROPERTY(DisplayImageRef, originImage, setOriginImage, originImage_)
MODEL_PROPERTY(DisplayImageRef, grayscaleImage, setGrayscaleImage, grayscaleImage_)
MODEL_PROPERTY(DisplayImageRef, differenceImage, setDifferenceImage, differenceImage_)
MODEL_PROPERTY(DisplayImageRef, sketchImage, setSketchImage, sketchImage_)
MODEL_PROPERTY(DisplayImageRef, currentImage, setCurrentImage, currentImage_)
MODEL_PROPERTY(ImageRef, originImgRef, setOriginImgRef, originImgRef_)
MODEL_PROPERTY(ImageRef, grayscaleImgRef, setGrayscaleImgRef, grayscaleImgRef_)
MODEL_PROPERTY(ImageRef, differenceImgRef, setDifferenceImgRef, differenceImgRef_)
MODEL_PROPERTY(ImageRef, sketchImgRef, setSketchImgRef, sketchImgRef_)
MODEL_PROPERTY(ImageRef, currentImgRef, setCurrentImgRef, currentImgRef_)
#undef MODEL_PROPERTY

#define MODEL_VALUE(Type, getter, setter, field)               \
    Type SketchImageModel::getter() const {                    \
        std::lock_guard<std::mutex> lock(imagesLock_);         \
        return field;                                          \
    }                                                          \
    void SketchImageModel::setter(Type value) {                \
        std::lock_guard<std::mutex> lock(imagesLock_);         \
        field = value;                                         \
    }

MODEL_VALUE(double, imageWHBili, setImageWHBili, imageWHBili_)
MODEL_VALUE(double, rotationAngle, setRotationAngle, rotationAngle_)
MODEL_VALUE(double, scale, setScale, scale_)
MODEL_VALUE(int, rotationTimes, setRotationTimes, rotationTimes_)
#undef MODEL_VALUE

void SketchImageModel::updateOriginImage(const DisplayImageRef& image) {
    std::lock_guard<std::mutex> lock(imagesLock_);
    originImage_ = image;
    // The pixel image is made under the same lock, so originImage_ and originImgRef_ are never
    // seen out of step.
    originImgRef_ = createCGImageFromNSImage(image);
}

void SketchImageModel::updateCurrentImage(const DisplayImageRef& image) {
    std::lock_guard<std::mutex> lock(imagesLock_);
    currentImage_ = image;
    currentImgRef_ = createCGImageFromNSImage(image);
}

// Only the pixel image is stored; grayscaleImage_ keeps whatever display image it held.
// updateDifferenceImage below does the same.
void SketchImageModel::updateGrayscaleImage(const DisplayImageRef& image) {
    std::lock_guard<std::mutex> lock(imagesLock_);
    grayscaleImgRef_ = createCGImageFromNSImage(image);
}

void SketchImageModel::updateDifferenceImage(const DisplayImageRef& image) {
    std::lock_guard<std::mutex> lock(imagesLock_);
    differenceImgRef_ = createCGImageFromNSImage(image);
}

// Reads the current pixel image, so it must run after updateCurrentImage; for example, 1200 x 800
// pixels gives 1.5.
void SketchImageModel::updateImageBili() {
    std::lock_guard<std::mutex> lock(imagesLock_);
    const float w = float(imageWidth(currentImgRef_));
    const float h = float(imageHeight(currentImgRef_));
    imageWHBili_ = double(w / h); // 0 / 0 without a picture: not a number
}

// The size fitted into the box, never enlarged.
static Size fitSize(Size box, Size other) {
    const double bw = box.width, bh = box.height, sw = other.width, sh = other.height;
    // Both box sides exceed the picture: the size is kept, never enlarged.
    if (bw > sw && bh > sh) return {sw, sh};
    // Only the width fits, so the height is the limit. For example, box 1000 x 1000 and picture
    // 800 x 2000 gives 400 x 1000.
    if (bw > sw) return {sw * bh / sh, bh};
    if (bh > sh) return {bw, sh * bw / sw};
    // Both sides overflow: whichever side is relatively larger sets the scale. For example, box
    // 1000 x 1000 and picture 3000 x 2000 falls to the last line and gives 1000 x 666.7.
    if (bw / bh > sw / sh) return {sw * bh / sh, bh};
    return {bw, sh * bw / sw};
}

Size SketchImageModel::updateSize(Size box, Size other) const { return fitSize(box, other); }

// A canvas of the picture's pixel size divided by pointScale, at the display scale.
static DisplayImageRef canvasLike(const ImageRef& picture, double pointScale, double displayScale) {
    // For example, a picture 2000 pixels wide with pointScale 2 gives a canvas 1000 points wide.
    return DisplayImage::create({imageWidth(picture) / pointScale, imageHeight(picture) / pointScale}, displayScale);
}

std::pair<DisplayImageRef, DisplayImageRef> SketchImageModel::grayscaleAndDifference(const ImageRef& source,
                                                                                     double pointScale,
                                                                                     double displayScale) {
    DisplayImageRef grey = drawGrayscaleImage(canvasLike(source, pointScale, displayScale), source);
    // The inverse is drawn from the grey's pixel image, not from the source, so it inverts exactly
    // the grey that was drawn.
    const ImageRef g = createCGImageFromNSImage(grey);
    return {std::move(grey), drawDifferenceImage(canvasLike(g, pointScale, displayScale), g)};
}

void SketchImageModel::buildGrayscaleAndDifference(const ImageRef& source, double pointScale) {
    // The display scale is the model's document scale.
    const auto [grey, difference] = grayscaleAndDifference(source, pointScale, scale());
    updateGrayscaleImage(grey);
    updateDifferenceImage(difference);
}

std::shared_ptr<const ReadPhoto> SketchImageModel::readPhoto(const std::string& path, double scale,
                                                             ImageReadStatus* why) {
    // The stamp is taken before the read: a file changed while it is read counts as changed.
    auto photo = std::make_shared<ReadPhoto>();
    photo->path = path;
    photo->scale = scale;
    FileStamp::of(path, &photo->stamp);
    ImageReadStatus status;
    ImageRef work;
    {
        // The fit is reckoned from the photo's own size; a JPEG may arrive decoded smaller,
        // never below its fitted size.
        int fullWidth = 0, fullHeight = 0;
        // The reader reports the file's full size through fullWidth and fullHeight; the fit below
        // uses that size, whatever size the decoder actually delivered.
        const ImageRef src = readFirstImageForBox(path, kWorkingSide, kWorkingSide, &fullWidth, &fullHeight, &status);
        if (src) {
            const Size fitted = fitSize({kWorkingSide, kWorkingSide}, {double(fullWidth), double(fullHeight)});
            // Rescaled to exactly the fitted size, so a smaller decoded image and a full-size one
            // give the same working picture.
            work = createScaledCGImage(src, float(fitted.width), float(fitted.height));
        }
    }
    // The status is handed back on success too.
    if (why) *why = status;
    // With no working picture, the stamp and path just gathered are discarded and the model is
    // untouched.
    if (!work) return nullptr;
    photo->origin = createNSImageFromCGImageInScale(work, scale);
    // The same scale serves as point scale and display scale, so the grey and inverse canvases
    // keep the working picture's pixel size.
    std::tie(photo->grayscale, photo->difference) = grayscaleAndDifference(work, scale, scale);
    return photo;
}

void SketchImageModel::openPhoto(const ReadPhoto& photo) {
    // A new photo starts unturned.
    setRotationTimes(0);
    // The document's scale: every picture of this photo is made at it, on any thread, until
    // the next load, whatever the screen does meanwhile.
    setScale(photo.scale);
    // The fitted photo becomes both the origin and the current image.
    updateOriginImage(photo.origin);
    updateCurrentImage(photo.origin);
    // Must follow updateCurrentImage, since the ratio is read from the current pixel image.
    updateImageBili();
    updateGrayscaleImage(photo.grayscale);
    updateDifferenceImage(photo.difference);
    // Taken only after the updates: each update locks imagesLock_ itself, and std::mutex is not
    // recursive.
    std::lock_guard<std::mutex> lock(imagesLock_);
    imagepath_ = photo.path;
    // The loaded path and stamp are what keepOpenPhoto restores and what createPhotoInSize
    // compares against.
    loadedImagepath_ = photo.path;
    loadedStamp_ = photo.stamp;
}

void SketchImageModel::keepOpenPhoto() {
    std::lock_guard<std::mutex> lock(imagesLock_);
    imagepath_ = loadedImagepath_;
}

ImageRef SketchImageModel::createPhotoInSize(int width, int height, std::string* failure) const {
    std::string path;
    std::optional<FileStamp> opened; // none for a path set by hand, that no load read
    int turns = 0;
    {
        // Path, stamp and turns are copied under the lock; the slow read below runs without it.
        std::lock_guard<std::mutex> lock(imagesLock_);
        path = imagepath_;
        // A stamp is used only when imagepath is still the loaded photo's path.
        if (path == loadedImagepath_) opened = loadedStamp_;
        turns = rotationTimes_;
    }
    ImageReadStatus status;
    // The quarter turns recorded in the model are applied to the fresh read.
    ImageRef photo = createImageFromPathInSize(path, width, height, turns, &status);
    if (!photo) {
        if (failure) *failure = imageReadFailureText(path, status); // empty without a reason
        return nullptr;
    }
    // Looked at after the read: a file replaced before or while it was read is caught alike.
    FileStamp now;
    // Refused when the stamp can no longer be taken (for example, the file is gone) or differs
    // from the one taken at load.
    if (opened && !(FileStamp::of(path, &now) && now == *opened)) {
        if (failure) *failure = "\"" + path + "\" has changed on disk since it was opened.";
        return nullptr;
    }
    return photo;
}

DisplayImageRef SketchImageModel::rotationImageFromCGImage(const ImageRef& image, double angle) const {
    return createTurnedDisplayImage(image, angle, scale());
}

void SketchImageModel::rotationImage() {
    // Each stored image is turned by 90 from its own pixel image. The current image is turned
    // separately, so flips already applied to it are kept.
    updateOriginImage(rotationImageFromCGImage(originImgRef(), 90));
    updateGrayscaleImage(rotationImageFromCGImage(grayscaleImgRef(), 90));
    updateDifferenceImage(rotationImageFromCGImage(differenceImgRef(), 90));
    updateCurrentImage(rotationImageFromCGImage(currentImgRef(), 90));
    // Width and height have swapped, so the ratio is recomputed.
    updateImageBili();
}

void SketchImageModel::flipCurrent(bool vertical) {
    // Only the current image is mirrored; origin, grey and difference stay as they were.
    updateCurrentImage(createMirroredDisplayImage(currentImgRef(), vertical, scale()));
}

void SketchImageModel::flipVerticalImage() { flipCurrent(true); }

void SketchImageModel::flipHorizonImage() { flipCurrent(false); }

// ---- Offered, not used by the window -------------------------------------------------------

bool SketchImageModel::initAllImages(ImageReadStatus* why) {
    // Everything is read and fitted before anything of the open photo is let go.
    const std::shared_ptr<const ReadPhoto> photo = readPhoto(imagepath(), screenScaleFactor(), why);
    // Nothing was read: imagepath goes back to the photo whose images the model holds.
    if (!photo) {
        keepOpenPhoto();
        return false;
    }
    openPhoto(*photo);
    return true;
}

void SketchImageModel::updateSketchImage(const DisplayImageRef& image) {
    std::lock_guard<std::mutex> lock(imagesLock_);
    // Only the pixel image is stored; sketchImage_ is left as it was.
    sketchImgRef_ = createCGImageFromNSImage(image);
}

void SketchImageModel::makeOriginImage() {
    // Read at full size, without the fit that readPhoto applies.
    const ImageRef photo = createImageFromPath(imagepath());
    const DisplayImageRef disp = createNSImageFromCGImage(photo, scale());
    updateOriginImage(disp);
    updateCurrentImage(disp);
}

void SketchImageModel::makeGrayscaleImage() {
    // A point scale of 1 gives canvases of one point per source pixel, at the model's display
    // scale.
    buildGrayscaleAndDifference(createImageFromPath(imagepath()), 1.0);
}

void SketchImageModel::makeDifferenceImage() {
    // Built from the stored grey pixel image, not from the file.
    const ImageRef grey = grayscaleImgRef();
    updateDifferenceImage(drawDifferenceImage(canvasLike(grey, 1.0, scale()), grey));
}

ImageRef SketchImageModel::doImage(const ImageRef& image, int rotation) const {
    // Turns rotation quarter turns; the model's own turn count is not consulted.
    return createTurnedImage(image, rotation);
}
