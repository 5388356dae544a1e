#include "machine/alu.h"
#include "machine/ram_map.h"
#include "native/contract.h"
#include "native/entries.h"
#include "native/score_digit.h"

namespace vorblix::native {

namespace {

// >>constants

// The random seed: 13 bits, the low byte first. The first 8 KB of the
// program ROM serve as the table of random values.
constexpr uint16_t seed_low = ram::random_seed;
constexpr uint16_t seed_high = ram::random_seed + 1;
constexpr uint16_t seed_mask = 0x1FFF;

// Scores: three BCD bytes each, least significant first.
using ram::current_player;  // 0 the first player, else the second
constexpr uint16_t first_score = ram::score_1;
constexpr uint16_t second_score = ram::score_2;
using ram::high_score;
constexpr uint16_t high_score_top = high_score + 2;  // its most significant byte

// After a copy the high score is redrawn by the routine at high_score_draw,
// from its top byte at high_score_top, into video RAM from high_score_digits
// (B 3 bytes, C 4 digits of leading-zero blanking); its RET ends the check.
constexpr uint16_t high_score_draw = 0x2ABE;
constexpr uint16_t high_score_digits = 0x43F2;
constexpr uint16_t high_score_draw_counts = 0x0304;

// Each routine's bound: its exact or dearest cost. The high-score check's
// bound is computed from the path; this is the largest it can be.
namespace bound {
constexpr uint32_t random = 111;      // 0x2A23
constexpr uint32_t high_score = 353;  // 0x2A89: the second player higher in the last byte
constexpr uint32_t digit = 68;        // 0x2ACE
constexpr uint32_t score = 52;        // 0x2B0B
}  // namespace bound

using Cost = CycleTally;  // T-states, opcode fetches

// 0x2A89's paths. Each compare pass costs one step; the copy adds the
// choice of the score again, dearer for the second player.
constexpr Cost compare_lower{60, 8};
constexpr Cost compare_step{51, 7};
constexpr Cost compare_equal{193, 27};
constexpr Cost copy_first{237, 26};
constexpr Cost copy_second{251, 28};
static_assert(copy_second.t_states + 2 * compare_step.t_states == bound::high_score);

static_assert(digit_cost::blanked.t_states == bound::digit);

// 0x2B0B's paths.
constexpr Cost score_first{38, 4};
constexpr Cost score_second{bound::score, 6};

uint8_t read(const Machine& m, uint16_t address) { return machine::read_byte(m.board, address); }
void write(Machine& m, uint16_t address, uint8_t v) { machine::write_byte(m.board, address, v); }

bool second_player(const Machine& m) { return read(m, current_player) != 0; }
uint16_t score_address(bool second) { return second ? second_score : first_score; }

}  // namespace

// >>entries

// Only A changes: the seed's arithmetic leaves F, DE and HL as they were.
void at_2A23(Machine& m, uint16_t) {
    if (over_bound(m, bound::random)) return fallback(m);
    const uint16_t seed = static_cast<uint16_t>(read(m, seed_high) << 8 | read(m, seed_low));
    const uint16_t v = static_cast<uint16_t>(seed * 5 + 1);
    write(m, seed_low, static_cast<uint8_t>(v));
    write(m, seed_high, static_cast<uint8_t>((v >> 8) & (seed_mask >> 8)));
    const uint8_t a = read(m, v & seed_mask);
    m.af = static_cast<uint16_t>(a << 8 | (m.af & 0xFF));
    ret(m, bound::random, 13);
}

// The bytes are compared from the most significant down. All of them are work
// RAM, read without side effects, so the path and its cost are known before
// anything is written, and the bound is tested on that cost.
void at_2A89(Machine& m, uint16_t) {
    const bool second = second_player(m);
    const uint16_t score = score_address(second);
    uint16_t j = 0;
    uint8_t s = 0;
    uint8_t h = 0;
    for (; j < 3; ++j) {
        s = read(m, static_cast<uint16_t>(score + 2 - j));
        h = read(m, static_cast<uint16_t>(high_score_top - j));
        if (s != h) break;
    }

    if (j < 3 && s > h) {
        const Cost base = second ? copy_second : copy_first;
        const Cost cost{base.t_states + compare_step.t_states * j, base.m1 + compare_step.m1 * j};
        if (over_bound(m, cost.t_states)) return fallback(m);
        for (uint16_t i = 0; i < 3; ++i)
            write(m, static_cast<uint16_t>(high_score + i), read(m, static_cast<uint16_t>(score + i)));
        // A and F keep the values they had at entry.
        m.bc = high_score_draw_counts;
        m.de = high_score_top;
        m.hl = high_score_digits;
        return_to(m, high_score_draw, cost.t_states, cost.m1);
        return;
    }

    // Lower, or equal in all three bytes: the compare loop's registers, with
    // A and F those of the last compare.
    const Cost cost = j < 3 ? Cost{compare_lower.t_states + compare_step.t_states * j,
                                   compare_lower.m1 + compare_step.m1 * j}
                            : compare_equal;
    if (over_bound(m, cost.t_states)) return fallback(m);
    m.af = static_cast<uint16_t>(s << 8 | flags_cp(s, h));
    m.bc = static_cast<uint16_t>((3 - j) << 8 | (m.bc & 0xFF));
    m.de = static_cast<uint16_t>(score + 2 - j);
    m.hl = static_cast<uint16_t>(high_score_top - j);
    ret(m, cost.t_states, cost.m1);
}

// flatten: the body inlined, its registers kept in host registers.
[[gnu::flatten]] void at_2ACE(Machine& m, uint16_t) {
    if (over_bound(m, bound::digit)) return fallback(m);
    RegisterBytes r = registers_of(m);
    CycleTally t;
    body_2ACE(m, r, t);
    write_registers(m, r);
    ret(m, t.t_states, t.m1);
}

void at_2B0B(Machine& m, uint16_t) {
    if (over_bound(m, bound::score)) return fallback(m);
    const uint8_t a = read(m, current_player);
    const bool second = a != 0;
    m.af = static_cast<uint16_t>(a << 8 | flags_and_self(a));
    m.hl = score_address(second);
    const Cost cost = second ? score_second : score_first;
    ret(m, cost.t_states, cost.m1);
}

std::span<const TranslatedEntry> random_digits_entries() {
    static constexpr TranslatedEntry entries[] = {
        {0x2A23, at_2A23, Form::inline_entry, BoundKind::fixed, bound::random, false},
        {0x2A89, at_2A89, Form::inline_entry, BoundKind::computed, bound::high_score, false, path_cost<at_2A89>},
        {0x2ACE, at_2ACE, Form::inline_entry, BoundKind::fixed, bound::digit, false},
        {0x2B0B, at_2B0B, Form::inline_entry, BoundKind::fixed, bound::score, false},
    };
    return entries;
}

}  // namespace vorblix::native
