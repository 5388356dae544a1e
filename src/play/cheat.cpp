#include "play/cheat.h"

#include <cstring>

namespace vorblix::play {
namespace {

// Offsets from 0x1763. The loaded form reads LD A,B; LD (0x4DA4),A; X;
// AND A; RET Z; Y; XOR A; LD (0x4DA5),A with X three and Y ten bytes of the
// ROM's own; the patched form LD A,B; AND A; RET Z; Y; LD A,B;
// LD (0x4DA4),A; XOR A; X; NOP; NOP.
constexpr int unpatched_x = 4, unpatched_y = 9;
constexpr int patched_x = 18, patched_y = 3;

uint8_t* bytes_at(Board& b) { return b.rom + cheat_address; }
const uint8_t* bytes_at(const Board& b) { return b.rom + cheat_address; }

bool matches(const uint8_t* p, int offset, std::initializer_list<uint8_t> bytes) {
    return std::memcmp(p + offset, bytes.begin(), bytes.size()) == 0;
}

}  // namespace

CheatForm cheat_form(const Board& board) {
    const uint8_t* p = bytes_at(board);
    if (matches(p, 0, {0x78, 0x32, 0xA4, 0x4D}) && matches(p, 7, {0xA7, 0xC8}) &&
        matches(p, 19, {0xAF, 0x32, 0xA5, 0x4D}))
        return CheatForm::unpatched;
    if (matches(p, 0, {0x78, 0xA7, 0xC8}) && matches(p, 13, {0x78, 0x32, 0xA4, 0x4D, 0xAF}) &&
        matches(p, 21, {0x00, 0x00}))
        return CheatForm::patched;
    return CheatForm::neither;
}

bool set_cheat_form(Board& board, bool on) {
    const CheatForm form = cheat_form(board);
    if (form != (on ? CheatForm::unpatched : CheatForm::patched)) return false;
    uint8_t* p = bytes_at(board);
    uint8_t x[3], y[10];
    std::memcpy(x, p + (on ? unpatched_x : patched_x), sizeof x);
    std::memcpy(y, p + (on ? unpatched_y : patched_y), sizeof y);
    uint8_t out[cheat_length];
    if (on) {
        const uint8_t head[] = {0x78, 0xA7, 0xC8};
        const uint8_t store[] = {0x78, 0x32, 0xA4, 0x4D, 0xAF};
        std::memcpy(out, head, sizeof head);
        std::memcpy(out + patched_y, y, sizeof y);
        std::memcpy(out + 13, store, sizeof store);
        std::memcpy(out + patched_x, x, sizeof x);
        out[21] = out[22] = 0x00;
    } else {
        const uint8_t head[] = {0x78, 0x32, 0xA4, 0x4D};
        const uint8_t test[] = {0xA7, 0xC8};
        const uint8_t tail[] = {0xAF, 0x32, 0xA5, 0x4D};
        std::memcpy(out, head, sizeof head);
        std::memcpy(out + unpatched_x, x, sizeof x);
        std::memcpy(out + 7, test, sizeof test);
        std::memcpy(out + unpatched_y, y, sizeof y);
        std::memcpy(out + 19, tail, sizeof tail);
    }
    std::memcpy(p, out, sizeof out);
    return true;
}

}  // namespace vorblix::play
