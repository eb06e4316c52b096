/*
 * Tests how a colour reference becomes RGBA components, and how colour wells share one colour
 * panel. Each fixture test gets two wells, pen (black) and background (white), in one window, and
 * counts how often each well's action runs. Picks go through the panel's dialog and are awaited in
 * the event loop. The panel is one shared object, so TearDown deactivates both wells and hides it,
 * leaving nothing for the next test.
 */
#include "platform/appkit/ColorWell.h"

#include "TestSupport.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A grey colour repeats its white value in r, g and b and keeps its alpha; a null reference gives
// all four components as zero.
TEST(ColorRule, FourComponentsOrGreyAndAlpha) {
    const struct {
        const char* name;
        ColorRef color;
        RGBA expected;
    } cases[] = {
        {"rgba", Color::rgba(1, 0, 0.25, 0.5), {1, 0, 0.25, 0.5}},
        {"grey black", Color::white(0, 1), {0, 0, 0, 1}},
        {"grey white half", Color::white(1, 0.5), {1, 1, 1, 0.5}},
        {"absent", nullptr, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(rgbaOf(c.color), c.expected) << c.name;
}

class ColorWellTest : public ::testing::Test {
protected:
    QWidget window;
    ColorWell* pen = new ColorWell(&window);
    ColorWell* background = new ColorWell(&window);
    ColorPanel& panel = ColorPanel::shared();
    int penActions = 0, backgroundActions = 0;

    void SetUp() override {
        pen->setColor(Color::white(0));
        background->setColor(Color::white(1));
        pen->setAction([this](ColorWell*) { ++penActions; });
        background->setAction([this](ColorWell*) { ++backgroundActions; });
    }
    void TearDown() override {
        pen->deactivate();
        background->deactivate();
        panel.orderOut();
    }
    // What a user's pick in the panel does, then the event loop until it has been delivered.
    void pick(const QColor& c) {
        const ColorRef before = panel.color();
        panel.dialog()->setCurrentColor(c);
        // The pick reaches the panel only through the event loop, so this waits until the panel
        // holds a different colour object. Failing here returns only from pick, not from the
        // calling test.
        ASSERT_TRUE(waitUntil([&] { return panel.color() != before; }));
    }
};

TEST_F(ColorWellTest, ActivatingOneWellDeactivatesTheOther) {
    pen->activate();
    EXPECT_TRUE(pen->isActive());
    EXPECT_TRUE(panel.isVisible());
    background->activate();
    EXPECT_TRUE(background->isActive());
    EXPECT_FALSE(pen->isActive());
    EXPECT_EQ(panel.activeWell(), background);

    // A plain well's click toggles it.
    pen->click();
    EXPECT_TRUE(pen->isActive());
    EXPECT_FALSE(background->isActive());
    pen->click();
    EXPECT_FALSE(pen->isActive());
    EXPECT_EQ(panel.activeWell(), nullptr);
}

// Activating a well hands its colour object to the panel unchanged and runs no action.
TEST_F(ColorWellTest, PanelShowsTheActivatedWellsColourWithoutAPick) {
    const ColorRef before = background->color();
    background->activate();
    EXPECT_EQ(panel.color(), before);
    EXPECT_EQ(panel.dialog()->currentColor(), QColor(Qt::white));
    // Showing the well's colour is not a change of it.
    EXPECT_EQ(background->color(), before);
    EXPECT_EQ(backgroundActions, 0);
}

TEST_F(ColorWellTest, PicksReachOnlyTheActiveWellAsNewObjects) {
    background->activate();
    const ColorRef penBefore = pen->color();
    const ColorRef first = background->color();

    pick(QColor(255, 0, 0));
    const ColorRef red = background->color();
    EXPECT_NE(red, first);
    EXPECT_EQ(rgbaOf(red), (RGBA{1, 0, 0, 1}));
    // The references are compared as objects: reading the colour twice without a pick gives the
    // same one.
    EXPECT_EQ(background->color(), red); // same object until the next change
    EXPECT_EQ(backgroundActions, 1);

    pick(QColor(0, 0, 255, 0));
    EXPECT_NE(background->color(), red);
    EXPECT_EQ(rgbaOf(background->color()), (RGBA{0, 0, 1, 0}));
    EXPECT_EQ(backgroundActions, 2);

    EXPECT_EQ(pen->color(), penBefore);
    EXPECT_EQ(penActions, 0);

    // Closing the panel leaves the well active; a deactivated well hears nothing.
    panel.orderOut();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_TRUE(background->isActive());
    background->deactivate();
    // The panel still takes this pick, but no well does, so the count stays at 2.
    pick(QColor(0, 255, 0));
    EXPECT_EQ(backgroundActions, 2);
}

TEST_F(ColorWellTest, DisabledOrDestroyedWellLetsGoOfThePanel) {
    pen->activate();
    pen->setEnabled(false);
    EXPECT_FALSE(pen->isActive());
    pick(QColor(10, 20, 30));
    EXPECT_EQ(penActions, 0);

    auto* shortLived = new ColorWell(&window);
    shortLived->activate();
    delete shortLived;
    EXPECT_EQ(panel.activeWell(), nullptr);
    pick(QColor(40, 50, 60)); // reaches no one, and does not crash
    // With no active well, the panel still holds the picked colour: 40/255 ≈ 0.157 in red.
    EXPECT_DOUBLE_EQ(rgbaOf(panel.color()).r, 40 / 255.0);
}

} // namespace
