#include "video/crt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace vorblix {
namespace {

constexpr int w = 224, h = 288, stride = 352;

struct Lit {
    int count = 0;
    int left = w, right = -1, top = h, bottom = -1;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

// Where out is not black, and how many pixels.
Lit lit_area(const std::vector<uint32_t>& out, int width, int height) {
    Lit l;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (out[size_t(y) * width + x] & 0xFFFFFF) {
                ++l.count;
                l.left = std::min(l.left, x);
                l.right = std::max(l.right, x);
                l.top = std::min(l.top, y);
                l.bottom = std::max(l.bottom, y);
            }
    return l;
}

std::vector<uint32_t> glow_of(const std::vector<uint32_t>& source, int width, int height, int level,
                              int source_stride) {
    std::vector<uint32_t> out(size_t(width) * height, 0x12345678);
    crt::apply_glow(source.data(), source_stride, width, height, level, out.data());
    return out;
}

// The glow straight from its definition: every box sum taken in full.
std::vector<uint32_t> reference_glow(const std::vector<uint32_t>& source, int width, int height, int level,
                                     int source_stride) {
    const int r = level == 1 ? 2 : 4;
    const double strength = level == 1 ? 0.3 : 0.6;
    std::vector<uint32_t> out(size_t(width) * height, 0xFF000000);
    for (int c = 0; c < 3; ++c) {
        std::vector<double> a(size_t(width) * height), b(a.size());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int v = int(source[size_t(y) * source_stride + x] >> (16 - 8 * c)) & 0xFF;
                a[size_t(y) * width + x] = v <= 96 ? 0.0 : (v - 96) * 1.6037736;
            }
        for (int round = 0; round < 2; ++round) {
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    double sum = 0;
                    for (int k = std::max(0, x - r); k <= std::min(width - 1, x + r); ++k) sum += a[y * width + k];
                    b[y * width + x] = sum / (2 * r + 1);
                }
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    double sum = 0;
                    for (int k = std::max(0, y - r); k <= std::min(height - 1, y + r); ++k) sum += b[k * width + x];
                    a[y * width + x] = sum / (2 * r + 1);
                }
        }
        for (size_t i = 0; i < a.size(); ++i)
            out[i] |= uint32_t(std::min(255, int(a[i] * strength + 0.5))) << (16 - 8 * c);
    }
    return out;
}

// The largest difference of one channel between two glow pictures: the
// running sums in single precision may end on the other side of a rounding
// step than the full sums do.
int largest_difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) return 256;
    int d = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if ((a[i] >> 24) != (b[i] >> 24)) return 256;
        for (int shift : {0, 8, 16}) d = std::max(d, std::abs(int(a[i] >> shift & 0xFF) - int(b[i] >> shift & 0xFF)));
    }
    return d;
}

TEST(Glow, OneWhitePixelOnBlack) {
    // Two rounds of a 5-wide box spread the light over 9 x 9 pixels and a
    // 9-wide box over 17 x 17; after the strength and the rounding the faint
    // outer ring is 0, so what shows is 9 x 9 (49 pixels, a diamond-like
    // patch) at level 1 and only 13 x 13 (121 pixels) at level 2.
    std::vector<uint32_t> source(size_t(stride) * h, 0);
    source[size_t(100) * stride + 50] = 0xFFFFFF;
    const struct {
        int level;
        int size, count;
        uint32_t centre;
        std::vector<int> centre_row;  // blue values from the patch's left edge
    } cases[] = {
        {1, 9, 49, 0xFF030303, {1, 1, 2, 2, 3, 2, 2, 1, 1}},
        {2, 13, 121, 0xFF020202, {1, 1, 1, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        const std::vector<uint32_t> out = glow_of(source, w, h, c.level, stride);
        const Lit lit = lit_area(out, w, h);
        EXPECT_EQ(lit.width(), c.size);
        EXPECT_EQ(lit.height(), c.size);
        EXPECT_EQ(lit.left, 50 - c.size / 2);
        EXPECT_EQ(lit.top, 100 - c.size / 2);
        EXPECT_EQ(lit.count, c.count);
        EXPECT_EQ(out[100 * w + 50], c.centre);
        for (int i = 0; i < c.size; ++i) EXPECT_EQ(int(out[100 * w + lit.left + i] & 0xFF), c.centre_row[i]) << i;
        EXPECT_EQ(out[size_t(lit.top) * w + lit.left], 0xFF000000u) << "the patch's corner stays dark";
        EXPECT_EQ(out, reference_glow(source, w, h, c.level, stride));
    }
}

TEST(Glow, DarkPixelsAndOtherLevelsGiveBlack) {
    std::vector<uint32_t> grey(size_t(stride) * h, 0x606060);  // 96 in every channel
    for (int level : {1, 2}) EXPECT_EQ(lit_area(glow_of(grey, w, h, level, stride), w, h).count, 0);

    std::vector<uint32_t> white(size_t(stride) * h, 0xFFFFFF);
    for (int level : {0, 3, -1}) {
        const std::vector<uint32_t> out = glow_of(white, w, h, level, stride);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint32_t p) { return p == 0xFF000000u; })) << level;
    }
    // Fully white: the middle is 255 * strength, the corner only gets the
    // part of the boxes that lies inside.
    const std::vector<uint32_t> strong = glow_of(white, w, h, 2, stride);
    EXPECT_EQ(strong[144 * w + 112], 0xFF999999u);  // int(255 * 0.6 + 0.5) = 153
    EXPECT_EQ(strong, reference_glow(white, w, h, 2, stride));
}

TEST(Glow, AgreesWithTheDefinitionOnAnyPicture) {
    // Random pictures, also smaller than a box and a single pixel, with
    // the source stride wider than the picture.
    std::mt19937 rng(3);
    const struct {
        int width, height;
    } sizes[] = {{224, 288}, {1, 1}, {3, 2}, {7, 11}};
    for (const auto& s : sizes) {
        std::vector<uint32_t> source(size_t(s.width + 5) * s.height);
        for (uint32_t& p : source) p = rng() & 0xFFFFFF;
        for (int level : {1, 2})
            EXPECT_LE(largest_difference(glow_of(source, s.width, s.height, level, s.width + 5),
                                         reference_glow(source, s.width, s.height, level, s.width + 5)),
                      1)
                << s.width << " x " << s.height << " level " << level;
    }
    // A lone white pixel as the whole picture: level 1 keeps 255/625 * 0.3
    // of it, which rounds to nothing.
    EXPECT_EQ(glow_of({0xFFFFFF}, 1, 1, 1, 1), std::vector<uint32_t>{0xFF000000u});
}

TEST(Mask, StripesByColumn) {
    const struct {
        int level, column;
        uint32_t colour;
    } cases[] = {
        {1, 0, 0xFFFFD7D7}, {1, 1, 0xFFD7FFD7}, {1, 2, 0xFFD7D7FF}, {1, 3, 0xFFFFD7D7},
        {2, 0, 0xFFFF9696}, {2, 4, 0xFF96FF96}, {2, 905, 0xFF9696FF},
    };
    for (const auto& c : cases) EXPECT_EQ(crt::mask_colour(c.column, c.level), c.colour) << c.level << " " << c.column;

    std::vector<uint32_t> pixels(5 * 3);
    crt::mask_pixels(5, 3, 2, pixels.data());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(pixels[y * 5 + x], crt::mask_colour(x, 2));
}

TEST(Vignette, DarkensTowardsTheCorners) {
    // Pixel (0, 0) of a 4 x 4 picture: dx = dy = -0.75, r2 = 1.125.
    const struct {
        int level;
        uint32_t corner, centre;
    } cases[] = {
        {1, 0xFFDBDBDB, 0xFFFBFBFB},  // 1 - 1.125/8 gives 219; the centre (r2 = 0.125) 251
        {2, 0xFFB7B7B7, 0xFFF7F7F7},  // 1 - 1.125/4 gives 183; the centre 247
        {0, 0xFFFFFFFF, 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> px(16);
        crt::vignette_pixels(4, 4, c.level, px.data());
        EXPECT_EQ(px[0], c.corner) << c.level;
        EXPECT_EQ(px[15], c.corner) << c.level;
        EXPECT_EQ(px[5], c.centre) << c.level;
    }
    // A large one reaches 0.75 and 0.5 at its very corners.
    for (int level : {1, 2}) {
        std::vector<uint32_t> px(size_t(672) * 864);
        crt::vignette_pixels(672, 864, level, px.data());
        EXPECT_NEAR(int(px[0] & 0xFF), level == 1 ? 191 : 128, 1);
        EXPECT_EQ(px[432 * 672 + 336], 0xFFFFFFFFu);
    }
}

TEST(CurveMesh, VerticesIndicesAndRebuilds) {
    static_assert(crt::curve_vertex_count == 1073 && crt::curve_index_count == 6048);
    auto mesh = std::make_unique<crt::CurveMesh>();
    const int gw = 672, gh = 864, x0 = 100, y0 = 20;
    EXPECT_TRUE(crt::update_curve_mesh(*mesh, 2, gw, gh, x0, y0));
    EXPECT_FALSE(crt::update_curve_mesh(*mesh, 2, gw, gh, x0, y0)) << "built only when something changed";

    // Every index is a vertex; every quad's two triangles share its diagonal.
    EXPECT_TRUE(std::all_of(mesh->indices.begin(), mesh->indices.end(),
                            [](int32_t i) { return i >= 0 && i < crt::curve_vertex_count; }));
    EXPECT_EQ(std::vector<int32_t>(mesh->indices.begin(), mesh->indices.begin() + 6),
              (std::vector<int32_t>{0, 1, 29, 1, 30, 29}));
    EXPECT_EQ(std::vector<int32_t>(mesh->indices.end() - 6, mesh->indices.end()),
              (std::vector<int32_t>{1042, 1043, 1071, 1043, 1072, 1071}));

    const crt::CurveVertex& centre = mesh->vertices[18 * 29 + 14];
    EXPECT_FLOAT_EQ(centre.x, x0 + gw / 2.0f);  // the centre stays in place
    EXPECT_FLOAT_EQ(centre.y, y0 + gh / 2.0f);
    EXPECT_NEAR(centre.u, 0.3181818f, 1e-6);
    EXPECT_FLOAT_EQ(centre.v, 0.5f);
    // The corners are drawn inwards most: b = v = -1 gives C = 1 / 1.18.
    const crt::CurveVertex& corner = mesh->vertices[0];
    EXPECT_NEAR(corner.x, x0 + (1 - 1 / 1.18) * 0.5 * gw, 1e-3);
    EXPECT_NEAR(corner.y, y0 + (1 - 1 / 1.18) * 0.5 * gh, 1e-3);
    EXPECT_EQ(corner.u, 0.0f);
    const crt::CurveVertex& last = mesh->vertices[1072];
    EXPECT_NEAR(last.x, x0 + (1 + 1 / 1.18) * 0.5 * gw, 1e-3);
    EXPECT_NEAR(last.u, 0.6363636f, 1e-6);
    EXPECT_FLOAT_EQ(last.v, 1.0f);
    // The middle of an edge bends less than the corner: C = (k + 1) / s.
    EXPECT_NEAR(mesh->vertices[18 * 29].x, x0 + (1 - 1.09 / 1.18) * 0.5 * gw, 1e-3);

    // A change of level or place rebuilds; level 0 is a flat grid.
    EXPECT_TRUE(crt::update_curve_mesh(*mesh, 0, gw, gh, x0, y0));
    EXPECT_FLOAT_EQ(mesh->vertices[0].x, float(x0));
    EXPECT_FLOAT_EQ(mesh->vertices[1072].y, float(y0 + gh));
    EXPECT_TRUE(crt::update_curve_mesh(*mesh, 0, gw, gh, x0, y0 + 1));
}

// The CPU's bent picture against the definition, pixel by pixel: the canvas
// texel, the glow added with saturation, then the mask and the vignette
// multiplied in as modulating textures do (c * m / 255, rounded down).
TEST(CurvedPicture, ComposesAsTheTexturesWould) {
    std::mt19937 random(7);
    std::vector<uint32_t> canvas(352 * 2), glow(224 * 2);
    for (uint32_t& p : canvas) p = random() & 0xFFFFFF;
    for (uint32_t& p : glow) p = random() & 0xFFFFFF;
    canvas[0] = 0xFFFFFF;  // white with any glow saturates
    glow[0] = 0xFFFFFF;
    canvas[1] = 0;
    glow[1] = 0;
    crt::CurveMap map;
    map.area.game_width = 96;
    map.area.height = 3;
    for (int i = 0; i < 96 * 3; ++i) {
        map.picture.push_back(i % 17 == 5 ? -1 : i < 2 ? i : int32_t(random() % canvas.size()));
        map.glow.push_back(i % 13 == 4 ? -1 : i < 2 ? i : int32_t(random() % glow.size()));
        map.vignette.push_back(i < 2 ? 255 : i == 2 ? 0 : uint8_t(random()));
    }
    auto modulate = [](uint32_t c, uint32_t m) { return c * m / 255; };
    for (int mask_level : {0, 1, 2}) {
        for (bool with_glow : {false, true}) {
            std::vector<uint32_t> out(100 * 3, 0x12345678);
            crt::compose_curved_picture(map, canvas.data(), with_glow ? glow.data() : nullptr, mask_level, 0xAB,
                                        out.data(), 100);
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < 96; ++x) {
                    const size_t i = size_t(y) * 96 + x;
                    uint32_t want = 0xAB;
                    if (map.picture[i] >= 0) {
                        const uint32_t p = canvas[map.picture[i]];
                        const uint32_t q = with_glow && map.glow[i] >= 0 ? glow[map.glow[i]] : 0;
                        const uint32_t m = crt::mask_colour(x, mask_level);
                        want = 0xFF000000u;
                        for (int shift : {16, 8, 0}) {
                            const uint32_t c = std::min(255u, ((p >> shift) & 0xFF) + ((q >> shift) & 0xFF));
                            want |= modulate(modulate(c, (m >> shift) & 0xFF), map.vignette[i]) << shift;
                        }
                    }
                    ASSERT_EQ(out[size_t(y) * 100 + x], want)
                        << "mask " << mask_level << " glow " << with_glow << " at " << x << "," << y;
                }
                EXPECT_EQ(out[size_t(y) * 100 + 96], 0x12345678u) << "past the row's end";
            }
        }
    }
}

TEST(Scanlines, ThicknessAndPlace) {
    const struct {
        double scale;
        int thickness;
    } cases[] = {{1.0, 1}, {2.0, 1}, {3.0, 1}, {3.99, 1}, {4.0, 1}, {7.9, 1}, {8.0, 2}, {12.5, 3}};
    for (const auto& c : cases) EXPECT_EQ(crt::scanline_thickness(c.scale), c.thickness) << c.scale;
    Layout l{10, 0, 1400, 1800, 6.25, false};
    EXPECT_EQ(crt::scanline_x(l, 1), 10 + 6 - 1);
    EXPECT_EQ(crt::scanline_x(l, 224), 10 + 1400 - 1);
}

}  // namespace
}  // namespace vorblix
