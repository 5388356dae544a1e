#pragma once
// What one game session holds, apart from the shell around it: the ROM set
// and the machine, the sound chip and its pump, the game's options and
// inputs, replay and autoplay, the hash log, and the records the tick keeps
// up to date (high score, rewind, slots, events, statistics, achievements,
// personal bests). Nothing here needs SDL; the application owns one and the
// tick reaches it through TickContext.
#include <cstdint>
#include <string>
#include <vector>

#include "controls/one_button_start.h"
#include "log/files.h"
#include "machine/machine.h"
#include "play/achievements.h"
#include "play/audio_pump.h"
#include "play/highscore.h"
#include "play/personal_bests.h"
#include "play/replay.h"
#include "play/rewind.h"
#include "play/slots.h"
#include "play/stats.h"
#include "romset/romset.h"
#include "sound/chip.h"
#include "video/picture.h"

namespace vorblix::play {

struct Session {
    // >>the game
    RomSet roms;
    Machine machine;
    SoundChip chip;
    AudioPump pump;
    SpriteHistory sprites;

    // >>the game's options and inputs
    DipSettings chosen_dip;    // what the player chose
    DipSettings dip_in_force;  // what the running game uses
    InputPorts ports;
    uint8_t standard_settings = 1;  // 1 while every game setting is standard
    uint8_t invincible = 0;         // the INVINCIBLE cheat (not saved)
    uint8_t readable_rules = 0;     // the readable rules are chosen
    Replay replay;                  // --replay; its frame count ends the run
    uint32_t replay_frame = 0;      // the replay frame the next tick reads
    ReplayCursor replay_cursor;
    AutoplayState autoplay;        // the inputs of a --scripted run
    OneButtonStart one_button;
    files::AtomicStream hash_log;  // --hashlog, moved into place whole at the shutdown

    // >>records
    HighScoreKeeper keeper;
    RewindRing rewind;
    std::vector<uint8_t> snapshot;  // the tick's rewind snapshot, reused
    SlotStore slots;
    GameEventLog events;  // the --events detector
    RunStats run_stats;
    GameSummary summary;      // the finished game the summary page shows
    std::string stats_text;   // the GAMEOVER lines of the --stats file
    uint32_t summary_shown_at = 0;
    uint32_t summary_until = 0;  // milliseconds until which the summary page shows; 0 = not shown
    std::vector<LevelResult> taken_results;  // this tick's, for the personal bests
    Achievements achievements;
    std::string achievements_path;  // "achievements.cfg" in the settings folder; empty = not kept
    PersonalBests personal_bests;
    std::string records_path;  // "records.cfg" in the settings folder; empty = not kept
};

}  // namespace vorblix::play
