#pragma once
// The one snapshot of the run that the menu, its drawing and the help panel
// read: refreshed before every menu key and command, when the menu opens and
// before the menu or the help panel is drawn. Plain data without SDL.
#include <array>
#include <cstdint>
#include <string>

namespace vorblix {

constexpr int achievement_count = 22;

struct UiView {
    uint8_t purist = 0;
    uint8_t scanlines = 0;
    uint8_t smooth = 0;  // the smooth setting, only while it can run (Purist or FRAME RATE 60)
    uint8_t window_frame = 1;
    uint8_t fill = 0;
    uint8_t full_screen = 0;
    uint8_t one_button_start = 0;
    uint8_t help_panel = 0;
    int32_t frame_rate = 1;  // index of 30, 60, 75, 100, 120, 144, unlocked
    int32_t vibration = 0;
    uint8_t focus_pause = 0;
    int32_t hints = 0;  // 0 auto, 1 keyboard, 2 pad
    uint8_t light_bar = 0;
    uint8_t run_summary = 0;
    int32_t crt_mask = 0, glow = 0, curve = 0, surround = 0;
    int32_t device = 1;  // 3 when the pad was used last
    std::array<int32_t, 3> pad_buttons_first{-1, -1, -1};  // COIN, START 1, START 2
    std::array<std::string, 14> key_labels;                 // key1, key2 of each key command
    int32_t pad_symbols = 0;
    int32_t lives = 2, bonus = 0;
    uint8_t difficulty = 1, ghost_names = 1;
    uint8_t readable = 0;
    uint8_t rules_modded = 0;
    uint8_t achievements_blocked = 0;
    std::string banner;  // the assist label, empty when the game is not assisted
    uint8_t dip_differs = 0;
    int32_t pad_kind = 0;  // 0 none, 1 XBOX, 2 PS4, 3 PS5, 4 other pad
    std::array<int32_t, 5> pad_buttons_rest{-1, -1, -1, -1, -1};  // MENU, PAUSE, SAVE, LOAD, REWIND
    std::array<std::string, 5> pad_labels;
    std::array<int32_t, achievement_count> progress{};
    std::array<int32_t, achievement_count> goal{};
    uint8_t invincible = 0;
    uint64_t achievement_bits = 0;
    std::array<std::string, 8> slot_labels;
    std::array<std::string, 7> key_lines;
};

}  // namespace vorblix
