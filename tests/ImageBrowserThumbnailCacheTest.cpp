#include "platform/appkit/ImageBrowserThumbnailCache.h"

#include "ImageBrowserTestSupport.h"
#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ThumbnailCacheTest : public ::testing::Test {
protected:
    QString file(const QString& name) const { return dir.filePath(name); }
    // Records the paths the cache reports as loaded.
    void record(ImageBrowserThumbnailCache& cache) {
        QObject::connect(&cache, &ImageBrowserThumbnailCache::thumbnailLoaded, [this](const QString& p) { loaded << p; });
    }
    QTemporaryDir dir;
    QStringList loaded;
};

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
        const QString path = writeSolidPicture(file("p.jpg"), Qt::red, c.picture);
        const QImage thumb = decodeImageBrowserThumbnail(path, c.box);
        EXPECT_EQ(thumb.size(), c.expected) << c.picture.width() << "x" << c.picture.height();
    }
}

TEST_F(ThumbnailCacheTest, UnreadableFilesGiveNoImage) {
    QFile text(file("notes.jpg"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture at all");
    text.close();

    const QString good = writeSolidPicture(file("good.jpg"), Qt::blue, {400, 300});
    QFile jpeg(good);
    ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly));
    const QByteArray bytes = jpeg.readAll();
    QFile truncated(file("truncated.jpg"));
    ASSERT_TRUE(truncated.open(QIODevice::WriteOnly));
    truncated.write(bytes.left(40));
    truncated.close();

    QDir(dir.path()).mkdir("folder");
    const QString paths[] = {file("notes.jpg"), file("truncated.jpg"), file("missing.png"), file("folder"),
                             writeBmpHeaderOnly(file("huge.bmp"), 60000, 60000),
                             writeBmpHeaderOnly(file("negative.bmp"), -5, 0), QString()};
    for (const QString& path : paths) EXPECT_TRUE(decodeImageBrowserThumbnail(path, {75, 75}).isNull()) << path.toStdString();
    EXPECT_TRUE(decodeImageBrowserThumbnail(good, {0, 75}).isNull());
    EXPECT_TRUE(decodeImageBrowserThumbnail(good, {-3, -3}).isNull());
}

TEST_F(ThumbnailCacheTest, LoadsOnceAPathAndSizeAndStandsInWithAnotherSize) {
    ImageBrowserThumbnailCache cache(2);
    record(cache);
    const QString path = writeSolidPicture(file("a.png"), Qt::green, {200, 100});

    auto first = cache.thumbnail(path, {50, 50});
    EXPECT_EQ(first.status, ImageBrowserThumbnailCache::Status::Loading);
    EXPECT_TRUE(first.image.isNull());
    cache.thumbnail(path, {50, 50});  // asked again while loading: still one load
    ASSERT_TRUE(waitUntil([&] { return loaded.count() >= 1; }));
    spinEventLoop(30);
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(loaded.at(0), path);

    auto ready = cache.thumbnail(path, {50, 50});
    EXPECT_EQ(ready.status, ImageBrowserThumbnailCache::Status::Ready);
    EXPECT_EQ(ready.image.size(), QSize(50, 25));
    EXPECT_EQ(ready.image.pixelColor(10, 10), QColor(Qt::green));

    // Another size is a load of its own; meanwhile the one at hand stands in.
    auto bigger = cache.thumbnail(path, {100, 100});
    EXPECT_EQ(bigger.status, ImageBrowserThumbnailCache::Status::Loading);
    EXPECT_EQ(bigger.image.size(), QSize(50, 25));
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 2; }));
    EXPECT_EQ(cache.thumbnail(path, {100, 100}).image.size(), QSize(100, 50));
}

TEST_F(ThumbnailCacheTest, RemembersUnreadableFiles) {
    ImageBrowserThumbnailCache cache(1);
    record(cache);
    const QString missing = file("missing.png");
    EXPECT_EQ(cache.thumbnail(missing, {75, 75}).status, ImageBrowserThumbnailCache::Status::Loading);
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 1; }));
    EXPECT_EQ(cache.thumbnail(missing, {75, 75}).status, ImageBrowserThumbnailCache::Status::Unreadable);
    spinEventLoop(30);
    EXPECT_EQ(loaded.count(), 1);  // not tried again
}

TEST_F(ThumbnailCacheTest, EndsCleanlyWithLoadsStillQueued) {
    for (int i = 0; i < 40; ++i) writeSolidPicture(file(QString("p%1.jpg").arg(i)), Qt::gray, {800, 600});
    auto cache = std::make_unique<ImageBrowserThumbnailCache>(2);
    for (int i = 0; i < 40; ++i) cache->thumbnail(file(QString("p%1.jpg").arg(i)), {75, 75});
    cache.reset();  // must neither hang nor deliver to a cache that is gone
    spinEventLoop(30);
}

}  // namespace
