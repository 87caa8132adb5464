// A strip's readout, fader, pan knob and switches in a real window on a
// private X server: a track under a VCA dragged to the fader's top, the
// wheel refused on an unselected strip and taken on a selected one, and a
// mute clicked, frame by frame as the window layer delivers the input.

#include "mixer/strip_controls.hpp"
#include "mixer/switch_blocks.hpp"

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

constexpr Vec2 k_fader_at{ 10.0f, 80.0f };
constexpr float k_fader_height = 216.0f;

class StripFrames final : public editors::FrameworkApp {
public:
    StripFrames(Document& document, std::uint64_t track) : document_(document), track_(track) {}
    void ui(editors::Ui& ui, editors::NativeWindow&) override {
        test::begin_host_window();
        // The frame's own copy of the project: the fader's and the switches'
        // edits replace the document's track while later controls read it.
        const Project project = document_.project();
        const Track& t = *project.track(track_);
        const float gain = effective_gain_db(document_, t);
        ImGui::SetCursorScreenPos({ 10.0f, 10.0f });
        ImGui::BeginGroup();
        ImGui::Dummy({ 120.0f, 0.0f });
        strip_gain_readout(ui, document_, t, gain);
        ImGui::EndGroup();
        ImGui::SetCursorScreenPos({ k_fader_at.x, k_fader_at.y });
        strip_gain_fader(ui, document_, t, true, gain, k_fader_height);
        ImGui::SetCursorScreenPos({ 80.0f, 80.0f });
        fader_column_switches(ui, document_, t);
        ImGui::SetCursorScreenPos({ 140.0f, 80.0f });
        strip_pan_control(ui, document_, t, true, 80.0f);
        ImGui::End();
    }

private:
    Document& document_;
    std::uint64_t track_;
};

struct Window : test::WindowInput {
    editors::testing::XServer server{};
    test::Rig rig{};
    std::uint64_t hat = 0, vca = 0;
    std::optional<Document> doc{};
    std::unique_ptr<editors::WindowSession> session{};
    std::optional<StripFrames> frames{};

    Window() {
        if (!server.running())
            return;
        Project p = Project::create("Strip", 48000);
        hat = p.add_track("Hat");
        vca = p.add_track("Drums VCA");
        p.track_mut(vca)->kind = TrackKind::Vca;
        p.track_mut(vca)->gain_db = 6.0f;
        p.track_mut(hat)->vca = vca;
        doc.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()));
        doc->poll();
        session = test::open_test_window({ 400, 360 });
        if (session)
            frames.emplace(*doc, hat);
        WindowInput::session = session.get();
        app = frames ? &*frames : nullptr;
        frame(3);
    }
    bool ready() const { return session != nullptr; }
    const Track& track() const { return *doc->project().track(hat); }
    ~Window() {
        frames.reset();
        session.reset();
    }
};

TEST(StripControlsWindow, TheFaderDragsAndWheelsAndTheMuteSwitches) {
    Window w;
    if (!w.server.running())
        GTEST_SKIP() << "no private X server: " << w.server.error();
    ASSERT_TRUE(w.ready());
    Document& doc = *w.doc;
    EXPECT_TRUE(w.shows("+6.0")) << "its own 0 dB and the VCA's +6";

    // From the fader's knob at +6 past its top: +12 shown, +6 kept.
    const float x = k_fader_at.x + 11.0f;
    const float from = k_fader_at.y + k_fader_height - 8.0f - 0.9f * (k_fader_height - 16.0f);
    w.move({ x, from });
    w.button(true);
    for (int i = 1; i <= 8; ++i)
        w.move({ x, from - 10.0f * static_cast<float>(i) });
    w.button(false);
    w.frame(2);
    EXPECT_NEAR(w.track().gain_db, 6.0f, 1e-4f);
    EXPECT_TRUE(w.shows("+12.0"));
    ASSERT_EQ(doc.history.undo_stack.size(), 1u);
    EXPECT_EQ(doc.history.undo_stack.back().label, "Gain Hat");
    EXPECT_FALSE(doc.history.merge_open);

    w.move({ x, from + 60.0f });
    w.wheel(-4.0f);
    EXPECT_NEAR(w.track().gain_db, 6.0f, 1e-4f) << "not selected: the wheel is the page's";
    doc.selected_tracks = { w.hat };
    w.frame(2);
    w.wheel(-4.0f);
    EXPECT_NEAR(w.track().gain_db, 4.0f, 1e-4f) << "half a dB a line";
    EXPECT_EQ(doc.history.undo_stack.size(), 2u);

    // M is the first switch of the column at (80, 80).
    w.move({ 92.0f, 90.0f });
    w.button(true);
    w.button(false);
    w.frame(2);
    EXPECT_TRUE(w.track().mute);
    EXPECT_EQ(doc.history.undo_stack.back().label, "Mute Hat");
}

} // namespace
} // namespace orvella::ui
