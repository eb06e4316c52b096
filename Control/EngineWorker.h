#pragma once
// What the two effect engines share of their worker: at most one worker at a time, rendering
// until a render's snapshot of the parameters equals the current ones; its two notifications;
// the busy state switched on when a worker starts and off when the last worker started has
// finished; the stop at quit; and the browsers' path hand-overs into the parameters. What the
// engines do differently (their parameters and what counts as a change, the notification
// names, the order of the busy-state calls, what a hand-over marks as unsaved) stays with them.
//
// The engine's lock over its parameters also guards whether a worker renders: a worker's last
// comparison and the end of its rendering are one step, so no request falls between them. No
// lock is held while posting, and every outlet is called on the main thread only.

#include "Control/Outlets.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/WorkerThread.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

// The controls a render switches off, reached through the engine's outlets; any may be unwired.
struct BusyOutlets {
    ButtonSwitch* panel = nullptr; // the settings panel's mode buttons
    ButtonSwitch* tools = nullptr; // the tool strip's buttons
    PictureView* view = nullptr;   // its spinner
    MenuItemSwitch* menu = nullptr;
    bool toolsFirst = false;       // the tool strip is switched off before the settings panel
};

// The workers started by every engine that drives the same controls and whose finish reaction
// has not run yet. Engines that share one keep the controls off until the last of their workers
// has finished, whichever engine it belongs to. Main thread.
struct SharedBusyState {
    int unfinished = 0;
};

class EngineWorker {
public:
    // argumentsLock: the engine's lock over its parameters. engine: the sender of the posts and
    // the key of the observations.
    EngineWorker(std::mutex& argumentsLock, const void* engine, std::string refreshName, std::string finishName);
    // Waits for a running worker. An engine joins in its own destructor, before the pictures and
    // parameters its worker uses go.
    ~EngineWorker();
    EngineWorker(const EngineWorker&) = delete;
    EngineWorker& operator=(const EngineWorker&) = delete;

    // Registers the engine's reactions to its two notifications, from its own worker only.
    void observe(NotificationCenter::Reaction refresh, NotificationCenter::Reaction finish);
    // An idle worker that finishes at once, so that the first request finds the last one finished.
    void startIdle();
    // Main thread. Makes sure a worker renders: nothing while one renders (it takes the change at
    // its next comparison) or once stopped; otherwise the busy state goes on and a new worker
    // runs body.
    void start(const BusyOutlets& busy, std::function<void()> body);
    // The body of a worker. take() (called under the engine's lock) gives the snapshot; each
    // render is followed by the refresh post; then, under the lock again, a fresh take() equal
    // to the snapshot ends the loop, else moved(old, new) runs and the new snapshot is rendered.
    // The finish is posted once the snapshot is let go of.
    template <class Take, class Render, class Moved> void renderUntilSettled(Take take, Render render, Moved moved);
    template <class Take, class Render> void renderUntilSettled(Take take, Render render) {
        renderUntilSettled(std::move(take), std::move(render), [](const auto&, const auto&) {});
    }
    // Main thread, the finish reaction: the busy state goes off once every worker started has
    // finished; a finish that comes while a newer worker renders, this engine's or one sharing
    // its busy state, leaves it on.
    void finished(const BusyOutlets& busy);
    // Counts this engine's workers in state, which outlives the engine, instead of on their own.
    // Before the first worker starts; main thread.
    void shareBusyState(SharedBusyState& state) { busy_ = &state; }
    // For the end of the application, before any view goes: waits for the running worker, starts
    // none afterwards and drops the engine's reactions. Main thread.
    void stop();
    void join();
    // Whether a worker renders, from the start of a request to its last comparison.
    bool isRendering() const;
    // Whether the most recent worker's thread still runs.
    bool isExecuting() const;

    // A browser's hand-over of a path into the parameters, under the engine's lock. Answers
    // whether it replaces a path of at least two characters: the first path a browser hands over
    // is its automatic first choice, not a change.
    bool handOverPath(std::string& held, const std::string& path);

private:
    void post(const std::string& name) const;

    std::mutex& argumentsLock_;
    const void* engine_;
    const std::string refreshName_, finishName_;
    std::unique_ptr<WorkerThread> thread_;
    bool rendering_ = false; // under argumentsLock_; false from the last comparison on
    bool stopped_ = false;   // under argumentsLock_; set by stop
    SharedBusyState ownBusy_;
    SharedBusyState* busy_ = &ownBusy_; // workers started whose finish reaction has not run yet
};

template <class Take, class Render, class Moved>
void EngineWorker::renderUntilSettled(Take take, Render render, Moved moved) {
    {
        decltype(take()) snapshot; // let go of before the finish post
        {
            std::lock_guard<std::mutex> lock(argumentsLock_);
            snapshot = take();
        }
        for (bool settled = false; !settled;) {
            render(snapshot);
            post(refreshName_);
            std::lock_guard<std::mutex> lock(argumentsLock_);
            auto now = take();
            settled = now == snapshot;
            if (settled) {
                rendering_ = false; // from here a request starts a new worker
            } else {
                moved(snapshot, now);
                snapshot = std::move(now);
            }
        }
    }
    post(finishName_);
}
