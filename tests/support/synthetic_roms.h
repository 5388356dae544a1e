#pragma once
// A ROM set made by the tests themselves: the ten files of "gulpo.zip" with
// their standard names, sizes and CRC-32s (the last four bytes of every file
// are solved for the CRC-32), so that the real loader accepts it.
//
// Program ROM (synthetic_program.asm): every byte of the standard instruction
// runs decodes (XOR A where nothing else lives); a demo sets up the mode-2
// vertical-blank interrupt, draws a maze with text, plays a tone on voice 0
// and moves sprite 0 with the joystick. After a coin and START 1 it sets the
// main state 0x4E00 to 3 and counts the dots-eaten byte 0x4E0E up on every
// frame with a joystick direction held. The never_starts variant stays in the
// attract state (0x4E00 = 1) whatever is pressed. The shows_level variant
// starts like the first and, at start-up, calls the game's level set-up
// (0x070E, a translated routine; a RET at 0x0792 where it goes on) for the
// second level and shows the hero's first speed pattern (0x4D46-0x4D49) and
// the frightened time (0x4DBD-0x4DBE) as hex digits on the bottom row, so a
// rules file's effect shows in the picture. Its start-up differs with the
// all-generic table (the filler runs at 0x070E).
//
// The playing variant's program ROM is another image altogether
// (playing_program.h): the reconstructions of the translated routines with
// the test program's own small maze game around them. Its graphics add the
// maze wall (tile 0xC0), the energizer (tile 0x14), the score digits
// (tiles 0-9, the glyphs of 0x30-0x39) and the lives icon (tiles
// 0x20-0x23), and every sprite code
// not named below is a disc, so that the actors show whatever codes the
// routines choose.
//
// Graphics: tiles 0x30-0x39 and 0x41-0x5A are the 5 x 7 font of font_glyph
// in graphics_encoder.h (pixel value 3, rows 0-6, columns 1-5), plus the
// tiles and sprites named below. Palette entries 0-15 and lookup colour sets
// 0-3 are named below; sets 4-62 hold
// {0, n % 15 + 1, (n + 5) % 15 + 1, (n + 10) % 15 + 1}. The wave PROM holds
// sine, square, triangle, sawtooth, 25 % pulse and three further shapes. The
// last four bytes of each file are the CRC-32 bytes and mean nothing: tile
// 0xFF, sprite 63, palette entries 28-31, lookup set 63, samples 28-31 of
// waveform 7 and the end of the unused second sound PROM.
#include <cstdint>
#include <string>
#include <vector>

#include "machine/ram_map.h"
#include "romset/romset.h"

namespace vorblix::test {

enum class SyntheticVariant { starts, never_starts, shows_level, playing };

namespace synthetic {
// Tiles.
constexpr uint8_t tile_dot = 0x10;      // a 2 x 2 dot of value 2 in the middle
constexpr uint8_t tile_wall = 0x11;     // every pixel value 1
constexpr uint8_t tile_stripes = 0x12;  // pixel value = column & 3 (columns 0-7 left to right)
constexpr uint8_t tile_space = 0x20;    // blank (every tile not named here is blank)
constexpr uint8_t tile_energizer = 0x14;  // a 4 x 4 dot of value 2 (playing variant)
constexpr uint8_t tile_maze_wall = 0xC0;  // every pixel value 1 (playing variant)
constexpr uint8_t tile_life = 0x20;  // 0x20-0x23: the lives icon's four quarters (playing variant)
// Sprites.
constexpr uint8_t sprite_ball = 1;     // a disc of value 1
constexpr uint8_t sprite_diamond = 2;  // a diamond of value 2
constexpr uint8_t sprite_ring = 3;     // a square frame, two pixels wide, of value 3
constexpr uint8_t sprite_corner = 4;   // top row value 1, left column value 2, top-left 4 x 4 value 3
// Colour sets (the low five bits of a colour RAM byte).
constexpr uint8_t colour_maze = 1;    // 0 black, 1 blue (walls), 2 pale (dots), 3 white
constexpr uint8_t colour_text = 2;    // 0 black, 1 white, 2 white, 3 yellow (text)
constexpr uint8_t colour_sprite = 3;  // 0 black (transparent), 1 yellow, 2 red, 3 white
// Palette entries.
constexpr uint8_t palette_black = 0, palette_red = 1, palette_green = 2, palette_blue = 3,
                  palette_yellow = 4, palette_white = 5, palette_pale = 9;
// Where the demo keeps sprite 0's coordinate bytes (also written to 0x5060/0x5061).
constexpr uint16_t sprite_x_address = ram::ghost_position, sprite_y_address = ram::ghost_position + 1;
// The demo's address for the mode-2 interrupt table (I = 0x3F, vector byte 0x80).
constexpr uint16_t irq_table_address = 0x3F80;
}  // namespace synthetic

// One file of a zip; stored uncompressed when stored is set, else deflated.
struct ZipEntry {
    std::string name;
    std::vector<uint8_t> bytes;
    bool stored = false;
};

// The ten files of the set in the standard order.
std::vector<ZipEntry> synthetic_rom_files(SyntheticVariant variant = SyntheticVariant::starts);
// The seven regions the loader makes of those files.
RomSet synthetic_rom_set(SyntheticVariant variant = SyntheticVariant::starts);
// "gulpo.zip" of those files, in memory.
std::vector<uint8_t> synthetic_rom_zip(SyntheticVariant variant = SyntheticVariant::starts);
// Writes it as folder/"gulpo.zip" and returns that path.
std::string write_synthetic_rom_zip(const std::string& folder,
                                    SyntheticVariant variant = SyntheticVariant::starts);

// A zip image of the entries, in the given order.
std::vector<uint8_t> make_zip(const std::vector<ZipEntry>& entries);
// Rewrites the four bytes at offset so that the CRC-32 of bytes is target.
void force_crc32(std::vector<uint8_t>& bytes, size_t offset, uint32_t target);

}  // namespace vorblix::test
