#pragma once
// The application main: makes the application object, loads the main interface, shows its
// window and runs the event loop until the application quits.

#include <functional>
#include <memory>

class QWidget;

// What loading the main interface made: every object of it lives as long as this does. It is
// destroyed after the event loop ends and before the application object; its destruction ends
// every thread that may reach a view before the first view goes.
class MainInterface {
public:
    virtual ~MainInterface() = default;
    virtual QWidget* mainWindow() const = 0;
};

using MainInterfaceLoader = std::function<std::unique_ptr<MainInterface>()>;

// Answers the event loop's exit status.
//
int applicationMain(int argc, char** argv, const MainInterfaceLoader& loadMainInterface);

// For screenshots, two environment variables script a run: DRAWLIGHT_DROP names a file that
// is dropped on the middle of the window once it is shown; DRAWLIGHT_SCREENSHOT names a PNG
// file that receives a picture of the window DRAWLIGHT_SCREENSHOT_DELAY milliseconds later
// (3000 by default), after which the event loop ends at once, whatever the window holds (no
// question about saving), with status 0, or 1 when the picture could not be written.
// applicationMain calls this once the window is shown.
void scheduleScriptedRun(QWidget* window);
