/*
 * Starts a WorkerThread's body at most once and marks it Finished when the body returns; also runs
 * detached threads, counting how many are still alive.
 */
#include "platform/foundation/WorkerThread.h"

WorkerThread::~WorkerThread() { join(); }

void WorkerThread::start(std::function<void()> body) {
    State expected = NotStarted;
    if (!state_.compare_exchange_strong(expected, Executing, std::memory_order_acq_rel)) return;
    thread_ = std::thread([this, body = std::move(body)] {
        if (body) body();
        state_.store(Finished, std::memory_order_release);
    });
}

void WorkerThread::join() {
    if (thread_.joinable()) thread_.join();
}

namespace {
std::atomic<int> detachedRunning{0};
} // namespace

void detachThread(std::function<void()> fn) {
    if (!fn) return;
    detachedRunning.fetch_add(1, std::memory_order_relaxed);
    try {
        std::thread([fn = std::move(fn)]() mutable {
            fn();
            // The callable is destroyed before the count drops, so whatever it captured is gone by
            // the time the count reads zero.
            fn = nullptr;
            detachedRunning.fetch_sub(1, std::memory_order_release);
        }).detach();
    } catch (...) {
        // No thread could be started: the count is undone and the exception rethrown.
        detachedRunning.fetch_sub(1, std::memory_order_relaxed);
        throw;
    }
}

int detachedThreadsRunning() { return detachedRunning.load(std::memory_order_acquire); }
