// The BINDINGS page as sequences of keys, pad buttons and clicks from the
// standard bindings, with the bindings and the message they leave; its hit
// test, help line and drawing.
#include "controls/bindings_page.h"

#include "controls/pad.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "support/block_font.h"

namespace vorblix {
namespace {

// SDL scancodes.
constexpr int sc_a = 4, sc_e = 8, sc_s = 22, sc_w = 26, sc_5 = 34, sc_f5 = 62, sc_up = 82, sc_down = 81;

// One step of a sequence. For open and click, a and b are the row and the column; for move they
// are the row step and the column step. For key, a is the scancode, and for pad it is the pad
// code; the other kinds use neither.
struct Op {
    enum Kind { open, move, activate, key, pad, clear, escape, click } kind;
    int a = 0, b = 0;
};

// Runs the operations; returns how many reported a change.
int run(BindingsPage& p, const std::vector<Op>& ops) {
    // Only key, pad and clear return a count to add; open, move, activate, escape and click are
    // called only for their effect on the page.
    int changes = 0;
    for (const Op& op : ops) {
        switch (op.kind) {
            // Every open hands over standard bindings, which is why each case's expected bindings
            // start from Bindings{} and change only the cells that case touches.
            case Op::open: controls::bindings_page_open(p, Bindings{}, op.a, op.b); break;
            case Op::move: controls::bindings_page_move(p, op.a, op.b); break;
            case Op::activate: controls::bindings_page_activate(p); break;
            case Op::key: changes += controls::bindings_page_key(p, op.a); break;
            case Op::pad: changes += controls::bindings_page_pad_button(p, op.a); break;
            case Op::clear: changes += controls::bindings_page_clear(p); break;
            case Op::escape: controls::bindings_page_escape(p); break;
            case Op::click: controls::bindings_page_click(p, op.a, op.b); break;
        }
    }
    return changes;
}

// These build steps whose second value stays 0; move and click steps are written out in full in
// the cases.
Op open_at(int row, int column) { return {Op::open, row, column}; }
Op key(int sc) { return {Op::key, sc}; }
Op pad(int code) { return {Op::pad, code}; }
const Op activate{Op::activate}, clear{Op::clear}, escape{Op::escape};

TEST(BindingsPage, SequencesGiveBindingsAndMessages) {
    struct Case {
        const char* what;
        std::vector<Op> ops;
        int changes;
        const char* message;
        std::function<void(Bindings&)> expect;  // from the standard bindings
        // Whether the page is still waiting for input at the end; most cases finish or cancel the
        // capture, so 0 is the default.
        uint8_t capturing = 0;
    };
    // Traced swap: UP's key 1 is Up and DOWN's key 2 is S, so pressing S on UP key 1 gives UP key
    // 1 S and DOWN key 2 Up, one change. Into an emptied cell (COIN key 2 cleared, then A) LEFT
    // key 2 becomes 0, with two changes counted: the clear and the key.
    const Case cases[] = {
        {"W on UP key 2 where it is", {open_at(0, 1), activate, key(sc_w)}, 0, "ALREADY SET", [](Bindings&) {}},
        {"S to UP key 1: Up goes to DOWN", {open_at(0, 0), activate, key(sc_s)}, 1, "S WAS ON DOWN - SWAPPED",
         [](Bindings& b) { b.keys[0].key1 = sc_s, b.keys[1].key2 = sc_up; }},
        {"W into UP key 1", {open_at(0, 0), activate, key(sc_w)}, 1, "W WAS ON THE OTHER SLOT - SLOTS SWAPPED",
         [](Bindings& b) { b.keys[0] = {sc_w, sc_up}; }},
        {"a new key", {open_at(1, 1), activate, key(sc_e)}, 1, "DOWN = E", [](Bindings& b) { b.keys[1].key2 = sc_e; }},
        {"into an empty slot, the other row loses its key",
         {open_at(4, 1), clear, activate, key(sc_a)}, 2, "A WAS ON LEFT - SWAPPED - LEFT NOW EMPTY",
         [](Bindings& b) { b.keys[4].key2 = sc_a, b.keys[2].key2 = 0; }},
        {"a found key 1 of a later row", {open_at(0, 1), activate, key(sc_down)}, 1, "DOWN WAS ON DOWN - SWAPPED",
         [](Bindings& b) { b.keys[0].key2 = sc_down, b.keys[1].key1 = sc_w; }},
        {"F5 is reserved, the capture goes on", {open_at(2, 0), activate, key(sc_f5)}, 0,
         "ESC AND F KEYS ARE RESERVED", [](Bindings&) {}, 1},
        {"Escape cancels a capture", {open_at(2, 0), activate, key(sc_f5), escape}, 0, "CANCELLED - NOTHING CHANGED",
         [](Bindings&) {}},
        {"a key for the PAD column", {open_at(4, 2), activate, key(sc_5)}, 0, "PRESS A BUTTON ON THE PAD",
         [](Bindings&) {}, 1},
        {"the D-pad, then the right trigger", {open_at(4, 2), activate, pad(11), pad(101)}, 1, "COIN = RIGHTTRIGGER",
         [](Bindings& b) { b.pad[pad_coin] = 101; }},
        {"the D-pad goes on capturing", {open_at(4, 2), activate, pad(14)}, 0, "D-PAD MOVES GULPO - TRY ANOTHER",
         [](Bindings&) {}, 1},
        {"a code that no button has", {open_at(4, 2), activate, pad(21), pad(99)}, 0, "", [](Bindings&) {}, 1},
        {"START 1 takes COIN's button", {open_at(5, 2), activate, pad(4)}, 1, "BACK WAS ON COIN - SWAPPED",
         [](Bindings& b) { b.pad[pad_coin] = 6, b.pad[pad_start1] = 4; }},
        {"the button it has", {open_at(5, 2), activate, pad(6)}, 0, "ALREADY SET", [](Bindings&) {}},
        {"a button onto an empty row swaps in none", {open_at(6, 2), activate, pad(8)}, 1,
         "RIGHTSTICK WAS ON MENU - SWAPPED", [](Bindings& b) { b.pad[pad_start2] = 8, b.pad[pad_menu] = -1; }},
        {"a pad button while a key is captured", {open_at(4, 0), activate, pad(0)}, 0, "", [](Bindings&) {}, 1},
        {"both keys of COIN cleared", {open_at(4, 0), clear, {Op::move, 0, 1}, clear}, 2,
         "COIN KEY 2 CLEARED - NO KEY LEFT", [](Bindings& b) { b.keys[4] = {0, 0}; }},
        {"a clear stops a capture", {open_at(4, 0), activate, clear}, 1, "COIN KEY 1 CLEARED",
         [](Bindings& b) { b.keys[4].key1 = 0; }},
        {"clearing an empty key", {open_at(4, 0), clear, clear}, 1, "ALREADY EMPTY",
         [](Bindings& b) { b.keys[4].key1 = 0; }},
        {"clearing MENU's button", {open_at(7, 2), clear}, 1, "MENU PAD BUTTON CLEARED",
         [](Bindings& b) { b.pad[pad_menu] = -1; }},
        {"clearing an empty button", {open_at(8, 2), clear}, 0, "ALREADY EMPTY", [](Bindings&) {}},
        {"the D-pad cell is fixed", {open_at(2, 2), activate}, 0, "THE D-PAD AND LEFT STICK MOVE - FIXED",
         [](Bindings&) {}},
        {"and cannot be cleared", {open_at(3, 2), clear}, 0, "THE D-PAD AND LEFT STICK MOVE - FIXED",
         [](Bindings&) {}},
        {"a front-end key is fixed", {open_at(8, 0), activate}, 0, "PAUSE IS ALWAYS ON F1 - FIXED", [](Bindings&) {}},
        {"and cannot be cleared", {open_at(11, 1), clear}, 0, "REWIND IS ALWAYS ON BACKSPACE - FIXED",
         [](Bindings&) {}},
        {"a move empties the message", {open_at(8, 0), activate, {Op::move, 1, 0}}, 0, "", [](Bindings&) {}},
        {"a move does nothing while capturing", {open_at(0, 0), activate, {Op::move, 1, 0}, key(sc_e)}, 1, "UP = E",
         [](Bindings& b) { b.keys[0].key1 = sc_e; }},
        {"a click restarts the capture of the cell", {open_at(0, 0), activate, {Op::click, 0, 0}, key(sc_e)}, 1,
         "UP = E", [](Bindings& b) { b.keys[0].key1 = sc_e; }},
        {"a click on a fixed cell", {open_at(0, 0), activate, {Op::click, 9, 1}}, 0, "SAVE IS ALWAYS ON F2 - FIXED",
         [](Bindings&) {}},
        {"nothing while closed", {open_at(0, 0), escape, activate, key(sc_e), clear, pad(0)}, 0, "",
         [](Bindings&) {}},
    };
    // A fresh page per case, so no message, capture or cursor carries over from the case before.
    for (const Case& c : cases) {
        BindingsPage p;
        EXPECT_EQ(run(p, c.ops), c.changes) << c.what;
        EXPECT_EQ(p.message, c.message) << c.what;
        EXPECT_EQ(p.capturing, c.capturing) << c.what;
        Bindings expected;
        // The case edits a standard set in place; what is left must equal the page's working copy
        // exactly.
        c.expect(expected);
        EXPECT_EQ(p.bindings, expected) << c.what;
    }
}

// Movement wraps at both ends of the 12 rows and 3 columns, while select and open clamp into the
// same ranges.
TEST(BindingsPage, CursorWrapsAndClampsAndEscapeCloses) {
    BindingsPage p;
    controls::bindings_page_open(p, Bindings{}, 0, 0);
    // Up from row 0 wraps to row 11, the last of the 12 rows.
    controls::bindings_page_move(p, -1, 0);
    EXPECT_EQ(p.row, 11);
    controls::bindings_page_move(p, 0, -1);
    EXPECT_EQ(p.column, 2);
    // From row 11, column 2, a step of one in each direction wraps both back to 0.
    controls::bindings_page_move(p, 1, 1);
    EXPECT_EQ(p.row, 0);
    EXPECT_EQ(p.column, 0);
    // Select clamps instead: 40 becomes row 11 and -3 becomes column 0.
    controls::bindings_page_select(p, 40, -3);
    EXPECT_EQ(p.row, 11);
    EXPECT_EQ(p.column, 0);

    // The working copy is taken at every opening.
    Bindings live;
    live.keys[0].key1 = sc_e;
    // Open clamps the same way, -5 to row 0 and 9 to column 2, and replaces the working copy with
    // live.
    controls::bindings_page_open(p, live, -5, 9);
    EXPECT_EQ(p.row, 0);
    EXPECT_EQ(p.column, 2);
    EXPECT_EQ(p.bindings, live);
    // Escape returns true only when it closed an open page; the second call finds it closed and
    // returns false.
    EXPECT_TRUE(controls::bindings_page_escape(p));
    EXPECT_EQ(p.open, 0);
    EXPECT_FALSE(controls::bindings_page_escape(p));  // already closed
}

TEST(BindingsPage, HelpLineFollowsTheState) {
    BindingsPage p;
    // A closed page has no help line.
    EXPECT_EQ(controls::bindings_page_help_line(p), "");
    controls::bindings_page_open(p, Bindings{}, 5, 0);
    EXPECT_EQ(controls::bindings_page_help_line(p), "ENTER CHANGES  BKSP CLEARS  ESC BACK");
    controls::bindings_page_activate(p);
    EXPECT_EQ(controls::bindings_page_help_line(p), "PRESS A KEY FOR START 1 - ESC CANCELS");
    // Clicking LOAD's pad cell during START 1's key capture moves the capture there, so the line
    // names a button and LOAD.
    controls::bindings_page_click(p, 10, 2);
    EXPECT_EQ(controls::bindings_page_help_line(p), "PRESS A BUTTON FOR LOAD - ESC CANCELS");
}

TEST(BindingsPage, HitTestByRowsAndColumns) {
    struct Case {
        int x, y;
        bool hit;
        int row, column;
    };
    // The rows fit bands 15 pixels high from y 43: y 151 gives (151 - 43) / 15 = 7, and y 223 is
    // below row 11. Columns change at x 85, 177 and 253. At x 50, UP gives KEY 1 but MENU, whose
    // key cells are fixed, gives PAD BUTTON. RIGHT's fixed pad cell at x 339 still hits.
    const Case cases[] = {
        {50, 42, false, 0, 0},  {50, 43, true, 0, 0},    {50, 151, true, 7, 2},  {84, 142, true, 6, 0},
        {85, 151, true, 7, 0},  {176, 60, true, 1, 0},   {177, 60, true, 1, 1},  {252, 222, true, 11, 1},
        {253, 222, true, 11, 2}, {339, 100, true, 3, 2}, {100, 223, false, 0, 0},
    };
    for (const Case& c : cases) {
        // Both start at -1, so a hit must write the row and the column.
        int row = -1, column = -1;
        EXPECT_EQ(controls::bindings_page_hit_test(c.x, c.y, &row, &column), c.hit) << c.x << "," << c.y;
        // After a miss the outputs are not checked.
        if (!c.hit) continue;
        EXPECT_EQ(row, c.row) << c.x << "," << c.y;
        EXPECT_EQ(column, c.column) << c.x << "," << c.y;
    }
    // A click at x 50 on the MENU row captures MENU's pad button.
    BindingsPage p;
    controls::bindings_page_open(p, Bindings{}, 0, 0);
    int row = 0, column = 0;
    // 46 + 15 * 7 = 151 falls in MENU's band, 148 to 162.
    ASSERT_TRUE(controls::bindings_page_hit_test(50, 46 + 15 * 7, &row, &column));
    controls::bindings_page_click(p, row, column);
    EXPECT_EQ(p.row, 7);
    EXPECT_EQ(p.column, 2);
    // MENU's pad cell is not fixed, so the click starts a capture there.
    EXPECT_EQ(p.capturing, 1);
}

// The pixels are row-major, canvas_width to a row.
uint32_t at(const Canvas& c, int x, int y) { return c.pixels[y * canvas_width + x]; }


TEST(BindingsPage, DrawingShowsTheTableTheCursorAndThePad) {
    BindingsPage p;
    controls::bindings_page_open(p, Bindings{}, 4, 2);  // COIN's pad button
    auto c = std::make_unique<Canvas>();
    // A known fill colour, so the darkening outside the box can be checked exactly.
    for (uint32_t& px : c->pixels) px = 0x8084FC;
    controls::draw_bindings_page(test::block_font(), *c, p, true, pad_kind_ps4);
    // Each channel of 0x8084FC divided by four: 0x80, 0x84 and 0xFC give 0x20, 0x21 and 0x3F.
    EXPECT_EQ(at(*c, 0, 0), 0x20213Fu);        // quartered outside the box
    EXPECT_EQ(at(*c, 8, 6), 0xFFFF00u);        // the box's outline
    EXPECT_EQ(at(*c, 12, 10), 0x000028u);
    EXPECT_EQ(at(*c, 16, 14), 0xFFFFFFu);      // "BINDINGS"
    EXPECT_EQ(at(*c, 336 - 56, 14), 0x00FF00u);  // "PS4 PAD"
    EXPECT_EQ(at(*c, 316 - 56 + 2, 13), 0x4070E0u);  // its icon
    EXPECT_EQ(at(*c, 256, 30), 0x00FFFFu);     // "PAD BUTTON"
    // COIN's pad button, selected: the blue box and the SHARE box of a PS4 pad.
    const int y = 46 + 15 * 4;
    // y is 106, row 4's text line; y - 3 falls inside the cell's box above the text.
    EXPECT_EQ(at(*c, 253, y - 3), 0x303090u);
    EXPECT_EQ(at(*c, 256, y - 1), 0x9090B0u);
    // Fixed cells in grey: UP's pad cell and MENU's key.
    EXPECT_EQ(at(*c, 88, 46 + 15 * 7), 0x707070u);
    EXPECT_EQ(at(*c, 256, 46), 0x707070u);
    EXPECT_EQ(at(*c, 16, 242), 0xFFFFFFu);     // the help line

    // Capturing: the red box, "PRESS..." in yellow; no pad: the grey notice.
    controls::bindings_page_activate(p);
    // A key on the pad column does not end the capture; it leaves "PRESS A BUTTON ON THE PAD" as
    // the message, which the last check finds at y 230.
    controls::bindings_page_key(p, sc_e);
    controls::draw_bindings_page(test::block_font(), *c, p, false, pad_kind_none);
    EXPECT_EQ(at(*c, 253, y - 3), 0x902020u);
    EXPECT_EQ(at(*c, 256, y), 0xFFFF00u);
    EXPECT_EQ(at(*c, 208, 14), 0x808080u);
    EXPECT_EQ(at(*c, 16, 230), 0x00FFFFu);     // "PRESS A BUTTON ON THE PAD"
}

}  // namespace
}  // namespace vorblix
