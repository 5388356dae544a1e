// The built program with paths that hold letters beyond ASCII: the ROM zip
// that --rom names and the settings folder of --config, written by a menu
// change and read back by the next run.
#include <gtest/gtest.h>

#include <vector>

#include "app/program_fixture.h"
#include "log/file_start.h"
#include "log/files.h"

namespace vorblix {
namespace {

TEST(ProgramPaths, RomAndSettingsFolderWithNonAsciiLetters) {
    test::ProgramSandbox box;
    const std::string folder =
        box.dir.file("Sp\xC3\xAD" "ele \xD0\x98\xD0\xB3\xD1\x80\xD1\x8B \xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0");
    const std::string rom = folder + "/gulpo.zip", config = folder + "/controls.cfg";
    std::string error;
    ASSERT_TRUE(files::write_atomically(rom, test::synthetic_rom_zip(), &error)) << error;

    ASSERT_EQ(box.run({"--rom", rom, "--config", config, "--ticks", "60", "--cmd-at", "10:scanlines"}), 0)
        << box.out();
    EXPECT_TRUE(test::lines_in_order(box.out(), {"ROM: using " + rom, "Display: scanlines on"})) << box.out();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(files::read_file_start(folder + "/settings.cfg", 1 << 16, bytes, &error)) << error;
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("\nscanlines on\n"), std::string::npos);

    ASSERT_EQ(box.run({"--rom", rom, "--config", config, "--ticks", "1"}), 0) << box.out();
    EXPECT_TRUE(test::lines_in_order(box.out(), {"Settings: loaded " + folder + "/settings.cfg",
                                                 "Display: whole-number scaling, scanlines on, window frame on"}))
        << box.out();
}

}  // namespace
}  // namespace vorblix
