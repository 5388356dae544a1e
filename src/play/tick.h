#pragma once
// One machine tick: everything that happens exactly once per frame of the
// board around machine::run_frame, in this order: rewind snapshot and the
// invincibility patch, the live DIP change at the attract screen, the
// standard-settings check, the input ports, the frame, the sound, the sprite
// history, the tick counters, vibration, the light bar, the event log, the
// high score, statistics with achievements and personal bests, the hash log
// and the end of a replay.
//
// The tick owns nothing. TickContext points at the game session and at the
// shell's records in five groups; the application builds it once before the
// main loop. The keyboard and the pad
// are read through read_devices, so the tick itself needs no SDL.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "controls/bindings.h"
#include "controls/one_button_start.h"
#include "controls/play_input.h"
#include "controls/trigger_buttons.h"
#include "controls/vibration.h"
#include "machine/machine.h"
#include "play/achievements.h"
#include "play/audio_pump.h"
#include "play/highscore.h"
#include "play/personal_bests.h"
#include "play/replay.h"
#include "play/rewind.h"
#include "play/session.h"
#include "play/stats.h"
#include "play/tick_hooks.h"
#include "video/picture.h"

namespace vorblix {

// The tick's records. The session holds the game and its records; the
// groups point at the shell's own records. Every pointer is set by the
// application (only outputs.hash_log may be null, and the callables may be
// empty).

// The main loop's counters.
struct TickBoard {
    uint64_t* tick_count = nullptr;         // machine ticks run
    int32_t* ticks_this_pass = nullptr;     // ticks run in this pass of the main loop (the pacing resets it)
};

// The run's options and the settings in force.
struct TickRun {
    uint8_t features = 1;  // 0 in Purist mode and with --scripted: no snapshot, cheat or high score
    uint8_t purist = 0;    // no one-button start, event log, statistics, achievements, bests
    const uint8_t* scripted = nullptr;            // --scripted
    const std::string* events_path = nullptr;     // --events
    const std::string* test_clear = nullptr;      // --test-clear
    const uint8_t* run_summary = nullptr;         // the RUN SUMMARY setting
};

// Where the input ports get their bits besides the session's replay,
// autoplay and one-button start: keys and pad.
struct TickInputs {
    const Bindings* bindings = nullptr;
    const TriggerButtons* triggers = nullptr;
    const uint8_t* bindings_page_open = nullptr;
    const uint8_t* replay_playing = nullptr;
    // Fills what the keyboard and the open pad report this tick; empty = no
    // devices. The application wraps controls::read_input_devices over its
    // pad, so a pad plugged in or out is seen at once.
    std::function<void(InputDevices& out)> read_devices;
};

// What the tick drives besides the machine and the sound: vibration, the
// light bar, the hash log and the main loop's flags.
struct TickOutputs {
    Vibration* vibration = nullptr;  // the queue, the sender over the pad in use and the effect counts
    // The light-bar hook, called with false once a tick; empty = no light bar.
    const std::function<void(bool force)>* light_bar = nullptr;
    std::FILE* hash_log = nullptr;  // --hashlog; null when not given or once a line failed
    uint8_t* redraw = nullptr;      // the main loop's redraw flag
    uint8_t* running = nullptr;     // the main loop's running flag
};

// What the records of the session need from the shell: the clock of the
// summary page (milliseconds since start, SDL_GetTicks; empty reads 0) and
// the toast queue that unlocked achievements join.
struct TickRecords {
    std::function<uint32_t()> now_ms;
    std::vector<int32_t>* toasts = nullptr;
};

struct TickContext {
    play::Session* game = nullptr;  // the machine and the records the tick keeps up to date
    TickBoard board;
    TickRun run;
    TickInputs inputs;
    TickOutputs outputs;
    TickRecords records;
    TickSteps steps;
};

namespace play {

// Runs one machine tick. catching_up is the pacing's flag that this pass is
// over a tick period late; it lets the audio pump drop this tick's sound.
void run_tick(TickContext& c, bool catching_up);

// Whether the game counts as standard for achievements: DIP byte 0xC9, the
// readable rules not chosen and no modified rules loaded.
bool settings_are_standard(const Machine& m, bool readable_rules);

// The --test-clear entry due at tick (counted after this tick): entries are
// taken every 120 ticks from tick 400, at most 64 of them; -1 when none is due.
int32_t test_clear_index(uint64_t tick);
// Reads entry index (from 0) of the ";"-separated list as "level,score,frames"
// (level and score 32-bit, frames unsigned 32-bit). False when the list has
// no such entry, or when it is not three whole numbers in range with nothing
// else (a negative frame count, blanks or words after a number included).
bool read_test_clear_entry(const std::string& list, int32_t index, TestClearEntry* out);

}  // namespace play
}  // namespace vorblix
