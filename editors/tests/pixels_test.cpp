/*
 * Draws small harness windows through a pixel renderer and reads single pixels back, so that
 * colour blending and glyph drawing are judged by the final image. Both tests share one renderer,
 * which the fixture makes before the first and deletes after the last. A test checks that the
 * renderer is ready, sets the visuals on its own harness, passes a painting callback and a
 * background colour to render, and then samples the result.
 */
#include <orvella/editors/painting.hpp>
#include <orvella/editors/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <cstdlib>

namespace orvella::editors {
namespace {

using testing::Harness;
using testing::PixelRenderer;

class Pixels : public ::testing::Test {
protected:
    static void SetUpTestSuite() { renderer_ = new PixelRenderer(); }
    static void TearDownTestSuite() {
        delete renderer_;
        renderer_ = nullptr;
    }
    static PixelRenderer* renderer_;
};

PixelRenderer* Pixels::renderer_ = nullptr;

TEST_F(Pixels, WindowSurfaceAndPremultipliedColoursReachTheScreen) {
    ASSERT_TRUE(renderer_->ready()) << renderer_->error();
    Harness h({64, 48});
    h.ui().set_visuals(apply_visuals(dark_palette()));
    // The harness window is drawn with the toolkit's window fill.
    renderer_->render(h, [](Ui& ui) {
        Painter p = ui.painter();
        p.rect_filled({{32, 0}, {64, 24}}, 0, black);
        p.rect_filled({{32, 0}, {64, 24}}, 0, Rgba::white_alpha(26));
        p.rect_filled({{0, 24}, {32, 48}}, 0, Rgba{100, 50, 0, 128});
    }, Rgba::rgb(255, 0, 255));
    // No rectangle covers this corner, so it must show the window fill; were the fill missing, the
    // magenta background would show instead.
    EXPECT_EQ(renderer_->pixel(8, 8), Rgba::rgb(30, 33, 38));
    const Rgba faint = renderer_->pixel(48, 12);
    EXPECT_NEAR(faint.r, 26, 1);
    EXPECT_NEAR(faint.g, 26, 1);
    EXPECT_NEAR(faint.b, 26, 1);
    // Half-covering premultiplied orange over the surface.
    const Rgba half = renderer_->pixel(16, 36);
    // Alpha 128 lets 127/255 of the surface through, and the premultiplied colour is added
    // unscaled: red is 100 + 30 * 127 / 255 = 114, green 66 and blue 18. The integer division cuts
    // fractions off, which the tolerance of 1 absorbs.
    EXPECT_NEAR(half.r, 100 + 30 * 127 / 255, 1);
    EXPECT_NEAR(half.g, 50 + 33 * 127 / 255, 1);
    EXPECT_NEAR(half.b, 0 + 38 * 127 / 255, 1);
}

TEST_F(Pixels, IconGlyphAndTextDrawInTheirFonts) {
    ASSERT_TRUE(renderer_->ready()) << renderer_->error();
    Harness h({96, 32});
    h.ui().set_visuals(apply_visuals(light_palette()));
    renderer_->render(h, [](Ui& ui) {
        Painter p = ui.painter();
        p.text({4, 4}, left_top, "\xee\xa4\x80", {proportional_family, 24}, black);  // U+E900
        p.text({40, 4}, left_top, "\xee\xa4\x80", semibold_font(24), black);
    }, white);
    int dark_left = 0;
    int dark_right = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 36; ++x) {
            dark_left += renderer_->pixel(x, y).r < 128;
            // The second glyph starts at x 40 and the first at x 4, so a shift of 36 compares
            // matching columns.
            dark_right += renderer_->pixel(x + 36, y).r < 128;
        }
    }
    // The same glyph in both families (up to where its edges fall on the
    // pixel grid), and more than a missing-glyph box.
    EXPECT_GT(dark_left, 60);
    // The tolerance is a twentieth in whole numbers: 100 dark pixels on the left allow a
    // difference of 5.
    EXPECT_NEAR(dark_left, dark_right, dark_left / 20);
}

} // namespace
} // namespace orvella::editors
