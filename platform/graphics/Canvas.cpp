#include "platform/graphics/Canvas.h"

#include "platform/foundation/ParallelFor.h"
#include "platform/graphics/Resample.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace {

using SurfaceRef = std::shared_ptr<cairo_surface_t>;

SurfaceRef adopt(cairo_surface_t* s) {
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return SurfaceRef(s, cairo_surface_destroy);
}

// A private cairo surface over pixels owned elsewhere. Every band and every use gets its own:
// cairo and pixman keep unsynchronised state (reference counts, clip regions) on each
// surface, so threads never share one.
SurfaceRef wrap(const uint8_t* data, cairo_format_t format, int w, int h, int stride) {
    // Cairo only reads a surface used as a source or a mask.
    return adopt(cairo_image_surface_create_for_data(const_cast<uint8_t*>(data), format, w, h, stride));
}

SurfaceRef wrap(cairo_surface_t* s) {
    return wrap(cairo_image_surface_get_data(s), cairo_image_surface_get_format(s),
                cairo_image_surface_get_width(s), cairo_image_surface_get_height(s),
                cairo_image_surface_get_stride(s));
}

cairo_operator_t operatorFor(BlendMode mode) {
    switch (mode) {
    case BlendMode::Normal: return CAIRO_OPERATOR_OVER;
    case BlendMode::Multiply: return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::ColorDodge: return CAIRO_OPERATOR_COLOR_DODGE;
    case BlendMode::Difference: return CAIRO_OPERATOR_DIFFERENCE;
    case BlendMode::Color: return CAIRO_OPERATOR_HSL_COLOR;
    case BlendMode::Luminosity: return CAIRO_OPERATOR_HSL_LUMINOSITY;
    }
    return CAIRO_OPERATOR_OVER;
}

double unit(double v) { return v >= 0 ? std::min(v, 1.0) : 0.0; } // NaN gives 0

bool drawable(const Rect& r) {
    return r.width > 0 && r.height > 0 && std::isfinite(r.x) && std::isfinite(r.y) &&
           std::isfinite(r.width) && std::isfinite(r.height);
}

bool invertible(cairo_matrix_t m) { return cairo_matrix_invert(&m) == CAIRO_STATUS_SUCCESS; }

// Maps user space onto the pixels of a w x h picture shown upright (top row at the top) and
// stretched over r.
cairo_matrix_t pictureMatrix(const Rect& r, int w, int h) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, w / r.width, 0, 0, -h / r.height, -r.x * w / r.width,
                      (r.y + r.height) * h / r.height);
    return m;
}

// The picture stretched over r in user space. Pad extension repeats the edge pixels instead of
// fading to transparent where the bilinear filter reaches past the picture, so stretched edges
// keep their colour.
cairo_pattern_t* stretchedPattern(cairo_surface_t* picture, const Rect& r) {
    cairo_matrix_t m = pictureMatrix(r, cairo_image_surface_get_width(picture),
                                     cairo_image_surface_get_height(picture));
    cairo_pattern_t* p = cairo_pattern_create_for_surface(picture);
    cairo_pattern_set_matrix(p, &m);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(p, CAIRO_FILTER_BILINEAR);
    return p;
}

bool isIntegerTranslation(const cairo_matrix_t& m) {
    return m.xx == 1 && m.yy == 1 && m.xy == 0 && m.yx == 0 && m.x0 == std::round(m.x0) &&
           m.y0 == std::round(m.y0);
}

// One pixel spread over four 16-bit lanes, so that all four channels blend in one multiply.
uint64_t lanes(uint32_t p) { return (p & 0x00ff00ffu) | (uint64_t(p & 0xff00ff00u) << 24); }
uint32_t packLanes(uint64_t v) { return uint32_t(v & 0x00ff00ffu) | uint32_t((v >> 24) & 0xff00ff00u); }
uint64_t mix(uint64_t a, uint64_t b, uint32_t f) { // f in 1/256
    constexpr uint64_t kMask = 0x00ff00ff00ff00ffull, kHalf = 0x0080008000800080ull;
    return ((a * (256 - f) + b * f + kHalf) >> 8) & kMask;
}

// Bilinear samples of a Native picture, edge pixels repeated beyond it, for the device pixels
// whose top left is (x0, y0) and which fill `out`. Cairo rounds a transform differently for
// each band it is drawn in, so bands sample here instead, in whole-number arithmetic fixed
// once per draw: any band gives the pixels one whole pass would.
void resample(const PixelImage& pic, const cairo_matrix_t& toPicture, int x0, int y0, cairo_surface_t* out) {
    const int w = cairo_image_surface_get_width(out), h = cairo_image_surface_get_height(out);
    const int stride = cairo_image_surface_get_stride(out);
    uint8_t* data = cairo_image_surface_get_data(out);
    const long long pw = pic.width(), ph = pic.height();
    // Picture position of device pixel (x, y), centres to centres, in 1/2^24 pixel:
    // u = ux x + uy y + u0. Rounding the steps also drops the last bits of error of a
    // transform such as a quarter turn, so exact positions stay exact.
    auto fixed = [](double v) { return std::llround(std::clamp(v, -1e6, 1e6) * (1 << 24)); };
    const cairo_matrix_t& m = toPicture;
    const long long ux = fixed(m.xx), uy = fixed(m.xy), u0 = fixed(0.5 * m.xx + 0.5 * m.xy + m.x0 - 0.5);
    const long long vx = fixed(m.yx), vy = fixed(m.yy), v0 = fixed(0.5 * m.yx + 0.5 * m.yy + m.y0 - 0.5);
    for (int r = 0; r < h; ++r) {
        long long u = ux * x0 + uy * (y0 + r) + u0, v = vx * x0 + vy * (y0 + r) + v0;
        uint32_t* d = reinterpret_cast<uint32_t*>(data + size_t(r) * stride);
        for (int c = 0; c < w; ++c, u += ux, v += vx) {
            // To 1/256 pixel: whole pixel and blend weight.
            const long long su = (u + (1 << 15)) >> 16, sv = (v + (1 << 15)) >> 16;
            const long long ix = su >> 8, iy = sv >> 8;
            const int xa = int(std::clamp(ix, 0LL, pw - 1)), xb = int(std::clamp(ix + 1, 0LL, pw - 1));
            const auto* ra = reinterpret_cast<const uint32_t*>(pic.row(int(std::clamp(iy, 0LL, ph - 1))));
            const auto* rb = reinterpret_cast<const uint32_t*>(pic.row(int(std::clamp(iy + 1, 0LL, ph - 1))));
            const uint32_t fx = uint32_t(su & 255), fy = uint32_t(sv & 255);
            d[c] = packLanes(mix(mix(lanes(ra[xa]), lanes(ra[xb]), fx), mix(lanes(rb[xa]), lanes(rb[xb]), fx), fy));
        }
    }
    cairo_surface_mark_dirty(out);
}

// Where alpha sits in a 4-byte pixel of the colour layouts.
int alphaOffset(PixelLayout layout) { return layout == PixelLayout::WorkingARGB ? 0 : 3; }

bool hasTransparency(const PixelImage& img) {
    if (img.layout() == PixelLayout::Gray8) return false;
    const int a = alphaOffset(img.layout());
    for (int y = 0; y < img.height(); ++y) {
        const uint8_t* p = img.row(y) + a;
        uint8_t all = 255;
        for (int x = 0; x < img.width(); ++x) all &= p[4 * x];
        if (all != 255) return true;
    }
    return false;
}

// Whether a mask's coverage is its alpha. A picture without transparency has nothing to say in
// its alpha: its grey level is the coverage, as for a grey picture. An image mask never looks at
// alpha.
bool coverageIsAlpha(const ImageRef& mask, MaskRule rule) {
    return rule == MaskRule::Coverage && mask->layout() != PixelLayout::Gray8 && hasTransparency(*mask);
}

// The mask as one alpha byte per pixel: the share of paint that lands there.
SurfaceRef coverageOf(const ImageRef& mask, MaskRule rule, bool useAlpha) {
    SurfaceRef out = adopt(cairo_image_surface_create(CAIRO_FORMAT_A8, mask->width(), mask->height()));
    if (!out) return nullptr;
    ImageRef grey = useAlpha ? nullptr : convertImage(mask, PixelLayout::Gray8);
    if (!useAlpha && !grey) return nullptr;
    uint8_t* data = cairo_image_surface_get_data(out.get());
    const int stride = cairo_image_surface_get_stride(out.get());
    const int w = mask->width();
    parallelFor(0, mask->height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint8_t* d = data + size_t(y) * stride;
            if (useAlpha) {
                const uint8_t* p = mask->row(y) + alphaOffset(mask->layout());
                for (int x = 0; x < w; ++x) d[x] = p[4 * x];
            } else {
                const uint8_t* g = grey->row(y);
                for (int x = 0; x < w; ++x) d[x] = rule == MaskRule::ImageMask ? 255 - g[x] : g[x];
            }
        }
    }, 32);
    cairo_surface_mark_dirty(out.get());
    return out;
}

// The device pixels [x0, x1) x [y0, y1) of a w x h canvas that the rectangle r reaches under m.
struct Reach {
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bool aligned = false; // r covers whole device pixels only
};

bool reachOf(const cairo_matrix_t& m, const Rect& r, int w, int h, Reach* reach) {
    double left = INFINITY, right = -INFINITY, top = INFINITY, bottom = -INFINITY;
    for (auto [x, y] : {std::pair{r.x, r.y}, {r.x + r.width, r.y}, {r.x, r.y + r.height},
                        {r.x + r.width, r.y + r.height}}) {
        cairo_matrix_transform_point(&m, &x, &y);
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    if (!(left < w && right > 0 && top < h && bottom > 0)) return false;
    reach->aligned = m.xy == 0 && m.yx == 0 && left == std::round(left) && right == std::round(right) &&
                     top == std::round(top) && bottom == std::round(bottom);
    reach->x0 = int(std::max(0.0, std::floor(left)));
    reach->x1 = int(std::min(double(w), std::ceil(right)));
    reach->y0 = int(std::max(0.0, std::floor(top)));
    reach->y1 = int(std::min(double(h), std::ceil(bottom)));
    return true;
}

// The map from device pixels (user space under m) to the pixels of a w x h picture stretched
// over r.
cairo_matrix_t deviceToPicture(const cairo_matrix_t& m, const Rect& r, int w, int h) {
    cairo_matrix_t toUser = m, out;
    cairo_matrix_invert(&toUser);
    const cairo_matrix_t userToPicture = pictureMatrix(r, w, h);
    cairo_matrix_multiply(&out, &toUser, &userToPicture);
    return out;
}

// Whether the map stretches the picture upright (neither turned nor mirrored).
bool uprightStretch(const cairo_matrix_t& t, ResampleAxis* across, ResampleAxis* down) {
    *across = {t.xx, t.x0};
    *down = {t.yy, t.y0};
    return t.xy == 0 && t.yx == 0 && t.xx > 0 && t.yy > 0;
}

// Whether the map stretches the picture upright and reduces it along an axis; such a picture
// is averaged by the resampler rather than sampled.
bool uprightReduction(const cairo_matrix_t& t, ResampleAxis* across, ResampleAxis* down) {
    return uprightStretch(t, across, down) && (reduces(*across) || reduces(*down));
}

constexpr int kMinBandRows = 32;

} // namespace

struct Canvas::State {
    cairo_matrix_t ctm{};
    BlendMode mode = BlendMode::Normal;
    double alpha = 1.0;
    RGBA fill{0, 0, 0, 1};
    SurfaceRef clip; // A8, canvas-sized, device space; empty while nothing is clipped
};

// One fill or picture draw, as every band repeats it.
struct Canvas::Paint {
    Rect rect;
    const PixelImage* picture = nullptr; // Native, rows a multiple of 4 bytes; null for a fill
    RGBA color;
    // Filled in by paint(): the device columns the rectangle reaches, and for a picture that is
    // not a plain pixel copy, the map from device pixels to the picture's.
    int x0 = 0, x1 = 0;
    bool pixelAligned = false; // the rectangle covers whole device pixels only
    // The first draw on a blank canvas, covering all of it in the normal mode: what it paints
    // replaces the uncleared pixels (over transparent, a paint is its own source).
    bool overwrite = false;
    bool resample = false;
    Averaging averaging = Averaging::Paired; // Exact only where the draw is averaged exactly
    cairo_matrix_t toPicture{};
    // A picture reduced along an axis of an upright stretch, averaged once for all bands: the
    // device pixels [x0, x1) x [resampledY0, ...).
    ImageRef resampled{};
    int resampledY0 = 0;
};

Canvas::Canvas(int pixelWidth, int pixelHeight, double scale)
    : state_(std::make_unique<State>()) {
    if (pixelWidth <= 0 || pixelHeight <= 0 || !(scale > 0) || !std::isfinite(scale)) return;
    // Cairo draws straight into a picture's memory, so the finished picture needs no copy.
    auto pixels = PixelImage::createForOverwrite(pixelWidth, pixelHeight, PixelLayout::Native);
    if (!pixels || cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, pixelWidth) != pixels->bytesPerRow()) return;
    cairo_surface_t* s = cairo_image_surface_create_for_data(pixels->mutableData(), CAIRO_FORMAT_ARGB32,
                                                             pixelWidth, pixelHeight, pixels->bytesPerRow());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return;
    }
    pixels_ = std::move(pixels);
    surface_ = s;
    cr_ = cairo_create(s);
    pixelWidth_ = pixelWidth;
    pixelHeight_ = pixelHeight;
    scale_ = scale;
    blank_ = true;
    // y up, in points.
    cairo_matrix_init(&state_->ctm, scale, 0, 0, -scale, 0, pixelHeight);
    syncContext();
}

Canvas::~Canvas() {
    if (cr_) cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
}

bool Canvas::isValid() const { return surface_ != nullptr; }

void Canvas::clearIfBlank() const {
    if (!blank_) return;
    blank_ = false;
    cairo_surface_flush(surface_);
    clearBytes(pixels_->mutableData(), pixels_->byteCount());
    cairo_surface_mark_dirty(surface_);
}

void Canvas::syncContext() {
    if (!cr_) return;
    // Cairo refuses a singular transform for good; ours just draws nothing while it lasts.
    if (invertible(state_->ctm)) cairo_set_matrix(cr_, &state_->ctm);
    cairo_set_operator(cr_, operatorFor(state_->mode));
}

void Canvas::setFillColor(const RGBA& color) { state_->fill = color; }

void Canvas::setBlendMode(BlendMode mode) {
    state_->mode = mode;
    syncContext();
}

void Canvas::setAlpha(double alpha) { state_->alpha = unit(alpha); }

void Canvas::translate(double dx, double dy) {
    cairo_matrix_translate(&state_->ctm, dx, dy);
    syncContext();
}

void Canvas::rotate(double radians) {
    cairo_matrix_rotate(&state_->ctm, radians);
    syncContext();
}

void Canvas::scaleBy(double sx, double sy) {
    cairo_matrix_scale(&state_->ctm, sx, sy);
    syncContext();
}

void Canvas::concat(double a, double b, double c, double d, double tx, double ty) {
    cairo_matrix_t t;
    cairo_matrix_init(&t, a, b, c, d, tx, ty);
    cairo_matrix_multiply(&state_->ctm, &t, &state_->ctm);
    syncContext();
}

void Canvas::saveState() { saved_.push_back(*state_); }

void Canvas::restoreState() {
    if (saved_.empty()) return;
    *state_ = std::move(saved_.back());
    saved_.pop_back();
    syncContext();
}

void Canvas::fillRect(const Rect& r) {
    if (!isValid() || !drawable(r)) return;
    paint({r, nullptr, state_->fill});
}

void Canvas::drawImage(const ImageRef& img, const Rect& r, Averaging averaging) {
    if (!isValid() || !img || !drawable(r)) return;
    ImageRef source = img->layout() == PixelLayout::Native && img->bytesPerRow() % 4 == 0
                          ? img
                          : convertImage(img, PixelLayout::Native);
    if (!source) return;
    Paint p{r, source.get(), {}};
    p.averaging = averaging;
    paint(std::move(p));
}

void Canvas::paint(Paint p) {
    const cairo_matrix_t& m = state_->ctm;
    if (!invertible(m)) return;
    // Only the pixels the rectangle reaches.
    Reach reach;
    if (!reachOf(m, p.rect, pixelWidth_, pixelHeight_, &reach)) return;
    p.pixelAligned = reach.aligned;
    p.x0 = reach.x0;
    p.x1 = reach.x1;
    const int y0 = reach.y0, y1 = reach.y1;
    const bool everyPixel = reach.aligned && p.x0 == 0 && y0 == 0 && p.x1 == pixelWidth_ && y1 == pixelHeight_;
    p.overwrite = blank_ && everyPixel && state_->mode == BlendMode::Normal && !state_->clip &&
                  (!p.picture || state_->alpha >= 1.0);
    if (p.picture) {
        p.toPicture = deviceToPicture(m, p.rect, p.picture->width(), p.picture->height());
        p.resample = !isIntegerTranslation(p.toPicture);
        // A reduction is averaged, not sampled; enlargements and turned or mirrored draws keep
        // the bilinear samples below. An exact average, of any upright stretch that is not a
        // plain copy, carries the rectangle's edges in its pixels: the rectangle then clips to
        // whole device pixels only.
        ResampleAxis across, down;
        const bool exact = p.resample && p.averaging == Averaging::Exact && uprightStretch(p.toPicture, &across, &down);
        if (!exact) p.averaging = Averaging::Paired;
        if (exact || (p.resample && uprightReduction(p.toPicture, &across, &down))) {
            p.resampled = resampleRegion(*p.picture, across, down, p.x0, y0, p.x1 - p.x0, y1 - y0, p.averaging);
            if (!p.resampled) return;
            p.resampledY0 = y0;
            p.pixelAligned = p.pixelAligned || exact;
        }
    }

    if (!p.overwrite) clearIfBlank();
    blank_ = false;
    cairo_surface_flush(surface_);
    if (banded_ && (long long)pixelWidth_ * pixelHeight_ > kBandedPixels)
        parallelFor(y0, y1, [&](int from, int to) { paintBand(p, from, to); }, kMinBandRows);
    else
        paintBand(p, y0, y1);
    cairo_surface_mark_dirty(surface_);
}

// Draws p into the canvas rows [y0, y1) through a context of their own, whose transform is the
// canvas's shifted up by y0 rows, so each band lands exactly where one whole pass would.
void Canvas::paintBand(const Paint& p, int y0, int y1) const {
    const int stride = cairo_image_surface_get_stride(surface_);
    SurfaceRef target = wrap(cairo_image_surface_get_data(surface_) + size_t(y0) * stride,
                             CAIRO_FORMAT_ARGB32, pixelWidth_, y1 - y0, stride);
    if (!target) return;
    const State& s = *state_;
    cairo_t* cr = cairo_create(target.get());
    cairo_matrix_t m = s.ctm;
    m.y0 -= y0;
    if (p.averaging == Averaging::Exact) {
        // The averaged pixels carry the rectangle's edges already.
        cairo_rectangle(cr, p.x0, 0, p.x1 - p.x0, y1 - y0);
        cairo_clip(cr);
        cairo_set_matrix(cr, &m);
    } else {
        cairo_set_matrix(cr, &m);
        cairo_rectangle(cr, p.rect.x, p.rect.y, p.rect.width, p.rect.height);
        cairo_clip(cr);
    }
    cairo_set_operator(cr, p.overwrite ? CAIRO_OPERATOR_SOURCE : operatorFor(s.mode));

    SurfaceRef picture;
    if (p.picture) {
        if (p.resampled) {
            picture = wrap(p.resampled->row(y0 - p.resampledY0), CAIRO_FORMAT_ARGB32, p.resampled->width(), y1 - y0,
                           p.resampled->bytesPerRow());
        } else if (p.resample) {
            picture = adopt(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, p.x1 - p.x0, y1 - y0));
            if (picture) resample(*p.picture, p.toPicture, p.x0, y0, picture.get());
        } else {
            picture = wrap(p.picture->data(), CAIRO_FORMAT_ARGB32, p.picture->width(),
                           p.picture->height(), p.picture->bytesPerRow());
        }
        if (!picture) {
            cairo_destroy(cr);
            return;
        }
        if (p.resample) {
            // Already in band pixels.
            cairo_identity_matrix(cr);
            cairo_set_source_surface(cr, picture.get(), p.x0, 0);
            cairo_set_matrix(cr, &m);
        } else {
            cairo_pattern_t* pattern = stretchedPattern(picture.get(), p.rect);
            cairo_set_source(cr, pattern);
            cairo_pattern_destroy(pattern);
        }
    } else {
        // A fill's global alpha goes into its colour.
        cairo_set_source_rgba(cr, unit(p.color.r), unit(p.color.g), unit(p.color.b),
                              unit(p.color.a) * s.alpha);
    }

    const bool fade = p.picture && s.alpha < 1.0;
    const bool nonSeparable = s.mode == BlendMode::Color || s.mode == BlendMode::Luminosity;
    if (nonSeparable && (fade || s.clip || !p.pixelAligned)) {
        // Pixman's non-separable blend modes go wrong through any mask, the antialiased edge
        // of a clip included, so the faded and clipped source is made first, on a group of its
        // own, and then blended without a mask or clip.
        cairo_push_group(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_paint_with_alpha(cr, fade ? s.alpha : 1.0);
        if (SurfaceRef mask = s.clip ? wrap(s.clip.get()) : nullptr) {
            cairo_reset_clip(cr); // the edges are on the group already
            cairo_identity_matrix(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
            cairo_set_source_surface(cr, mask.get(), 0, -y0);
            cairo_paint(cr);
        }
        cairo_pop_group_to_source(cr);
        cairo_reset_clip(cr);
        cairo_paint(cr);
    } else if (!s.clip) {
        cairo_paint_with_alpha(cr, fade ? s.alpha : 1.0);
    } else {
        if (fade) {
            // The mask takes the place of the alpha in the final composite, so the picture
            // is faded first, on a group of its own. The group already carries the edges of
            // the rectangle: clipping again would fade them twice.
            cairo_push_group(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            cairo_paint_with_alpha(cr, s.alpha);
            cairo_pop_group_to_source(cr);
            cairo_reset_clip(cr);
        }
        if (SurfaceRef mask = wrap(s.clip.get())) {
            cairo_identity_matrix(cr);
            cairo_mask_surface(cr, mask.get(), 0, -y0);
        }
    }
    cairo_destroy(cr);
}

void Canvas::clipToMask(const Rect& r, const ImageRef& mask, MaskRule rule) {
    if (!isValid() || !mask) return;
    SurfaceRef clip = adopt(cairo_image_surface_create(CAIRO_FORMAT_A8, pixelWidth_, pixelHeight_));
    if (!clip) return;
    cairo_t* cr = cairo_create(clip.get());
    // Outside r the new clip stays 0: nothing lands there.
    if (drawable(r) && invertible(state_->ctm)) {
        // A mask reduced upright is averaged to the device pixels it reaches, as a picture is.
        const bool useAlpha = coverageIsAlpha(mask, rule);
        ResampleAxis across, down;
        Reach reach;
        ImageRef reduced;
        if (uprightReduction(deviceToPicture(state_->ctm, r, mask->width(), mask->height()), &across, &down) &&
            reachOf(state_->ctm, r, pixelWidth_, pixelHeight_, &reach)) {
            if (const ImageRef native = toNative(mask))
                reduced = resampleRegion(*native, across, down, reach.x0, reach.y0, reach.x1 - reach.x0,
                                         reach.y1 - reach.y0);
        }
        if (SurfaceRef coverage = coverageOf(reduced ? reduced : mask, rule, useAlpha)) {
            cairo_set_matrix(cr, &state_->ctm);
            cairo_rectangle(cr, r.x, r.y, r.width, r.height);
            cairo_clip(cr);
            if (reduced) {
                // Already in device pixels.
                cairo_identity_matrix(cr);
                cairo_set_source_surface(cr, coverage.get(), reach.x0, reach.y0);
            } else {
                cairo_pattern_t* pattern = stretchedPattern(coverage.get(), r);
                cairo_set_source(cr, pattern);
                cairo_pattern_destroy(pattern);
            }
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_paint(cr);
            cairo_reset_clip(cr);
            cairo_identity_matrix(cr);
        }
    }
    if (SurfaceRef previous = state_->clip ? wrap(state_->clip.get()) : nullptr) {
        // Clips combine: what lands is the product of both shares.
        cairo_set_source_surface(cr, previous.get(), 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_IN);
        cairo_paint(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(clip.get());
    state_->clip = std::move(clip);
}

ImageRef Canvas::makeImage() const {
    if (!isValid()) return nullptr;
    clearIfBlank();
    cairo_surface_flush(surface_);
    return convertImage(pixels_, PixelLayout::Native);
}

ImageRef Canvas::takeImage() {
    if (!isValid()) return nullptr;
    clearIfBlank();
    cairo_surface_flush(surface_);
    cairo_destroy(cr_);
    cairo_surface_finish(surface_);
    cairo_surface_destroy(surface_);
    cr_ = nullptr;
    surface_ = nullptr;
    return std::move(pixels_);
}
