#pragma once
// The instruction steps that RAM-copy bodies are written in. Each performs
// one Z80 instruction on a RamCopyContext (memory through its rule: the
// copy, the board below 0x4800 and the two input ports, anything else gives
// the run up) and adds the instruction's T-states and opcode fetches.
#include <cstdint>

#include "machine/alu.h"
#include "machine/steps.h"
#include "native/contract.h"

namespace vorblix::native {

class RamOps {
public:
    explicit RamOps(RamCopyContext& c) : c_(c) {}

    RamCopyContext& context() { return c_; }

    // >>register pairs
    uint16_t bc() const { return pair(c_.b, c_.c); }
    uint16_t de() const { return pair(c_.d, c_.e); }
    uint16_t hl() const { return pair(c_.h, c_.l); }
    void set_bc(uint16_t v) { split(v, c_.b, c_.c); }
    void set_de(uint16_t v) { split(v, c_.d, c_.e); }
    void set_hl(uint16_t v) { split(v, c_.h, c_.l); }

    // >>loads
    // LD A,(nn)
    void ld_a_from(uint16_t nn) { c_.a = c_.read(nn), charge(13, 1); }
    // LD (nn),A
    void ld_to_a(uint16_t nn) { c_.write(nn, c_.a), charge(13, 1); }
    // LD HL,(nn)
    void ld_hl_from(uint16_t nn) {
        c_.l = c_.read(nn);
        c_.h = c_.read(static_cast<uint16_t>(nn + 1));
        charge(16, 1);
    }
    // LD DE,(nn)
    void ld_de_from(uint16_t nn) {
        c_.e = c_.read(nn);
        c_.d = c_.read(static_cast<uint16_t>(nn + 1));
        charge(20, 2);
    }
    // LD (nn),HL
    void ld_to_hl(uint16_t nn) {
        c_.write(nn, c_.l);
        c_.write(static_cast<uint16_t>(nn + 1), c_.h);
        charge(16, 1);
    }
    // LD A,(HL) / LD r,(HL): the byte at HL.
    uint8_t at_hl(uint32_t t = 7) {
        charge(t, 1);
        return c_.read(hl());
    }
    // LD r,(IX+d) / LD r,(IY+d): the byte at base + d.
    uint8_t at_index(uint16_t base, int8_t d) {
        charge(19, 2);
        return c_.read(static_cast<uint16_t>(base + d));
    }
    // LD (IX+d),r
    void to_index(uint16_t base, int8_t d, uint8_t v) {
        c_.write(static_cast<uint16_t>(base + d), v);
        charge(19, 2);
    }
    // LD A,n; LD B,n ...: an 8-bit immediate into r.
    void ld_n(uint8_t& r, uint8_t n) { r = n, charge(7, 1); }
    // LD r,r'
    void ld_r(uint8_t& r, uint8_t v) { r = v, charge(4, 1); }
    // LD HL,nn; LD DE,nn; LD BC,nn
    void ld_hl(uint16_t nn) { set_hl(nn), charge(10, 1); }
    void ld_de(uint16_t nn) { set_de(nn), charge(10, 1); }
    void ld_bc(uint16_t nn) { set_bc(nn), charge(10, 1); }
    // LD IX,nn; LD IY,nn
    void ld_index(uint16_t& index, uint16_t nn) { index = nn, charge(14, 2); }
    // LDIR from HL to DE for BC bytes (BC 0 counts 65,536): 21 T and 2
    // fetches per byte, 16 and 2 for the last.
    // The flags and the tally are kept in locals over the loop: the byte
    // stores would make the compiler reload them from the context.
    void ldir() {
        uint16_t n = bc(), from = hl(), to = de();
        const uint8_t a = c_.a;
        uint8_t f = c_.f;
        uint32_t t = 0, fetches = 0;
        do {
            const uint8_t v = c_.read(from++);
            c_.write(to++, v);
            --n;
            f = flags_block_load(f, a, v, n);
            t += n ? 21 : 16;
            fetches += 2;
        } while (n != 0 && !c_.leave);
        c_.f = f;
        charge(t, fetches);
        set_bc(n);
        set_hl(from);
        set_de(to);
    }

    // >>arithmetic
    void and_a() { c_.f = flags_and_self(c_.a), charge(4, 1); }
    void xor_a() { c_.a = 0, c_.f = flags_logic(0, 0), charge(4, 1); }
    void cp_n(uint8_t n) { c_.f = flags_cp(c_.a, n), charge(7, 1); }
    // CP r (4 T) or CP (HL) (7 T).
    void cp(uint8_t v, uint32_t t) { c_.f = flags_cp(c_.a, v), charge(t, 1); }
    // ADD A,r
    void add_a(uint8_t v) { c_.f = add8(c_.a, v, 0, c_.a), charge(4, 1); }
    // OR r (4 T), OR (IX+d) (19 T, 2 fetches).
    void or_a(uint8_t v, uint32_t t = 4) {
        c_.a |= v;
        c_.f = flags_logic(c_.a, 0);
        charge(t, t == 19 ? 2 : 1);
    }
    // INC (HL)
    void inc_at_hl() {
        const uint8_t v = c_.read(hl());
        c_.f = flags_inc(v, c_.f);
        c_.write(hl(), static_cast<uint8_t>(v + 1));
        charge(11, 1);
    }
    // INC HL, DEC HL (6 T, no flags)
    void inc_hl() { set_hl(static_cast<uint16_t>(hl() + 1)), charge(6, 1); }
    void dec_hl() { set_hl(static_cast<uint16_t>(hl() - 1)), charge(6, 1); }
    // ADD HL,rr (11 T); ADD IX,rr / ADD IY,rr (15 T)
    void add_hl(uint16_t v) {
        uint16_t r = hl();
        c_.f = add16_flags(c_.f, r, v);
        set_hl(r);
        charge(11, 1);
    }
    void add_index(uint16_t& index, uint16_t v) { c_.f = add16_flags(c_.f, index, v), charge(15, 2); }
    // SBC HL,rr
    void sbc_hl(uint16_t v) {
        uint16_t r = 0;
        c_.f = sbc16(hl(), v, c_.f & flag::c, r);
        set_hl(r);
        charge(15, 2);
    }
    // RES b,(HL)
    void res_at_hl(int b) {
        c_.write(hl(), static_cast<uint8_t>(c_.read(hl()) & ~(1u << b)));
        charge(15, 2);
    }

    // >>flow (the caller follows the branch)
    bool zero() const { return (c_.f & flag::z) != 0; }
    bool carry() const { return (c_.f & flag::c) != 0; }
    // JR cc / JR: 12 T taken, 7 not.
    bool jr(bool taken) {
        charge(taken ? 12 : 7, 1);
        return taken;
    }
    // JP nn
    void jp() { charge(10, 1); }
    // RET cc: 11 T taken, 5 not. RET: 10 T.
    bool ret_if(bool taken) { return native::ret_if(c_, taken); }
    void ret() { charge(10, 1); }
    // CALL nn: the return address pushed (logged).
    void call(uint16_t return_address) {
        c_.push(return_address);
        charge(17, 1);
    }
    // The RET of a called routine: takes its return address off again.
    void ret_from_call() {
        c_.sp = static_cast<uint16_t>(c_.sp + 2);
        charge(10, 1);
    }
    // PUSH AF; the matching POP AF gives back what was pushed.
    void push_af() {
        c_.push(pair(c_.a, c_.f));
        charge(11, 1);
    }
    void pop_af(uint8_t a, uint8_t f) {
        c_.a = a, c_.f = f;
        c_.sp = static_cast<uint16_t>(c_.sp + 2);
        charge(10, 1);
    }

    void charge(uint32_t t, uint32_t fetches) { c_.charge(t, fetches); }

private:
    static uint16_t pair(uint8_t h, uint8_t l) { return static_cast<uint16_t>(h << 8 | l); }
    static void split(uint16_t v, uint8_t& h, uint8_t& l) {
        h = static_cast<uint8_t>(v >> 8);
        l = static_cast<uint8_t>(v);
    }
    RamCopyContext& c_;
};

}  // namespace vorblix::native
