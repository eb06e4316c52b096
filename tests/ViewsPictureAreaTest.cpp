// The picture area: placing and fitting the picture view, the document view, the corner piece,
// the spinner, the width of the area, drops, double clicks and the press-and-hold button.
#include "Control/BaseToolControl.h"
#include "Model/SketchImageModel.h"
#include "platform/appkit/Alert.h"
#include "platform/appkit/Frames.h"
#include "platform/appkit/OpenPanel.h"
#include "platform/appkit/Spinner.h"
#include "views/ScrollDocumentView.h"
#include "views/ShowOriginView.h"
#include "views/SketchImageView.h"

#include "TestSupport.h"
#include "support/Widgets.h"

#include <QColor>
#include <QLabel>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A window with a scroll view whose content area is exactly cw x ch (no frame, no scroll bars
// taking room), the document view with the picture view and the spinner, and the corner piece
// beside the scroll view, wired as the interface description wires them.
struct PictureArea {
    QWidget window;
    QScrollArea* scroll = nullptr;
    ScrollDocumentView* doc = nullptr;
    SketchImageView* picture = nullptr;
    Spinner* spinner = nullptr;
    QLabel* corner = nullptr;
    SketchImageModel model;
    BaseToolControl ctrl;

    explicit PictureArea(double cw = 600, double ch = 400, double windowWidth = 1000) {
        window.resize(int(windowWidth), 700);
        scroll = new QScrollArea(&window);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(false);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFrame(scroll, {20, 30, cw, ch});
        doc = new ScrollDocumentView;
        picture = new SketchImageView(doc);
        spinner = new Spinner(doc);
        scroll->setWidget(doc);
        corner = new QLabel(&window);
        corner->resize(15, 15);

        picture->basetCtrl = &ctrl;
        picture->docView = doc;
        picture->setProgress(spinner);
        doc->sketchView = picture;
        doc->basetCtrl = &ctrl;
        doc->scrollImgView = corner;
        ctrl.setSketchModel(&model);
        ctrl.sketchView = picture;
        ctrl.scrollDocView = doc;
        window.show();
        waitUntil([&] { return scroll->viewport()->width() == int(cw); });
    }

    // A photo in the model as a load leaves it, its current picture shown.
    struct Loaded {
        DisplayImageRef origin, current;
    };
    Loaded loadTinyPhoto() {
        const Loaded l{DisplayImage::create({4, 3}, 1.0), DisplayImage::create({4, 3}, 1.0)};
        model.setOriginImage(l.origin);
        model.setOriginImgRef(PixelImage::create(4, 3, PixelLayout::Native));
        model.setCurrentImage(l.current);
        picture->setImageView();
        return l;
    }
};

} // namespace

TEST(ViewsPictureArea, PlacesPictureAndSizesDocumentView) {
    struct Case {
        Size picture;
        Rect placed;
        Rect document;
        bool corner;
    };
    const Case cases[] = {
        {{300, 225}, {150, 88, 300, 225}, {0, 0, 600, 400}, false},
        {{599, 225}, {1, 88, 599, 225}, {0, 0, 600, 400}, false},  // 0.5 goes to 1
        {{600, 225}, {0, 88, 600, 225}, {0, 0, 600, 400}, false},  // as wide: no centring
        {{900, 500}, {0, 0, 900, 500}, {-150, -50, 900, 500}, true},
        {{900, 300}, {0, 50, 900, 300}, {-150, 0, 900, 400}, false}, // one way only: no corner
        {{601, 400}, {0, 0, 601, 400}, {-1, 0, 601, 400}, false},
    };
    PictureArea area;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.width << " x " << c.picture.height);
        area.picture->setFrame({77, 99, c.picture.width, c.picture.height});
        EXPECT_EQ(frame(area.picture), c.placed);
        EXPECT_EQ(area.doc->frame(), c.document);
        EXPECT_EQ(area.doc->size(), QSize(int(c.document.width), int(c.document.height)));
        EXPECT_EQ(area.corner->isVisible(), c.corner);
        // The corner piece stands at the scroll view's lower right, in the window's coordinates.
        EXPECT_EQ(frame(area.corner).origin(), (Point{20 + 600 - 15, 30}));
    }
}

TEST(ViewsPictureArea, DocumentViewStartsScrolledToItsMiddle) {
    PictureArea area;
    area.picture->setFrame({0, 0, 900, 500});
    // The content area's origin sits at (150, 50) of the document view.
    EXPECT_EQ(documentVisibleRect(area.scroll), (Rect{150, 50, 600, 400}));
}

TEST(ViewsPictureArea, DocumentViewWithoutSubviewsTakesTheGivenSize) {
    PictureArea area;
    delete area.picture;
    delete area.spinner;
    area.doc->sketchView = nullptr;
    area.doc->setFrame({0, 0, 500, 300});
    EXPECT_EQ(area.doc->frame(), (Rect{50, 50, 500, 300}));
}

TEST(ViewsPictureArea, FitsTheRatioIntoARectangle) {
    struct Case {
        double ratio;
        Rect placed;
    };
    const Case cases[] = {
        {2.0, {0, 50, 600, 300}},
        {1.0, {100, 0, 400, 400}},
        {1.5, {0, 0, 600, 400}}, // a tie fills the rectangle
    };
    PictureArea area;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        area.model.setImageWHBili(c.ratio);
        area.picture->setNewFrame({5, 5, 600, 400});
        EXPECT_EQ(frame(area.picture), c.placed);
    }
    // A 4:3 ratio in single precision is a little more than 4/3.
    const Size fitted = SketchImageView::fitSizeFromSize({800, 600}, 4.0f / 3.0f);
    EXPECT_EQ(fitted.width, 800);
    EXPECT_LT(fitted.height, 600);
    EXPECT_GT(fitted.height, 599.99);
}

TEST(ViewsPictureArea, PictureWithoutRatioKeepsItsFrame) {
    PictureArea area;
    area.picture->setFrame({0, 0, 300, 225});
    area.model.setImageWHBili(std::nan(""));
    area.picture->setNewFrame({0, 0, 600, 400});
    EXPECT_EQ(frame(area.picture), (Rect{150, 88, 300, 225}));
}

TEST(ViewsPictureArea, SpinnerGoesToTheMiddleOfTheVisibleRectangle) {
    PictureArea area;
    area.picture->setFrame({0, 0, 900, 500});
    area.scroll->horizontalScrollBar()->setValue(100);
    ASSERT_EQ(documentVisibleRect(area.scroll), (Rect{100, 50, 600, 400}));
    area.picture->setProgressFrame();
    EXPECT_EQ(frame(area.spinner).origin(), (Point{384, 234}));

    // Without a scroll view the visible rectangle is empty.
    QWidget loose;
    SketchImageView picture(&loose);
    Spinner spinner(&loose);
    picture.setProgress(&spinner);
    picture.setProgressFrame();
    EXPECT_EQ(frame(&spinner).origin(), (Point{-16, -16}));
}

TEST(ViewsPictureArea, AreaTakesTheWindowWidthLessTheSettingsPanel) {
    PictureArea area(600, 400, 835);
    setFrame(area.scroll, {0, 0, 300, 400});
    area.doc->setScrollDocumentViewFrame();
    EXPECT_EQ(frame(area.scroll), (Rect{0, 0, 600, 400}));
    EXPECT_TRUE(waitUntil([&] { return area.scroll->viewport()->width() == 600; }));
}

TEST(ViewsPictureArea, StartAndStopProgressSwitchTheBusyState) {
    PictureArea area;
    EXPECT_FALSE(area.picture->isBusy());
    area.picture->setStartProgress();
    EXPECT_TRUE(area.picture->isBusy());
    EXPECT_TRUE(area.spinner->isAnimating());
    area.picture->setStopProgress();
    EXPECT_FALSE(area.picture->isBusy());
    EXPECT_FALSE(area.spinner->isAnimating());
}

TEST(ViewsPictureArea, DropRules) {
    const std::vector<std::string> photo{"/photos/Beach.JPG"};
    EXPECT_EQ(droppedPhotoPath(photo), "/photos/Beach.JPG");
    for (const char* name : {"a.jpg", "a.JPEG", "a.Png", "a.tiff", "a.TIF", "a.bmp", "a.gif"})
        EXPECT_EQ(droppedPhotoPath({name}), name);
    for (const char* name : {"a.jpg.txt", "a.jpgx", "jpg", "a.webp", ""})
        EXPECT_EQ(droppedPhotoPath({name}), "") << name;
    EXPECT_EQ(droppedPhotoPath({}), "");
    EXPECT_EQ(droppedPhotoPath({"a.jpg", "b.jpg"}), "");

    struct Case {
        const char* what;
        bool busy;
        unsigned source;
        std::vector<std::string> files; // none: a drag without file names
        bool color;
        unsigned offered;
        bool taken;
    };
    const unsigned all = DragOperationCopy | DragOperationLink | DragOperationGeneric;
    const Case cases[] = {
        {"one photo", false, all, {"/p/Beach.JPG"}, false, DragOperationCopy, true},
        {"one photo, link only", false, DragOperationLink, {"/p/a.png"}, false, DragOperationLink, true},
        {"one photo, nothing allowed", false, DragOperationGeneric, {"/p/a.png"}, false, DragOperationNone, true},
        {"busy", true, all, {"/p/a.jpg"}, false, DragOperationNone, false},
        {"two files", false, all, {"/p/a.jpg", "/p/b.jpg"}, false, DragOperationNone, false},
        {"further ending", false, all, {"/p/a.jpg.zip"}, false, DragOperationNone, false},
        {"colour and photo", false, all, {"/p/a.jpg"}, true, DragOperationGeneric, true},
        {"colour, no generic", false, DragOperationCopy, {}, true, DragOperationCopy, false},
        {"no file names", false, DragOperationLink, {}, false, DragOperationLink, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto data = std::make_unique<QMimeData>();
        if (!c.files.empty()) data = fileDrag(c.files);
        if (c.color) data->setColorData(QColor(Qt::red));
        EXPECT_EQ(offeredDragOperation(c.busy, c.source, data.get()), c.offered);
        SketchImageModel model;
        BaseToolControl ctrl;
        ctrl.setSketchModel(&model);
        model.setImagepath("/before.jpg");
        // A dropped path that holds no photo is told, never shown in a box that would wait.
        const AnsweredAlerts alerts;
        EXPECT_EQ(takeDroppedPhoto(c.busy, data.get(), &ctrl), c.taken);
        // A photo dropped is loaded; these name no file, so the load is told to have failed
        // once the file has been looked at.
        EXPECT_TRUE(waitUntil([&] { return !ctrl.isOpeningPhoto(); }));
        if (c.taken) {
            EXPECT_TRUE(alerts.toldAbout(c.files.front()));
        } else {
            EXPECT_TRUE(alerts.shown.empty());
            EXPECT_EQ(model.imagepath(), "/before.jpg");
        }
    }
}

TEST(ViewsPictureArea, BothViewsTakeADropAndRefuseItWhileBusy) {
    PictureArea area;
    for (QWidget* target : {static_cast<QWidget*>(area.picture), static_cast<QWidget*>(area.doc)}) {
        for (bool busy : {false, true}) {
            SCOPED_TRACE(testing::Message() << target->metaObject()->className() << (busy ? " busy" : ""));
            busy ? area.spinner->start() : area.spinner->stop();
            area.model.setImagepath("");
            const AnsweredAlerts alerts;
            const DropAnswer answer =
                dropOn(target, fileDrag({"/nowhere/Photo.JPG"}).get(), {1, 1}, Qt::CopyAction | Qt::MoveAction);
            EXPECT_EQ(answer.entered, !busy);
            EXPECT_EQ(answer.dropped, !busy);
            EXPECT_TRUE(waitUntil([&] { return !area.ctrl.isOpeningPhoto(); }));
            // Taken, the drop is loaded: nothing is there, which is told.
            EXPECT_EQ(alerts.toldAbout("/nowhere/Photo.JPG"), !busy);
            EXPECT_EQ(area.model.imagepath(), "");
        }
    }
}

TEST(ViewsPictureArea, DoubleClickOpensAPhotoUnlessBusy) {
    PictureArea area;
    // Each panel is cancelled.
    const AnsweredOpenPanels panels;
    for (int clicks : {1, 3}) area.picture->mouseDown(clicks);
    EXPECT_EQ(panels.shown, 0);
    area.picture->mouseDown(2);
    EXPECT_EQ(panels.shown, 1);
    // A double click on the backdrop beside the picture counts the same.
    sendMouse(area.doc, QEvent::MouseButtonDblClick, {2, 2});
    EXPECT_EQ(panels.shown, 2);
    // The cancelled panel leaves the spinner hidden, so the area is not busy.
    EXPECT_FALSE(area.picture->isBusy());
    area.spinner->start();
    area.picture->mouseDown(2);
    area.doc->mouseDown(2);
    EXPECT_EQ(panels.shown, 2);
}

// Only the primary button's double click opens the open panel, on the picture and on the
// backdrop beside it alike.
TEST(ViewsPictureArea, OnlyThePrimaryButtonsDoubleClickOpens) {
    PictureArea area;
    area.picture->setFrame({0, 0, 200, 100});
    const struct {
        Qt::MouseButton button;
        int opens;
    } cases[] = {{Qt::LeftButton, 1}, {Qt::RightButton, 0}, {Qt::MiddleButton, 0}};
    for (QWidget* target : {static_cast<QWidget*>(area.picture), static_cast<QWidget*>(area.doc)})
        for (const auto& c : cases) {
            const AnsweredOpenPanels panels;
            // Inside the picture, or on the backdrop below it.
            QTest::mouseDClick(target, c.button, Qt::NoModifier, target == area.doc ? QPoint(300, 300) : QPoint(50, 50));
            EXPECT_EQ(panels.shown, c.opens) << target->metaObject()->className() << " button " << int(c.button);
        }
}

TEST(ViewsPictureArea, PressAndHoldShowsThePhotoOnlyWhenOneIsLoaded) {
    PictureArea area;
    ShowOriginView button(&area.window);
    button.sketchView = area.picture;
    sendMouse(&button, QEvent::MouseButtonPress, {1, 1});
    EXPECT_EQ(area.picture->image(), nullptr);

    const auto [origin, current] = area.loadTinyPhoto();
    EXPECT_EQ(area.picture->image(), current);
    sendMouse(&button, QEvent::MouseButtonPress, {1, 1});
    EXPECT_EQ(area.picture->image(), origin);
    EXPECT_TRUE(button.isDown());
}

// Only the primary button's press shows the photo: the release that shows the picture again
// comes only for that button, so another button's press would leave the photo up.
TEST(ViewsPictureArea, PressAndHoldAnswersOnlyThePrimaryButton) {
    PictureArea area;
    ShowOriginView button(&area.window);
    button.sketchView = area.picture;
    // As the window wires it: the end of the press shows the current picture again.
    QObject::connect(&button, &QAbstractButton::released, [&] { area.picture->setImageView(); });
    const auto [origin, current] = area.loadTinyPhoto();

    const struct {
        Qt::MouseButton button;
        bool showsPhoto;
    } cases[] = {{Qt::LeftButton, true}, {Qt::RightButton, false}, {Qt::MiddleButton, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.button));
        QTest::mousePress(&button, c.button, Qt::NoModifier, {2, 2});
        EXPECT_EQ(area.picture->image(), c.showsPhoto ? origin : current);
        QTest::mouseRelease(&button, c.button, Qt::NoModifier, {2, 2});
        EXPECT_EQ(area.picture->image(), current);
    }
}
