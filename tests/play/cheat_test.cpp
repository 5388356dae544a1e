/*
 * Checks the ROM rewrite that swaps a 23-byte block at 0x1763 between its loaded and patched
 * layouts. cheat_form classifies the block. set_cheat_form rewrites it only from the other
 * recognised layout and returns whether it changed anything. tick_invincibility applies the
 * setting each tick, together with the executor's flag and, while main state is 3, the CHEAT HELP
 * assist flag.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "machine/executor.h"
#include "machine/ram_map.h"
#include "play/cheat.h"
#include "play/tick.h"

namespace vorblix {
namespace {

constexpr uint8_t x_bytes[3] = {0x11, 0x12, 0x13};
constexpr uint8_t y_bytes[10] = {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A};

// A ROM copy with a byte pattern everywhere and the loaded form at 0x1763,
// its X and Y bytes telling apart where each one goes.
Board board_with_loaded_form() {
    Board b;
    // The i * 13 + 5 pattern gives every byte outside the block a known value, so a write that
    // strays before 0x1763 or past 0x177A shows up in the memcmp checks.
    for (size_t i = 0; i < sizeof b.rom; ++i) b.rom[i] = static_cast<uint8_t>(i * 13 + 5);
    const std::vector<uint8_t> form = {0x78, 0x32, 0xA4, 0x4D, x_bytes[0], x_bytes[1], x_bytes[2], 0xA7, 0xC8,
                                       y_bytes[0], y_bytes[1], y_bytes[2], y_bytes[3], y_bytes[4], y_bytes[5],
                                       y_bytes[6], y_bytes[7], y_bytes[8], y_bytes[9], 0xAF, 0x32, 0xA5, 0x4D};
    std::memcpy(b.rom + 0x1763, form.data(), form.size());
    return b;
}

// The 23 bytes from 0x1763 up to 0x177A, the same span the form was copied into.
std::vector<uint8_t> cheat_bytes(const Board& b) { return {b.rom + 0x1763, b.rom + 0x1763 + 23}; }

TEST(Cheat, PatchedFormAndBackByteForByte) {
    Board b = board_with_loaded_form();
    const Board loaded = b;
    EXPECT_EQ(play::cheat_form(b), play::CheatForm::unpatched);
    // Asking for the form that is already present returns false and leaves the bytes as they are.
    EXPECT_FALSE(play::set_cheat_form(b, false)) << "already in the loaded form";

    ASSERT_TRUE(play::set_cheat_form(b, true));
    EXPECT_EQ(play::cheat_form(b), play::CheatForm::patched);
    // The patched layout puts the Y bytes right after 0x78 0xA7 0xC8 and the X bytes after 0xAF,
    // so their distinct values show that each group landed in its own place.
    const std::vector<uint8_t> patched = {0x78, 0xA7, 0xC8, y_bytes[0], y_bytes[1], y_bytes[2], y_bytes[3],
                                          y_bytes[4], y_bytes[5], y_bytes[6], y_bytes[7], y_bytes[8], y_bytes[9],
                                          0x78, 0x32, 0xA4, 0x4D, 0xAF, x_bytes[0], x_bytes[1], x_bytes[2],
                                          0x00, 0x00};
    EXPECT_EQ(cheat_bytes(b), patched);
    EXPECT_EQ(std::memcmp(b.rom, loaded.rom, 0x1763), 0) << "nothing before the block";
    EXPECT_EQ(std::memcmp(b.rom + 0x177A, loaded.rom + 0x177A, sizeof b.rom - 0x177A), 0) << "nothing after it";
    EXPECT_FALSE(play::set_cheat_form(b, true)) << "already patched";

    // Three round trips show that unpatching restores the loaded ROM exactly, X and Y bytes
    // included, and that patching again from it still succeeds.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(play::set_cheat_form(b, false));
        EXPECT_EQ(std::memcmp(b.rom, loaded.rom, sizeof b.rom), 0) << "round " << i;
        ASSERT_TRUE(play::set_cheat_form(b, true));
    }
}

TEST(Cheat, ARomInNeitherFormIsNeverRewritten) {
    Board b = board_with_loaded_form();
    b.rom[0x1776] = 0x00;  // the XOR A of the loaded form is gone
    const Board before = b;
    // One changed byte is enough for neither layout to match, so both directions refuse.
    EXPECT_EQ(play::cheat_form(b), play::CheatForm::neither);
    EXPECT_FALSE(play::set_cheat_form(b, true));
    EXPECT_FALSE(play::set_cheat_form(b, false));
    EXPECT_EQ(std::memcmp(b.rom, before.rom, sizeof b.rom), 0);
}

// The tick's step: the ROM form, the executor's flag and CHEAT HELP while a
// game is played.
TEST(Cheat, TickStepFollowsTheSettingEveryTick) {
    auto game = std::make_unique<play::Session>();
    Machine& m = game->machine;
    m.board = board_with_loaded_form();
    const Board loaded = m.board;
    HighScoreKeeper& keeper = game->keeper;
    TickContext c;
    c.game = game.get();

    machine::write_byte(m.board, ram::main_state, 1);  // attract screen
    // At main state 1 the ROM is patched and the flag raised, but no assist flag is recorded
    // because no game is being played.
    play::tick_invincibility(c, true);
    EXPECT_EQ(play::cheat_form(m.board), play::CheatForm::patched);
    EXPECT_EQ(native::invincible_patch_on, 1);
    EXPECT_EQ(keeper.flags, 0u) << "no CHEAT HELP at the attract screen";

    machine::write_byte(m.board, ram::main_state, 3);  // playing
    play::tick_invincibility(c, true);
    EXPECT_EQ(keeper.flags, uint32_t{assist_cheat_help});

    play::tick_invincibility(c, false);
    EXPECT_EQ(native::invincible_patch_on, 0);
    EXPECT_EQ(std::memcmp(m.board.rom, loaded.rom, sizeof m.board.rom), 0);

    // Neither form: the bytes stay, the flag still follows.
    m.board.rom[0x1763] = 0xC9;
    // With the block in neither layout, only invincible_patch_on follows the setting, and the 0xC9
    // placed at 0x1763 survives both calls.
    play::tick_invincibility(c, true);
    EXPECT_EQ(native::invincible_patch_on, 1);
    EXPECT_EQ(m.board.rom[0x1763], 0xC9);
    play::tick_invincibility(c, false);
    EXPECT_EQ(native::invincible_patch_on, 0);
}

}  // namespace
}  // namespace vorblix
