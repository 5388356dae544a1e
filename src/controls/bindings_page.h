#pragma once
// The BINDINGS page: the twelve rows of the bindings by KEY 1, KEY 2 and PAD
// BUTTON, on which the player moves a cursor, captures a new key or pad
// button for a cell, clears a cell, and reads what happened in a message
// line. It works on its own copy of the bindings; the caller copies the copy
// into the live record whenever an operation reports a change. Plain C++
// without SDL.
#include <cstdint>
#include <string>

#include "controls/bindings.h"
#include "video/canvas.h"
#include "video/graphics.h"

namespace vorblix {

struct BindingsPage {
    uint8_t open = 0;
    uint8_t capturing = 0;  // waiting for a key or button for the selected cell
    int32_t row = 0;        // 0..11, as binding_rows
    int32_t column = 0;     // column_key1, column_key2 or column_pad
    Bindings bindings;      // the working copy
    std::string message;    // the message line; empty for none
};

namespace controls {

// Every operation below does nothing (and returns false) while the page is
// closed.

// Opens the page on a copy of live with the cursor at (row, column), clamped.
void bindings_page_open(BindingsPage& p, const Bindings& live, int row, int column);
// Moves the cursor, wrapping at the edges; nothing while capturing.
void bindings_page_move(BindingsPage& p, int drow, int dcol);
// Puts the cursor on a cell (clamped), keeping the message; nothing while
// capturing.
void bindings_page_select(BindingsPage& p, int row, int column);
// Starts the capture of the selected cell, or tells why a fixed cell does
// not change; nothing while capturing.
void bindings_page_activate(BindingsPage& p);
// Stops a capture, selects the cell and activates it.
void bindings_page_click(BindingsPage& p, int row, int column);
// A key pressed while capturing a key cell: true when the bindings changed.
bool bindings_page_key(BindingsPage& p, int scancode);
// A pad button (triggers 100 and 101) pressed while capturing the PAD
// column: true when the bindings changed.
bool bindings_page_pad_button(BindingsPage& p, int code);
// Clears the selected cell (stopping a capture): true when it changed.
bool bindings_page_clear(BindingsPage& p);
// Cancels a capture (false), or closes the page (true).
bool bindings_page_escape(BindingsPage& p);
// The help line under the message: how to go on from here.
std::string bindings_page_help_line(const BindingsPage& p);
// The cell under canvas position (x, y), for x from 12 to 339: false outside
// the rows.
bool bindings_page_hit_test(int x, int y, int* row, int* column);
// The page over the quartered canvas; connected when a pad is open, kind its
// PadKind.
void draw_bindings_page(const GraphicsTable& font, Canvas& c, const BindingsPage& p, bool connected, int kind);

}  // namespace controls
}  // namespace vorblix
