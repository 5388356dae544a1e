/*
 * Tests the save slots: the file paths for each slot number, the 20-byte container header put
 * before a saved state, the labels the slot menu shows, and saving, loading and rewinding through
 * a SlotStore. Game wires a SlotStore to a small running machine, its high-score keeper, its
 * rewind ring and callbacks that record statuses, sprite syncs and after-load calls. Each test
 * then drives save_to_slot, load_from_slot, refresh_slot_infos or rewind_step and checks both the
 * machine state and the lines written to the log. SlotsInUtc fixes the time zone so the dates in
 * labels come out the same on every machine.
 */
#include "play/slots.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "log/log.h"
#include "log/saver.h"
#include "machine/ram_map.h"
#include "support/failing_rename.h"
#include "play/state_fixture.h"
#include "play/states.h"
#include "support/environment.h"
#include "support/temp_dir.h"

namespace vorblix {
namespace {
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Turns text into a byte vector, so plain strings can stand in for file contents or bad states.
Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Writes the bytes as they are, with no container header added, to make bare or damaged slot
// files.
void write_bytes(const std::string& path, const Bytes& b) {
    test::write_file(path, std::string(b.begin(), b.end()));
}

// Slashes are made the same on both sides so that Windows paths compare equal, and the text must
// end a log line to match.
bool logged(const std::string& line) {
    return test::slashes(log::text).find(test::slashes(line) + "\n") != std::string::npos;
}

// Dates in the labels are local time; the tests fix the zone.
class SlotsInUtc : public ::testing::Test {
protected:
    // The TZ variable only takes effect once tzset reads it again, so both steps happen before
    // each test.
    void SetUp() override {
        test::set_environment("TZ", "UTC");
#ifdef _WIN32
        _tzset();
#else
        tzset();
#endif
    }
};

// A running game with the records a save or a load works on.
struct Game {
    // Each Game has its own folder, so slot files from one test are never seen by another.
    test::TempDir dir;
    test::RunningMachine run;
    HighScoreKeeper keeper;
    RewindRing ring;
    uint8_t redraw = 0;
    int syncs = 0;
    std::vector<bool> after_loads;
    std::vector<std::string> statuses;
    // The store only points at the records above it, so Game must outlive every call made through
    // store.
    SlotStore store;

    // The log is cleared last, so logged() sees only what the test itself causes.
    Game() {
        store.folder = dir.path.string();
        store.machine = &run.m;
        store.chip = &run.chip;
        store.keeper = &keeper;
        store.rewind = &ring;
        store.redraw = &redraw;
        store.show_status = [this](const std::string& text) {
            statuses.push_back(text);
            log::write_line("State: " + text);
        };
        store.sync_sprites = [this] { ++syncs; };
        store.after_load = [this](bool counts) { after_loads.push_back(counts); };
        log::text.clear();
    }
    // RAM at a Z80 address.
    uint8_t& ram(uint16_t address) { return run.m.board.ram[address - ram::work_first]; }
    // The whole machine and sound chip as write_state would save them, which is what the tests
    // compare before and after loads.
    Bytes state() { return test::state_of(run.m, run.chip); }
    // Gives an empty string when no status was shown yet, instead of reading past an empty vector.
    std::string last_status() { return statuses.empty() ? "" : statuses.back(); }
};

// Slot 1 is the quicksave file; slots 2 to 8 are slotN.sav; slot numbers outside 1 to 8 give an
// empty path.
TEST(Slots, FilePaths) {
    EXPECT_EQ(test::slashes(states::slot_file_path("/cfg", 1)), "/cfg/quicksave.sav");
    EXPECT_EQ(test::slashes(states::slot_file_path("/cfg", 2)), "/cfg/slot2.sav");
    EXPECT_EQ(test::slashes(states::slot_file_path("/cfg", 8)), "/cfg/slot8.sav");
    EXPECT_EQ(states::slot_file_path("/cfg", 0), "");
    EXPECT_EQ(states::slot_file_path("/cfg", 9), "");
    EXPECT_EQ(states::slot_file_path("", 1), "");  // no settings folder: no file
}

// The score bytes hold the digits two to a byte with the lowest pair first: 0x40, 0x23, 0x01 read
// as 01 23 40, which is 12340.
TEST(Slots, ContainerHeader) {
    Game g;
    g.ram(ram::current_player) = 1;  // player 2
    g.ram(ram::lives) = 3;
    g.ram(ram::level) = 4;
    g.ram(ram::score_2) = 0x40;  // player 2's score 12,340
    g.ram(ram::score_2 + 1) = 0x23;
    g.ram(ram::score_2 + 2) = 0x01;
    const Bytes state = g.state();
    Bytes file;
    // The header is magic GLSV, version 1, the player number (current_player + 1), lives, the
    // round (level + 1), the score as a little-endian 32-bit value (12340 is 0x3034, so bytes 0x34
    // 0x30 0 0), then the time as a little-endian 64-bit value.
    states::make_slot_container(g.run.m, state, 0x0102030405060708, file);
    ASSERT_EQ(file.size(), 20 + state.size());
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 20),
              (Bytes{'G', 'L', 'S', 'V', 1, 2, 3, 5, 0x34, 0x30, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1}));
    Bytes back;
    SlotInfo info;
    // Parsing gives back the state bytes after the header together with the fields, and raw 0
    // marks a file that had the header.
    ASSERT_TRUE(states::parse_slot_container(file, back, &info));
    EXPECT_EQ(back, state);
    EXPECT_EQ(info.present, 1);
    EXPECT_EQ(info.raw, 0);
    EXPECT_EQ(info.player, 2);
    EXPECT_EQ(info.lives, 3);
    EXPECT_EQ(info.round, 5);
    EXPECT_EQ(info.score, 12340);
    EXPECT_EQ(info.time, 0x0102030405060708);

    // With level 255 the round byte stays 255, and current_player 0 writes player 1 into byte 5.
    g.ram(ram::level) = 255;  // stays 255 rather than wrapping to 0
    g.ram(ram::current_player) = 0;
    states::make_slot_container(g.run.m, state, 0, file);
    EXPECT_EQ(file[5], 1);
    EXPECT_EQ(file[7], 255);
}

// A state with no GLSV magic, a GLSV file too short for a header, and a header of another version
// are each taken whole as a bare state.
TEST(Slots, FilesWithoutTheHeaderAreBareStates) {
    const Bytes state = bytes_of("GLST and more");
    Bytes header_v2 = bytes_of("GLSV");
    header_v2.resize(30, 0);
    header_v2[4] = 2;
    for (const Bytes& file : {state, bytes_of("GLSV\x01short"), header_v2}) {
        Bytes out;
        SlotInfo info;
        info.score = 5;
        // Each bare file still counts as present, with raw set; the info fields are reset, so the
        // score of 5 set before parsing comes back as 0.
        ASSERT_TRUE(states::parse_slot_container(file, out, &info));
        EXPECT_EQ(out, file);
        EXPECT_EQ(info.present, 1);
        EXPECT_EQ(info.raw, 1);
        EXPECT_EQ(info.score, 0);
        EXPECT_EQ(info.time, 0);
    }
    Bytes out = state;
    SlotInfo info;
    info.present = 1;
    // Empty input is the only failure here: out is cleared and present goes to 0, even though both
    // held values before the call.
    EXPECT_FALSE(states::parse_slot_container({}, out, &info));
    EXPECT_EQ(info.present, 0);
    EXPECT_TRUE(out.empty());
}

// A label is the slot number, then month-day and hours-minutes, an L with the round (at most 99),
// and the score, cut to 24 characters. A bare state shows OLD SAVE in place of the round and
// score.
TEST_F(SlotsInUtc, SlotLabels) {
    // The seconds after the epoch for that moment: 31 days, 13 hours and 5 minutes.
    const int64_t feb1 = 31 * 86400 + 13 * 3600 + 5 * 60;  // 1970-02-01 13:05
    auto info = [](uint8_t raw, int64_t time, int32_t round, int32_t score) {
        SlotInfo i;
        i.present = 1;
        i.raw = raw;
        i.time = time;
        i.round = round;
        i.score = score;
        return i;
    };
    const struct {
        int slot;
        SlotInfo info;
        const char* label;
    } cases[] = {
        {3, SlotInfo{}, "3 EMPTY"},
        {1, info(1, 0, 0, 0), "1 OLD SAVE 01-01 0000"},
        {2, info(0, feb1, 7, 4500), "2 02-01 1305 L7 4500"},
        {2, info(0, feb1, 150, 4500), "2 02-01 1305 L99 4500"},
        {2, info(0, feb1, 12, 123456789), "2 02-01 1305 L12 1234567"},  // cut at 24
        {4, info(0, INT64_MAX, 5, 100), "4 L5 100"},                    // no date for that time
        {4, info(1, INT64_MIN, 0, 0), "4 OLD SAVE"},
    };
    for (const auto& c : cases) {
        std::string label = "old text";
        // The label is overwritten, not appended to, so old text in it never shows.
        states::slot_label(label, c.slot, c.info);
        EXPECT_EQ(label, c.label);
    }
}

// A save writes the container and keeps the slot's info; a load puts the state back and resets the
// records that the load made stale.
TEST(Slots, SaveAndLoadThroughTheFile) {
    Game g;
    g.run.ticks(30);
    g.ram(ram::main_state) = 3;  // a running one-player game with three lives (DIP 0xC9)
    g.ram(ram::lives) = 2;
    g.ram(ram::level) = 3;
    g.ram(ram::score_1) = 0x50;     // 50 points
    g.ram(ram::high_score) = 0x70;  // high score 70
    g.keeper.carried = 5;
    const Bytes saved = g.state();
    // Slot 0 has no file path, so the save is refused.
    ASSERT_FALSE(states::save_to_slot(g.store, 0));
    ASSERT_TRUE(states::save_to_slot(g.store, 3));
    EXPECT_TRUE(fs::exists(g.dir.file("slot3.sav")));
    // The file is written under a .tmp name first, and no .tmp file is left once the save is done.
    EXPECT_FALSE(fs::exists(g.dir.file("slot3.sav.tmp")));
    EXPECT_EQ(g.last_status(), "saved to slot 3");
    const SlotInfo& info = g.store.infos[3];
    EXPECT_EQ(info.present, 1);
    // The saved level was 3, so the header gives round 4.
    EXPECT_EQ(info.round, 4);
    std::string label;
    states::slot_label(label, 3, info);
    // substr(2) drops the slot number and its space from the label, leaving the part the log line
    // quotes.
    EXPECT_TRUE(logged("State: slot 3 saved (" + label.substr(2) + ", lives 2)")) << log::text;

    g.run.ticks(10);
    g.ram(ram::lives) = 1;
    g.ram(ram::score_1) = 0x99;
    // Rewind snapshots from after the save are dropped by the load, which the ring count below
    // shows.
    for (int k = 0; k < 5; ++k) states::rewind_push(g.ring, g.state());
    ASSERT_TRUE(states::load_from_slot(g.store, 3));
    EXPECT_EQ(g.state(), saved);
    EXPECT_EQ(g.keeper.flags, assist_state_loaded);
    EXPECT_EQ(g.keeper.best, 0u);
    // The high score bytes 0x70 read as 70 points, and that becomes the carried high score.
    EXPECT_EQ(g.keeper.carried, 70u);  // saved without an assist: its high score counts
    // previous_state takes main_state of the loaded state, which is 3.
    EXPECT_EQ(g.keeper.previous_state, 3u);
    EXPECT_EQ(g.ring.count, 0u);
    EXPECT_EQ(g.redraw, 1);
    EXPECT_EQ(g.syncs, 1);
    EXPECT_EQ(g.after_loads, std::vector<bool>{true});
    EXPECT_TRUE(logged("Achievements: after the load the game still counts for achievements"));
    EXPECT_TRUE(logged("State: slot 3 loaded (" + label.substr(2) +
                       "; score before the load 99, in the machine now 50; lives before the load "
                       "1, in the machine now 2)"))
        << log::text;
    EXPECT_EQ(g.last_status(),
              "loaded (the high score is now the one this state had; what you score from now on "
              "in this game will not count for records, but achievements still count)");
    // The load emptied the ring, so a rewind step right after it has nothing to go back to.
    EXPECT_FALSE(states::rewind_step(g.store));  // nothing before the load to go back to
}

// A state saved while an assist flag was set leaves the keeper's carried high score as it was when
// it loads.
TEST(Slots, AStateSavedInAnAssistedGameKeepsTheCarriedHighScore) {
    Game g;
    g.ram(ram::high_score) = 0x70;
    g.keeper.flags = assist_rewind;
    ASSERT_TRUE(states::save_to_slot(g.store, 2));
    g.keeper = HighScoreKeeper{};
    g.keeper.carried = 5;
    ASSERT_TRUE(states::load_from_slot(g.store, 2));
    EXPECT_EQ(g.keeper.carried, 5u);
    // after_load gets false here because this game was never set to a running game, so the log
    // gives that reason.
    EXPECT_EQ(g.after_loads, std::vector<bool>{false});
    EXPECT_TRUE(
        logged("Achievements: after the load the game does not count for achievements "
               "(not a running one-player game with 3 lives)"));
}

TEST(Slots, AnUnwritableFolderKeepsTheSlotInMemory) {
    Game g;
    // A plain file under the folder's name makes every write into that folder fail with "Not a
    // directory".
    const std::string blocker = g.dir.file("not-a-folder");
    test::write_file(blocker, "");
    g.store.folder = blocker;
    g.ram(ram::lives) = 3;
    const Bytes saved = g.state();
    const std::string error = "cannot write " + blocker + "/quicksave.sav.tmp: Not a directory";
    // The save returns false, but the state is kept in memory for the slot, so it can still be
    // loaded.
    EXPECT_FALSE(states::save_to_slot(g.store, 1));
    EXPECT_FALSE(g.store.memory[1].empty());
    EXPECT_EQ(test::slashes(g.last_status()),
              test::slashes("kept in memory only, the file could not be written (" + error + ")"));
    std::string label;
    states::slot_label(label, 1, g.store.infos[1]);
    EXPECT_TRUE(logged("State: slot 1 kept in memory only (the file could not be written: " +
                       error + ") (" + label.substr(2) + ", lives 3)"))
        << log::text;
    // The status for slot 2 uses a different wording from the quicksave slot when only the memory
    // copy was kept.
    EXPECT_FALSE(states::save_to_slot(g.store, 2));
    EXPECT_EQ(g.last_status(), "saved to slot 2 (memory only: the file could not be written)");

    g.run.ticks(8);
    // The load takes the memory copy, since no file exists.
    ASSERT_TRUE(states::load_from_slot(g.store, 1));
    EXPECT_EQ(g.state(), saved);
    // A refresh does not drop a slot that only has a memory copy: its info still shows the saved
    // lives.
    states::refresh_slot_infos(g.store);
    EXPECT_EQ(g.store.infos[1].present, 1);
    EXPECT_EQ(g.store.infos[1].lives, 3);
}

// While a slot has a newer copy in memory than in its file, its info and its loads use the memory
// copy.
TEST(Slots, AFailedSaveNeverBringsBackTheOlderFile) {
    Game g;
    g.ram(ram::lives) = 1;
    ASSERT_TRUE(states::save_to_slot(g.store, 2));  // game A in the file
    g.run.ticks(12);
    g.ram(ram::lives) = 2;
    const Bytes newer = g.state();
    {
        const test::FailingRename failing;               // the next write fails
        EXPECT_FALSE(states::save_to_slot(g.store, 2));  // game B in memory only
    }
    EXPECT_EQ(g.store.infos[2].lives, 2);  // the slot shows B, not the file

    g.run.ticks(5);
    ASSERT_TRUE(states::load_from_slot(g.store, 2));
    EXPECT_EQ(g.state(), newer);

    g.ram(ram::lives) = 3;
    // Once the file is written, the memory copy is cleared, so the file is the slot's only copy
    // again.
    EXPECT_TRUE(states::save_to_slot(g.store, 2));  // written: the memory copy goes
    EXPECT_TRUE(g.store.memory[2].empty());
    EXPECT_EQ(g.store.infos[2].lives, 3);
}

// Quick saves and loads in a row on a disk that takes a while for each
// save, its saves beside the game: each load takes the newest save, and
// the end of the run leaves the newest in the file, not an older one that
// happened to be written last.
TEST(Slots, QuickSavesAndLoadsInARowOnASlowDiskEndWithTheNewestInTheFile) {
    // Each flush now takes 300 ms, so saves pile up behind the background saver while the loop
    // goes on.
    const files::FlushFunction real_flush = files::flush_to_disk;
    files::flush_to_disk = [](int) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return 0;
    };
    Game g;
    ASSERT_TRUE(files::start_saver());
    Bytes newest;
    for (int n = 1; n <= 10; ++n) {
        g.run.ticks(3);
        g.ram(ram::lives) = uint8_t(n % 4);
        const Bytes saved = g.state();
        // save_to_slot returns true before the slow write ends, and the memory copy holds the
        // newest container.
        ASSERT_TRUE(states::save_to_slot(g.store, 1));
        newest = g.store.memory[1];
        g.run.ticks(2);
        // The load has to give this save back even while older writes for the same file are still
        // queued.
        ASSERT_TRUE(states::load_from_slot(g.store, 1));
        EXPECT_EQ(g.state(), saved) << n;
    }
    // Waits up to 1500 ms for the queued writes; the real flush goes back only after that, so no
    // write in the queue uses it.
    EXPECT_TRUE(files::finish_saves(1500));
    files::flush_to_disk = real_flush;
    EXPECT_EQ(test::read_file(g.dir.file("quicksave.sav")), std::string(newest.begin(), newest.end()));
    // No save was dropped along the way.
    EXPECT_EQ(log::text.find("not saved"), std::string::npos) << log::text;
}

TEST_F(SlotsInUtc, ABareStateFileShowsAsAnOldSaveAndLoads) {
    Game g;
    g.run.ticks(4);
    const Bytes saved = g.state();
    const std::string path = g.dir.file("quicksave.sav");
    // A bare state with no header, as written straight to the file.
    write_bytes(path, saved);
    const std::chrono::sys_seconds when = std::chrono::sys_days{std::chrono::March / 4 / 2024} +
                                          std::chrono::hours{21} + std::chrono::minutes{7};
    // The file's modification time is what the label of a bare state shows as its date.
    fs::last_write_time(path, std::chrono::file_clock::from_sys(when));
    states::refresh_slot_infos(g.store);
    std::string label;
    states::slot_label(label, 1, g.store.infos[1]);
    EXPECT_EQ(label, "1 OLD SAVE 03-04 2107");
    // Slot 4 has no file, so it is not present.
    EXPECT_EQ(g.store.infos[4].present, 0);

    g.run.ticks(3);
    ASSERT_TRUE(states::load_from_slot(g.store, 1));
    EXPECT_EQ(g.state(), saved);
    EXPECT_TRUE(
        logged("State: slot 1 loaded (OLD SAVE 03-04 2107; score before the load 0, in the "
               "machine now 0; lives before the load 0, in the machine now 0)"))
        << log::text;
}

// Each refused load leaves the running machine, the keeper's flags and the after-load calls as
// they were, which the checks at the end show.
TEST(Slots, LoadsThatFindNothingOrAreRefused) {
    Game g;
    g.run.ticks(6);
    EXPECT_FALSE(states::load_from_slot(g.store, 1));
    EXPECT_TRUE(logged("State: slot 1 is empty"));
    // The empty quicksave slot gets a status that points at the save key, while other slots say
    // only that they are empty.
    EXPECT_EQ(g.last_status(), "nothing saved yet (F2 saves)");
    EXPECT_FALSE(states::load_from_slot(g.store, 5));
    EXPECT_EQ(g.last_status(), "slot 5 is empty");
    std::string error;
    Bytes file;
    EXPECT_FALSE(states::read_slot_file(g.dir.file("slot5.sav"), file, &error));
    EXPECT_EQ(error, "there is no saved state yet (" + g.dir.file("slot5.sav") + ")");

    // A zero-length file counts as an empty slot, not as a damaged one.
    test::write_file(g.dir.file("slot4.sav"), "");
    EXPECT_FALSE(states::load_from_slot(g.store, 4));
    EXPECT_EQ(g.last_status(), "slot 4 is empty");

    // A header whose state is damaged shows its header but does not load.
    g.ram(ram::lives) = 4;
    ASSERT_TRUE(states::save_to_slot(g.store, 6));
    Bytes damaged;
    ASSERT_TRUE(states::read_slot_file(g.dir.file("slot6.sav"), damaged, nullptr));
    // Byte 100 lies past the 20-byte header, so the header still reads but the state's checksum
    // fails.
    damaged[100] ^= 1;
    write_bytes(g.dir.file("slot6.sav"), damaged);
    states::refresh_slot_infos(g.store);
    // A refresh reads only the header, so the damaged slot still shows its lives and no raw flag.
    EXPECT_EQ(g.store.infos[6].raw, 0);
    EXPECT_EQ(g.store.infos[6].lives, 4);
    g.ram(ram::lives) = 0;
    const Bytes running = g.state();
    EXPECT_FALSE(states::load_from_slot(g.store, 6));
    EXPECT_EQ(g.last_status(), "could not load: the saved state is damaged (checksum differs)");

    // 70000 bytes is more than a slot file may hold, so the load is refused before the state is
    // parsed.
    write_bytes(g.dir.file("slot7.sav"), Bytes(70000, 0));
    EXPECT_FALSE(states::load_from_slot(g.store, 7));
    EXPECT_EQ(g.last_status(), "could not load: not a saved state (too large)");

    // Something under the slot's name that is no file is said as such, not
    // as an empty slot.
    fs::create_directory(g.dir.file("slot8.sav"));
    EXPECT_FALSE(states::load_from_slot(g.store, 8));
    EXPECT_EQ(g.last_status(), "could not load: " + g.dir.file("slot8.sav") + ": it is not a file");

    EXPECT_EQ(g.state(), running);
    EXPECT_EQ(g.keeper.flags, 0u);
    EXPECT_TRUE(g.after_loads.empty());
}

// Both the previous and current sprite records take the machine's sprites, so the first frame
// after a load has no motion between them.
TEST(Slots, SyncSpriteHistory) {
    SpriteHistory h;
    Machine m = test::machine_with_program({});
    for (int k = 0; k < 16; ++k) {
        m.board.sprite_attr[k] = static_cast<uint8_t>(k + 1);
        m.board.sprite_xy[k] = static_cast<uint8_t>(100 + k);
    }
    states::sync_sprite_history(h, m);
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(h.previous_attr[k], k + 1);
        EXPECT_EQ(h.current_attr[k], k + 1);
        EXPECT_EQ(h.previous_xy[k], 100 + k);
        EXPECT_EQ(h.current_xy[k], 100 + k);
    }
}

// The driver pushes the state at the start of each tick; a rewind step goes
// back to the start of the last tick run.
TEST(Rewind, KeepsTheNewest1800Snapshots) {
    // The tick counters are fed to the store so the test can check that a rewind step moves each
    // of them by one.
    Game g;
    int32_t frames_rewound = 0, ticks_this_pass = 0;
    uint64_t tick_count = 2000;
    int after_rewinds = 0;
    g.store.frames_rewound = &frames_rewound;
    g.store.tick_count = &tick_count;
    g.store.ticks_this_pass = &ticks_this_pass;
    g.store.after_rewind = [&] { ++after_rewinds; };
    for (int t = 0; t < 2000; ++t) {
        states::rewind_push(g.ring, g.state());
        g.run.tick();
    }
    // 2000 pushes into a ring of 1800 keep only the newest 1800, and the slot vector grows no
    // larger.
    EXPECT_EQ(g.ring.count, 1800u);
    EXPECT_EQ(g.ring.slots.size(), 1800u);

    g.ram(ram::main_state) = 1;
    // The newest snapshot was pushed before the last tick ran, so its frame count is 1999.
    ASSERT_TRUE(states::rewind_step(g.store));
    EXPECT_EQ(g.run.m.frame_count, 1999u);
    EXPECT_EQ(g.keeper.flags, assist_rewind);
    EXPECT_EQ(g.keeper.previous_state, 0u);  // RAM 0x4E00 of the snapshot
    EXPECT_EQ(g.syncs, 1);
    EXPECT_EQ(after_rewinds, 1);
    EXPECT_EQ(frames_rewound, 1);
    EXPECT_EQ(ticks_this_pass, 1);
    // The step adds one to tick_count, from 2000 to 2001.
    EXPECT_EQ(tick_count, 2001u);
    for (int k = 1; k < 1800; ++k) ASSERT_TRUE(states::rewind_step(g.store));
    // The oldest snapshot kept was pushed before tick 200, since the first 200 were pushed out.
    EXPECT_EQ(g.run.m.frame_count, 200u);
    const Bytes oldest = g.state();
    EXPECT_FALSE(states::rewind_step(g.store));  // empty: nothing changes
    EXPECT_EQ(g.state(), oldest);
    EXPECT_EQ(frames_rewound, 1800);
}

// A snapshot that read_state refuses is still removed from the ring, and the machine and flags
// stay as they were.
TEST(Rewind, ARefusedSnapshotIsUsedUp) {
    Game g;
    states::rewind_push(g.ring, g.state());
    states::rewind_push(g.ring, bytes_of("not a state"));
    const Bytes before = g.state();
    EXPECT_FALSE(states::rewind_step(g.store));
    EXPECT_EQ(g.ring.count, 1u);
    EXPECT_EQ(g.state(), before);
    EXPECT_EQ(g.keeper.flags, 0u);

    RewindRing none;
    // With capacity 0, push keeps nothing and allocates no slots.
    none.capacity = 0;
    states::rewind_push(none, g.state());
    EXPECT_EQ(none.count, 0u);
    EXPECT_TRUE(none.slots.empty());
}

}  // namespace
}  // namespace vorblix
