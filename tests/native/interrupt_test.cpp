// The translated interrupt path on its own: prologue, board update, the
// chain of calls with its state tests, and the epilogue.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "machine/ram_map.h"
#include "native/entries.h"
#include "native/entry_bench.h"
#include "native/harness.h"
#include "native/coins.h"
#include "native/interrupt.h"
#include "native/table.h"
#include "native/timers.h"
#include "support/synthetic_roms.h"

namespace vorblix {
namespace {

using test::EntryBench;
using test::EntryCost;

TEST(InterruptPath, PrologueSavesEverythingAndDisables) {
    EntryBench b;
    b.m.af = 0x12D7;
    b.m.bc = 0x3456;
    b.m.de = 0x789A;
    b.m.hl = 0xBCDE;
    b.m.ix = 0x1111;
    b.m.iy = 0x2222;
    b.m.iff1 = b.m.iff2 = 1;
    b.m.board.latch[0] = 1;
    EXPECT_EQ(b.call(native::at_008D, 0x008D), (EntryCost{108, 12}));
    EXPECT_EQ(b.m.pc, 0x009D);
    EXPECT_EQ(b.m.af, 0x0044);
    EXPECT_EQ(b.m.iff1, 0);
    EXPECT_EQ(b.m.iff2, 0);
    EXPECT_EQ(b.m.board.latch[0], 0);
    EXPECT_EQ(b.m.sp, EntryBench::stack - 12);
    const uint16_t pushed[] = {0x12D7, 0x3456, 0x789A, 0xBCDE, 0x1111, 0x2222};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(b.peek16(static_cast<uint16_t>(EntryBench::stack - 2 - 2 * i)), pushed[i]);
}

TEST(InterruptPath, CallsOfTheChain) {
    const std::pair<NativeRoutine, uint16_t> chain[] = {
        {native::at_018C, 0x01DC}, {native::at_018F, 0x0221}, {native::at_0192, 0x03C8}, {native::at_019B, 0x039D},
        {native::at_019E, 0x1490}, {native::at_01A1, 0x141F}, {native::at_01A4, 0x0267}, {native::at_01A7, 0x02AD},
        {native::at_01AA, 0x02FD}, {native::at_01B9, 0x2D0C}, {native::at_01BC, 0x2CC1},
    };
    const uint16_t entries[] = {0x018C, 0x018F, 0x0192, 0x019B, 0x019E, 0x01A1,
                                0x01A4, 0x01A7, 0x01AA, 0x01B9, 0x01BC};
    for (int i = 0; i < 11; ++i) {
        EntryBench b;
        b.m.af = 0x5AA5;
        EXPECT_EQ(b.call(chain[i].first, entries[i]), (EntryCost{17, 1}));
        EXPECT_EQ(b.m.pc, chain[i].second);
        EXPECT_EQ(b.m.wz, chain[i].second);
        EXPECT_EQ(b.m.sp, EntryBench::stack - 2);
        EXPECT_EQ(b.peek16(EntryBench::stack - 2), entries[i] + 3);
        EXPECT_EQ(b.m.af, 0x5AA5);
    }
}

TEST(InterruptPath, StateTests) {
    struct Case {
        NativeRoutine routine;
        uint16_t entry;
        uint8_t state;
        EntryCost cost;
        uint16_t next, wz;
        uint8_t a;
    };
    const Case cases[] = {
        {native::at_0195, 0x0195, 0, {29, 3}, 0x01AD, 0x01AD, 0},  // start-up: the game calls are skipped
        {native::at_0195, 0x0195, 3, {24, 3}, 0x019B, ram::state_1, 3},
        {native::at_01AD, 0x01AD, 0, {29, 3}, 0x01B9, 0x01B9, 0xFF},
        {native::at_01AD, 0x01AD, 1, {50, 5}, 0x01B9, 0x00BD, 0},  // attract: two sounds silenced
        {native::at_01AD, 0x01AD, 3, {29, 3}, 0x01B9, 0x01B9, 2},
    };
    for (const Case& c : cases) {
        EntryBench b;
        b.poke(ram::main_state, c.state);
        b.poke(ram::effect_bits, 7);
        b.poke(ram::effect_bits_3, 7);
        EXPECT_EQ(b.call(c.routine, c.entry), c.cost) << std::hex << c.entry << " state " << int(c.state);
        EXPECT_EQ(b.m.pc, c.next);
        EXPECT_EQ(b.m.wz, c.wz);
        EXPECT_EQ(b.m.af >> 8, c.a);
        const uint8_t silenced = c.entry == 0x01AD && c.state == 1 ? 0 : 7;
        EXPECT_EQ(b.peek(ram::effect_bits), silenced);
        EXPECT_EQ(b.peek(ram::effect_bits_3), silenced);
    }
}

// The frame's stack as the prologue leaves it, for the epilogue.
void push_saved(EntryBench& b, uint16_t interrupted) {
    const uint16_t words[] = {interrupted, 0x12D7, 0x3456, 0x789A, 0xBCDE, 0x1111, 0x2222};
    uint16_t sp = 0x4F00;
    for (uint16_t w : words) {
        sp = static_cast<uint16_t>(sp - 2);
        b.poke16(sp, w);
    }
    b.m.sp = sp;
}

TEST(InterruptPath, EpilogueRestartsOnlyInAGameWithIn1Bit4Low) {
    struct Case {
        uint8_t state, in1;
        uint16_t next, wz;
        EntryCost cost;
    };
    const Case cases[] = {
        {0, 0x00, 0x01D4, 0x01D4, {87, 10}},
        {3, 0xFF, 0x01D4, 0x0000, {113, 14}},
        {3, 0xEF, 0x0000, 0x0000, {113, 14}},
        {1, 0xEF, 0x0000, 0x0000, {113, 14}},
    };
    for (const Case& c : cases) {
        EntryBench b;
        push_saved(b, 0x2468);
        b.poke(ram::main_state, c.state);
        b.m.board.in1 = c.in1;
        EXPECT_EQ(b.call(native::at_01BF, 0x01BF), c.cost);
        EXPECT_EQ(b.m.pc, c.next) << "state " << int(c.state) << " in1 " << int(c.in1);
        EXPECT_EQ(b.m.wz, c.wz);
        EXPECT_EQ(b.m.bc, 0x3456);
        EXPECT_EQ(b.m.de, 0x789A);
        EXPECT_EQ(b.m.hl, 0xBCDE);
        EXPECT_EQ(b.m.ix, 0x1111);
        EXPECT_EQ(b.m.iy, 0x2222);
        EXPECT_EQ(b.m.sp, 0x4F00 - 4);
        EXPECT_EQ(b.m.board.latch[0], 0);
    }
}

TEST(InterruptPath, EpilogueEnablesAndReturnsToTheInterruptedAddress) {
    EntryBench b;
    push_saved(b, 0x2468);
    b.m.sp = 0x4F00 - 4;
    b.m.irq_blocked = 1;
    EXPECT_EQ(b.call(native::at_01D4, 0x01D4), (EntryCost{44, 5}));
    EXPECT_EQ(b.m.pc, 0x2468);
    EXPECT_EQ(b.m.wz, 0x2468);
    EXPECT_EQ(b.m.sp, 0x4F00);
    EXPECT_EQ(b.m.af, 0x12D7);
    EXPECT_EQ(b.m.iff1, 1);
    EXPECT_EQ(b.m.iff2, 1);
    EXPECT_EQ(b.m.irq_blocked, 0);
    EXPECT_EQ(b.m.board.latch[0], 1);
}

// >>board update

struct BoardUpdate : ::testing::Test {
    EntryBench b;
    void SetUp() override {
        for (uint16_t i = 0; i < 16; ++i)
            b.poke(static_cast<uint16_t>(ram::sound_out + i), static_cast<uint8_t>(0xA0 + i));
        for (uint16_t i = 0; i < 28; ++i)
            b.poke(static_cast<uint16_t>(ram::sprite_codes + i), static_cast<uint8_t>(0x10 + i));
    }
    void run() {
        b.call(native::at_009D, 0x009D);
        EXPECT_EQ(b.m.pc, 0x018C);
        EXPECT_EQ(b.m.wz, 0x018B);
        EXPECT_EQ(b.m.bc, 0);
        EXPECT_EQ(b.m.hl, 0x4C3E);
        EXPECT_EQ(b.m.de, 0x506E);
    }
    // Working-copy entry k: attribute bytes at 0x4C20 + 2k, coordinates 16 above.
    uint16_t attr(int k) const { return b.peek16(static_cast<uint16_t>(ram::sprite_out_base + 2 * k)); }
    uint16_t xy(int k) const { return b.peek16(static_cast<uint16_t>(0x4C30 + 2 * k)); }
    static uint16_t copied(int k) { return static_cast<uint16_t>((0x10 + 2 * k - 1) << 8 | (0x10 + 2 * k - 2)); }
    static uint8_t rotated(uint8_t v) { return static_cast<uint8_t>(v << 2 | v >> 6); }
};

TEST_F(BoardUpdate, SoundRegistersAndWaveforms) {
    b.poke(ram::voice_override, 1);  // voice 0 playing its own waveform
    b.poke(ram::voice_override_waveform, 3);
    b.poke(ram::voice_waveform, 4);
    b.poke(0x4EDF, 5);  // voice 1 idle: 0x4EAF
    b.poke(0x4EAF, 6);
    b.poke(0x4EEC, 9);
    b.poke(0x4EEF, 7);
    run();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(b.m.board.sound[0x10 + i], 0xA0 + i);
    EXPECT_EQ(b.m.board.sound[0x05], 3);
    EXPECT_EQ(b.m.board.sound[0x0A], 6);
    EXPECT_EQ(b.m.board.sound[0x0F], 7);
}

TEST_F(BoardUpdate, SpriteListCopiedRotatedAndSent) {
    run();
    EXPECT_EQ(b.m.ix, ram::sprite_out_base);
    for (int k = 1; k <= 6; ++k) {
        const uint16_t c = copied(k);
        EXPECT_EQ(attr(k), (c & 0xFF00) | rotated(static_cast<uint8_t>(c))) << k;
        EXPECT_EQ(b.m.board.sprite_attr[2 * k], rotated(static_cast<uint8_t>(c))) << k;
        EXPECT_EQ(b.m.board.sprite_attr[2 * k + 1], c >> 8) << k;
        EXPECT_EQ(b.m.board.sprite_xy[2 * k], b.peek(static_cast<uint16_t>(0x4C30 + 2 * k))) << k;
    }
    EXPECT_EQ(b.m.board.sprite_attr[0], 0);  // entry 0 and 7 are not sent
    EXPECT_EQ(b.m.board.sprite_attr[14], 0);
}

TEST_F(BoardUpdate, SwapsOfEntries) {
    struct Case {
        uint8_t chosen_flag, chosen, swap_flag;
        int at_entry[8];  // which copied entry ends at each place 0-7 (-1 not checked)
        uint16_t ix;
    };
    const Case cases[] = {
        {1, 4, 0, {-1, 1, 4, 3, 2, 5, 6, -1}, ram::sprite_out_codes + 6},
        {1, 2, 0, {-1, 1, 2, 3, 4, 5, 6, -1}, ram::sprite_out_codes + 2},
        {2, 4, 0, {-1, 1, 2, 3, 4, 5, 6, -1}, ram::sprite_out_base},  // only 1 picks an entry
        {0, 0, 1, {-1, 5, 2, 3, 4, 1, 6, -1}, ram::sprite_out_base},
        {1, 6, 1, {-1, 5, 6, 3, 4, 1, 2, -1}, ram::sprite_out_codes + 10},
    };
    for (const Case& c : cases) {
        SetUp();
        b.poke(ram::sprite_swap_on, c.chosen_flag);
        b.poke(ram::sprite_swap_index, c.chosen);
        b.poke(ram::energized, c.swap_flag);
        run();
        EXPECT_EQ(b.m.ix, c.ix);
        for (int k = 1; k <= 6; ++k) {
            const uint16_t c0 = copied(c.at_entry[k]);
            EXPECT_EQ(attr(k) >> 8, c0 >> 8) << "place " << k;
            EXPECT_EQ(attr(k) & 0xFF, rotated(static_cast<uint8_t>(c0))) << "place " << k;
            EXPECT_EQ(xy(k), copied(c.at_entry[k] + 8)) << "place " << k;
        }
    }
}

// >>against the reconstruction

using test::peek;
using test::poke;

TEST(InterruptAgainstReconstruction, PrologueAndBoardUpdate) {
    test::Harness h("interrupt", {native::interrupt_entries()});
    for (uint32_t seed = 0; seed < 300; ++seed) {
        // One generic step runs from 0x008D to the first call's target, so
        // the translated entries are compared there.
        auto pro = h.state(seed, 0x008D);
        test::Outcome o = h.check_through(*pro, 0x01DC);
        auto first = std::make_unique<Machine>(*pro);
        native::at_008D(*first, 0x008D);
        EXPECT_EQ(first->frame_cycles - pro->frame_cycles, 108u);
        EXPECT_EQ(first->pc, 0x009D);
        if (seed % 30 == 0) h.check_frame_end(*pro);

        // Seeds below 0 mod 10 choose: bit 0 the voices off (else on), bit 1
        // the swap, bit 2 the exchange; the others keep the random bytes.
        // The swap picks an entry of the list (0-7) or, now and then, any byte.
        auto board = h.state(seed, 0x009D);
        if (seed % 10 < 8) {
            for (uint16_t voice : {ram::voice_override, uint16_t{ram::voice_override + 16}, uint16_t{ram::voice_override + 32}})
                poke(*board, voice, static_cast<uint8_t>(seed & 1 ? 0 : peek(*board, voice) | 1));
            poke(*board, ram::sprite_swap_on, static_cast<uint8_t>(seed & 2 ? 1 : 0));
            poke(*board, ram::energized, static_cast<uint8_t>(seed & 4 ? peek(*board, ram::energized) | 0x10 : 0));
        }
        if (seed % 5) poke(*board, ram::sprite_swap_index, static_cast<uint8_t>(seed % 8));
        o = h.check_through(*board, 0x01DC);
        EXPECT_EQ(o.pc, 0x01DC);
        if (seed % 30 == 0) h.check_frame_end(*board);
    }
    h.expect_recon_costs_met(0x008D);
    h.expect_recon_costs_met(0x009D);
}

// The board update's bound of 3,500: at 47,187 it runs, at 47,188 the
// generic step runs its instructions instead.
TEST(InterruptAgainstReconstruction, BoardUpdateAtItsBound) {
    test::Harness h("interrupt", {native::interrupt_entries()});
    for (uint32_t start : {47187u, 47188u}) {
        auto m = h.state(5, 0x009D);
        m->frame_cycles = start;
        const test::Outcome o = h.check_through(*m, 0x01DC);
        EXPECT_EQ(o.ran, start == 47187);
        EXPECT_EQ(o.pc, 0x01DC);
    }
    h.check_frame_end(*h.state(5, 0x009D));
}

TEST(InterruptAgainstReconstruction, CallsAndStateTests) {
    test::Harness h("interrupt", {native::interrupt_entries()});
    const uint16_t calls[] = {0x018C, 0x018F, 0x0192, 0x019B, 0x019E, 0x01A1, 0x01A4, 0x01A7, 0x01AA, 0x01B9, 0x01BC};
    static constexpr uint8_t states[] = {0, 1, 3, 2};
    for (uint32_t seed = 0; seed < 120; ++seed) {
        for (uint16_t pc : calls) {
            const test::Outcome o = h.check(*h.state(seed, pc));
            EXPECT_EQ(o.t_states, 17u);
            EXPECT_EQ(o.m1, 1u);
        }
        const uint8_t state = states[seed % 4];
        // Not taken, 0x0195 runs on into the call at 0x019B; 0x01AD into the
        // call at 0x01B9: one generic step each.
        auto skip = h.state(seed, 0x0195);
        poke(*skip, ram::main_state, state);
        EXPECT_EQ(h.check_through(*skip, state == 0 ? 0x01AD : 0x039D).t_states, state == 0 ? 29u : 24u + 17u);
        auto attract = h.state(seed, 0x01AD);
        poke(*attract, ram::main_state, state);
        EXPECT_EQ(h.check_through(*attract, 0x2D0C).t_states, (state == 1 ? 50u : 29u) + 17u);
        if (seed % 12 == 0) {
            h.check_frame_end(*skip);
            h.check_frame_end(*attract);
            h.check_frame_end(*h.state(seed, calls[seed % 11]));
        }
    }
    for (uint16_t pc : calls) h.expect_recon_costs_met(pc);
    h.expect_recon_costs_met(0x0195);
    h.expect_recon_costs_met(0x01AD);
}

// The stack as the prologue leaves it, over the harness's random state:
// the interrupted address (the landing code) and six saved pairs.
void saved_frame(Machine& m) {
    test::set_stack(m, 0x4FC0);
    m.sp = static_cast<uint16_t>(m.sp - 12);
    for (uint16_t i = 0; i < 6; ++i)
        test::poke_word(m, static_cast<uint16_t>(m.sp + 2 * i), static_cast<uint16_t>(0x1357 * (i + 1)));
}

TEST(InterruptAgainstReconstruction, Epilogue) {
    test::Harness h("interrupt", {native::interrupt_entries()});
    for (uint32_t seed = 0; seed < 300; ++seed) {
        auto m = h.state(seed, 0x01BF);
        saved_frame(*m);
        poke(*m, ram::main_state, static_cast<uint8_t>(seed % 3 == 0 ? 0 : peek(*m, ram::main_state)));
        m->board.in1 = static_cast<uint8_t>(seed % 2 ? 0xFF : 0xEF);
        // One generic step runs on through 0x01D4 and its RET.
        const bool restart = peek(*m, ram::main_state) != 0 && m->board.in1 == 0xEF;
        const test::Outcome o = h.check_through(*m, restart ? 0x0000 : test::Harness::landing());
        EXPECT_EQ(o.t_states, peek(*m, ram::main_state) == 0 ? 87u + 44u : restart ? 113u : 113u + 44u);
        // A restart leaves the reconstruction, so only the other paths run
        // on to the frame's end.
        if (!restart && seed % 20 == 1) h.check_frame_end(*m);

        auto end = h.state(seed, 0x01D4);
        saved_frame(*end);
        end->sp = static_cast<uint16_t>(end->sp + 10);
        const test::Outcome e = h.check(*end);
        EXPECT_EQ(e.t_states, 44u);
        EXPECT_EQ(e.m1, 5u);
        EXPECT_EQ(e.pc, test::Harness::landing());
        if (seed % 20 == 0) h.check_frame_end(*end);
    }
    h.expect_recon_costs_met(0x01BF);
    h.expect_recon_costs_met(0x01D4);
}

// >>the interrupt path in the synthetic demo

// FNV-1a over everything of the machine that a saved state holds.
uint64_t machine_hash(const Machine& m) {
    uint64_t h = 0xCBF29CE484222325u;
    auto add = [&](const void* p, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const uint8_t*>(p)[i]) * 0x100000001B3u;
    };
    const uint16_t words[] = {m.af,     m.bc,     m.de,     m.hl,     m.ix, m.iy, m.sp, m.pc,
                              m.wz,     m.af_alt, m.bc_alt, m.de_alt, m.hl_alt};
    const uint8_t bytes[] = {m.i, m.r, m.im, m.iff1, m.iff2, m.halted, m.irq_blocked};
    add(words, sizeof words);
    add(bytes, sizeof bytes);
    add(&m.frame_count, sizeof m.frame_count);
    const Board& b = m.board;
    const uint8_t ports[] = {b.in0, b.in1, b.dip, b.port3, b.irq_vector};
    add(ports, sizeof ports);
    add(b.video, sizeof b.video);
    add(b.colour, sizeof b.colour);
    add(b.ram, sizeof b.ram);
    add(b.sprite_attr, sizeof b.sprite_attr);
    add(b.sprite_xy, sizeof b.sprite_xy);
    add(b.sound, sizeof b.sound);
    add(b.latch, sizeof b.latch);
    return h;
}

// The synthetic demo with the reconstructions of the interrupt path, the
// timers and the coin routines over its program: the board's interrupt now
// enters at 0x008D, the demo's own handler is the routine that the chain
// calls at 0x2CC1, the timed tasks return at once (through the RET at
// 0x2D0C), and once the demo has started up it idles at 0x2590.
struct DemoWithInterruptPath {
    static constexpr uint16_t idle = 0x2590;
    std::vector<uint8_t> image;
    std::vector<native::DecodedInstr> records;
    std::unique_ptr<NativeRoutine[]> generic = std::make_unique<NativeRoutine[]>(65536);
    std::unique_ptr<NativeRoutine[]> translated = std::make_unique<NativeRoutine[]>(65536);

    DemoWithInterruptPath() {
        image = test::synthetic_rom_set().regions[0];
        for (const char* group : {"interrupt", "timers", "coins"}) {
            const test::Recon& r = test::recon(group);
            for (const native::DecodedRun& run : r.runs)
                if (run.last < 0x3000) std::copy(r.image.begin() + run.first, r.image.begin() + run.last + 1, image.begin() + run.first);
        }
        const test::Recon& timers = test::recon("timers");
        std::copy(timers.image.begin() + 0x0219, timers.image.begin() + 0x0221, image.begin() + 0x0219);  // the limits
        for (uint16_t a = 0x0247; a < 0x025B; a += 2) put(a, {0x0C, 0x2D});  // every task: the RET at 0x2D0C
        put(0x2CC1, {0xC3, 0xF5, 0x2D});                                       // JP 0x2DF5, the demo's handler
        put(idle, {0x76, 0x18, 0xFD});                                         // HALT; JR idle
        put(0x3F80, {0x8D, 0x00});                                             // the interrupt vector
        std::string error;
        EXPECT_TRUE(native::decode_program(image, native::standard_runs(), records, error)) << error;
    }
    // The decoded program is program-wide: a harness made afterwards puts
    // a reconstruction back, so that the other harnesses reinstall theirs.
    ~DemoWithInterruptPath() { test::Harness restore("interrupt", {}); }
    void put(uint16_t at, std::initializer_list<uint8_t> bytes) { std::copy(bytes.begin(), bytes.end(), image.begin() + at); }
    void install() {
        native::install_decoded_program(records);
        native::store_generic_entries(generic.get());
        std::copy_n(generic.get(), 65536, translated.get());
        for (auto group : {native::interrupt_entries(), native::timers_entries(), native::coins_entries()})
            for (const native::TranslatedEntry& e : group) translated[e.address] = e.routine;
    }
};

TEST(InterruptPathInTheDemo, SameMachineEveryFrameWithAndWithoutTheTranslatedEntries) {
    // The demo starts up on its own program and table first.
    const RomSet roms = test::synthetic_rom_set();
    std::string error;
    ASSERT_TRUE(native::install_rom_program(roms, error)) << error;
    auto started = std::make_unique<Machine>();
    machine::reset(*started, roms);
    ASSERT_TRUE(native::build_routine_table(error)) << error;
    started->routines = native::generic_routine_table();
    for (int i = 0; i < 20; ++i) machine::run_frame(*started);
    // The frame's interrupt has just entered the demo's handler from its
    // HALT: instead the handler's return is taken to the new idle loop.
    ASSERT_EQ(started->pc, 0x2DF5);
    started->sp = static_cast<uint16_t>(started->sp + 2);
    started->iff1 = started->iff2 = 1;

    DemoWithInterruptPath demo;
    demo.install();
    std::copy(demo.image.begin(), demo.image.end(), started->board.rom);
    started->pc = DemoWithInterruptPath::idle;
    // One coin a credit, and a few timed tasks of units 0 and 1.
    test::poke(*started, ram::coins_per_step, 1);
    test::poke(*started, ram::credits_per_step, 1);
    const uint8_t tasks[][3] = {{0x05, 1, 0}, {0x00, 0, 0}, {0x43, 2, 7}, {0x0C, 9, 1}, {0x7F, 4, 0}};
    for (uint16_t i = 0; i < 5; ++i)
        for (uint16_t j = 0; j < 3; ++j)
            test::poke(*started, static_cast<uint16_t>(ram::timed_tasks + 3 * i + j), tasks[i][j]);

    auto with = std::make_unique<Machine>(*started);
    with->routines = demo.translated.get();
    auto without = std::make_unique<Machine>(*started);
    without->routines = demo.generic.get();
    std::string labels;
    for (int frame = 0; frame < 700; ++frame) {
        // Coins on in0 bits 5, 7 and 6, START 1, then the joystick.
        uint8_t in0 = 0xFF, in1 = 0xFF;
        if (frame >= 100 && frame < 110) in0 = 0xDF;
        if (frame >= 200 && frame < 204) in0 = 0x7F;
        if (frame >= 300 && frame < 303) in0 = 0xBF;
        if (frame >= 400 && frame < 404) in1 = 0xDF;
        if (frame >= 450) in0 = 0xFB;
        for (Machine* m : {with.get(), without.get()}) {
            m->board.in0 = in0;
            m->board.in1 = in1;
            machine::run_frame(*m);
        }
        ASSERT_EQ(machine_hash(*with), machine_hash(*without)) << "frame " << frame;
        if (frame % 16 == 0) labels += static_cast<char>(test::peek(*with, 0x43D8));
    }
    // The path did its work: coins counted (the demo's own count too),
    // every task started, the game begun, and the first player's label
    // blinking in it.
    EXPECT_EQ(test::peek(*with, ram::main_state), 3);
    for (uint16_t i = 0; i < 5; ++i)
        EXPECT_EQ(test::peek(*with, static_cast<uint16_t>(ram::timed_tasks + 3 * i)), 0) << i;
    EXPECT_GT(test::peek(*with, ram::credits), 1);
    EXPECT_NE(labels.find("P@P@"), std::string::npos) << labels;
}

}  // namespace
}  // namespace vorblix
