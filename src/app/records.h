#pragma once
// The run's game events, statistics and achievements as the shell keeps
// them: set up at start-up, told when the game stands still or jumps,
// forgotten by a game restart, and written to the --stats and --events
// files at exit.
#include <string>

#include "app/run.h"

namespace vorblix::app {

// "achievements.cfg" in the settings folder; empty without a folder. Every
// run with a folder reads it, Purist mode too (its ACHIEVEMENTS page lists
// the unlocked ones); Purist mode only unlocks nothing new, as the tick keeps
// no records there. Scripted runs and replays keep them like every other run.
std::string achievements_path(const std::string& settings_folder);

// Start-up: the statistics start empty, the achievement table goes to the
// menu, and the achievements file is read (with its log line).
void start_records(Run& r);
// "records.cfg" in the settings folder, by the same rule as the achievements
// file.
std::string records_path(const std::string& settings_folder);
// Start-up: the personal bests start empty and "records.cfg" is read (no
// log line).
void start_personal_bests(Run& r);
// Pages: the unlock toast and the summary page.
void install_record_pages(Run& r);

// While the game stands still (paused, rewinding, a menu open) both event
// detectors forget their previous snapshot, so nothing of it is read as
// events.
void forget_event_snapshots(Run& r);
// After a state load: both detectors forget their snapshot and the
// achievement run starts from the loaded machine.
void records_after_load(Run& r, bool achievements_count);
// After a rewind step: the statistics' detector forgets its snapshot and the
// achievement run stops counting.
void records_after_rewind(Run& r);
// A game restart: both detectors warm up again, the statistics start anew,
// the achievement run waits for the next game start, no toast is left and a
// shown summary page closes. The unlocked achievements, the --events log's
// events and the --stats lines stay.
void reset_game_records(Run& r);

// The summary page closes on a key, button or click that comes more than
// 700 ms after it appeared; true when this one closed it.
bool close_summary_page(Run& r, uint32_t now_ms);

// Shutdown, after the running game is judged: what saves during the run
// could not write (another copy of the program holding a file's lock) is
// saved now, and the saves still under way or waiting are finished, all
// within files::exit_wait_ms, and less when the run is asked to stop; what
// is still not saved is said, with the reason.
void save_kept_records(Run& r);

// Shutdown: the --stats file (with an ACTIVE line for each player still in
// game) and the --events file, each with its log line.
void write_stats_and_events(Run& r);

}  // namespace vorblix::app
