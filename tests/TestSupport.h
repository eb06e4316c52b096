#pragma once
// Helpers shared by the tests: waiting on the real event loop with a deadline, never with a
// fixed sleep.

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cstdint>
#include <functional>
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

// Runs the event loop for ms milliseconds (to let timers of a known interval fire).
inline void spinEventLoop(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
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
