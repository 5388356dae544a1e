// The message routine 0x2C5E of the text group, which other routines perform
// in place, and the cost limit of drawing or erasing a message.
#include <algorithm>
#include <cstring>

#include "native/text_parts.h"

namespace vorblix::native {
using namespace text;

namespace {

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

}  // namespace vorblix::native
