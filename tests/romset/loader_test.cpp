/*
 * Tests the ROM set loader. check_rom_set checks an in-memory zip against the set's table of ROM
 * files and fills a RomSet's regions, and load_rom_zip first reads the zip from disk under a size
 * cap. The check helper starts from regions already filled and an error already set, so every case
 * also verifies that success clears the error and that a refusal empties all regions. Zips are
 * built by make_zip from the synthetic ROM files and then damaged, either as entries or as raw
 * bytes found by scanning for header signatures. Expected messages have one line per faulty file,
 * in the order of the set's table.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <filesystem>

#include "romset/loader.h"
#include "support/synthetic_roms.h"
#include "support/temp_dir.h"

namespace vorblix {
namespace {

using test::ZipEntry;

bool all_regions_empty(const RomSet& roms) {
    for (const auto& region : roms.regions)
        if (!region.empty()) return false;
    return true;
}

// A set whose regions are filled, to see that a refused load empties them.
RomSet filled_rom_set() {
    RomSet roms;
    // Each region gets 8 bytes of 0x55, so any region left over after a refused load shows up as
    // non-empty.
    for (auto& region : roms.regions) region.assign(8, 0x55);
    return roms;
}

std::string check(const std::vector<uint8_t>& zip, bool* accepted = nullptr, RomSet* out = nullptr) {
    RomSet roms = filled_rom_set();
    std::string error = "old text";
    // The error starts as "old text". The following check therefore catches a success that leaves
    // a stale message behind.
    const bool ok = romset::check_rom_set(zip.data(), zip.size(), roms, error);
    if (accepted) *accepted = ok;
    // The result and the error must agree: true exactly when the error is empty.
    EXPECT_EQ(ok, error.empty());
    if (!ok) {
        EXPECT_TRUE(all_regions_empty(roms));
    }
    if (out) *out = roms;
    return error;
}

// The list is taken by value, and every entry with one of the names is removed.
std::vector<ZipEntry> without(std::vector<ZipEntry> files, std::initializer_list<const char*> names) {
    for (const char* name : names)
        std::erase_if(files, [&](const ZipEntry& f) { return f.name == name; });
    return files;
}

// Returns the first entry with that name. If there is none, the test fails and the first entry is
// returned, so the caller still gets a reference.
ZipEntry& file_named(std::vector<ZipEntry>& files, const std::string& name) {
    for (ZipEntry& f : files)
        if (f.name == name) return f;
    ADD_FAILURE() << name;
    return files.front();
}

// The offset of a file's data in a zip written by make_zip: its local header
// (30 bytes, then the name and the extra field) precedes the data.
size_t data_offset(const std::vector<uint8_t>& zip, const std::string& name) {
    // Every byte offset is tried for the local header signature. The name length is read
    // little-endian from bytes 26 and 27, and the extra-field length from bytes 28 and 29. For
    // example, "gulpo.5e" (8 bytes) with no extra field in a header at offset 0 puts the data at
    // 38.
    for (size_t at = 0; at + 30 <= zip.size(); ++at) {
        if (std::memcmp(&zip[at], "PK\3\4", 4) != 0) continue;
        const size_t name_length = zip[at + 26] | zip[at + 27] << 8;
        const size_t extra_length = zip[at + 28] | zip[at + 29] << 8;
        if (std::string(zip.begin() + at + 30, zip.begin() + at + 30 + name_length) == name)
            return at + 30 + name_length + extra_length;
    }
    ADD_FAILURE() << name;
    return 0;
}

TEST(RomZip, SyntheticSetIsAccepted) {
    bool accepted = false;
    RomSet roms;
    EXPECT_EQ(check(test::synthetic_rom_zip(), &accepted, &roms), "");
    ASSERT_TRUE(accepted);
    // The program region is four 4096-byte files joined, giving 16384 bytes. The other six regions
    // each hold a single file.
    const size_t sizes[7] = {16384, 4096, 4096, 32, 256, 256, 256};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(roms.regions[i].size(), sizes[i]) << i;

    // Region 0 is the four program files joined, starting with gulpo.6e.
    const std::vector<ZipEntry> files = test::synthetic_rom_files();
    // Program file i starts at 4096 * i in region 0.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(std::equal(files[i].bytes.begin(), files[i].bytes.end(),
                               roms.regions[romset::program].begin() + 4096 * i));
    // The ten files fill seven regions: files 4 to 9 map to regions 1 to 6.
    for (int i = 4; i < 10; ++i) EXPECT_EQ(roms.regions[i - 3], files[i].bytes) << files[i].name;
    EXPECT_EQ(roms.regions, test::synthetic_rom_set().regions);
}

TEST(RomZip, OrderExtraFilesAndCaseDoNotMatter) {
    std::vector<ZipEntry> files = test::synthetic_rom_files();
    std::reverse(files.begin(), files.end());
    // Besides the reversed order, an unrelated file is added, plus a gulpo.6e inside a folder that
    // is 10 bytes long. The result still equals the synthetic set, so the nested copy is not taken
    // for the real one.
    files.insert(files.begin() + 3, ZipEntry{"readme.txt", {'h', 'i'}});
    files.push_back(ZipEntry{"extra/gulpo.6e", std::vector<uint8_t>(10, 1)});
    // Names are matched without regard to case.
    file_named(files, "gulpo.5f").name = "GULPO.5F";
    bool accepted = false;
    RomSet roms;
    EXPECT_EQ(check(test::make_zip(files), &accepted, &roms), "");
    EXPECT_TRUE(accepted);
    EXPECT_EQ(roms.regions, test::synthetic_rom_set().regions);
}

using Files = std::vector<ZipEntry>;

std::string wrong_size_line(const std::string& name, size_t actual, size_t expected) {
    return "The file " + name + " has the wrong size: " + std::to_string(actual) + " bytes, expected " +
           std::to_string(expected) + ". This is not the standard Tamsor \"gulpo\" set.\n";
}

std::string wrong_checksum_line(Files& files, const std::string& name, const char* expected) {
    const auto& bytes = file_named(files, name).bytes;
    char actual[16];
    // The actual CRC-32 is computed with zlib from the damaged bytes and printed as 8 lowercase
    // hex digits, because the loader reports the value it found.
    std::snprintf(actual, sizeof actual, "%08lx", crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
    return "The file " + name + " has the wrong checksum (CRC32 " + actual + ", expected " + expected +
           "). It is damaged or from a different version of the game.\n";
}

TEST(RomZip, FaultsOfSingleFiles) {
    const struct {
        const char* what;
        void (*damage)(Files& files);
        std::string (*expected)(Files& files);
    } cases[] = {
        {"two files missing",
         [](Files& files) { files = without(files, {"82s126.1m", "gulpo.6f"}); },
         [](Files&) -> std::string {
             // gulpo.6f is removed second but reported first, since lines follow the table order.
             return "The file gulpo.6f is missing from the zip.\nThe file 82s126.1m is missing from the zip.\n";
         }},
        {"one byte too many", [](Files& files) { file_named(files, "gulpo.5e").bytes.push_back(0); },
         [](Files&) { return wrong_size_line("gulpo.5e", 4097, 4096); }},
        {"one byte long", [](Files& files) { file_named(files, "82s123.7f").bytes.assign(1, 0); },
         [](Files&) { return wrong_size_line("82s123.7f", 1, 32); }},
        {"a changed byte", [](Files& files) { file_named(files, "gulpo.6j").bytes[100] ^= 1; },
         [](Files& files) { return wrong_checksum_line(files, "gulpo.6j", "817d94e3"); }},
        {"faults in three files, reported in table order",
         [](Files& files) {
             // A missing file, a short file and a flipped bit, each in a different file, give
             // three lines in table order.
             file_named(files, "82s126.3m").bytes[0] ^= 0x80;
             file_named(files, "gulpo.6h").bytes.resize(4000);
             files = without(files, {"gulpo.6e"});
         },
         [](Files& files) {
             return "The file gulpo.6e is missing from the zip.\n" + wrong_size_line("gulpo.6h", 4000, 4096) +
                    wrong_checksum_line(files, "82s126.3m", "77245b66");
         }},
    };
    for (const auto& c : cases) {
        Files files = test::synthetic_rom_files();
        c.damage(files);
        EXPECT_EQ(check(test::make_zip(files)), c.expected(files)) << c.what;
    }
}

TEST(RomZip, DamagedDeflateStream) {
    std::vector<uint8_t> zip = test::synthetic_rom_zip();
    const size_t at = data_offset(zip, "gulpo.5e");
    // The files are deflated by default. A first byte of 0xFF sets the block type bits to 11,
    // which deflate reserves, so unpacking fails at the start of the stream.
    for (size_t i = 0; i < 16; ++i) zip[at + i] = 0xFF;
    EXPECT_EQ(check(zip), "The file gulpo.5e is damaged inside the zip (it cannot be unpacked).\n");
}

TEST(RomZip, StoredDataThatNoLongerMatchesTheZipsChecksum) {
    // The zip's own CRC-32 of the file no longer fits its data: the zip
    // reader refuses to unpack it, before the set's checksum is compared.
    std::vector<ZipEntry> files = test::synthetic_rom_files();
    // Storing the file uncompressed puts its bytes directly at the data offset, so flipping data
    // byte 7 changes the file's contents without breaking a compressed stream.
    file_named(files, "82s126.4a").stored = true;
    std::vector<uint8_t> zip = test::make_zip(files);
    zip[data_offset(zip, "82s126.4a") + 7] ^= 0x01;
    EXPECT_EQ(check(zip), "The file 82s126.4a is damaged inside the zip (it cannot be unpacked).\n");
}

// Sets a file's general purpose flags and compression method in both of
// its headers (the local one and the central directory's).
void set_zip_fields(std::vector<uint8_t>& zip, const std::string& name, uint16_t flags_or, uint16_t method) {
    // In a local header the name length is at offset 26, the name at 30, the flags at 6 and the
    // method at 8. In a central directory header they are at 28, 46, 8 and 10. The flags are OR-ed
    // into the low byte only, and the method is written little-endian.
    for (size_t at = 0; at + 46 <= zip.size(); ++at) {
        const bool local = std::memcmp(&zip[at], "PK\3\4", 4) == 0;
        const bool central = std::memcmp(&zip[at], "PK\1\2", 4) == 0;
        if (!local && !central) continue;
        const size_t name_at = at + (local ? 30 : 46), length_at = at + (local ? 26 : 28);
        const size_t name_length = zip[length_at] | zip[length_at + 1] << 8;
        if (std::string(zip.begin() + name_at, zip.begin() + name_at + name_length) != name) continue;
        const size_t flags_at = at + (local ? 6 : 8);
        zip[flags_at] |= static_cast<uint8_t>(flags_or);
        zip[flags_at + 2] = static_cast<uint8_t>(method);
        zip[flags_at + 3] = static_cast<uint8_t>(method >> 8);
    }
}

// A zip packed with other settings is said as such, not as a bad checksum.
TEST(RomZip, EncryptedAndUnknownMethods) {
    // The method numbers 14 and 12 are the zip methods for LZMA and bzip2. Bit 0 of the flags
    // marks an encrypted entry.
    const struct {
        const char* what;
        uint16_t flags;
        uint16_t method;
        std::string line;
    } cases[] = {
        {"LZMA", 0, 14,
         "The file gulpo.6f is packed with a method that cannot be unpacked here (method 14; only stored and "
         "deflated files are read).\n"},
        {"bzip2", 0, 12,
         "The file gulpo.6f is packed with a method that cannot be unpacked here (method 12; only stored and "
         "deflated files are read).\n"},
        {"a password", 1, 8, "The file gulpo.6f is encrypted (protected by a password) in the zip.\n"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> zip = test::synthetic_rom_zip();
        set_zip_fields(zip, "gulpo.6f", c.flags, c.method);
        EXPECT_EQ(check(zip), c.line) << c.what;
    }
}

TEST(RomZip, NotAZip) {
    const std::string message = "This is not a zip file (or it is damaged), so no ROMs can be read from it.";
    std::vector<uint8_t> truncated = test::synthetic_rom_zip();
    // The end-of-central-directory record is 22 bytes at minimum, so cutting 30 bytes removes it
    // and the reader finds no directory.
    truncated.resize(truncated.size() - 30);  // the end of the central directory is gone
    // Empty input, a bare signature, a block of spaces and the truncated zip all give the same
    // message.
    const std::vector<uint8_t> inputs[] = {
        {},
        {'P', 'K'},
        std::vector<uint8_t>(5000, 0x20),
        truncated,
    };
    for (const auto& input : inputs) EXPECT_EQ(check(input), message) << input.size();

    // A zip without files is a zip: every file is missing.
    std::string missing;
    // An empty zip is still a valid zip, so the message lists every file in rom_files order.
    for (const auto& f : romset::rom_files) missing += "The file " + std::string(f.name) + " is missing from the zip.\n";
    EXPECT_EQ(check(test::make_zip({})), missing);
}

TEST(RomZipFile, ReadsTheFile) {
    test::TempDir dir;
    const std::string path = test::write_synthetic_rom_zip(dir.path.string());
    RomSet roms = filled_rom_set();
    std::string error;
    EXPECT_TRUE(romset::load_rom_zip(path, roms, error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(roms.regions, test::synthetic_rom_set().regions);

    const std::string missing = dir.file("none.zip");
    roms = filled_rom_set();
    EXPECT_FALSE(romset::load_rom_zip(missing, roms, error));
    // A file that does not exist gives the open message without a parenthesised reason, and the
    // regions are emptied.
    EXPECT_EQ(error, "Cannot open the ROM zip \"" + missing + "\". Put your own gulpo.zip there.");
    EXPECT_TRUE(all_regions_empty(roms));

#ifndef _WIN32  // no symbolic links for a plain user there
    // A zip that is there but cannot be opened says why, never "moved".
    const std::string loop = dir.file("loop.zip");
    // A link that points to itself fails to open with ELOOP, so the message carries the system's
    // reason.
    std::filesystem::create_symlink(loop, loop);
    EXPECT_FALSE(romset::load_rom_zip(loop, roms, error));
    EXPECT_EQ(error, "Cannot open the ROM zip \"" + loop +
                         "\" (Too many levels of symbolic links). Put your own gulpo.zip there.");
#endif

    test::write_file(dir.file("empty.zip"), "");
    roms = filled_rom_set();
    EXPECT_FALSE(romset::load_rom_zip(dir.file("empty.zip"), roms, error));
    // An empty file is opened and read, and then refused as not a zip.
    EXPECT_EQ(error, "This is not a zip file (or it is damaged), so no ROMs can be read from it.");
    EXPECT_TRUE(all_regions_empty(roms));
}

TEST(RomZipFile, SizeCapIsSixtyFourMebibytes) {
    // A correct set padded with a stored file to exactly 64 MiB is read whole
    // and accepted; one byte more is refused unread.
    std::vector<ZipEntry> files = test::synthetic_rom_files();
    files.push_back(ZipEntry{"padding.bin", {}, true});
    // The padding entry is stored, so each byte added to it grows the zip by exactly one byte.
    // Filling it with max_zip_bytes minus the size with empty padding makes the zip exactly
    // max_zip_bytes long.
    const size_t base = test::make_zip(files).size();
    files.back().bytes.assign(romset::max_zip_bytes - base, 0x5A);
    std::vector<uint8_t> zip = test::make_zip(files);
    ASSERT_EQ(zip.size(), romset::max_zip_bytes);

    test::TempDir dir;
    const std::string path = dir.file("big.zip");
    // The ASSERT macros inside the lambda only leave the lambda when they fail, not the test.
    auto write = [&] {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(zip.data(), 1, zip.size(), f), zip.size());
        std::fclose(f);
    };
    write();
    RomSet roms;
    std::string error;
    EXPECT_TRUE(romset::load_rom_zip(path, roms, error)) << error;
    EXPECT_EQ(roms.regions, test::synthetic_rom_set().regions);

    // A zero byte appended after the end record makes the file one byte over the cap, and it is
    // refused with the size message.
    zip.push_back(0);
    write();
    roms = filled_rom_set();
    EXPECT_FALSE(romset::load_rom_zip(path, roms, error));
    EXPECT_EQ(error, "The file \"" + path + "\" is far too large to be the ROM zip.");
    EXPECT_TRUE(all_regions_empty(roms));
}

}  // namespace
}  // namespace vorblix
