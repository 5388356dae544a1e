/*
 * Tests one play tick, driven through play::run_tick. The Tick fixture builds a Session whose
 * machine runs only frame_routine, plus a sound chip and a pump that feeds the sample ring. Its
 * TickContext points straight at the fixture's own variables, so a test changes a value and ticks
 * again. Every step is swapped for a recording lambda that appends its name and the current tick
 * count to the global rec, which lets tests check which steps ran, in what order and before or
 * after the counters grew. Standalone tests cover the test-clear schedule and parser, sprite
 * history, rewind snapshot, high-score messages and the real replay, autoplay and hash-log steps.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "log/log.h"
#include "logic/rules.h"
#include "machine/ram_map.h"
#include "play/hash.h"
#include "play/replay.h"
#include "play/states.h"
#include "play/tick.h"
#include "sound/audio.h"
#include "sound/ring.h"
#include "support/audio_fixture.h"
#include "support/machine_fixture.h"

namespace vorblix {
namespace {

constexpr uint32_t no_real_device = 77;  // an id that no card has: the unpause does nothing

// Scancodes of the standard bindings.
constexpr int key_up_arrow = 82;
constexpr int key_5 = 34;  // COIN
constexpr int key_1 = 30;  // START 1

// What the recording steps saw, in call order.
struct Record {
    // Step names appended by note in call order; tests compare the whole vector or the
    // blank-joined string from calls().
    std::vector<std::string> calls;
    // Parallel to calls: entry i is the tick count when calls[i] was noted.
    std::vector<uint64_t> ticks;  // the tick count each call saw
    // note dereferences this without a check, so SetUp must point it at the fixture's tick_count
    // before any recording step can run.
    const uint64_t* tick_count = nullptr;
    bool dip_applied = true;  // the answer of the live DIP change
    bool coin_pulse = false;  // one-button start's answers
    bool start_pulse = false;
    bool start_held = false;  // what one-button start was given
    // Stays -1 until one_button_start runs, so a test can tell the step was skipped.
    int credits = -1;
    int game_state = -1;
    // Every entry the test_clear step was given, so a test can count how many test-clear entries
    // joined.
    std::vector<TestClearEntry> cleared;
    uint8_t sprite_attr_seen = 0;  // the board's first sprite byte at the sprite-history step
    uint64_t pumped_seen = 0;      // ticks the pump had seen by then
} rec;

// Records both the name and the tick count at the moment of the call. That is how
// StepsRunInOrderAndLaterStepsSeeTheNewCount tells the steps before the counter grows from those
// after it.
void note(const std::string& call) {
    rec.calls.push_back(call);
    rec.ticks.push_back(*rec.tick_count);
}

// Two uppercase digits, so 0xCD gives "CD". The buffer of 3 holds both digits and the terminator.
std::string hex(uint8_t v) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", v);
    return text;
}

// The test program's one routine at address 0: one whole frame that keeps
// what it read from the ports in work RAM, writes the sound registers of a
// tone and sprite bytes that change every frame.
void frame_routine(Machine& m, uint16_t) {
    // Noted like the steps, so the order tests see where the board's frame falls among them.
    note("frame");
    Board& b = m.board;
    // Copies the three port bytes into RAM; in0_seen, in1_seen and dip_seen read them back after
    // the tick to show what this frame saw.
    machine::write_byte(b, ram::work_first, machine::read_byte(b, 0x5000));
    machine::write_byte(b, ram::work_first + 1, machine::read_byte(b, 0x5040));
    machine::write_byte(b, ram::sprite_codes, machine::read_byte(b, 0x5080));
    machine::write_byte(b, 0x5040 + 19, 8);   // voice 0: one step a sample
    machine::write_byte(b, 0x5040 + 21, 15);  // full volume
    machine::write_byte(b, 0x5001, 1);        // sound on
    for (uint16_t i = 0; i < 16; ++i) {
        // The first attribute byte is frame_count * 16, so it is 0x00 on the first frame and 0x10
        // on the second; the uint8_t cast wraps it after 16 frames.
        machine::write_byte(b, ram::sprite_attributes + i, static_cast<uint8_t>(m.frame_count * 16 + i));
        machine::write_byte(b, 0x5060 + i, static_cast<uint8_t>(0x80 + m.frame_count));
    }
    // Charges a whole frame of T-states at once, because this one routine stands for the frame's
    // work.
    m.frame_cycles += machine::frame_tstates;
}

// Each lambda notes its name. The steps that must answer take their answers from rec, so a test
// sets rec first and then ticks.
TickSteps recording_steps() {
    TickSteps s;
    s.rewind_snapshot = [](TickContext&) { note("snapshot"); };
    s.invincibility = [](TickContext&, bool on) { note(on ? "invincible(on)" : "invincible(off)"); };
    s.apply_dip_live = [](Machine&, uint8_t dip) {
        note("apply_dip " + hex(dip));
        // LiveDipChangeWaitsForTheAttractScreen sets this to false to get the failure message.
        return rec.dip_applied;
    };
    s.autoplay_inputs = [](TickContext& c) {
        note("autoplay");
        // Holds only START 1; AutoplaySetsThePortsAndTheirDip expects in1 0xDF and in0 untouched.
        machine::set_input(c.game->ports, machine::input_start1, true);
    };
    s.replay_inputs = [](const TickContext&, uint32_t frame) {
        // Gets the replay frame before it advances: tick 1 asks for frame 0 and tick 6 for frame
        // 5, the first to see in0 0xFE.
        note("replay " + std::to_string(frame));
        // Lines at frame 0 (FF FF) and 5 (FE FF) of a replay with DIP 4B.
        return ReplayInputs{static_cast<uint8_t>(frame < 5 ? 0xFF : 0xFE), 0xFF, 0x4B};
    };
    s.one_button_start = [](TickContext&, bool held, int credits, int state, bool* coin,
                            bool* start) {
        note("one_button_start");
        // Keeps what the tick passed in; the pulses it hands back come from rec.
        rec.start_held = held;
        rec.credits = credits;
        rec.game_state = state;
        *coin = rec.coin_pulse;
        *start = rec.start_pulse;
    };
    s.sprite_history = [](TickContext& c) {
        note("sprites");
        // Taken at this step to show the board already holds this frame's sprites when the history
        // runs.
        rec.sprite_attr_seen = c.game->machine.board.sprite_attr[0];
        // Shows the pump has run for this tick before the sprite history step.
        rec.pumped_seen = c.game->pump.ticks_pumped;
    };
    s.vibration = [](TickContext&) { note("vibration"); };
    s.event_log = [](TickContext&) { note("events"); };
    s.high_score = [](TickContext&) { note("high_score"); };
    s.statistics = [](TickContext&) { note("statistics"); };
    s.test_clear_result = [](TickContext&, const TestClearEntry& e) {
        note("test_clear");
        rec.cleared.push_back(e);
    };
    s.achievements = [](TickContext&) { note("achievements"); };
    s.personal_bests = [](TickContext&) { note("personal_bests"); };
    s.hash_log = [](TickContext&) { note("hash_log"); };
    return s;
}

// The application's records around one TickContext, the machine running the
// frame routine and the pump feeding the ring.
struct Tick : ::testing::Test {
    // Audio, log text and rec are reset first, and tick_count is re-pointed, because rec is one
    // global shared by every test.
    void SetUp() override {
        test::reset_audio();
        log::text.clear();
        rec = Record{};
        rec.tick_count = &tick_count;

        // A program with no bytes; only routine 0 is set, and the machine keeps a pointer into the
        // fixture's routine table.
        machine = test::machine_with_program({});
        routines.fill(nullptr);
        routines[0] = frame_routine;
        machine.routines = routines.data();
        std::vector<uint8_t> prom(256);
        // Each PROM entry is its index's low nibble, so entry 0x37 holds 7.
        for (int i = 0; i < 256; ++i) prom[i] = static_cast<uint8_t>(i & 15);
        sound::chip_reset(chip, prom);
        // The pump gets an id no device has and a 48000 rate; tests that set pump.device to 0 skip
        // the pump instead.
        play::init_pump(pump, no_real_device, 48000, machine, chip, data.started);
        light_bar = [](bool force) { note(force ? "light_bar(true)" : "light_bar(false)"); };

        // Every pointer here aims at a fixture member or a Session field, so the context follows
        // any change a test makes between ticks.
        c.game = &game;
        c.run.scripted = &options.scripted;
        c.run.events_path = &options.events_path;
        c.run.test_clear = &options.test_clear;
        c.inputs.bindings = &bindings;
        c.inputs.triggers = &triggers;
        c.inputs.bindings_page_open = &page_open;
        c.inputs.replay_playing = &replay_playing;
        // Hands over the fixture's key array, not a copy, so keys set or cleared between ticks are
        // read on the next tick.
        c.inputs.read_devices = [this](InputDevices& d) {
            note("read_devices");
            d.keys = keys;
            d.key_count = sizeof keys;
        };
        c.board.tick_count = &tick_count;
        c.board.ticks_this_pass = &ticks_this_pass;
        c.outputs.light_bar = &light_bar;
        c.outputs.running = &running;
        // Recording steps by default; ReplayAutoplayAndHashLogSteps puts the real play:: steps
        // back for three of them.
        c.steps = recording_steps();
    }
    void TearDown() override {
        // Tests that close the log themselves set the pointer to null, so nothing is closed twice.
        if (c.outputs.hash_log) std::fclose(c.outputs.hash_log);
        // Puts the rules back, since some tests set the modded flag on the loaded rules.
        logic::reset_rules(logic::loaded_rules());
    }

    void tick(bool catching_up = false) { play::run_tick(c, catching_up); }
    // The calls since the last clear, separated by blanks.
    std::string calls() const {
        std::string all;
        // Joins with single blanks and no leading blank, the form the expected strings use.
        for (const auto& call : rec.calls) all += (all.empty() ? "" : " ") + call;
        return all;
    }
    void set_ram(uint16_t address, uint8_t value) {
        machine::write_byte(machine.board, address, value);
    }
    uint8_t ram(uint16_t address) const { return machine::read_byte(machine.board, address); }
    uint8_t in0_seen() const { return ram(ram::work_first); }  // as the frame read the ports
    uint8_t in1_seen() const { return ram(ram::work_first + 1); }
    uint8_t dip_seen() const { return ram(ram::sprite_codes); }
    void open_hash_log() {
        c.outputs.hash_log = std::tmpfile();
        ASSERT_NE(c.outputs.hash_log, nullptr);
    }

    test::RoutineTable routines;
    play::Session game;
    // These references bind to fields of game, which is declared above them and so is built first.
    Machine& machine = game.machine;
    SoundChip& chip = game.chip;
    AudioCallbackData data;
    AudioPump& pump = game.pump;
    struct {
        uint8_t scripted = 0;
        std::string events_path, test_clear;
    } options;  // the command-line values the tick reads
    // Aliases into the Session, so tests write e.g. invincible = 1 straight into the game's state.
    uint8_t& invincible = game.invincible;
    DipSettings& menu_dip = game.chosen_dip;
    DipSettings& dip_in_force = game.dip_in_force;
    uint8_t& readable_rules = game.readable_rules;
    uint8_t& standard_settings = game.standard_settings;
    InputPorts& ports = game.ports;
    Bindings bindings;
    TriggerButtons triggers;
    uint8_t page_open = 0;
    uint8_t replay_playing = 0;
    uint32_t& replay_frame = game.replay_frame;
    uint8_t keys[512] = {};
    uint64_t tick_count = 0;
    int32_t ticks_this_pass = 0;
    std::function<void(bool)> light_bar;
    uint32_t& replay_frames = game.replay.frames;
    // The tick clears this to end a run when a replay reaches its frame count.
    uint8_t running = 1;
    TickContext c;
};

TEST_F(Tick, RunsOneFrameWithTheInputsAndFeedsThePump) {
    keys[key_up_arrow] = 1;
    keys[key_5] = 1;
    tick();
    // UP is in0 bit 0 and COIN bit 5, active low; the frame read them.
    EXPECT_EQ(in0_seen(), 0xDE);
    EXPECT_EQ(in1_seen(), 0xFF);
    // The DIP byte in force when no option has been changed.
    EXPECT_EQ(dip_seen(), 0xC9);
    EXPECT_EQ(ports.in0, 0xDE);
    EXPECT_EQ(machine.frame_count, 1u);
    EXPECT_EQ(tick_count, 1u);
    EXPECT_EQ(ticks_this_pass, 1);

    // The frame's sound registers reached the chip and a tick of sound the ring.
    EXPECT_EQ(chip.regs[19], 8);
    EXPECT_EQ(chip.enable, 1);
    EXPECT_EQ(pump.ticks_pumped, 1u);
    // One tick of sound arrives in the ring; about 792 samples at 48000 Hz.
    EXPECT_NEAR(static_cast<double>(sound::ring_fill(sound::sample_ring())), 792.0, 1.0);

    // The sprite history saw this frame's sprites, after the sound and
    // before the counters grew.
    EXPECT_EQ(rec.sprite_attr_seen, 0x00);
    EXPECT_EQ(rec.pumped_seen, 1u);

    keys[key_up_arrow] = 0;
    keys[key_5] = 0;
    tick();
    EXPECT_EQ(in0_seen(), 0xFF) << "released keys do not carry over";
    EXPECT_EQ(machine.frame_count, 2u);
    EXPECT_EQ(tick_count, 2u);
    EXPECT_EQ(ticks_this_pass, 2);
    EXPECT_EQ(pump.ticks_pumped, 2u);
    // The second frame's byte, 1 * 16.
    EXPECT_EQ(rec.sprite_attr_seen, 0x10);
}

TEST_F(Tick, StepsRunInOrderAndLaterStepsSeeTheNewCount) {
    invincible = 1;
    // Three lives differs from the DIP byte in force, so the attract screen set below lets the
    // live change happen.
    menu_dip.lives = 3;  // DIP byte CD
    set_ram(ram::main_state, 1);  // the attract screen
    options.events_path = "events.txt";
    // Tick 400 is the first slot of the test-clear schedule, so this entry joins on this tick.
    options.test_clear = "3,5000,2000";
    open_hash_log();
    // Starts one below 400, so the early steps note 399 and the later ones note 400.
    tick_count = 399;
    tick();
    // The first seven run before the counters grow.
    const std::vector<std::string> expected = {
        "snapshot",   "invincible(on)", "apply_dip CD", "read_devices",     "one_button_start",
        "frame",      "sprites",        "vibration",    "light_bar(false)", "events",
        "high_score", "statistics",     "test_clear",   "achievements",     "personal_bests",
        "hash_log"};
    ASSERT_EQ(rec.calls, expected);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(rec.ticks[i], i < 7 ? 399u : 400u) << expected[i];
}

TEST_F(Tick, PuristAndScriptedGates) {
    const struct {
        const char* name;
        uint8_t features, purist, scripted;
        bool events, hash_log, one_button;
        const char* calls;
    } cases[] = {
        {"player", 1, 0, 0, true, true, true,
         "snapshot invincible(on) read_devices one_button_start frame sprites vibration "
         "light_bar(false) events high_score statistics achievements personal_bests hash_log"},
        {"player without events, hash log or one-button start", 1, 0, 0, false, false, false,
         "snapshot invincible(on) read_devices frame sprites vibration light_bar(false) high_score "
         "statistics achievements personal_bests"},
        {"purist", 0, 1, 0, true, true, true,
         "invincible(off) read_devices frame sprites vibration light_bar(false) hash_log"},
        {"scripted", 0, 0, 1, true, true, true,
         "invincible(off) autoplay frame sprites vibration light_bar(false) events statistics "
         "achievements personal_bests hash_log"},
    };
    // Set for every case: the player cases note invincible(on), while purist and scripted note
    // invincible(off) although the flag is set.
    invincible = 1;
    for (const auto& k : cases) {
        c.run.features = k.features;
        c.run.purist = k.purist;
        options.scripted = k.scripted;
        options.events_path = k.events ? "events.txt" : "";
        // The log is opened only when the case wants it and none is open. A closed one is set to
        // null so TearDown does not close it again.
        if (k.hash_log && !c.outputs.hash_log) open_hash_log();
        if (!k.hash_log && c.outputs.hash_log) {
            std::fclose(c.outputs.hash_log);
            c.outputs.hash_log = nullptr;
        }
        bindings.one_button_start = k.one_button;
        // Only this case's calls are compared.
        rec.calls.clear();
        tick();
        EXPECT_EQ(calls(), k.calls) << k.name;
    }
}

TEST_F(Tick, ReplayDrivesTheBoardAlone) {
    replay_playing = 1;
    replay_frames = 100;
    keys[key_up_arrow] = 1;
    // Seven ticks ask for replay frames 0 to 6; frame 5 is the first that reads in0 0xFE.
    for (int t = 1; t <= 7; ++t) {
        rec.calls.clear();
        tick();
        EXPECT_EQ(calls(), "snapshot invincible(off) replay " + std::to_string(t - 1) +
                               " frame sprites vibration light_bar(false) high_score statistics "
                               "achievements personal_bests");
        // UP is held on the keyboard, yet in0 follows the replay lines alone.
        EXPECT_EQ(in0_seen(), t <= 5 ? 0xFF : 0xFE) << t;
        EXPECT_EQ(in1_seen(), 0xFF);
        EXPECT_EQ(dip_seen(), 0x4B) << "the replay's DIP byte from the first tick";
        EXPECT_EQ(replay_frame, static_cast<uint32_t>(t));
    }
    EXPECT_EQ(ports.in0, 0xFF) << "the player's ports are not touched";
    EXPECT_EQ(running, 1);
}

TEST_F(Tick, ReplayEndsTheRunAtItsFrameCount) {
    const struct {
        uint32_t frames;
        uint8_t purist;
        uint64_t ticks;
    } cases[] = {{600, 0, 600}, {600, 1, 600}, {0, 0, 1}};
    // The pump is skipped without a device, so hundreds of ticks do not fill the ring.
    pump.device = 0;
    for (const auto& k : cases) {
        replay_playing = 1;
        replay_frames = k.frames;
        c.run.purist = k.purist;
        tick_count = 0;
        running = 1;
        while (running && tick_count < 1000) tick();
        // A zero frame count still runs one tick before the run ends.
        EXPECT_EQ(tick_count, k.ticks) << k.frames << " purist " << int{k.purist};
    }
    // Without a replay the frame count is not looked at.
    replay_playing = 0;
    running = 1;
    tick();
    EXPECT_EQ(running, 1);
}

TEST_F(Tick, BindingsPageReleasesEveryInputButFifteen) {
    const struct {
        uint8_t held15, in1;
    } cases[] = {{0, 0xFF}, {1, 0x7F}};
    page_open = 1;
    keys[key_up_arrow] = 1;
    keys[key_1] = 1;
    for (const auto& k : cases) {
        // The ports start all pressed (0x00) to show the tick overwrites every line.
        ports.in0 = 0x00;
        ports.in1 = 0x00;
        ports.held15 = k.held15;
        rec.calls.clear();
        tick();
        EXPECT_EQ(ports.in0, 0xFF);
        EXPECT_EQ(ports.in1, k.in1);
        EXPECT_EQ(in0_seen(), 0xFF);
        EXPECT_EQ(in1_seen(), k.in1);
        EXPECT_EQ(calls().find("read_devices"), std::string::npos) << "no device is read";
    }
}

TEST_F(Tick, AutoplaySetsThePortsAndTheirDip) {
    options.scripted = 1;
    // Three lives in the ports' own DIP settings gives byte 0xCD, as the menu's three lives does
    // in the order test.
    ports.dip.lives = 3;
    keys[key_up_arrow] = 1;
    tick();
    EXPECT_EQ(in0_seen(), 0xFF) << "keys are not read";
    EXPECT_EQ(in1_seen(), 0xDF) << "START 1 is in1 bit 5";
    EXPECT_EQ(dip_seen(), 0xCD);
}

TEST_F(Tick, OneButtonStartPulsesJoinCoinAndStart1) {
    const struct {
        bool start_key, coin_pulse, start_pulse;
        uint8_t in0, in1;
    } cases[] = {
        {true, false, false, 0xFF, 0xDF},
        {false, true, false, 0xDF, 0xFF},
        {false, false, true, 0xFF, 0xDF},
        {true, true, true, 0xDF, 0xDF},
        {false, false, false, 0xFF, 0xFF},
    };
    // Attract screen with two credits; the step must be given both values unchanged.
    set_ram(ram::main_state, 1);
    set_ram(ram::credits, 2);
    for (const auto& k : cases) {
        keys[key_1] = k.start_key;
        rec.coin_pulse = k.coin_pulse;
        rec.start_pulse = k.start_pulse;
        tick();
        EXPECT_EQ(rec.start_held, k.start_key);
        EXPECT_EQ(rec.credits, 2);
        EXPECT_EQ(rec.game_state, 1);
        EXPECT_EQ(in0_seen(), k.in0);
        EXPECT_EQ(in1_seen(), k.in1);
    }
}

TEST_F(Tick, LiveDipChangeWaitsForTheAttractScreen) {
    const std::string done =
        "Game options: DIP settings put into the running game at the attract screen, DIP "
        "switches now CD (no restart)\n";
    const std::string failed =
        "Game options: DIP settings could not be put into the running game (restart to apply)\n";
    const struct {
        uint8_t state;
        int32_t menu_lives;
        bool applied;
        std::string log;
        int32_t lives_in_force;
        uint8_t dip;
    } cases[] = {
        {1, 3, true, done, 3, 0xCD},
        {1, 3, false, failed, 3, 0xCD},  // in force all the same
        {3, 3, true, "", 2, 0xC9},       // playing: waits
        {1, 2, true, "", 2, 0xC9},       // nothing changed
    };
    for (const auto& k : cases) {
        set_ram(ram::main_state, k.state);
        menu_dip = DipSettings{};
        menu_dip.lives = k.menu_lives;
        dip_in_force = DipSettings{};
        ports.dip = DipSettings{};
        // Restores the byte in force, since an earlier case may have set it to CD.
        machine.board.dip = 0xC9;
        rec.dip_applied = k.applied;
        rec.calls.clear();
        log::text.clear();
        tick();
        EXPECT_EQ(log::text, k.log) << int{k.state} << " " << k.menu_lives;
        // The live DIP step runs exactly when a message is logged.
        EXPECT_EQ(calls().find("apply_dip CD") != std::string::npos, !k.log.empty());
        EXPECT_EQ(dip_in_force.lives, k.lives_in_force);
        EXPECT_EQ(ports.dip.lives, k.lives_in_force);
        EXPECT_EQ(dip_seen(), k.dip);
    }
}

TEST_F(Tick, StandardSettingsChangesAreLoggedOnce) {
    const std::string off =
        "Achievements: a game setting is not at its standard value, so no achievement can unlock "
        "until it is put back (a game played like that never counts afterwards)\n";
    const std::string on =
        "Achievements: every game setting is at its standard value again (counts from the next "
        "game)\n";
    const struct {
        uint8_t dip, readable, modded;
        std::string log;
    } steps[] = {
        {0xC9, 0, 0, ""}, {0xC9, 1, 0, off}, {0xC9, 1, 0, ""}, {0xC9, 0, 0, on},
        {0xCD, 0, 0, off}, {0xC9, 0, 0, on}, {0xC9, 0, 1, off},
    };
    uint8_t state = 1;
    for (const auto& s : steps) {
        // The expected flag follows the last message: 1 after the "on" text, 0 after the "off"
        // text.
        if (!s.log.empty()) state = s.log == on ? 1 : 0;
        machine.board.dip = s.dip;  // the byte in force from the last tick
        readable_rules = s.readable;
        logic::loaded_rules().modded = s.modded;
        log::text.clear();
        tick();
        EXPECT_EQ(log::text, s.log) << hex(s.dip) << int{s.readable} << int{s.modded};
        EXPECT_EQ(standard_settings, state);
    }
}

TEST_F(Tick, TestClearEntryJoinsAtItsTick) {
    options.test_clear = "3,5000,2000";
    tick_count = 390;
    // The 300 ticks cover slots 400 and 520, but the list has one entry, so only index 0 joins.
    for (int i = 0; i < 300; ++i) tick();
    ASSERT_EQ(rec.cleared.size(), 1u);
    EXPECT_EQ(rec.cleared[0].level, 3);
    EXPECT_EQ(rec.cleared[0].score, 5000);
    EXPECT_EQ(rec.cleared[0].frames, 2000u);
    for (size_t i = 0; i < rec.calls.size(); ++i)
        if (rec.calls[i] == "test_clear") {
            // Every test_clear call in the log came at tick 400.
            EXPECT_EQ(rec.ticks[i], 400u);
        }
}

TEST_F(Tick, LateTicksLetThePumpDropTheirSound) {
    const std::vector<int16_t> queued(600, 1);  // above the 576-sample target
    sound::ring_write(sound::sample_ring(), queued.data(), queued.size());
    // Catching up with the ring past its target, the pump drops that tick's sound.
    tick(true);
    EXPECT_EQ(pump.dropped_ticks, 1u);
    // On time, nothing is dropped even though the ring is still full.
    tick(false);
    EXPECT_EQ(pump.dropped_ticks, 1u);
    // The tick that was not dropped added samples on top of the 600.
    EXPECT_GT(sound::ring_fill(sound::sample_ring()), 600u);

    // Without a device the pump is skipped.
    pump.device = 0;
    tick();
    // Still 2, so the third tick skipped the pump, while the dropped tick still counted as pumped.
    EXPECT_EQ(pump.ticks_pumped, 2u);
}

// Slots start at 400 and come every 120 ticks: 7960 = 400 + 63 * 120 is index 63, and 8080 would
// be 64, beyond the last slot.
TEST(TestClear, Schedule) {
    const struct {
        uint64_t tick;
        int32_t index;
    } cases[] = {
        {0, -1},   {399, -1}, {400, 0},   {401, -1},  {519, -1},
        {520, 1},  {640, 2},  {7960, 63}, {8080, -1}, {UINT64_MAX, -1},
    };
    for (const auto& k : cases) EXPECT_EQ(play::test_clear_index(k.tick), k.index) << k.tick;
}

// Entries are separated by ';' and are three whole integers joined by commas. A '+' sign is taken,
// but spaces, exponents and extra fields are not. Frames must fit an unsigned 32-bit value; level
// and score are signed.
TEST(TestClear, Entries) {
    const struct {
        const char* list;
        int32_t index;
        bool ok;
        int32_t level, score;
        uint32_t frames;
    } cases[] = {
        {"3,5000,2000", 0, true, 3, 5000, 2000},
        {"3,5000,2000", 1, false, 0, 0, 0},
        {"1,10,20;2,30,40", 1, true, 2, 30, 40},
        {"4,50,+60", 0, true, 4, 50, 60},
        {" 4,50,60", 0, false, 0, 0, 0},  // every number read whole
        {"4,50,60 and more", 0, false, 0, 0, 0},
        {"4,5e1,60", 0, false, 0, 0, 0},
        {"4,50,60,70", 0, false, 0, 0, 0},
        {"-1,-2,3", 0, true, -1, -2, 3},
        {"4 ,50,60", 0, false, 0, 0, 0},  // the comma must follow the number
        {"x;5,6,7", 0, false, 0, 0, 0},
        {"x;5,6,7", 1, true, 5, 6, 7},
        {";5,6,7", 0, false, 0, 0, 0},
        {"1,2", 0, false, 0, 0, 0},
        {"1,2,-3", 0, false, 0, 0, 0},  // a negative frame count
        {"1,2,4294967295", 0, true, 1, 2, 4294967295u},
        {"1,2,4294967296", 0, false, 0, 0, 0},
        {"99999999999,1,1", 0, false, 0, 0, 0},
        {"", 0, false, 0, 0, 0},
    };
    for (const auto& k : cases) {
        // e is only checked when the read succeeds.
        TestClearEntry e;
        ASSERT_EQ(play::read_test_clear_entry(k.list, k.index, &e), k.ok)
            << k.list << " #" << k.index;
        if (!k.ok) continue;
        EXPECT_EQ(e.level, k.level) << k.list;
        EXPECT_EQ(e.score, k.score) << k.list;
        EXPECT_EQ(e.frames, k.frames) << k.list;
    }
}

}  // namespace
}  // namespace vorblix

namespace vorblix {
namespace {

TEST(TickSpriteHistory, CurrentBecomesPreviousAndTheBoardBecomesCurrent) {
    auto game = std::make_unique<play::Session>();
    Machine& m = game->machine;
    SpriteHistory& h = game->sprites;
    TickContext c;
    c.game = game.get();
    m.board.sprite_attr[3] = 0x21;
    m.board.sprite_xy[15] = 0x42;
    // Each call moves current into previous, then copies the board's sprite bytes into current.
    play::tick_sprite_history(c);
    EXPECT_EQ(h.current_attr[3], 0x21);
    EXPECT_EQ(h.current_xy[15], 0x42);
    EXPECT_EQ(h.previous_attr[3], 0x00);
    m.board.sprite_attr[3] = 0x22;
    m.board.sprite_xy[15] = 0x43;
    play::tick_sprite_history(c);
    EXPECT_EQ(h.previous_attr[3], 0x21);
    EXPECT_EQ(h.previous_xy[15], 0x42);
    EXPECT_EQ(h.current_attr[3], 0x22);
    EXPECT_EQ(h.current_xy[15], 0x43);
}

}  // namespace
}  // namespace vorblix

namespace vorblix {
namespace {

TEST(TickRewindAndHighScore, SnapshotIsTheStateBeforeTheFrameAndMessagesAreLogged) {
    auto game = std::make_unique<play::Session>();
    Machine& m = game->machine;
    SoundChip& chip = game->chip;
    RewindRing& ring = game->rewind;
    HighScoreKeeper& keeper = game->keeper;
    TickContext c;
    c.game = game.get();

    m.board.ram[5] = 0x42;
    // The snapshot is taken from the machine as it stands, so it matches write_state of the same
    // machine and chip.
    play::tick_rewind_snapshot(c);
    ASSERT_EQ(ring.count, 1u);
    std::vector<uint8_t> expected;
    states::write_state(m, chip, expected, 0);
    EXPECT_EQ(ring.slots[0], expected);

    log::text.clear();
    // With modded rules the keeper's flags must gain assist_modded.
    logic::loaded_rules().modded = 1;
    keeper.message = "High score: a message";
    // The step's console output is captured and thrown away.
    testing::internal::CaptureStdout();
    play::tick_high_score(c);
    testing::internal::GetCapturedStdout();
    // Reset right after the step so later tests start with standard rules.
    logic::reset_rules(logic::loaded_rules());
    EXPECT_NE(keeper.flags & assist_modded, 0u);
    EXPECT_TRUE(keeper.message.empty());
    // The pending message is logged with a newline and then cleared.
    EXPECT_EQ(log::text, "High score: a message\n");
}

// The real replay, autoplay and hash-log steps inside the tick.
TEST_F(Tick, ReplayAutoplayAndHashLogSteps) {
    c.steps.replay_inputs = play::tick_replay_inputs;
    c.steps.autoplay_inputs = play::tick_autoplay_inputs;
    c.steps.hash_log = play::tick_hash_log;
    // The pump is off so the loop below runs only the replay.
    pump.device = 0;

    Replay& replay = game.replay;
    replay.dip = 0x4B;
    replay.frames = 7;
    // Replay lines at frames 0 and 5; each holds until the next line.
    replay.lines = {{0, 0xFF, 0xFF}, {5, 0xFE, 0xFF}};
    replay_playing = 1;
    open_hash_log();
    std::vector<std::string> sha1s;
    while (running) {
        tick();
        // Ticks 1 to 5 play frames 0 to 4 (0xFF); ticks 6 and 7 play from the frame 5 line.
        EXPECT_EQ(in0_seen(), tick_count <= 5 ? 0xFF : 0xFE) << tick_count;
        EXPECT_EQ(dip_seen(), 0x4B);
        std::string sha1;
        // The expected hash of each tick is taken from the board right after that tick.
        play::picture_state_sha1(sha1, machine.board);
        sha1s.push_back(sha1);
    }
    EXPECT_EQ(tick_count, 7u);
    std::rewind(c.outputs.hash_log);
    char line[100];
    for (size_t i = 0; i < sha1s.size(); ++i) {
        ASSERT_NE(std::fgets(line, sizeof line, c.outputs.hash_log), nullptr);
        // Each line is the tick count, a blank and that tick's hash.
        EXPECT_EQ(line, std::to_string(i + 1) + " " + sha1s[i] + "\n");
    }
    EXPECT_EQ(std::fgets(line, sizeof line, c.outputs.hash_log), nullptr) << "one line a tick";

    // --scripted: the generator's coin reaches the board at its frame 400.
    replay_playing = 0;
    options.scripted = 1;
    AutoplayState& autoplay = game.autoplay;
    // Frame 400 is where the generator coins: in0 bit 5 reads pressed (0xDF) and the frame
    // advances by one.
    autoplay.frame = 400;
    tick();
    EXPECT_EQ(in0_seen(), 0xDF);
    EXPECT_EQ(autoplay.frame, 401u);

    // A line that cannot be written stops the log, once, with the reason.
    std::fclose(c.outputs.hash_log);
    // A file opened read-only, so writing the next line fails.
    c.outputs.hash_log = std::fopen("/dev/null", "r");
    ASSERT_NE(c.outputs.hash_log, nullptr);
    std::FILE* read_only = c.outputs.hash_log;
    log::text.clear();
    testing::internal::CaptureStdout();
    tick();
    tick();
    testing::internal::GetCapturedStdout();
    // Tick 9 follows the seven replay ticks and the scripted one.
    const std::string failed = "Hash log: could not write the line of machine tick 9 (Bad file descriptor), so no "
                               "further lines are written\n";
    EXPECT_TRUE(log::text.ends_with(failed)) << log::text;
    // Two ticks ran, yet the message is logged only once, because the first failure sets hash_log
    // to null.
    EXPECT_EQ(log::text.find("Hash log: "), log::text.size() - failed.size()) << "once";
    EXPECT_EQ(c.outputs.hash_log, nullptr);
    // The test closes the read-only file through its own pointer once the tick has let go of it.
    std::fclose(read_only);
}

}  // namespace
}  // namespace vorblix
