// A strip's effects counter near the bottom of a real window on a private X
// server: the popover it opens with four inserts is taller than the room
// under the counter, and stays inside the window, "+ Add an effect or a
// plugin" included; in a window too low for it, it scrolls. In French its
// hint under the list is whole, in lines within it. The track
// header's menus, opened from a box in the same place, do the same.

#include "mixer/strip_counts.hpp"
#include "timeline/headers/header_menus.hpp"
#include "timeline/headers/header_row.hpp"

#include "support/document_fixture.hpp"
#include "support/drawn_glyphs.hpp"
#include "support/key_events.hpp"
#include "support/test_window.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/window/window_loop.hpp>
#include <orvella/editors_testing/english_after.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

namespace orvella::ui {
namespace {

using editors::Vec2;

// Picks what ui() draws in the one rectangle both cases share, so click_counter() and popover()
// serve the strip's popover and the track header's menu unchanged.
enum class Opener { EffectsCounter, TrackIconBox };

// Holds references to the document and the pane state, so both must outlive it. Window keeps that
// rule by declaring them before its frames member.
class CounterFrames final : public editors::FrameworkApp {
public:
    CounterFrames(Document& document, PaneState& view, std::uint64_t track, Opener opener)
        : document_(document), view_(view), track_(track), opener_(opener) {}
    void ui(editors::Ui& ui, editors::NativeWindow&) override {
        test::begin_host_window();
        const ChainOwner owner = ChainOwner::track(track_);
        const Project& project = document_.project();
        // The top edge is 40 above the bottom of the display and the box is 18 high: in a window
        // 900 high it spans 860 to 878, which leaves 22 below it for a popover.
        ImGui::SetCursorScreenPos({ 20.0f, ImGui::GetIO().DisplaySize.y - 40.0f });
        // Kept from the cursor before anything is drawn, for the tests to aim the click and to
        // compare the popover's lower edge with the counter's top. It is a zero rectangle until
        // ui() has run once.
        counter = editors::Rect::from_min_size(ImGui::GetCursorScreenPos(), { 100.0f, 18.0f });
        if (opener_ == Opener::EffectsCounter) {
            strip_counts_row(view_, ui, document_, project, owner, StripListKind::Effects,
                             strip_effect_count(project, owner, false), 100.0f);
        } else {
            // The track header's icon box and its popup, as the header rows open it.
            const ImGuiID popup = ImGui::GetID("icon-popup");
            // With the window 700 high the box spans 660 to 678: the menu is asked for at 680, and
            // the box's top, 660, goes along as the height to stay above.
            if (ui.interact(counter, ImGui::GetID("icon-box"), editors::Sense::Click).clicked)
                headers::open_popup_at(popup, { counter.min.x, counter.max.y + 2.0f }, counter.min.y);
            // Called in each frame, not just the one with the click, because an ImGui popup that
            // is not submitted again closes.
            headers::popup(popup, [&] { track_icon_popup(ui, document_, track_); });
        }
        ImGui::End();
    }
    editors::Rect counter{};

private:
    Document& document_;
    PaneState& view_;
    std::uint64_t track_;
    Opener opener_;
};

// Member order matters: destruction runs backwards, so the frames go before the session, the view
// and the document they refer to, and the X server goes last. Without a running server the
// constructor returns early and document, session and frames stay empty, so a test checks the
// server, then the session, before it clicks.
struct Window : test::WindowInput {
    editors::testing::XServer server{};
    test::Rig rig{};
    std::uint64_t track = 0;
    std::optional<Document> doc{};
    PaneState view = mixer_windows(nullptr);
    std::unique_ptr<editors::WindowSession> session{};
    std::optional<CounterFrames> frames{};

    explicit Window(Vec2 size, Opener opener = Opener::EffectsCounter) {
        if (!server.running())
            return;
        Project p = Project::create("Inserts", 48000);
        track = p.add_track("Bass");
        for (const char* effect : { "eq", "compressor", "reverb", "delay" })
            p.add_insert(ChainOwner::track(track), effect, {});
        // The project is moved into the document here, so the track's id had to be kept
        // beforehand.
        doc.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()));
        session = test::open_test_window(size);
        if (session)
            frames.emplace(*doc, view, track, opener);
        // The unique_ptr member hides the base's member of the same name, hence the qualified
        // name. The base gets a plain pointer and ownership stays here.
        WindowInput::session = session.get();
        app = frames ? &*frames : nullptr;
        frame(3);
    }
    /** The popover's window as drawn in the last frame, or null. */
    /** Clicks the strip's counter and lets its popover settle. */
    void click_counter() {
        move(frames->counter.center());
        button(true);
        button(false);
        frame(4);
    }
    ImGuiWindow* popover() {
        // ImGui keeps closed windows in this list, so the popup flag alone would also match one
        // closed earlier; Active and not Hidden narrow it to those shown now. With two popups open
        // it returns just the first in the list.
        for (ImGuiWindow* w : session->ui().context()->Windows)
            if ((w->Flags & ImGuiWindowFlags_Popup) != 0 && w->Active && !w->Hidden)
                return w;
        return nullptr;
    }
};

TEST(StripCountsWindow, ThePopoverOfACounterNearTheBottomStaysInsideTheWindow) {
    struct Case {
        const char* name;
        Vec2 size;
        bool scrolls;
    };
    // The counter's top is at 860 in the first window, with ample room above it. In the second it
    // is at 100 of 140, so neither side can take the list in full.
    for (const Case& c : { Case{ "room above the counter", { 420, 900 }, false },
                           Case{ "a window lower than the popover", { 420, 140 }, true } }) {
        SCOPED_TRACE(c.name);
        Window w(c.size);
        if (!w.server.running())
            GTEST_SKIP() << "no private X server: " << w.server.error();
        ASSERT_NE(w.session, nullptr);
        w.click_counter();
        ImGuiWindow* popover = w.popover();
        ASSERT_NE(popover, nullptr) << "the click opened the popover";
        const ImRect shown = popover->Rect();
        EXPECT_GE(shown.Min.y, 0.0f);
        EXPECT_LE(shown.Max.y, c.size.y);
        EXPECT_GE(shown.Min.x, 0.0f);
        EXPECT_LE(shown.Max.x, c.size.x);
        // ScrollMax.y is zero when the content fits, so this also fails if the popover scrolls in
        // the tall window without need.
        EXPECT_EQ(popover->ScrollMax.y > 0.0f, c.scrolls);
        if (!c.scrolls) {
            EXPECT_LE(shown.Max.y, w.frames->counter.min.y + 0.5f) << "above the counter, which stays visible";
            const auto add = test::drawn_text(ImGui::GetDrawData(), "+ Add an effect or a plugin");
            ASSERT_FALSE(add.empty());
            // Twelve pixels below the text's point must still be above the lower edge, so a last
            // row that is cut off fails even when its text was submitted.
            EXPECT_LT(add.front().y + 12.0f, shown.Max.y) << "the last row lies inside the popover";
        }
    }
}

TEST(StripCountsWindow, InFrenchTheEffectsPopoversHintIsWholeWithinIt) {
    // Declared before the window, so it is destroyed after it, and also when a skip or a failed
    // assertion leaves the test early.
    editors::testing::EnglishAfter restore;
    editors::set_language(editors::InterfaceLanguage::French);
    Window w({ 420, 900 });
    if (!w.server.running())
        GTEST_SKIP() << "no private X server: " << w.server.error();
    ASSERT_NE(w.session, nullptr);
    w.click_counter();
    editors::PaintRecording rec;
    // Attached for a single frame, so each line is gathered once, and detached because the session
    // would otherwise keep a pointer to a local that dies before it.
    w.session->ui().set_recording(&rec);
    w.frame();
    w.session->ui().set_recording(nullptr);
    ImGuiWindow* popover = w.popover();
    ASSERT_NE(popover, nullptr) << "the click opened the popover";
    const editors::Rect inside{ popover->InnerClipRect.Min, popover->InnerClipRect.Max };
    // The hint, in the small font under the list, in as many lines as it takes.
    std::string hint;
    for (const editors::Shape& s : rec) {
        // Filtering by the centre keeps a line that sticks out sideways in the selection, so the
        // two edge checks below can catch it.
        if (s.kind != editors::Shape::Kind::Text || s.font.size != 9.5f || !inside.contains(s.rect.center()))
            continue;
        EXPECT_GE(s.rect.min.x, inside.min.x - 0.5f) << s.text;
        EXPECT_LE(s.rect.max.x, inside.max.x + 0.5f) << s.text;
        // Joined with spaces in paint order: where the lines break does not matter, but a missing
        // or shortened line changes the sentence.
        hint += (hint.empty() ? "" : " ") + s.text;
    }
    EXPECT_EQ(hint, "Glisser un effet pour réordonner la chaîne. Cliquer pour modifier, clic droit pour plus.");
}

TEST(StripCountsWindow, EscapeClosesTheEffectsPopoverAndFirstTheMenuOpenedFromIt) {
    Window w({ 420, 900 });
    if (!w.server.running())
        GTEST_SKIP() << "no private X server: " << w.server.error();
    ASSERT_NE(w.session, nullptr);
    const auto escape = [&] {
        for (const editors::InputEvent& e : test::key_stroke(editors::Key::Escape))
            w.push(e);
        w.frame(3);
    };
    // Counts by the same conditions as popover(), which stops at the first match and could not
    // tell one open popup from two.
    const auto popups = [&] {
        std::size_t n = 0;
        for (ImGuiWindow* win : w.session->ui().context()->Windows)
            n += (win->Flags & ImGuiWindowFlags_Popup) != 0 && win->Active && !win->Hidden ? 1 : 0;
        return n;
    };
    w.click_counter();
    ASSERT_EQ(popups(), 1u) << "the click opened the popover";

    // An insert's menu, opened with the secondary button on its row.
    const editors::Vec2 row = test::text_point(ImGui::GetDrawData(), "Kesto-Verb");
    w.move(row);
    // The press and the release get a frame each, so the interface sees the button down before it
    // sees it up. The events are built by hand to name the secondary button.
    for (const bool pressed : { true, false }) {
        editors::InputEvent e;
        e.kind = editors::InputEvent::Kind::Button;
        e.button = editors::PointerButton::Secondary;
        e.pos = row;
        e.pressed = pressed;
        w.push(e);
        w.frame();
    }
    w.frame(3);
    ASSERT_EQ(popups(), 2u) << "the insert's menu over the popover";
    // One stroke must take the count from 2 to 1. If it closed the whole stack, the count would be
    // 0 here.
    escape();
    EXPECT_EQ(popups(), 1u) << "the menu closed, the popover stays";
    escape();
    EXPECT_EQ(popups(), 0u) << "the popover closed";
}

TEST(StripCountsWindow, TheTrackHeadersMenusNearTheBottomOpenAboveTheirBox) {
    Window w({ 420, 700 }, Opener::TrackIconBox);
    if (!w.server.running())
        GTEST_SKIP() << "no private X server: " << w.server.error();
    ASSERT_NE(w.session, nullptr);
    // The icon box has the counter's rectangle, so the same click opens its menu.
    w.click_counter();
    ImGuiWindow* popover = w.popover();
    ASSERT_NE(popover, nullptr) << "the click opened the icon menu";
    const ImRect shown = popover->Rect();
    EXPECT_GE(shown.Min.y, 0.0f);
    EXPECT_LE(shown.Max.y, w.frames->counter.min.y + 0.5f) << "above the box, inside the window";
    EXPECT_GE(shown.Min.x, 0.0f);
    EXPECT_LE(shown.Max.x, 420.0f);
}

} // namespace
} // namespace orvella::ui
