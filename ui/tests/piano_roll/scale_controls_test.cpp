// The key and scale button and the chord menu, drawn headless: the label,
// its colours in the built-in themes, the flags the button keeps in step,
// the menu it opens, and the chord menu's rows and choices.
#include "piano_roll/scale_controls.hpp"

#include "support/drawn_glyphs.hpp"

#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/style.hpp"
#include "orvella/editors_testing/harness.hpp"

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

using editors::Rgba;
using editors::Shape;

TEST(ScaleButton, ColoursOfTheBuiltInThemes) {
    struct Case {
        bool dark;
        bool active;
        Rgba text;
        Rgba fill;
    };
    // With a scale active the text has full strength over a translucent fill of alpha 46; without
    // one the text drops to 0.8 opacity over the theme's solid fill.
    const Case cases[] = {
        { true, true, Rgba::rgb(222, 226, 233), Rgba{ 15, 29, 46, 46 } },
        { true, false, at_opacity(Rgba::rgb(222, 226, 233), 0.8f), Rgba::rgb(43, 47, 54) },
        { false, true, Rgba::rgb(8, 10, 14), Rgba{ 0, 18, 40, 46 } },
        { false, false, at_opacity(Rgba::rgb(8, 10, 14), 0.8f), Rgba::rgb(250, 251, 252) },
    };
    for (const Case& c : cases) {
        const ScaleButtonColors colors = scale_button_colors(c.dark, c.active);
        // The two flags print as digits on failure, so 10 means the dark theme without a scale.
        EXPECT_EQ(colors.text, c.text) << c.dark << c.active;
        EXPECT_EQ(colors.fill, c.fill) << c.dark << c.active;
    }
}

// The menu body the tool bar gives the button, here one that picks D Dorian
// with both flags on.
void pick_d_dorian(editors::Ui&, ScaleSetting& scale, bool& fold, bool& keep, std::span<const Note> notes) {
    // Root 62 is a D because 62 mod 12 = 2; the octave does not matter to the label.
    scale = { true, 3, 62 };
    // Comes out true only if the button hands its notes on to the menu body.
    fold = !notes.empty();
    keep = true;
}

TEST(ScaleButton, DrawsItsLabelAndKeepsTheFlagsInStep) {
    editors::testing::Harness h({ 400, 200 });
    h.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    PianoRollView view;
    // Both flags start on while the view has no active scale, a state that the first drawing has
    // to correct.
    view.fold_to_scale = true;
    view.keep_in_scale = true;
    const std::vector<Note> notes{ Note{} };
    const auto body = [&](editors::Ui& ui) { scale_button(view, ui, notes, pick_d_dorian); };

    const editors::PaintRecording idle = h.record(body);
    EXPECT_FALSE(view.fold_to_scale) << "no scale: both flags go off";
    EXPECT_FALSE(view.keep_in_scale);
    const auto texts = editors::testing::shapes_of_kind(idle, Shape::Kind::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text, "No scale  \u23F7");
    EXPECT_EQ(texts[0]->font.size, 11.5f);
    const auto rects = editors::testing::shapes_of_kind(idle, Shape::Kind::Rect);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0]->fill, Rgba::rgb(43, 47, 54));
    EXPECT_EQ(rects[0]->rounding, 6.0f);

    // A click opens the menu, whose choice the button writes back.
    h.click(texts[0]->rect.center());
    // The menu opens and its body runs in frames after the click, so the choice can be read only
    // once these have been drawn.
    h.frames_until_idle(body);
    h.frame(body);
    EXPECT_EQ(view.scale, (ScaleSetting{ true, 3, 62 }));
    // The flags now survive drawing, because the chosen scale is active.
    EXPECT_TRUE(view.fold_to_scale);
    EXPECT_TRUE(view.keep_in_scale);

    // Only the first text and the first rectangle are compared here, so further shapes in the
    // recording do no harm.
    const editors::PaintRecording active = h.record([&](editors::Ui& ui) { scale_button(view, ui, notes, nullptr); });
    const auto active_texts = editors::testing::shapes_of_kind(active, Shape::Kind::Text);
    ASSERT_FALSE(active_texts.empty());
    EXPECT_EQ(active_texts[0]->text, "D Dorian  \u23F7");
    EXPECT_EQ(editors::testing::shapes_of_kind(active, Shape::Kind::Rect)[0]->fill, (Rgba{ 15, 29, 46, 46 }));
}

TEST(ScaleButton, LabelReadsThePitchClassOfTheRoot) {
    // 21 mod 12 = 9, which is A.
    EXPECT_EQ(scale_button_label({ true, 1, 21 }), "A Minor");
    EXPECT_EQ(scale_button_label({ true, 40, 0 }), "C Blues");
    // An inactive setting still carries a scale and a root, but the label ignores them.
    EXPECT_EQ(scale_button_label({ false, 1, 21 }), "No scale");
}

TEST(ChordMenu, ShowsTheScaleRowOnlyWithAScaleAndSetsWhatIsClicked) {
    editors::testing::Harness h({ 600, 400 });
    ChordSettings chord;
    // Captured by reference, so changing it between frames changes what the next frame draws.
    bool scale_active = false;
    const auto body = [&](editors::Ui& ui) { chord_menu(ui, chord, scale_active); };

    ImDrawData* data = h.frame(body);
    EXPECT_TRUE(test::drawn_text(data, "From the scale").empty());
    const auto chord_at = test::drawn_text(data, "Chord");
    ASSERT_FALSE(chord_at.empty());
    EXPECT_LT(chord_at[0].y, test::drawn_text(data, "maj")[0].y) << "the menu starts with the Chord label";

    struct Click {
        const char* label;
        bool scale;
    };
    // The order matters: Sevenths comes last and replaces the kind set by m7b5, while the voicing
    // set by Drop 2 has to remain.
    const Click clicks[] = { { "m7b5", false }, { "Drop 2", false }, { "Sevenths", true } };
    for (const Click& c : clicks) {
        scale_active = c.scale;
        // Drawn again after the flag changes, because the label's position is looked up in this
        // frame's draw data and the scale row exists only with a scale.
        data = h.frame(body);
        const auto at = test::drawn_text(data, c.label);
        ASSERT_FALSE(at.empty()) << c.label;
        h.click(test::text_point(data, c.label));
        h.frames_until_idle(body);
    }
    EXPECT_EQ(chord.kind, k_chord_from_scale) << "Sevenths picks chords from the scale";
    EXPECT_EQ(chord.size, 4u);
    EXPECT_EQ(chord.voicing, 2u);

    scale_active = false;
    data = h.frame(body);
    h.click(test::text_point(data, "m7b5"));
    h.frames_until_idle(body);
    // Sevenths overwrote the first m7b5 click, so the kind it stores is checked by this second
    // click, which also shows that a fixed kind replaces the scale's chords.
    EXPECT_EQ(chord.kind, 12u);
}

} // namespace
} // namespace orvella::ui
