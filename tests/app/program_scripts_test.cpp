// Scripted runs of the built program on the synthetic ROM set: function
// keys, menu commands, freezes and the simulated screen's burst at given
// ticks, and the virtual test pad driven by its scripts.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/program_fixture.h"
#include "play/highscore.h"
#include "support/steered_game.h"

namespace vorblix {
namespace {

#ifndef _WIN32  // the signals are sent through a POSIX shell
struct Signalled {
    int status;       // as std::system gives it
    int seconds;      // from the signal to the end of the run
    std::string out;  // the run's log
};

// Starts the program in the background of a shell, as from a terminal
// (SIGINT at its default, which a background job would ignore), waits for
// a log line that begins with ready, then sleeps pause seconds and sends
// the signal.
Signalled run_and_signal(const test::ProgramSandbox& box, const std::vector<std::string>& args,
                         const std::string& ready, const std::string& pause, const std::string& signal) {
    const std::string log = box.dir.file("program.log"), seconds = box.dir.file("seconds.txt");
    const std::string script = box.dir.file("run.sh");
    std::string quoted;
    for (const std::string& arg : args) quoted += " '" + arg + "'";
    test::write_file(script, "cd '" + box.folder() + "'\nenv --default-signal=INT -u APPDATA HOME='" +
                                 box.dir.file("home") + "' XDG_CONFIG_HOME='" + box.dir.file("config") +
                                 "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + test::program_path() +
                                 "' --no-dialog" + quoted + " > '" + log + "' 2>&1 &\npid=$!\n"
                                 "for i in $(seq 600); do grep -q '^" + ready + "' '" + log +
                                 "' && break; sleep 0.1; done\nsleep " + pause + "\nstart=$(date +%s)\nkill -" +
                                 signal + " $pid\nwait $pid\ncode=$?\necho $(( $(date +%s) - start )) > '" + seconds +
                                 "'\nexit $code\n");
    Signalled result{std::system(("sh '" + script + "'").c_str()), 0, ""};
    result.seconds = std::stoi(test::read_file(seconds));
    result.out = test::read_file(log);
    return result;
}
#endif

TEST(ProgramScripts, KeysCommandsRestartAndStallFireInOrderAndRepeatExactly) {
    test::ProgramSandbox box;
    test::write_synthetic_rom_zip(box.folder());
    // --fast runs up to 30 ticks a pass and stops a pass at the next entry's
    // tick, so each entry fires at its own tick. F3 and an unknown word are
    // skipped.
    const auto args = [&](const std::string& hash_log) {
        return std::vector<std::string>{
            "--scripted",  "--fast",    "--ticks",   "700",  "--hashlog",   hash_log,
            "--keys",      "F5@100,F8@100,F3@10",   "--cmd-at", "50:scanlines,200:restart,300:resetgame,300:resetgame,9:jump",
            "--stall",     "500:250",   "--test-clear", "1,1200,3000;2,2400,3100"};
    };
    const std::vector<std::string> wanted = {
        "Test: menu command at tick 50",
        "Display: scanlines on",
        "Display: scanlines off",
        "Display: fill scaling",
        "Test: menu command at tick 200",
        "Game: restarted (from the menu), DIP switches now C9",
        "Test: menu command at tick 300",
        "Menu: press Enter again on GAME OPTIONS > RESET TO DEFAULTS ...",
        "Test: menu command at tick 300",
        "Settings: the game settings are back to their standard values ...",
        "Game: restarted (game settings reset), DIP switches now C9",
        "Test: freezing for 250 ms at tick 500",
        "Note: the program was frozen for ...",
        "Machine at exit: ...",
        "Ran ...",
        "Machine hash after 700 ticks: ...",
    };
    const std::string first = box.dir.file("first.log"), second = box.dir.file("second.log");
    ASSERT_EQ(box.run(args(first)), 0) << box.out();
    EXPECT_TRUE(test::lines_in_order(box.out(), wanted));
    EXPECT_EQ(box.out().find("Test: menu command at tick 0"), std::string::npos) << "an unknown word fired";
    ASSERT_EQ(box.run(args(second)), 0) << box.out();
    EXPECT_TRUE(test::lines_in_order(box.out(), wanted));
    EXPECT_EQ(test::lines_of(test::read_file(first)).size(), 700u);
    EXPECT_EQ(test::read_file(first), test::read_file(second));
}

// A freeze is bounded, and Ctrl+C ends one at once, after which the run
// shuts down as usual (exit code 130); script items that do not read are said and skipped
// (never fired at tick 0), their control bytes escaped.
TEST(ProgramScripts, FreezesAreBoundedAndCtrlCEndsOne) {
    test::ProgramSandbox box;
    test::write_synthetic_rom_zip(box.folder());
    ASSERT_EQ(box.run({"--scripted", "--ticks", "30", "--stall", "10:99999999999", "--cmd-at", "x:restart",
                       "--pad-buttons", "5:\x1b[2J"}),
              0)
        << box.out();
    const std::string out = box.out();
    EXPECT_TRUE(test::lines_in_order(
        out, {"Test: the --cmd-at item \"x:restart\" is skipped: its frame must be a whole number from 0 to 2147483647",
              "Test: the --stall item \"10:99999999999\" is skipped: its freeze in ms must be a whole number from 0 "
              "to 60000",
              "Test: the --pad-buttons item \"5:\\x1B[2J\" names no pad button ...", "Machine at exit: ..."}))
        << out;
    EXPECT_EQ(out.find("Test: freezing"), std::string::npos) << out;
    EXPECT_EQ(out.find("Game: restarted"), std::string::npos) << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;

#ifndef _WIN32  // Ctrl+C is sent through a POSIX shell
    const Signalled run = run_and_signal(box, {"--scripted", "--stall", "5:60000"}, "Test: freezing", "0", "INT");
    ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
    EXPECT_EQ(WEXITSTATUS(run.status), 130) << run.out;
    EXPECT_LT(run.seconds, 20) << "the freeze of a minute went on";
    EXPECT_TRUE(test::lines_in_order(run.out, {"Test: freezing for 60000 ms at tick ...", "Machine at exit: ..."}))
        << run.out;
#endif
}

// --ticks N ends after exactly N frames and every script item fires at its
// own frame, in every pacing mode.
TEST(ProgramScripts, TheTickLimitAndScriptItemsAreExactInEveryPacingMode) {
    test::ProgramSandbox box;
    test::write_synthetic_rom_zip(box.folder());
    const std::vector<std::vector<std::string>> modes = {
        {"--fast"}, {}, {"--pacing", "smooth", "--sim-refresh", "120"}, {"--fps", "unlocked"}};
    for (const std::vector<std::string>& mode : modes) {
        SCOPED_TRACE(mode.empty() ? "exact" : mode[0]);
        const std::string hash_log = box.dir.file("h.log");
        std::vector<std::string> args = {"--scripted", "--ticks",  "101",    "--hashlog",
                                         hash_log,     "--cmd-at", "50:scanlines,100:scanlines", "--stall", "71:1"};
        args.insert(args.end(), mode.begin(), mode.end());
        ASSERT_EQ(box.run(args), 0) << box.out();
        EXPECT_TRUE(test::lines_in_order(box.out(), {"Test: menu command at tick 50", "Test: freezing for 1 ms at tick 71",
                                                     "Test: menu command at tick 100",
                                                     "Machine hash after 101 ticks: ..."}))
            << box.out();
        EXPECT_EQ(test::lines_of(test::read_file(hash_log)).size(), 101u);
    }
}

#ifndef _WIN32  // the signals are sent through a POSIX shell
// SIGINT, SIGTERM and SIGHUP (the terminal closed) end a run with the
// normal shutdown (the exit lines, the hash log of the frames that ran), but
// with exit codes 130, 143 and 129.
TEST(ProgramScripts, AnInterruptedRunShutsDownAndSaysSoInItsExitCode) {
    test::ProgramSandbox box;
    test::write_synthetic_rom_zip(box.folder());
    const struct {
        const char* signal;
        int code;
    } cases[] = {{"INT", 130}, {"TERM", 143}, {"HUP", 129}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        const std::string hash_log = box.dir.file("h.log");
        std::filesystem::remove(hash_log);
        const Signalled run = run_and_signal(box, {"--scripted", "--fast", "--ticks", "10000000", "--hashlog", hash_log},
                                             "Display: ", "0.5", c.signal);
        ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
        EXPECT_EQ(WEXITSTATUS(run.status), c.code) << run.out;
        ASSERT_TRUE(test::lines_in_order(run.out, {"Machine at exit: ...", "Machine hash after ..."})) << run.out;
        const size_t at = run.out.find("Machine hash after ") + std::string("Machine hash after ").size();
        const long ticks = std::stol(run.out.substr(at));
        EXPECT_GT(ticks, 0);
        EXPECT_LT(ticks, 10000000);
        EXPECT_EQ(static_cast<long>(test::lines_of(test::read_file(hash_log)).size()), ticks);
    }
}

// Closing the terminal in the middle of a game keeps the score on the
// screen: the shutdown after SIGHUP judges the running game as the one
// after SIGTERM does, and saves its record.
TEST(ProgramScripts, ClosingTheTerminalMidGameSavesTheRecord) {
    test::ProgramSandbox box;
    test::write_synthetic_rom_zip(box.folder(), test::SyntheticVariant::playing);
    const std::string replay = box.dir.file("steered.replay");
    test::write_file(replay, test::steered_game_replay(7200));
    const std::string highscore = box.settings_folder() + "/highscore.txt";
    std::filesystem::create_directories(box.settings_folder());
    for (const char* signal : {"TERM", "HUP"}) {
        SCOPED_TRACE(signal);
        test::write_file(highscore, "high_score = 50\n");
        // The game is under way at tick 1400; the freeze holds it there.
        const Signalled run =
            run_and_signal(box, {"--replay", replay, "--fast", "--stall", "1400:60000"}, "Test: freezing", "0", signal);
        ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
        EXPECT_EQ(WEXITSTATUS(run.status), std::string(signal) == "HUP" ? 129 : 143) << run.out;
        EXPECT_TRUE(test::lines_in_order(run.out, {"Test: freezing for 60000 ms at tick 1400",
                                                   "High score: new record ...",
                                                   "Machine at exit: main state 3, ..."}))
            << run.out;
        uint32_t saved = 0;
        ASSERT_TRUE(records::read_high_score_file(highscore, saved)) << test::read_file(highscore);
        EXPECT_GT(saved, 50u);
    }
}
#endif

TEST(ProgramScripts, SimulatedScreenAndItsBurst) {
    test::ProgramSandbox box;
    test::write_synthetic_rom_zip(box.folder());
    const std::string burst = "Test: the simulated screen runs without waiting for 100 ms at tick ";
    ASSERT_EQ(box.run({"--scripted", "--ticks", "30", "--sim-refresh", "120", "--burst", "10:100"}), 0) << box.out();
    EXPECT_TRUE(test::lines_in_order(box.out(), {"Display refresh rate: 120 Hz (simulated)", burst + "..."}));
    // Without a simulated screen, or without ':', there is no burst.
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{"--burst", "10:100"}, {"--sim-refresh", "120", "--burst", "10"}}) {
        std::vector<std::string> a = {"--scripted", "--ticks", "30"};
        a.insert(a.end(), extra.begin(), extra.end());
        ASSERT_EQ(box.run(a), 0) << box.out();
        EXPECT_EQ(box.out().find("Test: the simulated screen"), std::string::npos) << box.out();
    }
}

TEST(ProgramScripts, VirtualPadPlaysTheGameAndPadButtonsReachTheBindings) {
    test::ProgramSandbox box;
    test::write_synthetic_rom_zip(box.folder());
    std::filesystem::create_directories(box.settings_folder());
    test::write_file(box.settings_folder() + "/controls.cfg", "pad_save = x\n");
    // The virtual pad's BACK (COIN) and START (START 1) buttons start the
    // synthetic game and its stick held up eats dots; a pushed X is the
    // pad's SAVE. "jump" is no button.
    ASSERT_EQ(box.run({"--ticks", "150", "--virtual-type", "ps5", "--pad-virtual",
                       "0:b4=1,300:b4=0,400:b6=1,700:b6=0,800:a1=-32768", "--pad-buttons",
                       "1000:x,1100:-x,1000:jump"}),
              0)
        << box.out();
    EXPECT_TRUE(test::lines_in_order(
        box.out(), {"Test pad: a virtual standard pad is connected",
                    "Pads seen: #0 \"Virtual test pad\" type 7 vendor:product 054C:0CE6",
                    "Gamepad: Virtual test pad",
                    "Test: the --pad-buttons item \"1000:jump\" names no pad button ...",
                    "State: slot 1 saved ...",
                    "Machine at exit: main state 3, ...",
                    "Test pad light bar received: ...",
                    "Test pad received: ...",
                    "Ran ..."}));
    EXPECT_TRUE(std::filesystem::exists(box.settings_folder() + "/quicksave.sav"));
    EXPECT_EQ(box.out().find("dots eaten 0,"), std::string::npos) << box.out();
}

// A quicksave of one synthetic set, loaded with the pad's LOAD while another
// set runs, is refused with the reason, and that game plays on to the end of
// the run; its own quicksave then loads.
TEST(ProgramScripts, AQuicksaveOfAnotherSetIsRefusedAndTheGameGoesOn) {
    test::ProgramSandbox box;
    std::filesystem::create_directories(box.settings_folder());
    test::write_file(box.settings_folder() + "/controls.cfg", "pad_save = x\npad_load = y\n");
    test::write_synthetic_rom_zip(box.folder(), test::SyntheticVariant::playing);
    ASSERT_EQ(box.run({"--ticks", "120", "--pad-buttons", "1000:x,1100:-x"}), 0) << box.out();
    ASSERT_TRUE(test::lines_in_order(box.out(), {"State: slot 1 saved ..."})) << box.out();

    test::write_synthetic_rom_zip(box.folder(), test::SyntheticVariant::starts);
    ASSERT_EQ(box.run({"--ticks", "150", "--pad-buttons", "1000:y,1100:-y"}), 0) << box.out();
    EXPECT_TRUE(test::lines_in_order(
        box.out(), {"State: could not load: the saved state cannot run with this ROM set (...",
                    "Machine at exit: ...", "Ran ..."}))
        << box.out();
    EXPECT_EQ(box.out().find("State: slot 1 loaded"), std::string::npos) << box.out();

    ASSERT_EQ(box.run({"--ticks", "150", "--pad-buttons", "500:x,600:-x,1000:y,1100:-y"}), 0) << box.out();
    EXPECT_TRUE(test::lines_in_order(box.out(), {"State: slot 1 saved ...", "State: slot 1 loaded ..."}))
        << box.out();
}

TEST(ProgramScripts, VirtualPadTypes) {
    test::ProgramSandbox box;
    test::write_synthetic_rom_zip(box.folder());
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> lines;
    } cases[] = {
        {{"--virtual-type", "xboxone"},
         {"Pads seen: #0 \"Virtual test pad\" type 2 vendor:product 045E:02EA",
          "Test pad light bar received: 0 colour commands, last 0,0,0", "Test pad received: ..."}},
        {{"--virtual-type", "gizmo"},
         {"Pads seen: #0 \"Virtual test pad\" type 6 vendor:product 0000:0000", "Gamepad: Virtual test pad",
          "Test pad light bar received: 0 colour commands, last 0,0,0"}},
        {{"--pad-virtual", "0:b0=1"}, {"Test pad: a virtual standard pad is connected"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> a = c.args;
        a.insert(a.end(), {"--scripted", "--ticks", "1"});
        ASSERT_EQ(box.run(a), 0) << box.out();
        EXPECT_TRUE(test::lines_in_order(box.out(), c.lines)) << c.args[0];
    }
}

}  // namespace
}  // namespace vorblix
