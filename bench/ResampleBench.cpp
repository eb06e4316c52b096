// Resampling: the resize (working copy, textures, backgrounds, save photos) and a picture drawn
// stretched onto a canvas, reduced by 1.5 and by 2.67 and enlarged, at the working size
// (1500 x 1125) and at the largest export size (3000 x 3000).
#include "Model/Utilities.h"
#include "platform/graphics/Canvas.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>

namespace {

// Photo-like sources, made once per size.
const ImageRef& source(int w, int h) {
    static std::map<std::pair<int, int>, ImageRef> made;
    ImageRef& img = made[{w, h}];
    if (!img) img = bench::photoLike(w, h);
    return img;
}

// Args: target width, target height, source width, source height.
void BM_Resize(benchmark::State& state) {
    const int tw = int(state.range(0)), th = int(state.range(1));
    const ImageRef& src = source(int(state.range(2)), int(state.range(3)));
    for (auto _ : state) benchmark::DoNotOptimize(createScaledCGImage(src, float(tw), float(th)));
    state.SetLabel(std::to_string(src->width()) + "x" + std::to_string(src->height()) + " to " +
                   std::to_string(tw) + "x" + std::to_string(th));
}

void BM_StretchedDraw(benchmark::State& state) {
    const int tw = int(state.range(0)), th = int(state.range(1));
    const ImageRef& src = source(int(state.range(2)), int(state.range(3)));
    Canvas canvas(tw, th);
    for (auto _ : state) canvas.drawImage(src, {0, 0, double(tw), double(th)});
    state.SetLabel(std::to_string(src->width()) + "x" + std::to_string(src->height()) + " onto " +
                   std::to_string(tw) + "x" + std::to_string(th));
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Args({1500, 1125, 2268, 1701})->Args({1500, 1125, 4000, 3000})->Args({1500, 1125, 1024, 768});
    b->Args({3000, 3000, 4500, 4500})->Args({3000, 3000, 8000, 8000})->Args({3000, 3000, 1500, 1500});
}

} // namespace

BENCHMARK(BM_Resize)->Apply(sizes)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_StretchedDraw)->Apply(sizes)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
