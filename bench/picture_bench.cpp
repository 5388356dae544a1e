// Pictures per second: a full frame of tiles with eight sprites, composed
// whole (after a machine tick) and with the sprites between two ticks over
// the tile cache (every display refresh).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "support/machine_fixture.h"
#include "video/picture.h"

namespace vorblix {
namespace {

// Random graphics and colours, every cell used, eight sprites spread over
// the picture, two of them near the bottom (second pass).
struct BenchFrame {
    RomSet roms = test::rom_set_with_program({});
    Machine m = test::machine_with_program({});
    SpriteHistory history;
    BenchFrame() {
        std::mt19937 rng(11);
        for (int r = romset::tiles; r <= romset::lookup_prom; ++r)
            for (uint8_t& b : roms.regions[r]) b = uint8_t(rng());
        video::decode_graphics(roms, video::graphics);
        for (uint8_t& b : m.board.video) b = uint8_t(rng());
        for (uint8_t& b : m.board.colour) b = uint8_t(rng());
        for (int n = 0; n < 8; ++n) {
            m.board.sprite_attr[2 * n] = uint8_t(rng());
            m.board.sprite_attr[2 * n + 1] = uint8_t(rng() & 31);
            m.board.sprite_xy[2 * n] = uint8_t(40 + 22 * n);
            m.board.sprite_xy[2 * n + 1] = uint8_t(n < 6 ? 40 + 30 * n : 4 + n);
        }
        std::memcpy(history.previous_attr, m.board.sprite_attr, 16);
        std::memcpy(history.current_attr, m.board.sprite_attr, 16);
        std::memcpy(history.previous_xy, m.board.sprite_xy, 16);
        std::memcpy(history.current_xy, m.board.sprite_xy, 16);
        for (int n = 0; n < 8; ++n) history.current_xy[2 * n] += 2;  // each sprite moves 2 pixels
    }
};

void BM_WholePicture(benchmark::State& state) {
    BenchFrame f;
    for (auto _ : state) {
        video::draw_machine_picture(f.roms, f.m, false, true);
        benchmark::DoNotOptimize(video::machine_picture.pixels[0]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("pictures/s");
}
BENCHMARK(BM_WholePicture);

void BM_MovedSpritesPicture(benchmark::State& state) {
    BenchFrame f;
    DrawFlags flags;
    ComposePass pass;
    pass.moved_sprites = true;
    float blend = 0;
    for (auto _ : state) {
        pass.blend = blend;
        blend = blend >= 1 ? 0.0f : blend + 0.125f;
        video::compose_picture(f.roms, f.m, f.history, flags, pass);
        benchmark::DoNotOptimize(video::machine_picture.pixels[0]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("pictures/s");
}
BENCHMARK(BM_MovedSpritesPicture);

}  // namespace
}  // namespace vorblix
