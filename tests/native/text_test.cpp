// The score, message, lives, credit, rectangle and bonus-item routines
// through the harness, against the reconstruction recon/text.asm: many
// seeded states per entry, the figures of each path, the bounds (219 x B +
// 10 with B = 0 counting 256, the rectangle's rows, the level byte 0xFF),
// the message cost limit, and the drawing cases (a score of 0, six lives,
// credits 0x05).
#include <gtest/gtest.h>

#include "machine/ram_map.h"
#include "native/contract.h"
#include "native/entries.h"
#include "native/harness.h"
#include "native/recon_cost.h"

namespace vorblix {
namespace {

using namespace test::group_test;

const Harness& text() {
    static const Harness h("text", {native::text_entries()});
    return h;
}

constexpr int seeds = 200;

const native::TranslatedEntry& entry(uint16_t pc) {
    const native::TranslatedEntry* e = text().entry(pc);
    EXPECT_NE(e, nullptr);
    static const native::TranslatedEntry none{};
    return e ? *e : none;
}

uint32_t bound_of(const Machine& m) {
    const native::TranslatedEntry& e = entry(m.pc);
    return e.bound_of ? e.bound_of(m) : e.bound;
}

// A state at pc with its stack at 0x4F40-0x4FBE (clear of the game's
// variables) and room in the frame for the entry's bound; every fifth
// state returns into the landing code, so that check_frame_end can run on.
std::unique_ptr<Machine> at(uint32_t seed, uint16_t pc) {
    auto m = text().state(seed, pc);
    test::set_stack(*m, static_cast<uint16_t>(0x4F40 + 2 * (seed % 64)));
    if (seed % 5 != 0) poke_word(*m, m->sp, static_cast<uint16_t>(seed * 7919 % 0x3FF0));
    return m;
}

void fit_in_frame(Machine& m, uint32_t seed) {
    const uint32_t bound = bound_of(m);
    m.frame_cycles = bound > native::last_frame_cycle ? 0 : seed * 7 % (native::last_frame_cycle - bound + 1);
}

// Runs m through the harness and checks the translated entry ran within its
// bound; every tenth state that returns into the landing code also runs to
// the frame's end around the bound.
test::Outcome run(const Machine& m, uint32_t seed) {
    const test::Outcome o = text().check(m);
    EXPECT_TRUE(o.ran);
    EXPECT_LE(o.t_states, bound_of(m)) << "a cost above the bound";
    const uint16_t back = peek_word(m, m.sp);
    if (seed % 10 == 0 && back >= Harness::landing() && back <= Harness::landing() + 14) text().check_frame_end(m);
    return o;
}

// The translated entry alone on a copy of m.
Machine after_entry(const Machine& m) {
    Machine after = m;
    after.routines = text().translated_table();
    text().translated_table()[m.pc](after, m.pc);
    return after;
}

// Three BCD bytes, highest at de.
void put_score(Machine& m, uint16_t de, uint32_t bcd) {
    poke(m, de, static_cast<uint8_t>(bcd >> 16));
    poke(m, static_cast<uint16_t>(de - 1), static_cast<uint8_t>(bcd >> 8));
    poke(m, static_cast<uint16_t>(de - 2), static_cast<uint8_t>(bcd));
}

// The six tiles of a score drawn at hl, leftmost first.
std::vector<uint8_t> tiles_at(const Machine& m, uint16_t hl, int n) {
    std::vector<uint8_t> out;
    for (int i = 0; i < n; ++i) out.push_back(peek(m, static_cast<uint16_t>(hl - i)));
    return out;
}

// >>tile blocks

TEST(Text, TileBlocks) {
    const struct {
        uint16_t pc;
        uint32_t t, m1;
    } blocks[] = {{0x2B7E, 120, 14}, {0x2B80, 113, 13}, {0x2B8F, 125, 16}};
    for (const auto& b : blocks) {
        for (uint32_t seed = 0; seed < seeds; ++seed) {
            auto m = at(seed, b.pc);
            m->hl = static_cast<uint16_t>(0x4000 + seed * 37 % 0x3C0);
            const test::Outcome o = run(*m, seed);
            EXPECT_EQ(o.t_states, b.t);
            EXPECT_EQ(o.m1, b.m1);
            const Machine after = after_entry(*m);
            const uint8_t a = b.pc == 0x2B7E ? 0x40 : static_cast<uint8_t>(m->af >> 8);
            const uint8_t step = b.pc == 0x2B8F ? 1 : 0;
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(peek(after, static_cast<uint16_t>(m->hl + (i & 1) + (i >> 1) * 32)), static_cast<uint8_t>(a + step * i));
            EXPECT_EQ(after.hl, m->hl);
            EXPECT_EQ(after.de, m->de);
            EXPECT_EQ(peek_word(after, static_cast<uint16_t>(m->sp - 2)), m->hl) << "HL's push stays below SP";
            EXPECT_EQ(peek_word(after, static_cast<uint16_t>(m->sp - 4)), m->de) << "DE's push below it";
        }
        text().expect_recon_costs_met(b.pc);
    }
}

// >>numbers

TEST(Text, BcdBytes) {
    for (uint32_t seed = 0; seed < seeds; ++seed) {
        auto m = at(seed, 0x2ABE);
        const uint8_t b = static_cast<uint8_t>(1 + seed % 4);
        m->bc = static_cast<uint16_t>(b << 8 | seed % 8);
        m->de = static_cast<uint16_t>(0x4E40 + seed % 16);
        m->hl = static_cast<uint16_t>(0x43FC - seed % 32);
        if (seed % 3 == 0)  // leading zeros, the case the blanking is for
            for (int i = 0; i < 2; ++i) poke(*m, static_cast<uint16_t>(m->de - i), static_cast<uint8_t>(seed % 2 ? 0 : 0x09));
        fit_in_frame(*m, seed);
        const test::Outcome o = run(*m, seed);
        EXPECT_LE(o.t_states, 219u * b + 5) << "the routine's largest cost";
        const Machine after = after_entry(*m);
        EXPECT_EQ(after.de, static_cast<uint16_t>(m->de - b));
        EXPECT_EQ(after.hl, static_cast<uint16_t>(m->hl - 2 * b));
        EXPECT_EQ(after.bc >> 8, 0);
    }
}

// The recon's figured cases, and a score of 0: four blanks, then tile 0
// twice. F is the last digit's, as the digit routine leaves it: a zero
// shown as tile 0 (C = 0) gives 0x54, the flags of AND 0x0F on 0.
TEST(Text, BcdFiguredCases) {
    const struct {
        uint8_t b, c;
        uint32_t score;
        std::vector<uint8_t> tiles;
        uint8_t f;
    } cases[] = {
        {3, 4, 0x000000, {0x40, 0x40, 0x40, 0x40, 0, 0}, 0x54},
        {3, 4, 0x123456, {1, 2, 3, 4, 5, 6}, 0x14},
        {3, 6, 0x000000, {0x40, 0x40, 0x40, 0x40, 0x40, 0x40}, 0x42},
        {3, 4, 0x000100, {0x40, 0x40, 0x40, 1, 0, 0}, 0x54},
        {1, 0, 0x900000, {9, 0}, 0x54},
    };
    for (const auto& c : cases) {
        auto m = at(3, 0x2ABE);
        m->bc = static_cast<uint16_t>(c.b << 8 | c.c);
        m->de = ram::score_1 + 2;
        m->hl = 0x43FC;
        put_score(*m, ram::score_1 + 2, c.score);
        m->frame_cycles = 1000;
        run(*m, 0);
        const Machine after = after_entry(*m);
        EXPECT_EQ(tiles_at(after, 0x43FC, 2 * c.b), c.tiles) << std::hex << c.score;
        EXPECT_EQ(after.af & 0xFF, c.f) << std::hex << c.score;
    }
    text().expect_recon_costs_met(0x2ABE);
}

// B = 0 draws 256 bytes: the bound 219 x 256 + 10 is larger than a frame,
// so the generic step always runs it. With B = 3 the bound 667 decides.
TEST(Text, BcdBound) {
    auto m = at(0, 0x2ABE);
    m->bc = 0x0004;
    m->frame_cycles = 0;
    EXPECT_EQ(bound_of(*m), 219u * 256 + 10);
    EXPECT_FALSE(text().check(*m).ran);
    m->bc = 0x0304;
    m->de = ram::score_1 + 2;
    for (const uint32_t start : {native::last_frame_cycle - 667, native::last_frame_cycle - 666}) {
        m->frame_cycles = start;
        EXPECT_EQ(text().check(*m).ran, start + 667 == native::last_frame_cycle);
        text().check_frame_end(*m);
    }
}

TEST(Text, CurrentPlayersScore) {
    for (uint32_t seed = 0; seed < seeds; ++seed) {
        auto m = at(seed, 0x2AAF);
        const bool second = seed % 2;
        poke(*m, ram::current_player, second ? static_cast<uint8_t>(1 + seed % 3) : 0);
        m->de = second ? ram::score_2 + 2 : ram::score_1 + 2;
        const uint32_t score = seed % 4 == 0 ? 0 : seed * 104729 % 0x1000000;
        put_score(*m, m->de, score);
        run(*m, seed);
        const Machine after = after_entry(*m);
        const uint16_t hl = second ? 0x43E9 : 0x43FC;
        EXPECT_EQ(after.hl, hl - 6);
        if (score == 0) {
            EXPECT_EQ(tiles_at(after, hl, 6), (std::vector<uint8_t>{0x40, 0x40, 0x40, 0x40, 0, 0}));
            EXPECT_EQ(after.af & 0xFF, 0x54) << "the last zero shown as tile 0";
        }
    }
    // The figures: the whole routine, and its set-up (what it costs more
    // than 0x2ABE on the same score).
    const struct {
        uint8_t player;
        uint32_t score, t, m1, setup_t, setup_m1;
    } figures[] = {{0, 0, 699, 92, 49, 5}, {1, 0x123456, 644, 79, 54, 6}};
    for (const auto& f : figures) {
        auto m = at(1, 0x2AAF);
        poke(*m, ram::current_player, f.player);
        m->de = ram::score_1 + 2;
        put_score(*m, ram::score_1 + 2, f.score);
        m->frame_cycles = 0;
        const test::Outcome o = run(*m, 1);
        EXPECT_EQ(o.t_states, f.t);
        EXPECT_EQ(o.m1, f.m1);
        m->pc = 0x2ABE;
        m->bc = 0x0304;
        m->hl = f.player ? 0x43E9 : 0x43FC;
        const test::Outcome bcd = text().check(*m);
        EXPECT_EQ(o.t_states - bcd.t_states, f.setup_t);
        EXPECT_EQ(o.m1 - bcd.m1, f.setup_m1);
    }
}

// >>messages

// Tile codes of the text that message n shows, from the reconstruction's
// table (the pointer is the byte before the message).
std::vector<uint8_t> message_text(const Machine& m, uint8_t n) {
    uint16_t p = static_cast<uint16_t>(peek_word(m, static_cast<uint16_t>(0x36A5 + 2 * n)) + 3);
    std::vector<uint8_t> out;
    while (peek(m, p) != 0x2F) out.push_back(peek(m, p++));
    return out;
}

TEST(Text, NewGameDisplay) {
    for (uint32_t seed = 0; seed < seeds / 2; ++seed) {
        auto m = at(seed, 0x2AE0);
        const bool two = seed % 2;
        poke(*m, ram::two_players, two ? static_cast<uint8_t>(1 + seed % 200) : 0);
        fit_in_frame(*m, seed);
        const test::Outcome o = text().check(*m);
        EXPECT_TRUE(o.ran);
        EXPECT_LE(o.t_states, bound_of(*m));
        // Exact: the message routine's cost, the fill's and the two scores'.
        const test::Figures f = test::recon_cost(text(), 0x2AE0, two ? "two players" : "one player");
        EXPECT_EQ(o.t_states, f.t_states);
        EXPECT_EQ(o.m1, f.m1);
        const Machine after = after_entry(*m);
        for (uint16_t a = ram::score_1; a < ram::high_score; ++a) EXPECT_EQ(peek(after, a), 0) << std::hex << a;
        EXPECT_EQ(tiles_at(after, 0x43FC, 6), (std::vector<uint8_t>{0x40, 0x40, 0x40, 0x40, 0, 0}));
        EXPECT_EQ(tiles_at(after, 0x43E9, 6), two ? (std::vector<uint8_t>{0x40, 0x40, 0x40, 0x40, 0, 0})
                                                  : std::vector<uint8_t>(6, 0x40));
        // Message 0 "HIGH SCORE" along the top row from its offset 0x83D0
        // (step -1).
        const std::vector<uint8_t> high_score = message_text(after, 0);
        for (size_t i = 0; i < high_score.size(); ++i)
            EXPECT_EQ(peek(after, static_cast<uint16_t>(0x43D0 - i)), high_score[i]);
        // Player 2's score is drawn by a jump: its last digit call's return
        // address is the word below SP at the end.
        EXPECT_EQ(peek_word(after, static_cast<uint16_t>(m->sp - 2)), 0x2ACA);
    }
    text().expect_recon_costs_met(0x2AE0);
}

TEST(Text, Credits) {
    const struct {
        uint8_t credits;
        int high;  // -1: 0x4034 untouched
        uint8_t low;
        uint8_t message;
    } cases[] = {{0x05, -1, 0x35, 1}, {0x12, 0x31, 0x32, 1}, {0x99, 0x39, 0x39, 1}, {0x00, -1, 0x30, 1}, {0xFF, -1, 0, 2}};
    for (uint32_t seed = 0; seed < seeds / 2; ++seed) {
        const auto& c = cases[seed % std::size(cases)];
        auto m = at(seed, 0x2BA1);
        poke(*m, ram::credits, c.credits);
        fit_in_frame(*m, seed);
        const test::Outcome o = text().check(*m);
        EXPECT_TRUE(o.ran);
        const Machine after = after_entry(*m);
        const std::vector<uint8_t> shown = message_text(after, c.message);
        for (size_t i = 0; i < shown.size(); ++i)
            EXPECT_EQ(peek(after, static_cast<uint16_t>(0x403D - i)), shown[i]) << "message " << int(c.message);
        if (c.credits == 0xFF) continue;
        EXPECT_EQ(peek(after, 0x4034), c.high < 0 ? peek(*m, 0x4034) : c.high) << std::hex << int(c.credits);
        EXPECT_EQ(peek(after, 0x4033), c.low);
        EXPECT_EQ(peek_word(after, static_cast<uint16_t>(m->sp - 2)), 0x2BB2) << "message 1's return address";
    }
    text().expect_recon_costs_met(0x2BA1);
}

// The limit of message n as the cost rule gives it, against the
// reconstruction's messages and the reconstruction's own message routine
// run on the generic table.
TEST(Text, MessageCostLimit) {
    auto m = at(0, 0x2BA1);
    // "HIGH@SCORE" (10), "CREDIT" (6), "FREE@PLAY" (9), "READY!" (6).
    EXPECT_EQ(native::message_cost(*m, 0, false), 142u * 10 + 400);
    EXPECT_EQ(native::message_cost(*m, 1, false), 142u * 6 + 400);
    EXPECT_EQ(native::message_cost(*m, 2, false), 142u * 9 + 400);
    EXPECT_EQ(native::message_cost(*m, 0x83, false), 142u * 6 + 400) << "bit 7 of the number is the erase flag";
    // Erased: the next terminator after message 3's is message 0's ... of
    // the table? None follows within the ROM image: the bytes after it are
    // zero up to the bonus table, and no 0x2F comes in 300 bytes.
    EXPECT_EQ(native::message_cost(*m, 3, true), 6321u + 80 * 6 + 16376);
    // Message 0's terminator is followed by 0x8F, then message 1's offset and
    // text: its next 0x2F is message 1's terminator, 1 + 2 + 6 + 1 bytes on.
    EXPECT_EQ(native::message_cost(*m, 0, true), 21u * 10 + 80 * 10 + 16376);

    // The reconstruction's routine (generic table from 0x2C5E) within each
    // limit, drawn and erased, at the cost its figures give.
    const uint32_t figures[4][2] = {{1615, 0}, {1202, 0}, {1491, 0}, {1114, 1119}};
    for (uint8_t n = 0; n < 4; ++n) {
        for (const bool erase : {false, true}) {
            Machine g = *m;
            g.routines = text().generic_table();
            text().install();
            g.pc = 0x2C5E;
            g.bc = static_cast<uint16_t>((n | (erase ? 0x80 : 0)) << 8);
            poke_word(g, g.sp, Harness::landing());
            g.frame_cycles = 0;
            for (int i = 0; i < 10000 && g.pc != Harness::landing(); ++i) g.routines[g.pc](g, g.pc);
            ASSERT_EQ(g.pc, Harness::landing());
            EXPECT_LE(g.frame_cycles, native::message_cost(*m, n, erase)) << "message " << int(n) << " erase " << erase;
            if (figures[n][erase] != 0) {
                EXPECT_EQ(g.frame_cycles, figures[n][erase]) << "message " << int(n);
            }
        }
    }
}

// Messages made in work RAM through a table pointer into RAM are refused
// (the limit reads the program ROM only); so is a message without a
// terminator in 256 bytes. An empty message counts 256.
TEST(Text, MessageCostEdges) {
    // A table of our own: the program image is the reconstruction's, so the
    // edges are made by pointing message 0 elsewhere in a ROM copy.
    auto m = at(0, 0x2AE0);
    auto with_pointer = [&](uint16_t pointer, std::initializer_list<uint8_t> bytes) {
        Machine x = *m;
        x.board.rom[0x36A5] = static_cast<uint8_t>(pointer);
        x.board.rom[0x36A6] = static_cast<uint8_t>(pointer >> 8);
        uint16_t a = pointer;
        for (uint8_t b : bytes) x.board.rom[a++ & 0x3FFF] = b;
        return x;
    };
    EXPECT_EQ(native::message_cost(with_pointer(ram::main_state, {}), 0, false), 0u) << "a message in RAM";
    EXPECT_EQ(native::message_cost(with_pointer(0x3000, {0, 0x10, 0x40, 0x2F, 0x8F}), 0, false), 142u * 256 + 400)
        << "an empty message";
    EXPECT_EQ(native::message_cost(with_pointer(0x3000, {0, 0x10, 0x40, 0x41, 0x2F, 0x8F}), 0, false), 142u + 400);
    {
        Machine x = with_pointer(0x3000, {});
        for (uint16_t a = 0x3003; a < 0x3103; ++a) x.board.rom[a] = 0x41;
        EXPECT_EQ(native::message_cost(x, 0, false), 0u) << "no terminator in 256 bytes";
        x.board.rom[0x3102] = 0x2F;
        EXPECT_EQ(native::message_cost(x, 0, false), 142u * 255 + 400);
    }
    EXPECT_EQ(native::message_cost(with_pointer(0x3FFB, {0, 0x10, 0x40, 0x41}), 0, false), 0u) << "past the ROM";
    EXPECT_EQ(native::message_cost(with_pointer(0x3FF8, {0, 0x10, 0x40, 0x41, 0x2F, 0x8F, 0x00}), 0, true), 0u)
        << "erasing: the ROM ends before the next terminator";
    // A message whose limit is 0 leaves the new-game display to the
    // generic step.
    Machine x = with_pointer(ram::main_state, {});
    x.frame_cycles = 0;
    EXPECT_FALSE(text().check(x).ran);
}

// Writes that reach the return address of an inner call: the digits at
// HL over the digit calls' return address below SP (or that address where
// it does not read back), the new-game display's fill of the score bytes
// over the fill's, or a stack outside work RAM where the messages, the
// lives or the bonus items are drawn. The Z80 would return through what was
// written, so the generic step runs these; each case is compared three
// ways, and the same routine with the stack clear of the writes runs
// translated.
TEST(Text, WritesOverAnInnerReturnAddressRunGeneric) {
    const struct {
        uint16_t pc, sp, hl;
        uint8_t b;
        bool translated;
    } cases[] = {
        {0x2ABE, 0x4F40, 0x4F3F, 1, false},  // the first digit on the return address's high byte
        {0x2ABE, 0x4F40, 0x4F42, 2, false},  // the last of four digits on it
        {0x2ABE, 0x4F40, 0xCF3E, 1, false},  // its low byte through an alias
        {0x2ABE, 0x4F40, 0x4F48, 2, true},   // four digits that stop above it
        {0x2ABE, 0x4C01, 0x4100, 2, false},  // its low byte in the empty block at 0x4BFF: it reads 0xBF
        {0x2ABE, 0x5002, 0x4100, 2, false},  // in the ports
        {0x2AAF, 0x43FA, 0, 0, false},       // player 1's digits down from 0x43FC
        {0x2AAF, 0x4F40, 0, 0, true},
        {0x2AAF, 0x4C01, 0, 0, false},  // the digit calls' return address half in the empty block
        {0x2AE0, ram::high_score, 0, 0, false},  // the fill's return address in the score bytes
        {0x2AE0, ram::high_score + 2, 0, 0, true},
        {0x2AE0, 0x43FE, 0, 0, false},  // a stack in video RAM under player 1's score
        {0x2BA1, 0x403C, 0, 0, false},  // a stack under the credit message
        {0x2BA1, 0x4F40, 0, 0, true},
        {0x2B4A, 0x401C, 0, 0, false},  // the first life's icon over its call's return address
        {0x2B4A, 0x4F40, 0, 0, true},
        {0x2B33, 0x401C, 0, 0, false},  // the same after the award
        {0x2BEA, 0x4006, 0, 0, false},  // the first bonus item over it
        {0x2BEA, 0x4F40, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "entry " << c.pc << " SP " << c.sp << " HL " << c.hl);
        auto m = at(1, c.pc);
        test::set_stack(*m, c.sp);
        poke_word(*m, c.sp, Harness::landing());
        poke(*m, ram::current_player, 0);
        poke(*m, ram::two_players, 1);
        poke(*m, ram::credits, 0x05);
        poke(*m, ram::main_state, 3);
        poke(*m, ram::level, 2);
        poke(*m, ram::score_1 + 3, 0);
        m->bc = 0x0300;
        m->de = ram::score_1 + 2;
        if (c.pc == 0x2ABE) {
            m->hl = c.hl;
            m->bc = static_cast<uint16_t>(c.b << 8 | 0);
            m->de = 0x4E40;
        }
        m->frame_cycles = 0;
        text().check(*m);
        // Translated, the whole routine ran to its RET; else the generic
        // step ran one instruction.
        EXPECT_EQ(after_entry(*m).pc == Harness::landing(), c.translated);
    }
}

// >>lives

TEST(Text, Lives) {
    for (uint32_t seed = 0; seed < seeds; ++seed) {
        auto m = at(seed, 0x2B4A);
        const uint8_t b = static_cast<uint8_t>(seed % 8 == 7 ? seed : seed % 8);
        m->bc = static_cast<uint16_t>(b << 8 | (m->bc & 0xFF));
        const test::Outcome o = run(*m, seed);
        const Machine after = after_entry(*m);
        const int icons = b >= 1 && b <= 5 ? b : 0;
        for (int i = 0; i < 5; ++i) {
            const uint16_t hl = static_cast<uint16_t>(0x401A - 2 * i);
            EXPECT_EQ(peek(after, hl), i < icons ? 0x20 : 0x40) << "place " << i << " with B = " << int(b);
            EXPECT_EQ(peek(after, static_cast<uint16_t>(hl + 33)), i < icons ? 0x23 : 0x40);
        }
        if (b == 6) {
            EXPECT_EQ(o.t_states, 916u) << "six lives: no icon, five blanks";
        }
    }
    text().expect_recon_costs_met(0x2B4A);
}

TEST(Text, ExtraLife) {
    for (uint32_t seed = 0; seed < seeds; ++seed) {
        auto m = at(seed, 0x2B33);
        m->de = seed % 2 ? ram::score_1 + 2 : ram::score_2 + 2;
        const bool awarded = seed % 3 == 0;
        const uint16_t flag = static_cast<uint16_t>(m->de + 1);
        poke(*m, flag, static_cast<uint8_t>(awarded ? peek(*m, flag) | 1 : peek(*m, flag) & 0xFE));
        if (seed % 4 == 1) poke(*m, ram::lives_shown, 2);
        const test::Outcome o = run(*m, seed);
        const Machine after = after_entry(*m);
        if (awarded) {
            EXPECT_EQ(o.t_states, test::recon_cost(text(), 0x2B33, "already awarded").t_states);
            EXPECT_EQ(peek(after, ram::lives), peek(*m, ram::lives));
            continue;
        }
        // Exact: the award's own instructions, then the lives drawn by 0x2B4A
        // from the new count, as that routine alone costs.
        Machine lives = *m;
        lives.pc = 0x2B4A;
        lives.bc = static_cast<uint16_t>(peek(after, ram::lives_shown) << 8 | (m->bc & 0xFF));
        const test::Outcome drawn = text().check(lives);
        const test::Figures award = test::recon_cost(text(), 0x2B33, "award before the lives");
        EXPECT_EQ(o.t_states, award.t_states + drawn.t_states);
        EXPECT_EQ(o.m1, award.m1 + drawn.m1);
        if (peek(*m, ram::lives_shown) == 2) {
            EXPECT_EQ(o.t_states, test::recon_cost(text(), 0x2B33, "award, lives 2 -> 3").t_states);
        }
        EXPECT_EQ(peek(after, flag), peek(*m, flag) | 1);
        EXPECT_EQ(peek(after, ram::sound_request), peek(*m, ram::sound_request) | 1);
        EXPECT_EQ(peek(after, ram::lives), static_cast<uint8_t>(peek(*m, ram::lives) + 1));
        EXPECT_EQ(peek(after, ram::lives_shown), static_cast<uint8_t>(peek(*m, ram::lives_shown) + 1));
        EXPECT_EQ(after.bc >> 8, peek(after, ram::lives_shown) <= 5 && peek(after, ram::lives_shown)
                                     ? 0
                                     : peek(after, ram::lives_shown));
    }
}

TEST(Text, LivesArea) {
    for (uint32_t seed = 0; seed < seeds; ++seed) {
        auto m = at(seed, 0x2B6A);
        if (seed % 4 == 0) poke(*m, ram::main_state, 1);
        if (seed % 4 == 1) poke(*m, ram::lives_shown, 3);
        fit_in_frame(*m, seed);
        const test::Outcome o = run(*m, seed);
        if (peek(*m, ram::main_state) == 1) {
            EXPECT_EQ(o.t_states, 31u);
            continue;
        }
        // The rectangle (0x4012, 10 wide, 2 high, of 0x40) under the five
        // places of the lives.
        const Machine after = after_entry(*m);
        const uint8_t lives = peek(*m, ram::lives_shown);
        const int icons = lives >= 1 && lives <= 5 ? lives : 0;
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(peek(after, static_cast<uint16_t>(0x401A - 2 * i)), i < icons ? 0x20 : 0x40);
            EXPECT_EQ(peek(after, static_cast<uint16_t>(0x403B - 2 * i)), i < icons ? 0x23 : 0x40);
        }
    }
    text().expect_recon_costs_met(0x2B6A);
}

// >>rectangles

// Five rectangle bytes in the ROM copy just before the landing code, as
// the return address: the routine returns into the landing code.
constexpr uint16_t rectangle_bytes = Harness::landing() - 5;
void rectangle(Machine& m, uint16_t start, uint8_t fill, uint8_t width, uint8_t height) {
    poke_word(m, m.sp, rectangle_bytes);
    const uint8_t bytes[] = {static_cast<uint8_t>(start), static_cast<uint8_t>(start >> 8), fill, width, height};
    std::copy(std::begin(bytes), std::end(bytes), m.board.rom + rectangle_bytes);
}

TEST(Text, FilledRectangle) {
    for (uint32_t seed = 0; seed < seeds; ++seed) {
        auto m = at(seed, 0x2BCD);
        const uint8_t width = static_cast<uint8_t>(seed % 11), height = static_cast<uint8_t>(1 + seed % 7);
        const uint16_t start = static_cast<uint16_t>(0x4000 + seed * 29 % 0x200);
        rectangle(*m, start, static_cast<uint8_t>(seed), width, height);
        fit_in_frame(*m, seed);
        const test::Outcome o = text().check(*m);
        EXPECT_TRUE(o.ran);
        const uint32_t w = width ? width : 256;
        EXPECT_EQ(o.t_states, 105 + height * (26 * w + 64));
        EXPECT_EQ(o.pc, Harness::landing()) << "RET past the five bytes";
        const Machine after = after_entry(*m);
        EXPECT_EQ(after.sp, m->sp + 2);
        EXPECT_EQ(peek_word(after, m->sp), Harness::landing());
        for (int row = 0; width != 0 && row < height; ++row) {
            for (int i = 0; i < width; ++i) {
                EXPECT_EQ(peek(after, static_cast<uint16_t>(start + 32 * row + i)), static_cast<uint8_t>(seed));
            }
        }
        if (seed % 20 == 0) text().check_frame_end(*m);
    }
    // The lives area's bytes after the CALL at 0x2B70.
    auto m = at(0, 0x2BCD);
    poke_word(*m, m->sp, 0x2B73);
    m->frame_cycles = 0;
    EXPECT_EQ(text().check(*m).pc, 0x2B78);
    text().expect_recon_costs_met(0x2BCD);
}

// A rectangle of 50 rows of 20 costs 105 + 50 x (26 x 20 + 64) = 29,305
// T-states, more than 200 + 50 x (26 x 20 + 60) = 29,200: the bound counts
// 64 a row, so that a frame never ends inside the routine.
TEST(Text, TallRectangleFitsItsBound) {
    auto m = at(0, 0x2BCD);
    rectangle(*m, 0x4000, 0x40, 20, 50);
    EXPECT_EQ(bound_of(*m), 200u + 50 * (26 * 20 + 64));
    for (const uint32_t start : {native::last_frame_cycle - bound_of(*m), native::last_frame_cycle - 29200}) {
        m->frame_cycles = start;
        const test::Outcome o = text().check(*m);
        EXPECT_EQ(o.ran, start == native::last_frame_cycle - bound_of(*m));
        if (o.ran) {
            EXPECT_EQ(o.t_states, 29305u);
        }
        text().check_frame_end(*m);
    }
}

// A rectangle whose rows reach the bytes that the routine pushes: the fill
// would change its own row count, so the entry leaves it to the generic
// step, which runs what the routine does.
TEST(Text, RectangleOverItsStackRunsGeneric) {
    for (const uint16_t sp : {0x4F40, 0x4F52}) {
        auto m = at(0, 0x2BCD);
        test::set_stack(*m, sp);
        rectangle(*m, static_cast<uint16_t>(sp - 0x40), 0x01, 8, 3);  // row 2: the return address and above
        m->frame_cycles = 0;
        EXPECT_FALSE(text().check(*m).ran);
        rectangle(*m, static_cast<uint16_t>(sp - 0x40 + 0x8000), 0x01, 8, 3);  // the same through an alias
        EXPECT_FALSE(text().check(*m).ran);
        rectangle(*m, static_cast<uint16_t>(sp - 0x40), 0x01, 8, 1);  // one row, well below the stack
        EXPECT_TRUE(text().check(*m).ran);
    }
}

// A stack whose row words land where nothing reads back (here the empty
// block at 0x4800-0x4BFF, read as 0xBF): POP BC then brings back a row
// count of 0xBF, not the rectangle's, so the bound from its height does not
// hold and the entry leaves the rectangle to the generic step.
TEST(Text, RectangleWithRowWordsThatDoNotReadBackRunsGeneric) {
    for (const uint16_t sp : {0x4C02, 0x4C03}) {  // BC at 0x4BFE, or its C at 0x4BFF
        auto m = at(0, 0x2BCD);
        test::set_stack(*m, sp);
        rectangle(*m, 0x4100, 0x01, 2, 3);
        m->frame_cycles = 0;
        // (Run translated, the rectangle would go on for 191 rows.)
        ASSERT_GT(bound_of(*m), native::last_frame_cycle) << std::hex << sp;
        EXPECT_FALSE(text().check(*m).ran);
        text().check_frame_end(*m);
    }
}

// Rectangles placed all round the stack, wide and narrow, one row and
// several, straight and through the aliases: the entry leaves exactly those
// to the generic step of which a filled cell decodes alike with one of the
// six bytes from SP - 4 that the routine's words use.
TEST(Text, RectangleOverItsStackExactlyWhenACellIs) {
    const uint16_t sp = 0x4F52;
    for (const uint8_t width : {1, 7, 31, 32, 33, 64})
        for (const uint8_t height : {1, 2, 5, 12})
            for (const uint16_t alias : {0x0000, 0x2000, 0x8000})
                for (int32_t offset = -32 * height - 70; offset <= 6; offset += 5) {
                    const auto start = static_cast<uint16_t>((sp + offset) ^ alias);
                    bool reaches = false;
                    for (uint32_t row = 0; row < height; ++row)
                        for (uint32_t i = 0; i < width; ++i)
                            for (int k = -4; k < 2; ++k)
                                reaches = reaches || ((start + 32 * row + i) & 0x5FFF) == ((sp + k) & 0x5FFF);
                    auto m = at(0, 0x2BCD);
                    test::set_stack(*m, sp);
                    rectangle(*m, start, 0x01, width, height);
                    m->frame_cycles = 0;
                    EXPECT_EQ(text().check(*m).ran, !reaches)
                        << "start " << std::hex << start << std::dec << ", " << int{width} << " x " << int{height};
                }
}

// The cells right next to the six stack bytes from SP - 4, where the quick
// test of the stack's distance from the rectangle hands over to the test of
// each byte: a last cell one below them or a first cell one above runs
// translated, a cell on the edge byte itself does not, straight and through
// the aliases. A stack whose bytes cross an 8 KiB block (0x3FFE-0x4003:
// their aliases are not one run) is tested byte by byte; its row words are
// in ROM, so the routine never runs translated on it.
TEST(Text, RectangleNextToItsStackWords) {
    const struct {
        uint16_t sp;
        int32_t start;  // from sp; the alias is applied after
        uint8_t width, height;
        uint16_t alias;
        bool reaches;
    } cases[] = {
        {0x4F52, -5, 1, 1, 0, false},       {0x4F52, -4, 1, 1, 0, true},  // a last cell below SP - 4, on it
        {0x4F52, -12, 8, 1, 0, false},      {0x4F52, -11, 8, 1, 0, true},
        {0x4F52, 2, 8, 3, 0, false},        {0x4F52, 1, 8, 3, 0, true},  // a first cell above SP + 1, on it
        {0x4F52, -76, 8, 3, 0, false},      {0x4F52, -75, 8, 3, 0, true},  // the last row's last cell
        {0x4F52, -12, 8, 1, 0x8000, false}, {0x4F52, -11, 8, 1, 0x8000, true},  // through the aliases
        {0x4F52, 2, 4, 1, 0x2000, false},   {0x4F52, 1, 4, 1, 0x2000, true},
        {0x4F52, -76, 8, 3, 0xA000, false}, {0x4F52, -75, 8, 3, 0xA000, true},
        {0x4002, 0x1FFE, 1, 1, 0, true},    {0x4002, 0x2004, 1, 1, 0, false},  // 0x6000 is SP - 2 (0x4000)
        {0x4002, -0x2003, 1, 1, 0, true},   {0x4002, -0x2005, 1, 1, 0, false},  // 0x1FFF is SP - 3 (0x3FFF)
    };
    for (const auto& c : cases) {
        const auto start = static_cast<uint16_t>((c.sp + c.start) ^ c.alias);
        SCOPED_TRACE(testing::Message() << std::hex << "SP " << c.sp << " start " << start << std::dec << ", "
                                        << int{c.width} << " x " << int{c.height});
        bool reaches = false;
        for (uint32_t row = 0; row < c.height; ++row)
            for (uint32_t i = 0; i < c.width; ++i)
                for (int k = -4; k < 2; ++k)
                    reaches = reaches || ((start + 32 * row + i) & 0x5FFF) == ((c.sp + k) & 0x5FFF);
        ASSERT_EQ(reaches, c.reaches) << "the case itself";
        auto m = at(0, 0x2BCD);
        test::set_stack(*m, c.sp);
        rectangle(*m, start, 0x01, c.width, c.height);
        m->frame_cycles = 0;
        // A stack across 0x4000 has its row words in ROM (SP - 4 to SP - 1
        // at 0x3FFE-0x4001): the bound is never finite there, reach or not.
        EXPECT_EQ(bound_of(*m) > native::last_frame_cycle, c.reaches || c.sp == 0x4002);
        if (c.sp == 0x4F52) {
            EXPECT_EQ(text().check(*m).ran, !c.reaches);
        }
    }
}

// >>bonus items

TEST(Text, BonusItems) {
    for (uint32_t seed = 0; seed < seeds; ++seed) {
        auto m = at(seed, 0x2BEA);
        const uint8_t level = seed % 10 == 9 ? static_cast<uint8_t>(seed) : static_cast<uint8_t>(seed % 31);
        poke(*m, ram::level, level);
        if (seed % 7 == 0) poke(*m, ram::main_state, 1);
        if (level == 0xFF) continue;
        fit_in_frame(*m, seed);
        const test::Outcome o = run(*m, seed);
        if (peek(*m, ram::main_state) == 1) {
            EXPECT_EQ(o.t_states, 31u);
            continue;
        }
        const Machine after = after_entry(*m);
        const int n = level + 1;
        const int first = n < 8 ? 0 : std::min(n, 19) - 7;  // table index of the first item shown
        const int shown = std::min(n, 7);
        for (int i = 0; i < 7; ++i) {
            const uint16_t hl = static_cast<uint16_t>(0x4004 + 2 * i);
            if (i < shown) {
                EXPECT_EQ(peek(after, hl), peek(*m, static_cast<uint16_t>(0x3B08 + 2 * (first + i))));
                EXPECT_EQ(peek(after, static_cast<uint16_t>(hl + 0x400)), peek(*m, static_cast<uint16_t>(0x3B09 + 2 * (first + i))));
            } else {
                EXPECT_EQ(peek(after, hl), 0x40);
                EXPECT_EQ(peek(after, static_cast<uint16_t>(hl + 0x400)), 0);
            }
        }
    }
    for (const uint8_t level : {0, 6, 11, 30}) {
        auto m = at(1, 0x2BEA);
        poke(*m, ram::main_state, 3);
        poke(*m, ram::level, level);
        m->frame_cycles = 0;
        run(*m, 1);
    }
    text().expect_recon_costs_met(0x2BEA);
}

// Level byte 0xFF: n = 0, the entry never runs translated; the generic
// step draws what the routine draws.
TEST(Text, BonusItemsLevelByteFF) {
    for (uint32_t seed = 0; seed < 10; ++seed) {
        auto m = at(seed, 0x2BEA);
        poke(*m, ram::main_state, 3);
        poke(*m, ram::level, 0xFF);
        m->frame_cycles = 0;
        EXPECT_FALSE(text().check(*m).ran);
    }
}

}  // namespace
}  // namespace vorblix
