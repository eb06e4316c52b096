#pragma once
// Procedural building blocks for the resource pictures: a portable random source, periodic
// gradient noise, float planes and colour images, blur and relief shading.

#include <cstddef>
#include <cstdint>
#include <vector>

// splitmix64: the same seed gives the same pictures with every compiler and library
// (the std:: distributions are not specified bit for bit).
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t next();
    double uniform();                 // [0, 1)
    double range(double lo, double hi);
    double normal();                  // mean 0, deviation 1

private:
    uint64_t state_;
};

// Perlin gradient noise, roughly in [-1, 1]. A non-zero period makes it repeat every that many
// lattice cells, which is what keeps the small backdrop tiles seamless.
class Perlin {
public:
    explicit Perlin(uint64_t seed);
    double noise(double x, double y, int periodX = 0, int periodY = 0) const;
    // Octaves of noise; each doubles the frequency (and the period) and scales by gain.
    double fbm(double x, double y, int octaves, double gain = 0.5, int periodX = 0,
               int periodY = 0) const;

private:
    int hash(int x, int y) const;
    std::vector<int> perm_;
};

// One float per pixel.
struct Plane {
    Plane() = default;
    Plane(int w, int h, float fill = 0.f) : w(w), h(h), v(size_t(w) * h, fill) {}
    float& at(int x, int y) { return v[size_t(y) * w + x]; }
    float at(int x, int y) const { return v[size_t(y) * w + x]; }
    int w = 0, h = 0;
    std::vector<float> v;
};

struct Colour {
    float r = 0, g = 0, b = 0;
};
Colour mix(Colour a, Colour b, float t);
Colour operator*(Colour a, float k);
Colour operator*(Colour a, Colour b);
Colour rgb(int r, int g, int b);  // from 0..255

struct Image {
    Image(int w, int h, Colour fill = {}) : w(w), h(h), px(size_t(w) * h, fill) {}
    Colour& at(int x, int y) { return px[size_t(y) * w + x]; }
    int w, h;
    std::vector<Colour> px;
};

// Fractal noise over the plane: `cells` lattice cells across the width, square cells.
// With tile set it repeats exactly across both edges (the height must give whole cells).
Plane fbmPlane(int w, int h, uint64_t seed, double cells, int octaves, double gain = 0.5,
               bool tile = false);
// Independent uniform noise in [-1, 1] per pixel.
Plane whiteNoise(int w, int h, uint64_t seed);
// Three box passes, close to a Gaussian of deviation ~radius; wrap blurs across the edges.
void blur(Plane& p, int radius, bool wrap = false);
// Stretches the values to [0, 1].
void normalize(Plane& p);
// Relief light of a height field, 1 where the surface is flat; light from the upper left.
Plane shade(const Plane& height, float strength);
float smoothstep(float e0, float e1, float x);
float clamp01(float x);
