// The Mixer pane's tool bar in a real window on a private X server, as
// narrow as a small pane: what its buttons read for the project (groups
// off, the console model, colours off), where the console group goes when
// the bar is short of room, the Express Mix button's colours in both
// palettes and what its click asks for, the width mode's tooltip without a
// key, the import status, and the Add menu queueing its choice.

#include "mixer/mixer_toolbar.hpp"

#include "support/body_window.hpp"
#include "support/document_fixture.hpp"
#include "support/drawn_glyphs.hpp"
#include "support/painted_text.hpp"
#include "support/session_input.hpp"
#include "support/test_window.hpp"

#include "orvella/ui/menus/menu_rows.hpp"

#include <orvella/editors/window/window_loop.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <functional>

namespace orvella::ui {
namespace {

using editors::Rgba;
using editors::Shape;
using editors::Vec2;

// Narrow enough that the centred console group would run into the left group.
constexpr Vec2 k_window{ 520.0f, 420.0f };

// Draws the tool bar alone in a host window, as wide as the room that window leaves for its
// contents.
class BarFrames final : public editors::FrameworkApp {
public:
    explicit BarFrames(PaneState& state) : state_(state) {}
    void ui(editors::Ui& ui, editors::NativeWindow&) override {
        test::begin_host_window();
        mixer_toolbar(state_, ui, ImGui::GetContentRegionAvail().x);
        ImGui::End();
    }

private:
    PaneState& state_;
};

// WindowInput sends its input through the session and app pointers. The constructor points them at
// the window and frames owned here.
struct Window : test::WindowInput {
    test::Rig rig{};
    std::optional<Document> doc{};
    PaneState state = mixer_windows(nullptr);
    std::unique_ptr<editors::WindowSession> window{};
    std::optional<BarFrames> frames{};

    // The setup runs on the plain project before the document is made from it, so the first frame
    // already shows its values and the document's history has no step for them.
    explicit Window(const std::function<void(Project&)>& setup = {}) {
        Project p = Project::create("Bar", 48000);
        if (setup)
            setup(p);
        doc.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()));
        // The optional owns the document and the pane state only borrows it, hence the deleter
        // that does nothing. A default deleter would destroy the document a second time.
        state.document = std::shared_ptr<Document>(&*doc, [](Document*) {});
        window = test::open_test_window(k_window);
        if (window)
            frames.emplace(state);
        session = window.get();
        // Null when no window could be opened. OPEN_WINDOW then ends the test at its ready()
        // check.
        app = frames ? &*frames : nullptr;
        frame(3);
    }
    // The frames are dropped before the window that draws them, and both before the state and
    // document they read.
    ~Window() {
        frames.reset();
        window.reset();
    }
    bool ready() const { return window != nullptr; }
    editors::PaintRecording record() { return test::record_frame(*window, *frames); }
    // The frames after the release let the tool bar handle the click, so a test can read the state
    // right away.
    void click_at(Vec2 pos) {
        move(pos);
        button(true);
        button(false);
        frame(2);
    }
};


// The tests' windows share one private X server.
class MixerToolbarWindow : public test::PrivateServerTest {};

// A macro because ASSERT_TRUE returns from the function it stands in. In a helper function it
// would end the helper and the test would go on. It takes variable arguments so that a setup
// lambda with commas in it passes through whole.
#define OPEN_WINDOW(w, ...)                                                                                            \
    Window w{ __VA_ARGS__ };                                                                                           \
    ASSERT_TRUE(w.ready())

TEST_F(MixerToolbarWindow, ButtonsReadTheProjectsGroupsAndConsole) {
    struct Case {
        const char* name;
        bool groups_off;
        ConsoleModel model;
        bool console_off;
        const char* groups_text;
        const char* console_text;
        std::optional<Rgba> colour; // none: the palette's text colour
    };
    const Case cases[] = {
        { "groups off, Nashville with colours off", true, ConsoleModel::Velvet, true, "Groups (off)",
          "Console: Nashville", Rgba::rgb(186, 98, 146) },
        { "groups on, Neutral", false, ConsoleModel::Clean, false, "Groups", "Console: Neutral", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens a window of its own, closed at the end of the loop's turn, so nothing
        // carries over from one project to the next.
        OPEN_WINDOW(w, [&](Project& p) {
            p.groups_off = c.groups_off;
            p.console.model = c.model;
            p.console_off = c.console_off;
        });
        const editors::PaintRecording rec = w.record();
        EXPECT_NE(test::painted_text(rec, c.groups_text), nullptr);
        const Shape* console = test::painted_text(rec, c.console_text);
        ASSERT_NE(console, nullptr);
        // The first case expects the console model's own colour even though its colours are off.
        // The second has none set and falls back to the palette's text colour.
        EXPECT_EQ(console->fill, c.colour.value_or(editors::theme_palette(true).text));
        // The strike is recognised by its ends: a line of two points that runs from exactly the
        // text's left edge to its right edge. Other lines in the bar don't count.
        const bool struck = std::any_of(rec.begin(), rec.end(), [&](const Shape& s) {
            return s.kind == Shape::Kind::Line && s.points.size() == 2 && s.points[0].x == console->rect.min.x &&
                   s.points[1].x == console->rect.max.x;
        });
        EXPECT_EQ(struck, c.console_off) << "struck through while the colours are off";

        // The pane is too narrow to centre the group: it keeps 12 from the
        // left group, whose end is the Express Mix button's.
        const Shape* express = test::painted_text(rec, "Express Mix");
        ASSERT_NE(express, nullptr);
        const float left_group_end = express->rect.max.x + 10.0f;
        // Neither group's edge is painted as such, so both are worked back from the texts: the
        // left group ends 10 past "Express Mix", and the console group starts 24 and one button
        // padding before its text.
        const float group_left = console->rect.min.x - 24.0f - w.window->ui().style().spacing.button_padding.x;
        EXPECT_NEAR(group_left, left_group_end + 12.0f, 0.5f);
    }
}

TEST_F(MixerToolbarWindow, ExpressMixIsOrangeInBothPalettesAndAsksOnlyForAudioTracks) {
    // Collects the ids of the audio tracks the test adds, which is the list the request must
    // carry.
    std::vector<std::uint64_t> audio;
    // Both tracks are turned into other kinds, so the project starts with two tracks and no audio
    // track among them.
    OPEN_WINDOW(w, [&](Project& p) {
        p.track_mut(p.add_track("Bus"))->kind = TrackKind::Bus;
        p.track_mut(p.add_track("VCA"))->kind = TrackKind::Vca;
    });
    // Returns the fill and the text colour. It takes the first rectangle in paint order that holds
    // the text's centre and begins left of the text. Failures are added with EXPECT_NE and
    // ADD_FAILURE because the ASSERT macros can't be used in a function that returns a value.
    auto button_fill = [&](const editors::PaintRecording& rec) -> std::pair<Rgba, Rgba> {
        const Shape* text = test::painted_text(rec, "Express Mix");
        EXPECT_NE(text, nullptr);
        if (text == nullptr)
            return {};
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Rect && s.rect.contains(text->rect.center()) && s.rect.min.x < text->rect.min.x)
                return { s.fill, text->fill };
        ADD_FAILURE() << "no fill behind the text";
        return {};
    };
    const auto dark = button_fill(w.record());
    EXPECT_EQ(dark.first, Rgba::rgb(201, 120, 52));
    EXPECT_EQ(dark.second, editors::white);

    // The recording needs a name of its own: painted_text returns a pointer into it, which would
    // dangle after a temporary.
    const editors::PaintRecording bar = w.record();
    const Shape* text = test::painted_text(bar, "Express Mix");
    ASSERT_NE(text, nullptr);
    const Vec2 express = text->rect.center();
    w.click_at(express);
    EXPECT_FALSE(w.state.express_mix_request) << "buses and VCAs only: nothing opens";

    w.doc->history.edit("Add", std::nullopt, [&](Project& p) { audio.push_back(p.add_track("Vocal")); });
    w.frame(40); // no double click with the next press
    w.click_at(express);
    ASSERT_TRUE(w.state.express_mix_request);
    // The project now has three tracks, and the request must name the one audio track alone.
    EXPECT_EQ(w.state.express_mix_request->tracks, audio);
    EXPECT_EQ(w.state.express_mix_request->mode, ExpressMixMode::Both);

    // The pointer leaves the button before its colour is read. Left there, it would give the
    // hovered fill, (241, 144, 62) in the light palette, in place of (242, 161, 92).
    w.move({ 5.0f, 300.0f });
    w.window->ui().set_theme_preference(editors::ThemePreference::Light);
    w.frame(2);
    const auto light = button_fill(w.record());
    EXPECT_EQ(light.first, Rgba::rgb(242, 161, 92));
    EXPECT_EQ(light.second, Rgba::rgb(20, 20, 20));
}

TEST_F(MixerToolbarWindow, TheWidthModeTooltipKeepsItsParenthesesWithoutAKey) {
    OPEN_WINDOW(w);
    const editors::PaintRecording bar = w.record();
    const Shape* large = test::painted_text(bar, "Large mode");
    ASSERT_NE(large, nullptr);
    w.move(large->rect.center());
    w.frame(2);
    // The pane state has no key bound in this test, so the tooltip's parentheses stay empty.
    EXPECT_TRUE(w.shows("Every strip full width ()"));
    // The narrow pane's console group overlaps the button's left part.
    w.click_at({ large->rect.max.x, large->rect.center().y });
    // The click only queues the action. Nothing in this test runs the queue, so the button must
    // still show the old mode.
    EXPECT_EQ(w.state.pending_actions, std::vector<Action>{ Action::CompactMixer });
    EXPECT_FALSE(w.shows("Compact mode")) << "the mode changes once the action ran, not at the click";
}

TEST_F(MixerToolbarWindow, AnImportUnderWayShowsItsFileCountAndAddQueuesTheChosenTrack) {
    OPEN_WINDOW(w);
    EXPECT_EQ(test::painted_text(w.record(), "importing 3 file(s)\xE2\x80\xA6"), nullptr) << "no import, no status";
    // The status needs no more than the number of pending imports, so three default entries are
    // enough. They are cleared again before the menu is tried.
    w.doc->pending_imports.resize(3);
    EXPECT_NE(test::painted_text(w.record(), "importing 3 file(s)\xE2\x80\xA6"), nullptr);
    w.doc->pending_imports.clear();

    const Binding bus_key{ Shortcut{ .alt = true, .key = "B" }, Action::AddBus };
    w.state.menu_bindings = { bus_key };
    // The expected text is asked from action_shortcut_text and not written out, so the test
    // follows however that function spells the key. An empty text would make the later search
    // meaningless, hence the check below.
    const std::string shown = action_shortcut_text(MenuKeys{ w.state.menu_bindings, false }, Action::AddBus);
    ASSERT_FALSE(shown.empty());

    const editors::PaintRecording bar = w.record();
    const Shape* add = test::painted_text(bar, "Add");
    ASSERT_NE(add, nullptr);
    w.click_at(add->rect.center());
    const editors::PaintRecording menu = w.record();
    const Shape* row = test::painted_text(menu, "Add bus");
    ASSERT_NE(row, nullptr) << "the menu is open";
    EXPECT_NE(test::painted_text(menu, shown), nullptr) << "the bound key shows at the row's end";
    // The row's place comes from the recording made while the menu was open. That recording is
    // kept in a variable because the row points into it.
    w.click_at(row->rect.center());
    EXPECT_EQ(w.state.pending_actions, std::vector<Action>{ Action::AddBus });
    EXPECT_TRUE(w.doc->project().tracks.empty()) << "queued for the next logic step";
    EXPECT_EQ(test::painted_text(w.record(), "Add bus"), nullptr) << "the choice closes the menu";
}

} // namespace
} // namespace orvella::ui
