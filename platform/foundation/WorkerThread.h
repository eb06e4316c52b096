#pragma once
// A thread object that can be asked whether it has finished, for the effect engines' workers,
// and detached threads for the browsers' folder listings.

#include <atomic>
#include <functional>
#include <thread>

class WorkerThread {
public:
    WorkerThread() = default;
    // Waits for a started body to return.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Runs body on a new thread. A worker runs one body in its life; later calls do nothing.
    // An empty body makes an idle worker that finishes at once. start, join and destruction
    // belong to the worker's owner; the state queries may come from any thread.
    void start(std::function<void()> body);

    // A worker is in one of three states: not started (neither executing nor finished),
    // executing (started, body still running) and finished (body returned). An engine that
    // wants its first request to find a finished worker starts an idle one.
    bool isExecuting() const { return state_.load(std::memory_order_acquire) == Executing; }
    bool isFinished() const { return state_.load(std::memory_order_acquire) == Finished; }

    // Waits until the body has returned; returns at once for a worker never started or already
    // joined. Never call it from the body itself.
    void join();

private:
    enum State { NotStarted, Executing, Finished };
    std::atomic<State> state_{NotStarted};
    std::thread thread_;
};

// Runs fn on a thread of its own that nobody waits for. fn must keep alive whatever it uses.
void detachThread(std::function<void()> fn);

// How many threads started by detachThread have not yet returned from fn and let go of what it
// holds. Whatever such a thread handed to the main thread is queued once it is not counted.
int detachedThreadsRunning();
