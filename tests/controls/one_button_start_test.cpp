// One-button start as a sequence of ticks: what the game shows each tick
// (START held, credits, game state) against the ticks on which the sequencer
// pulses COIN and START 1.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/one_button_start.h"

namespace vorblix {
namespace {

struct TickIn {
    bool held;
    int credits;
    int state;
};

struct Pulses {
    std::vector<int> coin, start;  // ticks counted from 1
};

// Runs ticks 1..n; the game is given by a function of the tick and of the
// coins the sequencer has pulsed so far (a game that counts a coin shows the
// credit from the tick after its pulse began).
Pulses run(int n, const std::function<TickIn(int tick, const Pulses&)>& game) {
    OneButtonStart s;
    Pulses p;
    for (int t = 1; t <= n; ++t) {
        const TickIn in = game(t, p);
        bool coin = true, start = true;
        controls::one_button_start_step(s, in.held, in.credits, in.state, &coin, &start);
        if (coin) p.coin.push_back(t);
        if (start) p.start.push_back(t);
    }
    return p;
}

std::vector<int> span(int first, int last) {
    std::vector<int> v;
    for (int t = first; t <= last; ++t) v.push_back(t);
    return v;
}

std::vector<int> join(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The attract screen: 0 credits until the first coin pulse has run its first
// tick, then 1 when the game counts coins; state 2 once a credit is in.
TickIn attract(int t, const Pulses& p, int press_at, int release_at, bool counts) {
    const int credits = counts && !p.coin.empty() && t > p.coin.front() ? 1 : 0;
    return {t >= press_at && t < release_at, credits, credits ? 2 : 1};
}

TEST(OneButtonStart, Sequences) {
    struct Case {
        const char* what;
        int ticks;
        std::function<TickIn(int, const Pulses&)> game;
        std::vector<int> coin, start;
    };
    const Case cases[] = {
        {"a press on the attract screen: COIN 1-5, START 8-11 when the credit shows at once", 40,
         [](int t, const Pulses& p) { return attract(t, p, 1, 3, true); }, span(1, 5), span(8, 11)},
        {"START held down and never released arms once", 40,
         [](int t, const Pulses& p) { return attract(t, p, 1, 1000, true); }, span(1, 5), span(8, 11)},
        {"a credit already in: the game sees the press itself", 40,
         [](int t, const Pulses&) { return TickIn{t >= 2 && t < 4, 1, 2}; }, {}, {}},
        {"a coin the game never counts: a second one 60 waiting ticks on, START 120 after that", 260,
         [](int t, const Pulses& p) { return attract(t, p, 1, 3, false); }, join(span(1, 5), span(65, 69)),
         span(189, 192)},
        {"the game starting during the coin pulse stops it on that tick", 40,
         [](int t, const Pulses&) { return TickIn{t == 1, 0, t >= 3 ? 3 : 1}; }, span(1, 2), {}},
        {"the credit going (state 2, 0 credits) while waiting stops it", 40,
         [](int t, const Pulses&) { return TickIn{t == 1, 0, t >= 7 ? 2 : 1}; }, span(1, 5), {}},
        {"a press during start-up, the attract screen 599 ticks later: it starts", 620,
         [](int t, const Pulses&) { return TickIn{t == 1, 0, t >= 600 ? 1 : 0}; }, span(600, 604), {}},
        {"a press during start-up, the attract screen 600 ticks later: it does not", 620,
         [](int t, const Pulses&) { return TickIn{t == 1, 0, t >= 601 ? 1 : 0}; }, {}, {}},
        {"a press while a game is in play does nothing", 40,
         [](int t, const Pulses&) { return TickIn{t == 2, 0, 3}; }, {}, {}},
    };
    for (const Case& c : cases) {
        const Pulses p = run(c.ticks, c.game);
        EXPECT_EQ(p.coin, c.coin) << c.what;
        EXPECT_EQ(p.start, c.start) << c.what;
    }
}

TEST(OneButtonStart, ANewPressAfterAWholeSequenceStartsAnother) {
    // The game never counts a coin: both coins and the START pulse run, the
    // sequencer is idle again, and a new press begins a new sequence.
    OneButtonStart s;
    bool coin = false, start = false;
    int coins = 0;
    for (int t = 1; t <= 330; ++t) {
        controls::one_button_start_step(s, t == 1 || (t >= 300 && t < 310), 0, 1, &coin, &start);
        coins += coin && t < 300;
    }
    EXPECT_EQ(coins, 10);
    EXPECT_EQ(s.step, 2) << "the second sequence is waiting after its coin";
    EXPECT_EQ(s.coins, 1);
}

}  // namespace
}  // namespace vorblix
