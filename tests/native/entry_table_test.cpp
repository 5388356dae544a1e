// Every registered translated entry against the rows of its group's entry
// table: address, form and bound. A group that registers its entries adds
// its rows and its list here.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "harness.h"
#include "machine/routine_table.h"
#include "native/entries.h"
#include "native/table.h"

namespace vorblix {
namespace {

using native::BoundKind;
using native::Form;

// One expected registration, looked up by address in row_of, so an address must appear only once
// or later rows for it are never consulted. Its group must equal the name of the Group whose
// entries list registers that address, and form, bound_kind and bound are compared field by field
// with the TranslatedEntry.
struct Row {
    const char* group;
    uint16_t address;
    Form form;
    BoundKind bound_kind;
    uint32_t bound;  // T-states; for budget and after rows 0
};

// The rows as the entry tables give them.
constexpr Row rows[] = {
    // restart, label and counter routines
    {"restarts", 0x0010, Form::inline_entry, BoundKind::fixed, 40},
    {"restarts", 0x0020, Form::inline_entry, BoundKind::fixed, 90},
    {"restarts", 0x0028, Form::inline_entry, BoundKind::fixed, 137},
    {"restarts", 0x0030, Form::inline_entry, BoundKind::fixed, 830},
    {"restarts", 0x0042, Form::inline_entry, BoundKind::fixed, 78},
    {"restarts", 0x0369, Form::inline_entry, BoundKind::fixed, 1500},
    {"restarts", 0x0376, Form::inline_entry, BoundKind::fixed, 1500},
    {"restarts", 0x0383, Form::inline_entry, BoundKind::fixed, 1500},
    {"restarts", 0x0390, Form::inline_entry, BoundKind::fixed, 1500},
    {"restarts", 0x058E, Form::inline_entry, BoundKind::fixed, 1500},
    {"restarts", 0x06A3, Form::inline_entry, BoundKind::fixed, 1500},
    {"restarts", 0x0894, Form::inline_entry, BoundKind::fixed, 1500},
    {"restarts", 0x1272, Form::inline_entry, BoundKind::fixed, 1500},
    // interrupt routine
    {"interrupt", 0x008D, Form::register_record, BoundKind::fixed, 400},
    {"interrupt", 0x009D, Form::direct, BoundKind::fixed, 3500},
    {"interrupt", 0x018C, Form::inline_entry, BoundKind::fixed, 400},
    {"interrupt", 0x018F, Form::inline_entry, BoundKind::fixed, 400},
    {"interrupt", 0x0192, Form::inline_entry, BoundKind::fixed, 400},
    {"interrupt", 0x0195, Form::inline_entry, BoundKind::fixed, 400},
    {"interrupt", 0x019B, Form::inline_entry, BoundKind::fixed, 400},
    {"interrupt", 0x019E, Form::inline_entry, BoundKind::fixed, 400},
    {"interrupt", 0x01A1, Form::inline_entry, BoundKind::fixed, 400},
    {"interrupt", 0x01A4, Form::inline_entry, BoundKind::fixed, 400},
    {"interrupt", 0x01A7, Form::inline_entry, BoundKind::fixed, 400},
    {"interrupt", 0x01AA, Form::inline_entry, BoundKind::fixed, 400},
    {"interrupt", 0x01AD, Form::inline_entry, BoundKind::fixed, 400},
    {"interrupt", 0x01B9, Form::inline_entry, BoundKind::fixed, 400},
    {"interrupt", 0x01BC, Form::inline_entry, BoundKind::fixed, 400},
    {"interrupt", 0x01BF, Form::register_record, BoundKind::fixed, 400},
    {"interrupt", 0x01D4, Form::inline_entry, BoundKind::fixed, 400},
    // timer routines
    {"timers", 0x01DC, Form::register_record, BoundKind::fixed, 1500},
    {"timers", 0x0221, Form::register_record, BoundKind::fixed, 2500},
    {"timers", 0x025B, Form::register_record, BoundKind::fixed, 2500},
    // coin, credit and player-indicator routines
    {"coins", 0x0267, Form::register_record, BoundKind::fixed, 1500},
    {"coins", 0x02AD, Form::register_record, BoundKind::fixed, 1500},
    {"coins", 0x02DF, Form::direct, BoundKind::fixed, 146},
    {"coins", 0x02FD, Form::register_record, BoundKind::fixed, 1500},
    {"coins", 0x039D, Form::register_record, BoundKind::fixed, 1500},
    // state dispatch
    {"dispatch", 0x03C8, Form::inline_entry, BoundKind::fixed, 400},
    {"dispatch", 0x03D4, Form::inline_entry, BoundKind::fixed, 400},
    {"dispatch", 0x05E5, Form::inline_entry, BoundKind::fixed, 400},
    {"dispatch", 0x06BE, Form::inline_entry, BoundKind::fixed, 400},
    // maze-position routines and the dot-memory refill
    {"maze", 0x0065, Form::inline_entry, BoundKind::fixed, 198},
    {"maze", 0x2000, Form::inline_entry, BoundKind::fixed, 94},
    {"maze", 0x200F, Form::inline_entry, BoundKind::fixed, 347},
    {"maze", 0x2018, Form::inline_entry, BoundKind::fixed, 88},
    {"maze", 0x2052, Form::inline_entry, BoundKind::fixed, 246},
    {"maze", 0x205A, Form::inline_entry, BoundKind::fixed, 310},
    {"maze", 0x24C9, Form::inline_entry, BoundKind::fixed, 964},
    // random, high-score and digit routines (0x2A89: the dearest path)
    {"random_digits", 0x2A23, Form::inline_entry, BoundKind::fixed, 111},
    {"random_digits", 0x2A89, Form::inline_entry, BoundKind::computed, 353},
    {"random_digits", 0x2ACE, Form::inline_entry, BoundKind::fixed, 68},
    {"random_digits", 0x2B0B, Form::inline_entry, BoundKind::fixed, 52},
    // sprite-list routines
    {"sprite_lists", 0x141F, Form::register_record, BoundKind::fixed, 1500},
    {"sprite_lists", 0x1490, Form::register_record, BoundKind::fixed, 1500},
    {"sprite_lists", 0x151C, Form::register_record, BoundKind::fixed, 1500},
    {"sprite_lists", 0x154B, Form::register_record, BoundKind::fixed, 1500},
    {"sprite_lists", 0x15E6, Form::register_record, BoundKind::fixed, 1500},
    {"sprite_lists", 0x162D, Form::register_record, BoundKind::fixed, 1500},
    {"sprite_lists", 0x1652, Form::register_record, BoundKind::fixed, 1500},
    {"sprite_lists", 0x168C, Form::register_record, BoundKind::fixed, 1500},
    {"sprite_lists", 0x16B1, Form::register_record, BoundKind::fixed, 1500},
    {"sprite_lists", 0x16D6, Form::register_record, BoundKind::fixed, 1500},
    {"sprite_lists", 0x16F7, Form::register_record, BoundKind::fixed, 1500},
    // game-logic routines (0x0EAD: the dearest path, 170 dots from level 20
    // on into the last timed-task slot)
    {"game_logic", 0x0EAD, Form::inline_entry, BoundKind::computed, 1179},
    {"game_logic", 0x1000, Form::inline_entry, BoundKind::fixed, 1500},
    {"game_logic", 0x1004, Form::inline_entry, BoundKind::fixed, 1500},
    {"game_logic", 0x1066, Form::ram_copy, BoundKind::after, 0},
    {"game_logic", 0x14FE, Form::inline_entry, BoundKind::fixed, 1500},
    {"game_logic", 0x15B4, Form::inline_entry, BoundKind::fixed, 1500},
    {"game_logic", 0x15B7, Form::inline_entry, BoundKind::fixed, 1500},
    {"game_logic", 0x15BA, Form::inline_entry, BoundKind::fixed, 1500},
    {"game_logic", 0x15BD, Form::inline_entry, BoundKind::fixed, 1500},
    {"game_logic", 0x1A70, Form::inline_entry, BoundKind::fixed, 415},
    // resumable fills and maze scans
    {"fills", 0x23F3, Form::direct, BoundKind::budget, 0},
    {"fills", 0x23FB, Form::direct, BoundKind::budget, 0},
    {"fills", 0x2400, Form::direct, BoundKind::budget, 0},
    {"fills", 0x2408, Form::direct, BoundKind::budget, 0},
    {"fills", 0x240D, Form::direct, BoundKind::budget, 0},
    {"fills", 0x2414, Form::direct, BoundKind::budget, 0},
    {"fills", 0x2487, Form::direct, BoundKind::budget, 0},
    {"fills", 0x2498, Form::direct, BoundKind::budget, 0},
    {"fills", 0x24E7, Form::direct, BoundKind::budget, 0},
    {"fills", 0x2A35, Form::direct, BoundKind::budget, 0},
    {"fills", 0x2A38, Form::inline_entry, BoundKind::budget, 0},
    {"fills", 0x2A3B, Form::inline_entry, BoundKind::budget, 0},
    {"fills", 0x2A3C, Form::inline_entry, BoundKind::budget, 0},
    {"fills", 0x2A3E, Form::inline_entry, BoundKind::budget, 0},
    {"fills", 0x2A3F, Form::inline_entry, BoundKind::budget, 0},
    {"fills", 0x2A40, Form::inline_entry, BoundKind::budget, 0},
    {"fills", 0x2A42, Form::inline_entry, BoundKind::budget, 0},
    {"fills", 0x2A45, Form::inline_entry, BoundKind::budget, 0},
    {"fills", 0x2A47, Form::inline_entry, BoundKind::budget, 0},
    {"fills", 0x2A4A, Form::inline_entry, BoundKind::budget, 0},
    {"fills", 0x2A4C, Form::inline_entry, BoundKind::budget, 0},
    {"fills", 0x2A4F, Form::inline_entry, BoundKind::budget, 0},
    {"fills", 0x2A50, Form::inline_entry, BoundKind::budget, 0},
    {"fills", 0x2A53, Form::inline_entry, BoundKind::budget, 0},
    {"fills", 0x2A55, Form::inline_entry, BoundKind::budget, 0},
    {"fills", 0x2A56, Form::inline_entry, BoundKind::budget, 0},
    {"fills", 0x2A57, Form::inline_entry, BoundKind::budget, 0},
    // text, score and icon routines (computed bounds at their largest: B = 0
    // counting 256, messages of 256 characters, rectangles of 256 x 256;
    // the rectangle counts 64 a row, its real cost, not 60)
    {"text", 0x2AAF, Form::direct, BoundKind::fixed, 721},
    {"text", 0x2ABE, Form::direct, BoundKind::computed, 219 * 256 + 10},
    {"text", 0x2AE0, Form::direct, BoundKind::computed, 142 * 256 + 400 + 1934},
    {"text", 0x2B33, Form::direct, BoundKind::fixed, 2912},
    {"text", 0x2B4A, Form::direct, BoundKind::fixed, 2712},
    {"text", 0x2B6A, Form::direct, BoundKind::computed, 256 * (26 * 256 + 60) + 3112},
    {"text", 0x2B7E, Form::direct, BoundKind::fixed, 120},
    {"text", 0x2B80, Form::direct, BoundKind::fixed, 113},
    {"text", 0x2B8F, Form::direct, BoundKind::fixed, 125},
    {"text", 0x2BA1, Form::direct, BoundKind::computed, 400 + 142 * 256 + 400},
    {"text", 0x2BCD, Form::direct, BoundKind::computed, 200 + 256 * (26 * 256 + 64)},
    {"text", 0x2BEA, Form::direct, BoundKind::computed, 2660 + 3220},
    // level, phase and ghost-house routines
    {"levels", 0x0E36, Form::ram_copy, BoundKind::after, 0},
    {"levels", 0x1376, Form::ram_copy, BoundKind::after, 0},
    {"levels", 0x13DD, Form::ram_copy, BoundKind::after, 0},
    {"levels", 0x2069, Form::ram_copy, BoundKind::after, 0},
    {"levels", 0x208C, Form::ram_copy, BoundKind::after, 0},
    {"levels", 0x20AF, Form::ram_copy, BoundKind::after, 0},
    // hybrids: level set-up, eating a dot, adding points
    {"hybrids_level", 0x070E, Form::hybrid, BoundKind::after, 0},
    {"hybrids_level", 0x19CD, Form::hybrid, BoundKind::after, 0},
    {"hybrids_level", 0x2A5A, Form::hybrid, BoundKind::after, 0},
    // hybrids: hero and ghost movement, the ghosts' direction choice, the chooser
    {"movement", 0x1806, Form::hybrid, BoundKind::after, 0},
    {"movement", 0x1B36, Form::hybrid, BoundKind::after, 0},
    {"movement", 0x1C4B, Form::hybrid, BoundKind::after, 0},
    {"movement", 0x1D22, Form::hybrid, BoundKind::after, 0},
    {"movement", 0x1DF9, Form::hybrid, BoundKind::after, 0},
    {"movement", 0x2730, Form::hybrid, BoundKind::after, 0},
    {"movement", 0x276C, Form::hybrid, BoundKind::after, 0},
    {"movement", 0x27A9, Form::hybrid, BoundKind::after, 0},
    {"movement", 0x27F1, Form::hybrid, BoundKind::after, 0},
    {"movement", 0x2966, Form::hybrid, BoundKind::after, 0},
};

// Pairs a group's name, matched by string content against Row::group, with the span of entries
// that group registers.
struct Group {
    const char* name;
    std::span<const native::TranslatedEntry> entries;
};

// Built afresh on each call. A group missing from this list escapes the ordering test below, but
// its entries are still held to their rows by the first test if they reach translated_routines.
std::vector<Group> groups() {
    return {
        {"restarts", native::restarts_entries()},
        {"dispatch", native::dispatch_entries()},
        {"interrupt", native::interrupt_entries()},
        {"timers", native::timers_entries()},
        {"coins", native::coins_entries()},
        {"maze", native::maze_entries()},
        {"random_digits", native::random_digits_entries()},
        {"sprite_lists", native::sprite_lists_entries()},
        {"game_logic", native::game_logic_entries()},
        {"fills", native::fills_entries()},
        {"text", native::text_entries()},
        {"levels", native::levels_entries()},
        {"hybrids_level", native::hybrids_level_entries()},
        {"movement", native::movement_entries()},
    };
}

// Linear search of rows, returning the first row with this address. It returns nullptr when none
// matches, which the first test turns into a fatal assertion.
const Row* row_of(uint16_t address) {
    for (const Row& r : rows)
        if (r.address == address) return &r;
    // nullptr here means the entry has no row at all, not a row with zero fields.
    return nullptr;
}

// Walks the gathered routine list once and holds each entry to its row. An address registered
// twice fails through the set, and a missing row ends the whole test at the ASSERT, so later
// entries go unchecked until a row is added.
TEST(EntryTable, EveryRegisteredEntryMatchesItsRow) {
    std::set<uint16_t> seen;
    for (const native::TranslatedEntry& e : native::translated_routines()) {
        SCOPED_TRACE(testing::Message() << "entry " << std::hex << e.address);
        // set::insert reports false in .second when the address is already present, so only the
        // second and later copies fail.
        EXPECT_TRUE(seen.insert(e.address).second) << "registered twice";
        EXPECT_NE(e.routine, nullptr);
        const Row* r = row_of(e.address);
        ASSERT_NE(r, nullptr) << "no row for this entry";
        EXPECT_EQ(e.form, r->form);
        EXPECT_EQ(e.bound_kind, r->bound_kind);
        EXPECT_EQ(e.bound, r->bound);
        // Only budget-bound entries may be resumable, and every budget-bound entry must be. The
        // fills rows are the budget rows, while fixed, computed and after rows must leave the flag
        // clear.
        EXPECT_EQ(e.resumable, r->bound_kind == BoundKind::budget);
        // A computed row must come with a bound_of function and any other row must have none. This
        // links the 0x2A89, 0x0EAD and text rows to the rules that compute their bounds from the
        // machine state.
        EXPECT_EQ(e.bound_of != nullptr, r->bound_kind == BoundKind::computed) << "a computed bound has its rule";
    }
}

// Each group's own list must hold exactly its rows. Its addresses must already be in ascending
// order, match the rows sorted, and each reach the combined routine list, so the table's rows may
// be written in any order within a group.
TEST(EntryTable, EachGroupRegistersExactlyItsRowsInAddressOrder) {
    for (const Group& g : groups()) {
        SCOPED_TRACE(g.name);
        std::vector<uint16_t> registered, expected;
        for (const native::TranslatedEntry& e : g.entries) registered.push_back(e.address);
        for (const Row& r : rows)
            if (std::string(r.group) == g.name) expected.push_back(r.address);
        // is_sorted also accepts equal neighbours. A doubled address still fails below, because
        // expected holds it only as often as rows do.
        EXPECT_TRUE(std::ranges::is_sorted(registered));
        // Sorted only for the comparison, since the rows within a group need not be listed by
        // address.
        std::ranges::sort(expected);
        EXPECT_EQ(registered, expected);
        for (const native::TranslatedEntry& e : g.entries)
            EXPECT_NE(std::ranges::find(native::translated_routines(), e.address, &native::TranslatedEntry::address),
                      native::translated_routines().end())
                << "not gathered into the routine table's list: " << std::hex << e.address;
    }
}

// A direct-form entry copies out A-L and, where its row says the body
// carries them, IX, IY and WZ; everything else of the register file stays as
// the entry found it. The board update at 0x009D carries IX (and WZ, which
// every exit sets anyway); the dot store sets IX and IY to the bitmap and
// the offset table and walks them, and a scan stopped at its loop goes on
// from them, so both of its entries carry them.
struct Carried {
    // A direct-form entry whose body may change IX, IY or both; any direct entry without a row
    // here must leave both unchanged.
    uint16_t address;
    bool ix, iy;
};
// 0x009D may change IX but must keep IY, while both dot-store entries may change both.
constexpr Carried carried[] = {{0x009D, true, false}, {0x2487, true, true}, {0x2498, true, true}};

// Returns a pointer into carried for the matching address, or nullptr when the entry carries
// neither register.
const Carried* carried_by(uint16_t address) {
    const auto* c = std::ranges::find(carried, address, &Carried::address);
    return c == std::end(carried) ? nullptr : c;
}

// The reconstruction that describes the routine at address (empty when none).
std::string recon_of(uint16_t address) {
    // Takes the first name in recon_names order whose reconstruction has an entry at this address.
    // harness_selftest is skipped so that it is never chosen.
    for (const std::string& name : test::recon_names())
        if (name != "harness_selftest" && test::recon(name).entry(address)) return name;
    // Empty here makes the test's ASSERT_FALSE fail for that entry and end the test.
    return {};
}

// Runs every direct-form entry in a harness whose translated table holds only that entry. It then
// checks that the register state outside A to L, and outside any IX, IY or WZ its Carried row
// allows, comes out as it went in.
TEST(EntryTable, DirectFormEntriesLeaveWhatTheirRowDoesNotCarry) {
    size_t checked = 0;
    for (const native::TranslatedEntry& e : native::translated_routines()) {
        if (e.form != Form::direct) continue;
        SCOPED_TRACE(testing::Message() << "entry " << std::hex << e.address);
        const std::string name = recon_of(e.address);
        ASSERT_FALSE(name.empty()) << "no reconstruction describes it";
        // A span of one entry, so every other address goes through the generic step.
        const test::Harness h(name, {std::span<const native::TranslatedEntry>(&e, 1)});
        uint32_t ran = 0;
        for (uint32_t seed = 0; seed < 40; ++seed) {
            // The seed base is added to the loop seed, so each entry gets 40 distinct states.
            auto before = h.state(0xD1EC7000u + seed, e.address);
            // Steps the stack down two bytes across eight positions, from 0x4FC0 at seed 0 to
            // 0x4FB2 at seed 7, then repeats.
            test::set_stack(*before, static_cast<uint16_t>(0x4FC0 - 2 * (seed % 8)));
            // The alternate set, I, IM and the interrupt vector get values that vary with the
            // seed, so a body that writes any of them is unlikely to match by chance. For example
            // af_alt runs from 0x1111 at seed 0 to 0xFFFF at seed 14, and bc_alt is its
            // complement.
            before->af_alt = static_cast<uint16_t>(0x1111 * (seed % 15 + 1));
            before->bc_alt = static_cast<uint16_t>(~before->af_alt);
            before->de_alt = static_cast<uint16_t>(before->ix ^ 0x5A5A);
            before->hl_alt = static_cast<uint16_t>(before->iy ^ 0xA5A5);
            before->i = static_cast<uint8_t>(seed * 7);
            // seed % 3 visits interrupt modes 0, 1 and 2 in turn.
            before->im = static_cast<uint8_t>(seed % 3);
            before->board.irq_vector = static_cast<uint8_t>(seed * 13);
            // The rectangle routine reads its five bytes after the call:
            // a small rectangle there, else no state fits in a frame.
            if (e.address == 0x2BCD) {
                // The pushed return address points five bytes below the landing address, so the
                // routine's five inline bytes are read from ROM just before where it then returns.
                constexpr uint16_t bytes_at = test::Harness::landing() - 5;
                test::poke_word(*before, before->sp, bytes_at);
                // The last two bytes stay between 1 and 9 and between 1 and 5, so the computed
                // bound stays small enough to fit in a frame.
                const uint8_t bytes[] = {0x40, 0x40, static_cast<uint8_t>(seed), static_cast<uint8_t>(1 + seed % 9),
                                         static_cast<uint8_t>(1 + seed % 5)};
                // Written straight into board.rom, since the bytes lie in ROM where a machine
                // write would not land.
                std::ranges::copy(bytes, before->board.rom + bytes_at);
            }
            // Budget-bound entries stop themselves at the frame's end and always run. Any other
            // entry runs only when its bound, from bound_of when it has one, ends by
            // last_frame_cycle. The sum is taken in 64 bits so it cannot wrap; for example 0x2AAF
            // at frame_cycles 1000 needs 1000 + 721 within the last cycle.
            const bool fits = e.bound_kind == BoundKind::budget ||
                              uint64_t{before->frame_cycles} + (e.bound_of ? e.bound_of(*before) : e.bound) <=
                                  native::last_frame_cycle;
            // A state that does not fit is skipped, not counted, and not checked.
            if (!fits) continue;
            ++ran;
            // Runs the entry once through the single-entry harness, starting from the prepared
            // state.
            const auto after = h.after_entry(*before);
            const Carried* c = carried_by(e.address);
            // IX is compared unless the entry's Carried row allows it to change, so 0x009D is
            // still checked on IY alone.
            if (!c || !c->ix) {
                EXPECT_EQ(after->ix, before->ix) << "IX, seed " << seed;
            }
            if (!c || !c->iy) {
                EXPECT_EQ(after->iy, before->iy) << "IY, seed " << seed;
            }
            // These must match for every direct entry, carried or not.
            EXPECT_EQ(after->af_alt, before->af_alt);
            EXPECT_EQ(after->bc_alt, before->bc_alt);
            EXPECT_EQ(after->de_alt, before->de_alt);
            EXPECT_EQ(after->hl_alt, before->hl_alt);
            EXPECT_EQ(after->i, before->i);
            EXPECT_EQ(after->im, before->im);
            EXPECT_EQ(after->halted, before->halted);
            EXPECT_EQ(after->prefix_stop, before->prefix_stop);
            EXPECT_EQ(after->board.irq_vector, before->board.irq_vector);
        }
        // Guards against a bound or set-up that leaves almost every seed skipped, which would make
        // the comparisons above empty.
        EXPECT_GE(ran, 10u) << "too few states in which the entry runs itself";
        ++checked;
    }
    // Checks that enough direct-form entries were actually visited, so a filter that matched
    // almost nothing would not pass silently.
    EXPECT_GE(checked, 20u);
}

}  // namespace
}  // namespace vorblix
