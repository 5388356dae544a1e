// The built Windows program with what only Windows has: names that open a
// device wherever they stand (NUL, CON, COM1.cfg), given to --config and
// --rom.
#ifdef _WIN32
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/program_fixture.h"

namespace vorblix {
namespace {

namespace fs = std::filesystem;
using test::lines_in_order;

std::vector<std::string> device_names(const test::ProgramSandbox& box, const char* extension) {
    return {"NUL", "CON", std::string("COM1") + extension, std::string("aux") + extension,
            box.dir.file(std::string("lpt2") + extension), box.dir.file("nul")};
}

// The folder of a device is no settings folder: the run ends before the ROM
// zip is looked for, and no menu change writes settings.cfg anywhere.
TEST(ProgramWindows, ConfigNamingADeviceIsRefused) {
    test::ProgramSandbox box;
    test::write_synthetic_rom_zip(box.folder());
    for (const std::string& path : device_names(box, ".cfg")) {
        SCOPED_TRACE(path);
        EXPECT_EQ(box.run({"--config", path, "--ticks", "60", "--cmd-at", "10:scanlines"}), 2) << box.out();
        EXPECT_TRUE(lines_in_order(box.out(), {"--config needs the path of the controls file; " + path +
                                               " cannot be one (it is not a file)"}));
        EXPECT_EQ(box.out().find("ROM: using"), std::string::npos) << box.out();
        EXPECT_FALSE(fs::exists(box.dir.path / "settings.cfg"));
    }
}

// As on Linux for /dev/null: the zip is there but is not a file, which is
// said as such and not as a file moved or deleted.
TEST(ProgramWindows, RomNamingADeviceIsNotAFile) {
    test::ProgramSandbox box;
    for (const std::string& path : device_names(box, ".zip")) {
        SCOPED_TRACE(path);
        EXPECT_EQ(box.run({"--rom", path, "--ticks", "1"}), 2) << box.out();
        EXPECT_TRUE(lines_in_order(box.out(), {"ROM: This file cannot be used:", path,
                                               "The file could not be opened (it is not a file).",
                                               "Details: Cannot open the ROM zip \"" + path +
                                                   "\" (it is not a file). Put your own gulpo.zip there."}));
        EXPECT_EQ(box.out().find("moved or deleted"), std::string::npos) << box.out();
    }
}

}  // namespace
}  // namespace vorblix
#endif
