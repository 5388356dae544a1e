// The menu's commands, the UI view and the menu's keys and mouse over a run
// without a window: each command's message and log line, the two-press
// confirmations, the Purist lock, the slot and rules-file commands.
#include "app/menu_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>

#include "app/controls_file.h"
#include "app/main_loop.h"
#include "app/menu_events.h"
#include "app/records.h"
#include "app/settings_store.h"
#include "log/log.h"
#include "log/sdl/ticks.h"
#include "logic/rules.h"
#include "play/states.h"
#include "support/key_events.h"
#include "support/temp_dir.h"

namespace vorblix {
namespace {

using test::key;

// Each test gets a fresh Run whose clock, status line, paths and slot store are wired by SetUp
// into a temporary folder, so no real time passes and no file outside that folder is touched.
class MenuCommands : public ::testing::Test {
protected:
    void SetUp() override {
        log::text.clear();
        app::Run& r = *run;
        r.title_text = [] { return std::string("Vorblix"); };
        // Status text goes to the window title through set_title. That is why a refused command
        // shows up in the title as "Vorblix - …", and status_until is the flag the status line
        // uses for its timing.
        r.show_status = log::make_show_status(
            {[this](const std::string& t) { app::set_title(*run, t); }, nullptr, &run->flags.status_until});
        // The counter always returns 1000 at a frequency of one million. Time therefore never
        // advances, and the no-op sleep and vsync hooks keep the tests from waiting or touching a
        // display.
        r.clock.frequency = 1000000;
        r.clock.counter = [] { return uint64_t{1000}; };
        r.clock.sleep = [](uint32_t) {};
        r.clock.set_vsync = [](bool) {};
        r.paths.controls = dir.file("controls.cfg");
        r.paths.folder = dir.path.string();
        r.paths.settings = dir.file("settings.cfg");
        // The slot store holds raw pointers into this Run's game and flags. Any test that replaces
        // run must call SetUp again, or these pointers would dangle into the destroyed Run.
        SlotStore& s = r.game.slots;
        s.folder = dir.path.string();
        s.machine = &r.game.machine;
        s.chip = &r.game.chip;
        s.keeper = &r.game.keeper;
        s.rewind = &r.game.rewind;
        s.redraw = &r.flags.redraw;
        s.show_status = r.show_status;
    }
    // loaded_rules() is shared across tests. RulesStayWhileARulesFileIsInUse sets modded, so it is
    // cleared here to keep it from leaking into later tests.
    void TearDown() override { logic::loaded_rules().modded = 0; }
    // Runs the command and returns the log lines it wrote.
    std::string command(int32_t id, int32_t argument = 1) {
        // The log is cleared first, so the returned text holds only the lines this one command
        // wrote.
        log::text.clear();
        menu::run_command(*run, id, argument);
        return log::text;
    }

    // dir is declared before run, so run is destroyed first (members go in reverse order) while
    // the paths it holds still name a live folder.
    test::TempDir dir;
    std::unique_ptr<app::Run> run = std::make_unique<app::Run>();
};

// Each case builds a fresh Run, optionally adjusts it, runs one command and checks both the exact
// log text and the menu message. An empty expected message proves the command cleared the "OLD"
// text.
TEST_F(MenuCommands, EachCommandsMessageAndLogLine) {
    struct Case {
        int32_t id, argument;
        void (*set_up)(app::Run&);
        const char* message;
        std::string log;
    };
    // Leaves the Run at its defaults, so the case shows the first step away from the standard
    // value.
    const auto none = [](app::Run&) {};
    // Every run keeps its bindings, also one that keeps no settings file.
    const std::string saved = "Controls: saved to " + dir.file("controls.cfg") + "\n";
    // Command 99 is not a known command, and the table expects it to log nothing and clear the
    // message.
    const Case cases[] = {
        {5, -1, [](app::Run& r) { r.game.chosen_dip.lives = 0; }, "",
         "Game options: lives 5 (applies from the next game, no restart needed)\n"},
        {6, 1, [](app::Run& r) { r.game.chosen_dip.bonus = 3; }, "",
         "Game options: bonus life 10000 (applies from the next game, no restart needed)\n"},
        {7, 1, none, "", "Game options: difficulty HARD (applies from the next game, no restart needed)\n"},
        {8, -1, none, "", "Game options: ghost names ALTERNATE (applies from the next game, no restart needed)\n"},
        {12, 1, [](app::Run& r) { r.bindings.keys[0].key1 = 4; }, "KEYS RESET",
         saved + "Controls: back to the standard controls\n"},
        {15, 1, none, "", "Display: scanlines on\n"},
        {17, 1, none, "", "Display: window frame off\n"},
        {18, 1, none, "", "Display: fill scaling\n"},
        {19, 1, none, "", "Display: full screen on\n"},
        {20, 1, none, "", "Display: key help beside the game on\n"},
        {26, 1, none, "", "Controls: pause when the window loses focus off\n"},
        {13, 1, none, "", saved + "Controls: one-button Start off\n"},
        {24, 1, none, "", "Controls: vibration off\n"},
        {24, -1, none, "", "Controls: vibration light\n"},
        {24, 1, [](app::Run& r) { r.flags.purist = 1; r.settings.vibration = 0; }, "LOCKED (TEST FLAG)",
         "State: that is switched off by the --purist test flag\n"},
        {28, 1, none, "", "Controls: light bar off\n"},
        {30, -1, none, "", "Display: CRT mask strong\n"},
        {31, 1, none, "", "Display: glow light\n"},
        {32, 1, none, "", "Display: curve light (the curve is flat while this menu is open)\n"},
        {32, -1, [](app::Run& r) { r.display.frame.curve = 1; }, "", "Display: curve off\n"},
        {33, 1, [](app::Run& r) { r.display.frame.mask = r.display.frame.glow = 1; }, "",
         "Display: CRT look ARCADE MONITOR (mask light, glow light, curve off, scanlines on)\n"},
        {33, 1, [](app::Run& r) { r.display.frame.mask = r.display.frame.glow = r.display.frame.curve = 2; }, "",
         "Display: CRT look OFF (mask off, glow off, curve off, scanlines off)\n"},
        {33, -1, [](app::Run& r) { r.display.frame.mask = 2; }, "",
         "Display: CRT look OLD TV (mask strong, glow strong, curve strong, scanlines off)\n"},
        {33, 1, [](app::Run& r) { r.display.frame.mask = 2; }, "",
         "Display: CRT look OFF (mask off, glow off, curve off, scanlines off)\n"},
        {34, 1, none, "", "Display: surround cabinet\n"},
        {34, -1, [](app::Run& r) { r.display.surround = 1; }, "", "Display: surround ambient\n"},
        {34, 1, [](app::Run& r) { r.display.surround = 2; }, "", "Display: surround black\n"},
        {23, 1, none, "", "Menu: quit\n"},
        {29, 1, [](app::Run& r) { r.game.summary_until = 5000; }, "", "Display: run summary page off\n"},
        {29, 1, [](app::Run& r) { r.settings.run_summary = 0; }, "", "Display: run summary page on\n"},
        {40, 1, none, "LOCKED (TEST FLAG)", "State: that is switched off by the --purist test flag\n"},
        {37, 1, none, "", "Game options: rules READABLE\n"},
        {2, 1, none, "", "Controls: bindings screen opened\n"},
        {25, 1, none, "", "Controls: pad symbols Xbox\n"},
        {25, -1, none, "", "Controls: pad symbols PS5\n"},
        {25, 1, [](app::Run& r) { r.pads.pad_symbols = 3; }, "", "Controls: pad symbols auto\n"},
        {27, 1, none, "", "Controls: button pictures always keyboard\n"},
        {27, -1, [](app::Run& r) { r.settings.hints = 1; }, "", "Controls: button pictures always pad\n"},
        {27, 1, [](app::Run& r) { r.settings.hints = 2; }, "", "Controls: button pictures follow the last device used\n"},
        {11, 1, none, "",
         "Controls: no standard gamepad is connected (the screen opens on the keys)\n"
         "Controls: bindings screen opened\n"},
        {38, 1, none, "",
         "Cheats: invincible on (ghosts that are not blue cannot catch Gulpo; the game stops counting for records "
         "and saved achievements)\n"},
        {38, 1, [](app::Run& r) { r.game.invincible = 1; }, "", "Cheats: invincible off\n"},
        {3, 1, [](app::Run& r) { r.flags.keeper_in_use = 0; }, "", "State: saving is not available here\n"},
        {4, 1, [](app::Run& r) { r.flags.keeper_in_use = 0; }, "", "State: loading is not available here\n"},
        {35, 9, none, "", "State: saving is not available here\n"},
        {99, 1, none, "", ""},
    };
    for (const Case& c : cases) {
        // A new Run per case so no case sees an earlier case's changes. SetUp is called by hand to
        // rewire the slot pointers and the paths into it.
        run = std::make_unique<app::Run>();
        SetUp();
        // No settings file is written for these cases. The expected lines still carry the controls
        // "saved to" line where bindings change, since bindings are saved either way.
        run->flags.settings_in_use = 0;
        run->menu.open = 1;
        run->menu.message = "OLD";
        c.set_up(*run);
        // The id and argument in the failure text name the row of the table that failed.
        EXPECT_EQ(command(c.id, c.argument), c.log) << c.id << " " << c.argument;
        EXPECT_EQ(run->menu.message, c.message) << c.id << " " << c.argument;
        // Turning the run summary off must also clear summary_until. The case that starts at 5000
        // proves an already showing page is hidden.
        if (c.id == cmd_run_summary && !run->settings.run_summary) {
            EXPECT_EQ(run->game.summary_until, 0u) << "switching it off hides a summary page";
        }
    }
}

// Follows one settings and one controls change to disk, then checks three ways a save can fail or
// be skipped and that each is reported only as the code allows.
TEST_F(MenuCommands, ChangesAreWrittenToTheSettingsFolder) {
    app::Run& r = *run;
    const std::string settings_path = dir.file("settings.cfg"), controls_path = dir.file("controls.cfg");
    command(15);  // SCANLINES
    command(5);   // LIVES, 3 to 5
    // The leading newline in the searched text makes it match whole lines, so a partial match
    // elsewhere in the file cannot pass.
    EXPECT_NE(test::read_file(settings_path).find("\nscanlines on\n"), std::string::npos);
    EXPECT_NE(test::read_file(settings_path).find("\nlives 5\n"), std::string::npos);
    Settings read;
    // Reading the file back and comparing it with the live Settings shows that the whole struct
    // round-trips, not only the two changed lines.
    ASSERT_TRUE(settings::read_settings_file(settings_path, &read, nullptr));
    EXPECT_EQ(read, r.settings);

    // One changed key, then the reset command. The file must equal the text for default Bindings,
    // so the reset is written rather than only applied in memory.
    r.bindings.keys[key_up].key1 = 4;
    EXPECT_EQ(command(12), "Controls: saved to " + controls_path + "\nControls: back to the standard controls\n");
    EXPECT_EQ(test::read_file(controls_path), settings::controls_file_text(Bindings{}));

    // A settings file that cannot be written is said once, not at every change.
    r.paths.settings = dir.file("plain/settings.cfg");
    // A plain file named "plain" stands where the folder should be. Writing
    // "plain/settings.cfg.tmp" then fails with "Not a directory", and the error appears only on
    // the first failing save.
    test::write_file(dir.file("plain"), "a file where the folder should be");
    EXPECT_EQ(command(15), "Settings: could not save (cannot write " + r.paths.settings +
                               ".tmp: Not a directory)\nDisplay: scanlines off\n");
    EXPECT_EQ(command(15), "Display: scanlines on\n");

    // A scripted or replay run writes no settings file, but keeps its
    // bindings like every run.
    std::filesystem::remove(settings_path);
    std::filesystem::remove(controls_path);
    r.paths.settings = settings_path;
    r.flags.settings_in_use = 0;
    EXPECT_EQ(command(15), "Display: scanlines off\n");
    EXPECT_EQ(command(12), "Controls: saved to " + controls_path + "\nControls: back to the standard controls\n");
    EXPECT_FALSE(std::filesystem::exists(settings_path));
    EXPECT_TRUE(std::filesystem::exists(controls_path));

    // A file that was there but could not be read when the run began is
    // never replaced: said once, the change kept in memory.
    r.flags.settings_in_use = 1;
    test::write_file(settings_path, "unread");
    r.settings_save_log.left_alone = 1;
    r.controls_save_log.left_alone = 1;
    EXPECT_EQ(command(15), "Settings: not saved: " + settings_path +
                               " could not be read when the run began\nDisplay: scanlines on\n");
    EXPECT_EQ(command(15), "Display: scanlines off\n");
    EXPECT_EQ(command(12), "Controls: not saved: " + controls_path +
                               " could not be read when the run began\nControls: back to the standard controls\n");
    EXPECT_EQ(test::read_file(settings_path), "unread");
    EXPECT_EQ(test::read_file(controls_path), settings::controls_file_text(Bindings{}));
}

// Every stepped setting, either way: each press changes the value, writes
// the row's one log line and saves the file the row names with the new value
// in it, and as many presses as the row has values come back to the start.
TEST_F(MenuCommands, SteppedSettingsChangeSaveAndSayEachPress) {
    const std::string settings_path = dir.file("settings.cfg"), controls_path = dir.file("controls.cfg");
    // Walks every SettingRow from menu::setting_rows() in both directions, each on a fresh Run
    // with both files removed. The files that exist at the end therefore show which one the row
    // saves.
    for (const menu::SettingRow& row : menu::setting_rows()) {
        for (const int32_t argument : {1, -1}) {
            const std::string where = std::to_string(row.command) + " " + std::to_string(argument);
            run = std::make_unique<app::Run>();
            SetUp();
            std::filesystem::remove(settings_path);
            std::filesystem::remove(controls_path);
            app::Run& r = *run;
            // The value before any press; after row.count presses it must come back here.
            const int32_t start = row.field(r).get();
            std::set<int32_t> seen;
            // Every press must change the value. The set of seen values reaching row.count proves
            // the presses visit row.count distinct values in one full cycle.
            for (int32_t press = 0; press < row.count; ++press) {
                const int32_t before = row.field(r).get();
                std::string lines = command(row.command, argument);
                const int32_t now = row.field(r).get();
                EXPECT_NE(now, before) << where;
                seen.insert(now);
                // Rows that save to controls log the "saved to" line first. It is checked,
                // stripped, and the file compared with the current bindings before the row's own
                // line is checked.
                if (row.save == menu::SaveTo::controls) {
                    const std::string saved = "Controls: saved to " + controls_path + "\n";
                    ASSERT_EQ(lines.substr(0, saved.size()), saved) << where;
                    lines.erase(0, saved.size());
                    EXPECT_EQ(test::read_file(controls_path), settings::controls_file_text(r.bindings)) << where;
                }
                // rfind with a start of 0 tests only whether the text begins with the row's
                // prefix. The newline count then demands exactly one line.
                EXPECT_EQ(lines.rfind(row.prefix, 0), 0u) << where << ": " << lines;
                EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << where << ": " << lines;
                if (row.save == menu::SaveTo::settings) {
                    // What the file holds is what the live values give now.
                    r.flags.settings_in_use = 0;
                    settings::save_settings(r);
                    r.flags.settings_in_use = 1;
                    Settings read;
                    ASSERT_TRUE(settings::read_settings_file(settings_path, &read, nullptr)) << where;
                    EXPECT_EQ(read, r.settings) << where;
                }
            }
            EXPECT_EQ(row.field(r).get(), start) << where;
            EXPECT_EQ(int32_t(seen.size()), row.count) << where;
            // Exactly one of the two files exists afterwards, matching the row's SaveTo.
            EXPECT_EQ(std::filesystem::exists(settings_path), row.save == menu::SaveTo::settings) << where;
            EXPECT_EQ(std::filesystem::exists(controls_path), row.save == menu::SaveTo::controls) << where;
        }
    }
}

// Worked wraps: frame_rate 0 stepped down becomes 6 and back up becomes 0; lives 0 down becomes 3
// and up becomes 0; glow 0 down becomes 2.
TEST_F(MenuCommands, StepsWrapBothWays) {
    app::Run& r = *run;
    r.display.frame_rate = 0;
    command(14, -1);
    EXPECT_EQ(r.display.frame_rate, 6);
    command(14, 1);
    EXPECT_EQ(r.display.frame_rate, 0);
    r.game.chosen_dip.lives = 0;
    command(5, -1);
    EXPECT_EQ(r.game.chosen_dip.lives, 3);
    command(5, 1);
    EXPECT_EQ(r.game.chosen_dip.lives, 0);
    r.display.frame.glow = 0;
    command(31, -1);
    EXPECT_EQ(r.display.frame.glow, 2);
}

// Smooth pacing at a frame rate other than the standard one is stored as on but explained and
// shown as off.
TEST_F(MenuCommands, SmoothPacingAtAnotherRateOnlyFlipsTheSetting) {
    app::Run& r = *run;
    r.display.frame_rate = 2;  // 75
    EXPECT_EQ(command(16), "Pacing: smooth pacing is built for the classic 60 pictures a second; it is saved as on "
                           "and starts when FRAME RATE is 60\n");
    EXPECT_EQ(r.menu.message, "SMOOTH NEEDS RATE 60");
    EXPECT_EQ(r.display.smooth, 1);
    // The UI view shows smooth as 0 while frame_rate is 2. Setting frame_rate to 1 makes the same
    // stored setting show as 1.
    menu::refresh_ui_view(r);
    EXPECT_EQ(r.ui.smooth, 0);  // shown as EXACT: it cannot run at 75
    r.display.frame_rate = 1;
    menu::refresh_ui_view(r);
    EXPECT_EQ(r.ui.smooth, 1);

    // At 60 on a screen of unknown refresh smooth pacing cannot start: the
    // setting stays off.
    r.display.smooth = 0;
    command(16);
    EXPECT_EQ(r.display.smooth, 0);
    EXPECT_EQ(r.menu.message, "");
}

// Reset to defaults acts only on a second consecutive press. Closing and reopening the menu, or
// running any other command in between, starts the count again.
TEST_F(MenuCommands, ResetToDefaultsNeedsTwoPressesInARow) {
    app::Run& r = *run;
    r.menu.open = 1;
    r.display.frame.scanlines = true;
    r.display.frame.mask = 2;
    command(21);
    EXPECT_EQ(r.menu.message, "ENTER AGAIN TO RESET");
    EXPECT_TRUE(r.display.frame.scanlines);
    menu::close(r);  // Escape and back: the first press is forgotten
    menu::open(r);
    command(21);
    EXPECT_EQ(r.menu.message, "ENTER AGAIN TO RESET");
    command(15);  // any other command forgets it too
    command(21);
    EXPECT_EQ(r.menu.message, "ENTER AGAIN TO RESET");
    // After three first presses mask is still 2, proving none of them reset anything.
    EXPECT_EQ(r.display.frame.mask, 2);
    // The confirming press resets scanlines and mask and sets frame_rate to 1. It also logs the
    // "back to their standard values" line.
    const std::string lines = command(21);
    EXPECT_EQ(r.menu.message, "DISPLAY RESET");
    EXPECT_FALSE(r.display.frame.scanlines);
    EXPECT_EQ(r.display.frame.mask, 0);
    EXPECT_EQ(r.display.frame_rate, 1);
    EXPECT_NE(lines.find("Settings: the display settings are back to their standard values"), std::string::npos);
}

// With purist set, F5 is refused: scanlines stay off and the refusal reaches the title through the
// status hook. F7 is not locked and toggles borderless, and F3 changes nothing.
TEST_F(MenuCommands, PuristLockRefusesWithTheStatusLine) {
    app::Run& r = *run;
    r.flags.purist = 1;
    menu::function_key_shortcut(r, SDLK_F5);
    EXPECT_EQ(r.menu.message, "LOCKED (TEST FLAG)");
    EXPECT_FALSE(r.display.frame.scanlines);
    EXPECT_EQ(r.title, "Vorblix - that is switched off by the --purist test flag");
    menu::function_key_shortcut(r, SDLK_F7);  // WINDOW FRAME is not locked
    EXPECT_EQ(r.menu.message, "");
    EXPECT_EQ(r.display.borderless, 1);
    menu::function_key_shortcut(r, SDLK_F3);  // not a shortcut
    EXPECT_EQ(r.display.borderless, 1);
}

// rules_file_target puts rules.cfg in the folder of the given controls path, or uses the bare name
// for an empty path. A second write finds the file and leaves its contents alone.
TEST_F(MenuCommands, WriteRulesFileNeverReplacesAFile) {
    app::Run& r = *run;
    const std::string path = dir.file("rules.cfg");
    EXPECT_EQ(menu::rules_file_target(r.paths.controls), path);
    EXPECT_EQ(menu::rules_file_target(""), "rules.cfg");
    EXPECT_EQ(command(39), "Rules file: wrote the standard rules to " + path +
                               " (edit it with Notepad, then restart the program)\n");
    EXPECT_EQ(r.menu.message, "RULES.CFG WRITTEN");
    test::write_file(path, "mine");
    EXPECT_EQ(command(39), "Rules file: " + path + " exists already, not overwritten\n");
    EXPECT_EQ(r.menu.message, "RULES.CFG EXISTS ALREADY");
    EXPECT_EQ(test::read_file(path), "mine");
}

TEST_F(MenuCommands, RulesStayWhileARulesFileIsInUse) {
    app::Run& r = *run;
    // With a rules file marked as in use, the readable-rules command refuses and leaves
    // readable_rules at 0.
    logic::loaded_rules().modded = 1;
    command(37);
    EXPECT_EQ(r.menu.message, "A RULES FILE IS IN USE");
    EXPECT_EQ(r.game.readable_rules, 0);
}

// Slot commands take the slot number as the argument. A load from the menu closes it only when the
// state loads, except the quick load, which always closes it.
TEST_F(MenuCommands, SlotsSaveLoadAndSayWhyALoadFailed) {
    app::Run& r = *run;
    // The quick load (F4) closes the menu also when its slot does not load.
    r.menu.open = 1;
    command(4);
    EXPECT_FALSE(r.menu.open);

    r.menu.open = 1;
    command(36, 3);
    EXPECT_EQ(r.menu.message, "SLOT 3 IS EMPTY");
    EXPECT_TRUE(r.menu.open);

    command(35, 3);
    EXPECT_EQ(r.menu.message, "SAVED TO SLOT 3");
    // A damaged state: the slot is not empty, and the status line says why.
    std::string file = test::read_file(dir.file("slot3.sav"));
    // Flipping the last byte with XOR 0x55 damages the file but keeps it present. The load then
    // fails with "DID NOT LOAD" rather than "IS EMPTY", and the reason goes to the title.
    file[file.size() - 1] ^= 0x55;
    test::write_file(dir.file("slot3.sav"), file);
    command(36, 3);
    EXPECT_EQ(r.menu.message, "SLOT 3 DID NOT LOAD");
    EXPECT_NE(r.title.find("could not load: "), std::string::npos);
    EXPECT_TRUE(r.menu.open);

    // A successful load closes the menu and clears paused, so play resumes at once.
    command(35, 4);
    command(36, 4);
    EXPECT_FALSE(r.menu.open);  // a load from the menu resumes the game
    EXPECT_FALSE(r.flags.paused);

    // Commands 3 and 4 with no argument use slot 1, and the load's log names it.
    command(3);  // F2: the quick-save slot 1
    EXPECT_EQ(r.menu.message, "STATE SAVED");
    command(4);
    EXPECT_NE(log::text.find("State: slot 1 loaded"), std::string::npos);
}

// With these keeper flags the banner reads REWIND. A chosen lives value unlike dip_in_force sets
// dip_differs, and copying dip_in_force back clears both.
TEST_F(MenuCommands, ViewBannerDipAndGoals) {
    app::Run& r = *run;
    r.game.keeper.flags = 0x102;
    r.game.chosen_dip.lives = 3;
    menu::refresh_ui_view(r);
    EXPECT_EQ(r.ui.banner, "REWIND");
    EXPECT_EQ(r.ui.dip_differs, 1);
    // The goal for entries 10 and 20 comes from refresh_ui_view, and entry 10's progress starts at
    // 0.
    EXPECT_EQ(r.ui.goal[10], 5);
    EXPECT_EQ(r.ui.goal[20], 17);
    EXPECT_EQ(r.ui.progress[10], 0);
    r.game.keeper.flags = 0;
    r.game.chosen_dip = r.game.dip_in_force;
    menu::refresh_ui_view(r);
    EXPECT_EQ(r.ui.banner, "");
    EXPECT_EQ(r.ui.dip_differs, 0);
}

TEST_F(MenuCommands, KeysAndMouseDriveTheOpenMenu) {
    app::Run& r = *run;
    // Escape with the menu closed opens and pauses it, and the title gains " - MENU". On the main
    // page Escape selects RESUME and restores the plain title.
    app::handle_event(r, key(SDLK_ESCAPE), 0);
    ASSERT_TRUE(r.menu.open);
    EXPECT_TRUE(r.flags.paused);
    EXPECT_EQ(r.title, "Vorblix - MENU");
    app::handle_event(r, key(SDLK_DOWN), 0);
    // S moves the selection like DOWN, so two steps from row 0 leave row 2.
    app::handle_event(r, key(SDLK_s), 0);
    EXPECT_EQ(r.menu.row[0], 2);
    app::handle_event(r, key(SDLK_ESCAPE), 0);  // back on the main page: RESUME
    EXPECT_FALSE(r.menu.open);
    EXPECT_EQ(r.title, "Vorblix");

    app::handle_event(r, key(SDLK_ESCAPE), 0);
    app::handle_event(r, key(SDLK_F1), 0);  // F1 with the menu open resumes
    EXPECT_FALSE(r.menu.open);
    EXPECT_FALSE(r.flags.paused);

    // A 1,056 x 864 window shows the 352 x 288 canvas at scale 3: a click on
    // the main page's row 5 (DISPLAY) opens that page.
    menu::open(r);
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_LEFT;
    // At scale 3 the window point (150, 357) maps back to canvas (50, 119). The expression builds
    // 119 as 46 plus five 14-pixel rows plus 3, landing on row 5.
    menu::menu_mouse(r, click, 50 * 3, (46 + 5 * 14 + 3) * 3, 1056, 864);
    EXPECT_EQ(r.menu.page, 3);
    // The pointer is mapped as the picture is drawn: a 1,232 x 1,008 window
    // shows the canvas at 3.5 filled from 0,0 with fill scaling (the SCALING
    // setting or --fit), else at scale 3 from 88,72.
    struct Mapped {
        uint8_t fill;
        int x, y;
    };
    // Fill scale 1232 / 352 = 3.5 maps (175, 417) to canvas (50, 119). Without fill, scale 3
    // centres the canvas at ((1232 − 1056) / 2, (1008 − 864) / 2) = (88, 72), so the same point is
    // offset by that.
    for (const Mapped& m : {Mapped{1, 175, 417}, Mapped{0, 88 + 150, 72 + 357}}) {
        r.menu.page = 0;
        r.display.frame.fill = m.fill;
        menu::menu_mouse(r, click, m.x, m.y, 1232, 1008);
        EXPECT_EQ(r.menu.page, 3) << "fill " << int(m.fill);
    }
    // Fill is set back so the later clicks use the scale-3 mapping of the 1056 x 864 window.
    r.display.frame.fill = 0;
    // The PIN label pins the help panel.
    menu::menu_mouse(r, click, 300 * 3, 10 * 3, 1056, 864);
    EXPECT_EQ(r.flags.help_panel, 1);
    EXPECT_NE(log::text.find("Menu: mouse click on the key panel header: panel pinned"), std::string::npos);
    // A wheel step away from the user moves the selection up, wherever the pointer is.
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    // The pointer lies outside the window, showing the wheel ignores position. One step up from
    // the display page's top row wraps to row 14, its last.
    menu::menu_mouse(r, wheel, -5, -5, 1056, 864);
    EXPECT_EQ(r.menu.row[3], 14);
    // A right click anywhere goes back.
    SDL_Event right{};
    right.type = SDL_MOUSEBUTTONDOWN;
    right.button.button = SDL_BUTTON_RIGHT;
    // Right click at any point returns from the display page to the main page.
    menu::menu_mouse(r, right, -5, -5, 1056, 864);
    EXPECT_EQ(r.menu.page, 0);
    // The ACHIEVEMENTS row opens its page with the table the records give.
    r.menu.row[0] = 6;
    // start_records supplies the achievement table that the ACHIEVEMENTS row needs before it opens
    // its page.
    app::start_records(r);
    menu::handle_key(r, key_activate);
    EXPECT_EQ(r.menu.page, page_achievements);
    // The table is global, so it is cleared to keep later tests from drawing with this run's
    // records.
    menu::set_achievement_table(nullptr);
}

// In a scripted run F2 logs no slot line. F5 still toggles scanlines, and F12 still resets a
// changed key to the default Bindings.
TEST_F(MenuCommands, ScriptedRunsKeepFunctionKeysButNotTheStateKeys) {
    app::Run& r = *run;
    r.options.scripted = 1;
    app::handle_event(r, key(SDLK_F2), 0);
    EXPECT_EQ(log::text.find("State: slot"), std::string::npos);
    app::handle_event(r, key(SDLK_F5), 0);
    EXPECT_TRUE(r.display.frame.scanlines);
    r.bindings.keys[0].key1 = 4;
    app::handle_event(r, key(SDLK_F12), 0);
    EXPECT_EQ(r.bindings, Bindings{});
}

}  // namespace
}  // namespace vorblix
