#include "romset/loader.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "log/file_read.h"

namespace vorblix::romset {
namespace {

void clear_regions(RomSet& out) {
    for (auto& region : out.regions) region = {};
}

std::string hex8(uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
    return text;
}

// Checks one file of the set and reads it into bytes. Returns the fault
// line, or "" when the file is good.
std::string read_rom_file(zip_t* archive, const RomFile& file, std::vector<uint8_t>& bytes) {
    const std::string name(file.name);
    // A name matches in any case: sets packed on systems that ignore case
    // may spell the names in capitals.
    const zip_int64_t index = zip_name_locate(archive, name.c_str(), ZIP_FL_NOCASE);
    if (index < 0) return "The file " + name + " is missing from the zip.\n";

    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE))
        return "The file " + name + " cannot be read from the zip.\n";
    if (stat.size != file.size)
        return "The file " + name + " has the wrong size: " + std::to_string(stat.size) +
               " bytes, expected " + std::to_string(file.size) +
               ". This is not the standard Tamsor \"gulpo\" set.\n";

    // A zip made with other settings than the usual ones: said as such,
    // since these files are not damaged and their sizes may be right.
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
        return "The file " + name + " is encrypted (protected by a password) in the zip.\n";
    if ((stat.valid & ZIP_STAT_COMP_METHOD) && stat.comp_method != ZIP_CM_STORE && stat.comp_method != ZIP_CM_DEFLATE)
        return "The file " + name + " is packed with a method that cannot be unpacked here (method " +
               std::to_string(stat.comp_method) + "; only stored and deflated files are read).\n";

    bytes.assign(file.size, 0);
    bool unpacked = false;
    if (zip_file_t* f = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0)) {
        // The read past the end must find the end: only then has the zip
        // reader compared the data with the CRC-32 in the zip's directory.
        uint8_t beyond = 0;
        unpacked = zip_fread(f, bytes.data(), file.size) == static_cast<zip_int64_t>(file.size) &&
                   zip_fread(f, &beyond, 1) == 0;
        if (zip_fclose(f) != 0) unpacked = false;
    }
    if (!unpacked) return "The file " + name + " is damaged inside the zip (it cannot be unpacked).\n";

    const uint32_t crc = static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
    if (crc != file.crc)
        return "The file " + name + " has the wrong checksum (CRC32 " + hex8(crc) + ", expected " +
               hex8(file.crc) + "). It is damaged or from a different version of the game.\n";
    return "";
}

}  // namespace

bool load_rom_zip(const std::string& path, RomSet& out, std::string& error) {
    clear_regions(out);
    // Only a regular file is read: a pipe or a device under the name would
    // make the start-up wait for ever.
    std::string bytes, why;
    const files::ReadStatus status = files::read_whole_file(path, max_zip_bytes, bytes, &why);
    if (status == files::ReadStatus::missing) {
        error = "Cannot open the ROM zip \"" + path + "\". Put your own gulpo.zip there.";
        return false;
    }
    if (status == files::ReadStatus::too_large) {
        error = "The file \"" + path + "\" is far too large to be the ROM zip.";
        return false;
    }
    if (status != files::ReadStatus::read) {
        error = "Cannot open the ROM zip \"" + path + "\" (" + why + "). Put your own gulpo.zip there.";
        return false;
    }
    return check_rom_set(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out, error);
}

bool check_rom_set(const uint8_t* zip, size_t size, RomSet& out, std::string& error) {
    clear_regions(out);
    error.clear();
    const std::string not_a_zip =
        "This is not a zip file (or it is damaged), so no ROMs can be read from it.";
    if (size == 0 || !zip) {
        error = not_a_zip;
        return false;
    }
    zip_error_t zip_error;
    zip_error_init(&zip_error);
    zip_source_t* source = zip_source_buffer_create(zip, size, 0, &zip_error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &zip_error) : nullptr;
    zip_error_fini(&zip_error);
    if (!archive) {
        zip_source_free(source);
        error = not_a_zip;
        return false;
    }

    std::array<std::vector<uint8_t>, rom_files.size()> files;
    std::string faults;
    for (size_t i = 0; i < rom_files.size(); ++i) faults += read_rom_file(archive, rom_files[i], files[i]);
    zip_discard(archive);  // read only: nothing to write back; frees the source too

    if (!faults.empty()) {
        error = faults;
        return false;
    }
    auto& joined = out.regions[romset::program];
    for (size_t i = 0; i < 4; ++i) joined.insert(joined.end(), files[i].begin(), files[i].end());
    for (size_t i = 4; i < rom_files.size(); ++i) out.regions[i - 3] = std::move(files[i]);
    return true;
}

}  // namespace vorblix::romset
