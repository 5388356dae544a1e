/*
 * Builds a synthetic ROM set that tests load in place of the real files: a 16 KiB program (the
 * build-time assembly or the playing image), drawn tile and sprite graphics, and made-up colour
 * and sound PROMs. synthetic_rom_files patches the program for the chosen variant and splits
 * everything into the files of romset::rom_files, in order. It checks each file's size and
 * rewrites the file's last four bytes so that its CRC-32 equals the listed one. synthetic_rom_set,
 * synthetic_rom_zip and write_synthetic_rom_zip all start from those files, so the set in memory,
 * the zip bytes and the zip on disk carry the same contents.
 */
#include "support/synthetic_roms.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <utility>

#include "romset/loader.h"
#include "support/graphics_encoder.h"
#include "support/playing_program.h"

namespace vorblix::test {
namespace {

// The assembled synthetic_program.asm (made at build time).
constexpr uint8_t assembled_program[] = {
#include "synthetic_program.inc"
};
static_assert(sizeof assembled_program == 16384, "the program ROM is 16 KiB");

// These addresses are checked against the assembled bytes before any patch, so a program change
// that moves them aborts instead of patching the wrong bytes.
constexpr uint16_t start_allowed_address = 0x3C00;  // start_allowed in the program
constexpr uint16_t level_setup_address = 0x3C01;    // level_setup in the program (a word)
constexpr uint16_t level_setup_routine = 0x070E;    // the game's level set-up
constexpr uint16_t level_setup_goes_on = 0x0792;    // where that routine continues

// Every failure here aborts, so a broken synthetic set stops the run with its message on standard
// error.
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "synthetic ROM set: %s\n", what);
    std::abort();
}

// Blank graphics ROMs with the named tiles and sprites stored in them.
std::vector<uint8_t> tile_rom(SyntheticVariant variant) {
    RomSet graphics;
    // Digits and letters get font glyphs at their character codes, so text written as characters
    // shows.
    for (char c = '0'; c <= '9'; ++c) put_tile(graphics, c, font_glyph(c));
    for (char c = 'A'; c <= 'Z'; ++c) put_tile(graphics, c, font_glyph(c));
    TilePixels dot{}, wall{}, stripes{};
    // The dot is the middle 2 x 2 pixels in value 2; pixels are indexed y * 8 + x.
    dot[3 * 8 + 3] = dot[3 * 8 + 4] = dot[4 * 8 + 3] = dot[4 * 8 + 4] = 2;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            wall[y * 8 + x] = 1;
            // Stripes repeat the values 0 to 3 across each row, one column per value.
            stripes[y * 8 + x] = static_cast<uint8_t>(x & 3);
        }
    }
    put_tile(graphics, synthetic::tile_dot, dot);
    put_tile(graphics, synthetic::tile_wall, wall);
    put_tile(graphics, synthetic::tile_stripes, stripes);
    if (variant == SyntheticVariant::playing) {
        TilePixels energizer{};
        for (int y = 2; y < 6; ++y)
            for (int x = 2; x < 6; ++x) energizer[y * 8 + x] = 2;
        put_tile(graphics, synthetic::tile_energizer, energizer);
        put_tile(graphics, synthetic::tile_maze_wall, wall);
        // The playing set also stores digit glyphs at tile codes 0 to 9, with '7' at code 7.
        for (char c = '0'; c <= '9'; ++c) put_tile(graphics, c - '0', font_glyph(c));  // score digits
        // The lives icon: a disc of value 1 over a 2 x 2 block of tiles, drawn
        // as the tiles A, A + 1 on a row and A + 2, A + 3 below them, the
        // higher video address one column further left.
        TilePixels quarters[4] = {};
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // dx and dy are twice the offset from the centre at 7.5, so comparing against 13
                // squared gives a disc of radius 6.5 pixels.
                const int dx = 2 * x - 15, dy = 2 * y - 15;
                if (dx * dx + dy * dy > 13 * 13) continue;
                // Top quarters go to indexes 0 and 1 and bottom ones to 2 and 3, the left half
                // taking the odd index: pixel (3, 3) lands in quarters[1].
                quarters[(y < 8 ? 0 : 2) + (x < 8 ? 1 : 0)][(y % 8) * 8 + x % 8] = 1;
            }
        for (int i = 0; i < 4; ++i) put_tile(graphics, synthetic::tile_life + i, quarters[i]);
    }
    // Only the tiles region of the scratch set is returned.
    return std::move(graphics.regions[romset::tiles]);
}

std::vector<uint8_t> sprite_rom(SyntheticVariant variant) {
    RomSet graphics;
    SpritePixels shapes[4] = {};
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const int dx = 2 * x - 15, dy = 2 * y - 15;  // twice the distance from the centre
            const int i = y * 16 + x;
            if (dx * dx + dy * dy <= 13 * 13) shapes[0][i] = 1;
            // The diamond is every pixel with |dx| + |dy| within 15 half-pixels; the ring is a
            // border 2 pixels wide in value 3.
            if (std::abs(dx) + std::abs(dy) <= 15) shapes[1][i] = 2;
            if (x < 2 || x > 13 || y < 2 || y > 13) shapes[2][i] = 3;
            // The corner shows orientation: a 4 x 4 block of 3 at top left, the rest of row 0 in 1
            // and of column 0 in 2.
            shapes[3][i] = (x < 4 && y < 4) ? 3 : y == 0 ? 1 : x == 0 ? 2 : 0;
        }
    }
    const uint8_t codes[4] = {synthetic::sprite_ball, synthetic::sprite_diamond, synthetic::sprite_ring,
                              synthetic::sprite_corner};
    // The playing set gives all 64 codes the ball first; the four named shapes are stored
    // afterwards, so they replace it at their codes.
    if (variant == SyntheticVariant::playing)
        for (int code = 0; code < 64; ++code) put_sprite(graphics, static_cast<uint8_t>(code), shapes[0]);
    for (int i = 0; i < 4; ++i) put_sprite(graphics, codes[i], shapes[i]);
    return std::move(graphics.regions[romset::sprites]);
}

// Palette bytes: red in bits 0-2, green in bits 3-5, blue in bits 6-7.
std::vector<uint8_t> palette_prom() {
    const uint8_t first[16] = {
        0x00,  // 0 black
        0x07,  // 1 red
        0x38,  // 2 green
        0xC0,  // 3 blue
        0x3F,  // 4 yellow
        0xFF,  // 5 white
        0xC7,  // 6 magenta
        0xF8,  // 7 cyan
        0x1F,  // 8 orange
        0xB6,  // 9 pale
        0x05, 0x28, 0x80, 0x52, 0x92, 0x49,  // 10-15 darker shades
    };
    std::vector<uint8_t> prom(32, 0);
    // 32 entries, the second 16 repeating the first 16.
    for (int i = 0; i < 32; ++i) prom[i] = first[i % 16];
    return prom;
}

std::vector<uint8_t> lookup_prom() {
    std::vector<uint8_t> prom(256, 0);
    const uint8_t named[4][4] = {
        {0, 0, 0, 0},
        {synthetic::palette_black, synthetic::palette_blue, synthetic::palette_pale, synthetic::palette_white},
        {synthetic::palette_black, synthetic::palette_white, synthetic::palette_white, synthetic::palette_yellow},
        {synthetic::palette_black, synthetic::palette_yellow, synthetic::palette_red, synthetic::palette_white},
    };
    for (int set = 0; set < 64; ++set) {
        for (int v = 0; v < 4; ++v) {
            // Sets 0 to 3 use the named colours; every other set keeps value 0 at palette 0 and
            // maps values 1 to 3 into 1 to 15, so set 10 gives 11, 1 and 6.
            prom[set * 4 + v] = set < 4    ? named[set][v]
                                : v == 0 ? 0
                                         : static_cast<uint8_t>((set + 5 * (v - 1)) % 15 + 1);
        }
    }
    return prom;
}

std::vector<uint8_t> wave_prom() {
    constexpr uint8_t sine[32] = {8, 9, 10, 12, 13, 14, 14, 15, 15, 15, 14, 14, 13, 12, 10, 9,
                                  8, 6, 5,  3,  2,  1,  1,  0,  0,  0,  1,  1,  2,  3,  5,  6};
    std::vector<uint8_t> prom(256, 0);
    // Eight waveforms of 32 four-bit samples fill the 256 bytes, waveform w at bytes 32 * w to 32
    // * w + 31.
    for (int k = 0; k < 32; ++k) {
        prom[0 * 32 + k] = sine[k];
        prom[1 * 32 + k] = k < 16 ? 15 : 0;                           // square
        prom[2 * 32 + k] = static_cast<uint8_t>(k < 16 ? k : 31 - k);  // triangle
        prom[3 * 32 + k] = static_cast<uint8_t>(k / 2);                // sawtooth
        prom[4 * 32 + k] = k < 8 ? 15 : 0;                             // 25 % pulse
        prom[5 * 32 + k] = sine[(2 * k) % 32];                         // sine an octave up
        prom[6 * 32 + k] = k % 4 < 2 ? 12 : 3;                         // buzz
        // 7 and 16 share no factor, so over 32 samples each value from 0 to 15 comes twice, in a
        // scrambled order.
        prom[7 * 32 + k] = static_cast<uint8_t>((k * 7 + 3) % 16);     // rough
    }
    return prom;
}

std::vector<uint8_t> second_sound_prom() {
    std::vector<uint8_t> prom(256, 0);
    // Bytes cycle through 0, 3, 6 and on, modulo 16, so every value fits in four bits.
    for (int i = 0; i < 256; ++i) prom[i] = static_cast<uint8_t>((i * 3) % 16);
    return prom;
}

}  // namespace

// Overwrites the four bytes at offset so that the CRC-32 of the whole vector becomes target, by
// running the CRC backwards from the end; offset + 4 must fit inside bytes.
void force_crc32(std::vector<uint8_t>& bytes, size_t offset, uint32_t target) {
    if (offset + 4 > bytes.size()) fail("no room for the CRC bytes");
    const z_crc_t* table = get_crc_table();
    // The CRC register before the four bytes (zlib keeps it inverted).
    const uint32_t before = ~static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(offset)));
    // One step back: the register's top byte names the table entry that the
    // step mixed in (the top bytes of the 256 entries differ).
    auto unstep = [table](uint32_t state, uint8_t byte) {
        uint32_t index = 0;
        while ((table[index] >> 24) != (state >> 24)) ++index;
        // Undoes a step that computed table[i] ^ (state >> 8): XOR with the entry restores the
        // upper 24 bits, and the low byte is the index XOR the byte fed in.
        return ((state ^ static_cast<uint32_t>(table[index])) << 8) | (index ^ byte);
    };
    // The register after the last byte is the target inverted, since zlib returns it inverted.
    uint32_t after = ~target;
    // Bytes after the patch are undone first; with offset at size - 4, as synthetic_rom_files
    // passes it, this loop does nothing.
    for (size_t i = bytes.size(); i > offset + 4; --i) after = unstep(after, bytes[i - 1]);
    // Undoing four zero bytes gives the register that the four patch bytes must produce when XORed
    // into the register before them.
    for (int i = 0; i < 4; ++i) after = unstep(after, 0);
    // Four bytes fed in are the same as four zero bytes from the register
    // XORed with them.
    const uint32_t patch = after ^ before;
    // The patch is stored low byte first, since the register's low byte meets the first byte fed
    // in.
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(patch >> (8 * i));
    // The result is checked with zlib's own CRC over the whole vector.
    if (crc32(0, bytes.data(), static_cast<uInt>(bytes.size())) != target) fail("CRC-32 not solved");
}

std::vector<ZipEntry> synthetic_rom_files(SyntheticVariant variant) {
    std::vector<uint8_t> program = variant == SyntheticVariant::playing
                                       ? playing_program_image()
                                       : std::vector<uint8_t>(assembled_program,
                                                              assembled_program + sizeof assembled_program);
    // Only the assembled program is checked, and its start_allowed byte must be 1.
    if (variant != SyntheticVariant::playing && program[start_allowed_address] != 1)
        fail("start_allowed is not where it is expected");
    if (variant == SyntheticVariant::never_starts) program[start_allowed_address] = 0;
    // level_setup must be an empty word and the byte at 0x0792 must be 0xAF before shows_level
    // changes them.
    if (variant != SyntheticVariant::playing &&
        (program[level_setup_address] != 0 || program[level_setup_address + 1] != 0 ||
         program[level_setup_goes_on] != 0xAF))
        fail("level_setup is not where it is expected");
    if (variant == SyntheticVariant::shows_level) {
        // The word is stored low byte first: 0x0E, then 0x07.
        program[level_setup_address] = level_setup_routine & 0xFF;
        program[level_setup_address + 1] = level_setup_routine >> 8;
        program[level_setup_goes_on] = 0xC9;  // RET
    }

    std::vector<std::vector<uint8_t>> contents;
    // The program is cut into four 4 KiB files; contents follows the order of romset::rom_files,
    // which the loop below pairs by index.
    for (int part = 0; part < 4; ++part)
        contents.emplace_back(program.begin() + 4096 * part, program.begin() + 4096 * (part + 1));
    contents.push_back(tile_rom(variant));
    contents.push_back(sprite_rom(variant));
    contents.push_back(palette_prom());
    contents.push_back(lookup_prom());
    contents.push_back(wave_prom());
    contents.push_back(second_sound_prom());

    std::vector<ZipEntry> files;
    for (size_t i = 0; i < romset::rom_files.size(); ++i) {
        const auto& standard = romset::rom_files[i];
        std::vector<uint8_t>& bytes = contents[i];
        // A size mismatch aborts before the CRC is forced.
        if (bytes.size() != standard.size) fail("a file has the wrong size");
        // The last four bytes of each file are overwritten so that its CRC-32 equals the one
        // listed for that name.
        force_crc32(bytes, bytes.size() - 4, standard.crc);
        files.push_back({std::string(standard.name), std::move(bytes)});
    }
    return files;
}

RomSet synthetic_rom_set(SyntheticVariant variant) {
    const std::vector<ZipEntry> files = synthetic_rom_files(variant);
    RomSet roms;
    // The four program files are joined back into one program region with their forced CRC bytes,
    // so the set matches the zip's contents.
    for (int i = 0; i < 4; ++i)
        roms.regions[romset::program].insert(roms.regions[romset::program].end(), files[i].bytes.begin(),
                                             files[i].bytes.end());
    // File i from 4 on goes to region i - 3: the tiles file (4) to region 1 and file 9 to region
    // 6.
    for (size_t i = 4; i < files.size(); ++i) roms.regions[i - 3] = files[i].bytes;
    return roms;
}

std::vector<uint8_t> synthetic_rom_zip(SyntheticVariant variant) {
    return make_zip(synthetic_rom_files(variant));
}

std::string write_synthetic_rom_zip(const std::string& folder, SyntheticVariant variant) {
    // The zip is always named gulpo.zip inside folder, and any file already there is truncated and
    // replaced.
    const std::string path = folder + "/gulpo.zip";
    const std::vector<uint8_t> zip = synthetic_rom_zip(variant);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(zip.data()), static_cast<std::streamsize>(zip.size()));
    if (!out) fail("cannot write gulpo.zip");
    return path;
}

std::vector<uint8_t> make_zip(const std::vector<ZipEntry>& entries) {
    if (entries.empty()) {
        // libzip writes nothing for an archive without files: the end of
        // central directory record alone is the empty zip.
        std::vector<uint8_t> end_record(22, 0);
        // The signature starts the 22-byte record; the counts, sizes and comment length stay zero.
        std::copy_n("PK\5\6", 4, end_record.begin());
        return end_record;
    }
    zip_error_t error;
    zip_error_init(&error);
    // The archive is written into a growable memory buffer source instead of a file.
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = target ? zip_open_from_source(target, ZIP_TRUNCATE, &error) : nullptr;
    // The error record is needed only for opening; the later calls report failure through their
    // return values.
    zip_error_fini(&error);
    if (!archive) fail("cannot start a zip");
    zip_source_keep(target);  // the bytes are read back after zip_close
    for (const ZipEntry& entry : entries) {
        // The source points at entry.bytes without copying or freeing them (last argument 0), so
        // entries must stay alive until zip_close, which is where the data is read.
        zip_source_t* data = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
        // With ZIP_FL_OVERWRITE, a repeated name replaces the earlier entry instead of failing.
        const zip_int64_t index = data ? zip_file_add(archive, entry.name.c_str(), data, ZIP_FL_OVERWRITE) : -1;
        if (index < 0) fail("cannot add a file to a zip");
        // entry.stored picks no compression; otherwise deflate is used at the default level (flags
        // 0).
        if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                     entry.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) != 0)
            fail("cannot set a zip file's compression");
    }
    if (zip_close(archive) != 0) fail("cannot write a zip");

    std::vector<uint8_t> bytes;
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The buffer source now holds the finished archive; its size comes from stat and the whole
    // archive is read in one call.
    if (zip_source_stat(target, &stat) != 0 || zip_source_open(target) != 0) fail("cannot read a zip back");
    bytes.resize(stat.size);
    if (zip_source_read(target, bytes.data(), stat.size) != static_cast<zip_int64_t>(stat.size))
        fail("cannot read a zip back");
    zip_source_close(target);
    // This drops the reference taken by zip_source_keep, freeing the buffer.
    zip_source_free(target);
    return bytes;
}

}  // namespace vorblix::test
