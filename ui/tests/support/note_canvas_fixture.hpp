#pragma once
// The note editor fixture driven through the whole canvas: an editor of
// 1000 × 600 px at the origin (its grid from (74, 74) to (1000, 474)) on the
// view's open clips, fed scripted pointer input a frame at a time.

#include "orvella/ui/piano_roll/canvas.hpp"
#include "support/note_editor_fixture.hpp"
#include "support/timeline_pane.hpp"

#include <orvella/editors_testing/harness.hpp>

namespace orvella::ui::test {

struct NoteCanvasFixture : NoteEditorFixture {
    editors::testing::Harness harness{ { 1000, 600 } };

    void body(editors::Ui& ui) { piano_roll_canvas(view, ui, { { 0, 0 }, { 1000, 600 } }, view.open_clips); }
    void frame() {
        harness.frame([&](editors::Ui& ui) { body(ui); });
    }
    editors::PaintRecording recorded() {
        return harness.record([&](editors::Ui& ui) { body(ui); });
    }
    void move(editors::Vec2 at) {
        timeline_test::push_move(harness.ui(), at);
        frame();
    }
    /** Moves there, presses in one frame and releases in the next. */
    void click(editors::Vec2 at, editors::PointerButton button = editors::PointerButton::Primary) {
        move(at);
        timeline_test::push_button(harness.ui(), at, true, button);
        frame();
        timeline_test::push_button(harness.ui(), at, false, button);
        frame();
    }
};

} // namespace orvella::ui::test
