// The full-window note editor in the real window: a double click on a MIDI
// clip opens it with the Pencil and one Tracks row, "+ Add a track" brings
// in another track's clip on the next frame, the Right key nudges the
// selected note by a grid step as one undoable step, and the full-screen
// button fills the window until Escape.
#include "support/drawn_glyphs.hpp"
#include "support/menu_popups.hpp"
#include "support/window_rig.hpp"

#include "orvella/ui/keys/editor_keys.hpp"
#include "orvella/ui/piano_roll/canvas.hpp"
#include "orvella/ui/prefs/keymap.hpp"

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Rect;
using editors::Shape;
using editors::Vec2;

constexpr std::uint64_t k_bar = 96000;

struct FullWindowEditor {
    std::uint64_t keys_clip = 0;
    std::uint64_t bass_clip = 0;
    test::WindowRig t{ { 1400, 900 }, [this](test::AppRig& r) {
                          r.adjust = [&r, this](AppStart& start) {
                              Project p = Project::create("Parts", 48000);
                              keys_clip = *p.add_midi_clip(p.add_track("Keys"), 0, 2 * k_bar,
                                                           { Note{ .start = 24000, .length = 12000, .key = 60, .velocity = 100 } });
                              bass_clip = *p.add_midi_clip(p.add_track("Bass"), 0, 2 * k_bar,
                                                           { Note{ .start = 0, .length = 12000, .key = 40, .velocity = 100 } });
                              start.prefs.keymap = Keymap::preset_bindings(KeymapPreset::Orvella);
                              start.document = std::make_shared<Document>(
                                  Document::create(std::move(p), std::nullopt, r.folders(), false, r.rig.env()));
                          };
                      } };

    TimelineView& timeline() { return t.app->view().timeline; }
    PianoRollView& notes() { return t.app->view().timeline_notes; }
    Vec2 on_clip(std::size_t row) {
        const TimelineView& v = timeline();
        return { v.clip_area.min.x + static_cast<float>((12000.0 - v.scroll_samples) / v.samples_per_pixel),
                 v.clip_area.min.y + v.row_tops[row] - v.scroll_y + 40.0f };
    }
    /** The Tracks column: left of the keyboard, which lies left of the grid. */
    Rect column() {
        const Rect g = notes().canvas.grid_rect;
        return { { g.min.x - 74.0f - 1.0f - k_tracks_list_width, g.min.y - 40.0f }, { g.min.x - 74.0f - 1.0f, g.max.y } };
    }
    /** The part names: texts starting 8 + 12 in from the column's left. */
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        const Rect c = column();
        for (const Shape& s : t.record())
            if (s.kind == Shape::Kind::Text && std::abs(s.rect.min.x - (c.min.x + 20.0f)) < 0.5f &&
                s.rect.center().y > c.min.y)
                out.push_back(s.text);
        return out;
    }
    /** Where the open popup drew `text`. */
    std::optional<Vec2> in_popup(std::string_view text) {
        ImGuiWindow* menu = test::open_popup(*t.ui().context(), 0);
        if (menu == nullptr)
            return std::nullopt;
        for (const Vec2 p : test::drawn_text(drawn(), text))
            if (menu->Rect().Contains(ImVec2{ p.x + 3.0f, p.y + 5.0f }))
                return Vec2{ p.x + 3.0f, p.y + 5.0f };
        return std::nullopt;
    }
    ImDrawData* drawn() {
        ImGui::SetCurrentContext(t.ui().context());
        return ImGui::GetDrawData();
    }
    std::string last_label() {
        const auto& undo = t.app->document()->history.undo_stack;
        return undo.empty() ? std::string() : undo.back().label;
    }
};

/** Frames until `done` holds: each step's effect shows after as many frames
    as the machine takes, never after a fixed count. */
template <typename Done> bool frames_until(test::WindowRig& t, Done&& done, int limit = 600) {
    for (int i = 0; i < limit && !done(); ++i)
        t.frame();
    return done();
}

/** Two clicks at `at` that the toolkit takes for a double click however
    slowly the frames come: it measures the time between the presses on the
    frames' own clock, which a loaded machine stretches past its
    double-click time. */
void double_click(test::WindowRig& t, Vec2 at) {
    ImGuiIO& io = t.ui().context()->IO;
    const float kept = io.MouseDoubleClickTime;
    io.MouseDoubleClickTime = 3600.0f;
    t.click(at);
    t.click(at);
    io.MouseDoubleClickTime = kept;
}

TEST(FullWindowEditor, OpensOnAClipAddsATrackNudgesAndGoesFullScreen) {
    FullWindowEditor w;
    if (!w.t.ready())
        GTEST_SKIP() << w.t.error;
    w.t.frame(4);
    const Vec2 clip = w.on_clip(0);
    w.t.pointer(clip);
    w.t.frame();
    double_click(w.t, clip);
    ASSERT_TRUE(frames_until(w.t, [&] { return w.t.app->view().timeline_notes_open; }));
    EXPECT_EQ(w.notes().canvas.tool, NoteTool::Pencil);
    ASSERT_TRUE(frames_until(w.t, [&] { return !w.rows().empty(); }));
    EXPECT_EQ(w.rows(), std::vector<std::string>{ "Keys" });

    // "+ Add a track" › Bass: its row shows from the next frame on.
    ASSERT_TRUE(frames_until(w.t, [&] { return !test::drawn_text(w.drawn(), "+ Add a track").empty(); }));
    const Vec2 add = test::text_point(w.drawn(), "+ Add a track");
    w.t.click(add);
    std::optional<Vec2> bass;
    ASSERT_TRUE(frames_until(w.t, [&] { return (bass = w.in_popup("Bass")).has_value(); }));
    w.t.pointer(*bass);
    w.t.frame(2);
    w.t.click(*bass);
    ASSERT_TRUE(frames_until(w.t, [&] { return w.rows().size() == 2; }));
    EXPECT_EQ(w.timeline().selected_clips, (std::vector<std::uint64_t>{ w.keys_clip, w.bass_clip }));
    EXPECT_EQ(w.rows(), (std::vector<std::string>{ "Keys", "Bass" }));

    // The Keys note selected, Right moves it one 1/16 step (6000 samples).
    const auto keys_index = [&] {
        const auto c = note_edit_context(w.notes());
        for (std::size_t i = 0; c && i < c->notes.size(); ++i)
            if (c->notes[i].key == 60)
                return i;
        return std::size_t{ 0 };
    }();
    // A press on the Tracks column's empty part gives the editor the keys.
    w.t.click({ w.column().center().x, w.column().max.y - 10.0f });
    w.notes().selection = { keys_index };
    ASSERT_TRUE(frames_until(w.t, [&] { return w.notes().focused; }));
    w.t.key(editors::Key::Right);
    EXPECT_TRUE(frames_until(w.t, [&] { return w.last_label() == "Nudge notes"; })) << w.last_label();
    EXPECT_EQ(w.t.app->document()->project().clip(w.keys_clip)->notes->get().at(0).start, 30000u);
    ASSERT_TRUE(w.t.click_text("Edit"));
    ASSERT_TRUE(frames_until(w.t, [&] { return test::open_popup(*w.t.ui().context(), 0) != nullptr; }));
    const PaintRecording edit = w.t.record();
    ImGuiWindow* menu = test::open_popup(*w.t.ui().context(), 0);
    ASSERT_NE(menu, nullptr);
    const std::vector<std::string> labels = test::row_labels(edit, *menu);
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Undo Nudge notes"), labels.end());
    ASSERT_TRUE(w.t.click_text("Edit")); // closes it again
    ASSERT_TRUE(frames_until(w.t, [&] { return test::open_popup(*w.t.ui().context(), 0) == nullptr; }));

    // The full-screen button is the last of the row, after the key menu,
    // a separator and the three zoom buttons.
    const PaintRecording rec = w.t.record();
    const auto scale = std::find_if(rec.begin(), rec.end(), [](const Shape& s) {
        return s.kind == Shape::Kind::Text && s.text == "No scale  \u23F7";
    });
    ASSERT_NE(scale, rec.end());
    const Vec2 full{ scale->rect.max.x + 8.0f + 2.0f + 9.0f + 2.0f + 3.0f * 30.0f + 14.0f, scale->rect.center().y };
    w.t.click(full);
    EXPECT_TRUE(frames_until(w.t, [&] { return is_full_screen(w.t.ui(), k_note_editor_id); }));
    w.t.key(editors::Key::Escape);
    EXPECT_TRUE(frames_until(w.t, [&] { return !is_full_screen(w.t.ui(), k_note_editor_id); }));
}

} // namespace
} // namespace orvella::ui
