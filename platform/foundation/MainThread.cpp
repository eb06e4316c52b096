#include "platform/foundation/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <thread>

namespace {
// Static initialisation runs before main(), on the thread that started the program.
const std::thread::id startThread = std::this_thread::get_id();
} // namespace

bool isMainThread() {
    if (QCoreApplication* app = QCoreApplication::instance())
        return QThread::currentThread() == app->thread();
    return std::this_thread::get_id() == startThread;
}

void runOnMainThread(std::function<void()> fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !fn) return;
    // A queued call posts an event to the application object; the main thread's queue keeps
    // events in the order they were posted, from whatever thread.
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}
