// The surround's CPU work: the ambient average made in every composing
// pass, the cabinet drawn when the window changes, and "surround.png" read
// once at start-up (a full-HD picture of every filter).
#include <benchmark/benchmark.h>

#include <vector>

#include "support/png_writer.h"
#include "video/canvas.h"
#include "video/surround.h"

namespace vorblix {
namespace {

void ambient_average(benchmark::State& state) {
    std::vector<uint32_t> canvas(size_t(canvas_width) * canvas_height);
    // The index times a large odd constant, kept to the low 24 bits, gives neighbouring pixels
    // unlike colours with a zero top byte.
    for (size_t i = 0; i < canvas.size(); ++i) canvas[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
    std::vector<uint32_t> out(surround::ambient_width * surround::ambient_height);
    for (auto _ : state) {
        // The average reads from the same canvas every iteration and writes into the same
        // ambient-sized output buffer.
        surround::block_average(canvas.data(), canvas_width, canvas_game_width, canvas_height, surround::ambient_width,
                                surround::ambient_height, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    // One item is one whole average, so items per second reads as averages per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ambient_average);

void cabinet_full_hd(benchmark::State& state) {
    std::vector<uint32_t> pixels(size_t(1920) * 1080);
    for (auto _ : state) {
        // Since 744 + 432 + 744 = 1920 and 36 + 1008 + 36 = 1080, the rectangle, read as x, y,
        // width, height, is centred in the picture.
        surround::draw_cabinet(pixels.data(), 1920, 1080, {744, 36, 432, 1008});
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(cabinet_full_hd)->Unit(benchmark::kMillisecond);

void read_png_full_hd(benchmark::State& state) {
    test::PngRecipe recipe;
    recipe.width = 1920;
    recipe.height = 1080;
    recipe.colour_type = PNG_COLOR_TYPE_RGB_ALPHA;
    recipe.rows.resize(size_t(1920) * 1080 * 4);
    // 7680 is one row's bytes (1920 pixels times 4); bytes rise by one every 30 across and by 3
    // per row, wrapping at 256.
    for (size_t i = 0; i < recipe.rows.size(); ++i) recipe.rows[i] = uint8_t((i % 7680) / 30 + (i / 7680) * 3);
    const std::vector<uint8_t> png = test::make_png(recipe);
    SurroundPicture picture;
    for (auto _ : state) {
        // A non-empty returned text means the PNG was refused.
        if (!surround::read_png(png.data(), png.size(), picture).empty()) state.SkipWithError("refused");
        benchmark::DoNotOptimize(picture.pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(read_png_full_hd)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorblix
