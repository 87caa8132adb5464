// The full-window note editor's tool row drawn headless: the tool positions
// with Pencil first and their icons, Zoom selecting none, the chord menu's
// label, its disabled look and its "Off" row, the delete button, and each
// tool's help line.
#include "piano_roll/tool_row.hpp"

#include "support/drawn_glyphs.hpp"
#include "support/menu_popups.hpp"
#include "support/note_editor_fixture.hpp"
#include "support/timeline_pane.hpp"
#include "piano_roll/transform_window.hpp"
#include "timeline/toolbar/toolbar_widgets.hpp"

#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/style.hpp"
#include "orvella/editors_testing/harness.hpp"

#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <algorithm>
#include <functional>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Rect;
using editors::Shape;
using editors::Vec2;
using test::k_note_beat;

constexpr Rect k_row{ { 0, 0 }, { 1400, 36 } };

/** Position p's button: 6 from the left, 28 wide, 2 apart, centred on 18. */
Rect position_rect(int p) {
    // Position 4, the last, spans x 126 to 154. The tests compare drawn rectangles with this one
    // exactly, so a change to the row's padding, button size or gap has to be made here as well.
    const float x = 6.0f + 30.0f * static_cast<float>(p);
    return { { x, 6.0f }, { x + 28.0f, 30.0f } };
}

// Draws the row from the fixture's view and notes. The view outlives the frames, so a test sets a
// field, runs a frame and reads back what the row drew or changed.
struct ToolRow : test::NoteEditorFixture {
    editors::testing::Harness h{ { 1400, 400 } };

    void SetUp() override {
        place({ Note{ .start = 0, .length = k_note_beat, .key = 60, .velocity = 100 },
                Note{ .start = k_note_beat, .length = k_note_beat, .key = 62, .velocity = 100 } });
        h.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        view.canvas.full_window = true;
    }
    void body(editors::Ui& ui) {
        // The context is built anew for each frame, so a frame after an edit works on the notes as
        // they are then.
        const NoteEditContext c = context();
        note_tool_row(view, ui, k_row, c);
    }
    PaintRecording recorded() {
        return h.record([&](editors::Ui& ui) { body(ui); });
    }
    void frame() {
        h.frame([&](editors::Ui& ui) { body(ui); });
    }
    void click(Vec2 at) {
        // The move gets a frame of its own so that the button is hovered before the press, and
        // press and release fall in different frames, as they would from a real mouse.
        timeline_test::push_move(h.ui(), at);
        frame();
        timeline_test::push_button(h.ui(), at, true, editors::PointerButton::Primary);
        frame();
        timeline_test::push_button(h.ui(), at, false, editors::PointerButton::Primary);
        frame();
        // One more frame after the release lets what the click set off, such as a popup, show
        // before the caller looks.
        frame();
    }
    // Finds the selected buttons by what was painted, not by the view's tool: a position counts
    // when a rectangle of the selected fill covers exactly its button. An empty result means that
    // no position is marked.
    std::vector<int> selected_positions() {
        const PaintRecording rec = recorded();
        const editors::Rgba fill = toolbar_colors(true).selected_fill;
        std::vector<int> out;
        for (int p = 0; p < 5; ++p)
            if (std::any_of(rec.begin(), rec.end(),
                            [&](const Shape& s) { return s.kind == Shape::Kind::Rect && s.fill == fill && s.rect == position_rect(p); }))
                out.push_back(p);
        return out;
    }
};

TEST(ToolRowPositions, PencilFirstThenSelectionAndZoomHasNone) {
    const NoteTool tools[] = { NoteTool::Pencil, NoteTool::Selection, NoteTool::Brush, NoteTool::Scissors,
                               NoteTool::Eraser };
    // Both directions are checked, so the two mappings stay inverses of each other for the five
    // positions.
    for (std::uint8_t p = 0; p < 5; ++p) {
        EXPECT_EQ(tool_at_row_position(p), tools[p]);
        EXPECT_EQ(row_position_of(tools[p]), p);
    }
    EXPECT_EQ(row_position_of(NoteTool::Zoom), std::nullopt);
}

TEST_F(ToolRow, PositionsSetTheirToolsWithTheTimelinesIcons) {
    view.canvas.tool = NoteTool::Zoom;
    EXPECT_TRUE(selected_positions().empty());
    click(position_rect(1).center());
    EXPECT_EQ(view.canvas.tool, NoteTool::Selection);
    click(position_rect(0).center());
    EXPECT_EQ(view.canvas.tool, NoteTool::Pencil);
    // Y 300 is below the row, which ends at 36, so no button is hovered when the fills are
    // compared.
    timeline_test::push_move(h.ui(), { 700, 300 });
    frame();
    EXPECT_EQ(selected_positions(), std::vector<int>{ 0 });

    // Each position's strokes are those of its icon in the button's icon box.
    const PaintRecording rec = recorded();
    // The icon number for each position, left to right. It is neither the position nor the
    // NoteTool value: position 1 draws icon 6.
    const std::uint8_t icons[] = { 0, 6, 1, 8, 9 };
    for (int p = 0; p < 5; ++p) {
        SCOPED_TRACE(p);
        const Rect button = position_rect(p);
        // Insets of 7 and 5 turn the 28 by 24 button into a 14 by 14 box. For position 0 that is
        // (13, 11) to (27, 25).
        const Rect box{ { button.min.x + 7.0f, button.min.y + 5.0f }, { button.max.x - 7.0f, button.max.y - 5.0f } };
        PaintRecording alone;
        editors::Painter painter(nullptr, nullptr, k_row, &alone);
        // The colour is of no account here, because only the points are compared.
        paint_tool_icon(painter, box, icons[p], editors::white);
        std::vector<Vec2> expected, drawn;
        for (const Shape& s : alone)
            expected.insert(expected.end(), s.points.begin(), s.points.end());
        // Keeps the shapes lying wholly inside this box, which leaves out the other buttons'
        // icons. The points are compared in drawing order, so the row must paint an icon's shapes
        // in the same order as paint_tool_icon.
        for (const Shape& s : rec)
            if (!s.points.empty() && std::all_of(s.points.begin(), s.points.end(), [&](Vec2 q) { return box.contains(q); }))
                drawn.insert(drawn.end(), s.points.begin(), s.points.end());
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(drawn, expected);
    }
}

TEST_F(ToolRow, TheChordButtonNamesTheChordAndIsDisabledForToolsThatAddNoNotes) {
    struct Case {
        bool on;
        std::uint8_t kind;
        std::uint64_t size;
        bool scale;
        const char* label;
    };
    // The same chord from the scale reads "Diatonic 7th" with the scale on and "Major" with it
    // off. With the switch off the label is "off" even though a kind is still stored.
    const Case cases[] = {
        { true, 10, 3, false, "Chord: maj7" },
        { true, k_chord_from_scale, 4, true, "Chord: Diatonic 7th" },
        { true, k_chord_from_scale, 4, false, "Chord: Major" },
        { false, 10, 3, false, "Chord: off" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        view.chord_switch = c.on;
        view.chord = { .kind = c.kind, .size = c.size };
        view.scale = { c.scale, 0, 0 };
        EXPECT_EQ(chord_menu_label(view), c.label);
    }

    view.chord_switch = true;
    view.chord = { .kind = 10 };
    view.scale = {};
    for (const NoteTool tool : { NoteTool::Pencil, NoteTool::Scissors, NoteTool::Eraser, NoteTool::Zoom }) {
        SCOPED_TRACE(static_cast<int>(tool));
        view.canvas.tool = tool;
        const PaintRecording rec = recorded();
        const Shape* label = editors::testing::text_shape(rec, "Chord: maj7");
        ASSERT_NE(label, nullptr) << "still labelled";
        const bool enabled = tool == NoteTool::Pencil;
        // An alpha of 255 is the full text colour; anything lower counts as dimmed.
        EXPECT_EQ(label->fill.a == 255, enabled) << "dimmed while disabled";
        click(label->rect.center());
        EXPECT_EQ(test::open_popup(*h.ui().context(), 0) != nullptr, enabled);
        ImGui::SetCurrentContext(h.ui().context());
        // Escape closes the menu the Pencil's click opened. Left open, it would be found again in
        // the next round and a disabled button would seem to have opened it.
        timeline_test::push_move(h.ui(), { 700, 300 });
        h.ui().push_event(test::key_event(editors::Key::Escape, true));
        h.ui().push_event(test::key_event(editors::Key::Escape, false));
        frame();
        frame();
    }
}

/** The chord menu's rows in an open popup. */
struct ChordMenuRig {
    editors::testing::Harness h{ { 800, 600 } };
    PianoRollView view;
    bool opened = false;
    // The draw data of the latest frame. Dear ImGui reuses it, so it is read before another frame
    // begins.
    ImDrawData* last = nullptr;

    void body(editors::Ui& ui) {
        // The popup is opened on the first frame only. Opening it on each frame would bring it
        // back after "Off" had closed it, and open() could not tell.
        if (!std::exchange(opened, true))
            ImGui::OpenPopup("##chords");
        ImGui::SetNextWindowPos({ 20, 20 });
        if (ImGui::BeginPopup("##chords")) {
            chord_menu_items(ui, view);
            ImGui::EndPopup();
        }
    }
    void frame() {
        last = h.frame([&](editors::Ui& ui) { body(ui); });
    }
    bool open() { return test::open_popup(*h.ui().context(), 0) != nullptr; }
    void click(std::string_view text) {
        // A popup that sizes itself to its content is measured on one frame and drawn on the next,
        // so two frames pass before the text is looked up.
        frame();
        frame();
        h.click(test::text_point(last, text));
        h.frames_until_idle([&](editors::Ui& ui) { body(ui); });
        frame();
    }
};

TEST(ChordMenuItems, AnotherKindTurnsChordsOnTheCurrentOneDoesNotAndOffCloses) {
    {
        // One rig serves all the steps, so each starts from what the last one left: kind 10 with
        // chords off, then the voicing, then kind 11 with chords on, then off again.
        ChordMenuRig rig;
        rig.view.chord.kind = 10;
        rig.click("maj7");
        EXPECT_FALSE(rig.view.chord_switch) << "the current kind again";
        EXPECT_EQ(rig.view.chord.kind, 10);
        rig.click("Drop 2");
        EXPECT_FALSE(rig.view.chord_switch) << "the voicing alone";
        rig.click("m7");
        EXPECT_TRUE(rig.view.chord_switch);
        EXPECT_EQ(rig.view.chord.kind, 11);
        EXPECT_TRUE(rig.open());
        rig.click("Off");
        EXPECT_FALSE(rig.view.chord_switch);
        EXPECT_FALSE(rig.open());
    }
}

TEST_F(ToolRow, DeleteIsDisabledWithoutASelectionAndIsOneStep) {
    // The delete button follows the chord button, a separator and Transform.
    Vec2 transform{};
    const PaintRecording rec = h.record([&](editors::Ui& ui) {
        // The width of Transform depends on its text and style, so it is measured inside the
        // frame, where a Ui is at hand.
        transform = transform_menu_button_size(ui);
        body(ui);
    });
    const Shape* chord = editors::testing::text_shape(rec, "Chord: off");
    ASSERT_NE(chord, nullptr);
    // The button starts 23 plus the width of Transform to the right of the chord label's text. Its
    // centre is 14 further on, half of 28, at the row's middle height of 18.
    const float x = chord->rect.max.x + 8.0f + 2.0f + 9.0f + 2.0f + transform.x + 2.0f;
    const Vec2 button{ x + 14.0f, 18.0f };

    const std::size_t before = steps();
    click(button);
    EXPECT_EQ(steps(), before) << "nothing selected: disabled";
    EXPECT_EQ(notes().size(), 2u);

    // The selection holds note indices, so 1 is the second note, key 62, and key 60 is the one
    // left.
    view.selection = { 1 };
    click(button);
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(newest(), "Delete notes");
    ASSERT_EQ(notes().size(), 1u);
    EXPECT_EQ(notes()[0].key, 60);
}

TEST(ToolHelpText, EachToolHasItsLine) {
    EXPECT_EQ(tool_help_text(NoteTool::Brush), "Drag: paint a note on each grid step, up and down too");
    EXPECT_EQ(tool_help_text(NoteTool::Scissors), "Click a note: cut it there (the selected ones under it too)");
    EXPECT_EQ(tool_help_text(NoteTool::Eraser), "Click a note: remove it · Drag: remove the notes passed over");
    // These three are compared by their opening words only, so the rest of each line can change
    // without touching the test.
    EXPECT_TRUE(tool_help_text(NoteTool::Pencil).starts_with("Click: add a note"));
    EXPECT_TRUE(tool_help_text(NoteTool::Selection).starts_with("Click a note: select it"));
    EXPECT_TRUE(tool_help_text(NoteTool::Zoom).starts_with("Drag across a span"));
}

} // namespace
} // namespace orvella::ui

namespace orvella::ui {
namespace {

// The whole full-window canvas: the help line of the tool over the grid,
// gone while a transform is previewed.
struct HelpLine : test::NoteEditorFixture {
    editors::testing::Harness h{ { 1200, 700 } };
    void SetUp() override {
        place({ Note{ .start = 0, .length = k_note_beat, .key = 60, .velocity = 100 } });
        h.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        view.canvas.full_window = true;
    }
    PaintRecording recorded() {
        return h.record([&](editors::Ui& ui) { piano_roll_canvas(view, ui, { { 0, 0 }, { 1200, 700 } }, view.open_clips); });
    }
};

TEST_F(HelpLine, ShowsTheToolsGesturesOverTheGridUnlessATransformIsPreviewed) {
    view.canvas.tool = NoteTool::Brush;
    (void)recorded();
    const PaintRecording rec = recorded();
    const Shape* line = editors::testing::text_shape(rec, "Drag: paint a note on each grid step, up and down too");
    ASSERT_NE(line, nullptr);
    // The test never sets grid_rect, so this is the grid as the canvas laid it out in the frames
    // just drawn.
    EXPECT_TRUE(view.canvas.grid_rect.contains(line->rect.center()));

    begin_note_transform(view, default_transform_params(TransformKind::Quantize, 0.25), context());
    // Without a running preview the missing line below would prove nothing, so the test stops here
    // if none began.
    ASSERT_TRUE(view.transform_preview);
    EXPECT_EQ(editors::testing::text_shape(recorded(), "Drag: paint a note on each grid step, up and down too"), nullptr);
}

} // namespace
} // namespace orvella::ui
