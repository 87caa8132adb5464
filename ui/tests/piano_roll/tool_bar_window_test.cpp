// The Piano roll pane's tool bar in the real window on a MIDI clip of 12
// notes beside a second track's clip: tool buttons under Zoom and after a
// click, the eraser's hover text in both languages, the chord switch and its
// kind button, the note count, "Frame the notes" and the ghost notes switch.
#include "support/drawn_glyphs.hpp"
#include "support/window_rig.hpp"

#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/ui/piano_roll/canvas.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Rect;
using editors::Shape;
using editors::Vec2;

constexpr std::uint64_t k_beat = 24000;

struct ToolBarWindow {
    std::uint64_t clip = 0;
    test::WindowRig t{ { 1400, 900 }, [this](test::AppRig& r) {
                          r.adjust = [&r, this](AppStart& start) {
                              Project p = Project::create("Bar", 48000);
                              NoteList notes;
                              for (std::uint64_t i = 0; i < 12; ++i)
                                  notes.push_back(Note{ .start = i * k_beat, .length = k_beat / 2,
                                                        .key = static_cast<std::uint8_t>(60 + i % 5), .velocity = 90 });
                              clip = *p.add_midi_clip(p.add_track("Keys"), 0, 16 * k_beat, notes);
                              // Another track's clip under the same keys and time: the ghost notes.
                              (void)p.add_midi_clip(p.add_track("Pads"), 0, 16 * k_beat, notes);
                              start.document = std::make_shared<Document>(
                                  Document::create(std::move(p), std::nullopt, r.folders(), false, r.rig.env()));
                          };
                      } };

    PianoRollView& roll() { return t.app->view().roll_notes; }
    Rect grid() { return roll().canvas.grid_rect; }
    /** The tool bar's middle line: 17 below its top, which lies 74 above the grid. */
    float bar_mid() { return grid().min.y - 74.0f + 17.0f; }
    /** Tool button t's rectangle, from the note count's right edge. */
    Rect tool(const PaintRecording& rec, int t) {
        float from = 0.0f;
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Text && s.text.ends_with(" notes") && s.rect.center().y < grid().min.y)
                from = s.rect.max.x;
        const float x = from + 4.0f + 9.0f + 4.0f + 32.0f * static_cast<float>(t);
        return { { x, bar_mid() - 12.0f }, { x + 28.0f, bar_mid() + 12.0f } };
    }
    std::size_t selected_tools(const PaintRecording& rec) {
        const editors::Rgba fill = editors::scale_opacity(editors::dark_palette().accent, 0.28f);
        return static_cast<std::size_t>(std::count_if(rec.begin(), rec.end(), [&](const Shape& s) {
            // Left of the view buttons, whose ghost notes switch is on.
            return s.kind == Shape::Kind::Rect && s.fill == fill && s.rect.width() == 28.0f &&
                   s.rect.center().y < grid().min.y && s.rect.max.x < grid().max.x - 100.0f;
        }));
    }
    bool tooltip_shows(std::string_view text) {
        ImGui::SetCurrentContext(t.ui().context());
        return !test::drawn_text(ImGui::GetDrawData(), text).empty();
    }
    /** The ghost notes' boxes: faint rectangles of the other track in the grid. */
    std::size_t ghost_boxes(const PaintRecording& rec) {
        const Project& p = t.app->document()->project();
        const auto& pads = p.tracks.at(1).get();
        const editors::Rgba fill = editors::scale_opacity(
            editors::adapt_color_for_light(editors::Rgba::rgb(pads.color.r, pads.color.g, pads.color.b)), 0.1f);
        return static_cast<std::size_t>(std::count_if(rec.begin(), rec.end(), [&](const Shape& s) {
            return s.kind == Shape::Kind::Rect && s.fill == fill && grid().contains(s.rect.center());
        }));
    }
};

TEST(ToolBarWindow, ToolsChordsCountsFramingAndGhostNotes) {
    ToolBarWindow w;
    if (!w.t.ready())
        GTEST_SKIP() << w.t.error;
    w.t.app->reveal_pane(&w.t.ui(), Pane::PianoRoll);
    w.t.app->view().timeline.selected_clips = { w.clip };
    w.t.frame(6);
    ASSERT_TRUE(w.t.paints("12 notes"));

    // Zoom, set by the canvas itself, selects none of the five buttons.
    w.roll().canvas.tool = NoteTool::Zoom;
    PaintRecording rec = w.t.record();
    EXPECT_EQ(w.selected_tools(rec), 0u);
    const Rect pencil = w.tool(rec, 1);
    w.t.click(pencil.center());
    EXPECT_EQ(w.roll().canvas.tool, NoteTool::Pencil);
    EXPECT_EQ(w.selected_tools(w.t.record()), 1u);

    // The eraser's hover text, then in French with the number kept.
    const Rect eraser = w.tool(rec, 4);
    w.t.pointer(eraser.center());
    w.t.frame(2);
    EXPECT_TRUE(w.tooltip_shows("Eraser (5)"));
    EXPECT_TRUE(w.tooltip_shows("Click or drag over notes to remove them"));
    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    w.t.frame(2);
    EXPECT_TRUE(w.tooltip_shows("Gomme (5)"));
    EXPECT_TRUE(w.tooltip_shows("Cliquer ou glisser sur les notes pour les supprimer"));
    editors::set_language(editors::InterfaceLanguage::English);

    // The chord switch, after the tools and a separator.
    const Vec2 chord{ eraser.max.x + 4.0f + 9.0f + 4.0f + 14.0f, w.bar_mid() };
    EXPECT_FALSE(w.t.paints("Major  \u23F7"));
    w.t.click(chord);
    EXPECT_TRUE(w.roll().chord_switch);
    EXPECT_TRUE(w.t.paints("Major  \u23F7"));
    w.t.click(chord);
    EXPECT_FALSE(w.t.paints("Major  \u23F7"));

    w.roll().selection = { 0, 1, 2 };
    EXPECT_TRUE(w.t.paints("3 of 12 notes"));

    // "Frame the notes" brings notes scrolled far away back into the grid.
    w.roll().canvas.scroll_x = 600.0 * 48000.0;
    w.t.frame(2);
    const Vec2 frame_button{ w.grid().max.x - 8.0f - 14.0f, w.bar_mid() };
    w.t.click(frame_button);
    const PianoRollCanvasState& c = w.roll().canvas;
    const float first_x = w.grid().min.x + static_cast<float>((0.0 - c.scroll_x) / c.samples_per_pixel);
    const float last_x = w.grid().min.x + static_cast<float>((11.5 * k_beat - c.scroll_x) / c.samples_per_pixel);
    EXPECT_GE(first_x, w.grid().min.x - 1.0f);
    EXPECT_LE(last_x, w.grid().max.x);

    // The ghost notes switch hides the other track's notes.
    w.t.pointer({ w.grid().center() });
    w.t.frame(2);
    ASSERT_GT(w.ghost_boxes(w.t.record()), 0u);
    w.t.click({ frame_button.x - 32.0f, w.bar_mid() });
    EXPECT_FALSE(w.roll().canvas.show_other_tracks);
    w.t.pointer({ w.grid().center() });
    w.t.frame(2);
    EXPECT_EQ(w.ghost_boxes(w.t.record()), 0u);
}

} // namespace
} // namespace orvella::ui
