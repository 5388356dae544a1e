// The routines that draw numbers, messages and icons into video and colour
// RAM: BCD scores, the credit count, the lives, the bonus items of the
// level, 2 x 2 tile blocks, filled rectangles and the messages of the ROM's
// message table. Direct form: each body performs its ROM instructions in
// order on a RegisterBytes record, writing the board through the memory
// decoders and adding every instruction's T-states and fetches to the tally.
// Bodies called by other bodies run in place: the caller writes the CALL's
// return address below SP as the Z80 does and the body's RET consumes it.
// Each body's tally includes its own RET.
#include <array>
#include <cstring>
#include <initializer_list>

#include "machine/alu.h"
#include "machine/ram_map.h"
#include "native/contract.h"
#include "native/entries.h"
#include "native/score_digit.h"
#include "native/steps.h"

namespace vorblix::native {
namespace {

using step::de_of;
using step::hl_of;
using step::set_de;
using step::set_hl;

// ADD HL,v / ADD IX,v on a register pair: the flag rule of the executor's
// own 16-bit add (S Z P/V kept, H and C from bits 11 and 15, 5 3 from the
// high byte of the sum). The caller charges the instruction.
uint16_t add_pair(uint8_t& f, uint16_t x, uint16_t v) {
    f = add16_flags(f, x, v);
    return x;
}

// Constants of the ROM that these routines read.
constexpr uint16_t message_table = 0x36A5;
constexpr uint16_t bonus_table = 0x3B08;
constexpr uint8_t terminator = 0x2F;
constexpr uint8_t empty_tile = 0x40;
constexpr uint16_t lives_area = 0x401A;
constexpr uint16_t bonus_row = 0x4004;
constexpr uint16_t credit_high = 0x4034, credit_low = 0x4033;
constexpr uint16_t score_player1 = 0x43FC, score_player2 = 0x43E9;
using ram::main_state;
using ram::level;
using ram::lives;
using ram::lives_shown;
using ram::credits;
using ram::two_players;
using ram::sound_request;
constexpr uint16_t scores = ram::score_1;
constexpr uint16_t rectangle_2B73 = 0x2B73;  // the lives area's five rectangle bytes

// RRCA four times over: A's two digits swapped. F as the last RRCA leaves
// it (each keeps S, Z and P/V): C is bit 3 of A before, the last bit round.
void rrca_4(RegisterBytes& r) {
    const uint8_t carry = (r.a >> 3) & 1;
    r.a = static_cast<uint8_t>(r.a >> 4 | r.a << 4);
    r.f = flags_rotate_a(r.f, r.a, carry);
}

void and_n(RegisterBytes& r, uint8_t n) {
    r.a &= n;
    r.f = flags_logic(r.a, 1);
}

// LD (HL),A; INC HL; DJNZ back: B bytes of A from HL (0 counts 256), each
// 26 T-states but the last, 21.
void fill_bytes(Machine& m, RegisterBytes& r, CycleTally& t) {
    const uint32_t n = r.b ? r.b : 256;
    const uint16_t hl = hl_of(r);
    machine::write_run(m.board, hl, n, r.a);
    set_hl(r, static_cast<uint16_t>(hl + n));
    r.b = 0;
    t.add(26 * n - 5, 3 * n);
}

// RST 0x08 and the fill loop's own body. The return address goes below SP;
// the entry has made sure that the bytes do not reach it.
void restart_08(Machine& m, RegisterBytes& r, uint16_t sp, uint16_t return_address, CycleTally& t) {
    push_at(m, sp, return_address);
    t.add(11, 1);
    body_0008(m, r, static_cast<uint16_t>(sp - 2), t);
}

// The restart at 0x0018 on the message table, with its inner RST 0x10:
//   0018: LD A,B; ADD A,A; RST 10; LD E,A; INC HL; LD D,(HL); EX DE,HL; RET
//   0010: ADD A,L; LD L,A; LD A,0; ADC A,H; LD H,A; LD A,(HL); RET
// HL := the word at HL + 2 * B (bit 7 of B drops out of the doubling), DE :=
// the address of its high byte. Return addresses: the RST's at SP-2 (written
// by the caller's return_address) and 0x001B at SP-4. 101 T-states with the
// RST, 16 fetches.
void restart_18(Machine& m, RegisterBytes& r, uint16_t sp, uint16_t return_address, CycleTally& t) {
    push_at(m, sp, return_address);
    r.f = add8(r.b, r.b, 0, r.a);
    push_at(m, static_cast<uint16_t>(sp - 2), 0x001B);
    t.add(11 + 4 + 4 + 11, 4);  // RST 0x18; LD A,B; ADD A,A; RST 0x10
    body_0010(m, r, t);
    r.e = r.a;
    set_hl(r, static_cast<uint16_t>(hl_of(r) + 1));
    r.d = peek(m, hl_of(r));
    const uint16_t hl = hl_of(r);
    set_hl(r, de_of(r));
    set_de(r, hl);
    t.add(4 + 6 + 7 + 4 + 10, 5);  // LD E,A; INC HL; LD D,(HL); EX DE,HL; RET
}

}  // namespace

// >>tile blocks

// 0x2B80: PUSH HL; PUSH DE; LD (HL),A; INC HL; LD (HL),A; LD DE,001F;
// ADD HL,DE; LD (HL),A; INC HL; LD (HL),A; POP DE; POP HL; RET.
void body_2B80(Machine& m, RegisterBytes& r, uint16_t sp, CycleTally& t) {
    const uint16_t hl = hl_of(r);
    push_at(m, sp, hl);
    push_at(m, static_cast<uint16_t>(sp - 2), de_of(r));
    poke(m, hl, r.a);
    poke(m, static_cast<uint16_t>(hl + 1), r.a);
    const uint16_t below = add_pair(r.f, static_cast<uint16_t>(hl + 1), 0x001F);
    poke(m, below, r.a);
    poke(m, static_cast<uint16_t>(below + 1), r.a);
    set_de(r, peek_word(m, static_cast<uint16_t>(sp - 4)));
    set_hl(r, peek_word(m, static_cast<uint16_t>(sp - 2)));
    t.add(113, 13);
}

// 0x2B8F: as 0x2B80 with A, A+1 in the top row and A+2, A+3 below (an INC A
// after each write but the last); F from the last INC A, C from the ADD.
// So the flags of the first two INC A never show: the last one sets every
// flag but C, which the ADD sets.
void body_2B8F(Machine& m, RegisterBytes& r, uint16_t sp, CycleTally& t) {
    const uint16_t hl = hl_of(r);
    push_at(m, sp, hl);
    push_at(m, static_cast<uint16_t>(sp - 2), de_of(r));
    poke(m, hl, r.a);
    ++r.a;
    poke(m, static_cast<uint16_t>(hl + 1), r.a);
    ++r.a;
    const uint16_t below = add_pair(r.f, static_cast<uint16_t>(hl + 1), 0x001F);
    poke(m, below, r.a);
    r.f = flags_inc(r.a, r.f), ++r.a;
    poke(m, static_cast<uint16_t>(below + 1), r.a);
    set_de(r, peek_word(m, static_cast<uint16_t>(sp - 4)));
    set_hl(r, peek_word(m, static_cast<uint16_t>(sp - 2)));
    t.add(125, 16);
}

namespace {

// DEC C; RET M: true (the RET taken) when no place is left to blank.
bool places_done(RegisterBytes& r, CycleTally& t) {
    r.f = flags_dec(r.c, r.f);
    --r.c;
    const bool done = (r.c & 0x80) != 0;
    t.add(4 + (done ? 11 : 5), 2);
    return done;
}

// 0x2B7E: LD A,40, then 0x2B80.
void blank_block(Machine& m, RegisterBytes& r, uint16_t sp, CycleTally& t) {
    r.a = empty_tile;
    t.add(7, 1);
    body_2B80(m, r, sp, t);
}
}  // namespace

// >>numbers

// 0x2ABE: B BCD bytes from DE down, two digits each through 0x2ACE (its
// own body, performed in place):
//   LD A,(DE); RRCA x4; CALL 2ACE; LD A,(DE); CALL 2ACE; DEC DE; DJNZ; RET
void body_2ABE(Machine& m, RegisterBytes& r, uint16_t sp, CycleTally& t) {
    do {
        r.a = peek(m, de_of(r));
        rrca_4(r);
        t.add(7 + 16 + 17, 6);
        push_at(m, sp, 0x2AC6);
        body_2ACE(m, r, t);
        r.a = peek(m, de_of(r));
        t.add(7 + 17, 2);
        push_at(m, sp, 0x2ACA);
        body_2ACE(m, r, t);
        set_de(r, static_cast<uint16_t>(de_of(r) - 1));
        --r.b;
        t.add(6 + (r.b != 0 ? 13 : 8), 2);
    } while (r.b != 0);
    t.add(10, 1);
}

// >>messages

// 0x2C5E: message B & 0x7F of the table at 0x36A5, erased (every character
// as the empty tile) when bit 7 of B is set:
//   LD HL,36A5; RST 18; INC HL; LD E,(HL); INC HL; LD D,(HL); INC HL
//   LD IX,4000; ADD IX,DE; LD C,B; LD B,0; LD A,D; LD DE,FFE0; BIT 7,A
//   JR Z,+3; LD DE,FFFF; PUSH IX; LD A,C; BIT 7,A; JR NZ,erase
//   chars: LD A,(HL); CP 2F; JR Z,colours; LD (IX+0),A; ADD IX,DE; INC HL;
//          INC B; JR chars          (erase: LD (IX+0),40 in place of the LD)
//   colours: POP IX; PUSH DE; LD DE,0400; ADD IX,DE; POP DE; INC HL;
//          LD A,(HL); BIT 7,A; JR Z,each
//   one: LD (IX+0),A; ADD IX,DE; DJNZ one; RET
//   each: LD A,(HL); LD (IX+0),A; INC HL; ADD IX,DE; DJNZ each; RET
// IX ends past the last colour; B counts the characters, so an empty
// message colours 256 places.
void body_2C5E(Machine& m, RegisterBytes& r, uint16_t& ix, uint16_t sp, CycleTally& t) {
    r.h = static_cast<uint8_t>(message_table >> 8), r.l = static_cast<uint8_t>(message_table);
    t.add(10, 1);
    restart_18(m, r, sp, 0x2C62, t);
    // The pointer is the address just before the message: INC HL before
    // each of the offset's bytes and before the first character.
    const uint16_t pointer = hl_of(r);
    const uint16_t offset = word(peek(m, static_cast<uint16_t>(pointer + 2)), peek(m, static_cast<uint16_t>(pointer + 1)));
    set_hl(r, static_cast<uint16_t>(pointer + 3));
    ix = add_pair(r.f, 0x4000, offset);
    r.c = r.b;
    r.b = 0;
    r.a = static_cast<uint8_t>(offset >> 8);
    r.f = flags_bit(r.f, 7, r.a, r.a);
    const bool across = (offset & 0x8000) != 0;  // the step -1, else -32
    const uint16_t step = across ? 0xFFFF : 0xFFE0;
    set_de(r, step);
    t.add(6 + 7 + 6 + 7 + 6 + 14 + 15 + 4 + 7 + 4 + 10 + 8 + (across ? 7 + 10 : 12), 17 - (across ? 0 : 1));
    push_at(m, sp, ix);
    r.a = r.c;
    r.f = flags_bit(r.f, 7, r.a, r.a);
    const bool erase = (r.c & 0x80) != 0;
    t.add(15 + 4 + 8 + (erase ? 12 : 7), 6);
    for (;;) {
        r.a = peek(m, hl_of(r));
        r.f = flags_cp(r.a, terminator);
        if (r.a == terminator) break;
        poke(m, ix, erase ? empty_tile : r.a);
        ix = add_pair(r.f, ix, step);
        set_hl(r, static_cast<uint16_t>(hl_of(r) + 1));
        r.f = flags_inc(r.b, r.f);
        ++r.b;
        t.add(7 + 7 + 7 + 19 + 15 + 6 + 4 + 12, 10);
    }
    t.add(7 + 7 + 12, 3);
    ix = peek_word(m, static_cast<uint16_t>(sp - 2));
    push_at(m, sp, step);
    ix = add_pair(r.f, ix, 0x0400);
    set_hl(r, static_cast<uint16_t>(hl_of(r) + 1));
    r.a = peek(m, hl_of(r));
    r.f = flags_bit(r.f, 7, r.a, r.a);
    const bool one_colour = (r.a & 0x80) != 0;
    t.add(14 + 11 + 10 + 15 + 10 + 6 + 7 + 8 + (one_colour ? 7 : 12), 12);
    do {
        if (!one_colour) r.a = peek(m, hl_of(r));
        poke(m, ix, r.a);
        if (!one_colour) set_hl(r, static_cast<uint16_t>(hl_of(r) + 1));
        ix = add_pair(r.f, ix, step);
        --r.b;
        const uint32_t loop = r.b != 0 ? 13 : 8;
        if (one_colour) t.add(19 + 15 + loop, 5);
        else t.add(7 + 19 + 6 + 15 + loop, 7);
    } while (r.b != 0);
    t.add(10, 1);
}

namespace {

// The offset of the first terminator in the count bytes of the program ROM
// from first on (one search of the bytes, not a decoder read each); -1 when
// none of them is one, -2 when they run past the ROM's end before one.
int32_t find_terminator(const Machine& m, uint32_t first, uint32_t count) {
    constexpr uint32_t rom_end = sizeof m.board.rom;
    const uint32_t within = first < rom_end ? std::min(count, rom_end - first) : 0;
    const void* at = within ? std::memchr(m.board.rom + first, terminator, within) : nullptr;
    if (at) return static_cast<int32_t>(static_cast<const uint8_t*>(at) - (m.board.rom + first));
    return within < count ? -2 : -1;
}

}  // namespace

// The cost limit of message n: from the message's first character (the
// pointer + 3: the pointer is the byte before the two-byte screen offset)
// the bytes up to and including the terminator are read (at most 256, never
// past the program ROM); e is the number of characters, 256 for an empty
// message (its colour loop then runs 256 times). Erasing also counts the
// search for the next terminator after it. 0: no limit can be given.
uint32_t message_cost(const Machine& m, uint8_t n, bool erase) {
    const uint16_t pointer = peek_word(m, static_cast<uint16_t>(message_table + 2 * (n & 0x7F)));
    constexpr uint32_t first_character = 3;
    const uint32_t start = pointer + first_character;
    const int32_t i = find_terminator(m, start, 256);
    if (i < 0) return 0;
    const uint32_t e = i == 0 ? 256 : static_cast<uint32_t>(i);
    if (!erase) return 142 * e + 400;
    const uint32_t end = start + (e == 256 ? 0 : e);  // the terminator
    const int32_t next = find_terminator(m, end + 1, 300);
    if (next == -2) return 0;
    if (next >= 0) return 21 * static_cast<uint32_t>(next + 1) + 80 * e + 16376;
    return 6321 + 80 * e + 16376;
}

// >>lives and credits

// 0x2B4A: the lives, B icons (1 to 5) from 0x401A leftwards, the other of
// the five places blanked:
//   LD HL,401A; LD C,5; LD A,B; AND A; JR Z,blank; CP 6; JR NC,blank
//   icon: LD A,20; CALL 2B8F; DEC HL; DEC HL; DEC C; DJNZ icon
//   blank: DEC C; RET M; CALL 2B7E; DEC HL; DEC HL; JR blank
void body_2B4A(Machine& m, RegisterBytes& r, uint16_t sp, CycleTally& t) {
    set_hl(r, lives_area);
    r.c = 5;
    r.a = r.b;
    r.f = flags_and_self(r.a);
    t.add(10 + 7 + 4 + 4, 4);
    bool icons = r.a != 0;
    if (icons) {
        r.f = flags_cp(r.a, 6);
        icons = r.a < 6;
        t.add(7 + 7 + (icons ? 7 : 12), 3);
    } else {
        t.add(12, 1);
    }
    if (icons) {
        do {
            r.a = 0x20;
            push_at(m, sp, 0x2B5C);
            t.add(7 + 17, 2);
            body_2B8F(m, r, static_cast<uint16_t>(sp - 2), t);
            set_hl(r, static_cast<uint16_t>(hl_of(r) - 2));
            r.f = flags_dec(r.c, r.f);
            --r.c;
            --r.b;
            t.add(12 + 4 + (r.b != 0 ? 13 : 8), 4);
        } while (r.b != 0);
    }
    while (!places_done(r, t)) {
        push_at(m, sp, 0x2B66);
        t.add(17, 1);
        blank_block(m, r, static_cast<uint16_t>(sp - 2), t);
        set_hl(r, static_cast<uint16_t>(hl_of(r) - 2));
        t.add(12 + 12, 3);
    }
}

// 0x2BA1: the credits. (0x4E6E) = 0xFF shows message 2 instead (B = 2, JP
// 2C5E); otherwise message 1 (CALL 2C5E), then the count's digits as tiles
// 0x30 + digit, the high one only when it is not 0:
//   LD A,(4E6E); CP FF; JR NZ,+5; LD B,2; JP 2C5E; LD B,1; CALL 2C5E
//   LD A,(4E6E); RRCA x4; AND 0F; JR Z,+5; ADD A,30; LD (4034),A
//   LD A,(4E6E); AND 0F; ADD A,30; LD (4033),A; RET
void body_2BA1(Machine& m, RegisterBytes& r, uint16_t& ix, uint16_t sp, CycleTally& t) {
    r.a = peek(m, credits);
    r.f = flags_cp(r.a, 0xFF);
    if (r.a == 0xFF) {
        r.b = 2;
        t.add(13 + 7 + 7 + 7 + 10, 5);
        body_2C5E(m, r, ix, sp, t);
        return;
    }
    r.b = 1;
    t.add(13 + 7 + 12 + 7 + 17, 5);
    push_at(m, sp, 0x2BB2);
    body_2C5E(m, r, ix, static_cast<uint16_t>(sp - 2), t);
    r.a = peek(m, credits);
    rrca_4(r);
    and_n(r, 0x0F);
    t.add(13 + 16 + 7, 6);
    if (r.a != 0) {
        r.f = add8(r.a, 0x30, 0, r.a);
        poke(m, credit_high, r.a);
        t.add(7 + 7 + 13, 3);
    } else {
        t.add(12, 1);
    }
    r.a = peek(m, credits);
    and_n(r, 0x0F);
    r.f = add8(r.a, 0x30, 0, r.a);
    poke(m, credit_low, r.a);
    t.add(13 + 7 + 7 + 13 + 10, 5);
}

// >>rectangles and bonus items

// 0x2BCD: the filled rectangle given by the five bytes after the CALL:
//   POP HL; LD E,(HL); INC HL; LD D,(HL); INC HL; LD A,(HL); INC HL
//   LD B,(HL); INC HL; LD C,(HL); INC HL; PUSH HL; EX DE,HL; LD DE,0020
//   row: PUSH HL; PUSH BC; fill: LD (HL),A; INC HL; DJNZ fill; POP BC;
//        POP HL; ADD HL,DE; DEC C; JR NZ,row; RET
// Set-up 100 T-states, a row 26 x width + 64 (the last 5 less), RET 10;
// width and height 0 count 256.
void body_2BCD(Machine& m, RegisterBytes& r, uint16_t sp, CycleTally& t) {
    uint16_t p = peek_word(m, sp);
    const uint16_t start = peek_word(m, p);
    r.a = peek(m, static_cast<uint16_t>(p + 2));
    r.b = peek(m, static_cast<uint16_t>(p + 3));
    r.c = peek(m, static_cast<uint16_t>(p + 4));
    p = static_cast<uint16_t>(p + 5);
    push_at(m, static_cast<uint16_t>(sp + 2), p);
    set_hl(r, start);
    set_de(r, 0x0020);
    t.add(100, 14);
    do {
        push_at(m, sp, hl_of(r));
        push_at(m, static_cast<uint16_t>(sp - 2), word(r.b, r.c));
        t.add(22, 2);
        fill_bytes(m, r, t);
        const uint16_t bc = peek_word(m, static_cast<uint16_t>(sp - 4));
        r.b = static_cast<uint8_t>(bc >> 8), r.c = static_cast<uint8_t>(bc);
        set_hl(r, add_pair(r.f, peek_word(m, static_cast<uint16_t>(sp - 2)), de_of(r)));
        r.f = flags_dec(r.c, r.f);
        --r.c;
        t.add(10 + 10 + 11 + 4 + (r.c != 0 ? 12 : 7), 5);
    } while (r.c != 0);
    t.add(10, 1);
}

// The largest cost of the rectangle routine for a width and height byte,
// its RET included: 105 + height x (26 x width + 64), 0 counting 256.
namespace {
uint32_t rectangle_rows(const Machine& m, uint16_t parameters, uint32_t per_row) {
    const uint32_t w = peek(m, static_cast<uint16_t>(parameters + 3));
    const uint32_t h = peek(m, static_cast<uint16_t>(parameters + 4));
    return (h ? h : 256) * (26 * (w ? w : 256) + per_row);
}
}  // namespace

// 0x2BEA: the bonus items of the levels up to the current one, seven places
// from 0x4004 rightwards, each a 2 x 2 icon with its colour block:
//   LD A,(4E00); CP 1; RET Z; LD A,(4E13); INC A; CP 8; JP NC,big
//   LD DE,3B08; LD B,A
//   2BFD: LD HL,4004; LD C,7
//   item: LD A,(DE); CALL 2B8F; INC DE; LD A,(DE); INC H x4; CALL 2B80;
//         DEC H x4; INC HL; INC HL; INC DE; DEC C; DJNZ item
//   blank: DEC C; RET M; CALL 2B7E; INC H x4; XOR A; CALL 2B80; DEC H x4;
//         INC HL; INC HL; JR blank
//   big: CP 14; JR C,+2; LD A,13; SUB 7; ADD A,A; LD E,A; LD D,0;
//        LD HL,3B08; ADD HL,DE; EX DE,HL; LD B,7; JP 2BFD
void body_2BEA(Machine& m, RegisterBytes& r, uint16_t sp, CycleTally& t) {
    r.a = peek(m, main_state);
    r.f = flags_cp(r.a, 1);
    if (r.a == 1) {
        t.add(13 + 7 + 11, 3);
        return;
    }
    r.a = peek(m, level);
    r.f = flags_inc(r.a, r.f);
    ++r.a;
    r.f = flags_cp(r.a, 8);
    t.add(13 + 7 + 5 + 13 + 4 + 7 + 10, 7);
    if (r.a < 8) {
        set_de(r, bonus_table);
        r.b = r.a;
        t.add(10 + 4, 2);
    } else {
        r.f = flags_cp(r.a, 0x14);
        if (r.a < 0x14) {
            t.add(7 + 12, 2);
        } else {
            r.a = 0x13;
            t.add(7 + 7 + 7, 3);
        }
        r.f = sub8(r.a, 7, r.a);
        r.f = add8(r.a, r.a, 0, r.a);
        r.e = r.a;
        r.d = 0;
        set_hl(r, add_pair(r.f, bonus_table, de_of(r)));
        const uint16_t hl = hl_of(r);
        set_hl(r, de_of(r));
        set_de(r, hl);
        r.b = 7;
        t.add(7 + 4 + 4 + 7 + 10 + 11 + 4 + 7 + 10, 9);
    }
    set_hl(r, bonus_row);
    r.c = 7;
    t.add(10 + 7, 2);
    auto colour_row = [&](int d) {
        for (int i = 0; i < 4; ++i) {
            r.f = d > 0 ? flags_inc(r.h, r.f) : flags_dec(r.h, r.f);
            r.h = static_cast<uint8_t>(r.h + d);
        }
        t.add(16, 4);
    };
    do {
        r.a = peek(m, de_of(r));
        push_at(m, sp, 0x2C06);
        t.add(7 + 17, 2);
        body_2B8F(m, r, static_cast<uint16_t>(sp - 2), t);
        set_de(r, static_cast<uint16_t>(de_of(r) + 1));
        r.a = peek(m, de_of(r));
        t.add(6 + 7, 2);
        colour_row(1);
        push_at(m, sp, 0x2C0F);
        t.add(17, 1);
        body_2B80(m, r, static_cast<uint16_t>(sp - 2), t);
        colour_row(-1);
        set_hl(r, static_cast<uint16_t>(hl_of(r) + 2));
        set_de(r, static_cast<uint16_t>(de_of(r) + 1));
        r.f = flags_dec(r.c, r.f);
        --r.c;
        --r.b;
        t.add(12 + 6 + 4 + (r.b != 0 ? 13 : 8), 5);
    } while (r.b != 0);
    while (!places_done(r, t)) {
        push_at(m, sp, 0x2C1E);
        t.add(17, 1);
        blank_block(m, r, static_cast<uint16_t>(sp - 2), t);
        colour_row(1);
        r.a = 0;
        r.f = flags_logic(0, 0);
        push_at(m, sp, 0x2C26);
        t.add(4 + 17, 2);
        body_2B80(m, r, static_cast<uint16_t>(sp - 2), t);
        colour_row(-1);
        set_hl(r, static_cast<uint16_t>(hl_of(r) + 2));
        t.add(12 + 12, 3);
    }
}

// >>entries

namespace {

// Runs a direct body on the machine's registers and exits with its RET.
// flatten: the body and its inner routines are inlined, so that the
// registers stay in host registers across the board writes.
template <class Body>
[[gnu::flatten]] void run_direct(Machine& m, Body body) {
    RegisterBytes r = registers_of(m);
    CycleTally t;
    body(r, t);
    write_registers(m, r);
    ret(m, t.t_states, t.m1);
}

uint32_t count_of(uint8_t b) { return b ? b : 256; }

// True when a write to one of the n bytes from first + 32 x row, for each
// of the rows from 0, reaches one of the stack bytes sp + from to sp + to - 1,
// counting every address that decodes alike (bits 13 and 15 are not
// decoded). A stack byte d bytes past first (modulo 65,536) is reached by
// row r when 0 <= d - 32r < n: by the rows from (d - n + 1) / 32 rounded up
// to d / 32 (with rows and n at most 256 no row reaches round from below).
// So the test costs the same for every row count.
// The stack bytes sp + from to sp + to - 1 lie in one 8 KiB block (a run of
// them that crosses none of bits 13-15), so that each of their aliases is a
// run of consecutive addresses too.
bool stack_bytes_in_one_block(uint16_t sp, int from, int to) {
    return ((sp + from) & 0xE000) == ((sp + to - 1) & 0xE000);
}

bool writes_reach(uint16_t first, uint32_t n, uint16_t sp, int from, int to, uint32_t rows = 1) {
    // Every write lies within span bytes from first. Stack bytes in one
    // block whose every alias run begins past that span, without wrapping
    // round to first, are out of reach: most calls end here, without the
    // test of each byte below.
    if (stack_bytes_in_one_block(sp, from, to)) {
        const uint32_t span = 32 * (rows - 1) + n - 1;
        const uint32_t run = static_cast<uint32_t>(to - from - 1);
        bool clear = true;
        for (const uint16_t alias : {0x0000, 0x2000, 0x8000, 0xA000}) {
            const uint32_t d = static_cast<uint16_t>((static_cast<uint16_t>(sp + from) ^ alias) - first);
            clear = clear && d > span && d + run <= 0xFFFF;
        }
        if (clear) return false;
    }
    for (int k = from; k < to; ++k)
        for (const uint16_t alias : {0x0000, 0x2000, 0x8000, 0xA000}) {
            const uint32_t d = static_cast<uint16_t>(((sp + k) ^ alias) - first);
            const uint32_t lowest = d < n ? 0 : (d - n + 32) / 32;
            if (lowest <= d / 32 && lowest < rows) return true;
        }
    return false;
}

// True when one of the count addresses first, first - apart, first - 2 x
// apart, ... decodes alike with an address from sp + from to sp + to - 1,
// where apart = 1 << shift (apart x count below 65,536). A shift, not a
// division: this runs in the bounds of every message drawn.
bool steps_reach(uint16_t first, uint32_t shift, uint32_t count, uint16_t sp, int from, int to) {
    // The addresses lie less than count << shift below first. Stack bytes in
    // one block whose every alias run lies wholly farther below first are
    // out of reach (as in writes_reach).
    if (stack_bytes_in_one_block(sp, from, to)) {
        const uint32_t reach = count << shift;
        const uint32_t run = static_cast<uint32_t>(to - from - 1);
        bool clear = true;
        for (const uint16_t alias : {0x0000, 0x2000, 0x8000, 0xA000}) {
            const uint32_t below = static_cast<uint16_t>(first - (static_cast<uint16_t>(sp + from) ^ alias));
            clear = clear && below >= reach + run;
        }
        if (clear) return false;
    }
    const uint32_t within = (1u << shift) - 1;
    for (int k = from; k < to; ++k)
        for (const uint16_t alias : {0x0000, 0x2000, 0x8000, 0xA000}) {
            const uint32_t below = static_cast<uint16_t>(first - ((sp + k) ^ alias));
            if ((below & within) == 0 && below >> shift < count) return true;
        }
    return false;
}

// 0x2BCD's bound for the parameters at p: the routine's largest cost with
// 95 T-states to spare. (200 + height x (26 x width + 60) falls 4 T-states a
// row short of the cost from 24 rows on.)
uint32_t rectangle_bound(const Machine& m, uint16_t parameters) {
    return 200 + rectangle_rows(m, parameters, 64);
}

// True when a row of the rectangle could write into the six bytes of the
// routine's stack words (its return address at sp, the HL and BC that each
// row pushes below it), counting every address that decodes alike (bits 13
// and 15 are not decoded). The row count would then come back from the
// fill and the bound would not hold, so the generic step runs it instead.
bool rectangle_over_stack(const Machine& m, uint16_t parameters, uint16_t sp) {
    const uint16_t start = peek_word(m, parameters);
    const uint32_t w = count_of(peek(m, static_cast<uint16_t>(parameters + 3)));
    const uint32_t h = count_of(peek(m, static_cast<uint16_t>(parameters + 4)));
    return writes_reach(start, w, sp, -4, 2, h);
}

// True when each of the n bytes below sp decodes to a cell (0x4000-0x5FFF)
// that ok accepts; ROM never does.
template <class Cell>
bool stack_cells(uint16_t sp, int n, Cell ok) {
    for (int k = -n; k < 0; ++k) {
        const uint16_t a = static_cast<uint16_t>(sp + k);
        if (!(a & 0x4000) || !ok(static_cast<uint16_t>(a & 0x5FFF))) return false;
    }
    return true;
}

// True when the n bytes below sp read back what is written there: video,
// colour or work RAM or the sprite bytes (any address decoding alike), not
// ROM, the empty block at 0x4800 or the ports. The words that 0x2BCD's rows
// push (n = 4) and the return address of 0x2ABE's digit calls (n = 2) come
// back from there: elsewhere POP BC reads a row count that is not the
// rectangle's and the digit's RET goes where the bytes there say, so the
// generic step runs those.
bool stack_reads_back(uint16_t sp, int n) {
    return stack_cells(sp, n, [](uint16_t cell) { return cell < 0x4800 || (cell >= ram::work_first && cell < 0x5000); });
}

// True when the six bytes below sp, where the inner calls of these routines
// and the pushes of the blocks they draw keep their words, are work RAM
// (any address decoding alike). The lives, the bonus items and the
// messages are drawn into video and colour RAM only, so their writes never
// reach such a stack; a stack elsewhere is left to the generic step.
bool stack_in_work_ram(uint16_t sp) {
    return stack_cells(sp, 6, [](uint16_t cell) { return cell >= ram::work_first && cell < 0x5000; });
}

// The digits that 0x2ABE draws for B bytes from hl down: true when one of
// them lands on the return address that its digit calls leave below sp.
// The digit routine's RET would then pop the digit, so the generic step
// runs it instead.
bool digits_over_stack(uint16_t hl, uint8_t b, uint16_t sp) {
    const uint32_t digits = 2 * count_of(b);
    return writes_reach(static_cast<uint16_t>(hl - (digits - 1)), digits, sp, -2, 0);
}

// The inner calls of 0x2AE0 and 0x2BA1 (the message routine and its two
// restarts, the fill, the score drawing) keep their return addresses in
// the six bytes below sp. They return through them safely only when those
// bytes are work RAM (any address decoding alike) that none of the
// routine's writes reach: the message's characters and colours (any count
// of them), and the n bytes from first that a call at the routine's own
// level fills (the score bytes, its return address just below sp).
bool inner_returns_hold(const Machine& m, uint16_t sp, std::initializer_list<uint8_t> messages, uint16_t first,
                        uint32_t n) {
    if (!stack_in_work_ram(sp)) return false;
    if (n && writes_reach(first, n, sp, -2, 0)) return false;
    for (const uint8_t number : messages) {
        const uint16_t pointer = peek_word(m, static_cast<uint16_t>(message_table + 2 * number));
        const uint16_t offset = peek_word(m, static_cast<uint16_t>(pointer + 1));
        // The characters go down by one or by a row of 32 (1 << 5) from the
        // first.
        const uint32_t shift = offset & 0x8000 ? 0 : 5;
        for (const uint16_t first : {static_cast<uint16_t>(0x4000 + offset), static_cast<uint16_t>(0x4400 + offset)})
            if (steps_reach(first, shift, 256, sp, -6, 0)) return false;
    }
    return true;
}

}  // namespace

// 0x2AAF: LD A,(4E09); LD HL,43FC; AND A; JR Z,+3; LD HL,43E9; LD BC,0304,
// then 0x2ABE: the current player's score, four leading zeros blanked.
void at_2AAF(Machine& m, uint16_t) {
    const uint16_t digits = peek(m, ram::current_player) == 0 ? score_player1 : score_player2;
    if (over_bound(m, 721) || !stack_reads_back(m.sp, 2) || digits_over_stack(digits, 3, m.sp)) return fallback(m);
    run_direct(m, [&](RegisterBytes& r, CycleTally& t) {
        r.a = peek(m, ram::current_player);
        r.f = flags_and_self(r.a);
        set_hl(r, r.a == 0 ? score_player1 : score_player2);
        t.add(r.a == 0 ? 13 + 10 + 4 + 12 : 13 + 10 + 4 + 7 + 10, r.a == 0 ? 4 : 5);
        r.b = 3, r.c = 4;
        t.add(10, 1);
        body_2ABE(m, r, m.sp, t);
    });
}

// (Digits over the stack have no bound: larger than any frame.)
uint32_t bound_2ABE(const Machine& m) {
    const auto b = static_cast<uint8_t>(m.bc >> 8);
    if (!stack_reads_back(m.sp, 2) || digits_over_stack(m.hl, b, m.sp)) return UINT32_MAX / 2;
    return 219 * count_of(b) + 10;
}

void at_2ABE(Machine& m, uint16_t) {
    if (over_bound(m, bound_2ABE(m))) return fallback(m);
    run_direct(m, [&](RegisterBytes& r, CycleTally& t) { body_2ABE(m, r, m.sp, t); });
}

// 0x2AE0: the new game's display: message 0, both scores cleared and shown,
// player 2's six digits blank in a one-player game:
//   LD B,0; CALL 2C5E; XOR A; LD HL,4E80; LD B,8; RST 08
//   LD DE,4E82; LD HL,43FC; LD BC,0304; CALL 2ABE
//   LD DE,4E86; LD HL,43E9; LD BC,0304; LD A,(4E70); AND A; JR NZ,+2;
//   LD C,6; JR 2ABE
// No limit for message 0: a bound larger than any frame.
uint32_t bound_2AE0(const Machine& m) {
    const uint32_t message = message_cost(m, 0, false);
    if (message == 0 || !inner_returns_hold(m, m.sp, {0}, scores, 8)) return UINT32_MAX / 2;
    return message + 1934;
}

// The message routine's screen pointer stays in the body: IX is not copied
// out, the caller's IX is left as it was (as at 0x2BA1).
void at_2AE0(Machine& m, uint16_t) {
    if (over_bound(m, bound_2AE0(m))) return fallback(m);
    uint16_t ix = m.ix;
    run_direct(m, [&](RegisterBytes& r, CycleTally& t) {
        const uint16_t sp = m.sp;
        r.b = 0;
        t.add(7 + 17, 2);
        push_at(m, sp, 0x2AE5);
        body_2C5E(m, r, ix, static_cast<uint16_t>(sp - 2), t);
        r.a = 0;
        r.f = flags_logic(0, 0);
        set_hl(r, scores);
        r.b = 8;
        t.add(4 + 10 + 7, 3);
        restart_08(m, r, sp, 0x2AEC, t);
        set_de(r, static_cast<uint16_t>(scores + 2));
        set_hl(r, score_player1);
        r.b = 3, r.c = 4;
        t.add(10 + 10 + 10 + 17, 4);
        push_at(m, sp, 0x2AF8);
        body_2ABE(m, r, static_cast<uint16_t>(sp - 2), t);
        set_de(r, static_cast<uint16_t>(scores + 6));
        set_hl(r, score_player2);
        r.b = 3, r.c = 4;
        r.a = peek(m, two_players);
        r.f = flags_and_self(r.a);
        t.add(10 + 10 + 10 + 13 + 4, 5);
        if (r.a == 0) {
            r.c = 6;
            t.add(7 + 7, 2);
        } else {
            t.add(12, 1);
        }
        t.add(12, 1);
        body_2ABE(m, r, sp, t);
    });
}

// 0x2B33: the extra life, once per score: the flag byte after the score
// (DE + 1) gets bit 0, the sound request bit 0 of 0x4E9C is set, both lives
// counters go up and the lives are drawn:
//   INC DE; LD A,(DE); BIT 0,A; RET NZ; SET 0,A; LD (DE),A; LD A,(4E9C);
//   SET 0,A; LD (4E9C),A; LD HL,4E14; INC (HL); INC HL; INC (HL); LD B,(HL)
// and on into 0x2B4A. (These 23 bytes fill the routine's place up to
// 0x2B4A exactly; a SET 0,(HL) through HL would leave three bytes over.)
void at_2B33(Machine& m, uint16_t) {
    if (over_bound(m, 2912) || !stack_in_work_ram(m.sp)) return fallback(m);
    run_direct(m, [&](RegisterBytes& r, CycleTally& t) {
        set_de(r, static_cast<uint16_t>(de_of(r) + 1));
        r.a = peek(m, de_of(r));
        r.f = flags_bit(r.f, 0, r.a, r.a);
        if (r.a & 1) {
            t.add(6 + 7 + 8 + 11, 5);
            return;
        }
        r.a |= 1;
        poke(m, de_of(r), r.a);
        r.a = static_cast<uint8_t>(peek(m, sound_request) | 1);
        poke(m, sound_request, r.a);
        const uint8_t l = peek(m, lives);
        r.f = flags_inc(l, r.f);
        poke(m, lives, static_cast<uint8_t>(l + 1));
        const uint8_t s = peek(m, lives_shown);
        r.f = flags_inc(s, r.f);
        poke(m, lives_shown, static_cast<uint8_t>(s + 1));
        set_hl(r, lives_shown);
        r.b = peek(m, lives_shown);
        t.add(6 + 7 + 8 + 5 + 8 + 7 + 13 + 8 + 13 + 10 + 11 + 6 + 11 + 7, 17);
        body_2B4A(m, r, m.sp, t);
    });
}

void at_2B4A(Machine& m, uint16_t) {
    if (over_bound(m, 2712) || !stack_in_work_ram(m.sp)) return fallback(m);
    run_direct(m, [&](RegisterBytes& r, CycleTally& t) { body_2B4A(m, r, m.sp, t); });
}

// 0x2B6A: outside the attract state, the lives area cleared and the lives
// redrawn from (0x4E15):
//   LD A,(4E00); CP 1; RET Z; CALL 2BCD (five bytes at 2B73);
//   LD A,(4E15); LD B,A; JR 2B4A
// (A rectangle over the stack words has no bound: larger than any frame.)
uint32_t bound_2B6A(const Machine& m) {
    if (rectangle_over_stack(m, rectangle_2B73, static_cast<uint16_t>(m.sp - 2))) return UINT32_MAX / 2;
    return rectangle_rows(m, rectangle_2B73, 60) + 3112;
}

void at_2B6A(Machine& m, uint16_t) {
    if (over_bound(m, bound_2B6A(m)) || !stack_in_work_ram(m.sp)) return fallback(m);
    run_direct(m, [&](RegisterBytes& r, CycleTally& t) {
        r.a = peek(m, main_state);
        r.f = flags_cp(r.a, 1);
        if (r.a == 1) {
            t.add(13 + 7 + 11, 3);
            return;
        }
        const uint16_t sp = m.sp;
        t.add(13 + 7 + 5 + 17, 4);
        push_at(m, sp, rectangle_2B73);
        body_2BCD(m, r, static_cast<uint16_t>(sp - 2), t);
        r.a = peek(m, lives_shown);
        r.b = r.a;
        t.add(13 + 4 + 12, 3);
        body_2B4A(m, r, sp, t);
    });
}

void at_2B7E(Machine& m, uint16_t) {
    if (over_bound(m, 120)) return fallback(m);
    run_direct(m, [&](RegisterBytes& r, CycleTally& t) { blank_block(m, r, m.sp, t); });
}

void at_2B80(Machine& m, uint16_t) {
    if (over_bound(m, 113)) return fallback(m);
    run_direct(m, [&](RegisterBytes& r, CycleTally& t) { body_2B80(m, r, m.sp, t); });
}

void at_2B8F(Machine& m, uint16_t) {
    if (over_bound(m, 125)) return fallback(m);
    run_direct(m, [&](RegisterBytes& r, CycleTally& t) { body_2B8F(m, r, m.sp, t); });
}

// 0x2BA1: both messages' limits count, whichever the credit byte picks, so
// that the bound holds for either (the one drawn without a limit falls back).
uint32_t bound_2BA1(const Machine& m) {
    const uint32_t one = message_cost(m, 1, false), two = message_cost(m, 2, false);
    if (one == 0 || two == 0 || !inner_returns_hold(m, m.sp, {1, 2}, 0, 0)) return UINT32_MAX / 2;
    return 400 + std::max(one, two);
}

void at_2BA1(Machine& m, uint16_t) {
    if (over_bound(m, bound_2BA1(m))) return fallback(m);
    uint16_t ix = m.ix;  // the message routine's pointer, not copied out
    run_direct(m, [&](RegisterBytes& r, CycleTally& t) { body_2BA1(m, r, ix, m.sp, t); });
}

uint32_t bound_2BCD(const Machine& m) {
    const uint16_t parameters = peek_word(m, m.sp);
    if (!stack_reads_back(m.sp, 4) || rectangle_over_stack(m, parameters, m.sp)) return UINT32_MAX / 2;
    return rectangle_bound(m, parameters);
}

void at_2BCD(Machine& m, uint16_t) {
    if (over_bound(m, bound_2BCD(m))) return fallback(m);
    run_direct(m, [&](RegisterBytes& r, CycleTally& t) { body_2BCD(m, r, m.sp, t); });
}

// 0x2BEA's bound from the level byte: n = (0x4E13) + 1 items; n = 0 (level
// byte 0xFF) would draw 256 and is left to the generic step.
uint32_t bound_2BEA(const Machine& m) {
    const uint32_t n = static_cast<uint8_t>(peek(m, level) + 1);
    return n == 0 ? UINT32_MAX / 2 : (n < 8 ? 380 * n : 2660) + 3220;
}

void at_2BEA(Machine& m, uint16_t) {
    if (over_bound(m, bound_2BEA(m)) || !stack_in_work_ram(m.sp)) return fallback(m);
    run_direct(m, [&](RegisterBytes& r, CycleTally& t) { body_2BEA(m, r, m.sp, t); });
}

std::span<const TranslatedEntry> text_entries() {
    using enum Form;
    using enum BoundKind;
    // Computed bounds hold their largest value.
    static constexpr TranslatedEntry entries[] = {
        {0x2AAF, at_2AAF, direct, fixed, 721},
        {0x2ABE, at_2ABE, direct, computed, 219 * 256 + 10, false, bound_2ABE},
        {0x2AE0, at_2AE0, direct, computed, 142 * 256 + 400 + 1934, false, bound_2AE0},
        {0x2B33, at_2B33, direct, fixed, 2912},
        {0x2B4A, at_2B4A, direct, fixed, 2712},
        {0x2B6A, at_2B6A, direct, computed, 256 * (26 * 256 + 60) + 3112, false, bound_2B6A},
        {0x2B7E, at_2B7E, direct, fixed, 120},
        {0x2B80, at_2B80, direct, fixed, 113},
        {0x2B8F, at_2B8F, direct, fixed, 125},
        {0x2BA1, at_2BA1, direct, computed, 400 + 142 * 256 + 400, false, bound_2BA1},
        {0x2BCD, at_2BCD, direct, computed, 200 + 256 * (26 * 256 + 64), false, bound_2BCD},
        {0x2BEA, at_2BEA, direct, computed, 2660 + 3220, false, bound_2BEA},
    };
    return entries;
}

}  // namespace vorblix::native
