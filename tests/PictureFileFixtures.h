#pragma once
// Picture files made for the reader's tests: JPEGs with an orientation tag, the places where a
// JPEG's scans begin, FIFOs, and a deadline for code that must not block on them.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QString>
#include <QtEndian>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The colours of a quartered picture: top left, top right, bottom left, bottom right.
inline const std::array<QRgb, 4> kQuarterColours = {qRgb(230, 20, 20), qRgb(20, 200, 20), qRgb(20, 20, 230),
                                                     qRgb(250, 250, 250)};

// A picture whose four quarters have the four colours above, so that any turn or mirror shows.
inline QImage quarteredPicture(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, kQuarterColours[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)]);
    return img;
}

// The colours the upright picture shows at its quarters (top left, top right, bottom left,
// bottom right) for a quartered picture stored with an EXIF orientation from 1 to 8.
inline std::array<QRgb, 4> uprightQuarters(int orientation) {
    static const int from[9][4] = {
        {},           {0, 1, 2, 3}, {1, 0, 3, 2}, {3, 2, 1, 0}, {2, 3, 0, 1},
        {0, 2, 1, 3}, {2, 0, 3, 1}, {3, 1, 2, 0}, {1, 3, 0, 2},
    };
    std::array<QRgb, 4> c{};
    for (int i = 0; i < 4; ++i) c[i] = kQuarterColours[from[orientation][i]];
    return c;
}

// The colours at the middle of each quarter of a picture given by its size and a pixel getter.
template <typename Get>
std::array<QRgb, 4> quarterMiddles(int w, int h, Get pixel) {
    return {pixel(w / 4, h / 4), pixel(3 * w / 4, h / 4), pixel(w / 4, 3 * h / 4), pixel(3 * w / 4, 3 * h / 4)};
}

// The JPEG bytes of a picture, baseline or progressive.
inline QByteArray jpegBytes(const QImage& img, bool progressive = false, int quality = 90) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    writer.write(img);
    return bytes;
}

// The JPEG with an APP1 Exif segment holding the orientation tag alone, right after its
// start-of-image marker, as a camera writes it.
inline QByteArray withExifOrientation(const QByteArray& jpeg, int orientation) {
    QByteArray exif("Exif\0\0", 6);
    exif.append("MM\0\x2A\0\0\0\x08", 8);              // big-endian TIFF header, IFD0 at 8
    exif.append("\0\x01", 2);                          // one entry
    exif.append("\x01\x12\0\x03\0\0\0\x01", 8);        // Orientation, SHORT, count 1
    exif.append(char(0)).append(char(orientation)).append(2, '\0');
    exif.append(4, '\0');                              // no next IFD
    QByteArray segment("\xFF\xE1", 2);
    char length[2];
    qToBigEndian(quint16(exif.size() + 2), length);
    segment.append(length, 2).append(exif);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// Where each scan of a JPEG begins (its SOS marker), in order.
inline std::vector<qsizetype> jpegScanOffsets(const QByteArray& jpeg) {
    std::vector<qsizetype> scans;
    const auto at = [&](qsizetype i) { return quint8(jpeg[i]); };
    qsizetype i = 2;
    while (i + 4 <= jpeg.size()) {
        const quint8 m = at(i + 1);
        // Entropy-coded data, a stuffed zero, a fill byte or a restart marker.
        if (at(i) != 0xFF || m == 0x00 || m == 0xFF || (m >= 0xD0 && m <= 0xD7)) {
            ++i;
            continue;
        }
        if (m == 0xD9) break;
        if (m == 0xDA) scans.push_back(i);
        i += 2 + ((at(i + 2) << 8) | at(i + 3));
    }
    return scans;
}

// A picture with fine detail everywhere, so that every part of a JPEG's scans carries data.
inline QImage detailedPicture(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int noise = int(seed >> 26);
            img.setPixel(x, y, qRgb((x * 255 / w + noise) & 255, (y * 255 / h + 2 * noise) & 255, (x ^ y) & 255));
        }
    return img;
}

// FIFOs made for a test. Opening one for reading blocks until a writer comes; release plays
// that writer for every reader waiting in its open, so that code which must never open one
// fails its test instead of hanging it.
class Fifos {
public:
    Fifos() = default;
    Fifos(const Fifos&) = delete;
    Fifos& operator=(const Fifos&) = delete;
    ~Fifos() { release(); }
    std::string make(const std::string& path) {
        if (::mkfifo(path.c_str(), 0600) == 0) paths_.push_back(path);
        return path;
    }
    void release() const {
        for (const std::string& p : paths_) {
            const int fd = ::open(p.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
    }

private:
    std::vector<std::string> paths_;
};

// Runs fn on the calling thread and answers whether it returned within ms milliseconds. Once
// the time is up, unblock runs on another thread, again and again until fn has returned.
inline bool returnsWithin(int ms, const std::function<void()>& fn, const std::function<void()>& unblock) {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::atomic<bool> late{false};
    std::thread watcher([&] {
        std::unique_lock lock(m);
        if (cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return done; })) return;
        late = true;
        while (!cv.wait_for(lock, std::chrono::milliseconds(20), [&] { return done; })) {
            lock.unlock();
            unblock();
            lock.lock();
        }
    });
    fn();
    {
        std::lock_guard lock(m);
        done = true;
    }
    cv.notify_all();
    watcher.join();
    return !late;
}
