/*
 * Answers what the BINDINGS page and the input handling ask of a Bindings record, and turns the
 * record into fixed-width help-panel texts through key_label, pad_button_label and
 * overlay::fit_label.
 */
#include "controls/bindings.h"

#include "video/canvas.h"

namespace vorblix::controls {

void default_bindings(Bindings& out) {
    // Assigning a default-constructed record resets every field to the standard bindings given by
    // its member initialisers.
    out = Bindings{};
}

bool is_fixed_cell(int row, int column) {
    if (row < 0 || row >= binding_row_count) return false;
    // A row without a pad command has the D-pad and stick; one without key
    // commands has a front-end key.
    if (column == column_pad) return binding_rows[row].pad_key == nullptr;
    if (column == column_key1 || column == column_key2) return binding_rows[row].fixed_key != nullptr;
    return false;
}

bool is_reserved_key(int scancode) {
    return scancode == 41                          // Escape
           || (scancode >= 58 && scancode <= 69)   // F1-F12
           || (scancode >= 104 && scancode <= 115);  // F13-F24
}

int pad_front_end_command(const Bindings& b, int button) {
    // A negative button is no press: it must not match an unbound command.
    if (button < 0) return 0;
    // MENU to REWIND are pad indices 3 to 7, so i - pad_menu + 1 gives 1 to 5; e.g. a button on
    // pad_save (5) gives 3, and the lowest index wins when two commands share a button.
    for (int i = pad_menu; i <= pad_rewind; ++i)
        if (b.pad[i] == button) return i - pad_menu + 1;
    return 0;
}

std::array<std::string, key_command_count> help_key_lines(const Bindings& b) {
    std::array<std::string, key_command_count> lines;
    for (int i = 0; i < key_command_count; ++i) {
        std::string line = binding_rows[i].help_name;
        // The name is padded or cut to 7 columns, then key 1's label is fitted to 9.
        line.resize(7, ' ');
        line += overlay::fit_label(key_label(b.keys[i].key1), 9);
        if (b.keys[i].key2 != 0) {
            const std::string second = key_label(b.keys[i].key2);
            // Key 2 is added only while the whole line stays within 16 characters; otherwise it is
            // dropped whole.
            if (line.size() + 1 + second.size() <= 16) line += "," + second;
        }
        lines[i] = std::move(line);
    }
    return lines;
}

std::array<std::string, 2 * key_command_count> help_key_labels(const Bindings& b) {
    std::array<std::string, 2 * key_command_count> labels;
    for (int i = 0; i < key_command_count; ++i) {
        const int32_t keys[2] = {b.keys[i].key1, b.keys[i].key2};
        for (int k = 0; k < 2; ++k) {
            const std::string label = key_label(keys[k]);
            // The "-" that key_label gives for no key stays an empty text.
            if (label != "-") labels[2 * i + k] = overlay::fit_label(label, 7);
        }
    }
    return labels;
}

std::array<std::string, 5> help_pad_labels(const Bindings& b) {
    std::array<std::string, 5> labels;
    for (int i = 0; i < 5; ++i) {
        const int32_t code = b.pad[pad_menu + i];
        if (code >= 0) labels[i] = pad_button_label(code);
    }
    return labels;
}

}  // namespace vorblix::controls
