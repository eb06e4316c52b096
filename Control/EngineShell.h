#pragma once
// What the two effect engines hold alike around their pictures: the parameters and their lock,
// the render lock, the worker and the count of quarter turns their kept pictures match. The
// pictures, the controls, what starts a render and what a finish does are each engine's own.
//
// Locks: the render lock is held by every render of the engine and by whoever touches its kept
// pictures outside one; the arguments lock guards the parameters and whether a worker renders.
// The render lock may be taken before the arguments lock, never the other way round, and
// neither is held while posting.

#include "Control/EngineWorker.h"
#include "platform/foundation/NotificationCenter.h"

#include <mutex>
#include <string>
#include <utility>

template <class Arguments> class EngineShell {
public:
    EngineShell(const EngineShell&) = delete;
    EngineShell& operator=(const EngineShell&) = delete;

    // The parameters, under the arguments lock; a worker copies them as its snapshot.
    Arguments arguments() const {
        std::lock_guard<std::mutex> lock(argumentsLock_);
        return arguments_;
    }
    void setArguments(const Arguments& values) {
        changeArguments([&](Arguments& a) { a = values; });
    }
    // Whether the most recent worker is still running. Main thread.
    bool workerIsRunning() const { return worker_.isExecuting(); }
    // The controls this engine switches off while it renders are shared with another engine:
    // they come back only when neither renders. Before the first render; main thread.
    void shareBusyState(SharedBusyState& state) { worker_.shareBusyState(state); }
    // For the end of the application, before any view goes: waits for the running worker to
    // end, starts none afterwards and drops the reactions to what it posted, so that nothing
    // of the engine reaches a view once it returns. Main thread.
    void stopThread() { worker_.stop(); }

protected:
    // engine: the engine itself, the sender of its worker's posts and the key of its reactions.
    EngineShell(const void* engine, std::string refreshName, std::string finishName)
        : worker_(argumentsLock_, engine, std::move(refreshName), std::move(finishName)), observing_(engine) {}
    // The engine joins its worker in its own destructor, before the pictures the worker uses go.
    ~EngineShell() = default;

    // A slider's value as it gives it, in single precision; nothing from no slider.
    static float valueOf(const SliderControl* sender) { return sender ? sender->floatValue() : 0.0f; }

    template <class F> void changeArguments(F&& change) {
        std::lock_guard<std::mutex> lock(argumentsLock_);
        change(arguments_);
    }

    // The model turns at the click and the kept pictures half a second later; a render or a
    // showing that comes in between turns them itself. Answers how many quarter turns they lag
    // behind the model's `now` and counts them as turned. Under the render lock.
    int takeRotationLag(int now) {
        const int lag = ((now - rotationTimes_) % 4 + 4) % 4;
        rotationTimes_ = now;
        return lag;
    }
    // The kept pictures match the model's `now` quarter turns (made from it, or none kept).
    // Under the render lock.
    void matchRotation(int now) { rotationTimes_ = now; }

    mutable std::mutex renderLock_;
    mutable std::mutex argumentsLock_;
    Arguments arguments_; // under argumentsLock_ once a worker may run
    // The most recent worker.
    EngineWorker worker_;

private:
    int rotationTimes_ = 0; // the model's quarter turns the kept pictures match; under renderLock_
    ObserverToken observing_;
};
