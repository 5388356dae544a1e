// A long differential run: at every translated entry that a reconstruction
// describes, seeded random machine states (random registers, board memory,
// stack contents and frame position; the stack where the game keeps it, at
// the top of work RAM) run to the end of the frame through the translated
// table and through the all-generic table, and the two machines must end
// the frame alike. Every entry is compared on min_states states of its own,
// and the count per entry is printed.
//
// A random state can send the reconstruction off its own code (a computed
// jump or a return through a random stack word); such a state says nothing
// about the routine and is not counted. The entries that jump through a
// table (the table jump at 0x0020 and the dispatch points that load a state
// byte and run it) would leave their code on most random states, so their
// states are steered: the state byte picks an entry of the table that
// follows the RST, and the table jump's return word points at a table whose
// entries lead into described entries and the landing code. Where an
// entry's exactness exception holds (registers it does not set), only
// board memory is compared.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "machine/exec_state.h"
#include "machine/ram_map.h"
#include "native/entries.h"
#include "native/table.h"

namespace vorblix {
namespace {

// Compared states per entry; the seeds go on until each entry has them, up
// to max_seeds (a fixed budget, so the run is the same every time).
constexpr uint32_t min_states = 300;
constexpr uint32_t max_seeds = 8 * min_states;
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

// >>steering

constexpr uint8_t rst_table_jump = 0xE7;  // RST 0x20
constexpr uint8_t load_a_direct = 0x3A;   // LD A,(nn)

// The words after the RST of a dispatch point (LD A,(nn); RST 0x20 at
// entry) that lead to instructions of the reconstruction: its table.
uint32_t dispatch_table_size(const test::Recon& recon, uint16_t entry) {
    uint32_t n = 0;
    for (uint32_t at = entry + 4u; at + 1 < recon.image.size() && n < 128; at += 2, ++n) {
        const uint16_t target = static_cast<uint16_t>(recon.image[at + 1] << 8 | recon.image[at]);
        if (!native::find_decoded(target)) break;
    }
    return n;
}

// Puts the state onto the entry's own path where random values would leave
// it: a dispatch point's state byte within its table (bit 7 drops out of the
// doubling, so it is kept random), and the table jump's return word at a
// table in work RAM whose words lead to the group's entries and into the
// landing code.
void steer(Machine& m, const test::Recon& recon, const std::vector<native::TranslatedEntry>& list, uint32_t seed) {
    const uint16_t pc = m.pc;
    if (pc == 0x0020) {
        constexpr uint16_t table = ram::ghost_position;
        for (uint16_t i = 0; i < 128; ++i) {
            const uint16_t target = i % 2 ? static_cast<uint16_t>(test::Harness::landing() + i % 15)
                                          : list[(i / 2 + seed) % list.size()].address;
            test::poke_word(m, static_cast<uint16_t>(table + 2 * i), target);
        }
        test::poke_word(m, m.sp, static_cast<uint16_t>(table + (seed & 1)));
        return;
    }
    if (pc + 3u < recon.image.size() && recon.image[pc] == load_a_direct && recon.image[pc + 3] == rst_table_jump) {
        const uint32_t n = dispatch_table_size(recon, pc);
        if (n == 0) return;
        const uint16_t state = static_cast<uint16_t>(recon.image[pc + 2] << 8 | recon.image[pc + 1]);
        const uint8_t old = test::peek(m, state);
        test::poke(m, state, static_cast<uint8_t>((old & 0x80) | (seed % n)));
    }
}

// Whether an exactness exception holds for the entry from this state.
bool exception_holds(const Machine& before) {
    for (const test::Exactness& x : test::exactness_exceptions())
        if (x.address == before.pc && (!x.applies || x.applies(before))) return true;
    return false;
}

// The differences of the two machines (empty when alike).
std::string differences(const Machine& a, const Machine& b, bool memory_only) {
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
    size_t entries = 0;
    uint32_t all_seeds = 0;
    std::string counts;
    for (const std::string& name : test::recon_names()) {
        if (name == "harness_selftest") continue;
        const test::Recon& recon = test::recon(name);
        const std::vector<native::TranslatedEntry> list = described_entries(recon);
        if (list.empty()) continue;
        const test::Harness h(name, {std::span<const native::TranslatedEntry>(list)});
        h.install();
        counts += "\n  " + name + ":";
        for (size_t i = 0; i < list.size(); ++i) {
            const native::TranslatedEntry& e = list[i];
            ++entries;
            uint32_t compared = 0, seed = 0;
            bool failed = false;
            for (; compared < min_states && seed < max_seeds; ++seed) {
                const auto start = h.state(0x5EED0000u + seed, e.address);
                // The stack goes where the game keeps it, at the top of work
                // RAM above the game's variables, so that a routine's pushes
                // never land on the bytes it works on.
                test::set_stack(*start, static_cast<uint16_t>(0x4FC0 - 2 * (seed % 8)));
                steer(*start, recon, list, seed);
                const bool memory_only = exception_holds(*start);
                auto translated = std::make_unique<Machine>(*start);
                auto generic = std::make_unique<Machine>(*start);
                const bool t_ok = run_to_frame_end(*translated, h.translated_table());
                const bool g_ok = run_to_frame_end(*generic, h.generic_table());
                if (!g_ok) continue;  // the state sent the routine off its code
                ++compared;
                const std::string diff =
                    t_ok ? differences(*translated, *generic, memory_only)
                         : " the translated run reached an address without an entry";
                if (!diff.empty()) {
                    char head[80];
                    std::snprintf(head, sizeof head, "%s: entry %04X, seed %u:", name.c_str(), e.address, seed);
                    ADD_FAILURE() << head << diff;
                    failed = true;  // one failing state shows the fault
                    break;
                }
            }
            if (!failed) {
                EXPECT_GE(compared, min_states) << name << ": entry " << std::hex << e.address << " compared on "
                                                << std::dec << compared << " states";
            }
            all_seeds += seed;
            char line[48];
            std::snprintf(line, sizeof line, "%s %04X %u/%u", i && i % 8 == 0 ? "\n   " : "", e.address, compared, seed);
            counts += line;
        }
    }
    std::printf("States compared per entry (of the seeds drawn), %zu entries, %u seeds:%s\n", entries, all_seeds,
                counts.c_str());
    EXPECT_GT(entries, 100u);
}

}  // namespace
}  // namespace vorblix
