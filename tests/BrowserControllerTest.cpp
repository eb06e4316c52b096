// The three picture browsers wired as the window wires them: built-in folders of a resource
// folder of the test's own, real views offscreen, real engines with recording controls.
#include "Control/ClassicBgBrowserController.h"
#include "Control/MaskBrowserController.h"
#include "Control/PresetBgBrowserController.h"
#include "views/ClassicBgBrowserView.h"
#include "views/ImageBrowserBackgroundLayer.h"
#include "views/MaskBrowserView.h"
#include "views/PresetBgBrowserView.h"

#include "EngineFakes.h"
#include "support/BrokenPictures.h"
#include "support/Widgets.h"

#include <QFileInfo>
#include <QMimeData>

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

std::string joined(const QString& folder, const char* name) { return (folder + "/" + name).toStdString(); }

// A small picture file; a `.txt` name gives a file that is no picture.
std::string touch(const QString& folder, const char* name) {
    QDir().mkpath(folder);
    const std::string path = joined(folder, name);
    if (QString(name).endsWith(".png"))
        writeSolidPicture(QString::fromStdString(path), Qt::darkCyan, {8, 8});
    else
        writeBytes(QString::fromStdString(path), {});
    return path;
}

template <class Controller>
std::vector<std::string> pathsOf(const Controller& c) {
    std::vector<std::string> paths;
    for (const auto& item : c._images) paths.push_back(item->getPath());
    return paths;
}

// The paths after the first `from` items.
template <class Controller>
std::vector<std::string> pathsAfter(const Controller& c, std::size_t from) {
    std::vector<std::string> all = pathsOf(c);
    return {all.begin() + long(from), all.end()};
}

template <class Controller, class View>
void wire(Controller& controller, View& view) {
    controller._imageBrowser = &view;
    controller.backdrop = &view;
    view.setDataSource(&controller);
    view.setDelegate(&controller);
    view.setDraggingDestination(&controller);
    view.resize(211, 262);
    view.show();
}

void click(ImageBrowserView& view, QPointF pos) { mouseClick(view.viewport(), pos); }

void pressDelete(ImageBrowserView& view) { sendKeyPress(&view, Qt::Key_Delete); }

// The engines, the three browsers and their connections, awake in the window's order.
struct Browsers {
    SketchImageModel model;
    ClassicRig classic{model};
    PresetRig preset{model};
    ClassicBgBrowserView classicView;
    MaskBrowserView maskView;
    PresetBgBrowserView presetView;
    ClassicBgBrowserController classicCtl;
    MaskBrowserController maskCtl;
    PresetBgBrowserController presetCtl;

    Browsers() {
        wire(classicCtl, classicView);
        wire(maskCtl, maskView);
        wire(presetCtl, presetView);
        classicCtl.effectCtl = classicView.effectCtl = &classic.engine;
        maskCtl.presetCtrl = presetCtl.presetCtrl = &preset.engine;
        classic.engine.classicBgBrowserCtl = &classicCtl;
        // The classic engine wakes first and selects the plain colour of a browser that holds
        // nothing yet.
        classic.engine.resetArguments();
        classicCtl.awakeFromNib();
        maskCtl.awakeFromNib();
        presetCtl.awakeFromNib();
    }
    bool settled() const { return classic.idle() && preset.idle(); }
};

class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        bg = res.path() + "/SketchBg.bundle";
        masks = res.path() + "/SketchMask.bundle";
        swatch = touch(bg, "00-colour.png");
        paper = touch(bg, "01-paper.png");
        linen = touch(bg, "02-linen.png");
        grain = touch(masks, "grain.png");
        canvas = touch(masks, "canvas.png");
        setResourcePath(res.path().toStdString());
    }
    void TearDown() override {
        setOpenPanelResponder({});
        setResourcePath("");
    }
    // Wakes the browsers and waits for their built-in folders.
    void start() {
        b = std::make_unique<Browsers>();
        ASSERT_TRUE(waitUntil([&] {
            return b->classicCtl._images.size() == 3 && b->presetCtl._images.size() == 2 && b->maskCtl._images.size() == 2;
        }));
    }
    int panelShown() const { return b->classic.log.count("well.mouseDown"); }
    int panelClosed() const { return b->classic.log.count("colorPanel.orderOut"); }
    // Drops are read on a loader thread: waits until the browser holds `count` items.
    template <class Controller>
    void dropAndWait(Controller& controller, const std::vector<std::string>& paths, std::size_t count) {
        std::unique_ptr<QMimeData> drop(fileDrag(paths));
        ASSERT_TRUE(controller.performDragOperation(drop.get()));
        ASSERT_TRUE(waitUntil([&] { return controller._images.size() == count; }));
    }
    // Picture files in the user's folder.
    std::vector<std::string> pictures(const char* stem, int count) {
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i)
            paths.push_back(touch(user.path(), QString("%1%2.png").arg(stem).arg(i, 3, 10, QChar('0')).toUtf8()));
        return paths;
    }

    AnsweredAlerts alerts;
    QTemporaryDir res, user;
    QString bg, masks;
    std::string swatch, paper, linen, grain, canvas;
    std::unique_ptr<Browsers> b;
};

TEST_F(BrowserTest, StartUpListsTheBuiltInFoldersInNameOrderAndHandsTheFirstItemsOver) {
    start();
    EXPECT_THAT(pathsOf(b->classicCtl), ElementsAre(swatch, paper, linen));
    EXPECT_THAT(pathsOf(b->presetCtl), ElementsAre(paper, linen)) << "the swatch is left out";
    EXPECT_THAT(pathsOf(b->maskCtl), ElementsAre(canvas, grain));

    // The classic browser hands the swatch over, selects nothing and opens no panel.
    const SketchArguments classic = b->classic.arguments();
    EXPECT_EQ(classic.bgImagepath, swatch);
    EXPECT_TRUE(classic.isBackgroundColor);
    EXPECT_TRUE(b->classicView.selectionIndexes().empty());
    EXPECT_EQ(panelShown(), 0);
    EXPECT_FALSE(b->classic.engine.isUpdateSketchImage);

    // The preset browsers select their first items, which hand themselves over.
    EXPECT_EQ(b->maskView.selectionIndexes(), IndexSet({0}));
    EXPECT_EQ(b->presetView.selectionIndexes(), IndexSet({0}));
    EXPECT_EQ(b->preset.engine.arguments().maskImagepath, canvas);
    EXPECT_EQ(b->preset.engine.arguments().bgImagepath, paper);
    EXPECT_FALSE(b->preset.engine.isUpdatePresetImage) << "a first hand-over is no change";

    // Views show the yellow-framed cells over the grey layer.
    EXPECT_NE(dynamic_cast<ImageBrowserBackgroundLayer*>(b->maskView.backgroundLayer()), nullptr);
    EXPECT_EQ(b->maskView.cellSize(), QSizeF(75, 75));
    EXPECT_EQ(b->maskView.intercellSpacing(), QSizeF(10, 10));
    EXPECT_FALSE(b->maskView.allowsMultipleSelection());
    EXPECT_FALSE(b->maskView.allowsEmptySelection());
}

TEST_F(BrowserTest, MissingResourceFoldersGiveEmptyBrowsersThatHandNothingOver) {
    QTemporaryDir empty;
    setResourcePath(empty.path().toStdString());
    Browsers browsers;
    ASSERT_TRUE(detachedThreadsDone());
    EXPECT_TRUE(browsers.classicCtl._images.empty());
    EXPECT_TRUE(browsers.maskCtl._images.empty());
    EXPECT_TRUE(browsers.presetCtl._images.empty());
    EXPECT_EQ(browsers.classic.arguments().bgImagepath, "");
    EXPECT_EQ(browsers.preset.engine.arguments().maskImagepath, "");
    EXPECT_EQ(browsers.classic.log.count("well.mouseDown"), 0);
}

// Cell 0 is the plain colour, cells 1 to 200 pictures; a later cell chooses nothing.
TEST_F(BrowserTest, ClassicCellsZeroIsThePlainColourOneToTwoHundredPictures) {
    start();
    dropAndWait(b->classicCtl, pictures("p", 210), 213);

    struct Case {
        std::size_t cell;
        bool colour;
        bool handled;
    };
    for (Case c : {Case{0, true, true}, Case{1, false, true}, Case{200, false, true}, Case{201, false, false},
                   Case{0, true, true}, Case{212, false, false}}) {
        SCOPED_TRACE(c.cell);
        const int shown = panelShown(), closed = panelClosed();
        const SketchArguments before = b->classic.arguments();
        b->classicView.setSelectionIndexes({c.cell}, false);
        const SketchArguments args = b->classic.arguments();
        if (!c.handled) {
            EXPECT_EQ(args.bgImagepath, before.bgImagepath);
            EXPECT_EQ(args.isBackgroundColor, before.isBackgroundColor);
            EXPECT_EQ(panelShown() - shown, 0);
            EXPECT_EQ(panelClosed() - closed, 0);
            continue;
        }
        EXPECT_EQ(args.isBackgroundColor, c.colour);
        EXPECT_EQ(panelShown() - shown, c.colour ? 1 : 0);
        EXPECT_EQ(panelClosed() - closed, c.colour ? 0 : 1);
        if (!c.colour) {
            EXPECT_EQ(args.bgImagepath, b->classicCtl._images[c.cell]->getPath());
        }
    }
}

TEST_F(BrowserTest, ClickInTheClassicBrowserWhileThePlainColourIsChosenShowsThePanelAgain) {
    start();
    b->classicView.setSelectionIndexes({0}, false);
    ASSERT_EQ(panelShown(), 1);

    click(b->classicView, b->classicView.bounds().bottomRight() - QPointF(4, 4));  // empty space
    EXPECT_EQ(panelShown(), 2);
    EXPECT_EQ(b->classicView.selectionIndexes(), IndexSet({0}));

    const std::size_t before = b->classic.log.events.size();
    click(b->classicView, b->classicView.itemFrameAtIndex(2).center());
    EXPECT_THAT(std::vector(b->classic.log.events.begin() + long(before), b->classic.log.events.end()),
                ElementsAre("well.mouseDown", "colorPanel.orderOut"));
    EXPECT_EQ(b->classic.arguments().bgImagepath, linen);
    EXPECT_FALSE(b->classic.arguments().isBackgroundColor);

    // With a picture chosen, clicks show no panel.
    click(b->classicView, b->classicView.itemFrameAtIndex(1).center());
    EXPECT_EQ(panelShown(), 3);
    EXPECT_EQ(b->classic.arguments().bgImagepath, paper);
}

TEST_F(BrowserTest, AdditionsReturnThePresetBrowsersToTheFirstItemAndMarkChangesWithoutAPhoto) {
    start();
    b->maskView.setSelectionIndexes({1}, false);
    b->presetView.setSelectionIndexes({1}, false);
    ASSERT_EQ(b->preset.engine.arguments().maskImagepath, grain);
    b->preset.engine.isUpdatePresetImage = false;

    const std::string extra = touch(user.path(), "extra.png");
    setOpenPanelResponder([&](const OpenPanelSettings&) { return std::vector<std::string>{extra}; });
    b->maskCtl.addImageButtonClicked();
    ASSERT_TRUE(waitUntil([&] { return b->maskCtl._images.size() == 3; }));
    EXPECT_EQ(b->maskView.selectionIndexes(), IndexSet({0}));
    EXPECT_EQ(b->preset.engine.arguments().maskImagepath, canvas);
    EXPECT_TRUE(b->preset.engine.isUpdatePresetImage);

    b->preset.engine.isUpdatePresetImage = false;
    dropAndWait(b->presetCtl, {extra}, 3);
    EXPECT_EQ(b->presetView.selectionIndexes(), IndexSet({0}));
    EXPECT_EQ(b->preset.engine.arguments().bgImagepath, paper);
    EXPECT_TRUE(b->preset.engine.isUpdatePresetImage);
}

// The classic browser keeps its choice; the engine is told that choice again, which counts as a
// change, and keeps drawing what the selected cell shows.
TEST_F(BrowserTest, AdditionsToTheClassicBrowserKeepTheChosenPictureAndMarkChanges) {
    start();
    b->classicView.setSelectionIndexes({2}, false);
    b->classic.engine.isUpdateSketchImage = false;

    const std::string extra = touch(user.path(), "extra.png");
    dropAndWait(b->classicCtl, {extra}, 4);
    EXPECT_EQ(b->classicView.selectionIndexes(), IndexSet({2}));
    EXPECT_EQ(b->classic.arguments().bgImagepath, linen);
    EXPECT_FALSE(b->classic.arguments().isBackgroundColor);
    EXPECT_TRUE(b->classic.engine.isUpdateSketchImage);

    // With the plain colour chosen the first item goes over, as at start-up.
    b->classicView.setSelectionIndexes({0}, false);
    b->classic.engine.isUpdateSketchImage = false;
    dropAndWait(b->classicCtl, {extra}, 5);
    EXPECT_EQ(b->classic.arguments().bgImagepath, swatch);
    EXPECT_TRUE(b->classic.arguments().isBackgroundColor);
    EXPECT_TRUE(b->classic.engine.isUpdateSketchImage);
}

// With no picture cell selected an addition hands the first item over only while the plain
// colour is in use: while the background is still a picture, the swatch would become the
// picture the next render draws.
TEST_F(BrowserTest, AdditionsWithNoPictureCellSelectedLeaveAPictureBackgroundAlone) {
    struct Case {
        const char* name;
        std::function<void()> before; // leaves no picture cell selected
        std::function<std::string()> path; // the engine's background picture after the addition
        bool colour;                  // the plain colour in use
        bool marked;                  // the addition counts as a change
    };
    const std::vector<std::string> many = pictures("m", 210);
    const std::string extra = touch(user.path(), "extra.png");
    const std::vector<Case> cases = {
        {"the chosen picture deleted",
         [&] {
             b->classicView.setSelectionIndexes({1}, false);
             pressDelete(b->classicView);
         },
         [&] { return paper; }, false, false},
        {"a picture chosen, then a cell past 200",
         [&] {
             dropAndWait(b->classicCtl, many, 213);
             b->classicView.setSelectionIndexes({2}, false);
             b->classicView.setSelectionIndexes({205}, false);
         },
         [&] { return linen; }, false, false},
        {"the plain colour's cell deleted",
         [&] {
             b->classicView.setSelectionIndexes({0}, false);
             pressDelete(b->classicView);
         },
         [&] { return paper; }, true, true},
        {"the chosen picture deleted, then a colour from the well",
         [&] {
             b->classicView.setSelectionIndexes({1}, false);
             pressDelete(b->classicView);
             b->classic.bgwell.value = Color::rgba(0.9, 0.8, 0.1);
             b->classic.engine.setBackground(&b->classic.bgwell);
         },
         [&] { return swatch; }, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        c.before();
        ASSERT_FALSE(b->classicView.selectionIndexes().firstIndex() >= 1 &&
                     b->classicView.selectionIndexes().firstIndex() <= ClassicBgBrowserController::kLastBackgroundCell);
        b->classic.engine.isUpdateSketchImage = false;

        dropAndWait(b->classicCtl, {extra}, b->classicCtl._images.size() + 1);
        const SketchArguments args = b->classic.arguments();
        EXPECT_EQ(args.bgImagepath, c.path());
        EXPECT_EQ(args.isBackgroundColor, c.colour);
        EXPECT_EQ(b->classic.engine.isUpdateSketchImage, c.marked);
    }
}

// A chosen folder gives its pictures, one level deep, in name order; what the reader refuses
// there (a note, a subfolder) is left out and named. Every browser takes a chosen folder whole:
// only the built-in folder's first entry is the swatch.
TEST_F(BrowserTest, AddActionListsChosenFoldersOneLevelDeep) {
    start();
    const QString picks = user.path() + "/picks";
    const std::string a = touch(picks, "a.png"), notes = touch(picks, "b-notes.txt"), hidden = touch(picks, ".c.png");
    const std::string sub = joined(picks, "d-sub");
    touch(QString::fromStdString(sub), "inner.png");
    const std::string lone = touch(user.path() + "/one", "x.png");
    const std::string loose = touch(user.path(), "loose.png");
    // Sorted by name: .c.png, a.png, (b-notes.txt, d-sub).
    const std::vector<std::string> wholeFolder{hidden, a};

    OpenPanelSettings asked;
    setOpenPanelResponder([&](const OpenPanelSettings& s) {
        asked = s;
        return std::vector<std::string>{picks.toStdString(), (user.path() + "/one").toStdString(), loose};
    });
    b->classicCtl.addImageButtonClicked();
    b->maskCtl.addImageButtonClicked();
    b->presetCtl.addImageButtonClicked();
    EXPECT_TRUE(asked.canChooseFiles && asked.canChooseDirectories && asked.allowsMultipleSelection);
    EXPECT_TRUE(asked.fileTypes.empty());
    ASSERT_TRUE(waitUntil([&] {
        return b->classicCtl._images.size() == 7 && b->maskCtl._images.size() == 6 && b->presetCtl._images.size() == 6 &&
               alerts.shown.size() == 3;
    }));

    std::vector<std::string> whole = wholeFolder;
    whole.insert(whole.end(), {lone, loose});
    EXPECT_THAT(pathsAfter(b->classicCtl, 3), ElementsAreArray(whole));
    EXPECT_THAT(pathsAfter(b->maskCtl, 2), ElementsAreArray(whole));
    EXPECT_THAT(pathsAfter(b->presetCtl, 2), ElementsAreArray(whole)) << "a chosen folder loses nothing";
    for (const Alert& alert : alerts.shown) {
        EXPECT_EQ(alert.messageText, "2 files could not be added.");
        EXPECT_EQ(alert.informativeText, readersReason(notes) + "\n\n" + readersReason(sub));
    }

    // A cancelled panel adds nothing and hands nothing over.
    setOpenPanelResponder([](const OpenPanelSettings&) { return std::vector<std::string>{}; });
    b->maskView.setSelectionIndexes({3}, false);
    b->maskCtl.addImageButtonClicked();
    ASSERT_TRUE(detachedThreadsDone());
    EXPECT_EQ(b->maskCtl._images.size(), 6u);
    EXPECT_EQ(b->maskView.selectionIndexes(), IndexSet({3}));
}

TEST_F(BrowserTest, DropsAddEachPictureAsOneItem) {
    start();
    const QString folder = user.path() + "/dropped";
    touch(folder, "inside.png");
    const std::string picture = touch(user.path(), "pic.png");
    b->maskView.setSelectionIndexes({1}, false);

    // A drop without file names is done and changes nothing: no update runs.
    QMimeData text;
    text.setText("not a file");
    EXPECT_TRUE(b->maskCtl.performDragOperation(&text));
    EXPECT_EQ(b->maskCtl._images.size(), 2u);
    EXPECT_EQ(b->maskView.selectionIndexes(), IndexSet({1}));

    // Anything dragged over is offered a copy.
    EXPECT_EQ(b->maskCtl.draggingEntered(&text), Qt::CopyAction);
    EXPECT_EQ(b->maskCtl.draggingUpdated(&text), Qt::CopyAction);

    // Through the view, as a drop arrives: the same path twice gives two items of one
    // identifier; a folder is not listed, and being no picture it is left out and named.
    std::unique_ptr<QMimeData> drop(fileDrag({folder.toStdString(), picture, picture}));
    const DropAnswer answer = dropOn(b->maskView.viewport(), drop.get(), {20, 20});
    EXPECT_TRUE(answer.entered);
    EXPECT_TRUE(answer.dropped);
    ASSERT_TRUE(waitUntil([&] { return b->maskCtl._images.size() == 4 && !alerts.shown.empty(); }));
    EXPECT_THAT(pathsOf(b->maskCtl), ElementsAre(canvas, grain, picture, picture));
    EXPECT_EQ(b->maskCtl._images[2]->imageUID(), b->maskCtl._images[3]->imageUID());
    EXPECT_EQ(b->maskView.numberOfItems(), 4u);
    EXPECT_TRUE(alerts.toldAbout(readersReason(folder.toStdString())));

    // The preset-background browser leaves nothing of a drop out.
    dropAndWait(b->presetCtl, {picture}, 3);
    EXPECT_EQ(pathsOf(b->presetCtl).back(), picture);
    EXPECT_EQ(alerts.shown.size(), 1u);
}

// What the user adds that the reader gives no picture for is not added, and one alert names it
// with the reader's reason; pictures added with it are added.
TEST_F(BrowserTest, AddedFilesTheReaderRefusesAreLeftOutAndNamed) {
    start();
    Fifos fifos;
    const std::string picture = touch(user.path(), "fine.png");
    std::size_t maskItems = b->maskCtl._images.size(), presetItems = b->presetCtl._images.size();
    for (const BrokenPicture& kind : brokenPictures()) {
        SCOPED_TRACE(kind.what);
        for (bool dropped : {false, true}) {
            // A folder chosen in the panel is listed (see above); a dropped one is not.
            if (!dropped && std::string(kind.what) == "folder") continue;
            const std::string bad =
                joined(user.path(), QString("%1-%2.png").arg(kind.what).arg(dropped ? "dropped" : "chosen").toUtf8());
            kind.make(bad, fifos);
            alerts.shown.clear();
            if (dropped) {
                dropAndWait(b->presetCtl, {bad, picture}, ++presetItems);
                EXPECT_EQ(pathsOf(b->presetCtl).back(), picture);
            } else {
                setOpenPanelResponder([&](const OpenPanelSettings&) { return std::vector<std::string>{picture, bad}; });
                b->maskCtl.addImageButtonClicked();
                ASSERT_TRUE(waitUntil([&] { return b->maskCtl._images.size() == maskItems + 1; }));
                ++maskItems;
                EXPECT_EQ(pathsOf(b->maskCtl).back(), picture);
            }
            ASSERT_TRUE(waitUntil([&] { return !alerts.shown.empty(); }));
            ASSERT_EQ(alerts.shown.size(), 1u);
            EXPECT_EQ(alerts.shown[0].messageText, "The picture could not be added.");
            EXPECT_EQ(alerts.shown[0].informativeText, readersReason(bad));
        }
    }
    ASSERT_TRUE(detachedThreadsDone());
}

TEST_F(BrowserTest, DeleteRemovesAnItemForTheRunOnly) {
    start();
    b->classicView.setSelectionIndexes({1}, false);
    ASSERT_EQ(b->classic.arguments().bgImagepath, paper);
    pressDelete(b->classicView);
    EXPECT_THAT(pathsOf(b->classicCtl), ElementsAre(swatch, linen));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(paper)));
    EXPECT_EQ(b->classic.arguments().bgImagepath, paper) << "the engine keeps its picture";

    // With the swatch gone, the next item stands for the plain colour.
    b->classicView.setSelectionIndexes({0}, false);
    pressDelete(b->classicView);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(swatch)));
    const int shown = panelShown();
    b->classicView.setSelectionIndexes({0}, false);
    EXPECT_EQ(panelShown(), shown + 1);
    EXPECT_THAT(pathsOf(b->classicCtl), ElementsAre(linen));

    b->maskView.setSelectionIndexes({0}, false);
    pressDelete(b->maskView);
    EXPECT_THAT(pathsOf(b->maskCtl), ElementsAre(grain));
    EXPECT_EQ(b->preset.engine.arguments().maskImagepath, canvas);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(canvas)));

    // A fresh start lists the folder whole again.
    b.reset();
    start();
    EXPECT_THAT(pathsOf(b->classicCtl), ElementsAre(swatch, paper, linen));
}

TEST_F(BrowserTest, ItemsCannotBeMovedOrDraggedOut) {
    start();
    EXPECT_FALSE(b->maskCtl.imageBrowserMoveItemsAtIndexes(&b->maskView, {0}, 1));
    const QPointF from = b->classicView.itemFrameAtIndex(1).center(), to = b->classicView.itemFrameAtIndex(2).center();
    sendMouse(b->classicView.viewport(), QEvent::MouseButtonPress, from);
    sendMouse(b->classicView.viewport(), QEvent::MouseMove, to);
    sendMouse(b->classicView.viewport(), QEvent::MouseButtonRelease, to);
    EXPECT_THAT(pathsOf(b->classicCtl), ElementsAre(swatch, paper, linen));
}

// Several listings and drops at once on one controller: everything staged shows once, each
// listing's entries in their order and the drops in theirs.
TEST_F(BrowserTest, LoadersAndDropsRacingLoseAndRepeatNothing) {
    start();
    constexpr int kFolders = 4, kPerFolder = 150, kDrops = 20;
    std::vector<std::vector<std::string>> listed(kFolders);
    std::vector<std::string> folders;
    for (int f = 0; f < kFolders; ++f) {
        const QString folder = user.path() + QString("/f%1").arg(f);
        for (int i = 0; i < kPerFolder; ++i)
            listed[f].push_back(touch(folder, QString("e%1.png").arg(i, 3, 10, QChar('0')).toUtf8()));
        folders.push_back(folder.toStdString());
    }
    std::vector<std::string> dropped = pictures("drop", kDrops);
    for (int f = 0; f < kFolders; ++f) b->maskCtl.addImagesWithPaths({folders[f]});
    for (int d = 0; d < kDrops; ++d) {
        std::unique_ptr<QMimeData> drop(fileDrag({dropped[d]}));
        b->maskCtl.performDragOperation(drop.get());
        QCoreApplication::processEvents();
    }
    const std::size_t total = 2 + kFolders * kPerFolder + kDrops;
    ASSERT_TRUE(waitUntil([&] { return b->maskCtl._images.size() >= total; }));
    ASSERT_TRUE(detachedThreadsDone());
    const std::vector<std::string> shown = pathsOf(b->maskCtl);
    ASSERT_EQ(shown.size(), total);

    auto subsequence = [&](const std::vector<std::string>& wanted) {
        std::vector<std::string> got;
        for (const auto& p : shown)
            if (std::find(wanted.begin(), wanted.end(), p) != wanted.end()) got.push_back(p);
        return got;
    };
    for (int f = 0; f < kFolders; ++f) EXPECT_EQ(subsequence(listed[f]), listed[f]) << "folder " << f;
    // Each drop is read on a loader thread of its own, so drops, like listings, may arrive in
    // any order among themselves.
    std::vector<std::string> droppedShown = subsequence(dropped);
    std::sort(droppedShown.begin(), droppedShown.end());
    EXPECT_EQ(droppedShown, dropped);
    EXPECT_EQ(b->maskView.numberOfItems(), total);
}

TEST_F(BrowserTest, ControllerGoneBeforeItsListingEnds) {
    for (int i = 0; i < 400; ++i) touch(user.path(), QString("x%1.txt").arg(i).toUtf8());
    {
        MaskBrowserView view;
        MaskBrowserController controller;
        wire(controller, view);
        controller.addImagesWithPaths({user.path().toStdString()});
    }
    ASSERT_TRUE(detachedThreadsDone());  // the listing's update arrived for nobody
    EXPECT_TRUE(alerts.shown.empty()) << "files left out of a browser that is gone were named";
}

// Staging one item by hand: it shows at the next update, after the listed ones.
TEST_F(BrowserTest, AStagedItemShowsAtTheNextUpdate) {
    start();
    b->maskCtl.addAnImageWithPath(canvas);
    EXPECT_EQ(b->maskCtl._images.size(), 2u) << "staged, not shown yet";
    b->maskCtl.updateDatasource();
    ASSERT_EQ(b->maskCtl._images.size(), 3u);
    EXPECT_EQ(b->maskCtl._images.back()->getPath(), canvas);
}

// With a photo loaded, each choice renders with what was chosen.
TEST_F(BrowserTest, ChoicesRenderTheEffectsWithTheChosenPictures) {
    writeSolidPicture(QString::fromStdString(joined(bg, "03-red.png")), Qt::red, {20, 20});
    b = std::make_unique<Browsers>();
    ASSERT_TRUE(waitUntil([&] { return b->classicCtl._images.size() == 4 && b->presetCtl._images.size() == 3; }));
    QTemporaryDir photos;
    b->classic.load(writePhoto(photos, "photo.png", 48, 36));
    ASSERT_TRUE(waitUntil([&] { return b->settled(); }));

    // A picture background.
    b->classicView.setSelectionIndexes({3}, false);
    ASSERT_TRUE(waitUntil([&] { return b->settled(); }));
    SketchArguments args = b->classic.arguments();
    ASSERT_FALSE(args.isBackgroundColor);
    ASSERT_EQ(args.bgImagepath, joined(bg, "03-red.png"));
    EXPECT_TRUE(samePixels(b->classic.engine.cachedImages().classicimg, b->classic.freshRender(args)));
    EXPECT_TRUE(samePixels(b->model.currentImgRef(), b->classic.engine.cachedImages().classicimg));
    SketchArguments plain = args;
    plain.isBackgroundColor = true;
    EXPECT_FALSE(samePixels(b->classic.engine.cachedImages().classicimg, b->classic.freshRender(plain)));

    // The swatch: the colour panel, then a colour picked in it.
    b->classicView.setSelectionIndexes({0}, false);
    EXPECT_EQ(panelShown(), 1);
    ASSERT_TRUE(waitUntil([&] { return b->settled(); }));
    b->classic.bgwell.value = Color::rgba(0.2, 0.4, 0.9);
    b->classic.engine.setBackground(&b->classic.bgwell);
    ASSERT_TRUE(waitUntil([&] { return b->settled(); }));
    args = b->classic.arguments();
    EXPECT_TRUE(args.isBackgroundColor);
    EXPECT_TRUE(samePixels(b->classic.engine.cachedImages().classicimg, b->classic.freshRender(args)));
    EXPECT_FALSE(samePixels(b->classic.engine.cachedImages().classicimg, b->classic.freshRender(plain)));

    // A texture and a preset background.
    b->preset.panel.classic = false;
    b->maskView.setSelectionIndexes({1}, false);
    b->presetView.setSelectionIndexes({2}, false);
    ASSERT_TRUE(waitUntil([&] { return b->settled(); }));
    const PresetArguments preset = b->preset.engine.arguments();
    EXPECT_EQ(preset.maskImagepath, grain);
    EXPECT_EQ(preset.bgImagepath, joined(bg, "03-red.png"));
    EXPECT_TRUE(samePixels(b->preset.engine.pictures().presetImgRef, b->preset.freshRender(preset)));
    PresetArguments other = preset;
    other.bgImagepath = paper;
    EXPECT_FALSE(samePixels(b->preset.engine.pictures().presetImgRef, b->preset.freshRender(other)));
}

}  // namespace
