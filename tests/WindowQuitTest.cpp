// Quitting while an engine renders: the whole interface goes while a worker is in its pass.
// Every worker must have ended before the first view is destroyed, and no worker may reach a
// view at all. Under AddressSanitizer a view used after it went is reported, under
// ThreadSanitizer a worker that touches what the main thread tears down; without them the
// test still drives the road to the end.
#include "EngineFakes.h"

#include "platform/appkit/Alert.h"
#include "platform/appkit/FloatSlider.h"
#include "ui_MainMenu.h"
#include "views/MainMenu.h"

#include "TestSupport.h"
#include "support/Files.h"
#include "support/Widgets.h"

#include <QMainWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A slider moved just before quitting, as the user does it.
void nudge(FloatSlider* slider) { slider->setValue(slider->value() > slider->minimum() ? slider->minimum() : slider->maximum()); }

TEST(WindowQuit, InterfaceGoesWhileEachEngineRenders) {
    QTemporaryDir dir;
    // Large enough that a pass outlasts the window's destruction.
    const std::string photo = writePhoto(dir, "photo.png", 1500, 1125);
    for (const bool preset : {false, true}) {
        SCOPED_TRACE(preset ? "preset engine" : "classic engine");
        auto menu = std::make_unique<MainMenu>();
        Ui::MainWindow& u = menu->ui();
        menu->mainWindow()->show();
        // The browsers' first choices, which start a preset render once a photo is open, are
        // made before the photo comes.
        ASSERT_TRUE(detachedThreadsDone());
        menu->sketchModel.setImagepath(photo);
        menu->baseToolControl.loadImageSuccess(); // read, then the classic worker starts
        ASSERT_TRUE(waitUntil([&] { return !menu->baseToolControl.isOpeningPhoto(); }, 60000));
        if (preset) {
            ASSERT_TRUE(waitUntil([&] { return !u.sketchView->isBusy() && !menu->presetCtrl.workerIsRunning(); }, 60000));
            menu->baseToolControl.choosePresetModel();
            nudge(u.alphaSlide); // the preset worker starts
        } else {
            nudge(u.pensizeSlide);
        }
        ASSERT_TRUE(u.sketchView->isBusy()) << "a worker renders";
        {
            const AnsweredAlerts dontSave(kAlertAlternateReturn);
            menu->mainWindow()->close();
        }
        menu.reset();
        // What the workers posted on their way out finds nobody to call.
        QCoreApplication::processEvents();
    }
}

} // namespace
