#include "platform/imageio/TiffLayout.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr uint16_t kBitsPerSample = 258;
constexpr uint16_t kSamplesPerPixel = 277;
constexpr uint16_t kPlanarConfiguration = 284;
constexpr uint16_t kSampleFormat = 339;
constexpr uint16_t kSeparatePlanes = 2;
constexpr uint16_t kFloatingPoint = 3;

class Reader {
public:
    Reader(QIODevice& dev, bool bigEndian) : dev_(dev), big_(bigEndian) {}

    bool read(uint64_t at, void* out, int n) {
        return at <= uint64_t(INT64_MAX) && dev_.seek(qint64(at)) && dev_.read(static_cast<char*>(out), n) == n;
    }
    // An unsigned number of n bytes (1, 2, 4 or 8) at bytes, in the file's byte order.
    uint64_t number(const unsigned char* bytes, int n) const {
        uint64_t v = 0;
        for (int i = 0; i < n; ++i) v = v << 8 | bytes[big_ ? i : n - 1 - i];
        return v;
    }
    bool number(uint64_t at, int n, uint64_t& out) {
        unsigned char bytes[8];
        if (!read(at, bytes, n)) return false;
        out = number(bytes, n);
        return true;
    }

private:
    QIODevice& dev_;
    bool big_;
};

// The size of one value of a TIFF field type whose values are whole numbers; 0 for others.
int integerSize(uint64_t type) {
    switch (type) {
    case 1: return 1;  // BYTE
    case 3: return 2;  // SHORT
    case 4: return 4;  // LONG
    case 16: return 8; // LONG8 (BigTIFF)
    default: return 0;
    }
}

} // namespace

bool tiffLayoutUnreadable(QIODevice& dev) {
    unsigned char header[16] = {};
    const qint64 headerSize = dev.seek(0) ? dev.read(reinterpret_cast<char*>(header), 16) : -1;
    if (headerSize < 8) return false;
    const bool little = header[0] == 'I' && header[1] == 'I';
    if (!little && !(header[0] == 'M' && header[1] == 'M')) return false;
    Reader in(dev, !little);
    const uint64_t version = in.number(header + 2, 2);
    if (version != 42 && version != 43) return false;
    const bool bigTiff = version == 43;
    if (bigTiff && headerSize < 16) return false;
    // Classic TIFF: 2-byte entry count, 12-byte entries with a 4-byte value field; BigTIFF: 8,
    // 20 and 8.
    const int countSize = bigTiff ? 8 : 2, entrySize = bigTiff ? 20 : 12, fieldSize = bigTiff ? 8 : 4;
    const uint64_t directory = bigTiff ? in.number(header + 8, 8) : in.number(header + 4, 4);
    uint64_t entries = 0;
    if (!in.number(directory, countSize, entries)) return false;

    uint64_t bits = 1, samples = 1, planar = 1;
    bool floatingPoint = false;
    for (uint64_t i = 0; i < std::min<uint64_t>(entries, 4096); ++i) {
        unsigned char entry[20];
        if (!in.read(directory + uint64_t(countSize) + i * uint64_t(entrySize), entry, entrySize)) return false;
        const uint64_t tag = in.number(entry, 2);
        if (tag != kBitsPerSample && tag != kSamplesPerPixel && tag != kPlanarConfiguration && tag != kSampleFormat)
            continue;
        const int size = integerSize(in.number(entry + 2, 2));
        const uint64_t count = std::min<uint64_t>(in.number(entry + 4, bigTiff ? 8 : 4), 16);
        if (size == 0 || count == 0) continue;
        const unsigned char* field = entry + 4 + (bigTiff ? 8 : 4);
        const bool inside = count * uint64_t(size) <= uint64_t(fieldSize);
        const uint64_t at = inside ? 0 : in.number(field, fieldSize);
        // Every sample's value: the widest sample, and whether any is floating point.
        for (uint64_t k = 0; k < count; ++k) {
            uint64_t value = 0;
            if (inside) value = in.number(field + k * uint64_t(size), size);
            else if (!in.number(at + k * uint64_t(size), size, value)) return false;
            if (tag == kBitsPerSample) bits = k == 0 ? value : std::max(bits, value);
            else if (tag == kSampleFormat) floatingPoint = floatingPoint || value == kFloatingPoint;
            else if (tag == kSamplesPerPixel) samples = value;
            else planar = value;
            if (tag == kSamplesPerPixel || tag == kPlanarConfiguration) break;
        }
    }
    const bool separatePlanes = planar == kSeparatePlanes && samples > 1;
    // Samples up to 16 bits, and 32-bit floating point, are decoded when they are interleaved;
    // in separate planes only 8-bit ones are (the others come out as their first plane).
    if (bits > 16 && !(floatingPoint && bits == 32)) return true;
    return separatePlanes && bits > 8;
}
