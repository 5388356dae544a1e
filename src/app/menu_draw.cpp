// The menu pages and the help panel on the canvas.
#include "app/menu_draw.h"

#include <algorithm>
#include <bit>

#include "controls/bindings.h"
#include "controls/key_cap.h"
#include "controls/pad_symbols.h"

namespace vorblix::menu {
namespace {

constexpr uint32_t white = 0xFFFFFF, yellow = 0xFFFF00, cyan = 0x00FFFF, green = 0x00FF00,
                   dark_green = 0x00C000, light_green = 0x80FF80, orange = 0xFF8040, grey_dd = 0xDDDDDD,
                   grey_90 = 0x909090, grey_80 = 0x808080, grey_60 = 0x606060, box_blue = 0x000028,
                   selection = 0x303090, panel_background = 0x101018, teal = 0x00C0C0;

// The help panel draws these rows top to bottom in this order. The last field is an index into
// v.pad_buttons_rest; rows with -1 are left out, without a gap, when pad hints are shown.
constexpr HelpRow rows_of_help[help_row_count] = {
    {"ESC", "MENU", 0, 0},      {"F1", "PAUSE", 0, 1},       {"F2", "SAVE", 1, 2},
    {"F4", "LOAD", 1, 3},       {"BKSP", "REWIND", 1, 4},    {"F5", "SCANLINES", 1, -1},
    {"F6", "PACING", 1, -1},    {"F7", "FRAME", 0, -1},      {"F8", "SCALING", 1, -1},
    {"F9", "KEYS", 0, -1},      {"F10", "PAD", 0, -1},       {"F11", "FULLSCRN", 0, -1},
    {"F12", "RESET KEYS", 0, -1},
};

// Indexed by k 0..6 against the pairs in v.key_labels, and from key_coin in pad mode, so key_coin
// + 2 has to stay below 7 for the last three names to line up.
constexpr const char* key_command_names[7] = {"UP", "DOWN", "LEFT", "RIGHT", "COIN", "START1", "START2"};

void text(const GraphicsTable& font, Canvas& c, int x, int y, const std::string& s, uint32_t colour) {
    overlay::draw_text(font, c, x, y, s.c_str(), colour);
}

// Outside Purist mode nothing counts as locked, whatever the id.
bool locked_here(const UiView& v, int32_t id) { return v.purist && locked_by_purist(uint32_t(id)); }

// Pad buttons are shown instead of keys outside Purist mode when a pad is
// known and the hints setting asks for the pad, or is automatic and the pad
// was used last.
bool pad_hints(const UiView& v) {
    // hints 1 (KEYBOARD) always yields false. Purist mode or an unknown pad kind (0) also always
    // yields false.
    return !v.purist && v.pad_kind != 0 && (v.hints == 2 || (v.hints == 0 && v.device == 3));
}

// The pad's kind name ("XBOX" four columns, the others three) ending at the
// same column, in green.
void pad_name(const GraphicsTable& font, Canvas& c, const UiView& v, int xbox_x, int y) {
    const std::string name = pads::kind_name(v.pad_kind);
    // Columns are 8 px wide, so with xbox_x 176 a four-letter name spans 176..207 and a
    // three-letter one 184..207. An empty name draws nothing.
    if (!name.empty()) text(font, c, name.size() == 4 ? xbox_x : xbox_x + 8, y, name, green);
}

// The message line of a page of rows: the menu's message, else what the
// player should know about the options and the game, else how to leave.
void message_line(const MenuState& s, const GraphicsTable& font, Canvas& c, const UiView& v, int y,
                  int32_t selected_id) {
    // The checks run in priority order and the first that applies is the only line drawn.
    if (!s.message.empty()) return text(font, c, 16, y, s.message, cyan);
    if (s.page == page_game_options && v.dip_differs) return text(font, c, 16, y, "APPLIES NEXT GAME", orange);
    // The cut to 24 columns keeps the line inside the box. After the 9 characters of "ASSISTED ",
    // at most 15 characters of the banner remain.
    if (!v.banner.empty()) return text(font, c, 16, y, ("ASSISTED " + v.banner).substr(0, 24), orange);
    if (v.achievements_blocked) return text(font, c, 16, y, "NO ACHIEVEMENTS: OPTIONS", orange);
    if (s.page == page_display && selected_id == cmd_frame_rate)
        return text(font, c, 16, y, "GAME SPEED NEVER CHANGES", cyan);
    text(font, c, 16, y, s.page == page_main ? "ESC RESUMES" : "ESC GOES BACK", grey_90);
}

void draw_rows_page(const MenuState& s, const GraphicsTable& font, Canvas& c, const UiView& v) {
    int n = 0;
    const MenuItem* items = page_items(s.page, n);
    const int rh = row_height(n);
    // The box grows with the row count. For example, the display page has 15 rows, row_height
    // gives 13, and the box is 15 * 13 + 66 = 261 px tall, from y 20 to 281.
    overlay::fill_rect(c, 8, 20, 208, n * rh + 66, box_blue);
    overlay::draw_rect(c, 8, 20, 208, n * rh + 66, yellow);
    text(font, c, 16, 28, page_title(s.page), white);
    if (v.pad_kind != 0) pads::draw_pad_icon(c, 192, 27, v.pad_kind);
    if (v.purist) text(font, c, 140, 28, "TEST", green);

    const std::vector<std::string> lines = page_lines(s, v);
    // Clamped so an out-of-range page still indexes s.row in bounds; page_items falls back to the
    // main page in the same case.
    const int page = s.page >= 0 && s.page < menu_page_count ? s.page : page_main;
    const int selected = s.row[page];
    for (int i = 0; i < n; ++i) {
        const int y = 46 + i * rh;
        // The bar spans x 12..211, the same range hit_test accepts for clicks.
        if (i == selected) overlay::fill_rect(c, 12, y, 200, 11, selection);
        // A locked row stays grey even when selected; only the bar behind it shows the selection.
        const uint32_t colour = locked_here(v, items[i].id) ? grey_80 : i == selected ? yellow : white;
        text(font, c, 16, y + 2, lines[i], colour);
    }
    const int32_t selected_id = selected >= 0 && selected < n ? items[selected].id : 0;
    // The message sits just below the last row. With 15 rows of 13 px that is y 257, and the hints
    // follow at 267.
    message_line(s, font, c, v, n * rh + 62, selected_id);

    const int hint_y = n * rh + 72;
    if (pad_hints(v)) {
        const int dpad_w = controls::draw_key_cap(font, c, 16, hint_y, "DPAD");
        // Each drawn cap or button returns its width, and the next item starts after it plus a
        // small gap (4 px after DPAD, 3 after a button).
        int x = dpad_w + 20;
        x += controls::draw_pad_button(font, c, x, hint_y + 1, v.pad_kind, 0, 40) + 3;
        text(font, c, x, hint_y + 1, "OK", grey_90);
        x += 22;
        x += controls::draw_pad_button(font, c, x, hint_y + 1, v.pad_kind, 1, 40) + 3;
        text(font, c, x, hint_y + 1, "BACK", grey_90);
    } else {
        int x = 16;
        for (const char* key : {"UP", "DOWN", "ENTER", "ESC"}) x += controls::draw_key_cap(font, c, x, hint_y, key) + 2;
    }
    pad_name(font, c, v, 176, hint_y + 1);
}

void draw_achievements_page(const MenuState& s, const GraphicsTable& font, Canvas& c, const UiView& v) {
    int n = 0;
    const MenuItem* items = achievement_items(n);
    const int sel = s.row[page_achievements];
    overlay::fill_rect(c, 8, 4, 208, 262, box_blue);
    overlay::draw_rect(c, 8, 4, 208, 262, yellow);
    text(font, c, 16, 12, "ACHIEVEMENTS", white);
    if (v.pad_kind != 0) pads::draw_pad_icon(c, 192, 11, v.pad_kind);
    // Bits at or above achievement_count are masked off so they never count. The shift is done on
    // 64 bits, so achievement_count must stay below 64.
    const int unlocked = std::popcount(v.achievement_bits & ((uint64_t{1} << achievement_count) - 1));
    text(font, c, 16, 26, std::to_string(unlocked) + " OF 22 UNLOCKED", cyan);

    // Ten rows are visible, with the selection kept as the sixth when possible. sel - 5 is used
    // unless it reaches 14, then 13. For example, sel 8 shows rows 3..12, sel 2 starts at 0 after
    // the max, and sel 20 starts at 13.
    const int f0 = sel - 5 < 14 ? sel - 5 : 13;
    const int f = std::max(0, f0);
    for (int k = 0; k < 10 && f + k < n; ++k) {
        const int r = f + k;
        const int y = 38 + 14 * k;
        if (r == sel) overlay::fill_rect(c, 12, y, 200, 11, selection);
        // The row at index achievement_count is the BACK item appended after the achievements.
        if (r == achievement_count) {
            text(font, c, 16, y + 2, "BACK", r == sel ? yellow : white);
            continue;
        }
        const bool done = (v.achievement_bits >> r) & 1;
        const std::string state = done ? "DONE" : "LOCKED";
        std::string line = items[r].label;
        while (line.size() + state.size() <= 23) line += ' ';
        const uint32_t colour = done ? (r == sel ? light_green : dark_green) : (r == sel ? yellow : grey_90);
        text(font, c, 16, y + 2, line + state, colour);
    }
    // The up arrow appears only when rows above the window are hidden.
    if (f0 > 0) text(font, c, 200, 26, "^", grey_90);
    // The down arrow appears only when rows below the ten visible ones remain.
    if (f + 10 < n) text(font, c, 200, 166, "v", grey_90);

    // The BACK row has no description or progress.
    if (sel >= 0 && sel < achievement_count) {
        const std::vector<std::string> lines = wrap_description(achievement_description(sel));
        for (size_t i = 0; i < lines.size(); ++i) text(font, c, 16, 184 + 10 * int(i), lines[i], white);
        const bool done = (v.achievement_bits >> sel) & 1;
        const int32_t target = v.goal[sel];
        // A target of 0 or less means no progress bar, which also keeps the division below from
        // dividing by zero.
        if (!done && target > 0) {
            const int32_t current = std::clamp(v.progress[sel], 0, target);
            text(font, c, 16, 214, "PROGRESS " + std::to_string(current) + " OF " + std::to_string(target), cyan);
            overlay::fill_rect(c, 144, 214, 64, 8, selection);
            // The inner bar is 62 px wide at full progress. For example, 5 of 20 fills 5 * 62 / 20
            // = 15 px.
            overlay::fill_rect(c, 145, 215, current * 62 / target, 6, teal);
        }
    }
    text(font, c, 16, 224, "PLAYER 1, STANDARD", orange);
    text(font, c, 16, 234, "GAME OPTIONS, NO REWIND", orange);
    // A pending menu message replaces the ESC hint.
    text(font, c, 16, 248, s.message.empty() ? "ESC GOES BACK" : s.message, grey_90);
}

}  // namespace

const HelpRow* help_rows() { return rows_of_help; }

const char* page_title(int32_t page) {
    static const char* const titles[menu_page_count] = {"PAUSED",     "GAME OPTIONS", "CONTROLS",
                                                        "DISPLAY",    "SAVE STATE",   "LOAD STATE",
                                                        "",           "ACHIEVEMENTS", "CHEATS"};
    // Out-of-range pages get "PAUSED", matching page_items falling back to the main page.
    return page >= 0 && page < menu_page_count ? titles[page] : titles[0];
}

std::vector<std::string> page_lines(const MenuState& s, const UiView& v) {
    int n = 0;
    const MenuItem* items = page_items(s.page, n);
    std::vector<std::string> lines;
    lines.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        std::string line = items[i].label;
        std::string value = value_text(items[i].id, v);
        // Slot rows show the stored slot label, or "N EMPTY" numbered from 1, instead of a label
        // and value. The i < 8 check keeps the index inside the eight slot labels.
        if ((items[i].id == cmd_save_slot || items[i].id == cmd_load_slot) && i < 8) {
            line = v.slot_labels[size_t(i)].empty() ? std::to_string(i + 1) + " EMPTY" : v.slot_labels[size_t(i)];
            value.clear();
        }
        // This comes after the slot handling, so a locked slot row also shows LOCKED at the right.
        if (locked_here(v, items[i].id)) value = "LOCKED";
        if (!value.empty()) {
            while (line.size() + value.size() <= 23) line += ' ';
            line += value;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<std::string> wrap_description(const std::string& description) {
    std::vector<std::string> lines;
    std::string rest = description;
    while (lines.size() < 3 && !rest.empty()) {
        // A remainder of 24 characters or fewer becomes the last line as it is.
        if (rest.size() <= 24) {
            lines.push_back(rest);
            break;
        }
        // Searches positions 0..24 inclusive, so a space at index 24 still yields a full
        // 24-character line before it.
        const size_t space = rest.find_last_of(' ', 24);
        if (space == std::string::npos) {
            // A word longer than 24 characters with no space is cut hard at 24.
            lines.push_back(rest.substr(0, 24));
            rest.erase(0, 24);
        } else {
            lines.push_back(rest.substr(0, space));
            // Skips the whole run of spaces after the break; when only spaces remain, the rest is
            // cleared and the loop ends. Text beyond the third line is dropped.
            const size_t next = rest.find_first_not_of(' ', space);
            rest.erase(0, next == std::string::npos ? rest.size() : next);
        }
    }
    return lines;
}

void draw_menu(const MenuState& s, const GraphicsTable& font, Canvas& c, const UiView& v) {
    // The game picture is dimmed first so the page is drawn over it. Every page other than
    // achievements, including page 6, goes through the rows layout.
    overlay::halve_game_area(c);
    if (s.page == page_achievements)
        draw_achievements_page(s, font, c, v);
    else
        draw_rows_page(s, font, c, v);
}

void draw_help_panel(const GraphicsTable& font, Canvas& c, const UiView& v) {
    // Covers everything right of the game area over the full height, so the panel is redrawn from
    // scratch on each call.
    overlay::fill_rect(c, canvas_game_width, 0, canvas_width - canvas_game_width, canvas_height, panel_background);
    text(font, c, 230, 8, "KEYS", white);
    // PIN is green while the panel is pinned, grey otherwise.
    text(font, c, 266, 8, "PIN", v.help_panel ? green : grey_60);
    if (v.pad_kind != 0) {
        pad_name(font, c, v, 314, 7);
        const std::string name = pads::kind_name(v.pad_kind);
        // The icon goes 20 px left of where pad_name starts the name (294 for four letters, 302
        // for three), or at 326 when the kind has no name.
        pads::draw_pad_icon(c, name.empty() ? 326 : name.size() == 4 ? 294 : 302, 7, v.pad_kind);
    }
    const bool hints = pad_hints(v);
    int y = 20;
    for (const HelpRow& row : rows_of_help) {
        const uint32_t action_colour = row.grey && v.purist ? grey_60 : grey_dd;
        if (!hints) {
            const int w = controls::draw_key_cap(font, c, 230, y - 1, row.key);
            text(font, c, 234 + w, y, row.action, action_colour);
        } else if (row.pad < 0) {
            // In pad mode, rows without a pad command are skipped before y advances, so no empty
            // line is left.
            continue;
        } else if (const int32_t button = v.pad_buttons_rest[size_t(row.pad)]; button < 0) {
            text(font, c, 230, y, "-", grey_80);
            text(font, c, 242, y, row.action, action_colour);
        } else {
            const int w = controls::draw_pad_button(font, c, 230, y, v.pad_kind, button, 60);
            text(font, c, 234 + w, y, row.action, action_colour);
        }
        y += 11;
    }
    // line_y tracks the next free line below the controls list, for the Purist note.
    int line_y = y;
    if (hints) {
        text(font, c, 230, y, "MORE: MENU", grey_80);
        text(font, c, 230, y + 17, "YOUR CONTROLS", white);
        text(font, c, 230, y + 29, "MOVE", yellow);
        text(font, c, 286, y + 29, "DPAD", yellow);
        for (int k = 0; k < 3; ++k) {
            const int row_y = y + 40 + 11 * k;
            text(font, c, 230, row_y, key_command_names[key_coin + k], yellow);
            controls::draw_pad_button(font, c, 286, row_y, v.pad_kind, v.pad_buttons_first[size_t(k)], 64);
        }
        // The header at y + 17, MOVE at y + 29 and three rows from y + 40, 11 px apart, end at y +
        // 73.
        line_y = y + 73;
    } else {
        text(font, c, 230, y + 6, "YOUR CONTROLS", white);
        line_y = y + 18;
        for (int k = 0; k < 7; ++k) {
            // Each command owns two consecutive key labels, 2k and 2k + 1.
            const std::string& key1 = v.key_labels[size_t(2 * k)];
            const std::string& key2 = v.key_labels[size_t(2 * k + 1)];
            // A command with no key labels falls back to its key_lines text. A command with
            // neither is skipped without using a line.
            if (!key1.empty() || !key2.empty()) {
                text(font, c, 230, line_y, key_command_names[k], yellow);
                int x = 286;
                for (const std::string* label : {&key1, &key2}) {
                    if (label->empty()) continue;
                    const int w = overlay::key_cap_width(*label);
                    // continue lets the second key still be tried after the first is skipped.
                    if (x + w - 1 >= 350) continue;  // it would reach the panel's edge
                    x += controls::draw_key_cap(font, c, x, line_y - 1, *label) + 2;
                }
            } else if (!v.key_lines[size_t(k)].empty()) {
                text(font, c, 230, line_y, v.key_lines[size_t(k)], yellow);
            } else {
                continue;
            }
            line_y += 11;
        }
    }
    if (v.purist) {
        // Three lines 11 apart, 8 high: after a full list of controls the
        // note would run past the picture's bottom row, so it moves up to end
        // on the last one.
        const int note_y = std::min(line_y + 6, canvas_height - (22 + 8));
        text(font, c, 230, note_y, "TEST MODE", green);
        text(font, c, 230, note_y + 11, "GREY KEYS", grey_80);
        text(font, c, 230, note_y + 22, "ARE OFF", grey_80);
    }
}

}  // namespace vorblix::menu
