// The sprite-list builders through the harness, against recon/sprite_lists.asm:
// seeded states for every path, the list bytes each path must leave, the
// costs, and the edge cases (which conversion runs for which player, a
// frightened ghost whose second state byte is set, 0x15E6 returning early).
#include <gtest/gtest.h>

#include <array>

#include "machine/ram_map.h"
#include "native/contract.h"
#include "native/entries.h"
#include "native/harness.h"
#include "native/recon_cost.h"

namespace vorblix {
namespace {

using test::Figures;
using test::peek;
using test::poke;
using test::recon_cost;

// Built on first call and shared by every test in this file, so each test seeds its states from
// the same harness over the sprite_lists entries.
const test::Harness& sprites() {
    static const test::Harness h("sprite_lists", {native::sprite_lists_entries()});
    return h;
}

// 200 seeds per loop; some tests run a quarter of these per case (50), others twice as many (400).
constexpr uint32_t seeds = 200;
// The address that IX should hold; every list byte checked below is read at an offset from it.
constexpr uint16_t list = ram::work_first;

// IX is the list's base in the game; one state in eight keeps a random IX.
// Half the states keep their stack above the bytes these routines use, so
// that the return lands in the harness's landing code.
std::unique_ptr<Machine> list_state(uint32_t seed, uint16_t pc) {
    auto m = sprites().state(seed, pc);
    // Seeds 7, 15, 23 and so on keep the harness's random IX; later checks skip the list bytes for
    // those, since the stores land elsewhere.
    if (seed % 8 != 7) m->ix = list;
    // Even seeds put SP in 0x4F80-0x4FBE: seed 10 gives 10 / 2 = 5, 5 % 32 = 5, so SP = 0x4F8A.
    if (seed % 2 == 0) test::set_stack(*m, static_cast<uint16_t>(0x4F80 + 2 * (seed / 2 % 32)));
    return m;
}

// The reconstruction's figures for the named path of an entry.
Figures cost(uint16_t entry, const char* what) { return recon_cost(sprites(), entry, what); }

// >>coordinates

// The conversion, row by row: source, whether 0x141F complements it (0x1490
// does the opposite), the register added, the list offset.
struct Conversion {
    uint16_t source;
    bool inverted_141F;
    char reg;
    uint8_t offset;
};
// Twelve rows: eight ghost position bytes, two of the hero, two of the bonus. Each even source
// goes to an odd offset and the next source to the offset below it.
constexpr Conversion conversion[] = {
    {ram::ghost_position, false, 'E', 0x13},     {ram::ghost_position + 1, true, 'D', 0x12},
    {ram::ghost_position + 2, false, 'E', 0x15}, {ram::ghost_position + 3, true, 'D', 0x14},
    {ram::ghost_position + 4, false, 'E', 0x17}, {ram::ghost_position + 5, true, 'C', 0x16},
    {ram::ghost_position + 6, false, 'E', 0x19}, {ram::ghost_position + 7, true, 'C', 0x18},
    {ram::hero_position, false, 'E', 0x1B},      {ram::hero_position + 1, true, 'C', 0x1A},
    {ram::bonus_shown, false, 'E', 0x1D},        {ram::bonus_shown + 1, true, 'C', 0x1C},
};

TEST(SpriteLists, CoordinatesForEachPlayerAndFlag) {
    for (uint32_t seed = 0; seed < seeds; ++seed) {
        for (const uint16_t entry : {uint16_t{0x141F}, uint16_t{0x1490}}) {
            const bool first = entry == 0x141F;
            auto m = list_state(seed, entry);
            // The flag at 0x4E72 and the current player: flag with player 2,
            // flag with player 1, no flag, anything.
            static constexpr uint8_t cases[][2] = {{1, 1}, {1, 0}, {0, 1}};
            // Seeds with seed % 4 == 3 keep whatever flag and player the harness seeded.
            if (seed % 4 < 3) {
                poke(*m, ram::cocktail, cases[seed % 4][0]);
                poke(*m, ram::current_player, cases[seed % 4][1]);
            }
            // The test both entries make: the flag ANDed with the current player.
            const uint8_t a = peek(*m, ram::cocktail) & peek(*m, ram::current_player);
            // 0x141F converts when the AND is nonzero, 0x1490 when it is zero. With flag 1 and
            // player 0, a = 0, so 0x141F skips and 0x1490 converts.
            const bool converts = first ? a != 0 : a == 0;
            if (seed % 4 == 0) {
                EXPECT_EQ(converts, first) << "flag and player 2: the first conversion";
            }
            if (seed % 4 == 1) {
                EXPECT_EQ(converts, !first) << "player 1: the other one";
            }
            const test::Outcome o =
                test::expect_figures(sprites(), *m, cost(entry, converts ? "conversion" : "test fails"), seed);
            // Only even seeds have the stack set so that the return reaches the landing code; odd
            // seeds return wherever the random stack points.
            if (!converts) {
                if (seed % 2 == 0) {
                    EXPECT_EQ(o.pc, test::Harness::landing());
                }
                continue;
            }
            const Machine after = test::run_entry(sprites(), *m);
            EXPECT_EQ(after.pc, 0x14FE);
            // 0x141F reaches 0x14FE by a jump (WZ = 0x14FE); 0x1490 runs on past its last store,
            // which leaves WZ at list + 0x1C.
            EXPECT_EQ(after.wz, first ? 0x14FE : list + 0x1C) << "a jump, or running on after the last store";
            EXPECT_EQ(after.bc >> 8, a);
            EXPECT_EQ(after.ix, list);
            // The three addends differ by entry: C, D, E = 8, 7, 8 for 0x141F and 7, 6, 9 for
            // 0x1490.
            const uint8_t c = first ? 8 : 7, d = first ? 7 : 6, e = first ? 8 : 9;
            EXPECT_EQ(after.bc & 0xFF, c);
            EXPECT_EQ(after.de, d << 8 | e);
            if (m->ix != list) continue;
            for (const Conversion& row : conversion) {
                uint8_t v = peek(*m, row.source);
                // A row is complemented when its flag matches the entry. For 0x141F, hero_position
                // + 1 = 0x10 becomes 0xEF, plus C = 8 gives 0xF7 at list + 0x1A.
                if (row.inverted_141F == first) v = static_cast<uint8_t>(~v);
                const uint8_t add = row.reg == 'C' ? c : row.reg == 'D' ? d : e;
                EXPECT_EQ(peek(after, static_cast<uint16_t>(list + row.offset)), static_cast<uint8_t>(v + add))
                    << "from " << std::hex << row.source;
            }
        }
    }
    // Checked after all seeds, so every path named above has been taken.
    sprites().expect_recon_costs_met(0x141F);
    sprites().expect_recon_costs_met(0x1490);
}

// >>hero flip bits

TEST(SpriteLists, HeroFlipBits) {
    const struct {
        const char* path;
        bool b_zero;
        uint8_t bits;       // bits 6 and 7 of (0x4C0A)
        uint8_t direction;  // (0x4D30)
        bool toggles, sets;
    } cases[] = {
        {"B = 0", true, 0x00, 0, false, false},
        {"B = 0", true, 0x80, 2, false, false},
        {"no flip bit set", false, 0x00, 2, false, true},
        {"flip bits set, direction 2 with bit 7", false, 0x80, 2, true, false},
        {"flip bits set, direction 2 with bit 7", false, 0xC0, 2, true, false},
        {"flip bits set, direction 3 with bit 6", false, 0x40, 3, true, false},
        {"flip bits set, direction 3 with bit 6", false, 0xC0, 3, true, false},
        {"flip bits set, direction 2 without bit 7", false, 0x40, 2, false, false},
        {"flip bits set, direction 3 without bit 6", false, 0x80, 3, false, false},
        {"flip bits set, other direction", false, 0xC0, 0, false, false},
        {"flip bits set, other direction", false, 0x40, 1, false, false},
        {"flip bits set, other direction", false, 0x80, 0xFF, false, false},
    };
    // Each case runs 50 seeds; SCOPED_TRACE tags any failure with the path.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.path);
        for (uint32_t seed = 0; seed < seeds / 4; ++seed) {
            auto m = list_state(seed, 0x151C);
            // For the other cases B is made nonzero by setting its low bit when the seed left B at
            // 0.
            if (k.b_zero) m->bc &= 0x00FF;
            else if ((m->bc >> 8) == 0) m->bc |= 0x0100;
            // The low six bits stay seeded; bits 6 and 7 come from the case.
            const uint8_t code = static_cast<uint8_t>((peek(*m, ram::hero_sprite_code) & 0x3F) | k.bits);
            poke(*m, ram::hero_sprite_code, code);
            poke(*m, ram::hero_direction, k.direction);
            test::expect_figures(sprites(), *m, cost(0x151C, k.path), seed);
            const Machine after = test::run_entry(sprites(), *m);
            EXPECT_EQ(after.pc, 0x154B);
            EXPECT_EQ(after.wz, 0x154B);
            // For example, code 0x85 toggled gives 0x45, set gives 0xC5, and is otherwise kept.
            const uint8_t expected = k.toggles ? code ^ 0xC0 : k.sets ? code | 0xC0 : code;
            EXPECT_EQ(peek(after, ram::hero_sprite_code), expected);
            if (k.b_zero) {
                // 0x0054 is A = 0 with the flags of AND A.
                EXPECT_EQ(after.af, 0x0054) << "A = 0 with the flags of AND A";
            }
        }
    }
    sprites().expect_recon_costs_met(0x151C);
}

// >>ghost codes

// Per ghost: frightened (the frightened look stays), held by its second
// state byte (the look by direction although frightened), not frightened.
enum class Ghost { frightened, held, plain };

TEST(SpriteLists, GhostCodes) {
    for (uint32_t seed = 0; seed < 2 * seeds; ++seed) {
        auto m = list_state(seed, 0x154B);
        const uint8_t d = peek(*m, ram::animation_phase);
        // The cost shared by all paths, before each ghost's share is added.
        Figures f{111, 13};
        std::array<Ghost, 4> kinds{};
        for (int g = 0; g < 4; ++g) {
            // Not masked to two bits. Seed 38 gives 38 % 3 = 2 (plain), 9 % 3 = 0 (frightened), 2
            // (plain), 0 (frightened), so the cost is 111 + 92 + 53 + 92 + 53 = 401.
            kinds[g] = static_cast<Ghost>((seed >> (2 * g)) % 3);
            const uint16_t held = static_cast<uint16_t>(ram::ghost_stop + g),
                           frightened = static_cast<uint16_t>(ram::ghost_frightened + g);
            switch (kinds[g]) {
                case Ghost::frightened:
                    poke(*m, held, 0);
                    // ORing in 1 keeps the frightened byte nonzero.
                    poke(*m, frightened, static_cast<uint8_t>(seed | 1));
                    f.t_states += 53, f.m1 += 6;
                    break;
                case Ghost::held:
                    // ORing in 0x10 keeps the held byte nonzero. For odd seeds the ghost is also
                    // frightened, to show that the held byte decides.
                    poke(*m, held, static_cast<uint8_t>(seed >> 3 | 0x10));
                    if (seed & 1) poke(*m, frightened, 1);  // frightened too
                    f.t_states += 73, f.m1 += 9;
                    break;
                case Ghost::plain:
                    poke(*m, held, 0);
                    poke(*m, frightened, 0);
                    f.t_states += 92, f.m1 += 12;
                    break;
            }
        }
        // The routine runs on into 0x15B4, where a generic step goes on:
        // the three ways are compared after the stub there has returned.
        test::set_stack(*m, static_cast<uint16_t>(0x4F80 + 2 * (seed % 32)));
        const test::Outcome o = sprites().check_through(*m, test::Harness::landing());
        // The step at 0x15B4 up to the landing code adds 10 T-states and one M1 to the routine's
        // own figures.
        EXPECT_EQ(o.t_states, f.t_states + 10);
        EXPECT_EQ(o.m1, f.m1 + 1);
        if (seed % 10 == 0) sprites().check_frame_end(*m);
        const Machine after = test::run_entry(sprites(), *m);
        EXPECT_EQ(after.pc, 0x15B4);
        // Alone, the entry must advance the frame clock by exactly the routine's own T-states.
        EXPECT_EQ(after.frame_cycles - m->frame_cycles, f.t_states);
        // R counts M1 cycles in its low seven bits only, so both sides are compared mod 128.
        EXPECT_EQ((after.r - m->r) & 0x7F, f.m1 & 0x7F);
        if (m->ix != list) continue;
        for (int g = 0; g < 4; ++g) {
            // Direction 3 in phase 1 gives 2 x 3 + 1 + 0x20 = 0x27.
            const uint8_t look =
                static_cast<uint8_t>(2 * peek(*m, static_cast<uint16_t>(ram::ghost_wanted_direction + g)) + d + 0x20);
            const uint8_t code = kinds[g] == Ghost::frightened ? static_cast<uint8_t>(0x1C + d) : look;
            // Ghost g's code sits at list + 2 + 2g.
            EXPECT_EQ(peek(after, static_cast<uint16_t>(list + 2 + 2 * g)), code) << "ghost " << g;
        }
    }
    // 111 + 4 x 53 = 323 T-states for all four frightened, and 111 + 4 x 92 = 479 for none.
    EXPECT_EQ(cost(0x154B, "all four frightened").t_states, 111u + 4 * 53);
    EXPECT_EQ(cost(0x154B, "none frightened").t_states, 111u + 4 * 92);
}

// >>four-part figure and scene codes

TEST(SpriteLists, FourPartFigure) {
    for (uint32_t seed = 0; seed < seeds; ++seed) {
        auto m = list_state(seed, 0x15E6);
        // A third of the seeds pick a step of 0-4 (seed % 5). The rest keep the seeded byte with
        // bit 2 of the seed ORed in, which reaches 5 and up more often.
        const uint8_t step = static_cast<uint8_t>(seed % 3 == 0 ? seed % 5 : peek(*m, ram::scene_steps) | (seed & 4));
        poke(*m, ram::scene_steps, step);
        const uint8_t n = peek(*m, ram::hero_position + 1) & 0x0F;
        // Below 5 the routine returns at once: 31 T-states, 3 M1 cycles, and no list byte changed.
        if (step < 5) {
            const test::Outcome o = test::expect_figures(sprites(), *m, {31, 3}, seed);
            if (seed % 2 == 0) {
                EXPECT_EQ(o.pc, test::Harness::landing());
            }
            const Machine after = test::run_entry(sprites(), *m);
            for (uint16_t a = list; a < list + 0x20; ++a) EXPECT_EQ(peek(after, a), peek(*m, a));
            continue;
        }
        const char* path = n >= 12 ? "n 12 and up" : n >= 8 ? "n 8-11" : n >= 4 ? "n 4-7" : "n 0-3";
        test::expect_figures(sprites(), *m, cost(0x15E6, path), seed);
        if (m->ix != list) continue;
        const Machine after = test::run_entry(sprites(), *m);
        // Note that 0-3 and 8-11 both give 0x14.
        const uint8_t d = n >= 12 ? 0x18 : n >= 8 ? 0x14 : n >= 4 ? 0x10 : 0x14;
        // Offsets 4, 6, 8 and 12 take d to d + 3, offset 10 takes 0x3F, and the odd offsets take
        // 0x16.
        const uint8_t expected[][2] = {{4, d},        {6, uint8_t(d + 1)}, {8, uint8_t(d + 2)}, {12, uint8_t(d + 3)},
                                       {10, 0x3F},    {5, 0x16},           {7, 0x16},           {9, 0x16},
                                       {13, 0x16}};
        for (const auto& [offset, v] : expected) EXPECT_EQ(peek(after, list + offset), v) << "IX+" << int(offset);
    }
    sprites().expect_recon_costs_met(0x15E6);
}

TEST(SpriteLists, SceneCodesFrom4E07) {
    for (uint32_t seed = 0; seed < 2 * seeds; ++seed) {
        auto m = list_state(seed, 0x162D);
        // The steps straddle the path boundaries 9/10 and 11/12, with 0 and 0xFF at the ends.
        static constexpr uint8_t steps[] = {0, 1, 9, 10, 11, 12, 13, 0xFF};
        const uint8_t step = steps[seed % 8];
        // A third of the seeds put 0x3D at hero_tile + 1. The others are moved off 0x3D (to 0x3C)
        // so that they cannot clear by chance.
        const bool cleared = seed % 3 == 0;
        poke(*m, ram::scene_steps + 1, step);
        if (cleared)
            poke(*m, ram::hero_tile + 1, 0x3D);
        else if (peek(*m, ram::hero_tile + 1) == 0x3D)
            poke(*m, ram::hero_tile + 1, 0x3C);
        Figures f = cost(0x162D, "0x4E07 = 0");
        if (step > 0) {
            f = cost(0x162D, step < 10 ? "D below 10" : step < 12 ? "D 10 or 11" : "D 12 and up");
            if (cleared) f.t_states += 14, f.m1 += 2;  // LD (IX+11),0 in place of a taken JR NZ
        }
        test::expect_figures(sprites(), *m, f, seed);
        if (m->ix != list) continue;
        const Machine after = test::run_entry(sprites(), *m);
        // Offset 11 is cleared only on a nonzero step with 0x3D present; step 0 leaves it
        // untouched.
        EXPECT_EQ(peek(after, list + 11), step && cleared ? 0 : peek(*m, list + 11));
        // 0x33 for steps of 12 and up, 0x32 for 10 and 11, unchanged below 10.
        EXPECT_EQ(peek(after, list + 2), step >= 12 ? 0x33 : step >= 10 ? 0x32 : peek(*m, list + 2));
        EXPECT_EQ(peek(after, list + 3), step >= 10 ? 0x1D : peek(*m, list + 3));
    }
    sprites().expect_recon_costs_met(0x162D);
}

TEST(SpriteLists, SceneCodesFrom4E08) {
    for (uint32_t seed = 0; seed < 2 * seeds; ++seed) {
        auto m = list_state(seed, 0x1652);
        static constexpr uint8_t steps[] = {0, 1, 2, 3, 4, 0x80, 0xFF};
        const uint8_t step = steps[seed % 7];
        const bool cleared = seed % 3 == 0;
        poke(*m, ram::scene_steps + 2, step);
        if (cleared)
            poke(*m, ram::hero_tile + 1, 0x3D);
        else if (peek(*m, ram::hero_tile + 1) == 0x3D)
            poke(*m, ram::hero_tile + 1, 0x3E);
        Figures f = cost(0x1652, "0x4E08 = 0");
        if (step > 0) f = cost(0x1652, step < 3 ? (cleared ? "D below 3, 0x3D" : "D below 3")
                                                : (cleared ? "D 3 and up, 0x3D" : "D 3 and up"));
        test::expect_figures(sprites(), *m, f, seed);
        // Step 0 is checked only for its cost.
        if (m->ix != list || step == 0) continue;
        const Machine after = test::run_entry(sprites(), *m);
        EXPECT_EQ(peek(after, list + 11), cleared ? 0 : peek(*m, list + 11));
        if (step < 3) {
            // Below 3 the code is the animation phase plus 8.
            EXPECT_EQ(peek(after, list + 2), static_cast<uint8_t>(peek(*m, ram::animation_phase) + 8));
            continue;
        }
        // Bit 3 of ghost_position + 1 picks 10 or 11. With 0x08, offset 12 gets 11, offset 2 gets
        // 13 and offset 13 gets 0x1E.
        const uint8_t a = static_cast<uint8_t>(10 + ((peek(*m, ram::ghost_position + 1) >> 3) & 1));
        EXPECT_EQ(peek(after, list + 12), a);
        EXPECT_EQ(peek(after, list + 2), a + 2);
        EXPECT_EQ(peek(after, list + 13), 0x1E);
    }
    sprites().expect_recon_costs_met(0x1652);
}

// >>hero phase codes

TEST(SpriteLists, HeroCodeByPositionPhase) {
    const struct {
        uint16_t entry, position;
        uint8_t codes[4];  // p = 6-7, 4-5, 2-3, 0-1
    } entries[] = {
        {0x168C, ram::hero_position + 1, {0x30, 0x2E, 0x2C, 0x2E}},
        {0x16B1, ram::hero_position, {0x2F, 0x2D, 0x2F, 0x30}},
        {0x16D6, ram::hero_position + 1, {0xAE, 0xAC, 0xAE, 0xB0}},
        {0x16F7, ram::hero_position, {0x30, 0x6F, 0x6D, 0x6F}},
    };
    static constexpr const char* paths[] = {"p 6-7", "p 4-5", "p 2-3", "p 0-1"};
    for (const auto& e : entries) {
        SCOPED_TRACE(testing::Message() << "entry " << std::hex << e.entry);
        for (uint32_t seed = 0; seed < seeds; ++seed) {
            auto m = list_state(seed, e.entry);
            // p runs 0-7 in the low three bits of the position byte; the upper five bits stay
            // seeded.
            const uint8_t p = seed % 8;
            poke(*m, e.position, static_cast<uint8_t>((peek(*m, e.position) & 0xF8) | p));
            // k maps p to its path and code: p = 5 gives k = 3 - 2 = 1, so "p 4-5" and codes[1].
            const int k = 3 - p / 2;
            test::expect_figures(sprites(), *m, cost(e.entry, paths[k]), seed);
            if (m->ix != list) continue;
            const Machine after = test::run_entry(sprites(), *m);
            // Each entry writes its hero code at list + 10.
            EXPECT_EQ(peek(after, list + 10), e.codes[k]) << "p = " << int(p);
        }
        // Checked once per entry, after its 200 seeds.
        sprites().expect_recon_costs_met(e.entry);
    }
}

}  // namespace
}  // namespace vorblix
