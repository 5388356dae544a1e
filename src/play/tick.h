#pragma once
// One machine tick: everything that happens exactly once per frame of the
// board around machine::run_frame, in this order: rewind snapshot and the
// invincibility patch, the live DIP change at the attract screen, the
// standard-settings check, the input ports, the frame, the sound, the sprite
// history, the tick counters, vibration, the light bar, the event log, the
// high score, statistics with achievements and personal bests, the hash log
// and the end of a replay.
//
// The tick owns nothing. TickContext points at the application's records in
// five groups; the application builds it once before the main loop. The keyboard and the pad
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
#include "play/stats.h"
#include "play/tick_hooks.h"
#include "video/picture.h"

namespace vorblix {

// The tick's records, in five groups. Every pointer is set by the
// application (only outputs.hash_log may be null, and the callables may be
// empty).

// The machine and what the tick keeps of its board.
struct TickBoard {
    Machine* machine = nullptr;
    const SoundChip* chip = nullptr;        // the sound chip's registers, for the rewind snapshot
    SpriteHistory* sprites = nullptr;       // the sprite bytes of the last two ticks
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
    const uint8_t* invincible = nullptr;          // the INVINCIBLE setting
    const DipSettings* menu_dip = nullptr;        // what the player chose in the menu
    DipSettings* dip_in_force = nullptr;
    const uint8_t* readable_rules = nullptr;      // the readable rules are chosen
    uint8_t* standard_settings = nullptr;         // 1 while every game setting is standard (starts 1)
    const uint8_t* run_summary = nullptr;         // the RUN SUMMARY setting
};

// Where the input ports get their bits: keys and pad, the replay, the
// generator of --scripted runs and the one-button start.
struct TickInputs {
    InputPorts* ports = nullptr;
    const Bindings* bindings = nullptr;
    const TriggerButtons* triggers = nullptr;
    const uint8_t* bindings_page_open = nullptr;
    const uint8_t* replay_playing = nullptr;
    uint32_t* replay_frame = nullptr;          // the replay frame the next tick reads
    const Replay* replay = nullptr;            // the loaded replay
    ReplayCursor* replay_cursor = nullptr;
    const uint32_t* replay_frames = nullptr;   // the loaded replay's frame count: the run ends there
    AutoplayState* autoplay = nullptr;         // the generator of --scripted runs
    // Fills what the keyboard and the open pad report this tick; empty = no
    // devices. The application wraps controls::read_input_devices over its
    // pad, so a pad plugged in or out is seen at once.
    std::function<void(InputDevices& out)> read_devices;
    OneButtonStart* one_button = nullptr;      // the one-button start sequencer
};

// What the tick drives besides the machine: sound, vibration, the light
// bar, the hash log and the main loop's flags.
struct TickOutputs {
    AudioPump* pump = nullptr;
    Vibration* vibration = nullptr;  // the queue, the sender over the pad in use and the effect counts
    // The light-bar hook, called with false once a tick; empty = no light bar.
    const std::function<void(bool force)>* light_bar = nullptr;
    std::FILE* hash_log = nullptr;  // --hashlog; null when not given or once a line failed
    uint8_t* redraw = nullptr;      // the main loop's redraw flag
    uint8_t* running = nullptr;     // the main loop's running flag
};

// The records the tick keeps up to date.
struct TickRecords {
    // The high score and the reasons a game does not count.
    HighScoreKeeper* keeper = nullptr;
    // The rewind snapshot: the state before each frame, written into the
    // reused scratch vector and pushed into the ring.
    std::vector<uint8_t>* scratch = nullptr;
    RewindRing* rewind = nullptr;
    // Events and statistics (Purist off). The events log is the --events
    // detector's; the statistics keep their own. A finished game's summary
    // is copied for the summary page, shown from summary_shown_at until
    // summary_until (milliseconds of now_ms, 0 = not shown) when the RUN
    // SUMMARY setting is on.
    GameEventLog* events = nullptr;
    RunStats* run_stats = nullptr;
    GameSummary* summary = nullptr;
    std::string* stats_text = nullptr;  // the GAMEOVER lines of the --stats file
    uint32_t* summary_shown_at = nullptr;
    uint32_t* summary_until = nullptr;
    std::function<uint32_t()> now_ms;  // milliseconds since start (SDL_GetTicks); empty reads 0
    // The level results taken this tick (rounds cleared and --test-clear
    // entries), for the personal bests; emptied at the start of each tick's
    // statistics.
    std::vector<LevelResult>* taken_results = nullptr;
    // Achievements: the unlocked ids go to the toast queue; the file is kept
    // at achievements_path (empty = not kept).
    Achievements* achievements = nullptr;
    std::vector<int32_t>* toasts = nullptr;
    const std::string* achievements_path = nullptr;
    // Personal bests: the taken level results folded in, the file rewritten
    // at records_path (empty = not kept) on every improvement.
    PersonalBests* personal_bests = nullptr;
    const std::string* records_path = nullptr;
};

struct TickContext {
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
