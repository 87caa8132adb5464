// The interface scale of the preferences file in the real App on a private X
// server: at each scale the main window, a dialog and an effect window of its
// own are drawn at that size on the screen, with fonts baked for it, and a
// click where the scaled button shows, sent as the X server sends it, acts.
// Apply in the preferences window brings the interface back to its size.

#include "mixer/effect_editing_area.hpp"
#include "support/one_insert_project.hpp"
#include "support/painted_text.hpp"
#include "support/test_window.hpp"
#include "support/window_rig.hpp"
#include "support/x_pointer.hpp"
#include "windows/preferences/preferences_rows.hpp"

#include "orvella/ui/prefs/preferences_file.hpp"

#include <orvella/editors_testing/english_after.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvella::ui::test {
namespace {

constexpr std::uint64_t k_eq = 50;
// Room for the dialogs and the effect window at the largest scale.
constexpr editors::Vec2 k_window_pixels{ 2400, 2000 };
constexpr const char* k_screen = "3840x2400x24";

/** What a frame of a window showed: its pixels, RGB rows from the top. */
struct Shown {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb{};
};

Shown shown(editors::NativeWindow& window) {
    Shown s;
    s.width = static_cast<int>(window.inner_size().x);
    s.height = static_cast<int>(window.inner_size().y);
    s.rgb = editors::testing::shown_pixels(window.handle(), s.width, s.height);
    return s;
}

/** How many rows of pixels a text's ink spans on the screen: of the text's
    box (points, times the window's pixels per point, grown by two pixels),
    the rows holding a pixel that differs from the box's corner by more than
    48 in a channel. */
int ink_rows(const Shown& s, editors::Rect box, float pixels_per_point) {
    const int x0 = std::max(0, static_cast<int>(std::floor(box.min.x * pixels_per_point)) - 2);
    const int y0 = std::max(0, static_cast<int>(std::floor(box.min.y * pixels_per_point)) - 2);
    const int x1 = std::min(s.width, static_cast<int>(std::ceil(box.max.x * pixels_per_point)) + 2);
    const int y1 =
        std::min(s.height, static_cast<int>(std::ceil(box.max.y * pixels_per_point)) + 2);
    if (s.rgb.empty() || x0 >= x1 || y0 >= y1)
        return 0;
    const auto at = [&](int x, int y, int c) {
        return static_cast<int>(
            s.rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(s.width) +
                   static_cast<std::size_t>(x)) *
                      3 +
                  static_cast<std::size_t>(c)]);
    };
    int first = -1;
    int last = -1;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            bool ink = false;
            for (int c = 0; c < 3; ++c)
                ink = ink || std::abs(at(x, y, c) - at(x0, y0, c)) > 48;
            if (ink) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
        }
    return first < 0 ? 0 : last - first + 1;
}

/** A place inside a button whose label is `label`, in the window's pixels:
    near the label's lower right corner, which lies outside the label's box
    as it is at scale 1 whenever the scale is larger. */
editors::Vec2 inside(editors::Rect label, float pixels_per_point) {
    return { (label.min.x + 0.85f * label.width()) * pixels_per_point,
             (label.min.y + 0.85f * label.height()) * pixels_per_point };
}

/** The App started with the interface scale written in its preferences file. */
struct ScaledApp {
    std::filesystem::path file{};
    WindowRig w;

    explicit ScaledApp(std::string_view scale_text)
        : w(
              k_window_pixels,
              [this, text = std::string(scale_text)](AppRig& r) {
                  file = r.dir.path() / "preferences.toml";
                  std::ofstream(file) << "[ui]\nscale = " << text << "\n";
                  r.adjust = [&r, path = file](AppStart& start) {
                      start.prefs.scale = PreferencesFile(path).load().ui.scale;
                      start.hooks.save_ui = [path](const UiPrefs& prefs) {
                          Preferences all;
                          all.ui = prefs;
                          PreferencesFile(path).save(all);
                      };
                      start.document = std::make_shared<Document>(
                          Document::create(one_insert_on_a_track(k_eq, "eq"), std::nullopt,
                                           r.folders(), false, r.rig.env()));
                  };
              },
              k_screen) {}

    float stored_scale() const { return PreferencesFile(file).load().ui.scale; }
    bool frames_until(const std::function<bool()>& done) {
        return test::frames_until(*w.session, *w.frames, done);
    }
    /** A frame of the effect window, recorded; empty while it is not open. */
    editors::PaintRecording record_effect() { return w.record_window(insert_window_name(k_eq)); }
    editors::NativeWindow* effect_window() {
        return w.session->secondary_windows().native_window(insert_window_name(k_eq));
    }
    /** Frames until the effect window's size has held for a few frames. */
    bool effect_settled() {
        editors::Vec2 last{ -1, -1 };
        int still = 0;
        return frames_until([&] {
            const editors::NativeWindow* window = effect_window();
            const editors::Vec2 now = window != nullptr ? window->inner_size() : editors::Vec2{};
            still = window != nullptr && now == last ? still + 1 : 0;
            last = now;
            return still >= 6;
        });
    }
};

/** A text of a window as the screen shows it. */
struct Measured {
    int ink = 0;         ///< rows of pixels
    float baked_px = 0;  ///< the pixel size its font was baked at
    editors::Rect box{}; ///< points
};

std::optional<Measured> measure(const editors::Ui& ui, const editors::PaintRecording& rec,
                                std::string_view text, const Shown& s) {
    const editors::Shape* shape = painted_text(rec, text);
    if (shape == nullptr)
        return std::nullopt;
    const ImFont* font = ui.fonts().find(shape->font);
    return Measured{ ink_rows(s, shape->rect, ui.window_units_per_point()),
                     font ? font->FontSize : 0.0f, shape->rect };
}

/** At `scale`, a text measured `at_one` at scale 1 shows `scale` times as
    tall (within two pixels and a tenth, for the glyphs' rounding to pixels
    and their faint edges), from a font baked at `scale` times the size. */
void expect_scaled(const Measured& now, const Measured& at_one, float scale) {
    const float expected = static_cast<float>(at_one.ink) * scale;
    EXPECT_NEAR(static_cast<float>(now.ink), expected, 2.0f + 0.1f * expected)
        << "rows of ink on the screen";
    EXPECT_NEAR(now.baked_px, at_one.baked_px * scale, 0.01f)
        << "the font is baked for the scale, not stretched";
}

TEST(InterfaceScaleWindow, TheStoredScaleSizesEveryWindowAndItsButtons) {
    editors::testing::EnglishAfter restore;
    struct Case {
        const char* written;
        float scale;
    };
    // Scale 1 first: the other scales are measured against it.
    constexpr Case cases[] = {
        { "1.0", 1.0f }, { "0.5", 0.5f }, { "1.5", 1.5f }, { "2", 2.0f }, { "3.0", 3.0f }
    };
    std::map<std::string, Measured> at_one;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        ScaledApp a(c.written);
        if (!a.w.ready())
            GTEST_SKIP() << a.w.error;
        WindowRig& w = a.w;
        editors::NativeWindow& main = w.session->window();
        ASSERT_TRUE(a.frames_until([&] { return w.ui().zoom() == c.scale; })) << "applied at start";
        w.frame(2);
        EXPECT_FLOAT_EQ(w.ui().window_units_per_point(), c.scale);
        const unsigned baked = w.ui().shared_fonts()->generation;
        w.frame(5);
        EXPECT_EQ(w.ui().shared_fonts()->generation, baked)
            << "baked once for the scale, not at every frame";

        // The main window: the menu bar's "File", then its menu.
        {
            const editors::PaintRecording rec = w.record();
            const auto file = measure(w.ui(), rec, "File", shown(main));
            ASSERT_TRUE(file);
            if (c.scale == 1.0f)
                at_one["File"] = *file;
            expect_scaled(*file, at_one["File"], c.scale);
            click(main.host_window_id(), inside(file->box, c.scale));
            EXPECT_TRUE(a.frames_until([&] { return w.paints("Open recent"); }))
                << "the menu opened";
            w.key(editors::Key::Escape);
            pointer_leaves(main.host_window_id());
            ASSERT_TRUE(a.frames_until([&] { return !w.paints("Open recent"); }));
        }

        // A dialog: About, closed by its button.
        {
            w.app->windows().show_about = true;
            w.frame(3);
            const editors::PaintRecording rec = w.record();
            const auto close = measure(w.ui(), rec, "Close", shown(main));
            ASSERT_TRUE(close);
            if (c.scale == 1.0f)
                at_one["Close"] = *close;
            expect_scaled(*close, at_one["Close"], c.scale);
            click(main.host_window_id(), inside(close->box, c.scale));
            EXPECT_TRUE(a.frames_until([&] { return !w.app->windows().show_about; }))
                << "the dialog closed";
            pointer_leaves(main.host_window_id());
        }

        // An effect window of its own: its header's "Bypass".
        {
            w.app->rack_view().selected_inserts.push_back({ ChainOwner::track(1), k_eq });
            ASSERT_TRUE(a.effect_settled());
            editors::NativeWindow& effect = *a.effect_window();
            const editors::Ui& effect_ui =
                *w.session->secondary_windows().window_ui(insert_window_name(k_eq));
            const editors::PaintRecording rec = a.record_effect();
            EXPECT_FLOAT_EQ(effect_ui.window_units_per_point(), c.scale);
            const auto bypass = measure(effect_ui, rec, "Bypass", shown(effect));
            ASSERT_TRUE(bypass);
            if (c.scale == 1.0f)
                at_one["Bypass"] = *bypass;
            expect_scaled(*bypass, at_one["Bypass"], c.scale);
            click(effect.host_window_id(), inside(bypass->box, c.scale));
            EXPECT_TRUE(a.frames_until([&] {
                const Insert* insert =
                    w.app->document()->project().insert(ChainOwner::track(1), k_eq);
                return insert != nullptr && insert->bypass;
            })) << "the effect is bypassed";
        }
    }
}

TEST(InterfaceScaleWindow, ApplyBringsTheInterfaceBackToItsSize) {
    editors::testing::EnglishAfter restore;
    ScaledApp a("2.0");
    if (!a.w.ready())
        GTEST_SKIP() << a.w.error;
    WindowRig& w = a.w;
    editors::NativeWindow& main = w.session->window();
    ASSERT_TRUE(a.frames_until([&] { return w.ui().zoom() == 2.0f; }));
    // An effect window open while the scale changes.
    w.app->rack_view().selected_inserts.push_back({ ChainOwner::track(1), k_eq });
    ASSERT_TRUE(a.effect_settled());
    const editors::Vec2 effect_at_two = a.effect_window()->inner_size();
    w.app->preferences().open = true;
    w.app->preferences().page = PreferencesPage::Appearance;
    w.frame(3);
    // The slider moved to 1.00×, as a drag would leave it.
    w.ui().store_memory(pending_scale_key(), PendingScale{ 1.0f, 2.0f });
    const editors::PaintRecording rec = w.record();
    const editors::Shape* apply = painted_text(rec, "Apply");
    ASSERT_TRUE(apply);
    const float at_two = ink_rows(shown(main), apply->rect, 2.0f);
    const float baked_at_two = w.ui().fonts().find(apply->font)->FontSize;
    click(main.host_window_id(), inside(apply->rect, 2.0f));
    ASSERT_TRUE(a.frames_until([&] { return w.ui().zoom() == 1.0f; })) << "applied";
    EXPECT_EQ(w.app->prefs().scale, 1.0f);
    pointer_leaves(main.host_window_id());
    w.frame(3);
    const editors::PaintRecording after = w.record();
    const editors::Shape* again = painted_text(after, "Apply");
    ASSERT_TRUE(again);
    const float at_one = ink_rows(shown(main), again->rect, 1.0f);
    EXPECT_NEAR(at_one * 2.0f, at_two, 2.0f) << "half as tall as at 2×";
    ASSERT_TRUE(a.effect_settled());
    EXPECT_EQ(a.effect_window()->inner_size(),
              (editors::Vec2{ effect_at_two.x / 2, effect_at_two.y / 2 }))
        << "the effect window keeps its content's size in points";
    EXPECT_FLOAT_EQ(w.session->secondary_windows()
                        .window_ui(insert_window_name(k_eq))
                        ->window_units_per_point(),
                    1.0f);
    EXPECT_NEAR(w.ui().fonts().find(again->font)->FontSize * 2.0f, baked_at_two, 0.01f)
        << "baked again for 1";
    EXPECT_EQ(a.stored_scale(), 1.0f) << "written to the preferences file";
}

} // namespace
} // namespace orvella::ui::test
