#pragma once
// The steps of the machine tick that belong to other modules: the rewind
// snapshot, the invincibility patch, the live DIP change, autoplay and replay
// inputs, one-button start, the sprite history, vibration, the event log, the
// high score, statistics, achievements, personal bests and the hash log.
//
// The tick calls each through TickSteps, in its own order and behind its own
// gates (features, Purist, an events path, an open hash log). Each function
// below is its module's step over the session and the records in
// TickContext; tests swap the pointers for recorders.
#include <cstdint>

namespace vorblix {

struct Machine;
struct TickContext;

// What a replay puts on the board for one frame: the two input ports and the
// replay's DIP byte. A replay without lines reads released.
struct ReplayInputs {
    uint8_t in0 = 0xFF;
    uint8_t in1 = 0xFF;
    uint8_t dip = 0xC9;
};

// One entry of the --test-clear list: a round cleared by player 1.
struct TestClearEntry {
    int32_t level = 0;
    int32_t score = 0;
    uint32_t frames = 0;
};

namespace play {

// >>tick steps of other modules

// Before the frame, with features on: the machine state (assist byte 0) into
// the scratch vector and the rewind ring.
void tick_rewind_snapshot(TickContext& c);
// Before the frame, every tick: on = features and the INVINCIBLE setting.
// On: patch the ROM when unpatched, set the patch flag, CHEAT HELP while
// playing. Off: undo the patch when patched and clear the flag.
void tick_invincibility(TickContext& c, bool on);
// The live DIP change at the attract screen: true when the game's own DIP
// set-up ran with dip and its RAM was committed.
bool tick_apply_dip_live(Machine& m, uint8_t dip);
// With --scripted: the autoplay generator advances and sets the ports.
void tick_autoplay_inputs(TickContext& c);
// While a replay plays: the ports and DIP byte for the replay frame given
// (the counter's value before this tick's increment), read from the loaded
// replay through its cursor.
ReplayInputs tick_replay_inputs(const TickContext& c, uint32_t frame);
// Live input with one-button start on and Purist off: one step of the
// sequencer; *coin and *start are its pulses.
void tick_one_button_start(TickContext& c, bool start_held, int credits, int game_state,
                           bool* coin, bool* start);
// After the frame and the sound: previous sprite bytes = current, current =
// the board's 16 attribute bytes and 16 coordinate bytes.
void tick_sprite_history(TickContext& c);
// After the counters, every tick; the step tests the open pad, its rumble
// and the vibration level itself.
void tick_vibration(TickContext& c);
// With an events path and Purist off: the --events detector on this tick's
// snapshot.
void tick_event_log(TickContext& c);
// With features on: high-score tracking, the MODDED assist flag and the
// keeper's pending message.
void tick_high_score(TickContext& c);
// Purist off: the statistics' own detector, its events folded into the
// players' statistics, the current player's score and frames, a finished
// game's summary, GAMEOVER line and summary page; then this tick's level
// results are taken out for the personal bests.
void tick_statistics(TickContext& c);
// Purist off: a --test-clear entry due this tick joins the taken level
// results (player 1).
void tick_test_clear_result(TickContext& c, const TestClearEntry& entry);
// Purist off, after the level results: the statistics' new events through
// the achievement rules (counting only in a standard game without assists
// but a state load), each unlock toasted and logged, the file saved.
void tick_achievements(TickContext& c);
// Purist off, last: this tick's level results (the session's taken_results,
// rounds cleared and --test-clear entries) into the personal bests.
void tick_personal_bests(TickContext& c);
// With the hash-log file open: its line for this tick, "N SHA1". A line that
// cannot be written is logged and ends the log (the file is left unset).
void tick_hash_log(TickContext& c);

}  // namespace play

// The tick's calls into other modules, one per step, starting at the
// defaults above.
struct TickSteps {
    void (*rewind_snapshot)(TickContext&) = play::tick_rewind_snapshot;
    void (*invincibility)(TickContext&, bool on) = play::tick_invincibility;
    bool (*apply_dip_live)(Machine&, uint8_t dip) = play::tick_apply_dip_live;
    void (*autoplay_inputs)(TickContext&) = play::tick_autoplay_inputs;
    ReplayInputs (*replay_inputs)(const TickContext&, uint32_t frame) = play::tick_replay_inputs;
    void (*one_button_start)(TickContext&, bool start_held, int credits, int game_state, bool* coin,
                             bool* start) = play::tick_one_button_start;
    void (*sprite_history)(TickContext&) = play::tick_sprite_history;
    void (*vibration)(TickContext&) = play::tick_vibration;
    void (*event_log)(TickContext&) = play::tick_event_log;
    void (*high_score)(TickContext&) = play::tick_high_score;
    void (*statistics)(TickContext&) = play::tick_statistics;
    void (*test_clear_result)(TickContext&, const TestClearEntry&) = play::tick_test_clear_result;
    void (*achievements)(TickContext&) = play::tick_achievements;
    void (*personal_bests)(TickContext&) = play::tick_personal_bests;
    void (*hash_log)(TickContext&) = play::tick_hash_log;
};

}  // namespace vorblix
