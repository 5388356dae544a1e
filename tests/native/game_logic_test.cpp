// The game-logic routines through the harness, against recon/game_logic.asm:
// every path's figures, the bytes each leaves, and the edge cases (the bonus
// item at exactly 70 dots and not at 71, no free timed-task slot, the key
// from level 12 and the level term from level 20, a stack inside the task
// table, the pending ghost-state code 5, the hero's sprite dispatch that
// leaves two return addresses below SP).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "machine/alu.h"
#include "machine/ram_map.h"
#include "native/contract.h"
#include "native/entries.h"
#include "native/harness.h"
#include "native/recon_cost.h"

namespace vorblix {
namespace {

using namespace test::group_test;

// The harness is built once, on the first call, over the game-logic entries, and every test here
// shares that one instance.
const Harness& logic() {
    static const Harness h("game_logic", {native::game_logic_entries()});
    return h;
}

// This is the number of seeded states per loop; the tests run a quarter, a half, twice or three
// times this many.
constexpr uint32_t seeds = 200;

// A state whose stack lies above every byte these routines touch, so that
// their RET lands in the harness's landing code.
std::unique_ptr<Machine> clean_state(uint32_t seed, uint16_t pc) {
    // The harness's seeded state is kept and only SP is moved. For seed 33, seed % 32 is 1, so SP
    // is 0x4F82; SP is always even and lies within 0x4F80..0x4FBE.
    auto m = logic().state(seed, pc);
    test::set_stack(*m, static_cast<uint16_t>(0x4F80 + 2 * (seed % 32)));
    return m;
}

// A is the high byte of AF and F the low byte, so af = 0x1254 gives A 0x12 and F 0x54.
uint8_t a_of(const Machine& m) { return static_cast<uint8_t>(m.af >> 8); }
uint8_t f_of(const Machine& m) { return static_cast<uint8_t>(m.af); }

// >>bonus item

// The bytes that decide whether the item is released: nobody dying, no item
// shown, the dot count, not yet released at it.
void ready_for_release(Machine& m, uint8_t dots) {
    poke(m, ram::hero_dying, 0);
    poke(m, ram::bonus_code, 0);
    poke(m, ram::dots_eaten, dots);
    // Only the flag of the given count is cleared, and any count other than 70 clears the 170
    // flag, so callers pass only 70 or 170.
    poke(m, dots == 70 ? ram::item_at_70 : ram::item_at_170, 0);
}

// Slots 0 to j-1 of the timed-task table taken, slot j free (j = 16: none).
void take_slots(Machine& m, int j) {
    // Each slot is three bytes. A taken slot has bit 0x20 set in its first byte with its other
    // bits kept, and the free slot's first byte is zeroed. Slots after j keep their seeded bytes,
    // and with j = 16 no slot is zeroed.
    for (int s = 0; s < 16; ++s) {
        const uint16_t slot = static_cast<uint16_t>(ram::timed_tasks + 3 * s);
        if (s < j) poke(m, slot, static_cast<uint8_t>(peek(m, slot) | 0x20));
        if (s == j) poke(m, slot, 0);
    }
}

void expect_no_release() {
    // Each case gives the hero_dying byte, the shown item code, the dot count, the released flag
    // for that count, and the expected T-states and M1 count of a run that releases nothing.
    const struct {
        const char* path;
        uint8_t dying, shown, dots, released;
        uint32_t t_states, m1;
    } cases[] = {
        {"hero dying", 1, 0, 70, 0, 28, 3},
        {"hero dying", 0x80, 5, 170, 0, 28, 3},
        {"item shown", 0, 7, 70, 0, 50, 6},
        {"70 dots, released before", 0, 0, 70, 1, 104, 12},
        {"170 dots, released before", 0, 0, 170, 0x80, 111, 14},
        {"other dot count", 0, 0, 71, 0, 89, 11},
        {"other dot count", 0, 0, 0, 0, 89, 11},
        {"other dot count", 0, 0, 169, 0, 89, 11},
        {"other dot count", 0, 0, 0xAB, 0, 89, 11},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.path);
        for (uint32_t seed = 0; seed < seeds / 4; ++seed) {
            // Odd seeds keep the harness's seeded stack and even seeds use the clean stack; both
            // face the same checks.
            auto m = seed % 2 ? logic().state(seed, 0x0EAD) : clean_state(seed, 0x0EAD);
            poke(*m, ram::hero_dying, k.dying);
            poke(*m, ram::bonus_code, k.shown);
            poke(*m, ram::dots_eaten, k.dots);
            // Only the flag belonging to the case's count is written; the other flag keeps its
            // seeded byte.
            poke(*m, ram::item_at_70, k.dots == 70 ? k.released : peek(*m, ram::item_at_70));
            poke(*m, ram::item_at_170, k.dots == 170 ? k.released : peek(*m, ram::item_at_170));
            test::expect_figures(logic(), *m, {k.t_states, k.m1}, seed);
            const Machine after = test::run_entry(logic(), *m);
            // A is expected to hold the first nonzero byte met, in the order dying, shown item,
            // released flag, else the dot count. For example, "item shown" expects A = 7 and
            // "other dot count" with 169 expects A = 169.
            const uint8_t a = k.dying ? k.dying : k.shown ? k.shown : k.released ? k.released : k.dots;
            EXPECT_EQ(a_of(after), a);
            // Stopping on a nonzero byte or at a matching count leaves the flags of AND A with
            // itself. Any other count leaves the flags of comparing A with 0xAA.
            EXPECT_EQ(f_of(after), k.dots == 70 || k.dots == 170 || k.dying || k.shown
                                       ? native::flags_and_self(a)
                                       : native::flags_cp(a, 0xAA));
            // No path may change the first 0x380 bytes of RAM.
            EXPECT_EQ(0, std::memcmp(after.board.ram, m->board.ram, 0x380)) << "RAM below the stack unchanged";
        }
    }
}

// The item of a level as the table gives it: sprite code, colour, points.
struct Item {
    uint8_t code, colour, points;
};
Item item_of(uint8_t level) {
    static constexpr Item items[] = {{0x00, 0x14, 6},  {0x01, 0x0F, 7},  {0x02, 0x15, 8},  {0x02, 0x15, 8},
                                     {0x04, 0x14, 9},  {0x04, 0x14, 9},  {0x05, 0x17, 10}, {0x05, 0x17, 10},
                                     {0x06, 0x09, 11}, {0x06, 0x09, 11}, {0x03, 0x16, 12}, {0x03, 0x16, 12}};
    // Levels 0 to 11 index the table directly, and most items span two levels. Every level from 12
    // up gives the same item, so level 0xFF gives code 0x07, colour 0x16 and 13 points.
    return level < 12 ? items[level] : Item{0x07, 0x16, 13};
}

void expect_releases() {
    struct Case {
        uint8_t dots, level;
        int slot;
    };
    // The fixed cases hit the first and last slot, the level-12 and level-20 boundaries, and level
    // 0xFF. The loop then adds one case per seed, with alternating counts, levels 0..25 and slots
    // 0..15.
    std::vector<Case> cases = {{70, 0, 0},  {70, 0, 1},   {70, 3, 5},   {70, 20, 0},  {170, 1, 0},
                               {170, 19, 2}, {170, 20, 0}, {170, 12, 15}, {70, 0xFF, 15}, {70, 11, 7}};
    for (uint32_t seed = 0; seed < seeds; ++seed)
        cases.push_back({seed % 2 ? uint8_t{70} : uint8_t{170}, static_cast<uint8_t>(seed * 7 % 26),
                         static_cast<int>(seed * 5 % 16)});
    uint32_t seed = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.dots) << " dots, level " << int(k.level) << ", slot " << k.slot);
        auto m = clean_state(seed, 0x0EAD);
        ready_for_release(*m, k.dots);
        poke(*m, ram::level, k.level);
        take_slots(*m, k.slot);
        // The cost is a base by dot count, a level step that grows at level 20, a fixed 326
        // T-states and 44 M1, and 43 T-states and 7 M1 per taken slot passed. For 70 dots, level 3
        // and slot 5, that is 119+68+326+215 = 728 T-states and 14+6+44+35 = 99 M1.
        const uint32_t base_t = k.dots == 70 ? 119 : 138, base_m1 = k.dots == 70 ? 14 : 17;
        const uint32_t level_t = k.level < 20 ? 68 : 70, level_m1 = k.level < 20 ? 6 : 7;
        const uint32_t j = static_cast<uint32_t>(k.slot);
        test::expect_figures(logic(), *m, {base_t + level_t + 326 + 43 * j, base_m1 + level_m1 + 44 + 7 * j},
                             seed++);

        const Machine after = test::run_entry(logic(), *m);
        const Item item = item_of(k.level);
        // The shown word becomes 0x8094, and the sprite code, colour and points come from item_of.
        // The flag of this dot count becomes 1, so the same count releases nothing later.
        EXPECT_EQ(peek_word(after, ram::bonus_shown), 0x8094);
        EXPECT_EQ(peek(after, ram::bonus_sprite_code), item.code);
        EXPECT_EQ(peek(after, ram::bonus_sprite_code + 1), item.colour);
        EXPECT_EQ(peek(after, ram::bonus_code), item.points);
        EXPECT_EQ(peek(after, k.dots == 70 ? ram::item_at_70 : ram::item_at_170), 1);
        const uint16_t slot = static_cast<uint16_t>(ram::timed_tasks + 3 * j);
        // The free slot receives the three bytes 0x8A, 0x04, 0x00.
        EXPECT_EQ(peek(after, slot), 0x8A);
        EXPECT_EQ(peek(after, slot + 1), 0x04);
        EXPECT_EQ(peek(after, slot + 2), 0x00);
        // After RET the inner call's return address is still in memory two bytes below the
        // starting SP, because popping does not erase it.
        EXPECT_EQ(peek_word(after, static_cast<uint16_t>(m->sp - 2)), 0x0EF9) << "the inner call's return address";
        EXPECT_EQ(a_of(after), 0);
        EXPECT_EQ(after.bc, m->bc & 0x00FF);
        // DE ends one slot past the chosen one, so slot 5 gives timed_tasks + 18.
        EXPECT_EQ(after.de, ram::timed_tasks + 3 + 3 * j);
        EXPECT_EQ(after.hl, 0x0EFC);
        // For j > 0, F takes bits 0xA8 of 0x93+3j, plus H when the low nibble of 0x92+3j is 0x0F.
        // So j = 5 gives 0xA0 and j = 15 gives 0x80|0x10 = 0x90; j = 0 gives 0x80.
        const uint8_t f = static_cast<uint8_t>(((0x93 + 3 * j) & 0xA8) | (((0x92 + 3 * j) & 0x0F) == 0x0F ? 0x10 : 0));
        EXPECT_EQ(f_of(after), j == 0 ? 0x80 : f);
        EXPECT_EQ(after.ix, m->ix);
        EXPECT_EQ(after.iy, m->iy);
        // Reaching the landing code means the whole routine ran to its RET.
        EXPECT_EQ(after.pc, Harness::landing());
    }
}

TEST(GameLogic, BonusItemReleaseAt70And170Dots) {
    expect_no_release();
    expect_releases();
    // The runs above must have met the costs the harness records for entry 0x0EAD.
    logic().expect_recon_costs_met(0x0EAD);
}

// With every slot taken, or a stack where the queueing routine's pop might
// not read the return address back, the entry leaves the routine to one
// ordinary generic step.
TEST(GameLogic, BonusItemLeftToTheGenericStep) {
    for (uint32_t seed = 0; seed < seeds / 4; ++seed) {
        auto m = clean_state(seed, 0x0EAD);
        ready_for_release(*m, seed % 2 ? 70 : 170);
        // Every third seed takes five slots and puts SP at work_first or one byte above it. The
        // other seeds fill all sixteen slots.
        if (seed % 3 == 0) {
            take_slots(*m, 5);
            m->sp = static_cast<uint16_t>(ram::work_first + seed % 2);  // the return address below work RAM
        } else {
            take_slots(*m, 16);
        }
        // The entry's outcome must equal one generic step run from a copy of the same state: the
        // same PC, and T-states measured as the frame_cycles difference.
        const test::Outcome o = logic().check(*m);
        Machine generic = *m;
        generic.routines = logic().generic_table();
        native::exec_step(generic, generic.pc);
        EXPECT_EQ(o.pc, generic.pc);
        EXPECT_EQ(o.t_states, generic.frame_cycles - m->frame_cycles);
        // A run left to the generic step never reaches the landing code.
        EXPECT_NE(o.pc, Harness::landing());
    }
}

// The call pushes its return address into the task table before the free
// slot is looked for: slot 1's first byte becomes 0xF9 and the task goes to
// slot 2.
TEST(GameLogic, BonusItemWithTheStackInTheTaskTable) {
    for (uint32_t seed = 0; seed < seeds / 4; ++seed) {
        // The seeded state is used here because SP is set explicitly below.
        auto m = logic().state(seed, 0x0EAD);
        ready_for_release(*m, 70);
        take_slots(*m, 1);
        // take_slots zeroed slot 1, but the push overwrites its first bytes, so slot 2 must also
        // be free for the task to land there.
        poke(*m, ram::timed_tasks + 6, 0);  // slot 2 free
        poke(*m, ram::level, 3);
        // With SP at timed_tasks+5, the two-byte push writes timed_tasks+3 and +4, which are slot
        // 1's first two bytes.
        m->sp = ram::timed_tasks + 5;
        // These are the release formula's figures for slot 2 at level 3: 119+68+326+86 = 599
        // T-states and 14+6+44+14 = 78 M1.
        test::expect_figures(logic(), *m, {119 + 68 + 326 + 43 * 2, 14 + 6 + 44 + 14}, 1);
        const Machine after = test::run_entry(logic(), *m);
        EXPECT_EQ(peek(after, ram::timed_tasks + 3), 0xF9);
        EXPECT_EQ(peek(after, ram::timed_tasks + 6), 0x8A);
    }
}

TEST(GameLogic, ItemRemoval) {
    for (uint32_t seed = 0; seed < seeds; ++seed) {
        const bool whole = seed % 2 == 0;
        // Even seeds enter at 0x1000 and odd seeds at 0x1004. Both clear the shown word and HL;
        // only the entry at 0x1000 also clears bonus_code and sets AF to 0x0044.
        auto m = clean_state(seed, whole ? 0x1000 : 0x1004);
        test::expect_figures(logic(), *m, whole ? test::Figures{53, 5} : test::Figures{36, 3}, seed);
        const Machine after = test::run_entry(logic(), *m);
        EXPECT_EQ(peek_word(after, ram::bonus_shown), 0);
        EXPECT_EQ(peek(after, ram::bonus_code), whole ? 0 : peek(*m, ram::bonus_code));
        EXPECT_EQ(after.hl, 0);
        EXPECT_EQ(after.af, whole ? 0x0044 : m->af);
    }
}

// >>pending ghost state

TEST(GameLogic, PendingGhostState) {
    for (uint32_t seed = 0; seed < 2 * seeds; ++seed) {
        auto m = seed % 2 ? logic().state(seed, 0x1066) : clean_state(seed, 0x1066);
        static constexpr uint8_t codes[] = {0, 1, 2, 3, 4, 5, 0x13, 0x83, 0x84, 0xFF};
        // Seeds below 20 cycle twice through the listed codes; later seeds use the seeded byte as
        // it is.
        const uint8_t c =
            seed < 2 * std::size(codes) ? codes[seed % std::size(codes)] : peek(*m, ram::pending_ghost_state);
        poke(*m, ram::pending_ghost_state, c);
        // Codes 0 to 3 each have their own figures, and every code from 4 up shares the last pair.
        static constexpr test::Figures figures[] = {{28, 3}, {73, 9}, {89, 11}, {105, 13}, {110, 13}};
        test::expect_figures(logic(), *m, figures[c < 4 ? c : 4], seed);
        if (seed % 2) continue;  // a random stack may lie in the bytes written

        const Machine after = test::run_entry(logic(), *m);
        for (uint16_t a = ram::ghost_stop; a <= ram::ghost_stop + 3; ++a) {
            uint8_t expected = peek(*m, a);
            // Codes 1 to 3 set byte c-1 of the four from ghost_stop to 1. Codes from 4 up set the
            // fourth byte to c-3 and leave c-4 pending, so 0x13 writes 0x10 and leaves 0x0F.
            if (c >= 1 && c <= 3 && a == ram::ghost_stop + c - 1) expected = 1;
            if (c >= 4 && a == ram::ghost_stop + 3) expected = static_cast<uint8_t>(c - 3);
            EXPECT_EQ(peek(after, a), expected) << std::hex << a;
        }
        EXPECT_EQ(peek(after, ram::pending_ghost_state), c >= 4 ? c - 4 : 0);
        const uint8_t r = static_cast<uint8_t>(c - 4), old = static_cast<uint8_t>(c - 3);
        // F is formed as for a decrement from old = c-3 to r = c-4: N set, bits 0xA8 from r, Z if
        // r is 0, H if old's low nibble is 0, V if old is 0x80. Code 4 thus gives AF = 0x0042.
        const uint8_t dec_flags = static_cast<uint8_t>(0x02 | (r & 0xA8) | (r == 0 ? 0x40 : 0) |
                                                       ((old & 0x0F) == 0 ? 0x10 : 0) | (old == 0x80 ? 0x04 : 0));
        // Code 0 leaves AF at 0x0054, and codes 1 to 3 leave A = 1 with F = 0.
        const uint16_t af = c == 0 ? 0x0054 : c <= 3 ? 0x0100 : static_cast<uint16_t>(r << 8 | dec_flags);
        EXPECT_EQ(after.af, af);
        EXPECT_EQ(after.bc, m->bc);
        EXPECT_EQ(after.de, m->de);
        EXPECT_EQ(after.hl, m->hl);
        EXPECT_EQ(after.ix, m->ix);
        EXPECT_EQ(after.iy, m->iy);
        // SP ends two above its start because RET popped the landing address.
        EXPECT_EQ(after.sp, m->sp + 2);
    }
    logic().expect_recon_costs_met(0x1066);
}

// Code 5 sets 0x4DAF to 2 and leaves 1 pending; the next call sets 0x4DAC.
TEST(GameLogic, PendingGhostStateFiveTakesTwoCalls) {
    auto m = clean_state(3, 0x1066);
    poke(*m, ram::pending_ghost_state, 5);
    // ghost_stop is zeroed first so that the second call's write of 1 can be seen.
    poke(*m, ram::ghost_stop, 0);
    const Machine first = test::run_entry(logic(), *m);
    EXPECT_EQ(peek(first, ram::ghost_stop + 3), 2);
    EXPECT_EQ(peek(first, ram::pending_ghost_state), 1);
    EXPECT_EQ(first.af >> 8, 1);
    Machine again = first;
    // The second call restarts at 0x1066 on the original stack, so its RET lands again.
    test::set_stack(again, m->sp);
    again.pc = 0x1066;
    logic().check(again);
    const Machine second = test::run_entry(logic(), again);
    EXPECT_EQ(peek(second, ram::ghost_stop), 1);
    EXPECT_EQ(peek(second, ram::pending_ghost_state), 0);
}

// >>sprite dispatch, calls and flip bits

TEST(GameLogic, HeroSpriteDispatch) {
    for (uint32_t seed = 0; seed < 3 * seeds; ++seed) {
        auto m = clean_state(seed, 0x14FE);
        // Path 0 has hero_dying nonzero, path 1 has it zero with the swap index nonzero, and path
        // 2 has both zero. The values 0x40 and 0x01 force the branch when the seed left the byte
        // zero.
        const int path = seed % 3;
        if (path > 0) poke(*m, ram::hero_dying, 0);
        if (path > 1) poke(*m, ram::sprite_swap_index, 0);
        if (path == 0 && peek(*m, ram::hero_dying) == 0) poke(*m, ram::hero_dying, 0x40);
        if (path == 1 && peek(*m, ram::sprite_swap_index) == 0) poke(*m, ram::sprite_swap_index, 0x01);
        if (path == 2 && seed % 30 == 2) m->sp = ram::ghost_tile + 1;  // the push lands on the direction byte
        static constexpr test::Figures figures[] = {{27, 3}, {54, 6}, {99, 10}};
        // The third path ends at the table jump, which this file does not
        // rebuild: no frame run past it.
        const test::Outcome o = path < 2 ? test::expect_figures(logic(), *m, figures[path], seed)
                                         : test::expect_figures(logic(), *m, figures[path], 1);
        const Machine after = test::run_entry(logic(), *m);
        EXPECT_EQ(after.bc, m->bc);
        EXPECT_EQ(after.de, m->de);
        EXPECT_EQ(after.ix, m->ix);
        EXPECT_EQ(after.iy, m->iy);
        if (path < 2) {
            const uint8_t a = peek(*m, path == 0 ? ram::hero_dying : ram::sprite_swap_index);
            EXPECT_EQ(after.pc, path == 0 ? 0x154B : 0x15B4);
            EXPECT_EQ(after.wz, after.pc);
            // A holds the byte tested, and F the flags of AND A with itself on it.
            EXPECT_EQ(after.af, a << 8 | native::flags_and_self(a));
            EXPECT_EQ(after.hl, m->hl);
            EXPECT_EQ(after.sp, m->sp);
            continue;
        }
        // Path 2 pushes twice and jumps to 0x0020, leaving 0x1514 and 0x151C below SP with HL =
        // 0x151C.
        EXPECT_EQ(o.pc, 0x0020);
        EXPECT_EQ(after.wz, 0x0020);
        EXPECT_EQ(after.sp, m->sp - 4);
        EXPECT_EQ(peek_word(after, static_cast<uint16_t>(m->sp - 2)), 0x151C);
        EXPECT_EQ(peek_word(after, static_cast<uint16_t>(m->sp - 4)), 0x1514);
        EXPECT_EQ(after.hl, 0x151C);
        // A holds the hero_direction byte. When SP was placed on it, the byte is read after the
        // run, because the push has overwritten it.
        EXPECT_EQ(after.af, peek(m->sp == ram::ghost_tile + 1 ? after : *m, ram::hero_direction) << 8 | 0x54);
    }
    logic().expect_recon_costs_met(0x14FE);
}

TEST(GameLogic, SceneCalls) {
    const struct {
        uint16_t entry, target;
    } calls[] = {{0x15B4, 0x15E6}, {0x15B7, 0x162D}, {0x15BA, 0x1652}};
    for (const auto& k : calls) {
        for (uint32_t seed = 0; seed < seeds / 2; ++seed) {
            auto m = clean_state(seed, k.entry);
            test::expect_figures(logic(), *m, {17, 1}, seed);
            const Machine after = test::run_entry(logic(), *m);
            EXPECT_EQ(after.pc, k.target);
            EXPECT_EQ(after.wz, k.target);
            EXPECT_EQ(after.sp, m->sp - 2);
            EXPECT_EQ(peek_word(after, after.sp), k.entry + 3);
            EXPECT_EQ(after.af, m->af);
        }
    }
}

TEST(GameLogic, FlipBitsOfTheGhostsAndTheItem) {
    static constexpr uint16_t codes[] = {ram::sprite_codes, ram::sprite_codes + 2, ram::sprite_codes + 4,
                                         ram::sprite_codes + 6, ram::bonus_sprite_code};
    for (uint32_t seed = 0; seed < seeds; ++seed) {
        auto m = clean_state(seed, 0x15BD);
        // A third of the seeds clear B so that nothing is flipped. The rest make sure B is nonzero
        // by setting bit 7 when it is zero.
        const bool flipped = seed % 3 != 0;
        if (!flipped) m->bc &= 0x00FF;
        else if ((m->bc >> 8) == 0) m->bc |= 0x8000;
        test::expect_figures(logic(), *m, flipped ? test::Figures{180, 20} : test::Figures{19, 3}, seed);
        const Machine after = test::run_entry(logic(), *m);
        // Every byte from work_first up to 0x4C0F is checked: when flipped, only the four ghost
        // sprite codes and the item's code gain bits 0xC0.
        for (uint16_t a = ram::work_first; a < 0x4C10; ++a) {
            const bool code = std::find(std::begin(codes), std::end(codes), a) != std::end(codes);
            EXPECT_EQ(peek(after, a), flipped && code ? peek(*m, a) | 0xC0 : peek(*m, a)) << std::hex << a;
        }
        if (!flipped) {
            EXPECT_EQ(after.af, 0x0054);
            continue;
        }
        const uint8_t last = peek(after, ram::bonus_sprite_code);
        EXPECT_EQ(a_of(after), last);
        EXPECT_EQ(f_of(after), native::flags_logic(last, 0));
        EXPECT_EQ(f_of(after) & 0xC0, 0x80) << "S set, Z clear";
        // C ends as 0xC0 and B is unchanged.
        EXPECT_EQ(after.bc, (m->bc & 0xFF00) | 0xC0);
    }
}

// >>frightened time

TEST(GameLogic, FrightenedTime) {
    for (uint32_t seed = 0; seed < seeds; ++seed) {
        auto m = clean_state(seed, 0x1A70);
        // The figures stay fixed whatever the seeded state.
        test::expect_figures(logic(), *m, {415, 40}, seed);
        const Machine after = test::run_entry(logic(), *m);
        // The timer word is loaded from frightened_time.
        EXPECT_EQ(peek_word(after, ram::frightened_timer), peek_word(*m, ram::frightened_time));
        EXPECT_EQ(peek(after, ram::energized), 1);
        for (uint16_t a = ram::ghost_frightened; a < ram::ghost_frightened + 4; ++a)
            EXPECT_EQ(peek(after, a), 1) << std::hex << a;
        for (uint16_t a = ram::ghost_reversal; a <= ram::reversal_extra; ++a)
            EXPECT_EQ(peek(after, a), 1) << std::hex << a;
        EXPECT_EQ(peek(after, ram::energizer_clears), 0);
        EXPECT_EQ(peek(after, ram::energizer_clears_2), 0);
        for (uint16_t g = 0; g < 4; ++g) {
            EXPECT_EQ(peek(after, static_cast<uint16_t>(ram::sprite_codes + 2 * g)), 0x1C);
            EXPECT_EQ(peek(after, static_cast<uint16_t>(ram::sprite_codes + 1 + 2 * g)), 0x11);
        }
        // effect_bits loses bit 7 and gains bit 5, and its other bits are kept.
        EXPECT_EQ(peek(after, ram::effect_bits), (peek(*m, ram::effect_bits) & 0x7F) | 0x20);
        EXPECT_EQ(after.af, 0x0044);
        // HL ends at effect_bits and IX at work_first.
        EXPECT_EQ(after.hl, ram::effect_bits);
        EXPECT_EQ(after.ix, ram::work_first);
        EXPECT_EQ(after.bc, m->bc);
        EXPECT_EQ(after.de, m->de);
        EXPECT_EQ(after.iy, m->iy);
    }
}

}  // namespace
}  // namespace vorblix
