#pragma once
// The figures of one "; cost" line of a reconstruction, by its text.
#include <gtest/gtest.h>

#include <string_view>

#include "native/harness.h"

namespace vorblix::test {

struct Figures {
    uint32_t t_states = 0;
    uint32_t m1 = 0;
};

// The line "; cost <what>: ..." of the entry at address (a test failure and
// zeros when there is none).
inline Figures recon_cost(const Harness& h, uint16_t address, std::string_view what) {
    if (const ReconEntry* e = h.reconstruction().entry(address))
        for (const ReconCost& c : e->costs)
            if (c.what == what && c.numeric) return {c.t_states, c.m1};
    ADD_FAILURE() << h.reconstruction().name << ".asm has no cost line \"" << what << "\" for entry " << std::hex
                  << address;
    return {};
}

// Runs m three ways and expects the figures; every tenth seed the frame's
// end is also swept around the entry's bound.
inline Outcome expect_figures(const Harness& h, const Machine& m, Figures f, uint32_t seed) {
    const Outcome o = h.check(m);
    EXPECT_TRUE(o.ran);
    EXPECT_EQ(o.t_states, f.t_states);
    EXPECT_EQ(o.m1, f.m1);
    if (seed % 10 == 0) h.check_frame_end(m);
    return o;
}

// The translated entry at m's PC run once on a copy of m.
inline Machine run_entry(const Harness& h, const Machine& m) {
    Machine after = m;
    after.routines = h.translated_table();
    h.translated_table()[m.pc](after, m.pc);
    return after;
}

}  // namespace vorblix::test
