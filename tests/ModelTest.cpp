// The document model and the picture helpers it rests on.
#include "Model/SketchImageModel.h"
#include "Model/Utilities.h"
#include "platform/foundation/Resources.h"
#include "platform/imageio/ImageIO.h"

#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "PictureFileFixtures.h"
#include "support/Files.h"

#include <cmath>
#include <string>

namespace {

// A photo with a quadrant pattern so orientation can be told: top-left red, top-right green,
// bottom-left blue, bottom-right white.
QImage quadrantPhoto(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Each side splits at the integer half, so a 41-pixel width makes x 20 the first green
            // column and leaves the right half one column wider; for 40 x 30 the split is at x 20
            // and y 15.
            const bool right = x >= w / 2, bottom = y >= h / 2;
            QRgb c = !bottom ? (right ? qRgb(0, 255, 0) : qRgb(255, 0, 0)) : (right ? qRgb(255, 255, 255) : qRgb(0, 0, 255));
            img.setPixel(x, y, c);
        }
    return img;
}

// Each test gets its own temporary folder, and SetUp stops the test before any helper writes there
// if the folder could not be made.
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Only names a file inside the test's folder and creates nothing; tests use it for expected
    // outputs and for paths that must stay missing.
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    // Files in the test's folder.
    std::string writePhoto(const char* name, const QImage& img) const {
        return savePicture(img, dir.filePath(name)).toStdString();
    }
    std::string writeBytes(const char* name, const QByteArray& bytes) const {
        ::writeBytes(dir.filePath(name), bytes);
        return path(name);
    }
    void load(SketchImageModel& model, const std::string& p) {
        // The path must be set first: initAllImages reads the photo from it, and on failure the
        // model puts the path back to the photo it already holds.
        model.setImagepath(p);
        model.initAllImages();
    }
    QTemporaryDir dir;
};

// Alpha is not compared, and the default tolerance of 2 absorbs rounding from resampling and
// colour conversion.
void expectNear(Pixel p, int r, int g, int b, int tol = 2) {
    EXPECT_NEAR(p.r, r, tol);
    EXPECT_NEAR(p.g, g, tol);
    EXPECT_NEAR(p.b, b, tol);
}

} // namespace

TEST(Utilities, ResizeRowLengthAndSize) {
    // Width truncates while the row length is pinned separately: 100.2 gives 400 bytes but 100.25
    // gives 404, and 462.75 gives width 462 with 1852 bytes, more than 462 x 4.
    struct Case { float w; int width; int rowBytes; } cases[] = {
        {100.2f, 100, 400}, {100.25f, 100, 404}, {462.75f, 462, 1852}, {10.0f, 10, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.w);
        EXPECT_EQ(scaledRowBytes(c.w), c.rowBytes);
        // With no source picture the helper still makes a blank image of the asked size in the
        // working layout.
        ImageRef img = createScaledCGImage(nullptr, c.w, 50);
        ASSERT_TRUE(img);
        EXPECT_EQ(img->width(), c.width);
        EXPECT_EQ(img->height(), 50);
        EXPECT_EQ(img->bytesPerRow(), c.rowBytes);
        EXPECT_EQ(img->layout(), PixelLayout::WorkingARGB);
    }
}

TEST(Utilities, ResizeOfNothingIsTransparentAndZeroSideIsNothing) {
    ImageRef img = createScaledCGImage(nullptr, 10, 10);
    ASSERT_TRUE(img);
    for (size_t i = 0; i < img->byteCount(); ++i) ASSERT_EQ(img->data()[i], 0);
    // A side of zero, or one under a pixel such as 0.5, gives no image at all rather than an empty
    // one.
    EXPECT_FALSE(createScaledCGImage(nullptr, 0, 10));
    EXPECT_FALSE(createScaledCGImage(nullptr, 10, 0.5f));
}

TEST(Utilities, ResizeStretchesAndCopyRepacksRows) {
    // A 4 x 2 solid picture stretched to 100.25 x 50: the centre keeps the colour, and an opaque
    // last pixel shows the stretch reaches the edge instead of leaving a transparent rim.
    const ImageRef src = solidPicture(4, 2, {200, 100, 50, 255});
    ImageRef scaled = createScaledCGImage(src, 100.25f, 50);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->bytesPerRow(), 404);
    expectNear(scaled->pixelAt(50, 25), 200, 100, 50);
    EXPECT_EQ(scaled->pixelAt(99, 49).a, 255);

    // The copy drops the padding: 404 bytes per row become 400 for 100 pixels, and the matching
    // pixel at (7, 3) shows no row was shifted by it.
    ImageRef copy = createARGBImageFromCGImage(scaled);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->bytesPerRow(), 400);
    EXPECT_EQ(copy->layout(), PixelLayout::WorkingARGB);
    EXPECT_EQ(copy->pixelAt(7, 3), scaled->pixelAt(7, 3));
    // The working layout stores A, R, G, B.
    const uint8_t* p = copy->row(0);
    EXPECT_EQ(p[0], 255);
    EXPECT_NEAR(p[1], 200, 2);
    EXPECT_FALSE(createARGBImageFromCGImage(nullptr));
}

// The hand-over keeps the picture's pixel size at every scale, odd sides and fractional scales
// included, however often a picture goes back and forth, and whatever the screen's factor.
TEST(Utilities, DisplayConversionKeepsThePixelSizeAtAnyScale) {
    struct Case {
        double scale;
        int w, h;
    };
    for (const Case c : {Case{1, 1500, 1125}, Case{1.25, 1500, 1125}, Case{1.5, 1125, 751}, Case{1.75, 64, 48},
                         Case{2, 1125, 751}}) {
        SCOPED_TRACE(c.scale);
        // The screen's factor is set to differ from the scale handed to the conversion, so a
        // result that followed the screen would fail.
        ScreenScale screen(c.scale == 1 ? 2.0 : 1.0);
        auto src = PixelImage::create(c.w, c.h, PixelLayout::Native);
        src->setPixel(c.w - 1, 0, {255, 0, 0, 255}); // the top right pixel survives each trip
        ImageRef picture = src;
        for (int trip = 0; trip < 3; ++trip) {
            const DisplayImageRef shown = createNSImageFromCGImageInScale(picture, c.scale);
            // Points are pixels over the scale, so odd sides give fractional points: 751 at 1.5 is
            // about 500.67 points, and each trip must still come back as 751 pixels.
            EXPECT_DOUBLE_EQ(shown->size().width, c.w / c.scale) << "points: the picture's logical size";
            EXPECT_DOUBLE_EQ(shown->size().height, c.h / c.scale);
            picture = createCGImageFromNSImage(shown);
            ASSERT_TRUE(picture);
            ASSERT_EQ(picture->width(), c.w) << "trip " << trip;
            ASSERT_EQ(picture->height(), c.h) << "trip " << trip;
        }
        EXPECT_EQ(picture->pixelAt(c.w - 1, 0), (Pixel{255, 0, 0, 255}));
    }

    ScreenScale one(1.0);
    // A missing picture gives an empty display image of size 0 x 0, not a null handle.
    EXPECT_EQ(createNSImageFromCGImageInScale(nullptr, 1)->size(), (Size{0, 0}));
    // A display image with no content, or one made only from a size and a scale, gives no picture
    // back.
    EXPECT_FALSE(createCGImageFromNSImage(DisplayImage::create()));
    EXPECT_FALSE(createCGImageFromNSImage(DisplayImage::create({20, 20}, 1.0)));
}

TEST(Utilities, ExportCanvasStartsZeroAndReportsFailures) {
    auto ctx = createBitmapContext(800, 600);
    ASSERT_TRUE(ctx);
    ImageRef img = createExportImage(*ctx);
    ASSERT_TRUE(img);
    // 800 x 600 pixels at four bytes each is 1,920,000 bytes, all zero before anything is drawn.
    EXPECT_EQ(img->byteCount(), 1920000u);
    for (size_t i = 0; i < img->byteCount(); ++i) ASSERT_EQ(img->data()[i], 0);

    ctx->setFillColor({1, 0, 0, 1});
    ctx->fillRect({0, 0, 800, 600});
    img = createExportImage(*ctx);
    EXPECT_EQ(img->layout(), PixelLayout::ExportRGBA);
    // The export layout orders R, G, B, A, unlike the working layout, where byte 0 is alpha.
    EXPECT_EQ(img->row(0)[0], 255); // R first
    EXPECT_EQ(img->row(0)[3], 255); // A last

    // The messages are matched exactly; a zero width fails at the context, while 200000 x 200000
    // at four bytes, about 160 GB, fails at the allocation.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(createBitmapContext(0, 600));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Context not created!");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(createBitmapContext(200000, 200000));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Memory not allocated!");
}

TEST(Utilities, GreyCopyPadsRowsToSixteen) {
    auto src = PixelImage::create(10, 3, PixelLayout::Native);
    src->setPixel(0, 0, {255, 255, 255, 255});
    ImageRef grey = createGrayImageFromCGImage(src);
    ASSERT_TRUE(grey);
    // Ten one-byte grey pixels make 10 bytes, padded up to 16.
    EXPECT_EQ(grey->bytesPerRow(), 16);
    EXPECT_EQ(grey->row(0)[0], 255);
    EXPECT_FALSE(createGrayImageFromCGImage(nullptr));
}

// The helpers the window never calls are kept complete: each still reads, writes or copies.
TEST_F(ModelTest, OfferedHelpersReadWriteAndCopy) {
    const QImage photo = quadrantPhoto(40, 30);
    const std::string file = writePhoto("photo.png", photo);

    setResourcePath(dir.path().toStdString());
    const ImageRef fromBundle = createImageFromBundle("photo.png");
    // Reset right after the lookup so that later tests do not find bundle pictures in this test's
    // folder.
    setResourcePath("");
    ASSERT_TRUE(fromBundle);
    EXPECT_EQ(fromBundle->width(), 40);
    EXPECT_EQ(fromBundle->pixelAt(0, 0), (Pixel{255, 0, 0, 255})) << "top left stays top left";
    EXPECT_FALSE(createImageFromBundle("no such picture.png"));

    const ImageRef uncached = createImageFromPathUncached(file);
    ASSERT_TRUE(uncached);
    EXPECT_EQ(uncached->pixelAt(39, 29), (Pixel{255, 255, 255, 255}));
    EXPECT_FALSE(createImageFromPathUncached(""));

    // The writers answer 1 whatever happens; a failure is a line on standard error.
    EXPECT_EQ(saveImagepng(uncached, path("copy.png")), 1);
    const ImageRef png = createImageFromPath(path("copy.png"));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->pixelAt(39, 0), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(saveImagejpg(uncached, path("copy.jpg")), 1);
    const ImageRef jpg = createImageFromPath(path("copy.jpg"));
    ASSERT_TRUE(jpg);
    // JPEG is lossy, so the tolerance widens to 40; (5, 25) lies in the blue bottom-left quadrant
    // of the 40 x 30 photo.
    expectNear(jpg->pixelAt(5, 25), 0, 0, 255, 40);
    testing::internal::CaptureStderr();
    // The folder does not exist, yet the answer is still 1; only the standard-error line, naming
    // the writer, shows the failure.
    EXPECT_EQ(saveImagepng(uncached, path("no folder/copy.png")), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("saveImagepng"), std::string::npos);

    // The thumbnail's longer side is factor x the display image's width in points.
    const DisplayImageRef shown = createNSImageFromCGImage(uncached, 1.0);
    const ImageRef thumb = createThumbnailFromNSImage(shown, 0.5f);
    ASSERT_TRUE(thumb);
    // 0.5 x 40 points gives 20, and the 30-pixel side keeps the ratio at 15.
    EXPECT_EQ(thumb->width(), 20);
    EXPECT_EQ(thumb->height(), 15);
    EXPECT_FALSE(createThumbnailFromNSImage(DisplayImage::create(), 0.5f));
}

TEST_F(ModelTest, OfferedStepsMakeTheOriginAndInverseFromThePhoto) {
    ScreenScale one(1.0);
    SketchImageModel model;
    model.setImagepath(writePhoto("photo.png", quadrantPhoto(40, 30)));
    // The steps run one by one instead of through initAllImages; after the origin is made the
    // current image is the same handle.
    model.makeOriginImage();
    ASSERT_TRUE(model.originImgRef());
    EXPECT_EQ(model.originImgRef()->width(), 40);
    EXPECT_EQ(model.currentImgRef(), model.originImgRef());
    model.makeGrayscaleImage();
    model.makeDifferenceImage();
    ASSERT_TRUE(model.grayscaleImgRef() && model.differenceImgRef());
    const Pixel greyWhite = model.grayscaleImgRef()->pixelAt(39, 29), inverse = model.differenceImgRef()->pixelAt(39, 29);
    // The white bottom-right pixel is 255 in grey and 0 in its inverse.
    EXPECT_NEAR(greyWhite.r, 255, 2);
    EXPECT_NEAR(inverse.r, 0, 2);
}

TEST(Model, FitsPhotosInto1500) {
    // Sides fit by truncation and the ratio comes from the fitted sizes: 1920 x 1080 gives 1500 x
    // 843.75, so 843, and 1500 / 843 is about 1.7794, not 1920 / 1080; 1501 x 1000 gives 1500 x
    // 999.
    struct Case { int w, h, fw, fh; float ratio; } cases[] = {
        {4000, 3000, 1500, 1125, 1.3333333730697632f}, {3000, 4000, 1125, 1500, 0.75f},
        {800, 600, 800, 600, 1.3333333730697632f},     {1500, 1500, 1500, 1500, 1.0f},
        {1501, 1501, 1500, 1500, 1.0f},                {1920, 1080, 1500, 843, 1.7793594598770142f},
        {1234, 4000, 462, 1500, 0.30799999833106995f}, {1501, 1000, 1500, 999, 1.5015015602111816f},
        {800, 1200, 800, 1200, 0.6666666865348816f}};
    ScreenScale one(1.0);
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        QImage photo(c.w, c.h, QImage::Format_RGB32);
        photo.fill(qRgb(120, 130, 140));
        const QString p = dir.filePath("photo.jpg");
        ASSERT_TRUE(photo.save(p, "JPEG", 50));
        SketchImageModel model;
        model.setImagepath(p.toStdString());
        model.initAllImages();
        for (const ImageRef& img : {model.originImgRef(), model.currentImgRef(), model.grayscaleImgRef(), model.differenceImgRef()}) {
            ASSERT_TRUE(img);
            EXPECT_EQ(img->width(), c.fw);
            EXPECT_EQ(img->height(), c.fh);
        }
        // The ratio is held as a float and widened, so the expected values are float constants
        // compared exactly.
        EXPECT_EQ(model.imageWHBili(), double(c.ratio));
        EXPECT_EQ(model.originImage(), model.currentImage());
        EXPECT_EQ(model.rotationTimes(), 0);
    }
}

TEST(Model, UpdateSizeFitsWithoutEnlarging) {
    SketchImageModel model;
    // Unlike the loader, updateSize keeps fractions (3000 x 2001 gives 1500 x 1000.5) and never
    // enlarges: 800 x 600 stays.
    struct Case { Size box, size, fitted; } cases[] = {
        {{1500, 1500}, {1500, 1000}, {1500, 1000}},
        {{1500, 1500}, {1000, 1500}, {1000, 1500}},
        {{1500, 1500}, {3000, 2001}, {1500, 1000.5}},
        {{1500, 1500}, {1920, 1080}, {1500, 843.75}},
        {{1500, 1500}, {1234, 4000}, {462.75, 1500}},
        {{1500, 1500}, {1501, 1000}, {1500, 999.3337774816789}},
        {{1500, 1500}, {800, 600}, {800, 600}},
    };
    for (const auto& c : cases) {
        Size s = model.updateSize(c.box, c.size);
        EXPECT_DOUBLE_EQ(s.width, c.fitted.width);
        EXPECT_DOUBLE_EQ(s.height, c.fitted.height);
    }
}

TEST_F(ModelTest, GreyIsLuminosityAndDifferenceIsItsInverse) {
    ScreenScale one(1.0);
    QImage photo(40, 30, QImage::Format_RGB32);
    photo.fill(qRgb(200, 50, 50));
    SketchImageModel model;
    load(model, writePhoto("red.png", photo));
    // PDF luminosity: 0.3 R + 0.59 G + 0.11 B.
    const int grey = int(std::lround(0.3 * 200 + 0.59 * 50 + 0.11 * 50));
    expectNear(model.grayscaleImgRef()->pixelAt(20, 15), grey, grey, grey);
    EXPECT_EQ(model.grayscaleImgRef()->pixelAt(20, 15).a, 255);
    expectNear(model.differenceImgRef()->pixelAt(20, 15), 255 - grey, 255 - grey, 255 - grey);
    expectNear(model.currentImgRef()->pixelAt(20, 15), 200, 50, 50);
}

// Every working image has the working copy's pixel size at any scale; the display images are
// that size in points divided by the scale. The scale is read from the screen at the load and
// kept for the photo: a later change of the screen's factor changes no picture of it.
TEST_F(ModelTest, WorkingImagesKeepTheWorkingSizeAtEachScale) {
    QImage photo(1920, 1080, QImage::Format_RGB32);
    photo.fill(qRgb(90, 90, 90));
    const std::string wide = writePhoto("wide.png", photo);
    for (double s : {1.0, 1.25, 1.5, 1.75, 2.0}) {
        SCOPED_TRACE(s);
        ScreenScale screen(s);
        SketchImageModel model;
        load(model, wide);
        EXPECT_EQ(model.scale(), s);
        // Changing the screen's factor after the load must leave the photo's scale alone, and the
        // two turns and a flip must bring back the landscape 1500 x 843.
        setScreenScaleFactor(s == 2.0 ? 1.0 : 2.0); // after the load: the photo keeps its scale
        model.rotationImage();
        model.rotationImage();
        model.flipHorizonImage();
        EXPECT_EQ(model.scale(), s);
        // At 1.25 the display size is 1200 x 674.4 points while every working image stays 1500 x
        // 843 pixels.
        EXPECT_DOUBLE_EQ(model.originImage()->size().width, 1500 / s);
        EXPECT_DOUBLE_EQ(model.originImage()->size().height, 843 / s);
        for (const ImageRef& img : {model.originImgRef(), model.currentImgRef(), model.grayscaleImgRef(), model.differenceImgRef()}) {
            ASSERT_TRUE(img);
            EXPECT_EQ(img->width(), 1500);
            EXPECT_EQ(img->height(), 843);
        }
        EXPECT_EQ(model.imageWHBili(), 1.7793594598770142);
    }
}

TEST_F(ModelTest, APhotoThatGivesNoPictureChangesNothingAndSaysWhy) {
    ScreenScale one(1.0);
    const QByteArray jpeg = fileBytes(QString::fromStdString(writePhoto("good.jpg", quadrantPhoto(64, 48))));
    const QByteArray png = fileBytes(QString::fromStdString(writePhoto("good.png", quadrantPhoto(64, 48))));
    ASSERT_FALSE(jpeg.isEmpty() || png.isEmpty());
    // A PNG header that claims 60000 x 60000 pixels.
    QByteArray huge = png.left(33);
    // Bytes 16 to 23 are the IHDR width and height, big-endian; keeping 33 bytes keeps only the
    // signature and that chunk, so no pixel data follows.
    huge[16] = 0; huge[17] = 0; huge[18] = char(0xEA); huge[19] = char(0x60);
    huge[20] = 0; huge[21] = 0; huge[22] = char(0xEA); huge[23] = char(0x60);
    // A folder with a picture's name opens but reads as not a picture, unlike a missing file,
    // which cannot be opened.
    QDir(dir.path()).mkdir("folder.jpg");
    Fifos fifos;
    // Fitted into 1500 x 1500, a 5000 x 1 picture is 0.3 pixel high, so it is refused without any
    // reader failing.
    QImage sliver(5000, 1, QImage::Format_RGB32);
    sliver.fill(Qt::gray);

    using F = ImageReadFailure;
    const struct {
        std::string path;
        F failure;
    } bad[] = {
        {path("missing.jpg"), F::CannotOpen},
        {path("folder.jpg"), F::NotAPicture},
        {fifos.make(path("pipe.jpg")), F::NotAPicture},
        {writeBytes("empty.jpg", {}), F::NotAPicture},
        {writeBytes("text.jpg", "this is not a picture\n"), F::NotAPicture},
        {writeBytes("truncated.jpg", jpeg.left(jpeg.size() / 3)), F::Incomplete},
        {writeBytes("truncated.png", png.left(png.size() / 3)), F::Incomplete},
        {writeBytes("huge.png", huge), F::Incomplete},
        // Read, but fitted into 1500 x 1500 it is less than a pixel high: no reader's failure.
        {writePhoto("sliver.png", sliver), F::None},
        {"", F::CannotOpen},
    };
    SketchImageModel model;
    // Every bad path must fail, report its own failure and leave the path at kept, the photo the
    // model held before.
    const auto tryEach = [&](const std::string& kept) {
        for (const auto& b : bad) {
            SCOPED_TRACE(b.path);
            model.setImagepath(b.path);
            ImageReadStatus why;
            EXPECT_FALSE(model.initAllImages(&why));
            EXPECT_EQ(why.failure, b.failure);
            EXPECT_EQ(model.imagepath(), kept) << "the path goes back to the photo the model holds";
        }
    };

    // With no photo open the model stays empty.
    tryEach("");
    EXPECT_FALSE(model.originImgRef());
    EXPECT_FALSE(model.currentImgRef());
    EXPECT_FALSE(model.grayscaleImgRef());
    EXPECT_FALSE(model.differenceImgRef());
    // Even with no photo the current display image is a handle of size 0 x 0, not a null one.
    EXPECT_EQ(model.currentImage()->size(), (Size{0, 0}));
    EXPECT_EQ(model.rotationTimes(), 0);

    // With a photo open, turned and flipped, all of it stays.
    const std::string good = path("good.png");
    load(model, good);
    model.rotationImage();
    // The count is set by hand because turning does not change it; a value of 1 lets the failed
    // loads show they keep it.
    model.setRotationTimes(1);
    model.flipHorizonImage();
    const ImageRef origin = model.originImgRef(), current = model.currentImgRef();
    const ImageRef grey = model.grayscaleImgRef(), difference = model.differenceImgRef();
    const DisplayImageRef shown = model.currentImage();
    const double ratio = model.imageWHBili();
    ASSERT_TRUE(current);
    tryEach(good);
    EXPECT_EQ(model.originImgRef(), origin);
    EXPECT_EQ(model.currentImgRef(), current);
    EXPECT_EQ(model.grayscaleImgRef(), grey);
    EXPECT_EQ(model.differenceImgRef(), difference);
    EXPECT_EQ(model.currentImage(), shown);
    EXPECT_EQ(model.imageWHBili(), ratio);
    EXPECT_EQ(model.rotationTimes(), 1);

    // The sliver's size comes with its refusal.
    model.setImagepath(path("sliver.png"));
    ImageReadStatus why;
    EXPECT_FALSE(model.initAllImages(&why));
    // A refusal after a good read still reports the picture's read size.
    EXPECT_EQ(why.width, 5000);
    EXPECT_EQ(why.height, 1);

    // A readable photo loads as usual.
    model.setImagepath(path("good.jpg"));
    EXPECT_TRUE(model.initAllImages());
    ASSERT_TRUE(model.currentImgRef());
    EXPECT_EQ(model.currentImgRef()->width(), 64);
    // A successful load starts again at no turns and takes the new path.
    EXPECT_EQ(model.rotationTimes(), 0);
    EXPECT_EQ(model.imagepath(), path("good.jpg"));
}

TEST_F(ModelTest, PhotosBackgroundsAndTexturesAreUprightAsTheirFilesSay) {
    ScreenScale one(1.0);
    const QByteArray stored = jpegBytes(quarteredPicture(4000, 3000));
    for (int orientation : {3, 6, 8}) {
        SCOPED_TRACE(orientation);
        const std::string p = writeBytes("phone.jpg", withExifOrientation(stored, orientation));
        // In EXIF, 3 is a half turn, keeping the sides, while 6 and 8 are quarter turns that swap
        // width and height.
        const bool turned = orientation != 3;
        const auto want = uprightQuarters(orientation);
        const auto expectQuarters = [&](const ImageRef& img) {
            ASSERT_TRUE(img);
            const auto got = quarterMiddles(img->width(), img->height(), [&](int x, int y) {
                const Pixel px = img->pixelAt(x, y);
                return qRgb(px.r, px.g, px.b);
            });
            for (int q = 0; q < 4; ++q) EXPECT_TRUE(nearColour(got[q], want[q])) << "quarter " << q;
        };

        // The photo is fitted by its upright size.
        SketchImageModel model;
        load(model, p);
        ASSERT_TRUE(model.currentImgRef());
        EXPECT_EQ(model.currentImgRef()->width(), turned ? 1125 : 1500);
        EXPECT_EQ(model.currentImgRef()->height(), turned ? 1500 : 1125);
        EXPECT_EQ(model.imageWHBili(), turned ? 0.75 : 1.3333333730697632);
        expectQuarters(model.currentImgRef());
        // The origin is checked only when a grey image exists; a null handle otherwise fails the
        // check inside expectQuarters.
        expectQuarters(model.grayscaleImgRef() ? model.originImgRef() : nullptr);

        // The engines read background and texture pictures, and the photo for a save, so.
        const ImageRef background = createImageFromPath(p);
        ASSERT_TRUE(background);
        // Read directly, the picture comes upright at its full size: 3000 wide when turned, with
        // no fitting.
        EXPECT_EQ(background->width(), turned ? 3000 : 4000);
        expectQuarters(background);
    }
}

TEST_F(ModelTest, QuarterTurnsTurnAllFourImagesClockwise) {
    ScreenScale one(1.0);
    SketchImageModel model;
    load(model, writePhoto("q.png", quadrantPhoto(1200, 800)));
    EXPECT_EQ(model.imageWHBili(), 1.5);
    model.rotationImage();
    for (const ImageRef& img : {model.originImgRef(), model.currentImgRef(), model.grayscaleImgRef(), model.differenceImgRef()}) {
        ASSERT_TRUE(img);
        // One quarter turn makes 1200 x 800 into 800 x 1200 in all four images, with the ratio
        // recomputed as the float 800 / 1200.
        EXPECT_EQ(img->width(), 800);
        EXPECT_EQ(img->height(), 1200);
    }
    EXPECT_EQ(model.imageWHBili(), double(800.0f / 1200.0f));
    EXPECT_EQ(model.rotationTimes(), 0); // the controller counts clicks
    // Clockwise: the top-left red quadrant is now at the top right, blue at the top left.
    const ImageRef cur = model.currentImgRef();
    expectNear(cur->pixelAt(700, 100), 255, 0, 0);
    expectNear(cur->pixelAt(100, 100), 0, 0, 255);
    expectNear(cur->pixelAt(700, 1100), 0, 255, 0);
}

TEST_F(ModelTest, SavePathTurnsMatchThePreview) {
    ScreenScale one(1.0);
    auto photo = quadrantPhoto(60, 40).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto src = PixelImage::create(60, 40, PixelLayout::Native);
    // 240 bytes is one row of 60 pixels at four bytes each.
    for (int y = 0; y < 40; ++y) memcpy(src->mutableRow(y), photo.constScanLine(y), 240);
    SketchImageModel model;
    // Where the red quadrant (top-left of the photo) lands, per number of clicks.
    struct Case { int n, w, h, redX, redY; } cases[] = {
        {0, 60, 40, 10, 10}, {1, 40, 60, 30, 10}, {2, 60, 40, 50, 30}, {3, 40, 60, 10, 50}, {4, 60, 40, 10, 10}, {7, 40, 60, 10, 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        ImageRef turned = model.doImage(src, c.n);
        ASSERT_TRUE(turned);
        // Even for no turn the result is a new image, not the source handle.
        EXPECT_NE(turned, ImageRef(src));
        EXPECT_EQ(turned->layout(), PixelLayout::WorkingARGB);
        EXPECT_EQ(turned->width(), c.w);
        EXPECT_EQ(turned->height(), c.h);
        expectNear(turned->pixelAt(c.redX, c.redY), 255, 0, 0);
    }
    // One preview turn agrees with one save-path turn.
    ImageRef preview = createCGImageFromNSImage(model.rotationImageFromCGImage(src, 90));
    ImageRef saved = model.doImage(src, 1);
    ASSERT_TRUE(preview);
    for (int y = 0; y < 60; y += 7)
        for (int x = 0; x < 40; x += 7) EXPECT_EQ(preview->pixelAt(x, y), saved->pixelAt(x, y));
    EXPECT_FALSE(model.doImage(nullptr, 1));
}

TEST_F(ModelTest, TwoFlipsGiveThePictureBack) {
    for (double s : {1.0, 2.0}) {
        ScreenScale guard(s);
        SketchImageModel model;
        load(model, writePhoto("f.png", quadrantPhoto(120, 80)));
        const ImageRef before = model.currentImgRef();
        const ImageRef origin = model.originImgRef();
        model.flipVerticalImage();
        const ImageRef once = model.currentImgRef();
        ASSERT_TRUE(once);
        EXPECT_EQ(once->width(), before->width());
        // A vertical flip of the 120 x 80 photo moves red from the top left to the bottom left,
        // around y 70.
        expectNear(once->pixelAt(10, 70), 255, 0, 0); // red now at the bottom left
        model.flipVerticalImage();
        model.flipHorizonImage();
        expectNear(model.currentImgRef()->pixelAt(110, 10), 255, 0, 0); // red at the top right
        model.flipHorizonImage();
        const ImageRef after = model.currentImgRef();
        for (int y = 0; y < before->height(); y += 9)
            for (int x = 0; x < before->width(); x += 9) EXPECT_EQ(after->pixelAt(x, y), before->pixelAt(x, y));
        EXPECT_EQ(model.originImgRef(), origin); // only the shown picture is mirrored
        // Ten horizontal flips, an even count, must leave the size as it was.
        for (int i = 0; i < 10; ++i) model.flipHorizonImage();
        EXPECT_EQ(model.currentImgRef()->width(), before->width());
        EXPECT_EQ(model.currentImgRef()->height(), before->height());
    }
}

TEST_F(ModelTest, HandingTheCurrentImageAgainKeepsIt) {
    ScreenScale one(1.0);
    SketchImageModel model;
    load(model, writePhoto("c.png", quadrantPhoto(30, 20)));
    DisplayImageRef cur = model.currentImage();
    model.updateCurrentImage(cur);
    // Handing back the very handle the model holds must keep it, and the working current image as
    // well.
    EXPECT_EQ(model.currentImage(), cur);
    EXPECT_TRUE(model.currentImgRef());
}

TEST_F(ModelTest, LargeReductionsAverageInsteadOfAliasing) {
    // A one-pixel checkerboard fitted down by 8/3 must come out an even grey, not a moire.
    ScreenScale one(1.0);
    QImage board(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < 3000; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(board.scanLine(y));
        for (int x = 0; x < 4000; ++x) line[x] = ((x + y) & 1) ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    }
    SketchImageModel model;
    load(model, writePhoto("board.png", board));
    const ImageRef work = model.originImgRef();
    ASSERT_TRUE(work);
    // 4000 to 1500 is a reduction by 8/3, so each working pixel covers many board squares; only an
    // average comes out near 128 green; y stops before 1125 rows.
    ASSERT_EQ(work->width(), 1500);
    for (int y = 10; y < 1100; y += 37)
        for (int x = 10; x < 1490; x += 41) ASSERT_NEAR(work->pixelAt(x, y).g, 128, 12) << x << "," << y;
}

TEST_F(ModelTest, BigJpegIsDecodedReducedButFittedFromItsOwnSize) {
    ScreenScale one(1.0);
    QImage photo = quadrantPhoto(4002, 3001);
    const std::string p = path("big.jpg");
    ASSERT_TRUE(photo.save(QString::fromStdString(p), "JPEG", 90));
    int fullW = 0, fullH = 0;
    const ImageRef reduced = readFirstImageForBox(p, 1500, 1500, &fullW, &fullH);
    ASSERT_TRUE(reduced);
    EXPECT_EQ(fullW, 4002);
    EXPECT_EQ(fullH, 3001);
    // A quarter would give 1000.5 x 750, too small for the box, so the decoder halves to 2001 x
    // 1501.
    EXPECT_EQ(reduced->width(), 2001); // halved: a quarter would not cover 1500 x 1124.8
    EXPECT_EQ(reduced->height(), 1501);

    SketchImageModel model;
    load(model, p);
    ASSERT_TRUE(model.originImgRef());
    EXPECT_EQ(model.originImgRef()->width(), 1500);
    // Fitting uses the full size: 3001 x 1500 / 4002 is 1124.8, giving 1124, where the halved 1501
    // x 1500 / 2001 would give 1125.
    EXPECT_EQ(model.originImgRef()->height(), 1124);
    expectNear(model.originImgRef()->pixelAt(100, 100), 255, 0, 0, 6);
    expectNear(model.originImgRef()->pixelAt(1400, 1000), 255, 255, 255, 6);
}
