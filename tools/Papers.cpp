#include "tools/Papers.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace {

// ---- shared ingredients ----------------------------------------------------------------

// Coverage of thin, slightly curved fibres drawn with Cairo, in [0, 1].
Plane fibres(int w, int h, uint64_t seed, int count, double minLen, double maxLen, double width,
             double alpha) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    Rng rng(seed);
    for (int i = 0; i < count; ++i) {
        double x = rng.range(-20, w + 20), y = rng.range(-20, h + 20);
        double angle = rng.range(0, 2 * M_PI);
        const double len = rng.range(minLen, maxLen), bend = rng.range(-0.25, 0.25);
        const int steps = 6;
        cairo_move_to(cr, x, y);
        for (int k = 0; k < steps; ++k) {
            angle += bend + rng.range(-0.1, 0.1);
            x += std::cos(angle) * len / steps, y += std::sin(angle) * len / steps;
            cairo_line_to(cr, x, y);
        }
        cairo_set_line_width(cr, width * rng.range(0.5, 1.5));
        cairo_set_source_rgba(cr, 0, 0, 0, alpha * rng.range(0.3, 1.0));
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(s);
    Plane p(w, h);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.at(x, y) = data[y * stride + x] / 255.f;
    cairo_surface_destroy(s);
    return p;
}

// Small soft dots (specks of bark, dust, foxing), coverage in [0, 1].
Plane specks(int w, int h, uint64_t seed, int count, double minR, double maxR) {
    Plane p(w, h);
    Rng rng(seed);
    for (int i = 0; i < count; ++i) {
        const double cx = rng.range(0, w), cy = rng.range(0, h), r = rng.range(minR, maxR);
        const double strength = rng.range(0.3, 1.0);
        const int r0 = int(std::ceil(r * 2));
        for (int y = std::max(0, int(cy) - r0); y <= std::min(h - 1, int(cy) + r0); ++y)
            for (int x = std::max(0, int(cx) - r0); x <= std::min(w - 1, int(cx) + r0); ++x) {
                const double d = std::hypot(x - cx, y - cy) / r;
                p.at(x, y) = std::max(p.at(x, y), float(strength * std::exp(-d * d * 2)));
            }
    }
    return p;
}

// The tooth of a sheet: bumps of a few pixels, as relief height.
Plane tooth(int w, int h, uint64_t seed, double size) {
    Plane a = fbmPlane(w, h, seed, w / size, 3, 0.55);
    Plane fine = whiteNoise(w, h, seed + 1);
    blur(fine, 1);
    for (size_t i = 0; i < a.v.size(); ++i) a.v[i] += fine.v[i] * 1.5f;
    return a;
}

// Multiplies every pixel by 1 + k * f.
void modulate(Image& img, const Plane& f, float k) {
    for (size_t i = 0; i < img.px.size(); ++i) img.px[i] = img.px[i] * (1.f + k * f.v[i]);
}

// Multiplies every pixel towards the relief light: 1 on flat paper.
void light(Image& img, const Plane& shading, float k) {
    for (size_t i = 0; i < img.px.size(); ++i) img.px[i] = img.px[i] * (1.f + k * (shading.v[i] - 1.f));
}

// Lays colour c over the image with coverage t (clamped).
void paint(Image& img, const Plane& coverage, Colour c, float k = 1.f) {
    for (size_t i = 0; i < img.px.size(); ++i)
        img.px[i] = mix(img.px[i], c, clamp01(coverage.v[i] * k));
}

// Transparent pigment: each unit of density lets through `transmit` of the light again.
void pigment(Image& img, const Plane& density, Colour transmit) {
    for (size_t i = 0; i < img.px.size(); ++i) {
        const float d = std::max(0.f, density.v[i]);
        Colour& p = img.px[i];
        p = p * Colour{std::pow(transmit.r, d), std::pow(transmit.g, d), std::pow(transmit.b, d)};
    }
}

// A fresh sheet: tone, gentle mottling, tooth in relief and a few fibres.
Image sheet(int w, int h, uint64_t seed, Colour tone, float mottle, float relief, double toothSize) {
    Image img(w, h, tone);
    modulate(img, fbmPlane(w, h, seed, 3, 6, 0.55), mottle);
    light(img, shade(tooth(w, h, seed + 10, toothSize), 1.2f), relief);
    return img;
}

// Heights of a plain weave: vertical warp and horizontal weft threads of about `pitch` pixels,
// with uneven thickness (slubs) and a little wander; tone gets the shade of the top thread.
Plane weave(int w, int h, uint64_t seed, double pitch, double slub, Plane& tone) {
    Perlin pn(seed);
    Rng rng(seed + 1);
    std::vector<float> threadShade(4096);
    for (float& s : threadShade) s = float(rng.normal());
    Plane height(w, h);
    tone = Plane(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double u = (x + 1.5 * pn.noise(y / 90.0, x / 500.0 + 7.1)) / pitch;
            const double v = (y + 1.5 * pn.noise(x / 90.0 + 3.3, y / 500.0)) / pitch;
            const int i = int(std::floor(u)), j = int(std::floor(v));
            const double fu = u - i, fv = v - j;
            const double tw = 0.94 + slub * pn.noise(i * 3.7 + 0.5, v / 5.0);
            const double tf = 0.94 + slub * pn.noise(j * 3.7 + 50.5, u / 5.0);
            auto section = [](double f, double width) {
                const double e = (f - 0.5) * 2 / std::max(width, 0.3);
                return std::sqrt(std::max(0.0, 1 - e * e));
            };
            const double warpUp = 0.5 + 0.5 * std::cos(M_PI * (v - 0.5 + i));
            const double weftUp = 0.5 - 0.5 * std::cos(M_PI * (u - 0.5 + j));
            // Fuzz runs along each thread.
            const double warpFuzz = pn.noise(x * 0.9, y * 0.12 + 400) * 0.12;
            const double weftFuzz = pn.noise(x * 0.12 + 800, y * 0.9) * 0.12;
            const double hWarp = section(fu, tw) * (0.55 + 0.45 * warpUp) + warpFuzz;
            const double hWeft = section(fv, tf) * (0.55 + 0.45 * weftUp) + weftFuzz;
            const bool warpOnTop = hWarp >= hWeft;
            height.at(x, y) = float(std::max(hWarp, hWeft));
            tone.at(x, y) = warpOnTop ? threadShade[(i & 2047)] : threadShade[2048 + (j & 2047)];
        }
    return height;
}

// A grey picture from a lightness plane, tinted by multiplying with `tint`.
Image greyImage(const Plane& v, Colour tint) {
    Image img(v.w, v.h);
    for (size_t i = 0; i < v.v.size(); ++i) img.px[i] = tint * clamp01(v.v[i]);
    return img;
}

// Distance to the nearest edge as a fraction of the shorter side, with corners rounded off
// (a soft minimum) so darkening by it shows no diagonal seam.
float edgeDistance(int x, int y, int w, int h) {
    const float unit = float(std::min(w, h)), k = 0.03f;
    const float dx = std::min(x, w - 1 - x) / unit, dy = std::min(y, h - 1 - y) / unit;
    return -k * std::log(std::exp(-dx / k) + std::exp(-dy / k));
}

// ---- backgrounds ---------------------------------------------------------------------

Image whitePaper(int w, int h) {
    Image img = sheet(w, h, 101, rgb(250, 248, 243), 0.018f, 0.2f, 3.5);
    paint(img, fibres(w, h, 102, 900, 8, 30, 0.7, 0.25), rgb(222, 218, 210), 0.3f);
    return img;
}

Image creamLaid(int w, int h) {
    Image img = sheet(w, h, 201, rgb(243, 233, 210), 0.03f, 0.14f, 3);
    Perlin pn(202);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Laid lines: the close wires of the mould; chain lines: the wider ones across them.
            const double laid = 0.5 + 0.5 * std::cos(2 * M_PI * (y + 0.8 * pn.noise(x / 80.0, y / 80.0)) / 4.6);
            const double cx = x + 3 * pn.noise(y / 120.0, 9.5);
            const double chain = std::fabs(std::fmod(cx + 1000 * 118.0 - 40, 118.0) - 59);
            const double chainDark = std::exp(-chain * chain / 3.0) * 0.035 * (0.7 + 0.3 * pn.noise(x / 9.0, y / 30.0));
            img.at(x, y) = img.at(x, y) * float(1 - 0.022 * laid - chainDark);
        }
    paint(img, fibres(w, h, 203, 700, 6, 25, 0.6, 0.3), rgb(214, 200, 170), 0.35f);
    return img;
}

Image parchment(int w, int h) {
    Image img = sheet(w, h, 301, rgb(238, 222, 184), 0.05f, 0.07f, 4);
    Plane blotch = fbmPlane(w, h, 302, 4, 6, 0.6);
    Perlin pn(304);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Colour& p = img.at(x, y);
            const float b = smoothstep(0.05f, 0.9f, blotch.at(x, y));
            p = mix(p, p * rgb(214, 176, 118), b * 0.55f);
            // Darker, browner towards the edges, unevenly.
            const float d = edgeDistance(x, y, w, h) + 0.05f * float(pn.fbm(x / 150.0, y / 150.0, 4));
            const float burn = 1.f - smoothstep(0.0f, 0.22f, d);
            p = mix(p, p * rgb(150, 98, 48), burn * 0.75f);
        }
    paint(img, fibres(w, h, 305, 500, 10, 40, 0.7, 0.25), rgb(196, 166, 112), 0.4f);
    return img;
}

Image kraft(int w, int h) {
    Image img = sheet(w, h, 401, rgb(180, 140, 98), 0.06f, 0.08f, 3);
    // Pulp clumps, then short fibres, dark and light.
    modulate(img, fbmPlane(w, h, 405, 60, 2, 0.5), 0.035f);
    paint(img, fibres(w, h, 402, 16000, 3, 11, 0.6, 0.5), rgb(128, 94, 60), 0.6f);
    paint(img, fibres(w, h, 403, 9000, 3, 10, 0.6, 0.5), rgb(210, 178, 138), 0.55f);
    paint(img, specks(w, h, 404, 260, 0.5, 1.6), rgb(70, 50, 30), 0.7f);
    return img;
}

Image canvasWeave(int w, int h, uint64_t seed, Colour tone, double pitch, double slub,
                  float toneVariation) {
    Plane threadTone;
    Plane height = weave(w, h, seed, pitch, slub, threadTone);
    Image img(w, h, tone);
    modulate(img, threadTone, toneVariation);
    modulate(img, fbmPlane(w, h, seed + 2, 3, 5), 0.04f);
    for (size_t i = 0; i < img.px.size(); ++i) img.px[i] = img.px[i] * (0.72f + 0.28f * height.v[i]);
    light(img, shade(height, 2.5f), 0.45f);
    return img;
}

Image blueWash(int w, int h) {
    Image img = sheet(w, h, 701, rgb(251, 250, 246), 0.01f, 0.28f, 6);
    Plane paperHeight = tooth(w, h, 702, 7);
    normalize(paperHeight);
    Plane n = fbmPlane(w, h, 703, 3, 6, 0.55);
    Plane bloom = fbmPlane(w, h, 704, 2.2, 5, 0.5);
    Plane clumps = whiteNoise(w, h, 705);
    blur(clumps, 1);
    Plane density(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Graded: full at the top where the brush started, paler as the wash ran out.
            const float t = float(y) / h;
            const float base = 1.05f - 0.75f * smoothstep(0.f, 1.f, t);
            float d = base * (0.78f + 0.3f * n.at(x, y));
            // Blooms: water pushed back into the drying wash leaves a pale centre and a dark rim.
            const float m = bloom.at(x, y);
            if (m > 0.3f) d *= 0.72f;
            d += 0.35f * base * std::exp(-std::pow((m - 0.3f) / 0.025f, 2.f));
            // Pigment settles into the valleys of the paper.
            d *= 1.f + 0.35f * (0.5f - paperHeight.at(x, y)) + 0.2f * clumps.at(x, y);
            density.at(x, y) = d;
        }
    pigment(img, density, rgb(95, 130, 205));
    return img;
}

Image roseOchreWash(int w, int h) {
    Image img = sheet(w, h, 801, rgb(251, 249, 244), 0.01f, 0.28f, 6);
    Plane paperHeight = tooth(w, h, 802, 7);
    normalize(paperHeight);
    Plane split = fbmPlane(w, h, 803, 1.6, 5, 0.5);
    Plane n1 = fbmPlane(w, h, 804, 3, 5, 0.55), n2 = fbmPlane(w, h, 805, 3, 5, 0.55);
    Plane rose(w, h), ochre(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Two colours dropped wet in wet: they meet along a soft, wandering line.
            const float s = split.at(x, y) + (float(x) / w - 0.5f) * 0.9f;
            const float a = smoothstep(-0.25f, 0.25f, s);
            const float grain = 1.f + 0.3f * (0.5f - paperHeight.at(x, y));
            const float tide = std::exp(-std::pow((n2.at(x, y) + 0.35f) / 0.02f, 2.f));
            rose.at(x, y) = (0.75f * (1 - a) * (0.8f + 0.3f * n1.at(x, y)) + 0.25f * tide * (1 - a)) * grain;
            ochre.at(x, y) = (0.7f * a * (0.8f + 0.3f * n2.at(x, y)) + 0.25f * tide * a) * grain;
        }
    pigment(img, rose, rgb(225, 120, 140));
    pigment(img, ochre, rgb(238, 190, 110));
    return img;
}

Image sageWash(int w, int h) {
    Image img = sheet(w, h, 1301, rgb(250, 249, 243), 0.01f, 0.28f, 6);
    Plane paperHeight = tooth(w, h, 1302, 7);
    normalize(paperHeight);
    Plane n = fbmPlane(w, h, 1303, 2.5, 6, 0.55);
    Plane puddles = fbmPlane(w, h, 1304, 3.5, 4, 0.5);
    Plane density(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Horizontal bands, as a wash laid stroke by stroke; the edges dried darker.
            const float band = 0.5f + 0.5f * float(std::sin(y / double(h) * 2.6 * M_PI + n.at(x, y) * 1.8));
            float d = 0.35f + 0.45f * band;
            const float p = puddles.at(x, y);
            d += 0.3f * std::exp(-std::pow((p - 0.2f) / 0.02f, 2.f)) - (p > 0.2f ? 0.12f : 0.f);
            d *= 1.f + 0.35f * (0.5f - paperHeight.at(x, y));
            density.at(x, y) = d;
        }
    pigment(img, density, rgb(160, 190, 140));
    return img;
}

Image dawnGradient(int w, int h) {
    Image img = sheet(w, h, 901, rgb(255, 255, 255), 0.012f, 0.25f, 5);
    const Colour top = rgb(196, 216, 238), middle = rgb(238, 228, 236), bottom = rgb(250, 214, 184);
    Plane dither = whiteNoise(w, h, 902);
    Plane wave = fbmPlane(w, h, 903, 1.5, 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float t = clamp01(float(y) / (h - 1) + 0.06f * wave.at(x, y));
            const Colour c = t < 0.5f ? mix(top, middle, smoothstep(0, 0.5f, t))
                                      : mix(middle, bottom, smoothstep(0.5f, 1.f, t));
            // A little noise keeps the smooth ramp from banding in 8 bits.
            img.at(x, y) = img.at(x, y) * c * (1.f + dither.at(x, y) * 0.006f);
        }
    return img;
}

Image duskVignette(int w, int h) {
    Image img = sheet(w, h, 1401, rgb(222, 214, 204), 0.03f, 0.3f, 5);
    Plane dither = whiteNoise(w, h, 1402);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float dx = (x - w * 0.5f) / (w * 0.5f), dy = (y - h * 0.45f) / (h * 0.5f);
            const float r = std::sqrt(dx * dx + dy * dy) / 1.35f;
            const Colour edge = rgb(92, 84, 96);
            img.at(x, y) = mix(img.at(x, y), edge, smoothstep(0.25f, 1.0f, r) * 0.85f) *
                           (1.f + dither.at(x, y) * 0.008f);
        }
    return img;
}

Image pastelPaper(int w, int h) {
    Image img(w, h, rgb(158, 170, 180));
    modulate(img, fbmPlane(w, h, 1001, 3, 6), 0.035f);
    // The dimpled face of a pastel sheet: a fine, irregular honeycomb.
    Perlin pn(1002);
    Plane height(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double wx = x + 4 * pn.fbm(x / 14.0, y / 14.0, 2);
            const double wy = y + 4 * pn.fbm(x / 14.0 + 5, y / 14.0 + 5, 2);
            const double a = std::sin(wx * 0.55) + std::sin((0.5 * wx + 0.866 * wy) * 0.55) +
                             std::sin((-0.5 * wx + 0.866 * wy) * 0.55);
            height.at(x, y) = float(-std::fabs(a) * 0.45 + pn.noise(x / 3.0, y / 3.0) * 0.6);
        }
    light(img, shade(height, 1.0f), 0.35f);
    paint(img, fibres(w, h, 1003, 1500, 5, 20, 0.6, 0.3), rgb(190, 198, 206), 0.4f);
    return img;
}

Image agedPaper(int w, int h) {
    Image img = sheet(w, h, 1101, rgb(236, 224, 196), 0.05f, 0.25f, 5);
    Plane foxing = specks(w, h, 1102, 160, 1.0, 5.0);
    Plane stain = fbmPlane(w, h, 1103, 2.0, 5, 0.5);
    Perlin pn(1104);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Colour& p = img.at(x, y);
            // Tea-coloured stains with a darker dried edge.
            const float s = stain.at(x, y);
            const float inside = smoothstep(0.30f, 0.34f, s);
            const float rim = std::exp(-std::pow((s - 0.32f) / 0.012f, 2.f));
            p = mix(p, p * rgb(222, 190, 140), inside * 0.5f + rim * 0.6f);
            const float d = edgeDistance(x, y, w, h) + 0.04f * float(pn.fbm(x / 90.0, y / 90.0, 4));
            p = mix(p, p * rgb(180, 140, 90), (1.f - smoothstep(0.f, 0.16f, d)) * 0.6f);
        }
    paint(img, foxing, rgb(168, 118, 72), 0.6f);
    return img;
}

Image washi(int w, int h) {
    Image img = sheet(w, h, 1201, rgb(246, 244, 236), 0.0f, 0.06f, 3);
    // Uneven thickness: thin areas are a little darker against the light.
    Plane cloud = fbmPlane(w, h, 1202, 5, 6, 0.6);
    modulate(img, cloud, 0.035f);
    Plane longFibres = fibres(w, h, 1203, 700, 40, 160, 0.9, 0.5);
    Plane shortFibres = fibres(w, h, 1204, 2500, 6, 30, 0.6, 0.35);
    // Long strands lie in the sheet: a pale halo round a slightly darker core.
    Plane halo = longFibres;
    blur(halo, 2);
    paint(img, halo, rgb(255, 255, 253), 1.6f);
    paint(img, longFibres, rgb(214, 206, 186), 0.45f);
    paint(img, shortFibres, rgb(218, 212, 196), 0.35f);
    return img;
}

// ---- textures ------------------------------------------------------------------------
// All neutral and light: they multiply a background and should only add surface.

Image grainTexture(int w, int h) {
    Plane s = shade(tooth(w, h, 2001, 3), 1.6f);
    Plane mottle = fbmPlane(w, h, 2002, 4, 5);
    Plane v(w, h);
    for (size_t i = 0; i < v.v.size(); ++i) v.v[i] = 0.95f + 0.16f * (s.v[i] - 1.f) + 0.02f * mottle.v[i];
    return greyImage(v, rgb(255, 254, 250));
}

Image coldPressTexture(int w, int h) {
    Plane height = fbmPlane(w, h, 2101, w / 18.0, 3, 0.45);
    Plane fine = tooth(w, h, 2102, 3);
    for (size_t i = 0; i < height.v.size(); ++i) height.v[i] = height.v[i] * 3.f + fine.v[i] * 0.4f;
    Plane s = shade(height, 1.3f);
    Plane v(w, h);
    for (size_t i = 0; i < v.v.size(); ++i) v.v[i] = 0.93f + 0.22f * (s.v[i] - 1.f);
    return greyImage(v, rgb(255, 254, 251));
}

Image canvasTexture(int w, int h) {
    Plane tone;
    Plane height = weave(w, h, 2201, 8, 0.12, tone);
    Plane s = shade(height, 2.5f);
    Plane v(w, h);
    for (size_t i = 0; i < v.v.size(); ++i)
        v.v[i] = 0.86f + 0.1f * height.v[i] + 0.12f * (s.v[i] - 1.f) + 0.015f * tone.v[i];
    return greyImage(v, rgb(255, 253, 248));
}

Image crumpledTexture(int w, int h) {
    // Facets: a warped Voronoi pattern, each cell a flat piece of paper tilted its own way;
    // the turbulence on top bends the pieces and adds the small creases.
    Rng rng(2301);
    struct Facet { double x, y, nx, ny; };
    std::vector<Facet> facets;
    for (int i = 0; i < 260; ++i) {
        const double a = rng.range(0, 2 * M_PI), tilt = rng.range(0.05, 0.45);
        facets.push_back({rng.range(0, w), rng.range(0, h), std::cos(a) * tilt, std::sin(a) * tilt});
    }
    Perlin pn(2302);
    Plane facetLight(w, h), bend(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double wx = x + 25 * pn.fbm(x / 180.0, y / 180.0, 3);
            const double wy = y + 25 * pn.fbm(x / 180.0 + 9, y / 180.0 + 9, 3);
            const Facet* best = &facets[0];
            double bestD = 1e30;
            for (const Facet& f : facets) {
                const double d = (wx - f.x) * (wx - f.x) + (wy - f.y) * (wy - f.y);
                if (d < bestD) bestD = d, best = &f;
            }
            // Same light as shade(): from the upper left, 45 degrees up.
            const double len = std::sqrt(best->nx * best->nx + best->ny * best->ny + 1);
            facetLight.at(x, y) = float(((best->nx * 0.5 + best->ny * 0.5) + 0.70710678) / len / 0.70710678);
            // Each octave turned a little, so the creases do not line up with the lattice.
            double t = 0, amp = 1, f = 6.0 / w, px = x, py = y;
            for (int o = 0; o < 5; ++o, amp *= 0.5, f *= 2) {
                t += amp * std::fabs(pn.noise(px * f + 31, py * f + 17));
                const double rx = px * 0.8 - py * 0.6, ry = px * 0.6 + py * 0.8;
                px = rx, py = ry;
            }
            bend.at(x, y) = float(-t * 18);
        }
    blur(facetLight, 1);
    Plane s = shade(bend, 1.f);
    Plane fine = shade(tooth(w, h, 2303, 3), 1.f);
    Plane v(w, h);
    for (size_t i = 0; i < v.v.size(); ++i)
        v.v[i] = 0.93f + 0.17f * (facetLight.v[i] - 1.f) + 0.24f * (s.v[i] - 1.f) + 0.06f * (fine.v[i] - 1.f);
    return greyImage(v, rgb(255, 254, 250));
}

Image charcoalTexture(int w, int h) {
    // Smudges: bundles of faint strokes along a few sweeping curves, softened by a finger.
    cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* cr = cairo_create(surf);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    Rng rng(2401);
    for (int s = 0; s < 9; ++s) {
        const double x0 = rng.range(-0.1, 1.1) * w, y0 = rng.range(0, 1) * h;
        const double angle = rng.range(-0.6, 0.6) + (s % 2 ? M_PI : 0);
        const double len = rng.range(0.4, 0.9) * w, width = rng.range(70, 180);
        const double x3 = x0 + std::cos(angle) * len, y3 = y0 + std::sin(angle) * len;
        const double bx = rng.range(-0.2, 0.2) * len, by = rng.range(-0.2, 0.2) * len;
        const double nx = -std::sin(angle), ny = std::cos(angle);
        for (int k = 0; k < 140; ++k) {
            const double off = rng.normal() * width * 0.35;
            const double t0 = rng.range(0, 0.3), t1 = rng.range(0.6, 1.0);
            auto pt = [&](double t, double& px, double& py) {
                const double bend = 4 * t * (1 - t);
                px = x0 + (x3 - x0) * t + bx * bend + nx * off;
                py = y0 + (y3 - y0) * t + by * bend + ny * off;
            };
            double px, py;
            pt(t0, px, py);
            cairo_move_to(cr, px, py);
            for (int i = 1; i <= 12; ++i) {
                pt(t0 + (t1 - t0) * i / 12.0, px, py);
                cairo_line_to(cr, px, py);
            }
            cairo_set_line_width(cr, rng.range(1, 6));
            cairo_set_source_rgba(cr, 0, 0, 0, rng.range(0.02, 0.09));
            cairo_stroke(cr);
        }
    }
    cairo_destroy(cr);
    cairo_surface_flush(surf);
    Plane smudge(w, h);
    const unsigned char* data = cairo_image_surface_get_data(surf);
    const int stride = cairo_image_surface_get_stride(surf);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) smudge.at(x, y) = data[y * stride + x] / 255.f;
    cairo_surface_destroy(surf);
    blur(smudge, 3);
    // Charcoal catches on the tops of the paper's tooth.
    Plane t = tooth(w, h, 2402, 3);
    normalize(t);
    Plane s = shade(tooth(w, h, 2402, 3), 1.2f);
    Plane dust = specks(w, h, 2403, 1500, 0.4, 1.3);
    Plane v(w, h);
    for (size_t i = 0; i < v.v.size(); ++i) {
        const float dark = smudge.v[i] * (0.55f + 0.9f * t.v[i]);
        v.v[i] = (0.985f + 0.08f * (s.v[i] - 1.f)) * (1.f - 0.7f * dark) - 0.3f * dust.v[i];
    }
    return greyImage(v, rgb(255, 255, 255));
}

Image linenTexture(int w, int h) {
    Plane tone;
    Plane height = weave(w, h, 2501, 5, 0.3, tone);
    Plane s = shade(height, 1.8f);
    Plane v(w, h);
    for (size_t i = 0; i < v.v.size(); ++i)
        v.v[i] = 0.88f + 0.08f * height.v[i] + 0.1f * (s.v[i] - 1.f) + 0.02f * tone.v[i];
    return greyImage(v, rgb(255, 253, 247));
}

Image recycledTexture(int w, int h) {
    Plane s = shade(tooth(w, h, 2601, 4), 1.2f);
    Plane mottle = fbmPlane(w, h, 2602, 5, 6, 0.6);
    Image img(w, h, rgb(246, 244, 238));
    modulate(img, mottle, 0.05f);
    light(img, s, 0.3f);
    // What the pulp brought with it: grey fibres, dark specks and a few coloured flecks.
    paint(img, fibres(w, h, 2603, 5000, 4, 16, 0.9, 0.6), rgb(185, 180, 170), 1.0f);
    paint(img, specks(w, h, 2604, 500, 0.5, 1.5), rgb(110, 104, 96), 0.7f);
    paint(img, fibres(w, h, 2605, 120, 3, 8, 0.9, 0.8), rgb(150, 170, 205), 0.8f);
    paint(img, fibres(w, h, 2606, 80, 3, 8, 0.9, 0.8), rgb(215, 160, 150), 0.8f);
    return img;
}

Image laidTexture(int w, int h) {
    Image img = creamLaid(w, h);
    // Keep the lines, drop the cream: a neutral sheet that only adds its pattern.
    for (auto& p : img.px) {
        const float l = 0.95f + 0.9f * ((p.r * 0.3f + p.g * 0.59f + p.b * 0.11f) - 0.93f);
        p = rgb(255, 254, 250) * l;
    }
    return img;
}

}  // namespace

std::vector<NamedPicture> backgroundPictures(int w, int h) {
    return {
        {"01-white-paper.jpg", [=] { return whitePaper(w, h); }},
        {"02-cream-laid.jpg", [=] { return creamLaid(w, h); }},
        {"03-parchment.jpg", [=] { return parchment(w, h); }},
        {"04-kraft.jpg", [=] { return kraft(w, h); }},
        {"05-canvas.jpg", [=] { return canvasWeave(w, h, 501, rgb(222, 206, 176), 7, 0.12, 0.03f); }},
        {"06-linen.jpg", [=] { return canvasWeave(w, h, 601, rgb(214, 208, 194), 4.5, 0.3, 0.05f); }},
        {"07-blue-wash.jpg", [=] { return blueWash(w, h); }},
        {"08-rose-ochre-wash.jpg", [=] { return roseOchreWash(w, h); }},
        {"09-sage-wash.jpg", [=] { return sageWash(w, h); }},
        {"10-dawn-gradient.jpg", [=] { return dawnGradient(w, h); }},
        {"11-dusk-vignette.jpg", [=] { return duskVignette(w, h); }},
        {"12-grey-pastel.jpg", [=] { return pastelPaper(w, h); }},
        {"13-aged-paper.jpg", [=] { return agedPaper(w, h); }},
        {"14-washi.jpg", [=] { return washi(w, h); }},
    };
}

std::vector<NamedPicture> texturePictures(int w, int h) {
    return {
        {"01-paper-grain.jpg", [=] { return grainTexture(w, h); }},
        {"02-cold-press.jpg", [=] { return coldPressTexture(w, h); }},
        {"03-canvas.jpg", [=] { return canvasTexture(w, h); }},
        {"04-crumpled.jpg", [=] { return crumpledTexture(w, h); }},
        {"05-charcoal-smudge.jpg", [=] { return charcoalTexture(w, h); }},
        {"06-linen.jpg", [=] { return linenTexture(w, h); }},
        {"07-recycled.jpg", [=] { return recycledTexture(w, h); }},
        {"08-laid.jpg", [=] { return laidTexture(w, h); }},
    };
}

Image frameMask(int w, int h) {
    Perlin pn(3001);
    Plane grain = whiteNoise(w, h, 3002);
    blur(grain, 1);
    Image img(w, h);
    const float unit = float(std::min(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Distances to the four sides in units of the shorter side.
            const float dl = x / unit, dr = (w - 1 - x) / unit, dt = y / unit, db = (h - 1 - y) / unit;
            const float dx = std::min(dl, dr), dy = std::min(dt, db);
            // A soft minimum rounds the corners a little.
            const float k = 0.02f;
            const float d = -k * std::log(std::exp(-dx / k) + std::exp(-dy / k));
            // Brush strokes run along the side they border: streaky noise stretched that way.
            const float wSide = smoothstep(-0.03f, 0.03f, dy - dx);  // 1 beside the left and right sides
            const float streakV = float(pn.fbm(x / 6.0, y / 140.0, 4, 0.6));
            const float streakH = float(pn.fbm(x / 140.0 + 50, y / 6.0, 4, 0.6));
            const float streak = streakV * wSide + streakH * (1 - wSide);
            const float wander = float(pn.fbm(x / 220.0 + 100, y / 220.0 + 100, 3));
            // Edge sits about 9 % in; the photo itself starts 4 % in, so its edge never shows.
            const float edge = 0.095f + 0.018f * wander + 0.016f * streak;
            const float v = smoothstep(edge - 0.012f, edge + 0.014f, d + 0.004f * grain.at(x, y));
            img.at(x, y) = Colour{v, v, v};
        }
    return img;
}
