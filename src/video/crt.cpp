// The CRT look's pictures: glow, mask, vignette and the curve mesh.
#include "video/crt.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorblix::crt {
namespace {

// Channels at or below this stay dark in the glow; above it they are
// stretched so that 255 stays 255.
constexpr int glow_threshold = 96;
constexpr float glow_stretch = 1.6037736f;  // 255 / (255 - 96)

struct GlowScratch {
    std::vector<float> a, b;  // three planes of width x height (R, G, B)
    std::vector<float> sums;  // one running sum per column (of either orientation)
};

// in (rows x columns) turned into out (columns x rows).
void transpose(const float* in, float* out, int rows, int columns) {
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) out[size_t(x) * rows + y] = in[size_t(y) * columns + x];
}

// One vertical box blur of one plane: the sum over the 2r + 1 pixels centred
// on each, pixels outside counting as 0, with a whole row of running sums
// at a time.
void blur_down(const float* in, float* out, int width, int height, int r, float* sums) {
    const float scale = 1.0f / float(2 * r + 1);
    std::fill(sums, sums + width, 0.0f);
    for (int y = 0; y <= r && y < height; ++y)
        for (int x = 0; x < width; ++x) sums[x] += in[size_t(y) * width + x];
    for (int y = 0; y < height; ++y) {
        float* dst = out + size_t(y) * width;
        for (int x = 0; x < width; ++x) dst[x] = sums[x] * scale;
        if (y + r + 1 < height) {
            const float* add = in + size_t(y + r + 1) * width;
            for (int x = 0; x < width; ++x) sums[x] += add[x];
        }
        if (y - r >= 0) {
            const float* drop = in + size_t(y - r) * width;
            for (int x = 0; x < width; ++x) sums[x] -= drop[x];
        }
    }
}

uint8_t glow_channel(float value, float strength) {
    const int v = static_cast<int>(value * strength + 0.5f);
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

}  // namespace

void apply_glow(const uint32_t* source, int source_stride_pixels, int width, int height, int level,
                uint32_t* out) {
    if (width <= 0 || height <= 0) return;
    const size_t n = size_t(width) * size_t(height);
    if (level != 1 && level != 2) {
        std::fill(out, out + n, 0xFF000000u);
        return;
    }
    const int r = level == 1 ? 2 : 4;
    const float strength = level == 1 ? 0.3f : 0.6f;

    static GlowScratch scratch;
    if (scratch.a.size() < 3 * n) {
        scratch.a.resize(3 * n);
        scratch.b.resize(3 * n);
    }
    if (scratch.sums.size() < size_t(std::max(width, height))) scratch.sums.resize(std::max(width, height));
    float* a = scratch.a.data();
    float* b = scratch.b.data();

    for (int y = 0; y < height; ++y) {
        const uint32_t* row = source + size_t(y) * size_t(source_stride_pixels);
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(y) * width + x;
            for (int c = 0; c < 3; ++c) {
                const int v = int(row[x] >> (16 - 8 * c)) & 0xFF;
                a[c * n + i] = v <= glow_threshold ? 0.0f : float(v - glow_threshold) * glow_stretch;
            }
        }
    }
    // Blurs across and down commute, so both rounds down run first, then
    // both rounds across as rounds down over the turned planes: each step
    // then adds a whole row at once instead of one long chain per row.
    float* sums = scratch.sums.data();
    for (int c = 0; c < 3; ++c) {
        float* pa = a + c * n;
        float* pb = b + c * n;
        blur_down(pa, pb, width, height, r, sums);
        blur_down(pb, pa, width, height, r, sums);
        transpose(pa, pb, height, width);
        blur_down(pb, pa, height, width, r, sums);
        blur_down(pa, pb, height, width, r, sums);  // pixel (x, y) now at pb[x * height + y]
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t t = size_t(x) * height + y;
            out[size_t(y) * width + x] = 0xFF000000u | uint32_t{glow_channel(b[t], strength)} << 16 |
                                         uint32_t{glow_channel(b[n + t], strength)} << 8 |
                                         glow_channel(b[2 * n + t], strength);
        }
}

uint32_t mask_colour(int column, int level) {
    const uint32_t v = level == 1 ? 215 : level == 2 ? 150 : 255;
    const int stripe = ((column % 3) + 3) % 3;
    const uint32_t r = stripe == 0 ? 255 : v;
    const uint32_t g = stripe == 1 ? 255 : v;
    const uint32_t b = stripe == 2 ? 255 : v;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

void mask_pixels(int width, int height, int level, uint32_t* out) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) out[size_t(y) * width + x] = mask_colour(x, level);
}

void vignette_pixels(int width, int height, int curve_level, uint32_t* out) {
    const double s = curve_level == 1 ? 0.25 : curve_level == 2 ? 0.5 : 0.0;
    for (int j = 0; j < height; ++j) {
        const double dy = 2.0 * (j + 0.5) / height - 1.0;
        for (int i = 0; i < width; ++i) {
            const double dx = 2.0 * (i + 0.5) / width - 1.0;
            const double a = std::max(0.0, 1.0 - (dx * dx + dy * dy) * s * 0.5);
            const uint32_t grey = static_cast<uint32_t>(a * 255 + 0.5);
            out[size_t(j) * width + i] = 0xFF000000u | grey << 16 | grey << 8 | grey;
        }
    }
}

bool change_area(CurveArea& a, int level, int game_width, int height, int x, int y) {
    if (a.built && a.level == level && a.game_width == game_width && a.height == height && a.x == x && a.y == y)
        return false;
    a = CurveArea{true, level, game_width, height, x, y};
    return true;
}

bool update_curve_mesh(CurveMesh& mesh, int level, int game_width, int height, int x, int y) {
    if (!change_area(mesh.area, level, game_width, height, x, y)) return false;
    // k bends, s shrinks the whole so that the bent edges stay inside.
    const double k = level == 1 ? 0.04 : level == 2 ? 0.09 : 0.0;
    const double s = level == 1 ? 1.08 : level == 2 ? 1.18 : 1.0;
    constexpr double game_u = 0.6363636;  // 224 / 352: the game columns of the canvas
    const int last_column = curve_columns - 1, last_row = curve_rows - 1;
    for (int r = 0; r < curve_rows; ++r) {
        for (int j = 0; j < curve_columns; ++j) {
            const double b = j * 2.0 / last_column - 1.0;
            const double v = r * 2.0 / last_row - 1.0;
            const double c = ((2.0 - b * b - v * v) * k + 1.0) / s;
            CurveVertex& out = mesh.vertices[r * curve_columns + j];
            out.x = static_cast<float>((b * c + 1.0) * 0.5 * game_width + x);
            out.y = static_cast<float>((v * c + 1.0) * 0.5 * height + y);
            out.u = static_cast<float>(j * game_u / last_column);
            out.v = static_cast<float>(double(r) / last_row);
        }
    }
    int32_t* index = mesh.indices.data();
    for (int row = 0; row < last_row; ++row) {
        for (int column = 0; column < last_column; ++column) {
            const int32_t i = row * curve_columns + column;
            *index++ = i;
            *index++ = i + 1;
            *index++ = i + curve_columns;
            *index++ = i + 1;
            *index++ = i + curve_columns + 1;
            *index++ = i + curve_columns;
        }
    }
    return true;
}

namespace {

// The three channels of a pixel in 16-bit lanes (0x00RR'00GG'00BB), so that
// one multiplication scales all three.
constexpr uint64_t lane_ones = 0x0000'0001'0001'0001;
constexpr uint64_t lane_bytes = 0x0000'00FF'00FF'00FF;
inline uint64_t spread(uint32_t p) {
    return (uint64_t(p & 0xFF0000) << 16) | ((p & 0xFF00) << 8) | (p & 0xFF);
}
inline uint32_t join(uint64_t c) {
    return uint32_t((c >> 16) & 0xFF0000) | uint32_t((c >> 8) & 0xFF00) | uint32_t(c & 0xFF);
}
// Each lane (at most 255 * 255) divided by 255 and rounded down, as a
// modulating texture multiplies (c * m / 255): (x + 1 + (x >> 8)) >> 8 is
// exact there, and no lane carries into the next.
inline uint64_t lanes_over_255(uint64_t x) { return ((x + lane_ones + ((x >> 8) & lane_bytes)) >> 8) & lane_bytes; }

// A column of the shadow mask: the level's value and the lanes it darkens
// (the column's own colour stays whole: c * 255 / 255 = c).
struct MaskColumn {
    uint64_t value;
    uint64_t lanes;
};

// The mask repeats every 3 columns, so its columns are kept for one period
// and its byte factors for 12 columns (3 periods, 3 steps of 4 pixels): the
// composing needs no buffer of the picture's width.
constexpr int mask_period = 3;
constexpr int factor_columns = 12;

#if defined(__SSE2__)
// Eight 16-bit lanes (each at most 255 * 255) divided by 255, rounded down.
inline __m128i lanes_over_255(__m128i x) {
    const __m128i one = _mm_set1_epi16(1);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
}

// Four pixels at a time from x on, as the scalar loop below does them; the
// x where it stopped. factors: per column the mask's four 16-bit factors in
// the order of a pixel's bytes in memory (B, G, R, A).
template <bool with_glow, bool with_mask>
int compose_four_at_a_time(const int32_t* from, const int32_t* glow_from, const uint8_t* grey,
                           const uint32_t* canvas, const uint32_t* glow, const uint16_t* factors,
                           uint32_t uncovered, uint32_t* dst, int width) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    const __m128i outside = _mm_set1_epi32(int(uncovered));
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m128i index = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
        const __m128i none = _mm_cmplt_epi32(index, zero);
        auto texel = [canvas](int32_t i) { return int(canvas[i < 0 ? 0 : i]); };
        __m128i c = _mm_setr_epi32(texel(from[x]), texel(from[x + 1]), texel(from[x + 2]), texel(from[x + 3]));
        if (with_glow) {
            auto light = [glow](int32_t i) { return i < 0 ? 0 : int(glow[i]); };
            c = _mm_adds_epu8(c, _mm_setr_epi32(light(glow_from[x]), light(glow_from[x + 1]),
                                                light(glow_from[x + 2]), light(glow_from[x + 3])));
        }
        __m128i low = _mm_unpacklo_epi8(c, zero), high = _mm_unpackhi_epi8(c, zero);
        if (with_mask) {
            const __m128i* f = reinterpret_cast<const __m128i*>(factors + size_t(x % factor_columns) * 4);
            low = lanes_over_255(_mm_mullo_epi16(low, _mm_loadu_si128(f)));
            high = lanes_over_255(_mm_mullo_epi16(high, _mm_loadu_si128(f + 1)));
        }
        int32_t greys;
        std::memcpy(&greys, grey + x, 4);
        const __m128i g = _mm_unpacklo_epi8(_mm_cvtsi32_si128(greys), zero);  // v0 v1 v2 v3 as 16 bits
        const __m128i g2 = _mm_unpacklo_epi16(g, g);                          // v0 v0 v1 v1 v2 v2 v3 v3
        low = lanes_over_255(_mm_mullo_epi16(low, _mm_unpacklo_epi32(g2, g2)));
        high = lanes_over_255(_mm_mullo_epi16(high, _mm_unpackhi_epi32(g2, g2)));
        const __m128i shown = _mm_or_si128(_mm_packus_epi16(low, high), opaque);
        const __m128i result = _mm_or_si128(_mm_and_si128(none, outside), _mm_andnot_si128(none, shown));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), result);
    }
    return x;
}
#endif

template <bool with_glow, bool with_mask>
void compose_rows(const CurveMap& map, const uint32_t* canvas, const uint32_t* glow, const MaskColumn* mask,
                  const uint16_t* factors, uint32_t uncovered, uint32_t* out, int out_stride) {
    const int width = map.area.game_width, height = map.area.height;
    for (int y = 0; y < height; ++y) {
        const size_t row = size_t(y) * size_t(width);
        const int32_t* from = map.picture.data() + row;
        const int32_t* glow_from = map.glow.data() + row;
        const uint8_t* grey = map.vignette.data() + row;
        uint32_t* dst = out + size_t(y) * size_t(out_stride);
        int x = 0;
#if defined(__SSE2__)
        x = compose_four_at_a_time<with_glow, with_mask>(from, glow_from, grey, canvas, glow, factors, uncovered,
                                                         dst, width);
#else
        (void)factors;
#endif
        for (; x < width; ++x) {
            if (from[x] < 0) {
                dst[x] = uncovered;
                continue;
            }
            uint64_t c = spread(canvas[from[x]]);
            if (with_glow && glow_from[x] >= 0) {
                c += spread(glow[glow_from[x]]);  // lanes up to 510: saturate at 255
                c = (c | (((c >> 8) & lane_ones) * 0xFF)) & lane_bytes;
            }
            if (with_mask) {
                const MaskColumn& m = mask[x % mask_period];
                c = (lanes_over_255(c * m.value) & m.lanes) | (c & ~m.lanes);
            }
            dst[x] = 0xFF000000u | join(lanes_over_255(c * grey[x]));
        }
    }
}

}  // namespace

void compose_curved_picture(const CurveMap& map, const uint32_t* canvas, const uint32_t* glow, int mask_level,
                            uint32_t uncovered, uint32_t* out, int out_stride) {
    std::array<MaskColumn, mask_period> mask;
    std::array<uint16_t, factor_columns * 4> factors;
    for (size_t x = 0; x < factor_columns; ++x) {
        const uint32_t colour = mask_colour(int(x), mask_level);
        const uint64_t m = spread(colour);
        MaskColumn column{255, 0};
        for (int shift : {0, 16, 32}) {
            const uint64_t channel = (m >> shift) & 0xFF;
            if (channel == 255) continue;
            column.value = channel;
            column.lanes |= uint64_t(0xFFFF) << shift;
        }
        if (x < mask_period) mask[x] = column;
        for (int byte = 0; byte < 4; ++byte) factors[x * 4 + size_t(byte)] = uint16_t((colour >> (byte * 8)) & 0xFF);
    }
    const bool masked = mask_level == 1 || mask_level == 2;
    const uint16_t* f = factors.data();
    if (glow && masked)
        compose_rows<true, true>(map, canvas, glow, mask.data(), f, uncovered, out, out_stride);
    else if (glow)
        compose_rows<true, false>(map, canvas, glow, mask.data(), f, uncovered, out, out_stride);
    else if (masked)
        compose_rows<false, true>(map, canvas, glow, mask.data(), f, uncovered, out, out_stride);
    else
        compose_rows<false, false>(map, canvas, glow, mask.data(), f, uncovered, out, out_stride);
}

int scanline_thickness(double scale) { return std::max(1, static_cast<int>(scale * 0.25)); }

int scanline_x(const Layout& layout, int i) {
    return layout.x + static_cast<int>(i * layout.scale) - scanline_thickness(layout.scale);
}

}  // namespace vorblix::crt
