#include <gtest/gtest.h>

#include <z80ex/z80ex.h>

#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "machine/machine.h"
#include "support/synthetic_roms.h"

namespace vorblix {
namespace {

// >>layout of the standard program: where instructions must decode and the
// addresses that have translated routines or special table entries.
const char* const standard_runs =
    "0000-0067 008D-0218 0221-0246 025B-0263 0266-03CB 03D4-03D7 03DC 03DF 03E2 03E5 03E8 03EB 03EE "
    "03F1 03F4-0416 045F 0462 0465 0468 046B-04D8 04DB-04E9 04EC 04EF 04F2 04F5-058A 058E-059D "
    "05A1-05E8 05F3-05F6 05F9 05FC 05FF 0602 0605-0614 0617 061A-0674 0677 067A 067D 0680 0683 0686 "
    "0689 068C 068F-069C 069F 06A3-06C1 070E-0795 0814-0842 0879-08A5 08A8 08AB 08AE 08B1 08B4 08B7 "
    "08BB 08BF-08DA 08DD-0936 0939 093D-0955 0958 095C-0988 098B 098E 0991 0994 0997 099A 099D 09A0 "
    "09A3 09A6 09A9-09B0 09B3 09B6 09BA-09C0 09C4-09D8 09DC-09EF 09F3-0A0E 0A11 0A14 0A17 0A1A 0A1D "
    "0A20 0A23 0A27-0A44 0A6F-0EF8 0EFC 1000-100B 100E-1013 1016-1097 109E-10A1 10A8-10AB 10B4-10B7 "
    "10C0-1238 123F-126E 1272-1294 12B7-1513 151C-19C4 19C8-1A3F 1A42-1C05 1C08-1C16 1C19-1CDC "
    "1CDF-1CED 1CF0-1DB3 1DB6-1DC4 1DC7-1E8A 1E8D-1E9B 1E9E-1F99 2000-210B 211A-2169 216D-2195 "
    "2199-21A5 21C2-21DB 21DF-2264 2268-227F 2283-2286 228A-229A 22A7-22D7 22DB-2302 2306-23A7 "
    "23E8-23EE 23F3-2727 2730-2B16 2B33-2D84 2DA5-2F01 2F22-2FB9 3000-3153 3174-32F8 3AF4-3B07";
const char* const translated_entries =
    "0010 0020 0028 0030 0042 0065 008D 009D 018C 018F 0192 0195 019B 019E 01A1 01A4 01A7 01AA 01AD "
    "01B9 01BC 01BF 01D4 01DC 0221 025B 0267 02AD 02DF 02FD 0369 0376 0383 0390 039D 03C8 03D4 058E "
    "05E5 06A3 06BE 070E 0894 0E36 0EAD 1000 1004 1066 1272 1376 13DD 141F 1490 14FE 151C 154B 15B4 "
    "15B7 15BA 15BD 15E6 162D 1652 168C 16B1 16D6 16F7 1806 19CD 1A70 1B36 1C4B 1D22 1DF9 2000 200F "
    "2018 2052 205A 2069 208C 20AF 23F3 23FB 2400 2408 240D 2414 2487 2498 24C9 24E7 2730 276C 27A9 "
    "27F1 2966 2A23 2A35 2A38 2A3B 2A3C 2A3E 2A3F 2A40 2A42 2A45 2A47 2A4A 2A4C 2A4F 2A50 2A53 2A55 "
    "2A56 2A57 2A5A 2A89 2AAF 2ABE 2ACE 2AE0 2B0B 2B33 2B4A 2B6A 2B7E 2B80 2B8F 2BA1 2BCD 2BEA";
const char* const unbounded_entries =
    "000D 0263 0266 03DC 03DF 03E2 03E5 03E8 03EB 03EE 03F1 03F4 03FE 0401 045F 0462 0465 0468 046B "
    "0470 0471 0479 047E 047F 0484 0485 048A 048B 0493 0498 0499 049E 049F 04A4 04A5 04AD 04B2 04B3 "
    "04B8 04B9 04BE 04BF 04C7 04CC 04CD 04D2 04D3 04D8 04DB 04E0 04E5 04E8 04EC 04EF 04F2 04F5 0506 "
    "051C 0524 052C 052F 0532 0535 0538 053B 053E 0541 0544 0547 054A 054B 0556 0561 056C 057C 057F "
    "0580 0585 058A 0593 059D 05A1 05A4 05A5 05BB 05BF 05F3 05F6 05F9 05FC 05FF 0602 0605 0617 061A "
    "061B 061E 062C 0649 0664 0674 0677 067A 067D 0680 0683 0686 0689 068C 068F 069F 06A8 06AF 0792 "
    "0795 0879 0880 0883 0899 08A8 08AB 08AE 08B1 08B4 08B7 08BB 08BF 08CD 08DD 08DE 08EE 08F1 08F4 "
    "08F7 08FA 08FD 0900 0903 0906 0909 090C 090D 0915 0936 0939 093D 0940 0955 0958 095C 0964 0972 "
    "0988 098B 098E 0991 0994 0997 099A 099D 09A0 09A3 09A6 09A9 09B3 09B6 09BA 09C4 09D2 09D8 09DC "
    "09E8 09EF 09F3 09F9 09FE 0A02 0A04 0A06 0A08 0A0A 0A0C 0A0E 0A11 0A14 0A17 0A1A 0A1D 0A20 0A23 "
    "0A27 0A2C 0A6F 0A7C 0A89 0A8C 0AA0 0AA3 0AA6 0AC3 0B33 0B68 0B9D 0BD2 0BD6 0BE2 0BF0 0BFA 0C04 "
    "0C0D 0C42 0C61 0C90 0CA5 0CAA 0CBB 0CC1 0CCC 0CFB 0D10 0D15 0D26 0D2C 0D3F 0D59 0D64 0D93 0DA6 "
    "0DAB 0DBC 0DC0 0DD3 0DEA 0DF5 0E23 0E6C 100B 100E 1016 1017 101A 1022 1025 1028 102B 102E 1038 "
    "1039 103C 103F 1047 104A 104D 1050 1053 105C 105F 1062 1065 1094 109E 10A8 10B4 10C0 10C3 10D2 "
    "10DD 1101 1118 111B 112A 1135 115C 115F 116E 1179 118F 119A 11C9 11CC 11DB 11E6 11FC 1207 1235 "
    "123F 1277 12B7 12CB 12D1 12D6 12F9 1306 130E 1316 131E 1326 132E 1336 133E 1346 1353 1371 171D "
    "1763 1783 1789 1811 182F 1843 1886 1899 18AB 18C8 18E4 18EF 190B 1916 191D 1935 1940 1950 195B "
    "1971 1975 1984 1985 198B 19B8 19C1 19C4 19C8 19D8 19F6 19FD 1A03 1A06 1A19 1A2E 1A38 1A3D 1A42 "
    "1A4D 1A5C 1A67 1AC9 1B43 1B4C 1B6A 1B88 1BA6 1BC4 1BD8 1BED 1BF7 1BFC 1C08 1C0B 1C11 1C19 1C1C "
    "1C27 1C36 1C41 1C47 1C5F 1C7D 1C9B 1CAF 1CC4 1CCE 1CD3 1CDF 1CE2 1CE8 1CF0 1CF3 1CFE 1D0D 1D18 "
    "1D1E 1D36 1D54 1D72 1D86 1D9B 1DA5 1DAA 1DB6 1DB9 1DBF 1DC7 1DCA 1DD5 1DE4 1DEF 1DF5 1E0D 1E2B "
    "1E49 1E5D 1E72 1E7C 1E81 1E8D 1E90 1E96 1E9E 1EA1 1EAC 1EBB 1EC6 1ECC 1ED0 1EE3 1EED 1EFC 1EFE "
    "1F14 1F25 1F2E 1F3B 1F4C 1F55 1F62 1F73 1F7C 1F89 20D7 20F4 2108 211A 212B 2130 2133 2136 2139 "
    "213C 213F 2140 214B 2156 2160 216D 2170 217B 2186 2189 218C 2199 219E 21C2 21D3 21DF 21E1 21F0 "
    "21F5 220C 221E 2237 223A 223D 2240 2243 2244 225D 2268 226A 2283 2286 228A 228D 2297 22A7 22B9 "
    "22BE 22D7 22DB 22DD 22F5 22FE 2306 24D7 24F3 253D 260F 2662 2675 267E 268B 2698 26A2 26A6 26B2 "
    "2751 2758 2765 283B 284E 2855 285E 2865 2878 287F 2888 288F 28A2 28A9 28B2 28B9 28CC 28D3 28DC "
    "28E3 28F7 28FE 2917 291E 2929 293D 2947 2957 2988 2992 2998 29AE 29C6 29EA 29F9 29FC 2A0C 2A0F "
    "2A12 2A19 2A1E 2A64 2A68 2A9E 2CC1 2CCF 2CE8 2D01 2D0C 2D1A 2D2B 2D3C 2D44 2D64 2D6C 2DA5 2DC6 "
    "2DD4 2DD7 2DEE 2DF4 2EE4 2EE8 2F22 2F26 2F2B 2F3C 2F43 2F4A 2F4B 2F4C 2F4D 2F4E 2F4F 2F50 2F51 "
    "2F52 2F53 2F54 2F55 2F65 2F77 2F89 2F9B 2FAD";
const char* const other_stop_addresses =
    "0000 0008 000C 0010 0018 001B 0020 0023 0028 0030 0038 0042 0051 0065 008D 018F 0192 0195 019E "
    "01A1 01A4 01A7 01AA 01AD 01BC 01BF 01DC 0221 0267 0286 02AD 02C4 02DF 02FD 0340 0343 0353 0356 "
    "035E 0361 0368 0369 0376 0383 0390 039D 03C8 03D4 058E 05E5 06A3 06BE 070E 073A 0750 0814 083A "
    "0894 0E36 0EAD 0EEB 0EFC 1000 1004 1066 1272 1291 1376 13DD 140B 1415 141E 141F 1490 14FE 1548 "
    "15B7 15BA 15BD 15E6 162D 1652 168C 16B1 16D6 16F7 1806 19CD 1A6A 1A70 1AD9 1AE8 1AF8 1B08 1B36 "
    "1C4B 1D22 1DF9 2000 200F 2012 2015 2018 202D 2052 2055 205A 205D 2069 2086 208C 20A9 20AF 20D1 "
    "230B 234B 2359 235F 2360 2361 2362 2368 236E 2376 2387 238D 23E8 23ED 23F3 23FC 2400 2409 240D "
    "2415 2419 241F 242C 2448 245C 2487 24C9 24D1 24D6 24E8 26D0 26DE 2704 271A 2730 276C 2787 27A2 "
    "27A9 27C4 27EA 27F1 280C 281E 2834 2966 2A23 2A35 2A38 2A5A 2A89 2AAF 2ABE 2AC6 2ACA 2ACE 2AE0 "
    "2AE5 2AEC 2AF8 2B0B 2B33 2B5C 2B66 2B6A 2B73 2B7E 2B80 2B8F 2BA1 2BB2 2BCD 2BEA 2BFD 2C06 2C0F "
    "2C1E 2C26 2C44 2C5E 2C62 2CA4 3000 3003 3009 3042 3045 304A 304D 3072 3075 30B5 30BD 30F8 3108 "
    "3174 31EA 31FC 3207 320C 321C 3232 323E 3284 329D 32B1 32BA 32DF 32ED 3AF4";

std::vector<std::pair<uint16_t, uint16_t>> parse_runs(const char* text) {
    std::vector<std::pair<uint16_t, uint16_t>> runs;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        const size_t dash = word.find('-');
        const auto first = static_cast<uint16_t>(std::stoul(word.substr(0, dash), nullptr, 16));
        const auto last = dash == std::string::npos ? first : static_cast<uint16_t>(std::stoul(word.substr(dash + 1), nullptr, 16));
        runs.emplace_back(first, last);
    }
    return runs;
}

std::set<uint16_t> parse_addresses(const char* text) {
    std::set<uint16_t> addresses;
    for (const auto& run : parse_runs(text)) addresses.insert(run.first);
    return addresses;
}

// >>the instruction forms the synthetic program uses, with their op kind
// numbers in the executor's list. A form matches when (byte & mask) ==
// opcode after its prefix.
enum class Transfer { none, absolute, relative };

struct Form {
    uint8_t prefix;  // 0, 0xCB or 0xED
    uint8_t opcode;
    uint8_t mask;
    int kind;
    int length;
    Transfer transfer;
    const char* mnemonic;
};

constexpr Form forms[] = {
    {0x00, 0xAF, 0xFF, 13, 1, Transfer::none, "XOR A"},
    {0x00, 0xF3, 0xFF, 180, 1, Transfer::none, "DI"},
    {0x00, 0xFB, 0xFF, 181, 1, Transfer::none, "EI"},
    {0x00, 0x76, 0xFF, 182, 1, Transfer::none, "HALT"},
    {0x00, 0xC3, 0xFF, 28, 3, Transfer::absolute, "JP nn"},
    {0x00, 0xCD, 0xFF, 26, 3, Transfer::absolute, "CALL nn"},
    {0x00, 0x18, 0xFF, 73, 2, Transfer::relative, "JR e"},
    {0x00, 0x28, 0xFF, 15, 2, Transfer::relative, "JR Z,e"},
    {0x00, 0x20, 0xFF, 36, 2, Transfer::relative, "JR NZ,e"},
    {0x00, 0xC9, 0xFF, 27, 1, Transfer::none, "RET"},
    {0x00, 0xC8, 0xFF, 38, 1, Transfer::none, "RET Z"},
    {0x00, 0xC0, 0xFF, 43, 1, Transfer::none, "RET NZ"},
    {0x00, 0x31, 0xFF, 186, 3, Transfer::none, "LD SP,nn"},
    {0x00, 0x21, 0xFF, 3, 3, Transfer::none, "LD HL,nn"},
    {0x00, 0x11, 0xFF, 4, 3, Transfer::none, "LD DE,nn"},
    {0x00, 0x01, 0xFF, 5, 3, Transfer::none, "LD BC,nn"},
    {0x00, 0x3A, 0xFF, 7, 3, Transfer::none, "LD A,(nn)"},
    {0x00, 0x32, 0xFF, 8, 3, Transfer::none, "LD (nn),A"},
    {0x00, 0x3E, 0xFF, 2, 2, Transfer::none, "LD A,n"},
    {0x00, 0x0E, 0xFF, 0, 2, Transfer::none, "LD C,n"},
    {0x00, 0x1E, 0xFF, 98, 2, Transfer::none, "LD E,n"},
    {0x00, 0x36, 0xFF, 11, 2, Transfer::none, "LD (HL),n"},
    {0x00, 0x77, 0xFF, 12, 1, Transfer::none, "LD (HL),A"},
    {0x00, 0x1A, 0xFF, 152, 1, Transfer::none, "LD A,(DE)"},
    {0x00, 0x47, 0xFF, 30, 1, Transfer::none, "LD B,A"},
    {0x00, 0x67, 0xFF, 156, 1, Transfer::none, "LD H,A"},
    {0x00, 0x78, 0xFF, 56, 1, Transfer::none, "LD A,B"},
    {0x00, 0x79, 0xFF, 92, 1, Transfer::none, "LD A,C"},
    {0x00, 0x7B, 0xFF, 100, 1, Transfer::none, "LD A,E"},
    {0x00, 0x7C, 0xFF, 101, 1, Transfer::none, "LD A,H"},
    {0x00, 0xFE, 0xFF, 34, 2, Transfer::none, "CP n"},
    {0x00, 0xA7, 0xFF, 14, 1, Transfer::none, "AND A"},
    {0x00, 0xE6, 0xFF, 95, 2, Transfer::none, "AND n"},
    {0x00, 0xC6, 0xFF, 42, 2, Transfer::none, "ADD A,n"},
    {0x00, 0x2F, 0xFF, 123, 1, Transfer::none, "CPL"},
    {0x00, 0x3C, 0xFF, 41, 1, Transfer::none, "INC A"},
    {0x00, 0x0C, 0xFF, 207, 1, Transfer::none, "INC C"},
    {0x00, 0x1C, 0xFF, 206, 1, Transfer::none, "INC E"},
    {0x00, 0x23, 0xFF, 68, 1, Transfer::none, "INC HL"},
    {0x00, 0x13, 0xFF, 94, 1, Transfer::none, "INC DE"},
    {0x00, 0x2B, 0xFF, 151, 1, Transfer::none, "DEC HL"},
    {0x00, 0x34, 0xFF, 9, 1, Transfer::none, "INC (HL)"},
    {0x00, 0x35, 0xFF, 10, 1, Transfer::none, "DEC (HL)"},
    {0x00, 0x09, 0xFF, 18, 1, Transfer::none, "ADD HL,BC"},
    {0x00, 0xF5, 0xFF, 171, 1, Transfer::none, "PUSH AF"},
    {0x00, 0xC5, 0xFF, 191, 1, Transfer::none, "PUSH BC"},
    {0x00, 0xD5, 0xFF, 194, 1, Transfer::none, "PUSH DE"},
    {0x00, 0xE5, 0xFF, 119, 1, Transfer::none, "PUSH HL"},
    {0x00, 0xF1, 0xFF, 172, 1, Transfer::none, "POP AF"},
    {0x00, 0xC1, 0xFF, 157, 1, Transfer::none, "POP BC"},
    {0x00, 0xD1, 0xFF, 121, 1, Transfer::none, "POP DE"},
    {0x00, 0xE1, 0xFF, 122, 1, Transfer::none, "POP HL"},
    {0x00, 0xD3, 0xFF, 185, 2, Transfer::none, "OUT (n),A"},
    {0xCB, 0x47, 0xC7, 40, 2, Transfer::none, "BIT b,A"},
    {0xED, 0xB0, 0xFF, 59, 2, Transfer::none, "LDIR"},
    {0xED, 0x47, 0xFF, 183, 2, Transfer::none, "LD I,A"},
    {0xED, 0x5E, 0xFF, 184, 2, Transfer::none, "IM 2"},
};

const Form* form_at(const std::vector<uint8_t>& rom, uint16_t a) {
    const uint8_t first = rom[a];
    const bool prefixed = first == 0xCB || first == 0xED;
    const uint8_t opcode = prefixed ? rom[(a + 1) & 0x3FFF] : first;
    for (const Form& f : forms)
        if (f.prefix == (prefixed ? first : 0) && (opcode & f.mask) == f.opcode) return &f;
    return nullptr;
}

struct Instruction {
    const Form* form;
    uint16_t target;  // of a jump or call
};

const std::vector<uint8_t>& program() {
    static const std::vector<uint8_t> rom = test::synthetic_rom_set().regions[romset::program];
    return rom;
}

// Decodes every standard run from its first byte; records the instruction
// starts. Fails the test at an unknown form or an instruction that crosses
// the end of its run.
std::map<uint16_t, Instruction> walk_runs(const std::vector<uint8_t>& rom) {
    std::map<uint16_t, Instruction> starts;
    for (const auto& [first, last] : parse_runs(standard_runs)) {
        for (uint32_t a = first; a <= last;) {
            const Form* f = form_at(rom, static_cast<uint16_t>(a));
            if (!f) {
                ADD_FAILURE() << "no known form at " << std::hex << a;
                return starts;
            }
            if (a + f->length - 1 > last) ADD_FAILURE() << f->mnemonic << " at " << std::hex << a << " crosses the run end";
            uint16_t target = 0;
            if (f->transfer == Transfer::absolute) target = static_cast<uint16_t>(rom[a + 1] | rom[a + 2] << 8);
            if (f->transfer == Transfer::relative) target = static_cast<uint16_t>(a + 2 + static_cast<int8_t>(rom[a + 1]));
            starts[static_cast<uint16_t>(a)] = {f, target};
            a += f->length;
        }
    }
    return starts;
}

TEST(SyntheticProgram, LayoutTablesAreComplete) {
    const auto runs = parse_runs(standard_runs);
    size_t bytes = 0;
    for (const auto& [first, last] : runs) bytes += last - first + 1u;
    EXPECT_EQ(runs.size(), 131u);
    EXPECT_EQ(bytes, 11632u);
    EXPECT_EQ(parse_addresses(translated_entries).size(), 132u);
    EXPECT_EQ(parse_addresses(unbounded_entries).size(), 579u);
    EXPECT_EQ(parse_addresses(other_stop_addresses).size(), 224u);
    std::set<int> kinds;
    for (const Form& f : forms) EXPECT_TRUE(kinds.insert(f.kind).second) << f.mnemonic;
}

TEST(SyntheticProgram, DecodesInEveryStandardRun) {
    const std::vector<uint8_t>& rom = program();
    ASSERT_EQ(rom.size(), 16384u);
    const auto starts = walk_runs(rom);
    const auto translated = parse_addresses(translated_entries);
    const auto unbounded = parse_addresses(unbounded_entries);
    auto special = [&](uint16_t a) { return translated.count(a) || unbounded.count(a); };

    // Every address the routine table gives an entry of its own is an
    // instruction start; those that run something other than the generic
    // step hold the filler, never the demo.
    for (const char* table : {translated_entries, unbounded_entries, other_stop_addresses}) {
        for (uint16_t a : parse_addresses(table)) {
            EXPECT_TRUE(starts.count(a)) << std::hex << a << " is not an instruction start";
            if (table != other_stop_addresses) {
                EXPECT_EQ(rom[a], 0xAF) << std::hex << a;
            }
        }
    }
    // Every jump and call stays on instruction starts away from them.
    size_t transfers = 0;
    for (const auto& [a, instruction] : starts) {
        if (instruction.form->transfer == Transfer::none) continue;
        ++transfers;
        EXPECT_TRUE(starts.count(instruction.target)) << std::hex << a << " -> " << instruction.target;
        EXPECT_FALSE(special(instruction.target)) << std::hex << a << " -> " << instruction.target;
    }
    EXPECT_GT(transfers, 20u);
    // The interrupt table entry leads into a run as well.
    const uint16_t handler = static_cast<uint16_t>(rom[test::synthetic::irq_table_address] |
                                                   rom[test::synthetic::irq_table_address + 1] << 8);
    EXPECT_TRUE(starts.count(handler));
    EXPECT_FALSE(special(handler));
}

TEST(SyntheticProgram, VariantsDifferOnlyInTheStartFlag) {
    const auto starts = test::synthetic_rom_set(test::SyntheticVariant::starts).regions[romset::program];
    const auto never = test::synthetic_rom_set(test::SyntheticVariant::never_starts).regions[romset::program];
    // The flag, and the CRC bytes at the end of its file.
    EXPECT_EQ(starts[0x3C00], 1);
    EXPECT_EQ(never[0x3C00], 0);
    for (size_t i = 0; i < 0x3FFC; ++i) {
        if (i != 0x3C00) {
            ASSERT_EQ(starts[i], never[i]) << std::hex << i;
        }
    }
}

// >>the program on the reference Z80, with the board's decoders.
class ReferenceRun {
public:
    explicit ReferenceRun(test::SyntheticVariant variant) {
        machine::reset(machine, test::synthetic_rom_set(variant));
        cpu = z80ex_create(read, this, write, this, read_port, this, write_port, this, vector, this);
    }
    ~ReferenceRun() { z80ex_destroy(cpu); }
    ReferenceRun(const ReferenceRun&) = delete;
    ReferenceRun& operator=(const ReferenceRun&) = delete;

    // Runs frames of 50,688 T-states, each ended by the vertical-blank
    // interrupt when latch 0 is set.
    void frames(int count) {
        for (int n = 0; n < count; ++n) {
            int t = 0;
            while (t < static_cast<int>(machine::frame_tstates)) {
                visited.insert(z80ex_get_reg(cpu, regPC));
                do t += z80ex_step(cpu);
                while (z80ex_last_op_type(cpu));
            }
            if (machine.board.latch[0]) z80ex_int(cpu);
        }
    }
    uint8_t ram(uint16_t address) const { return machine::read_byte(machine.board, address); }
    uint16_t reg(Z80_REG_T r) const { return z80ex_get_reg(cpu, r); }
    // Sets or clears an active-low input bit.
    void press(uint8_t& port, int bit, bool pressed) {
        port = static_cast<uint8_t>(pressed ? port & ~(1 << bit) : port | (1 << bit));
    }
    // Holds an input for count frames, then lets it go.
    void hold(uint8_t& port, int bit, int count) {
        press(port, bit, true);
        frames(count);
        press(port, bit, false);
    }

    Machine machine;
    std::set<uint16_t> visited;

private:
    static Z80EX_BYTE read(Z80EX_CONTEXT*, Z80EX_WORD a, int, void* self) {
        return machine::read_byte(static_cast<ReferenceRun*>(self)->machine.board, a);
    }
    static void write(Z80EX_CONTEXT*, Z80EX_WORD a, Z80EX_BYTE v, void* self) {
        machine::write_byte(static_cast<ReferenceRun*>(self)->machine.board, a, v);
    }
    static Z80EX_BYTE read_port(Z80EX_CONTEXT*, Z80EX_WORD, void*) { return 0xFF; }
    static void write_port(Z80EX_CONTEXT*, Z80EX_WORD port, Z80EX_BYTE v, void* self) {
        machine::write_port(static_cast<ReferenceRun*>(self)->machine.board, static_cast<uint8_t>(port), v);
    }
    static Z80EX_BYTE vector(Z80EX_CONTEXT*, void* self) {
        return static_cast<ReferenceRun*>(self)->machine.board.irq_vector;
    }
    Z80EX_CONTEXT* cpu = nullptr;
};

// The text in video RAM from offset on, step apart.
std::string text_at(const Board& board, int offset, int step, size_t length) {
    std::string text;
    for (size_t i = 0; i < length; ++i) text += static_cast<char>(board.video[offset + step * static_cast<int>(i)]);
    return text;
}

TEST(SyntheticProgram, DemoOnTheReferenceZ80) {
    ReferenceRun run(test::SyntheticVariant::starts);
    run.frames(6);
    const Board& board = run.machine.board;

    // The mode-2 interrupt is set up and taken.
    EXPECT_EQ(board.latch[0], 1);
    EXPECT_EQ(board.irq_vector, test::synthetic::irq_table_address & 0xFF);
    EXPECT_EQ(run.reg(regI), test::synthetic::irq_table_address >> 8);
    EXPECT_EQ(run.reg(regIM), 2);

    // Text in the top row, the play field and the bottom row; walls and dots.
    EXPECT_EQ(text_at(board, 0x3DD, -1, 17), "SYNTHETIC ROM SET");
    EXPECT_EQ(text_at(board, 0x252, -32, 5), "READY");
    EXPECT_EQ(text_at(board, 0x03D, -1, 22), "INSERT COIN 0123456789");
    EXPECT_EQ(board.colour[0x3DD], test::synthetic::colour_text);
    EXPECT_EQ(board.colour[0x252 - 32 * 4], test::synthetic::colour_text);
    const struct {
        int column, row;
        uint8_t tile;
    } cells[] = {{2, 0, test::synthetic::tile_wall},  {29, 31, test::synthetic::tile_wall},
                 {12, 0, test::synthetic::tile_wall}, {4, 4, test::synthetic::tile_wall},
                 {3, 1, test::synthetic::tile_dot},   {4, 5, test::synthetic::tile_dot}};
    for (const auto& c : cells) {
        EXPECT_EQ(board.video[32 * c.column + c.row], c.tile) << c.column << "," << c.row;
        EXPECT_EQ(board.colour[32 * c.column + c.row], test::synthetic::colour_maze);
    }

    // A tone on voice 0: waveform 0, about 440 Hz at 96 kHz, volume 12.
    EXPECT_EQ(board.latch[1], 1);
    const uint8_t* r = board.sound;
    const uint32_t frequency = r[16] | r[17] << 4 | r[18] << 8 | r[19] << 12 | r[20] << 16;
    EXPECT_NEAR(96000.0 * frequency / (1 << 20), 440.0, 1.0);
    EXPECT_EQ(r[21], 12);
    EXPECT_EQ(r[5], 0);

    // Sprite 0 moves with the joystick: left raises X, up raises Y.
    EXPECT_EQ(board.sprite_attr[0], test::synthetic::sprite_ball * 4);
    EXPECT_EQ(board.sprite_attr[1], test::synthetic::colour_sprite);
    const uint8_t x = board.sprite_xy[0], y = board.sprite_xy[1];
    uint8_t& in0 = run.machine.board.in0;
    uint8_t& in1 = run.machine.board.in1;
    run.hold(in0, 1, 10);  // left
    run.hold(in0, 0, 5);   // up
    run.frames(1);
    EXPECT_EQ(board.sprite_xy[0], x + 10);
    EXPECT_EQ(board.sprite_xy[1], y + 5);
    EXPECT_EQ(run.ram(test::synthetic::sprite_x_address), x + 10);
    EXPECT_EQ(run.ram(0x4E00), 1);  // attract
    EXPECT_EQ(run.ram(0x4E0E), 0);

    // A coin (counted once while held), then START 1.
    run.hold(in0, 5, 3);
    run.frames(1);
    EXPECT_EQ(run.ram(0x4E6E), 1);
    run.hold(in1, 5, 1);
    EXPECT_EQ(run.ram(0x4E00), 3);
    EXPECT_EQ(run.ram(0x4E6E), 0);

    // Playing: the dots-eaten byte counts the frames with a direction held.
    run.hold(in0, 2, 7);  // right
    run.frames(3);
    EXPECT_EQ(run.ram(0x4E0E), 7);
    EXPECT_EQ(board.sprite_xy[0], x + 10 - 7);

    // Only instruction starts away from the translated and unbounded
    // entries ever run.
    const auto starts = walk_runs(program());
    const auto translated = parse_addresses(translated_entries);
    const auto unbounded = parse_addresses(unbounded_entries);
    for (uint16_t pc : run.visited) {
        EXPECT_TRUE(starts.count(pc)) << std::hex << pc;
        EXPECT_FALSE(translated.count(pc) || unbounded.count(pc)) << std::hex << pc;
    }
    EXPECT_GT(run.visited.size(), 100u);
}

TEST(SyntheticProgram, SecondVariantNeverStarts) {
    ReferenceRun run(test::SyntheticVariant::never_starts);
    run.frames(6);
    Board& board = run.machine.board;
    for (int i = 0; i < 3; ++i) {
        run.hold(board.in0, 5, 2);  // coin
        run.press(board.in0, 3, true);
        run.hold(board.in1, 5, 2);  // START 1 with down held
        run.press(board.in0, 3, false);
    }
    EXPECT_EQ(run.ram(0x4E00), 1);
    EXPECT_EQ(run.ram(0x4E0E), 0);
    EXPECT_EQ(run.ram(0x4E6E), 3);  // the coins are counted
    EXPECT_EQ(text_at(board, 0x3DD, -1, 17), "SYNTHETIC ROM SET");
}

}  // namespace
}  // namespace vorblix
