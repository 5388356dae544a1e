#include "support/playing_program.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "machine/program_layout.h"
#include "native/recon_files.h"

namespace vorblix::test {
namespace {

// The assembled glue and its source (for its "; run" and "; data" lines).
constexpr uint8_t glue_image[] = {
#include "playing_program.inc"
};
constexpr uint8_t glue_source[] = {
#include "playing_program_source.inc"
};
constexpr std::string_view glue_name = "playing_program";
constexpr uint8_t xor_a = 0xAF;  // the one-byte filler: every address an instruction start

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "playing program image: %s\n", what.c_str());
    std::abort();
}

std::string hex4(uint32_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", v);
    return text;
}

// Who keeps an address where reconstructions give it different bytes.
struct Owner {
    uint16_t first, last;
    std::string_view keep;  // a reconstruction's name, or glue_name
    std::string_view why;
};
constexpr Owner owners[] = {
    {0x0065, 0x0067, "movement_bodies",
     "the tile-ahead routine goes through 0x0065 to the body at 0x202D; maze, hybrids_level and targets jump to "
     "a stand-in body at 0x0100, inside the interrupt routine"},
    {0x0100, 0x0124, "interrupt", "the interrupt routine's own code; the others' stand-in for the body of 0x0065"},
    {0x01DC, 0x01DC, "timers", "the counters routine; a one-RET stand-in in interrupt"},
    {0x0221, 0x0221, "timers", "the timed tasks; a one-RET stand-in in interrupt"},
    {0x0267, 0x0267, "coins", "the coin inputs; a one-RET stand-in in interrupt"},
    {0x02AD, 0x02AD, "coins", "the coin pulses; a one-RET stand-in in interrupt"},
    {0x02FD, 0x02FD, "coins", "the credit latches and labels; a one-RET stand-in in interrupt"},
    {0x039D, 0x039D, "coins", "the sprite block; a one-RET stand-in in interrupt"},
    {0x03C8, 0x03C8, "dispatch", "the main state dispatch; a one-RET stand-in in interrupt"},
    {0x141F, 0x141F, "sprite_lists", "the sprite coordinates; a one-RET stand-in in interrupt"},
    {0x1490, 0x1490, "sprite_lists", "the sprite coordinates; a one-RET stand-in in interrupt"},
    {0x14FE, 0x14FE, "game_logic", "the hero's sprite routine choice; a stand-in in sprite_lists"},
    {0x0EF6, 0x0EF8, glue_name,
     "game_logic's bonus item release calls its timed-task queueing routine at 0x0F40, which lies outside the "
     "standard runs (the generic step cannot run it): the image has the same routine in the glue's run at "
     "0x25A8 and the call goes there (the same cost and effects, the same return address 0x0EF9)"},
    {0x1546, 0x154A, glue_name,
     "sprite_lists' hero flip routine 0x151C ends with JP 0x154B at 0x1546, where the layout has a stop "
     "address at 0x1548: the image has that jump at 0x1548, after two XOR A (the test program only takes "
     "the routine's first exit, at B = 0, and the self test would show the other path)"},
    {0x154B, 0x154B, "sprite_lists", "the ghost sprite codes; a stand-in in game_logic"},
    {0x15B4, 0x15B4, "game_logic", "the call chain of the sprite codes; a stand-in in sprite_lists"},
    {0x15E6, 0x15E6, "sprite_lists", "the four-part figure codes; game_logic's run ends on its first byte"},
    {0x162D, 0x162D, "sprite_lists", "the scene sprite codes; a stand-in in game_logic"},
    {0x1652, 0x1652, "sprite_lists", "the scene sprite codes; a stand-in in game_logic"},
    {0x19CD, 0x19CD, "hybrids_level", "the dot eating; a stand-in in movement_bodies"},
    // The dot routine of hybrids_level goes on over 0x1A03-0x1AAD, where the
    // standard layout has two data bytes at 0x1A40-0x1A41 and game_logic's
    // routine 0x1A70; movement_bodies puts the hero's path without the
    // joystick (the demonstration moves) at 0x1A19-0x1A69, with its task
    // bytes in those two data bytes. The image keeps the dot routine up to
    // 0x1A3D; the glue calls a copy of its house-dot counter (at 0x1A80 in
    // hybrids_level) and carries its energizer path on past the data bytes
    // in code of the same cost and effect. The path without the joystick is
    // not in the image: the hero step takes it only in the attract state or
    // from play sub-state 16 on, and the test program runs the hero step
    // only in play, at sub-state 1.
    {0x1A03, 0x1A05, glue_name, "hybrids_level's call of its house-dot counter at 0x1A80, inside 0x1A70"},
    {0x1A06, 0x1A21, "hybrids_level",
     "the dot routine; movement_bodies' path without the joystick cannot lie here with it"},
    {0x1A22, 0x1A3F, glue_name,
     "hybrids_level's energizer path runs over the data bytes at 0x1A40 and covers the stop addresses "
     "0x1A2E and 0x1A3D; the glue's copy of it elsewhere has the same cost and effect; movement_bodies' path "
     "without the joystick is not in the image"},
    {0x1A42, 0x1A6F, glue_name,
     "hybrids_level's energizer path runs over the data bytes at 0x1A40; movement_bodies' path without the "
     "joystick is not in the image"},
    {0x1A70, 0x1AAD, "game_logic", "the start of the frightened time; hybrids_level's house-dot counter"},
    // targets' two negation helpers of the squared distance lie at 0x2A1E and
    // 0x2A24, over the pseudo-random routine at 0x2A23: the glue has the same
    // helpers at 0x2A62 and 0x2A68, in reach of their short jumps back, and
    // the two conditional jumps to them (same cost) point there.
    {0x29F0, 0x29F2, glue_name, "targets' jump to its helper at 0x2A1E, moved to 0x2A62"},
    {0x2A03, 0x2A05, glue_name, "targets' jump to its helper at 0x2A24, moved to 0x2A68"},
    {0x2A1E, 0x2A22, glue_name, "targets' helpers run over 0x2A23; never run here"},
    {0x2A23, 0x2A29, "random_digits", "the pseudo-random byte; targets' helpers run over it"},
    {0x2A9E, 0x2A9F, glue_name,
     "random_digits' jump to its choice of the score at 0x2AF9, inside text's 0x2AE0: here it goes to 0x2A70, "
     "which goes on to the same code elsewhere"},
    {0x2AA0, 0x2AAC, "random_digits", "the high-score compare; hybrids_level has a stand-in there"},
    {0x2AAD, 0x2AAE, glue_name,
     "random_digits' copy path goes on to 0x2AB5, over text's 0x2AAF: here it returns after the copy, "
     "without drawing the high score"},
    {0x2AAF, 0x2ACD, "text",
     "the score digits at 0x2AAF and 0x2ABE; random_digits' high-score run goes on to 0x2AB5"},
    {0x2ACE, 0x2ADF, "random_digits", "the one-digit routine 0x2ACE; text has other code there"},
    {0x2AE0, 0x2B08, "text", "the new game display 0x2AE0; random_digits has a stand-in at 0x2AF9"},
    {0x2B4A, 0x2B4A, "text", "the lives; a stand-in in hybrids_level"},
    {0x2B73, 0x2B77, glue_name,
     "text's five bytes of the lives area's rectangle after the CALL at 0x2B70 (0x4012, 0x40, 10 wide, 2 "
     "high) do not decode as instructions, and the layout has instructions there: the image has 0xC012 (the "
     "same video RAM through its mirror), the fill 0x3E (a blank tile), 10 and 2, which decode"},
    {0x2CA1, 0x2CA9, glue_name,
     "text's message routine has LD DE,0400h over the stop address 0x2CA4 (PUSH DE at 0x2CA1, then ADD IX,DE, "
     "POP DE, INC HL, LD A,(HL)): the image has INC HL and LD A,(HL) before the PUSH, so that LD DE,0400h "
     "starts at 0x2CA4 with the same cost and the same registers, flags, WZ and stack bytes at the end"},
    {0x2CC0, 0x2CC2, glue_name,
     "the standard layout starts the sound routine that the interrupt calls at 0x2CC1, just past text's message "
     "routine (which ends at 0x2CBF): the glue's one RET there"},
};

const Owner* owner_of(uint16_t address) {
    for (const Owner& o : owners)
        if (address >= o.first && address <= o.last) return &o;
    return nullptr;
}

bool in(const std::vector<native::DecodedRun>& runs, uint16_t address) {
    for (const native::DecodedRun& r : runs)
        if (address >= r.first && address <= r.last) return true;
    return false;
}

struct Built {
    std::vector<uint8_t> image;
    std::vector<std::string> disagreements;
};

// One disagreement line per stretch of addresses with the same claimants.
void note(std::vector<std::string>& lines, uint16_t address, const std::string& claimants, const Owner& o) {
    const std::string tail = ": " + claimants + "; kept " + std::string(o.keep) + " (" + std::string(o.why) + ")";
    if (!lines.empty()) {
        std::string& last = lines.back();
        const uint32_t last_end = static_cast<uint32_t>(std::strtoul(last.substr(5, 4).c_str(), nullptr, 16));
        if (last_end + 1 == address && last.substr(9) == tail) {
            last.replace(5, 4, hex4(address));
            return;
        }
    }
    lines.push_back(hex4(address) + "-" + hex4(address) + tail);
}

Built build() {
    std::vector<Recon> recons;
    for (const ReconFileBytes& file : recon_file_bytes()) {
        if (std::string_view(file.name) == "harness_selftest") continue;  // the harness's own test file
        Recon r;
        std::string error;
        if (!parse_recon(file, r, error)) fail(std::string(file.name) + ".asm: " + error);
        recons.push_back(std::move(r));
    }
    Recon glue;
    {
        std::string error;
        const ReconFileBytes file{glue_name.data(), glue_image, glue_source};
        if (!parse_recon(file, glue, error)) fail("playing_program.asm: " + error);
    }

    std::array<bool, 16384> code{};
    for (const native::DecodedRun& r : native::standard_runs())
        for (uint32_t a = r.first; a <= r.last; ++a) code[a] = true;

    Built out;
    out.image.assign(16384, 0);
    for (uint32_t address = 0; address < 16384; ++address) {
        const auto a = static_cast<uint16_t>(address);
        if (code[a]) {
            std::vector<const Recon*> claim;
            for (const Recon& r : recons)
                if (in(r.runs, a)) claim.push_back(&r);
            const bool glue_claims = in(glue.runs, a);
            const Owner* o = owner_of(a);
            bool differ = false;
            std::string claimants;
            for (const Recon* r : claim) {
                differ = differ || r->image[a] != claim.front()->image[a];
                claimants += (claimants.empty() ? "" : ", ") + r->name;
            }
            if (differ && !o) fail("the reconstructions " + claimants + " differ at " + hex4(a) + " and none owns it");
            if (o && o->keep == glue_name) {
                if (!glue_claims) fail("the glue owns " + hex4(a) + " but has no run there");
                out.image[a] = glue.image[a];
                for (const Recon& r : recons)
                    if (claim.empty() && r.image[a] != 0) claimants += (claimants.empty() ? "" : ", ") + r.name;
                if (!claimants.empty()) note(out.disagreements, a, claimants + " and the layout", *o);
                continue;
            }
            if (glue_claims && !claim.empty()) fail("the glue's run over " + claimants + " at " + hex4(a));
            if (claim.empty()) {
                out.image[a] = glue_claims ? glue.image[a] : xor_a;
                continue;
            }
            const Recon* kept = claim.front();
            if (differ) {
                for (const Recon* r : claim)
                    if (r->name == o->keep) kept = r;
                if (kept->name != o->keep) fail(hex4(a) + " is owned by " + std::string(o->keep) + ", which has no run there");
                note(out.disagreements, a, claimants, *o);
            }
            out.image[a] = kept->image[a];
            continue;
        }
        // Outside the runs: the glue's tables, else the reconstructions'.
        if (in(glue.data, a)) {
            out.image[a] = glue.image[a];
            continue;
        }
        if (in(glue.runs, a)) fail("the glue's run holds " + hex4(a) + ", which is not in the standard runs");
        for (const Recon& r : recons) {
            if (in(r.runs, a) || r.image[a] == 0) continue;  // stand-in code of a test file, or nothing
            if (out.image[a] != 0 && out.image[a] != r.image[a])
                fail("the reconstructions' tables differ at " + hex4(a));
            out.image[a] = r.image[a];
        }
    }
    return out;
}

const Built& built() {
    static const Built b = build();
    return b;
}

}  // namespace

const std::vector<uint8_t>& playing_program_image() { return built().image; }

const std::vector<std::string>& playing_program_disagreements() { return built().disagreements; }

}  // namespace vorblix::test
