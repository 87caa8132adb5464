// The strip card: its frame and shadow in the dark and light themes, the
// tint sheen put into the strip's background slot (below the strip, above
// the card), and the same through real pixels.

#include "orvella/ui/mixer/strip_card.hpp"

#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <imgui.h>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Rect;
using editors::Rgba;
using editors::Shape;
using editors::testing::Harness;

// Draws one card per case through a test harness and checks its shapes by their place in the
// recording, which runs in paint order: the light theme's glow, the frame, the sheen, then the
// strip. The strip's content paints a colour of its own, so the index of that colour tells where
// the card's shapes end, and the tests count back from it to reach the sheen. The last two tests
// read rendered pixels instead and skip when the renderer is not ready. A shape added to the card
// or moved within it shifts these indices.
constexpr Rgba k_tint = Rgba::rgb(200, 80, 40);
// Must differ from the fills the card itself paints, because index_of_marker stops at the first
// shape with this fill.
constexpr Rgba k_marker = Rgba::rgb(1, 2, 3);

// The flag picks only the palette of the visuals; the theme set first is the dark one in both
// cases.
Harness themed(bool dark) {
    editors::set_theme(editors::dark_palette());  // a dark theme, ignored in the light mode
    Harness h;
    h.ui().set_visuals(editors::apply_visuals(dark ? editors::dark_palette() : editors::light_palette()));
    return h;
}

// A strip `height` tall that reserves its background first, unless told
// not to, then paints one marker rectangle over its whole area.
StripCardContent strip_of(float height, bool background = true) {
    // Captures by value, since the body runs after strip_of has returned. An empty optional tells
    // strip_card that there is no slot to paint the sheen into.
    return [=](editors::Ui& ui) -> std::optional<PaintSlots> {
        std::optional<PaintSlots> slot;
        if (background)
            slot = PaintSlots::reserve(ui);
        // Allocated and painted after the reserve, so whatever is put into the slot later still
        // comes before the marker in paint order.
        const editors::Response r = ui.allocate({ 96, height }, editors::Sense::Hover);
        ui.painter().rect_filled(r.rect, 0, k_marker);
        return slot;
    };
}

// Also the number of shapes painted before the strip. Without a marker it returns rec.size(), so a
// caller that indexes with the result relies on the strip having been painted.
std::size_t index_of_marker(const PaintRecording& rec) {
    const auto it = std::find_if(rec.begin(), rec.end(), [](const Shape& s) { return s.fill == k_marker; });
    return static_cast<std::size_t>(it - rec.begin());
}

// Takes the largest y of the mesh's vertices, in whatever order they come. The mesh must have at
// least one vertex, as front() on an empty one is undefined.
float bottom_of(const Shape& gradient) {
    float y = gradient.mesh.vertices.front().pos.y;
    for (const auto& v : gradient.mesh.vertices)
        y = std::max(y, v.pos.y);
    return y;
}

TEST(StripCard, TheDarkFrameFillsItselfAndCastsNoShadow) {
    Harness h = themed(true);
    editors::Response card;
    const PaintRecording rec = h.record([&](editors::Ui& ui) { card = strip_card(ui, 96, k_tint, false, strip_of(300)); });
    // The card is the strip plus a fixed edge: 96 + 8 wide and 300 + 6 tall.
    EXPECT_EQ(card.rect, (Rect{ { 0, 0 }, { 104, 306 } }));
    ASSERT_FALSE(rec.empty());
    EXPECT_EQ(rec[0].rect, card.rect) << "the frame comes first: no shadow below it";
    EXPECT_EQ(rec[0].fill, Rgba::rgb(34, 37, 43));
    EXPECT_EQ(rec[0].stroke, (editors::Stroke{ 1.0f, Rgba::rgb(14, 15, 18) }));
    EXPECT_FLOAT_EQ(rec[0].rounding, 6.0f);
    // Frame, five sheen shapes, then the strip.
    EXPECT_EQ(index_of_marker(rec), 6u);
}

TEST(StripCard, TheLightFrameIsTransparentOverTheGlowInTheShadowSlot) {
    Harness h = themed(false);
    editors::Response card;
    const PaintRecording rec = h.record([&](editors::Ui& ui) { card = strip_card(ui, 96, k_tint, false, strip_of(300)); });
    // Built from card.rect, which the recording above fills in, so the recording has to come
    // first.
    const std::vector<Shape> glow =
        editors::raised_rect_shapes(card.rect, Rgba::rgb(236, 238, 241), editors::light_palette(), 6.0f);
    ASSERT_EQ(glow.size(), 6u);
    // Guards rec[glow.size()] below, which reads one shape past the glow.
    ASSERT_GT(rec.size(), glow.size());
    for (std::size_t i = 0; i < glow.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rec[i].kind, glow[i].kind);
        EXPECT_EQ(rec[i].rect, glow[i].rect);
        EXPECT_EQ(rec[i].fill, glow[i].fill);
    }
    EXPECT_EQ(rec[0].fill, Rgba::black_alpha(14));
    const Shape& frame = rec[glow.size()];
    EXPECT_EQ(frame.rect, card.rect);
    EXPECT_EQ(frame.fill, editors::transparent);
    EXPECT_EQ(frame.stroke, (editors::Stroke{ 1.0f, Rgba::rgb(110, 116, 125) }));
    // Six glow shapes, one frame and five sheen shapes put the marker at index 12, against 6 in
    // the dark theme.
    EXPECT_EQ(index_of_marker(rec), glow.size() + 1 + 5);
}

TEST(StripCard, ASelectedCardAddsTwoGradientsInFrontOfTheSameFiveShapes) {
    for (const bool dark : { true, false }) {
        SCOPED_TRACE(dark);
        Harness h = themed(dark);
        // Cuts out the sheen alone by stepping back from the marker, seven shapes for a selected
        // card and five for a plain one. The glow and frame in front of it drop out, so the same
        // code serves both themes.
        const auto sheen_of = [&](bool selected) {
            const PaintRecording rec =
                h.record([&](editors::Ui& ui) { strip_card(ui, 96, k_tint, selected, strip_of(300)); });
            const std::size_t end = index_of_marker(rec);
            return PaintRecording(rec.begin() + static_cast<std::ptrdiff_t>(end - (selected ? 7 : 5)),
                                  rec.begin() + static_cast<std::ptrdiff_t>(end));
        };
        const PaintRecording plain = sheen_of(false);
        const PaintRecording selected = sheen_of(true);
        const auto meshes = [](const PaintRecording& r) {
            return std::count_if(r.begin(), r.end(), [](const Shape& s) { return s.kind == Shape::Kind::Mesh; });
        };
        EXPECT_EQ(meshes(selected), meshes(plain) + 2);
        for (std::size_t i = 0; i < plain.size(); ++i) {
            SCOPED_TRACE(i);
            // The two extra gradients lie at the front of the selected slice, so plain shape i is
            // compared with selected shape i + 2.
            EXPECT_EQ(selected[i + 2].kind, plain[i].kind);
            EXPECT_EQ(selected[i + 2].rect, plain[i].rect);
            EXPECT_EQ(selected[i + 2].fill, plain[i].fill);
            // An ASSERT, because the loop below indexes both vertex lists with the plain one's
            // count.
            ASSERT_EQ(selected[i + 2].mesh.vertices.size(), plain[i].mesh.vertices.size());
            for (std::size_t v = 0; v < plain[i].mesh.vertices.size(); ++v) {
                EXPECT_EQ(selected[i + 2].mesh.vertices[v].pos, plain[i].mesh.vertices[v].pos);
                EXPECT_EQ(selected[i + 2].mesh.vertices[v].color, plain[i].mesh.vertices[v].color);
            }
        }
        // Top colours: the tint at 20 / 14 % (dark) or 15 / 10 % (light).
        EXPECT_EQ(selected[0].mesh.vertices[0].color, editors::scale_opacity(k_tint, dark ? 0.20f : 0.15f));
        EXPECT_EQ(selected[1].mesh.vertices[0].color, editors::scale_opacity(k_tint, dark ? 0.14f : 0.10f));
        EXPECT_EQ(plain[3].fill, k_tint);
        EXPECT_EQ(plain[3].corners, editors::Corners::top);
        EXPECT_EQ(plain[4].fill, editors::mix(k_tint, editors::white, 0.4f));
    }
}

TEST(StripCard, TheTopGradientsEndAtFixedDepthsWhateverTheHeight) {
    Harness h = themed(true);
    // One height is well short of the 220 gradient and one well beyond it. At 120 the card is 126
    // tall, yet that gradient's vertices still end at 224: the depth is not cut to the card.
    for (const float height : { 120.0f, 500.0f }) {
        SCOPED_TRACE(height);
        const PaintRecording rec = h.record([&](editors::Ui& ui) { strip_card(ui, 96, k_tint, true, strip_of(height)); });
        const std::size_t end = index_of_marker(rec);
        // The fixed depths count from the foot of the tint band, so a depth of 70 ends at y 74.
        const float band = 4.0f;
        // The one gradient here that follows the height: it ends at 120 for the short strip and at
        // 500 for the tall one.
        EXPECT_FLOAT_EQ(bottom_of(rec[end - 7]), height + 6 - 6) << "the selected glow runs to the card's foot";
        EXPECT_FLOAT_EQ(bottom_of(rec[end - 6]) - band, 70);
        EXPECT_FLOAT_EQ(bottom_of(rec[end - 5]) - band, 220);
        EXPECT_FLOAT_EQ(bottom_of(rec[end - 4]) - band, 48);
        EXPECT_FLOAT_EQ(bottom_of(rec[end - 3]) - band, 8);
        EXPECT_EQ(rec[end - 5].mesh.vertices[0].color, editors::scale_opacity(k_tint, 0.12f));
        // 0.12 of 255 is 30.6, so this holds the opacity to rounding and not to cutting off.
        EXPECT_EQ(rec[end - 5].mesh.vertices[0].color.a, 31);
    }
}

TEST(StripCard, AStripWithoutABackgroundSlotGetsNoSheen) {
    Harness h = themed(true);
    const PaintRecording rec =
        h.record([&](editors::Ui& ui) { strip_card(ui, 96, k_tint, true, strip_of(300, false)); });
    ASSERT_EQ(rec.size(), 2u);
    EXPECT_EQ(rec[0].fill, Rgba::rgb(34, 37, 43));
    EXPECT_EQ(rec[1].fill, k_marker);
}

TEST(StripCard, PixelsShowTheSheenBetweenTheCardAndTheStrip) {
    editors::testing::PixelRenderer renderer;
    if (!renderer.ready())
        GTEST_SKIP() << renderer.error();
    Harness h = themed(true);
    // A strip that paints only its top left corner: the rest shows what lies below it.
    const auto body = [&](editors::Ui& ui) {
        strip_card(ui, 96, k_tint, false, [](editors::Ui& inner) -> std::optional<PaintSlots> {
            PaintSlots slot = PaintSlots::reserve(inner);
            const editors::Response r = inner.allocate({ 96, 300 }, editors::Sense::Hover);
            inner.painter().rect_filled({ r.rect.min, { r.rect.min.x + 10, r.rect.min.y + 10 } }, 0,
                                        Rgba::rgb(255, 0, 255));
            return slot;
        });
    };
    renderer.render(h, body);
    // Three points down is still inside the four-point band, so magenta here proves that the strip
    // is painted later than the sheen.
    EXPECT_EQ(renderer.pixel(6, 3), Rgba::rgb(255, 0, 255)) << "the strip over its band";
    EXPECT_EQ(renderer.pixel(50, 2), k_tint) << "the band over the frame";
    // The deepest gradient of an unselected card ends at 224, so at 280 the bare frame fill must
    // come through.
    EXPECT_EQ(renderer.pixel(50, 280), Rgba::rgb(34, 37, 43)) << "the frame's own fill below the sheen";
    const Rgba sheen = renderer.pixel(50, 20);
    // The fill's red is 34 and the tint's is 200, so any visible share of the tint raises the red.
    EXPECT_GT(sheen.r, 34) << "the tint's sheen lies over the frame";
}

// A text on a strip is judged on what the card shows where it lies: a
// fader's scale read 3:1 on the sheen of a chosen strip. The two grounds
// given for a depth hold the card's pixels there between them, exactly the
// sheen's own where the card's height plays no part (a dark card: a light
// one's highlight spans half its height).
TEST(StripCard, TheGroundsOfADepthHoldWhatTheCardShowsThere) {
    editors::testing::PixelRenderer renderer;
    if (!renderer.ready())
        GTEST_SKIP() << renderer.error();
    for (const bool selected : { false, true }) {
        SCOPED_TRACE(selected ? "selected" : "not selected");
        Harness h = themed(true);
        const editors::Palette palette = editors::dark_palette();
        renderer.render(h, [&](editors::Ui& ui) {
            strip_card(ui, 96, k_tint, selected,
                       [](editors::Ui& inner) -> std::optional<PaintSlots> {
                           PaintSlots slot = PaintSlots::reserve(inner);
                           // Takes up the strip's area without painting, so each pixel read below
                           // belongs to the card.
                           inner.allocate({ 96, 300 }, editors::Sense::Hover);
                           return slot;
                       });
        });
        // At 280 only the selected glow still reaches, as it runs down to 300 for this strip; the
        // fixed gradients have all ended by 224.
        for (const int depth : { 8, 30, 60, 120, 200, 280 }) {
            SCOPED_TRACE(depth);
            const auto [fill, under] =
                strip_card_grounds(palette, k_tint, selected, static_cast<float>(depth));
            EXPECT_EQ(fill, strip_card_fill(palette));
            const Rgba shown = renderer.pixel(50, depth);
            // Takes the two grounds in either order and allows one step of rounding at each end:
            // between 34 and 50, the values 33 to 51 pass. The additions are done in int, so 255 +
            // 1 does not wrap to 0.
            const auto between = [](std::uint8_t v, std::uint8_t a, std::uint8_t b) {
                return v + 1 >= std::min(a, b) && v <= std::max(a, b) + 1;
            };
            EXPECT_TRUE(between(shown.r, fill.r, under.r) && between(shown.g, fill.g, under.g) &&
                        between(shown.b, fill.b, under.b))
                << "shown " << int(shown.r) << "," << int(shown.g) << "," << int(shown.b)
                << ", grounds " << int(under.r) << "," << int(under.g) << "," << int(under.b);
            if (!selected) {
                // With no selected glow the second ground has to match the pixel itself, not just
                // bound it: the three channels together may be off by 3.
                EXPECT_LE(std::abs(shown.r - under.r) + std::abs(shown.g - under.g) +
                              std::abs(shown.b - under.b),
                          3);
            }
        }
    }
}

} // namespace
} // namespace orvella::ui
