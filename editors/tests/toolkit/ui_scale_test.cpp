// How many of a window's own units a point of the interface spans: the
// frames' size, the pointer's place and the fonts' pixels all follow it.

#include <orvella/editors/toolkit/ui.hpp>

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace orvella::editors {
namespace {

// A window on a desktop scaled 2× was drawn at the zoom alone when the
// desktop's scale was left out; only a window test a layer up saw it.
TEST(WindowUnitsPerPoint, TheDesktopsScaleTimesTheZoom) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::optional<float> native;
        float zoom;
        float units;
    };
    const Case cases[] = {
        { 2.0f, 1.5f, 3.0f },         // a desktop at 200 %, zoomed 1.5
        { 1.25f, 2.0f, 2.5f },        // at 125 %, zoomed 2
        { 2.0f, 1.0f, 2.0f },         // not zoomed
        { std::nullopt, 1.5f, 1.5f }, // the window system does not say
        { 2.0f, 0.1f, 0.5f },         // the zoom raised to a quarter
        { 0.1f, 2.0f, 0.5f },         // the desktop's scale too
        { nan, 2.0f, 0.5f },          // not a number: a quarter
        { 2.0f, nan, 0.5f },          // likewise the zoom
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "desktop " << (c.native ? *c.native : -1.0f) << ", zoom " << c.zoom);
        EXPECT_FLOAT_EQ(window_units_per_point(c.native, c.zoom), c.units);
    }
}

} // namespace
} // namespace orvella::editors
