// The built program with the virtual test pad: the light bar and the
// vibration reach the pad, and the exit report tells what it received.
#include <gtest/gtest.h>

#include "program_fixture.h"

namespace vorblix {
namespace {

using test::lines_in_order;

TEST(ProgramPad, TheTestPadsLightBarAndVibrationReportsAtExit) {
    test::ProgramSandbox box;
    test::write_synthetic_rom_zip(box.folder());
    ASSERT_EQ(box.run({"--ticks", "400", "--fast", "--no-audio", "--virtual-type", "ps5"}), 0) << box.out();
    const std::string out = box.out();
    EXPECT_TRUE(lines_in_order(
        out, {"Test pad: a virtual standard pad is connected",
              "Gamepad: Virtual test pad",
              "Vibration: PlayStation 5 pad, motors ok, trigger motors ok, setting full",
              "Light bar: 0,0,0 (dark (no game)) at machine frame 1",
              "Machine at exit: ...",
              "Light bar: 0,32,255 (the neutral blue, put back on exit)",
              "Test pad light bar received: 2 colour commands, last 0,32,255",
              "Vibration summary: 0 motor commands sent, strongest big motor 0%, small motor 0%, triggers 0%; "
              "effects: COIN 0, DOT 0, ENERGIZER 0, GHOST EATEN 0, FRUIT 0, EXTRA LIFE 0, DEATH 0, LEVEL DONE 0, "
              "FRIGHT END 0, GHOST NEAR 0",
              "Test pad received: 0 motor commands (strongest big 0, small 0 of 65535), 0 trigger-motor commands "
              "(strongest 0)",
              "Ran ..."}));

    // Without a pad none of these lines is written.
    ASSERT_EQ(box.run({"--ticks", "30", "--no-audio"}), 0) << box.out();
    for (const char* prefix : {"Light bar", "Test pad", "Vibration"})
        EXPECT_EQ(box.out().find(prefix), std::string::npos) << prefix;
}

}  // namespace
}  // namespace vorblix
