// The program's own allocations over frames: a game in play on the playing
// set, with its picture composed and drawn in every CRT look. Its own
// operator new counts them while a frame runs (SDL's allocations, through
// malloc, are not the program's).
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "machine/decoded_program.h"
#include "machine/ram_map.h"
#include "native/table.h"
#include "play/replay.h"
#include "support/synthetic_roms.h"
#include "video/canvas.h"
#include "video/crt.h"
#include "video/graphics.h"
#include "video/picture.h"
#include "video/render_fixture.h"

namespace {
// Gates the count so set-up and warm-up allocations are left out.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

// Every replaced operator new ends here: it counts while counting is on and takes memory from
// malloc, asking for 1 byte on a zero size so a distinct pointer comes back; failure throws
// bad_alloc.
void* allocate(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

// Replacing the global operators covers the whole test binary, so every new made by the program
// passes through allocate.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
// The nothrow form turns the bad_alloc from allocate into a null result.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept { return operator new(size, t); }
// Every delete, sized or not, goes to free, matching the malloc in allocate.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace vorblix {
namespace {

TEST(FrameAllocations, NoneOverFramesOfAGameInEveryLook) {
    const RomSet roms = test::synthetic_rom_set(test::SyntheticVariant::playing);
    std::string error;
    ASSERT_TRUE(native::install_rom_program(roms, error)) << error;
    ASSERT_TRUE(native::build_routine_table(error)) << error;
    video::decode_graphics(roms, video::graphics);
    auto m = std::make_unique<Machine>();
    ASSERT_TRUE(machine::reset(*m, roms));
    m->routines = native::routine_table();
    AutoplayState autoplay;
    InputPorts ports;
    SpriteHistory sprites;
    DrawFlags flags;
    // One frame: autoplay inputs into the machine's ports, a frame run, then the picture composed
    // and copied onto the overlay canvas.
    auto frame = [&] {
        replay::autoplay_step(autoplay, ports);
        m->board.in0 = ports.in0;
        m->board.in1 = ports.in1;
        machine::run_frame(*m);
        flags.new_tick = true;
        video::compose_picture(roms, *m, sprites, flags, ComposePass{});
        overlay::copy_machine_picture(video::machine_picture, overlay::canvas);
    };
    // Up to 20000 frames waiting for main state 3, which the assertion below treats as a started
    // game.
    for (int i = 0; i < 20000 && machine::read_byte(m->board, ram::main_state) != 3; ++i) frame();
    ASSERT_EQ(machine::read_byte(m->board, ram::main_state), 3) << "the autoplay inputs started no game";

    // Three times 224 x 288, on the dummy video driver with a software renderer.
    test::RenderWindow window(224 * 3, 288 * 3, "dummy", SDL_RENDERER_SOFTWARE);
    ASSERT_EQ(window.error, "");
    for (const crt::Look& look : crt::looks) {
        SCOPED_TRACE(look.name);
        video::FrameSettings settings;
        settings.mask = look.mask;
        settings.glow = look.glow;
        settings.curve = look.curve;
        settings.scanlines = look.scanlines != 0;
        // The first passes make the textures, the mesh and the scratch.
        for (int i = 0; i < 3; ++i) {
            frame();
            window.draw(settings, overlay::canvas);
        }
        // The count is reset for each look and starts only after that look's warm-up frames.
        allocations = 0;
        counting = true;
        for (int i = 0; i < 60; ++i) {
            frame();
            window.draw(settings, overlay::canvas);
            SDL_RenderPresent(window.renderer);
        }
        counting = false;
        // Any new during the 60 frames, inside the frame, window.draw or the present, fails this
        // look.
        EXPECT_EQ(allocations.load(), 0);
    }
}

}  // namespace
}  // namespace vorblix
