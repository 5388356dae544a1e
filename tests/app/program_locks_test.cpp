// The built program while another program holds the locks of its record
// files (a second copy stopped with Ctrl+Z keeps them for good): play goes
// on at full speed, what could not be saved is kept in memory and saved once
// the lock is let go, and what is still held at exit is given up with its
// reason, at once when the run is asked to stop. And the lock files a run
// with sudo left behind, which the user may not write, stop no save. POSIX
// only: the locks are held, and the runs started, from a shell.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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
    // as setpriv), its log in log, ended after two minutes; the clock starts.
    void start(const std::vector<std::string>& args, const std::string& run_as = "") {
        script += "cd '" + box.folder() + "' && timeout -s KILL 120 env HOME='" + box.dir.file("home") +
                  "' XDG_CONFIG_HOME='" + box.dir.file("config") + "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                  run_as + "'" + test::program_path() + "' --no-dialog --replay '" + replay + "' --fast";
        for (const std::string& arg : args) script += " '" + arg + "'";
        script += " > '" + log + "' 2>&1 &\npid=$!\n";
        mark();
    }
    // The clock starts again.
    void mark() { script += "start=$(date +%s%N)\n"; }
    // Waits (up to 60 s) for a line of the log that starts with the text.
    void wait_for(const std::string& start_of_line) {
        script += "for i in $(seq 1200); do grep -q '^" + start_of_line + "' '" + log +
                  "' && break; sleep 0.05; done\n";
    }
    void send(const std::string& signal) { script += "kill -" + signal + " $pid\n"; }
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
    EXPECT_TRUE(test::lines_in_order(
        out, {"High score: could not save the new record 4320 (cannot lock " + s.file("highscore.txt") + reason +
                  "; it is kept to be saved later",
              "Test: freezing for 3000 ms at tick 7190",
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
        const char* signal;  // sent once the run is frozen; nullptr: the run ends by itself
        int code;
        std::string reason;
        long most_ms;  // how long the run may take, from its start or from the signal
    } cases[] = {
        {"the run ends", {}, nullptr, 0, "another program keeps it locked", 30000},
        {"SIGTERM", {"--stall", "7190:60000"}, "TERM", 143,
         "another program keeps it locked, and the run was asked to stop", 15000},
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
        }
        long ms = 0;
        ASSERT_EQ(s.finish(ms), c.code) << test::read_file(s.log);
        const std::string out = test::read_file(s.log);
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
        EXPECT_TRUE(test::lines_in_order(
            out, {"High score: the new record 4320 was not saved to " + s.file("highscore.txt") + " (cannot lock " +
                      s.file("highscore.txt") + ".lock: " + c.reason + ")",
                  "Achievements: the new unlocks were not saved to " + s.file("achievements.cfg") + " (cannot lock " +
                      s.file("achievements.cfg") + ".lock: " + c.reason + ")",
                  "Records: the new personal bests were not saved to " + s.file("records.cfg") + " (cannot lock " +
                      s.file("records.cfg") + ".lock: " + c.reason + ")",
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

}  // namespace
}  // namespace vorblix
