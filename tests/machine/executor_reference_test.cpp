// Every op kind against libz80ex: many seeded random register and memory
// states, one instruction in both, then everything compared. A BIT 0,(HL)
// after the instruction shows bits 13 and 11 of WZ in F on both sides, which
// is as much of WZ as the reference lets us see.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "machine/decoded_program.h"
#include "machine/executor.h"
#include "machine/ram_map.h"
#include "support/reference_z80.h"
#include "support/z80_code.h"

namespace vorblix {
namespace {

using native::Operand;

// Number of random states tried for each op kind.
constexpr int trials_per_op = 500;

struct Values {
    std::mt19937 rng;

    // This is uniform over [0, n - 1].
    uint32_t below(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng); }
    bool chance(int percent) { return below(100) < static_cast<uint32_t>(percent); }

    // Bytes with the flag rules' edge values well represented.
    uint8_t byte() {
        static constexpr uint8_t edges[] = {0x00, 0x01, 0x09, 0x0A, 0x0F, 0x10, 0x7F,
                                            0x80, 0x81, 0x99, 0x9A, 0xF0, 0xFE, 0xFF};
        // 30 percent of bytes come from the edge list and the rest are uniform.
        if (chance(30)) return edges[below(std::size(edges))];
        return static_cast<uint8_t>(below(256));
    }
    uint16_t word() { return static_cast<uint16_t>(byte() << 8 | byte()); }
    template <size_t N>
    void fill(uint8_t (&bytes)[N]) {
        // Each generator call supplies four bytes. The last copy takes only N - i bytes, so N need
        // not be a multiple of 4.
        for (size_t i = 0; i < N; i += 4) {
            const uint32_t bits = rng();
            std::memcpy(bytes + i, &bits, std::min<size_t>(4, N - i));
        }
    }
    // An address that is mostly writable memory, sometimes ROM or anywhere.
    uint16_t pointer() {
        const uint32_t k = below(100);
        // The mix is 55% work RAM, 15% 0x4000–0x47FF, 15% ROM and 15% any address.
        if (k < 55) return static_cast<uint16_t>(ram::work_first + below(0x3F0));  // work RAM
        if (k < 70) return static_cast<uint16_t>(0x4000 + below(0x800));  // video and colour RAM
        if (k < 85) return static_cast<uint16_t>(below(0x4000));          // ROM (writes dropped)
        return static_cast<uint16_t>(below(0x10000));
    }
    // A word operand: a ROM address (jump targets stay where a BIT can follow),
    // a RAM address, or anything.
    uint16_t operand_word() {
        const uint32_t k = below(100);
        // Staying below 0x3FFE leaves room for the two-byte BIT that is placed at a jump target,
        // which is only placed when pc < 0x3FFF.
        if (k < 40) return static_cast<uint16_t>(below(0x3FFE));
        if (k < 80) return pointer();
        return word();
    }
};

// The register file as both sides start it.
struct Registers {
    uint8_t a, f, b, c, d, e, h, l;
    uint16_t ix, iy, sp, wz, bc_alt, de_alt, hl_alt;
    uint8_t r, i, im, iff;
};

// Each byte is followed by a space, which the failure message relies on before "from".
std::string hex_bytes(const std::vector<uint8_t>& bytes) {
    std::string text;
    for (uint8_t v : bytes) {
        char part[4];
        std::snprintf(part, sizeof part, "%02X ", v);
        text += part;
    }
    return text;
}

std::string describe(const Registers& r) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "A=%02X F=%02X BC=%02X%02X DE=%02X%02X HL=%02X%02X IX=%04X IY=%04X SP=%04X WZ=%04X R=%02X",
                  r.a, r.f, r.b, r.c, r.d, r.e, r.h, r.l, r.ix, r.iy, r.sp, r.wz, r.r);
    return text;
}

// Collects the fields in which the executor and the reference differ.
struct Diff {
    std::string text;
    // Appends only fields that differ, so empty text means the two sides agree.
    void check(const char* name, uint32_t ours, uint32_t reference) {
        if (ours == reference) return;
        char part[80];
        std::snprintf(part, sizeof part, " %s ours %X reference %X;", name, ours, reference);
        text += part;
    }
};

class ExecutorReference : public ::testing::TestWithParam<int> {};

TEST_P(ExecutorReference, MatchesTheReferenceZ80) {
    const uint8_t op = static_cast<uint8_t>(GetParam());
    const native::OpForm& form = native::op_forms()[op];
    // Each op kind gets its own fixed seed, so a failing trial repeats identically on a rerun.
    Values v{std::mt19937(1000u + op)};
    test::ReferenceZ80 ref;
    auto ours = std::make_unique<Machine>();
    std::vector<uint8_t> image(16384);
    // The ROM is randomised once per op kind. Code placed by earlier trials stays in the image.
    for (auto& byte : image) byte = static_cast<uint8_t>(v.below(256));  // ROM data

    for (int trial = 0; trial < trials_per_op; ++trial) {
        // The instruction, with its operand.
        const uint16_t address = static_cast<uint16_t>(0x0100 + v.below(0x3E00));
        uint16_t operand = 0;
        switch (form.operand) {
            case Operand::none: break;
            case Operand::n: operand = v.byte(); break;
            case Operand::nn: operand = v.operand_word(); break;
            // Target = address + 2 + a signed displacement. A draw of 0x80 puts it 126 below
            // address.
            case Operand::e: operand = static_cast<uint16_t>(address + 2 + static_cast<int8_t>(v.below(256))); break;
            case Operand::d: operand = static_cast<uint16_t>(v.below(256)); break;
            case Operand::dn: operand = static_cast<uint16_t>(v.below(256) << 8 | v.byte()); break;
            case Operand::b: operand = static_cast<uint16_t>(v.below(8)); break;
            case Operand::db: operand = static_cast<uint16_t>(v.below(256) << 8 | v.below(8)); break;
            case Operand::p: operand = static_cast<uint16_t>(8 * v.below(8)); break;
        }
        const std::vector<uint8_t> code = test::encode(op, operand, address);

        // Memory: the instruction amid random ROM data, random RAM.
        test::place(image, address, code);
        Registers r{};
        r.wz = v.word();
        // The reference's WZ cannot be set directly: LD A,(wz - 1) at 0 sets it.
        test::place(image, 0x0000, test::encode(native::op::ld_a_mnn, static_cast<uint16_t>(r.wz - 1)));
        *ours = Machine{};
        std::memcpy(ours->board.rom, image.data(), image.size());
        v.fill(ours->board.video);
        v.fill(ours->board.colour);
        v.fill(ours->board.ram);
        v.fill(ours->board.sprite_attr);
        // Both sides start from the same memory bytes.
        ref.machine->board = ours->board;
        // Only the trial instruction is installed, so the executor cannot run past it.
        test::install_program(image, {{address, static_cast<uint16_t>(address + code.size() - 1)}});

        // Registers.
        r.a = v.byte(), r.f = v.byte(), r.b = v.byte(), r.c = v.byte();
        r.d = v.byte(), r.e = v.byte(), r.h = v.byte(), r.l = v.byte();
        if (v.chance(70)) {
            const uint16_t hl = v.pointer();
            r.h = static_cast<uint8_t>(hl >> 8), r.l = static_cast<uint8_t>(hl);
        }
        if (v.chance(70)) {
            const uint16_t de = v.pointer();
            r.d = static_cast<uint8_t>(de >> 8), r.e = static_cast<uint8_t>(de);
        }
        if (v.chance(40)) {  // block instructions near their last step
            // With BC at 1–3, repeated block instructions end within a few steps.
            r.b = 0, r.c = static_cast<uint8_t>(1 + v.below(3));
        }
        r.ix = v.chance(70) ? v.pointer() : v.word();
        r.iy = v.chance(70) ? v.pointer() : v.word();
        r.sp = v.chance(80) ? static_cast<uint16_t>(ram::sprite_codes + v.below(0x3EC)) : v.word();
        r.bc_alt = v.word(), r.de_alt = v.word(), r.hl_alt = v.word();
        r.r = static_cast<uint8_t>(v.below(256));
        r.i = static_cast<uint8_t>(v.below(256));
        r.im = static_cast<uint8_t>(v.below(2));
        r.iff = static_cast<uint8_t>(v.below(2));
        // Setting A to the byte at HL makes CPIR's first compare match.
        if (op == native::op::cpir && v.chance(40)) {  // a match ends CPIR early
            r.a = machine::read_byte(ours->board, static_cast<uint16_t>(r.h << 8 | r.l));
        }

        // The reference.
        ref.set_reg(regPC, 0x0000);
        // The prelude runs before the registers are set, so the A it loads is overwritten by the
        // trial's AF.
        ref.step();  // the WZ prelude
        ref.set_reg(regAF, static_cast<uint16_t>(r.a << 8 | r.f));
        ref.set_reg(regBC, static_cast<uint16_t>(r.b << 8 | r.c));
        ref.set_reg(regDE, static_cast<uint16_t>(r.d << 8 | r.e));
        ref.set_reg(regHL, static_cast<uint16_t>(r.h << 8 | r.l));
        ref.set_reg(regIX, r.ix);
        ref.set_reg(regIY, r.iy);
        ref.set_reg(regSP, r.sp);
        ref.set_reg(regBC_, r.bc_alt);
        ref.set_reg(regDE_, r.de_alt);
        ref.set_reg(regHL_, r.hl_alt);
        ref.set_reg(regI, r.i);
        ref.set_reg(regIM, r.im);
        ref.set_reg(regIFF1, r.iff);
        ref.set_reg(regIFF2, r.iff);
        ref.set_r(r.r);
        ref.set_reg(regPC, address);
        // Cleared so that only the trial instruction's port writes are counted.
        ref.port_writes = 0;
        const uint32_t ref_t = ref.step();

        // The executor, for exactly one instruction.
        native::ExecState s{*ours};
        s.a = r.a, s.f = r.f, s.b = r.b, s.c = r.c, s.d = r.d, s.e = r.e, s.h = r.h, s.l = r.l;
        s.ix = r.ix, s.iy = r.iy, s.wz = r.wz;
        s.bc_alt = r.bc_alt, s.de_alt = r.de_alt, s.hl_alt = r.hl_alt;
        uint16_t sp = r.sp;
        native::ExecResult out;
        native::execute(out, s, sp, address, 1, true);

        Diff diff;
        // libz80ex leaves PC on a HALT; the executor returns the address after it.
        const uint16_t ref_pc = static_cast<uint16_t>(ref.reg(regPC) + (op == native::op::halt ? 1 : 0));
        diff.check("PC", out.next_pc, ref_pc);
        diff.check("AF", s.af(), ref.reg(regAF));
        diff.check("BC", s.bc(), ref.reg(regBC));
        diff.check("DE", s.de(), ref.reg(regDE));
        diff.check("HL", s.hl(), ref.reg(regHL));
        diff.check("IX", s.ix, ref.reg(regIX));
        diff.check("IY", s.iy, ref.reg(regIY));
        diff.check("SP", sp, ref.reg(regSP));
        diff.check("BC'", s.bc_alt, ref.reg(regBC_));
        diff.check("DE'", s.de_alt, ref.reg(regDE_));
        diff.check("HL'", s.hl_alt, ref.reg(regHL_));
        diff.check("T", s.t_states, ref_t);
        // The executor reports M1 cycles in s.m1. The low seven bits of R advance by that count
        // and bit 7 stays: r 0xFF with m1 2 gives 0x81.
        diff.check("R", static_cast<uint8_t>(((r.r + s.m1) & 0x7F) | (r.r & 0x80)), ref.r());
        // A negative result means the instruction left the value alone, so the starting value is
        // compared.
        diff.check("IFF1", out.iff < 0 ? r.iff : static_cast<uint32_t>(out.iff), ref.reg(regIFF1));
        diff.check("IFF2", out.iff < 0 ? r.iff : static_cast<uint32_t>(out.iff), ref.reg(regIFF2));
        diff.check("IM", out.im < 0 ? r.im : static_cast<uint32_t>(out.im), ref.reg(regIM));
        diff.check("I", out.i < 0 ? r.i : static_cast<uint32_t>(out.i), ref.reg(regI));
        diff.check("halted", out.halted, static_cast<uint32_t>(z80ex_doing_halt(ref.cpu)));
        diff.check("ei", out.ei, op == native::op::ei ? 1 : 0);
        // Exactly one write to a port with low byte 0 gives the value out.vector must hold.
        // Otherwise -1 is expected.
        const bool port0 = ref.port_writes == 1 && (ref.last_port & 0xFF) == 0;
        diff.check("vector", static_cast<uint32_t>(out.vector),
                   port0 ? ref.last_port_value : static_cast<uint32_t>(-1));
        // Compares the whole Board byte for byte.
        diff.check("memory", std::memcmp(&ours->board, &ref.machine->board, sizeof(Board)) == 0, 1);

        // WZ, as far as a following BIT 0,(HL) copies it into bits 5 and 3.
        const uint16_t pc = out.next_pc;
        // This only runs when everything else matched, the instruction was not HALT, and both BIT
        // bytes fit below 0x4000.
        if (diff.text.empty() && op != native::op::halt && pc < 0x3FFF) {
            const std::vector<uint8_t> bit = test::encode(native::op::bit_b_mhl, 0);
            test::place(image, pc, bit);
            // The BIT goes into the image, both boards and the installed program, so both sides
            // fetch the same bytes.
            std::memcpy(ours->board.rom + pc, bit.data(), bit.size());
            std::memcpy(ref.machine->board.rom + pc, bit.data(), bit.size());
            test::install_program(image, {{pc, static_cast<uint16_t>(pc + 1)}});
            s.t_states = 0;
            native::execute(out, s, sp, pc, 1, true);
            ref.step();
            diff.check("F after BIT 0,(HL) (WZ bits 13 and 11)", s.f, ref.reg(regAF) & 0xFF);
        }

        if (!diff.text.empty()) {
            ADD_FAILURE() << form.mnemonic << " trial " << trial << " at " << std::hex << address << ": "
                          << hex_bytes(code) << "from " << describe(r) << ":" << diff.text;
            // Stops at the first failing trial, so each op kind reports one failure.
            return;
        }
    }
}

// The register forms of the flag rules over their whole domain: every A with
// every operand value (carry clear and set), or every A with every F for the
// forms that read only A and F (DAA among them).
TEST(ExecutorReferenceAlu, RegisterFormsOverEveryValue) {
    namespace op = native::op;
    const struct {
        uint8_t op;
        bool takes_operand;  // else the domain is A x F
    } forms[] = {
        {op::add_a_b, true}, {op::adc_a_h, true}, {op::sub_b, true}, {op::cp_c, true},
        {op::and_b, true},   {op::or_c, true},    {op::xor_c, true}, {op::rlc_b, true},
        {op::rl_b, true},    {op::sla_h, true},   {op::srl_c, true}, {op::inc_a, false},
        {op::dec_a, false},  {op::daa, false},    {op::neg, false},  {op::rlca, false},
        {op::rrca, false},   {op::rla, false},    {op::rra, false},  {op::cpl, false},
        {op::scf, false},    {op::ccf, false},    {op::srl_a, false}, {op::bit_b_a, false},
    };
    constexpr uint16_t address = 0x0100;
    test::ReferenceZ80 ref;
    auto ours = std::make_unique<Machine>();
    for (const auto& form : forms) {
        std::vector<uint8_t> image(16384);
        // Operand 7 matters only to forms that take one, such as BIT 7,A. The others ignore it.
        const std::vector<uint8_t> code = test::encode(form.op, 7, address);
        test::place(image, address, code);
        // The reference fetches from its board ROM, while the executor runs from the installed
        // program.
        std::memcpy(ref.machine->board.rom, image.data(), image.size());
        test::install_program(image, {{address, static_cast<uint16_t>(address + code.size() - 1)}});
        int failures = 0;
        // Operand forms run twice, with F all zeros and all ones. The A x F forms run once.
        for (int carry = 0; carry < (form.takes_operand ? 2 : 1); ++carry) {
            for (int a = 0; a < 256 && failures < 3; ++a) {
                for (int x = 0; x < 256; ++x) {
                    const uint8_t f = static_cast<uint8_t>(form.takes_operand ? (carry ? 0xFF : 0x00) : x);
                    const uint8_t v = static_cast<uint8_t>(form.takes_operand ? x : 0x5A);
                    // The value goes into both bytes of BC, DE and HL, so whichever register the
                    // form reads holds it.
                    const uint16_t pair = static_cast<uint16_t>(v << 8 | v);
                    native::ExecState s{*ours};
                    s.a = static_cast<uint8_t>(a), s.f = f;
                    s.set_bc(pair), s.set_de(pair), s.set_hl(pair);
                    uint16_t sp = 0x4F00;
                    native::ExecResult out;
                    native::execute(out, s, sp, address, 1, true);
                    ref.set_reg(regAF, static_cast<uint16_t>(a << 8 | f));
                    ref.set_reg(regBC, pair), ref.set_reg(regDE, pair), ref.set_reg(regHL, pair);
                    ref.set_reg(regPC, address);
                    ref.step();
                    // DE is set on both sides but not compared.
                    if (s.af() != ref.reg(regAF) || s.bc() != ref.reg(regBC) || s.hl() != ref.reg(regHL)) {
                        ADD_FAILURE() << native::op_forms()[form.op].mnemonic << std::hex << " A=" << a
                                      << " F=" << int{f} << " operand=" << int{v} << ": AF ours " << s.af()
                                      << " reference " << ref.reg(regAF);
                        // This leaves the operand loop. The A loop's failures < 3 condition then
                        // ends this form.
                        if (++failures == 3) break;
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryOpKind, ExecutorReference, ::testing::Range(0, native::op::count),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string name = native::op_forms()[info.param].mnemonic;
                             for (char& ch : name) {
                                 // Characters other than letters and digits become underscores.
                                 // The index prefix keeps names distinct when two mnemonics
                                 // sanitise alike.
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return std::to_string(info.param) + "_" + name;
                         });

}  // namespace
}  // namespace vorblix
