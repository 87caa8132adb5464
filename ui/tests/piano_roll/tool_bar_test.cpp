// The docked note editor's tool bar drawn headless on a one-clip editor:
// the chord-kind names, the tool buttons' looks and clicks, the chord
// button showing its kind at once, the grid button's two looks, the note
// count and the built-in palette when a stored theme is of the other mode.
#include "piano_roll/tool_bar.hpp"

#include "support/note_editor_fixture.hpp"
#include "support/timeline_pane.hpp"

#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/style.hpp"
#include "orvella/editors_testing/harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Rgba;
using editors::Shape;
using editors::Vec2;
using test::k_note_beat;

// The strip's middle line is y = 17, the height at which the tests click. The harness is 300 high,
// which leaves room below the strip to park the pointer.
constexpr editors::Rect k_strip{ { 0, 0 }, { 1000, 34 } };

struct ToolBar : test::NoteEditorFixture {
    editors::testing::Harness h{ { 1000, 300 } };

    void SetUp() override {
        NoteList notes;
        // Twelve notes, half a beat long and one beat apart; the count texts below depend on this
        // number.
        for (std::uint64_t i = 0; i < 12; ++i)
            notes.push_back(Note{ .start = i * k_note_beat, .length = k_note_beat / 2, .key = 60, .velocity = 100 });
        place(notes);
        // The expected colours are read from the dark palette, so the visuals must be dark as
        // well.
        h.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    }
    void body(editors::Ui& ui) {
        // The context is built anew for each drawing, so it follows changes that clicks or tests
        // have made to the view.
        const NoteEditContext c = context();
        piano_roll_tool_bar(view, ui, k_strip, c);
    }
    PaintRecording recorded() {
        return h.record([&](editors::Ui& ui) { body(ui); });
    }
    void frame() {
        h.frame([&](editors::Ui& ui) { body(ui); });
    }
    /** Moves there, presses in one frame and releases in the recorded next. */
    PaintRecording click_recorded(Vec2 at) {
        // The move gets a frame of its own, so the button is already under the pointer when the
        // press arrives.
        timeline_test::push_move(h.ui(), at);
        frame();
        timeline_test::push_button(h.ui(), at, true, editors::PointerButton::Primary);
        frame();
        timeline_test::push_button(h.ui(), at, false, editors::PointerButton::Primary);
        // The release is handled while this recording is made, so the result shows what the bar
        // draws in the very frame that completes the click.
        return recorded();
    }
};

TEST(ChordKindLabel, NamesTheKindOrTheScaleChords) {
    struct Case {
        std::uint64_t size;
        std::uint8_t kind;
        bool scale;
        const char* label;
    };
    // Kind 255, or one past the named kinds such as 18, means chords from the scale while a scale
    // is active and falls back to Major without one. The size matters only for scale chords, where
    // 4 adds the 7th. Named kinds ignore both.
    const Case cases[] = {
        { 3, 0, false, "Major" },      { 3, 1, true, "m" },        { 3, 10, false, "maj7" },
        { 4, 17, true, "m9" },         { 3, 255, true, "Diatonic" }, { 4, 255, true, "Diatonic 7th" },
        { 4, 255, false, "Major" },    { 3, 18, true, "Diatonic" },
    };
    for (const Case& c : cases) {
        // A std::uint8_t would print as a character, so it is widened to show its number.
        SCOPED_TRACE(static_cast<int>(c.kind));
        EXPECT_EQ(chord_kind_label(c.size, c.kind, c.scale), c.label);
    }
}

TEST(NoteToolTooltip, LabelNumberAndDescriptionInBothLanguages) {
    EXPECT_EQ(note_tool_tooltip(NoteTool::Eraser, 5), "Eraser (5)\nClick or drag over notes to remove them");
    // The first 12 characters are the label, the number and the line break, which leaves the
    // description out of this check.
    EXPECT_EQ(note_tool_tooltip(NoteTool::Selection, 1).substr(0, 12), "Pointer (1)\n");
    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    EXPECT_EQ(note_tool_tooltip(NoteTool::Eraser, 5), "Gomme (5)\nCliquer ou glisser sur les notes pour les supprimer");
    // The language is shared by the whole process, so English is put back for the tests that
    // follow.
    editors::set_language(editors::InterfaceLanguage::English);
}

/** The filled 28 × 24 rectangles of a recording left of the view buttons
    (the ghost notes switch is on): the tool and chord buttons' backgrounds. */
std::vector<const Shape*> button_fills(const PaintRecording& rec) {
    // The result points into the recording, which must outlive it; do not pass a temporary.
    std::vector<const Shape*> out;
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Rect && s.fill.a > 0 && s.rect.width() == 28.0f && s.rect.height() == 24.0f &&
            s.rect.max.x < k_strip.max.x - 100.0f)
            out.push_back(&s);
    return out;
}

/** The icons' shapes lie in 14 × 14 squares; the n-th tool's square is the
    n-th distinct one from the left among the first five. */
std::vector<editors::Rect> tool_buttons_of(const PaintRecording& rec) {
    // The rectangles are calculated from the count text, not found among the shapes. If that text
    // ends at x = 100, the first button spans 117 to 145 and the second 149 to 177. A change to
    // the bar's spacing has to be repeated here.
    std::vector<editors::Rect> out;
    // The clip name's right edge: every tool button lies further right.
    float from = 0.0f;
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Text && s.text.find("notes") != std::string::npos)
            from = s.rect.max.x;
    // Buttons are 28 wide, 4 apart, after a 9 px separator.
    const float first = from + 4.0f + 9.0f + 4.0f;
    for (int t = 0; t < 5; ++t)
        out.push_back({ { first + 32.0f * static_cast<float>(t), 5.0f }, { first + 32.0f * static_cast<float>(t) + 28.0f, 29.0f } });
    return out;
}

TEST_F(ToolBar, ZoomSelectsNoToolAndAClickSelectsOneWithTheAccentLook) {
    // Zoom is not among the five buttons, so none may show as selected.
    view.canvas.tool = NoteTool::Zoom;
    const PaintRecording idle = recorded();
    EXPECT_TRUE(button_fills(idle).empty()) << "no tool button is selected, none hovered";

    const std::vector<editors::Rect> tools = tool_buttons_of(idle);
    const PaintRecording clicked = click_recorded(tools[1].center());
    EXPECT_EQ(view.canvas.tool, NoteTool::Pencil);
    frame();
    // Parks the pointer below the strip. A hovered button could have a background too, and the
    // single fill counted below must come from the selection.
    timeline_test::push_move(h.ui(), { 500, 200 });
    frame();
    const PaintRecording selected = recorded();
    const std::vector<const Shape*> fills = button_fills(selected);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0]->rect, tools[1]);
    const Rgba accent = editors::dark_palette().accent;
    EXPECT_EQ(fills[0]->fill, editors::scale_opacity(accent, 0.28f));
    EXPECT_EQ(fills[0]->rounding, 5.0f);
    // The outline is a shape of its own, without a fill and with a 1 px stroke, so button_fills
    // does not return it and it is searched for by its centre.
    const auto outline = std::find_if(selected.begin(), selected.end(), [&](const Shape& s) {
        return s.kind == Shape::Kind::Rect && s.fill.a == 0 && s.stroke.width == 1.0f && tools[1].contains(s.rect.center());
    });
    // Ends the test before the iterator is dereferenced if no outline was drawn.
    ASSERT_NE(outline, selected.end());
    EXPECT_EQ(outline->stroke.color, editors::scale_opacity(accent, 0.8f));

    // Clicking the selected tool leaves it selected.
    click_recorded(tools[1].center());
    EXPECT_EQ(view.canvas.tool, NoteTool::Pencil);
}

TEST_F(ToolBar, TheChordSwitchShowsAndHidesTheKindButtonInTheFrameOfTheClick) {
    const PaintRecording off = recorded();
    EXPECT_EQ(editors::testing::text_shape(off, "Major  \u23F7"), nullptr);
    // The chord button follows the five tools and a separator.
    const editors::Rect last_tool = tool_buttons_of(off)[4];
    // The centre of the chord button: 17 px of gaps and separator after the last tool, then half
    // of the 28 px width.
    const Vec2 chord{ last_tool.max.x + 4.0f + 9.0f + 4.0f + 14.0f, 17.0f };

    const PaintRecording on = click_recorded(chord);
    EXPECT_TRUE(view.chord_switch);
    const Shape* kind = editors::testing::text_shape(on, "Major  \u23F7");
    ASSERT_NE(kind, nullptr) << "shown in the frame of the click";
    EXPECT_EQ(kind->font.size, 11.5f);

    frame();
    const PaintRecording gone = click_recorded(chord);
    EXPECT_FALSE(view.chord_switch);
    EXPECT_EQ(editors::testing::text_shape(gone, "Major  \u23F7"), nullptr) << "removed in the frame of the click";

    // Setting the state directly, without a click, shows that the label follows the view's kind,
    // here 10 for maj7.
    view.chord_switch = true;
    view.chord.kind = 10;
    EXPECT_NE(editors::testing::text_shape(recorded(), "maj7  \u23F7"), nullptr);
}

TEST_F(ToolBar, TheGridButtonDimsWithSnappingOffAndTakesTheAccentWithItOn) {
    const Rgba text = editors::dark_palette().text;
    struct Case {
        bool snap;
        Rgba ink;
        Rgba fill;
    };
    const Case cases[] = {
        { false, editors::scale_opacity(text, 0.8f), editors::dark_palette().widget_fill },
        { true, text, editors::scale_opacity(editors::dark_palette().accent, 0.18f) },
    };
    // Division 7 is the one labelled 1/8 T, the text searched for below.
    view.grid_division = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.snap);
        view.snap = c.snap;
        const PaintRecording rec = recorded();
        const Shape* label = editors::testing::text_shape(rec, "1/8 T  \u23F7");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->fill, c.ink);
        // The strip behind the button contains the label's centre too; the rounding of 6 singles
        // out the button's own box.
        const auto box = std::find_if(rec.begin(), rec.end(), [&](const Shape& s) {
            return s.kind == Shape::Kind::Rect && s.rect.contains(label->rect.center()) && s.rounding == 6.0f;
        });
        ASSERT_NE(box, rec.end());
        EXPECT_EQ(box->fill, c.fill);
    }
    EXPECT_EQ(view.grid_division, 7) << "the looks never change the division";
}

TEST_F(ToolBar, CountsTheSelectedNotesBesideTheClipName) {
    const NoteEditContext c = context();
    EXPECT_NE(editors::testing::text_shape(recorded(), "12 notes"), nullptr);
    // Three indices out of twelve notes turn the text from a plain count into "3 of 12 notes".
    view.selection = { 0, 3, 5 };
    const PaintRecording rec = recorded();
    const Shape* count = editors::testing::text_shape(rec, "3 of 12 notes");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->fill, editors::dark_palette().text_weak);
    const Shape* name = editors::testing::text_shape(rec, c.active_clip.name);
    ASSERT_NE(name, nullptr);
    // The name ends left of where the count begins, so the two texts do not overlap.
    EXPECT_LT(name->rect.max.x, count->rect.min.x);
}

TEST_F(ToolBar, AStoredThemeOfTheOtherModeIsIgnored) {
    editors::Palette light = editors::light_palette();
    // A red that the dark palette's strip would not show, so using the stored theme by mistake is
    // noticed at once.
    light.surface = Rgba::rgb(200, 0, 0);
    editors::set_theme(light);
    const PaintRecording rec = recorded();
    // The theme is global. It is put back before the assertions because a failing ASSERT leaves
    // the test at once and would pass the light theme on to later tests.
    editors::set_theme(editors::dark_palette());
    ASSERT_FALSE(rec.empty());
    // The strip's background is drawn first, beneath everything else, so it is the recording's
    // first shape.
    EXPECT_EQ(rec.front().fill, editors::dark_palette().surface) << "the strip in the built-in dark surface";
}

} // namespace
} // namespace orvella::ui
