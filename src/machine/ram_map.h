#pragma once
// The game's map of its board: every work-RAM address, latch and port that
// this program reads or writes by name, grouped as the game groups them.
// Addresses are the Z80's; a table of several bytes is named by its first
// address and reached as name + offset (a ghost g's byte as name + g, its
// pair as name + 2 * g). A byte whose use is known only as far as one
// routine touches it still has a line here, named for that use.
#include <cstdint>

namespace vorblix::ram {

// >>memories
inline constexpr uint16_t video_first = 0x4000;   // video RAM 0x4000-0x43FF
inline constexpr uint16_t colour_first = 0x4400;  // colour RAM 0x4400-0x47FF
inline constexpr uint16_t work_first = 0x4C00;    // work RAM 0x4C00-0x4FEF
inline constexpr uint16_t work_end = 0x4FF0;      // one past work RAM
inline constexpr uint16_t work_last = 0x4FEF;
// The top of work RAM, the stack of the game's start-up code: a RAM-copy
// routine leaves these bytes as the machine has them.
inline constexpr uint16_t stack_top_bytes = 0x4FE8;

// >>sprites the game keeps
// Code and colour bytes of the game's sprites, two per sprite (ghosts 0-3
// at 0x4C02-0x4C09, the hero at 0x4C0A, the bonus item at 0x4C0C), then
// their coordinates 0x4C12-0x4C1D.
inline constexpr uint16_t sprite_codes = 0x4C02;
inline constexpr uint16_t hero_sprite_code = 0x4C0A;
inline constexpr uint16_t bonus_sprite_code = 0x4C0C;  // then its colour at 0x4C0D
inline constexpr uint16_t sprite_coordinates = 0x4C12;
// The sprite list as it goes to the registers: 0x4C20 the index base of the
// swaps, 0x4C22-0x4C2D codes and colours, 0x4C32-0x4C3D coordinates.
inline constexpr uint16_t sprite_out_base = 0x4C20;
inline constexpr uint16_t sprite_out_codes = 0x4C22;
inline constexpr uint16_t sprite_out_coordinates = 0x4C32;
inline constexpr uint16_t sprite_swap_on = 0x4DD1;     // 1: the list swaps the entry 0x4DA4 picks
inline constexpr uint16_t sprite_swap_index = 0x4DA4;

// >>task queue and timers
inline constexpr uint16_t task_queue_pointer = 0x4C80;  // 16-bit, low byte first
inline constexpr uint16_t frame_counter = 0x4C84;       // counted up by one per interrupt
inline constexpr uint16_t down_counter = 0x4C85;        // counted down by one per interrupt
inline constexpr uint16_t counter_stages = 0x4C86;      // four chained counters, to 0x4C89
inline constexpr uint16_t stages_advanced = 0x4C8A;     // 1 + the stages that advanced
inline constexpr uint16_t random_5 = 0x4C8B;            // (x * 5 + 1) each frame
inline constexpr uint16_t random_13 = 0x4C8C;           // (x * 13 + 1) each frame
inline constexpr uint16_t timed_tasks = 0x4C90;         // sixteen 3-byte slots, to 0x4CBF
inline constexpr uint16_t timed_tasks_end = 0x4CC0;
inline constexpr uint16_t task_queue = 0x4CC0;          // 32 (task, argument) pairs, to 0x4CFF

// >>ghosts (g = 0 red, 1 pink, 2 cyan, 3 orange)
inline constexpr uint16_t ghost_position = 0x4D00;        // x, y at + 2g
inline constexpr uint16_t ghost_next_tile = 0x4D0A;       // + 2g
inline constexpr uint16_t ghost_vector = 0x4D14;          // + 2g
inline constexpr uint16_t ghost_wanted_vector = 0x4D1E;   // + 2g
inline constexpr uint16_t ghost_direction = 0x4D28;       // + g
inline constexpr uint16_t ghost_wanted_direction = 0x4D2C;  // + g
inline constexpr uint16_t ghost_tile = 0x4D31;            // + 2g
inline constexpr uint16_t ghost_in_tunnel = 0x4D99;       // + g
inline constexpr uint16_t ghost_state = 0x4DA0;           // + g; 0x4DA1-0x4DA3 non-zero: out of the house
inline constexpr uint16_t ghost_frightened = 0x4DA7;      // + g, to 0x4DAA
inline constexpr uint16_t pending_ghost_state = 0x4DAB;   // a queued ghost-state code
inline constexpr uint16_t ghost_stop = 0x4DAC;            // + g, to 0x4DAF; non-zero: the step does nothing
inline constexpr uint16_t ghost_reversal = 0x4DB1;        // + g, to 0x4DB4, and 0x4DB5
inline constexpr uint16_t reversal_extra = 0x4DB5;
inline constexpr uint16_t first_speed_up = 0x4DB6;        // the red ghost's first and
inline constexpr uint16_t second_speed_up = 0x4DB7;       // second speed-up flags
inline constexpr uint16_t house_dots = 0x4DB8;            // ghosts 1, 2, 3: 0x4DB8-0x4DBA
inline constexpr uint16_t first_speed_up_dots = 0x4DBB;   // dots-left limits of the
inline constexpr uint16_t second_speed_up_dots = 0x4DBC;  // two speed-ups
inline constexpr uint16_t animation_phase = 0x4DC0;       // 0 or 1
inline constexpr uint16_t house_dot_counters = 0x4E0F;    // ghosts 1, 2, 3: 0x4E0F-0x4E11
inline constexpr uint16_t shared_counter_on = 0x4E12;     // the shared house-dot counter in use
inline constexpr uint16_t shared_house_dots = 0x4D9F;     // that counter

// >>hero
inline constexpr uint16_t hero_position = 0x4D08;   // x, y
inline constexpr uint16_t hero_next_tile = 0x4D12;  // x, y (demonstration moves)
inline constexpr uint16_t hero_vector = 0x4D1C;     // x, y
inline constexpr uint16_t hero_wanted_vector = 0x4D26;
inline constexpr uint16_t hero_direction = 0x4D30;
inline constexpr uint16_t hero_tile = 0x4D39;       // x, y
inline constexpr uint16_t hero_wanted_direction = 0x4D3C;
inline constexpr uint16_t hero_pause = 0x4D9D;      // 255: not paused
inline constexpr uint16_t hero_dots_seen = 0x4D9E;  // the dots-eaten count at its last step
inline constexpr uint16_t hero_dying = 0x4DA5;
inline constexpr uint16_t energized = 0x4DA6;
inline constexpr uint16_t tunnel_skip = 0x4DBF;

// >>the direction chooser's scratch bytes
inline constexpr uint16_t chosen_direction = 0x4D3B;
inline constexpr uint16_t reverse_direction = 0x4D3D;
inline constexpr uint16_t chooser_from = 0x4D3E;       // x, y
inline constexpr uint16_t chooser_target = 0x4D40;     // x, y
inline constexpr uint16_t chooser_candidate = 0x4D42;  // x, y
inline constexpr uint16_t best_distance = 0x4D44;      // 16-bit
inline constexpr uint16_t tested_direction = 0x4DC7;

// >>speed patterns (32 bits each)
inline constexpr uint16_t hero_pattern = 0x4D46;
inline constexpr uint16_t hero_energized_pattern = 0x4D4A;
inline constexpr uint16_t second_speed_up_pattern = 0x4D4E;
inline constexpr uint16_t first_speed_up_pattern = 0x4D52;
inline constexpr uint16_t ghost_pattern = 0x4D56;             // + 12g for ghost g's copy
inline constexpr uint16_t ghost_frightened_pattern = 0x4D5A;  // + 12g
inline constexpr uint16_t ghost_tunnel_pattern = 0x4D5E;      // + 12g
inline constexpr uint16_t ghost_pattern_copies = 0x4D62;      // ghosts 1-3: 0x4D62, 0x4D6E, 0x4D7A

// >>level
inline constexpr uint16_t phase_times = 0x4D86;        // 7 x 16-bit, to 0x4D93
inline constexpr uint16_t idle_limit = 0x4D95;         // 16-bit
inline constexpr uint16_t idle_timer = 0x4D97;         // 16-bit
inline constexpr uint16_t level_byte = 0x4DB0;         // 0-2
inline constexpr uint16_t frightened_time = 0x4DBD;    // 16-bit
inline constexpr uint16_t phase_index = 0x4DC1;        // 7: the last phase
inline constexpr uint16_t phase_timer = 0x4DC2;        // 16-bit
// Two bytes an energizer clears; what else reads them lies outside the
// routines this program translates.
inline constexpr uint16_t energizer_clears = 0x4DC8;
inline constexpr uint16_t frightened_timer = 0x4DCB;   // 16-bit, running
inline constexpr uint16_t energizer_clears_2 = 0x4DD0;
inline constexpr uint16_t level_row_pointer = 0x4E0A;  // 16-bit
inline constexpr uint16_t item_at_70 = 0x4E0C;         // the bonus item was released at 70 dots
inline constexpr uint16_t item_at_170 = 0x4E0D;        // and at 170
inline constexpr uint16_t dots_eaten = 0x4E0E;
inline constexpr uint16_t level = 0x4E13;              // 0 the first
inline constexpr uint16_t lives = 0x4E14;
inline constexpr uint16_t lives_shown = 0x4E15;
inline constexpr uint16_t dot_bitmap = 0x4E16;         // 30 bytes, to 0x4E33
inline constexpr uint16_t energizer_tiles = 0x4E34;    // 4 bytes, to 0x4E37

// >>bonus item
inline constexpr uint16_t bonus_shown = 0x4DD2;  // with 0x4DD3
inline constexpr uint16_t bonus_code = 0x4DD4;

// >>game state
inline constexpr uint16_t random_seed = 0x4DC9;  // 16-bit, low byte first
inline constexpr uint16_t main_state = 0x4E00;   // 0 start-up, 1 attract, 3 playing
inline constexpr uint16_t state_1 = 0x4E01;      // the dispatch bytes below the main state
inline constexpr uint16_t reversal_mode = 0x4E02;  // 34: reversals take effect at once
inline constexpr uint16_t attract_step = 0x4E03;
inline constexpr uint16_t sub_state = 0x4E04;
inline constexpr uint16_t scene_steps = 0x4E06;  // step counters of the scenes, 0x4E06-0x4E08
inline constexpr uint16_t current_player = 0x4E09;  // 0 or 1
inline constexpr uint16_t two_players = 0x4E70;     // 0 in a one-player game
inline constexpr uint16_t extra_life_at = 0x4E71;   // thousands as two BCD digits, 0 = never
inline constexpr uint16_t cocktail = 0x4E72;        // with the second player: its joystick is in1

// >>credits
inline constexpr uint16_t blink_counter = 0x4DCE;        // +1 per frame
inline constexpr uint16_t blink_mask = 0x4DD6;           // bit 0: whether the latches blink
inline constexpr uint16_t coin_histories = 0x4E66;       // in0 bits 7, 6, 5: 0x4E66-0x4E68
inline constexpr uint16_t pending_pulses = 0x4E69;
inline constexpr uint16_t pulse_frame = 0x4E6A;
inline constexpr uint16_t coins_per_step = 0x4E6B;
inline constexpr uint16_t coins_counted = 0x4E6C;
inline constexpr uint16_t credits_per_step = 0x4E6D;     // BCD
inline constexpr uint16_t credits = 0x4E6E;              // BCD

// >>scores: three BCD bytes, lowest two digits first
inline constexpr uint16_t score_1 = 0x4E80;  // then its extra-life flag at 0x4E83
inline constexpr uint16_t score_2 = 0x4E84;  // then its extra-life flag at 0x4E87
inline constexpr uint16_t high_score = 0x4E88;

// >>sound values
inline constexpr uint16_t sound_out = 0x4E8C;       // 16 bytes copied to the sound registers
inline constexpr uint16_t sound_request = 0x4E9C;   // effect bits
inline constexpr uint16_t voice_waveform = 0x4E9F;  // + 16k for voice k
inline constexpr uint16_t effect_bits = 0x4EAC;     // effect bits of the second voice
inline constexpr uint16_t effect_bits_3 = 0x4EBC;   // of the third
inline constexpr uint16_t voice_override = 0x4ECC;  // + 16k: not 0, the waveform comes from
inline constexpr uint16_t voice_override_waveform = 0x4ECF;  // + 16k

// >>sprite registers, latches and ports
inline constexpr uint16_t sprite_attributes = 0x4FF0;  // 16 bytes, to 0x4FFF
inline constexpr uint16_t in0 = 0x5000;                // read
inline constexpr uint16_t interrupt_enable = 0x5000;   // written
inline constexpr uint16_t latches = 0x5000;            // 0x5000-0x5007, bit 0 of the byte
inline constexpr uint16_t in1 = 0x5040;
inline constexpr uint16_t sound_registers = 0x5040;    // 0x5040-0x505F
inline constexpr uint16_t sound_frequencies = 0x5050;
inline constexpr uint16_t sprite_coordinate_registers = 0x5060;  // to 0x506F
inline constexpr uint16_t dip_switches = 0x5080;
inline constexpr uint16_t watchdog = 0x50C0;

// >>address decoding
// The board decodes address bit 14 first. Clear, the program ROM answers at
// the low 14 bits (bit 15 is not decoded). Set, the board's own cells
// 0x4000-0x5FFF answer and bits 13 and 15 are not decoded, so that the four
// addresses a ^ aliases[i] reach the same cell.
inline constexpr bool in_rom(uint16_t address) { return !(address & 0x4000); }
inline constexpr uint16_t rom_offset(uint16_t address) { return address & 0x3FFF; }
// The cell, 0x4000-0x5FFF, that an address outside the ROM reaches.
inline constexpr uint16_t board_cell(uint16_t address) { return address & 0x5FFF; }
inline constexpr uint16_t aliases[] = {0x0000, 0x2000, 0x8000, 0xA000};
// The bits above the 8 KiB blocks: the aliases of a run of addresses that
// stays in one block are runs of addresses too.
inline constexpr uint16_t alias_block_bits = 0xE000;
// True for a cell that reads back what was written to it: video and colour
// RAM, work RAM and the sprite attributes; not the empty block 0x4800-0x4BFF
// or the ports from 0x5000.
inline constexpr bool reads_back(uint16_t cell) { return cell < 0x4800 || (cell >= work_first && cell < 0x5000); }

}  // namespace vorblix::ram
