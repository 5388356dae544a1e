#include "machine/decoded_program.h"

#include <array>
#include <climits>
#include <cstdio>

#include "machine/executor.h"
#include "machine/idle_loops.h"
#include "machine/program_layout.h"

namespace vorblix::native {
namespace {

// >>forms: one row per op kind, in op kind order.
constexpr OpForm forms[] = {
    {"LD C,n", Prefix::main, 0x0E, Operand::n},             // 0
    {"LD B,n", Prefix::main, 0x06, Operand::n},             // 1
    {"LD A,n", Prefix::main, 0x3E, Operand::n},             // 2
    {"LD HL,nn", Prefix::main, 0x21, Operand::nn},          // 3
    {"LD DE,nn", Prefix::main, 0x11, Operand::nn},          // 4
    {"LD BC,nn", Prefix::main, 0x01, Operand::nn},          // 5
    {"LD IX,nn", Prefix::dd, 0x21, Operand::nn},            // 6
    {"LD A,(nn)", Prefix::main, 0x3A, Operand::nn},         // 7
    {"LD (nn),A", Prefix::main, 0x32, Operand::nn},         // 8
    {"INC (HL)", Prefix::main, 0x34, Operand::none},        // 9
    {"DEC (HL)", Prefix::main, 0x35, Operand::none},        // 10
    {"LD (HL),n", Prefix::main, 0x36, Operand::n},          // 11
    {"LD (HL),A", Prefix::main, 0x77, Operand::none},       // 12
    {"XOR A", Prefix::main, 0xAF, Operand::none},           // 13
    {"AND A", Prefix::main, 0xA7, Operand::none},           // 14
    {"JR Z,e", Prefix::main, 0x28, Operand::e},             // 15
    {"INC L", Prefix::main, 0x2C, Operand::none},           // 16
    {"DEC L", Prefix::main, 0x2D, Operand::none},           // 17
    {"ADD HL,BC", Prefix::main, 0x09, Operand::none},       // 18
    {"ADD HL,DE", Prefix::main, 0x19, Operand::none},       // 19
    {"SBC HL,DE", Prefix::ed, 0x52, Operand::none},         // 20
    {"ADD IX,DE", Prefix::dd, 0x19, Operand::none},         // 21
    {"LD (IX+d),A", Prefix::dd, 0x77, Operand::d},          // 22
    {"ADD A,C", Prefix::main, 0x81, Operand::none},         // 23
    {"LD C,A", Prefix::main, 0x4F, Operand::none},          // 24
    {"DJNZ e", Prefix::main, 0x10, Operand::e},             // 25
    {"CALL nn", Prefix::main, 0xCD, Operand::nn},           // 26
    {"RET", Prefix::main, 0xC9, Operand::none},             // 27
    {"JP nn", Prefix::main, 0xC3, Operand::nn},             // 28
    {"RST p", Prefix::main, 0xC7, Operand::p},              // 29
    {"LD B,A", Prefix::main, 0x47, Operand::none},          // 30
    {"LD (nn),HL", Prefix::main, 0x22, Operand::nn},        // 31
    {"XOR n", Prefix::main, 0xEE, Operand::n},              // 32
    {"SUB B", Prefix::main, 0x90, Operand::none},           // 33
    {"CP n", Prefix::main, 0xFE, Operand::n},               // 34
    {"ADD A,B", Prefix::main, 0x80, Operand::none},         // 35
    {"JR NZ,e", Prefix::main, 0x20, Operand::e},            // 36
    {"JP Z,nn", Prefix::main, 0xCA, Operand::nn},           // 37
    {"RET Z", Prefix::main, 0xC8, Operand::none},           // 38
    {"DAA", Prefix::main, 0x27, Operand::none},             // 39
    {"BIT b,A", Prefix::cb, 0x47, Operand::b},              // 40
    {"INC A", Prefix::main, 0x3C, Operand::none},           // 41
    {"ADD A,n", Prefix::main, 0xC6, Operand::n},            // 42
    {"RET NZ", Prefix::main, 0xC0, Operand::none},          // 43
    {"LD D,(IX+d)", Prefix::dd, 0x56, Operand::d},          // 44
    {"LD E,(IX+d)", Prefix::dd, 0x5E, Operand::d},          // 45
    {"LD L,(IX+d)", Prefix::dd, 0x6E, Operand::d},          // 46
    {"LD E,(IY+d)", Prefix::fd, 0x5E, Operand::d},          // 47
    {"LD H,(IY+d)", Prefix::fd, 0x66, Operand::d},          // 48
    {"LD L,(IY+d)", Prefix::fd, 0x6E, Operand::d},          // 49
    {"LD (IX+d),E", Prefix::dd, 0x73, Operand::d},          // 50
    {"LD (IY+d),D", Prefix::fd, 0x72, Operand::d},          // 51
    {"LD (IX+d),n", Prefix::dd, 0x36, Operand::dn},         // 52
    {"LD IY,nn", Prefix::fd, 0x21, Operand::nn},            // 53
    {"LD HL,(nn)", Prefix::main, 0x2A, Operand::nn},        // 54
    {"LD A,(HL)", Prefix::main, 0x7E, Operand::none},       // 55
    {"LD A,B", Prefix::main, 0x78, Operand::none},          // 56
    {"LD E,A", Prefix::main, 0x5F, Operand::none},          // 57
    {"LD D,n", Prefix::main, 0x16, Operand::n},             // 58
    {"LDIR", Prefix::ed, 0xB0, Operand::none},              // 59
    {"ADC A,n", Prefix::main, 0xCE, Operand::n},            // 60
    {"ADD A,A", Prefix::main, 0x87, Operand::none},         // 61
    {"ADD IY,DE", Prefix::fd, 0x19, Operand::none},         // 62
    {"AND (HL)", Prefix::main, 0xA6, Operand::none},        // 63
    {"AND B", Prefix::main, 0xA0, Operand::none},           // 64
    {"CP (HL)", Prefix::main, 0xBE, Operand::none},         // 65
    {"DEC A", Prefix::main, 0x3D, Operand::none},           // 66
    {"EX DE,HL", Prefix::main, 0xEB, Operand::none},        // 67
    {"INC HL", Prefix::main, 0x23, Operand::none},          // 68
    {"INC IX", Prefix::dd, 0x23, Operand::none},            // 69
    {"INC IY", Prefix::fd, 0x23, Operand::none},            // 70
    {"JP NZ,nn", Prefix::main, 0xC2, Operand::nn},          // 71
    {"JR C,e", Prefix::main, 0x38, Operand::e},             // 72
    {"JR e", Prefix::main, 0x18, Operand::e},               // 73
    {"OR C", Prefix::main, 0xB1, Operand::none},            // 74
    {"SBC HL,BC", Prefix::ed, 0x42, Operand::none},         // 75
    {"SUB (HL)", Prefix::main, 0x96, Operand::none},        // 76
    {"SUB n", Prefix::main, 0xD6, Operand::n},              // 77
    {"SET b,A", Prefix::cb, 0xC7, Operand::b},              // 78
    {"LD A,(IX+d)", Prefix::dd, 0x7E, Operand::d},          // 79
    {"LD DE,(nn)", Prefix::ed, 0x5B, Operand::nn},          // 80
    {"LD B,(HL)", Prefix::main, 0x46, Operand::none},       // 81
    {"DEC B", Prefix::main, 0x05, Operand::none},           // 82
    {"INC B", Prefix::main, 0x04, Operand::none},           // 83
    {"CP C", Prefix::main, 0xB9, Operand::none},            // 84
    {"SET b,(HL)", Prefix::cb, 0xC6, Operand::b},           // 85
    {"SUB (IX+d)", Prefix::dd, 0x96, Operand::d},           // 86
    {"JR NC,e", Prefix::main, 0x30, Operand::e},            // 87
    {"JP C,nn", Prefix::main, 0xDA, Operand::nn},           // 88
    {"LD (HL),B", Prefix::main, 0x70, Operand::none},       // 89
    {"AND C", Prefix::main, 0xA1, Operand::none},           // 90
    {"SET b,B", Prefix::cb, 0xC0, Operand::b},              // 91
    {"LD A,C", Prefix::main, 0x79, Operand::none},          // 92
    {"LD (DE),A", Prefix::main, 0x12, Operand::none},       // 93
    {"INC DE", Prefix::main, 0x13, Operand::none},          // 94
    {"AND n", Prefix::main, 0xE6, Operand::n},              // 95
    {"RRCA", Prefix::main, 0x0F, Operand::none},            // 96
    {"LD (IY+d),n", Prefix::fd, 0x36, Operand::dn},         // 97
    {"LD E,n", Prefix::main, 0x1E, Operand::n},             // 98
    {"LD H,n", Prefix::main, 0x26, Operand::n},             // 99
    {"LD A,E", Prefix::main, 0x7B, Operand::none},          // 100
    {"LD A,H", Prefix::main, 0x7C, Operand::none},          // 101
    {"LD A,L", Prefix::main, 0x7D, Operand::none},          // 102
    {"LD L,A", Prefix::main, 0x6F, Operand::none},          // 103
    {"LD (IX+d),B", Prefix::dd, 0x70, Operand::d},          // 104
    {"LD (IY+d),A", Prefix::fd, 0x77, Operand::d},          // 105
    {"LD (IY+d),H", Prefix::fd, 0x74, Operand::d},          // 106
    {"LD (IY+d),L", Prefix::fd, 0x75, Operand::d},          // 107
    {"ADD A,(IX+d)", Prefix::dd, 0x86, Operand::d},         // 108
    {"AND (IX+d)", Prefix::dd, 0xA6, Operand::d},           // 109
    {"AND E", Prefix::main, 0xA3, Operand::none},           // 110
    {"DEC (IX+d)", Prefix::dd, 0x35, Operand::d},           // 111
    {"BIT b,(IX+d)", Prefix::ddcb, 0x46, Operand::db},      // 112
    {"SET b,(IX+d)", Prefix::ddcb, 0xC6, Operand::db},      // 113
    {"RES b,(IX+d)", Prefix::ddcb, 0x86, Operand::db},      // 114
    {"NEG", Prefix::ed, 0x44, Operand::none},               // 115
    {"SRL E", Prefix::cb, 0x3B, Operand::none},             // 116
    {"RLCA", Prefix::main, 0x07, Operand::none},            // 117
    {"ADD HL,HL", Prefix::main, 0x29, Operand::none},       // 118
    {"PUSH HL", Prefix::main, 0xE5, Operand::none},         // 119
    {"PUSH IX", Prefix::dd, 0xE5, Operand::none},           // 120
    {"POP DE", Prefix::main, 0xD1, Operand::none},          // 121
    {"POP HL", Prefix::main, 0xE1, Operand::none},          // 122
    {"CPL", Prefix::main, 0x2F, Operand::none},             // 123
    {"LD H,(IX+d)", Prefix::dd, 0x66, Operand::d},          // 124
    {"LD C,(IX+d)", Prefix::dd, 0x4E, Operand::d},          // 125
    {"LD (IX+d),L", Prefix::dd, 0x75, Operand::d},          // 126
    {"LD (IX+d),H", Prefix::dd, 0x74, Operand::d},          // 127
    {"LD (IX+d),C", Prefix::dd, 0x71, Operand::d},          // 128
    {"CP (IX+d)", Prefix::dd, 0xBE, Operand::d},            // 129
    {"CP (IY+d)", Prefix::fd, 0xBE, Operand::d},            // 130
    {"RES b,(HL)", Prefix::cb, 0x86, Operand::b},           // 131
    {"DEC (IY+d)", Prefix::fd, 0x35, Operand::d},           // 132
    {"CALL Z,nn", Prefix::main, 0xCC, Operand::nn},         // 133
    {"RET NC", Prefix::main, 0xD0, Operand::none},          // 134
    {"OR (IX+d)", Prefix::dd, 0xB6, Operand::d},            // 135
    {"JP NC,nn", Prefix::main, 0xD2, Operand::nn},          // 136
    {"RET C", Prefix::main, 0xD8, Operand::none},           // 137
    {"SCF", Prefix::main, 0x37, Operand::none},             // 138
    {"ADC HL,HL", Prefix::ed, 0x6A, Operand::none},         // 139
    {"SRL A", Prefix::cb, 0x3F, Operand::none},             // 140
    {"SRL C", Prefix::cb, 0x39, Operand::none},             // 141
    {"DEC C", Prefix::main, 0x0D, Operand::none},           // 142
    {"DEC H", Prefix::main, 0x25, Operand::none},           // 143
    {"INC H", Prefix::main, 0x24, Operand::none},           // 144
    {"LD E,B", Prefix::main, 0x58, Operand::none},          // 145
    {"INC (IX+d)", Prefix::dd, 0x34, Operand::d},           // 146
    {"ADC A,(HL)", Prefix::main, 0x8E, Operand::none},      // 147
    {"ADD A,(HL)", Prefix::main, 0x86, Operand::none},      // 148
    {"CP H", Prefix::main, 0xBC, Operand::none},            // 149
    {"DEC DE", Prefix::main, 0x1B, Operand::none},          // 150
    {"DEC HL", Prefix::main, 0x2B, Operand::none},          // 151
    {"LD A,(DE)", Prefix::main, 0x1A, Operand::none},       // 152
    {"LD A,D", Prefix::main, 0x7A, Operand::none},          // 153
    {"LD D,A", Prefix::main, 0x57, Operand::none},          // 154
    {"LD D,L", Prefix::main, 0x55, Operand::none},          // 155
    {"LD H,A", Prefix::main, 0x67, Operand::none},          // 156
    {"POP BC", Prefix::main, 0xC1, Operand::none},          // 157
    {"POP IX", Prefix::dd, 0xE1, Operand::none},            // 158
    {"POP IY", Prefix::fd, 0xE1, Operand::none},            // 159
    {"PUSH IY", Prefix::fd, 0xE5, Operand::none},           // 160
    {"LD L,n", Prefix::main, 0x2E, Operand::n},             // 161
    {"LD B,(IX+d)", Prefix::dd, 0x46, Operand::d},          // 162
    {"LD B,(IY+d)", Prefix::fd, 0x46, Operand::d},          // 163
    {"CALL C,nn", Prefix::main, 0xDC, Operand::nn},         // 164
    {"LD (nn),DE", Prefix::ed, 0x53, Operand::nn},          // 165
    {"SUB C", Prefix::main, 0x91, Operand::none},           // 166
    {"LD BC,(nn)", Prefix::ed, 0x4B, Operand::nn},          // 167
    {"JP M,nn", Prefix::main, 0xFA, Operand::nn},           // 168
    {"LD A,(BC)", Prefix::main, 0x0A, Operand::none},       // 169
    {"INC BC", Prefix::main, 0x03, Operand::none},          // 170
    {"PUSH AF", Prefix::main, 0xF5, Operand::none},         // 171
    {"POP AF", Prefix::main, 0xF1, Operand::none},          // 172
    {"LDI", Prefix::ed, 0xA0, Operand::none},               // 173
    {"RRA", Prefix::main, 0x1F, Operand::none},             // 174
    {"CPIR", Prefix::ed, 0xB1, Operand::none},              // 175
    {"BIT b,(HL)", Prefix::cb, 0x46, Operand::b},           // 176
    {"XOR C", Prefix::main, 0xA9, Operand::none},           // 177
    {"LD E,(HL)", Prefix::main, 0x5E, Operand::none},       // 178
    {"LD D,(HL)", Prefix::main, 0x56, Operand::none},       // 179
    {"DI", Prefix::main, 0xF3, Operand::none},              // 180
    {"EI", Prefix::main, 0xFB, Operand::none},              // 181
    {"HALT", Prefix::main, 0x76, Operand::none},            // 182
    {"LD I,A", Prefix::ed, 0x47, Operand::none},            // 183
    {"IM 2", Prefix::ed, 0x5E, Operand::none},              // 184
    {"OUT (n),A", Prefix::main, 0xD3, Operand::n},          // 185
    {"LD SP,nn", Prefix::main, 0x31, Operand::nn},          // 186
    {"LD C,B", Prefix::main, 0x48, Operand::none},          // 187
    {"DEC D", Prefix::main, 0x15, Operand::none},           // 188
    {"DEC SP", Prefix::main, 0x3B, Operand::none},          // 189
    {"EXX", Prefix::main, 0xD9, Operand::none},             // 190
    {"PUSH BC", Prefix::main, 0xC5, Operand::none},         // 191
    {"OR B", Prefix::main, 0xB0, Operand::none},            // 192
    {"LD (nn),BC", Prefix::ed, 0x43, Operand::nn},          // 193
    {"PUSH DE", Prefix::main, 0xD5, Operand::none},         // 194
    {"OR L", Prefix::main, 0xB5, Operand::none},            // 195
    {"DEC E", Prefix::main, 0x1D, Operand::none},           // 196
    {"RLC E", Prefix::cb, 0x03, Operand::none},             // 197
    {"LD (HL),C", Prefix::main, 0x71, Operand::none},       // 198
    {"LD (HL),D", Prefix::main, 0x72, Operand::none},       // 199
    {"ADD A,L", Prefix::main, 0x85, Operand::none},         // 200
    {"ADC A,H", Prefix::main, 0x8C, Operand::none},         // 201
    {"BIT b,D", Prefix::cb, 0x42, Operand::b},              // 202
    {"LD A,(IY+d)", Prefix::fd, 0x7E, Operand::d},          // 203
    {"LD (IX+d),D", Prefix::dd, 0x72, Operand::d},          // 204
    {"JP (HL)", Prefix::main, 0xE9, Operand::none},         // 205
    {"INC E", Prefix::main, 0x1C, Operand::none},           // 206
    {"INC C", Prefix::main, 0x0C, Operand::none},           // 207
    {"INC D", Prefix::main, 0x14, Operand::none},           // 208
    {"RLA", Prefix::main, 0x17, Operand::none},             // 209
    {"RLC B", Prefix::cb, 0x00, Operand::none},             // 210
    {"RL B", Prefix::cb, 0x10, Operand::none},              // 211
    {"SLA H", Prefix::cb, 0x24, Operand::none},             // 212
    {"ADD A,E", Prefix::main, 0x83, Operand::none},         // 213
    {"ADD A,D", Prefix::main, 0x82, Operand::none},         // 214
    {"CCF", Prefix::main, 0x3F, Operand::none},             // 215
    {"LD C,H", Prefix::main, 0x4C, Operand::none},          // 216
    {"LD D,H", Prefix::main, 0x54, Operand::none},          // 217
    {"LD E,L", Prefix::main, 0x5D, Operand::none},          // 218
    {"LD L,E", Prefix::main, 0x6B, Operand::none},          // 219
    {"LD H,D", Prefix::main, 0x62, Operand::none},          // 220
    {"LD B,H", Prefix::main, 0x44, Operand::none},          // 221
    {"LD (BC),A", Prefix::main, 0x02, Operand::none},       // 222
    {"CALL NZ,nn", Prefix::main, 0xC4, Operand::nn},        // 223
    {"SET b,E", Prefix::cb, 0xC3, Operand::b},              // 224
    {"RL (IX+d)", Prefix::ddcb, 0x16, Operand::d},          // 225
    {"RET M", Prefix::main, 0xF8, Operand::none},           // 226
    {"ADD A,H", Prefix::main, 0x84, Operand::none},         // 227
    {"LD C,(HL)", Prefix::main, 0x4E, Operand::none},       // 228
};
static_assert(std::size(forms) == op::count);

constexpr int prefix_bytes(Prefix p) {
    switch (p) {
        case Prefix::main: return 0;
        case Prefix::ddcb:
        case Prefix::fdcb: return 2;
        default: return 1;
    }
}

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
        error = problem(opcode < 0, address, image, run);  // no opcode byte left in the image: it crosses
        return false;
    }
    const OpForm& form = forms[kind];
    const int length = form_length(form);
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
            operand = static_cast<uint16_t>(address + 2 + static_cast<int8_t>(image[first]));
            break;
        case Operand::d: operand = image[address + 2]; break;  // after DD/FD, or DD CB
        case Operand::dn: operand = static_cast<uint16_t>(image[first] << 8 | image[first + 1]); break;
        case Operand::b: operand = static_cast<uint16_t>((opcode >> 3) & 7); break;
        case Operand::db: operand = static_cast<uint16_t>(image[address + 2] << 8 | ((opcode >> 3) & 7)); break;
        case Operand::p: operand = static_cast<uint16_t>(opcode & 0x38); break;
    }
    out = DecodedInstr{static_cast<uint16_t>(address), static_cast<uint8_t>(kind),
                        static_cast<uint8_t>(length), operand};
    return true;
}

// >>installed program

// The op field of a slot where no instruction starts.
constexpr uint32_t no_instruction = uint32_t{slot_op_none} << slot_op_shift;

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

Installed& make_installed() {
    static Installed program;
    installed_tables = {program.slots.data(), program.records.data(), program.operands.data()};
    return program;
}

Installed& installed() {
    static Installed& program = make_installed();
    return program;
}

}  // namespace

std::span<const OpForm> op_forms() { return forms; }

int op_length(uint8_t op) { return op < op::count ? form_length(forms[op]) : 0; }

bool decode_program(std::span<const uint8_t> image, std::span<const DecodedRun> runs,
                    std::vector<DecodedInstr>& records, std::string& error) {
    records.clear();
    for (size_t i = 0; i < runs.size(); ++i) {
        const DecodedRun& run = runs[i];
        char text[160];
        if (run.first > run.last || run.last >= image.size() || run.last > 0x3FFF) {
            std::snprintf(text, sizeof text, "run %04X-%04X lies outside the %zu-byte program image",
                          run.first, run.last, image.size());
            error = text;
            return false;
        }
        if (i > 0 && run.first <= runs[i - 1].last) {
            std::snprintf(text, sizeof text, "run %04X-%04X does not follow the run before it", run.first,
                          run.last);
            error = text;
            return false;
        }
    }
    std::vector<DecodedInstr> decoded;
    for (const DecodedRun& run : runs) {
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
    std::vector<DecodedInstr> copy(records.begin(), records.end());  // records may alias the old table
    for (const DecodedInstr& r : program.records) {
        if (r.address < program.index.size()) program.index[r.address] = -1;
        program.operands[r.address] = 0;
    }
    for (uint32_t& slot : program.slots) slot = (slot & slot_address_bits) | no_instruction;
    program.records = std::move(copy);
    installed_tables.records = program.records.data();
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
    mark_idle_loops(program.records, program.index.data(), program.slots.data());
}

std::span<const DecodedInstr> decoded_program() { return installed().records; }

const DecodedInstr* find_decoded(uint16_t address) {
    const Installed& program = installed();
    if (address >= program.index.size()) return nullptr;
    const int16_t i = program.index[address];
    return i < 0 ? nullptr : &program.records[static_cast<size_t>(i)];
}

const int16_t* decoded_index() { return installed().index.data(); }

const uint32_t* instruction_slots() { return installed().slots.data(); }

void mark_bounded_stops(std::span<const uint16_t> addresses) {
    Installed& program = installed();
    for (const uint16_t a : addresses) program.slots[a] |= slot_stop_bounded;
}

void mark_following_stops(std::span<const uint16_t> addresses) {
    Installed& program = installed();
    for (const uint16_t a : addresses) program.slots[a] |= slot_stop_following;
}

}  // namespace vorblix::native
