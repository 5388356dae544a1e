// A long differential run: at every translated entry that a reconstruction
// describes, many seeded random machine states (random registers, board
// memory, stack contents and frame position, no steering onto a path; the
// stack where the game keeps it, at the top of work RAM) run to the end
// of the frame through the translated table and through the all-generic
// table, and the two machines must end the frame alike. The budget is fixed
// (states per entry), so the run is the same every time.
//
// A random state can send the reconstruction off its own code (a computed
// jump or a return through a random stack word); such a state says nothing
// about the routine and is not counted. Where an entry's exactness
// exception holds (registers it does not set, a guessed instruction choice
// or cost), only board memory is compared, apart from the stack bytes its
// guessed pushes fill.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "machine/exec_state.h"
#include "native/entries.h"

namespace vorblix {
namespace {

constexpr uint32_t states_per_entry = 300;
constexpr uint32_t frame_end = 50688;

// The translated entries at the addresses whose routines the
// reconstruction describes ("; entry" blocks): an address where it only
// holds a stub for another group's routine keeps its generic step.
std::vector<native::TranslatedEntry> described_entries(const test::Recon& recon) {
    std::vector<native::TranslatedEntry> out;
    for (const native::TranslatedEntry& e : native::translated_routines())
        if (recon.entry(e.address)) out.push_back(e);
    return out;
}

// Dispatches m through table to the frame's end; false when the run reached
// an address without an entry (it left the reconstruction).
bool run_to_frame_end(Machine& m, const NativeRoutine* table) {
    m.routines = table;
    for (uint32_t n = 0; m.frame_cycles < frame_end; ++n) {
        const NativeRoutine r = table[m.pc];
        if (!r || n > 200000) return false;
        r(m, m.pc);
    }
    return true;
}

// Whether an exactness exception holds for the entry from this state, and
// how many stack bytes below the starting SP its guessed pushes fill.
bool exception_holds(const Machine& before, uint16_t* guessed_stack) {
    bool holds = false;
    *guessed_stack = 0;
    for (const test::Exactness& x : test::exactness_exceptions()) {
        if (x.address != before.pc || (x.applies && !x.applies(before))) continue;
        holds = true;
        if (x.guessed_stack > *guessed_stack) *guessed_stack = x.guessed_stack;
    }
    return holds;
}

// The differences of the two machines (empty when alike).
std::string differences(const Machine& a, const Machine& b, bool memory_only, uint16_t sp, uint16_t guessed_stack) {
    std::string out;
    char line[96];
    auto field = [&](const char* name, uint32_t x, uint32_t y) {
        if (x == y) return;
        std::snprintf(line, sizeof line, " %s %X vs %X", name, static_cast<unsigned>(x), static_cast<unsigned>(y));
        out += line;
    };
    if (!memory_only) {
        field("AF", a.af, b.af);
        field("BC", a.bc, b.bc);
        field("DE", a.de, b.de);
        field("HL", a.hl, b.hl);
        field("IX", a.ix, b.ix);
        field("IY", a.iy, b.iy);
        field("SP", a.sp, b.sp);
        field("PC", a.pc, b.pc);
        field("WZ", a.wz, b.wz);
        field("R", a.r, b.r);
        field("IFF1", a.iff1, b.iff1);
        field("IFF2", a.iff2, b.iff2);
        field("halted", a.halted, b.halted);
        field("irq_blocked", a.irq_blocked, b.irq_blocked);
        field("prefix_stop", a.prefix_stop, b.prefix_stop);
        field("frame_cycles", a.frame_cycles, b.frame_cycles);
    }
    for (uint32_t address = 0x4000; address < 0x5000; ++address) {
        const uint16_t at = static_cast<uint16_t>(address);
        if (memory_only && at < sp && at >= sp - guessed_stack) continue;
        std::snprintf(line, sizeof line, "memory %04X", address);
        const std::string label = line;
        field(label.c_str(), test::peek(a, at), test::peek(b, at));
    }
    for (int i = 0; i < 16; ++i) field("sprite_xy", a.board.sprite_xy[i], b.board.sprite_xy[i]);
    for (int i = 0; i < 32; ++i) field("sound", a.board.sound[i], b.board.sound[i]);
    for (int i = 0; i < 8; ++i) field("latch", a.board.latch[i], b.board.latch[i]);
    field("irq_vector", a.board.irq_vector, b.board.irq_vector);
    return out;
}

TEST(Differential, SeededStatesToTheFrameEndAtEveryDescribedEntry) {
    size_t entries = 0, total = 0;
    for (const std::string& name : test::recon_names()) {
        if (name == "harness_selftest") continue;
        const std::vector<native::TranslatedEntry> list = described_entries(test::recon(name));
        if (list.empty()) continue;
        const test::Harness h(name, {std::span<const native::TranslatedEntry>(list)});
        h.install();
        for (const native::TranslatedEntry& e : list) {
            ++entries;
            uint32_t compared = 0;
            for (uint32_t seed = 0; seed < states_per_entry; ++seed) {
                const auto start = h.state(0x5EED0000u + seed, e.address);
                uint16_t guessed_stack = 0;
                const bool memory_only = exception_holds(*start, &guessed_stack);
                // The stack goes where the game keeps it, at the top of work
                // RAM above the game's variables: a routine's pushes never
                // land on the bytes it works on (a guessed push differs by
                // its nature, and so would every byte it overwrote).
                test::set_stack(*start, static_cast<uint16_t>(0x4FC0 - 2 * (seed % 8)));
                auto translated = std::make_unique<Machine>(*start);
                auto generic = std::make_unique<Machine>(*start);
                const bool t_ok = run_to_frame_end(*translated, h.translated_table());
                const bool g_ok = run_to_frame_end(*generic, h.generic_table());
                if (!g_ok) continue;  // the state sent the routine off its code
                ++compared;
                const std::string diff =
                    t_ok ? differences(*translated, *generic, memory_only, start->sp, guessed_stack)
                         : " the translated run reached an address without an entry";
                if (!diff.empty()) {
                    char head[80];
                    std::snprintf(head, sizeof head, "%s: entry %04X, seed %u:", name.c_str(), e.address, seed);
                    ADD_FAILURE() << head << diff;
                    break;  // one failing state shows the fault
                }
            }
            total += compared;
        }
    }
    // Some entries take their way from a table after the return address (the
    // restarts) and leave their code on every random state; every other
    // entry has states that stay on it.
    EXPECT_GT(entries, 100u);
    EXPECT_GT(total, entries * states_per_entry / 2);
}

}  // namespace
}  // namespace vorblix
