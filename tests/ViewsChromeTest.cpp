// Window chrome: the tool strip, the settings panel and its mode switch, the busy-state
// operations, the tiled backdrops, the scroller's slot, the background colour well, the store
// page, the float slider and the autoresizing of the window's parts.
#include "Control/MenuController.h"
#include "Control/UntitledAppDelegate.h"
#include "platform/appkit/Autoresizing.h"
#include "platform/appkit/FloatSlider.h"
#include "platform/appkit/Frames.h"
#include "platform/appkit/Workspace.h"
#include "platform/foundation/Resources.h"
#include "views/BackgroundColorWell.h"
#include "views/BaseToolView.h"
#include "views/BrowserEffectsScroller.h"
#include "views/BrowserSettingView.h"
#include "views/ClassicView.h"
#include "views/PresetView.h"

#include "TestSupport.h"
#include "support/Widgets.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A settings panel with its buttons, labels and containers, as the description makes it.
struct Panel {
    QWidget window;
    BrowserSettingView* panel = nullptr;
    QPushButton classicBtn, presetBtn;
    QLabel classicField, presetField;
    ClassicView* classicView = nullptr;
    PresetView* presetView = nullptr;

    Panel() {
        window.resize(1200, 600);
        panel = new BrowserSettingView(&window);
        setFrame(panel, {965, 0, 300, 600});
        classicView = new ClassicView(&window);
        presetView = new PresetView(&window);
        setFrame(classicView, {10, 20, 235, 500});
        setFrame(presetView, {30, 40, 235, 500});
        panel->classicView = classicView;
        panel->presetView = presetView;
        panel->classicBtn = &classicBtn;
        panel->presetBtn = &presetBtn;
        panel->classicField = &classicField;
        panel->presetField = &presetField;
    }
};

QImage resourceImage(const char* name) {
    return QImage(QString::fromStdString(resourcePath() + "/" + name + ".png")).convertToFormat(QImage::Format_ARGB32);
}

QImage iconImage(const QAbstractButton& b) {
    return b.icon().pixmap(100, 60).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST(ViewsChrome, ToolStripIsMadeAtItsOwnFrameAndTakesTheWindowWidth) {
    QWidget window;
    window.resize(1200, 700);
    BaseToolView strip(&window);
    EXPECT_EQ(frame(&strip), (Rect{0, 0, 1035, 80}));
    setFrame(&strip, {10, 10, 500, 40});
    strip.setBaseToolViewFrame();
    EXPECT_EQ(frame(&strip), (Rect{10, 10, 965, 40}));

    Panel p;
    p.panel->setBrowserViewFrame();
    EXPECT_EQ(frame(p.panel), (Rect{965, 0, 235, 600}));
}

TEST(ViewsChrome, PanelWakesWithItsContainersAtItsLowerLeftAndHidden) {
    Panel p;
    p.panel->awakeFromNib();
    EXPECT_EQ(p.classicView->parentWidget(), p.panel);
    EXPECT_EQ(p.presetView->parentWidget(), p.panel);
    EXPECT_EQ(frame(p.classicView), (Rect{0, 0, 235, 500}));
    EXPECT_EQ(frame(p.presetView), (Rect{0, 0, 235, 500}));
    EXPECT_TRUE(p.panel->isHidden());
    EXPECT_FALSE(p.panel->isClassicModel());
}

TEST(ViewsChrome, ModeSwitchShowsOneModeAndMarksItsButton) {
    Panel p;
    p.panel->awakeFromNib();
    const QImage classicA = resourceImage("classic-a"), classic = resourceImage("classic");
    const QImage presetA = resourceImage("preset-a"), preset = resourceImage("preset");
    ASSERT_FALSE(classicA.isNull());
    ASSERT_NE(classicA, classic);

    struct Step {
        void (BrowserSettingView::*op)();
        bool classicShown;
    };
    // Twice each way: a repeated switch leaves the same state.
    for (const Step s : {Step{&BrowserSettingView::setClassicModel, true}, Step{&BrowserSettingView::setClassicModel, true},
                         Step{&BrowserSettingView::setPresetModel, false}, Step{&BrowserSettingView::setPresetModel, false},
                         Step{&BrowserSettingView::setClassicModel, true}}) {
        p.classicBtn.setEnabled(false);
        (p.panel->*s.op)();
        EXPECT_EQ(p.panel->isClassicModel(), s.classicShown);
        EXPECT_EQ(p.classicView->isHidden(), !s.classicShown);
        EXPECT_EQ(p.presetView->isHidden(), s.classicShown);
        EXPECT_EQ(p.classicField.isHidden(), !s.classicShown);
        EXPECT_EQ(p.presetField.isHidden(), s.classicShown);
        EXPECT_EQ(iconImage(p.classicBtn), s.classicShown ? classicA : classic);
        EXPECT_EQ(iconImage(p.presetBtn), s.classicShown ? preset : presetA);
        // Nothing else changes: enabling and frames stay.
        EXPECT_FALSE(p.classicBtn.isEnabled());
        EXPECT_EQ(frame(p.classicView), (Rect{0, 0, 235, 500}));
    }
}

TEST(ViewsChrome, ModeButtonWithoutItsPictureHasNone) {
    QTemporaryDir empty;
    setResourcePath(empty.path().toStdString());
    Panel p;
    p.panel->setClassicModel();
    setResourcePath("");
    EXPECT_TRUE(p.classicBtn.icon().isNull());
    EXPECT_TRUE(p.panel->isClassicModel());
}

TEST(ViewsChrome, BusyStateOperationsKeepNoCount) {
    QWidget window;
    BaseToolView strip(&window);
    std::vector<std::unique_ptr<QPushButton>> tools;
    for (int i = 0; i < 8; ++i) tools.push_back(std::make_unique<QPushButton>());
    QAbstractButton** outlets[] = {&strip.load, &strip.zoomin, &strip.zoomout, &strip.fittoscreen,
                                   &strip.actualsize, &strip.rotation, &strip.showOrigin, &strip.save};
    for (int i = 0; i < 8; ++i) *outlets[i] = tools[i].get();
    Panel p;
    MenuController menu;
    std::vector<std::unique_ptr<QAction>> items;
    for (int i = 0; i < 6; ++i) items.push_back(std::make_unique<QAction>());
    QAction** itemOutlets[] = {&menu.loadItem, &menu.saveItem, &menu.zoominItem, &menu.zoomoutItem,
                               &menu.fittoscreenItem, &menu.rotateItem};
    for (int i = 0; i < 6; ++i) *itemOutlets[i] = items[i].get();

    auto all = [&](bool enabled) {
        bool ok = p.classicBtn.isEnabled() == enabled && p.presetBtn.isEnabled() == enabled;
        for (auto& b : tools) ok = ok && b->isEnabled() == enabled;
        for (auto& a : items) ok = ok && a->isEnabled() == enabled;
        return ok;
    };
    for (int n : {1, 3}) {
        for (int i = 0; i < n; ++i) {
            strip.setButtonsUnable();
            p.panel->setButtonsUnable();
            menu.setItemUnabled();
        }
        EXPECT_TRUE(all(false)) << n;
        strip.setButtonsEnable();
        p.panel->setButtonsEnable();
        menu.setItemEnabled();
        EXPECT_TRUE(all(true)) << n;
    }
    // Unwired outlets do nothing.
    BaseToolView bare;
    bare.setButtonsUnable();
    MenuController none;
    none.setItemUnabled();
}

TEST(ViewsChrome, PanelHidesAndShowsItsModeButtons) {
    Panel p;
    p.panel->setButtonsHidder();
    EXPECT_TRUE(p.classicBtn.isHidden() && p.presetBtn.isHidden());
    p.panel->setButtonsShower();
    EXPECT_FALSE(p.classicBtn.isHidden() || p.presetBtn.isHidden());
}

TEST(ViewsChrome, BackdropsTileFromTheLowerLeft) {
    // A 64 x 64 tile, red in its lower-left pixel and blue elsewhere.
    QTemporaryDir dir;
    QImage tile(64, 64, QImage::Format_ARGB32);
    tile.fill(Qt::blue);
    tile.setPixel(0, 63, qRgb(255, 0, 0));
    for (const char* name : {"buttonbg.png", "rightbg.png"}) ASSERT_TRUE(tile.save(dir.filePath(name)));
    setResourcePath(dir.path().toStdString());

    BaseToolView strip;
    BrowserSettingView panel;
    for (QWidget* view : {static_cast<QWidget*>(&strip), static_cast<QWidget*>(&panel)}) {
        view->resize(150, 100);
        const QImage shot = view->grab().toImage();
        int red = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) red += qRed(shot.pixel(x, y)) == 255;
        EXPECT_EQ(red, 6) << "tiles at x = 0, 64, 128 in the rows y = 0 and 64";
        for (auto [x, y] : {std::pair{0, 0}, {64, 0}, {128, 0}, {0, 64}, {64, 64}, {128, 64}})
            EXPECT_EQ(shot.pixel(x, 99 - y), qRgb(255, 0, 0)) << x << ", " << y;
    }

    // A missing backdrop draws nothing.
    QTemporaryDir empty;
    setResourcePath(empty.path().toStdString());
    QImage canvas(150, 100, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    BaseToolView bare;
    bare.resize(150, 100);
    bare.render(&canvas, QPoint(), QRegion(), QWidget::DrawChildren);
    setResourcePath("");
    EXPECT_EQ(canvas.pixel(10, 10), qRgba(0, 0, 0, 0));
}

TEST(ViewsChrome, ScrollerSlotIsTranslucentGrey) {
    QImage canvas(40, 20, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    BrowserEffectsScroller scroller(Qt::Horizontal);
    {
        QPainter p(&canvas);
        scroller.drawKnobSlotInRect(p, QRectF(0, 0, 40, 20), true);
    }
    const QColor c = canvas.pixelColor(20, 10);
    EXPECT_NEAR(c.alphaF(), 0.6, 0.01);
    EXPECT_NEAR(c.redF(), 0.349, 0.01);
    EXPECT_EQ(c.red(), c.blue());
    EXPECT_EQ(scroller.sizeHint().height(), BrowserEffectsScroller::kExtent);
}

TEST(ViewsChrome, BackgroundWellBecomesTheOnlyActiveWell) {
    ColorWell pen;
    BackgroundColorWell background;
    background.setColor(Color::rgba(0.2, 0.4, 0.6, 1));
    pen.activate();
    ASSERT_TRUE(pen.isActive());
    background.mouseDown();
    EXPECT_TRUE(background.isActive());
    EXPECT_FALSE(pen.isActive());
    EXPECT_EQ(ColorPanel::shared().color(), background.color());
    EXPECT_TRUE(ColorPanel::shared().isVisible());
    // A click on the active well keeps it active.
    mouseClick(&background, {2, 2});
    EXPECT_TRUE(background.isActive());
    ColorPanel::shared().orderOut();
    background.deactivate();
}

// Only the primary button takes a colour well: another button neither takes the panel from the
// active well nor brings the panel up.
TEST(ViewsChrome, ColorWellsAnswerOnlyThePrimaryButton) {
    const struct {
        Qt::MouseButton button;
        bool activates;
    } cases[] = {{Qt::LeftButton, true}, {Qt::RightButton, false}, {Qt::MiddleButton, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.button));
        ColorWell other;
        BackgroundColorWell background;
        ColorWell pen;
        for (ColorWell* well : {static_cast<ColorWell*>(&background), &pen}) {
            ColorPanel::shared().orderOut();
            other.activate();
            ColorPanel::shared().orderOut();
            QTest::mouseClick(well, c.button, Qt::NoModifier, {2, 2});
            EXPECT_EQ(well->isActive(), c.activates) << (well == &pen ? "pen well" : "background well");
            EXPECT_EQ(other.isActive(), !c.activates);
            EXPECT_EQ(ColorPanel::shared().isVisible(), c.activates);
        }
        ColorPanel::shared().orderOut();
    }
}

TEST(ViewsChrome, StorePageOpensInTheBrowser) {
    const OpenedURLs urls;
    UntitledAppDelegate delegate;
    delegate.review_app();
    EXPECT_EQ(urls.addresses, std::vector<std::string>{UntitledAppDelegate::kStoreAddress});
}

TEST(ViewsChrome, FloatSliderRangeAndActions) {
    FloatSlider slider;
    slider.setProperty("minValue", 0.25);
    slider.setProperty("maxValue", 4.0);
    slider.setProperty("scale", 100.0);
    EXPECT_EQ(slider.minimum(), 25);
    EXPECT_EQ(slider.maximum(), 400);
    int actions = 0;
    slider.setAction([&](FloatSlider* s) {
        ++actions;
        EXPECT_EQ(s, &slider);
    });
    slider.setFloatValue(1.0f);
    EXPECT_EQ(slider.floatValue(), 1.0f);
    EXPECT_EQ(actions, 0) << "a value set by code runs no action";
    slider.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(actions, 1);
    EXPECT_FLOAT_EQ(slider.floatValue(), 1.01f);
    slider.setFloatValue(9.0f);
    EXPECT_EQ(slider.floatValue(), 4.0f);
}

TEST(ViewsChrome, AutoresizingMovesMaskedChildrenInTheYUpConvention) {
    QWidget parent;
    parent.resize(400, 300);
    struct Case {
        const char* mask;
        Rect before, after;
    };
    const Case cases[] = {
        {nullptr, {10, 20, 50, 40}, {10, 20, 50, 40}},           // stays at the lower left
        {"width|height", {0, 0, 300, 200}, {0, 0, 400, 260}},
        {"minX|height", {300, 0, 100, 300}, {400, 0, 100, 360}},  // the right-hand panel
        {"width|minY", {0, 220, 300, 80}, {0, 280, 400, 80}},     // the strip along the top
        {"minX maxX", {100, 0, 50, 10}, {150, 0, 50, 10}},        // shared equally
    };
    std::vector<QWidget*> children;
    for (const Case& c : cases) {
        auto* w = new QWidget(&parent);
        setFrame(w, c.before);
        if (c.mask) w->setProperty("autoresizing", c.mask);
        children.push_back(w);
    }
    enableAutoresizing(&parent);
    parent.show();
    parent.resize(500, 360);
    ASSERT_TRUE(waitUntil([&] { return parent.size() == QSize(500, 360); }));
    for (size_t i = 0; i < children.size(); ++i)
        EXPECT_EQ(frame(children[i]), cases[i].after) << (cases[i].mask ? cases[i].mask : "none");
}
