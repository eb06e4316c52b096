#include "platform/foundation/MemoryGiveBack.h"

#include "platform/foundation/WorkerThread.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <atomic>

#include <malloc.h>

namespace {

constexpr int kIdleMs = 1000;

std::atomic<int> giveBacks{0};
std::atomic<bool> givingBack{false};

// Handing back a few hundred megabytes takes the system a good part of a second: off the main
// thread, one at a time.
void giveBackInTheBackground() {
    if (givingBack.exchange(true)) return; // the one under way takes this memory too
    try {
        detachThread([] {
            malloc_trim(0);
            givingBack = false; // before it is counted, so that one counted makes way for the next
            giveBacks.fetch_add(1, std::memory_order_relaxed);
        });
    } catch (...) {
        givingBack = false; // no thread to be had: kept for the next time
    }
}

} // namespace

void giveBackFreeMemoryWhenIdle() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    // One timer for the application, gone with it.
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(app);
        timer->setSingleShot(true);
        timer->setInterval(kIdleMs);
        QObject::connect(timer, &QTimer::timeout, [] { giveBackInTheBackground(); });
    }
    timer->start();
}

int freeMemoryGiveBacks() { return giveBacks.load(std::memory_order_relaxed); }
