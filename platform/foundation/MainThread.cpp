#include "platform/foundation/MainThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <deque>
#include <mutex>
#include <thread>

namespace {

// Static initialisation runs before main(), on the thread that started the program.
const std::thread::id startThread = std::this_thread::get_id();

// Work waiting for the main thread, in the order it was handed over. Each hand-over posts one
// wake-up event and each wake-up runs the oldest item, so a nested event loop inside an item
// still runs the rest in order. The queue's own lock (rather than the event's payload) carries
// the work across threads, which keeps the hand-over visible to ThreadSanitizer; the queue is
// made before main() so that whichever thread hands over first needs no further ordering.
// It is never destroyed: a thread nobody waits for may still hand over work while the
// process ends, and work left over at the end is simply never run.
struct Pending {
    std::mutex lock;
    std::deque<std::function<void()>> queue;
};
Pending& pending = *new Pending;

class Waker : public QObject {
protected:
    void customEvent(QEvent*) override {
        std::function<void()> fn;
        {
            std::lock_guard<std::mutex> lock(pending.lock);
            if (pending.queue.empty()) return;
            fn = std::move(pending.queue.front());
            pending.queue.pop_front();
        }
        fn();
    }
};

void push(QCoreApplication* app, std::function<void()> fn) {
    // Lives as long as the process: workers may hand over work until the very end.
    static Waker* waker = [app] {
        auto* w = new Waker;
        w->moveToThread(app->thread());
        return w;
    }();
    // Made before the lock is taken, so that the main thread's later lock orders the event's
    // deletion after this allocation. Posting under the lock too orders the posting threads'
    // use of Qt's event list, whose own lock ThreadSanitizer cannot see; the main thread never
    // holds Qt's lock while it waits for ours.
    auto* wake = new QEvent(QEvent::User);
    std::lock_guard<std::mutex> lock(pending.lock);
    pending.queue.push_back(std::move(fn));
    QCoreApplication::postEvent(waker, wake);
}

} // namespace

bool isMainThread() {
    if (QCoreApplication* app = QCoreApplication::instance())
        return QThread::currentThread() == app->thread();
    return std::this_thread::get_id() == startThread;
}

void runOnMainThread(std::function<void()> fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !fn) return;
    push(app, std::move(fn));
}
