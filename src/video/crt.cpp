// The CRT look's pictures: glow, mask, vignette and the curve mesh.
#include "video/crt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "video/canvas.h"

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

// A smooth sample of the canvas at the texel coordinate (x, y) (texel
// centres at .5), within the texels the bent picture reads: the top-left
// one of the four texels around the point, as an index into rows of
// curve_texels_wide, and their weights in 255ths. Past an edge the texture
// repeats its edge texel, so a point there gives the edge texel all of the
// weight that way and no sample reaches outside.
struct SmoothSample {
    int32_t index = -1;
    uint32_t weights = 0;
};

SmoothSample smooth_sample(double x, double y) {
    constexpr int width = curve_texels_wide, height = canvas_height;
    x -= 0.5;
    y -= 0.5;
    // The first of the two texels along one axis and the share of the
    // second; past the outer texel centres the edge texel is all there is.
    const auto split = [](double at, int texels, int& first, double& share) {
        first = static_cast<int>(std::floor(at));
        share = at - first;
        if (first < 0) {
            first = 0;
            share = 0;
        } else if (first > texels - 2) {
            first = texels - 2;
            share = 1;
        }
    };
    int x0 = 0, y0 = 0;
    double fx = 0, fy = 0;
    split(x, width, x0, fx);
    split(y, height, y0, fy);
    // Whole 255ths that add up to 255: each rounded down, and what is left
    // given to those that lost the most by it.
    const double real[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
    int weight[4];
    double lost[4];
    int sum = 0;
    for (int k = 0; k < 4; ++k) {
        weight[k] = static_cast<int>(real[k] * 255);
        lost[k] = real[k] * 255 - weight[k];
        sum += weight[k];
    }
    for (int round = 0; sum < 255 && round < 4; ++round, ++sum) {
        const int most = int(std::max_element(lost, lost + 4) - lost);
        ++weight[most];
        lost[most] = -1;
    }
    SmoothSample out;
    out.index = y0 * width + x0;
    out.weights = uint32_t(weight[0]) | uint32_t(weight[1]) << 8 | uint32_t(weight[2]) << 16 |
                  uint32_t(weight[3]) << 24;
    return out;
}

}  // namespace

bool update_curve_map(CurveMap& map, CurveMesh& mesh, int curve_level, int game_width, const Layout& layout) {
    update_curve_mesh(mesh, curve_level, game_width, layout.height, layout.x, layout.y);
    if (!change_area(map.area, curve_level, game_width, layout.height, layout.x, layout.y))
        return !map.picture.empty();
    const int width = game_width, height = layout.height;
    const size_t n = width > 0 && height > 0 ? size_t(width) * size_t(height) : 0;
    map.picture.assign(n, -1);
    map.weights.assign(n, 0);
    map.vignette.assign(n, 0);
    if (n == 0) return false;

    // Each triangle fills the pixels whose centres lie in it (or on its
    // edges, which it shares with its neighbours: they give the same
    // coordinate there) with the coordinate its corners give there.
    constexpr double on_edge = 1e-9;
    for (int t = 0; t < curve_index_count; t += 3) {
        const CurveVertex& a = mesh.vertices[size_t(mesh.indices[size_t(t)])];
        const CurveVertex& b = mesh.vertices[size_t(mesh.indices[size_t(t) + 1])];
        const CurveVertex& c = mesh.vertices[size_t(mesh.indices[size_t(t) + 2])];
        const double ax = double(a.x) - layout.x, ay = double(a.y) - layout.y;
        const double bx = double(b.x) - layout.x, by = double(b.y) - layout.y;
        const double cx = double(c.x) - layout.x, cy = double(c.y) - layout.y;
        const double twice_area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
        if (std::abs(twice_area) < 1e-12) continue;
        // The pixels whose centres (i + 0.5) can lie within the corners.
        const int x_from = std::max(0, static_cast<int>(std::ceil(std::min({ax, bx, cx}) - 0.5)));
        const int x_to = std::min(width - 1, static_cast<int>(std::floor(std::max({ax, bx, cx}) - 0.5)));
        const int y_from = std::max(0, static_cast<int>(std::ceil(std::min({ay, by, cy}) - 0.5)));
        const int y_to = std::min(height - 1, static_cast<int>(std::floor(std::max({ay, by, cy}) - 0.5)));
        for (int y = y_from; y <= y_to; ++y) {
            const double py = y + 0.5;
            for (int x = x_from; x <= x_to; ++x) {
                const double px = x + 0.5;
                const double wa = ((bx - px) * (cy - py) - (by - py) * (cx - px)) / twice_area;
                const double wb = ((cx - px) * (ay - py) - (cy - py) * (ax - px)) / twice_area;
                const double wc = 1.0 - wa - wb;
                if (wa < -on_edge || wb < -on_edge || wc < -on_edge) continue;
                const double u = wa * a.u + wb * b.u + wc * c.u;
                const double v = wa * a.v + wb * b.v + wc * c.v;
                const size_t i = size_t(y) * size_t(width) + size_t(x);
                const SmoothSample sample = smooth_sample(u * canvas_width, v * canvas_height);
                map.picture[i] = sample.index;
                map.weights[i] = sample.weights;
            }
        }
    }
    std::vector<uint32_t> grey(n);
    vignette_pixels(width, height, curve_level, grey.data());
    for (size_t i = 0; i < n; ++i) map.vignette[i] = static_cast<uint8_t>(grey[i]);
    return true;
}

bool curve_map_texel(const CurveMap& map, size_t i, double& x, double& y) {
    const int32_t index = map.picture[i];
    if (index < 0) return false;
    const uint32_t w = map.weights[i];
    x = index % curve_texels_wide + double(((w >> 8) & 0xFF) + (w >> 24)) / 255 + 0.5;
    y = index / curve_texels_wide + double(((w >> 16) & 0xFF) + (w >> 24)) / 255 + 0.5;
    return true;
}

namespace {

// The three channels of a pixel in 16-bit lanes (0x00RR'00GG'00BB), so that
// one multiplication scales all three; the lanes lie in the order of a
// pixel's bytes in memory (B, G, R).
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

// What the bent picture samples: the canvas's texels with the glow added,
// channels in 16-bit lanes times 128 (at most 510 * 128, which leaves the
// sum of four weighted texels within 16 bits). The blend of the sums is the
// sum of the two blends, so one sample gives the picture and its glow.
constexpr int texel_fraction_bits = 7;

void make_sampled_texels(const uint32_t* canvas, const uint32_t* glow, std::vector<uint64_t>& texels) {
    texels.resize(size_t(curve_texels_wide) * canvas_height);
    for (int y = 0; y < canvas_height; ++y) {
        const uint32_t* c = canvas + size_t(y) * canvas_width;
        const uint32_t* g = glow ? glow + size_t(y) * canvas_game_width : nullptr;
        uint64_t* out = texels.data() + size_t(y) * curve_texels_wide;
        for (int x = 0; x < curve_texels_wide; ++x) {
            // The glow picture ends at the game's last column and repeats it.
            const uint64_t light = g ? spread(g[std::min(x, canvas_game_width - 1)]) : 0;
            out[x] = (spread(c[x]) + light) << texel_fraction_bits;
        }
    }
}

// A channel's weighted sum: each texel times its weight (w * 257, the
// weight in 65,535ths), keeping the upper 16 bits, as the four are added.
inline uint32_t weighted(uint32_t texel, uint32_t weight) { return (texel * (weight * 257)) >> 16; }
// The sum of four weighted texels (of the 128ths above) to whole levels,
// rounded to the nearest, at most 255: the glow saturates.
inline uint32_t level_of(uint32_t sum) {
    return std::min<uint32_t>(255, (sum + (1u << (texel_fraction_bits - 1))) >> texel_fraction_bits);
}

// The smooth sample of the texels whose top-left one is at index, in lanes.
inline uint64_t smooth(const uint64_t* texels, int32_t index, uint32_t w) {
    const uint64_t* p = texels + index;
    const uint64_t four[4] = {p[0], p[1], p[curve_texels_wide], p[curve_texels_wide + 1]};
    uint64_t out = 0;
    for (int lane = 0; lane < 3; ++lane) {
        uint32_t sum = 0;
        for (int k = 0; k < 4; ++k) sum += weighted(uint32_t(four[k] >> (16 * lane)) & 0xFFFF, (w >> (8 * k)) & 0xFF);
        out |= uint64_t(level_of(sum)) << (16 * lane);
    }
    return out;
}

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

// One pixel's weighted sum of its four texels (as weighted does it) in the
// low four 16-bit lanes (B, G, R, A).
inline __m128i smooth_sum(const uint64_t* texels, int32_t index, uint32_t w) {
    const __m128i top = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + index));
    const __m128i bottom = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + index + curve_texels_wide));
    const __m128i bytes = _mm_cvtsi32_si128(int(w));
    __m128i weights = _mm_unpacklo_epi8(bytes, bytes);  // each weight w * 257: w00 w01 w10 w11
    weights = _mm_unpacklo_epi16(weights, weights);       // each twice
    const __m128i s = _mm_add_epi16(_mm_mulhi_epu16(top, _mm_unpacklo_epi32(weights, weights)),
                                    _mm_mulhi_epu16(bottom, _mm_unpackhi_epi32(weights, weights)));
    return _mm_add_epi16(s, _mm_srli_si128(s, 8));
}

// Two pixels' smooth samples (as smooth gives them) in eight 16-bit lanes,
// the first pixel's four low.
inline __m128i smooth_pair(const uint64_t* texels, const int32_t* index, const uint32_t* weights) {
    auto at = [index](int k) { return index[k] < 0 ? 0 : index[k]; };
    const __m128i sums = _mm_unpacklo_epi64(smooth_sum(texels, at(0), weights[0]),
                                            smooth_sum(texels, at(1), weights[1]));
    const __m128i half = _mm_set1_epi16(1 << (texel_fraction_bits - 1));
    return _mm_min_epi16(_mm_srli_epi16(_mm_add_epi16(sums, half), texel_fraction_bits), _mm_set1_epi16(255));
}

// Four pixels at a time, as the scalar loop below does them; the x where it
// stopped. factors: per column the mask's four 16-bit factors in the order
// of a pixel's bytes in memory (B, G, R, A).
template <bool with_mask>
int compose_four_at_a_time(const int32_t* from, const uint32_t* weights, const uint8_t* grey,
                           const uint64_t* texels, const uint16_t* factors, uint32_t uncovered, uint32_t* dst,
                           int width) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    const __m128i outside = _mm_set1_epi32(int(uncovered));
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m128i none = _mm_cmplt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x)), zero);
        __m128i low = smooth_pair(texels, from + x, weights + x);
        __m128i high = smooth_pair(texels, from + x + 2, weights + x + 2);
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

template <bool with_mask>
void compose_rows(const CurveMap& map, const uint64_t* texels, const MaskColumn* mask, const uint16_t* factors,
                  uint32_t uncovered, uint32_t* out, int out_stride) {
    const int width = map.area.game_width, height = map.area.height;
    for (int y = 0; y < height; ++y) {
        const size_t row = size_t(y) * size_t(width);
        const int32_t* from = map.picture.data() + row;
        const uint32_t* weights = map.weights.data() + row;
        const uint8_t* grey = map.vignette.data() + row;
        uint32_t* dst = out + size_t(y) * size_t(out_stride);
        int x = 0;
#if defined(__SSE2__)
        x = compose_four_at_a_time<with_mask>(from, weights, grey, texels, factors, uncovered, dst, width);
#else
        (void)factors;
#endif
        for (; x < width; ++x) {
            if (from[x] < 0) {
                dst[x] = uncovered;
                continue;
            }
            uint64_t c = smooth(texels, from[x], weights[x]);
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
    static std::vector<uint64_t> texels;
    make_sampled_texels(canvas, glow, texels);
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
    if (mask_level == 1 || mask_level == 2)
        compose_rows<true>(map, texels.data(), mask.data(), factors.data(), uncovered, out, out_stride);
    else
        compose_rows<false>(map, texels.data(), mask.data(), factors.data(), uncovered, out, out_stride);
}

int scanline_thickness(double scale) { return std::max(1, static_cast<int>(scale * 0.25)); }

int scanline_x(const Layout& layout, int i) {
    return layout.x + static_cast<int>(i * layout.scale) - scanline_thickness(layout.scale);
}

}  // namespace vorblix::crt
