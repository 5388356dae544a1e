/*
 * Tests video::compute_layout, which fits a picture_w x 288 picture into a window and centres it.
 * It floors the scale to a whole number unless fill is set or the scale is below 1.
 */
#include "video/layout.h"

#include <gtest/gtest.h>

namespace vorblix {
namespace {

struct LayoutCase {
    const char* what;
    int window_w, window_h, picture_w;
    bool fill;
    Layout expected;
};

TEST(LayoutTest, ScalesAndCentresThePicture) {
    // Traced: 1000 x 900 for 224 wide gives min(1000/224, 900/288) = 3.125, floored to 3. That is
    // 672 x 864 at ((1000-672)/2, (900-864)/2) = (164, 18).
    const LayoutCase cases[] = {
        {"whole-number scale floored", 1000, 900, 224, false, {164, 18, 672, 864, 3.0, true}},
        {"fill keeps the fraction", 1000, 900, 224, true, {150, 0, 700, 900, 3.125, false}},
        {"fill that happens to be whole", 672, 864, 224, true, {0, 0, 672, 864, 3.0, true}},
        {"side panel width", 1056, 864, 352, false, {0, 0, 1056, 864, 3.0, true}},
        {"odd margins round towards zero", 1001, 901, 224, false, {164, 18, 672, 864, 3.0, true}},
        {"scale exactly 1", 447, 288, 224, false, {111, 0, 224, 288, 1.0, true}},
        {"window below the picture is never floored", 200, 200, 224, false,
         {22, 0, 156, 200, 200.0 / 288, false}},
        {"zero window counts as 1 x 1", 0, 0, 224, false, {0, 0, 1, 1, 1.0 / 288, false}},
        {"negative width counts as 1", -10, 500, 224, false, {0, 249, 1, 1, 1.0 / 224, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Layout got;
        video::compute_layout(got, c.window_w, c.window_h, c.picture_w, 288, c.fill);
        EXPECT_EQ(got.x, c.expected.x);
        EXPECT_EQ(got.y, c.expected.y);
        EXPECT_EQ(got.width, c.expected.width);
        EXPECT_EQ(got.height, c.expected.height);
        EXPECT_DOUBLE_EQ(got.scale, c.expected.scale);
        EXPECT_EQ(got.whole, c.expected.whole);
    }
}

}  // namespace
}  // namespace vorblix
