/*
 * Tests parse_scripts, which reads the test option texts of Options into a TestScripts and reports
 * each skipped item as a message line. Each case puts one text into one Options field through a
 * member pointer. It then compares two things: the parsed entries, flattened by shown() into "kind
 * tick:value" strings, and the exact messages, whose number-range form skipped() builds. A second
 * test checks that empty options give no entries, no burst and no messages.
 */
#include "app/scripts.h"

#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include "app/menu_model.h"

namespace vorblix::app {
namespace {

// One option text and the entries it gives, written as "tick:value" (or
// "ms:axis/index=value", "ms:+button"/"ms:-button") so that a row reads
// like its input.
std::vector<std::string> shown(const TestScripts& s) {
    // Lists are flattened in a fixed order: freezes, keys, commands, virtual pad, pad buttons,
    // then the burst. Within each list the parser's own order is kept, so a case's expected
    // entries must follow that order.
    std::vector<std::string> out;
    for (const auto& e : s.freezes) out.push_back("stall " + std::to_string(e.tick) + ":" + std::to_string(e.ms));
    for (const auto& e : s.keys) out.push_back("key " + std::to_string(e.tick) + ":" + std::to_string(e.key));
    for (const auto& e : s.commands)
        out.push_back("cmd " + std::to_string(e.tick) + ":" + std::to_string(e.command));
    // Virtual pad entries print 'a' for an axis and 'b' for a button before the index, matching
    // how the option text names them, e.g. "500:a1=-32768" shows as "virtual 500:a1=-32768".
    for (const auto& e : s.virtual_pad)
        out.push_back("virtual " + std::to_string(e.ms) + ":" + (e.axis ? "a" : "b") + std::to_string(e.index) +
                      "=" + std::to_string(e.value));
    for (const auto& e : s.pad_buttons)
        out.push_back("button " + std::to_string(e.ms) + ":" + (e.pressed ? "+" : "-") + std::to_string(e.button));
    // The burst only counts as present when it differs from the empty state (tick -1, ms 0). An
    // unread burst therefore adds no row, as the "120:lots" and "120" cases expect.
    if (s.burst_tick != -1 || s.burst_ms != 0)
        out.push_back("burst " + std::to_string(s.burst_tick) + ":" + std::to_string(s.burst_ms));
    return out;
}

// Takes long long so that bounds such as 2147483647 and -32768 print exactly as the parser states
// them.
std::string str(long long v) { return std::to_string(v); }

// The line that says an item is skipped for a number out of lo..hi.
std::string skipped(const std::string& option, const std::string& item, const std::string& what, long long hi,
                    long long lo = 0) {
    // lo defaults to 0. For example, skipped("--stall", "0:1:2", "freeze in ms", 60000) gives a
    // line ending "its freeze in ms must be a whole number from 0 to 60000".
    return "Test: the " + option + " item \"" + item + "\" is skipped: its " + what + " must be a whole number from " +
           str(lo) + " to " + str(hi);
}

struct Case {
    const char* name;
    // Selects which Options text receives this case's text, so one table covers keys, commands,
    // freezes, pad buttons, virtual pad and burst.
    std::string Options::* field;
    std::string text;
    std::vector<std::string> entries;
    // Defaults to empty, so a case that expects silent skips (such as F3, "f6@5" or "7:none") just
    // leaves it out.
    std::vector<std::string> messages = {};
};

TEST(TestScripts, ListsReadAsTheirItemsSay) {
    // Key entries show SDL keycodes as numbers, so the expected rows are built from the SDLK
    // constants rather than written as literals.
    const std::string f5 = str(SDLK_F5), f8 = str(SDLK_F8), f11 = str(SDLK_F11);
    const std::string skipped_bad_button =
        "Test: the --pad-buttons item \"300:jump\" names no pad button (such as a, b, start, dpup or "
        "lefttrigger); it is skipped";
    const Case cases[] = {
        {"two keys of one tick, in list order; F3, a lower-case name and no '@' skipped", &Options::keys,
         "F5@100,F8@100,F3@10,f6@5,F6,,F11@0", {"key 100:" + f5, "key 100:" + f8, "key 0:" + f11}},
        {"a tick that does not read whole is said and skipped, never tick 0", &Options::keys,
         "F5@42x,F8@,F6@ 7,F7@-1,F11@3",
         {"key 3:" + f11},
         {skipped("--keys", "F5@42x", "frame", 2147483647), skipped("--keys", "F8@", "frame", 2147483647),
          skipped("--keys", "F6@ 7", "frame", 2147483647), skipped("--keys", "F7@-1", "frame", 2147483647)}},
        {"every menu word once; an unknown word and one without ':' skipped", &Options::cmd_at,
         "1:resetdisplay,2:resetgame,3:lives,4:bonus,5:difficulty,6:names,7:scanlines,8:rules,9:surround,"
         "10:restart,11:Restart,12 restart,13:",
         {"cmd 1:21", "cmd 2:22", "cmd 3:5", "cmd 4:6", "cmd 5:7", "cmd 6:8", "cmd 7:15", "cmd 8:37",
          "cmd 9:34", "cmd 10:9"}},
        {"freezes; the ms after the first ':' read whole", &Options::stall, "500:250,0:1:2,700", {"stall 500:250"},
         {skipped("--stall", "0:1:2", "freeze in ms", 60000)}},
        {"freezes are bounded; numbers beyond their ranges are said and skipped", &Options::stall,
         "10:99999999999,99999999999:5,x:5,20:60000,30:60001",
         {"stall 20:60000"},
         {skipped("--stall", "10:99999999999", "freeze in ms", 60000),
          skipped("--stall", "99999999999:5", "frame", 2147483647), skipped("--stall", "x:5", "frame", 2147483647),
          skipped("--stall", "30:60001", "freeze in ms", 60000)}},
        {"menu commands with a tick that does not read", &Options::cmd_at, "abc:lives,5:lives",
         {"cmd 5:5"}, {skipped("--cmd-at", "abc:lives", "frame", 2147483647)}},
        {"pad buttons: press, release, the triggers; trimmed and case-free; none and empty skipped",
         &Options::pad_buttons, "1000:start,1200:-start,5: Lefttrigger ,6:-righttrigger,7:none,8:,9:-,10:a",
         {"button 1000:+6", "button 1200:-6", "button 5:+100", "button 6:-101", "button 10:+0"}},
        {"an unknown button name is refused with a message, never a button 255", &Options::pad_buttons,
         "300:jump,400:b", {"button 400:+1"}, {skipped_bad_button}},
        {"a pad button time that does not read; an echoed item has its control bytes escaped",
         &Options::pad_buttons, "1s:a,5:\x1b[2J",
         {},
         {skipped("--pad-buttons", "1s:a", "time in ms", 2147483647),
          "Test: the --pad-buttons item \"5:\\x1B[2J\" names no pad button (such as a, b, start, dpup or "
          "lefttrigger); it is skipped"}},
        {"virtual pad: axes and buttons; other letters, '=' right after the letter, no ':' or '=' skipped",
         &Options::pad_virtual, "500:a1=-32768,600:b0=1,700:b12=0,1:c1=2,2:a=5,3a1=2,4:b1", 
         {"virtual 500:a1=-32768", "virtual 600:b0=1", "virtual 700:b12=0"}},
        {"virtual pad numbers beyond the axis, button and index ranges are said and skipped", &Options::pad_virtual,
         "0:a2=99999999999,1:a2=32767,2:b1=2,3:a256=0,4:ax=1",
         {"virtual 1:a2=32767"},
         {skipped("--pad-virtual", "0:a2=99999999999", "axis value", 32767, -32768),
          skipped("--pad-virtual", "2:b1=2", "button value", 1),
          skipped("--pad-virtual", "3:a256=0", "axis or button number", 255),
          skipped("--pad-virtual", "4:ax=1", "axis or button number", 255)}},
        {"a burst", &Options::burst, "120:250", {"burst 120:250"}},
        {"a burst whose length does not read is none", &Options::burst, "120:lots", {},
         {skipped("--burst", "120:lots", "length in ms", 2147483647)}},
        {"a burst without ':' is none", &Options::burst, "120", {}},
    };
    for (const Case& c : cases) {
        // A fresh Options per case leaves every other text empty, so the entries and messages come
        // from c.text alone.
        Options o;
        o.*c.field = c.text;
        std::vector<std::string> messages;
        const TestScripts s = parse_scripts(o, messages);
        EXPECT_EQ(shown(s), c.entries) << c.name;
        EXPECT_EQ(messages, c.messages) << c.name;
        // Each parsed key starts with done at 0, whatever its tick.
        for (const auto& e : s.keys) EXPECT_EQ(e.done, 0) << c.name;
    }
}

TEST(TestScripts, NoTextsGiveNoEntriesAndNoBurst) {
    std::vector<std::string> messages;
    // Default Options have every script text empty.
    const TestScripts s = parse_scripts(Options{}, messages);
    EXPECT_TRUE(shown(s).empty());
    EXPECT_EQ(s.burst_tick, -1);
    EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace vorblix::app
