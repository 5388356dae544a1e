// The built program while another program holds the locks of its record
// files (a second copy stopped with Ctrl+Z keeps them for good): play goes
// on at full speed, what could not be saved is kept in memory and saved once
// the lock is let go, and what is still held at exit is given up with its
// reason, at once when the run is asked to stop. And the lock files a run
// with sudo left behind, which the user may not write, stop no save, and a
// run with sudo follows the user's links only where the user may. POSIX
// only: the locks are held, and the runs started, from a shell.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "log/saver.h"
#include "program_fixture.h"
#include "support/steered_game.h"

namespace vorblix {
namespace {

const char* const record_files[] = {"highscore.txt", "achievements.cfg", "records.cfg"};

// The steered game on the playing set: the --test-clear entry gives level 7
// a best at tick 400, POWER UP unlocks at tick 1088 and two more at 2117,
// the maze is cleared at 6604 (level 1's best) and the game ends at 7111 in
// a record of 4320.
struct LockedSandbox {
    test::ProgramSandbox box;
    std::string replay = box.dir.file("steered.replay");
    std::string log = box.dir.file("log.txt");
    std::string script_path = box.dir.file("run.sh");
    std::string script = "trap 'kill $holder0 $holder1 $holder2 2>/dev/null' EXIT\n";
    std::string program = test::program_path();
    std::string environment;   // more NAME=value words for the program's environment
    bool with_replay = true;   // the steered game; else the attract screen

    LockedSandbox() {
        test::write_synthetic_rom_zip(box.folder(), test::SyntheticVariant::playing);
        test::write_file(replay, test::steered_game_replay(7200));
        std::filesystem::create_directories(box.settings_folder());
    }
    std::string file(const std::string& name) const { return box.settings_folder() + "/" + name; }

    // Another process takes the lock of the file (as the program does, with
    // flock; lock: its lock file when it is not the one in the settings
    // folder) and keeps it until let_go; the script goes on once it holds it.
    void hold(int n, std::string lock = "") {
        if (lock.empty()) lock = file(record_files[n]) + ".lock";
        const std::string held = lock + ".held";
        script += "( exec 7>>'" + lock + "'; flock -x 7; : > '" + held + "'; exec sleep 300 ) &\nholder" +
                  std::to_string(n) + "=$!\nfor i in $(seq 400); do [ -e '" + held +
                  "' ] && break; sleep 0.05; done\nrm -f '" + held + "'\n";
    }
    void let_go(int n) {
        script += "kill $holder" + std::to_string(n) + "; wait $holder" + std::to_string(n) + " 2>/dev/null\n";
    }
    // The replay in the background (run_as: the command that runs it, such
    // as setpriv), its log in log_of(copy), ended after two minutes; the
    // clock starts. Copy 0's process is $pid, copy n's $pidn.
    void start(const std::vector<std::string>& args, const std::string& run_as = "", int copy = 0) {
        script += "cd '" + box.folder() + "' && timeout -s KILL 120 env HOME='" + box.dir.file("home") +
                  "' XDG_CONFIG_HOME='" + box.dir.file("config") + "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                  environment + " " + run_as + "'" + program + "' --no-dialog" +
                  (with_replay ? " --replay '" + replay + "'" : "") + " --fast";
        for (const std::string& arg : args) script += " '" + arg + "'";
        script += " > '" + log_of(copy) + "' 2>&1 &\n" + pid_of(copy) + "=$!\n";
        mark();
    }
    std::string log_of(int copy) const {
        return copy == 0 ? log : box.dir.file("log" + std::to_string(copy) + ".txt");
    }
    static std::string pid_of(int copy) { return copy == 0 ? "pid" : "pid" + std::to_string(copy); }
    // Waits for copy n (not 0) to end; its exit code goes to the file code_of(n).
    void wait_copy(int copy) {
        script += "wait $" + pid_of(copy) + "\necho $? > '" + code_of(copy) + "'\n";
    }
    std::string code_of(int copy) const { return box.dir.file("code" + std::to_string(copy) + ".txt"); }
    // The clock starts again.
    void mark() { script += "start=$(date +%s%N)\n"; }
    // Waits (up to 60 s) for a line of the log that starts with the text.
    void wait_for(const std::string& start_of_line, int copy = 0) {
        script += "for i in $(seq 1200); do grep -q '^" + start_of_line + "' '" + log_of(copy) +
                  "' && break; sleep 0.05; done\n";
    }
    void send(const std::string& signal) { script += "kill -" + signal + " $pid\n"; }
    // The same straight to the program, not through timeout (which passes
    // on only the first signal it gets).
    void send_to_program(const std::string& signal) { script += "pkill -" + signal + " -P $pid\n"; }
    void pause_ms(int ms) { script += "sleep " + std::to_string(ms / 1000.0) + "\n"; }
    // Runs the script to the program's end: its exit code, and in ms how
    // long it ran (from start, or from the last mark).
    int finish(long& ms) {
        const std::string took = box.dir.file("ms.txt");
        script += "wait $pid\ncode=$?\necho $(( ($(date +%s%N) - start) / 1000000 )) > '" + took + "'\nexit $code\n";
        test::write_file(script_path, script);
        const int status = std::system(("sh '" + script_path + "'").c_str());
        ms = std::strtol(test::read_file(took).c_str(), nullptr, 10);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// The longest time between two pictures the run's pacing line gives, in ms.
double longest_present_gap(const std::string& out) {
    const std::string key = ", longest ";
    for (const std::string& line : test::lines_of(out))
        if (line.starts_with("Pacing: time between presents") && line.find(key) != std::string::npos)
            return std::strtod(line.c_str() + line.find(key) + key.size(), nullptr);
    return -1;
}

// What the steered game keeps is all in the settings folder.
void expect_all_kept(const LockedSandbox& s, const std::string& out) {
    const std::string high_score = test::read_file(s.file("highscore.txt"));
    EXPECT_NE(high_score.find("\nhigh_score = 4320\n"), std::string::npos) << high_score;
    const std::string records = test::read_file(s.file("records.cfg"));
    EXPECT_NE(records.find("\nlevel 1 score "), std::string::npos) << records;
    EXPECT_NE(records.find("\nlevel 7 score 700 frames 500\n"), std::string::npos) << records;
    const std::string kept = test::read_file(s.file("achievements.cfg"));
    const std::vector<std::string> keys = test::unlocked_keys(out);
    ASSERT_EQ(keys.size(), 3u) << out;
    for (const std::string& key : keys)
        EXPECT_NE(kept.find("\nunlocked " + key + " "), std::string::npos) << key << "\n" << kept;
}

// The locks are let go while the run goes on (each once its first save has
// failed, during the freezes of --stall that give this script the time):
// the achievements are saved at the next try, the personal bests with the
// next level result, the high score at exit, and nothing is lost.
TEST(ProgramLocks, WhatAHeldLockKeptIsSavedOnceItIsLetGo) {
    LockedSandbox s;
    for (int n = 0; n < 3; ++n) s.hold(n);
    s.start({"--test-clear", "7,700,500", "--stall", "1200:3000,7190:3000"});
    s.wait_for("Achievements: could not save ");
    s.wait_for("Records: could not save ");
    s.let_go(1);
    s.let_go(2);
    s.wait_for("High score: could not save ");
    s.let_go(0);
    long ms = 0;
    ASSERT_EQ(s.finish(ms), 0) << test::read_file(s.log);
    const std::string out = test::read_file(s.log);
    const std::string reason = ".lock: another program keeps it locked)";
    EXPECT_TRUE(test::lines_in_order(
        out, {"Records: could not save " + s.file("records.cfg") + " (cannot lock " + s.file("records.cfg") + reason +
                  "; the personal bests are kept to be saved later",
              "Records: saved the kept personal bests to " + s.file("records.cfg"),
              "High score: could not save the new record ..."}));
    EXPECT_TRUE(test::lines_in_order(
        out, {"Achievement unlocked: POWER UP at machine frame 1088",
              "Achievements: could not save " + s.file("achievements.cfg") + " (cannot lock " +
                  s.file("achievements.cfg") + reason + "; the unlocks are kept to be saved later",
              "Achievements: saved the kept unlocks to " + s.file("achievements.cfg"), "Stats: game over..."}));
    // The game's end, at tick 7111, is said once its save is done, before or
    // after the freeze; the exit saves the record.
    EXPECT_TRUE(test::lines_in_order(
        out, {"High score: could not save the new record 4320 (cannot lock " + s.file("highscore.txt") + reason +
                  "; it is kept to be saved later",
              "High score: new record 4320 saved to " + s.file("highscore.txt"), "Machine at exit: ..."}));
    EXPECT_EQ(out.find("not saved"), std::string::npos) << out;
    expect_all_kept(s, out);
}

// Locks held to the end: no save makes play wait more than a moment (a
// save used to wait 5 s, tick after tick for the achievements), and at exit
// what is still kept is given up with a line that says what and why, after
// at most a few seconds, or at once when the run is asked to stop (here
// SIGTERM during a freeze after the game's end).
TEST(ProgramLocks, WhatIsStillHeldAtExitIsGivenUpWithItsReason) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* signal;    // sent once the run is frozen; nullptr: the run ends by itself
        bool signal_again;     // and once more during the exit's wait, which it ends
        int code;
        long least_ms, most_ms;  // how long the run may take, from its start or from the signal
    } cases[] = {
        {"the run ends", {}, nullptr, false, 0, 0, 30000},
        // A stop signal is the run's normal end: the exit waits as always,
        // its lock waits to half a second before its 3 s bound, so that what
        // they came to is said within it, and the run ends soon after.
        {"SIGTERM", {"--stall", "7190:60000"}, "TERM", false, 143, 2400, 3300},
        {"SIGTERM twice", {"--stall", "7190:60000"}, "TERM", true, 143, 0, 15000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LockedSandbox s;
        for (int n = 0; n < 3; ++n) s.hold(n);
        std::vector<std::string> args = {"--test-clear", "7,700,500"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        s.start(args);
        if (c.signal) {
            s.wait_for("Test: freezing for 60000 ms");
            s.mark();
            s.send(c.signal);
            if (c.signal_again) {
                s.pause_ms(1500);
                s.send_to_program(c.signal);
            }
        }
        long ms = 0;
        ASSERT_EQ(s.finish(ms), c.code) << test::read_file(s.log);
        const std::string out = test::read_file(s.log);
        EXPECT_GE(ms, c.least_ms) << out;
        EXPECT_LT(ms, c.most_ms) << out;
        if (!c.signal) {
            // Three tries waited a moment each; a picture every 30 ticks.
            const double gap = longest_present_gap(out);
            EXPECT_GE(gap, 0) << out;
            EXPECT_LT(gap, 2000) << out;
        }
        const std::string held = ".lock: another program keeps it locked)";
        for (const std::string& line :
             {"Records: could not save " + s.file("records.cfg") + " (cannot lock " + s.file("records.cfg") + held +
                  "; the personal bests are kept to be saved later",
              "Achievements: could not save " + s.file("achievements.cfg") + " (cannot lock " +
                  s.file("achievements.cfg") + held + "; the unlocks are kept to be saved later",
              "High score: could not save the new record 4320 (cannot lock " + s.file("highscore.txt") + held +
                  "; it is kept to be saved later"})
            EXPECT_TRUE(test::lines_in_order(out, {line, "Machine at exit: ..."}));
        const auto why = [&](const char* name) {
            return c.signal_again ? std::string(files::save_stopped)
                                  : "cannot lock " + s.file(name) + ".lock: another program keeps it locked";
        };
        EXPECT_TRUE(test::lines_in_order(
            out, {"High score: the new record 4320 was not saved to " + s.file("highscore.txt") + " (" +
                      why("highscore.txt") + ")",
                  "Achievements: the new unlocks were not saved to " + s.file("achievements.cfg") + " (" +
                      why("achievements.cfg") + ")",
                  "Records: the new personal bests were not saved to " + s.file("records.cfg") + " (" +
                      why("records.cfg") + ")",
                  "Machine at exit: ..."}));
        for (const char* name : record_files) EXPECT_FALSE(std::filesystem::exists(s.file(name))) << name;
    }
}

// The user of these tests' runs as another user (the test runs as root; no
// such user needs to exist), and the command that runs a program as that user.
constexpr uid_t user = 4242;
std::string as_user() {
    const std::string id = std::to_string(user);
    return "setpriv --reuid=" + id + " --regid=" + id + " --clear-groups ";
}

// The settings folder and the rest of the sandbox given to the user.
void give_to_user(const LockedSandbox& s) {
    const std::string id = std::to_string(user);
    ASSERT_EQ(std::system(("chown -R " + id + ":" + id + " '" + s.box.folder() + "'").c_str()), 0);
}

// A run with sudo left the three files and their locks owned by root in the
// user's own settings folder (as an older version did). The next run of the
// user (here a uid of its own): a lock file of mode 644 is opened for
// reading and stays, and every save goes through; one of mode 600, which the
// user cannot open at all, is left where it is (a run with sudo may hold
// it), and each save says why it failed and keeps its results for a later
// save, up to the exit, which says what was not saved.
TEST(ProgramLocks, LockFilesLeftByARunWithSudo) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to leave files the user cannot write";
    for (const mode_t mode : {0644, 0600}) {
        SCOPED_TRACE(mode);
        LockedSandbox s;
        give_to_user(s);
        // Root's files: older results that the saves must keep.
        const std::vector<std::string> older = {"high_score = 100\n", "unlocked round_17 5\n",
                                                "level 2 score 800 frames 900\n"};
        for (int n = 0; n < 3; ++n) {
            test::write_file(s.file(record_files[n]), older[size_t(n)]);
            chmod(s.file(record_files[n]).c_str(), 0644);
            test::write_file(s.file(record_files[n]) + ".lock", "");
            chmod((s.file(record_files[n]) + ".lock").c_str(), mode);
        }
        s.script += "umask 022\n";
        s.start({"--test-clear", "7,700,500"}, as_user());
        long ms = 0;
        ASSERT_EQ(s.finish(ms), 0) << test::read_file(s.log);
        const std::string out = test::read_file(s.log);
        if (mode == 0644) {
            EXPECT_EQ(out.find("could not save"), std::string::npos) << out;
            expect_all_kept(s, out);
            EXPECT_NE(test::read_file(s.file("records.cfg")).find("\nlevel 2 score 800 frames 900\n"),
                      std::string::npos);
            EXPECT_NE(test::read_file(s.file("achievements.cfg")).find("\nunlocked round_17 5\n"), std::string::npos);
        } else {
            const std::string denied = ".lock: Permission denied)";
            EXPECT_TRUE(test::lines_in_order(
                out, {"Achievements: could not save " + s.file("achievements.cfg") + " (cannot lock " +
                          s.file("achievements.cfg") + denied + "; the unlocks are kept to be saved later",
                      "High score: could not save the new record 4320 (cannot lock " + s.file("highscore.txt") +
                          denied + "; it is kept to be saved later",
                      "High score: the new record 4320 was not saved to " + s.file("highscore.txt") +
                          " (cannot lock " + s.file("highscore.txt") + denied,
                      "Achievements: the new unlocks were not saved to " + s.file("achievements.cfg") +
                          " (cannot lock " + s.file("achievements.cfg") + denied,
                      "Records: the new personal bests were not saved to " + s.file("records.cfg") +
                          " (cannot lock " + s.file("records.cfg") + denied}));
            EXPECT_TRUE(test::lines_in_order(out, {"Records: could not save " + s.file("records.cfg") +
                                                       " (cannot lock " + s.file("records.cfg") + denied +
                                                       "; the personal bests are kept to be saved later"}));
            for (int n = 0; n < 3; ++n) EXPECT_EQ(test::read_file(s.file(record_files[n])), older[size_t(n)]);
        }
        for (const char* name : record_files) {
            struct stat info {};
            ASSERT_EQ(stat((s.file(name) + ".lock").c_str(), &info), 0) << name;
            EXPECT_EQ(info.st_uid, 0u) << name;
        }
    }
}

// The freezes the run's pacing noted, in ms.
std::vector<long> freezes(const std::string& out) {
    std::vector<long> ms;
    const std::string key = "Note: the program was frozen for ";
    for (const std::string& line : test::lines_of(out))
        if (line.starts_with(key)) ms.push_back(std::strtol(line.c_str() + key.size(), nullptr, 10));
    return ms;
}

// No save made play stand still for the 600 ms that each flush to disk
// takes here (one did for every save before they left the game loop).
void expect_no_save_freeze(const std::string& out) {
    for (const long ms : freezes(out)) EXPECT_LT(ms, 500) << out;
    const double gap = longest_present_gap(out);
    EXPECT_GE(gap, 0) << out;
    EXPECT_LT(gap, 500) << out;
}

long number_after(const std::string& out, const std::string& key) {
    const size_t at = out.find(key);
    return at == std::string::npos ? -1 : std::strtol(out.c_str() + at + key.size(), nullptr, 10);
}

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A disk that takes 600 ms for every flush, and one that also refuses to
// replace achievements.cfg (as Windows refuses a read-only file or one that
// another program keeps open): play never waits for a save; the refusal is
// said once with its reason, tried again unseen and given up at exit with
// the reason; everything else is kept.
TEST(ProgramSaves, ASlowOrRefusingDiskNeverHoldsPlay) {
    const struct {
        const char* name;
        const char* environment;
        bool refused;
    } cases[] = {
        {"slow flushes", "VORBLIX_TEST_FLUSH_MS=600", false},
        {"slow flushes and a refused rename", "VORBLIX_TEST_FLUSH_MS=600 VORBLIX_TEST_REFUSE_RENAME=achievements.cfg",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LockedSandbox s;
        s.program = SLOW_DISK_EXE;
        s.environment = c.environment;
        s.start({"--test-clear", "7,700,500"});
        long ms = 0;
        ASSERT_EQ(s.finish(ms), 0) << test::read_file(s.log);
        const std::string out = test::read_file(s.log);
        expect_no_save_freeze(out);
        if (!c.refused) {
            expect_all_kept(s, out);
            EXPECT_EQ(out.find("could not save"), std::string::npos) << out;
            continue;
        }
        const std::string path = s.file("achievements.cfg");
        const std::string reason = "cannot replace " + path + ": Permission denied";
        EXPECT_EQ(count_of(out, "Achievements: could not save"), 1u) << out;
        EXPECT_TRUE(test::lines_in_order(
            out, {"Achievement unlocked: POWER UP at machine frame 1088",
                  "Achievements: could not save " + path + " (" + reason + "); the unlocks are kept to be saved later",
                  "Achievements: the new unlocks were not saved to " + path + " (" + reason + ")"}));
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_NE(test::read_file(s.file("highscore.txt")).find("\nhigh_score = 4320\n"), std::string::npos);
        EXPECT_NE(test::read_file(s.file("records.cfg")).find("\nlevel 7 score 700 frames 500\n"), std::string::npos);
    }
}

// "FRAME:word" items for count frames from first on, joined by commas.
std::string items_every(int first, int count, const std::string& word) {
    std::string list;
    for (int n = 0; n < count; ++n) list += (n ? "," : "") + std::to_string(first + n) + ":" + word;
    return list;
}

// A burst of saves on a slow disk (the menu's left or right held down, a
// key pressed again and again) costs at most the save under way: the file
// ends as on a fast disk, holding the newest save; a record's save that
// comes after the burst is made however many saves came before it; nothing
// is said lost. And a run that gets no thread for its saves still plays and
// saves everything.
TEST(ProgramSaves, ABurstOfSavesOnASlowDiskEndsWithTheNewest) {
    const std::string burst = items_every(50, 20, "scanlines") + ",70:surround";
    const struct {
        const char* name;
        const char* environment;
        bool with_replay;
        std::vector<std::string> args;
        bool settings;    // settings.cfg ends as on a fast disk
        bool best;        // the --test-clear entry's best is in records.cfg
        bool all_kept;    // the steered game's records are all kept
        const char* line;  // a line the log holds once, or nullptr
    } cases[] = {
        {"21 menu changes, 600 ms a flush", "VORBLIX_TEST_FLUSH_MS=600", false, {"--ticks", "300", "--cmd-at", burst},
         true, false, false, nullptr},
        {"2000 menu changes, 50 ms a flush", "VORBLIX_TEST_FLUSH_MS=50", false,
         {"--ticks", "2200", "--cmd-at", items_every(100, 2000, "scanlines")}, true, false, false, nullptr},
        {"21 menu changes before a personal best, 600 ms a flush", "VORBLIX_TEST_FLUSH_MS=600", false,
         {"--ticks", "500", "--cmd-at", burst, "--test-clear", "7,700,500"}, true, true, false, nullptr},
        {"no thread for the saves", "VORBLIX_TEST_NO_THREAD=1", true, {"--test-clear", "7,700,500"}, false, true, true,
         "Saves: no thread could be started for them, so each save is made at once and play waits for the disk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LockedSandbox fast, slow;
        for (LockedSandbox* s : {&fast, &slow}) {
            s->with_replay = c.with_replay;
            if (s == &slow) {
                s->program = SLOW_DISK_EXE;
                s->environment = c.environment;
            }
            s->start(c.args);
            long ms = 0;
            ASSERT_EQ(s->finish(ms), 0) << test::read_file(s->log);
        }
        const std::string out = test::read_file(slow.log);
        for (const char* lost : {"could not save", "not saved", "may not have been saved"})
            EXPECT_EQ(out.find(lost), std::string::npos) << lost << "\n" << out;
        if (c.settings) {
            const std::string settings = test::read_file(fast.file("settings.cfg"));
            EXPECT_NE(settings.find("\nscanlines "), std::string::npos) << test::read_file(fast.log);
            EXPECT_EQ(test::read_file(slow.file("settings.cfg")), settings) << out;
        }
        if (c.best) {
            EXPECT_NE(test::read_file(slow.file("records.cfg")).find("\nlevel 7 score 700 frames 500\n"),
                      std::string::npos)
                << out;
        }
        if (c.all_kept) expect_all_kept(slow, out);
        if (c.line) {
            EXPECT_EQ(count_of(out, c.line), 1u) << out;
        }
    }
}

// A save that the disk does not finish by the end of the exit's bound (a
// flush of 5 s) is given up with its reason, and its temporary file goes
// although the thread is still in the flush when the program ends: the
// next run saves under the usual name.
TEST(ProgramSaves, ASaveCutShortByTheExitLeavesNoTemporaryFile) {
    LockedSandbox s;
    s.with_replay = false;
    s.program = SLOW_DISK_EXE;
    s.environment = "VORBLIX_TEST_FLUSH_MS=5000";
    s.start({"--ticks", "300", "--cmd-at", "50:scanlines"});
    long ms = 0;
    ASSERT_EQ(s.finish(ms), 0) << test::read_file(s.log);
    const std::string out = test::read_file(s.log);
    EXPECT_EQ(count_of(out, "Settings: could not save (" + std::string(files::save_too_slow) + ")"), 1u) << out;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(s.box.settings_folder()))
        names.push_back(entry.path().filename().string());
    EXPECT_TRUE(names.empty()) << names.front();

    s.program = test::program_path();
    s.environment.clear();
    s.script.clear();
    s.start({"--ticks", "300", "--cmd-at", "50:scanlines"});
    ASSERT_EQ(s.finish(ms), 0) << test::read_file(s.log);
    EXPECT_EQ(test::read_file(s.log).find("could not save"), std::string::npos) << test::read_file(s.log);
    EXPECT_NE(test::read_file(s.file("settings.cfg")).find("\nscanlines "), std::string::npos);
}

// A stop signal while another copy holds the high score's lock for a
// moment, as for its own save: the exit's wait saves the running game's
// record once the lock is free.
TEST(ProgramSaves, AStopSignalKeepsTheRecordThatAMomentsWaitSaves) {
    LockedSandbox s;
    s.start({"--stall", "5000:60000"});
    s.wait_for("Test: freezing for 60000 ms");
    s.hold(0);
    s.send("TERM");
    s.pause_ms(300);
    s.let_go(0);
    long ms = 0;
    ASSERT_EQ(s.finish(ms), 143) << test::read_file(s.log);
    const std::string out = test::read_file(s.log);
    const long record = number_after(out, "High score: new record ");
    EXPECT_GT(record, 0) << out;
    EXPECT_NE(test::read_file(s.file("highscore.txt")).find("\nhigh_score = " + std::to_string(record) + "\n"),
              std::string::npos);
    EXPECT_EQ(out.find("not saved"), std::string::npos) << out;
}

// Two copies in one settings folder, both in a game, ended by one SIGHUP (a
// terminal closed): both save, and the file holds the better record.
TEST(ProgramSaves, TwoCopiesEndedTogetherKeepTheBetterRecord) {
    LockedSandbox s;
    s.start({"--stall", "3500:60000"}, "", 0);
    s.start({"--stall", "6500:60000"}, "", 1);
    s.wait_for("Test: freezing for 60000 ms", 0);
    s.wait_for("Test: freezing for 60000 ms", 1);
    s.script += "kill -HUP $pid $pid1\n";
    s.wait_copy(1);
    long ms = 0;
    ASSERT_EQ(s.finish(ms), 129) << test::read_file(s.log);
    EXPECT_EQ(std::strtol(test::read_file(s.code_of(1)).c_str(), nullptr, 10), 129) << test::read_file(s.log_of(1));
    const std::string out0 = test::read_file(s.log), out1 = test::read_file(s.log_of(1));
    // Player 1's score as the exit found the game, in play.
    const auto exit_score = [](const std::string& out) {
        const size_t at = out.find("Machine at exit: main state 3,");
        return at == std::string::npos ? -1 : number_after(out.substr(at), ", score ");
    };
    const long score0 = exit_score(out0), score1 = exit_score(out1);
    ASSERT_GT(score0, 0) << out0;
    ASSERT_GT(score1, score0) << out1;
    EXPECT_NE(test::read_file(s.file("highscore.txt")).find("\nhigh_score = " + std::to_string(score1) + "\n"),
              std::string::npos)
        << out0 << out1;
}

// The exit's wait for a held lock comes after the sound card stopped
// playing: the audio report counts none of it as sound that did not come.
TEST(ProgramSaves, TheAudioReportLeavesOutTheExitsWait) {
    LockedSandbox s;
    s.with_replay = false;
    s.hold(2);
    s.start({"--ticks", "900", "--test-clear", "7,700,500"});
    long ms = 0;
    ASSERT_EQ(s.finish(ms), 0) << test::read_file(s.log);
    const std::string out = test::read_file(s.log);
    ASSERT_NE(out.find("Records: the new personal bests were not saved to"), std::string::npos) << out;
    const long underruns = number_after(out, " callbacks, ");
    EXPECT_GE(underruns, 0) << out;
    EXPECT_LT(underruns, 50) << out;
}

// A run with sudo (root, umask 077) in the user's settings folder makes the
// three files and their locks; they are the user's (owner and group), so
// that the user's next run reads them and saves into all three.
TEST(ProgramLocks, WhatARunWithSudoMakesStaysTheUsers) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as root and as the user";
    LockedSandbox s;
    give_to_user(s);
    // Stopped early: a personal best, the first achievements and the score of
    // the game under way, all beaten by the whole game after it.
    s.script += "umask 077\n";
    s.start({"--test-clear", "7,700,500", "--ticks", "1150"});
    long ms = 0;
    ASSERT_EQ(s.finish(ms), 0) << test::read_file(s.log);
    const std::string by_root = test::read_file(s.log);
    EXPECT_EQ(by_root.find("could not save"), std::string::npos) << by_root;
    for (const char* name : record_files) {
        EXPECT_TRUE(std::filesystem::exists(s.file(name))) << name << "\n" << by_root;
        EXPECT_TRUE(std::filesystem::exists(s.file(name) + ".lock")) << name;
    }
    for (const auto& entry : std::filesystem::directory_iterator(s.box.settings_folder())) {
        struct stat info {};
        ASSERT_EQ(lstat(entry.path().c_str(), &info), 0) << entry.path();
        EXPECT_EQ(info.st_uid, user) << entry.path();
        EXPECT_EQ(info.st_gid, user) << entry.path();
    }

    s.script = "umask 022\n";
    s.start({"--test-clear", "7,700,500"}, as_user());
    ASSERT_EQ(s.finish(ms), 0) << test::read_file(s.log);
    const std::string out = test::read_file(s.log);
    EXPECT_EQ(out.find("could not"), std::string::npos) << out;
    EXPECT_TRUE(test::lines_in_order(out, {"High score: new record 4320 saved to " + s.file("highscore.txt")}));
    expect_all_kept(s, by_root + out);
}

// highscore.txt is the user's link to a file shared with another copy,
// which saves it by its own name (--hiscore S.txt) and so locks S.txt.lock:
// this copy locks the same file and waits for it, and once it is let go
// saves through the link.
TEST(ProgramLocks, ALinkedFileIsLockedBesideTheFileItNames) {
    LockedSandbox s;
    const std::string shared = s.box.dir.file("shared/S.txt");
    std::filesystem::create_directories(s.box.dir.file("shared"));
    test::write_file(shared, "high_score = 100\n");
    std::filesystem::create_symlink("../../shared/S.txt", s.file("highscore.txt"));
    s.hold(0, shared + ".lock");
    s.start({"--stall", "7190:3000"});
    s.wait_for("High score: could not save ");
    s.let_go(0);
    long ms = 0;
    ASSERT_EQ(s.finish(ms), 0) << test::read_file(s.log);
    const std::string out = test::read_file(s.log);
    EXPECT_TRUE(test::lines_in_order(
        out, {"High score: could not save the new record 4320 (cannot lock " + s.box.settings_folder() +
                  "/../../shared/S.txt.lock: another program keeps it locked); it is kept to be saved later",
              "High score: new record 4320 saved to " + s.file("highscore.txt")}));
    EXPECT_TRUE(std::filesystem::is_symlink(s.file("highscore.txt")));
    EXPECT_NE(test::read_file(shared).find("\nhigh_score = 4320\n"), std::string::npos) << test::read_file(shared);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(s.file("highscore.txt") + ".lock")));
}

// A run as root (sudo -E, which keeps HOME and XDG_CONFIG_HOME) with the
// user's settings folder, where the user's links lead to files of root's:
// achievements.cfg to one the user may not read, records.cfg and
// settings.cfg to ones the user may read but not replace. It reads nothing
// the user could not, and neither replaces nor makes anything of root's
// (no lock file either); the user's own link, highscore.txt to the user's
// file elsewhere, is followed as before. A settings folder that is itself
// the user's link to a folder of root's is not used at all: the run says
// why, and which records it does not keep.
TEST(ProgramLocks, ARunAsRootFollowsTheUsersLinksOnlyWhereTheUserMay) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as root with the links of a user";
    const std::string secret = "root:$y$secret-of-root:19000";
    // Root's folder: 755, its files root's.
    const auto roots_folder = [](const std::string& folder, const std::vector<std::vector<std::string>>& files) {
        std::filesystem::create_directory(folder);
        ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
        for (const auto& f : files) {
            test::write_file(folder + "/" + f[0], f[1]);
            ASSERT_EQ(chmod((folder + "/" + f[0]).c_str(), f[2] == "600" ? 0600 : 0644), 0);
        }
    };
    const auto users_link = [](const std::string& target, const std::string& at) {
        std::filesystem::create_symlink(target, at);
        ASSERT_EQ(lchown(at.c_str(), user, user), 0);
    };
    {
        LockedSandbox s;
        give_to_user(s);
        const std::string etc = s.box.dir.file("etc"), own = s.box.dir.file("home/S.txt");
        roots_folder(etc, {{"achievements", "unlocked round_17 5\n" + secret + "\n", "600"},
                           {"records", "level 2 score 800 frames 900\n", "644"},
                           {"settings", "scanlines on\n", "644"}});
        std::filesystem::create_directories(s.box.dir.file("home"));
        test::write_file(own, "high_score = 100\n");
        for (const std::string& path : {s.box.dir.file("home"), own}) ASSERT_EQ(chown(path.c_str(), user, user), 0);
        users_link(etc + "/achievements", s.file("achievements.cfg"));
        users_link(etc + "/records", s.file("records.cfg"));
        users_link(etc + "/settings", s.file("settings.cfg"));
        users_link(own, s.file("highscore.txt"));
        const auto roots_before = test::listing(etc);

        s.start({"--test-clear", "7,700,500"});
        long ms = 0;
        ASSERT_EQ(s.finish(ms), 0) << test::read_file(s.log);
        const std::string game = test::read_file(s.log);
        const auto leads = [&](const std::string& name, const std::string& target) {
            return s.file(name) + " is a link of another user that leads to " + etc + "/" + target + ", ";
        };
        const std::string locked = "cannot lock " + s.file("records.cfg") + ".lock: " +
                                   leads("records.cfg", "records") + "whose lock file that user may not create";
        EXPECT_TRUE(test::lines_in_order(
            game, {"Achievements: could not read " + s.file("achievements.cfg") + " (" +
                       leads("achievements.cfg", "achievements") +
                       "which that user may not read); it is left as it is and changes are kept for this run only",
                   "Records: could not save " + s.file("records.cfg") + " (" + locked +
                       "); the personal bests are kept to be saved later",
                   "High score: new record 4320 saved to " + s.file("highscore.txt"),
                   "Records: the new personal bests were not saved to " + s.file("records.cfg") + " (" + locked +
                       ")"}));
        EXPECT_NE(test::read_file(own).find("\nhigh_score = 4320\n"), std::string::npos) << test::read_file(own);

        s.script.clear();
        s.with_replay = false;
        s.start({"--ticks", "60", "--cmd-at", "10:scanlines"});
        ASSERT_EQ(s.finish(ms), 0) << test::read_file(s.log);
        const std::string menu = test::read_file(s.log);
        EXPECT_TRUE(test::lines_in_order(
            menu, {"Settings: loaded " + s.file("settings.cfg"), "Display: scanlines off",
                   "Settings: could not save (" + leads("settings.cfg", "settings") +
                       "which that user may not write)"}));

        EXPECT_EQ(test::listing(etc), roots_before) << "nothing of root's replaced or made";
        EXPECT_EQ((game + menu).find("secret-of-root"), std::string::npos) << game << menu;
        for (const char* name : {"achievements.cfg", "records.cfg", "settings.cfg", "highscore.txt"})
            EXPECT_TRUE(std::filesystem::is_symlink(s.file(name))) << name;
    }
    {
        LockedSandbox s;
        give_to_user(s);
        const std::string folder = s.box.settings_folder(), roots = s.box.dir.file("root-config");
        roots_folder(roots, {{"settings.cfg", secret + "\n", "600"}});
        std::filesystem::remove(folder);
        users_link(roots, folder);
        const auto roots_before = test::listing(roots);

        s.start({"--test-clear", "7,700,500"});
        long ms = 0;
        ASSERT_EQ(s.finish(ms), 0) << test::read_file(s.log);
        const std::string out = test::read_file(s.log);
        const std::string refused = "Settings: " + folder + " is not used as the settings folder (" + folder +
                                    " is a link of another user that leads to " + roots +
                                    ", which that user may not write)";
        EXPECT_TRUE(test::lines_in_order(out, {refused, "Records: not kept, as there is no settings folder; the "
                                                        "personal bests of this run are lost when it ends"}));
        EXPECT_TRUE(test::lines_in_order(out, {refused, "Achievements: not kept, as there is no settings folder; "
                                                        "the unlocks of this run are lost when it ends"}));
        EXPECT_EQ(test::listing(roots), roots_before) << "nothing of root's replaced or made";
        EXPECT_EQ(out.find("secret-of-root"), std::string::npos) << out;
    }
}

}  // namespace
}  // namespace vorblix
