// A rhythm card dragged out of the drum sequencer's Rhythms menu and let go
// over the timeline, both drawn in one real window on a private X server:
// the timeline makes a four-bar pattern of that rhythm where it lands, and
// the pattern being edited is left as it was.

#include "support/body_window.hpp"
#include "support/document_fixture.hpp"
#include "support/menu_popups.hpp"
#include "support/painted_text.hpp"
#include "support/session_input.hpp"
#include "support/test_window.hpp"

#include "orvella/editors/text/translation.hpp"
#include "orvella/ui/effect_windows/drums/pattern_tab.hpp"
#include "orvella/ui/effect_windows/drums/rhythm_library.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"
#include "orvella/ui/timeline/timeline.hpp"
#include "orvella/ui/timeline/timeline_view.hpp"

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

namespace orvella::ui {
namespace {

using editors::InputEvent;
using editors::Shape;
using editors::Vec2;

// One bar in samples, two seconds at the project's 48000 a second; the drop aimed at bar 3 is
// therefore expected to start at 2 * 96000 = 192000.
constexpr std::uint64_t k_bar = 96000;

// Hands each frame to a replaceable function, which must be set before the first frame: calling an
// empty std::function throws.
class Frames final : public editors::FrameworkApp {
public:
    std::function<void(editors::Ui&)> body;
    void ui(editors::Ui& ui, editors::NativeWindow&) override { body(ui); }
};

// Draws the timeline and the drum editor in the same frame, on one document, so that a drag begun
// in the editor can end on the timeline.
class RhythmDrag : public test::PrivateServerTest {
protected:
    test::Rig rig;
    std::shared_ptr<Document> doc;
    std::optional<TimelineView> view;
    TimelineSettings settings;
    drums::SequencerState sequencer;
    std::uint64_t pad = 0;
    // Declared after the rig, the document and the view, so it is destroyed before them, members
    // going in reverse order.
    std::unique_ptr<editors::WindowSession> session;
    Frames app;

    void SetUp() override {
        test::PrivateServerTest::SetUp();
        // A skip in the base's SetUp returns from that function alone, so this one has to stop by
        // itself before it opens a window.
        if (IsSkipped())
            return;
        Project p = Project::create("Drag", 48000);
        Track track;
        track.id = 1;
        track.name = "Drums";
        track.inserts.push_back(Insert{ .id = 10, .effect = "drums" });
        // Fills bar 1 and nothing more, which leaves bar 3 of the same track free for the dropped
        // pattern.
        Clip clip{ .id = 20, .start = 0, .length = k_bar };
        clip.notes = Shared<NoteList>(NoteList{ Note{ .start = 0, .length = 1000, .key = 36, .velocity = 100, .channel = 9 } });
        clip.variations = { 0 };
        track.clips.push_back(std::move(clip));
        p.tracks.emplace_back(std::move(track));
        // Starts above the ids given by hand here (1, 10 and 20), so that a clip made later cannot
        // share one.
        p.next_id = 100;
        doc = std::make_shared<Document>(Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()));
        view.emplace(TimelineView::create(doc));
        view->fitted = true; // 400 samples a point
        session = test::open_test_window({ 1000, 900 });
        ASSERT_TRUE(session);
        app.body = [this](editors::Ui& ui) {
            test::begin_host_window();
            timeline_ui(*view, ui, editors::Rect{ { 0, 0 }, { 1000, 600 } }, settings);
            ImGui::End();
            ImGui::SetNextWindowPos({ 0, 560 });
            ImGui::SetNextWindowSize({ 1000, 340 });
            ImGui::Begin("editor", nullptr, ImGuiWindowFlags_NoDecoration);
            // Looked up again in every frame from the current document; the dereference relies on
            // track 1 holding insert 10, as set above.
            InsertParamHost host = *InsertParamHost::of(*doc, ChainOwner::track(1), 10);
            drums::pattern_tab(ui, host, sequencer, pad, {});
            ImGui::End();
        };
        frame(3);
    }
    void frame(int count = 1) {
        for (int i = 0; i < count; ++i)
            session->frame(app);
    }
    // Draws a frame after every event, so that a press, the moves and the release reach the
    // widgets as separate steps and not as one.
    void push(InputEvent::Kind kind, Vec2 at, bool pressed = false) {
        InputEvent e;
        e.kind = kind;
        e.pos = at;
        e.pressed = pressed;
        session->ui().push_event(e);
        frame();
    }
    // Draws and records a new frame, so it shows the state after earlier events. Gives none when
    // the text is not painted, which callers must check before they dereference.
    std::optional<Vec2> centre_of(std::string_view text) {
        const editors::PaintRecording rec = test::record_frame(*session, app);
        const Shape* s = test::painted_text(rec, text);
        return s != nullptr ? std::optional(s->rect.center()) : std::nullopt;
    }
    // Moves first, so the item is already under the pointer when the button goes down; the two
    // extra frames give a popup time to appear.
    void click(Vec2 at) {
        push(InputEvent::Kind::PointerMoved, at);
        push(InputEvent::Kind::Button, at, true);
        push(InputEvent::Kind::Button, at, false);
        frame(2);
    }
};

TEST_F(RhythmDrag, ACardLetGoOverTheTimelineMakesAFourBarPatternThereAndLeavesTheEditedOne) {
    // Copied before the drag, so the checks at the end compare with the old pattern and not with
    // the live clip.
    const Clip edited = *doc->project().clip(20);
    const auto rhythms = centre_of(std::string(editors::tr("Rhythms")) + "  \xE2\x96\xBE");
    ASSERT_TRUE(rhythms);
    click(*rhythms);
    const auto genre = centre_of("Hip-hop");
    ASSERT_TRUE(genre);
    // Resting the pointer on the genre is enough to open its list, no click being sent; the card
    // can be looked for once that list is drawn.
    push(InputEvent::Kind::PointerMoved, *genre);
    frame(3);
    const auto card = centre_of("East coast  \xC2\xB7  94 BPM");
    ASSERT_TRUE(card);

    // Pressed on the card, dragged up over the drum track's row at bar 3.
    push(InputEvent::Kind::PointerMoved, *card);
    // The button stays down from here through all the moves, until the release at the target.
    push(InputEvent::Kind::Button, *card, true);
    // Time zero lies 240 points in, and at 400 samples a point two bars take 480, so x is 750. The
    // extra 30 points put the pointer 12000 samples past the bar line, yet the pattern is expected
    // exactly on it.
    const Vec2 target{ 240.0f + static_cast<float>(2 * k_bar) / 400.0f + 30.0f, 66.0f + 36.0f };
    for (int i = 1; i <= 20; ++i) {
        // Runs from 0.05 to 1 in twenty steps, so the pointer travels over the window and ends on
        // the target instead of jumping there.
        const float k = static_cast<float>(i) / 20.0f;
        push(InputEvent::Kind::PointerMoved, { card->x + (target.x - card->x) * k, card->y + (target.y - card->y) * k });
    }
    push(InputEvent::Kind::Button, target, false);
    frame(3);

    const std::size_t east = *drums::find_rhythm("East coast");
    // Exactly one entry: the whole drop is undone in one step, and opening the menus added nothing
    // to the history.
    ASSERT_EQ(doc->history.undo_stack.size(), 1u);
    EXPECT_EQ(doc->history.undo_stack.back().label, "Rhythm");
    const Track& drums_track = *doc->project().track(1);
    ASSERT_EQ(drums_track.clips.size(), 2u);
    const Clip& made = drums_track.clips[1];
    EXPECT_EQ(made.start, 2 * k_bar);
    EXPECT_EQ(made.length, 4 * k_bar);
    EXPECT_EQ(made.name, "East coast");
    // The expected notes are built for the same four bars, with 6000 samples a step, a sixteenth
    // of k_bar.
    const drums::RhythmNotes rhythm = drums::rhythm_notes(drums::RHYTHMS[east], 4, 6000.0);
    EXPECT_EQ(**made.notes, rhythm.notes);
    EXPECT_EQ(made.variations, rhythm.variations);
    const Clip& after = *doc->project().clip(20);
    EXPECT_EQ(**after.notes, **edited.notes) << "the edited pattern is unchanged";
    EXPECT_EQ(after.variations, edited.variations);
}

} // namespace
} // namespace orvella::ui
