#pragma once
// The one document model: the opened photo's path, its working images, the width-to-height
// ratio, the display scale and the count of quarter turns.
//
// Every property is atomic. One lock guards all image fields; each update holds it for the
// whole replacement of a display image and its pixel image, and every getter hands out its
// own reference, so a worker thread may deliver a picture while the main thread reads.

#include "platform/display/DisplayImage.h"
#include "platform/foundation/FileStamp.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/PixelImage.h"

#include <memory>
#include <mutex>
#include <string>
#include <utility>

struct ImageReadStatus;

// A photo read from its file and made ready to open: the working copy fitted into a square of
// kWorkingSide pixels as a display image, and its grey and inverse images, all at the document
// scale given.
// Made on any thread (reading a large photo takes seconds); opened on the main thread.
struct ReadPhoto {
    std::string path;
    FileStamp stamp; // the file as it was when it was read
    double scale = 1.0;
    DisplayImageRef origin, grayscale, difference;
};

class SketchImageModel {
public:
    SketchImageModel();

    std::string imagepath() const;
    void setImagepath(const std::string& path);

    DisplayImageRef originImage() const;
    void setOriginImage(const DisplayImageRef& image);
    DisplayImageRef grayscaleImage() const;
    void setGrayscaleImage(const DisplayImageRef& image);
    DisplayImageRef differenceImage() const;
    void setDifferenceImage(const DisplayImageRef& image);
    DisplayImageRef sketchImage() const;
    void setSketchImage(const DisplayImageRef& image);
    DisplayImageRef currentImage() const;
    void setCurrentImage(const DisplayImageRef& image);

    ImageRef originImgRef() const;
    void setOriginImgRef(const ImageRef& image);
    ImageRef grayscaleImgRef() const;
    void setGrayscaleImgRef(const ImageRef& image);
    ImageRef differenceImgRef() const;
    void setDifferenceImgRef(const ImageRef& image);
    ImageRef sketchImgRef() const;
    void setSketchImgRef(const ImageRef& image);
    ImageRef currentImgRef() const;
    void setCurrentImgRef(const ImageRef& image);

    // Width / height of the current pixel image in single precision; not a number while the
    // model holds no picture.
    double imageWHBili() const;
    void setImageWHBili(double ratio);
    double rotationAngle() const;
    void setRotationAngle(double angle);
    // The display scale of the document's pictures: read from the screen (on the main thread)
    // at creation and at each load, then fixed for that photo. Every canvas of the model and
    // the engines is made at it, so pictures keep their pixel sizes whatever the screen does.
    double scale() const;
    void setScale(double scale);
    int rotationTimes() const;
    void setRotationTimes(int times);

    // A load in two halves, so that the read runs off the main thread. readPhoto reads the file
    // at path and makes everything the model will hold, touching no model: nothing when the
    // file gives no working picture, *why saying why. openPhoto then replaces the model's photo
    // with it, on the main thread. (initAllImages, below, does both at once.)
    static std::shared_ptr<const ReadPhoto> readPhoto(const std::string& path, double scale,
                                                      ImageReadStatus* why = nullptr);
    void openPhoto(const ReadPhoto& photo);
    // imagepath goes back to the photo the model holds: after a load that gave nothing, or while
    // a load that carries the new path itself reads it.
    void keepOpenPhoto();
    // The photo at imagepath read again for a picture of width x height pixels, turned like the
    // preview, stretched to exactly that size. Nothing when the file can no longer be read, or
    // when it now holds another picture than the one opened (its size, modification time or
    // inode changed since the load read it); *failure then tells the user why, naming the file
    // (left empty when the reader gives no reason).
    ImageRef createPhotoInSize(int width, int height, std::string* failure = nullptr) const;

    void updateOriginImage(const DisplayImageRef& image);
    void updateCurrentImage(const DisplayImageRef& image);
    void updateGrayscaleImage(const DisplayImageRef& image);
    void updateDifferenceImage(const DisplayImageRef& image);
    void updateImageBili();
    // The size fitted into the box, never enlarged.
    Size updateSize(Size box, Size other) const;

    // Quarter turns and flips.
    DisplayImageRef rotationImageFromCGImage(const ImageRef& image, double angle) const;
    void rotationImage();
    void flipVerticalImage();
    void flipHorizonImage();

    // ---- Offered, not used by the window ---------------------------------------------------
    // Operations of the model the application never calls (it loads with readPhoto and
    // openPhoto); they stay complete for whoever needs them, the tests among them.

    // Reads the photo at imagepath, fits it into kWorkingSide pixels a side and makes the origin,
    // current, grayscale and difference images: readPhoto and openPhoto in one call, on the
    // calling thread. A photo that gives no working picture changes nothing: imagepath goes
    // back to the photo whose images the model holds, and everything made from that photo
    // stays. Answers whether the new photo was taken; why, when it was not, tells the reader's
    // reason (a failure of None: read, but too thin to fit into the box as a picture of at
    // least one pixel a side; its size is given).
    bool initAllImages(ImageReadStatus* why = nullptr);
    void updateSketchImage(const DisplayImageRef& image);
    // The photo at imagepath at full size as the origin and current images; the grey and
    // inverse images from it at one pixel a point; the inverse again from the grey image.
    void makeOriginImage();
    void makeGrayscaleImage();
    void makeDifferenceImage();
    // The save-path quarter turns.
    ImageRef doImage(const ImageRef& image, int rotation) const;

private:
    void buildGrayscaleAndDifference(const ImageRef& source, double pointScale);
    // The grey and inverse canvases of a picture, each point pointScale pixels, at displayScale.
    static std::pair<DisplayImageRef, DisplayImageRef> grayscaleAndDifference(const ImageRef& source,
                                                                               double pointScale, double displayScale);
    void flipCurrent(bool vertical);

    mutable std::mutex imagesLock_;
    std::string imagepath_;
    std::string loadedImagepath_; // the photo the working images were made from
    FileStamp loadedStamp_;       // its file as it was read
    DisplayImageRef originImage_, grayscaleImage_, differenceImage_, sketchImage_, currentImage_;
    ImageRef originImgRef_, grayscaleImgRef_, differenceImgRef_, sketchImgRef_, currentImgRef_;
    double imageWHBili_ = 1.0;
    double rotationAngle_ = 0;
    double scale_ = 1.0;
    int rotationTimes_ = 0;
};
