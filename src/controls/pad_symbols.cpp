// Pad icons, the pad banner and pad button symbols.
#include "controls/pad_symbols.h"

#include <algorithm>

#include "controls/bindings.h"

namespace vorblix {
namespace {

constexpr uint32_t white = 0xFFFFFF;
constexpr uint32_t grey = 0x808080;

void pixel(Canvas& c, int x, int y, uint32_t colour) { overlay::fill_rect(c, x, y, 1, 1, colour); }

// Only these three kinds have symbol texts and shapes. Every other style falls back to plain
// labels.
bool styled(int style) { return style == pad_kind_xbox || style == pad_kind_ps4 || style == pad_kind_ps5; }
// Codes 0..3 are the face buttons, the first four rows of symbol_rows and the indices of shapes
// and xbox_colours.
bool face_button(int code) { return code >= 0 && code <= 3; }

// >>pad icon
constexpr const char* icon_rows[10] = {
    "..XXXXXXXXXXXX..", ".XXXXXXXXXXXXXX.", "XXXXXXXXXXXXXXXX", "XXXXXXXXXXXXXXXX", "XXXXXXXXXXXXXXXX",
    "XXXXXXXXXXXXXXXX", "XXXXXX....XXXXXX", "XXXXX......XXXXX", "XXXX........XXXX", ".XX..........XX.",
};
// A cross, a diamond and the two middle buttons, as (column, row).
constexpr int icon_dots[10][2] = {{3, 3},  {2, 4},  {4, 4},  {3, 5}, {12, 3},
                                  {11, 4}, {13, 4}, {12, 5}, {6, 6}, {9, 6}};

uint32_t icon_colour(int kind) {
    switch (kind) {
        case pad_kind_xbox: return 0x40B050;
        case pad_kind_ps4: return 0x4070E0;
        case pad_kind_ps5: return 0xE0E0F0;
        default: return 0xA0A0A0;
    }
}

// >>button symbols
// Xbox, PS4 and PS5 texts of the buttons that are not the D-pad; index by
// style - 1. Null: the button keeps its plain label.
struct SymbolRow {
    // The entries are indexed by style - 1. The empty PlayStation face texts are never drawn,
    // because face buttons take the shape path.
    int code;
    const char* text[3];
};
constexpr SymbolRow symbol_rows[] = {
    {0, {"A", "", ""}},
    {1, {"B", "", ""}},
    {2, {"X", "", ""}},
    {3, {"Y", "", ""}},
    {4, {"VIEW", "SHARE", "CREATE"}},
    {5, {"XBOX", "PS", "PS"}},
    {6, {"MENU", "OPTIONS", "OPTIONS"}},
    {7, {"L3", "L3", "L3"}},
    {8, {"R3", "R3", "R3"}},
    {9, {"LB", "L1", "L1"}},
    {10, {"RB", "R1", "R1"}},
    {15, {"SHARE", "MISC", "MIC"}},
    {16, {"P1", "P1", "P1"}},
    {17, {"P2", "P2", "P2"}},
    {18, {"P3", "P3", "P3"}},
    {19, {"P4", "P4", "P4"}},
    {20, {"TOUCH", "TOUCH", "TOUCH"}},
    {controls::left_trigger_code, {"LT", "L2", "L2"}},
    {controls::right_trigger_code, {"RT", "R2", "R2"}},
};

// The PlayStation shapes of A, B, X and Y: cross, circle, square, triangle.
struct Shape {
    uint32_t colour;
    const char* rows[9];
};
// Indexed by button code 0..3.
constexpr Shape shapes[4] = {
    {0x6C9EFF,
     {"X.......X", ".X.....X.", "..X...X..", "...X.X...", "....X....", "...X.X...", "..X...X..", ".X.....X.",
      "X.......X"}},
    {0xFF5050,
     {"..XXXXX..", ".X.....X.", "X.......X", "X.......X", "X.......X", "X.......X", "X.......X", ".X.....X.",
      "..XXXXX.."}},
    {0xFF8CD2,
     {"XXXXXXXXX", "X.......X", "X.......X", "X.......X", "X.......X", "X.......X", "X.......X", "X.......X",
      "XXXXXXXXX"}},
    {0x40E0A0,
     {"....X....", "....X....", "...X.X...", "...X.X...", "..X...X..", "..X...X..", ".X.....X.", ".X.....X.",
      "XXXXXXXXX"}},
};
constexpr uint32_t xbox_colours[4] = {0x30C040, 0xE03030, 0x3070F0, 0xF0C020};

// A shape is drawn two pixels wide where the pattern has a single column.
void draw_shape(Canvas& c, int x, int y, const Shape& s) {
    for (int r = 0; r < 9; ++r) {
        const char* row = s.rows[r];
        for (int k = 0; k < 9; ++k) {
            if (row[k] != 'X') continue;
            pixel(c, x + 1 + k, y + r, s.colour);
            if (k + 1 >= 9 || row[k + 1] != 'X') pixel(c, x + 2 + k, y + r, s.colour);
        }
    }
}

void draw_disc(Canvas& c, int x, int y, uint32_t colour) {
    // Covers an 11 by 11 grid with its centre at (5, 5). The coordinates are doubled so the radius
    // test stays in whole numbers: 2 * 5.5 squared is 121. A corner gives 200 and stays empty; (0,
    // 5) gives 100 and is drawn.
    for (int j = 0; j <= 10; ++j)
        for (int i = 0; i <= 10; ++i)
            if ((2 * i - 10) * (2 * i - 10) + (2 * j - 10) * (2 * j - 10) <= 121) pixel(c, x + i, y + j, colour);
}

}  // namespace

namespace pads {

// Draws the 16 by 10 body in the kind's colour, then the dark dots over it.
void draw_pad_icon(Canvas& c, int x, int y, int kind) {
    const uint32_t body = icon_colour(kind);
    for (int r = 0; r < 10; ++r)
        for (int k = 0; k < 16; ++k)
            if (icon_rows[r][k] == 'X') pixel(c, x + k, y + r, body);
    for (const auto& d : icon_dots) pixel(c, x + d[0], y + d[1], 0x101018);
}

void draw_pad_banner(const GraphicsTable& font, Canvas& c, int kind, bool connected) {
    const std::string text = std::string(kind_name(kind)) + (connected ? " CONNECTED" : " REMOVED");
    // Each character is 8 pixels, plus 28 for the icon and margins. "PS4 CONNECTED" is 13
    // characters and gives 132. With kind none the name is empty, so the text starts with a space
    // and no icon is drawn.
    const int w = 8 * int(text.size()) + 28;
    const int x = (canvas_game_width - w) / 2;
    overlay::fill_rect(c, x, 4, w, 18, 0x000028);
    overlay::draw_rect(c, x, 4, w, 18, connected ? 0x00FF00 : 0xFF8040);
    if (kind != pad_kind_none) draw_pad_icon(c, x + 5, 8, kind);
    overlay::draw_text(font, c, x + 24, 9, text.c_str(), white);
}

}  // namespace pads

namespace controls {

std::string pad_symbol_text(int style, int code) {
    // An unstyled style, or a code that has no row, gets the plain button label.
    if (styled(style))
        for (const SymbolRow& row : symbol_rows)
            if (row.code == code) return row.text[style - 1];
    return pad_button_label(code);
}

// 8 fits the "-" drawn for no button. A styled face button is the 11-pixel disc or shape. Anything
// else is its text plus 4 for the frame.
int pad_symbol_width(int style, int code) {
    if (code < 0) return 8;
    if (styled(style) && face_button(code)) return 11;
    return 8 * int(pad_symbol_text(style, code).size()) + 4;
}

int draw_pad_button(const GraphicsTable& font, Canvas& c, int x, int y, int style, int code, int max_width) {
    if (code < 0) {
        overlay::draw_text(font, c, x, y, "-", grey);
        return 8;
    }
    const std::string text = pad_symbol_text(style, code);
    const int w = pad_symbol_width(style, code);
    // The fallback cuts the text to max_width / 8 characters, and to one character below 16
    // pixels. A max_width of 40 allows 5. It returns the width drawn, capped at max_width.
    if (!styled(style) || w > max_width) {
        const size_t chars = max_width < 16 ? 1 : size_t(max_width / 8);
        overlay::draw_text(font, c, x, y, overlay::fit_label(text, chars).c_str(), white);
        return std::min(max_width, 8 * int(text.size()));
    }
    if (face_button(code)) {
        if (style == pad_kind_xbox) {
            // The Xbox letter is drawn in black on its coloured disc, starting one row higher to
            // centre it.
            draw_disc(c, x, y - 1, xbox_colours[code]);
            overlay::draw_text(font, c, x + 1, y, text.c_str(), 0);
        } else {
            overlay::fill_rect(c, x, y - 1, 11, 11, 0x202030);
            draw_shape(c, x, y, shapes[code]);
        }
        return 11;
    }
    const bool trigger = code == left_trigger_code || code == right_trigger_code;
    // Triggers get a different fill from the other framed buttons.
    overlay::fill_rect(c, x, y - 1, w, 10, trigger ? 0x504060 : 0x404050);
    overlay::draw_rect(c, x, y - 1, w, 10, 0x9090B0);
    overlay::draw_text(font, c, x + 2, y, text.c_str(), white);
    return w;
}

}  // namespace controls
}  // namespace vorblix
