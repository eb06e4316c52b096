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

void detachThread(std::function<void()> fn) {
    if (fn) std::thread(std::move(fn)).detach();
}
