// Every registered translated entry against the rows of its group's entry
// table: address, form and bound. A group that registers its entries adds
// its rows and its list here.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "machine/routine_table.h"
#include "native/entries.h"

namespace vorblix {
namespace {

using native::BoundKind;
using native::Form;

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
    // the direction chooser
    {"movement", 0x2966, Form::hybrid, BoundKind::after, 0},
};

struct Group {
    const char* name;
    std::span<const native::TranslatedEntry> entries;
};

std::vector<Group> groups() {
    return {
        {"restarts", native::restarts_entries()},
        {"dispatch", native::dispatch_entries()},
        {"interrupt", native::interrupt_entries()},
        {"timers", native::timers_entries()},
        {"coins", native::coins_entries()},
        {"maze", native::maze_entries()},
        {"random_digits", native::random_digits_entries()},
        {"levels", native::levels_entries()},
        {"hybrids_level", native::hybrids_level_entries()},
        {"movement", native::movement_entries()},
    };
}

const Row* row_of(uint16_t address) {
    for (const Row& r : rows)
        if (r.address == address) return &r;
    return nullptr;
}

TEST(EntryTable, EveryRegisteredEntryMatchesItsRow) {
    std::set<uint16_t> seen;
    for (const native::TranslatedEntry& e : native::translated_routines()) {
        SCOPED_TRACE(testing::Message() << "entry " << std::hex << e.address);
        EXPECT_TRUE(seen.insert(e.address).second) << "registered twice";
        EXPECT_TRUE(std::ranges::binary_search(native::translated_addresses(), e.address))
            << "not a translated entry address";
        EXPECT_NE(e.routine, nullptr);
        const Row* r = row_of(e.address);
        ASSERT_NE(r, nullptr) << "no row for this entry";
        EXPECT_EQ(e.form, r->form);
        EXPECT_EQ(e.bound_kind, r->bound_kind);
        EXPECT_EQ(e.bound, r->bound);
        EXPECT_EQ(e.resumable, r->bound_kind == BoundKind::budget);
    }
}

TEST(EntryTable, EachGroupRegistersExactlyItsRowsInAddressOrder) {
    for (const Group& g : groups()) {
        SCOPED_TRACE(g.name);
        std::vector<uint16_t> registered, expected;
        for (const native::TranslatedEntry& e : g.entries) registered.push_back(e.address);
        for (const Row& r : rows)
            if (std::string(r.group) == g.name) expected.push_back(r.address);
        EXPECT_TRUE(std::ranges::is_sorted(registered));
        std::ranges::sort(expected);
        EXPECT_EQ(registered, expected);
        for (const native::TranslatedEntry& e : g.entries)
            EXPECT_NE(std::ranges::find(native::translated_routines(), e.address, &native::TranslatedEntry::address),
                      native::translated_routines().end())
                << "not gathered into the routine table's list: " << std::hex << e.address;
    }
}

}  // namespace
}  // namespace vorblix
