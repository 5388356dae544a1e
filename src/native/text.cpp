// The routines that draw numbers, messages and icons into video and colour
// RAM: BCD scores, the credit count, the lives, the bonus items of the
// level, 2 x 2 tile blocks, filled rectangles and the messages of the ROM's
// message table. Direct form: each body performs its ROM instructions in
// order on a RegisterBytes record, writing the board through the memory
// decoders and adding every instruction's T-states and fetches to the tally.
// Bodies called by other bodies run in place: the caller writes the CALL's
// return address below SP as the Z80 does and the body's RET consumes it.
// Each body's tally includes its own RET.
#include "native/entries.h"
#include "native/text_parts.h"

namespace vorblix::native {

std::span<const TranslatedEntry> text_entries() {
    using enum Form;
    using enum BoundKind;
    // Computed bounds hold their largest value.
    static constexpr TranslatedEntry entries[] = {
        {0x2AAF, at_2AAF, direct, fixed, 721},
        {0x2ABE, at_2ABE, direct, computed, 219 * 256 + 10, false, bound_2ABE},
        {0x2AE0, at_2AE0, direct, computed, 142 * 256 + 400 + 1934, false, bound_2AE0},
        {0x2B33, at_2B33, direct, fixed, 2912},
        {0x2B4A, at_2B4A, direct, fixed, 2712},
        {0x2B6A, at_2B6A, direct, computed, 256 * (26 * 256 + 60) + 3112, false, bound_2B6A},
        {0x2B7E, at_2B7E, direct, fixed, 120},
        {0x2B80, at_2B80, direct, fixed, 113},
        {0x2B8F, at_2B8F, direct, fixed, 125},
        {0x2BA1, at_2BA1, direct, computed, 400 + 142 * 256 + 400, false, bound_2BA1},
        {0x2BCD, at_2BCD, direct, computed, 200 + 256 * (26 * 256 + 64), false, bound_2BCD},
        {0x2BEA, at_2BEA, direct, computed, 2660 + 3220, false, bound_2BEA},
    };
    return entries;
}

}  // namespace vorblix::native
