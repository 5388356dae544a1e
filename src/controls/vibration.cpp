/*
 * Turns changes between successive game snapshots into timed vibration effects and motor commands.
 * rumble_update compares each snapshot with the previous one after a warm-up period, queues
 * effects and returns a bit per kind found. rumble_send_tick mixes the patterns of the queued
 * effects by taking each channel's maximum, scales the result for the pad family and level, and
 * hands it to send_rumble, which holds back repeats; it then ages the effects and drops those that
 * have expired. Level 0 queues nothing, and level 1 drops dots, beats and half beats and scales
 * output to 60%.
 */
#include "controls/vibration.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "log/log.h"

namespace vorblix::pads {
namespace {

// Keeps RumbleSnapshot at exactly 22 32-bit fields.
static_assert(sizeof(RumbleSnapshot) == 22 * sizeof(int32_t));

// During the first 320 ticks nothing is detected, but the previous snapshot is still stored.
constexpr int32_t warm_up_ticks = 320;
constexpr uint32_t send_ms = 120;    // each send runs the motors this long
// A steady non-zero request is sent again on every 6th repeated tick, so each 120 ms run is
// renewed before it ends.
constexpr int32_t resend_every = 6;  // a steady request is sent again within those 120 ms
constexpr int32_t beat_period = 24;
constexpr int32_t half_beat_at = 10;
constexpr float light_scale = 0.6f;

struct KindRow {
    const char* name;
    int32_t ticks;
};
// By kind 0-9.
constexpr KindRow kind_rows[rumble_kind_count] = {
    {"COIN", 4},        {"DOT", 3},       {"ENERGIZER", 22}, {"GHOST EATEN", 16}, {"FRUIT", 12},
    {"EXTRA LIFE", 30}, {"DEATH", 110},   {"LEVEL DONE", 40}, {"FRIGHT END", 5},  {"GHOST NEAR", 8},
};
constexpr int32_t half_beat_ticks = 6;

// Motor scales by family: low, high, triggers.
struct FamilyScale {
    float low, high, trigger;
};
FamilyScale family_scale(int profile) {
    switch (profile) {
        case rumble_xbox: return {1.0f, 1.0f, 0.85f};
        case rumble_ps4: return {0.9f, 1.2f, 0.0f};
        case rumble_ps5: return {0.8f, 0.9f, 0.0f};
        default: return {1.0f, 1.0f, 0.0f};
    }
}

bool full(const RumbleQueue& q) { return q.level >= 2; }

// Queues without the level filter of rumble_add; the callers test the level.
uint32_t queue(RumbleQueue& q, int kind, float strength) {
    q.effects.push_back({kind, 0, strength});
    return 1u << kind;
}

// The score steps of one tick: a dot, an energizer, a fruit or a ghost.
uint32_t score_effects(RumbleQueue& q, int32_t d) {
    // d is the score gain over one tick. For example, 1230 to 1280 gives 50 and an energizer.
    // Gains that match no case, such as 210, queue nothing.
    if (q.level == 0) return 0;
    switch (d) {
        case 10: return full(q) ? queue(q, rumble_dot, 1.0f) : 0;
        case 50: return queue(q, rumble_energizer, 1.0f);
        case 100: case 300: case 500: case 700: case 1000: case 2000: case 3000: case 5000:
            return queue(q, rumble_fruit, 1.0f);
        case 200: return queue(q, rumble_ghost_eaten, 0.6f);
        case 400: return queue(q, rumble_ghost_eaten, 0.75f);
        case 800: return queue(q, rumble_ghost_eaten, 0.9f);
        case 1600: return queue(q, rumble_ghost_eaten, 1.0f);
        default: return 0;
    }
}

// A beat when a ghost comes near and every 24 ticks while it stays near, a
// weaker half beat 10 ticks after each beat.
uint32_t heartbeat(RumbleQueue& q, const RumbleSnapshot& s) {
    // q.heartbeat is -1 while no ghost is near, and otherwise counts ticks since the first beat.
    // For example, p = -1 gives a beat and next = 1, p = 10 gives a half beat, and p = 24 gives
    // the next beat.
    uint32_t bits = 0;
    int32_t next = -1;
    if (s.sub_state == 3 && s.dying == 0) {
        const float c = closeness(s.hero_x, s.hero_y, s.ghost_x, s.ghost_y, s.ghost_frightened);
        if (c > 0) {
            const int32_t p = q.heartbeat;
            if (p < 0 || p % beat_period == 0) {
                // The beat grows with closeness: c = 1 gives 1.0 and c = 0.5 gives 0.675. The
                // counter still advances when the level filters the beat out.
                if (full(q)) bits |= queue(q, rumble_ghost_near, 0.65f * c + 0.35f);
                next = p < 0 ? 1 : p + 1;
            } else {
                if (p % beat_period == half_beat_at) rumble_add(q, rumble_half_beat, 0.5f * c + 0.25f);
                next = p + 1;
            }
        }
    }
    q.heartbeat = next;
    return bits;
}

uint32_t detect(RumbleQueue& q, const RumbleSnapshot& p, const RumbleSnapshot& s) {
    uint32_t bits = 0;
    // A coin is detected even when game_state is not 3 in either snapshot. Such ticks reset the
    // heartbeat and detect nothing else.
    const bool coin = p.credits < s.credits && q.level != 0;
    if (s.game_state != 3 || p.game_state != 3) {
        if (coin) bits |= queue(q, rumble_coin, 1.0f);
        q.heartbeat = -1;
        return bits;
    }
    if (coin) bits |= queue(q, rumble_coin, 1.0f);
    const int32_t d = s.score - p.score;
    bits |= score_effects(q, d);
    // An extra life counts only when the score also rose in that tick.
    if (s.lives == p.lives + 1 && d > 0) bits |= rumble_add(q, rumble_extra_life, 1.0f);
    if (s.dying != 0 && p.dying == 0 && q.level != 0) bits |= queue(q, rumble_death, 1.0f);
    if (s.level == p.level + 1 && q.level != 0) bits |= queue(q, rumble_level_done, 1.0f);
    if (p.frightened != 0 && s.frightened == 0) {
        // The fright ending as the hero dies is the death, not a fright end.
        if (s.dying != 0) {
            q.heartbeat = -1;
            return bits;
        }
        bits |= rumble_add(q, rumble_fright_end, 1.0f);
    }
    return bits | heartbeat(q, s);
}

// Rounds to the nearest step. For example, 0.5 gives 32768.
uint16_t motor_level(float v) {
    if (v <= 0) return 0;
    if (v >= 1) return 65535;
    return static_cast<uint16_t>(v * 65535.0f + 0.5f);
}

bool is_zero(const RumbleRequest& r) { return r == RumbleRequest{}; }

// Only real sends update the count and the maxima. strongest_trigger reads the left value, which
// mix_request makes equal to the right one.
void send(RumbleSender& s, const RumbleRequest& r) {
    if (s.sends->rumble) s.sends->rumble(motor_level(r.low), motor_level(r.high), send_ms);
    if (s.pad->has_trigger_rumble && s.sends->rumble_triggers)
        s.sends->rumble_triggers(motor_level(r.left), motor_level(r.right), send_ms);
    ++s.sent;
    s.strongest_low = std::max(s.strongest_low, r.low);
    s.strongest_high = std::max(s.strongest_high, r.high);
    s.strongest_trigger = std::max(s.strongest_trigger, r.left);
    s.last = r;
}

// Truncates, so 0.999 reports 99.
int percent(float v) { return static_cast<int>(v * 100.0f); }

}  // namespace

// The half beat, outside the table, lasts 6 ticks. Any other unknown kind lasts 1 tick.
int rumble_duration(int kind) {
    if (kind >= 0 && kind < rumble_kind_count) return kind_rows[kind].ticks;
    return kind == rumble_half_beat ? half_beat_ticks : 1;
}

uint32_t rumble_add(RumbleQueue& q, int kind, float strength) {
    if (q.level == 0) return 0;
    if (q.level == 1 && (kind == rumble_dot || kind == rumble_ghost_near || kind == rumble_half_beat)) return 0;
    q.effects.push_back({kind, 0, strength});
    // The half beat and other kinds outside 0-9 are queued but return no bit.
    return kind >= 0 && kind < rumble_kind_count ? 1u << kind : 0;
}

uint32_t rumble_update(RumbleQueue& q, const RumbleSnapshot& s) {
    ++q.ticks;
    uint32_t bits = 0;
    if (q.ticks > warm_up_ticks && q.has_previous) bits = detect(q, q.previous, s);
    q.previous = s;
    q.has_previous = 1;
    return bits;
}

void rumble_age(RumbleQueue& q) {
    for (RumbleEffect& e : q.effects) ++e.age;
    // Mixing comes before aging, so a 4-tick COIN is heard at ages 0-3 and removed on reaching 4.
    std::erase_if(q.effects, [](const RumbleEffect& e) { return e.age >= rumble_duration(e.kind); });
}

void vibration_pattern(int kind, int age, float strength, float* low, float* high, float* trigger) {
    const float a = static_cast<float>(age);
    const float s = strength;
    switch (kind) {
        case rumble_coin: *high = 0.45f; break;
        case rumble_dot: *high = 0.3f; break;
        case rumble_energizer: {
            // The energizer fades linearly over its 22 ticks. For example, age 11 gives b = 0.5
            // and a low of 0.325.
            const float b = 1.0f - a / 22.0f;
            *low = 0.65f * b;
            *high = 0.55f * b;
            *trigger = 0.7f * b;
            break;
        }
        case rumble_ghost_eaten:
            *low = (1.0f - a / 16.0f) * s;
            *high = std::max(1.0f - a / 11.0f, 0.0f) * s;
            *trigger = (1.0f - a / 16.0f) * s;
            break;
        case rumble_fruit:
            if (age % 6 < 3) {
                *low = 0.3f;
                *high = 0.7f;
            }
            break;
        case rumble_extra_life:
            if (age % 10 < 4) {
                // Age/10 steps the level up per burst: ages 0-3 give 0.4, 10-13 give 0.6 and 20-23
                // give 0.8.
                const float v = 0.4f + 0.2f * static_cast<float>(age / 10);
                *low = *high = *trigger = v;
            }
            break;
        case rumble_death: {
            // The high motor switches on and off every 5 ticks while the whole death pattern
            // fades.
            const float p = std::pow(std::max(1.0f - a / 110.0f, 0.0f), 1.3f);
            *low = p;
            *high = (age / 5) % 2 == 0 ? 0.6f * p : 0.0f;
            *trigger = 0.5f * p;
            break;
        }
        case rumble_level_done:
            if (age % 20 < 8) {
                *low = 0.5f;
                *high = 0.6f;
                *trigger = 0.5f;
            }
            break;
        case rumble_fright_end: *high = 0.35f; break;
        case rumble_ghost_near: *low = (1.0f - a / 8.0f) * 0.55f * s; break;
        case rumble_half_beat: *low = 0.35f * s * (1.0f - a / 6.0f); break;
        default: break;
    }
}

// Uses Chebyshev distance to each unfrightened ghost, with the result 0 at 28 or more. For
// example, distance 0 gives 1.0 and distance 14 gives 0.5. The nearest ghost decides.
float closeness(int32_t hero_x, int32_t hero_y, const std::array<int32_t, 4>& ghost_x,
                const std::array<int32_t, 4>& ghost_y, const std::array<int32_t, 4>& ghost_frightened) {
    float c = 0.0f;
    for (size_t k = 0; k < 4; ++k) {
        if (ghost_frightened[k] != 0) continue;
        const int32_t dist = std::max(std::abs(ghost_x[k] - hero_x), std::abs(ghost_y[k] - hero_y));
        if (dist < 28) c = std::max(c, static_cast<float>(28 - dist) / 28.0f);
    }
    return c;
}

// Effects combine by per-channel maximum, not by sum. The PS4 and PS5 family scales are zero for
// triggers, so those pads get no trigger output.
RumbleRequest mix_request(const RumbleQueue& q, int profile, bool has_trigger_rumble) {
    float low = 0, high = 0, trigger = 0;
    for (const RumbleEffect& e : q.effects) {
        float l = 0, h = 0, t = 0;
        vibration_pattern(e.kind, e.age, e.strength, &l, &h, &t);
        low = std::max(low, l);
        high = std::max(high, h);
        trigger = std::max(trigger, t);
    }
    const FamilyScale f = family_scale(profile);
    const float level = q.level == 1 ? light_scale : 1.0f;
    low = std::clamp(low * f.low * level, 0.0f, 1.0f);
    high = std::clamp(high * f.high * level, 0.0f, 1.0f);
    trigger = has_trigger_rumble ? std::clamp(trigger * f.trigger * level, 0.0f, 1.0f) : 0.0f;
    return {low, high, trigger, trigger};
}

// An unchanged zero request is never sent again. A stop halts the motors with duration 0 and does
// not raise the sent count.
void send_rumble(RumbleSender& s, const RumbleRequest& r) {
    if (!s.pad || !s.sends || !s.pad->controller || !s.pad->has_rumble) return;
    if (r == s.last) {
        if (is_zero(r) || ++s.repeat < resend_every) return;
        s.repeat = 0;
        send(s, r);
        return;
    }
    s.repeat = 0;
    if (is_zero(r)) {
        // A stop: the motors halt at once, and it is no motor command.
        if (s.sends->rumble) s.sends->rumble(0, 0, 0);
        if (s.pad->has_trigger_rumble && s.sends->rumble_triggers) s.sends->rumble_triggers(0, 0, 0);
        s.last = r;
        return;
    }
    send(s, r);
}

// A stop is sent only if the last request was not already zero.
void stop_rumble(RumbleQueue& q, RumbleSender& s) {
    q.effects.clear();
    if (!is_zero(s.last)) send_rumble(s, RumbleRequest{});
}

void forget_history(RumbleQueue& q) {
    q.has_previous = 0;
    q.effects.clear();
    q.heartbeat = -1;
}

void set_rumble_level(RumbleQueue& q, int setting, bool purist) {
    // A setting outside 0-2 is clamped, and Purist forces 0. Level 0 also empties the queue at
    // once.
    q.level = purist ? 0u : static_cast<uint32_t>(std::clamp(setting, 0, 2));
    if (q.level == 0) q.effects.clear();
}

void rumble_send_tick(Vibration& v) {
    const Pad* pad = v.sender.pad;
    const bool triggers = pad && pad->has_trigger_rumble;
    send_rumble(v.sender, mix_request(v.queue, pad ? pad->profile : rumble_other, triggers));
    rumble_age(v.queue);
}

bool vibration_on(const Vibration& v) {
    const Pad* pad = v.sender.pad;
    return pad && pad->controller && pad->has_rumble && v.queue.level != 0;
}

void vibration_tick(Vibration& v, const RumbleSnapshot& s, uint64_t tick) {
    const uint32_t bits = rumble_update(v.queue, s);
    for (int k = 0; k < rumble_kind_count; ++k) {
        if (!(bits & (1u << k))) continue;
        // Counts include dots, but dots are not logged, which keeps the log from a line per dot.
        ++v.counts[size_t(k)];
        if (k != rumble_dot)
            log::write_line(std::string("Vibration: ") + kind_rows[k].name + " at machine frame " +
                            std::to_string(tick));
    }
    rumble_send_tick(v);
}

void rumble_demo(Vibration& v) {
    const Pad* pad = v.sender.pad;
    if (v.queue.level == 0 || !pad || !pad->controller || !pad->has_rumble) return;
    // The energizer is queued and sent at once, without waiting for the next tick.
    rumble_add(v.queue, rumble_energizer, 1.0f);
    rumble_send_tick(v);
}

std::string vibration_summary(const Vibration& v) {
    const RumbleSender& s = v.sender;
    std::string line = "Vibration summary: " + std::to_string(s.sent) + " motor commands sent, strongest big motor " +
                       std::to_string(percent(s.strongest_low)) + "%, small motor " +
                       std::to_string(percent(s.strongest_high)) + "%, triggers " +
                       std::to_string(percent(s.strongest_trigger)) + "%; effects: ";
    for (int k = 0; k < rumble_kind_count; ++k) {
        if (k) line += ", ";
        line += std::string(kind_rows[k].name) + " " + std::to_string(v.counts[size_t(k)]);
    }
    return line;
}

}  // namespace vorblix::pads
