/*
 * Computes fingerprints of the board's memory. One is an FNV-1a 64-bit hash over four regions; the
 * other is a SHA-1 over a fixed 4,144-byte image built in address order. sha1_hex pads and
 * finishes a message through sha1_block, and both picture_state_sha1 overloads end in it.
 * machine_hash_line formats the 64-bit hash for the exit log.
 */
#include "play/hash.h"

#include <cstdio>
#include <cstring>

namespace vorblix::play {
namespace {

constexpr uint64_t fnv_start = 0x14650FB0739D0383ull;
constexpr uint64_t fnv_prime = 0x100000001B3ull;

// Each byte is XORed in before the multiply; passing the returned h to the next call hashes
// several regions as one stream.
uint64_t fnv(uint64_t h, const uint8_t* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i) h = (h ^ bytes[i]) * fnv_prime;
    return h;
}

// Called only with n of 1, 5 and 30; n must stay within 1 to 31.
uint32_t rotl(uint32_t v, int n) { return v << n | v >> (32 - n); }

uint32_t big_endian_word(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The picture-state image: the board's bytes in Z80 address order, with zero
// bytes for the colour RAM mirror 0x4800-0x4BFF that the board does not keep.
constexpr size_t image_size = 1024 + 1024 + 1024 + 1008 + 16 + 32 + 16;
static_assert(image_size == 4144);

}  // namespace

uint64_t machine_hash(const Board& b) {
    uint64_t h = fnv_start;
    h = fnv(h, b.video, sizeof b.video);
    h = fnv(h, b.colour, sizeof b.colour);
    h = fnv(h, b.ram, sizeof b.ram);
    return fnv(h, b.sprite_attr, sizeof b.sprite_attr);
}

void sha1_block(uint32_t state[5], const uint8_t block[64]) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i) w[i] = big_endian_word(block + 4 * i);
    // The message schedule: words 16 to 79 each come from four earlier words, rotated left by one.
    for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int i = 0; i < 80; ++i) {
        uint32_t f, k;
        if (i < 20) f = (b & c) | (~b & d), k = 0x5A827999;
        else if (i < 40) f = b ^ c ^ d, k = 0x6ED9EBA1;
        else if (i < 60) f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
        else f = b ^ c ^ d, k = 0xCA62C1D6;
        const uint32_t t = rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = rotl(b, 30);
        b = a;
        a = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

void sha1_hex(char (&out)[41], const uint8_t* bytes, size_t length) {
    uint32_t state[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    size_t at = 0;
    // Whole 64-byte blocks are hashed straight from the input; only the final partial block is
    // copied into tail.
    for (; length - at >= 64; at += 64) sha1_block(state, bytes + at);
    // The tail, 0x80, zeros and the bit length (big-endian) in one or two blocks.
    uint8_t tail[128] = {};
    const size_t rest = length - at;
    if (rest) std::memcpy(tail, bytes + at, rest);
    tail[rest] = 0x80;
    // The 8-byte length must fit after the 0x80 byte. A tail of 55 bytes or fewer leaves room in
    // one block; 56 or more needs two. Length 0 gives one block starting 0x80, and length 60 gives
    // two.
    const size_t tail_size = rest < 56 ? 64 : 128;
    const uint64_t bits = static_cast<uint64_t>(length) * 8;
    for (int i = 0; i < 8; ++i) tail[tail_size - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
    for (size_t i = 0; i < tail_size; i += 64) sha1_block(state, tail + i);
    std::snprintf(out, sizeof out, "%08x%08x%08x%08x%08x", state[0], state[1], state[2], state[3], state[4]);
}

void sha1_hex(std::string& out, const uint8_t* bytes, size_t length) {
    char text[41];
    sha1_hex(text, bytes, length);
    out.assign(text, 40);
}

void picture_state_sha1(std::string& out, const Board& b) {
    char text[41];
    picture_state_sha1(text, b);
    out.assign(text, 40);
}

void picture_state_sha1(char (&out)[41], const Board& b) {
    uint8_t image[image_size] = {};
    uint8_t* p = image;
    const auto put = [&p](const uint8_t* bytes, size_t n) {
        std::memcpy(p, bytes, n);
        p += n;
    };
    put(b.video, sizeof b.video);
    put(b.colour, sizeof b.colour);
    // Skips the 1,024 bytes standing for 0x4800-0x4BFF, which stay zero because image was
    // zero-initialised.
    p += 1024;
    put(b.ram, sizeof b.ram);
    put(b.sprite_attr, sizeof b.sprite_attr);
    put(b.sound, sizeof b.sound);
    put(b.sprite_xy, sizeof b.sprite_xy);
    sha1_hex(out, image, sizeof image);
}

std::string machine_hash_line(uint64_t ticks, const Board& board) {
    // The longest possible text, with 20 decimal and 16 hex digits, fits well within 120 bytes.
    char line[120];
    std::snprintf(line, sizeof line, "Machine hash after %llu ticks: %016llx", static_cast<unsigned long long>(ticks),
                  static_cast<unsigned long long>(machine_hash(board)));
    return line;
}

}  // namespace vorblix::play
