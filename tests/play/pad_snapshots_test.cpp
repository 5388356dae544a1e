// The game RAM that vibration and the light bar read, and the tick's
// vibration step over it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "log/log.h"
#include "machine/ram_map.h"
#include "play/pad_snapshots.h"
#include "play/tick.h"

namespace vorblix {
namespace {

// Each byte the snapshots read holds a value of its own.
std::unique_ptr<Machine> marked_machine() {
    // The loop writes 1 to 10 from ghost_position through hero_position + 1. The expectations
    // below show how the snapshots read those bytes: each ghost's x then y in turn (x at 1, 3, 5,
    // 7 and y at 2, 4, 6, 8), then the hero's x and y (9 and 10).
    auto m = std::make_unique<Machine>();
    Board& b = m->board;
    for (uint16_t a = ram::ghost_position; a <= ram::hero_position + 1; ++a)
        machine::write_byte(b, a, uint8_t(a - ram::ghost_position + 1));  // 1..10
    machine::write_byte(b, ram::hero_dying, 21);
    machine::write_byte(b, ram::energized, 22);
    for (uint16_t k = 0; k < 4; ++k) machine::write_byte(b, uint16_t(ram::ghost_frightened + k), uint8_t(31 + k));
    machine::write_byte(b, ram::main_state, 41);
    machine::write_byte(b, ram::sub_state, 42);
    machine::write_byte(b, ram::current_player, 43);
    machine::write_byte(b, ram::dots_eaten, 44);
    machine::write_byte(b, ram::level, 45);
    machine::write_byte(b, ram::lives, 46);
    machine::write_byte(b, ram::credits, 47);
    // Player 1 scores 123450, player 2 scores 9870.
    machine::write_byte(b, ram::score_1, 0x50);
    machine::write_byte(b, ram::score_1 + 1, 0x34);
    machine::write_byte(b, ram::score_1 + 2, 0x12);
    machine::write_byte(b, ram::score_2, 0x70);
    machine::write_byte(b, ram::score_2 + 1, 0x98);
    return m;
}

TEST(PadSnapshots, EachValueFromItsAddress) {
    const auto m = marked_machine();
    const RumbleSnapshot r = play::read_rumble_snapshot(m->board);
    // The values come from addresses whose names differ from the fields: game_state is read from
    // main_state (41), frightened from energized (22) and dying from hero_dying (21).
    EXPECT_EQ(r.game_state, 41);
    EXPECT_EQ(r.sub_state, 42);
    EXPECT_EQ(r.level, 45);
    EXPECT_EQ(r.lives, 46);
    EXPECT_EQ(r.credits, 47);
    EXPECT_EQ(r.dying, 21);
    EXPECT_EQ(r.frightened, 22);
    // The snapshot's score is both players' scores added: 123450 + 9870 = 133320.
    EXPECT_EQ(r.score, 123450 + 9870);
    EXPECT_EQ(r.hero_x, 9);
    EXPECT_EQ(r.hero_y, 10);
    EXPECT_EQ(r.ghost_x, (std::array<int32_t, 4>{1, 3, 5, 7}));
    EXPECT_EQ(r.ghost_y, (std::array<int32_t, 4>{2, 4, 6, 8}));
    EXPECT_EQ(r.ghost_frightened, (std::array<int32_t, 4>{31, 32, 33, 34}));

    // The light bar snapshot also reads dots_eaten and current_player, which the rumble snapshot
    // is not checked for.
    const LightBarSnapshot l = play::read_light_bar_snapshot(m->board);
    EXPECT_EQ(l.game_state, 41);
    EXPECT_EQ(l.sub_state, 42);
    EXPECT_EQ(l.dying, 21);
    EXPECT_EQ(l.frightened, 22);
    EXPECT_EQ(l.lives, 46);
    EXPECT_EQ(l.dots_eaten, 44);
    EXPECT_EQ(l.player, 43);
    EXPECT_EQ(l.score, 133320);
    EXPECT_EQ(l.hero_x, 9);
    EXPECT_EQ(l.ghost_y, r.ghost_y);
    EXPECT_EQ(l.ghost_frightened, r.ghost_frightened);
}

TEST(PadSnapshots, TheTickStepRunsOnlyWithMotorsAndTheLevelOn) {
    auto game = std::make_unique<play::Session>();
    Machine* m = &game->machine;
    Vibration v;
    // Only the address of stand_in is used, to give the pad a non-null controller pointer.
    int stand_in = 0;
    Pad pad;
    int rumbles = 0;
    PadSends sends;
    sends.rumble = [&](uint16_t, uint16_t, uint32_t) { ++rumbles; };
    v.sender.pad = &pad;
    v.sender.sends = &sends;
    // The log line at the end prints this tick count as the machine frame.
    uint64_t ticks = 500;
    TickContext c;
    c.game = game.get();
    c.outputs.vibration = &v;
    c.board.tick_count = &ticks;

    struct Case {
        bool controller, motors;
        uint32_t level;
        int calls;
    };
    // Only the last case, with a controller, motors and a nonzero level, expects the step to run.
    // A level of 0 stops it as surely as a missing controller.
    const Case cases[] = {{false, true, 2, 0}, {true, false, 2, 0}, {true, true, 0, 0}, {true, true, 1, 1}};
    for (const Case& k : cases) {
        pad.controller = k.controller ? reinterpret_cast<_SDL_GameController*>(&stand_in) : nullptr;
        pad.has_rumble = k.motors;
        // The queue is reset for each case so that ticks left by an earlier case do not count
        // toward this one. queue.ticks then reads 1 if the step ran and 0 if it was skipped.
        v.queue = RumbleQueue{};
        v.queue.level = k.level;
        play::tick_vibration(c);
        EXPECT_EQ(v.queue.ticks, k.calls);
    }

    // A coin at the attract screen, past the warm-up: counted, logged with
    // the tick, and sent.
    log::text.clear();
    // The queue keeps level 1 from the last case, so the step runs here too.
    v.queue.ticks = 400;
    machine::write_byte(m->board, ram::credits, 1);
    play::tick_vibration(c);
    EXPECT_EQ(v.counts[rumble_coin], 1);
    EXPECT_EQ(log::text, "Vibration: COIN at machine frame 500\n");
    EXPECT_EQ(rumbles, 1);
}

}  // namespace
}  // namespace vorblix
