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
    // state dispatch
    {"dispatch", 0x03C8, Form::inline_entry, BoundKind::fixed, 400},
    {"dispatch", 0x03D4, Form::inline_entry, BoundKind::fixed, 400},
    {"dispatch", 0x05E5, Form::inline_entry, BoundKind::fixed, 400},
    {"dispatch", 0x06BE, Form::inline_entry, BoundKind::fixed, 400},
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
};

struct Group {
    const char* name;
    std::span<const native::TranslatedEntry> entries;
};

std::vector<Group> groups() {
    return {
        {"restarts", native::restarts_entries()},
        {"dispatch", native::dispatch_entries()},
        {"fills", native::fills_entries()},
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
