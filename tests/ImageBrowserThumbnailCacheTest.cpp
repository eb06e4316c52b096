/*
 * Checks decodeImageBrowserThumbnail directly and the thumbnail cache as a whole. The direct calls
 * cover scaling into a box, input that cannot be read, and EXIF orientation. The cache is driven
 * through repeated thumbnail() calls: each answer moves from Loading to Ready or Unreadable as
 * background decodes finish and thumbnailLoaded fires. Tests poll with waitUntil and then drain
 * posted events before comparing counts. Two tests destroy the cache while decodes are queued or
 * blocked, to show that ending it neither hangs nor delivers afterwards.
 */
#include "platform/appkit/ImageBrowserThumbnailCache.h"

#include "ImageBrowserTestSupport.h"
#include "PictureFileFixtures.h"
#include "TestSupport.h"
#include "support/Files.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Each test gets a fresh temporary directory for its files. The loaded list stays empty unless
// record() is called.
class ThumbnailCacheTest : public ::testing::Test {
protected:
    QString file(const QString& name) const { return dir.filePath(name); }
    // Every decode asked for has ended and its thumbnail has been delivered.
    static bool settled(const ImageBrowserThumbnailCache& cache) {
        // The && short-circuits, so posted events run only once waitUntil has seen no decode in
        // progress. A timeout in either step makes this false.
        return waitUntil([&] { return !cache.isDecoding(); }) && runPostedEvents();
    }
    // Records the paths the cache reports as loaded.
    void record(ImageBrowserThumbnailCache& cache) {
        // The list grows in emission order, and failed loads are emitted too:
        // RemembersUnreadableFiles counts a missing file. Tests use the count to tell how many
        // loads really happened.
        QObject::connect(&cache, &ImageBrowserThumbnailCache::thumbnailLoaded, [this](const QString& p) { loaded << p; });
    }
    QTemporaryDir dir;
    QStringList loaded;
};

// Worked case: 800x600 into 75x75 scales by 75/800 = 0.09375, giving a height of 56.25, so 56. For
// the sliver, 1000x1 scales by 0.064 to a height of 0.064, which is raised to 1.
TEST_F(ThumbnailCacheTest, DecodesScaledToFitTheBoxKeepingAspect) {
    const struct {
        QSize picture, box, expected;
    } cases[] = {
        {{800, 600}, {75, 75}, {75, 56}},     // wide: width bound
        {{600, 800}, {75, 75}, {56, 75}},     // tall: height bound
        {{40, 30}, {75, 75}, {40, 30}},       // small: never enlarged
        {{1000, 1}, {64, 64}, {64, 1}},       // a sliver keeps at least one row
    };
    for (const auto& c : cases) {
        // Every case rewrites the same p.jpg, so each decode sees only that case's picture.
        const QString path = writeSolidPicture(file("p.jpg"), Qt::red, c.picture);
        const QImage thumb = decodeImageBrowserThumbnail(path, c.box);
        EXPECT_EQ(thumb.size(), c.expected) << c.picture.width() << "x" << c.picture.height();
    }
}

// Each of these must give a null image: text, a JPEG cut to 40 bytes, a missing file, a directory,
// BMP headers claiming 60000x60000 or a negative width, an empty path, and a box with a zero or
// negative side.
TEST_F(ThumbnailCacheTest, UnreadableFilesGiveNoImage) {
    ASSERT_TRUE(writeBytes(file("notes.jpg"), "not a picture at all"));
    const QString good = writeSolidPicture(file("good.jpg"), Qt::blue, {400, 300});
    const QByteArray bytes = fileBytes(good);
    ASSERT_FALSE(bytes.isEmpty());
    ASSERT_TRUE(writeBytes(file("truncated.jpg"), bytes.left(40)));

    QDir(dir.path()).mkdir("folder");
    const QString paths[] = {file("notes.jpg"), file("truncated.jpg"), file("missing.png"), file("folder"),
                             writeBmpHeaderOnly(file("huge.bmp"), 60000, 60000),
                             writeBmpHeaderOnly(file("negative.bmp"), -5, 0), QString()};
    for (const QString& path : paths) EXPECT_TRUE(decodeImageBrowserThumbnail(path, {75, 75}).isNull()) << path.toStdString();
    EXPECT_TRUE(decodeImageBrowserThumbnail(good, {0, 75}).isNull());
    EXPECT_TRUE(decodeImageBrowserThumbnail(good, {-3, -3}).isNull());
}

TEST_F(ThumbnailCacheTest, ThumbnailsAreUprightAsTheFileOrientationSays) {
    const QByteArray stored = jpegBytes(quarteredPicture(400, 300));
    // Orientation 3 keeps the stored 400x300 landscape shape, so the 80x80 box gives 80x60.
    // Orientations 6 and 8 swap the sides to 300x400, giving 60x80.
    for (int orientation : {3, 6, 8}) {
        SCOPED_TRACE(orientation);
        ASSERT_TRUE(writeBytes(file("phone.jpg"), withExifOrientation(stored, orientation)));
        const QImage thumb = decodeImageBrowserThumbnail(file("phone.jpg"), {80, 80});
        EXPECT_EQ(thumb.size(), orientation == 3 ? QSize(80, 60) : QSize(60, 80));
        // The middle of each quarter of the thumbnail is compared with the colour arrangement
        // expected once the picture is turned upright.
        const auto got = quarterMiddles(thumb.width(), thumb.height(), [&](int x, int y) { return thumb.pixel(x, y); });
        const auto want = uprightQuarters(orientation);
        for (int q = 0; q < 4; ++q) EXPECT_TRUE(nearColour(got[q], want[q])) << "quarter " << q;
    }
}

TEST_F(ThumbnailCacheTest, FifosAmongTheItemsNeitherStarveTheOthersNorHoldUpTheEnd) {
    // More FIFOs than decoding threads, asked for last so that they are taken first. Opening
    // one would wait for a writer that never comes.
    Fifos fifos;
    QStringList pictures, pipes;
    for (int i = 0; i < 3; ++i) pictures << writeSolidPicture(file(QString("p%1.png").arg(i)), Qt::red, {120, 90});
    for (int i = 0; i < 4; ++i) pipes << QString::fromStdString(fifos.make(file(QString("pipe%1.jpg").arg(i)).toStdString()));
    // Two decoding threads against four FIFOs: if opening a pipe blocked a thread, both threads
    // could be held and the pictures would never decode.
    auto cache = std::make_unique<ImageBrowserThumbnailCache>(2);
    for (const QString& p : pictures + pipes) cache->thumbnail(p, {75, 75});

    const auto status = [&](const QString& p) { return cache->thumbnail(p, {75, 75}).status; };
    // The pictures must reach Ready within 5000 ms despite the pipes.
    EXPECT_TRUE(waitUntil([&] {
        return std::all_of(pictures.begin(), pictures.end(),
                           [&](const QString& p) { return status(p) == ImageBrowserThumbnailCache::Status::Ready; });
    }, 5000)) << "the pictures' thumbnails never came";
    // The pipes must settle as Unreadable rather than stay Loading.
    EXPECT_TRUE(waitUntil([&] {
        return std::all_of(pipes.begin(), pipes.end(),
                           [&](const QString& p) { return status(p) == ImageBrowserThumbnailCache::Status::Unreadable; });
    }, 5000));
    // Ending the cache (as the application's end does) returns at once.
    EXPECT_TRUE(returnsWithin(3000, [&] { cache.reset(); }, [&] { fifos.release(); }));
    EXPECT_TRUE(runPostedEvents());
}

TEST_F(ThumbnailCacheTest, LoadsOnceAPathAndSizeAndStandsInWithAnotherSize) {
    ImageBrowserThumbnailCache cache(2);
    record(cache);
    const QString path = writeSolidPicture(file("a.png"), Qt::green, {200, 100});

    // A first request has nothing to show yet: it answers Loading with a null image.
    auto first = cache.thumbnail(path, {50, 50});
    EXPECT_EQ(first.status, ImageBrowserThumbnailCache::Status::Loading);
    EXPECT_TRUE(first.image.isNull());
    cache.thumbnail(path, {50, 50});  // asked again while loading: still one load
    ASSERT_TRUE(waitUntil([&] { return loaded.count() >= 1; }));
    ASSERT_TRUE(settled(cache));
    // Checked only after settled, so a duplicate delivery from the repeated request would have
    // been counted.
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(loaded.at(0), path);

    auto ready = cache.thumbnail(path, {50, 50});
    EXPECT_EQ(ready.status, ImageBrowserThumbnailCache::Status::Ready);
    // 200x100 into a 50x50 box scales by 0.25, giving 50x25.
    EXPECT_EQ(ready.image.size(), QSize(50, 25));
    EXPECT_EQ(ready.image.pixelColor(10, 10), QColor(Qt::green));

    // Another size is a load of its own; meanwhile the one at hand stands in.
    auto bigger = cache.thumbnail(path, {100, 100});
    // The 50x25 image already held is returned while the 100x100 size loads.
    EXPECT_EQ(bigger.status, ImageBrowserThumbnailCache::Status::Loading);
    EXPECT_EQ(bigger.image.size(), QSize(50, 25));
    // A second emission proves the new size was a separate load; 200x100 into 100x100 gives
    // 100x50.
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 2; }));
    EXPECT_EQ(cache.thumbnail(path, {100, 100}).image.size(), QSize(100, 50));
}

TEST_F(ThumbnailCacheTest, RemembersUnreadableFiles) {
    ImageBrowserThumbnailCache cache(1);
    record(cache);
    const QString missing = file("missing.png");
    EXPECT_EQ(cache.thumbnail(missing, {75, 75}).status, ImageBrowserThumbnailCache::Status::Loading);
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 1; }));
    // The failure is cached: the second request answers Unreadable instead of starting a load.
    EXPECT_EQ(cache.thumbnail(missing, {75, 75}).status, ImageBrowserThumbnailCache::Status::Unreadable);
    ASSERT_TRUE(settled(cache));
    EXPECT_EQ(loaded.count(), 1);  // not tried again
}

TEST_F(ThumbnailCacheTest, EndsCleanlyWithLoadsStillQueued) {
    for (int i = 0; i < 40; ++i) writeSolidPicture(file(QString("p%1.jpg").arg(i)), Qt::gray, {800, 600});
    auto cache = std::make_unique<ImageBrowserThumbnailCache>(2);
    // Forty 800x600 decodes on two threads, so most are still queued when the cache is reset.
    for (int i = 0; i < 40; ++i) cache->thumbnail(file(QString("p%1.jpg").arg(i)), {75, 75});
    cache.reset();  // must neither hang nor deliver to a cache that is gone
    EXPECT_TRUE(runPostedEvents());
}

}  // namespace
