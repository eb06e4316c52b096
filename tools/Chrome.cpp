/*
 * Draws the application's chrome pictures with Cairo: noisy background tiles, two-state mode
 * buttons with an emblem, 32 x 32 tool icons and a colour wheel swatch. Pixel pictures go through
 * tile(), which writes premultiplied ARGB words straight into an image surface; the others are
 * vector drawings on a cairo_t over a fresh surface. chromePictures pairs each file name with a
 * function that builds its surface only when called. Each builder returns a new surface that it
 * has not destroyed, so whoever calls it must destroy it.
 */
#include "tools/Chrome.h"

#include "tools/Noise.h"

#include <algorithm>
#include <cmath>

namespace {

// Alpha goes in the top byte, then red, green and blue, each clamped to 0..1 and scaled by alpha.
// Colour(1, 0.5, 0) at alpha 1 gives 0xFF, 0x80 (127.5 rounds to 128), 0x00, so 0xFFFF8000. Values
// pushed past 1 by the noise saturate instead of wrapping.
uint32_t packPixel(Colour c, float alpha = 1.f) {
    auto byte = [](float v) { return uint32_t(std::lround(clamp01(v) * 255.f)); };
    // Cairo wants premultiplied components.
    return byte(alpha) << 24 | byte(c.r * alpha) << 16 | byte(c.g * alpha) << 8 | byte(c.b * alpha);
}

// A tile filled pixel by pixel.
cairo_surface_t* tile(int w, int h, const std::function<Colour(int, int)>& colourAt) {
    // Rows can be padded, so each row is found through the stride and never as y * w.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // Cairo must be flushed before its memory is written by hand, and told afterwards through
    // mark_dirty that it changed. packPixel is called with its default alpha, so every tile is
    // opaque.
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) row[x] = packPixel(colourAt(x, y));
    }
    cairo_surface_mark_dirty(s);
    return s;
}

// The tool strip: a soft vertical ramp with faint horizontal brushing. It repeats across;
// its height is the strip's.
cairo_surface_t* toolStripTile() {
    // t runs from 0 on the top row to 1 on row 79, so the ramp ends exactly on the darker colour.
    // The brushing only scales brightness by 2.5 percent of the noise value, and the first and
    // last rows are then overwritten with a light and a dark edge line.
    const int w = 128, h = 80;
    Perlin pn(4001);
    return tile(w, h, [&](int x, int y) {
        const float t = float(y) / (h - 1);
        Colour c = mix(rgb(78, 80, 85), rgb(54, 56, 60), t);
        const float brush = float(pn.fbm(x * 4.0 / w, y / 1.7, 3, 0.5, 4, 0));
        c = c * (1.f + 0.025f * brush);
        if (y == 0) c = rgb(108, 110, 115);
        if (y == h - 1) c = rgb(32, 33, 36);
        return c;
    });
}

// A quiet, seamless grey with a little grain, so large panels do not look flat.
cairo_surface_t* grainTile(int size, Colour base, uint64_t seed, float mottle, float grain) {
    // The mottle scales the smooth plane's value, while the grain is the blurred white noise
    // rescaled by normalize and centred on zero by subtracting 0.5.
    Plane m = fbmPlane(size, size, seed, 4, 4, 0.5, true);
    Plane g = whiteNoise(size, size, seed + 1);
    blur(g, 1, true);
    normalize(g);
    return tile(size, size, [&](int x, int y) {
        return base * (1.f + mottle * m.at(x, y) + grain * (g.at(x, y) - 0.5f));
    });
}

// Four quarter arcs, clockwise from the top right. new_sub_path keeps the first arc from being
// joined by a line to the current point, and r must not exceed half of w or h or the corners
// overlap.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void setColour(cairo_t* cr, Colour c, double alpha = 1) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// The classic emblem: a pencil over the hatching it has just drawn.
void pencilEmblem(cairo_t* cr, Colour ink) {
    // All six hatching strokes build up one path and are stroked together, 5.5 apart and each
    // rising 12 as it goes right.
    setColour(cr, ink, 0.85);
    cairo_set_line_width(cr, 1.4);
    for (int i = 0; i < 6; ++i) {  // hatching
        const double x = 30 + i * 5.5;
        cairo_move_to(cr, x, 45);
        cairo_line_to(cr, x + 9, 33);
    }
    cairo_stroke(cr);
    cairo_set_line_width(cr, 1.6);
    cairo_move_to(cr, 24, 47);
    cairo_curve_to(cr, 36, 41, 48, 51, 64, 44);
    cairo_stroke(cr);

    // The save and restore keep the translation and rotation out of the caller's later drawing.
    // Rotating by -pi/4 turns +x up and to the right on screen, so the body, from 12 to 40 along
    // x, rises from the tip at (62, 32).
    cairo_save(cr);
    cairo_translate(cr, 62, 32);
    cairo_rotate(cr, -M_PI / 4);
    // Body, wood cone and lead, along -x from the tip at the origin.
    setColour(cr, ink);
    roundedRect(cr, 12, -5, 28, 10, 1.5);
    cairo_fill(cr);
    // The wood cone is only outlined, while the small lead triangle at the tip is filled.
    cairo_move_to(cr, 12, -5);
    cairo_line_to(cr, 0, 0);
    cairo_line_to(cr, 12, 5);
    cairo_close_path(cr);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    cairo_move_to(cr, 4.5, -1.9);
    cairo_line_to(cr, 0, 0);
    cairo_line_to(cr, 4.5, 1.9);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_restore(cr);
}

// The preset emblem: a framed landscape.
void frameEmblem(cairo_t* cr, Colour ink) {
    setColour(cr, ink);
    cairo_set_line_width(cr, 2.5);
    cairo_rectangle(cr, 31, 13, 38, 34);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 1);
    // The half-pixel offsets put the 1-wide lines on pixel centres so they stay sharp.
    cairo_rectangle(cr, 36.5, 18.5, 27, 23);
    cairo_stroke(cr);
    cairo_arc(cr, 56, 25, 3, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_move_to(cr, 37, 41);
    cairo_line_to(cr, 45, 30);
    cairo_line_to(cr, 50, 36);
    cairo_line_to(cr, 54, 32);
    cairo_line_to(cr, 63, 41);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// The dark outline is drawn first, one pixel lower than the body, so it shows as a shadow below
// it. The body is then filled, and its path is kept for the rim stroke.
cairo_surface_t* modeButton(bool active, void (*emblem)(cairo_t*, Colour)) {
    const int w = 100, h = 60;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    // The gradient runs from y 2 to h - 2, the body's own top and bottom.
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, 2, 0, h - 2);
    if (active) {
        cairo_pattern_add_color_stop_rgb(fill, 0, 0.33, 0.58, 0.90);
        cairo_pattern_add_color_stop_rgb(fill, 1, 0.17, 0.38, 0.70);
    } else {
        cairo_pattern_add_color_stop_rgb(fill, 0, 0.33, 0.34, 0.36);
        cairo_pattern_add_color_stop_rgb(fill, 1, 0.22, 0.23, 0.25);
    }
    roundedRect(cr, 1.5, 2.5, w - 3, h - 4, 8);  // one pixel lower: room for the shadow above
    setColour(cr, rgb(0, 0, 0), 0.45);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    roundedRect(cr, 2, 2, w - 4, h - 4, 7.5);
    cairo_set_source(cr, fill);
    // fill_preserve keeps the body path for the rim stroke that follows.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(fill);
    // A lighter top edge reads as a raised button.
    cairo_pattern_t* rim = cairo_pattern_create_linear(0, 2, 0, h - 2);
    cairo_pattern_add_color_stop_rgba(rim, 0, 1, 1, 1, active ? 0.55 : 0.25);
    cairo_pattern_add_color_stop_rgba(rim, 1, 1, 1, 1, 0.04);
    cairo_set_source(cr, rim);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_pattern_destroy(rim);
    emblem(cr, active ? rgb(255, 255, 255) : rgb(196, 199, 204));
    cairo_destroy(cr);
    return s;
}

// ---- tool icons: 32 x 32 light line drawings with a faint shadow for the dark strip ----

void loadIcon(cairo_t* cr) {
    // The folder's back is an open outline and its front a slanted closed panel. Both start at (4,
    // 25) so their corners meet.
    cairo_move_to(cr, 4, 25);
    cairo_line_to(cr, 4, 8);
    cairo_line_to(cr, 12, 8);
    cairo_line_to(cr, 14.5, 11);
    cairo_line_to(cr, 25, 11);
    cairo_line_to(cr, 25, 14.5);
    cairo_stroke(cr);
    cairo_move_to(cr, 4, 25);
    cairo_line_to(cr, 8.5, 14.5);
    cairo_line_to(cr, 29, 14.5);
    cairo_line_to(cr, 24.5, 25);
    cairo_close_path(cr);
    cairo_stroke(cr);
}

void saveIcon(cairo_t* cr) {
    cairo_move_to(cr, 16, 4);
    cairo_line_to(cr, 16, 19);
    cairo_move_to(cr, 10, 13.5);
    cairo_line_to(cr, 16, 19.5);
    cairo_line_to(cr, 22, 13.5);
    cairo_move_to(cr, 5, 19);
    cairo_line_to(cr, 5, 27);
    cairo_line_to(cr, 27, 27);
    cairo_line_to(cr, 27, 19);
    cairo_stroke(cr);
}

// The handle's 3.5 width is set inside a save and restore, so the plus and minus strokes that
// follow keep the icon's width of 2.
void lens(cairo_t* cr) {
    cairo_arc(cr, 13.5, 13.5, 8.5, 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_save(cr);
    cairo_set_line_width(cr, 3.5);
    cairo_move_to(cr, 20, 20);
    cairo_line_to(cr, 27.5, 27.5);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void zoomInIcon(cairo_t* cr) {
    lens(cr);
    cairo_move_to(cr, 9.5, 13.5);
    cairo_line_to(cr, 17.5, 13.5);
    cairo_move_to(cr, 13.5, 9.5);
    cairo_line_to(cr, 13.5, 17.5);
    cairo_stroke(cr);
}

void zoomOutIcon(cairo_t* cr) {
    lens(cr);
    cairo_move_to(cr, 9.5, 13.5);
    cairo_line_to(cr, 17.5, 13.5);
    cairo_stroke(cr);
}

void fitIcon(cairo_t* cr) {
    const double c[4][6] = {{4, 11, 4, 4, 11, 4}, {21, 4, 28, 4, 28, 11},
                            {28, 21, 28, 28, 21, 28}, {11, 28, 4, 28, 4, 21}};
    for (const auto& k : c) {
        cairo_move_to(cr, k[0], k[1]);
        cairo_line_to(cr, k[2], k[3]);
        cairo_line_to(cr, k[4], k[5]);
    }
    cairo_stroke(cr);
    cairo_save(cr);
    cairo_set_line_width(cr, 1.5);
    cairo_rectangle(cr, 10.25, 12.25, 11.5, 7.5);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void actualSizeIcon(cairo_t* cr) {
    cairo_save(cr);
    cairo_set_line_width(cr, 1.5);
    roundedRect(cr, 3.75, 6.75, 24.5, 18.5, 2.5);
    cairo_stroke(cr);
    cairo_restore(cr);
    cairo_move_to(cr, 8.5, 12.5);  // "1:1"
    cairo_line_to(cr, 11, 11);
    cairo_line_to(cr, 11, 21);
    cairo_move_to(cr, 19.5, 12.5);
    cairo_line_to(cr, 22, 11);
    cairo_line_to(cr, 22, 21);
    cairo_stroke(cr);
    cairo_arc(cr, 16, 13.5, 1.3, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_arc(cr, 16, 19, 1.3, 0, 2 * M_PI);
    cairo_fill(cr);
}

// The arc sweeps from 0.75 pi to 2.1 pi, about 243 degrees, and ends at about (25.0, 19.9).
void rotationIcon(cairo_t* cr) {
    // A clockwise arc: Cairo's angles grow clockwise on screen.
    const double cx = 16, cy = 17, r = 9.5, a0 = M_PI * 0.75, a1 = M_PI * 2.1;
    cairo_arc(cr, cx, cy, r, a0, a1);
    cairo_stroke(cr);
    const double tx = cx + r * std::cos(a1), ty = cy + r * std::sin(a1);
    // The derivative of (cos, sin) gives the direction of travel as angles grow.
    const double dx = -std::sin(a1), dy = std::cos(a1);  // direction of travel
    const double len = 6, spread = 0.6;
    // Each wing turns the travel direction by plus or minus 0.6 radians and steps 6 back from the
    // tip. The tip itself is pushed 1.5 forward, and fill_preserve plus stroke rounds the
    // arrowhead with the round join.
    auto wing = [&](double side) {
        const double c = std::cos(spread * side), s = std::sin(spread * side);
        return std::pair{tx - len * (dx * c - dy * s), ty - len * (dx * s + dy * c)};
    };
    const auto [lx, ly] = wing(1);
    const auto [rx, ry] = wing(-1);
    cairo_move_to(cr, lx, ly);
    cairo_line_to(cr, tx + dx * 1.5, ty + dy * 1.5);
    cairo_line_to(cr, rx, ry);
    cairo_close_path(cr);
    cairo_fill_preserve(cr);
    cairo_stroke(cr);
}

void eyeIcon(cairo_t* cr) {
    cairo_move_to(cr, 3, 16);
    cairo_curve_to(cr, 9, 7, 23, 7, 29, 16);
    cairo_curve_to(cr, 23, 25, 9, 25, 3, 16);
    cairo_close_path(cr);
    cairo_stroke(cr);
    cairo_arc(cr, 16, 16, 5, 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_arc(cr, 16, 16, 2.2, 0, 2 * M_PI);
    cairo_fill(cr);
}

// Each icon is drawn twice with the same path: first one pixel lower in 35 percent black as a
// shadow, then in light grey on top. The draw functions here set no colour of their own, so both
// passes take the colour set here. The line caps, joins and width are set before the save, so they
// hold for both passes.
cairo_surface_t* icon(void (*draw)(cairo_t*)) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 32, 32);
    cairo_t* cr = cairo_create(s);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 2);
    cairo_save(cr);
    cairo_translate(cr, 0, 1);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    draw(cr);
    cairo_restore(cr);
    cairo_set_source_rgb(cr, 0.93, 0.935, 0.945);
    draw(cr);
    cairo_destroy(cr);
    return s;
}

}  // namespace

// Each entry builds a fresh surface only when its function is called.
std::vector<NamedSurface> chromePictures() {
    return {
        {"buttonbg.png", [] { return toolStripTile(); }},
        {"rightbg.png", [] { return grainTile(128, rgb(60, 62, 66), 4101, 0.02f, 0.035f); }},
        {"DisplayBg.png", [] { return grainTile(128, rgb(42, 43, 46), 4201, 0.025f, 0.04f); }},
        {"classic.png", [] { return modeButton(false, pencilEmblem); }},
        {"classic-a.png", [] { return modeButton(true, pencilEmblem); }},
        {"preset.png", [] { return modeButton(false, frameEmblem); }},
        {"preset-a.png", [] { return modeButton(true, frameEmblem); }},
        {"tools/load.png", [] { return icon(loadIcon); }},
        {"tools/save.png", [] { return icon(saveIcon); }},
        {"tools/zoomin.png", [] { return icon(zoomInIcon); }},
        {"tools/zoomout.png", [] { return icon(zoomOutIcon); }},
        {"tools/fittoscreen.png", [] { return icon(fitIcon); }},
        {"tools/actualsize.png", [] { return icon(actualSizeIcon); }},
        {"tools/rotation.png", [] { return icon(rotationIcon); }},
        {"tools/showOrigin.png", [] { return icon(eyeIcon); }},
    };
}

// The centre c and the wheel's radius, 0.4 of the size, are measured to pixel centres through the
// 0.5 offsets.
cairo_surface_t* colourSwatch(int size) {
    const float c = size * 0.5f, outer = size * 0.4f;
    return tile(size, size, [&](int x, int y) {
        const float dx = x + 0.5f - c, dy = y + 0.5f - c, r = std::sqrt(dx * dx + dy * dy);
        // Hue around, saturation outwards, on white; a grey ring edges the wheel.
        const float hue = (std::atan2(-dy, dx) / float(2 * M_PI) + 1.f) * 6.f;
        // n = 5, 3, 1 for red, green and blue. Straight right of the centre the hue is 6, and red
        // gives k = 5, min -1, so 1. Green gives k = 3 and blue k = 1, both min 1, so 0: pure red.
        auto channel = [&](float n) {
            const float k = std::fmod(n + hue, 6.f);
            return 1.f - clamp01(std::min({k, 4.f - k, 1.f}));
        };
        const Colour pure{channel(5), channel(3), channel(1)};
        const Colour wheel = mix(rgb(255, 255, 255), pure, clamp01(r / outer));
        // inside is 1 within the wheel and fades over one pixel at its edge, with 0.5 exactly on
        // it. ring is 1 within 0.5 of outer + 1.5 and 0 beyond 1.5 of it, which makes a grey band
        // about 3 pixels wide just outside the wheel.
        const float inside = clamp01(outer - r + 0.5f);
        const float ring = clamp01(1.f - std::fabs(r - outer - 1.5f) + 0.5f);
        return mix(mix(rgb(255, 255, 255), wheel, inside), rgb(170, 170, 170), ring);
    });
}
