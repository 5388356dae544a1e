/*
 * Tests the saved-state format that write_state and read_state share: the byte offset of each
 * field, the trailing CRC-32, and a round trip after which both machines run the same frames. Each
 * refused state is checked for its message and for leaving the target machine, its sound chip, its
 * pending prefix and the assist output untouched. Other tests cover the version 1 layout, flag
 * bytes read as 0 or 1, restoring a pending DD or FD prefix from pc, and states that pass every
 * field check but cannot run with the installed ROM set. The helpers build cut or patched states
 * and call reseal, so that only the intended fault remains.
 */
#include "play/states.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "machine/decoded_program.h"
#include "machine/ram_map.h"
#include "native/table.h"
#include "play/state_fixture.h"
#include "support/synthetic_roms.h"

namespace vorblix {
namespace {

using Bytes = std::vector<uint8_t>;

using test::reseal;
using test::state_of;

// Reads four bytes as a little-endian 32-bit value; the top byte is widened first so the shift by
// 24 stays unsigned.
uint32_t le32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24;
}

// The first n bytes of a state with a CRC of their own.
Bytes cut(const Bytes& state, size_t n) {
    // Keeps the first n bytes and adds four more for the CRC, so a cut state passes the checksum
    // and fails on its content. For example cut(good, 8) is 12 bytes.
    Bytes b(state.begin(), state.begin() + static_cast<long>(n));
    b.resize(n + 4);
    reseal(b);
    return b;
}

// Writes v little-endian at the given offset, without resealing.
void put32(Bytes& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

TEST(SaveState, LayoutOffsetsAndChecksum) {
    test::RunningMachine run;
    Machine& m = run.m;
    m.af = 0x1234;
    m.hl = 0xA55A;
    m.pc = 0x0010;
    m.wz = 0xBEEF;
    m.i = 0x3F;
    m.r = 0x85;
    m.frame_count = 0x01020304;
    m.board.video[0] = 0xA1;
    m.board.colour[0] = 0xA2;
    m.board.ram[0] = 0xA3;
    m.board.sprite_attr[0] = 0xA4;
    m.board.sprite_xy[0] = 0xA5;
    m.board.sound[0] = 0x0A;
    m.board.latch[7] = 1;
    m.board.irq_vector = 0xA7;
    m.board.in0 = 0xFE;
    m.board.in1 = 0xDF;
    m.board.dip = 0xCD;
    m.board.port3 = 0xA8;
    run.chip.regs[0] = 0x0B;
    run.chip.voices[0].frequency = 0x12345;
    run.chip.voices[0].accumulator = 0x6789A;
    run.chip.voices[2].waveform = 6;
    run.chip.enable = 1;
    run.chip.voice_mask = 5;
    const Bytes b = state_of(m, run.chip, 1);

    // The layout: magic 0-3, version 4-5, registers from 6 with pc at 28, wz 30, i 32, r 33, iff1
    // 34, iff2 35, frame count 39-42, video RAM 43, colour RAM 1067, work RAM 2091, sprite
    // attributes 3099, sprite coordinates 3115, sound registers 3131, latches up to 3170, vector
    // and port bytes 3171-3175, assist 3176, chip block size 3177-3178 (88), chip block 3179-3266,
    // voice records 3267-3296, CRC 3297-3300.
    ASSERT_EQ(b.size(), 3301u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "GLST");
    const struct {
        size_t offset;
        uint8_t value;
    } bytes[] = {
        {4, 2},       {5, 0},       {6, 0x34},    {7, 0x12},    {12, 0x5A}, {13, 0xA5},
        {28, 0x10},   {29, 0x00},   {30, 0xEF},   {31, 0xBE},   {32, 0x3F}, {33, 0x85},
        {34, 1},      {35, 1},      {39, 0x04},   {42, 0x01},   {43, 0xA1}, {1067, 0xA2},
        {2091, 0xA3}, {3099, 0xA4}, {3115, 0xA5}, {3131, 0x0A}, {3170, 1},  {3171, 0xA7},
        {3172, 0xFE}, {3173, 0xDF}, {3174, 0xCD}, {3175, 0xA8}, {3176, 1},  {3177, 88},
        {3178, 0},    {3179, 0x0B}, {3259, 1},    {3263, 5},
    };
    // Each 16-bit register is stored low byte first, so af 0x1234 gives 0x34 at 6 and 0x12 at 7.
    for (const auto& c : bytes) EXPECT_EQ(b[c.offset], c.value) << "offset " << c.offset;
    // The chip block keeps each voice as {frequency, accumulator, volume,
    // waveform}; the voice records after it as {accumulator, frequency,
    // volume byte, waveform byte}.
    EXPECT_EQ(le32(b, 3211), 0x12345u);
    EXPECT_EQ(le32(b, 3215), 0x6789Au);
    EXPECT_EQ(le32(b, 3267), 0x6789Au);
    EXPECT_EQ(le32(b, 3271), 0x12345u);
    // Voice 2's waveform byte is the last byte of the third 10-byte record: 3267 + 20 + 9 = 3296.
    EXPECT_EQ(b[3296], 6);
    // The CRC covers every byte before it, 3297 of them.
    EXPECT_EQ(le32(b, 3297), static_cast<uint32_t>(crc32(0, b.data(), 3297)));
}

TEST(SaveState, RoundTripGivesTheSameStateAndTheSameFrames) {
    test::RunningMachine source, copy;
    source.ticks(37);
    copy.ticks(5);  // a different game, to be overwritten
    const Bytes saved = state_of(source.m, source.chip);
    std::string error;
    uint8_t assist = 9;
    // assist starts at 9 to show that read_state writes it; the state was saved with assist 0.
    ASSERT_TRUE(states::read_state(copy.m, copy.chip, saved, &error, &assist)) << error;
    EXPECT_EQ(assist, 0);
    EXPECT_EQ(state_of(copy.m, copy.chip), saved);
    // For 120 frames the copy must match the source in every state byte and every sound sample.
    for (int frame = 0; frame < 120; ++frame) {
        source.tick();
        copy.tick();
        ASSERT_EQ(state_of(copy.m, copy.chip), state_of(source.m, source.chip))
            << "frame " << frame;
        ASSERT_EQ(copy.samples, source.samples) << "frame " << frame;
    }
}

TEST(SaveState, RefusedStatesGiveTheirMessageAndChangeNothing) {
    const std::string too_short = "not a saved state (too short)";
    const std::string damaged = "the saved state is damaged (checksum differs)";
    const std::string not_ours = "not a saved state of this program";
    const std::string version = "the saved state is from a different version of the program";
    const std::string build = "the saved state was made by a different build of the program";
    const std::string cut_short = "the saved state is cut short";
    const std::string chip_check =
        "internal check failed: the sound chip state did not come back as saved";

    test::RunningMachine source;
    source.ticks(20);
    const Bytes good = state_of(source.m, source.chip);
    // Sets single bytes and reseals, so the state fails only on the patched field and not on its
    // checksum.
    auto patched = [&](std::initializer_list<std::pair<size_t, uint8_t>> changes) {
        Bytes b = good;
        for (const auto& [at, value] : changes) b[at] = value;
        reseal(b);
        return b;
    };
    // With record_too the voice record gets the same value in its own field order; without it, the
    // chip block and the record disagree.
    auto voice0 = [&](size_t field, uint32_t value, bool record_too) {
        // field 0 frequency, 1 accumulator, 2 volume, 3 waveform of voice 0.
        Bytes b = good;
        put32(b, 3211 + 4 * field, value);
        if (record_too) {
            if (field < 2)
                put32(b, 3267 + 4 * (1 - field), value);
            else
                b[3267 + 8 + (field - 2)] = static_cast<uint8_t>(value);
        }
        reseal(b);
        return b;
    };
    Bytes twelve = cut(good, 8);  // magic and version 2, then nothing

    const struct {
        const char* name;
        Bytes blob;
        std::string message;
    } cases[] = {
        {"empty", {}, too_short},
        {"11 bytes", Bytes(good.begin(), good.begin() + 11), too_short},
        {"12 bytes, good checksum", twelve, build},
        {"cut in the registers", cut(good, 20), build},
        {"cut in video RAM", cut(good, 500), build},
        {"cut in colour RAM", cut(good, 1500), build},
        {"cut in work RAM", cut(good, 2500), build},
        {"cut in the sprite attributes", cut(good, 3105), build},
        {"cut in the sprite coordinates", cut(good, 3120), build},
        {"cut in the sound registers", cut(good, 3140), build},
        {"cut in the latches", cut(good, 3165), build},
        {"cut in the port bytes", cut(good, 3174), build},
        {"cut inside the size field", cut(good, 3178), cut_short},
        {"cut in the chip block", cut(good, 3200), cut_short},
        {"cut in the voice records", cut(good, 3280), cut_short},
        {"one byte short", cut(good, 3296), cut_short},
        {"another magic", patched({{3, 'X'}}), not_ours},
        {"version 0", patched({{4, 0}}), version},
        {"version 3", patched({{4, 3}}), version},
        {"version 258", patched({{4, 2}, {5, 1}}), version},
        {"chip block size 87", patched({{3177, 87}}), build},
        {"pc without a routine", patched({{28, 0x05}}), build},
        {"pc outside the ROM", patched({{29, 0x80}}), build},
        {"waveform 8", voice0(3, 8, true), build},
        {"volume 16", voice0(2, 16, true), build},
        {"frequency of 21 bits", voice0(0, 0x100000, true), build},
        {"voice record differs", voice0(1, 0x1234, false), chip_check},
    };
    // Each target has run a few frames and has a pending prefix of 2, so any partial load would
    // show in its state, its chip or prefix_stop.
    for (const auto& c : cases) {
        test::RunningMachine target;
        target.ticks(3);
        target.m.prefix_stop = 2;
        const Bytes before = state_of(target.m, target.chip);
        const SoundChip chip_before = target.chip;
        std::string error;
        uint8_t assist = 7;
        // assist starts at 7 and must still be 7: a refused load does not write it.
        EXPECT_FALSE(states::read_state(target.m, target.chip, c.blob, &error, &assist)) << c.name;
        EXPECT_EQ(error, c.message) << c.name;
        EXPECT_EQ(assist, 7) << c.name;
        EXPECT_EQ(state_of(target.m, target.chip), before) << c.name;
        EXPECT_EQ(target.m.prefix_stop, 2u) << c.name;
        // The chip is compared byte for byte as well, since some of its fields are not in the
        // saved state.
        EXPECT_EQ(std::memcmp(&target.chip, &chip_before, sizeof chip_before), 0) << c.name;
    }
}

// Every single byte flip, including flips inside the CRC itself, is found by the checksum before
// any field is read.
TEST(SaveState, EveryFlippedByteIsAChecksumError) {
    test::RunningMachine source, target;
    source.ticks(9);
    const Bytes good = state_of(source.m, source.chip);
    const Bytes before = state_of(target.m, target.chip);
    std::string error;
    for (size_t at = 0; at < good.size(); ++at) {
        Bytes b = good;
        b[at] ^= 0x10;
        ASSERT_FALSE(states::read_state(target.m, target.chip, b, &error, nullptr)) << at;
        ASSERT_EQ(error, "the saved state is damaged (checksum differs)") << at;
    }
    EXPECT_EQ(state_of(target.m, target.chip), before);
}

// Version 1 has no assist byte at 3176 and is one byte shorter; it loads with assist set to 1.
TEST(SaveState, VersionOneLoadsAsAssisted) {
    test::RunningMachine source, target;
    source.ticks(11);
    const Bytes v2 = state_of(source.m, source.chip);
    Bytes v1 = v2;
    v1.erase(v1.begin() + 3176);  // no assist byte
    v1[4] = 1;
    reseal(v1);
    ASSERT_EQ(v1.size(), 3300u);
    uint8_t assist = 0;
    std::string error;
    ASSERT_TRUE(states::read_state(target.m, target.chip, v1, &error, &assist)) << error;
    EXPECT_EQ(assist, 1);
    // Saved again with assist 0, the loaded machine writes exactly the version 2 bytes.
    EXPECT_EQ(state_of(target.m, target.chip), v2);
}

// Any nonzero flag byte loads as 1 and zero as 0, so 0x80, 0x02 and 0xFF each come back as 1.
TEST(SaveState, FlagBytesLoadAsZeroOrOne) {
    test::RunningMachine source, target;
    Bytes b = state_of(source.m, source.chip);
    b[34] = 0x80;  // IFF1
    b[35] = 0;     // IFF2
    b[37] = 0x02;  // halted
    b[38] = 0xFF;  // interrupt blocked
    reseal(b);
    ASSERT_TRUE(states::read_state(target.m, target.chip, b, nullptr, nullptr));
    EXPECT_EQ(target.m.iff1, 1);
    EXPECT_EQ(target.m.iff2, 0);
    EXPECT_EQ(target.m.halted, 1);
    EXPECT_EQ(target.m.irq_blocked, 1);
}

// A state saved at a frame that ended right after a DD or FD prefix has its
// pc on the instruction's second byte; loading it restores the pending
// prefix that the resume entry there needs.
TEST(SaveState, PcOnAPrefixedInstructionRestoresThePendingPrefix) {
    // Each routine moves on to the main loop, so the machines could run on after the load.
    auto step = [](Machine& m, uint16_t) {  // on to the main loop
        m.pc = 0x0000;
        m.frame_cycles += 100;
    };
    const struct {
        const char* name;
        uint8_t byte_before;
        bool start_before;  // the byte before pc starts an instruction
        uint32_t prefix;
    } cases[] = {
        {"after DD", 0xDD, true, 1},
        {"after FD", 0xFD, true, 2},
        {"DD as the operand of another instruction", 0xDD, false, 0},
        {"after an ordinary instruction", 0x3E, true, 0},
    };
    // The DD and FD cases restore prefix 1 and 2; a DD that is not the start of an instruction, or
    // an ordinary opcode, gives 0.
    for (const auto& c : cases) {
        test::RunningMachine source, target;
        source.m.board.rom[0x0200] = c.byte_before;
        target.m.board.rom[0x0200] = c.byte_before;
        for (test::RoutineTable* t : {&source.table, &target.table}) {
            (*t)[0x0200] = c.start_before ? +step : nullptr;
            (*t)[0x0201] = step;
        }
        source.m.pc = 0x0201;
        // prefix_stop starts at 2, so the check shows the load set it and not merely kept it.
        target.m.prefix_stop = 2;
        const Bytes b = state_of(source.m, source.chip);
        std::string error;
        ASSERT_TRUE(states::read_state(target.m, target.chip, b, &error, nullptr))
            << c.name << error;
        EXPECT_EQ(target.m.prefix_stop, c.prefix) << c.name;
        // prefix_stop_for gives the same value the load stored, read from the routine table and
        // ROM.
        EXPECT_EQ(states::prefix_stop_for(target.m.routines, target.m.board, 0x0201), c.prefix)
            << c.name;
    }
}

// A synthetic set's machine with this program's routine table, played for
// frames frames: a coin, START 1, then the joystick turned now and then.
std::unique_ptr<Machine> played(const RomSet& roms, int frames) {
    // Installs the set's program and builds its routine table before the machine is reset, and the
    // machine uses that table.
    std::string error;
    EXPECT_TRUE(native::install_rom_program(roms, error)) << error;
    EXPECT_TRUE(native::build_routine_table(error)) << error;
    auto m = std::make_unique<Machine>();
    machine::reset(*m, roms);
    m->routines = native::routine_table();
    for (int frame = 0; frame < frames; ++frame) {
        // in0 is 0xDF for frames 400 to 404 and in1 for frames 500 to 505; after frame 600, one of
        // the low four bits of in0 is cleared, moving to the next bit every 90 frames.
        uint8_t in0 = (frame >= 400 && frame <= 404) ? 0xDF : 0xFF;
        if (frame > 600) in0 = static_cast<uint8_t>(0xFF & ~(1u << ((frame / 90) % 4)));
        m->board.in0 = in0;
        m->board.in1 = (frame >= 500 && frame <= 505) ? 0xDF : 0xFF;
        machine::run_frame(*m);
    }
    return m;
}

// A state whose fields are all in range can still lead the machine where
// this program has no routine, a few frames after the load; it is refused
// and the running game goes on as it was.
TEST(SaveState, StatesThisRomSetCannotRunAreRefused) {
    SoundChip chip;
    // A quicksave of the playing set's game, then the starts set running.
    const Bytes other_set = state_of(*played(test::synthetic_rom_set(test::SyntheticVariant::playing), 900), chip);
    const std::unique_ptr<Machine> running = played(test::synthetic_rom_set(test::SyntheticVariant::starts), 900);
    ASSERT_EQ(machine::read_byte(running->board, ram::main_state), 3) << "the game is playing";
    const Bytes good = state_of(*running, chip);
    auto changed = [&](auto change) {
        auto copy = std::make_unique<Machine>(*running);
        change(*copy);
        return state_of(*copy, chip);
    };
    auto random_ram = [&](uint32_t seed) {
        return changed([seed](Machine& m) {
            std::mt19937 bytes(seed);
            for (uint8_t& b : m.board.ram) b = static_cast<uint8_t>(bytes());
        });
    };
    // The handler returns into a RET whose own return address is nowhere:
    // every check of the stack passes, the run reaches 4040.
    uint16_t a_ret = 0;
    // The last RET in the decoded program whose routine is the generic step.
    for (const native::DecodedInstr& d : native::decoded_program())
        if (d.op == native::op::ret && running->routines[d.address] == native::exec_step) a_ret = d.address;
    ASSERT_NE(a_ret, 0);
    const struct {
        const char* name;
        Bytes blob;
        bool loads;
    } cases[] = {
        {"a return into a RET to nowhere", changed([a_ret](Machine& m) {
             machine::write_word(m.board, m.sp, a_ret);
             machine::write_word(m.board, static_cast<uint16_t>(m.sp + 2), 0x4040);
         }),
         false},
        {"I and the vector into video RAM", changed([](Machine& m) {
             m.i = 0x40;
             m.board.irq_vector = 0x00;
             m.board.video[0] = m.board.video[1] = 0x40;
         }),
         false},
        {"SP 0002", changed([](Machine& m) { m.sp = 0x0002; }), false},
        {"SP above work RAM", changed([](Machine& m) { m.sp = 0x4FF2; }), false},
        {"random RAM, seed 1", random_ram(1), false},
        {"random RAM, seed 2", random_ram(2), false},
        {"random RAM, seed 3", random_ram(3), false},
        {"another set's quicksave", other_set, false},
        {"its own state", good, true},
    };
    // Every refusal message starts with this text, and a reason follows in parentheses.
    const std::string cannot_run = "the saved state cannot run with this ROM set (";
    for (const auto& c : cases) {
        auto target = std::make_unique<Machine>(*running);
        // The target runs 30 frames past the source before the load, so a refused load must leave
        // it 30 frames on, not at the saved point.
        for (int k = 0; k < 30; ++k) machine::run_frame(*target);
        SoundChip target_chip;
        const Bytes before = state_of(*target, target_chip);
        std::string error;
        const bool loaded = states::read_state(*target, target_chip, c.blob, &error, nullptr);
        EXPECT_EQ(loaded, c.loads) << c.name << ": " << error;
        if (!c.loads) {
            EXPECT_EQ(error.rfind(cannot_run, 0), 0u) << c.name << ": " << error;
            EXPECT_EQ(state_of(*target, target_chip), before) << c.name;
        } else {
            EXPECT_EQ(state_of(*target, target_chip), c.blob) << c.name;
        }
        // Either way the machine runs on.
        EXPECT_TRUE(machine::runs_clean(*target, 600, nullptr)) << c.name;
    }
}

TEST(SaveState, WithoutARoutineTableThePcIsNotChecked) {
    test::RunningMachine source;
    Machine target = test::machine_with_program({});
    SoundChip chip;
    target.prefix_stop = 1;
    // A pc outside the ROM loads here, because no table says where routines are.
    source.m.pc = 0x9000;
    ASSERT_TRUE(
        states::read_state(target, chip, state_of(source.m, source.chip), nullptr, nullptr));
    EXPECT_EQ(target.pc, 0x9000);
    EXPECT_EQ(target.prefix_stop, 1u);  // kept: nothing tells where instructions start
}

TEST(StateReader, ShortReads) {
    const uint8_t bytes[] = {0x01, 0x02, 0x03};
    StateReader r{bytes, 0};
    // Two bytes are read little-endian, 0x01 then 0x02, giving 0x0201.
    EXPECT_EQ(states::read_u16(r), 0x0201);
    EXPECT_TRUE(r.ok);
    // A read past the end gives the bytes there were in the low bits, clears ok and leaves
    // position at the end; each read after that gives 0.
    EXPECT_EQ(states::read_u16(r), 0x03);  // the last byte alone
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.position, 3u);
    EXPECT_EQ(states::read_u8(r), 0);

    StateReader block{bytes, 1};
    uint8_t out[4] = {9, 9, 9, 9};
    // A block that does not fit zero-fills the output, clears ok and does not move position.
    states::read_block(block, out, 4);
    EXPECT_FALSE(block.ok);
    EXPECT_EQ(block.position, 1u);
    for (uint8_t v : out) EXPECT_EQ(v, 0);
}

}  // namespace
}  // namespace vorblix
