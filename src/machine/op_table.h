/*
 * Holds the executor's Z80 op kinds once, as an X-macro table, and expands that table three ways:
 * into the op::Kind enumerators, into op_rows (encoding and cost for each kind number, built at
 * compile time) and into a static_assert that checks the numbering. Each row's number is both its
 * enumerator value and its index in op_rows, so a kind reaches its row by plain indexing, with no
 * search. A new form needs a new row with number 229 and op::count raised to 230, or the check
 * fails to compile.
 */
#pragma once
// The executor's op kinds as one table, laid out as a Z80 chart: by prefix,
// then by opcode. Each row gives the op kind's name and number, its
// mnemonic, how it is encoded (prefix bytes, opcode with b = 0 or p = 0 for
// the bit and restart families, operand bytes), its T-states and its opcode
// fetches. The op kind enum, the forms the decoder matches and the costs the
// executor charges all come from here.
//
// The numbers are those the decoded records carry (first use in the
// program, not chart order); every number 0-228 has exactly one row.
#include <array>
#include <cstdint>

namespace vorblix::native {

// Which prefix bytes come before the opcode. ddcb stands for the four-byte form DD CB d op, whose
// displacement comes before the opcode byte; its rows count two fetches, for the two prefix bytes.
enum class Prefix : uint8_t { main, cb, dd, ed, fd, ddcb, fdcb };
// What follows the opcode, and for b, db and p, what the opcode byte itself carries. n, e and d
// are one byte, nn and dn two. In the DD CB forms the displacement stands between CB and the
// opcode, for d as well as db.
enum class Operand : uint8_t {
    none,
    n,   // one immediate byte
    nn,  // little-endian word
    e,   // signed relative jump
    d,   // signed index displacement
    dn,  // displacement, then an immediate byte
    // For BIT, RES and SET the row holds the opcode with bits 3-5 clear, and the fetched byte
    // carries the bit number there: BIT 7,A is 0x47 | 7 << 3 = 0x7F.
    b,   // bit number in opcode bits 3-5
    db,  // displacement, then an opcode with the bit number in bits 3-5
    // The restart address is eight times bits 3-5: RST 38h is 0xC7 | 7 << 3 = 0xFF, and 7 × 8 =
    // 0x38.
    p,   // restart address in opcode bits 3-5
};

// X(kind, number, mnemonic, prefix, opcode, operand, T, T short, fetches).
// T is the whole cost: taken for a conditional transfer, a repeating step
// for LDIR and CPIR. T short is the cost not taken, or of the last step; it
// equals T for every other form. Fetches count the prefix bytes (DD CB d op
// counts two) and are per step for the block instructions.
// clang-format off
#define VORBLIX_OP_TABLE(X) \
    /* unprefixed */ \
    X(ld_bc_nn,     5, "LD BC,nn",    main, 0x01, nn,   10, 10, 1) \
    X(ld_mbc_a,   222, "LD (BC),A",   main, 0x02, none,  7,  7, 1) \
    X(inc_bc,     170, "INC BC",      main, 0x03, none,  6,  6, 1) \
    X(inc_b,       83, "INC B",       main, 0x04, none,  4,  4, 1) \
    X(dec_b,       82, "DEC B",       main, 0x05, none,  4,  4, 1) \
    X(ld_b_n,       1, "LD B,n",      main, 0x06, n,     7,  7, 1) \
    X(rlca,       117, "RLCA",        main, 0x07, none,  4,  4, 1) \
    X(add_hl_bc,   18, "ADD HL,BC",   main, 0x09, none, 11, 11, 1) \
    X(ld_a_mbc,   169, "LD A,(BC)",   main, 0x0A, none,  7,  7, 1) \
    X(inc_c,      207, "INC C",       main, 0x0C, none,  4,  4, 1) \
    X(dec_c,      142, "DEC C",       main, 0x0D, none,  4,  4, 1) \
    X(ld_c_n,       0, "LD C,n",      main, 0x0E, n,     7,  7, 1) \
    X(rrca,        96, "RRCA",        main, 0x0F, none,  4,  4, 1) \
    X(djnz_e,      25, "DJNZ e",      main, 0x10, e,    13,  8, 1) \
    X(ld_de_nn,     4, "LD DE,nn",    main, 0x11, nn,   10, 10, 1) \
    X(ld_mde_a,    93, "LD (DE),A",   main, 0x12, none,  7,  7, 1) \
    X(inc_de,      94, "INC DE",      main, 0x13, none,  6,  6, 1) \
    X(inc_d,      208, "INC D",       main, 0x14, none,  4,  4, 1) \
    X(dec_d,      188, "DEC D",       main, 0x15, none,  4,  4, 1) \
    X(ld_d_n,      58, "LD D,n",      main, 0x16, n,     7,  7, 1) \
    X(rla,        209, "RLA",         main, 0x17, none,  4,  4, 1) \
    X(jr_e,        73, "JR e",        main, 0x18, e,    12, 12, 1) \
    X(add_hl_de,   19, "ADD HL,DE",   main, 0x19, none, 11, 11, 1) \
    X(ld_a_mde,   152, "LD A,(DE)",   main, 0x1A, none,  7,  7, 1) \
    X(dec_de,     150, "DEC DE",      main, 0x1B, none,  6,  6, 1) \
    X(inc_e,      206, "INC E",       main, 0x1C, none,  4,  4, 1) \
    X(dec_e,      196, "DEC E",       main, 0x1D, none,  4,  4, 1) \
    X(ld_e_n,      98, "LD E,n",      main, 0x1E, n,     7,  7, 1) \
    X(rra,        174, "RRA",         main, 0x1F, none,  4,  4, 1) \
    X(jr_nz_e,     36, "JR NZ,e",     main, 0x20, e,    12,  7, 1) \
    X(ld_hl_nn,     3, "LD HL,nn",    main, 0x21, nn,   10, 10, 1) \
    X(ld_mnn_hl,   31, "LD (nn),HL",  main, 0x22, nn,   16, 16, 1) \
    X(inc_hl,      68, "INC HL",      main, 0x23, none,  6,  6, 1) \
    X(inc_h,      144, "INC H",       main, 0x24, none,  4,  4, 1) \
    X(dec_h,      143, "DEC H",       main, 0x25, none,  4,  4, 1) \
    X(ld_h_n,      99, "LD H,n",      main, 0x26, n,     7,  7, 1) \
    X(daa,         39, "DAA",         main, 0x27, none,  4,  4, 1) \
    X(jr_z_e,      15, "JR Z,e",      main, 0x28, e,    12,  7, 1) \
    X(add_hl_hl,  118, "ADD HL,HL",   main, 0x29, none, 11, 11, 1) \
    X(ld_hl_mnn,   54, "LD HL,(nn)",  main, 0x2A, nn,   16, 16, 1) \
    X(dec_hl,     151, "DEC HL",      main, 0x2B, none,  6,  6, 1) \
    X(inc_l,       16, "INC L",       main, 0x2C, none,  4,  4, 1) \
    X(dec_l,       17, "DEC L",       main, 0x2D, none,  4,  4, 1) \
    X(ld_l_n,     161, "LD L,n",      main, 0x2E, n,     7,  7, 1) \
    X(cpl,        123, "CPL",         main, 0x2F, none,  4,  4, 1) \
    X(jr_nc_e,     87, "JR NC,e",     main, 0x30, e,    12,  7, 1) \
    X(ld_sp_nn,   186, "LD SP,nn",    main, 0x31, nn,   10, 10, 1) \
    X(ld_mnn_a,     8, "LD (nn),A",   main, 0x32, nn,   13, 13, 1) \
    X(inc_mhl,      9, "INC (HL)",    main, 0x34, none, 11, 11, 1) \
    X(dec_mhl,     10, "DEC (HL)",    main, 0x35, none, 11, 11, 1) \
    X(ld_mhl_n,    11, "LD (HL),n",   main, 0x36, n,    10, 10, 1) \
    X(scf,        138, "SCF",         main, 0x37, none,  4,  4, 1) \
    X(jr_c_e,      72, "JR C,e",      main, 0x38, e,    12,  7, 1) \
    X(ld_a_mnn,     7, "LD A,(nn)",   main, 0x3A, nn,   13, 13, 1) \
    X(dec_sp,     189, "DEC SP",      main, 0x3B, none,  6,  6, 1) \
    X(inc_a,       41, "INC A",       main, 0x3C, none,  4,  4, 1) \
    X(dec_a,       66, "DEC A",       main, 0x3D, none,  4,  4, 1) \
    X(ld_a_n,       2, "LD A,n",      main, 0x3E, n,     7,  7, 1) \
    X(ccf,        215, "CCF",         main, 0x3F, none,  4,  4, 1) \
    X(ld_b_h,     221, "LD B,H",      main, 0x44, none,  4,  4, 1) \
    X(ld_b_mhl,    81, "LD B,(HL)",   main, 0x46, none,  7,  7, 1) \
    X(ld_b_a,      30, "LD B,A",      main, 0x47, none,  4,  4, 1) \
    X(ld_c_b,     187, "LD C,B",      main, 0x48, none,  4,  4, 1) \
    X(ld_c_h,     216, "LD C,H",      main, 0x4C, none,  4,  4, 1) \
    X(ld_c_mhl,   228, "LD C,(HL)",   main, 0x4E, none,  7,  7, 1) \
    X(ld_c_a,      24, "LD C,A",      main, 0x4F, none,  4,  4, 1) \
    X(ld_d_h,     217, "LD D,H",      main, 0x54, none,  4,  4, 1) \
    X(ld_d_l,     155, "LD D,L",      main, 0x55, none,  4,  4, 1) \
    X(ld_d_mhl,   179, "LD D,(HL)",   main, 0x56, none,  7,  7, 1) \
    X(ld_d_a,     154, "LD D,A",      main, 0x57, none,  4,  4, 1) \
    X(ld_e_b,     145, "LD E,B",      main, 0x58, none,  4,  4, 1) \
    X(ld_e_l,     218, "LD E,L",      main, 0x5D, none,  4,  4, 1) \
    X(ld_e_mhl,   178, "LD E,(HL)",   main, 0x5E, none,  7,  7, 1) \
    X(ld_e_a,      57, "LD E,A",      main, 0x5F, none,  4,  4, 1) \
    X(ld_h_d,     220, "LD H,D",      main, 0x62, none,  4,  4, 1) \
    X(ld_h_a,     156, "LD H,A",      main, 0x67, none,  4,  4, 1) \
    X(ld_l_e,     219, "LD L,E",      main, 0x6B, none,  4,  4, 1) \
    X(ld_l_a,     103, "LD L,A",      main, 0x6F, none,  4,  4, 1) \
    X(ld_mhl_b,    89, "LD (HL),B",   main, 0x70, none,  7,  7, 1) \
    X(ld_mhl_c,   198, "LD (HL),C",   main, 0x71, none,  7,  7, 1) \
    X(ld_mhl_d,   199, "LD (HL),D",   main, 0x72, none,  7,  7, 1) \
    X(halt,       182, "HALT",        main, 0x76, none,  4,  4, 1) \
    X(ld_mhl_a,    12, "LD (HL),A",   main, 0x77, none,  7,  7, 1) \
    X(ld_a_b,      56, "LD A,B",      main, 0x78, none,  4,  4, 1) \
    X(ld_a_c,      92, "LD A,C",      main, 0x79, none,  4,  4, 1) \
    X(ld_a_d,     153, "LD A,D",      main, 0x7A, none,  4,  4, 1) \
    X(ld_a_e,     100, "LD A,E",      main, 0x7B, none,  4,  4, 1) \
    X(ld_a_h,     101, "LD A,H",      main, 0x7C, none,  4,  4, 1) \
    X(ld_a_l,     102, "LD A,L",      main, 0x7D, none,  4,  4, 1) \
    X(ld_a_mhl,    55, "LD A,(HL)",   main, 0x7E, none,  7,  7, 1) \
    X(add_a_b,     35, "ADD A,B",     main, 0x80, none,  4,  4, 1) \
    X(add_a_c,     23, "ADD A,C",     main, 0x81, none,  4,  4, 1) \
    X(add_a_d,    214, "ADD A,D",     main, 0x82, none,  4,  4, 1) \
    X(add_a_e,    213, "ADD A,E",     main, 0x83, none,  4,  4, 1) \
    X(add_a_h,    227, "ADD A,H",     main, 0x84, none,  4,  4, 1) \
    X(add_a_l,    200, "ADD A,L",     main, 0x85, none,  4,  4, 1) \
    X(add_a_mhl,  148, "ADD A,(HL)",  main, 0x86, none,  7,  7, 1) \
    X(add_a_a,     61, "ADD A,A",     main, 0x87, none,  4,  4, 1) \
    X(adc_a_h,    201, "ADC A,H",     main, 0x8C, none,  4,  4, 1) \
    X(adc_a_mhl,  147, "ADC A,(HL)",  main, 0x8E, none,  7,  7, 1) \
    X(sub_b,       33, "SUB B",       main, 0x90, none,  4,  4, 1) \
    X(sub_c,      166, "SUB C",       main, 0x91, none,  4,  4, 1) \
    X(sub_mhl,     76, "SUB (HL)",    main, 0x96, none,  7,  7, 1) \
    X(and_b,       64, "AND B",       main, 0xA0, none,  4,  4, 1) \
    X(and_c,       90, "AND C",       main, 0xA1, none,  4,  4, 1) \
    X(and_e,      110, "AND E",       main, 0xA3, none,  4,  4, 1) \
    X(and_mhl,     63, "AND (HL)",    main, 0xA6, none,  7,  7, 1) \
    X(and_a,       14, "AND A",       main, 0xA7, none,  4,  4, 1) \
    X(xor_c,      177, "XOR C",       main, 0xA9, none,  4,  4, 1) \
    X(xor_a,       13, "XOR A",       main, 0xAF, none,  4,  4, 1) \
    X(or_b,       192, "OR B",        main, 0xB0, none,  4,  4, 1) \
    X(or_c,        74, "OR C",        main, 0xB1, none,  4,  4, 1) \
    X(or_l,       195, "OR L",        main, 0xB5, none,  4,  4, 1) \
    X(cp_c,        84, "CP C",        main, 0xB9, none,  4,  4, 1) \
    X(cp_h,       149, "CP H",        main, 0xBC, none,  4,  4, 1) \
    X(cp_mhl,      65, "CP (HL)",     main, 0xBE, none,  7,  7, 1) \
    X(ret_nz,      43, "RET NZ",      main, 0xC0, none, 11,  5, 1) \
    X(pop_bc,     157, "POP BC",      main, 0xC1, none, 10, 10, 1) \
    X(jp_nz_nn,    71, "JP NZ,nn",    main, 0xC2, nn,   10, 10, 1) \
    X(jp_nn,       28, "JP nn",       main, 0xC3, nn,   10, 10, 1) \
    X(call_nz_nn, 223, "CALL NZ,nn",  main, 0xC4, nn,   17, 10, 1) \
    X(push_bc,    191, "PUSH BC",     main, 0xC5, none, 11, 11, 1) \
    X(add_a_n,     42, "ADD A,n",     main, 0xC6, n,     7,  7, 1) \
    X(rst_p,       29, "RST p",       main, 0xC7, p,    11, 11, 1) \
    X(ret_z,       38, "RET Z",       main, 0xC8, none, 11,  5, 1) \
    X(ret,         27, "RET",         main, 0xC9, none, 10, 10, 1) \
    X(jp_z_nn,     37, "JP Z,nn",     main, 0xCA, nn,   10, 10, 1) \
    X(call_z_nn,  133, "CALL Z,nn",   main, 0xCC, nn,   17, 10, 1) \
    X(call_nn,     26, "CALL nn",     main, 0xCD, nn,   17, 17, 1) \
    X(adc_a_n,     60, "ADC A,n",     main, 0xCE, n,     7,  7, 1) \
    X(ret_nc,     134, "RET NC",      main, 0xD0, none, 11,  5, 1) \
    X(pop_de,     121, "POP DE",      main, 0xD1, none, 10, 10, 1) \
    X(jp_nc_nn,   136, "JP NC,nn",    main, 0xD2, nn,   10, 10, 1) \
    X(out_port_a, 185, "OUT (n),A",   main, 0xD3, n,    11, 11, 1) \
    X(push_de,    194, "PUSH DE",     main, 0xD5, none, 11, 11, 1) \
    X(sub_n,       77, "SUB n",       main, 0xD6, n,     7,  7, 1) \
    X(ret_c,      137, "RET C",       main, 0xD8, none, 11,  5, 1) \
    X(exx,        190, "EXX",         main, 0xD9, none,  4,  4, 1) \
    X(jp_c_nn,     88, "JP C,nn",     main, 0xDA, nn,   10, 10, 1) \
    X(call_c_nn,  164, "CALL C,nn",   main, 0xDC, nn,   17, 10, 1) \
    X(pop_hl,     122, "POP HL",      main, 0xE1, none, 10, 10, 1) \
    X(push_hl,    119, "PUSH HL",     main, 0xE5, none, 11, 11, 1) \
    X(and_n,       95, "AND n",       main, 0xE6, n,     7,  7, 1) \
    X(jp_mhl,     205, "JP (HL)",     main, 0xE9, none,  4,  4, 1) \
    X(ex_de_hl,    67, "EX DE,HL",    main, 0xEB, none,  4,  4, 1) \
    X(xor_n,       32, "XOR n",       main, 0xEE, n,     7,  7, 1) \
    X(pop_af,     172, "POP AF",      main, 0xF1, none, 10, 10, 1) \
    X(di,         180, "DI",          main, 0xF3, none,  4,  4, 1) \
    X(push_af,    171, "PUSH AF",     main, 0xF5, none, 11, 11, 1) \
    X(ret_m,      226, "RET M",       main, 0xF8, none, 11,  5, 1) \
    X(jp_m_nn,    168, "JP M,nn",     main, 0xFA, nn,   10, 10, 1) \
    X(ei,         181, "EI",          main, 0xFB, none,  4,  4, 1) \
    X(cp_n,        34, "CP n",        main, 0xFE, n,     7,  7, 1) \
    /* CB */ \
    X(rlc_b,      210, "RLC B",       cb,   0x00, none,  8,  8, 2) \
    X(rlc_e,      197, "RLC E",       cb,   0x03, none,  8,  8, 2) \
    X(rl_b,       211, "RL B",        cb,   0x10, none,  8,  8, 2) \
    X(sla_h,      212, "SLA H",       cb,   0x24, none,  8,  8, 2) \
    X(srl_c,      141, "SRL C",       cb,   0x39, none,  8,  8, 2) \
    X(srl_e,      116, "SRL E",       cb,   0x3B, none,  8,  8, 2) \
    X(srl_a,      140, "SRL A",       cb,   0x3F, none,  8,  8, 2) \
    X(bit_b_d,    202, "BIT b,D",     cb,   0x42, b,     8,  8, 2) \
    X(bit_b_mhl,  176, "BIT b,(HL)",  cb,   0x46, b,    12, 12, 2) \
    X(bit_b_a,     40, "BIT b,A",     cb,   0x47, b,     8,  8, 2) \
    X(res_b_mhl,  131, "RES b,(HL)",  cb,   0x86, b,    15, 15, 2) \
    X(set_b_b,     91, "SET b,B",     cb,   0xC0, b,     8,  8, 2) \
    X(set_b_e,    224, "SET b,E",     cb,   0xC3, b,     8,  8, 2) \
    X(set_b_mhl,   85, "SET b,(HL)",  cb,   0xC6, b,    15, 15, 2) \
    X(set_b_a,     78, "SET b,A",     cb,   0xC7, b,     8,  8, 2) \
    /* DD */ \
    X(add_ix_de,   21, "ADD IX,DE",   dd,   0x19, none, 15, 15, 2) \
    X(ld_ix_nn,     6, "LD IX,nn",    dd,   0x21, nn,   14, 14, 2) \
    X(inc_ix,      69, "INC IX",      dd,   0x23, none, 10, 10, 2) \
    X(inc_ixd,    146, "INC (IX+d)",  dd,   0x34, d,    23, 23, 2) \
    X(dec_ixd,    111, "DEC (IX+d)",  dd,   0x35, d,    23, 23, 2) \
    X(ld_ixd_n,    52, "LD (IX+d),n", dd,   0x36, dn,   19, 19, 2) \
    X(ld_b_ixd,   162, "LD B,(IX+d)", dd,   0x46, d,    19, 19, 2) \
    X(ld_c_ixd,   125, "LD C,(IX+d)", dd,   0x4E, d,    19, 19, 2) \
    X(ld_d_ixd,    44, "LD D,(IX+d)", dd,   0x56, d,    19, 19, 2) \
    X(ld_e_ixd,    45, "LD E,(IX+d)", dd,   0x5E, d,    19, 19, 2) \
    X(ld_h_ixd,   124, "LD H,(IX+d)", dd,   0x66, d,    19, 19, 2) \
    X(ld_l_ixd,    46, "LD L,(IX+d)", dd,   0x6E, d,    19, 19, 2) \
    X(ld_ixd_b,   104, "LD (IX+d),B", dd,   0x70, d,    19, 19, 2) \
    X(ld_ixd_c,   128, "LD (IX+d),C", dd,   0x71, d,    19, 19, 2) \
    X(ld_ixd_d,   204, "LD (IX+d),D", dd,   0x72, d,    19, 19, 2) \
    X(ld_ixd_e,    50, "LD (IX+d),E", dd,   0x73, d,    19, 19, 2) \
    X(ld_ixd_h,   127, "LD (IX+d),H", dd,   0x74, d,    19, 19, 2) \
    X(ld_ixd_l,   126, "LD (IX+d),L", dd,   0x75, d,    19, 19, 2) \
    X(ld_ixd_a,    22, "LD (IX+d),A", dd,   0x77, d,    19, 19, 2) \
    X(ld_a_ixd,    79, "LD A,(IX+d)", dd,   0x7E, d,    19, 19, 2) \
    X(add_a_ixd,  108, "ADD A,(IX+d)", dd,   0x86, d,    19, 19, 2) \
    X(sub_ixd,     86, "SUB (IX+d)",  dd,   0x96, d,    19, 19, 2) \
    X(and_ixd,    109, "AND (IX+d)",  dd,   0xA6, d,    19, 19, 2) \
    X(or_ixd,     135, "OR (IX+d)",   dd,   0xB6, d,    19, 19, 2) \
    X(cp_ixd,     129, "CP (IX+d)",   dd,   0xBE, d,    19, 19, 2) \
    X(pop_ix,     158, "POP IX",      dd,   0xE1, none, 14, 14, 2) \
    X(push_ix,    120, "PUSH IX",     dd,   0xE5, none, 15, 15, 2) \
    /* ED */ \
    X(sbc_hl_bc,   75, "SBC HL,BC",   ed,   0x42, none, 15, 15, 2) \
    X(ld_mnn_bc,  193, "LD (nn),BC",  ed,   0x43, nn,   20, 20, 2) \
    X(neg,        115, "NEG",         ed,   0x44, none,  8,  8, 2) \
    X(ld_i_a,     183, "LD I,A",      ed,   0x47, none,  9,  9, 2) \
    X(ld_bc_mnn,  167, "LD BC,(nn)",  ed,   0x4B, nn,   20, 20, 2) \
    X(sbc_hl_de,   20, "SBC HL,DE",   ed,   0x52, none, 15, 15, 2) \
    X(ld_mnn_de,  165, "LD (nn),DE",  ed,   0x53, nn,   20, 20, 2) \
    X(ld_de_mnn,   80, "LD DE,(nn)",  ed,   0x5B, nn,   20, 20, 2) \
    X(im_2,       184, "IM 2",        ed,   0x5E, none,  8,  8, 2) \
    X(adc_hl_hl,  139, "ADC HL,HL",   ed,   0x6A, none, 15, 15, 2) \
    X(ldi,        173, "LDI",         ed,   0xA0, none, 16, 16, 2) \
    X(ldir,        59, "LDIR",        ed,   0xB0, none, 21, 16, 2) \
    X(cpir,       175, "CPIR",        ed,   0xB1, none, 21, 16, 2) \
    /* FD */ \
    X(add_iy_de,   62, "ADD IY,DE",   fd,   0x19, none, 15, 15, 2) \
    X(ld_iy_nn,    53, "LD IY,nn",    fd,   0x21, nn,   14, 14, 2) \
    X(inc_iy,      70, "INC IY",      fd,   0x23, none, 10, 10, 2) \
    X(dec_iyd,    132, "DEC (IY+d)",  fd,   0x35, d,    23, 23, 2) \
    X(ld_iyd_n,    97, "LD (IY+d),n", fd,   0x36, dn,   19, 19, 2) \
    X(ld_b_iyd,   163, "LD B,(IY+d)", fd,   0x46, d,    19, 19, 2) \
    X(ld_e_iyd,    47, "LD E,(IY+d)", fd,   0x5E, d,    19, 19, 2) \
    X(ld_h_iyd,    48, "LD H,(IY+d)", fd,   0x66, d,    19, 19, 2) \
    X(ld_l_iyd,    49, "LD L,(IY+d)", fd,   0x6E, d,    19, 19, 2) \
    X(ld_iyd_d,    51, "LD (IY+d),D", fd,   0x72, d,    19, 19, 2) \
    X(ld_iyd_h,   106, "LD (IY+d),H", fd,   0x74, d,    19, 19, 2) \
    X(ld_iyd_l,   107, "LD (IY+d),L", fd,   0x75, d,    19, 19, 2) \
    X(ld_iyd_a,   105, "LD (IY+d),A", fd,   0x77, d,    19, 19, 2) \
    X(ld_a_iyd,   203, "LD A,(IY+d)", fd,   0x7E, d,    19, 19, 2) \
    X(cp_iyd,     130, "CP (IY+d)",   fd,   0xBE, d,    19, 19, 2) \
    X(pop_iy,     159, "POP IY",      fd,   0xE1, none, 14, 14, 2) \
    X(push_iy,    160, "PUSH IY",     fd,   0xE5, none, 15, 15, 2) \
    /* DD CB d */ \
    X(rl_ixd,     225, "RL (IX+d)",   ddcb, 0x16, d,    23, 23, 2) \
    X(bit_b_ixd,  112, "BIT b,(IX+d)", ddcb, 0x46, db,   20, 20, 2) \
    X(res_b_ixd,  114, "RES b,(IX+d)", ddcb, 0x86, db,   23, 23, 2) \
    X(set_b_ixd,  113, "SET b,(IX+d)", ddcb, 0xC6, db,   23, 23, 2)
// clang-format on

// The executor's op kinds: one per Z80 instruction form that the program
// uses (registers fixed; n byte, nn word, e relative jump, d displacement,
// b bit number, p restart address).
namespace op {
// Enumerator values are the table's numbers, so a kind converts straight to an op_rows index, and
// uint8_t holds all 229 of them. The enum itself accepts a duplicated number, which only the
// static_assert below catches; a duplicated kind name fails at once as a redeclared enumerator.
enum Kind : uint8_t {
// Takes the first two columns and drops the rest, so each row becomes one enumerator such as
// ld_c_n = 0.
#define VORBLIX_OP_KIND(kind, number, ...) kind = number,
    VORBLIX_OP_TABLE(VORBLIX_OP_KIND)
#undef VORBLIX_OP_KIND
};
// Must equal the number of rows and exceed every row's number. The static_assert below holds both,
// so this constant has to change whenever a row is added or removed.
constexpr int count = 229;
}  // namespace op

// How an op kind is encoded.
struct OpForm {
    // Points at one of the table's string literals, which live for the whole program.
    const char* mnemonic = "";
    Prefix prefix = Prefix::main;
    // The opcode byte, with bits 3-5 clear for the b, db and p forms (see Operand). For the DD CB
    // forms it is the byte that follows the displacement.
    uint8_t opcode = 0;
    Operand operand = Operand::none;
};

// What an op kind costs (see VORBLIX_OP_TABLE).
struct OpCost {
    // The cost when a conditional transfer is taken, or of each repeating LDIR or CPIR step. An
    // LDIR copying 3 bytes costs 21 + 21 + 16 = 58 T-states.
    uint32_t t_states = 0;
    // The cost when the transfer is not taken, or of the last block step; DJNZ e has 13 and 8,
    // while JR e, which always jumps, has 12 and 12.
    uint32_t t_states_short = 0;
    // Opcode fetches, which the routines add to R. For block instructions they count per step, so
    // the 3-byte LDIR above fetches 2 × 3 = 6.
    uint32_t fetches = 0;
};

// The table's rows by op kind number.
struct OpRow {
    OpForm form;
    OpCost cost;
};
// Built at compile time by an immediately invoked lambda. The lambda lets the macro fill the rows
// out of chart order, and every lookup becomes a constant array index.
inline constexpr std::array<OpRow, op::count> op_rows = [] {
    // Zero-initialised: a number that no row names would keep an empty mnemonic and zero costs.
    // The static_assert below rules that out.
    std::array<OpRow, op::count> rows{};
// The prefix and operand columns are bare enumerator names, qualified here (main becomes
// Prefix::main). Row 25, DJNZ e, becomes {{"DJNZ e", Prefix::main, 0x10, Operand::e}, {13, 8, 1}}.
#define VORBLIX_OP_ROW(kind, number, mnemonic, prefix, opcode, operand, t, t_short, fetches) \
    rows[number] = {{mnemonic, Prefix::prefix, opcode, Operand::operand}, {t, t_short, fetches}};
    // Expands to one assignment per row, in chart order. The order does not matter, since each row
    // writes only its own index.
    VORBLIX_OP_TABLE(VORBLIX_OP_ROW)
#undef VORBLIX_OP_ROW
    return rows;
}();

// Every number has its row, and no row is given twice.
static_assert([] {
    // Counts how often each number appears. A number of op::count or more would index past seen,
    // which ends constant evaluation and so stops the build.
    std::array<int, op::count> seen{};
    // Counts every row, for comparison with op::count at the end.
    int rows = 0;
// The comma expression runs both increments for each row, and the rows' expansions follow one
// another as parts of a single statement.
#define VORBLIX_OP_SEEN(kind, number, ...) ++rows, ++seen[number];
    VORBLIX_OP_TABLE(VORBLIX_OP_SEEN)
#undef VORBLIX_OP_SEEN
    for (int n : seen)
        if (n != 1) return false;
    // Any number listed zero times or twice has already failed above. With every number seen
    // exactly once, the row count can only equal op::count, so this line mainly documents the
    // rule.
    return rows == op::count;
}());

}  // namespace vorblix::native
