// The menu pages and the help panel, drawn with the synthetic ROM set's font
// and compared at known pixels.
#include "app/menu_draw.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "support/canvas_text.h"
#include "support/graphics_encoder.h"
#include "support/synthetic_roms.h"
#include "video/graphics.h"

namespace vorblix {
namespace {

constexpr uint32_t game = 0x808080;  // the game picture before the menu halves it
constexpr uint32_t halved = 0x404040;
constexpr uint32_t yellow = 0xFFFF00, white = 0xFFFFFF, box = 0x000028, bar = 0x303090, grey = 0x808080,
                   teal = 0x00C0C0, panel = 0x101018, green = 0x00FF00;

const GraphicsTable& font() { return test::synthetic_font(); }

std::unique_ptr<Canvas> new_canvas() {
    auto c = std::make_unique<Canvas>();
    for (uint32_t& p : c->pixels) p = game;
    return c;
}

uint32_t at(const Canvas& c, int x, int y) { return test::canvas_at(c, x, y); }

// The cell at (x0, y0) shows ch in ink; its other pixels are ground.
void expect_glyph(const Canvas& c, int x0, int y0, char ch, uint32_t ink, uint32_t ground) {
    const test::TilePixels glyph = test::font_glyph(ch);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(at(c, x0 + x, y0 + y), glyph[y * 8 + x] ? ink : ground)
                << "'" << ch << "' at " << x0 << "," << y0 << " pixel " << x << "," << y;
}

MenuState on_page(int page, int row) {
    MenuState s;
    s.open = 1;
    s.page = page;
    s.row[page] = row;
    return s;
}

TEST(MenuLines, ValuesPadToTwentyFourColumnsSlotsAndLocks) {
    UiView v;
    v.slot_labels[0] = "1 05-01 1200 L3 4560";
    MenuState s = on_page(3, 0);
    std::vector<std::string> lines = menu::page_lines(s, v);
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[1], "SCANLINES F5         OFF");        // padded to exactly 24
    EXPECT_EQ(lines[2], "SMOOTH PACING F6   EXACT");
    EXPECT_EQ(lines[14], "BACK");                           // no value, no padding
    v.purist = 1;
    lines = menu::page_lines(s, v);
    EXPECT_EQ(lines[0], "FRAME RATE        LOCKED");
    EXPECT_EQ(lines[3], "WINDOW FRAME F7       ON");        // not locked

    v.purist = 0;
    s = on_page(5, 0);
    lines = menu::page_lines(s, v);
    EXPECT_EQ(lines[0], "1 05-01 1200 L3 4560");
    EXPECT_EQ(lines[2], "3 EMPTY");
    EXPECT_EQ(lines[8], "BACK");
}

TEST(MenuLines, DescriptionsWrapAtSpacesIntoThreeLines) {
    const std::string sixty(60, 'X');
    EXPECT_EQ(menu::wrap_description(sixty),
              (std::vector<std::string>{std::string(24, 'X'), std::string(24, 'X'), std::string(12, 'X')}));
    EXPECT_EQ(menu::wrap_description("EAT ALL FOUR GHOSTS AFTER ONE ENERGIZER TWICE IN ONE ROUND"),
              (std::vector<std::string>{"EAT ALL FOUR GHOSTS", "AFTER ONE ENERGIZER", "TWICE IN ONE ROUND"}));
    // A space at the 25th character still breaks there; runs of spaces are skipped.
    EXPECT_EQ(menu::wrap_description(std::string(24, 'A') + "   B"),
              (std::vector<std::string>{std::string(24, 'A'), "B"}));
    EXPECT_TRUE(menu::wrap_description("").empty());
}

TEST(MenuDraw, DisplayPageBoxRowsAndSelection) {
    auto c = new_canvas();
    UiView v;
    const MenuState s = on_page(3, 0);
    menu::draw_menu(s, font(), *c, v);
    // 15 rows of 13 pixels: the box is 15 x 13 + 66 = 261 high.
    EXPECT_EQ(at(*c, 8, 20), yellow);
    EXPECT_EQ(at(*c, 215, 280), yellow);
    EXPECT_EQ(at(*c, 8, 281), halved);
    EXPECT_EQ(at(*c, 10, 22), box);
    EXPECT_EQ(at(*c, 4, 100), halved);
    EXPECT_EQ(at(*c, 300, 100), game);  // the side panel is not dimmed
    expect_glyph(*c, 16, 28, 'D', white, box);  // the title
    // The selected row's bar and its yellow text; the next row is white.
    EXPECT_EQ(at(*c, 12, 46), bar);
    EXPECT_EQ(at(*c, 211, 56), bar);
    EXPECT_EQ(at(*c, 12, 57), box);
    expect_glyph(*c, 16, 48, 'F', yellow, bar);
    expect_glyph(*c, 16, 61, 'S', white, box);
    // The FRAME RATE hint on the message line, the key caps below it.
    expect_glyph(*c, 16, 15 * 13 + 62, 'G', 0x00FFFF, box);
    EXPECT_EQ(at(*c, 16, 15 * 13 + 72), 0x7A7A92);
}

TEST(MenuDraw, PuristLockedRowIsGreyOverTheBar) {
    auto c = new_canvas();
    UiView v;
    v.purist = 1;
    menu::draw_menu(on_page(3, 0), font(), *c, v);
    expect_glyph(*c, 16, 48, 'F', grey, bar);
    expect_glyph(*c, 16 + 8 * 18, 48, 'L', grey, bar);  // "LOCKED" from column 18
    expect_glyph(*c, 140, 28, 'T', green, box);
}

TEST(MenuDraw, MessageLineChoices) {
    const struct {
        const char* what;
        int page;
        const char* message;
        uint8_t dip_differs;
        const char* banner;
        char first;
        uint32_t colour;
    } cases[] = {
        {"message", 1, "STATE SAVED", 1, "REWIND", 'S', 0x00FFFF},
        {"options differ", 1, "", 1, "REWIND", 'A', 0xFF8040},
        {"assisted", 2, "", 1, "REWIND", 'A', 0xFF8040},
        {"main page", 0, "", 0, "", 'E', 0x909090},
    };
    for (const auto& k : cases) {
        auto c = new_canvas();
        UiView v;
        v.dip_differs = k.dip_differs;
        v.banner = k.banner;
        MenuState s = on_page(k.page, 0);
        s.message = k.message;
        menu::draw_menu(s, font(), *c, v);
        int n = 0;
        menu::page_items(k.page, n);
        SCOPED_TRACE(k.what);
        expect_glyph(*c, 16, n * menu::row_height(n) + 62, k.first, k.colour, box);
    }
}

const AchievementText* test_table() {
    static AchievementText t[achievement_count];
    static std::string titles[achievement_count];
    for (int i = 0; i < achievement_count; ++i) {
        titles[i] = std::string(1, char('A' + i)) + "TITLE";
        t[i] = {titles[i].c_str(), i == 10 ? "EAT FIVE KINDS OF FRUIT IN ONE GAME" : "SOMETHING"};
    }
    return t;
}

struct TableGuard {
    TableGuard() { menu::set_achievement_table(test_table()); }
    ~TableGuard() { menu::set_achievement_table(nullptr); }
};

TEST(MenuDraw, AchievementsScrollDescriptionAndProgress) {
    TableGuard guard;
    UiView v;
    v.achievement_bits = 0b101;
    v.goal[10] = 5;
    v.progress[10] = 2;

    auto c = new_canvas();
    menu::draw_menu(on_page(7, 0), font(), *c, v);
    expect_glyph(*c, 16, 12, 'A', white, box);
    expect_glyph(*c, 16, 26, '2', 0x00FFFF, box);  // "2 OF 22 UNLOCKED"
    expect_glyph(*c, 16, 40, 'A', 0x80FF80, bar);  // row 0, done and selected
    expect_glyph(*c, 16 + 8 * 20, 40, 'D', 0x80FF80, bar);  // padded to 24 columns
    expect_glyph(*c, 16, 54, 'B', 0x909090, box);  // row 1, locked
    expect_glyph(*c, 16, 68, 'C', 0x00C000, box);  // row 2, done
    expect_glyph(*c, 16, 38 + 14 * 9 + 2, 'J', 0x909090, box);  // the tenth row is the last one shown
    // (The "v" that tells of more rows below shares its cell with the last
    // character of the tenth row.)

    // Row 10 selected: its description and its progress bar (2 of 5).
    c = new_canvas();
    menu::draw_menu(on_page(7, 10), font(), *c, v);
    expect_glyph(*c, 16, 40, 'F', 0x909090, box);  // rows from 5
    expect_glyph(*c, 16, 184, 'E', white, box);
    expect_glyph(*c, 16, 194, 'I', white, box);    // "IN ONE GAME"
    expect_glyph(*c, 16, 214, 'P', 0x00FFFF, box);
    EXPECT_EQ(at(*c, 144, 214), bar);
    EXPECT_EQ(at(*c, 145 + 23, 215), teal);       // 2 x 62 / 5 = 24 pixels
    EXPECT_EQ(at(*c, 145 + 24, 215), bar);

    // BACK selected: rows 13..22, nothing below, no description.
    c = new_canvas();
    menu::draw_menu(on_page(7, 22), font(), *c, v);
    expect_glyph(*c, 16, 40, 'N', 0x909090, box);  // row 13
    expect_glyph(*c, 16, 38 + 14 * 9 + 2, 'B', yellow, bar);
    expect_glyph(*c, 200, 166, 'V', bar, bar);     // no "v" over BACK's bar
    expect_glyph(*c, 16, 184, 'X', box, box);      // nothing there
}

TEST(MenuDraw, PadIconNameAndButtonHints) {
    // DISPLAY: 15 rows of 13 pixels, the hint line at 15 x 13 + 72 = 267.
    const int hint_y = 15 * 13 + 72;
    struct Case {
        const char* what;
        int32_t kind, hints, device;
        bool pad_hints;
    };
    const Case cases[] = {
        {"automatic, the pad used last", 2, 0, 3, true},
        {"automatic, the keyboard used last", 2, 0, 1, false},
        {"pad hints asked for", 1, 2, 1, true},
        {"keyboard hints asked for", 2, 1, 3, false},
        {"no pad", 0, 2, 3, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto c = new_canvas();
        UiView v;
        v.pad_kind = k.kind;
        v.hints = k.hints;
        v.device = k.device;
        menu::draw_menu(on_page(3, 0), font(), *c, v);
        if (k.pad_hints) {
            // The DPAD cap (38 wide), the A symbol at x 58 one row lower.
            EXPECT_EQ(at(*c, 16, hint_y), 0x7A7A92u);
            EXPECT_EQ(at(*c, 58 + 5, hint_y), k.kind == 1 ? 0x30C040u : 0x202030u);
            expect_glyph(*c, 58 + 11 + 3, hint_y + 1, 'O', 0x909090, box);
        } else {
            // UP, DOWN, ENTER and ESC caps: DOWN starts at 16 + 15 + 2.
            EXPECT_EQ(at(*c, 33, hint_y), 0x7A7A92u);
            EXPECT_EQ(at(*c, 32, hint_y), box);
        }
        // The pad's icon beside the title and its name on the hint line.
        EXPECT_EQ(at(*c, 194, 27), k.kind == 1 ? 0x40B050u : k.kind == 2 ? 0x4070E0u : box);
        if (k.kind == 2) expect_glyph(*c, 184, hint_y + 1, 'P', green, box);
        if (k.kind == 1) expect_glyph(*c, 176, hint_y + 1, 'X', green, box);
    }
}

TEST(HelpPanel, PadHintsShowThePadsButtons) {
    auto c = new_canvas();
    UiView v;
    v.pad_kind = 1;  // XBOX
    v.device = 3;
    v.pad_buttons_rest = {8, -1, -1, -1, -1};  // MENU on the right stick
    v.pad_buttons_first = {4, 6, -1};
    menu::draw_help_panel(font(), *c, v);
    expect_glyph(*c, 314, 7, 'X', green, panel);
    EXPECT_EQ(at(*c, 296, 7), 0x40B050u);  // the icon's top row starts two pixels in
    // Only the five rows with a pad command: MENU's "R3" box (20 wide) and
    // its action 4 pixels after it; PAUSE without a button shows a grey dash.
    EXPECT_EQ(at(*c, 230, 19), 0x9090B0u);
    expect_glyph(*c, 254, 20, 'M', 0xDDDDDD, panel);
    EXPECT_EQ(at(*c, 231, 31 + 3), grey);
    expect_glyph(*c, 242, 31, 'P', 0xDDDDDD, panel);
    // After the rows (c = 75): the note, the heading, MOVE DPAD, then COIN's
    // "VIEW" box and START 2's grey dash.
    expect_glyph(*c, 230, 75, 'M', grey, panel);
    expect_glyph(*c, 230, 92, 'Y', white, panel);
    expect_glyph(*c, 286, 104, 'D', yellow, panel);
    expect_glyph(*c, 230, 115, 'C', yellow, panel);
    EXPECT_EQ(at(*c, 286, 114), 0x9090B0u);
    EXPECT_EQ(at(*c, 287, 137 + 3), grey);

    // Purist mode shows keys whatever the pad.
    auto keys = new_canvas();
    v.purist = 1;
    menu::draw_help_panel(font(), *keys, v);
    EXPECT_EQ(at(*keys, 230, 19), 0x7A7A92u);
}

TEST(HelpPanel, KeysPinAndYourControls) {
    auto c = new_canvas();
    UiView v;
    v.help_panel = 1;
    v.key_labels = {"UP", "W", "DOWN", "S", "LEFT", "A", "RIGHT", "D", "5", "", "", "", "", ""};
    v.key_lines[5] = "START1 PAD";
    menu::draw_help_panel(font(), *c, v);
    EXPECT_EQ(at(*c, 224, 0), panel);
    EXPECT_EQ(at(*c, 351, 287), panel);
    EXPECT_EQ(at(*c, 223, 0), game);
    expect_glyph(*c, 230, 8, 'K', white, panel);
    expect_glyph(*c, 266, 8, 'P', green, panel);
    // ESC: a key cap of 30 pixels at (230, 19), then the action at x 264.
    EXPECT_EQ(at(*c, 230, 19), 0x7A7A92);
    EXPECT_EQ(at(*c, 231, 20), 0x3A3A52);
    expect_glyph(*c, 264, 20, 'M', 0xDDDDDD, panel);
    // The list below the 13 rows (c = 163): the first command at y 181, with
    // an arrow cap at x 286 and a "W" cap 2 pixels after it.
    expect_glyph(*c, 230, 163 + 6, 'Y', white, panel);
    expect_glyph(*c, 230, 181, 'U', yellow, panel);
    EXPECT_EQ(at(*c, 286, 180), 0x7A7A92);
    EXPECT_EQ(at(*c, 286 + 7, 180 + 2), white);  // the arrow's tip
    EXPECT_EQ(at(*c, 303, 180), 0x7A7A92);       // "W" from 286 + 15 + 2
    // COIN has one key; START1 only its pad line; START2 takes no row.
    expect_glyph(*c, 230, 181 + 44, 'C', yellow, panel);
    expect_glyph(*c, 230, 181 + 55, 'S', yellow, panel);
    expect_glyph(*c, 230, 181 + 66, 'X', panel, panel);
}

TEST(HelpPanel, PuristGreysAndTestModeNote) {
    auto c = new_canvas();
    UiView v;
    v.purist = 1;
    menu::draw_help_panel(font(), *c, v);
    expect_glyph(*c, 266, 8, 'P', 0x606060, panel);
    expect_glyph(*c, 264, 20, 'M', 0xDDDDDD, panel);       // MENU is never grey
    expect_glyph(*c, 230 + 22 + 4, 42, 'S', 0x606060, panel);  // F2 SAVE is
    // No key labels: the list is empty, so the note follows the heading.
    expect_glyph(*c, 230, 163 + 18 + 6, 'T', green, panel);
}

// Every line of the panel ends inside the picture: the glyphs use rows 0-6
// of their cell, so a line that starts low enough to be cut shows on the
// last row. With a full list of controls the Purist note moves up to end
// there.
TEST(HelpPanel, NoTextRunsPastThePicturesBottom) {
    const std::array<std::string, 14> full = {"UP", "W", "DOWN", "S", "LEFT", "A", "RIGHT",
                                              "D", "5", "6", "1", "ENTER", "2", "3"};
    const struct {
        const char* name;
        uint8_t purist;
        int32_t pad_kind;
        int32_t hints;
        bool full_list;
        int note_y;  // where "TEST MODE" starts, or 0 for none
    } cases[] = {
        {"keys, full list", 0, 0, 0, true, 0},
        {"keys, no list", 0, 0, 0, false, 0},
        {"pad hints, xbox", 0, 1, 2, true, 0},
        {"pad hints, ps5", 0, 3, 2, true, 0},
        {"pad hints, other pad", 0, 4, 2, true, 0},
        {"keyboard hints with a pad", 0, 2, 1, true, 0},
        {"purist, full list", 1, 0, 0, true, 288 - 30},
        {"purist with a pad", 1, 3, 2, true, 288 - 30},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto c = new_canvas();
        UiView v;
        v.purist = k.purist;
        v.pad_kind = k.pad_kind;
        v.hints = k.hints;
        v.device = 3;
        v.pad_buttons_rest = {8, 4, 5, 6, 7};
        v.pad_buttons_first = {4, 6, 7};
        if (k.full_list) v.key_labels = full;
        menu::draw_help_panel(font(), *c, v);
        for (int x = canvas_game_width; x < canvas_width; ++x)
            ASSERT_EQ(at(*c, x, canvas_height - 1), panel) << "x " << x;
        if (k.note_y == 0) continue;
        test::expect_text(*c, 230, k.note_y, "TEST MODE", green, panel);
        test::expect_text(*c, 230, k.note_y + 11, "GREY KEYS", grey, panel);
        test::expect_text(*c, 230, k.note_y + 22, "ARE OFF", grey, panel);
    }
}

TEST(HelpPanel, CapsThatWouldReachTheEdgeAreLeftOut) {
    auto c = new_canvas();
    UiView v;
    v.key_labels[8] = "RSHIFT";   // 54 wide: 286..339
    v.key_labels[9] = "RCTRL";    // 46 wide from 342: would reach 387
    menu::draw_help_panel(font(), *c, v);
    EXPECT_EQ(at(*c, 286, 180), 0x7A7A92);
    EXPECT_EQ(at(*c, 342, 180), panel);
}

}  // namespace
}  // namespace vorblix
