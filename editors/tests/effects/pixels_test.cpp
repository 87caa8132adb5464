/*
 * Renders frames and reads single pixels back, to check colours, blending and glyphs as they reach
 * the screen. A test hands a harness and a drawing function to the shared renderer, then asks for
 * pixels by position, so a read belongs after the render it is about. Blended colours are expected
 * to be the premultiplied source plus the background times (255 - alpha) / 255. Where the place to
 * look isn't known beforehand, a recording or ImGui's draw data supplies it.
 */
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/controls/meters.hpp>
#include <orvella/editors/effects/dynamics/level_history.hpp>
#include <orvella/editors/effects/effect_editor.hpp>
#include <orvella/editors/paint/coverings.hpp>
#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include "effects/fallback_rows.hpp"
#include "support/processor_fake.hpp"
#include "support/themed_harness.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

namespace orvella::editors {
namespace {

using testing::Harness;
using testing::PixelRenderer;

// The suite makes one renderer and shares it among its tests. Each test asserts that it is ready
// first, so a renderer that couldn't start fails with its error text instead of with wrong pixels.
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
        // Black goes under the white so that the blend shows the alpha itself: 26 + 0 * 229 / 255
        // = 26.
        p.rect_filled({{32, 0}, {64, 24}}, 0, black);
        p.rect_filled({{32, 0}, {64, 24}}, 0, Rgba::white_alpha(26));
        p.rect_filled({{0, 24}, {32, 48}}, 0, Rgba{100, 50, 0, 128});
    }, Rgba::rgb(255, 0, 255));
    // The magenta passed to `render` must be covered by the window's fill and not show here.
    EXPECT_EQ(renderer_->pixel(8, 8), Rgba::rgb(30, 33, 38));
    const Rgba faint = renderer_->pixel(48, 12);
    EXPECT_NEAR(faint.r, 26, 1);
    EXPECT_NEAR(faint.g, 26, 1);
    EXPECT_NEAR(faint.b, 26, 1);
    // Half-covering premultiplied orange over the surface.
    const Rgba half = renderer_->pixel(16, 36);
    // Alpha 128 leaves 127 / 255 of the surface, so red is 100 + 14 = 114. The integer division
    // rounds down, within the tolerance of 1.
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
            dark_right += renderer_->pixel(x + 36, y).r < 128;
        }
    }
    // The same glyph in both families (up to where its edges fall on the
    // pixel grid), and more than a missing-glyph box.
    EXPECT_GT(dark_left, 60);
    EXPECT_NEAR(dark_left, dark_right, dark_left / 20);
}

TEST_F(Pixels, StateButtonTintsTheSurfaceWithItsColour) {
    ASSERT_TRUE(renderer_->ready()) << renderer_->error();
    Harness h({64, 48});
    h.ui().set_visuals(apply_visuals(dark_palette()));
    renderer_->render(h, [](Ui& ui) { state_button(ui, 3, true, Rgba::rgb(232, 72, 72), "", 1.0f); });
    // (51,16,16,56) over the surface (30,33,38), away from the outline and
    // the symbol.
    const Rgba fill = renderer_->pixel(3, 13);
    // Alpha 56 leaves 199 / 255 of the surface: red is 51 + 23 = 74, green 16 + 25 = 41, blue 16 +
    // 29 = 45.
    EXPECT_NEAR(fill.r, 51 + 30 * 199 / 255, 2);
    EXPECT_NEAR(fill.g, 16 + 33 * 199 / 255, 2);
    EXPECT_NEAR(fill.b, 16 + 38 * 199 / 255, 2);
    // Outside the button the surface is untouched.
    EXPECT_EQ(renderer_->pixel(40, 13), Rgba::rgb(30, 33, 38));
}

TEST_F(Pixels, PeakMeterFillsThreeQuartersOfItsColumnAtUnity) {
    ASSERT_TRUE(renderer_->ready()) << renderer_->error();
    Harness h({32, 232});
    h.ui().set_visuals(apply_visuals(dark_palette()));
    StereoMeter meter;
    meter.level_db = {0, 0};
    renderer_->render(h, [&](Ui& ui) { peak_meter(ui, meter, 216); });
    // The column runs from y 8 to 208; 0 dB fills 156 of its 200 points,
    // up to y 52, in the red of the top stops. Rows between scale lines.
    const Rgba inside = renderer_->pixel(5, 53);
    EXPECT_GT(inside.r, 200);
    EXPECT_LT(inside.g, 110);
    const Rgba above = renderer_->pixel(5, 50);
    EXPECT_LT(above.r, 40);
    const Rgba low = renderer_->pixel(5, 206);
    EXPECT_GT(low.g, 120);
    EXPECT_LT(low.r, 60);
}

TEST_F(Pixels, CoveringShowsItsExactGreysFixedToTheScreen) {
    ASSERT_TRUE(renderer_->ready()) << renderer_->error();
    const std::vector<std::uint8_t> picture = covering_picture(Covering::Tolex);
    // The picture is 256 by 256 with 4 bytes per pixel, and the first byte serves as the grey.
    // Pixel (100, 37) starts at (37 * 256 + 100) * 4 = 38288.
    auto grey = [&](int x, int y) { return picture[(static_cast<std::size_t>(y % 256) * 256 + static_cast<std::size_t>(x % 256)) * 4]; };
    // Inside the harness window's 1-point border.
    const int points[][2] = {{1, 1}, {3, 1}, {5, 1}, {100, 37}, {254, 254}, {17, 200}, {128, 3}};
    // Both rectangles cover the window, but the second starts at (-40, -13). Expecting the same
    // greys from both shows that the picture is anchored to the screen, not to the rectangle's
    // corner.
    for (const Rect& rect : {Rect{{0, 0}, {256, 256}}, Rect{{-40, -13}, {300, 280}}}) {
        SCOPED_TRACE(rect.min.x);
        Harness h({256, 256});
        renderer_->render(h, [&](Ui& ui) {
            Painter p = ui.painter();
            paint_covered_rect(p, rect, Covering::Tolex, white, 1.0f);
        });
        for (const auto& pt : points) {
            const Rgba seen = renderer_->pixel(pt[0], pt[1]);
            EXPECT_EQ(seen, Rgba::rgb(grey(pt[0], pt[1]), grey(pt[0], pt[1]), grey(pt[0], pt[1]))) << pt[0] << "," << pt[1];
        }
    }
}

TEST_F(Pixels, TheFallbackEditorOfTheTriggerShowsItsRedMeterFill) {
    ASSERT_TRUE(renderer_->ready()) << renderer_->error();
    const dsp::ProcessorDescriptor* d = dsp::find_descriptor("trigger");
    ASSERT_NE(d, nullptr);
    Harness h = testing::themed_harness(true, {1200, 700});
    testing::ProcessorFake params(*d);
    const std::vector<float> meters(d->meters.size(), -6.0f);
    const auto body = [&](Ui& ui) { fallback_editor(ui, params, meters); };
    // The recording tells where the red fills are; the same body is then rendered for its pixels.
    // `red` points into `rec`, so `rec` has to outlive the loop below.
    const PaintRecording rec = h.record(body);
    std::vector<const Shape*> red;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Rect && s.fill == fallback_meter_red) {
            red.push_back(&s);
        }
    }
    // Without this the loop over the fills could pass without checking anything.
    ASSERT_FALSE(red.empty());
    renderer_->render(h, body);
    for (const Shape* s : red) {
        const Vec2 c = s->rect.center();
        const Rgba p = renderer_->pixel(static_cast<int>(c.x), static_cast<int>(c.y));
        EXPECT_NEAR(p.r, 232, 1);
        EXPECT_NEAR(p.g, 72, 1);
        EXPECT_NEAR(p.b, 72, 1);
    }
}

TEST_F(Pixels, LevelHistoryShowsTheRedGainBandAndTheDashedThresholdInEitherTheme) {
    ASSERT_TRUE(renderer_->ready()) << renderer_->error();
    struct Case {
        bool dark;
        Rgba threshold;
    };
    for (const Case& c : {Case{true, Rgba::rgb(232, 200, 64)}, Case{false, Rgba::rgb(170, 112, 0)}}) {
        SCOPED_TRACE(c.dark);
        Harness h = testing::themed_harness(c.dark, {600, 300});
        testing::ProcessorFake params(*dsp::find_descriptor("compressor"));
        const DynamicsHistory history(240, {-6.0f, -50.0f, -50.0f});
        const Palette pal = c.dark ? dark_palette() : light_palette();
        const Rgba well = c.dark ? pal.well : mix(pal.well, white, 0.82f);
        // The threshold on the centres of pixel row 114, hovered so that
        // its line is 2 px wide and covers the row.
        const float threshold = -60.0f + 60.0f * (230.0f - 114.5f) / 230.0f;
        // The graph's 230 px cover 60 dB downwards from 0, so the threshold comes to -60 + 60 *
        // 115.5 / 230, about -29.9 dB.
        const auto body = [&](Ui& ui) {
            level_history_graph(ui, params, history, {threshold, false, threshold}, {480, 230}, -6, 24);
        };
        // The pointer is in place for one frame before the rendered one, so that the graph is
        // drawn as hovered. It rests far from the pixels read below.
        h.move_to({470, 220});
        h.frame(body);
        renderer_->render(h, body);
        // Between the -6 and -12 dB grid lines, inside the 6 dB band.
        const Rgba band = renderer_->pixel(240, 35);
        // The band's alpha is 56, so 199 / 255, about 0.78, of the well shows through.
        const float keep = 1.0f - 56.0f / 255.0f;
        EXPECT_NEAR(band.r, 51 + well.r * keep, 2);
        EXPECT_NEAR(band.g, 16 + well.g * keep, 2);
        EXPECT_NEAR(band.b, 16 + well.b * keep, 2);
        // On a dash the threshold colour, in a gap the well.
        const Rgba dash = renderer_->pixel(302, 114);
        EXPECT_NEAR(dash.r, c.threshold.r, 3);
        EXPECT_NEAR(dash.g, c.threshold.g, 3);
        EXPECT_NEAR(dash.b, c.threshold.b, 3);
        const Rgba gap = renderer_->pixel(308, 114);
        EXPECT_NEAR(gap.r, well.r, 3);
        EXPECT_NEAR(gap.b, well.b, 3);
    }
}

// Where `c` is drawn in `data`: the box of the first quad textured with its
// glyph in any baked font (none when no quad shows it, as when "?" stands in).
std::optional<Rect> glyph_box(Ui& ui, const ImDrawData* data, ImWchar c) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    // The fonts belong to the current context, so the harness's is made current here. No path
    // returns before the previous one is put back.
    ImGui::SetCurrentContext(ui.context());
    std::optional<Rect> box;
    for (const ImFont* font : ImGui::GetIO().Fonts->Fonts) {
        const ImFontGlyph* g = font->FindGlyphNoFallback(c);
        if (g == nullptr || box) {
            continue;
        }
        for (int l = 0; l < data->CmdListsCount && !box; ++l) {
            const ImVector<ImDrawVert>& v = data->CmdLists[l]->VtxBuffer;
            for (int i = 0; i + 2 < v.Size && !box; ++i) {
                // A glyph's quad has its top left corner first and its bottom right one two
                // vertices on. ImGui copies the glyph's texture coordinates unchanged for
                // unclipped text, so exact float comparison works.
                if (v[i].uv.x == g->U0 && v[i].uv.y == g->V0 && v[i + 2].uv.x == g->U1 && v[i + 2].uv.y == g->V1) {
                    box = Rect{{v[i].pos.x, v[i].pos.y}, {v[i + 2].pos.x, v[i + 2].pos.y}};
                }
            }
        }
    }
    ImGui::SetCurrentContext(previous);
    return box;
}

// The chain editor as a user sees it: the "◉" of its title and the "↗" of
// the links to its stages are drawn as those symbols, in pixels of their own.
TEST_F(Pixels, TheChainEditorShowsItsTitleMarkAndItsStageLinks) {
    ASSERT_TRUE(renderer_->ready()) << renderer_->error();
    for (const char* id : {"mastering", "vocals"}) {
        SCOPED_TRACE(id);
        Harness h = testing::themed_harness(true, {1200, 800});
        testing::ProcessorFake params = testing::registry_access(id);
        EditorState state;
        const auto body = [&](Ui& ui) { effect_editor(ui, params, {}, state); };
        h.frames_until_idle(body);
        renderer_->render(h, body);
        // Supplies the draw data for locating the glyphs. It is a later frame than the rendered
        // one, so the editor has to be idle for both to share a layout.
        const ImDrawData* data = h.frame(body);
        for (const ImWchar symbol : {ImWchar{0x25C9}, ImWchar{0x2197}}) {
            SCOPED_TRACE(symbol);
            const auto box = glyph_box(h.ui(), data, symbol);
            ASSERT_TRUE(box);
            const Rgba corner = renderer_->pixel(static_cast<int>(box->min.x) - 1, static_cast<int>(box->min.y) - 1);
            int inked = 0;
            for (int y = static_cast<int>(box->min.y); y < static_cast<int>(std::ceil(box->max.y)); ++y) {
                for (int x = static_cast<int>(box->min.x); x < static_cast<int>(std::ceil(box->max.x)); ++x) {
                    const Rgba p = renderer_->pixel(x, y);
                    // The channel sums must differ from the background's by more than 120: a grey
                    // 41 levels away counts as ink, one 40 away doesn't.
                    inked += std::abs(p.r + p.g + p.b - corner.r - corner.g - corner.b) > 120;
                }
            }
            EXPECT_GE(inked, 6);
        }
    }
}

} // namespace
} // namespace orvella::editors
