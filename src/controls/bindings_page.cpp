// The BINDINGS page: cursor, capture, swaps, clearing and its drawing.
#include "controls/bindings_page.h"

#include <algorithm>
#include <cctype>

#include "controls/pad.h"
#include "controls/pad_symbols.h"

namespace vorblix::controls {
namespace {

constexpr int row_count = binding_row_count;
constexpr int column_count = 3;
constexpr int first_pad_row = 4;     // rows 4-11 hold pad[row - 4]
constexpr int first_fixed_key = 7;   // rows 7-11 keep their front-end keys
constexpr int key_rows = key_command_count;

constexpr const char* fixed_pad_message = "THE D-PAD AND LEFT STICK MOVE - FIXED";

// The cast to unsigned char keeps std::toupper defined for bytes above 127.
std::string upper(std::string s) {
    for (char& ch : s) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

const char* row_name(int row) { return binding_rows[row].name; }

std::string fixed_key_message(int row) {
    return std::string(row_name(row)) + " IS ALWAYS ON " + binding_rows[row].fixed_key + " - FIXED";
}

// Gives key1 for column_key1 and key2 for any other column, so callers rule out the pad column and
// rows 7-11 first.
int32_t& key_slot(Bindings& b, int row, int column) {
    return column == column_key1 ? b.keys[row].key1 : b.keys[row].key2;
}

// SDL controller buttons 11-14 are the D-pad, which always moves; bindable codes are buttons 0-10
// and 15-20 and the two trigger codes.
bool is_dpad(int code) { return code >= 11 && code <= 14; }
bool bindable_button(int code) {
    return (code >= 0 && code <= 10) || (code >= 15 && code <= 20) || code == left_trigger_code ||
           code == right_trigger_code;
}

}  // namespace

void bindings_page_open(BindingsPage& p, const Bindings& live, int row, int column) {
    p.open = 1;
    p.capturing = 0;
    // The page edits only this copy; capture and message are reset so that a reopened page starts
    // fresh.
    p.bindings = live;
    p.row = std::clamp(row, 0, row_count - 1);
    p.column = std::clamp(column, 0, column_count - 1);
    p.message.clear();
}

void bindings_page_move(BindingsPage& p, int drow, int dcol) {
    if (!p.open || p.capturing) return;
    p.message.clear();
    // The double modulo also wraps negative steps: row 0 moved by -1 gives ((-1 % 12) + 12) % 12 =
    // 11, and column 2 moved by +1 gives 0.
    p.row = ((p.row + drow) % row_count + row_count) % row_count;
    p.column = ((p.column + dcol) % column_count + column_count) % column_count;
}

void bindings_page_select(BindingsPage& p, int row, int column) {
    if (!p.open || p.capturing) return;
    p.row = std::clamp(row, 0, row_count - 1);
    p.column = std::clamp(column, 0, column_count - 1);
}

void bindings_page_activate(BindingsPage& p) {
    if (!p.open || p.capturing) return;
    // The PAD cells of rows 0-3 and the KEY cells of rows 7-11 only report why they are fixed; any
    // other cell starts a capture.
    if (p.column == column_pad && p.row < first_pad_row) {
        p.message = fixed_pad_message;
    } else if (p.column != column_pad && p.row >= first_fixed_key) {
        p.message = fixed_key_message(p.row);
    } else {
        p.capturing = 1;
        p.message.clear();
    }
}

void bindings_page_click(BindingsPage& p, int row, int column) {
    if (!p.open) return;
    // The capture is dropped first because select and activate both do nothing while one is
    // running.
    p.capturing = 0;
    p.message.clear();
    bindings_page_select(p, row, column);
    bindings_page_activate(p);
}

bool bindings_page_key(BindingsPage& p, int sc) {
    if (!p.open || !p.capturing) return false;
    // A key pressed in the pad column, on a fixed key row, or a reserved key leaves the capture
    // running, so the player can still press something valid or Escape.
    if (p.column == column_pad) {
        p.message = "PRESS A BUTTON ON THE PAD";
        return false;
    }
    if (p.row >= first_fixed_key) return false;
    if (is_reserved_key(sc)) {
        p.message = "ESC AND F KEYS ARE RESERVED";
        return false;
    }
    // From here the capture ends, even when the key is already on this cell and nothing changes.
    p.capturing = 0;
    int32_t& cell = key_slot(p.bindings, p.row, p.column);
    const int32_t old = cell;
    if (sc == old) {
        p.message = "ALREADY SET";
        return false;
    }
    const std::string name = upper(key_name(sc));
    // Row by row, key 1 before key 2; the cell itself is skipped.
    for (int r = 0; r < key_rows; ++r) {
        for (int col : {column_key1, column_key2}) {
            if (r == p.row && col == p.column) continue;
            int32_t& other = key_slot(p.bindings, r, col);
            if (other != sc) continue;
            // Swap: the slot that held the key takes this cell's old key, so the new key ends on
            // one slot; e.g. with UP key 1 Up and key 2 W, pressing W on key 1 leaves key 1 W and
            // key 2 Up.
            other = old;
            cell = sc;
            if (r == p.row) {
                p.message = name + " WAS ON THE OTHER SLOT - SLOTS SWAPPED";
            } else {
                p.message = name + " WAS ON " + row_name(r) + " - SWAPPED";
                // With no old key, the other command just loses its key.
                if (old == 0) p.message += std::string(" - ") + row_name(r) + " NOW EMPTY";
            }
            return true;
        }
    }
    cell = sc;
    p.message = std::string(row_name(p.row)) + " = " + name;
    return true;
}

bool bindings_page_pad_button(BindingsPage& p, int code) {
    // Only the PAD cells of rows 4-11 capture buttons; a D-pad code keeps the capture running with
    // a hint, and any other unbindable code is ignored and keeps it running too.
    if (!p.open || !p.capturing || p.column != column_pad || p.row < first_pad_row) return false;
    if (is_dpad(code)) {
        p.message = "D-PAD MOVES GULPO - TRY ANOTHER";
        return false;
    }
    if (!bindable_button(code)) return false;
    p.capturing = 0;
    int32_t* pad = p.bindings.pad;
    const int index = p.row - first_pad_row;
    const int32_t old = pad[index];
    if (code == old) {
        p.message = "ALREADY SET";
        return false;
    }
    const std::string name = upper(pad_button_name(code));
    // The same swap over the eight pad commands; pad index i shows on row i + 4, and an old value
    // of -1 leaves the other command unbound.
    for (int i = 0; i < pad_command_count; ++i) {
        if (i == index || pad[i] != code) continue;
        pad[i] = old;
        pad[index] = code;
        p.message = name + " WAS ON " + row_name(i + first_pad_row) + " - SWAPPED";
        return true;
    }
    pad[index] = code;
    p.message = std::string(row_name(p.row)) + " = " + name;
    return true;
}

bool bindings_page_clear(BindingsPage& p) {
    if (!p.open) return false;
    p.capturing = 0;
    if (p.column == column_pad) {
        if (p.row < first_pad_row) {
            p.message = fixed_pad_message;
            return false;
        }
        int32_t& cell = p.bindings.pad[p.row - first_pad_row];
        if (cell < 0) {
            p.message = "ALREADY EMPTY";
            return false;
        }
        cell = no_button;
        p.message = std::string(row_name(p.row)) + " PAD BUTTON CLEARED";
        return true;
    }
    if (p.row >= first_fixed_key) {
        p.message = fixed_key_message(p.row);
        return false;
    }
    int32_t& cell = key_slot(p.bindings, p.row, p.column);
    if (cell == 0) {
        p.message = "ALREADY EMPTY";
        return false;
    }
    cell = 0;
    // The key number is column + 1, so column_key2 reads KEY 2.
    p.message = std::string(row_name(p.row)) + " KEY " + std::to_string(p.column + 1) + " CLEARED";
    const KeyBinding& k = p.bindings.keys[p.row];
    if (k.key1 == 0 && k.key2 == 0) p.message += " - NO KEY LEFT";
    return true;
}

bool bindings_page_escape(BindingsPage& p) {
    if (!p.open) return false;
    // A first Escape only cancels the capture and keeps the page open; the next one closes the
    // page.
    if (p.capturing) {
        p.capturing = 0;
        p.message = "CANCELLED - NOTHING CHANGED";
        return false;
    }
    p.open = 0;
    return true;
}

std::string bindings_page_help_line(const BindingsPage& p) {
    if (!p.open) return {};
    if (p.capturing)
        return std::string(p.column == column_pad ? "PRESS A BUTTON FOR " : "PRESS A KEY FOR ") + row_name(p.row) +
               " - ESC CANCELS";
    return "ENTER CHANGES  BKSP CLEARS  ESC BACK";
}

bool bindings_page_hit_test(int x, int y, int* row, int* column) {
    // Rows are 15 pixels high from y 43, as drawn, so y 43-222 gives rows 0-11; e.g. y 100 gives
    // (100 - 43) / 15 = 3.
    if (y < 43 || y > 222) return false;
    const int r = (y - 43) / 15;
    int col = column_pad;
    // Up to x 84 is the command name: it picks KEY 1 on rows 0-6 and the PAD cell on rows 7-11,
    // whose key cells are fixed; beyond 252 lies the PAD column.
    if (x <= 84)
        col = r < key_rows ? column_key1 : column_pad;
    else if (x <= 176)
        col = column_key1;
    else if (x <= 252)
        col = column_key2;
    if (row) *row = r;
    if (column) *column = col;
    return true;
}

// >>drawing

namespace {

constexpr uint32_t white = 0xFFFFFF, yellow = 0xFFFF00, cyan = 0x00FFFF, green = 0x00FF00, grey = 0x808080,
                   fixed_grey = 0x707070;
// The text x of each column; highlights start 3 pixels further left, at 85, 177 and 253, just past
// the hit-test borders 84, 176 and 252.
constexpr int cell_x[column_count] = {88, 180, 256};

std::string cell_text(const Bindings& b, int row, int column) {
    if (column == column_pad)
        return row < first_pad_row ? fixed_pad_label : pad_button_label(b.pad[row - first_pad_row]);
    // Fixed key rows show their front-end key under KEY 1 and "-" under KEY 2.
    if (row >= first_fixed_key) return column == column_key1 ? binding_rows[row].fixed_key : "-";
    return key_label(column == column_key1 ? b.keys[row].key1 : b.keys[row].key2);
}

void text(const GraphicsTable& font, Canvas& c, int x, int y, const std::string& s, uint32_t colour) {
    overlay::draw_text(font, c, x, y, s.c_str(), colour);
}

}  // namespace

void draw_bindings_page(const GraphicsTable& font, Canvas& c, const BindingsPage& p, bool connected, int kind) {
    overlay::quarter_canvas(c);
    overlay::fill_rect(c, 8, 6, 336, 264, 0x000028);
    overlay::draw_rect(c, 8, 6, 336, 264, yellow);
    text(font, c, 16, 14, "BINDINGS", white);
    if (connected) {
        const std::string name = std::string(pads::kind_name(kind)) + " PAD";
        const int len = int(name.size());
        // The pad name ends at x 336 with 8-pixel characters, and its icon sits 20 pixels left of
        // the name.
        text(font, c, 336 - 8 * len, 14, name, green);
        if (kind != pad_kind_none) pads::draw_pad_icon(c, 316 - 8 * len, 13, kind);
    } else {
        text(font, c, 208, 14, "NO PAD CONNECTED", grey);
    }
    text(font, c, 16, 30, "COMMAND", cyan);
    text(font, c, 88, 30, "KEY 1", cyan);
    text(font, c, 180, 30, "KEY 2", cyan);
    text(font, c, 256, 30, "PAD BUTTON", cyan);

    for (int i = 0; i < row_count; ++i) {
        const int y = 46 + 15 * i;
        text(font, c, 16, y, row_name(i), white);
        for (int col = 0; col < column_count; ++col) {
            const int x = cell_x[col];
            const bool selected = i == p.row && col == p.column;
            // The highlight is red while capturing and blue otherwise, starting 3 pixels above the
            // row's text at 46 + 15 * i.
            if (selected) overlay::fill_rect(c, x - 3, 43 + 15 * i, 86, 13, p.capturing ? 0x902020 : 0x303090);
            if (selected && p.capturing) {
                text(font, c, x, y, "PRESS...", yellow);
                continue;
            }
            // A bound pad button is drawn by draw_pad_button for the pad kind instead of as a text
            // label.
            if (col == column_pad && i >= first_pad_row && p.bindings.pad[i - first_pad_row] >= 0) {
                draw_pad_button(font, c, x, y, kind, p.bindings.pad[i - first_pad_row], 80);
                continue;
            }
            // Fixed cells stay grey even under the cursor.
            const uint32_t colour = is_fixed_cell(i, col) ? fixed_grey : selected ? yellow : white;
            text(font, c, x, y, overlay::fit_label(cell_text(p.bindings, i, col), 10), colour);
        }
    }
    // The message and the help line are fitted to 40 characters; the message is drawn only when
    // there is one.
    if (!p.message.empty()) text(font, c, 16, 230, overlay::fit_label(p.message, 40), cyan);
    text(font, c, 16, 242, overlay::fit_label(bindings_page_help_line(p), 40), white);
}

}  // namespace vorblix::controls
