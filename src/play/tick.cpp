#include "play/tick.h"

#include <cstdio>
#include <limits>
#include <string_view>

#include "log/log.h"
#include "log/numbers.h"
#include "logic/rules.h"
#include "machine/ram_map.h"

namespace vorblix::play {

namespace {

constexpr uint8_t standard_dip = 0xC9;

// The --test-clear schedule: one entry every 120 ticks from tick 400.
constexpr int64_t test_clear_start = 400;
constexpr int64_t test_clear_every = 120;
constexpr int64_t test_clear_entries = 64;

uint8_t byte_at(const TickContext& c, uint16_t address) {
    return machine::read_byte(c.game->machine.board, address);
}

// >>live DIP change

// A DIP change made in the menu reaches the running game only at the attract
// screen, so a game in play keeps its options until it ends. The settings in
// force change even when the game's own set-up cannot run: the board gets the
// new byte with the next input step either way.
void change_dip_live(TickContext& c) {
    const uint8_t wanted = machine::pack_dip(c.game->chosen_dip);
    if (wanted == machine::pack_dip(c.game->dip_in_force) || byte_at(c, ram::main_state) != 1) return;
    c.game->dip_in_force = c.game->chosen_dip;
    c.game->ports.dip = c.game->chosen_dip;
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", wanted);
    if (c.steps.apply_dip_live(c.game->machine, wanted))
        log::write_line(std::string("Game options: DIP settings put into the running game at the "
                                    "attract screen, DIP switches now ") +
                        hex + " (no restart)");
    else
        log::write_line(
            "Game options: DIP settings could not be put into the running game (restart to apply)");
}

// >>standard settings

void check_standard_settings(TickContext& c) {
    const uint8_t standard = settings_are_standard(c.game->machine, c.game->readable_rules) ? 1 : 0;
    if (standard == c.game->standard_settings) return;
    c.game->standard_settings = standard;
    log::write_line(standard
                        ? "Achievements: every game setting is at its standard value again (counts "
                          "from the next game)"
                        : "Achievements: a game setting is not at its standard value, so no "
                          "achievement can unlock until it is put back (a game played like that "
                          "never counts afterwards)");
}

// >>inputs

// Keys and pad, with one-button start's pulses added to COIN and START 1.
void read_live_inputs(TickContext& c) {
    InputDevices devices;
    if (c.inputs.read_devices) c.inputs.read_devices(devices);
    HeldCommands held = controls::read_held_commands(*c.inputs.bindings, devices, *c.inputs.triggers);
    if (c.inputs.bindings->one_button_start && !c.run.purist) {
        bool coin = false, start = false;
        c.steps.one_button_start(c, held.held[key_start1], byte_at(c, ram::credits), byte_at(c, ram::main_state), &coin,
                                 &start);
        held.held[key_coin] = held.held[key_coin] || coin;
        held.held[key_start1] = held.held[key_start1] || start;
    }
    controls::set_play_inputs(c.game->ports, held);
}

// Exactly one source sets the ports: autoplay, a replay, the BINDINGS page
// (everything released) or the player.
void set_inputs(TickContext& c) {
    Board& board = c.game->machine.board;
    InputPorts& ports = c.game->ports;
    if (*c.run.scripted) {
        c.steps.autoplay_inputs(c);
    } else if (*c.inputs.replay_playing) {
        // A replay drives the board directly and leaves the player's ports alone.
        const uint32_t frame = c.game->replay_frame++;
        const ReplayInputs r = c.steps.replay_inputs(c, frame);
        board.in0 = r.in0;
        board.in1 = r.in1;
        board.dip = r.dip;
        return;
    } else if (*c.inputs.bindings_page_open) {
        controls::release_play_inputs(ports);
    } else {
        read_live_inputs(c);
    }
    board.in0 = ports.in0;
    board.in1 = ports.in1;
    board.dip = machine::pack_dip(ports.dip);
}

// >>records

void add_test_clear_result(TickContext& c) {
    const int32_t index = test_clear_index(*c.board.tick_count);
    TestClearEntry entry;
    if (index >= 0 && read_test_clear_entry(*c.run.test_clear, index, &entry))
        c.steps.test_clear_result(c, entry);
}

void keep_records(TickContext& c) {
    c.steps.statistics(c);
    add_test_clear_result(c);
    c.steps.achievements(c);
    c.steps.personal_bests(c);
}

}  // namespace

bool settings_are_standard(const Machine& m, bool readable_rules) {
    return m.board.dip == standard_dip && !readable_rules && logic::loaded_rules().modded == 0;
}

int32_t test_clear_index(uint64_t tick) {
    // Signed: before tick 400 the difference is negative, not a huge count.
    const int64_t t = static_cast<int64_t>(tick) - test_clear_start;
    if (t < 0 || t >= test_clear_entries * test_clear_every || t % test_clear_every != 0) return -1;
    return static_cast<int32_t>(t / test_clear_every);
}

bool read_test_clear_entry(const std::string& list, int32_t index, TestClearEntry* out) {
    if (index < 0) return false;
    std::string_view rest = list;
    for (int32_t i = 0; i < index; ++i) {
        const size_t end = rest.find(';');
        if (end == std::string_view::npos) return false;
        rest.remove_prefix(end + 1);
    }
    // Three numbers between commas, each read whole: an entry that does
    // not read so is skipped.
    const std::string_view entry = rest.substr(0, rest.find(';'));
    const size_t first = entry.find(',');
    const size_t second = first == std::string_view::npos ? first : entry.find(',', first + 1);
    if (second == std::string_view::npos) return false;
    constexpr int64_t int_min = std::numeric_limits<int32_t>::min();
    constexpr int64_t int_max = std::numeric_limits<int32_t>::max();
    const auto level = files::whole_number_in(entry.substr(0, first), int_min, int_max);
    const auto score = files::whole_number_in(entry.substr(first + 1, second - first - 1), int_min, int_max);
    const auto frames = files::whole_number_in(entry.substr(second + 1), 0, std::numeric_limits<uint32_t>::max());
    if (!level || !score || !frames) return false;
    *out = TestClearEntry{static_cast<int32_t>(*level), static_cast<int32_t>(*score), static_cast<uint32_t>(*frames)};
    return true;
}

void run_tick(TickContext& c, bool catching_up) {
    const TickSteps& steps = c.steps;

    // The snapshot holds the state before this tick's frame, so one rewind
    // step goes back to the start of the last tick run.
    if (c.run.features) steps.rewind_snapshot(c);
    steps.invincibility(c, c.run.features && c.game->invincible);
    change_dip_live(c);
    check_standard_settings(c);
    set_inputs(c);

    machine::run_frame(c.game->machine);

    // Without a device the pump does nothing, not even render the chip.
    c.game->pump.late = catching_up ? 1 : 0;
    pump_audio(c.game->pump);

    steps.sprite_history(c);

    // Every later step sees the new count.
    ++*c.board.tick_count;
    ++*c.board.ticks_this_pass;

    steps.vibration(c);
    if (c.outputs.light_bar && *c.outputs.light_bar) (*c.outputs.light_bar)(false);
    if (!c.run.events_path->empty() && !c.run.purist) steps.event_log(c);
    if (c.run.features) steps.high_score(c);
    if (!c.run.purist) keep_records(c);
    if (c.outputs.hash_log) steps.hash_log(c);

    // A replay runs for its frame count; one without a count stops after its
    // first tick.
    if (*c.inputs.replay_playing && *c.board.tick_count >= c.game->replay.frames) *c.outputs.running = 0;
}

}  // namespace vorblix::play
