// The movement rule steps on a work-RAM copy and a maze view: tile rules,
// speed patterns, the hero's joystick, tunnel and demonstration moves with
// their centring, the ghosts' step, and the direction chooser.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "logic/level.h"
#include "logic/movement.h"
#include "machine/ram_map.h"

namespace vorblix {
namespace {

using logic::choose_direction;
using logic::DirectionReport;
using logic::read_pattern;
using logic::write_pattern;

// A work-RAM copy, the maze's two memories (every tile open, code 0) and
// helpers to set them up by game address and tile pair.
struct World {
    std::array<uint8_t, 1008> ram{};
    std::array<uint8_t, 1024> video{};
    std::array<uint8_t, 1024> colour{};

    World() {
        at(ram::hero_pause) = 255;                                 // no pause
        word(ram::task_queue_pointer, ram::task_queue);            // task queue pointer
        write_pattern(ram.data(), ram::hero_pattern, 0xFFFFFFFF);  // the hero moves every step
    }
    uint8_t& at(uint16_t address) { return ram[address - ram::work_first]; }
    void word(uint16_t address, uint16_t v) {
        at(address) = static_cast<uint8_t>(v);
        at(static_cast<uint16_t>(address + 1)) = static_cast<uint8_t>(v >> 8);
    }
    void pair(uint16_t address, uint8_t x, uint8_t y) {
        at(address) = x;
        at(static_cast<uint16_t>(address + 1)) = y;
    }
    // The code of tile (tx, ty) where the maze holds it: video RAM, or
    // colour RAM for the rows past its end.
    uint8_t& code(uint8_t tx, uint8_t ty) {
        const uint32_t v = logic::tile_index(tx, ty);
        return v + 64 < 1024 ? video[v + 64] : colour[v - 960];
    }
    uint8_t& tint(uint8_t tx, uint8_t ty) { return colour[logic::tile_index(tx, ty) + 64]; }
    MazeView view() { return {video.data(), colour.data()}; }
    MazeView video_only() { return {video.data(), nullptr}; }
    uint8_t* data() { return ram.data(); }
};

// The hero at pixel position (x, y) with its tile pair, moving in direction d.
void place_hero(World& w, uint8_t x, uint8_t y, uint8_t d) {
    w.pair(ram::hero_position, x, y);
    w.pair(ram::hero_tile, static_cast<uint8_t>((x >> 3) + 32), static_cast<uint8_t>((y >> 3) + 30));
    w.at(ram::hero_direction) = d;
    w.at(ram::hero_wanted_direction) = d;
    w.pair(ram::hero_vector, logic::direction_dx[d], logic::direction_dy[d]);
    w.pair(ram::hero_wanted_vector, logic::direction_dx[d], logic::direction_dy[d]);
}

// Joystick bytes, active low: bit 0 up, 1 left, 2 right, 3 down.
constexpr uint8_t none = 0xFF, up = 0xFE, left = 0xFD, right = 0xFB, down = 0xF7;

// >>tiles

// Where a tile's code lies: video RAM below index 960, colour RAM above it
// when the view has it, code 0 (open) when it has none.
TEST(TileRules, CodesAboveIndex960ComeFromColourRam) {
    const struct {
        uint8_t tx, ty;
        uint32_t index;
    } cases[] = {
        {32, 33, 32}, {63, 61, 959}, {32, 62, 960}, {40, 63, 1000}, {255, 63, 1215}, {31, 63, 1247},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(logic::tile_index(c.tx, c.ty), c.index);
        // The candidate above (tx, ty + 1) walled off in the memory that holds it.
        World w;
        w.code(c.tx, c.ty) = 0xC0;
        const uint16_t from = static_cast<uint16_t>((c.ty + 1) & 0xFF) << 8 | c.tx;
        DirectionReport with[4], without[4];
        choose_direction(w.data(), w.view(), from, 0, 0, with);
        choose_direction(w.data(), w.video_only(), from, 0, 0, without);
        EXPECT_EQ(with[0].wall, 1);
        EXPECT_EQ(without[0].wall, c.index < 960 ? 1 : 0);
        // A colour is defined only inside colour RAM.
        EXPECT_EQ(logic::tile_colour(w.view(), c.index), c.index < 960 ? 0 : -1);
    }
    EXPECT_EQ(logic::tile_colour(World().video_only(), 32), -1);
}

TEST(TileRules, WallsAndMazeRows) {
    const struct {
        uint8_t value;
        bool wall, maze_row;
    } cases[] = {
        {0x00, false, false}, {0x10, false, false}, {32, false, false}, {33, false, true}, {58, false, true},
        {59, false, false},   {0x40, false, false}, {0xBF, false, false}, {0xC0, true, false}, {0xD0, true, false},
        {0xFF, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(logic::is_wall(c.value), c.wall) << int(c.value);
        EXPECT_EQ(logic::in_maze_rows(c.value), c.maze_row) << int(c.value);
    }
}

// >>speed patterns

TEST(SpeedPatterns, MovesOnTheWrappedBits) {
    const struct {
        uint32_t pattern;
        const char* moves;  // 32 steps, 1 = a move
    } cases[] = {
        {0x55555555, "01010101010101010101010101010101"},
        {0x01010101, "00000001000000010000000100000001"},
        {0x80000000, "10000000000000000000000000000000"},
        {0x00000000, "00000000000000000000000000000000"},
    };
    for (const auto& c : cases) {
        World w;
        write_pattern(w.data(), ram::ghost_pattern, c.pattern);
        std::string got;
        for (int i = 0; i < 32; ++i) got += logic::step_pattern(w.data(), ram::ghost_pattern) ? '1' : '0';
        EXPECT_EQ(got, c.moves) << std::hex << c.pattern;
        EXPECT_EQ(read_pattern(w.data(), ram::ghost_pattern), c.pattern);  // 32 rotations: back where it was
    }
    // The RAM layout: the word at A is the high half, the word at A + 2 the low.
    World w;
    write_pattern(w.data(), ram::hero_pattern, 0x80000001);
    logic::step_pattern(w.data(), ram::hero_pattern);
    EXPECT_EQ(w.at(ram::hero_pattern), 0x00);
    EXPECT_EQ(w.at(ram::hero_pattern + 1), 0x00);
    EXPECT_EQ(w.at(ram::hero_pattern + 2), 0x03);
    EXPECT_EQ(w.at(ram::hero_pattern + 3), 0x00);
}

// A pause counter n makes the next n + 1 steps only count down; the pattern
// is not rotated meanwhile. The energized pattern is used while 0x4DA6 is set.
TEST(HeroStep, PauseAndSpeed) {
    for (uint8_t n : {0, 1, 6}) {
        SCOPED_TRACE(n);
        World w;
        place_hero(w, 100, 124, 0);
        write_pattern(w.data(), ram::hero_pattern, 0x12345678);
        w.at(ram::hero_pause) = n;
        for (int i = 0; i <= n; ++i) logic::hero_step(w.data(), w.view(), none, 0);
        EXPECT_EQ(w.at(ram::hero_pause), 255);
        EXPECT_EQ(read_pattern(w.data(), ram::hero_pattern), 0x12345678u);
        EXPECT_EQ(w.at(ram::hero_position + 1), 124);
    }
    World w;
    place_hero(w, 100, 124, 0);
    write_pattern(w.data(), ram::hero_pattern, 0x01010101);
    write_pattern(w.data(), ram::hero_energized_pattern, 0);
    for (int i = 0; i < 32; ++i) logic::hero_step(w.data(), w.view(), none, 0);
    EXPECT_EQ(w.at(ram::hero_position + 1), 120);  // four moves up
    w.at(ram::energized) = 1;
    w.at(ram::dots_eaten) = 77;
    for (int i = 0; i < 32; ++i) logic::hero_step(w.data(), w.view(), none, 0);
    EXPECT_EQ(w.at(ram::hero_position + 1), 120);  // the energized pattern is empty
    EXPECT_EQ(w.at(ram::hero_dots_seen), 0);       // not even step 3 ran
    EXPECT_EQ(read_pattern(w.data(), ram::hero_pattern), 0x01010101u);
}

// >>hero: the player's moves

TEST(HeroStep, JoystickWallsAndCentring) {
    struct Wall {
        uint8_t tx, ty;
    };
    const struct {
        const char* what;
        uint8_t x, y, d, stored_wanted;  // start; stored_wanted: 0x4D3C before the step
        uint8_t in0;
        Wall walls[2];
        int wall_count;
        uint8_t want_x, want_y, want_d, want_wanted, want_vector;  // want_vector: the direction of the vector
    } cases[] = {
        {"open ahead", 100, 124, 0, 0, none, {}, 0, 100, 123, 0, 0, 0},
        {"wall ahead at the centre", 100, 124, 0, 0, none, {{44, 44}}, 1, 100, 124, 0, 0, 0},
        {"wall ahead before the centre: the old wish", 100, 125, 0, 3, none, {{44, 44}}, 1, 100, 124, 3, 3, 0},
        {"left turns at once", 100, 124, 0, 0, left, {}, 0, 100, 125, 2, 2, 2},
        {"up, centred across", 100, 126, 0, 0, up, {}, 0, 99, 125, 3, 3, 3},
        {"up into a wall: on as before", 100, 124, 0, 0, up, {{43, 45}}, 1, 100, 123, 0, 3, 0},
        {"up into a wall, wall ahead", 100, 124, 0, 0, up, {{43, 45}, {44, 44}}, 2, 100, 124, 0, 3, 0},
        {"both walls before the centre", 100, 125, 0, 0, up, {{43, 45}, {44, 44}}, 2, 100, 124, 0, 3, 0},
        {"left before up", 100, 124, 0, 0, static_cast<uint8_t>(left & up), {}, 0, 100, 125, 2, 2, 2},
        {"right before down", 100, 124, 2, 2, static_cast<uint8_t>(right & down), {}, 0, 100, 123, 0, 0, 0},
        {"down", 100, 124, 0, 0, down, {}, 0, 101, 124, 1, 1, 1},
        {"x below the centre", 98, 124, 0, 0, none, {}, 0, 99, 123, 0, 0, 0},
        {"x above the centre", 103, 124, 2, 2, none, {}, 0, 102, 125, 2, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        place_hero(w, c.x, c.y, c.d);
        w.at(ram::hero_wanted_direction) = c.stored_wanted;
        w.at(ram::dots_eaten) = 9;
        for (int i = 0; i < c.wall_count; ++i) w.code(c.walls[i].tx, c.walls[i].ty) = 0xC0;
        logic::hero_step(w.data(), w.view(), static_cast<uint16_t>(0xFF00 | c.in0), 0);
        EXPECT_EQ(w.at(ram::hero_dots_seen), 9);
        EXPECT_EQ(w.at(ram::hero_position), c.want_x);
        EXPECT_EQ(w.at(ram::hero_position + 1), c.want_y);
        EXPECT_EQ(w.at(ram::hero_direction), c.want_d);
        EXPECT_EQ(w.at(ram::hero_wanted_direction), c.want_wanted);
        EXPECT_EQ(w.at(ram::hero_vector), logic::direction_dx[c.want_vector]);
        EXPECT_EQ(w.at(ram::hero_vector + 1), logic::direction_dy[c.want_vector]);
        EXPECT_EQ(w.at(ram::hero_tile), (c.want_x >> 3) + 32);
        EXPECT_EQ(w.at(ram::hero_tile + 1), (c.want_y >> 3) + 30);
    }
}

// Player 2 on a cocktail cabinet (0x4E09 and 0x4E72 both set) plays with IN1.
TEST(HeroStep, SecondJoystick) {
    const struct {
        uint8_t player, cocktail;
        uint16_t inputs;
        uint8_t want_d;
    } cases[] = {
        {1, 1, static_cast<uint16_t>(left << 8 | none), 2},
        {1, 1, static_cast<uint16_t>(none << 8 | left), 0},
        {1, 0, static_cast<uint16_t>(none << 8 | left), 2},
        {0, 1, static_cast<uint16_t>(left << 8 | none), 0},
    };
    for (const auto& c : cases) {
        World w;
        place_hero(w, 100, 124, 0);
        w.at(ram::current_player) = c.player;
        w.at(ram::cocktail) = c.cocktail;
        logic::hero_step(w.data(), w.view(), c.inputs, 0);
        EXPECT_EQ(w.at(ram::hero_direction), c.want_d) << int(c.player) << int(c.cocktail);
    }
}

// Outside the maze rows only left and right count; they turn at once and the
// wanted direction and vector stay. The skip flag then ends the step before
// the bonus item.
TEST(HeroStep, TunnelRows) {
    const struct {
        uint8_t tile_y, in0;
        bool tunnel;
        uint8_t want_d, want_x, want_y;
        bool item_eaten;
    } cases[] = {
        {32, left, true, 2, 0x94, 0x82, false},   {59, right, true, 0, 0x94, 0x80, false},
        {32, up, true, 3, 0x93, 0x82, false},     {32, none, true, 3, 0x93, 0x82, false},
        {33, right, false, 0, 0x94, 0x80, true},  {58, up, false, 3, 0x93, 0x82, false},
        {33, left, false, 2, 0x94, 0x82, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.tile_y) << " " << int(c.in0));
        World w;
        place_hero(w, 0x94, 0x81, 3);  // moving -x, y off the centre
        w.at(ram::hero_tile + 1) = c.tile_y;
        w.at(ram::hero_wanted_direction) = 1;
        w.pair(ram::hero_wanted_vector, 1, 0);
        w.at(ram::bonus_shown) = 1;  // the bonus item at (0x94, 0x80)
        w.at(ram::bonus_code) = 2;
        logic::hero_step(w.data(), w.view(), static_cast<uint16_t>(0xFF00 | c.in0), 0);
        EXPECT_EQ(w.at(ram::hero_direction), c.want_d);
        EXPECT_EQ(w.at(ram::hero_position), c.want_x);
        EXPECT_EQ(w.at(ram::hero_position + 1), c.want_y);
        EXPECT_EQ(w.at(ram::tunnel_skip), 0);
        EXPECT_EQ(w.at(ram::bonus_shown), c.item_eaten ? 0 : 1);
        EXPECT_EQ(w.at(ram::hero_wanted_direction), c.tunnel ? 1 : c.want_d);
        EXPECT_EQ(w.at(ram::hero_wanted_vector), c.tunnel ? 1 : logic::direction_dx[c.want_d]);
    }
}

// >>hero: demonstration moves and the bonus item

TEST(HeroStep, DemonstrationMoves) {
    const struct {
        const char* what;
        uint8_t state, sub, x, y, next_y;
        bool task;
        uint8_t want_next_y, want_x, want_y;
    } cases[] = {
        {"at a centre in the maze", 1, 0, 100, 124, 40, true, 41, 100, 125},
        {"by the sub-state", 3, 16, 100, 124, 40, true, 41, 100, 125},
        {"29 wraps to 61 first", 1, 0, 100, 124, 29, false, 62, 100, 125},
        {"62 wraps to 30 first", 1, 0, 100, 124, 62, false, 31, 100, 125},
        {"next tile outside the rows", 1, 0, 100, 124, 20, false, 21, 100, 125},
        {"not at a centre: on as before", 1, 0, 100, 125, 40, false, 40, 100, 124},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        place_hero(w, c.x, c.y, 0);
        w.at(ram::main_state) = c.state;
        w.at(ram::sub_state) = c.sub;
        w.pair(ram::hero_next_tile, 50, c.next_y);
        w.at(ram::hero_wanted_direction) = 2;  // the game's choice: +y
        w.pair(ram::hero_wanted_vector, 0, 1);
        w.code(44, 44) = 0xC0;  // walls do not matter here
        logic::hero_step(w.data(), w.view(), static_cast<uint16_t>(left << 8 | left), 0);
        EXPECT_EQ(w.at(ram::task_queue), c.task ? 23 : 0);
        EXPECT_EQ(w.at(ram::task_queue_pointer), c.task ? 0xC2 : 0xC0);
        EXPECT_EQ(w.at(ram::hero_next_tile + 1), c.want_next_y);
        EXPECT_EQ(w.at(ram::hero_position), c.want_x);
        EXPECT_EQ(w.at(ram::hero_position + 1), c.want_y);
        EXPECT_EQ(w.at(ram::hero_direction), c.want_y == 125 ? 2 : 0);
    }
    // Sub-state 15 still reads the joystick.
    World w;
    place_hero(w, 100, 124, 0);
    w.at(ram::sub_state) = 15;
    logic::hero_step(w.data(), w.view(), static_cast<uint16_t>(0xFF00 | left), 0);
    EXPECT_EQ(w.at(ram::hero_direction), 2);
}

TEST(HeroStep, BonusItemAndEating) {
    const auto step_onto_item = [](World& w, uint8_t shown, uint8_t item) {
        place_hero(w, 0x94, 0x81, 0);
        w.at(ram::bonus_shown) = shown;
        w.at(ram::bonus_shown + 1) = 7;
        w.at(ram::bonus_code) = item;
        logic::hero_step(w.data(), w.view(), 0xFFFF, 0);
    };
    World w;
    w.at(ram::timed_tasks) = 0x11;  // the first slot is taken
    step_onto_item(w, 1, 3);
    EXPECT_EQ(w.at(ram::task_queue), 25);
    EXPECT_EQ(w.at(ram::timed_tasks_end + 1), 3);
    EXPECT_EQ(w.at(ram::task_queue + 2), 28);
    EXPECT_EQ(w.at(ram::task_queue + 3), 24);
    EXPECT_EQ(w.at(ram::bonus_shown), 0);
    EXPECT_EQ(w.at(ram::bonus_shown + 1), 0);
    EXPECT_EQ(w.at(ram::timed_tasks), 0x11);
    EXPECT_EQ(w.at(ram::timed_tasks + 3), 0x54);
    EXPECT_EQ(w.at(ram::timed_tasks + 4), 5);
    EXPECT_EQ(w.at(ram::timed_tasks + 5), 0);
    EXPECT_EQ(w.at(ram::effect_bits_3), 4);
    // Not shown, or no item: nothing.
    for (auto [shown, item] : {std::pair<uint8_t, uint8_t>{0, 3}, {1, 0}}) {
        World n;
        step_onto_item(n, shown, item);
        EXPECT_EQ(n.at(ram::task_queue_pointer), 0xC0);
        EXPECT_EQ(n.at(ram::bonus_shown + 1), 7);
    }
    // Every slot taken: the points are queued, no slot changes.
    World full;
    for (uint16_t a = ram::timed_tasks; a < ram::timed_tasks_end; a = static_cast<uint16_t>(a + 3)) full.at(a) = 1;
    step_onto_item(full, 1, 3);
    EXPECT_EQ(full.at(ram::task_queue_pointer), 0xC4);
    EXPECT_EQ(full.at(ram::timed_tasks + 1), 0);

    // With the eat flag the dot under the new position is eaten.
    World e;
    place_hero(e, 100, 125, 0);
    e.code(44, 45) = logic::tile_dot;
    logic::hero_step(e.data(), e.view(), 0xFFFF, 1);
    EXPECT_EQ(e.code(44, 45), logic::tile_eaten);
    EXPECT_EQ(e.at(ram::dots_eaten), 1);
    EXPECT_EQ(e.at(ram::hero_pause), 1);
}

// >>ghosts

// Ghost g at pixel (x, y) with its tile pair, moving in direction d, its
// normal pattern moving every step.
void place_ghost(World& w, uint16_t g, uint8_t x, uint8_t y, uint8_t d) {
    w.at(static_cast<uint16_t>(ram::ghost_state + g)) = 1;
    w.pair(static_cast<uint16_t>(ram::ghost_position + 2 * g), x, y);
    w.pair(static_cast<uint16_t>(ram::ghost_tile + 2 * g), static_cast<uint8_t>((x >> 3) + 32),
           static_cast<uint8_t>((y >> 3) + 30));
    w.pair(static_cast<uint16_t>(ram::ghost_next_tile + 2 * g), static_cast<uint8_t>((x >> 3) + 32),
           static_cast<uint8_t>((y >> 3) + 30 + (d == 2) - (d == 0)));
    w.at(static_cast<uint16_t>(ram::ghost_direction + g)) = d;
    w.at(static_cast<uint16_t>(ram::ghost_wanted_direction + g)) = d;
    w.pair(static_cast<uint16_t>(ram::ghost_vector + 2 * g), logic::direction_dx[d], logic::direction_dy[d]);
    w.pair(static_cast<uint16_t>(ram::ghost_wanted_vector + 2 * g), logic::direction_dx[d], logic::direction_dy[d]);
    for (uint16_t p = ram::ghost_pattern; p <= ram::ghost_tunnel_pattern; p = static_cast<uint16_t>(p + 4))
        write_pattern(w.data(), static_cast<uint16_t>(p + 12 * g), 0xFFFFFFFF);
}

TEST(GhostStep, WhoMoves) {
    const struct {
        int g;
        uint8_t state, stop;
        bool moves;
    } cases[] = {
        {0, 1, 0, true},  {0, 2, 0, true},  {0, 0, 0, false}, {0, 1, 1, false}, {1, 1, 0, true},
        {1, 2, 0, false}, {3, 0, 0, false}, {2, 1, 5, false}, {4, 1, 0, false}, {-1, 1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.g << " " << int(c.state) << " " << int(c.stop));
        World w;
        const uint16_t g = static_cast<uint16_t>(c.g & 3);
        place_ghost(w, g, 100, 125, 2);
        w.at(static_cast<uint16_t>(ram::ghost_state + g)) = c.state;
        w.at(static_cast<uint16_t>(ram::ghost_stop + g)) = c.stop;
        const auto before = w.ram;
        logic::ghost_step(w.data(), w.view(), c.g);
        EXPECT_EQ(w.at(static_cast<uint16_t>(ram::ghost_position + 1 + 2 * g)), c.moves ? 126 : 125);
        if (!c.moves) {
            EXPECT_EQ(w.ram, before);
        }
    }
}

// The red ghost's speed-ups by dots left (244 - 0x4E0E), only while the
// orange ghost is out; the second needs the first.
TEST(GhostStep, RedSpeedUps) {
    const struct {
        uint8_t orange, eaten, first_limit, second_limit, first, second;
        uint8_t want_first, want_second;
    } cases[] = {
        {0, 230, 20, 10, 0, 0, 0, 0},   {1, 224, 20, 10, 0, 0, 1, 0}, {1, 223, 20, 10, 0, 0, 0, 0},
        {1, 234, 20, 10, 0, 0, 1, 1},   {1, 234, 5, 10, 0, 0, 0, 0},  {1, 234, 5, 10, 1, 0, 1, 1},
        {1, 200, 5, 10, 1, 0, 1, 0},    {1, 244, 0, 0, 0, 0, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.eaten) << " " << int(c.first_limit));
        World w;
        place_ghost(w, 0, 100, 125, 2);
        w.at(ram::ghost_state + 3) = c.orange;
        w.at(ram::dots_eaten) = c.eaten;
        w.at(ram::first_speed_up_dots) = c.first_limit;
        w.at(ram::second_speed_up_dots) = c.second_limit;
        w.at(ram::first_speed_up) = c.first;
        w.at(ram::second_speed_up) = c.second;
        logic::ghost_step(w.data(), w.view(), 0);
        EXPECT_EQ(w.at(ram::first_speed_up), c.want_first);
        EXPECT_EQ(w.at(ram::second_speed_up), c.want_second);
    }
}

// Which pattern a ghost steps: only that one is set to move.
TEST(GhostStep, PatternChoice) {
    const struct {
        const char* what;
        uint16_t g;
        uint8_t colour, frightened, first, second;
        uint16_t pattern;
        uint8_t tunnel_flag;
    } cases[] = {
        {"red normal", 0, 0, 0, 0, 0, ram::ghost_pattern, 0},
        {"red first speed-up", 0, 0, 0, 1, 0, ram::first_speed_up_pattern, 0},
        {"red second speed-up", 0, 0, 0, 1, 1, ram::second_speed_up_pattern, 0},
        {"red frightened over speed-ups", 0, 0, 1, 1, 1, ram::ghost_frightened_pattern, 0},
        {"red tunnel", 0, 27, 0, 1, 1, ram::ghost_tunnel_pattern, 1},
        {"cyan normal", 2, 26, 0, 1, 1, ram::ghost_pattern_copies + 12, 0},
        {"cyan frightened", 2, 0, 1, 0, 0, ram::ghost_pattern_copies + 16, 0},
        {"orange tunnel, also frightened", 3, 27, 1, 0, 0, ram::ghost_pattern_copies + 32, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        place_ghost(w, c.g, 100, 125, 2);
        for (uint16_t p = ram::ghost_pattern; p <= ram::ghost_tunnel_pattern; p = static_cast<uint16_t>(p + 4))
            write_pattern(w.data(), static_cast<uint16_t>(p + 12 * c.g), 0);
        write_pattern(w.data(), c.pattern, 0x80000000);
        w.tint(44, 45) = c.colour;
        w.at(static_cast<uint16_t>(ram::ghost_frightened + c.g)) = c.frightened;
        w.at(ram::first_speed_up) = c.first;
        w.at(ram::second_speed_up) = c.second;
        w.at(static_cast<uint16_t>(ram::ghost_in_tunnel + c.g)) = 7;
        logic::ghost_step(w.data(), w.view(), c.g);
        EXPECT_EQ(w.at(static_cast<uint16_t>(ram::ghost_position + 1 + 2 * c.g)), 126);
        EXPECT_EQ(read_pattern(w.data(), c.pattern), 1u);
        EXPECT_EQ(w.at(static_cast<uint16_t>(ram::ghost_in_tunnel + c.g)), c.tunnel_flag);
    }
}

// At a tile centre: the direction-choice task, the reversal, the next tile.
TEST(GhostStep, AtATileCentre) {
    const struct {
        const char* what;
        uint8_t next_y, frightened, next_colour, reversal, mode;
        uint8_t want_task;  // 0: none queued
        uint8_t want_next_y, want_d, want_wanted;
        uint8_t want_y;
    } cases[] = {
        {"task 8 + g", 46, 0, 0, 0, 0, 9, 47, 2, 2, 125},
        {"frightened: task 12 + g", 46, 1, 26, 0, 0, 13, 47, 2, 2, 125},
        {"colour 26: no task", 46, 0, 26, 0, 0, 0, 47, 2, 2, 125},
        {"29 wraps to 61", 29, 0, 0, 0, 0, 0, 62, 2, 2, 125},
        {"62 wraps to 30", 62, 0, 0, 0, 0, 0, 31, 2, 2, 125},
        {"outside the rows", 60, 0, 0, 0, 0, 0, 61, 2, 2, 125},
        {"reversal", 46, 0, 0, 1, 0, 9, 45, 0, 0, 123},
        {"reversal at once", 46, 0, 0, 1, 34, 9, 45, 0, 0, 123},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        place_ghost(w, 1, 100, 124, 2);  // at a centre, moving +y
        w.pair(ram::ghost_next_tile + 2, 44, c.next_y);
        if (logic::tile_index(44, c.next_y) + 64 < 1024) w.tint(44, c.next_y) = c.next_colour;
        w.at(ram::ghost_frightened + 1) = c.frightened;
        w.at(ram::ghost_reversal + 1) = c.reversal;
        w.at(ram::reversal_mode) = c.mode;
        logic::ghost_step(w.data(), w.view(), 1);
        EXPECT_EQ(w.at(ram::task_queue), c.want_task);
        EXPECT_EQ(w.at(ram::task_queue_pointer), c.want_task ? 0xC2 : 0xC0);
        EXPECT_EQ(w.at(ram::ghost_reversal + 1), 0);
        EXPECT_EQ(w.at(ram::ghost_next_tile + 2), 44);
        EXPECT_EQ(w.at(ram::ghost_next_tile + 3), c.want_next_y);
        EXPECT_EQ(w.at(ram::ghost_direction + 1), c.want_d);
        EXPECT_EQ(w.at(ram::ghost_wanted_direction + 1), c.want_wanted);
        EXPECT_EQ(w.at(ram::ghost_vector + 2), logic::direction_dx[c.want_d]);
        EXPECT_EQ(w.at(ram::ghost_vector + 3), logic::direction_dy[c.want_d]);
        EXPECT_EQ(w.at(ram::ghost_position + 3), c.want_y);
        EXPECT_EQ(w.at(ram::ghost_tile + 3), (c.want_y >> 3) + 30);
    }
    // Not at a centre: only the move.
    World w;
    place_ghost(w, 1, 100, 125, 2);
    w.at(ram::ghost_reversal + 1) = 1;
    const uint8_t next_y = w.at(ram::ghost_next_tile + 3);
    logic::ghost_step(w.data(), w.view(), 1);
    EXPECT_EQ(w.at(ram::ghost_reversal + 1), 1);
    EXPECT_EQ(w.at(ram::ghost_next_tile + 3), next_y);
    EXPECT_EQ(w.at(ram::ghost_position + 3), 126);
    // The centre test follows the vector's axis: moving in x, x decides.
    World x;
    place_ghost(x, 3, 100, 125, 1);
    logic::ghost_step(x.data(), x.view(), 3);
    EXPECT_EQ(x.at(ram::task_queue), 11);
    EXPECT_EQ(x.at(ram::ghost_position + 6), 101);
}

// >>direction chooser

// Position (y << 8 | x) of the tests' ghost: tile (44, 45).
constexpr uint16_t centre = 45 << 8 | 44;

TEST(ChooseDirection, NearestOpenNeighbourAndScratchBytes) {
    World w;
    DirectionReport r[4];
    // Target far up-left: direction 0 (y - 1) and 3 (x - 1) compete.
    const uint32_t got = choose_direction(w.data(), w.video_only(), centre, 0x2028, 1, r);
    // Candidates (44,44) 16 + 144, (45,45) 25 + 169, (44,46) 16 + 196; 3
    // is the reverse of 1.
    EXPECT_EQ(r[3].reverse, 1);
    EXPECT_EQ(r[0].distance, 160);
    EXPECT_EQ(r[1].distance, 194);
    EXPECT_EQ(r[2].distance, 212);
    EXPECT_EQ(r[0].tile, 44 << 8 | 44);
    EXPECT_EQ(r[1].tile, 45 << 8 | 45);
    EXPECT_EQ(r[0].best, 1);
    EXPECT_EQ(r[1].best, 0);
    EXPECT_EQ(got, 0xFF000000u);
    EXPECT_EQ(w.at(ram::chosen_direction), 0);
    EXPECT_EQ(w.at(ram::reverse_direction), 3);
    EXPECT_EQ(w.at(ram::chooser_from), 44);
    EXPECT_EQ(w.at(ram::chooser_from + 1), 45);
    EXPECT_EQ(w.at(ram::chooser_target), 0x28);
    EXPECT_EQ(w.at(ram::chooser_target + 1), 0x20);
    EXPECT_EQ(w.at(ram::chooser_candidate), 44);  // the last candidate tested
    EXPECT_EQ(w.at(ram::chooser_candidate + 1), 46);
    EXPECT_EQ(logic::ram_word(w.data(), ram::best_distance), 160);
    EXPECT_EQ(w.at(ram::tested_direction), 4);
}

TEST(ChooseDirection, TiesGoToTheLaterDirection) {
    // Target diagonal up-left: 0 and 3 are equally near; 3 wins.
    World w;
    DirectionReport r[4];
    const uint32_t got = choose_direction(w.data(), w.video_only(), centre, 44 << 8 | 43, 0, r);
    EXPECT_EQ(r[0].distance, 1);
    EXPECT_EQ(r[3].distance, 1);
    EXPECT_EQ(r[0].best, 1);
    EXPECT_EQ(r[3].best, 1);
    EXPECT_EQ(got, 3u | 0xFFu << 16);
    EXPECT_EQ(w.at(ram::chosen_direction), 3);
    // A nearer later candidate wins, an equal one after it does not beat it
    // back: (45,45) 2, (44,46) 0, (43,45) 2.
    DirectionReport s[4];
    EXPECT_EQ(choose_direction(w.data(), w.video_only(), centre, 46 << 8 | 44, 2, s), 2u | 1u << 24);
    EXPECT_EQ(s[1].best, 1);
    EXPECT_EQ(s[2].best, 1);
    EXPECT_EQ(s[3].best, 0);
}

TEST(ChooseDirection, WallsAndTheReverse) {
    const struct {
        const char* what;
        bool walls[4];  // up, +x, down, -x neighbours walled
        uint8_t d;
        uint32_t want;
    } cases[] = {
        {"all walls", {true, true, true, true}, 1, 1u | 1u << 16},
        {"only the reverse open", {true, true, true, false}, 1, 1u | 1u << 16},
        {"one way out", {true, false, true, true}, 2, 1u | 1u << 16},
        {"all walls, direction 0", {true, true, true, true}, 0, 0xFF000000u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        for (int k = 0; k < 4; ++k)
            if (c.walls[k])
                w.code(static_cast<uint8_t>(44 + logic::direction_dx[k]), static_cast<uint8_t>(45 + logic::direction_dy[k])) =
                    0xC0 + static_cast<uint8_t>(k);
        DirectionReport r[4];
        EXPECT_EQ(choose_direction(w.data(), w.view(), centre, 0, c.d, r), c.want);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(r[k].reverse, k == (c.d ^ 2));
            EXPECT_EQ(r[k].wall, k != (c.d ^ 2) && c.walls[k]);
        }
        if (c.walls[0] && c.walls[1] && c.walls[2]) {
            EXPECT_EQ(logic::ram_word(w.data(), ram::best_distance), 0xFFFF);
        }
    }
    // No reports asked for: the same choice.
    World w;
    EXPECT_EQ(choose_direction(w.data(), w.view(), centre, 0, 1, nullptr), 0xFF000000u);
}

// The squared distance wraps at 16 bits: 255² + 255² is 64,514; the byte
// differences are absolute values of 8-bit differences.
TEST(ChooseDirection, DistanceWrap) {
    World w;
    DirectionReport r[4];
    // From (255, 0) up: the candidate (255, 255) is 255 away from (0, 0) in both.
    choose_direction(w.data(), w.video_only(), 0x00FF, 0x0000, 1, r);
    EXPECT_EQ(r[0].tile, 0xFFFF);
    EXPECT_EQ(r[0].wall, 0);  // index 1,215: no colour memory, code 0
    EXPECT_EQ(r[0].distance, 64514);
    EXPECT_EQ(r[1].tile, 0x0000);  // (255 + 1, 0): x wraps to 0
    EXPECT_EQ(r[1].distance, 0);
    EXPECT_EQ(r[1].best, 1);
}

// >>memory bounds

// Any byte of game RAM may be anything (a loaded state): over many seeded
// states the three steps touch nothing outside the copy and the two maze
// memories (each its own heap block of the exact size, so the address
// sanitizer sees a stray index), and read colour RAM only through the view.
TEST(MovementSteps, StayInsideTheirMemoriesOverRandomStates) {
    std::mt19937 random(26);
    const auto fill = [&](std::vector<uint8_t>& v) {
        for (auto& b : v) b = static_cast<uint8_t>(random());
    };
    for (int seed = 0; seed < 3000; ++seed) {
        std::vector<uint8_t> ram(1008), video(1024), colour(1024);
        fill(ram), fill(video), fill(colour);
        // Often the values that reach the deeper paths.
        if (seed % 2) ram[ram::hero_pause - ram::work_first] = 255;
        if (seed % 3) {
            for (uint16_t p = ram::hero_pattern; p < ram::phase_times; ++p) ram[p - ram::work_first] = 0xFF;
        }
        const MazeView view{video.data(), colour.data()};
        const MazeView video_only{video.data(), nullptr};
        const auto inputs = static_cast<uint16_t>(random());
        logic::hero_step(ram.data(), view, inputs, static_cast<uint8_t>(seed & 1));
        for (int g = 0; g < 4; ++g) logic::ghost_step(ram.data(), view, g);
        DirectionReport r[4];
        const auto position = static_cast<uint16_t>(random()), target = static_cast<uint16_t>(random());
        const uint32_t got = choose_direction(ram.data(), seed % 2 ? view : video_only, position, target,
                                              static_cast<uint8_t>(random() & 3), r);
        EXPECT_LE(got & 0xFF, 3u);
    }
}

}  // namespace
}  // namespace vorblix
