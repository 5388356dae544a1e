/*
 * Decodes Z80 program bytes into DecodedInstr records and installs them in tables shared across
 * the process, which the executor reads. forms copies each op kind's encoding from op_rows, and
 * lookup maps (prefix, opcode) to that kind. decode_one reads the prefix, finds the kind, checks
 * the instruction fits its run and extracts one packed operand. decode_program checks that the
 * runs are ascending and inside the first 16 KiB of the image, then decodes each run end to end.
 * install_decoded_program rebuilds the address index, the packed slots and the operands inside one
 * static Installed, then marks idle loops.
 */
#include "machine/decoded_program.h"

#include <array>
#include <climits>
#include <cstdio>

#include "machine/executor.h"
#include "machine/idle_loops.h"
#include "machine/program_layout.h"

namespace vorblix::native {
namespace {

// >>forms: the table's encodings, indexed by op kind.
constexpr std::array<OpForm, op::count> forms = [] {
    // Evaluated at compile time; the position in the array is the op kind.
    std::array<OpForm, op::count> out{};
    for (int kind = 0; kind < op::count; ++kind) out[kind] = op_rows[kind].form;
    return out;
}();

// DD CB and FD CB count as two prefix bytes because the displacement comes before the opcode. For
// DD CB d op with a db operand, the length is 2 + 1 + 1 = 4.
constexpr int prefix_bytes(Prefix p) {
    switch (p) {
        case Prefix::main: return 0;
        case Prefix::ddcb:
        case Prefix::fdcb: return 2;
        default: return 1;
    }
}

// dn is a displacement followed by an immediate, as in DD 36 d n: 1 + 1 + 2 = 4 bytes.
constexpr int operand_bytes(Operand o) {
    switch (o) {
        case Operand::n:
        case Operand::e:
        case Operand::d:
        case Operand::db: return 1;
        case Operand::nn:
        case Operand::dn: return 2;
        default: return 0;  // b and p live in the opcode
    }
}

constexpr int form_length(const OpForm& f) { return prefix_bytes(f.prefix) + 1 + operand_bytes(f.operand); }

// (prefix, opcode) -> op kind, -1 for a form the executor does not run. The
// bit and restart families take all eight values of opcode bits 3-5.
using FormLookup = std::array<std::array<int16_t, 256>, 7>;

// One row per Prefix value, with unknown forms left at -1. A family form fills opcode + 8k for k =
// 0..7, so a family form with opcode 0x40 fills 0x40, 0x48, up to 0x78. A later kind overwrites an
// earlier one on the same entry.
constexpr FormLookup build_lookup() {
    FormLookup lookup{};
    for (auto& row : lookup) row.fill(-1);
    for (int kind = 0; kind < op::count; ++kind) {
        const OpForm& f = forms[kind];
        auto& row = lookup[static_cast<int>(f.prefix)];
        const bool family = f.operand == Operand::b || f.operand == Operand::db || f.operand == Operand::p;
        for (int k = 0; k < (family ? 8 : 1); ++k) row[f.opcode + 8 * k] = static_cast<int16_t>(kind);
    }
    return lookup;
}

constexpr FormLookup lookup = build_lookup();

// Shows at most four bytes starting at address, cut short at the image end, as hex separated by
// spaces.
std::string bytes_text(std::span<const uint8_t> image, uint32_t address) {
    std::string text;
    for (uint32_t i = address; i < image.size() && i < address + 4; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%s%02X", text.empty() ? "" : " ", image[i]);
        text += hex;
    }
    return text;
}

// What is wrong at address: its form is unknown, or it crosses its run's end.
std::string problem(bool crosses, uint32_t address, std::span<const uint8_t> image, const DecodedRun& run) {
    // snprintf cuts a message that is longer than 160 bytes rather than overflowing.
    char text[160];
    const std::string bytes = bytes_text(image, address);
    const unsigned first = run.first, last = run.last;
    if (crosses) {
        std::snprintf(text, sizeof text, "the instruction at %04X (bytes %s) runs past the end of its run %04X-%04X",
                      static_cast<unsigned>(address), bytes.c_str(), first, last);
    } else {
        std::snprintf(text, sizeof text,
                      "the bytes at %04X (%s) are not an instruction the machine runs (run %04X-%04X)",
                      static_cast<unsigned>(address), bytes.c_str(), first, last);
    }
    return text;
}

// Decodes the instruction at address; false with a message.
bool decode_one(std::span<const uint8_t> image, const DecodedRun& run, uint32_t address,
                DecodedInstr& out, std::string& error) {
    // Returns -1 past the image end, so a prefix on the last byte yields opcode -1 instead of an
    // out-of-bounds read.
    auto at = [&](uint32_t offset) -> int {
        return address + offset < image.size() ? image[address + offset] : -1;
    };
    Prefix prefix = Prefix::main;
    int opcode = at(0);
    switch (opcode) {
        case 0xCB: prefix = Prefix::cb; opcode = at(1); break;
        case 0xED: prefix = Prefix::ed; opcode = at(1); break;
        case 0xDD:
        case 0xFD: {
            const bool ix = opcode == 0xDD;
            if (at(1) == 0xCB) {
                prefix = ix ? Prefix::ddcb : Prefix::fdcb;
                // In DD CB d op the opcode is the fourth byte; the displacement at address + 2 is
                // read later for d and db.
                opcode = at(3);
            } else {
                prefix = ix ? Prefix::dd : Prefix::fd;
                opcode = at(1);
            }
            break;
        }
        default: break;
    }
    const int kind = opcode < 0 ? -1 : lookup[static_cast<int>(prefix)][opcode];
    if (kind < 0) {
        // An unknown opcode is reported as "not an instruction"; an opcode lost past the image end
        // is reported as crossing.
        error = problem(opcode < 0, address, image, run);  // no opcode byte left in the image: it crosses
        return false;
    }
    const OpForm& form = forms[kind];
    const int length = form_length(form);
    // Example: with run.last 0x0102, a 3-byte instruction at 0x0100 fits, but one at 0x0101 ends
    // at 0x0103 and fails. Because run.last is below image.size(), the operand reads below stay
    // inside the image.
    if (address + length - 1 > run.last) {
        error = problem(true, address, image, run);
        return false;
    }
    const uint32_t first = address + prefix_bytes(form.prefix) + 1;  // first operand byte
    uint16_t operand = 0;
    switch (form.operand) {
        case Operand::none: break;
        case Operand::n: operand = image[first]; break;
        case Operand::nn: operand = static_cast<uint16_t>(image[first] | image[first + 1] << 8); break;
        case Operand::e:
            // The target is taken relative to the instruction's end: at 0x0100 an offset byte 0xFE
            // gives 0x0102 - 2 = 0x0100. The cast wraps within 16 bits.
            operand = static_cast<uint16_t>(address + 2 + static_cast<int8_t>(image[first]));
            break;
        case Operand::d: operand = image[address + 2]; break;  // after DD/FD, or DD CB
        // The displacement goes in the high byte and the immediate in the low byte, the reverse of
        // nn's byte order.
        case Operand::dn: operand = static_cast<uint16_t>(image[first] << 8 | image[first + 1]); break;
        case Operand::b: operand = static_cast<uint16_t>((opcode >> 3) & 7); break;
        // The displacement goes in the high byte and the bit number, taken from opcode bits 3-5,
        // in the low byte.
        case Operand::db: operand = static_cast<uint16_t>(image[address + 2] << 8 | ((opcode >> 3) & 7)); break;
        // The restart target is the opcode's bits 3-5 in place: 0xFF gives 0x38.
        case Operand::p: operand = static_cast<uint16_t>(opcode & 0x38); break;
    }
    out = DecodedInstr{static_cast<uint16_t>(address), static_cast<uint8_t>(kind),
                        static_cast<uint8_t>(length), operand};
    return true;
}

// >>installed program

// The op field of a slot where no instruction starts.
constexpr uint32_t no_instruction = uint32_t{slot_op_none} << slot_op_shift;

// index covers addresses 0x0000-0x3FFF, the limit decode_program enforces; slots and operands
// cover every 16-bit address. The constructor sets the stop and hand-over bits once, and a
// reinstall keeps only each slot's slot_address_bits part.
struct Installed {
    std::vector<DecodedInstr> records;
    std::array<int16_t, 16384> index;
    std::array<uint32_t, 65536> slots;
    std::array<uint16_t, 65536> operands;
    Installed() {
        index.fill(-1);
        operands.fill(0);
        for (uint32_t a = 0; a < slots.size(); ++a)
            slots[a] = (is_stop_address(static_cast<uint16_t>(a)) ? slot_stop : 0) | no_instruction;
        for (const uint16_t a : unbounded_step_addresses()) slots[a] |= slot_stop_bounded;
        slots[collision_routine] |= slot_stop_following;
        for (const uint16_t a : hand_over_addresses()) slots[a] |= slot_hand_over;
    }
};

// Publishes the slot and operand pointers in installed_tables when the static is first built.
// installed() caches the reference, so this runs once.
Installed& make_installed() {
    static Installed program;
    installed_tables = {program.slots.data(), program.operands.data()};
    return program;
}

Installed& installed() {
    static Installed& program = make_installed();
    return program;
}

}  // namespace

std::span<const OpForm> op_forms() { return forms; }

// 0 for an op number outside the table.
int op_length(uint8_t op) { return op < op::count ? form_length(forms[op]) : 0; }

// records is cleared first and filled only when every run decodes, so on failure the caller holds
// an empty vector and a message.
bool decode_program(std::span<const uint8_t> image, std::span<const DecodedRun> runs,
                    std::vector<DecodedInstr>& records, std::string& error) {
    records.clear();
    for (size_t i = 0; i < runs.size(); ++i) {
        const DecodedRun& run = runs[i];
        char text[160];
        // 0x3FFF matches the 16384-entry address index of the installed program.
        if (run.first > run.last || run.last >= image.size() || run.last > 0x3FFF) {
            std::snprintf(text, sizeof text, "run %04X-%04X lies outside the %zu-byte program image",
                          run.first, run.last, image.size());
            error = text;
            return false;
        }
        // Runs must be strictly ascending with no overlap.
        if (i > 0 && run.first <= runs[i - 1].last) {
            std::snprintf(text, sizeof text, "run %04X-%04X does not follow the run before it", run.first,
                          run.last);
            error = text;
            return false;
        }
    }
    std::vector<DecodedInstr> decoded;
    for (const DecodedRun& run : runs) {
        // Decoding is contiguous, each address being the previous one plus its length, so data
        // bytes inside a run make decoding fail.
        for (uint32_t address = run.first; address <= run.last;) {
            DecodedInstr instr;
            if (!decode_one(image, run, address, instr, error)) return false;
            decoded.push_back(instr);
            address += instr.length;
        }
    }
    records = std::move(decoded);
    return true;
}

bool install_rom_program(const RomSet& roms, std::string& error) {
    std::vector<DecodedInstr> records;
    if (!decode_program(roms.regions[romset::program], standard_runs(), records, error)) return false;
    install_decoded_program(records);
    return true;
}

void install_decoded_program(std::span<const DecodedInstr> records) {
    Installed& program = installed();
    // The copy is needed because program.records is replaced below.
    std::vector<DecodedInstr> copy(records.begin(), records.end());  // records may alias the old table
    // Only the previous records' entries are cleared, not the whole index.
    for (const DecodedInstr& r : program.records) {
        if (r.address < program.index.size()) program.index[r.address] = -1;
        program.operands[r.address] = 0;
    }
    for (uint32_t& slot : program.slots) slot = (slot & slot_address_bits) | no_instruction;
    program.records = std::move(copy);
    // Capped at INT16_MAX because index entries are int16_t. A slot stores i + 1, so 0 means no
    // record, and only records below slot_record get a slot.
    for (size_t i = 0; i < program.records.size() && i <= INT16_MAX; ++i) {
        const uint16_t address = program.records[i].address;
        if (address >= program.index.size()) continue;
        program.index[address] = static_cast<int16_t>(i);
        // A record that is not one of the op kinds gets no slot: the
        // executor treats its address as no instruction.
        if (i < slot_record && program.records[i].op < op::count) {
            program.slots[address] = (program.slots[address] & slot_address_bits) | uint32_t(i + 1) |
                                     uint32_t{program.records[i].op} << slot_op_shift |
                                     uint32_t{program.records[i].length} << slot_length_shift;
            program.operands[address] = program.records[i].operand;
        }
    }
    // Runs after index, slots and operands are complete, because it is handed the finished
    // records, index and slots.
    mark_idle_loops(program.records, program.index.data(), program.slots.data());
}

std::span<const DecodedInstr> decoded_program() { return installed().records; }

// Null for an address at or above 0x4000, or one where no decoded instruction starts.
const DecodedInstr* find_decoded(uint16_t address) {
    const Installed& program = installed();
    if (address >= program.index.size()) return nullptr;
    const int16_t i = program.index[address];
    return i < 0 ? nullptr : &program.records[static_cast<size_t>(i)];
}

const int16_t* decoded_index() { return installed().index.data(); }

const uint32_t* instruction_slots() { return installed().slots.data(); }

// ORs the flag onto existing slot bits; nothing in this function clears it.
void mark_bounded_stops(std::span<const uint16_t> addresses) {
    Installed& program = installed();
    for (const uint16_t a : addresses) program.slots[a] |= slot_stop_bounded;
}

void mark_following_stops(std::span<const uint16_t> addresses) {
    Installed& program = installed();
    for (const uint16_t a : addresses) program.slots[a] |= slot_stop_following;
}

}  // namespace vorblix::native
