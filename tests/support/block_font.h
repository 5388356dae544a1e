#pragma once
// A tile font whose every character is a solid 8 x 8 block, so that a test
// sees in each character cell where text went and in which colour.
#include <memory>

#include "video/graphics.h"

namespace vorblix::test {

inline const GraphicsTable& block_font() {
    static const auto font = [] {
        auto f = std::make_unique<GraphicsTable>();
        for (auto& tile : f->tiles)
            for (auto& p : tile) p = 1;
        return f;
    }();
    return *font;
}

}  // namespace vorblix::test
