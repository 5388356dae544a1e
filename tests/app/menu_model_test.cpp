/*
 * Tests the menu model through its free functions in menu: the page tables, the Purist lock and
 * value masks, keyboard navigation, mouse hit testing, clicks and hover, value text and the CRT
 * look presets. Most tests are tables of cases checked in a loop. Each case streams its page, id
 * or coordinates into the failure message. Each case starts from a MenuState built by at(), so
 * only the open flag, the page and that page's row differ from a default state.
 */
#include "app/menu_model.h"

#include <gtest/gtest.h>

#include <string>

namespace vorblix {
namespace {

using menu::Action;
using menu::make_action;

// Values for the purist argument of navigate and click, and the expected right-half flag of
// hit_test.
constexpr uint8_t off = 0, on = 1;

// Only the row of the given page is set; the rows of other pages keep the MenuState defaults
// unless a test sets them.
MenuState at(int page, int row) {
    MenuState s;
    s.open = 1;
    s.page = page;
    s.row[page] = row;
    return s;
}

// Pages 42 and -1 give the same count and first label as page 0, so a page outside 0 to 8 falls
// back to the main table; page 6 has the same shape as the main page too.
TEST(MenuPages, RowCountsAndLabels) {
    const struct {
        int page, count;
        const char* first;
    } cases[] = {{0, 10, "RESUME"}, {1, 9, "LIVES"},  {2, 11, "BINDINGS"}, {3, 15, "FRAME RATE"},
                 {4, 9, ""},        {5, 9, ""},       {6, 10, "RESUME"},   {7, 23, ""},
                 {8, 2, "INVINCIBLE"}, {42, 10, "RESUME"}, {-1, 10, "RESUME"}};
    for (const auto& c : cases) {
        int n = 0;
        const MenuItem* rows = menu::page_items(c.page, n);
        EXPECT_EQ(n, c.count) << c.page;
        EXPECT_STREQ(rows[0].label, c.first) << c.page;
        // Main-style pages (0, 6 and any out of range) end in QUIT GAME; every other page ends in
        // BACK.
        const bool main = c.page == 0 || c.page == 6 || c.page > 8 || c.page < 0;
        EXPECT_STREQ(rows[n - 1].label, main ? "QUIT GAME" : "BACK") << c.page;
    }
}

TEST(MenuPages, LockAndValueMasks) {
    // Id 99 lies outside every table and is expected to be neither locked nor a value item.
    for (uint32_t id : {3u, 4u, 13u, 14u, 15u, 16u, 18u, 24u, 26u, 30u, 38u}) EXPECT_TRUE(menu::locked_by_purist(id)) << id;
    for (uint32_t id : {0u, 1u, 2u, 5u, 12u, 17u, 19u, 20u, 21u, 22u, 23u, 25u, 39u, 40u, 99u})
        EXPECT_FALSE(menu::locked_by_purist(id)) << id;
    for (uint32_t id : {5u, 8u, 13u, 20u, 24u, 34u, 37u, 38u}) EXPECT_TRUE(menu::is_value_item(id)) << id;
    for (uint32_t id : {1u, 4u, 9u, 12u, 21u, 23u, 35u, 36u, 39u, 40u}) EXPECT_FALSE(menu::is_value_item(id)) << id;
}

// A row_after of -1 marks a case that returns to the main page; there the row is checked against
// the 5 that the loop plants, not against a row of the table.
TEST(MenuNavigate, KeysOnRows) {
    const struct {
        int page, row, key;
        uint8_t purist;
        Action result;
        int page_after, row_after;
    } cases[] = {
        {0, 0, key_menu_up, off, 0, 0, 9},                          // wraps to QUIT GAME
        {0, 9, key_menu_down, off, 0, 0, 0},                        // and back to RESUME
        {0, 4, key_back, off, make_action(1, 1), 0, 4},             // back on the main page resumes
        {0, 0, key_menu_left, off, 0, 0, 0},                        // left on RESUME: nothing
        {0, 0, key_menu_right, off, make_action(1, 1), 0, 0},
        {1, 0, key_menu_left, off, make_action(5, -1), 1, 0},       // LIVES steps back
        {1, 0, key_activate, off, make_action(5, 1), 1, 0},
        {1, 8, key_menu_right, off, 0, 0, -1},                      // right on BACK goes back
        {0, 1, key_activate, on, make_action(40, 1), 0, 1},         // SAVE STATE opens no page in Purist mode
        {0, 1, key_activate, off, 0, 4, 0},                         // ... else it opens SAVE STATE
        {0, 1, key_menu_left, off, 0, 0, 1},                        // left never opens a page
        {3, 1, key_menu_right, on, make_action(40, 1), 3, 1},       // SCANLINES is locked
        {3, 3, key_menu_right, on, make_action(17, 1), 3, 3},       // WINDOW FRAME is not
        {0, 0, key_activate, on, make_action(1, 1), 0, 0},          // RESUME still resumes
        {4, 6, key_activate, off, make_action(35, 7), 4, 6},        // slot row 6 is slot 7
        {5, 0, key_menu_left, off, 0, 5, 0},
        {5, 2, key_activate, on, make_action(40, 1), 5, 2},
        {7, 3, key_activate, off, 0, 7, 3},                         // achievement rows are inert
        {1, 4, key_menu_left, off, 0, 1, 4},                        // APPLY - RESTART has no step back
        {1, 6, key_menu_right, off, make_action(39, 1), 1, 6},
    };
    for (const auto& c : cases) {
        MenuState s = at(c.page, c.row);
        // Setting the main row to 5 on sub-pages shows that returning restores the stored main row
        // rather than resetting it to 0.
        if (c.page != 0) s.row[0] = 5;
        const Action a = menu::navigate(s, c.key, c.purist);
        EXPECT_EQ(a, c.result) << c.page << "/" << c.row << " key " << c.key;
        EXPECT_EQ(s.page, c.page_after) << c.page << "/" << c.row << " key " << c.key;
        if (c.row_after >= 0) {
            EXPECT_EQ(s.row[s.page], c.row_after) << c.page << "/" << c.row << " key " << c.key;
        } else {
            EXPECT_EQ(s.row[0], 5) << "the main page keeps its row";
        }
    }
}

// Activating row 4 opens page 2 with no action, and back returns to page 0 with row 4 still
// selected.
TEST(MenuNavigate, BackOnAPageKeepsTheMainRow) {
    MenuState s = at(0, 4);
    EXPECT_EQ(menu::navigate(s, key_activate, off), 0u);  // CONTROLS
    EXPECT_EQ(s.page, 2);
    EXPECT_EQ(menu::navigate(s, key_back, off), 0u);
    EXPECT_EQ(s.page, 0);
    EXPECT_EQ(s.row[0], 4);
}

// Rows start at y 46 and columns span x 12 to 211; x 112 already counts as the right half.
// Example: on page 3 rows are 13 high, so BACK (row 14) ends at 46 + 14 * 13 + 12 = 240, and 241
// misses.
TEST(MenuMouse, HitTestRowEdges) {
    const struct {
        int page, x, y;
        int row;
        uint8_t right;
    } cases[] = {
        {3, 50, 46 + 13 * 14 + 12, 14, 0},  // DISPLAY rows are 13 high: the last pixel of BACK
        {3, 50, 46 + 195, -1, 0},           // just below
        {3, 50, 45, -1, 0},
        {3, 12, 46, 0, 0},
        {3, 211, 46, 0, 1},
        {3, 11, 46, -1, 0},
        {3, 212, 46, -1, 0},
        {3, 112, 59, 1, 1},
        {0, 111, 46 + 14 * 9 + 13, 9, 0},   // main page rows are 14 high
        {0, 111, 46 + 14 * 10, -1, 0},
        {7, 50, 60, -1, 0},                 // the achievements page has no hit rows
        {6, 50, 60, -1, 0},
    };
    for (const auto& c : cases) {
        const MenuState s = at(c.page, 0);
        // Preset to 9 so that a hit must overwrite it; the flag is only checked when a row is hit.
        uint8_t right = 9;
        EXPECT_EQ(menu::hit_test(s, c.x, c.y, &right), c.row) << c.page << " " << c.x << "," << c.y;
        if (c.row >= 0) {
            EXPECT_EQ(right, c.right) << c.x;
        }
    }
}

// The y is 5 pixels into row 12 of page 3 (46 + 12 * 13 = 202). That row holds a value item, so
// the left half steps it by -1 and the right half by +1, and the click also selects the row. On
// page 2, row 3 gives the same action from either half. A click at x 5, outside the columns, gives
// 0.
TEST(MenuMouse, ClickStepsValuesByHalfAndHoverSelects) {
    MenuState s = at(3, 0);
    const int surround_y = 46 + 12 * 13 + 5;
    EXPECT_EQ(menu::click(s, 40, surround_y, off), make_action(34, -1));
    EXPECT_EQ(s.row[3], 12);
    EXPECT_EQ(menu::click(s, 150, surround_y, off), make_action(34, 1));
    MenuState c = at(2, 3);
    EXPECT_EQ(menu::click(c, 20, 46 + 3, off), make_action(2, 1));
    EXPECT_EQ(menu::click(c, 200, 46 + 3, off), make_action(2, 1));
    EXPECT_EQ(menu::click(c, 5, 46 + 3, off), 0u);

    MenuState h = at(0, 2);
    // Hover reports true only when it moves the selection; a miss at x 5 returns false and leaves
    // the row as it was.
    EXPECT_FALSE(menu::hover(h, 50, 46 + 2 * 14));  // already selected
    EXPECT_TRUE(menu::hover(h, 50, 46 + 5 * 14));
    EXPECT_EQ(h.row[0], 5);
    EXPECT_FALSE(menu::hover(h, 5, 46));
    EXPECT_EQ(h.row[0], 5);
}

// These settings fix the text of each id; ids with no value (2, 40, 99) give an empty string.
TEST(MenuValueText, Table) {
    UiView v;
    v.pad_labels = {"R3", "", "LB", "", ""};
    v.lives = 0;
    v.bonus = 3;
    v.difficulty = 0;
    v.ghost_names = 1;
    v.frame_rate = 6;
    v.crt_mask = 1;
    v.glow = 1;
    v.scanlines = 1;
    v.surround = 2;
    v.vibration = 1;
    v.hints = 2;
    v.pad_symbols = 3;
    v.readable = 1;
    v.fill = 1;
    v.smooth = 1;
    const struct {
        int32_t id;
        const char* text;
    } cases[] = {{1, "R3"},      {3, "LB"},       {4, ""},         {5, "1"},       {6, "NONE"},
                 {7, "HARD"},    {8, "NORMAL"},   {14, "UNLOCKED"}, {15, "ON"},    {16, "SMOOTH"},
                 {18, "FILL"},   {24, "LIGHT"},   {25, "PS5"},      {27, "PAD"},   {30, "LIGHT"},
                 {32, "OFF"},    {33, "ARCADE MONITOR"}, {34, "AMBIENT"}, {37, "READABLE"},
                 {38, "OFF"},    {2, ""},         {40, ""},         {99, ""}};
    for (const auto& c : cases) EXPECT_EQ(menu::value_text(c.id, v), c.text) << c.id;

    // Clearing glow leaves the other CRT settings matching no preset, so id 33 reads CUSTOM.
    v.glow = 0;
    EXPECT_EQ(menu::value_text(33, v), "CUSTOM");
    v.rules_modded = 1;
    EXPECT_EQ(menu::value_text(37, v), "FILE");
    v.frame_rate = 9;
    EXPECT_EQ(menu::value_text(14, v), "60");
    v.lives = 7;  // only the low two bits count
    EXPECT_EQ(menu::value_text(5, v), "5");

    // Purist mode shows what it forces, whatever the settings.
    v.purist = 1;
    // A frame_rate of 2 would not read 60 on its own, so the 60 for id 14 comes from Purist mode.
    v.frame_rate = 2;
    const struct {
        int32_t id;
        const char* text;
    } purist_cases[] = {{14, "60"}, {15, "OFF"}, {16, "EXACT"}, {18, "WHOLE"}, {24, "OFF"},
                        {30, "OFF"}, {33, "OFF"}, {34, "BLACK"}, {37, "ORIGINAL"}, {5, "5"}};
    for (const auto& c : purist_cases) EXPECT_EQ(menu::value_text(c.id, v), c.text) << c.id;
}

// The four settings are matched against the presets in order, and -1 means no preset matches;
// (1,1,0) gives 1 or 2 depending only on the last argument.
TEST(MenuCrtLook, PresetsMatchInOrder) {
    EXPECT_EQ(menu::crt_look_index(0, 0, 0, false), 0);
    EXPECT_EQ(menu::crt_look_index(1, 1, 0, false), 1);
    EXPECT_EQ(menu::crt_look_index(1, 1, 0, true), 2);
    EXPECT_EQ(menu::crt_look_index(2, 2, 2, false), 3);
    EXPECT_EQ(menu::crt_look_index(2, 0, 0, false), -1);
}

}  // namespace
}  // namespace vorblix
