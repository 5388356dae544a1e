/*
 * Pins the SHA-1 routine and the board fingerprints built on it to known values. sha1_hex is
 * checked on known-answer inputs and on lengths around the 64-byte block. machine_hash,
 * picture_state_sha1 and machine_hash_line are checked on an all-zero board and a patterned one. A
 * table of one-byte changes then shows which board regions each fingerprint reads.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "play/hash.h"

namespace vorblix {
namespace {

// Wraps sha1_hex, which writes its hex digest into a caller-supplied string.
std::string sha1_of(const std::vector<uint8_t>& bytes) {
    std::string out;
    play::sha1_hex(out, bytes.data(), bytes.size());
    return out;
}

std::vector<uint8_t> text_bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(Sha1, StandardVectorsAndEveryPaddingBoundary) {
    EXPECT_EQ(sha1_of({}), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(sha1_of(text_bytes("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(sha1_of(text_bytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    // Leading zeros of the first word are kept.
    EXPECT_EQ(sha1_of(std::vector<uint8_t>(64, 'a')), "0098ba824b5c16427bd7a1122a5a442a25ec644d");
    // A million bytes is exactly 15625 full 64-byte blocks, so the padding takes one more block.
    EXPECT_EQ(sha1_of(std::vector<uint8_t>(1'000'000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");

    // Lengths around the block and the length field: bytes (i x 37 + 11) & 0xFF.
    struct Case {
        size_t length;
        const char* sha1;
    };
    // SHA-1 pads with 0x80 and an 8-byte length, so 55 bytes still fit one block (55 + 1 + 8 = 64)
    // while 56 need a second. Lengths 63, 64 and 65 straddle the block edge, and 119 and 120
    // repeat the length-field boundary one block later (119 + 1 + 8 = 128).
    const Case cases[] = {
        {3, "5e8b290f00d31c341d769e40255c757924864ef3"},   {55, "c4622048cfef59b72875839ee7ae1cbcf55e7658"},
        {56, "ddc12942656468475970fa4fa49161f52ed138e4"},  {63, "7f8c3fa49f1297bd8b9feb964b6b419987f9f0d1"},
        {64, "a334b47180c61fd522f99905ec02c36f9e848211"},  {65, "dd27d9eb923d39687e10872c3e8133ba2f0a68a1"},
        {119, "bea949473b1ec34747ce121c3293624b5d9d8f84"}, {120, "bf05266acd3ec21592b4d42aaea97fa6f3e51926"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(c.length);
        // The byte wraps at 256: for example, i = 7 gives 7 * 37 + 11 = 270, stored as 14.
        for (size_t i = 0; i < c.length; ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
        EXPECT_EQ(sha1_of(bytes), c.sha1) << c.length << " bytes";
    }
}

// A board whose regions each hold a pattern of their own.
Board patterned_board() {
    // Each region gets a different pattern, so the fixed hash values below also pin the order in
    // which the regions are fed in.
    Board b;
    for (int i = 0; i < 1024; ++i) b.video[i] = static_cast<uint8_t>(i);
    for (int i = 0; i < 1024; ++i) b.colour[i] = static_cast<uint8_t>(i * 3);
    for (int i = 0; i < 1008; ++i) b.ram[i] = static_cast<uint8_t>(i * 7);
    for (int i = 0; i < 16; ++i) b.sprite_attr[i] = static_cast<uint8_t>(0xA0 + i);
    for (int i = 0; i < 32; ++i) b.sound[i] = static_cast<uint8_t>(i);
    for (int i = 0; i < 16; ++i) b.sprite_xy[i] = static_cast<uint8_t>(0x50 + i);
    return b;
}

TEST(MachineHash, KnownValuesInAddressOrder) {
    EXPECT_EQ(play::machine_hash(Board{}), 0x8aaa84acd8a99383ull);
    const Board b = patterned_board();
    EXPECT_EQ(play::machine_hash(b), 0xcde25006e188ba53ull);
    std::string sha1;
    play::picture_state_sha1(sha1, b);
    EXPECT_EQ(sha1, "752d4ca78fb87905af4b4187d21954bbad2c20ff");
    // The line carries the tick count and the hash in lowercase hex, matching the machine_hash
    // values above.
    EXPECT_EQ(play::machine_hash_line(600, b), "Machine hash after 600 ticks: cde25006e188ba53");
    EXPECT_EQ(play::machine_hash_line(0, Board{}), "Machine hash after 0 ticks: 8aaa84acd8a99383");
}

TEST(MachineHash, WhichBoardBytesMoveWhichFingerprint) {
    struct Case {
        const char* what;
        void (*change)(Board&);
        bool moves_hash;
        bool moves_sha1;
    };
    // Each case changes a copy of the patterned board, often at a region's first or last index, so
    // a fingerprint that skipped an end byte would fail. machine_hash reads video, colour, work
    // RAM and sprite attributes; the SHA-1 also reads sprite coordinates and sound registers;
    // neither reads inputs, DIP, latches or ROM.
    const Case cases[] = {
        {"video RAM", [](Board& b) { b.video[1023] ^= 1; }, true, true},
        {"colour RAM", [](Board& b) { b.colour[0] ^= 1; }, true, true},
        {"work RAM", [](Board& b) { b.ram[1007] ^= 1; }, true, true},
        {"sprite attribute", [](Board& b) { b.sprite_attr[15] ^= 1; }, true, true},
        {"sprite coordinate", [](Board& b) { b.sprite_xy[3] ^= 1; }, false, true},
        {"sound register", [](Board& b) { b.sound[31] ^= 1; }, false, true},
        {"input ports and DIP byte", [](Board& b) { b.in0 = 0; b.in1 = 0; b.dip = 0; }, false, false},
        {"latches", [](Board& b) { b.latch[1] ^= 1; }, false, false},
        {"program ROM", [](Board& b) { b.rom[0x1763] ^= 1; }, false, false},
    };
    const Board base = patterned_board();
    std::string base_sha1;
    play::picture_state_sha1(base_sha1, base);
    for (const Case& c : cases) {
        Board b = base;
        c.change(b);
        std::string sha1;
        play::picture_state_sha1(sha1, b);
        EXPECT_EQ(play::machine_hash(b) != play::machine_hash(base), c.moves_hash) << c.what;
        EXPECT_EQ(sha1 != base_sha1, c.moves_sha1) << c.what;
    }
}

}  // namespace
}  // namespace vorblix
