// The menu's pages, navigation, hit-testing and value texts.
#include "app/menu_model.h"

#include <iterator>

namespace vorblix::menu {
namespace {

// Target of a row that opens no page.
constexpr int32_t none = -1;
// Target of a row that does nothing when activated or stepped (the achievement rows).
constexpr int32_t inert = -2;

// Ids 3, 4, 13, 14, 15, 16, 18, 24, 26-38: refused while the Purist flag is set.
constexpr uint64_t purist_lock_mask = 0x7FFD05E018;
// Ids 5-8, 13-20, 24-34, 37, 38: rows whose value left and right step.
constexpr uint64_t value_item_mask = 0x67FF1FE1E0;
// bit_of reads only ids 0..38, so both masks must keep every bit above 38 clear.
static_assert(purist_lock_mask >> 39 == 0 && value_item_mask >> 39 == 0);

// >>page tables (label, id, target)

constexpr MenuItem main_page[] = {
    {"RESUME", cmd_resume, none},
    {"SAVE STATE F2", cmd_save_state, page_save_state},
    {"LOAD STATE F4", cmd_load_state, page_load_state},
    {"GAME OPTIONS", cmd_none, page_game_options},
    {"CONTROLS", cmd_none, page_controls},
    {"DISPLAY", cmd_none, page_display},
    {"ACHIEVEMENTS", cmd_none, page_achievements},
    {"CHEATS", cmd_none, page_cheats},
    {"RESTART GAME", cmd_restart, none},
    {"QUIT GAME", cmd_quit, none},
};

constexpr MenuItem game_options_page[] = {
    {"LIVES", cmd_lives, none},
    {"BONUS LIFE", cmd_bonus_life, none},
    {"DIFFICULTY", cmd_difficulty, none},
    {"GHOST NAMES", cmd_ghost_names, none},
    {"APPLY - RESTART", cmd_restart, none},
    {"RULES", cmd_rules, none},
    {"WRITE RULES FILE", cmd_write_rules_file, none},
    {"RESET TO DEFAULTS", cmd_game_options_reset, none},
    {"BACK", cmd_none, none},
};

constexpr MenuItem controls_page[] = {
    {"BINDINGS", cmd_bindings, none},
    {"CHANGE KEYS F9", cmd_change_keys, none},
    {"CHANGE PAD F10", cmd_change_pad, none},
    {"RESET KEYS F12", cmd_reset_keys, none},
    {"ONE BUTTON START", cmd_one_button_start, none},
    {"VIBRATION", cmd_vibration, none},
    {"PAD SYMBOLS", cmd_pad_symbols, none},
    {"FOCUS LOSS PAUSE", cmd_focus_pause, none},
    {"HINTS", cmd_hints, none},
    {"LIGHTBAR", cmd_light_bar, none},
    {"BACK", cmd_none, none},
};

constexpr MenuItem display_page[] = {
    {"FRAME RATE", cmd_frame_rate, none},
    {"SCANLINES F5", cmd_scanlines, none},
    {"SMOOTH PACING F6", cmd_smooth_pacing, none},
    {"WINDOW FRAME F7", cmd_window_frame, none},
    {"SCALING F8", cmd_scaling, none},
    {"FULL SCREEN F11", cmd_full_screen, none},
    {"HELP PANEL", cmd_help_panel, none},
    {"RUN SUMMARY", cmd_run_summary, none},
    {"CRT LOOK", cmd_crt_look, none},
    {"CRT MASK", cmd_crt_mask, none},
    {"GLOW", cmd_glow, none},
    {"CURVE", cmd_curve, none},
    {"SURROUND", cmd_surround, none},
    {"RESET TO DEFAULTS", cmd_display_reset, none},
    {"BACK", cmd_none, none},
};

// The slot labels are empty because page_lines replaces them with the slot labels from the view.
constexpr MenuItem save_state_page[] = {
    {"", cmd_save_slot, none}, {"", cmd_save_slot, none}, {"", cmd_save_slot, none},
    {"", cmd_save_slot, none}, {"", cmd_save_slot, none}, {"", cmd_save_slot, none},
    {"", cmd_save_slot, none}, {"", cmd_save_slot, none}, {"BACK", cmd_none, none},
};

constexpr MenuItem load_state_page[] = {
    {"", cmd_load_slot, none}, {"", cmd_load_slot, none}, {"", cmd_load_slot, none},
    {"", cmd_load_slot, none}, {"", cmd_load_slot, none}, {"", cmd_load_slot, none},
    {"", cmd_load_slot, none}, {"", cmd_load_slot, none}, {"BACK", cmd_none, none},
};

constexpr MenuItem cheats_page[] = {
    {"INVINCIBLE", cmd_invincible, none},
    {"BACK", cmd_none, none},
};

// One row per achievement plus a final BACK row; table, when set, gives their titles and
// descriptions.
struct AchievementRows {
    MenuItem items[achievement_count + 1];
    const AchievementText* table = nullptr;
};

AchievementRows& achievement_rows() {
    // Built once on first use, with empty labels and inert rows until set_achievement_table fills
    // the titles.
    static AchievementRows rows = [] {
        AchievementRows r;
        for (int i = 0; i < achievement_count; ++i) r.items[i] = {"", cmd_none, inert};
        r.items[achievement_count] = {"BACK", cmd_none, none};
        return r;
    }();
    return rows;
}

// Ids above 38 read as not set in either mask.
bool bit_of(uint64_t mask, uint32_t id) { return id <= 38 && ((mask >> id) & 1) != 0; }

const char* on_off(bool on) { return on ? "ON" : "OFF"; }

// Any value other than 0 and 1 reads as STRONG.
const char* three_step(int32_t v) { return v == 0 ? "OFF" : v == 1 ? "LIGHT" : "STRONG"; }

}  // namespace

Action make_action(int32_t command, int32_t argument) {
    // Command in the low 32 bits, argument in the high 32. A negative argument survives the round
    // trip: make_action(c, -1) stores all ones above, and action_argument gives -1 back. The empty
    // action 0 is command 0 with argument 0.
    return uint64_t(uint32_t(command)) | (uint64_t(uint32_t(argument)) << 32);
}
int32_t action_command(Action a) { return int32_t(uint32_t(a)); }
int32_t action_argument(Action a) { return int32_t(uint32_t(a >> 32)); }

const MenuItem* page_items(int32_t page, int& count) {
    switch (page) {
        case page_game_options: count = int(std::size(game_options_page)); return game_options_page;
        case page_controls: count = int(std::size(controls_page)); return controls_page;
        case page_display: count = int(std::size(display_page)); return display_page;
        case page_save_state: count = int(std::size(save_state_page)); return save_state_page;
        case page_load_state: count = int(std::size(load_state_page)); return load_state_page;
        case page_achievements: return achievement_items(count);
        case page_cheats: count = int(std::size(cheats_page)); return cheats_page;
        // Page 6, page_main and any out-of-range page all get the main page.
        default: count = int(std::size(main_page)); return main_page;
    }
}

const MenuItem* achievement_items(int& count) {
    count = achievement_count + 1;
    return achievement_rows().items;
}

// A null table clears every title. Only pointers are kept, so a table of achievement_count entries
// has to stay alive while it is set.
void set_achievement_table(const AchievementText* table) {
    AchievementRows& rows = achievement_rows();
    rows.table = table;
    for (int i = 0; i < achievement_count; ++i) rows.items[i].label = table ? table[i].title : "";
}

const char* achievement_description(int i) {
    const AchievementRows& rows = achievement_rows();
    // Gives an empty string when no table is set or i is out of range.
    if (!rows.table || i < 0 || i >= achievement_count) return "";
    return rows.table[i].description;
}

bool locked_by_purist(uint32_t id) { return bit_of(purist_lock_mask, id); }
bool is_value_item(uint32_t id) { return bit_of(value_item_mask, id); }

Action navigate(MenuState& s, int32_t key, const uint8_t& purist) {
    int n = 0;
    const MenuItem* rows = page_items(s.page, n);
    const int page = s.page >= 0 && s.page < menu_page_count ? s.page : page_main;
    int32_t& r = s.row[page];
    // Any stale row index is reset to 0 before the row is used.
    if (r < 0 || r >= n) r = 0;  // a row left over from a longer table
    switch (key) {
        // Wraps around. Up from row 0 goes to n - 1, and down from the last row goes to 0.
        case key_menu_up: r = (r - 1 + n) % n; return 0;
        case key_menu_down: r = (r + 1) % n; return 0;
        case key_back:
            // Back from any other page returns straight to the main page, keeping the main page's
            // selected row.
            if (page == page_main) return make_action(cmd_resume, 1);
            s.page = page_main;
            return 0;
        case key_menu_left:
        case key_menu_right:
        case key_activate: break;
        default: return 0;
    }
    const MenuItem& item = rows[r];
    const bool left = key == key_menu_left;
    const bool locked = purist && locked_by_purist(uint32_t(item.id));
    // A page row opens its page on right or activate, always selecting its first row; left does
    // nothing.
    if (item.target >= 0) {
        if (left) return 0;
        if (locked) return make_action(cmd_locked_notice, 1);
        s.page = item.target;
        s.row[item.target] = 0;
        return 0;
    }
    if (item.id == cmd_save_slot || item.id == cmd_load_slot) {
        if (left) return 0;
        if (locked) return make_action(cmd_locked_notice, 1);
        // The argument is the slot number counted from 1, so rows 0..7 give slots 1..8.
        return make_action(item.id, r + 1);
    }
    if (item.target == inert) return 0;
    // With no target and no command, the row is a BACK row and returns to the main page.
    if (item.id == cmd_none) {
        s.page = page_main;
        return 0;
    }
    if (locked) return make_action(cmd_locked_notice, 1);
    // Value rows step by -1 on left and by +1 on right or activate. Other commands fire with
    // argument 1 on right or activate and ignore left.
    if (is_value_item(uint32_t(item.id))) return make_action(item.id, left ? -1 : 1);
    return left ? 0 : make_action(item.id, 1);
}

// More than 16 rows get 11 px, 15 or 16 rows get 13 px, and fewer get 14 px. For example, the
// 15-row display page uses 13 px.
int row_height(int rows) { return rows > 16 ? 11 : rows >= 15 ? 13 : 14; }

int hit_test(const MenuState& s, int x, int y, uint8_t* right_half) {
    if (s.page == 6 || s.page == page_achievements) return -1;
    int n = 0;
    page_items(s.page, n);
    // The same x range, 12..211, as the selection bar drawn by the rows page.
    if (x < 12 || x > 211) return -1;
    const int h = row_height(n);
    const int d = y - 46;
    if (d < 0 || d >= n * h) return -1;
    // The right half starts at x 112, the middle of the 200 px bar.
    if (right_half) *right_half = x >= 112;
    // For example, on the 11-row controls page (14 px), y 75 gives d 29 and row 2.
    return d / h;
}

bool hover(MenuState& s, int x, int y) {
    const int row = hit_test(s, x, y, nullptr);
    if (row < 0) return false;
    int32_t& selected = s.row[s.page];
    // Returns true only when the selection actually changes, so the caller redraws only then.
    if (row == selected) return false;
    selected = row;
    return true;
}

Action click(MenuState& s, int x, int y, const uint8_t& purist) {
    uint8_t right = 0;
    const int row = hit_test(s, x, y, &right);
    if (row < 0) return 0;
    s.row[s.page] = row;
    int n = 0;
    const MenuItem& item = page_items(s.page, n)[row];
    // On value rows, a click on the left half steps down and on the right half steps up; any other
    // row is activated.
    if (is_value_item(uint32_t(item.id)) && item.target < 0)
        return navigate(s, right ? key_menu_right : key_menu_left, purist);
    return navigate(s, key_activate, purist);
}

const std::array<CrtLook, 4>& crt_looks() {
    static const std::array<CrtLook, 4> looks = {{
        {"OFF", 0, 0, 0, 0},
        {"SUBTLE", 1, 1, 0, 0},
        {"ARCADE MONITOR", 1, 1, 0, 1},
        {"OLD TV", 2, 2, 2, 0},
    }};
    return looks;
}

int crt_look_index(int32_t mask, int32_t glow, int32_t curve, bool scanlines) {
    const auto& looks = crt_looks();
    // The first preset matching all four settings exactly wins; -1 means no preset, shown as
    // CUSTOM.
    for (int i = 0; i < int(looks.size()); ++i)
        if (looks[i].mask == mask && looks[i].glow == glow && looks[i].curve == curve &&
            bool(looks[i].scanlines) == scanlines)
            return i;
    return -1;
}

std::string value_text(int32_t id, const UiView& v) {
    // In Purist mode many rows show the value Purist forces instead of the stored setting.
    const bool p = v.purist != 0;
    switch (id) {
        case cmd_resume: return v.pad_labels[0];
        case cmd_save_state: return v.pad_labels[2];
        case cmd_load_state: return v.pad_labels[3];
        case cmd_lives: {
            static const char* const lives[] = {"1", "2", "3", "5"};
            // Masking with 3 keeps any stored value inside the four choices.
            return lives[v.lives & 3];
        }
        case cmd_bonus_life: {
            static const char* const bonus[] = {"10000", "15000", "20000", "NONE"};
            return bonus[v.bonus & 3];
        }
        case cmd_difficulty: return v.difficulty ? "NORMAL" : "HARD";
        case cmd_ghost_names: return v.ghost_names ? "NORMAL" : "ALTERNATE";
        case cmd_one_button_start: return on_off(v.one_button_start && !p);
        case cmd_frame_rate: {
            // Values outside 0..6 show 60, as in Purist mode.
            if (p || v.frame_rate < 0 || v.frame_rate > 6) return "60";
            static const char* const rates[] = {"30", "60", "75", "100", "120", "144", "UNLOCKED"};
            return rates[v.frame_rate];
        }
        case cmd_scanlines: return on_off(v.scanlines && !p);
        case cmd_smooth_pacing: return v.smooth && !p ? "SMOOTH" : "EXACT";
        case cmd_window_frame: return on_off(v.window_frame);
        case cmd_scaling: return v.fill && !p ? "FILL" : "WHOLE";
        case cmd_full_screen: return on_off(v.full_screen);
        case cmd_help_panel: return on_off(v.help_panel);
        case cmd_vibration: return p || v.vibration == 0 ? "OFF" : v.vibration == 1 ? "LIGHT" : "FULL";
        case cmd_pad_symbols:
            return v.pad_symbols == 1 ? "XBOX" : v.pad_symbols == 2 ? "PS4" : v.pad_symbols == 3 ? "PS5" : "AUTO";
        case cmd_focus_pause: return on_off(v.focus_pause && !p);
        case cmd_hints: return v.hints == 1 ? "KEYBOARD" : v.hints == 2 ? "PAD" : "AUTO";
        case cmd_light_bar: return on_off(v.light_bar && !p);
        case cmd_run_summary: return on_off(v.run_summary && !p);
        case cmd_crt_mask: return p ? "OFF" : three_step(v.crt_mask);
        case cmd_glow: return p ? "OFF" : three_step(v.glow);
        case cmd_curve: return p ? "OFF" : three_step(v.curve);
        case cmd_crt_look: {
            if (p) return "OFF";
            const int i = crt_look_index(v.crt_mask, v.glow, v.curve, v.scanlines != 0);
            return i < 0 ? "CUSTOM" : crt_looks()[i].name;
        }
        case cmd_surround: return p || v.surround == 0 ? "BLACK" : v.surround == 2 ? "AMBIENT" : "CABINET";
        // Outside Purist mode, a modded rules file shows FILE ahead of READABLE.
        case cmd_rules: return p ? "ORIGINAL" : v.rules_modded ? "FILE" : v.readable ? "READABLE" : "ORIGINAL";
        case cmd_invincible: return on_off(v.invincible && !p);
        default: return "";
    }
}

}  // namespace vorblix::menu
