// The transform window in the real window: a right-click on a note of the
// Piano roll pane opens its menu, Transform › Humanize previews the moved
// notes under the settings panel, Enter applies as one step that Edit ›
// Undo names, and a second preview closed with Escape changes nothing.
#include "support/menu_popups.hpp"
#include "support/window_rig.hpp"

#include "orvella/ui/piano_roll/canvas.hpp"
#include "piano_roll/notes_area.hpp"
#include "piano_roll/transform_window.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace orvella::ui {
namespace {

using editors::Shape;
using editors::Vec2;

// Plays a user's session on a real app window, with input sent to places where text and notes were
// actually painted. TransformWindowApp starts the rig on a project with one four-note clip, and
// its helpers find a popup row by reading a paint recording and then push pointer events at that
// row. The test compares three things: the document's notes, the preview held in the piano roll
// view, and the painted text. Input shows its effect only after frames have run, so the steps run
// frames before the state is read.
constexpr std::uint64_t k_beat = 24000;

struct TransformWindowApp {
    // Written by the rig's callback below. It is declared before the rig so that its own
    // initialiser runs first; declared after, it would put 0 back over an id set while the rig was
    // being constructed.
    std::uint64_t clip = 0;
    // The callback holds `this` and writes the clip id through it, so the object has to stay at
    // its address while the rig can still call it.
    test::WindowRig t{ { 1400, 900 }, [this](test::AppRig& r) {
                          r.adjust = [&r, this](AppStart& start) {
                              Project p = Project::create("Transforms", 48000);
                              NoteList notes;
                              // The notes start on beats 1, 3, 5 and 7 and last one beat each,
                              // with keys 60, 62, 64 and 66, so none touches its neighbour and
                              // each has a rectangle of its own to click.
                              for (std::uint8_t i = 0; i < 4; ++i)
                                  notes.push_back(Note{ .start = (1 + 2 * i) * k_beat, .length = k_beat,
                                                        .key = static_cast<std::uint8_t>(60 + 2 * i), .velocity = 80 });
                              // The id is kept because the test later selects the clip and reads
                              // its notes back through it.
                              clip = *p.add_midi_clip(p.add_track("Keys"), 0, 16 * k_beat, std::move(notes));
                              start.document = std::make_shared<Document>(
                                  Document::create(std::move(p), std::nullopt, r.folders(), false, r.rig.env()));
                          };
                      } };

    PianoRollView& roll() { return t.app->view().roll_notes; }
    // Returns a copy, so a list taken before an edit can be compared with one taken after it.
    std::vector<Note> notes() { return t.app->document()->project().clip(clip)->notes->get(); }
    /** Hovers, then clicks, the painted row `label` of the popup at `depth`. */
    bool choose(std::string_view label, int depth = 0) {
        // The labels are looked up in this recording, so the popup must already be open and
        // painted when it is taken. A label has to match in full, and the first match is used.
        const editors::PaintRecording rec = t.record();
        ImGuiWindow* menu = test::open_popup(*t.ui().context(), depth);
        if (menu == nullptr)
            return false;
        for (const Shape* s : test::texts_in(rec, *menu))
            if (s->text == label) {
                // The pointer rests on the row for three frames before the click lands on the same
                // point, so the menu has seen the hover by then.
                t.pointer(s->rect.center());
                t.frame(3);
                t.click(s->rect.center());
                return true;
            }
        return false;
    }
    /** Hovers the submenu title `label` until its submenu opens. */
    bool open_submenu(std::string_view label) {
        const editors::PaintRecording rec = t.record();
        ImGuiWindow* menu = test::open_popup(*t.ui().context(), 0);
        if (menu == nullptr)
            return false;
        for (const Shape* s : test::texts_in(rec, *menu))
            if (s->text == label) {
                t.pointer(s->rect.center());
                t.frame(4);
                // Hovering alone has to open the submenu; no click is sent. Success means that a
                // second popup, one level deeper, exists after four frames.
                return test::open_popup(*t.ui().context(), 1) != nullptr;
            }
        return false;
    }
    void right_click(Vec2 at) {
        t.pointer(at);
        // One frame with the pointer in place lets the view learn what lies under it before the
        // button goes down.
        t.frame();
        editors::InputEvent e;
        e.kind = editors::InputEvent::Kind::Button;
        e.button = editors::PointerButton::Secondary;
        e.pos = at;
        // One event is pushed twice, first pressed and then released, before the next frame runs.
        for (bool pressed : { true, false }) {
            e.pressed = pressed;
            t.push(e);
        }
        t.frame(4);
    }
    /** Where the project's first note is drawn without a preview. */
    std::optional<editors::Rect> first_note_rect() {
        // Worked out from the current view and notes at each call, so it has to be asked again
        // after an edit. The clip must hold at least one note.
        return note_rect(roll(), notes().front());
    }
};

TEST(TransformWindowApp, HumanizeFromTheNoteMenuAppliesWithEnterAndEscapeDropsASecondPreview) {
    TransformWindowApp w;
    // Where the window cannot be set up the test is skipped with the rig's reason, not failed.
    if (!w.t.ready())
        GTEST_SKIP() << w.t.error;
    w.t.app->reveal_pane(&w.t.ui(), Pane::PianoRoll);
    // The piano roll edits the clip selected on the timeline, so the selection is set first and
    // given six frames to reach the pane.
    w.t.app->view().timeline.selected_clips = { w.clip };
    w.t.frame(6);
    const std::vector<Note> before = w.notes();
    const std::optional<editors::Rect> first = w.first_note_rect();
    ASSERT_TRUE(first);

    w.right_click(first->center());
    ImGuiWindow* menu = test::open_popup(*w.t.ui().context(), 0);
    ASSERT_NE(menu, nullptr) << "the note menu opens";
    // Nothing was selected by hand, so this text also shows that the right-click itself took the
    // note under it.
    EXPECT_TRUE(w.t.paints("1 of 4 notes"));
    ASSERT_TRUE(w.open_submenu("Transform"));
    ASSERT_TRUE(w.choose("Humanize", 1));
    w.t.frame(3);
    ASSERT_TRUE(w.roll().transform_preview);
    const editors::PaintRecording panel = w.t.record();
    EXPECT_TRUE(w.t.painted(panel, "Apply").has_value());
    EXPECT_TRUE(w.t.painted(panel, "1 notes").has_value());
    EXPECT_EQ(w.notes(), before) << "only previewed";
    // The document still holds the old notes at this point, so the changed ones are computed from
    // the preview, the edit context and the scale.
    const std::optional<NoteEditContext> context = note_edit_context(w.roll());
    ASSERT_TRUE(context);
    EXPECT_NE(preview_result(*w.roll().transform_preview, *context, w.roll().scale).notes, before)
        << "the notes drawn are the humanized ones";

    w.t.key(editors::Key::Enter);
    w.t.frame(3);
    EXPECT_FALSE(w.roll().transform_preview);
    // Becomes the baseline for the second half, where Escape must leave exactly this list.
    const std::vector<Note> applied = w.notes();
    EXPECT_NE(applied, before);
    // Compares from index 1 on, so it relies on the moved note staying first in the list.
    EXPECT_EQ(std::vector<Note>(applied.begin() + 1, applied.end()), std::vector<Note>(before.begin() + 1, before.end()))
        << "only the selected note moved";
    ASSERT_TRUE(w.t.click_text("Edit"));
    const editors::PaintRecording edit = w.t.record();
    ImGuiWindow* edit_menu = test::open_popup(*w.t.ui().context(), 0);
    ASSERT_NE(edit_menu, nullptr);
    const std::vector<std::string> rows = test::row_labels(edit, *edit_menu);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Undo Humanize"), rows.end());
    // Closes the Edit menu, so that the popup found at depth 0 after the next right-click is the
    // note menu again.
    w.t.key(editors::Key::Escape);
    w.t.frame(3);

    // A second preview, closed with Escape, leaves the notes as they were.
    const std::optional<editors::Rect> again = w.first_note_rect();
    // The applied step may have moved the note, so the earlier rectangle no longer tells where to
    // click.
    ASSERT_TRUE(again);
    w.right_click(again->center());
    ASSERT_TRUE(w.open_submenu("Transform"));
    ASSERT_TRUE(w.choose("Stretch", 1));
    w.t.frame(3);
    ASSERT_TRUE(w.roll().transform_preview);
    w.t.key(editors::Key::Escape);
    w.t.frame(3);
    EXPECT_FALSE(w.roll().transform_preview);
    EXPECT_EQ(w.notes(), applied);
    EXPECT_EQ(w.t.app->view().timeline.selected_clips, std::vector<std::uint64_t>{ w.clip })
        << "Escape dropped the preview, not the clip under the editor";
    EXPECT_EQ(w.roll().open_clips, std::vector<std::uint64_t>{ w.clip });
}

} // namespace
} // namespace orvella::ui
