#pragma once
// Helpers shared by the tests: waiting on the real event loop with a deadline, never with a
// fixed sleep.

#include "platform/foundation/WorkerThread.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cstdint>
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

// Writes a PNG whose header claims width x height pixels, with a token of data behind it: a
// picture the readers recognise but refuse when it is larger than they decode.
inline bool writePngHeader(const std::string& path, uint32_t width, uint32_t height) {
    auto bigEndian = [](uint32_t v) {
        const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(bytes, 4);
    };
    auto chunk = [&](const char* type, const QByteArray& data) {
        const QByteArray typed = QByteArray(type) + data;
        uint32_t crc = 0xFFFFFFFFu;
        for (const char ch : typed) {
            crc ^= uint8_t(ch);
            for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        }
        return bigEndian(uint32_t(data.size())) + typed + bigEndian(~crc);
    };
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QByteArray header = bigEndian(width) + bigEndian(height) + QByteArray("\x08\x02\x00\x00\x00", 5);
    const QByteArray bytes = QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) +
                             chunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + chunk("IEND", {});
    return file.write(bytes) == bytes.size();
}
