// Whether a reconstruction fits the program's standard layout: its runs of
// instructions lie inside the standard runs, decode on without a gap to
// their last byte with the program decoder's rules, and every stop address
// inside them starts an instruction. Only a reconstruction that fits can be
// placed in a program image that the machine runs with the standard runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "machine/decoded_program.h"
#include "machine/program_layout.h"
#include "native/recon_files.h"

namespace vorblix::test {
namespace {

using native::DecodedInstr;
using native::DecodedRun;

std::string hex4(uint32_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(v));
    return text;
}

std::string run_text(const DecodedRun& r) { return hex4(r.first) + "-" + hex4(r.last); }

const DecodedRun* standard_run_holding(const DecodedRun& r) {
    for (const DecodedRun& s : native::standard_runs())
        if (s.first <= r.first && r.last <= s.last) return &s;
    return nullptr;
}

// What does not fit (each entry one fault) and what is worth knowing but fits.
struct LayoutReport {
    std::vector<std::string> faults;
    std::vector<std::string> notes;
};

// Decodes run of image; when its last instruction runs past the run's end
// but stays inside the standard run, the run line is short by that much: a
// note, and the longer run is decoded.
void check_run(const Recon& recon, const DecodedRun& run, LayoutReport& report) {
    const DecodedRun* standard = standard_run_holding(run);
    if (!standard) {
        report.faults.push_back("run " + run_text(run) + " lies outside the standard runs");
        return;
    }
    std::vector<DecodedInstr> records;
    std::string error;
    DecodedRun decoded = run;
    bool ok = native::decode_program(recon.image, {&decoded, 1}, records, error);
    for (int more = 1; !ok && more <= 3 && run.last + more <= standard->last; ++more) {
        DecodedRun longer{run.first, static_cast<uint16_t>(run.last + more)};
        std::string ignored;
        if (native::decode_program(recon.image, {&longer, 1}, records, ignored)) {
            ok = true;
            decoded = longer;
            report.notes.push_back("run " + run_text(run) + ": its last instruction goes on to " +
                                   hex4(longer.last) + " inside the standard run " + run_text(*standard));
        }
    }
    if (!ok) {
        report.faults.push_back("run " + run_text(run) + ": " + error);
        return;
    }
    std::vector<bool> starts(0x4000, false);
    for (const DecodedInstr& r : records) starts[r.address] = true;
    for (uint32_t a = decoded.first; a <= decoded.last; ++a)
        if (native::is_stop_address(static_cast<uint16_t>(a)) && !starts[a])
            report.faults.push_back("run " + run_text(run) + ": the stop address " + hex4(a) +
                                    " is not an instruction start");
    // Inside a standard run the next byte must begin an instruction too; the
    // layout tells that only at a stop address or the standard run's end.
    const uint32_t next = decoded.last + 1u;
    const bool next_known = decoded.last == standard->last || native::is_stop_address(static_cast<uint16_t>(next)) ||
                            std::any_of(recon.runs.begin(), recon.runs.end(),
                                        [&](const DecodedRun& r) { return r.first == next; });
    if (!next_known)
        report.notes.push_back("run " + run_text(run) + " ends inside the standard run " + run_text(*standard) +
                               " before " + hex4(next) + ", which the layout does not mark as an instruction start");
}

LayoutReport check_layout(const Recon& recon) {
    LayoutReport report;
    for (const DecodedRun& run : recon.runs) check_run(recon, run, report);
    for (size_t i = 1; i < recon.runs.size(); ++i)
        if (recon.runs[i].first <= recon.runs[i - 1].last)
            report.faults.push_back("runs " + run_text(recon.runs[i - 1]) + " and " + run_text(recon.runs[i]) +
                                    " overlap");
    for (const DecodedRun& d : recon.data)
        for (const DecodedRun& r : recon.runs)
            if (d.first <= r.last && r.first <= d.last)
                report.faults.push_back("data " + run_text(d) + " lies in the run " + run_text(r));
    return report;
}

bool load(const char* name, Recon& out) {
    for (const ReconFileBytes& file : recon_file_bytes()) {
        if (std::string(file.name) != name) continue;
        std::string error;
        if (parse_recon(file, out, error)) return true;
        ADD_FAILURE() << name << ".asm: " << error;
        return false;
    }
    ADD_FAILURE() << "no reconstruction " << name << ".asm";
    return false;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += "\n  " + l;
    return text;
}

TEST(ReconLayout, MovementBodiesFitTheStandardLayout) {
    Recon recon;
    ASSERT_TRUE(load("movement_bodies", recon));
    const LayoutReport report = check_layout(recon);
    EXPECT_TRUE(report.faults.empty()) << "movement_bodies.asm does not fit:" << joined(report.faults);
    // The stand-in RET of the dot routine at 19CD is the one run that ends
    // before an address the layout marks.
    for (const std::string& n : report.notes) std::printf("movement_bodies: %s\n", n.c_str());
}

// The checker itself: faults it must find in small made-up reconstructions.
TEST(ReconLayout, FindsRunsThatDoNotFit) {
    struct Case {
        const char* what;
        uint16_t first, last;
        std::vector<uint8_t> bytes;  // placed at first
        const char* fault;           // a word the fault must name
    };
    const Case cases[] = {
        {"outside the standard runs", 0x1FA0, 0x1FA0, {0xC9}, "outside"},
        {"a form the machine does not run", 0x1806, 0x1806, {0x00}, "not an instruction the machine runs"},
        {"a stop covered by an instruction", 0x1806, 0x1812,
         {0x3A, 0x9D, 0x4D, 0xFE, 0xFF, 0x28, 0x06, 0x21, 0x00, 0x00, 0x32, 0x9D, 0x4D},
         "stop address 1811"},
        {"a stop covered by an operand", 0x20D7, 0x20F5,
         {0x3A, 0xA3, 0x4D, 0xA7, 0xC8, 0x21, 0x0E, 0x4E, 0x3E, 0xF4, 0x96, 0x47, 0x3A, 0xB6, 0x4D, 0xA7,
          0x20, 0x08, 0x3A, 0xBB, 0x4D, 0x90, 0xD8, 0x3E, 0x01, 0x32, 0xB6, 0x4D, 0x3A, 0xB7, 0x4D},
         "stop address 20F4"},
        {"an instruction past the standard run's end", 0x1C05, 0x1C05, {0xCD, 0x00, 0x20}, "runs past the end"},
    };
    for (const Case& c : cases) {
        Recon recon;
        recon.name = c.what;
        recon.image.assign(0x4000, 0);
        std::copy(c.bytes.begin(), c.bytes.end(), recon.image.begin() + c.first);
        recon.runs.push_back({c.first, c.last});
        const LayoutReport report = check_layout(recon);
        EXPECT_FALSE(report.faults.empty()) << c.what;
        EXPECT_NE(joined(report.faults).find(c.fault), std::string::npos) << c.what << ":" << joined(report.faults);
    }
}

// The other reconstructions, as information only: most were written before
// they had to fit the layout.
TEST(ReconLayout, ReportsTheOtherReconstructions) {
    for (const ReconFileBytes& file : recon_file_bytes()) {
        if (std::string(file.name) == "movement_bodies") continue;
        Recon recon;
        std::string error;
        if (!parse_recon(file, recon, error)) {
            std::printf("%s: %s\n", file.name, error.c_str());
            continue;
        }
        const LayoutReport report = check_layout(recon);
        std::printf("%s: %s%s%s\n", file.name, report.faults.empty() ? "fits" : "does not fit:",
                    joined(report.faults).c_str(), joined(report.notes).c_str());
    }
}

}  // namespace
}  // namespace vorblix::test
