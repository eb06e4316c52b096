#pragma once
// Helpers shared by the tests: waiting on the real event loop with a deadline, never with a
// fixed sleep.

#include "platform/foundation/WorkerThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>
#include <memory>
#include <string>

// Runs the main thread's event loop until cond() holds or timeoutMs passes; answers cond().
inline bool waitUntil(const std::function<bool()>& cond, int timeoutMs = 10000) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > timeoutMs) return cond();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::yieldCurrentThread();
    }
    return true;
}

// Runs the event loop until everything posted to the main thread before the call, from any
// thread, has been delivered: events and queued calls arrive in the order they were posted.
inline bool runPostedEvents(int timeoutMs = 10000) {
    auto delivered = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(QCoreApplication::instance(), [delivered] { *delivered = true; }, Qt::QueuedConnection);
    return waitUntil([&] { return *delivered; }, timeoutMs);
}

// Runs the event loop until every thread started by detachThread so far has ended and what it
// handed to the main thread has run (the picture browsers list their folders on such threads).
inline bool detachedThreadsDone(int timeoutMs = 10000) {
    return waitUntil([] { return detachedThreadsRunning() == 0; }, timeoutMs) && runPostedEvents(timeoutMs);
}
