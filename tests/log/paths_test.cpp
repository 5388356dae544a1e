// UTF-8 paths at the system boundary, and the names Windows keeps for its
// devices. These run on every system; the Windows refusals themselves are in
// files_windows_test.cpp.
#include "log/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "app/settings.h"
#include "log/file_start.h"
#include "log/files.h"
#include "support/environment.h"
#include "support/temp_dir.h"

namespace vorblix {
namespace {

TEST(WindowsDeviceName, TheNamesWindowsKeepsWithOrWithoutAnExtension) {
    const struct {
        const char* path;
        bool device;
    } cases[] = {
        {"CON", true},           {"nul", true},
        {"NUL.txt", true},       {"nul .zip", true},
        {"C:\\games\\aux.cfg", true}, {"D:/roms/COM1.zip", true},
        {"lpt9", true},          {"com0", true},
        {"PRN.tar.gz", true},    {"conin$", true},
        {"CONOUT$.log", true},   {"COM\xC2\xB9", true},
        {"C:NUL", true},         {":nul", false},
        // Windows ends the name at a colon as at a dot.
        {"NUL:", true},          {"con:", true},
        {"COM1:", true},         {"LPT1:x", true},
        {"COM1:.tmp", true},     {"C:\\games\\nul:x", true},
        {"C:NUL:", true},        {"a.cfg:x", false},
        {"games:COM1", false},   {"gulpo.zip:nul", false},
        // The system's own name space: a device unless a drive's folders
        // or a share follow.
        {"\\\\.\\PhysicalDrive0", true}, {"//./COM3", true},
        {"\\\\.\\NUL", true},     {"\\\\.\\COM1", true},
        {"\\\\?\\GLOBALROOT\\Device\\Null", true}, {"\\\\.\\C:", true},
        {"\\\\?\\C:", true},      {"\\\\.\\pipe\\vorblix", true},
        {"\\\\?\\C:\\x", false},  {"\\\\?\\Z:\\roms\\gulpo.zip", false},
        {"\\\\.\\C:\\report.txt", false}, {"//?/C:/report.txt", false},
        {"\\\\?\\UNC\\server\\share\\gulpo.zip", false}, {"\\\\?\\C:\\", false},
        // There Windows would make a file of a device's name, which no
        // other program could then open: it is refused all the same.
        {"\\\\?\\C:\\roms\\NUL", true}, {"\\\\?\\C:\\roms\\com1.zip.tmp", true},
        {"gulpo.zip", false},    {"console.cfg", false},
        {"com10", false},        {"LPT", false},
        {"nul/settings.cfg", false}, {"nullish", false},
        {"my con.zip", false},   {"", false},
        {"C:\\games\\", false},  {"COM1a", false},
        {"COM1a:", false},
    };
    for (const auto& c : cases) EXPECT_EQ(files::is_windows_device_name(c.path), c.device) << c.path;
}

// A folder with letters from several scripts: the ROM path, --config and
// the settings folder all pass such names through these calls.
const std::string non_ascii = "Sp\xC3\xAD" "ele \xD0\x98\xD0\xB3\xD1\x80\xD1\x8B \xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0";

TEST(Utf8Paths, NonAsciiFoldersAreWrittenReadAndReplaced) {
    test::TempDir dir;
    const std::string folder = dir.file(non_ascii);
    const std::string path = files::utf8_path(files::fs_path(folder) / "settings.cfg");
    EXPECT_EQ(path, folder + (path[folder.size()] == '/' ? "/" : "\\") + "settings.cfg");
    std::string error;
    ASSERT_TRUE(files::write_atomically(path, std::string("first"), &error)) << error;
    ASSERT_TRUE(files::write_atomically(path, std::string("second"), &error)) << error;
    EXPECT_TRUE(std::filesystem::is_regular_file(files::fs_path(path)));
    EXPECT_FALSE(std::filesystem::exists(files::fs_path(path + ".tmp")));

    std::vector<uint8_t> bytes;
    std::string why;
    ASSERT_TRUE(files::read_file_start(path, 100, bytes, &why)) << why;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "second");

    std::FILE* f = files::open_file(path, "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(files::open_file(path, "wbx"), nullptr) << "x makes only a new file";
    const std::string moved = folder + "/\xC3\xA9t\xC3\xA9.cfg";
    EXPECT_EQ(files::rename_path(path, moved), 0);
    EXPECT_EQ(files::remove_file(moved), 0);
    EXPECT_FALSE(std::filesystem::exists(files::fs_path(moved)));
}

TEST(Utf8Paths, TheSettingsFolderUnderANonAsciiAppData) {
    test::TempDir dir;
    const std::string appdata = dir.file(non_ascii);
    std::string controls;
    {
        test::Environment env;
        env.set("APPDATA", appdata.c_str());
        EXPECT_EQ(files::environment("APPDATA"), appdata);
        controls = settings::default_controls_path();
    }
    EXPECT_EQ(controls, files::utf8_path(files::fs_path(appdata) / "GulpoPort" / "controls.cfg"));
    std::string error;
    ASSERT_TRUE(files::write_atomically(controls, std::string("up = Up\n"), &error)) << error;
    EXPECT_TRUE(std::filesystem::is_regular_file(files::fs_path(appdata) / "GulpoPort" / "controls.cfg"));
}

}  // namespace
}  // namespace vorblix
