// The built program against bad inputs and outputs: paths that are pipes or
// folders instead of files never make it wait, every file it is asked to
// write is written whole or not at all and a failure is said, a log reader
// that went away ends nothing, and a run without any display ends at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "program_fixture.h"
#include "support/file_limit.h"
#include "support/steered_game.h"

namespace vorblix {
namespace {

namespace fs = std::filesystem;
using test::lines_in_order;

// Well below the time a hang would take (the runner kills a run after
// run_limit_seconds), and far above a sanitizer build's start-up.
constexpr double prompt_seconds = 60;

struct Timed {
    int code;
    double seconds;
};

Timed timed_run(const test::ProgramSandbox& box, const std::vector<std::string>& args,
                const std::vector<std::string>& env = {}) {
    const auto start = std::chrono::steady_clock::now();
    const int code = box.run(args, env);
    return {code, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

// The synthetic set in a folder of its own, where no candidate looks.
std::string rom_elsewhere(const test::ProgramSandbox& box) {
    fs::create_directories(box.dir.file("roms-elsewhere"));
    return test::write_synthetic_rom_zip(box.dir.file("roms-elsewhere"));
}

// Past about 90 lines of a hash log (45 bytes each), well above what a
// short run logs.
constexpr size_t hash_log_limit = 4096;

// Makes a named pipe or a folder at path.
void make_not_a_file(const std::string& path, bool pipe) {
    fs::create_directories(fs::path(path).parent_path());
    if (pipe) ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
    else fs::create_directory(path);
}

TEST(ProgramInputs, PipesAndFoldersAreRefusedPromptlyWithTheReason) {
    for (const bool pipe : {true, false}) {
        SCOPED_TRACE(pipe ? "a pipe" : "a folder");
        struct Case {
            const char* where;
            std::vector<std::string> args;
            std::string thing;       // made a pipe or a folder
            std::string remembered;  // written to "rom_path.txt" when not empty
            int code;
            std::string line;
        };
        test::ProgramSandbox box;
        const std::string rom = rom_elsewhere(box);
        const std::string thing = box.dir.file("thing");
        const std::string refused = "ROM: This file cannot be used:";
        const std::string cannot_open = "Details: Cannot open the ROM zip \"...";
        const Case cases[] = {
            {"--rom", {"--rom", thing}, thing, "", 2, refused},
            {"gulpo.zip in the current folder", {}, box.dir.file("gulpo.zip"), "", 2, refused},
            {"named by rom_path.txt", {}, thing, thing, 2, refused},
            {"rom_path.txt itself", {}, box.settings_folder() + "/rom_path.txt", "", 2,
             "ROM: The ROM file was not found."},
            {"--rules-file", {"--rom", rom, "--dump", "1", box.dir.file("d.png"), "--rules-file", thing}, thing, "",
             0, "Rules file: cannot open " + thing + " (it is not a file)"},
            {"rules.cfg in the settings folder", {"--rom", rom, "--ticks", "1"},
             box.settings_folder() + "/rules.cfg", "", 0,
             "Rules file: cannot open " + box.settings_folder() + "/rules.cfg (it is not a file)"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.where);
            fs::remove_all(box.settings_folder());
            fs::remove_all(thing);
            fs::remove_all(box.dir.file("gulpo.zip"));
            make_not_a_file(c.thing, pipe);
            if (!c.remembered.empty()) {
                fs::create_directories(box.settings_folder());
                test::write_file(box.settings_folder() + "/rom_path.txt", c.remembered + "\n");
            }
            const Timed run = timed_run(box, c.args);
            EXPECT_EQ(run.code, c.code) << box.out();
            EXPECT_LT(run.seconds, prompt_seconds);
            EXPECT_TRUE(lines_in_order(box.out(), {c.line})) << box.out();
            if (c.line == refused) {
                EXPECT_NE(box.out().find("(it is not a file). Put your own gulpo.zip there."), std::string::npos)
                    << box.out();
                EXPECT_TRUE(lines_in_order(box.out(), {cannot_open}));
            }
            fs::remove_all(c.thing);
        }
    }
}

// Every file an option names: against a folder that does not exist (one
// line with the file and the system's reason, and the run's exit code), and
// the dump against a full disk (the old file stays whole).
TEST(ProgramOutputs, AFileThatCannotBeWrittenIsSaidAndLeavesNothingHalfDone) {
    test::ProgramSandbox box;
    const std::string rom = rom_elsewhere(box);
    const std::string missing = box.dir.file("missing");
    const auto reason = [](const std::string& path) {
        return "(cannot write " + path + ".tmp: No such file or directory)";
    };
    struct Case {
        const char* option;
        std::vector<std::string> args;
        int code;
        std::string line;
    };
    const std::string png = missing + "/p.png", wav = missing + "/a.wav", txt = missing + "/r.txt";
    const Case cases[] = {
        {"--dump", {"--dump", "1", png}, 1, "Could not write " + png + " " + reason(png)},
        {"--dump-end after --autoplay", {"--autoplay", "0.1", "--dump-end", png}, 1,
         "Could not write " + png + " " + reason(png)},
        {"--dump-end at exit", {"--ticks", "2", "--dump-end", png}, 0, "Could not write " + png + " " + reason(png)},
        {"--shot", {"--ticks", "2", "--shot", png}, 0, "Shot: could not write " + png + " " + reason(png)},
        {"--audio-capture", {"--ticks", "2", "--audio-capture", wav}, 0,
         "Audio: the capture could not be saved to " + wav + " " + reason(wav)},
        {"--report", {"--dump", "1", box.dir.file("ok.png"), "--report", txt}, 0,
         "Could not write the report " + txt + " " + reason(txt)},
        {"--audio-capture without sound", {"--ticks", "2", "--no-audio", "--audio-capture", wav}, 0,
         "Audio: no sound device is open, so there is nothing to capture to " + wav},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        std::vector<std::string> args = {"--rom", rom};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(box.run(args), c.code) << box.out();
        EXPECT_TRUE(lines_in_order(box.out(), {c.line}));
        EXPECT_FALSE(fs::exists(missing)) << "no folder is made for a file the user names";
    }
    // Said once only.
    const std::string out = box.out();
    EXPECT_EQ(out.find("nothing to capture"), out.rfind("nothing to capture"));

    // A full disk half-way: the picture of an earlier run stays as it was,
    // and no temporary file is left (the report is the log's own test).
    const std::string picture = box.dir.file("frame.png");
    ASSERT_EQ(box.run({"--rom", rom, "--dump", "300", picture}), 0) << box.out();
    const std::string good_png = test::read_file(picture);
    const size_t limit = 1000;
    ASSERT_GT(good_png.size(), limit);
    {
        const test::FileSizeLimit full(limit);
        EXPECT_EQ(box.run({"--rom", rom, "--dump", "300", picture}), 1);
    }
    EXPECT_TRUE(lines_in_order(box.out(), {"Could not write " + picture + " (write failed " + picture +
                                               ".tmp: File too large)"}))
        << box.out();
    EXPECT_EQ(test::read_file(picture), good_png);
    EXPECT_FALSE(fs::exists(picture + ".tmp"));

    // A hash log that fills the disk half-way ends the run with exit code 2,
    // as one that cannot be made does, and the old log stays.
    const std::string hash_log = box.dir.file("hash.log");
    test::write_file(hash_log, "an older log\n");
    {
        const test::FileSizeLimit full(hash_log_limit);
        EXPECT_EQ(box.run({"--rom", rom, "--ticks", "300", "--hashlog", hash_log}), 2);
    }
    EXPECT_TRUE(lines_in_order(box.out(), {"Hash log: could not write the line of machine tick ...",
                                           "Could not write " + hash_log + " (write failed " + hash_log +
                                               ".tmp: File too large)"}))
        << box.out();
    EXPECT_EQ(test::read_file(hash_log), "an older log\n");
    EXPECT_FALSE(fs::exists(hash_log + ".tmp"));
}

// A file an option names, where another local user put a link of theirs in
// a folder all users write (as /tmp), to a file in our home: the link is not
// followed, the file it points to stays as it was (or is not made), and the
// run says why and ends as it does for any file it cannot write.
TEST(ProgramOutputs, ALinkOfAnotherUserInASharedFolderIsNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "a link of another user needs root to make";
    test::ProgramSandbox box;
    const std::string rom = rom_elsewhere(box);
    const std::string shared = box.dir.file("shared");
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    fs::create_directories(box.dir.file("home"));
    const std::string profile = box.dir.file("home/.profile");
    const struct {
        const char* option;
        bool target_there;  // else the link dangles
        int code;
        const char* said;  // what the line says before the link's path and the reason
    } cases[] = {
        {"--stats", true, 0, "Cannot write "},
        {"--report", false, 0, "Could not write the report "},
        {"--shot", true, 0, "Shot: could not write "},
        {"--hashlog", false, 2, "Cannot write "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        fs::remove(profile);
        if (c.target_there) test::write_file(profile, "export PATH=/usr/bin\n");
        const std::string link = shared + "/" + (c.option + 2) + ".out";
        fs::create_symlink(profile, link);
        ASSERT_EQ(::lchown(link.c_str(), 54321, 54321), 0);
        EXPECT_EQ(box.run({"--rom", rom, "--ticks", "2", c.option, link}), c.code) << box.out();
        EXPECT_TRUE(lines_in_order(box.out(), {c.said + link + " (" + link +
                                               " is a link of another user in a shared folder)"}));
        if (c.target_there) EXPECT_EQ(test::read_file(profile), "export PATH=/usr/bin\n");
        else EXPECT_FALSE(fs::exists(fs::symlink_status(profile)));
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_FALSE(fs::exists(fs::symlink_status(profile + ".tmp")));
    }
}

// A log reader that went away before the first line (the end of
// "| head -n 1") ends nothing: the lines standard output cannot take are
// dropped there and kept in the report, and the run saves the same high
// score and exits as it does with its log in a file.
TEST(ProgramOutputs, AClosedPipeOnStandardOutputEndsNothing) {
    test::ProgramSandbox box;
    test::write_synthetic_rom_zip(box.folder(), test::SyntheticVariant::playing);
    const std::string replay = box.dir.file("steered.replay");
    test::write_file(replay, test::steered_game_replay(1500));
    const std::string highscore = box.settings_folder() + "/highscore.txt";
    const std::string report = box.dir.file("report.txt");
    const std::vector<std::string> args = {"--replay", replay, "--fast", "--report", report};

    ASSERT_EQ(box.run(args), 0) << box.out();
    const std::string kept = test::read_file(highscore);
    ASSERT_NE(kept.find("high_score = "), std::string::npos) << box.out();
    const std::vector<std::string> lines = {"ROM: using ...", "High score: new record ...",
                                            "Machine at exit: ...", "Machine hash after ..."};
    ASSERT_TRUE(lines_in_order(box.out(), lines));

    fs::remove(highscore);
    fs::remove(report);
    EXPECT_EQ(box.run_into_closed_pipe(args), 0) << test::read_file(box.dir.file("stderr.txt"));
    EXPECT_EQ(test::read_file(highscore), kept);
    EXPECT_TRUE(lines_in_order(test::read_file(report), lines)) << test::read_file(report);
}

#ifndef _WIN32  // a file-size limit (ulimit -f) is POSIX
// Under a file-size limit every write past it fails as on a full disk, and
// nothing ends the program (the child starts with SIGXFSZ at its default,
// as from a shell): a replay with a record, a hash log and a report keeps
// the record, keeps the old hash log and ends with exit code 2 for it.
TEST(ProgramOutputs, AFileSizeLimitEndsNoRunAndLosesNoRecord) {
    test::ProgramSandbox box;
    test::write_synthetic_rom_zip(box.folder(), test::SyntheticVariant::playing);
    const std::string replay = box.dir.file("steered.replay");
    test::write_file(replay, test::steered_game_replay(1500));
    const std::string highscore = box.settings_folder() + "/highscore.txt";
    const std::string hash_log = box.dir.file("hash.log"), report = box.dir.file("report.txt");
    const std::vector<std::string> args = {"--replay", replay, "--fast", "--hashlog", hash_log, "--report", report};
    ASSERT_EQ(box.run(args), 0) << box.out();
    const std::string kept = test::read_file(highscore);
    ASSERT_NE(kept.find("high_score = "), std::string::npos) << box.out();

    fs::remove(highscore);
    test::write_file(hash_log, "an older log\n");
    {
        const test::FileSizeLimit full(hash_log_limit);
        EXPECT_EQ(box.run(args), 2) << test::read_file(box.dir.file("stderr.txt"));
    }
    EXPECT_EQ(test::read_file(highscore), kept);
    EXPECT_EQ(test::read_file(hash_log), "an older log\n");
    EXPECT_FALSE(fs::exists(hash_log + ".tmp"));
    EXPECT_FALSE(fs::exists(report + ".tmp"));
}
#endif

// An output named like another file of the run, as the same path, through
// another spelling or a link, or like another output: the run ends with
// exit code 2 and a line naming both, before anything is written.
TEST(ProgramOutputs, AnOutputOverAnotherFileOfTheRunEndsItBeforeAnythingIsWritten) {
    test::ProgramSandbox box;
    const std::string rom = rom_elsewhere(box);
    const std::string rom_bytes = test::read_file(rom);
    const std::string replay = box.dir.file("r.rep"), rules = box.dir.file("mod.cfg");
    const std::string controls = box.dir.file("my/controls.cfg"), link = box.dir.file("link.zip");
    const std::string replay_text = "GULPO-REPLAY 1\ndip C9\nframes 30\n0 FF FF\n", rules_text = "# rules\n";
    test::write_file(replay, replay_text);
    test::write_file(rules, rules_text);
    fs::create_directories(box.dir.file("my"));
    test::write_file(controls, "");
    fs::create_symlink(rom, link);
    const std::string same = " name the same file (";
    const std::string x = box.dir.file("x.txt");
    struct Case {
        std::vector<std::string> args;  // after --no-dialog
        std::string line;
    };
    const auto over_rom = [&](const char* option) {
        return std::string(option) + " and --rom" + same + rom + "); nothing was written";
    };
    const Case cases[] = {
        {{"--rom", rom, "--ticks", "5", "--report", rom}, over_rom("--report")},
        {{"--rom", rom, "--dump", "5", rom}, over_rom("--dump")},
        {{"--rom", rom, "--ticks", "5", "--dump-end", rom}, over_rom("--dump-end")},
        {{"--rom", rom, "--ticks", "5", "--shot", rom}, over_rom("--shot")},
        {{"--rom", rom, "--ticks", "5", "--audio-capture", rom}, over_rom("--audio-capture")},
        {{"--rom", rom, "--ticks", "5", "--events", rom}, over_rom("--events")},
        {{"--rom", rom, "--ticks", "5", "--stats", rom}, over_rom("--stats")},
        {{"--rom", rom, "--ticks", "5", "--hashlog", rom}, over_rom("--hashlog")},
        {{"--rom", rom, "--ticks", "5", "--hiscore", rom}, over_rom("--hiscore")},
        {{"--rom", rom, "--write-rules-file", rom}, over_rom("--write-rules-file")},
        {{"--rom", link, "--ticks", "5", "--events", rom},
         "--events and --rom" + same + rom + "); nothing was written"},
        {{"--rom", rom, "--ticks", "5", "--stats", box.dir.file("roms-elsewhere/../roms-elsewhere/gulpo.zip")},
         "--stats and --rom" + same + box.dir.file("roms-elsewhere/../roms-elsewhere/gulpo.zip") +
             "); nothing was written"},
        {{"--rom", rom, "--replay", replay, "--hashlog", replay},
         "--hashlog and --replay" + same + replay + "); nothing was written"},
        {{"--rom", rom, "--ticks", "5", "--rules-file", rules, "--report", rules},
         "--report and --rules-file" + same + rules + "); nothing was written"},
        {{"--rom", rom, "--ticks", "5", "--config", controls, "--stats", controls},
         "--stats and --config" + same + controls + "); nothing was written"},
        {{"--rom", rom, "--ticks", "5", "--shot", box.settings_folder() + "/controls.cfg"},
         "--shot and the controls file" + same + box.settings_folder() + "/controls.cfg); nothing was written"},
        {{"--rom", rom, "--ticks", "5", "--events", box.settings_folder() + "/highscore.txt"},
         "--events and highscore.txt in the settings folder" + same + box.settings_folder() +
             "/highscore.txt); nothing was written"},
        {{"--rom", rom, "--ticks", "5", "--events", x, "--stats", x},
         "--stats and --events" + same + x + "); nothing was written"},
        {{"--ticks", "5", "--report", "gulpo.zip"},
         "--report and the ROM zip" + same + "gulpo.zip); nothing was written"},
    };
    test::write_synthetic_rom_zip(box.folder());  // gulpo.zip in the current folder, found by the search
    const std::string found_bytes = test::read_file(box.dir.file("gulpo.zip"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(box.run(c.args), 2) << box.out();
        EXPECT_TRUE(lines_in_order(box.out(), {c.line})) << box.out();
        EXPECT_EQ(box.out().find("Renderer: "), std::string::npos) << "the run ended before SDL started";
        EXPECT_EQ(test::read_file(rom), rom_bytes);
        EXPECT_EQ(test::read_file(box.dir.file("gulpo.zip")), found_bytes);
        EXPECT_EQ(test::read_file(replay), replay_text);
        EXPECT_EQ(test::read_file(rules), rules_text);
        EXPECT_EQ(test::read_file(controls), "");
        EXPECT_FALSE(fs::exists(x)) << "no 0-byte file is left";
        EXPECT_FALSE(fs::exists(box.settings_folder() + "/controls.cfg"));
        EXPECT_FALSE(fs::exists(box.settings_folder() + "/highscore.txt"));
        for (const auto& entry : fs::recursive_directory_iterator(box.folder()))
            EXPECT_FALSE(entry.path().string().ends_with(".tmp")) << entry.path();
    }
    // Files of their own: the run goes on.
    EXPECT_EQ(box.run({"--rom", link, "--ticks", "5", "--events", x, "--stats", box.dir.file("y.txt")}), 0)
        << box.out();
}

TEST(ProgramRun, WithoutAnyDisplayTheRunEndsAtOnce) {
    test::ProgramSandbox box;
    const std::string rom = rom_elsewhere(box);
    // No display at all and no driver asked for: SDL would fall back to a
    // screenless driver and the run would go on unseen for ever.
    // (The tick limit only bounds the test should the check be missing.)
    const Timed run = timed_run(box, {"--rom", rom, "--ticks", "300"}, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
    EXPECT_EQ(run.code, 1) << box.out();
    EXPECT_LT(run.seconds, prompt_seconds);
    EXPECT_TRUE(lines_in_order(box.out(), {"SDL could not start: no display found"})) << box.out();
    EXPECT_EQ(box.out().find("Renderer: "), std::string::npos) << box.out();
}

}  // namespace
}  // namespace vorblix
