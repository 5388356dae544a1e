#include "native/harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>

#include "logic/dots.h"
#include "machine/ram_map.h"
#include "native/contract.h"
#include "native/recon_files.h"
#include "native/table.h"
#include "support/machine_fixture.h"
#include "support/reference_z80.h"

namespace vorblix::test {

// >>exactness exceptions

namespace {

// The current player's score (0x4E80, or 0x4E84 when 0x4E09 is not 0) is
// above the high score at 0x4E88, compared from the most significant byte.
bool high_score_copied(const Machine& m) {
    const uint16_t score = peek(m, ram::current_player) == 0 ? ram::score_1 : ram::score_2;
    for (int j = 2; j >= 0; --j) {
        const uint8_t s = peek(m, static_cast<uint16_t>(score + j));
        const uint8_t h = peek(m, static_cast<uint16_t>(ram::high_score + j));
        if (s != h) return s > h;
    }
    return false;
}

// 0x2A5A scores (not the attract mode, a points index 0-13).
bool adds_points(const Machine& m) { return machine::read_byte(m.board, ram::main_state) != 1 && (m.bc >> 8) <= 13; }

// ... and gives no extra life with these points.
bool adds_points_without_a_life(const Machine& m) {
    if (!adds_points(m)) return false;
    uint8_t ram[sizeof m.board.ram];
    std::copy(std::begin(m.board.ram), std::end(m.board.ram), ram);
    const RulesRecord& rules = logic::active_rules();
    const int index = m.bc >> 8;
    return (rules.modded ? logic::add_score_rules(ram, index, rules) : logic::add_score(ram, index)) != 2;
}

// The entry at m.pc runs itself from this state: its bound fits what is left
// of the frame (a computed bound also rules out the states it leaves to the
// generic step).
bool runs_translated(const Machine& m) {
    for (const native::TranslatedEntry& e : native::translated_routines())
        if (e.address == m.pc)
            return uint64_t{m.frame_cycles} + (e.bound_of ? e.bound_of(m) : e.bound) <= native::last_frame_cycle;
    return false;
}

}  // namespace

// Every exception there is. The routines' own descriptions make each of
// them: five entries are described as setting fewer registers than the
// ROM's instructions would, and one has figures that no Z80 code doing its
// work can meet. Everything else is compared exactly, register for
// register, byte for byte and T-state for T-state; where a description
// gives only effects and a bound (the message routine inside 0x2AE0 and
// 0x2BA1, the award in 0x2B33), the reconstruction holds the instructions
// that the translated routine performs, so that their cost and registers
// are compared too, and each outer routine's figures follow from those of
// the routines it calls.
std::span<const Exactness> exactness_exceptions() {
    static const Exactness list[] = {
        // The random byte: only A is set; F, DE and HL keep their values.
        {0x2A23, reg::f | reg::de | reg::hl, nullptr},
        // The high-score compare: its copy path leaves A and F.
        {0x2A89, reg::a | reg::f, high_score_copied},
        // Its figures leave no room to read the current player before the
        // compare loop, yet which score it compares depends on that player:
        // the figures cannot be met by Z80 code and cannot be derived. The
        // reconstruction reads the player, 28 T-states and 2 fetches dearer
        // on every path.
        {0x2A89, 0, nullptr, 28, 2},
        // Adding points: A, F, C, HL, IX and IY keep their values, and B
        // unless an extra life is given. Not in the attract mode, where the
        // routine returns at once with A and F set, nor when the points
        // index is out of range and the generic step runs it.
        {0x2A5A, reg::a | reg::f | reg::c | reg::hl | reg::ix | reg::iy, adds_points},
        {0x2A5A, reg::b, adds_points_without_a_life},
        // The new game display and the credits carry no IX out of the body:
        // the message routine moves IX, the caller's IX stays.
        {0x2AE0, reg::ix, runs_translated},
        {0x2BA1, reg::ix, runs_translated},
    };
    return list;
}

namespace {

uint32_t unset_registers(const Machine& before) {
    uint32_t mask = 0;
    for (const Exactness& x : exactness_exceptions())
        if (x.address == before.pc && (!x.applies || x.applies(before))) mask |= x.unset;
    return mask;
}

// What the reconstruction costs more than the entry from this state.
struct ExtraCost {
    uint32_t t_states = 0;
    uint32_t m1 = 0;
};
ExtraCost recon_extra(const Machine& before) {
    ExtraCost extra;
    for (const Exactness& x : exactness_exceptions()) {
        if (x.address != before.pc || (x.applies && !x.applies(before))) continue;
        extra.t_states += x.recon_extra_t;
        extra.m1 += x.recon_extra_m1;
    }
    return extra;
}

// The entry's bound for this starting state.
uint32_t bound_for(const native::TranslatedEntry& e, const Machine& before) {
    return e.bound_of ? e.bound_of(before) : e.bound;
}

// >>comparing machines

std::string hex(uint32_t v, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, v);
    return text;
}

struct Field {
    const char* name;
    uint32_t mask;  // reg:: bit, 0 for fields that are always compared
    int digits;
    uint32_t (*get)(const Machine&);
};

constexpr Field register_fields[] = {
    {"A", reg::a, 2, [](const Machine& m) -> uint32_t { return m.af >> 8; }},
    {"F", reg::f, 2, [](const Machine& m) -> uint32_t { return m.af & 0xFF; }},
    {"B", reg::b, 2, [](const Machine& m) -> uint32_t { return m.bc >> 8; }},
    {"C", reg::c, 2, [](const Machine& m) -> uint32_t { return m.bc & 0xFF; }},
    {"D", reg::d, 2, [](const Machine& m) -> uint32_t { return m.de >> 8; }},
    {"E", reg::e, 2, [](const Machine& m) -> uint32_t { return m.de & 0xFF; }},
    {"H", reg::h, 2, [](const Machine& m) -> uint32_t { return m.hl >> 8; }},
    {"L", reg::l, 2, [](const Machine& m) -> uint32_t { return m.hl & 0xFF; }},
    {"IX", reg::ix, 4, [](const Machine& m) -> uint32_t { return m.ix; }},
    {"IY", reg::iy, 4, [](const Machine& m) -> uint32_t { return m.iy; }},
    {"SP", 0, 4, [](const Machine& m) -> uint32_t { return m.sp; }},
    {"PC", 0, 4, [](const Machine& m) -> uint32_t { return m.pc; }},
    {"WZ", 0, 4, [](const Machine& m) -> uint32_t { return m.wz; }},
    {"R", 0, 2, [](const Machine& m) -> uint32_t { return m.r; }},
    {"IFF1", 0, 1, [](const Machine& m) -> uint32_t { return m.iff1; }},
    {"IFF2", 0, 1, [](const Machine& m) -> uint32_t { return m.iff2; }},
    {"irq_blocked", 0, 1, [](const Machine& m) -> uint32_t { return m.irq_blocked; }},
    {"halted", 0, 1, [](const Machine& m) -> uint32_t { return m.halted; }},
    {"frame_cycles", 0, 5, [](const Machine& m) -> uint32_t { return m.frame_cycles; }},
    {"alternates", 0, 4, [](const Machine& m) -> uint32_t {
         return static_cast<uint32_t>(m.af_alt ^ m.bc_alt * 3 ^ m.de_alt * 5 ^ m.hl_alt * 7);
     }},
};

// The differences between x and y, one line each; registers in skip are
// left out, and so are the fields named in leave_out.
void diff_machines(const Machine& x, const Machine& y, uint32_t skip, std::initializer_list<std::string_view> leave_out,
                   std::vector<std::string>& out) {
    for (const Field& f : register_fields) {
        if (f.mask & skip) continue;
        if (std::find(leave_out.begin(), leave_out.end(), f.name) != leave_out.end()) continue;
        const uint32_t a = f.get(x), b = f.get(y);
        if (a != b) out.push_back(std::string(f.name) + " " + hex(a, f.digits) + " vs " + hex(b, f.digits));
    }
    // The memory that can be read back, by Z80 address, then the write-only
    // registers and the ports.
    int shown = 0;
    auto memory = [&](uint16_t first, uint16_t last) {
        for (uint32_t a = first; a <= last; ++a) {
            const uint8_t u = machine::read_byte(x.board, static_cast<uint16_t>(a));
            const uint8_t v = machine::read_byte(y.board, static_cast<uint16_t>(a));
            if (u == v) continue;
            if (shown++ < 12) {
                const bool below_sp = a < x.sp && a + 16 >= x.sp;
                out.push_back("memory " + hex(a, 4) + " " + hex(u, 2) + " vs " + hex(v, 2) +
                              (below_sp ? " (below SP)" : ""));
            }
        }
    };
    memory(0x4000, 0x47FF);
    memory(ram::work_first, ram::sprite_attributes + 15);
    if (shown > 12) out.push_back("... " + std::to_string(shown - 12) + " more memory bytes");
    auto bytes = [&](const char* name, const uint8_t* u, const uint8_t* v, size_t n) {
        for (size_t i = 0; i < n; ++i)
            if (u[i] != v[i]) out.push_back(std::string(name) + "[" + std::to_string(i) + "] " + hex(u[i], 2) + " vs " + hex(v[i], 2));
    };
    bytes("sprite_xy", x.board.sprite_xy, y.board.sprite_xy, 16);
    bytes("sound", x.board.sound, y.board.sound, 32);
    bytes("latch", x.board.latch, y.board.latch, 8);
    const uint8_t xp[] = {x.board.in0, x.board.in1, x.board.dip, x.board.port3, x.board.irq_vector};
    const uint8_t yp[] = {y.board.in0, y.board.in1, y.board.dip, y.board.port3, y.board.irq_vector};
    bytes("ports/vector", xp, yp, 5);
}

// The differences in the registers of mask only.
void diff_registers(const Machine& x, const Machine& y, uint32_t mask, std::vector<std::string>& out) {
    for (const Field& f : register_fields) {
        if (!(f.mask & mask)) continue;
        const uint32_t a = f.get(x), b = f.get(y);
        if (a != b) out.push_back(std::string(f.name) + " " + hex(a, f.digits) + " vs " + hex(b, f.digits));
    }
}

std::string describe(const Machine& m) {
    return "PC " + hex(m.pc, 4) + " AF " + hex(m.af, 4) + " BC " + hex(m.bc, 4) + " DE " + hex(m.de, 4) +
           " HL " + hex(m.hl, 4) + " IX " + hex(m.ix, 4) + " IY " + hex(m.iy, 4) + " SP " + hex(m.sp, 4) +
           " WZ " + hex(m.wz, 4) + " R " + hex(m.r, 2) + " frame_cycles " + std::to_string(m.frame_cycles);
}

void report(const char* what, const Machine& before, const std::vector<std::string>& diffs) {
    if (diffs.empty()) return;
    std::string text;
    for (const std::string& d : diffs) text += "\n  " + d;
    ADD_FAILURE() << what << ", starting from " << describe(before) << ":" << text;
}

constexpr uint32_t dispatch_cap = 200000;

// Dispatches m through its table until done(m) after a dispatch. False with
// a failure when the run meets an address without an entry or never ends.
template <class Done>
bool dispatch_until(Machine& m, const char* what, Done done) {
    for (uint32_t n = 0; n < dispatch_cap; ++n) {
        const NativeRoutine r = m.routines[m.pc];
        if (!r) {
            ADD_FAILURE() << what << ": no entry at " << hex(m.pc, 4) << " (the run left the reconstruction)";
            return false;
        }
        r(m, m.pc);
        if (done(m)) return true;
    }
    ADD_FAILURE() << what << ": no end after " << dispatch_cap << " dispatches";
    return false;
}

// Until at least cost T-states have passed since start (and at least once).
bool run_for(Machine& m, uint32_t cost, const char* what) {
    const uint32_t start = m.frame_cycles;
    return dispatch_until(m, what, [&](const Machine& x) { return x.frame_cycles - start >= cost; });
}

// As machine::run_frame's loop, from the machine's frame_cycles on.
bool run_to_frame_end(Machine& m, const char* what) {
    for (uint32_t n = 0; n < dispatch_cap; ++n) {
        if (m.frame_cycles > native::last_frame_cycle) return true;
        const NativeRoutine r = m.routines[m.pc];
        if (!r) {
            ADD_FAILURE() << what << ": no entry at " << hex(m.pc, 4) << " (the run left the reconstruction)";
            return false;
        }
        r(m, m.pc);
    }
    ADD_FAILURE() << what << ": the frame did not end after " << dispatch_cap << " dispatches";
    return false;
}

uint64_t next_id = 1;
uint64_t installed_id = 0;

}  // namespace

const Recon& recon(std::string_view name) {
    static const std::map<std::string, Recon, std::less<>> all = [] {
        std::map<std::string, Recon, std::less<>> out;
        for (const ReconFileBytes& file : recon_file_bytes()) {
            Recon r;
            std::string error;
            if (!parse_recon(file, r, error)) {
                ADD_FAILURE() << "reconstruction " << file.name << ".asm: " << error;
                r = Recon{};
                r.name = file.name;
            }
            out.emplace(file.name, std::move(r));
        }
        return out;
    }();
    static const Recon none;
    const auto it = all.find(name);
    if (it == all.end()) {
        ADD_FAILURE() << "no reconstruction tests/native/recon/" << name << ".asm is built in";
        return none;
    }
    return it->second;
}

std::vector<std::string> recon_names() {
    std::vector<std::string> names;
    for (const ReconFileBytes& file : recon_file_bytes()) names.emplace_back(file.name);
    return names;
}

void poke(Machine& m, uint16_t address, uint8_t v) { machine::write_byte(m.board, address, v); }
void poke_word(Machine& m, uint16_t address, uint16_t v) {
    poke(m, address, static_cast<uint8_t>(v));
    poke(m, static_cast<uint16_t>(address + 1), static_cast<uint8_t>(v >> 8));
}
uint8_t peek(const Machine& m, uint16_t address) { return machine::read_byte(m.board, address); }
uint16_t peek_word(const Machine& m, uint16_t address) {
    return static_cast<uint16_t>(peek(m, address) | peek(m, static_cast<uint16_t>(address + 1)) << 8);
}

void set_stack(Machine& m, uint16_t sp) {
    m.sp = sp;
    for (int i = 0; i < 8; ++i) poke_word(m, static_cast<uint16_t>(sp + 2 * i), Harness::landing());
}

// >>the harness

Harness::Harness(std::string_view recon_name,
                 std::initializer_list<std::span<const native::TranslatedEntry>> groups)
    : recon_(recon(recon_name)), id_(next_id++) {
    for (auto g : groups) entries_.insert(entries_.end(), g.begin(), g.end());
    image_ = recon_.image;
    image_.resize(16384, 0);
    std::vector<native::DecodedRun> runs = recon_.runs;
    for (const native::DecodedRun& r : runs)
        if (r.last >= landing())
            ADD_FAILURE() << recon_.name << ".asm: the run " << hex(r.first, 4) << "-" << hex(r.last, 4)
                          << " reaches into the harness's landing code at " << hex(landing(), 4);
    for (uint32_t a = landing(); a < 0x4000; ++a)
        if (image_[a] != 0)
            ADD_FAILURE() << recon_.name << ".asm: byte " << hex(a, 4) << " belongs to the harness's landing code";
    std::fill(image_.begin() + landing(), image_.begin() + 0x3FFE, 0xEB);  // EX DE,HL
    image_[0x3FFE] = 0x18;  // JR $
    image_[0x3FFF] = 0xFE;
    runs.push_back({landing(), 0x3FFF});

    std::string error;
    if (!native::decode_program(image_, runs, records_, error))
        ADD_FAILURE() << recon_.name << ".asm does not decode: " << error;
    native::install_decoded_program(records_);
    installed_id = id_;

    generic_ = std::make_unique<NativeRoutine[]>(65536);
    translated_ = std::make_unique<NativeRoutine[]>(65536);
    native::store_generic_entries(generic_.get());
    std::copy_n(generic_.get(), 65536, translated_.get());
    // Where the reconstruction has no instruction at an entry (an entry of
    // another group that it does not rebuild) the address stays empty, and
    // a check there fails.
    for (const native::TranslatedEntry& e : entries_)
        if (native::find_decoded(e.address)) translated_[e.address] = e.routine;
}

Harness::~Harness() = default;

void Harness::install() const {
    if (installed_id == id_) return;
    native::install_decoded_program(records_);
    installed_id = id_;
}

std::unique_ptr<Machine> Harness::after_entry(const Machine& m) const {
    install();
    auto after = std::make_unique<Machine>(m);
    after->routines = translated_.get();
    translated_[after->pc](*after, after->pc);
    return after;
}

const native::TranslatedEntry* Harness::entry(uint16_t pc) const {
    for (const native::TranslatedEntry& e : entries_)
        if (e.address == pc) return &e;
    return nullptr;
}

std::unique_ptr<Machine> Harness::state(uint32_t seed, uint16_t pc) const {
    auto m = std::make_unique<Machine>(machine_with_program(image_));
    std::mt19937 rng(seed * 2654435761u ^ pc);
    auto below = [&](uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng); };
    static constexpr uint8_t edges[] = {0x00, 0x01, 0x0F, 0x10, 0x7F, 0x80, 0xFE, 0xFF};
    auto byte = [&]() -> uint8_t {
        if (below(100) < 25) return edges[below(std::size(edges))];
        return static_cast<uint8_t>(below(256));
    };
    auto word = [&]() { return static_cast<uint16_t>(byte() << 8 | byte()); };
    auto fill = [&](uint8_t* bytes, size_t n) {
        for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(rng());
    };
    fill(m->board.video, sizeof m->board.video);
    fill(m->board.colour, sizeof m->board.colour);
    fill(m->board.ram, sizeof m->board.ram);
    fill(m->board.sprite_attr, sizeof m->board.sprite_attr);
    fill(m->board.sprite_xy, sizeof m->board.sprite_xy);
    fill(m->board.sound, sizeof m->board.sound);
    for (uint8_t& l : m->board.latch) l = static_cast<uint8_t>(below(2));
    m->af = word();
    m->bc = word();
    m->de = word();
    m->hl = word();
    m->ix = word();
    m->iy = word();
    m->wz = word();
    m->af_alt = word();
    m->bc_alt = word();
    m->de_alt = word();
    m->hl_alt = word();
    m->r = byte();
    m->iff1 = static_cast<uint8_t>(below(2));
    m->iff2 = static_cast<uint8_t>(below(2));
    m->irq_blocked = static_cast<uint8_t>(below(2));
    set_stack(*m, static_cast<uint16_t>(0x4C40 + 2 * below((0x4FD0 - 0x4C40) / 2)));
    m->pc = pc;
    const native::TranslatedEntry* e = entry(pc);
    const bool fixed = e && (e->bound_kind == native::BoundKind::fixed || e->bound_kind == native::BoundKind::computed) &&
                       e->bound <= native::last_frame_cycle;
    m->frame_cycles = below(fixed ? native::last_frame_cycle - e->bound + 1 : 40000);
    return m;
}

Outcome Harness::check(const Machine& before) const { return check_run(before, -1); }

Outcome Harness::check_through(const Machine& before, uint16_t until) const { return check_run(before, until); }

Outcome Harness::check_run(const Machine& before, int32_t until) const {
    install();
    Outcome outcome;
    const uint32_t unset = unset_registers(before);
    const native::TranslatedEntry* e = entry(before.pc);
    outcome.ran = !e || e->bound_kind == native::BoundKind::budget || e->bound_kind == native::BoundKind::after ||
                  uint64_t{before.frame_cycles} + bound_for(*e, before) <= native::last_frame_cycle;

    // The translated entry: one dispatch.
    auto translated = std::make_unique<Machine>(before);
    translated->routines = translated_.get();
    const NativeRoutine first = translated_[before.pc];
    if (!first) {
        ADD_FAILURE() << "no entry at " << hex(before.pc, 4);
        return outcome;
    }
    first(*translated, before.pc);
    // The entry's own cost, apart from the stretch that check_through runs.
    const uint32_t entry_t = translated->frame_cycles - before.frame_cycles;
    for (uint32_t n = 0; until >= 0 && translated->pc != until && n < dispatch_cap; ++n) {
        const NativeRoutine next = translated_[translated->pc];
        if (!next) {
            ADD_FAILURE() << "entry " << hex(before.pc, 4) << ": no entry at " << hex(translated->pc, 4)
                          << " on the way to " << hex(static_cast<uint16_t>(until), 4);
            return outcome;
        }
        next(*translated, translated->pc);
    }
    outcome.t_states = translated->frame_cycles - before.frame_cycles;
    outcome.pc = translated->pc;
    const std::string where = "entry " + hex(before.pc, 4);

    // The all-generic table, for as many T-states and the reconstruction's
    // extra cost, if any.
    const ExtraCost extra = outcome.ran ? recon_extra(before) : ExtraCost{};
    auto generic = std::make_unique<Machine>(before);
    generic->routines = generic_.get();
    run_for(*generic, outcome.t_states + extra.t_states, (where + " on the generic table").c_str());

    // libz80ex, instruction by instruction, for as many T-states.
    ReferenceZ80 z;
    *z.machine = before;
    z.load_registers(before);
    z.m1_fetches = 0;
    uint32_t t = 0;
    const uint32_t ref_t_states = outcome.t_states + extra.t_states;
    uint32_t entry_m1 = 0;
    for (uint32_t n = 0; t < ref_t_states && n < dispatch_cap; ++n) {
        t += z.step();
        if (t == entry_t + extra.t_states) entry_m1 = z.m1_fetches;
    }
    outcome.m1 = z.m1_fetches - extra.m1;
    Machine& ref = *z.machine;
    z.store_registers(ref);
    ref.frame_cycles = before.frame_cycles + t;

    // With an extra cost the translated machine is compared as if it had
    // cost that much more, and the reconstruction's figures as met with it.
    auto shifted = std::make_unique<Machine>(*translated);
    shifted->frame_cycles += extra.t_states;
    machine::advance_r(*shifted, extra.m1);
    if (outcome.ran) met_[before.pc].insert({entry_t + extra.t_states, entry_m1});

    std::vector<std::string> diffs;
    diff_machines(*shifted, *generic, unset, {}, diffs);
    report((where + ": translated vs generic table").c_str(), before, diffs);
    diffs.clear();
    diff_machines(*shifted, ref, unset, {"WZ", "irq_blocked", "halted"}, diffs);
    report((where + ": translated vs libz80ex").c_str(), before, diffs);
    if (unset) {
        // What the entry does not set stays as it was; the other two ways
        // agree with each other on it.
        diffs.clear();
        diff_registers(*translated, before, unset, diffs);
        report((where + ": registers the entry does not set changed").c_str(), before, diffs);
        diffs.clear();
        diff_registers(*generic, ref, unset, diffs);
        report((where + ": generic table vs libz80ex").c_str(), before, diffs);
    }
    return outcome;
}

void Harness::expect_recon_costs_met(uint16_t pc) const {
    const ReconEntry* e = recon_.entry(pc);
    if (!e) {
        ADD_FAILURE() << recon_.name << ".asm has no \"; entry " << hex(pc, 4) << "\" block";
        return;
    }
    const auto met = met_.find(pc);
    for (const ReconCost& c : e->costs) {
        if (!c.numeric) continue;
        if (met == met_.end() || !met->second.contains({c.t_states, c.m1}))
            ADD_FAILURE() << recon_.name << ".asm, entry " << hex(pc, 4) << ", cost " << c.what << ": "
                          << c.t_states << " T, " << c.m1 << " M1 was never met by the translated entry";
    }
}

void Harness::check_frame_end(const Machine& before) const {
    install();
    if (recon_extra(before).t_states != 0) {
        ADD_FAILURE() << "entry " << hex(before.pc, 4)
                      << ": the reconstruction costs more than the entry, so their frames cannot end alike";
        return;
    }
    const native::TranslatedEntry* e = entry(before.pc);
    // The routine's own cost, from the start of a frame.
    auto probe = std::make_unique<Machine>(before);
    probe->routines = translated_.get();
    probe->frame_cycles = 0;
    translated_[before.pc](*probe, before.pc);
    const uint32_t cost = probe->frame_cycles;

    std::vector<uint32_t> starts;
    auto around = [&](int64_t centre) {
        for (int64_t d = -3; d <= 3; ++d)
            if (centre + d >= 0 && centre + d <= native::last_frame_cycle) starts.push_back(static_cast<uint32_t>(centre + d));
    };
    if (e && (e->bound_kind == native::BoundKind::fixed || e->bound_kind == native::BoundKind::computed))
        around(int64_t{native::last_frame_cycle} - bound_for(*e, before));
    // Where the routine itself would pass the frame's end: there it must
    // have fallen back (a bound below its cost shows here).
    const uint32_t stride = std::max<uint32_t>(1, cost / 24);
    for (int64_t f0 = int64_t{machine::frame_tstates} - cost - 3; f0 <= native::last_frame_cycle; f0 += stride)
        if (f0 >= 0) starts.push_back(static_cast<uint32_t>(f0));
    check_frame_end_at(before, starts);
}

void Harness::check_frame_end_at(const Machine& before, std::span<const uint32_t> starts, int frames) const {
    install();
    const uint32_t unset = unset_registers(before);
    for (uint32_t f0 : starts) {
        auto translated = std::make_unique<Machine>(before);
        translated->routines = translated_.get();
        translated->frame_cycles = f0;
        auto generic = std::make_unique<Machine>(before);
        generic->routines = generic_.get();
        generic->frame_cycles = f0;
        for (int frame = 0; frame < frames; ++frame) {
            const std::string where = "entry " + hex(before.pc, 4) + " at frame_cycles " + std::to_string(f0) +
                                      (frame ? ", frame " + std::to_string(frame + 1) : std::string());
            if (!run_to_frame_end(*translated, (where + ", translated table").c_str())) break;
            if (!run_to_frame_end(*generic, (where + ", generic table").c_str())) break;
            std::vector<std::string> diffs;
            diff_machines(*translated, *generic, unset, {}, diffs);
            Machine shown = before;
            shown.frame_cycles = f0;
            report((where + ": the frame ends differently").c_str(), shown, diffs);
            if (!diffs.empty()) break;
            // The next frame starts where this one ended (no interrupt).
            translated->frame_cycles = generic->frame_cycles = 0;
        }
    }
}

}  // namespace vorblix::test
