// At a large interface scale every effect window opens within the screen,
// its header's and bottom panel's buttons in reach, its editor scrolling
// what the screen cannot hold; the setup assistant's card stays within the
// main window, at that scale and in a small main window, where its Skip and
// Next are clicked and act.

#include "mixer/effect_editing_area.hpp"
#include "support/painted_text.hpp"
#include "support/test_window.hpp"
#include "support/window_rig.hpp"
#include "support/x_pointer.hpp"

#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors_testing/english_after.hpp>

#include <gtest/gtest.h>

#include <string>

namespace orvella::ui::test {
namespace {

using editors::Rect;
using editors::Vec2;

constexpr const char* k_screen = "1920x1080x24";
constexpr Rect k_screen_rect{ { 0, 0 }, { 1920, 1080 } };
constexpr std::uint64_t k_first_insert = 100;

bool inside(const Rect& r, const Rect& room) {
    return r.min.x >= room.min.x && r.min.y >= room.min.y && r.max.x <= room.max.x &&
           r.max.y <= room.max.y;
}

/** A track for every built-in processor, each holding it as its only
    insert: track i + 1, insert k_first_insert + i. */
Project every_builtin_on_its_track() {
    Project p = Project::create("Every editor", 48000);
    std::uint64_t i = 0;
    for (const dsp::ProcessorDescriptor& d : dsp::builtin_descriptors()) {
        Track track;
        track.id = i + 1;
        track.name = d.name;
        track.inserts.push_back(Insert{ .id = k_first_insert + i, .effect = d.id });
        p.tracks.emplace_back(std::move(track));
        ++i;
    }
    p.next_id = 10000;
    return p;
}

/** The App at `scale` in a main window of `pixels` on a 1920 × 1080 screen. */
struct ScaledApp {
    WindowRig w;

    ScaledApp(float scale, Vec2 pixels)
        : w(
              pixels,
              [scale](AppRig& r) {
                  r.adjust = [&r, scale](AppStart& start) {
                      start.prefs.scale = scale;
                      start.document = std::make_shared<Document>(
                          Document::create(every_builtin_on_its_track(), std::nullopt, r.folders(),
                                           false, r.rig.env()));
                  };
              },
              k_screen) {}

    bool frames_until(const std::function<bool()>& done) {
        return test::frames_until(*w.session, *w.frames, done);
    }
    editors::NativeWindow* effect_window(std::uint64_t insert) {
        return w.session->secondary_windows().native_window(insert_window_name(insert));
    }
    /** Frames until the effect window's size has held for a few frames. */
    bool effect_settled(std::uint64_t insert) {
        Vec2 last{ -1, -1 };
        int still = 0;
        return frames_until([&] {
            const editors::NativeWindow* window = effect_window(insert);
            const Vec2 now = window != nullptr ? window->inner_size() : Vec2{};
            still = window != nullptr && now == last ? still + 1 : 0;
            last = now;
            return still >= 6;
        });
    }
    editors::PaintRecording record_effect(std::uint64_t insert) {
        return w.record_window(insert_window_name(insert));
    }
};

// At 2.00 the EQ's window opened 1918 × 1486 on a 1080-high screen, its
// lower part out of reach.
TEST(WindowsWithinScreen, EveryEffectWindowOpensWithinTheScreenAtScale2) {
    editors::testing::EnglishAfter restore;
    ScaledApp a(2.0f, { 1920, 1080 });
    if (!a.w.ready())
        GTEST_SKIP() << a.w.error;
    ASSERT_TRUE(a.frames_until([&] { return a.w.ui().zoom() == 2.0f; }));
    std::uint64_t i = 0;
    for (const dsp::ProcessorDescriptor& d : dsp::builtin_descriptors()) {
        SCOPED_TRACE(d.id);
        const std::uint64_t insert = k_first_insert + i;
        a.w.app->rack_view().selected_inserts = { { ChainOwner::track(i + 1), insert } };
        ++i;
        ASSERT_TRUE(a.effect_settled(insert)) << "the window opened and kept its size";
        editors::NativeWindow& window = *a.effect_window(insert);
        const Rect outer = window.outer_rect();
        EXPECT_TRUE(inside(outer, k_screen_rect))
            << "the window spans " << outer.min.x << "," << outer.min.y << " to " << outer.max.x
            << "," << outer.max.y;
        // Its buttons lie in what the screen shows of it.
        const editors::Ui& ui =
            *a.w.session->secondary_windows().window_ui(insert_window_name(insert));
        const float units = ui.window_units_per_point();
        const Vec2 inner = window.inner_size();
        const Rect shown{ { 0, 0 },
                          { std::min(inner.x, k_screen_rect.max.x - outer.min.x) / units,
                            std::min(inner.y, k_screen_rect.max.y - outer.min.y) / units } };
        const editors::PaintRecording rec = a.record_effect(insert);
        for (const char* button : { "Bypass", "Match" }) {
            const editors::Shape* painted = painted_text(rec, button);
            if (painted == nullptr && std::string_view(button) == "Match")
                continue; // instruments and displays have no bottom panel
            ASSERT_NE(painted, nullptr) << button;
            EXPECT_TRUE(inside(painted->rect, shown))
                << button << " at " << painted->rect.min.x << "," << painted->rect.min.y << " of "
                << shown.max.x << " × " << shown.max.y << " points shown";
        }
        a.w.app->rack_view().selected_inserts.clear();
        ASSERT_TRUE(a.frames_until([&] { return a.effect_window(insert) == nullptr; }));
    }
}

// With the main window at 1100 × 650 the setup assistant ran past the
// window's right and bottom edges, Skip and Next out of reach. The card
// lies within the main window, at twice the size too; Next, clicked where
// the screen shows it, turns the page, and Skip closes the assistant.
TEST(WindowsWithinScreen, TheSetupAssistantLiesWithinTheMainWindowAndItsSkipAndNextAct) {
    editors::testing::EnglishAfter restore;
    struct Case {
        float scale;
        Vec2 pixels;
    };
    constexpr Case cases[] = { { 2.0f, { 1920, 1080 } },
                               { 1.0f, { 1100, 650 } },
                               { 2.0f, { 1100, 650 } } };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.pixels.x << " × " << c.pixels.y << " at " << c.scale);
        ScaledApp a(c.scale, c.pixels);
        if (!a.w.ready())
            GTEST_SKIP() << a.w.error;
        WindowRig& w = a.w;
        ASSERT_TRUE(a.frames_until([&] { return w.ui().zoom() == c.scale; }));
        w.app->run_action(w.ui(), Action::Setup);
        ASSERT_TRUE(a.frames_until([&] { return w.paints("Welcome to Orvella"); }));
        w.frame(2);
        const ImVec2 display = w.ui().context()->IO.DisplaySize;
        const Rect main{ { 0, 0 }, { display.x, display.y } };
        const ImGuiWindow* card = w.shown("###dialog/setup");
        ASSERT_NE(card, nullptr);
        const Rect card_rect{ card->Pos,
                              { card->Pos.x + card->Size.x, card->Pos.y + card->Size.y } };
        EXPECT_TRUE(inside(card_rect, main))
            << "the card spans " << card_rect.min.x << "," << card_rect.min.y << " to "
            << card_rect.max.x << "," << card_rect.max.y << " of " << display.x << " × "
            << display.y;

        const std::uint64_t window = w.session->window().host_window_id();
        const auto button = [&](std::string_view label) -> std::optional<Rect> {
            const editors::PaintRecording rec = w.record();
            const editors::Shape* painted = painted_text(rec, label);
            if (painted == nullptr)
                return std::nullopt;
            EXPECT_TRUE(inside(painted->rect, main)) << label << " lies outside the main window";
            return painted->rect;
        };
        const std::optional<Rect> next = button("Next");
        ASSERT_TRUE(next);
        click(window, { next->center().x * c.scale, next->center().y * c.scale });
        EXPECT_TRUE(a.frames_until([&] { return w.app->setup().step == 1; }))
            << "Next turned the page";
        pointer_leaves(window);
        const std::optional<Rect> skip = button("Skip");
        ASSERT_TRUE(skip);
        click(window, { skip->center().x * c.scale, skip->center().y * c.scale });
        EXPECT_TRUE(a.frames_until([&] { return !w.app->setup().open; }))
            << "Skip closed the assistant";
    }
}

} // namespace
} // namespace orvella::ui::test
