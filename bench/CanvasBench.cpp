// Drawing a preview-sized picture onto a preview-sized canvas in each blend mode, in bands on
// several threads and on the calling thread alone.
#include "platform/graphics/Canvas.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

constexpr int kWidth = 1500, kHeight = 1125;

ImageRef photo(int w, int h, int seed) {
    auto img = PixelImage::create(w, h, PixelLayout::Native);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img->setPixel(x, y, {uint8_t((x * 7 + seed) % 256), uint8_t((y * 3 + x) % 256),
                                 uint8_t((x + y * seed) % 256), 255});
    return img;
}

constexpr std::array kModes{BlendMode::Normal,     BlendMode::Multiply, BlendMode::ColorDodge,
                            BlendMode::Difference, BlendMode::Color,    BlendMode::Luminosity};
constexpr std::array kModeNames{"Normal", "Multiply", "ColorDodge", "Difference", "Color", "Luminosity"};

// Args: blend mode index, banded (1) or single-threaded (0), picture width (its height keeps
// the canvas's aspect).
void BM_DrawImage(benchmark::State& state) {
    const BlendMode mode = kModes[state.range(0)];
    const bool banded = state.range(1) != 0;
    const int w = int(state.range(2)), h = w * kHeight / kWidth;
    static const ImageRef backdrop = photo(kWidth, kHeight, 3);
    const ImageRef picture = photo(w, h, 5);
    Canvas canvas(kWidth, kHeight);
    canvas.setBandedDrawing(banded);
    canvas.drawImage(backdrop, {0, 0, kWidth, kHeight});
    canvas.setBlendMode(mode);
    for (auto _ : state) canvas.drawImage(picture, {0, 0, kWidth, kHeight});
    state.SetLabel(std::string(kModeNames[state.range(0)]) + (banded ? " banded" : " single") +
                   (w == kWidth ? "" : " stretched"));
}

void modes(benchmark::internal::Benchmark* b) {
    for (int m = 0; m < int(kModes.size()); ++m)
        for (int banded : {0, 1}) b->Args({m, banded, kWidth});
    // A stretched picture takes the resampling path.
    for (int m : {0, 4})
        for (int banded : {0, 1}) b->Args({m, banded, 1000});
}

} // namespace

BENCHMARK(BM_DrawImage)->Apply(modes)->Unit(benchmark::kMillisecond)->UseRealTime();
