// Vibration without SDL: the events read from pairs of snapshots, the motor
// curves at known ages, the mix with its family and level scales, and the
// send rule through a recorder in place of the pad.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/vibration.h"
#include "log/log.h"

namespace vorblix {
namespace {

// rumble_update and rumble_add return a mask with bit number kind set for each effect that was
// reported.
constexpr uint32_t bit(int kind) { return 1u << kind; }

// A level in play: hero at (100, 100), every ghost far away.
RumbleSnapshot playing() {
    RumbleSnapshot s;
    s.game_state = 3;
    s.sub_state = 3;
    s.level = 2;
    s.lives = 3;
    s.credits = 1;
    s.score = 1230;
    s.hero_x = s.hero_y = 100;
    s.ghost_x = {10, 10, 10, 10};
    s.ghost_y = {10, 10, 10, 10};
    return s;
}

// A queue past its warm-up that holds previous as its last snapshot.
RumbleQueue warm(uint32_t level, const RumbleSnapshot& previous) {
    RumbleQueue q;
    q.level = level;
    q.ticks = 320;
    q.previous = previous;
    // Without has_previous the next update would only store the snapshot rather than compare
    // against previous.
    q.has_previous = 1;
    return q;
}

// The kind and strength one queued effect is expected to have, in queue order.
struct Queued {
    int kind;
    float strength;
};

TEST(Vibration, EventsFromSnapshotPairs) {
    using Change = std::function<void(RumbleSnapshot&)>;
    struct Case {
        const char* what;
        uint32_t level;
        Change before, after;
        uint32_t bits;
        std::vector<Queued> queued;
    };
    const Change same = [](RumbleSnapshot&) {};
    auto score = [](int d) { return [d](RumbleSnapshot& s) { s.score += d; }; };
    // The score delta picks the event: 10 a dot, 50 an energizer, 700 a fruit, and 200, 400, 800
    // or 1600 a ghost, at strengths 0.6, 0.75, 0.9 and 1.0. A delta of 20 matches none of these.
    const Case cases[] = {
        {"a dot at full", 2, same, score(10), bit(rumble_dot), {{rumble_dot, 1}}},
        {"a dot at light queues nothing", 1, same, score(10), 0, {}},
        {"two dots in one tick", 2, same, score(20), 0, {}},
        {"an energizer", 1, same, score(50), bit(rumble_energizer), {{rumble_energizer, 1}}},
        {"a fruit", 2, same, score(700), bit(rumble_fruit), {{rumble_fruit, 1}}},
        {"the first ghost", 2, same, score(200), bit(rumble_ghost_eaten), {{rumble_ghost_eaten, 0.6f}}},
        {"the second ghost", 2, same, score(400), bit(rumble_ghost_eaten), {{rumble_ghost_eaten, 0.75f}}},
        {"the third ghost", 2, same, score(800), bit(rumble_ghost_eaten), {{rumble_ghost_eaten, 0.9f}}},
        {"the fourth ghost", 2, same, score(1600), bit(rumble_ghost_eaten), {{rumble_ghost_eaten, 1.0f}}},
        {"a ghost eaten as an extra life is given", 2, same,
         [](RumbleSnapshot& s) { s.score += 400; s.lives += 1; },
         bit(rumble_ghost_eaten) | bit(rumble_extra_life), {{rumble_ghost_eaten, 0.75f}, {rumble_extra_life, 1}}},
        {"a life more without points is no extra life", 2, same, [](RumbleSnapshot& s) { s.lives += 1; }, 0, {}},
        {"a coin in play", 1, same, [](RumbleSnapshot& s) { s.credits += 1; }, bit(rumble_coin), {{rumble_coin, 1}}},
        {"a coin on the attract screen", 2, [](RumbleSnapshot& s) { s.game_state = 1; },
         [](RumbleSnapshot& s) { s.game_state = 1; s.credits += 1; s.score += 50; }, bit(rumble_coin),
         {{rumble_coin, 1}}},
        {"the game beginning is no event", 2, [](RumbleSnapshot& s) { s.game_state = 1; }, score(50), 0, {}},
        {"the hero starting to die", 1, same, [](RumbleSnapshot& s) { s.dying = 1; }, bit(rumble_death),
         {{rumble_death, 1}}},
        {"the next level", 1, same, [](RumbleSnapshot& s) { s.level += 1; }, bit(rumble_level_done),
         {{rumble_level_done, 1}}},
        {"the fright ending", 1, [](RumbleSnapshot& s) { s.frightened = 1; },
         [](RumbleSnapshot& s) { s.frightened = 0; }, bit(rumble_fright_end),
         {{rumble_fright_end, 1}}},
        {"the fright ending as the hero starts dying: DEATH only", 2,
         [](RumbleSnapshot& s) { s.frightened = 1; },
         [](RumbleSnapshot& s) { s.frightened = 0; s.dying = 1; s.ghost_x[0] = s.ghost_y[0] = 100; },
         bit(rumble_death),
         {{rumble_death, 1}}},
        {"vibration off: nothing", 0, same, [](RumbleSnapshot& s) { s.score += 50; s.dying = 1; s.credits += 1; },
         0, {}},
    };
    for (const Case& c : cases) {
        RumbleSnapshot before = playing(), after = playing();
        // The before change is applied to both snapshots, so they differ only by c.after.
        c.before(before);
        c.before(after);
        c.after(after);
        RumbleQueue q = warm(c.level, before);
        EXPECT_EQ(pads::rumble_update(q, after), c.bits) << c.what;
        ASSERT_EQ(q.effects.size(), c.queued.size()) << c.what;
        for (size_t i = 0; i < c.queued.size(); ++i) {
            EXPECT_EQ(q.effects[i].kind, c.queued[i].kind) << c.what;
            EXPECT_FLOAT_EQ(q.effects[i].strength, c.queued[i].strength) << c.what;
            // A newly queued effect has not been aged yet.
            EXPECT_EQ(q.effects[i].age, 0) << c.what;
        }
        // With every ghost far away the heartbeat phase is never started and stays at -1.
        EXPECT_EQ(q.heartbeat, -1) << c.what;
    }
}

TEST(Vibration, TheFirst320CallsAndTheCallAfterAForgottenHistoryOnlyStore) {
    RumbleQueue q;
    q.level = 2;
    RumbleSnapshot s = playing();
    for (int i = 0; i < 320; ++i) {
        s.score += 50;
        EXPECT_EQ(pads::rumble_update(q, s), 0u) << "call " << i + 1;
    }
    s.score += 50;
    EXPECT_EQ(pads::rumble_update(q, s), bit(rumble_energizer)) << "call 321";
    // Forgetting the history empties the queue, and the next call only stores again. So the second
    // call after this, not the first, reports the energizer.
    pads::forget_history(q);
    EXPECT_TRUE(q.effects.empty());
    s.score += 50;
    EXPECT_EQ(pads::rumble_update(q, s), 0u);
    s.score += 50;
    EXPECT_EQ(pads::rumble_update(q, s), bit(rumble_energizer));
}

TEST(Vibration, HeartbeatOfAGhostNearby) {
    RumbleSnapshot s = playing();
    // Ghost 2 is 27 away in x and 10 in y. The closeness is (28 - 27) / 28 = 1/28, so a beat has
    // strength 0.35 + 0.65/28 and a half beat 0.25 + 0.5/28.
    s.ghost_x[2] = 127;  // 27 away in x, the larger direction
    s.ghost_y[2] = 90;
    RumbleQueue q = warm(2, s);
    std::vector<int> beats, halves;
    for (int t = 0; t < 50; ++t) {
        const size_t before = q.effects.size();
        const uint32_t bits = pads::rumble_update(q, s);
        for (size_t i = before; i < q.effects.size(); ++i) {
            const RumbleEffect& e = q.effects[i];
            if (e.kind == rumble_ghost_near) {
                beats.push_back(t);
                EXPECT_NEAR(e.strength, 0.65f / 28 + 0.35f, 1e-6);
                EXPECT_EQ(bits, bit(rumble_ghost_near));
            } else if (e.kind == rumble_half_beat) {
                halves.push_back(t);
                EXPECT_NEAR(e.strength, 0.5f / 28 + 0.25f, 1e-6);
                EXPECT_EQ(bits, 0u) << "the half beat has no bit";
            }
        }
    }
    // Beats come every 24 calls from the first call, and each half beat comes 10 calls after a
    // beat.
    EXPECT_EQ(beats, (std::vector<int>{0, 24, 48}));
    EXPECT_EQ(halves, (std::vector<int>{10, 34}));

    // A frightened ghost and one 28 away give nothing; at light no beat is
    // queued, but the phase still runs.
    EXPECT_FLOAT_EQ(pads::closeness(100, 100, {128, 100, 0, 0}, {100, 100, 0, 0}, {0, 1, 0, 0}), 0.0f);
    // Ghost 1, now not frightened, sits on the hero: at distance 0 the closeness is 1.
    EXPECT_FLOAT_EQ(pads::closeness(100, 100, {128, 100, 0, 0}, {100, 100, 0, 0}, {0, 0, 1, 1}), 1.0f);
    RumbleQueue light = warm(1, s);
    pads::rumble_update(light, s);
    EXPECT_TRUE(light.effects.empty());
    // The phase has advanced from its start by one call even though the light level queued
    // nothing.
    EXPECT_EQ(light.heartbeat, 1);
}

TEST(Vibration, MotorCurvesAtKnownAges) {
    // A value no real curve gives, so an output left unwritten stays distinguishable from a
    // written 0.
    constexpr float untouched = -1.0f;
    struct Case {
        int kind, age;
        float strength;
        float low, high, trigger;
    };
    const Case cases[] = {
        {rumble_coin, 0, 1, untouched, 0.45f, untouched},
        {rumble_dot, 2, 1, untouched, 0.3f, untouched},
        {rumble_energizer, 11, 1, 0.325f, 0.275f, 0.35f},
        {rumble_ghost_eaten, 8, 0.6f, 0.3f, 0.6f * (1 - 8.0f / 11), 0.3f},
        {rumble_ghost_eaten, 12, 1, 0.25f, 0.0f, 0.25f},
        {rumble_fruit, 7, 1, 0.3f, 0.7f, untouched},
        {rumble_fruit, 4, 1, untouched, untouched, untouched},
        {rumble_extra_life, 23, 1, 0.8f, 0.8f, 0.8f},
        {rumble_extra_life, 15, 1, untouched, untouched, untouched},
        {rumble_death, 0, 1, 1.0f, 0.6f, 0.5f},
        {rumble_death, 55, 1, 0.406126f, 0.0f, 0.203063f},  // 0.5 ^ 1.3; 55 / 5 is odd
        {rumble_death, 60, 1, 0.358798f, 0.6f * 0.358798f, 0.179399f},
        {rumble_level_done, 27, 1, 0.5f, 0.6f, 0.5f},
        {rumble_level_done, 9, 1, untouched, untouched, untouched},
        {rumble_fright_end, 4, 1, untouched, 0.35f, untouched},
        {rumble_ghost_near, 4, 0.5f, 0.1375f, untouched, untouched},
        {rumble_half_beat, 3, 0.5f, 0.0875f, untouched, untouched},
        {42, 0, 1, untouched, untouched, untouched},
    };
    for (const Case& c : cases) {
        // vibration_pattern only writes the motors that the kind drives at that age. Fruit at age
        // 4, extra life at 15 and level done at 9 write none.
        float low = untouched, high = untouched, trigger = untouched;
        pads::vibration_pattern(c.kind, c.age, c.strength, &low, &high, &trigger);
        const std::string at = "kind " + std::to_string(c.kind) + " age " + std::to_string(c.age);
        EXPECT_NEAR(low, c.low, 1e-5) << at;
        EXPECT_NEAR(high, c.high, 1e-5) << at;
        EXPECT_NEAR(trigger, c.trigger, 1e-5) << at;
    }
}

TEST(Vibration, EffectsAgeOutAtTheirLength) {
    RumbleQueue q;
    q.level = 2;
    // rumble_age drops an effect once its age reaches its length. After the third call the dot (3)
    // is gone, after the fourth the coin (4), and after the sixth the half beat (6), giving the
    // sizes below.
    pads::rumble_add(q, rumble_coin, 1);       // 4 ticks
    pads::rumble_add(q, rumble_dot, 1);        // 3
    pads::rumble_add(q, rumble_half_beat, 1);  // 6
    std::vector<size_t> sizes;
    for (int t = 0; t < 7; ++t) {
        pads::rumble_age(q);
        sizes.push_back(q.effects.size());
    }
    EXPECT_EQ(sizes, (std::vector<size_t>{3, 3, 2, 1, 1, 0, 0}));
    EXPECT_EQ(pads::rumble_duration(rumble_death), 110);
    // An unknown kind still gets a length of 1.
    EXPECT_EQ(pads::rumble_duration(-3), 1);
    // The light level keeps the small effects out.
    q.level = 1;
    // A refused effect returns no bit and is not queued.
    EXPECT_EQ(pads::rumble_add(q, rumble_dot, 1), 0u);
    EXPECT_EQ(pads::rumble_add(q, rumble_ghost_near, 1), 0u);
    EXPECT_EQ(pads::rumble_add(q, rumble_half_beat, 1), 0u);
    EXPECT_EQ(pads::rumble_add(q, rumble_extra_life, 1), bit(rumble_extra_life));
    q.level = 0;
    EXPECT_EQ(pads::rumble_add(q, rumble_death, 1), 0u);
    // Only the extra life was added. The three earlier effects had already aged out and the level
    // 0 death was refused, so size 1 is the extra life.
    EXPECT_EQ(q.effects.size(), 1u);
}

TEST(Vibration, MixTakesTheLargestPerMotorThenScalesForFamilyAndLevel) {
    struct Case {
        const char* what;
        uint32_t level;
        int profile;
        bool triggers;
        std::vector<RumbleEffect> effects;
        RumbleRequest want;
    };
    const RumbleEffect energizer{rumble_energizer, 0, 1};
    const Case cases[] = {
        {"PS4 at full", 2, rumble_ps4, true, {energizer}, {0.585f, 0.66f, 0, 0}},
        {"PS4 at light", 1, rumble_ps4, true, {energizer}, {0.351f, 0.396f, 0, 0}},
        {"Xbox with trigger motors", 2, rumble_xbox, true, {energizer}, {0.65f, 0.55f, 0.595f, 0.595f}},
        {"Xbox without trigger motors", 2, rumble_xbox, false, {energizer}, {0.65f, 0.55f, 0, 0}},
        {"PS5", 2, rumble_ps5, true, {energizer}, {0.52f, 0.495f, 0, 0}},
        {"a ghost and an extra life: the larger of each", 2, rumble_other, false,
         {{rumble_ghost_eaten, 0, 0.75f}, {rumble_extra_life, 0, 1}}, {0.75f, 0.75f, 0, 0}},
        {"scaled above 1 is clamped", 2, rumble_ps4, false, {{rumble_ghost_eaten, 0, 1}}, {0.9f, 1.0f, 0, 0}},
        {"an empty queue", 2, rumble_xbox, true, {}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        RumbleQueue q;
        q.level = c.level;
        q.effects = c.effects;
        // With triggers false, left and right stay 0 whatever the profile.
        const RumbleRequest r = pads::mix_request(q, c.profile, c.triggers);
        EXPECT_NEAR(r.low, c.want.low, 1e-5) << c.what;
        EXPECT_NEAR(r.high, c.want.high, 1e-5) << c.what;
        EXPECT_NEAR(r.left, c.want.left, 1e-5) << c.what;
        EXPECT_NEAR(r.right, c.want.right, 1e-5) << c.what;
    }
}

// The sends a pad would have received.
struct SendLog {
    std::vector<std::string> calls;
    PadSends sends() {
        PadSends s;
        // Each send is recorded with its two 16-bit strengths and its duration in milliseconds, so
        // tests can compare exact calls.
        s.rumble = [this](uint16_t l, uint16_t h, uint32_t ms) {
            calls.push_back("rumble " + std::to_string(l) + " " + std::to_string(h) + " " + std::to_string(ms));
        };
        s.rumble_triggers = [this](uint16_t l, uint16_t r, uint32_t ms) {
            calls.push_back("triggers " + std::to_string(l) + " " + std::to_string(r) + " " + std::to_string(ms));
        };
        return s;
    }
};

class SendRule : public ::testing::Test {
protected:
    void SetUp() override {
        pad.controller = reinterpret_cast<_SDL_GameController*>(&controller_stand_in);
        pad.has_rumble = 1;
        pad.has_trigger_rumble = 1;
        sends = log.sends();
        v.sender.pad = &pad;
        v.sender.sends = &sends;
        v.queue.level = 2;
    }
    int controller_stand_in = 0;
    Pad pad;
    SendLog log;
    PadSends sends;
    Vibration v;
};

TEST_F(SendRule, ASteadyRequestGoesOutOnTicks1And7AndAStopOnceUncounted) {
    const RumbleRequest r{0.5f, 1.0f, 0.25f, 0.25f};
    // Strengths become 16-bit values of 65535 × strength, rounded: 0.5 gives 32768 and 0.25 gives
    // 16384. An unchanged request is sent again 6 ticks later, so of seven calls only ticks 1 and
    // 7 go out, each lasting 120 ms.
    for (int t = 1; t <= 7; ++t) pads::send_rumble(v.sender, r);
    const std::vector<std::string> twice = {"rumble 32768 65535 120", "triggers 16384 16384 120",
                                            "rumble 32768 65535 120", "triggers 16384 16384 120"};
    EXPECT_EQ(log.calls, twice);
    EXPECT_EQ(v.sender.sent, 2);
    log.calls.clear();
    // Three zero requests give one stop, with duration 0 and not counted in sent.
    for (int t = 0; t < 3; ++t) pads::send_rumble(v.sender, RumbleRequest{});
    EXPECT_EQ(log.calls, (std::vector<std::string>{"rumble 0 0 0", "triggers 0 0 0"}));
    EXPECT_EQ(v.sender.sent, 2) << "a stop is no motor command";
    // The strongest values are maxima over the commands sent and are kept across the stop.
    EXPECT_FLOAT_EQ(v.sender.strongest_low, 0.5f);
    EXPECT_FLOAT_EQ(v.sender.strongest_high, 1.0f);
    EXPECT_FLOAT_EQ(v.sender.strongest_trigger, 0.25f);

    // A changed request goes out at once and starts the count again.
    log.calls.clear();
    pads::send_rumble(v.sender, r);
    pads::send_rumble(v.sender, RumbleRequest{0.1f, 0, 0, 0});
    pads::send_rumble(v.sender, r);
    // Three calls in a row, each differing from the last, give three rumble and three trigger
    // sends.
    EXPECT_EQ(log.calls.size(), 6u);
}

TEST_F(SendRule, NothingGoesOutWithoutMotorsAndTriggersOnlyWithTriggerMotors) {
    pad.has_trigger_rumble = 0;
    pads::send_rumble(v.sender, RumbleRequest{1, 0, 1, 1});
    // Without trigger motors the trigger part of the request is dropped and only the main motors
    // are sent.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"rumble 65535 0 120"}));
    log.calls.clear();
    pad.has_rumble = 0;
    pads::send_rumble(v.sender, RumbleRequest{0.2f, 0, 0, 0});
    pad.has_rumble = 1;
    pad.controller = nullptr;
    pads::send_rumble(v.sender, RumbleRequest{0.3f, 0, 0, 0});
    // No motors, or no controller handle, means nothing is sent, and that includes the demo.
    pads::rumble_demo(v);
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(SendRule, TheTickStepCountsAndLogsEachKindButTheDot) {
    pad.profile = rumble_xbox;
    log::text.clear();
    RumbleSnapshot s = playing();
    v.queue = warm(2, s);
    s.score += 10;
    // The dot at frame 400 is counted and sent but, unlike the other kinds, never logged.
    pads::vibration_tick(v, s, 400);
    s.score += 1600;
    s.lives += 1;
    pads::vibration_tick(v, s, 401);
    EXPECT_EQ(log::text,
              "Vibration: GHOST EATEN at machine frame 401\nVibration: EXTRA LIFE at machine frame 401\n");
    EXPECT_EQ(v.counts[rumble_dot], 1);
    EXPECT_EQ(v.counts[rumble_ghost_eaten], 1);
    EXPECT_EQ(v.counts[rumble_extra_life], 1);
    // The dot, then the ghost at full strength with the dot a tick older.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"rumble 0 19661 120", "triggers 0 0 120",
                                                   "rumble 65535 65535 120", "triggers 55705 55705 120"}));
    // The dot (length 3) has aged twice, so it is still queued beside the ghost and the extra
    // life.
    EXPECT_EQ(v.queue.effects.size(), 3u) << "each effect one tick old, the dot not yet gone";

    pads::stop_rumble(v.queue, v.sender);
    // Stopping empties the queue, and the trigger stop is the last call sent.
    EXPECT_TRUE(v.queue.effects.empty());
    EXPECT_EQ(log.calls.back(), "triggers 0 0 0");
    EXPECT_EQ(pads::vibration_summary(v),
              "Vibration summary: 2 motor commands sent, strongest big motor 100%, small motor 100%, triggers "
              "85%; effects: COIN 0, DOT 1, ENERGIZER 0, GHOST EATEN 1, FRUIT 0, EXTRA LIFE 1, DEATH 0, "
              "LEVEL DONE 0, FRIGHT END 0, GHOST NEAR 0");
}

TEST_F(SendRule, TheDemoQueuesAnEnergizerAndSendsItAtOnce) {
    pad.profile = rumble_ps4;
    v.queue.level = 1;
    pads::rumble_demo(v);
    // At PS4 light an energizer mixes to 0.351 and 0.396: 0.351 × 65535 rounds to 23003 and 0.396
    // × 65535 to 25952. No trigger motors are scaled for PS4, so the triggers get 0.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"rumble 23003 25952 120", "triggers 0 0 120"}));
    ASSERT_EQ(v.queue.effects.size(), 1u);
    // The demo ages the queue once after sending.
    EXPECT_EQ(v.queue.effects[0].age, 1);
    // Level 0 empties the queue.
    pads::set_rumble_level(v.queue, 0, false);
    EXPECT_TRUE(v.queue.effects.empty());
    pads::set_rumble_level(v.queue, 7, false);
    // A level above 2 is clamped to 2.
    EXPECT_EQ(v.queue.level, 2u);
    pads::set_rumble_level(v.queue, 2, true);
    // With the last argument true the level becomes 0 whatever level is asked for.
    EXPECT_EQ(v.queue.level, 0u) << "Purist";
}

}  // namespace
}  // namespace vorblix
