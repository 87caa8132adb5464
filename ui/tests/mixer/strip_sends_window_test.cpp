// The sends areas of two strips and the mixer's dialogs in a real window on
// a private X server, driven frame by frame as a hand would: the levels the
// rows read, a Shift+Ctrl click, the wheel on a selected track, a row
// opening its settings, the position changed there and the send removed.

#include "orvella/ui/mixer/strip_sends.hpp"
#include "mixer/send_settings.hpp"

#include "support/document_fixture.hpp"
#include "support/drawn_glyphs.hpp"
#include "support/test_window.hpp"

#include <orvella/editors/window/window_loop.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

namespace orvella::ui {
namespace {

using editors::InputEvent;
using editors::Vec2;

// Draws the strips side by side in one window and the dialogs after it. It keeps references to the
// view and the document, so both must outlive it; the list of strips is its own.
class SendFrames final : public editors::FrameworkApp {
public:
    SendFrames(PaneState& view, Document& document, std::vector<std::uint64_t> strips)
        : view_(view), document_(document), strips_(std::move(strips)) {}
    void ui(editors::Ui& ui, editors::NativeWindow&) override {
        ImGui::SetNextWindowPos({ 0, 0 });
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("mixer", nullptr, ImGuiWindowFlags_NoDecoration);
        for (const std::uint64_t id : strips_) {
            ImGui::PushID(static_cast<int>(id));
            ImGui::BeginChild("strip", { 100.0f, 70.0f });
            strip_sends_scroll(view_, ui, document_, document_.project(), *document_.project().track(id), 63.08f);
            ImGui::EndChild();
            ImGui::PopID();
            // Kick's rows are drawn before Hat's, so in the text lookups Reverb 0 is Kick's row
            // and Reverb 1 Hat's.
            ImGui::SameLine();
        }
        ImGui::End();
        mixer_dialogs(view_, ui, document_);
    }

private:
    PaneState& view_;
    Document& document_;
    std::vector<std::uint64_t> strips_;
};

// The server is declared first, so it is up before the rest and goes last. Without one the
// constructor returns early: doc stays empty and session null, so a test has to check
// server.running() before it touches them.
struct Window : test::WindowInput {
    editors::testing::XServer server{};
    test::Rig rig{};
    std::uint64_t kick = 0, hat = 0, reverb = 0, delay = 0;
    std::optional<Document> doc{};
    PaneState view{};
    std::unique_ptr<editors::WindowSession> session{};
    std::optional<SendFrames> frames{};

    Window() {
        if (!server.running())
            return;
        Project p = Project::create("Sends", 48000);
        kick = p.add_track("Kick");
        hat = p.add_track("Hat");
        reverb = p.add_track("Reverb");
        delay = p.add_track("Delay");
        p.track_mut(reverb)->kind = TrackKind::Bus;
        p.track_mut(delay)->kind = TrackKind::Bus;
        // sends is indexed by the order of these calls: Kick's 0 is Reverb and 1 Delay, Hat's 0 is
        // Reverb.
        p.add_send(kick, reverb);
        p.add_send(kick, delay);
        p.add_send(hat, reverb);
        p.track_mut(kick)->sends[0].gain_db = -60.0f;
        p.track_mut(kick)->sends[1].gain_db = -59.94f;
        p.track_mut(hat)->sends[0].gain_db = -6.0f;
        doc.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()));
        doc->poll();
        session = test::open_test_window({ 900, 600 });
        if (session)
            frames.emplace(view, *doc, std::vector{ kick, hat });
        // The base's own session member is hidden by the one declared here and gets the bare
        // pointer; the unique_ptr keeps the ownership. app is null when the window did not open.
        WindowInput::session = session.get();
        app = frames ? &*frames : nullptr;
        frame(3);
    }
    bool ready() const { return session != nullptr; }
    // Searches the draw data of the last frame, so after a change a frame has to run before a
    // point is looked up.
    Vec2 at(std::string_view text, std::size_t nth = 0) const { return test::text_point(ImGui::GetDrawData(), text, nth); }
    void hold(editors::Modifiers m) {
        InputEvent e;
        e.kind = InputEvent::Kind::Modifiers;
        e.modifiers = m;
        push(e);
    }
    void point(Vec2 pos) {
        InputEvent e;
        e.kind = InputEvent::Kind::PointerMoved;
        e.pos = pos;
        push(e);
        frame(2);
    }
    // Press and release go in separate frames, after the pointer has already rested there for two,
    // so that the widget sees hover, press and release one after the other.
    void click(Vec2 pos) {
        point(pos);
        InputEvent e;
        e.kind = InputEvent::Kind::Button;
        e.pos = pos;
        e.pressed = true;
        push(e);
        frame();
        e.pressed = false;
        push(e);
        frame(3);
    }
    const TrackSend& send(std::uint64_t from, std::size_t index) const { return doc->project().track(from)->sends[index]; }
    // The app goes before the session that ran it, and both while the view, the document and the
    // server they use still exist.
    ~Window() {
        frames.reset();
        session.reset();
    }
};

TEST(StripSendsWindow, RowsReadTheirLevelsTakeModifiersAndTheWheelAndOpenTheirSettings) {
    Window w;
    if (!w.server.running())
        GTEST_SKIP() << "no private X server: " << w.server.error();
    ASSERT_TRUE(w.ready());
    Document& doc = *w.doc;
    EXPECT_TRUE(w.shows("-\xE2\x88\x9E")) << "-60 dB";
    EXPECT_TRUE(w.shows("-59.9"));
    EXPECT_TRUE(w.shows("-6.0"));

    editors::Modifiers both;
    both.shift = both.ctrl = both.command = true;
    w.hold(both);
    w.click(w.at("Delay"));
    w.hold({});
    w.frame(2);
    EXPECT_TRUE(w.send(w.kick, 1).mute);
    EXPECT_EQ(doc.project().track(w.kick)->sends.size(), 2u);

    // Hat's row: nothing until Hat is selected, then 0.5 dB a line.
    w.point(w.at("Reverb", 1));
    // The wheel takes no position here: it acts where point left the pointer, on Hat's row. Two
    // lines are 1 dB, taking -6 to -5 once Hat is selected.
    w.wheel(2.0f);
    EXPECT_FLOAT_EQ(w.send(w.hat, 0).gain_db, -6.0f);
    doc.selected_tracks = { w.hat };
    w.frame(2);
    w.wheel(2.0f);
    EXPECT_FLOAT_EQ(w.send(w.hat, 0).gain_db, -5.0f);
    EXPECT_EQ(doc.history.undo_stack.back().label, "Send level");

    w.click(w.at("Reverb", 1));
    ASSERT_TRUE(w.view.send_settings);
    ASSERT_TRUE(w.shows("Send of Hat"));
    EXPECT_TRUE(w.shows("The level follows the fader"));
    w.click(w.at("Pre-fader"));
    EXPECT_TRUE(w.send(w.hat, 0).pre_fader);
    EXPECT_TRUE(w.shows("The level does not follow the fader"));
    w.click(w.at("Remove the send"));
    EXPECT_TRUE(doc.project().track(w.hat)->sends.empty());
    EXPECT_EQ(doc.history.undo_stack.back().label, "Remove send");
    // Removing the send also clears the open settings, which would otherwise name a send that is
    // gone.
    EXPECT_FALSE(w.view.send_settings);
    EXPECT_FALSE(w.shows("Send of Hat"));
}

} // namespace
} // namespace orvella::ui
