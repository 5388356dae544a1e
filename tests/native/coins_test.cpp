// The translated coin, credit and player-indicator routines on their own,
// driven frame by frame as the interrupt routine calls them.
#include <gtest/gtest.h>

#include <string>

#include "machine/ram_map.h"
#include "native/coins.h"
#include "native/entries.h"
#include "native/entry_bench.h"
#include "native/harness.h"

namespace vorblix {
namespace {

using test::EntryBench;
using test::EntryCost;

constexpr uint16_t credits = ram::credits;

// The interrupt routine's calls of the coin routines in one frame.
void coin_frame(EntryBench& b) {
    const std::pair<NativeRoutine, uint16_t> calls[] = {{native::at_0267, 0x0267}, {native::at_02AD, 0x02AD}};
    for (auto [routine, pc] : calls) {
        b.m.sp = EntryBench::stack;
        b.poke16(EntryBench::stack, EntryBench::caller);
        b.call(routine, pc);
        ASSERT_EQ(b.m.pc, EntryBench::caller);
        ASSERT_EQ(b.m.sp, EntryBench::stack + 2);
    }
}

void one_coin_per_credit(EntryBench& b) {
    b.poke(ram::coins_per_step, 1);
    b.poke(ram::credits_per_step, 1);
}

TEST(CoinInputs, CreditsAt99LookAtNoCoin) {
    EntryBench b;
    b.poke(credits, 0x99);
    b.m.board.in0 = 0x00;  // every coin input down
    b.poke(ram::coin_histories, 0x06);  // a coin press due this frame were it looked at
    const EntryCost cost = b.call(native::at_0267, 0x0267);
    EXPECT_EQ(cost, (EntryCost{52, 6}));
    EXPECT_EQ(b.m.board.latch[6], 0);
    EXPECT_EQ(b.peek(ram::coin_histories), 0x06);
    EXPECT_EQ(b.m.pc, EntryBench::caller);

    EntryBench below;
    below.poke(credits, 0x98);
    below.call(native::at_0267, 0x0267);
    EXPECT_EQ(below.m.board.latch[6], 1);
}

// in0 bit 7 counts a coin at once; bits 6 and 5 ask for a counter pulse,
// which counts its coin when it starts.
TEST(CoinInputs, HeldForManyFramesCountsOnce) {
    for (int bit : {7, 6, 5}) {
        EntryBench b;
        one_coin_per_credit(b);
        std::string latch_trace;
        for (int frame = 0; frame < 40; ++frame) {
            const bool down = frame >= 2;  // released for two frames, then held
            b.m.board.in0 = static_cast<uint8_t>(down ? ~(1u << bit) : 0xFF);
            coin_frame(b);
            latch_trace += static_cast<char>('0' + b.m.board.latch[7]);
        }
        EXPECT_EQ(b.peek(credits), 0x01) << "in0 bit " << bit;
        EXPECT_EQ(b.peek(ram::pending_pulses), 0) << "in0 bit " << bit;
        if (bit == 7) {
            EXPECT_EQ(latch_trace, std::string(40, '0'));
        } else {
            // The press is seen in frame 3; the pulse starts in the same
            // frame and holds the latch for 8 frames.
            EXPECT_EQ(latch_trace, std::string(3, '0') + std::string(8, '1') + std::string(29, '0'))
                << "in0 bit " << bit;
        }
    }
}

TEST(CountCoin, CostsAndCredits) {
    struct Case {
        const char* what;
        uint8_t per_credit, counted, step, before;
        EntryCost cost;
        uint8_t after, counted_after;
        bool sound;
    };
    const Case cases[] = {
        {"first of two coins", 2, 0, 1, 0x00, {52, 5}, 0x00, 1, false},
        {"second of two coins", 2, 1, 1, 0x00, {139, 16}, 0x01, 0, true},
        {"BCD carry from 09", 1, 0, 1, 0x09, {139, 16}, 0x10, 0, true},
        {"98 plus 2 is capped", 1, 0, 2, 0x98, {146, 17}, 0x99, 0, true},
        {"99 plus 1 is capped", 1, 0, 1, 0x99, {146, 17}, 0x99, 0, true},
    };
    for (const Case& c : cases) {
        EntryBench b;
        b.poke(ram::coins_per_step, c.per_credit);
        b.poke(ram::coins_counted, c.counted);
        b.poke(ram::credits_per_step, c.step);
        b.poke(credits, c.before);
        b.poke(ram::sound_request, 0x01);
        EXPECT_EQ(b.call(native::at_02DF, 0x02DF), c.cost) << c.what;
        EXPECT_EQ(b.peek(credits), c.after) << c.what;
        EXPECT_EQ(b.peek(ram::coins_counted), c.counted_after) << c.what;
        EXPECT_EQ(b.peek(ram::sound_request), c.sound ? 0x03 : 0x01) << c.what;
        EXPECT_EQ(b.m.pc, EntryBench::caller) << c.what;
        EXPECT_EQ(b.m.wz, EntryBench::caller) << c.what;
    }
}

// A coin routine that counted a coin leaves the inner call's return address
// below its own, as a Z80 would.
TEST(CoinInputs, InnerCallLeavesItsReturnAddress) {
    EntryBench b;
    one_coin_per_credit(b);
    b.poke(ram::coin_histories, 0x06);  // one more frame held: 0x0C
    b.m.board.in0 = 0x7F;          // bit 7 down
    b.call(native::at_0267, 0x0267);
    EXPECT_EQ(b.peek(credits), 0x01);
    EXPECT_EQ(b.peek16(EntryBench::stack - 2), 0x0286);

    EntryBench p;
    one_coin_per_credit(p);
    p.poke(ram::pending_pulses, 1);
    p.call(native::at_02AD, 0x02AD);
    EXPECT_EQ(p.peek(credits), 0x01);
    EXPECT_EQ(p.m.board.latch[7], 1);
    EXPECT_EQ(p.peek16(EntryBench::stack - 2), 0x02C4);
}

// >>credit latches and player labels

constexpr uint16_t label1 = 0x43D8, label2 = 0x43C5;

std::string label_at(const EntryBench& b, uint16_t at) {
    std::string s;
    for (uint16_t i = 0; i < 3; ++i) s += static_cast<char>(b.peek(static_cast<uint16_t>(at + i)));
    return s;
}

uint16_t indicators_frame(EntryBench& b) {
    b.m.sp = EntryBench::stack;
    b.poke16(EntryBench::stack, EntryBench::caller);
    b.poke16(EntryBench::stack - 2, 0);
    b.call(native::at_02FD, 0x02FD);
    EXPECT_EQ(b.m.pc, EntryBench::caller);
    EXPECT_EQ(b.m.ix, label1);
    EXPECT_EQ(b.m.iy, label2);
    return b.peek16(EntryBench::stack - 2);
}

TEST(PlayerIndicators, BothLabelsOutsidePlay) {
    EntryBench b;
    b.poke(ram::main_state, 1);
    b.poke(ram::attract_step, 1);
    EXPECT_EQ(indicators_frame(b), 0x0343);
    EXPECT_EQ(label_at(b, label1), "PU1");
    EXPECT_EQ(label_at(b, label2), "PU2");
}

TEST(PlayerIndicators, CurrentPlayerBlinksEvery32Frames) {
    struct Case {
        uint8_t player, two_players;
        uint16_t blinking, other;
        const char* shown;
        uint16_t drawn_word, blank_word;
    };
    const Case cases[] = {
        {0, 1, label1, label2, "PU1", 0x0353, 0x0356},
        {1, 1, label2, label1, "PU2", 0x035E, 0x0361},
        {0, 0, label1, label2, "PU1", 0x0368, 0x0368},  // the second label blanked too
    };
    for (const Case& c : cases) {
        EntryBench b;
        b.poke(ram::main_state, 3);
        b.poke(ram::current_player, c.player);
        b.poke(ram::two_players, c.two_players);
        b.poke(c.other, 'X');
        std::string trace;
        for (int frame = 0; frame < 64; ++frame) {
            const uint16_t word = indicators_frame(b);
            const bool shown = label_at(b, c.blinking) == c.shown;
            EXPECT_TRUE(shown || label_at(b, c.blinking) == "@@@");
            EXPECT_EQ(word, shown ? c.drawn_word : c.blank_word);
            trace += shown ? '1' : '0';
        }
        // The counter reaches 1 in the first frame: bit 4 is clear for
        // counts 1-15, set for 16-31, clear for 32-47, ...
        EXPECT_EQ(trace, std::string(15, '1') + std::string(16, '0') + std::string(16, '1') +
                             std::string(16, '0') + "1")
            << "player " << int(c.player);
        if (c.two_players)
            EXPECT_EQ(b.peek(c.other), 'X') << "player " << int(c.player);
        else
            EXPECT_EQ(label_at(b, label2), "@@@");
    }
}

TEST(PlayerIndicators, CreditLatchesEverySixteenthFrame) {
    struct Case {
        uint8_t counter_before, mask, credits;
        uint8_t latch5, latch4;
    };
    const Case cases[] = {
        {0x0F, 0x00, 0x00, 0, 0},  // no credits: both off
        {0x0F, 0x00, 0x01, 0, 1},  // mask bit 0 clear: on, steady
        {0x0F, 0x00, 0x02, 1, 1},
        {0x0F, 0x01, 0x05, 1, 1},  // blinking: counter 0x10, bit 4 set
        {0x1F, 0x01, 0x05, 0, 0},  // counter 0x20, bit 4 clear
        {0x1F, 0x01, 0x01, 0, 0},
    };
    for (const Case& c : cases) {
        EntryBench b;
        b.poke(ram::blink_counter, c.counter_before);
        b.poke(ram::blink_mask, c.mask);
        b.poke(credits, c.credits);
        b.m.board.latch[4] = b.m.board.latch[5] = 1 - c.latch4;
        indicators_frame(b);
        EXPECT_EQ(b.m.board.latch[5], c.latch5) << int(c.credits) << " credits, mask " << int(c.mask);
        EXPECT_EQ(b.m.board.latch[4], c.latch4) << int(c.credits) << " credits, mask " << int(c.mask);
    }
    // Between the sixteenth frames the latches are left alone.
    EntryBench b;
    b.poke(ram::blink_counter, 0x10);
    b.m.board.latch[4] = b.m.board.latch[5] = 1;
    indicators_frame(b);
    EXPECT_EQ(b.m.board.latch[4], 1);
    EXPECT_EQ(b.m.board.latch[5], 1);
}

TEST(SpriteBlock, AroundTheHero) {
    EntryBench b;
    b.poke(ram::scene_steps, 4);
    EXPECT_EQ(b.call(native::at_039D, 0x039D), (EntryCost{31, 3}));
    EXPECT_EQ(b.peek(ram::ghost_position + 6), 0);

    EntryBench p;
    p.poke(ram::scene_steps, 5);
    p.poke(ram::hero_position, 0x08);      // L - 16 wraps
    p.poke(ram::hero_position + 1, 0xFC);  // H + 8 wraps
    p.call(native::at_039D, 0x039D);
    const std::pair<uint16_t, uint8_t> stores[] = {{ram::ghost_position + 6, 0x08}, {ram::bonus_shown, 0x08},
                                                   {ram::ghost_position + 2, 0xF8}, {ram::ghost_position + 4, 0xF8},
                                                   {ram::ghost_position + 3, 0x04}, {ram::ghost_position + 7, 0x04},
                                                   {ram::ghost_position + 5, 0xF4}, {ram::bonus_shown + 1, 0xF4}};
    for (auto [address, value] : stores) EXPECT_EQ(p.peek(address), value) << std::hex << address;
    EXPECT_EQ(p.m.hl, 0xFC08);
    EXPECT_EQ(p.m.pc, EntryBench::caller);
}

// >>against the reconstruction

using test::peek;
using test::poke;

// A seeded state at pc with in0 random too, and the stack where the game
// keeps it: a coin routine that ran with its return address on the bytes
// that counting a coin writes would not return as the game's does.
std::unique_ptr<Machine> coin_state(const test::Harness& h, uint32_t seed, uint16_t pc) {
    auto m = h.state(seed, pc);
    test::set_stack(*m, 0x4FC0);
    m->board.in0 = static_cast<uint8_t>(seed * 0x9E3779B1u >> 24);
    m->board.in1 = static_cast<uint8_t>(seed * 0x85EBCA6Bu >> 24);
    return m;
}

TEST(CoinsAgainstReconstruction, CoinInputs) {
    test::Harness h("coins", {native::coins_entries()});
    for (uint32_t seed = 0; seed < 300; ++seed) {
        auto m = coin_state(h, seed, 0x0267);
        // The histories one frame short of a press and in0: 0x1F all three
        // inputs down, 0x7F the coin only, 0x9F the two pulse inputs only.
        auto press = [&](uint8_t in0) {
            for (uint16_t a = ram::coin_histories; a < ram::coin_histories + 3; ++a)
                poke(*m, a, 0x06);
            m->board.in0 = in0;
        };
        poke(*m, credits, static_cast<uint8_t>(peek(*m, credits) % 0x99));
        switch (seed % 6) {
            case 0: poke(*m, credits, 0x99); break;  // no coin looked at
            case 1: press(0x1F); break;
            case 2:
                press(0x7F);
                poke(*m, ram::coins_per_step,
                     static_cast<uint8_t>(peek(*m, ram::coins_counted) + 2));  // no credit step
                break;
            case 3: press(0x9F); break;
            default: break;
        }
        const test::Outcome o = h.check(*m);
        if (seed % 6 == 0) {
            EXPECT_EQ(o.t_states, 52u);
            EXPECT_EQ(o.m1, 6u);
        }
        if (seed % 20 == 0) h.check_frame_end(*m);
    }
    h.expect_recon_costs_met(0x0267);
}

TEST(CoinsAgainstReconstruction, CoinPulses) {
    test::Harness h("coins", {native::coins_entries()});
    for (uint32_t seed = 0; seed < 300; ++seed) {
        auto m = coin_state(h, seed, 0x02AD);
        static constexpr uint8_t frames[] = {0, 1, 3, 7, 8, 9, 15};
        poke(*m, ram::pulse_frame, frames[seed % 7]);
        if (seed % 11 == 0) poke(*m, ram::pending_pulses, 0);
        if (seed % 2)
            poke(*m, ram::coins_per_step, static_cast<uint8_t>(peek(*m, ram::coins_counted) + 2));  // no credit step
        h.check(*m);
        if (seed % 20 == 0) h.check_frame_end(*m);
    }
    h.expect_recon_costs_met(0x02AD);
}

TEST(CoinsAgainstReconstruction, CountOneCoin) {
    test::Harness h("coins", {native::coins_entries()});
    for (uint32_t seed = 0; seed < 300; ++seed) {
        auto m = h.state(seed, 0x02DF);
        // 0: no credit step; 1: a step; 2: a step that carries past 99.
        const uint32_t path = seed % 3;
        poke(*m, ram::coins_per_step, static_cast<uint8_t>(peek(*m, ram::coins_counted) + (path == 0 ? 2 : 1)));
        poke(*m, ram::credits_per_step, static_cast<uint8_t>(seed % 10));
        poke(*m, credits, path == 2 ? 0x99 : static_cast<uint8_t>(seed % 0x90));
        if (path == 2) poke(*m, ram::credits_per_step, 1);
        const test::Outcome o = h.check(*m);
        const uint32_t expected[3][2] = {{52, 5}, {139, 16}, {146, 17}};
        EXPECT_EQ(o.t_states, expected[path][0]) << "seed " << seed;
        EXPECT_EQ(o.m1, expected[path][1]) << "seed " << seed;
        if (seed % 20 == 0) h.check_frame_end(*m);
    }
    h.expect_recon_costs_met(0x02DF);
}

TEST(CoinsAgainstReconstruction, CreditLatchesAndLabels) {
    test::Harness h("coins", {native::coins_entries()});
    for (uint32_t seed = 0; seed < 400; ++seed) {
        auto m = h.state(seed, 0x02FD);
        if (seed % 2)
            poke(*m, ram::blink_counter,
                 static_cast<uint8_t>(peek(*m, ram::blink_counter) | 0x0F));  // a sixteenth frame
        poke(*m, credits, static_cast<uint8_t>(seed / 2 % 4));
        static constexpr uint8_t states[] = {0, 1, 3, 3, 3};
        poke(*m, ram::main_state, states[seed % 5]);
        poke(*m, ram::attract_step, static_cast<uint8_t>(seed / 5 % 3));
        poke(*m, ram::current_player, static_cast<uint8_t>(seed / 3 % 2));
        poke(*m, ram::two_players, static_cast<uint8_t>(seed / 7 % 2));
        h.check(*m);
        if (seed % 25 == 0) h.check_frame_end(*m);
    }
    h.expect_recon_costs_met(0x02FD);
}

TEST(CoinsAgainstReconstruction, SpriteBlock) {
    test::Harness h("coins", {native::coins_entries()});
    for (uint32_t seed = 0; seed < 200; ++seed) {
        auto m = h.state(seed, 0x039D);
        poke(*m, ram::scene_steps, static_cast<uint8_t>(seed % 9));
        const test::Outcome o = h.check(*m);
        if (seed % 9 < 5) {
            EXPECT_EQ(o.t_states, 31u);
        }
        if (seed % 20 == 0) h.check_frame_end(*m);
    }
    h.expect_recon_costs_met(0x039D);
}

}  // namespace
}  // namespace vorblix
