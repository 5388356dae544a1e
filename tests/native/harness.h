#pragma once
// The differential harness of the translated routines. A Z80 reconstruction
// of each group of ROM routines (tests/native/recon/<group>.asm, assembled
// at build time) is decoded over its "; run" lines and loaded as the program
// ROM; one machine state then runs three ways and everything is compared:
//   - the translated entry (one dispatch through a table that holds the
//     group's translated entries over generic steps),
//   - the all-generic routine table over the reconstruction's instructions,
//   - libz80ex on the reconstruction's bytes.
// Compared: A F B C D E H L, IX, IY, SP, PC, R, IFF1, IFF2, all board memory
// (the bytes below SP with it), and, between the first two, WZ,
// irq_blocked and the change in frame_cycles (libz80ex has no WZ; its T-state
// and opcode fetch counts are compared instead).
//
// A group's test, in short:
//   test::Harness h("restarts", {native::restarts_entries()});
//   for (uint32_t seed = 0; seed < 300; ++seed) {
//       auto m = h.state(seed, 0x0042);          // random registers and memory
//       test::poke(*m, 0x4C80, 0xFE);            // the case's own values
//       const test::Outcome o = h.check(*m);     // three ways, compared
//       EXPECT_EQ(o.t_states, 78u);
//       h.check_frame_end(*m);                   // the frame ends alike
//   }
#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "machine/decoded_program.h"
#include "machine/machine.h"
#include "machine/program_layout.h"
#include "machine/routine_table.h"
#include "native/recon_files.h"

namespace vorblix::test {

// >>reconstruction files

// The reconstruction of that name (fails the test and gives an empty one
// when there is none or its comment lines cannot be read).
const Recon& recon(std::string_view name);
// The names of every reconstruction built in.
std::vector<std::string> recon_names();

// >>machine states

// Registers an entry does not set, as their own rows say: the translated
// entry leaves them as they were; the other two ways are compared with each
// other on them.
namespace reg {
constexpr uint32_t a = 1 << 0, f = 1 << 1, b = 1 << 2, c = 1 << 3, d = 1 << 4, e = 1 << 5, h = 1 << 6,
                   l = 1 << 7, ix = 1 << 8, iy = 1 << 9;
constexpr uint32_t bc = b | c, de = d | e, hl = h | l;
}  // namespace reg

struct Exactness {
    uint16_t address = 0;
    uint32_t unset = 0;  // reg:: bits
    // Null: always; else whether the exception holds for this starting state.
    bool (*applies)(const Machine& before) = nullptr;
    // Not 0: how much more the reconstruction costs than the entry, where no
    // Z80 code that does what the routine's description says can meet its
    // figures. The generic and libz80ex runs then go that much further, and
    // frame_cycles and R are compared with the difference allowed for;
    // check_frame_end cannot compare such an entry.
    uint32_t recon_extra_t = 0;
    uint32_t recon_extra_m1 = 0;
};
// The exactness exceptions of the translated entries (the one list).
std::span<const Exactness> exactness_exceptions();

void poke(Machine& m, uint16_t address, uint8_t v);
void poke_word(Machine& m, uint16_t address, uint16_t v);  // low byte first
uint8_t peek(const Machine& m, uint16_t address);
uint16_t peek_word(const Machine& m, uint16_t address);

// Moves SP and pushes Harness::landing() eight times above it, as state()
// does.
void set_stack(Machine& m, uint16_t sp);

// What the translated entry did in one check.
struct Outcome {
    uint32_t t_states = 0;  // the change in frame_cycles
    uint32_t m1 = 0;        // opcode fetches as libz80ex counted them
    uint16_t pc = 0;        // where it continued
    bool ran = false;       // false when it handed the step to the fallback
};

class Harness {
public:
    // The reconstruction of the group and the translated entries to put over
    // its generic steps (one or more groups' lists; entries at addresses
    // where the reconstruction has no instruction are left out).
    Harness(std::string_view recon_name, std::initializer_list<std::span<const native::TranslatedEntry>> groups);
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // A seeded random machine state at pc: random registers (A-L, IX, IY,
    // WZ, R, IFF1/IFF2), random video, colour and work RAM and sprite
    // registers; SP in work RAM 0x4C40-0x4FD0 with landing() pushed eight
    // times above it; frame_cycles random but leaving room for the entry's
    // bound; not halted, no prefix stop. The ROM is the reconstruction.
    std::unique_ptr<Machine> state(uint32_t seed, uint16_t pc) const;

    // Runs m three ways and compares them (failures are test failures that
    // name the seed-independent case by its entry and starting SP); the
    // translated run's outcome.
    Outcome check(const Machine& m) const;
    // As check, for an entry whose generic step runs on past the entry's
    // exit (a fall-through or jump to an address outside the stop set, such
    // as the interrupt routine's 0x009D): the translated table is dispatched
    // from m until PC is until, and all three ways are compared there. The
    // outcome's T-states and fetches are those of the whole stretch.
    Outcome check_through(const Machine& m, uint16_t until) const;

    // Runs m to the end of the frame through both tables, with frame_cycles
    // swept around the entry's bound (50,687 - bound, so that the entry just
    // fits or just falls back) and over the stretch where the routine itself
    // would pass the frame's end, and compares the two machines after each
    // frame: they must end it on the same instruction with the same state.
    void check_frame_end(const Machine& m) const;
    // The same from each of the given frame_cycles, for frames frames in a
    // row (each next frame from 0, without the interrupt, so that a loop
    // stopped at one frame's end is resumed at the next), compared after
    // each.
    void check_frame_end_at(const Machine& m, std::span<const uint32_t> starts, int frames = 1) const;

    // The harness's own landing code at 0x3FF0-0x3FFF: fourteen EX DE,HL and
    // a JR to itself, so that every address from landing() to
    // landing() + 14 is an instruction start. A return into it spins until
    // the frame's end (both tables alike). The reconstructions leave these
    // bytes free.
    static constexpr uint16_t landing() { return 0x3FF0; }

    // The machine after one dispatch of m through the translated table (the
    // reconstruction installed, for a fallback), to look at what it left.
    std::unique_ptr<Machine> after_entry(const Machine& m) const;

    // The translated entry at pc, or null.
    const native::TranslatedEntry* entry(uint16_t pc) const;
    const NativeRoutine* translated_table() const { return translated_.get(); }
    const NativeRoutine* generic_table() const { return generic_.get(); }
    const Recon& reconstruction() const { return recon_; }

    // Fails for each "; cost" line with figures under the reconstruction's
    // "; entry" block of pc that no check of this harness has met so far
    // (with check_through, by the entry's own dispatch at pc):
    // a path the test never took, or figures on which the reconstruction
    // and the translated entry disagree. Also fails when there is no block.
    void expect_recon_costs_met(uint16_t pc) const;

    // Makes the reconstruction the installed decoded program (the checks do
    // this themselves; others that run the tables call it first).
    void install() const;

private:
    Outcome check_run(const Machine& m, int32_t until) const;

    const Recon& recon_;
    std::vector<native::TranslatedEntry> entries_;
    std::vector<uint8_t> image_;  // the reconstruction plus the landing code
    std::vector<native::DecodedInstr> records_;
    std::unique_ptr<NativeRoutine[]> translated_;
    std::unique_ptr<NativeRoutine[]> generic_;
    uint64_t id_ = 0;
    // (T-states, fetches) of every check in which the translated entry ran.
    mutable std::map<uint16_t, std::set<std::pair<uint32_t, uint32_t>>> met_;
};

// What a group's test uses unqualified, taken in with one line:
// `using namespace test::group_test;`.
namespace group_test {
using test::Harness;
using test::peek;
using test::peek_word;
using test::poke;
using test::poke_word;
}  // namespace group_test

}  // namespace vorblix::test
