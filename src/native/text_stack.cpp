// The stack guards of the text routines' bounds: whether the bytes below SP
// where their inner calls and pushes keep their words read back, and
// whether a write of the routine could reach them through any address that
// decodes alike.
#include <initializer_list>

#include "native/text_parts.h"

namespace vorblix::native::text {

namespace {

// True when a write to one of the n bytes from first + 32 x row, for each
// of the rows from 0, reaches one of the stack bytes sp + from to sp + to - 1,
// counting every address that decodes alike (bits 13 and 15 are not
// decoded). A stack byte d bytes past first (modulo 65,536) is reached by
// row r when 0 <= d - 32r < n: by the rows from (d - n + 1) / 32 rounded up
// to d / 32 (with rows and n at most 256 no row reaches round from below).
// So the test costs the same for every row count.
// The stack bytes sp + from to sp + to - 1 lie in one 8 KiB block (a run of
// them that crosses none of bits 13-15), so that each of their aliases is a
// run of consecutive addresses too.
bool stack_bytes_in_one_block(uint16_t sp, int from, int to) {
    return ((sp + from) & ram::alias_block_bits) == ((sp + to - 1) & ram::alias_block_bits);
}

bool writes_reach(uint16_t first, uint32_t n, uint16_t sp, int from, int to, uint32_t rows = 1) {
    // Every write lies within span bytes from first. Stack bytes in one
    // block whose every alias run begins past that span, without wrapping
    // round to first, are out of reach: most calls end here, without the
    // test of each byte below.
    if (stack_bytes_in_one_block(sp, from, to)) {
        const uint32_t span = 32 * (rows - 1) + n - 1;
        const uint32_t run = static_cast<uint32_t>(to - from - 1);
        bool clear = true;
        for (const uint16_t alias : ram::aliases) {
            const uint32_t d = static_cast<uint16_t>((static_cast<uint16_t>(sp + from) ^ alias) - first);
            clear = clear && d > span && d + run <= 0xFFFF;
        }
        if (clear) return false;
    }
    for (int k = from; k < to; ++k)
        for (const uint16_t alias : ram::aliases) {
            const uint32_t d = static_cast<uint16_t>(((sp + k) ^ alias) - first);
            const uint32_t lowest = d < n ? 0 : (d - n + 32) / 32;
            if (lowest <= d / 32 && lowest < rows) return true;
        }
    return false;
}

// True when one of the count addresses first, first - apart, first - 2 x
// apart, ... decodes alike with an address from sp + from to sp + to - 1,
// where apart = 1 << shift (apart x count below 65,536). A shift, not a
// division: this runs in the bounds of every message drawn.
bool steps_reach(uint16_t first, uint32_t shift, uint32_t count, uint16_t sp, int from, int to) {
    // The addresses lie less than count << shift below first. Stack bytes in
    // one block whose every alias run lies wholly farther below first are
    // out of reach (as in writes_reach).
    if (stack_bytes_in_one_block(sp, from, to)) {
        const uint32_t reach = count << shift;
        const uint32_t run = static_cast<uint32_t>(to - from - 1);
        bool clear = true;
        for (const uint16_t alias : ram::aliases) {
            const uint32_t below = static_cast<uint16_t>(first - (static_cast<uint16_t>(sp + from) ^ alias));
            clear = clear && below >= reach + run;
        }
        if (clear) return false;
    }
    const uint32_t within = (1u << shift) - 1;
    for (int k = from; k < to; ++k)
        for (const uint16_t alias : ram::aliases) {
            const uint32_t below = static_cast<uint16_t>(first - ((sp + k) ^ alias));
            if ((below & within) == 0 && below >> shift < count) return true;
        }
    return false;
}

}  // namespace

// True when a row of the rectangle could write into the six bytes of the
// routine's stack words (its return address at sp, the HL and BC that each
// row pushes below it), counting every address that decodes alike (bits 13
// and 15 are not decoded). The row count would then come back from the
// fill and the bound would not hold, so the generic step runs it instead.
bool rectangle_over_stack(const Machine& m, uint16_t parameters, uint16_t sp) {
    const uint16_t start = peek_word(m, parameters);
    const uint32_t w = count_of(peek(m, static_cast<uint16_t>(parameters + 3)));
    const uint32_t h = count_of(peek(m, static_cast<uint16_t>(parameters + 4)));
    return writes_reach(start, w, sp, -4, 2, h);
}

namespace {

// True when each of the n bytes below sp decodes to a cell (0x4000-0x5FFF)
// that ok accepts; ROM never does.
template <class Cell>
bool stack_cells(uint16_t sp, int n, Cell ok) {
    for (int k = -n; k < 0; ++k) {
        const uint16_t a = static_cast<uint16_t>(sp + k);
        if (ram::in_rom(a) || !ok(ram::board_cell(a))) return false;
    }
    return true;
}

}  // namespace

// True when the n bytes below sp read back what is written there: video,
// colour or work RAM or the sprite bytes (any address decoding alike), not
// ROM, the empty block at 0x4800 or the ports. The words that 0x2BCD's rows
// push (n = 4) and the return address of 0x2ABE's digit calls (n = 2) come
// back from there: elsewhere POP BC reads a row count that is not the
// rectangle's and the digit's RET goes where the bytes there say, so the
// generic step runs those.
bool stack_reads_back(uint16_t sp, int n) {
    return stack_cells(sp, n, ram::reads_back);
}

// True when the six bytes below sp, where the inner calls of these routines
// and the pushes of the blocks they draw keep their words, are work RAM
// (any address decoding alike). The lives, the bonus items and the
// messages are drawn into video and colour RAM only, so their writes never
// reach such a stack; a stack elsewhere is left to the generic step.
bool stack_in_work_ram(uint16_t sp) {
    return stack_cells(sp, 6, [](uint16_t cell) { return cell >= ram::work_first && cell < 0x5000; });
}

// The digits that 0x2ABE draws for B bytes from hl down: true when one of
// them lands on the return address that its digit calls leave below sp.
// The digit routine's RET would then pop the digit, so the generic step
// runs it instead.
bool digits_over_stack(uint16_t hl, uint8_t b, uint16_t sp) {
    const uint32_t digits = 2 * count_of(b);
    return writes_reach(static_cast<uint16_t>(hl - (digits - 1)), digits, sp, -2, 0);
}

// The inner calls of 0x2AE0 and 0x2BA1 (the message routine and its two
// restarts, the fill, the score drawing) keep their return addresses in
// the six bytes below sp. They return through them safely only when those
// bytes are work RAM (any address decoding alike) that none of the
// routine's writes reach: the message's characters and colours (any count
// of them), and the n bytes from first that a call at the routine's own
// level fills (the score bytes, its return address just below sp).
bool inner_returns_hold(const Machine& m, uint16_t sp, std::initializer_list<uint8_t> messages, uint16_t first,
                        uint32_t n) {
    if (!stack_in_work_ram(sp)) return false;
    if (n && writes_reach(first, n, sp, -2, 0)) return false;
    for (const uint8_t number : messages) {
        const uint16_t pointer = peek_word(m, static_cast<uint16_t>(message_table + 2 * number));
        const uint16_t offset = peek_word(m, static_cast<uint16_t>(pointer + 1));
        // The characters go down by one or by a row of 32 (1 << 5) from the
        // first.
        const uint32_t shift = offset & 0x8000 ? 0 : 5;
        for (const uint16_t first : {static_cast<uint16_t>(0x4000 + offset), static_cast<uint16_t>(0x4400 + offset)})
            if (steps_reach(first, shift, 256, sp, -6, 0)) return false;
    }
    return true;
}

}  // namespace vorblix::native::text
