#pragma once
// The result of a render a test expects to succeed; a refusal fails the test
// with its own text and gives empty audio.

#include "orvella/engine/export/render.hpp"

#include <gtest/gtest.h>

namespace orvella::engine::testing {

inline RenderResult finished(Render& render) {
    auto result = render.finish();
    EXPECT_TRUE(result) << (result ? "" : result.error().message);
    return result ? std::move(*result) : RenderResult{};
}

} // namespace orvella::engine::testing
