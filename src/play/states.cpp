#include "play/states.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <type_traits>

namespace vorblix::states {
namespace {

constexpr uint8_t magic[4] = {'G', 'L', 'S', 'T'};
constexpr uint16_t chip_block_size = 88;
constexpr const char* different_build =
    "the saved state was made by a different build of the program";
static_assert(chip_block_size == sound::chip_state_size);

uint32_t crc_of(const uint8_t* data, size_t n) {
    return static_cast<uint32_t>(crc32(0, data, static_cast<uInt>(n)));
}

uint32_t le32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// >>writer: appends at a cursor into storage sized beforehand.
struct Writer {
    uint8_t* p;
    void u8(uint8_t v) { *p++ = v; }
    void u16(uint16_t v) {
        u8(static_cast<uint8_t>(v));
        u8(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v) {
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    }
    void block(const uint8_t* b, size_t n) {
        std::memcpy(p, b, n);
        p += n;
    }
};

// The registers in the order they are saved.
constexpr uint16_t Machine::*saved_registers[13] = {
    &Machine::af,     &Machine::bc,     &Machine::de,     &Machine::hl, &Machine::af_alt,
    &Machine::bc_alt, &Machine::de_alt, &Machine::hl_alt, &Machine::ix, &Machine::iy,
    &Machine::sp,     &Machine::pc,     &Machine::wz};
constexpr uint8_t Machine::*saved_controls[7] = {
    &Machine::i,  &Machine::r,      &Machine::iff1,       &Machine::iff2,
    &Machine::im, &Machine::halted, &Machine::irq_blocked};

// >>reader: everything a state holds, read before any of it is put in place.
struct VoiceRecord {
    uint32_t accumulator = 0, frequency = 0;
    uint8_t volume = 0, waveform = 0;
};

struct SavedState {
    uint16_t registers[13] = {};
    uint8_t controls[7] = {};
    uint32_t frame_count = 0;
    uint8_t video[1024], colour[1024], ram[1008], sprite_attr[16], sprite_xy[16], sound[32],
        latch[8];
    uint8_t irq_vector = 0, in0 = 0, in1 = 0, dip = 0, port3 = 0;
    uint8_t assist = 1;
    // The chip block decoded.
    uint8_t chip_regs[32];
    Voice voices[3];
    uint8_t enable = 0;
    uint32_t voice_mask = 0;
    VoiceRecord records[3];
};

uint32_t read_u32(StateReader& r) {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= uint32_t{read_u8(r)} << (8 * k);
    return v;
}

// The voices' running values: 10 bytes each (accumulator, frequency,
// volume, waveform), read as one block of known size and decoded from it.
constexpr size_t voice_record_size = 10;

void decode_voice_records(SavedState& s, const uint8_t* b) {
    for (size_t v = 0; v < std::size(s.records); ++v) {
        const uint8_t* p = b + voice_record_size * v;
        s.records[v] = {le32(p), le32(p + 4), p[8], p[9]};
    }
}

void decode_chip_block(SavedState& s, const uint8_t* b) {
    std::memcpy(s.chip_regs, b, 32);
    for (int v = 0; v < 3; ++v) {
        const uint8_t* p = b + 32 + 16 * v;
        s.voices[v] = {le32(p), le32(p + 4), le32(p + 8), le32(p + 12)};
    }
    s.enable = b[80];  // 81-83 are padding, ignored
    s.voice_mask = le32(b + 84);
}

// The fields in order. A blob too short for them is only called cut short
// after the size test, so a tiny one reads its size as 0 and counts as
// another build.
bool read_fields(StateReader& r, uint16_t version, SavedState& s, std::string& error) {
    for (uint16_t& reg : s.registers) reg = read_u16(r);
    for (uint8_t& c : s.controls) c = read_u8(r);
    s.frame_count = read_u32(r);
    read_block(r, s.video, sizeof s.video);
    read_block(r, s.colour, sizeof s.colour);
    read_block(r, s.ram, sizeof s.ram);
    read_block(r, s.sprite_attr, sizeof s.sprite_attr);
    read_block(r, s.sprite_xy, sizeof s.sprite_xy);
    read_block(r, s.sound, sizeof s.sound);
    read_block(r, s.latch, sizeof s.latch);
    s.irq_vector = read_u8(r);
    s.in0 = read_u8(r);
    s.in1 = read_u8(r);
    s.dip = read_u8(r);
    s.port3 = read_u8(r);
    s.assist = version >= 2 ? read_u8(r) : 1;
    if (read_u16(r) != chip_block_size) {
        error = different_build;
        return false;
    }
    uint8_t block[chip_block_size];
    read_block(r, block, sizeof block);
    decode_chip_block(s, block);
    uint8_t voice_block[voice_record_size * std::extent_v<decltype(SavedState::records)>];
    read_block(r, voice_block, sizeof voice_block);
    decode_voice_records(s, voice_block);
    if (!r.ok) {
        error = "the saved state is cut short";
        return false;
    }
    return true;
}

// What a running machine of this program can hold. A state with a good
// checksum is still outside input, so a value that would break the chip or
// send the machine to an address without a routine is refused here, before
// anything is put in place.
bool check_fields(const Machine& m, const SavedState& s, uint32_t& prefix, std::string& error) {
    for (int v = 0; v < 3; ++v) {
        const Voice& c = s.voices[v];
        const VoiceRecord& rec = s.records[v];
        if (c.frequency != rec.frequency || c.accumulator != rec.accumulator ||
            c.volume != rec.volume || c.waveform != rec.waveform) {
            error = "internal check failed: the sound chip state did not come back as saved";
            return false;
        }
    }
    for (const Voice& c : s.voices) {
        if (c.waveform > 7 || c.volume > 15 || c.frequency > 0xFFFFF) {
            error = different_build;
            return false;
        }
    }
    // Values the machine and the chip only ever hold in these ranges: the
    // interrupt mode, the latches (bit 0 of the written value), the chip's
    // 4-bit registers, its enable latch and its three voice bits.
    bool in_range = s.controls[4] <= 2 && s.enable <= 1 && s.voice_mask <= 7;
    for (uint8_t latch : s.latch) in_range = in_range && latch <= 1;
    for (uint8_t reg : s.chip_regs) in_range = in_range && reg <= 15;
    if (!in_range) {
        error = different_build;
        return false;
    }
    prefix = m.prefix_stop;
    if (m.routines) {
        const uint16_t pc = s.registers[11];
        if (!m.routines[pc]) {
            error = different_build;
            return false;
        }
        prefix = prefix_stop_for(m.routines, m.board, pc);
    }
    return true;
}

void put_machine(Machine& m, const SavedState& s, uint32_t prefix) {
    for (int k = 0; k < 13; ++k) m.*saved_registers[k] = s.registers[k];
    m.i = s.controls[0];
    m.r = s.controls[1];
    m.iff1 = s.controls[2] ? 1 : 0;
    m.iff2 = s.controls[3] ? 1 : 0;
    m.im = s.controls[4];
    m.halted = s.controls[5] ? 1 : 0;
    m.irq_blocked = s.controls[6] ? 1 : 0;
    m.prefix_stop = prefix;
    m.frame_count = s.frame_count;
    Board& b = m.board;
    std::memcpy(b.video, s.video, sizeof b.video);
    std::memcpy(b.colour, s.colour, sizeof b.colour);
    std::memcpy(b.ram, s.ram, sizeof b.ram);
    std::memcpy(b.sprite_attr, s.sprite_attr, sizeof b.sprite_attr);
    std::memcpy(b.sprite_xy, s.sprite_xy, sizeof b.sprite_xy);
    std::memcpy(b.sound, s.sound, sizeof b.sound);
    std::memcpy(b.latch, s.latch, sizeof b.latch);
    b.irq_vector = s.irq_vector;
    b.in0 = s.in0;
    b.in1 = s.in1;
    b.dip = s.dip;
    b.port3 = s.port3;
}

void put_chip(SoundChip& chip, const SavedState& s) {
    std::memcpy(chip.regs, s.chip_regs, sizeof chip.regs);
    for (int v = 0; v < 3; ++v) chip.voices[v] = s.voices[v];
    chip.enable = s.enable;
    std::memset(chip.reserved, 0, sizeof chip.reserved);
    chip.voice_mask = s.voice_mask;
}

// >>run check: a state whose every field is in range can still lead the
// machine where this program has no routine (another ROM set's state, made-up
// registers or RAM), which would end the program a few frames after the load.
// The candidate machine is checked where its next steps lead (the stack, the
// interrupt, the return from it) and then run for a few frames on a copy.
constexpr uint32_t trial_frames = 10;

std::string cannot_run(const char* format, uint16_t address) {
    char detail[96];
    std::snprintf(detail, sizeof detail, format, address);
    return std::string("the saved state cannot run with this ROM set (") + detail + ")";
}

bool check_run(const Machine& m, std::string& error) {
    const Board& b = m.board;
    if (m.sp < ram::work_first || m.sp > ram::work_end) {
        error = cannot_run("its stack pointer %04X is outside work RAM", m.sp);
        return false;
    }
    // The board interrupts only with latch 0 set; before that the game's
    // start-up code has not set the vector yet.
    if (b.latch[0] & 1) {
        const uint16_t vector = static_cast<uint16_t>(m.i << 8 | b.irq_vector);
        const uint16_t handler = machine::read_word(b, vector);
        if (!m.routines[handler]) {
            error = cannot_run("its interrupt leads to %04X, where this program has no routine",
                               handler);
            return false;
        }
        // Right after an interrupt (a state is saved between frames, where it
        // is taken) the word at SP is the address the handler returns to.
        if (!m.iff1 && !m.halted && m.pc == handler) {
            const uint16_t back = machine::read_word(b, m.sp);
            if (!m.routines[back]) {
                error = cannot_run(
                    "the return address %04X on its stack is not a place of this program", back);
                return false;
            }
        }
    }
    uint16_t stopped_at = 0;
    if (!machine::runs_clean(m, trial_frames, &stopped_at)) {
        error = cannot_run("within a few frames it reaches %04X, where this program has no routine",
                           stopped_at);
        return false;
    }
    return true;
}

bool refuse(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

}  // namespace

void write_state(const Machine& m, const SoundChip& chip, std::vector<uint8_t>& out,
                 uint8_t assist) {
    out.clear();
    out.resize(state_size);
    Writer w{out.data()};
    w.block(magic, sizeof magic);
    w.u16(2);
    for (auto reg : saved_registers) w.u16(m.*reg);
    for (auto c : saved_controls) w.u8(m.*c);
    w.u32(m.frame_count);
    const Board& b = m.board;
    w.block(b.video, sizeof b.video);
    w.block(b.colour, sizeof b.colour);
    w.block(b.ram, sizeof b.ram);
    w.block(b.sprite_attr, sizeof b.sprite_attr);
    w.block(b.sprite_xy, sizeof b.sprite_xy);
    w.block(b.sound, sizeof b.sound);
    w.block(b.latch, sizeof b.latch);
    w.u8(b.irq_vector);
    w.u8(b.in0);
    w.u8(b.in1);
    w.u8(b.dip);
    w.u8(b.port3);
    w.u8(assist);
    w.u16(chip_block_size);
    w.block(chip.regs, sizeof chip.regs);
    for (const Voice& v : chip.voices) {
        w.u32(v.frequency);
        w.u32(v.accumulator);
        w.u32(v.volume);
        w.u32(v.waveform);
    }
    w.u8(chip.enable);
    const uint8_t padding[3] = {};
    w.block(padding, sizeof padding);
    w.u32(chip.voice_mask);
    for (const Voice& v : chip.voices) {
        w.u32(v.accumulator);
        w.u32(v.frequency);
        w.u8(static_cast<uint8_t>(v.volume));
        w.u8(static_cast<uint8_t>(v.waveform));
    }
    w.u32(crc_of(out.data(), state_size - 4));
}

bool read_state(Machine& m, SoundChip& chip, std::span<const uint8_t> blob, std::string* error,
                uint8_t* assist) {
    if (blob.size() < 12) return refuse(error, "not a saved state (too short)");
    const size_t body = blob.size() - 4;
    if (crc_of(blob.data(), body) != le32(blob.data() + body))
        return refuse(error, "the saved state is damaged (checksum differs)");
    if (std::memcmp(blob.data(), magic, sizeof magic) != 0)
        return refuse(error, "not a saved state of this program");
    // The fields are read from the start; the checksum is always the last
    // four bytes, and anything between the last field and it is ignored.
    StateReader r{blob.first(body)};
    const uint16_t version = read_u16(r);
    if (version != 1 && version != 2)
        return refuse(error, "the saved state is from a different version of the program");

    SavedState s;
    std::string message;
    uint32_t prefix = 0;
    if (!read_fields(r, version, s, message) || !check_fields(m, s, prefix, message))
        return refuse(error, message);
    // Without a routine table nothing tells where the machine could run.
    if (m.routines) {
        Machine candidate = m;
        put_machine(candidate, s, prefix);
        if (!check_run(candidate, message)) return refuse(error, message);
        m = candidate;
    } else {
        put_machine(m, s, prefix);
    }
    put_chip(chip, s);
    if (assist) *assist = s.assist;
    return true;
}

uint8_t read_u8(StateReader& r) {
    if (r.position >= r.blob.size()) {
        r.ok = 0;
        return 0;
    }
    return r.blob[r.position++];
}

uint16_t read_u16(StateReader& r) {
    const uint64_t left = r.position < r.blob.size() ? r.blob.size() - r.position : 0;
    if (left < 2) {
        r.ok = 0;
        return left == 1 ? r.blob[r.position++] : 0;
    }
    const uint16_t v = static_cast<uint16_t>(r.blob[r.position] | r.blob[r.position + 1] << 8);
    r.position += 2;
    return v;
}

void read_block(StateReader& r, uint8_t* out, size_t n) {
    if (r.position > r.blob.size() || r.blob.size() - r.position < n) {
        std::memset(out, 0, n);
        r.ok = 0;
        return;
    }
    std::memcpy(out, r.blob.data() + r.position, n);
    r.position += n;
}

uint32_t prefix_stop_for(const NativeRoutine* routines, const Board& board, uint16_t pc) {
    if (!routines || pc == 0 || pc > 0x4000) return 0;
    const uint16_t start = static_cast<uint16_t>(pc - 1);
    if (!routines[start]) return 0;
    switch (board.rom[start]) {
        case 0xDD: return 1;
        case 0xFD: return 2;
        default: return 0;
    }
}

}  // namespace vorblix::states
