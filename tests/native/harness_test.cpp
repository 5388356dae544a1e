// The harness on a routine of its own (recon/harness_selftest.asm) with a
// native twin: the twin passes on many states, and twins with one fault each
// are caught.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <algorithm>
#include <string>

#include "machine/alu.h"
#include "machine/ram_map.h"
#include "native/contract.h"
#include "native/harness.h"

namespace vorblix {
namespace {

using native::BoundKind;
using native::Form;
using native::TranslatedEntry;

// 0100: LD A,(4E00); ADD A,B; LD (4E00),A; JR NZ,+1; INC (HL); RET.
// fault: 0 none, 1 WZ left at the LD's, 2 bits 3 and 5 of F dropped, 3 one
// T-state short, 4 RET not charged to R, 5 INC (HL) done always.
template <int fault, uint32_t bound = 58>
void twin(Machine& m, uint16_t) {
    if (native::over_bound(m, bound)) return native::fallback(m);
    uint8_t a = machine::read_byte(m.board, ram::main_state);
    uint8_t f = native::add8(a, static_cast<uint8_t>(m.bc >> 8), 0, a);
    if (fault == 2) f &= static_cast<uint8_t>(~native::flag::xy);
    machine::write_byte(m.board, ram::main_state, a);
    uint32_t t = 13 + 4 + 13, m1 = 3;
    if (a != 0 && fault != 5) {
        t += 12 + 10;
        m1 += 2;
    } else {
        const uint8_t v = machine::read_byte(m.board, m.hl);
        f = native::flags_inc(v, f);
        machine::write_byte(m.board, m.hl, static_cast<uint8_t>(v + 1));
        t += 7 + 11 + 10;
        m1 += 3;
    }
    m.af = static_cast<uint16_t>(a << 8 | f);
    const uint16_t wz = static_cast<uint16_t>(a << 8 | 0x01);
    native::ret(m, t - (fault == 3 ? 1 : 0), m1 - (fault == 4 ? 1 : 0));
    if (fault == 1) m.wz = wz;
}

template <int fault>
std::span<const TranslatedEntry> twin_entries() {
    static constexpr TranslatedEntry entries[] = {{0x0100, twin<fault>, Form::inline_entry, BoundKind::fixed, 58}};
    return entries;
}

TEST(Harness, ReadsTheReconstructionsCommentLines) {
    const test::Recon& r = test::recon("harness_selftest");
    ASSERT_EQ(r.runs.size(), 1u);
    EXPECT_EQ(r.runs[0].first, 0x0100);
    EXPECT_EQ(r.runs[0].last, 0x010A);
    const test::ReconEntry* e = r.entry(0x0100);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->costs.size(), 2u);
    EXPECT_EQ(e->costs[1].what, "sum zero");
    EXPECT_EQ(e->costs[1].t_states, 58u);
    EXPECT_EQ(e->costs[1].m1, 6u);
    EXPECT_EQ(e->exit, "RET");
    const auto names = test::recon_names();
    EXPECT_NE(std::find(names.begin(), names.end(), "harness_selftest"), names.end());
}

TEST(Harness, ATwinThatDoesWhatTheRoutineDoesPasses) {
    test::Harness h("harness_selftest", {twin_entries<0>()});
    int zero_paths = 0;
    for (uint32_t seed = 0; seed < 300; ++seed) {
        auto m = h.state(seed, 0x0100);
        test::set_stack(*m, 0x4F00);  // clear of the sum at 0x4E00
        if (seed % 3 == 0)
            m->bc = static_cast<uint16_t>((0x100 - test::peek(*m, ram::main_state)) << 8 | (m->bc & 0xFF));
        const bool zero = static_cast<uint8_t>(test::peek(*m, ram::main_state) + (m->bc >> 8)) == 0;
        zero_paths += zero;
        const test::Outcome o = h.check(*m);
        EXPECT_TRUE(o.ran);
        EXPECT_EQ(o.t_states, zero ? 58u : 52u);
        EXPECT_EQ(o.m1, zero ? 6u : 5u);
        if (m->hl != m->sp && m->hl != m->sp + 1) {
            EXPECT_EQ(o.pc, test::Harness::landing());
        }
        if (seed % 10 == 0) h.check_frame_end(*m);
    }
    EXPECT_GT(zero_paths, 50);
    h.expect_recon_costs_met(0x0100);
}

// The failure messages that f reports, caught instead of failing the test.
template <class F>
std::string failures_of(F f) {
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        f();
    }
    std::string text;
    for (int i = 0; i < results.size(); ++i) text += results.GetTestPartResult(i).message() + std::string("\n");
    return text;
}

// Each faulty twin, on states that reach its fault.
template <int fault>
std::string failures_of_twin() {
    return failures_of([] {
        test::Harness h("harness_selftest", {twin_entries<fault>()});
        for (uint32_t seed = 0; seed < 20; ++seed) {
            auto m = h.state(seed, 0x0100);
            if (fault == 5) {
                m->bc = static_cast<uint16_t>((0x101 - test::peek(*m, ram::main_state)) << 8);  // a sum of 1
                m->hl = ram::ghost_position;
            }
            h.check(*m);
        }
    });
}

TEST(Harness, CatchesEachFault) {
    EXPECT_NE(failures_of_twin<1>().find("WZ"), std::string::npos);
    EXPECT_NE(failures_of_twin<2>().find("\n  F "), std::string::npos);
    EXPECT_NE(failures_of_twin<3>().find("frame_cycles"), std::string::npos);
    EXPECT_NE(failures_of_twin<4>().find("\n  R "), std::string::npos);
    EXPECT_NE(failures_of_twin<5>().find("memory 4D00"), std::string::npos);
}

// A bound far below the cost: the entry runs where the frame should end
// inside the routine, and the frame ends elsewhere.

TEST(Harness, CatchesABoundBelowTheCost) {
    static constexpr TranslatedEntry entries[] = {{0x0100, twin<0, 1>, Form::inline_entry, BoundKind::fixed, 1}};
    const std::string failures = failures_of([] {
        test::Harness h("harness_selftest", {entries});
        h.check_frame_end(*h.state(7, 0x0100));
    });
    EXPECT_NE(failures.find("the frame ends differently"), std::string::npos);
}

}  // namespace
}  // namespace vorblix
