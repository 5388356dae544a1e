/*
 * Tests the rules record and its text file format. A default RulesRecord holds the standard
 * values, reset_rules restores them, and is_standard compares the percent, dots and points tables
 * and extra_life_score but not modded. The mode test drives set_rules_mode and checks that the
 * global original_rules flag, the mode log line and active_rules agree. The file tests write the
 * standard text and read it back, give parse_rules_text lines that must each be rejected with one
 * warning line or accepted, and cover reads and writes that must fail without touching the record
 * or an existing file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "logic/rules.h"
#include "logic/rules_file.h"
#include "machine/routine_table.h"
#include "native/table.h"
#include "support/file_limit.h"
#include "support/temp_dir.h"

namespace vorblix {
namespace {

// A fresh record is standard and any changed compared field breaks that; reset_rules runs between
// changes so that one change cannot hide the next.
TEST(RulesRecord, StandardValuesAndIsStandard) {
    RulesRecord r;
    EXPECT_TRUE(r.is_standard());
    EXPECT_EQ(r.modded, 0);
    EXPECT_EQ(r.percent[3][21], 100);
    EXPECT_EQ(r.dots[4][0], -1);
    EXPECT_EQ(r.points[13], 5000);
    // Element 0 is never written by a file but still counts.
    r.percent[2][0] = 99;
    EXPECT_FALSE(r.is_standard());
    logic::reset_rules(r);
    r.extra_life_score = 10;
    EXPECT_FALSE(r.is_standard());
    logic::reset_rules(r);
    r.modded = 1;  // not compared
    EXPECT_TRUE(r.is_standard());
}

TEST(RulesMode, ChoiceAndLogLine) {
    RulesRecord& loaded = logic::loaded_rules();
    const struct {
        bool purist, readable, modded;
        uint8_t original;
        const char* line;
    } cases[] = {
        {false, false, false, 1, "Game rules: original ROM routines"},
        {false, false, true, 0, "Game rules: READABLE with a rules file (MODDED)"},
        {false, true, false, 0, "Game rules: READABLE (the proved readable rules"},
        {true, true, true, 1, "Game rules: original ROM routines"},
        {true, false, true, 1, "Game rules: original ROM routines"},
    };
    // Purist gives the original ROM routines whatever readable or modded say; without purist,
    // readable or a modded loaded record turns the readable rules on. A modded record gets
    // points[0] = 20 so that active_rules can be told apart from the pristine record, whose
    // points[0] is 10.
    for (const auto& c : cases) {
        logic::reset_rules(loaded);
        loaded.modded = c.modded;
        if (c.modded) loaded.points[0] = 20;
        const bool purist = c.purist, readable = c.readable;
        const NativeRoutine* table = native::set_rules_mode(purist, readable);
        // The routine table is the same in every mode, so the only sign of the choice is
        // logic::original_rules.
        EXPECT_EQ(table, native::routine_table()) << "the same table in every mode";
        EXPECT_EQ(logic::original_rules, c.original);
        EXPECT_EQ(logic::readable_rules_on(c.purist, c.readable), c.original == 0);
        // rfind(line, 0) == 0 holds only when the mode line starts with the expected text, so any
        // tail after it is not compared.
        EXPECT_EQ(std::string(logic::rules_mode_line(c.purist, c.readable)).rfind(c.line, 0), 0u)
            << logic::rules_mode_line(c.purist, c.readable);
        // The pristine record while original, the loaded one otherwise.
        EXPECT_EQ(&logic::active_rules() == &loaded, c.original == 0);
        EXPECT_EQ(logic::active_rules().points[0], c.original ? 10 : loaded.points[0]);
    }
    // loaded_rules and original_rules are globals, so both are put back to their defaults for the
    // tests that follow.
    logic::reset_rules(loaded);
    logic::original_rules = 0;
}

TEST(RulesFile, StandardTextRoundTrips) {
    const std::string text = logic::rules_file_text();
    // The standard text has comment lines such as "# Points for the key" besides its 24 key lines,
    // hence 51 lines.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 51);
    EXPECT_EQ(logic::rules_keys().size(), 24u);
    EXPECT_NE(text.find("# Points for the key\nkey_points 5000\n"), std::string::npos);
    EXPECT_NE(text.find("\nhastor1_dots_left -1\n"), std::string::npos);
    EXPECT_TRUE(text.ends_with("\nextra_life_score 0\n"));

    test::TempDir dir;
    const std::string path = dir.file("rules.cfg");
    std::string error, warnings;
    ASSERT_TRUE(logic::write_rules_file(path, &error)) << error;
    EXPECT_EQ(test::read_file(path), text);
    RulesRecord r;
    // 70 is not the standard value, so is_standard after the read shows that the file's line
    // replaced it.
    r.points[0] = 70;
    ASSERT_TRUE(logic::read_rules_file(path, r, &warnings, &error));
    EXPECT_TRUE(r.is_standard());
    EXPECT_EQ(r.modded, 0);
    EXPECT_EQ(warnings, "");
    // The last argument is the purist flag, as the MODDED cases further down show.
    EXPECT_EQ(logic::rules_loaded_line(path, r, false), "Rules file: loaded " + path + " (all values standard)");
}

// One parser input and the exact warnings text it must produce.
struct ReaderCase {
    std::string text;
    std::string warnings;
};

TEST(RulesFile, RejectedLines) {
    // The value is checked before the level suffix: "dot_points.3 15" reports the multiple-of-10
    // rule while "dot_points.3 20" reports the missing level. Values too big for 64 bits, or below
    // the 32-bit range, still get the key's range message, as do plain negatives. Keys are
    // case-sensitive, and an empty or non-numeric level is refused like level 22.
    const ReaderCase cases[] = {
        {"dot_points.3 20", "  line 1: this key has no level (ignored): dot_points.3 20\n"},
        {"dot_points 15", "  line 1: the value must be a multiple of 10 (ignored): dot_points 15\n"},
        {"dot_points.3 15", "  line 1: the value must be a multiple of 10 (ignored): dot_points.3 15\n"},
        {"hastor1_dots_left -2",
         "  line 1: the value must be -1 or 0 to 244 (ignored): hastor1_dots_left -2\n"},
        {"gulpo_speed_percent 19", "  line 1: the value must be 20 to 200 (ignored): gulpo_speed_percent 19\n"},
        {"gulpo_speed_percent -1", "  line 1: the value must be 20 to 200 (ignored): gulpo_speed_percent -1\n"},
        {"gulpo_speed_percent 99999999999999999999",
         "  line 1: the value must be 20 to 200 (ignored): gulpo_speed_percent 99999999999999999999\n"},
        {"gulpo_speed_percent -4294967396",
         "  line 1: the value must be 20 to 200 (ignored): gulpo_speed_percent -4294967396\n"},
        {"ghost_speed_percent.22 70",
         "  line 1: the level after the dot must be 1 to 21 (ignored): ghost_speed_percent.22 70\n"},
        {"ghost_speed_percent. 70",
         "  line 1: the level after the dot must be 1 to 21 (ignored): ghost_speed_percent. 70\n"},
        {"ghost_speed_percent.3x 70",
         "  line 1: the level after the dot must be 1 to 21 (ignored): ghost_speed_percent.3x 70\n"},
        {"Dot_points 20", "  line 1: unknown key (ignored): Dot_points 20\n"},
        {"dot_points", "  line 1: a key and a value are needed (ignored): dot_points\n"},
        {"dot_points twenty", "  line 1: the value must be a whole number (ignored): dot_points twenty\n"},
        {"dot_points 20x", "  line 1: the value must be a whole number (ignored): dot_points 20x\n"},
        {"dot_points -", "  line 1: the value must be a whole number (ignored): dot_points -\n"},
        {"extra_life_score.2 10000",
         "  line 1: this key has no level (ignored): extra_life_score.2 10000\n"},
        {"# c\n\n  bogus 1\r\n", "  line 3: unknown key (ignored): bogus 1\n"},
        // The echo reaches a terminal: control bytes escaped, a NUL kept
        // from cutting the output short, a long line cut.
        {"bogus \x1b[2J\a", "  line 1: unknown key (ignored): bogus \\x1B[2J\\x07\n"},
        {std::string("bo\0gus 1", 8), "  line 1: unknown key (ignored): bo\\x00gus 1\n"},
        {"bogus " + std::string(1000000, 'x'),
         "  line 1: unknown key (ignored): bogus " + std::string(194, 'x') + "...\n"},
        // A byte-order mark (Windows editors) is not part of the first key.
        {"\xEF\xBB\xBF# comment\nbogus 1\n", "  line 2: unknown key (ignored): bogus 1\n"},
        {"\xEF\xBB\xBF""bogus 1", "  line 1: unknown key (ignored): bogus 1\n"},
    };
    // Each rejected line leaves the record standard and unmodded, so no bad line is applied even
    // in part.
    for (const auto& c : cases) {
        RulesRecord r;
        std::string warnings;
        logic::parse_rules_text(c.text, r, &warnings);
        EXPECT_EQ(warnings, c.warnings) << c.text;
        EXPECT_TRUE(r.is_standard()) << c.text;
        EXPECT_EQ(r.modded, 0) << c.text;
    }
}

// A plain key sets levels 1 to 21 and a level key sets one level; the level key wins in either
// order, and element 0 keeps 100 because a file never writes it.
TEST(RulesFile, AcceptedLinesAndLevelForms) {
    for (const char* text : {"ghost_speed_percent.5 70\nghost_speed_percent 90\n",
                             "ghost_speed_percent 90\r\nghost_speed_percent.5 70\r\n"}) {
        RulesRecord r;
        std::string warnings;
        logic::parse_rules_text(text, r, &warnings);
        EXPECT_EQ(warnings, "");
        EXPECT_EQ(r.percent[1][5], 70) << text;
        EXPECT_EQ(r.percent[1][4], 90);
        EXPECT_EQ(r.percent[1][21], 90);
        EXPECT_EQ(r.percent[1][0], 100);
        EXPECT_EQ(r.modded, 1);
    }
    RulesRecord r;
    std::string warnings;
    // Extra spaces, tabs, a leading '+', CRLF endings and a last line without a newline are all
    // accepted. Of two lines for the same key and level the later one wins (40 over 30), and a
    // neighbouring level keeps its standard -1. 0 is accepted here while gulpo_speed_percent needs
    // 20 to 200, so ranges differ by key.
    logic::parse_rules_text(
        "   dot_points     20   \r\n"
        "\tcherry_points\t+110\n"
        "hastor1_dots_left -1\n"
        "murklo_house_dots.2 30\nmurklo_house_dots.2 40\n"
        "extra_life_score 990000\n"
        "frightened_time_percent 0",
        r, &warnings);
    EXPECT_EQ(warnings, "");
    EXPECT_EQ(r.points[0], 20);
    EXPECT_EQ(r.points[6], 110);
    EXPECT_EQ(r.dots[0][7], -1);
    EXPECT_EQ(r.dots[3][2], 40);
    EXPECT_EQ(r.dots[3][3], -1);
    EXPECT_EQ(r.extra_life_score, 990000);
    EXPECT_EQ(r.percent[3][1], 0);
    EXPECT_EQ(r.modded, 1);
    EXPECT_EQ(logic::rules_loaded_line("p", r, false),
              "Rules file: loaded p (values differ from the standard: MODDED)");
    EXPECT_EQ(logic::rules_loaded_line("p", r, true),
              "Rules file: loaded p (values differ from the standard: MODDED, but Purist mode ignores it)");

    // Every key at its standard value and an empty text: standard, not modded.
    RulesRecord s;
    // modded records a value that differs from the standard, not the presence of a key, so
    // standard values leave it 0; warnings may be null.
    logic::parse_rules_text("dot_points 10\ngulpo_speed_percent 100\n", s, nullptr);
    EXPECT_EQ(s.modded, 0);
    // Empty text changes nothing, so s stays standard.
    logic::parse_rules_text("", s, &warnings);
    EXPECT_EQ(s.modded, 0);
}

TEST(RulesFile, FilesThatCannotBeRead) {
    test::TempDir dir;
    RulesRecord r;
    r.points[0] = 70;  // left untouched by a failed read
    std::string error;
    EXPECT_FALSE(logic::read_rules_file(dir.file("missing.cfg"), r, nullptr, &error));
    EXPECT_EQ(error, "cannot open " + dir.file("missing.cfg"));
    // A directory and a pipe both fail with "not a file"; the pipe is refused before any read
    // could wait on it.
    EXPECT_FALSE(logic::read_rules_file(dir.path.string(), r, nullptr, &error));
    EXPECT_EQ(error, "cannot open " + dir.path.string() + " (it is not a file)");
    const std::string fifo = dir.file("pipe.cfg");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(logic::read_rules_file(fifo, r, nullptr, &error));  // must not block
    EXPECT_EQ(error, "cannot open " + fifo + " (it is not a file)");
    const std::string big = dir.file("big.cfg");
    // One byte over 1 MiB (1,048,577 bytes) is already too large.
    test::write_file(big, std::string((1 << 20) + 1, '#'));
    EXPECT_FALSE(logic::read_rules_file(big, r, nullptr, &error));
    EXPECT_EQ(error, "cannot open " + big + " (it is too large to be a rules file)");
    EXPECT_EQ(r.points[0], 70);

    // A byte-order mark before a good first line: that line counts.
    test::write_file(dir.file("bom.cfg"), "\xEF\xBB\xBF""dot_points 20\n");
    std::string warnings;
    EXPECT_TRUE(logic::read_rules_file(dir.file("bom.cfg"), r, &warnings, &error));
    // No warning shows that the mark was stripped before the first key was looked up.
    EXPECT_EQ(warnings, "");
    EXPECT_EQ(r.points[0], 20);
}

// The error texts show that a write goes first to "<path>.tmp"; its errors appear in parentheses
// inside the outer "cannot write" message.
TEST(RulesFile, WriteFailuresAndNeverOverAnExistingFile) {
    test::TempDir dir;
    std::string error;
    EXPECT_FALSE(logic::write_rules_file(dir.file("no/such/folder/rules.cfg"), &error));
    EXPECT_EQ(error, "cannot write " + dir.file("no/such/folder/rules.cfg") + " (cannot write " +
                         dir.file("no/such/folder/rules.cfg") + ".tmp: No such file or directory)");
    // A pipe is refused at once, a device is left alone.
    const std::string fifo = dir.file("pipe.cfg");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(logic::write_rules_file(fifo, &error));
    EXPECT_EQ(error, "cannot write " + fifo + " (" + fifo + " is not a file)");
    // /dev/full is a device, so it is refused as not a file rather than written to.
    EXPECT_FALSE(logic::write_rules_file("/dev/full", &error));
    EXPECT_EQ(error, "cannot write /dev/full (/dev/full is not a file)");
    // A full disk half-way: the old file stays whole.
    const std::string old_file = dir.file("old.cfg");
    test::write_file(old_file, "mine");
    {
        const test::FileSizeLimit full(100);
        EXPECT_FALSE(logic::write_rules_file(old_file, &error));
    }
    EXPECT_EQ(error.rfind("write failed (write failed " + old_file + ".tmp: ", 0), 0u) << error;
    EXPECT_EQ(test::read_file(old_file), "mine");
    const std::string path = dir.file("rules.cfg");
    test::write_file(path, "mine");
    // write_new_rules_file refuses a path that already exists and leaves its contents alone; once
    // the file is removed it writes the standard text.
    EXPECT_FALSE(logic::write_new_rules_file(path, &error));
    EXPECT_EQ(test::read_file(path), "mine");
    std::filesystem::remove(path);
    EXPECT_TRUE(logic::write_new_rules_file(path, &error));
    EXPECT_EQ(test::read_file(path), logic::rules_file_text());
}

}  // namespace
}  // namespace vorblix
