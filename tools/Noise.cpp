/*
 * Deterministic procedural maths for the resource pictures. Rng advances a 64-bit state and mixes
 * it, and the other random helpers derive from next(). Perlin shuffles a permutation from a seed,
 * hashes lattice corners through it, and fbm sums octaves of noise. fbmPlane and whiteNoise fill
 * Planes, which blur, normalize and shade then reshape in place or into a new Plane; the Colour
 * helpers combine channels.
 */
#include "tools/Noise.h"

#include <algorithm>
#include <cmath>

// Each call adds the fixed increment to the state and returns a mixed copy of it, so a given seed
// always yields the same sequence.
uint64_t Rng::next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Keeps the top 53 bits and scales them by 2^-53, so the result is at least 0 and strictly below
// 1.
double Rng::uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }

double Rng::range(double lo, double hi) { return lo + (hi - lo) * uniform(); }

double Rng::normal() {
    // Box–Muller transform; u is floored at 1e-12 so log never sees 0.
    const double u = std::max(uniform(), 1e-12), v = uniform();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * M_PI * v);
}

Perlin::Perlin(uint64_t seed) : perm_(512) {
    Rng rng(seed);
    std::vector<int> p(256);
    for (int i = 0; i < 256; ++i) p[i] = i;
    // Fisher–Yates shuffle driven by the seeded Rng, so the permutation is fixed per seed.
    for (int i = 255; i > 0; --i) std::swap(p[i], p[rng.next() % uint64_t(i + 1)]);
    // The table repeats once, so the sum perm_[x&255] + (y&255) (at most 510) stays inside 512
    // entries.
    for (int i = 0; i < 512; ++i) perm_[i] = p[i & 255];
}

// Masking with 255 makes negative lattice coordinates wrap as well, so the lattice repeats every
// 256 cells without a period.
int Perlin::hash(int x, int y) const { return perm_[perm_[x & 255] + (y & 255)]; }

// Quintic ease: 0 at 0 and 1 at 1, with zero first and second derivatives at both ends, so cell
// borders show no creases.
static double fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

static double grad(int h, double x, double y) {
    // Eight directions are enough for pictures and avoid axis-aligned artefacts.
    static const double gx[8] = {1, -1, 1, -1, 1.41421356, -1.41421356, 0, 0};
    static const double gy[8] = {1, 1, -1, -1, 0, 0, 1.41421356, -1.41421356};
    return gx[h & 7] * x + gy[h & 7] * y;
}

double Perlin::noise(double x, double y, int periodX, int periodY) const {
    const double fx = std::floor(x), fy = std::floor(y);
    int x0 = int(fx), y0 = int(fy);
    const double dx = x - fx, dy = y - fy;
    int x1 = x0 + 1, y1 = y0 + 1;
    // The result is always in [0, period). For example, v = -1 with period 4 gives ((-1 % 4) + 4)
    // % 4 = 3. A period of 0 or less leaves v as it is.
    auto wrap = [](int v, int period) { return period > 0 ? ((v % period) + period) % period : v; };
    x0 = wrap(x0, periodX), x1 = wrap(x1, periodX);
    y0 = wrap(y0, periodY), y1 = wrap(y1, periodY);
    const double n00 = grad(hash(x0, y0), dx, dy), n10 = grad(hash(x1, y0), dx - 1, dy);
    const double n01 = grad(hash(x0, y1), dx, dy - 1), n11 = grad(hash(x1, y1), dx - 1, dy - 1);
    const double u = fade(dx), v = fade(dy);
    // Blends the four corner gradients with the faded weights, first along x and then along y.
    const double a = n00 + u * (n10 - n00), b = n01 + u * (n11 - n01);
    return (a + v * (b - a)) * 0.75;
}

double Perlin::fbm(double x, double y, int octaves, double gain, int periodX, int periodY) const {
    double sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * noise(x, y, periodX, periodY);
        norm += amp;
        amp *= gain;
        x *= 2, y *= 2;
        // The period doubles with the frequency, so every octave still repeats over the same span
        // of the picture.
        periodX *= 2, periodY *= 2;
    }
    // Dividing by the sum of the amplitudes keeps the range independent of the octave count and
    // the gain.
    return sum / norm * 1.6;
}

Colour mix(Colour a, Colour b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Colour operator*(Colour a, float k) { return {a.r * k, a.g * k, a.b * k}; }
Colour operator*(Colour a, Colour b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
Colour rgb(int r, int g, int b) { return {r / 255.f, g / 255.f, b / 255.f}; }

Plane fbmPlane(int w, int h, uint64_t seed, double cells, int octaves, double gain, bool tile) {
    Perlin perlin(seed);
    Plane p(w, h);
    const double scale = cells / w;
    // Tiling needs whole cells, so cells is rounded for the period. With cells = 8, w = 256 and h
    // = 128, px = 8 and py = 4.
    const int px = tile ? int(std::lround(cells)) : 0;
    const int py = tile ? int(std::lround(cells * h / w)) : 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.at(x, y) = float(perlin.fbm(x * scale, y * scale, octaves, gain, px, py));
    return p;
}

Plane whiteNoise(int w, int h, uint64_t seed) {
    Rng rng(seed);
    Plane p(w, h);
    for (float& v : p.v) v = float(rng.uniform() * 2 - 1);
    return p;
}

// Running box sum: each step adds the sample entering the window and drops the one leaving it, so
// the cost does not depend on the radius.
static void boxPass(std::vector<float>& line, int radius, bool wrap) {
    const int n = int(line.size());
    std::vector<float> out(n);
    // Without wrap, samples beyond the ends repeat the edge value.
    auto get = [&](int i) { return wrap ? line[((i % n) + n) % n] : line[std::clamp(i, 0, n - 1)]; };
    double acc = 0;
    for (int i = -radius; i <= radius; ++i) acc += get(i);
    const double k = 1.0 / (2 * radius + 1);
    for (int i = 0; i < n; ++i) {
        out[i] = float(acc * k);
        acc += get(i + radius + 1) - get(i - radius);
    }
    line.swap(out);
}

// Separable filter: rows are blurred first, then columns are read back into the reused buffer.
void blur(Plane& p, int radius, bool wrap) {
    if (radius <= 0) return;
    std::vector<float> line;
    for (int y = 0; y < p.h; ++y) {
        line.assign(p.v.begin() + size_t(y) * p.w, p.v.begin() + size_t(y + 1) * p.w);
        for (int k = 0; k < 3; ++k) boxPass(line, radius, wrap);
        std::copy(line.begin(), line.end(), p.v.begin() + size_t(y) * p.w);
    }
    line.resize(p.h);
    for (int x = 0; x < p.w; ++x) {
        for (int y = 0; y < p.h; ++y) line[y] = p.at(x, y);
        for (int k = 0; k < 3; ++k) boxPass(line, radius, wrap);
        for (int y = 0; y < p.h; ++y) p.at(x, y) = line[y];
    }
}

void normalize(Plane& p) {
    const auto [lo, hi] = std::minmax_element(p.v.begin(), p.v.end());
    // A flat plane has a range of zero; the 1e-6 floor turns it into all zeros instead of dividing
    // by zero.
    const float a = *lo, range = std::max(*hi - *lo, 1e-6f);
    for (float& v : p.v) v = (v - a) / range;
}

Plane shade(const Plane& height, float strength) {
    Plane out(height.w, height.h);
    // Light from the upper left, raised 45 degrees: a flat surface gets exactly 1.
    const float lx = -0.5f, ly = -0.5f, lz = 0.70710678f;
    for (int y = 0; y < height.h; ++y)
        for (int x = 0; x < height.w; ++x) {
            auto h = [&](int xx, int yy) {
                return height.at(std::clamp(xx, 0, height.w - 1), std::clamp(yy, 0, height.h - 1));
            };
            const float dx = (h(x + 1, y) - h(x - 1, y)) * 0.5f * strength;
            const float dy = (h(x, y + 1) - h(x, y - 1)) * 0.5f * strength;
            const float len = std::sqrt(dx * dx + dy * dy + 1.f);
            // Central differences give the slope. For a slope of dx = 1 and dy = 0, the normal is
            // normalised by sqrt(2), and the result is (0.5 + 0.7071) / 1.4142 / 0.7071 ≈ 1.21,
            // brighter than flat ground.
            out.at(x, y) = ((-dx * lx - dy * ly + lz) / len) / lz;
        }
    return out;
}

float smoothstep(float e0, float e1, float x) {
    // The input is mapped to [0, 1] between the two edges, then eased with zero slope at both
    // ends.
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

float clamp01(float x) { return std::clamp(x, 0.f, 1.f); }
