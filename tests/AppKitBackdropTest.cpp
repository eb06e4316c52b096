#include "platform/appkit/TiledBackdrop.h"

#include "PictureFileFixtures.h"
#include "support/Files.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

std::vector<Rect> tiles(Size bounds, Size tile, Rect area = {-1e6, -1e6, 2e6, 2e6}) {
    std::vector<Rect> out;
    forEachBackdropTile(bounds, tile, area, [&](const Rect& r) { out.push_back(r); });
    return out;
}

TEST(TiledBackdrop, TilePositionsFromTheLowerLeft) {
    const struct {
        const char* name;
        Size bounds, tile;
        std::vector<Rect> expected;
    } cases[] = {
        {"150 x 100 with 64 x 64: right column and top row cut",
         {150, 100},
         {64, 64},
         {{0, 0, 64, 64}, {64, 0, 64, 64}, {128, 0, 64, 64},
          {0, 64, 64, 64}, {64, 64, 64, 64}, {128, 64, 64, 64}}},
        {"exact multiple: no extra column or row", {128, 64}, {64, 64},
         {{0, 0, 64, 64}, {64, 0, 64, 64}}},
        {"fractional bounds", {64.5, 10}, {64, 64}, {{0, 0, 64, 64}, {64, 0, 64, 64}}},
        {"view of no size still gets its first tile", {0, 0}, {64, 64}, {{0, 0, 64, 64}}},
        {"tile of no size: nothing", {100, 100}, {0, 64}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(tiles(c.bounds, c.tile), c.expected) << c.name;
}

TEST(TiledBackdrop, OnlyTilesMeetingTheExposedAreaAreVisited) {
    EXPECT_EQ(tiles({150, 100}, {64, 64}, {70, 70, 10, 10}), (std::vector<Rect>{{64, 64, 64, 64}}));
    EXPECT_EQ(tiles({150, 100}, {64, 64}, {0, 0, 0, 0}), std::vector<Rect>{});
    // A tiny tile over a huge view is bounded by the exposed area, not the view.
    EXPECT_EQ(tiles({16000000, 16000000}, {1, 1}, {5, 5, 2, 1}).size(), 2u);
}

class TiledBackdropPaint : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string path = (dir.path() + "/tile.png").toStdString();

    // A 4 x 2 tile: top row red, bottom row blue, left column green.
    void SetUp() override {
        QImage tile(4, 2, QImage::Format_ARGB32);
        for (int x = 0; x < 4; ++x) {
            tile.setPixelColor(x, 0, x == 0 ? Qt::green : Qt::red);
            tile.setPixelColor(x, 1, x == 0 ? Qt::green : Qt::blue);
        }
        ASSERT_TRUE(tile.save(QString::fromStdString(path)));
    }
    // A view of the given size with the backdrop painted from the file.
    QImage paint(const std::string& file, QSize size = {10, 5}) {
        QImage view(size, QImage::Format_ARGB32_Premultiplied);
        view.fill(Qt::transparent);
        QPainter p(&view);
        paintTiledBackdrop(p, view.size(), file, view.rect());
        return view;
    }
};

TEST_F(TiledBackdropPaint, RowsStartAtTheBottomEdgeUpright) {
    const QImage view = paint(path);
    // Rows from the bottom: tile rows at y-up 0 and 2 fill Qt rows 3-4 and 1-2; the row at
    // y-up 4 shows only its bottom line (blue) in Qt row 0.
    const QColor rows[] = {Qt::blue, Qt::red, Qt::blue, Qt::red, Qt::blue};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(view.pixelColor(x, y), x % 4 == 0 ? QColor(Qt::green) : rows[y])
                << x << "," << y;
}

TEST_F(TiledBackdropPaint, MissingPictureDrawsNothingAndReadPicturesAreKept) {
    const QImage nothing = paint(path + ".missing");
    EXPECT_EQ(nothing.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(nothing.pixelColor(9, 4).alpha(), 0);

    const QString garbage = dir.path() + "/broken.png";
    ASSERT_TRUE(writeBytes(garbage, "\x89PNG\r\n\x1a\nnot really"));
    EXPECT_EQ(paint(garbage.toStdString()).pixelColor(0, 0).alpha(), 0);

    paint(path);
    ASSERT_TRUE(QFile::remove(QString::fromStdString(path)));
    // Decoded once; later paints do not read the file again.
    EXPECT_EQ(paint(path).pixelColor(1, 4), QColor(Qt::blue));
}

// A picture that failed is not decoded again at every repaint, only once its file has changed:
// a file made readable behind the same size and modification time is still not read, while one
// written anew, or one that turns up where none was, is.
TEST_F(TiledBackdropPaint, AFailedPictureIsReadAgainOnlyOnceItsFileChanges) {
    const QByteArray good = fileBytes(QString::fromStdString(path));
    QByteArray damaged = good;
    damaged[12] = 'X'; // the first chunk is no longer the header: refused, same length
    const QString file = dir.path() + "/damaged.png";
    ASSERT_TRUE(writeBytes(file, damaged));
    struct stat before {};
    ASSERT_EQ(::stat(file.toLocal8Bit().constData(), &before), 0);
    EXPECT_EQ(paint(file.toStdString()).pixelColor(1, 4).alpha(), 0);

    ASSERT_TRUE(writeBytes(file, good));
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.toLocal8Bit().constData(), times, 0), 0);
    EXPECT_EQ(paint(file.toStdString()).pixelColor(1, 4).alpha(), 0) << "the failed file was decoded again";

    const timespec later[2] = {before.st_atim, {before.st_mtim.tv_sec + 1, before.st_mtim.tv_nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.toLocal8Bit().constData(), later, 0), 0);
    EXPECT_EQ(paint(file.toStdString()).pixelColor(1, 4), QColor(Qt::blue));

    const QString late = dir.path() + "/late.png";
    EXPECT_EQ(paint(late.toStdString()).pixelColor(1, 4).alpha(), 0);
    ASSERT_TRUE(writeBytes(late, good));
    EXPECT_EQ(paint(late.toStdString()).pixelColor(1, 4), QColor(Qt::blue));
}

TEST_F(TiledBackdropPaint, TileIsReadUprightAndAFifoDrawsNothing) {
    // A 40 x 64 quartered tile stored sideways: upright it is 64 x 40, one tile over the view.
    const std::string phone = (dir.path() + "/phone.jpg").toStdString();
    ASSERT_TRUE(writeBytes(QString::fromStdString(phone), withExifOrientation(jpegBytes(quarteredPicture(40, 64)), 8)));
    const QImage view = paint(phone, {64, 40});
    const auto got = quarterMiddles(64, 40, [&](int x, int y) { return view.pixel(x, y); });
    const auto want = uprightQuarters(8);
    for (int q = 0; q < 4; ++q) EXPECT_TRUE(nearColour(got[q], want[q])) << "quarter " << q;

    // Painting runs on the main thread: a FIFO in a backdrop's place must not be opened.
    Fifos fifos;
    const std::string pipe = fifos.make((dir.path() + "/pipe.png").toStdString());
    QImage painted;
    EXPECT_TRUE(returnsWithin(3000, [&] { painted = paint(pipe); }, [&] { fifos.release(); }));
    EXPECT_EQ(painted.pixelColor(0, 0).alpha(), 0);
}

} // namespace
