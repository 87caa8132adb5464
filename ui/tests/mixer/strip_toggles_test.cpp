// The strips' small toggles and the one undoable change of a send: what the
// toggles draw and report, and which send edits become undo steps.

#include "mixer/strip_toggles.hpp"

#include "support/document_fixture.hpp"
#include "support/painted_text.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Rgba;
using editors::Shape;
using editors::testing::Harness;
using test::painted_text;
using test::Rig;

TEST(TagToggle, DrawsTheFirstLetterInItsExactSizeAndReportsClicks) {
    const Rgba orange = Rgba::rgb(232, 140, 50);
    struct Case {
        const char* label;
        const char* letter;
    };
    // The last label begins with a letter of two UTF-8 bytes, C3 98, so the toggle has to cut
    // after a whole character, not after the first byte.
    const Case cases[] = { { "Mute", "M" }, { "S", "S" }, { "\xC3\x98 Polarity", "\xC3\x98" } };
    for (const Case& c : cases) {
        Harness h;
        const PaintRecording rec = h.record([&](editors::Ui& ui) { tag_toggle(ui, c.label, true, orange, "Mute", { 20, 16 }); });
        EXPECT_EQ(test::painted_texts(rec), std::vector<std::string>{ c.letter }) << c.label;
    }
    Harness h;
    bool clicked = false;
    // The click is reported in one of several frames; |= keeps it, where a plain assignment would
    // let the next frame overwrite it with false.
    const auto body = [&](editors::Ui& ui) { clicked |= tag_toggle(ui, "Solo", false, orange, "Solo", { 20, 16 }); };
    h.frame(body);
    h.click({ 10, 8 });
    h.frames_until_idle(body);
    EXPECT_TRUE(clicked) << "inside its size";
    clicked = false;
    h.click({ 40, 8 });
    h.frames_until_idle(body);
    EXPECT_FALSE(clicked) << "past its width";
}

TEST(StripToggle, BothLooksClickAndTheTextLookFillsAmberWhenOn) {
    for (const bool pill : { false, true }) {
        SCOPED_TRACE(pill ? "pill" : "text");
        Harness h;
        bool clicked = false;
        // The state is passed as a constant true: the toggle reports the click through its return
        // value and leaves the change of state to its caller.
        const auto body = [&](editors::Ui& ui) { clicked |= strip_toggle(pill, ui, "Bypass", true, "Bypass", 60); };
        const PaintRecording rec = h.record(body);
        EXPECT_NE(painted_text(rec, "Bypass"), nullptr);
        const bool amber = std::any_of(rec.begin(), rec.end(), [](const Shape& s) {
            return s.kind == Shape::Kind::Rect && s.fill == k_strip_toggle_on;
        });
        EXPECT_TRUE(amber);
        h.click({ 30, 6 });
        h.frames_until_idle(body);
        EXPECT_TRUE(clicked);
    }
    Harness h;
    const PaintRecording off = h.record([](editors::Ui& ui) { strip_toggle(false, ui, "Bypass", false, "Bypass", 60); });
    EXPECT_TRUE(std::none_of(off.begin(), off.end(), [](const Shape& s) { return s.fill == k_strip_toggle_on; }));
    EXPECT_NE(painted_text(off, "Bypass")->fill, editors::black);
}

// Track A sends to bus X; the send starts pre-fader and unmuted.
struct Sends {
    // As doc is initialised through make, which fills a and x, the ids are declared above it;
    // their = 0 would otherwise run afterwards and wipe them.
    Rig rig;
    std::uint64_t a = 0, x = 0;
    Document doc;
    Sends() : doc(make(rig, a, x)) { doc.poll(); }
    static Document make(Rig& rig, std::uint64_t& a, std::uint64_t& x) {
        Project p = Project::create("Sends", 48000);
        a = p.add_track("A");
        x = p.add_track("X");
        p.track_mut(x)->kind = TrackKind::Bus;
        EXPECT_EQ(p.add_send(a, x), RoutingError::Ok);
        p.track_mut(a)->sends[0].pre_fader = true;
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env());
    }
    // A reference into the current project: read it afresh after an edit or undo. at throws when
    // the send is missing.
    const TrackSend& send() const { return doc.project().track(a)->sends.at(0); }
};

// Flips the value it finds, so two calls cancel out in the project while each still leaves a step.
const auto flip_mute = [](TrackSend& s) { s.mute = !s.mute; };

TEST(EditTrackWithUndo, GoneTracksAndSendsRecordNothingAndEachToggleIsAStep) {
    {
        Sends s;
        s.doc.history.edit("Delete", std::nullopt, [&](Project& p) { p.remove_track(s.a); });
        // The deletion is a step itself, so the count is compared with this one, not with zero.
        const std::size_t steps = s.doc.history.undo_stack.size();
        edit_track_with_undo(s.a, s.doc, "Mute send", s.x, flip_mute);
        EXPECT_EQ(s.doc.history.undo_stack.size(), steps) << "deleted track";
    }
    {
        Sends s;
        // A's one send goes to X, not to A, and X has none: the first call finds the track but no
        // such target, the second no sends at all.
        edit_track_with_undo(s.a, s.doc, "Mute send", s.a, flip_mute);
        edit_track_with_undo(s.x, s.doc, "Mute send", s.a, flip_mute);
        EXPECT_TRUE(s.doc.history.undo_stack.empty()) << "no such send";
    }
    Sends s;
    const TrackSend first = s.send();
    edit_track_with_undo(s.a, s.doc, "Mute send", s.x, flip_mute);
    edit_track_with_undo(s.a, s.doc, "Mute send", s.x, flip_mute);
    ASSERT_EQ(s.doc.history.undo_stack.size(), 2u);
    EXPECT_EQ(s.doc.history.undo_stack[0].label, "Mute send");
    EXPECT_FALSE(s.send().mute);
    edit_track_with_undo(s.a, s.doc, "Send position", s.x, [](TrackSend& t) { t.pre_fader = !t.pre_fader; });
    EXPECT_FALSE(s.send().pre_fader);
    // Two undos take back the position and the second flip, leaving the send muted by the first;
    // the third returns it to the copy taken before all edits.
    s.doc.history.undo();
    s.doc.history.undo();
    EXPECT_TRUE(s.send().mute);
    s.doc.history.undo();
    EXPECT_EQ(s.send(), first);
}

} // namespace
} // namespace orvella::ui
