// The Kesto-EQ's editor in a real window on a private X server, over the
// parameter host of an EQ insert of a real document, the pointer scripted
// through the window layer frame by frame: a double-click adds a band where
// it lands, the handle asks for the grab cursor (Ctrl: vertical resize), a
// drag is one undo step, and a double-click on the handle removes it.

#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include "support/document_fixture.hpp"
#include "support/test_window.hpp"

#include <orvella/editors/effects/editor_state.hpp>
#include <orvella/editors/effects/effect_editor.hpp>
#include <orvella/editors/window/window_loop.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <cmath>
#include <optional>

namespace orvella::ui {
namespace {

using editors::InputEvent;
using editors::Vec2;

constexpr std::uint64_t k_insert = 10;

class EqFrames final : public editors::FrameworkApp {
public:
    EqFrames(Document& document, editors::EditorState& state) : document_(document), state_(state) {}
    void ui(editors::Ui& ui, editors::NativeWindow&) override {
        recording.clear();
        ui.set_recording(&recording);
        test::begin_host_window();
        InsertParamHost host = *InsertParamHost::of(document_, ChainOwner::track(1), k_insert);
        editors::effect_editor(ui, host, {}, state_);
        ImGui::End();
        ui.set_recording(nullptr);
        cursor = ui.cursor();
    }
    editors::PaintRecording recording;
    editors::CursorIcon cursor = editors::CursorIcon::Default;

private:
    Document& document_;
    editors::EditorState& state_;
};

struct Window : test::WindowInput {
    editors::testing::XServer server{};
    test::Rig rig{};
    std::optional<Document> doc{};
    editors::EditorState state{};
    std::unique_ptr<editors::WindowSession> session{};
    std::optional<EqFrames> frames{};

    Window() {
        if (!server.running())
            return;
        Project p = Project::create("EQ", 48000);
        Track t;
        t.id = 1;
        t.inserts.push_back(Insert{ .id = k_insert, .effect = "eq", .params = {} });
        p.tracks.emplace_back(std::move(t));
        p.next_id = 100;
        doc.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()));
        session = test::open_test_window({ 1000, 640 });
        if (session)
            frames.emplace(*doc, state);
        WindowInput::session = session.get();
        app = frames ? &*frames : nullptr;
        frame(3);
    }
    ~Window() {
        frames.reset();
        session.reset();
    }
    bool ready() const { return session != nullptr; }
    editors::Rect canvas() const {
        for (const editors::Shape& s : frames->recording)
            if (s.kind == editors::Shape::Kind::Rect && s.rounding == 8.0f && s.rect.height() == 340.0f)
                return s.rect;
        return {};
    }
    float x_of(float hz) const {
        const editors::Rect r = canvas();
        return r.min.x + r.width() * std::log10(hz / 20.0f) / 3.0f;
    }
    float param(const std::string& id) const {
        const auto& params = doc->project().insert(ChainOwner::track(1), k_insert)->params;
        const auto it = params.find(id);
        return it == params.end() ? NAN : it->second;
    }
    void ctrl(bool down) {
        InputEvent e;
        e.kind = InputEvent::Kind::Modifiers;
        e.modifiers.ctrl = e.modifiers.command = down;
        push(e);
        frame();
    }
    void double_click_at(Vec2 pos) {
        move(pos);
        for (int i = 0; i < 2; ++i) {
            button(true);
            button(false);
        }
        frame(2);
    }
};

TEST(EqEditorWindow, BandsAreAddedDraggedAndRemovedOnTheCanvas) {
    Window w;
    if (!w.server.running())
        GTEST_SKIP() << "no private X server: " << w.server.error();
    ASSERT_TRUE(w.ready());
    ASSERT_GT(w.canvas().width(), 0.0f);
    const float cy = w.canvas().center().y;

    // A double-click at 25 Hz: a low cut in band 1, selected.
    w.double_click_at({ w.x_of(25.0f), cy });
    EXPECT_EQ(w.param("b1_used"), 1.0f);
    EXPECT_EQ(w.param("b1_type"), 3.0f);
    EXPECT_NEAR(w.param("b1_freq"), 25.0f, 0.1f);
    EXPECT_EQ(w.param("b1_q"), 0.707f);
    EXPECT_EQ(w.state.eq_view.selected, 0u);
    const std::size_t after_add = w.doc->history.undo_stack.size();
    w.frame(40);  // no double click with the next press

    // A bell at 1 kHz, 39 px above the centre line: +3 dB.
    w.double_click_at({ w.x_of(1000.0f), cy - 39.0f });
    EXPECT_EQ(w.param("b2_type"), 0.0f);
    EXPECT_NEAR(w.param("b2_gain"), 3.0f, 1e-3f);
    EXPECT_EQ(w.doc->history.undo_stack.size(), after_add + 1);
    w.frame(40);

    // Over the handle: the grab cursor, with Ctrl the vertical resize.
    w.move({ w.x_of(1000.0f) + 3.0f, cy - 39.0f });
    w.frame();
    EXPECT_EQ(w.frames->cursor, editors::CursorIcon::Grab);
    w.ctrl(true);
    EXPECT_EQ(w.frames->cursor, editors::CursorIcon::ResizeVertical);
    w.ctrl(false);

    // Dragged 39 px further up in several frames: +6 dB, one undo step.
    const std::size_t before_drag = w.doc->history.undo_stack.size();
    w.button(true);
    for (int i = 1; i <= 6; ++i)
        w.move({ w.x_of(1000.0f) + 3.0f, cy - 39.0f - 6.5f * static_cast<float>(i) });
    w.button(false);
    w.frame(2);
    EXPECT_NEAR(w.param("b2_gain"), 6.0f, 1e-3f);
    EXPECT_EQ(w.doc->history.undo_stack.size(), before_drag + 1);
    EXPECT_FALSE(w.doc->history.merge_open);
    w.frame(40);

    // A double-click on the handle takes the band out, keeping its values.
    w.double_click_at({ w.x_of(1000.0f), cy - 78.0f });
    EXPECT_EQ(w.param("b2_used"), 0.0f);
    EXPECT_NEAR(w.param("b2_gain"), 6.0f, 1e-3f);
}

} // namespace
} // namespace orvella::ui
