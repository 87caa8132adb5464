// The transport bar of the real App in a window on a private X server: its
// panel at the top below the menu bar or at the bottom of the window, and
// the large transport's sizes.

#include "support/window_pictures.hpp"
#include "support/window_rig.hpp"
#include "windows/preferences/theme_chooser.hpp"

#include <orvella/editors/theme/palette.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvella::ui {
namespace {

struct Placement {
    /** The transport panel's top and height. */
    float top = 0.0f;
    float height = 0.0f;
    /** The counter well: the first well as wide as the counter's. */
    std::optional<editors::Rect> counter{};
    std::optional<editors::Rect> caption{};
    float menu_height = 0.0f;
};

Placement placement(bool bottom, bool large) {
    test::WindowRig t({ 1600, 640 }, [&](test::AppRig& r) {
        r.adjust = [=](AppStart& start) {
            start.prefs.transport_bottom = bottom;
            start.prefs.transport_large = large;
        };
    });
    Placement p;
    if (!t.ready()) {
        ADD_FAILURE() << t.error;
        return p;
    }
    t.frame(3);
    const editors::PaintRecording shapes = t.record();
    if (ImGuiWindow* panel = t.shown("##transport")) {
        p.top = panel->Pos.y;
        p.height = panel->Size.y;
    }
    if (ImGuiWindow* menu = t.shown("##menu-bar"))
        p.menu_height = menu->Size.y;
    const float s = large ? 1.4f : 1.0f;
    for (const editors::Shape& shape : shapes)
        if (shape.kind == editors::Shape::Kind::Rect && std::abs(shape.rect.width() - 196.0f * s) < 0.01f &&
            std::abs(shape.rect.height() - 40.0f * s) < 0.01f) {
            p.counter = shape.rect;
            break;
        }
    p.caption = test::WindowRig::painted(shapes, "LUFS short-term");
    return p;
}

TEST(TransportBarWindow, ThePanelSitsBelowTheMenuBarOrAtTheBottom) {
    {
        const Placement top = placement(false, false);
        EXPECT_FLOAT_EQ(top.top, top.menu_height);
        EXPECT_FLOAT_EQ(top.height, 50.0f);
        ASSERT_TRUE(top.counter.has_value());
        // The side space above the row: 5 points.
        EXPECT_FLOAT_EQ(top.counter->min.y, top.top + 5.0f);
        ASSERT_TRUE(top.caption.has_value());
        EXPECT_NEAR(top.caption->center().y, top.top + 5.0f + 40.0f - 9.0f, 1.0f);
    }
    {
        const Placement bottom = placement(true, false);
        EXPECT_FLOAT_EQ(bottom.top, 640.0f - 50.0f);
        ASSERT_TRUE(bottom.counter.has_value());
        EXPECT_FLOAT_EQ(bottom.counter->min.y, 640.0f - 50.0f + 5.0f);
        EXPECT_FLOAT_EQ(bottom.counter->max.y, 640.0f - 5.0f);
    }
}

TEST(TransportBarWindow, TheLargeTransportGrowsTheRowAndItsSpaces) {
    const Placement large = placement(false, true);
    EXPECT_FLOAT_EQ(large.height, 70.0f);
    ASSERT_TRUE(large.counter.has_value());
    EXPECT_FLOAT_EQ(large.counter->width(), 196.0f * 1.4f);
    EXPECT_FLOAT_EQ(large.counter->min.y, large.top + 7.0f);
    EXPECT_FLOAT_EQ(large.counter->max.y, large.top + 70.0f - 7.0f);
}

/** The rig's window over a document of its own engine stand-in, on a
    stream that reports `health`, in `theme`. */
struct MeterWindow {
    std::shared_ptr<test::FakeEngineState> engine = std::make_shared<test::FakeEngineState>();
    test::WindowRig t;

    explicit MeterWindow(ThemeChoice theme = ThemeChoice::Dark, std::optional<CustomTheme> custom = std::nullopt)
        : t({ 1600, 640 }, [&](test::AppRig& r) {
              r.audio->health = StreamHealth{};
              r.adjust = [this, &r, theme, custom](AppStart& start) {
                  start.prefs.theme = theme;
                  if (custom)
                      start.prefs.custom = *custom;
                  start.document = std::make_shared<Document>(test::with_engine(r.untitled(), engine));
              };
          }) {}

    StreamHealth& health() { return *t.r.audio->health; }
    /** Frames until one paints `text`: the frame has read the stream. */
    std::optional<editors::PaintRecording> until_painted(std::string_view text) {
        for (int i = 0; i < 200; ++i) {
            editors::PaintRecording rec = t.record();
            if (test::WindowRig::painted(rec, text))
                return rec;
        }
        ADD_FAILURE() << "no frame paints " << text;
        return std::nullopt;
    }
    /** Plays or stops as the transport's button does, and waits for the
        engine to take it. */
    void play(bool on) {
        t.app->run_action(t.ui(), Action::PlayPause);
        for (int i = 0; i < 200 && engine->transport.playing != on; ++i)
            t.frame();
        ASSERT_EQ(engine->transport.playing, on);
        t.frame();
    }
};

// The count by the master meter climbed while nothing played ("0 → 7 in the
// first idle minute"): it was the stream's total. It counts the holes of
// what played; the stream's own total is the Audio page's, named as such.
TEST(TransportBarWindow, TheMasterMeterCountsTheDropoutsOfWhatPlayed) {
    MeterWindow w;
    ASSERT_TRUE(w.t.ready()) << w.t.error;
    ASSERT_TRUE(w.until_painted("No dropout"));
    w.t.app->preferences().open = true;
    w.t.app->preferences().page = PreferencesPage::Audio;

    // Stopped, beside a stream that stalls.
    w.health().xruns = 5;
    auto stopped = w.until_painted("5 dropouts since the stream opened");
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(test::WindowRig::painted(*stopped, "No dropout"));

    // The next play starts with no hole.
    w.play(true);
    EXPECT_TRUE(test::WindowRig::painted(w.t.record(), "No dropout"));
    // A stalled period while it plays counts, in the singular.
    w.health().xruns = 6;
    auto playing = w.until_painted("1 dropout");
    ASSERT_TRUE(playing);
    EXPECT_FALSE(test::WindowRig::painted(*playing, "No dropout"));
    EXPECT_TRUE(test::WindowRig::painted(*playing, "6 dropouts since the stream opened"));

    // Stopped again, the play's count stays while the stream's climbs.
    w.play(false);
    w.health().xruns = 9;
    auto after = w.until_painted("9 dropouts since the stream opened");
    ASSERT_TRUE(after);
    EXPECT_TRUE(test::WindowRig::painted(*after, "1 dropout"));
}

// Light's DSP box drew "N dropouts" and its percentage at about 1.1:1 on
// the box's grey. Every text of the meter's wells, read against the well's
// own pixels, in each built-in theme and a custom theme from each.
TEST(TransportBarWindow, TheMeterWellsTextsAreReadableInEveryTheme) {
    struct Case {
        const char* name;
        ThemeChoice theme;
        std::optional<CustomTheme> custom;
    };
    std::vector<Case> cases;
    for (const auto& [name, theme] : { std::pair{ "Dark", ThemeChoice::Dark }, std::pair{ "Studio", ThemeChoice::Studio },
                                       std::pair{ "Light", ThemeChoice::Light } }) {
        cases.push_back({ name, theme, std::nullopt });
        cases.push_back({ name, ThemeChoice::Custom, custom_theme_preset(theme) });
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.custom ? " (custom)" : ""));
        MeterWindow w(c.theme, c.custom);
        ASSERT_TRUE(w.t.ready()) << w.t.error;
        // Amber load, and a hole in the play: the status colours.
        w.health().load = 0.8f;
        ASSERT_TRUE(w.until_painted("80 %"));
        w.play(true);
        w.health().xruns = 1;
        const auto rec = w.until_painted("1 dropout");
        ASSERT_TRUE(rec);
        const editors::RgbaPicture shot = test::window_picture(w.t);
        for (const char* text : { "DSP", "80 %", "1 dropout", "LUFS short-term" }) {
            const editors::Shape* shape = test::painted_text(*rec, text);
            ASSERT_NE(shape, nullptr) << text;
            // The well's fill beside the text, clear of its glyphs: left of
            // a text anchored left, right of one anchored right.
            const bool right = std::string_view(text) == "80 %" || std::string_view(text) == "LUFS short-term";
            const editors::Vec2 beside{ right ? shape->rect.max.x + 4.0f : shape->rect.min.x - 4.0f,
                                        shape->rect.center().y };
            const editors::Rgba ground = test::pixel_at(shot, beside);
            EXPECT_GE(editors::contrast_ratio(shape->fill, ground), editors::k_text_contrast)
                << text << " in (" << int(shape->fill.r) << "," << int(shape->fill.g) << "," << int(shape->fill.b)
                << ") on (" << int(ground.r) << "," << int(ground.g) << "," << int(ground.b) << ")";
        }
    }
}

} // namespace
} // namespace orvella::ui
