/*
 * Exercises the high-score path. read_bcd_score and poke_high_score convert between numbers and
 * the three packed BCD bytes in RAM, and the poke also draws the digits on screen. The records
 * functions read, write and merge a one-line text file. high_score_tick watches the main state
 * each tick: it pokes the saved score once at start-up and judges each finished game. Assist flags
 * set during a game keep its later score from being saved, and a locked file leaves the record
 * pending until a later save succeeds.
 */
#include "play/highscore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "log/log.h"
#include "log/shared_file.h"
#include "machine/ram_map.h"
#include "support/machine_fixture.h"
#include "support/temp_dir.h"

namespace vorblix {
namespace {

// Writes value as three packed BCD bytes, least significant pair first: 123 gives 0x23, 0x01,
// 0x00. Only three pairs are taken, so any digits above the sixth are dropped, not clamped.
void set_bcd(Machine& m, uint16_t address, uint32_t value) {
    for (int k = 0; k < 3; ++k, value /= 100) {
        const uint32_t pair = value % 100;
        machine::write_byte(m.board, static_cast<uint16_t>(address + k),
                            static_cast<uint8_t>((pair / 10) << 4 | pair % 10));
    }
}

TEST(HighScore, ReadBcdScore) {
    Machine m = test::machine_with_program({});
    // Board ram index 0x280 is address 0x4E80, where ram::score_1 points, so 0x90, 0x99, 0x99 read
    // as 90 + 99 * 100 + 99 * 10000 = 999990.
    m.board.ram[0x280] = 0x90;  // 0x4E80: units and tens
    m.board.ram[0x281] = 0x99;
    m.board.ram[0x282] = 0x99;
    EXPECT_EQ(play::read_bcd_score(m.board, ram::score_1), 999990u);
    set_bcd(m, ram::score_2, 123);
    EXPECT_EQ(play::read_bcd_score(m.board, ram::score_2), 123u);
}

TEST(HighScore, PokeWritesBcdAndTheScreenDigits) {
    const struct {
        uint32_t value;
        uint8_t bcd[3];    // 0x4E88, 0x4E89, 0x4E8A
        uint8_t cells[6];  // 0x43F2 down to 0x43ED, most significant first
    } cases[] = {
        {0, {0x00, 0x00, 0x00}, {0x40, 0x40, 0x40, 0x40, 0, 0}},
        {123, {0x23, 0x01, 0x00}, {0x40, 0x40, 0x40, 1, 2, 3}},
        {999990, {0x90, 0x99, 0x99}, {9, 9, 9, 9, 9, 0}},
        {100000, {0x00, 0x00, 0x10}, {1, 0, 0, 0, 0, 0}},
        {1234567, {0x99, 0x99, 0x99}, {9, 9, 9, 9, 9, 9}},  // limited to six digits
    };
    // Leading zero digits become 0x40 cells, yet 0 still shows two zero digits, and 1234567 is
    // clamped to 999999 instead of losing its top digit.
    for (const auto& c : cases) {
        Machine m = test::machine_with_program({});
        play::poke_high_score(m.board, c.value);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(m.board.ram[0x288 + k], c.bcd[k]) << c.value;
        for (int k = 0; k < 6; ++k) EXPECT_EQ(m.board.video[0x3F2 - k], c.cells[k]) << c.value;
        EXPECT_EQ(m.board.video[0x3F3], 0);  // neighbours untouched
        EXPECT_EQ(m.board.video[0x3EC], 0);
    }
}

TEST(HighScoreFile, ParseTable) {
    const struct {
        const char* text;
        bool ok;
        uint32_t value;
    } cases[] = {
        {"high_score = 4500\n", true, 4500},
        {"high_score = 4500 points\n", true, 4500},
        {"  high_score \t=  77 # the best so far\n", true, 77},
        {"high_score = 12\r\n", true, 12},
        {"high_score = 0", true, 0},
        {"high_score = 999999\n", true, 999999},
        {"high_score = 1234567\n", false, 0},
        {"high_score = -5\n", false, 0},
        {"high_score = points\n", false, 0},
        {"high_score =\n", false, 0},
        {"# high_score = 5\nhigh_score = 6\n", true, 6},
        {"high_score 5\nhigh_score = 6\n", true, 6},
        {"other = 3\nhigh_scores = 4\nhigh_score = 8\n", true, 8},
        {"high_score = x\nhigh_score = 5\n", false, 0},  // the first one decides
        {"", false, 0},
    };
    test::TempDir dir;
    const std::string path = dir.file("highscore.txt");
    // The same file is rewritten for each case. Spaces, tabs, a CR, trailing words and a # comment
    // after the number are accepted. Values above 999999, a sign and missing digits are refused.
    // Lines without '=' or with another key, such as high_scores, are skipped, and the first
    // high_score line decides even when its value is bad.
    for (const auto& c : cases) {
        test::write_file(path, c.text);
        uint32_t value = 0;
        EXPECT_EQ(records::read_high_score_file(path, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

// Each file that is there but cannot be used is said with its reason at
// start-up, never as "no saved score yet", and stays as it is.
TEST(HighScoreFile, UnreadableFilesAreSaidAndKept) {
    test::TempDir dir;
    const std::string big = dir.file("big.txt");
    // The file starts with a valid line but holds over 100000 bytes, so its size alone rejects it.
    test::write_file(big, "high_score = 5\n" + std::string(100000, '#'));
    test::write_file(dir.file("damaged.txt"), "\x01\x02garbage");
    test::write_file(dir.file("bad value.txt"), "high_score = lots\n");
    // A named pipe exists but is not a regular file, like the directory case below.
    ASSERT_EQ(mkfifo(dir.file("pipe.txt").c_str(), 0600), 0);
    const struct {
        std::string path;
        std::string why;  // empty: there is no file
    } cases[] = {
        {dir.file("missing.txt"), ""},
        {dir.path.string(), "it is not a file"},
        {dir.file("pipe.txt"), "it is not a file"},
        {big, "it is too large to be the high-score file"},
        {dir.file("damaged.txt"), "it has no high_score line"},
        {dir.file("bad value.txt"), "its high_score value is not a score"},
    };
    for (const auto& c : cases) {
        uint32_t value = 0;
        // why starts non-empty so the check proves that the reader sets it, to empty when the file
        // is missing.
        std::string why = "stale";
        EXPECT_FALSE(records::read_high_score_file(c.path, value, &why)) << c.path;
        EXPECT_EQ(why, c.why) << c.path;
        HighScoreKeeper keeper;
        records::init_high_score_keeper(keeper, c.path);
        EXPECT_EQ(records::high_score_start_line(keeper),
                  c.why.empty() ? "High score: no saved score yet (" + c.path + ")"
                                : "High score: could not read " + c.path + " (" + c.why +
                                      "); it is left as it is until a new record is saved")
            << c.path;
    }
    // Reading and init leave an unusable file's contents as they were.
    EXPECT_EQ(test::read_file(dir.file("damaged.txt")), "\x01\x02garbage");

    // ... and a new record replaces one that is a file.
    for (const std::string& path : {big, dir.file("damaged.txt"), dir.file("bad value.txt")}) {
        // on_disk starts at 9 to show that the merge reports 0 for a file it cannot read, so the
        // new score replaces it.
        uint32_t on_disk = 9, value = 0;
        std::string error;
        EXPECT_TRUE(records::save_high_score_merged(path, 700, on_disk, error)) << error;
        EXPECT_EQ(on_disk, 0u) << path;
        EXPECT_TRUE(records::read_high_score_file(path, value)) << path;
        EXPECT_EQ(value, 700u) << path;
    }
}

TEST(HighScoreFile, WriteAndInit) {
    test::TempDir dir;
    // The test does not make the settings folder inside the fresh temp dir, so the write has to
    // create it.
    const std::string path = dir.file("settings/highscore.txt");
    std::string error;
    ASSERT_TRUE(records::write_high_score_file(path, 31337, error)) << error;
    EXPECT_EQ(test::read_file(path),
              "# Gulpo port: the saved high score (written when a game ends, only the score "
              "reached before any load or rewind in that game counts).\nhigh_score = 31337\n");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    HighScoreKeeper keeper;
    // The stale flags and message show that init clears both besides loading stored; an empty path
    // then gives stored 0.
    keeper.flags = assist_rewind;
    keeper.message = "old";
    records::init_high_score_keeper(keeper, path);
    EXPECT_EQ(keeper.stored, 31337u);
    EXPECT_EQ(records::high_score_start_line(keeper), "High score: 31337 in " + path);
    EXPECT_EQ(keeper.flags, 0u);
    EXPECT_EQ(keeper.message, "");
    records::init_high_score_keeper(keeper, "");
    EXPECT_EQ(keeper.stored, 0u);
}

TEST(HighScoreTick, StoredScoreShowsAtTheFirstAttractScreenAfterStartUp) {
    Machine m = test::machine_with_program({});
    HighScoreKeeper keeper;
    keeper.stored = 4500;
    // Sets main state (address 0x4E00, ram index 0x200) and the frame count, then runs one tick.
    auto tick = [&](uint8_t state, uint32_t frames) {
        m.board.ram[0x200] = state;  // 0x4E00
        m.frame_count = frames;
        records::high_score_tick(keeper, m);
    };
    // The poke needs state 0 seen late enough first. An attract screen with no state 0 before it,
    // and state 0 at frame 50, both leave it undone, while state 0 at frame 100 followed by
    // attract pokes it.
    tick(1, 200);  // attract, but main state 0 was never seen
    tick(0, 50);   // start-up test, too early
    tick(1, 60);
    EXPECT_EQ(keeper.poked, 0);
    EXPECT_EQ(play::read_bcd_score(m.board, ram::high_score), 0u);
    tick(0, 100);
    EXPECT_EQ(keeper.poked, 0);
    tick(1, 101);
    EXPECT_EQ(keeper.poked, 1);
    EXPECT_EQ(play::read_bcd_score(m.board, ram::high_score), 4500u);
    // 0x43F2 and 0x43F1 hold leading blanks, so 0x43F0 holds the 4 of 4500.
    EXPECT_EQ(m.board.video[0x3F0], 4);  // "  4500" from 0x43F2 down
    EXPECT_EQ(keeper.message, "High score: loaded 4500");
    keeper.message.clear();
    play::poke_high_score(m.board, 0);
    // poked is now 1, so zeroing the score is not undone.
    tick(1, 102);  // only once
    EXPECT_EQ(play::read_bcd_score(m.board, ram::high_score), 0u);
    EXPECT_EQ(keeper.message, "");
}

TEST(HighScoreTick, GamesAndAssists) {
    test::TempDir dir;
    const std::string path = dir.file("highscore.txt");
    // Its parent is a plain file, so taking the lock beside it fails with Not a directory.
    const std::string blocked = dir.file("file") + "/highscore.txt";  // a folder that is a file
    test::write_file(dir.file("file"), "");
    const std::string not_counted = " reached after a load or rewind does not count)";
    constexpr uint32_t not_bcd = 0xFFFFFFFF;  // the score bytes FF FF FF
    constexpr int64_t none = -1;

    // Each step: main state, player 1 and player 2 scores, assist flags
    // added before the tick (a state load also does what the slots do: the
    // game's best starts again from nothing, and the loaded main state is
    // the previous one). After the steps the run ends, which judges a game
    // still running.
    struct Step {
        uint8_t state;
        uint32_t p1, p2;
        uint32_t assist;
    };
    // State 3 is a game in progress, and a change to 1 or 0 ends it. The game's best is the higher
    // of the two player scores, and a score reached after a rewind or cheat help is left out but
    // named in the message.
    const struct {
        const char* name;
        uint32_t stored;
        uint32_t carried;
        uint8_t high_score_bytes;  // the machine's 0x4E88-0x4E8A, all three
        std::vector<Step> steps;
        const std::string* file;
        int64_t on_disk;  // what another copy saved meanwhile
        uint32_t stored_after;
        std::string messages;  // at the game's end and at the run's
        int64_t file_after;
    } cases[] = {
        {"a clean game beats the record", 1000, 0, 0,
         {{1, 0, 0, 0}, {3, 0, 0, 0}, {3, 1500, 0, 0}, {3, 2500, 0, 0}, {1, 2500, 0, 0}}, &path, none,
         2500, "High score: new record 2500 saved to " + path, 2500},
        {"two players: the better counts", 1000, 0, 0,
         {{3, 0, 0, 0}, {3, 1200, 2200, 0}, {3, 1300, 2200, 0}, {1, 1300, 2200, 0}}, &path, none, 2200,
         "High score: new record 2200 saved to " + path, 2200},
        {"rewound once: the best before it counts", 1000, 0, 0,
         {{3, 0, 0, 0}, {3, 2000, 0, 0}, {3, 5000, 0, assist_rewind}, {1, 5000, 0, 0}}, &path, none, 2000,
         "High score: new record 2000 saved to " + path + " (the 5000" + not_counted, 2000},
        {"assisted from the start", 1000, 0, 0,
         {{1, 0, 0, 0}, {3, 0, 0, 0}, {3, 3000, 0, assist_state_loaded}, {1, 3000, 0, 0}}, &path, none,
         1000, "High score: this game used save/load or rewind, so its 3000 is not saved", none},
        {"the high score a loaded state brought is never saved", 1000, 8000, 0x99,
         {{3, 0, 0, 0}, {3, 100, 0, assist_state_loaded}, {3, 9000, 0, 0}, {0, 9000, 0, 0}}, &path, none,
         1000, "High score: this game used save/load or rewind, so its 9000 is not saved", none},
        {"nor one of bytes that are no BCD", 0, 1666665, 0xFF,
         {{1, 0, 0, 0}, {3, 0, 0, assist_state_loaded}, {1, 0, 0, 0}}, &path, none, 0, "", none},
        {"score bytes that are no BCD are no score", 0, 0, 0,
         {{3, 0, 0, 0}, {3, not_bcd, 0, 0}, {1, not_bcd, 0, 0}}, &path, none, 0, "", none},
        {"modified rules say so", 1000, 0, 0,
         {{3, 0, 0, 0}, {3, 105000, 0, assist_modded}, {1, 105000, 0, 0}}, &path, none, 1000,
         "High score: this game played with modified rules, so its 105000 is not saved", none},
        {"a rewind with modified rules says both", 1000, 0, 0,
         {{3, 0, 0, 0}, {3, 3000, 0, assist_rewind | assist_modded}, {1, 3000, 0, 0}}, &path, none, 1000,
         "High score: this game used save/load or rewind and played with modified rules, so its 3000 is not saved",
         none},
        {"the cheat after a clean start", 1000, 0, 0,
         {{3, 0, 0, 0}, {3, 2000, 0, 0}, {3, 5000, 0, assist_cheat_help}, {1, 5000, 0, 0}}, &path, none, 2000,
         "High score: new record 2000 saved to " + path +
             " (the 5000 reached after the game used a cheat-like help does not count)",
         2000},
        {"another copy saved a higher record meanwhile", 1000, 0, 0,
         {{3, 0, 0, 0}, {3, 2500, 0, 0}, {1, 2500, 0, 0}}, &path, 9000, 9000, "", 9000},
        {"another copy saved a lower one", 1000, 0, 0, {{3, 0, 0, 0}, {3, 2500, 0, 0}, {1, 2500, 0, 0}}, &path,
         2000, 2500, "High score: new record 2500 saved to " + path, 2500},
        {"no record, nothing said", 5000, 0, 0, {{3, 0, 0, 0}, {3, 100, 0, 0}, {1, 100, 0, 0}}, &path, none,
         5000, "", none},
        {"a record that cannot be written stays in memory", 10, 0, 0,
         {{3, 0, 0, 0}, {3, 20, 0, 0}, {1, 20, 0, 0}}, &blocked, none, 20,
         "High score: could not save the new record 20 (cannot lock " + blocked +
             ".lock: Not a directory); it is kept to be saved later",
         none},
        {"a new game clears the flags", 1000, 0, 0,
         {{1, 0, 0, assist_cheat_help}, {3, 0, 0, 0}, {3, 1100, 0, 0}, {1, 1100, 0, 0}}, &path, none,
         1100, "High score: new record 1100 saved to " + path, 1100},
        {"a game still running when the run ends is judged then", 0, 0, 0, {{3, 0, 0, 0}, {3, 700, 0, 0}}, &path,
         none, 700, "High score: new record 700 saved to " + path, 700},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(path);
        if (c.on_disk != none) {
            std::string error;
            ASSERT_TRUE(records::write_high_score_file(path, uint32_t(c.on_disk), error)) << error;
        }
        Machine m = test::machine_with_program({});
        // All three high-score bytes get the same value, so 0x99 reads as 999999 and 0xFF is not
        // BCD.
        for (int k = 0; k < 3; ++k) m.board.ram[0x288 + k] = c.high_score_bytes;
        HighScoreKeeper keeper;
        keeper.path = *c.file;
        keeper.stored = c.stored;
        // poked = 1 marks the start-up poke as done, so it does not overwrite the high-score bytes
        // set above.
        keeper.poked = 1;
        for (const Step& s : c.steps) {
            m.board.ram[0x200] = s.state;
            if (s.p1 == not_bcd)
                for (int k = 0; k < 3; ++k) m.board.ram[0x280 + k] = 0xFF;
            else
                set_bcd(m, ram::score_1, s.p1);
            set_bcd(m, ram::score_2, s.p2);
            keeper.flags |= s.assist;
            // A load resets the game's best, sets the carried value and makes the loaded state the
            // previous one, so the load itself is not seen as a state change.
            if (s.assist & assist_state_loaded) {
                keeper.best = 0;
                keeper.carried = c.carried;
                keeper.previous_state = s.state;
            }
            records::high_score_tick(keeper, m);
        }
        std::string messages = keeper.message;
        keeper.message.clear();
        // Judges a game still in state 3, as in the last case, where 700 is saved with no state
        // change.
        records::save_high_score_at_game_end(keeper, m);  // the run's end
        messages += keeper.message;
        EXPECT_EQ(keeper.stored, c.stored_after) << c.name;
        EXPECT_EQ(messages, c.messages) << c.name;
        uint32_t in_file = 0;
        EXPECT_EQ(records::read_high_score_file(path, in_file), c.file_after != none) << c.name;
        if (c.file_after != none) {
            EXPECT_EQ(in_file, uint32_t(c.file_after)) << c.name;
        }
    }

    // Only a score the reader takes back is written.
    std::string error;
    // 1666665 is above 999999, which the reader refuses, so the writer refuses it too.
    EXPECT_FALSE(records::write_high_score_file(path, 1666665, error));
    EXPECT_EQ(error, "1666665 is not a score (0 to 999999)");
}

// A record whose file another copy keeps locked: the game end does not wait
// for it, the record stays pending (through a restart too) and is saved at
// the next game's start once the lock is let go; at exit it is given up
// with its reason while the lock is still held.
TEST(HighScoreTick, ARecordWhoseFileIsLockedStaysPendingUntilItIsSaved) {
    test::TempDir dir;
    const std::string path = dir.file("highscore.txt");
    // The tail of each message while another holder keeps the .lock file next to path.
    const std::string held = "(cannot lock " + path + ".lock: another program keeps it locked)";
    files::FileLock other;
    // other takes the lock first, so every save the keeper tries below finds it held.
    ASSERT_TRUE(files::lock_file(other, path));
    Machine m = test::machine_with_program({});
    HighScoreKeeper keeper;
    records::init_high_score_keeper(keeper, path);
    keeper.stored = 1000;
    keeper.poked = 1;
    const auto tick = [&](uint8_t state, uint32_t score) {
        m.board.ram[0x200] = state;
        set_bcd(m, ram::score_1, score);
        keeper.message.clear();
        records::high_score_tick(keeper, m);
    };
    tick(3, 0);
    tick(3, 2500);
    const auto ended_at = std::chrono::steady_clock::now();
    tick(1, 2500);
    EXPECT_LT(std::chrono::steady_clock::now() - ended_at, std::chrono::milliseconds(2000)) << "not 5 s";
    EXPECT_EQ(keeper.message,
              "High score: could not save the new record 2500 " + held + "; it is kept to be saved later");
    // The record counts as stored at once and stays pending until a write succeeds.
    EXPECT_EQ(keeper.stored, 2500u) << "the score shown";
    EXPECT_EQ(keeper.pending, 2500u);

    keeper.message.clear();  // logged by the tick
    log::text.clear();
    records::save_pending_high_score(keeper, 0);  // an exit now: the line is logged at once
    EXPECT_EQ(log::text, "High score: the new record 2500 was not saved to " + path + " " + held + "\n");
    EXPECT_EQ(keeper.message, "");
    // A restart keeps both the pending and the stored value.
    records::restart_high_score_keeper(keeper);
    EXPECT_EQ(keeper.pending, 2500u);
    EXPECT_EQ(keeper.stored, 2500u);
    keeper.poked = 1;
    // A new game's start retries the pending save, and while the file is still locked it says
    // nothing.
    tick(3, 0);  // the next game: still locked, nothing more said
    EXPECT_EQ(keeper.message, "");
    // This game ends at 300, below the stored 2500, so nothing new is recorded; once the lock is
    // released, the next game's start saves 2500.
    tick(1, 300);
    files::unlock_file(other);
    tick(3, 0);
    EXPECT_EQ(keeper.message, "High score: new record 2500 saved to " + path);
    EXPECT_EQ(keeper.pending, 0u);
    uint32_t in_file = 0;
    EXPECT_TRUE(records::read_high_score_file(path, in_file));
    EXPECT_EQ(in_file, 2500u);
}

TEST(HighScore, AssistFlagTable) {
    const auto& t = records::assist_flag_table();
    // Each entry's bit is 1 shifted by its index, so the table order is the bit order; entries 0,
    // 1 and 8 are spot-checked by label or description.
    for (size_t k = 0; k < t.size(); ++k) EXPECT_EQ(t[k].bit, 1u << k);
    EXPECT_STREQ(t[0].label, "STATE LOADED");
    EXPECT_STREQ(t[1].description, "rewound the game");
    EXPECT_STREQ(t[8].label, "MODDED");
}

}  // namespace
}  // namespace vorblix
