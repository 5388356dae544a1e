#pragma once
// Vibration: each machine tick a snapshot of the game's work RAM is compared
// with the last one to detect events; each event queues an effect; the queued
// effects are mixed through per-kind motor curves into one request, scaled
// for the pad family and the strength chosen, and sent by a rule that keeps
// the motors running without flooding the pad. Plain C++; the sends go
// through PadSends.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "controls/pad.h"
#include "controls/pad_sends.h"

namespace vorblix {

// The effect kinds 0-9 (the bit of each in rumble_update's result) and the
// half beat of the heartbeat, which has no name and no bit.
enum RumbleKind : int32_t {
    rumble_coin = 0,
    rumble_dot = 1,
    rumble_energizer = 2,
    rumble_ghost_eaten = 3,
    rumble_fruit = 4,
    rumble_extra_life = 5,
    rumble_death = 6,
    rumble_level_done = 7,
    rumble_fright_end = 8,
    rumble_ghost_near = 9,
    rumble_half_beat = 109,
};
inline constexpr int rumble_kind_count = 10;

struct RumbleEffect {
    int32_t kind = 0;
    int32_t age = 0;  // ticks since it was queued
    float strength = 1.0f;
};

// The game RAM that vibration reads after each frame.
struct RumbleSnapshot {
    int32_t game_state = 0;  // 0x4E00, 3 = a game in play
    int32_t sub_state = 0;   // 0x4E04, 3 = the level in play
    int32_t level = 0;       // 0x4E13
    int32_t lives = 0;       // 0x4E14
    int32_t credits = 0;     // 0x4E6E
    int32_t dying = 0;       // 0x4DA5
    int32_t frightened = 0;  // 0x4DA6
    int32_t score = 0;       // both players' scores added, a dot is 10
    int32_t hero_x = 0, hero_y = 0;
    std::array<int32_t, 4> ghost_x{}, ghost_y{}, ghost_frightened{};
};

struct RumbleQueue {
    uint32_t level = 0;  // 0 off, 1 light, 2 full
    int32_t ticks = 0;   // rumble_update calls so far
    std::vector<RumbleEffect> effects;  // oldest first
    RumbleSnapshot previous;
    uint8_t has_previous = 0;
    int32_t heartbeat = -1;  // heartbeat phase, -1 while no ghost is near
};

// Motor levels 0..1: the big low-frequency motor, the small high-frequency
// one and the two trigger motors.
struct RumbleRequest {
    float low = 0, high = 0, left = 0, right = 0;
    friend bool operator==(const RumbleRequest&, const RumbleRequest&) = default;
};

// What the send rule keeps, and what the exit summary reports.
struct RumbleSender {
    const Pad* pad = nullptr;         // the pad in use: controller, has_rumble, has_trigger_rumble
    const PadSends* sends = nullptr;  // where the motor levels go
    RumbleRequest last;               // the request last sent
    int32_t repeat = 0;               // ticks the same request has been asked for again
    int32_t sent = 0;                 // motor commands sent (stops not counted)
    float strongest_low = 0, strongest_high = 0, strongest_trigger = 0;
};

// The whole vibration state of a run: the queue, the sender and the count of
// each effect kind started.
struct Vibration {
    RumbleQueue queue;
    RumbleSender sender;
    std::array<int32_t, rumble_kind_count> counts{};
};

namespace pads {

// The effect's length in ticks; 1 for an unknown kind.
int rumble_duration(int kind);
// Queues {kind, 0, strength} unless the level is 0, or the level is light and
// the kind is DOT, GHOST NEAR or the half beat. Returns 1 << kind when it
// queued a kind 0-9, else 0.
uint32_t rumble_add(RumbleQueue& q, int kind, float strength);
// Event detection over the snapshot of this tick: the bits of the kinds
// queued. The first 320 calls, and the first after the history was cleared,
// only keep the snapshot.
uint32_t rumble_update(RumbleQueue& q, const RumbleSnapshot& s);
// Every effect one tick older; those that reached their length are removed.
void rumble_age(RumbleQueue& q);
// The motor levels of one effect at its age; an output the kind does not
// drive is left as it was.
void vibration_pattern(int kind, int age, float strength, float* low, float* high, float* trigger);
// The nearest ghost that is not frightened, as 0..1: (28 - distance) / 28
// for a distance below 28 in the larger of the two directions, else 0.
float closeness(int32_t hero_x, int32_t hero_y, const std::array<int32_t, 4>& ghost_x,
                const std::array<int32_t, 4>& ghost_y, const std::array<int32_t, 4>& ghost_frightened);
// The queued effects mixed (the largest level per motor), scaled for the
// profile and the level (light is 0.6 of full) and clamped; no trigger level
// without trigger motors.
RumbleRequest mix_request(const RumbleQueue& q, int profile, bool has_trigger_rumble);
// The send rule: a new request goes out at once, a steady one every 6th tick,
// a stop (all zero) once and uncounted. Nothing without a controller that
// has rumble motors.
void send_rumble(RumbleSender& s, const RumbleRequest& r);
// Empties the queue and stops the motors when they were running.
void stop_rumble(RumbleQueue& q, RumbleSender& s);
// Forgets the previous snapshot, the queued effects and the heartbeat (a
// pause, a pad change, a loaded state).
void forget_history(RumbleQueue& q);
// Sets the level in force: 0 in Purist mode, else the setting clamped to
// 0..2; the queue is emptied when it becomes 0.
void set_rumble_level(RumbleQueue& q, int setting, bool purist);
// The mix, the send and the ageing of one tick, after rumble_update.
void rumble_send_tick(Vibration& v);
// Whether the tick's vibration step runs: a controller with rumble motors is
// open and the level is not 0.
bool vibration_on(const Vibration& v);
// The tick's vibration step over this tick's snapshot: detection, the count
// of each kind started (and, but for DOT, its line " at machine frame "
// tick), then the mix, the send and the ageing.
void vibration_tick(Vibration& v, const RumbleSnapshot& s, uint64_t tick);
// The VIBRATION menu command's demonstration: an ENERGIZER queued and one
// request mixed and sent at once (with the level on and a pad with motors).
void rumble_demo(Vibration& v);
// "Vibration summary: ..." of the exit report.
std::string vibration_summary(const Vibration& v);

}  // namespace pads
}  // namespace vorblix
