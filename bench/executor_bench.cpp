// Z80 instructions per second: the executor against libz80ex on the same
// synthetic program, one frame of 50,688 T-states per iteration. The program
// is a loop of the kind the game runs: loads, ALU work, (IX+d) and (IY+d)
// accesses, conditional jumps, a call with a conditional return, and a block
// move. The last benchmark runs both in turns and prints the executor's speed
// as a multiple of the reference's. Before timing, both sides run 300 frames
// to the same state, one instruction per executor call and in the batched
// frames that are timed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "machine/decoded_program.h"
#include "machine/executor.h"
#include "machine/machine.h"
#include "support/machine_fixture.h"
#include "support/reference_z80.h"
#include "support/z80_code.h"

namespace vorblix {
namespace {

constexpr uint16_t origin = 0x3C00;  // no stop address lies here

const std::vector<uint8_t> code = {
    0xDD, 0x21, 0x00, 0x4C,     // 3C00 start:   LD IX,0x4C00
    0xFD, 0x21, 0x60, 0x4C,     // 3C04          LD IY,0x4C60
    0x31, 0xE0, 0x4F,           // 3C08          LD SP,0x4FE0
    0x06, 0x18,                 // 3C0B outer:   LD B,24
    0xDD, 0x7E, 0x01,           // 3C0D loop:    LD A,(IX+1)
    0x80,                       // 3C10          ADD A,B
    0xDD, 0x77, 0x02,           // 3C11          LD (IX+2),A
    0x21, 0x40, 0x4C,           // 3C14          LD HL,0x4C40
    0x86,                       // 3C17          ADD A,(HL)
    0xEE, 0x5A,                 // 3C18          XOR 0x5A
    0x77,                       // 3C1A          LD (HL),A
    0xDD, 0x34, 0x03,           // 3C1B          INC (IX+3)
    0xFE, 0x80,                 // 3C1E          CP 0x80
    0x38, 0x02,                 // 3C20          JR C,skip
    0xD6, 0x40,                 // 3C22          SUB 0x40
    0xCD, 0x66, 0x3C,           // 3C24 skip:    CALL routine
    0xE6, 0x3F,                 // 3C27          AND 0x3F
    0x5F,                       // 3C29          LD E,A
    0x16, 0x00,                 // 3C2A          LD D,0
    0x21, 0x80, 0x4C,           // 3C2C          LD HL,0x4C80
    0x19,                       // 3C2F          ADD HL,DE
    0x7E,                       // 3C30          LD A,(HL)
    0xB1,                       // 3C31          OR C
    0x4F,                       // 3C32          LD C,A
    0xDD, 0xCB, 0x04, 0x46,     // 3C33          BIT 0,(IX+4)
    0x28, 0x06,                 // 3C37          JR Z,even
    0xDD, 0x35, 0x04,           // 3C39          DEC (IX+4)
    0xC3, 0x42, 0x3C,           // 3C3C          JP next
    0xDD, 0x34, 0x04,           // 3C3F even:    INC (IX+4)
    0xFD, 0x7E, 0x02,           // 3C42 next:    LD A,(IY+2)
    0xDD, 0xBE, 0x01,           // 3C45          CP (IX+1)
    0x30, 0x03,                 // 3C48          JR NC,nobump
    0xFD, 0x77, 0x02,           // 3C4A          LD (IY+2),A
    0xED, 0x5B, 0x20, 0x4C,     // 3C4D nobump:  LD DE,(0x4C20)
    0x13,                       // 3C51          INC DE
    0xED, 0x53, 0x20, 0x4C,     // 3C52          LD (0x4C20),DE
    0x10, 0xB5,                 // 3C56          DJNZ loop
    0x21, 0x00, 0x4C,           // 3C58          LD HL,0x4C00
    0x11, 0x00, 0x4D,           // 3C5B          LD DE,0x4D00
    0x01, 0x20, 0x00,           // 3C5E          LD BC,32
    0xED, 0xB0,                 // 3C61          LDIR
    0xC3, 0x0B, 0x3C,           // 3C63          JP outer
    0xE5,                       // 3C66 routine: PUSH HL
    0x2A, 0x10, 0x4C,           // 3C67          LD HL,(0x4C10)
    0x23,                       // 3C6A          INC HL
    0x22, 0x10, 0x4C,           // 3C6B          LD (0x4C10),HL
    0x7D,                       // 3C6E          LD A,L
    0xE1,                       // 3C6F          POP HL
    0xA7,                       // 3C70          AND A
    0xC0,                       // 3C71          RET NZ
    0x3A, 0x11, 0x4C,           // 3C72          LD A,(0x4C11)
    0xC9,                       // 3C75          RET
};

constexpr int check_frames = 300;

// The executor's side: a machine with the program, decoded and installed.
struct ExecutorRun {
    std::unique_ptr<Machine> machine;
    native::ExecState s;
    uint16_t sp = 0;
    uint16_t pc = origin;

    ExecutorRun() : machine(std::make_unique<Machine>(test::machine_with_program(image()))), s{*machine} {}

    static std::vector<uint8_t> image() {
        std::vector<uint8_t> bytes(16384);
        test::place(bytes, origin, code);
        return bytes;
    }

    bool prefix_cut = false;

    // One frame as the routine table runs it: execute calls until the
    // frame's T-states are used; an instruction cut after its DD/FD prefix at
    // the end of one frame is finished at the start of the next.
    void frame() {
        native::ExecResult out;
        uint32_t used = 0;
        if (prefix_cut) {
            s.t_states = 0;
            native::execute(out, s, sp, static_cast<uint16_t>(pc - 1), 1, true);
            used = s.t_states - 4;
            pc = out.next_pc;
            prefix_cut = false;
        }
        while (used < machine::frame_tstates) {
            s.t_states = 0;
            native::execute(out, s, sp, pc, machine::frame_tstates - used, false);
            used += s.t_states;
            pc = out.next_pc;
            prefix_cut = out.prefix_exit != 0;
        }
    }

    // The same frame one instruction per call; returns the instructions.
    uint64_t counted_frame() {
        native::ExecResult out;
        uint32_t used = 0;
        uint64_t instructions = 0;
        while (used < machine::frame_tstates) {
            s.t_states = 0;
            native::execute(out, s, sp, pc, 1, true);
            used += s.t_states;
            pc = out.next_pc;
            ++instructions;
        }
        return instructions;
    }
};

struct ReferenceRun {
    test::ReferenceZ80 z;

    ReferenceRun() {
        std::memcpy(z.machine->board.rom, ExecutorRun::image().data(), 16384);
        z.set_reg(regPC, origin);
    }

    uint64_t frame() {
        uint32_t used = 0;
        uint64_t instructions = 0;
        while (used < machine::frame_tstates) {
            used += z.step();
            ++instructions;
        }
        return instructions;
    }

    // A frame as the executor's batched frames end: after the instruction in
    // which the frame's last T-state falls, or right after a DD or FD prefix
    // byte (libz80ex runs a prefix as a step of its own; CB and ED prefixes
    // are never cut).
    void frame_cut_at_index_prefixes() {
        uint32_t used = 0;
        while (used < machine::frame_tstates) {
            used += static_cast<uint32_t>(z80ex_step(z.cpu));
            while (z80ex_last_op_type(z.cpu) == 0xCB || z80ex_last_op_type(z.cpu) == 0xED)
                used += static_cast<uint32_t>(z80ex_step(z.cpu));
        }
    }
};

// The registers and work RAM in which ours and the reference differ.
std::string difference(const ExecutorRun& ours, const ReferenceRun& ref) {
    std::string text;
    auto check = [&text](const char* name, uint32_t mine, uint32_t theirs) {
        if (mine != theirs) text += std::string(" ") + name;
    };
    const test::ReferenceZ80& z = ref.z;
    check("PC", ours.pc, z.reg(regPC));
    check("SP", ours.sp, z.reg(regSP));
    check("AF", ours.s.af(), z.reg(regAF));
    check("BC", ours.s.bc(), z.reg(regBC));
    check("DE", ours.s.de(), z.reg(regDE));
    check("HL", ours.s.hl(), z.reg(regHL));
    check("IX", ours.s.ix, z.reg(regIX));
    check("IY", ours.s.iy, z.reg(regIY));
    check("RAM", std::memcmp(ours.machine->board.ram, z.machine->board.ram, sizeof ours.machine->board.ram), 0);
    return text;
}

bool install(std::string& error) {
    std::vector<native::DecodedInstr> records;
    if (!native::decode_program(ExecutorRun::image(), std::vector<native::DecodedRun>{{origin, static_cast<uint16_t>(origin + code.size() - 1)}},
                                records, error)) {
        return false;
    }
    native::install_decoded_program(records);
    return true;
}

// Instructions per frame on average, after checking that both sides run the
// same program to the same state: one instruction per executor call, and
// the batched frames that the benchmarks time.
double instructions_per_frame(std::string& error) {
    if (!install(error)) return 0;
    uint64_t counted = 0, reference = 0;
    {
        ExecutorRun ours;
        ReferenceRun ref;
        for (int i = 0; i < check_frames; ++i) {
            counted += ours.counted_frame();
            reference += ref.frame();
        }
        const std::string diff = difference(ours, ref);
        if (counted != reference || !diff.empty()) {
            error = "one instruction a call: the executor and the reference differ in" + diff;
            return 0;
        }
    }
    ExecutorRun batched;
    ReferenceRun ref;
    for (int i = 0; i < check_frames; ++i) {
        batched.frame();
        ref.frame_cut_at_index_prefixes();
    }
    const std::string diff = difference(batched, ref);
    if (!diff.empty() || batched.prefix_cut != (z80ex_last_op_type(ref.z.cpu) != 0)) {
        error = "batched frames: the executor and the reference differ in" + diff;
        return 0;
    }
    return static_cast<double>(counted) / check_frames;
}

// As instructions_per_frame, failing the benchmark on a difference.
double checked_instructions_per_frame(benchmark::State& state) {
    std::string error;
    const double per_frame = instructions_per_frame(error);
    if (per_frame == 0) state.SkipWithError(error.c_str());
    return per_frame;
}

// Times one frame of Run per iteration.
template <typename Run>
void measure(benchmark::State& state) {
    const double per_frame = checked_instructions_per_frame(state);
    if (per_frame == 0) return;
    Run run;
    for (auto _ : state) run.frame();
    state.counters["instructions/s"] =
        benchmark::Counter(per_frame * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Executor(benchmark::State& state) { measure<ExecutorRun>(state); }
BENCHMARK(BM_Executor)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Reference(benchmark::State& state) { measure<ReferenceRun>(state); }
BENCHMARK(BM_Reference)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The two in turns of a few frames each, so that both meet the same load on
// the machine; ratio is the executor's speed over the reference's.
void BM_ExecutorOverReference(benchmark::State& state) {
    const double per_frame = checked_instructions_per_frame(state);
    if (per_frame == 0) return;
    constexpr int turn = 10;
    ExecutorRun ours;
    ReferenceRun ref;
    using clock = std::chrono::steady_clock;
    clock::duration ours_time{}, ref_time{};
    for (auto _ : state) {
        const auto start = clock::now();
        for (int i = 0; i < turn; ++i) ours.frame();
        const auto middle = clock::now();
        for (int i = 0; i < turn; ++i) ref.frame();
        ours_time += middle - start;
        ref_time += clock::now() - middle;
    }
    const double instructions = per_frame * turn * static_cast<double>(state.iterations());
    state.counters["executor instructions/s"] = instructions / std::chrono::duration<double>(ours_time).count();
    state.counters["reference instructions/s"] = instructions / std::chrono::duration<double>(ref_time).count();
    state.counters["ratio"] = std::chrono::duration<double>(ref_time) / std::chrono::duration<double>(ours_time);
}
BENCHMARK(BM_ExecutorOverReference)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
}  // namespace vorblix
