#pragma once
// The application's own window, offscreen, for the benchmarks of what a user waits for: made from
// its description as the application makes it, driven as a user drives it (a drop, the open
// button, a slider step, a colour picked, the save button), and watched from the main thread's
// event loop until the picture view holds the new picture, as it does once the refresh reaction
// has run.

#include "bench/BenchSupport.h"

#include "platform/appkit/Alert.h"
#include "platform/appkit/ColorWell.h"
#include "platform/appkit/FloatSlider.h"
#include "platform/appkit/OpenPanel.h"
#include "platform/appkit/SavePanel.h"
#include "tests/support/Widgets.h"
#include "ui_MainMenu.h"
#include "views/MainMenu.h"
#include "views/SketchImageView.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <string>

namespace bench {

// Runs the main thread's event loop until `done` holds, sleeping in it between events as the
// application's loop does; false after `seconds`.
template <class Done> bool runEventsUntil(Done done, double seconds = 120) {
    QElapsedTimer clock;
    clock.start();
    // Wakes the loop now and then, so that the deadline is seen even when nothing happens.
    QTimer wake;
    wake.start(50);
    while (!done()) {
        if (clock.elapsed() > seconds * 1000) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

struct BenchWindow {
    MainMenu menu;
    Ui::MainWindow& u = menu.ui();
    // An alert would wait for a user: each one is answered and counted, and fails the benchmark.
    AnsweredAlerts alerts;

    BenchWindow() {
        menu.mainWindow()->show();
        // Shown and laid out, with the built-in backgrounds and textures listed, as before a
        // user's first drop.
        ready_ = runEventsUntil([&] {
            return menu.mainWindow()->isVisible() && u.scrollView->viewport()->width() > 0 &&
                   !menu.classicBgBrowserCtl._images.empty() && !menu.maskBrowserCtl._images.empty() &&
                   !menu.presetBgBrowserCtl._images.empty();
        });
    }
    bool ready() const { return ready_ && alerts.shown.empty(); }

    // No render, open or save under way: the spinner hidden and the controls back.
    bool idle() const { return u.progress->isHidden() && u.load->isEnabled() && u.save->isEnabled(); }
    bool waitIdle() { return runEventsUntil([&] { return idle(); }); }

    DisplayImageRef shown() const { return u.sketchView->image(); }
    // The picture view holds a picture other than `before` and other than the photo itself.
    bool showsNewPicture(const DisplayImageRef& before) const {
        const DisplayImageRef now = shown();
        return now && now != before && now != menu.sketchModel.originImage();
    }
    // Waits until the view shows a new picture; false when none came.
    bool waitShown(const DisplayImageRef& before) { return runEventsUntil([&] { return showsNewPicture(before); }); }

    // The time from `act` until the view shows a new picture, in milliseconds, then waits for
    // the controls to come back; negative when no picture came.
    template <class Act> double untilShown(Act act) {
        const DisplayImageRef before = shown();
        const auto start = std::chrono::steady_clock::now();
        act();
        if (!waitShown(before)) return -1;
        const double ms = msSince(start);
        waitIdle();
        return ms;
    }

    // A photo file dropped on the picture area.
    bool drop(const std::string& path) {
        const auto data = fileDrag({path});
        return dropOn(u.scrollDocView, data.get()).dropped;
    }
    // A photo chosen with the open button.
    void open(const std::string& path) {
        AnsweredOpenPanels panel({path});
        u.load->click();
    }
    // Opens a photo and waits for its first sketch and for the controls to come back.
    bool openAndSettle(const std::string& path) {
        const DisplayImageRef before = shown();
        open(path);
        return waitShown(before) && waitIdle() && alerts.shown.empty();
    }

    // A user's step of a slider: its value changes and its action runs.
    static void step(FloatSlider* slider, int to) { slider->setValue(to); }

    // A colour picked in the colour panel for the pen.
    void pickPenColour(const QColor& colour) {
        if (!u.pencolorButton->isActive()) u.pencolorButton->activate();
        ColorPanel::shared().dialog()->setCurrentColor(colour);
    }

    // The save button, the panel answered with `path` after the format (0 JPEG, 1 TIFF, 2 PNG)
    // and the width were chosen in the accessory; the height follows the picture's proportions.
    // `pressed` is set when the user presses the panel's Save. False when no file came.
    bool save(const std::string& path, int format, int width, std::chrono::steady_clock::time_point& pressed) {
        QFile::remove(QString::fromStdString(path));
        AnsweredSavePanels panel([&](SavePanel&) {
            u.popFormat->setCurrentIndex(format);
            emit u.popFormat->activated(format);
            u.tfWidth->selectAll();
            for (const QChar ch : QString::number(width)) typeKey(u.tfWidth, ch.unicode(), ch);
            pressed = std::chrono::steady_clock::now();
            return path;
        });
        u.save->click();
        // The file is written through a temporary one and renamed: once it is there, it is whole.
        return runEventsUntil([&] { return QFile::exists(QString::fromStdString(path)) && idle(); }) &&
               alerts.shown.empty();
    }

private:
    bool ready_ = false;
};

} // namespace bench
