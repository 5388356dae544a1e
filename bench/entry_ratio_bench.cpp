// What each translated entry saves, and how the all-generic table compares
// with libz80ex on the game's own routines. Every figure is a ratio of two
// timings taken in turns over the same seeded machine states, so that both
// sides meet the same load on the machine:
//   - BM_EntryRatio/XXXX: the all-generic table's time over the translated
//     entry's, for as many T-states as the entry took, at every translated
//     entry address that a reconstruction describes;
//   - BM_RealWorkGenericOverReference: libz80ex's time over the all-generic
//     table's on the same stretches of the reconstructions (the busier ones,
//     of at least 300 T-states).
// The states are the differential harness's seeded random states at the
// entry, with the values some entries need to stay on their translated path
// (a level row, a tile inside video RAM, a direction of 0-3, a moving actor).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_states.h"
#include "machine/ram_map.h"
#include "native/entries.h"
#include "native/harness.h"
#include "native/table.h"
#include "support/reference_z80.h"

namespace vorblix {
namespace {

using clock_type = bench::RoundClock;

constexpr uint32_t states_per_entry = 16;
constexpr uint32_t run_cap = 100000;  // dispatches before a state counts as off its code

// One seeded start at an entry and what the translated entry took from it.
struct Start {
    std::unique_ptr<Machine> machine;
    uint32_t t_states = 0;
};

// The values that keep an entry on its translated path where a random state
// would send it to the generic step at once.
void steer(Machine& m, uint16_t address, uint32_t seed) {
    const auto x = static_cast<uint8_t>(33 + seed % 28), y = static_cast<uint8_t>(3 + seed % 25);
    switch (address) {
        case 0x070E:
            m.bc = static_cast<uint16_t>((seed % 21) << 8 | (m.bc & 0xFF));
            break;
        case 0x19CD: {
            test::poke(m, ram::hero_tile, x);
            test::poke(m, ram::hero_tile + 1, y);
            test::poke_word(m, ram::task_queue_pointer, ram::task_queue);
            static constexpr uint8_t tiles[3] = {logic::tile_dot, logic::tile_energizer, 0x40};
            test::poke(m, static_cast<uint16_t>(0x4040 + logic::tile_index(x, y)), tiles[seed % 3]);
            break;
        }
        case 0x2966:
            m.af = static_cast<uint16_t>((seed & 3) << 8 | (m.af & 0xFF));
            m.hl = static_cast<uint16_t>(y << 8 | x);
            break;
        case 0x2730: case 0x276C: case 0x27A9: case 0x27F1: {
            const int g = address == 0x2730 ? 0 : address == 0x276C ? 1 : address == 0x27A9 ? 2 : 3;
            test::poke(m, static_cast<uint16_t>(ram::ghost_wanted_direction + g), static_cast<uint8_t>(seed & 3));
            test::poke(m, static_cast<uint16_t>(ram::ghost_next_tile + 2 * g), x);
            test::poke(m, static_cast<uint16_t>(ram::ghost_next_tile + 1 + 2 * g), y);
            break;
        }
        case 0x2A5A:
            m.bc = static_cast<uint16_t>((seed % 14) << 8 | (m.bc & 0xFF));
            if (test::peek(m, ram::main_state) == 1) test::poke(m, ram::main_state, 3);
            break;
        case 0x025B: {
            // The slot pointer and the count of slots left that the task's
            // return finds on the stack (the game pushes 1-16).
            const auto left = static_cast<uint8_t>(1 + seed % 16);
            test::poke_word(m, m.sp, static_cast<uint16_t>(0x4C90 + 3 * (16 - left)));
            test::poke_word(m, static_cast<uint16_t>(m.sp + 2), static_cast<uint16_t>(left << 8 | (m.bc & 0xFF)));
            break;
        }
        case 0x2BCD:
            // The five bytes after the reconstruction's own call (0x2B70),
            // a rectangle that fits the frame.
            test::poke_word(m, m.sp, 0x2B73);
            break;
        default:
            break;
    }
}

// Dispatches m through its table until it has used t_states; false when it
// left the reconstruction's code on the way.
bool run_for(Machine& m, uint32_t t_states) {
    const uint32_t until = m.frame_cycles + t_states;
    for (uint32_t n = 0; m.frame_cycles < until; ++n) {
        const NativeRoutine r = m.routines[m.pc];
        if (!r || n > run_cap) return false;
        r(m, m.pc);
    }
    return true;
}

// The entry's states: seeded starts at the frame's beginning on which both
// tables stay on the reconstruction's code.
std::vector<Start> starts_at(const test::Harness& h, uint16_t address) {
    std::vector<Start> out;
    const bool movement = address == 0x1806 || address == 0x1B36 || address == 0x1C4B || address == 0x1D22 ||
                          address == 0x1DF9;
    for (uint32_t seed = 0; out.size() < states_per_entry && seed < 8 * states_per_entry; ++seed) {
        std::unique_ptr<Machine> m = movement ? bench::moving_frame(h, seed) : h.state(0xBE4C0000u + seed, address);
        m->pc = address;
        m->frame_cycles = 0;
        m->halted = 0;
        if (!movement) test::set_stack(*m, 0x4FC0);
        steer(*m, address, seed);
        Machine translated = *m;
        translated.routines = h.translated_table();
        h.translated_table()[address](translated, address);
        Machine generic = *m;
        generic.routines = h.generic_table();
        if (translated.frame_cycles == 0 || !run_for(generic, translated.frame_cycles)) continue;
        out.push_back({std::move(m), translated.frame_cycles});
    }
    return out;
}

// The harness of every reconstruction that describes a translated entry,
// with those entries over its generic steps, and each entry's states.
struct Described {
    std::unique_ptr<test::Harness> harness;
    std::map<uint16_t, std::vector<Start>> starts;
};

std::vector<Described>& described() {
    static std::vector<Described> all = [] {
        std::vector<Described> out;
        for (const std::string& name : test::recon_names()) {
            if (name == "harness_selftest") continue;
            const test::Recon& recon = test::recon(name);
            std::vector<native::TranslatedEntry> list;
            for (const native::TranslatedEntry& e : native::translated_routines())
                if (recon.entry(e.address)) list.push_back(e);
            if (list.empty()) continue;
            Described d;
            d.harness = std::make_unique<test::Harness>(name, std::initializer_list<std::span<const native::TranslatedEntry>>{
                                                                      std::span<const native::TranslatedEntry>(list)});
            d.harness->install();
            for (const native::TranslatedEntry& e : list) d.starts[e.address] = starts_at(*d.harness, e.address);
            out.push_back(std::move(d));
        }
        return out;
    }();
    return all;
}

// Everything of from into to but the program ROM, which no run writes.
void restore(Machine& to, const Machine& from) {
    auto* t = reinterpret_cast<unsigned char*>(&to);
    const auto* f = reinterpret_cast<const unsigned char*>(&from);
    const size_t rom = offsetof(Machine, board) + offsetof(Board, rom);
    const size_t after = rom + sizeof(Board::rom);
    std::memcpy(t, f, rom);
    std::memcpy(t + after, f + after, sizeof(Machine) - after);
}

void BM_EntryRatio(benchmark::State& state, uint16_t address) {
    const test::Harness* h = nullptr;
    const std::vector<Start>* starts = nullptr;
    for (Described& d : described()) {
        const auto it = d.starts.find(address);
        if (it != d.starts.end()) h = d.harness.get(), starts = &it->second;
    }
    if (!h || starts->empty()) {
        state.SkipWithError("no reconstruction describes this entry, or no state stays on its code");
        return;
    }
    h->install();
    std::vector<std::unique_ptr<Machine>> work;
    for (size_t i = 0; i < starts->size(); ++i) work.push_back(std::make_unique<Machine>(*(*starts)[i].machine));
    clock_type::duration translated{}, generic{};
    bench::RoundRatios rounds;
    for (auto _ : state) {
        for (size_t i = 0; i < work.size(); ++i) {
            restore(*work[i], *(*starts)[i].machine);
            work[i]->routines = h->translated_table();
        }
        const auto t0 = clock_type::now();
        for (auto& m : work) m->routines[address](*m, address);
        const auto t1 = clock_type::now();
        for (size_t i = 0; i < work.size(); ++i) {
            restore(*work[i], *(*starts)[i].machine);
            work[i]->routines = h->generic_table();
        }
        const auto t2 = clock_type::now();
        for (size_t i = 0; i < work.size(); ++i) run_for(*work[i], (*starts)[i].t_states);
        const auto t3 = clock_type::now();
        translated += clock_type::between(t0, t1);
        generic += clock_type::between(t2, t3);
        rounds.add(clock_type::between(t2, t3), clock_type::between(t0, t1));
    }
    const double calls = static_cast<double>(state.iterations() * work.size());
    state.counters["ratio"] = rounds.median();
    state.counters["translated ns"] = translated.count() / calls;
    state.counters["generic ns"] = generic.count() / calls;
}

const int registered = [] {
    for (const uint16_t address : native::translated_addresses()) {
        char name[32];
        std::snprintf(name, sizeof name, "BM_EntryRatio/%04X", address);
        benchmark::RegisterBenchmark(name, BM_EntryRatio, address)->MinTime(0.05);
    }
    return 0;
}();

// libz80ex from the same start for as many T-states.
void run_reference(test::ReferenceZ80& z, uint32_t t_states) {
    for (uint32_t t = 0; t < t_states;) t += z.step();
}

void BM_RealWorkGenericOverReference(benchmark::State& state) {
    constexpr uint32_t busy = 300;
    clock_type::duration generic{}, reference{};
    bench::RoundRatios rounds;
    auto m = std::make_unique<Machine>();
    test::ReferenceZ80 z;
    uint64_t t_states = 0;
    for (auto _ : state) {
        for (Described& d : described()) {
            d.harness->install();
            m->board = d.harness->state(0, 0)->board;  // the reconstruction's ROM
            *z.machine = *m;
            for (const auto& [address, starts] : d.starts) {
                for (const Start& s : starts) {
                    if (s.t_states < busy) continue;
                    restore(*m, *s.machine);
                    m->routines = d.harness->generic_table();
                    const auto t0 = clock_type::now();
                    run_for(*m, s.t_states);
                    const auto t1 = clock_type::now();
                    // libz80ex runs as far as the generic table went, which
                    // can be past s.t_states by the rest of its last run.
                    const uint32_t done = m->frame_cycles - s.machine->frame_cycles;
                    restore(*z.machine, *s.machine);
                    z.load_registers(*s.machine);
                    const auto t2 = clock_type::now();
                    run_reference(z, done);
                    const auto t3 = clock_type::now();
                    generic += clock_type::between(t0, t1);
                    reference += clock_type::between(t2, t3);
                    rounds.add(clock_type::between(t2, t3), clock_type::between(t0, t1));
                    t_states += done;
                }
            }
        }
    }
    state.counters["ratio"] = rounds.median();
    state.counters["ratio of totals"] = std::chrono::duration<double>(reference) / std::chrono::duration<double>(generic);
    state.counters["T-states/iteration"] = static_cast<double>(t_states) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RealWorkGenericOverReference)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace vorblix
