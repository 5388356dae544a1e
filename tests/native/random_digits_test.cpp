// The random byte, the high-score check and copy, one score digit and the
// current score against their Z80 reconstruction: seeded states with each
// path's cost, the edge cases, and the high-score check's computed bound.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "machine/alu.h"
#include "machine/ram_map.h"
#include "native/contract.h"
#include "native/entries.h"
#include "native/harness.h"

namespace vorblix {
namespace {

using test::peek;
using test::poke;

const test::Harness& harness() {
    static const test::Harness h("random_digits", {native::random_digits_entries()});
    return h;
}

// The first 8 KB of the program ROM are the table of random values; the
// reconstruction leaves them zero, so the tests give them a pattern.
void fill_random_table(Machine& m) {
    for (uint32_t a = 0; a < 0x2000; ++a) m.board.rom[a] = static_cast<uint8_t>(a * 151 + (a >> 8) * 7 + 3);
}

// SP moved where the harness's return addresses above it (16 bytes) stay
// clear of the bytes first-last that a test sets.
void stack_clear_of(Machine& m, uint16_t first, uint16_t last) {
    if (m.sp <= last && m.sp + 16 > first) test::set_stack(m, 0x4F00);
}

// >>the random byte

TEST(RandomByte, SeededStates) {
    const test::Harness& h = harness();
    for (uint32_t seed = 0; seed < 300; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        auto m = h.state(seed, 0x2A23);
        fill_random_table(*m);
        // Where the seed lies in the return address, the RET goes where the
        // new seed sends it, on all three ways alike.
        const bool seed_on_stack = m->sp <= ram::random_seed + 1 && m->sp + 2 > ram::random_seed;
        const test::Outcome o = h.check(*m);
        EXPECT_EQ(o.t_states, 111u);
        EXPECT_EQ(o.m1, 13u);
        if (!seed_on_stack) {
            EXPECT_EQ(o.pc, test::Harness::landing());
        }
        if (seed % 60 == 0) h.check_frame_end(*m);
    }
    h.expect_recon_costs_met(0x2A23);
}

TEST(RandomByte, TheSeedStaysWithinThirteenBits) {
    struct Case {
        uint16_t seed;
        uint16_t next;
    };
    const test::Harness& h = harness();
    // 0x0667 * 5 + 1 = 0x2004: the bits above the thirteenth are dropped.
    // A seed whose high byte has more than five bits still uses all sixteen.
    for (const Case c : {Case{0x0000, 0x0001}, Case{0x0667, 0x0004}, Case{0xFFFF, 0x1FFC}}) {
        SCOPED_TRACE(testing::Message() << std::hex << "seed " << c.seed);
        auto m = h.state(10, 0x2A23);
        fill_random_table(*m);
        stack_clear_of(*m, ram::random_seed, ram::random_seed + 1);
        test::poke_word(*m, ram::random_seed, c.seed);
        h.check(*m);
        const auto r = h.after_entry(*m);
        EXPECT_EQ(test::peek_word(*r, ram::random_seed), c.next);
        EXPECT_EQ(r->af >> 8, m->board.rom[c.next]);
        EXPECT_EQ(r->af & 0xFF, m->af & 0xFF);
        EXPECT_EQ(r->de, m->de);
        EXPECT_EQ(r->hl, m->hl);
    }
}

// >>the high-score check

enum class Score { lower, equal, higher };

struct HighScoreCase {
    bool second;  // the second player's score (0x4E84) rather than the first's
    Score score;
    int j;  // the byte that differs, 0 the most significant
    uint32_t t_states;
    uint32_t m1;
};

constexpr HighScoreCase high_score_cases[] = {
    {false, Score::lower, 0, 60, 8},    {false, Score::lower, 1, 111, 15},  {true, Score::lower, 2, 162, 22},
    {true, Score::lower, 0, 60, 8},     {false, Score::equal, 3, 193, 27},  {true, Score::equal, 3, 193, 27},
    {false, Score::higher, 0, 237, 26}, {false, Score::higher, 1, 288, 33}, {false, Score::higher, 2, 339, 40},
    {true, Score::higher, 0, 251, 28},  {true, Score::higher, 1, 302, 35},  {true, Score::higher, 2, 353, 42},
};

uint16_t score_of(bool second) { return second ? ram::score_2 : ram::score_1; }

// The current player and the two scores as the case asks; the less
// significant bytes below the one that differs are made to differ too.
void set_scores(Machine& m, uint32_t seed, const HighScoreCase& c) {
    stack_clear_of(m, ram::current_player, ram::current_player);
    stack_clear_of(m, ram::score_1, ram::high_score + 2);
    poke(m, ram::current_player, c.second ? static_cast<uint8_t>(seed % 255 + 1) : 0);
    const uint16_t s = score_of(c.second);
    for (int k = 2; k >= 0; --k) {
        const int j = 2 - k;
        const uint8_t v = peek(m, static_cast<uint16_t>(s + k));
        if (j < c.j) {
            poke(m, static_cast<uint16_t>(ram::high_score + k), v);
        } else if (j == c.j) {
            const uint8_t low = v == 0xFF ? 0xFE : v;
            poke(m, static_cast<uint16_t>(s + k), c.score == Score::lower ? low : static_cast<uint8_t>(low + 1));
            poke(m, static_cast<uint16_t>(ram::high_score + k),
                 c.score == Score::lower ? static_cast<uint8_t>(low + 1) : low);
        } else {
            poke(m, static_cast<uint16_t>(ram::high_score + k), static_cast<uint8_t>(~v));
        }
    }
}

TEST(HighScoreCheck, EveryPathOnSeededStatesWithItsCost) {
    const test::Harness& h = harness();
    for (const HighScoreCase& c : high_score_cases) {
        for (uint32_t seed = 0; seed < 100; ++seed) {
            SCOPED_TRACE(testing::Message() << "second " << c.second << " j " << c.j << " seed " << seed);
            auto m = h.state(seed, 0x2A89);
            set_scores(*m, seed, c);
            const test::Outcome o = h.check(*m);
            EXPECT_TRUE(o.ran);
            EXPECT_EQ(o.t_states, c.t_states);
            EXPECT_EQ(o.m1, c.m1);
            EXPECT_EQ(o.pc, c.score == Score::higher ? 0x2ABE : test::Harness::landing());
        }
    }
    h.expect_recon_costs_met(0x2A89);
}

TEST(HighScoreCheck, RegistersOfEachKindOfPath) {
    const test::Harness& h = harness();

    // Equal in all three bytes: no copy, the loop ran out.
    auto m = h.state(20, 0x2A89);
    set_scores(*m, 20, {false, Score::equal, 3, 0, 0});
    h.check(*m);
    auto r = h.after_entry(*m);
    EXPECT_EQ(r->bc >> 8, 0);
    EXPECT_EQ(r->bc & 0xFF, m->bc & 0xFF);
    EXPECT_EQ(r->de, 0x4E7F);
    EXPECT_EQ(r->hl, ram::score_2 + 3);
    EXPECT_TRUE(r->af & native::flag::z);
    EXPECT_EQ(r->af >> 8, peek(*m, ram::score_1));

    // Lower in the top byte: A and F of that compare, the pointers on it.
    m = h.state(21, 0x2A89);
    set_scores(*m, 21, {true, Score::lower, 0, 0, 0});
    h.check(*m);
    r = h.after_entry(*m);
    const uint8_t s = peek(*m, ram::score_2 + 2), hs = peek(*m, ram::high_score + 2);
    EXPECT_EQ(r->af, static_cast<uint16_t>(s << 8 | native::flags_cp(s, hs)));
    EXPECT_TRUE(r->af & native::flag::c);
    EXPECT_EQ(r->bc >> 8, 3);
    EXPECT_EQ(r->de, ram::score_2 + 2);
    EXPECT_EQ(r->hl, ram::high_score + 2);

    // Higher in the middle byte for the second player: the copy, then the
    // high score's redraw with A and F as they were at entry.
    m = h.state(22, 0x2A89);
    set_scores(*m, 22, {true, Score::higher, 1, 0, 0});
    const test::Outcome o = h.check(*m);
    r = h.after_entry(*m);
    EXPECT_EQ(o.t_states, 302u);
    EXPECT_EQ(o.m1, 35u);
    for (uint16_t k = 0; k < 3; ++k) EXPECT_EQ(peek(*r, ram::high_score + k), peek(*m, ram::score_2 + k)) << k;
    EXPECT_EQ(r->pc, 0x2ABE);
    EXPECT_EQ(r->wz, 0x2ABE);
    EXPECT_EQ(r->sp, m->sp);
    EXPECT_EQ(r->af, m->af);
    EXPECT_EQ(r->bc, 0x0304);
    EXPECT_EQ(r->de, ram::high_score + 2);
    EXPECT_EQ(r->hl, 0x43F2);
}

bool same_machine(const Machine& x, const Machine& y) {
    return x.af == y.af && x.bc == y.bc && x.de == y.de && x.hl == y.hl && x.ix == y.ix && x.iy == y.iy &&
           x.sp == y.sp && x.pc == y.pc && x.wz == y.wz && x.r == y.r && x.frame_cycles == y.frame_cycles &&
           std::memcmp(x.board.ram, y.board.ram, sizeof x.board.ram) == 0 &&
           std::memcmp(x.board.video, y.board.video, sizeof x.board.video) == 0;
}

// The bound is the cost of the path that the state takes: with exactly that
// much room the routine runs to the frame's last T-state; with one T-state
// less the entry changes nothing and the generic step runs instead.
TEST(HighScoreCheck, TheBoundIsThePathsCost) {
    const test::Harness& h = harness();
    for (const HighScoreCase& c : high_score_cases) {
        SCOPED_TRACE(testing::Message() << "second " << c.second << " j " << c.j);
        auto m = h.state(30, 0x2A89);
        set_scores(*m, 30, c);
        h.check(*m);
        m->frame_cycles = native::last_frame_cycle - c.t_states;
        const auto fits = h.after_entry(*m);
        EXPECT_EQ(fits->frame_cycles, native::last_frame_cycle);
        EXPECT_EQ(fits->pc, c.score == Score::higher ? 0x2ABE : test::Harness::landing());

        m->frame_cycles += 1;
        const auto late = h.after_entry(*m);
        auto generic = std::make_unique<Machine>(*m);
        generic->routines = h.generic_table();
        generic->routines[generic->pc](*generic, generic->pc);
        EXPECT_TRUE(same_machine(*late, *generic));
        EXPECT_NE(late->pc, fits->pc);
    }
}

// >>one digit

struct DigitCase {
    uint8_t a, c;
    uint8_t tile, a_after, c_after, f_after;
    uint32_t t_states, m1;
};

constexpr DigitCase digit_cases[] = {
    {0x37, 0x02, 0x07, 0x07, 0x00, 0x10, 56, 7},  // a digit ends the blanking
    {0x5F, 0x10, 0x0F, 0x0F, 0x00, 0x1C, 56, 7},  // only the low digit counts; even parity
    {0x30, 0x02, 0x40, 0x40, 0x01, 0x02, 68, 10},  // a leading zero is blanked
    {0x00, 0x01, 0x40, 0x40, 0x00, 0x42, 68, 10},  // the last blank: Z from C
    {0xA0, 0x80, 0x40, 0x40, 0x7F, 0x3E, 68, 10},  // DEC of 0x80: overflow and half borrow
    {0x30, 0x00, 0x00, 0x00, 0x00, 0x54, 62, 8},   // no blanking left: the digit 0
};

TEST(ScoreDigit, EachCaseDrawsItsTileAndMovesLeft) {
    const test::Harness& h = harness();
    for (const DigitCase& c : digit_cases) {
        for (const uint16_t hl : {uint16_t{0x43F2}, uint16_t{0x4000}}) {
            SCOPED_TRACE(testing::Message() << std::hex << "A " << int{c.a} << " C " << int{c.c} << " HL " << hl);
            auto m = h.state(40, 0x2ACE);
            m->af = static_cast<uint16_t>(c.a << 8 | (m->af & 0xFF));
            m->bc = static_cast<uint16_t>((m->bc & 0xFF00) | c.c);
            m->hl = hl;
            const test::Outcome o = h.check(*m);
            const auto r = h.after_entry(*m);
            EXPECT_EQ(peek(*r, hl), c.tile);
            EXPECT_EQ(r->af, static_cast<uint16_t>(c.a_after << 8 | c.f_after));
            EXPECT_EQ(r->bc, static_cast<uint16_t>((m->bc & 0xFF00) | c.c_after));
            EXPECT_EQ(r->hl, static_cast<uint16_t>(hl - 1));
            EXPECT_EQ(r->de, m->de);
            EXPECT_EQ(o.t_states, c.t_states);
            EXPECT_EQ(o.m1, c.m1);
        }
    }
}

TEST(ScoreDigit, SeededStates) {
    const test::Harness& h = harness();
    for (uint32_t seed = 0; seed < 300; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        auto m = h.state(seed, 0x2ACE);
        if (seed % 3 == 0) m->af &= 0xF0FF;                // a zero digit
        if (seed % 6 == 0) m->bc &= 0xFF00;                // with no blanking left
        const uint8_t n = (m->af >> 8) & 0x0F, c = m->bc & 0xFF;
        const test::Outcome o = h.check(*m);
        EXPECT_EQ(o.t_states, n != 0 ? 56u : c != 0 ? 68u : 62u);
        if (seed % 60 == 0) h.check_frame_end(*m);
    }
    h.expect_recon_costs_met(0x2ACE);
}

// >>the current score

TEST(CurrentScore, EitherPlayer) {
    const test::Harness& h = harness();
    for (uint32_t seed = 0; seed < 300; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        auto m = h.state(seed, 0x2B0B);
        stack_clear_of(*m, ram::current_player, ram::current_player);
        if (seed % 2 == 0) poke(*m, ram::current_player, 0);
        const uint8_t player = peek(*m, ram::current_player);
        const test::Outcome o = h.check(*m);
        const auto r = h.after_entry(*m);
        EXPECT_EQ(r->hl, player == 0 ? ram::score_1 : ram::score_2);
        EXPECT_EQ(r->af, static_cast<uint16_t>(player << 8 | native::flags_and_self(player)));
        EXPECT_EQ(o.t_states, player == 0 ? 38u : 52u);
        EXPECT_EQ(o.m1, player == 0 ? 4u : 6u);
        if (seed % 60 == 0) h.check_frame_end(*m);
    }
    h.expect_recon_costs_met(0x2B0B);
    auto m = h.state(1, 0x2B0B);
    poke(*m, ram::current_player, 0);
    EXPECT_EQ(h.after_entry(*m)->af & 0xFF, 0x54);
}

}  // namespace
}  // namespace vorblix
