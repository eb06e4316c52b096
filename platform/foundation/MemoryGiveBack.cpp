#include "platform/foundation/MemoryGiveBack.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <atomic>

#include <malloc.h>

namespace {

constexpr int kIdleMs = 1000;

std::atomic<int> giveBacks{0};

} // namespace

void giveBackFreeMemory() {
    malloc_trim(0);
    giveBacks.fetch_add(1, std::memory_order_relaxed);
}

void giveBackFreeMemoryWhenIdle() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    // One timer for the application, gone with it.
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(app);
        timer->setSingleShot(true);
        timer->setInterval(kIdleMs);
        QObject::connect(timer, &QTimer::timeout, [] { giveBackFreeMemory(); });
    }
    timer->start();
}

int freeMemoryGiveBacks() { return giveBacks.load(std::memory_order_relaxed); }
