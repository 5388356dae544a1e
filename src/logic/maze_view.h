#pragma once
// What the rule steps work on: the copy of work RAM (0x4C00-0x4FEF) and a
// view of the maze's tile codes and colours.
#include <cstdint>

#include "machine/ram_map.h"

namespace vorblix {

// The maze as the rule steps see it: video RAM (tile codes, 0x4000-0x43FF)
// and colour RAM (0x4400-0x47FF), or no colour RAM. Borrowed for one call.
struct MazeView {
    uint8_t* video = nullptr;   // 1,024 bytes
    uint8_t* colour = nullptr;  // 1,024 bytes, or null
};

namespace logic {

// >>work-RAM copy

inline constexpr uint32_t ram_size = 1008;  // 0x4C00-0x4FEF

// Whether a game address lies inside the copy.
constexpr bool in_copy(uint32_t address) { return address >= ram::work_first && address < ram::work_first + ram_size; }

// The copy's byte at a fixed game address (one the steps name, always inside).
inline uint8_t& ram_at(uint8_t* ram, uint16_t address) { return ram[address - ram::work_first]; }
inline uint8_t ram_at(const uint8_t* ram, uint16_t address) { return ram[address - ram::work_first]; }

// A 16-bit little-endian word of the copy at a fixed address.
inline uint16_t ram_word(const uint8_t* ram, uint16_t address) {
    return static_cast<uint16_t>(ram_at(ram, address) | ram_at(ram, static_cast<uint16_t>(address + 1)) << 8);
}
inline void set_ram_word(uint8_t* ram, uint16_t address, uint16_t v) {
    ram_at(ram, address) = static_cast<uint8_t>(v);
    ram_at(ram, static_cast<uint16_t>(address + 1)) = static_cast<uint8_t>(v >> 8);
}

// >>tiles

// Tile codes.
inline constexpr uint8_t tile_dot = 16, tile_energizer = 20, tile_eaten = 64;

// The tile index of a tile pair: 0..1,247; its board address is 0x4040 + v.
constexpr uint32_t tile_index(uint8_t tx, uint8_t ty) {
    return static_cast<uint32_t>(ty & 31) * 32 + static_cast<uint8_t>(tx - 32);
}

// Where the code of tile v lies in the view: video[v + 64] below 1,024, else
// colour[v - 960] when the view has colour memory; null when it has none.
inline uint8_t* tile_code_at(const MazeView& view, uint32_t v) {
    if (v + 64 < 1024) return view.video + v + 64;
    if (view.colour && v - 960 < 1024) return view.colour + (v - 960);
    return nullptr;
}

// The code of tile v (0 where the view has no memory for it).
inline uint8_t tile_code(const MazeView& view, uint32_t v) {
    const uint8_t* p = tile_code_at(view, v);
    return p ? *p : 0;
}

}  // namespace logic
}  // namespace vorblix
