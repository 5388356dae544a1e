// The four ghosts' choice of their next direction (0x2730, 0x276C, 0x27A9,
// 0x27F1 for ghosts 0-3) as hybrids: each ghost's target tile in closed
// form, the chooser rule step on copies of work and video RAM, and the cost,
// stack bytes and exit registers of the ROM routine (its target code, the
// call of the chooser at 0x2966 and its rest) from closed-form models.
#include <cstring>

#include "logic/maze_view.h"
#include "logic/movement.h"
#include "machine/ram_map.h"
#include "native/entries.h"
#include "native/movement.h"

namespace vorblix::native {

namespace {

using logic::ram_at;
using logic::ram_word;

// The fixed target tiles (y << 8 | x) when the ghosts scatter.
constexpr uint16_t fixed_target[4] = {0x221D, 0x391D, 0x2040, 0x3B40};

// What the target code costs before the chooser's call, the call's return
// address and the BC the chooser pushes.
struct TargetCost {
    uint32_t t = 0, m1 = 0;
    uint16_t back = 0;
    uint16_t bc = 0;
};

uint8_t distance8(uint8_t a, uint8_t b) { return static_cast<uint8_t>(a >= b ? a - b : b - a); }

}  // namespace

void ghost_target_hybrid(Machine& m, uint16_t pc, int g) {
    const auto give_up = [&] { return g == 0 ? exec_step_unbounded(m, pc) : fallback(m); };
    uint8_t ram[sizeof m.board.ram];
    uint8_t video[sizeof m.board.video];
    std::memcpy(ram, m.board.ram, sizeof ram);
    const uint8_t dir = ram_at(ram, static_cast<uint16_t>(ram::ghost_wanted_direction + g));
    const uint16_t pos = ram_word(ram, static_cast<uint16_t>(ram::ghost_next_tile + 2 * g));
    if (dir > 3 || !neighbours_in_video(pos, dir)) return give_up();
    std::memcpy(video, m.board.video, sizeof video);

    const bool scatter_off = (ram_at(ram, ram::phase_index) & 1) != 0;
    const uint8_t sub_state = ram_at(ram, ram::sub_state);
    const bool fixed = !scatter_off && sub_state == 3;
    const uint16_t hero = ram_word(ram, ram::hero_tile), hdir = ram_word(ram, ram::hero_vector), red = ram_word(ram, ram::ghost_next_tile);

    uint16_t target = 0;
    TargetCost k;
    k.bc = m.bc;
    RamCopyContext cost;
    cost.machine = &m;
    cost.sp = m.sp;
    switch (g) {
        case 0: {
            const bool first_speed_up = ram_at(ram, ram::first_speed_up) != 0;
            target = fixed && !first_speed_up ? fixed_target[0] : hero;
            k.back = 0x2765;
            if (scatter_off)
                k.t = 97, k.m1 = 9;
            else if (first_speed_up)
                k.t = 126, k.m1 = 12;
            else if (sub_state != 3)
                k.t = 153, k.m1 = 15;
            else
                k.t = 138, k.m1 = 14, k.back = 0x2751;
            break;
        }
        case 1:
            target = fixed ? fixed_target[1] : static_cast<uint16_t>(hero + 4 * hdir);
            if (scatter_off)
                k.t = 150, k.m1 = 14, k.back = 0x27A2;
            else if (fixed)
                k.t = 114, k.m1 = 11, k.back = 0x2787;
            else
                k.t = 182, k.m1 = 17, k.back = 0x27A2;
            break;
        case 2: {
            if (fixed) {
                target = fixed_target[2];
                k.t = 114, k.m1 = 11, k.back = 0x27C4;
                break;
            }
            const auto p = static_cast<uint16_t>(hero + 2 * hdir);
            const auto y = static_cast<uint8_t>(2 * (p >> 8) - (red >> 8));
            const auto x = static_cast<uint8_t>(2 * (p & 0xFF) - (red & 0xFF));
            target = static_cast<uint16_t>(y << 8 | x);
            k.back = 0x27EA;
            k.bc = red;
            if (scatter_off)
                k.t = 191, k.m1 = 23;
            else
                k.t = 223, k.m1 = 26;
            break;
        }
        default: {
            if (fixed) {
                target = fixed_target[3];
                k.t = 114, k.m1 = 11, k.back = 0x280C;
                break;
            }
            const uint32_t dx = distance8(static_cast<uint8_t>(hero), static_cast<uint8_t>(pos));
            const uint32_t dy = distance8(static_cast<uint8_t>(hero >> 8), static_cast<uint8_t>(pos >> 8));
            const bool far = ((dx * dx + dy * dy) & 0xFFFF) > 63;
            target = far ? hero : fixed_target[3];
            cost.charge(scatter_off ? 59 : 91, scatter_off ? 8 : 11);
            const uint32_t q = distance_cost(cost, 0x281E, hero, pos);
            if (far)
                cost.charge(105, 10);
            else
                cost.charge(95, 9);
            k.back = far ? 0x2834 : 0x280C;
            k.bc = static_cast<uint16_t>(q);
            break;
        }
    }
    cost.charge(k.t, k.m1);

    logic::DirectionReport reports[4];
    const uint32_t r = logic::choose_direction(ram, {video, nullptr}, pos, target, dir, reports);
    ram_at(ram, static_cast<uint16_t>(ram::ghost_wanted_direction + g)) = static_cast<uint8_t>(r);
    logic::set_ram_word(ram, static_cast<uint16_t>(ram::ghost_wanted_vector + 2 * g), static_cast<uint16_t>(r >> 16));

    cost.push(k.back);  // the call of the chooser
    const ChooserRegisters regs =
        chooser_cost(cost, static_cast<uint8_t>(pos >> 8), target, k.bc, reports, static_cast<uint8_t>(r));
    cost.charge(39, 3);
    if (cost.leave || m.frame_cycles + cost.t_states > last_frame_cycle) return give_up();
    commit_chooser(m, cost, regs, ram);
}

void at_2730(Machine& m, uint16_t pc) { ghost_target_hybrid(m, pc, 0); }
void at_276C(Machine& m, uint16_t pc) { ghost_target_hybrid(m, pc, 1); }
void at_27A9(Machine& m, uint16_t pc) { ghost_target_hybrid(m, pc, 2); }
void at_27F1(Machine& m, uint16_t pc) { ghost_target_hybrid(m, pc, 3); }

}  // namespace vorblix::native
