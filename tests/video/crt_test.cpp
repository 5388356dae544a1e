#include "video/crt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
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

// A channel of a pixel.
int channel_of(uint32_t p, int shift) { return int((p >> shift) & 0xFF); }

// The CPU's bent picture against the definition, pixel by pixel: the four
// texels around the sample point blended by their weights (the glow's
// texels added; its last column repeated past the game's columns), the sum
// saturated, then the mask and the vignette multiplied in as modulating
// textures do (c * m / 255, rounded down). The blend is rounded to the
// nearest level, so each channel may be one off.
TEST(CurvedPicture, ComposesAsTheTexturesWould) {
    std::mt19937 random(7);
    std::vector<uint32_t> canvas(352 * 288), glow(224 * 288);
    for (uint32_t& p : canvas) p = random() & 0xFFFFFF;
    for (uint32_t& p : glow) p = random() & 0xFFFFFF;
    const int width = 96, height = 3;
    crt::CurveMap map;
    map.area.game_width = width;
    map.area.height = height;
    for (int i = 0; i < width * height; ++i) {
        // The top-left texel: anywhere, the game's last column among them
        // (whose right neighbour is the side panel's first column).
        const int x0 = i % 7 == 3 ? 223 : int(random() % 224), y0 = int(random() % 287);
        uint32_t weights = 0;
        int left = 255;
        for (int k = 0; k < 3; ++k) {
            const int w = i % 5 == 0 ? (k == i % 4 ? 255 : 0) : int(random() % uint32_t(left + 1));
            weights |= uint32_t(std::min(w, left)) << (8 * k);
            left -= std::min(w, left);
        }
        weights |= uint32_t(left) << 24;
        map.picture.push_back(i % 17 == 5 ? -1 : y0 * crt::curve_texels_wide + x0);
        map.weights.push_back(weights);
        map.vignette.push_back(i == 2 ? 0 : i < 6 ? 255 : uint8_t(random()));
    }
    canvas[0] = 0xFFFFFF;  // white with any glow saturates
    glow[0] = 0xFFFFFF;
    map.picture[0] = 0;
    map.weights[0] = 255;
    auto modulate = [](int c, int m) { return c * m / 255; };
    for (int mask_level : {0, 1, 2}) {
        for (bool with_glow : {false, true}) {
            std::vector<uint32_t> out(100 * height, 0x12345678);
            crt::compose_curved_picture(map, canvas.data(), with_glow ? glow.data() : nullptr, mask_level, 0xAB,
                                        out.data(), 100);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const size_t i = size_t(y) * width + x;
                    const uint32_t got = out[size_t(y) * 100 + x];
                    if (map.picture[i] < 0) {
                        ASSERT_EQ(got, 0xABu) << x << "," << y;
                        continue;
                    }
                    ASSERT_EQ(got >> 24, 0xFFu);
                    const int x0 = map.picture[i] % crt::curve_texels_wide;
                    const int y0 = map.picture[i] / crt::curve_texels_wide;
                    const uint32_t m = crt::mask_colour(x, mask_level);
                    for (int shift : {16, 8, 0}) {
                        double sum = 0;
                        for (int k = 0; k < 4; ++k) {
                            const int tx = x0 + k % 2, ty = y0 + k / 2;
                            const int light = with_glow ? channel_of(glow[size_t(ty) * 224 + std::min(tx, 223)], shift)
                                                        : 0;
                            sum += ((map.weights[i] >> (8 * k)) & 0xFF) *
                                   double(channel_of(canvas[size_t(ty) * 352 + tx], shift) + light);
                        }
                        const int near = std::min(255, int(std::lround(sum / 255)));
                        for (int c : {near - 1, near, near + 1}) {
                            const int want =
                                modulate(modulate(std::clamp(c, 0, 255), channel_of(m, shift)), map.vignette[i]);
                            if (want == channel_of(got, shift)) break;
                            ASSERT_NE(c, near + 1) << "mask " << mask_level << " glow " << with_glow << " at " << x
                                                   << "," << y << ": " << channel_of(got, shift) << ", blend " << sum / 255;
                        }
                    }
                }
                EXPECT_EQ(out[size_t(y) * 100 + width], 0x12345678u) << "past the row's end";
            }
            // A texel taken whole is exact, white with glow saturated.
            EXPECT_EQ(out[0] & 0xFFFFFF, 0xFFFFFFu & crt::mask_colour(0, mask_level)) << mask_level;
        }
    }
}

// The scales and curve levels that the bent picture is checked at: the game
// area at scale s over a window's {x, y}.
struct BentArea {
    double scale;
    int level;
    Layout layout() const {
        return Layout{7, 3, int(224 * scale), int(288 * scale), scale, scale == int(scale)};
    }
    std::string name() const {
        char text[40];
        std::snprintf(text, sizeof text, "scale %g level %d", scale, level);
        return text;
    }
    // The map of this area, computed from a fresh mesh.
    crt::CurveMap map() const {
        auto mesh = std::make_unique<crt::CurveMesh>();
        crt::CurveMap map;
        EXPECT_TRUE(crt::update_curve_map(map, *mesh, level, layout().width, layout())) << name();
        return map;
    }
};
const BentArea bent_areas[] = {{1.5, 1}, {1.5, 2}, {2, 1}, {2, 2}, {3, 1}, {3, 2}, {4, 1}, {4, 2}};

// The mesh's grid point (j, r) in double precision, straight from the
// definition of the curve: its window position and its texel coordinate
// in the canvas.
struct GridPoint {
    double x, y, tx, ty;
};
GridPoint grid_point(const BentArea& a, int j, int r) {
    const Layout l = a.layout();
    const double k = a.level == 1 ? 0.04 : 0.09, s = a.level == 1 ? 1.08 : 1.18;
    const double b = j * 2.0 / 28 - 1, v = r * 2.0 / 36 - 1;
    const double c = ((2 - b * b - v * v) * k + 1) / s;
    return {(b * c + 1) * 0.5 * l.width + l.x, (v * c + 1) * 0.5 * l.height + l.y, j * 0.6363636 / 28 * 352,
            r / 36.0 * 288};
}

// Each pixel of the bent area takes the texture coordinate that the mesh
// gives at the pixel's centre: for every triangle of the grid, each pixel
// whose centre lies inside it (not on its edges, where rounding may give it
// to the neighbour) holds within a hundredth of a texel the coordinate
// that the triangle's corners interpolate there; and the pixels the mesh
// does not reach are uncovered.
TEST(CurveMap, EachPixelTakesTheMeshsTextureCoordinate) {
    for (const BentArea& a : bent_areas) {
        const Layout l = a.layout();
        const crt::CurveMap map = a.map();
        const std::string name = a.name();
        ASSERT_EQ(map.picture.size(), size_t(l.width) * size_t(l.height)) << name;
        size_t inside = 0;
        double worst = 0;
        for (int r = 0; r < 36; ++r) {
            for (int j = 0; j < 28; ++j) {
                const GridPoint corner[4] = {grid_point(a, j, r), grid_point(a, j + 1, r), grid_point(a, j, r + 1),
                                             grid_point(a, j + 1, r + 1)};
                for (const auto& t : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{1, 3, 2}}) {
                    const GridPoint &p = corner[t[0]], &q = corner[t[1]], &o = corner[t[2]];
                    const double area = (q.x - p.x) * (o.y - p.y) - (q.y - p.y) * (o.x - p.x);
                    const int x_from = int(std::floor(std::min({p.x, q.x, o.x}))) - l.x;
                    const int x_to = int(std::ceil(std::max({p.x, q.x, o.x}))) - l.x;
                    const int y_from = int(std::floor(std::min({p.y, q.y, o.y}))) - l.y;
                    const int y_to = int(std::ceil(std::max({p.y, q.y, o.y}))) - l.y;
                    for (int y = std::max(0, y_from); y <= std::min(l.height - 1, y_to); ++y) {
                        for (int x = std::max(0, x_from); x <= std::min(l.width - 1, x_to); ++x) {
                            const double cx = l.x + x + 0.5, cy = l.y + y + 0.5;
                            const double wp = ((q.x - cx) * (o.y - cy) - (q.y - cy) * (o.x - cx)) / area;
                            const double wq = ((o.x - cx) * (p.y - cy) - (o.y - cy) * (p.x - cx)) / area;
                            const double wo = 1 - wp - wq;
                            if (wp < 1e-3 || wq < 1e-3 || wo < 1e-3) continue;
                            ++inside;
                            double tx = 0, ty = 0;
                            const size_t i = size_t(y) * size_t(l.width) + size_t(x);
                            ASSERT_TRUE(crt::curve_map_texel(map, i, tx, ty)) << name << " at " << x << "," << y;
                            // Within half a texel of the edge the edge texel is all there is.
                            const double want_x = std::clamp(wp * p.tx + wq * q.tx + wo * o.tx, 0.5, 351.5);
                            const double want_y = std::clamp(wp * p.ty + wq * q.ty + wo * o.ty, 0.5, 287.5);
                            worst = std::max({worst, std::abs(tx - want_x), std::abs(ty - want_y)});
                            ASSERT_NEAR(tx, want_x, 0.01) << name << " at " << x << "," << y;
                            ASSERT_NEAR(ty, want_y, 0.01) << name << " at " << x << "," << y;
                        }
                    }
                }
            }
        }
        // The pixels on the triangles' edges are covered too, and no other:
        // a few per edge pixel of the mesh's outline at most.
        const size_t covered = size_t(std::count_if(map.picture.begin(), map.picture.end(), [](int32_t i) {
            return i >= 0;
        }));
        EXPECT_GE(covered, inside) << name;
        EXPECT_LT(covered, inside + size_t(36 * 28 * 3 * (l.width / 28 + l.height / 36))) << name;
        EXPECT_LT(map.picture[0], 0) << name << ": the corner is outside the bent picture";
        EXPECT_GE(map.picture[size_t(l.height / 2) * size_t(l.width) + size_t(l.width / 2)], 0) << name;
        std::printf("%s: %zu pixels inside the triangles, worst %.5f texel\n", name.c_str(), inside, worst);
    }
}

// No column of the canvas is lost in the bent picture: at every scale and
// curve level, each one-pixel white column on black shows in the middle
// row of the output with at least a third of its brightness where the
// mesh puts it. (Columns four apart share no pixel, so four pictures show
// them all.)
TEST(CurvedPicture, EveryColumnShowsInTheBentPicture) {
    std::vector<uint32_t> canvas(352 * 288);
    for (const BentArea& a : bent_areas) {
        const Layout l = a.layout();
        const crt::CurveMap map = a.map();
        const std::string name = a.name();
        const int row = l.height / 2;
        std::vector<uint32_t> out(size_t(l.width) * size_t(l.height));
        int shown = 0;
        for (int phase = 0; phase < 4; ++phase) {
            for (int y = 0; y < 288; ++y)
                for (int x = 0; x < 352; ++x) canvas[size_t(y) * 352 + x] = x < 224 && x % 4 == phase ? 0xFFFFFF : 0;
            crt::compose_curved_picture(map, canvas.data(), nullptr, 0, 0, out.data(), l.width);
            for (int column = phase; column < 224; column += 4) {
                // The pixel of the row whose sample point is nearest the column's centre.
                int nearest = -1;
                double distance = 1e9;
                for (int x = 0; x < l.width; ++x) {
                    double tx = 0, ty = 0;
                    if (!crt::curve_map_texel(map, size_t(row) * size_t(l.width) + size_t(x), tx, ty)) continue;
                    if (std::abs(tx - (column + 0.5)) < distance) {
                        distance = std::abs(tx - (column + 0.5));
                        nearest = x;
                    }
                }
                ASSERT_GE(nearest, 0) << name;
                const int brightness = channel_of(out[size_t(row) * size_t(l.width) + size_t(nearest)], 8);
                EXPECT_GE(brightness, 255 / 3) << name << ": column " << column << " at " << nearest;
                shown += brightness >= 255 / 3;
            }
        }
        EXPECT_EQ(shown, 224) << name;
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
