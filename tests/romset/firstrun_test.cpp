/*
 * Tests the first-run search for the ROM zip. find_rom_zip takes a --rom value, a list of
 * candidate paths, a settings folder, an optional dialog interface and a logging callback, and it
 * either fills the path or says why it could not. A global FakeDialogs record scripts what the ask
 * and choose callbacks return and keeps every title, text and button label they were given, so
 * tests can compare them with the texts built by rom_missing_text and rom_rejected_text. The
 * fixture's TempDir holds synthetic good and bad zips and the settings folder, where a picked path
 * is remembered in rom_path.txt. Later tests cover parsing the remembered file, pipes and folders
 * given as inputs, and the real system UI without a display.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "romset/firstrun.h"
#include "romset/sdl/firstrun_ui.h"
#include "support/environment.h"
#include "support/synthetic_roms.h"
#include "support/temp_dir.h"

namespace vorblix {
namespace {

// The first-run dialogs capture nothing, so the fake ones keep their script
// and what they saw here.
struct FakeDialogs {
    bool answer = true;               // what ask returns
    std::vector<std::string> picks;   // what choose returns, one per call; then cancel
    // Index of the next entry in picks. It also counts how many times choose handed out a pick,
    // including an empty one, so tests read it to learn how often the chooser ran.
    size_t next_pick = 0;
    std::vector<std::string> texts;   // ask's texts
    std::vector<std::string> buttons; // ask's button labels
    std::vector<std::string> titles;
};
// Shared by every test in this file. The fixture's SetUp replaces it with a fresh default, so one
// test's script and records do not reach the next.
FakeDialogs fake;

bool fake_ask(const std::string& title, const std::string& text, const std::string& button) {
    fake.titles.push_back(title);
    fake.texts.push_back(text);
    fake.buttons.push_back(button);
    return fake.answer;
}

// Returning false once the script runs out is how a cancelled chooser is modelled. An empty string
// in picks is still returned with true, and it is the finder that treats it as a cancel.
bool fake_choose(std::string& path) {
    if (fake.next_pick >= fake.picks.size()) return false;
    path = fake.picks[fake.next_pick++];
    return true;
}

// Only ask and choose are given. The tests below that pass this UI show the chooser being run and
// no failure reason being reported.
const FirstRunUi fake_ui{fake_ask, fake_choose};

class FirstRun : public ::testing::Test {
protected:
    void SetUp() override { fake = FakeDialogs{}; }

    // Runs the finder with path as the --rom value; logged texts land in logged.
    bool find(std::string& path, const std::vector<std::string>& candidates, const FirstRunUi* ui,
              const std::string& settings) {
        // The wrapper takes the UI before the settings folder, but find_rom_zip expects them the
        // other way round. Every logged text is appended to logged, in order.
        return firstrun::find_rom_zip(path, candidates, settings, ui,
                                      [this](const std::string& text) { logged.push_back(text); });
    }

    std::string good_zip() { return test::write_synthetic_rom_zip(dir.path.string()); }
    // The loader refuses these bytes as "not a zip file", which gives the rejection texts checked
    // below.
    std::string bad_zip() {
        const std::string path = dir.file("bad.zip");
        test::write_file(path, "not a zip at all");
        return path;
    }
    // Only a path inside the temp folder. Nothing creates it, so tests can check that it stays
    // absent when nothing is remembered.
    std::string settings() const { return dir.file("settings"); }
    std::string remembered() const { return test::read_file(settings() + "/rom_path.txt"); }

    test::TempDir dir;
    std::vector<std::string> logged;
};

// A --rom value that loads is taken as it is. The candidate is not used, no box is shown, nothing
// is logged and nothing is remembered.
TEST_F(FirstRun, RomOptionIsUsedAsItIs) {
    const std::string good = good_zip();
    test::write_file(dir.file("other.zip"), "a candidate that is no zip");
    std::string path = good;
    EXPECT_TRUE(find(path, {dir.file("other.zip")}, &fake_ui, settings()));
    EXPECT_EQ(path, good);
    EXPECT_TRUE(fake.texts.empty());
    EXPECT_TRUE(logged.empty());
    // Only a path picked in the chooser is written to the settings folder.
    EXPECT_FALSE(std::filesystem::exists(settings() + "/rom_path.txt"));
}

TEST_F(FirstRun, FirstCandidateThatOpensIsUsedAndNotRemembered) {
    const std::string good = good_zip();
    std::string path;
    // The empty candidate and the absent file are passed over and the good zip is taken. The
    // search stops there, so the bad zip after it has no effect.
    EXPECT_TRUE(find(path, {"", dir.file("absent/gulpo.zip"), good, bad_zip()}, &fake_ui, settings()));
    EXPECT_EQ(path, good);
    EXPECT_TRUE(fake.texts.empty());
    // A candidate that opens is not remembered, so the settings folder is not even created.
    EXPECT_FALSE(std::filesystem::exists(settings()));
}

TEST_F(FirstRun, NotFoundWithoutUiIsLogged) {
    // A remembered path whose file is gone is not used, but named.
    ASSERT_TRUE(firstrun::remember_rom_path(settings(), dir.file("moved.zip")));
    std::string path;
    // No UI, so the text names no_dialog_text instead of a button. The folder in the text is the
    // parent of the first candidate. The empty candidate is left out of "Places searched", the
    // relative one is listed as given, and the remembered path comes last, together with the file
    // it came from.
    EXPECT_FALSE(find(path, {dir.file("prog/gulpo.zip"), "", "gulpo.zip"}, nullptr, settings()));
    EXPECT_EQ(logged, std::vector<std::string>{
                          "The ROM file was not found.\n\nThis program does not contain the game itself. You need your "
                          "own copy of the game's ROM set: a zip file named gulpo.zip.\n\n"
                          "The gulpo.zip chosen in an earlier run is no longer at " + dir.file("moved.zip") +
                          " (it may have been moved or deleted).\n\n"
                          "Put gulpo.zip in the same folder as this program (" + dir.file("prog") +
                          ") and start the program again.\n"
                          "Or start the program with --rom followed by the path of your gulpo.zip.\n\n" +
                          firstrun::no_dialog_text() + "\n\nPlaces searched:\n  " + dir.file("prog/gulpo.zip") +
                          "\n  gulpo.zip\n  " + dir.file("moved.zip") + " (remembered in " + settings() +
                          "/rom_path.txt)"});
    // Without a UI the text must not tell the user to click.
    EXPECT_EQ(logged[0].find("Choose file"), std::string::npos) << "no dialog was shown to click in";
    // A failed search leaves the path empty.
    EXPECT_EQ(path, "");
}

TEST_F(FirstRun, RejectedWithoutUiIsLogged) {
    const std::string bad = bad_zip();
    std::string path = bad;
    // A --rom value that the loader refuses is reported at once. It is not replaced by a
    // candidate, and with no UI nothing else is tried.
    EXPECT_FALSE(find(path, {}, nullptr, settings()));
    ASSERT_EQ(logged.size(), 1u);
    // The rejected text is built as: heading, path, a plain reason, what the program needs, and
    // then the loader's own message after "Details:".
    EXPECT_EQ(logged[0],
              "This file cannot be used:\n" + bad +
                  "\n\nIt is not a zip file, or it is damaged.\n\nThe program needs the complete, unmodified "
                  "ROM set of the game, as one zip file named gulpo.zip.\n\nDetails: This is not a zip file (or "
                  "it is damaged), so no ROMs can be read from it.");
}

TEST_F(FirstRun, PickedFileIsRememberedAndFoundNextTime) {
    const std::string good = good_zip();
    fake.picks = {good};
    std::string path;
    EXPECT_TRUE(find(path, {dir.file("prog/gulpo.zip")}, &fake_ui, settings()));
    EXPECT_EQ(path, good);
    EXPECT_EQ(fake.titles, std::vector<std::string>{"Vorblix - ROM needed"});
    // The same search as the one just run. Its folder is taken from the first candidate, and it
    // names the rom_path.txt that was looked in, even though that file does not exist yet.
    firstrun::RomSearch search{dir.file("prog"), {dir.file("prog/gulpo.zip")}, "", settings() + "/rom_path.txt"};
    // With an empty second argument, rom_missing_text keeps the "Choose file" line that the next
    // check looks for. A non-empty argument, such as no_dialog_text elsewhere, takes its place.
    EXPECT_EQ(fake.texts, std::vector<std::string>{firstrun::rom_missing_text(search, "")});
    EXPECT_NE(fake.texts[0].find("\nOr click \"Choose file\""), std::string::npos);
    EXPECT_EQ(fake.buttons, std::vector<std::string>{"Choose file"});
    // The path is stored with a trailing newline.
    EXPECT_EQ(remembered(), good + "\n");
    EXPECT_TRUE(logged.empty());

    // The next start finds it there, without a UI, after the candidates.
    std::string again;
    // The second run has no UI, yet it succeeds: the absent candidate is tried first, then the
    // path read from rom_path.txt.
    EXPECT_TRUE(find(again, {dir.file("prog/gulpo.zip")}, nullptr, settings()));
    EXPECT_EQ(again, good);
}

TEST_F(FirstRun, RejectedZipAsksForAnotherFile) {
    const std::string bad = bad_zip();
    const std::string good = good_zip();
    fake.picks = {bad, good};
    std::string path = bad;
    // Two boxes are shown: the first rejects the --rom file, the second rejects the bad pick. The
    // good pick then ends the search without another box.
    EXPECT_TRUE(find(path, {}, &fake_ui, settings()));
    EXPECT_EQ(path, good);
    ASSERT_EQ(fake.texts.size(), 2u);
    EXPECT_EQ(fake.texts[0], firstrun::rom_rejected_text(bad, "This is not a zip file (or it is damaged), so no "
                                                              "ROMs can be read from it."));
    // After a rejection the button asks for another file rather than "Choose file".
    EXPECT_EQ(fake.buttons, (std::vector<std::string>{"Choose another file", "Choose another file"}));
    EXPECT_EQ(remembered(), good + "\n");
}

TEST_F(FirstRun, CloseOrCancelLogsTheText) {
    std::string path;
    fake.answer = false;
    // Answering false means the box was closed. The finder then logs the same missing text it
    // showed, and the chooser is not run.
    EXPECT_FALSE(find(path, {}, &fake_ui, settings()));
    EXPECT_EQ(logged, std::vector<std::string>{firstrun::rom_missing_text("")});

    logged.clear();
    fake.answer = true;
    // The chooser runs once, returns true with an empty path, and the finder treats that like a
    // cancel.
    fake.picks = {""};  // an empty pick counts as a cancel
    EXPECT_FALSE(find(path, {}, &fake_ui, settings()));
    EXPECT_EQ(logged, std::vector<std::string>{firstrun::rom_missing_text("")});
    EXPECT_EQ(fake.next_pick, 1u);
}

// The finder gives up after 50 picks. Sixty bad picks are scripted, so the limit is reached and
// not the end of the script.
TEST_F(FirstRun, FiftiethPickEndsSilently) {
    const std::string bad = bad_zip();
    fake.picks.assign(60, bad);
    std::string path;
    EXPECT_FALSE(find(path, {}, &fake_ui, settings()));
    EXPECT_EQ(fake.next_pick, 50u);
    // Each box comes before a pick: one not-found box, then one rejection for each of the first 49
    // picks. The 50th rejection is neither shown nor logged, and since no pick was accepted,
    // nothing is remembered.
    EXPECT_EQ(fake.texts.size(), 50u);  // the not-found text and 49 rejections
    EXPECT_TRUE(logged.empty());
    EXPECT_FALSE(std::filesystem::exists(settings()));
}

TEST_F(FirstRun, WithoutSettingsFolderNothingIsRemembered) {
    const std::string good = good_zip();
    fake.picks = {good};
    std::string path;
    // An empty settings folder does not stop the search. The pick is still used and the missing
    // memory is only logged.
    EXPECT_TRUE(find(path, {}, &fake_ui, ""));
    // Said, as the zip will be asked for again at the next start.
    EXPECT_EQ(logged, std::vector<std::string>{"the ROM zip is not remembered, as there is no settings folder; it is "
                                               "used for this run only"});
    // The helpers agree with the finder here: no path file, nothing loaded, and remembering fails.
    EXPECT_EQ(firstrun::rom_path_file(""), "");
    EXPECT_EQ(firstrun::load_remembered_rom_path(""), "");
    EXPECT_FALSE(firstrun::remember_rom_path("", good));
}

TEST_F(FirstRun, RememberedPathFile) {
    // The file name is simply appended to the folder with a "/".
    EXPECT_EQ(firstrun::rom_path_file("/home/u/.vorblix"), "/home/u/.vorblix/rom_path.txt");
    // Missing parents of the settings folder are made.
    const std::string folder = dir.file("a/b");
    // The folders a and b do not exist yet, so remembering has to create them.
    ASSERT_TRUE(firstrun::remember_rom_path(folder, "/x/gulpo.zip"));
    EXPECT_EQ(test::read_file(folder + "/rom_path.txt"), "/x/gulpo.zip\n");
    EXPECT_EQ(firstrun::load_remembered_rom_path(folder), "/x/gulpo.zip");

    const struct {
        std::string content;
        std::string path;
    } cases[] = {
        {"/x/gulpo.zip\r\n", "/x/gulpo.zip"},
        {"/x/gulpo.zip\r\n  ", "/x/gulpo.zip"},
        {"/x/my roms/gulpo.zip \n\n", "/x/my roms/gulpo.zip"},
        // A byte-order mark at the start, as Notepad saves the file.
        {"\xEF\xBB\xBF/x/gulpo.zip\n", "/x/gulpo.zip"},
        {"\xEF\xBB\xBF/x/gulpo.zip\r\n", "/x/gulpo.zip"},
        {"\xEF\xBB\xBF/x/my roms/gulpo.zip  \r\n", "/x/my roms/gulpo.zip"},
        {"/x/\xEF\xBB\xBFgulpo.zip", "/x/\xEF\xBB\xBFgulpo.zip"},
        {std::string("/x/a.zip\0/y/b.zip", 17), "/x/a.zip"},
        {"", ""},
        {std::string(5000, 'p'), std::string(4095, 'p')},
    };
    // The loader trims CR, LF and spaces at the end but keeps inner spaces. It drops a byte-order
    // mark only at the very start and stops at a NUL. It keeps at most 4095 bytes, so 5000 'p'
    // characters come back as 4095.
    for (const auto& c : cases) {
        test::write_file(folder + "/rom_path.txt", c.content);
        // Only the first 40 bytes are printed on failure, which keeps the 5000-byte case readable.
        EXPECT_EQ(firstrun::load_remembered_rom_path(folder), c.path) << c.content.substr(0, 40);
    }
    // A settings folder that does not exist gives an empty path rather than an error.
    EXPECT_EQ(firstrun::load_remembered_rom_path(dir.file("none")), "");
}

// A pipe or a folder where the zip or "rom_path.txt" is looked for is never
// waited on: as the ROM zip it is refused with the reason, as "rom_path.txt"
// it counts as no remembered path.
TEST_F(FirstRun, InputsThatAreNotFilesAreRefusedAtOnce) {
    const std::string pipe = dir.file("pipe.zip");
    // A FIFO with a .zip name. Opening it for reading would block until a writer appears, so the
    // test only finishes if the finder refuses it without waiting.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string folder = dir.file("folder.zip");
    std::filesystem::create_directory(folder);
    // The expected text is the ordinary rejection, with the loader's reason "(it is not a file)".
    const auto refused = [](const std::string& path) {
        return firstrun::rom_rejected_text(
            path, "Cannot open the ROM zip \"" + path + "\" (it is not a file). Put your own gulpo.zip there.");
    };
    for (const std::string& thing : {pipe, folder}) {
        SCOPED_TRACE(thing);
        const struct {
            const char* where;
            std::string rom;                      // the --rom value
            std::vector<std::string> candidates;  // where the zip is looked for
            std::string remembered;               // what "rom_path.txt" holds
        } cases[] = {
            {"--rom", thing, {}, ""},
            {"a candidate", "", {dir.file("absent.zip"), thing}, ""},
            {"named by rom_path.txt", "", {dir.file("absent.zip")}, thing + "\n"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.where);
            logged.clear();
            // Emptied before each case, so only the third case finds a rom_path.txt.
            std::filesystem::remove_all(settings());
            if (!c.remembered.empty()) {
                std::filesystem::create_directories(settings());
                test::write_file(settings() + "/rom_path.txt", c.remembered);
            }
            std::string path = c.rom;
            // No UI is given, so every case ends in a single logged refusal. The third case shows
            // that a remembered path which is not a file is refused, not reported as moved.
            EXPECT_FALSE(find(path, c.candidates, nullptr, settings()));
            EXPECT_EQ(logged, std::vector<std::string>{refused(thing)});
        }
    }
    // "rom_path.txt" itself a pipe or a folder: no remembered path.
    for (bool as_pipe : {true, false}) {
        logged.clear();
        std::filesystem::remove_all(settings());
        std::filesystem::create_directories(settings());
        const std::string file = settings() + "/rom_path.txt";
        // rom_path.txt is created here as a FIFO or as a folder, and the rest of the loop expects
        // the same result for both.
        if (as_pipe) ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
        else std::filesystem::create_directory(file);
        EXPECT_EQ(firstrun::load_remembered_rom_path(settings()), "");
        std::string path;
        EXPECT_FALSE(find(path, {dir.file("prog/gulpo.zip")}, nullptr, settings()));
        // The missing text still names the rom_path.txt it looked in, but it lists no remembered
        // path.
        firstrun::RomSearch search{dir.file("prog"), {dir.file("prog/gulpo.zip")}, "", file};
        EXPECT_EQ(logged, std::vector<std::string>{firstrun::rom_missing_text(search, firstrun::no_dialog_text())});
    }
}

TEST_F(FirstRun, APickThatCannotBeRememberedIsUsedAndSaid) {
    const std::string good = good_zip();
    fake.picks = {good};
    // A settings "folder" that is a file: nothing can be written inside, even by root.
    test::write_file(settings(), "in the way");
    std::string path;
    EXPECT_TRUE(find(path, {}, &fake_ui, settings()));
    EXPECT_EQ(path, good);
    const std::string file = settings() + "/rom_path.txt";
    // The message shows that the finder writes rom_path.txt.tmp first, and that the pick is still
    // returned as found.
    EXPECT_EQ(logged, std::vector<std::string>{"could not remember the ROM zip in " + file + " (cannot write " +
                                               file + ".tmp: Not a directory); it is used for this run only"});
}

// Given as the UI's third member. Returning false tells the finder that no file chooser is
// available.
bool no_chooser() { return false; }

TEST_F(FirstRun, WithoutAFileChooserTheRomOptionIsNamed) {
    const FirstRunUi ui{fake_ask, fake_choose, no_chooser};
    fake.picks = {good_zip()};
    std::string path;
    // With no chooser the search fails even though a good pick is scripted.
    EXPECT_FALSE(find(path, {}, &ui, settings()));
    // The box text is the missing text built from an empty search, with no_chooser_text in place
    // of the "Choose file" line.
    const std::string text = firstrun::rom_missing_text(firstrun::RomSearch{}, firstrun::no_chooser_text());
    EXPECT_EQ(fake.texts, std::vector<std::string>{text}) << "the box explains, and offers no choice";
    // The box only explains, so its one button is "OK". The same text is then logged as well.
    EXPECT_EQ(fake.buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(fake.next_pick, 0u) << "no chooser is run";
    EXPECT_EQ(logged, std::vector<std::string>{text});
    EXPECT_EQ(text.find("Choose file"), std::string::npos);
    EXPECT_NE(firstrun::no_chooser_text().find("--rom PATH"), std::string::npos);
}

// Given as the UI's fourth member, ask_failure. It supplies the reason that is shown when ask
// could not display its box.
std::string box_failure() { return "No message system available"; }

// A box that could not be shown is said, and its text asks for no click.
TEST_F(FirstRun, AMessageBoxThatCannotBeShownIsSaid) {
    // ask returns false. Because ask_failure gives a reason, the finder treats this as a box that
    // could not be shown, not as one the user closed.
    fake.answer = false;
    const FirstRunUi ui{fake_ask, fake_choose, nullptr, box_failure};
    std::string path;
    EXPECT_FALSE(find(path, {}, &ui, settings()));
    // The reason is wrapped in "The dialog could not be shown (...)." and stands where the click
    // line would be.
    EXPECT_EQ(logged, std::vector<std::string>{firstrun::rom_missing_text(
                          firstrun::RomSearch{}, "The dialog could not be shown (No message system available).")});
    EXPECT_EQ(logged[0].find("Choose file"), std::string::npos);
}

TEST(FirstRunTexts, MissingText) {
    const std::string start =
        "The ROM file was not found.\n\nThis program does not contain the game itself. You need your own copy "
        "of the game's ROM set: a zip file named gulpo.zip.\n\nPut gulpo.zip in the same folder as this program";
    const std::string end =
        " and start the program again.\nOr click \"Choose file\" to pick it now; the program will remember your "
        "choice.\nYou can also name the zip with --rom when you start the program.";
    // The one-argument form always ends with the "Choose file" line. An empty folder drops the
    // parenthesis after "this program", and "C:\\Games" is inserted as " (C:\\Games)".
    EXPECT_EQ(firstrun::rom_missing_text(""), start + end);
    EXPECT_EQ(firstrun::rom_missing_text("C:\\Games"), start + " (C:\\Games)" + end);
}

TEST(FirstRunTexts, FolderComesFromTheFirstCandidate) {
    const struct {
        std::vector<std::string> candidates;
        std::string folder;
    } cases[] = {
        {{"C:\\Games\\Vorblix\\gulpo.zip", "/other/gulpo.zip"}, "C:\\Games\\Vorblix"},
        {{"/opt/vorblix/roms/gulpo.zip"}, "/opt/vorblix/roms"},
        {{"no-such-gulpo.zip", "/opt/gulpo.zip"}, ""},
        {{}, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> logged;
        std::string path;
        // No settings folder and no UI, so each case logs exactly one not-found text.
        EXPECT_FALSE(firstrun::find_rom_zip(path, c.candidates, "", nullptr,
                                            [&](const std::string& text) { logged.push_back(text); }));
        ASSERT_EQ(logged.size(), 1u);
        std::vector<std::string> searched;
        // Every candidate here is non-empty, so the expected "searched" list is the candidate list
        // unchanged.
        for (const std::string& place : c.candidates) searched.push_back(place);
        EXPECT_EQ(logged[0], firstrun::rom_missing_text(firstrun::RomSearch{c.folder, searched, "", ""},
                                                        firstrun::no_dialog_text()));
    }
}

TEST(FirstRunTexts, RejectedTextReasons) {
    const std::string other =
        "Some of the files inside are not the original ones (wrong size or checksum). It may be a modified or "
        "different version of the ROM set, or the zip is damaged.";
    const struct {
        std::string error;
        std::string reason;
    } cases[] = {
        {"This is not a zip file (or it is damaged), so no ROMs can be read from it.",
         "It is not a zip file, or it is damaged."},
        {"Cannot open the ROM zip \"x\". Put your own gulpo.zip there.",
         "The file could not be opened. It may have been moved or deleted."},
        {"The file \"x\" is far too large to be the ROM zip.", "It is far too large to be the ROM zip."},
        {"The file gulpo.6e has the wrong size: 1 bytes, expected 4096.\nThe file gulpo.5e is missing from the "
         "zip.\n",
         "It is a zip file, but some of the game's files are missing from it. It looks like a different game or "
         "an incomplete set."},
        {"The file gulpo.6e has the wrong checksum (CRC32 00000000, expected c1e6ab10).\n", other},
        {"Cannot open the ROM zip \"/r (1)/g.zip\" (Permission denied). Put your own gulpo.zip there.",
         "The file could not be opened (Permission denied)."},
        {"Cannot open the ROM zip \"x\" (Too many levels of symbolic links). Put your own gulpo.zip there.",
         "The file could not be opened (Too many levels of symbolic links)."},
        {"The file gulpo.6e is encrypted (protected by a password) in the zip.\n",
         "It is a zip file protected by a password. The program needs a plain zip file: pack the ROM files again "
         "without a password."},
        {"The file gulpo.6e is packed with a method that cannot be unpacked here (method 14; only stored and "
         "deflated files are read).\n",
         "It is a zip file packed with a method that the program cannot unpack. Pack the ROM files again as a "
         "standard zip (\"deflate\" or no compression)."},
    };
    for (const auto& c : cases) {
        // Every reason goes into the same frame, and the loader's message is always kept verbatim
        // after "Details:".
        EXPECT_EQ(firstrun::rom_rejected_text("/r/g.zip", c.error),
                  "This file cannot be used:\n/r/g.zip\n\n" + c.reason +
                      "\n\nThe program needs the complete, unmodified ROM set of the game, as one zip file named "
                      "gulpo.zip.\n\nDetails: " +
                      c.error);
    }
}

// Without a display no box is shown, and the reason says so, so that the
// finder's text asks for no click (a desktop chooser such as zenity on the
// path must not be taken for a box the user closed).
TEST(FirstRunUi, MessageBoxWithoutDesktopCountsAsCloseWithItsReason) {
    test::Environment env;
    // Passing nullptr leaves the variable unset, so system_ui sees no X11 or Wayland display.
    env.set("DISPLAY", nullptr);
    env.set("WAYLAND_DISPLAY", nullptr);
    const FirstRunUi ui = firstrun::system_ui();
    ASSERT_NE(ui.ask, nullptr);
    ASSERT_NE(ui.choose, nullptr);
    // Without a display, ask returns false at once. A false return alone would read as a closed
    // box, so ask_failure must supply the reason.
    EXPECT_FALSE(ui.ask("Vorblix - ROM needed", "text", "Choose file"));
    ASSERT_NE(ui.ask_failure, nullptr);
    EXPECT_EQ(ui.ask_failure(), "there is no display to show it on");

    std::vector<std::string> logged;
    std::string path;
    // The real UI with no candidates and no settings folder. The logged text must name the display
    // reason and must not tell the user to click.
    EXPECT_FALSE(firstrun::find_rom_zip(path, {}, "", &ui, [&](const std::string& t) { logged.push_back(t); }));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].find("Choose file"), std::string::npos) << logged[0];
    EXPECT_NE(logged[0].find("The dialog could not be shown (there is no display to show it on)."),
              std::string::npos)
        << logged[0];
}

}  // namespace
}  // namespace vorblix
