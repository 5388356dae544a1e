#include "logic/dots.h"
#include "machine/ram_map.h"

#include <iterator>

namespace vorblix::logic {

// >>task queue

namespace {

// The two slots of the pair at pointer p: p and p + 1 within p's page.
uint16_t argument_slot(uint16_t p) { return static_cast<uint16_t>((p & 0xFF00) | ((p + 1) & 0xFF)); }

}  // namespace

bool task_slots_in_copy(const uint8_t* ram) {
    const uint16_t p = ram_word(ram, ram::task_queue_pointer);
    return in_copy(p) && in_copy(argument_slot(p));
}

uint8_t task_push(uint8_t* ram, uint8_t task, uint8_t argument) {
    const uint16_t p = ram_word(ram, ram::task_queue_pointer);
    // A loaded state can hold any pointer: never write outside the copy.
    if (in_copy(p)) ram_at(ram, p) = task;
    if (in_copy(argument_slot(p))) ram_at(ram, argument_slot(p)) = argument;
    const bool wraps = (p & 0xFF) == 0xFE;
    ram_at(ram, ram::task_queue_pointer + 1) = static_cast<uint8_t>(p >> 8);
    ram_at(ram, ram::task_queue_pointer) = wraps ? 0xC0 : static_cast<uint8_t>((p & 0xFF) + 2);
    return wraps ? 1 : 0;
}

// >>dots

uint64_t eat_dot(uint8_t* ram, const MazeView& view) {
    ram_at(ram, ram::hero_pause) = 255;
    const uint32_t v = tile_index(ram_at(ram, ram::hero_tile), ram_at(ram, ram::hero_tile + 1));
    uint8_t* tile = tile_code_at(view, v);
    if (!tile || (*tile != tile_dot && *tile != tile_energizer)) return 0;
    const bool energizer = *tile == tile_energizer;
    ++ram_at(ram, ram::dots_eaten);
    *tile = tile_eaten;
    const uint8_t wrapped = task_push(ram, 25, energizer ? 1 : 0);
    ram_at(ram, ram::hero_pause) = energizer ? 6 : 1;

    uint64_t counter;
    if (ram_at(ram, ram::shared_counter_on) != 0) {
        ++ram_at(ram, ram::shared_house_dots);
        counter = eaten::counter_shared;
    } else if (ram_at(ram, ram::ghost_state + 3) != 0) {
        counter = eaten::counter_none;
    } else if (ram_at(ram, ram::ghost_state + 2) != 0) {
        ++ram_at(ram, ram::house_dot_counters + 2);
        counter = eaten::counter_ghost3;
    } else if (ram_at(ram, ram::ghost_state + 1) != 0) {
        ++ram_at(ram, ram::house_dot_counters + 1);
        counter = eaten::counter_ghost2;
    } else {
        ++ram_at(ram, ram::house_dot_counters);
        counter = eaten::counter_ghost1;
    }

    if (energizer) {
        ram_at(ram, ram::energized) = 1;
        set_ram_word(ram, ram::frightened_timer, ram_word(ram, ram::frightened_time));
        for (uint16_t a = ram::ghost_frightened; a <= ram::ghost_frightened + 3; ++a) ram_at(ram, a) = 1;
        for (uint16_t a = ram::ghost_reversal; a <= ram::reversal_extra; ++a) ram_at(ram, a) = 1;
        ram_at(ram, ram::energizer_clears) = 0;
        ram_at(ram, ram::energizer_clears_2) = 0;
        for (uint16_t a = ram::sprite_codes; a < ram::hero_sprite_code; a += 2) {
            ram_at(ram, a) = 0x1C;
            ram_at(ram, static_cast<uint16_t>(a + 1)) = 0x11;
        }
        ram_at(ram, ram::effect_bits) = static_cast<uint8_t>((ram_at(ram, ram::effect_bits) & 0x7F) | 0x20);
    }
    const uint8_t odd = ram_at(ram, ram::dots_eaten) & 1;
    ram_at(ram, ram::effect_bits_3) = static_cast<uint8_t>((ram_at(ram, ram::effect_bits_3) & 0xFC) | (odd ? 2 : 1));
    return eaten::dot | (energizer ? eaten::energizer : 0) | (wrapped ? eaten::queue_wrapped : 0) |
           counter << eaten::counter_shift;
}

// >>score

namespace {

// The score of the current player: three BCD bytes, lowest digits first,
// then the extra-life-given flag in bit 0.
uint16_t score_base(const uint8_t* ram) { return ram_at(ram, ram::current_player) != 0 ? ram::score_2 : ram::score_1; }

// Adds the BCD bytes add[0..2] to the score's bytes from the lowest, digit by
// digit with the decimal carry; a carry out of the highest digit is dropped.
void add_bcd(uint8_t* ram, uint16_t s, const uint8_t (&add)[3]) {
    uint8_t carry = 0;
    for (uint16_t i = 0; i < 3; ++i) {
        uint8_t& byte = ram_at(ram, static_cast<uint16_t>(s + i));
        uint8_t out = 0;
        for (int shift = 0; shift <= 4; shift += 4) {
            uint8_t digit = static_cast<uint8_t>(((byte >> shift) & 0x0F) + ((add[i] >> shift) & 0x0F) + carry);
            carry = digit > 9 ? 1 : 0;
            if (carry) digit = static_cast<uint8_t>(digit - 10);
            out = static_cast<uint8_t>(out | (digit & 0x0F) << shift);
        }
        byte = out;
    }
}

uint8_t bcd_byte(uint32_t v) { return static_cast<uint8_t>((v / 10 % 10) << 4 | v % 10); }
uint32_t bcd_value(uint8_t b) { return (b >> 4) * 10u + (b & 0x0F); }

// The threshold of 0x4E71 (thousands as two BCD digits, 0 = never) against
// the score's ten-thousands and thousands digits.
bool below_threshold(const uint8_t* ram, uint16_t s) {
    const uint8_t x = static_cast<uint8_t>((ram_at(ram, static_cast<uint16_t>(s + 2)) & 0x0F) << 4 |
                                           ram_at(ram, static_cast<uint16_t>(s + 1)) >> 4);
    return static_cast<uint8_t>(ram_at(ram, ram::extra_life_at) - 1) >= x;
}

// The extra life, once per game and player: both lives bytes and the effect
// bit 0 of 0x4E9C.
int extra_life(uint8_t* ram, uint16_t s) {
    uint8_t& given = ram_at(ram, static_cast<uint16_t>(s + 3));
    if (given & 1) return 1;
    given |= 1;
    ++ram_at(ram, ram::lives);
    ++ram_at(ram, ram::lives_shown);
    ram_at(ram, ram::sound_request) |= 1;
    return 2;
}

}  // namespace

int add_score(uint8_t* ram, int index) {
    if (index < 0 || index >= static_cast<int>(standard_points.size())) return 0;
    const uint16_t s = score_base(ram);
    const uint32_t v = static_cast<uint32_t>(standard_points[static_cast<size_t>(index)]);
    // Only the four lowest digits of the points are added.
    const uint8_t add[3] = {bcd_byte(v % 100), bcd_byte(v / 100 % 100), 0};
    add_bcd(ram, s, add);
    if (below_threshold(ram, s)) return 0;
    return extra_life(ram, s);
}

int add_score_rules(uint8_t* ram, int index, const RulesRecord& rules) {
    if (index < 0 || index >= static_cast<int>(std::size(rules.points))) return 0;
    const uint16_t s = score_base(ram);
    const uint32_t v = static_cast<uint32_t>(rules.points[index]) % 1000000;
    const uint8_t add[3] = {bcd_byte(v % 100), bcd_byte(v / 100 % 100), bcd_byte(v / 10000 % 100)};
    add_bcd(ram, s, add);
    if (rules.extra_life_score <= 0) {
        if (below_threshold(ram, s)) return 0;
    } else {
        const uint32_t score = bcd_value(ram_at(ram, static_cast<uint16_t>(s + 2))) * 10000 +
                               bcd_value(ram_at(ram, static_cast<uint16_t>(s + 1))) * 100 + bcd_value(ram_at(ram, s));
        if (score < static_cast<uint32_t>(rules.extra_life_score)) return 0;
    }
    return extra_life(ram, s);
}

}  // namespace vorblix::logic
