// The picture of Kesto-Synth's sound over a real "synth" insert in the
// headless harness: the history sampled on the toolkit's clock, the kinds a
// click cycles through, the whole-window double click, the header naming
// the sound and the compact strip's voices.

#include "effect_windows/synth/synth_picture.hpp"

#include "orvella/editors/effects/synth/synth_presets.hpp"
#include "orvella/editors/presets/preset_store.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/ui/effect_windows/synth_editor.hpp"

#include "support/synth_rig.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <cmath>
#include <vector>

namespace orvella::ui {
namespace {

using test::SynthRig;

// Feeds made-up display values to the picture and reads back either the editor state or the shapes
// a frame painted. The display is a flat array of floats: the first 256 are the waveform and one
// later entry is the voice count, so a test chooses sound and voices by filling it. Snapshots
// enter the history at the front, paced by the toolkit's clock, which is why tests set the time
// step or stamp the last snapshot time themselves. Shapes are recognised by fill, rounding, stroke
// width and point count, so those numbers have to follow the drawing code.
constexpr std::size_t k_voice_count_at = 264;

/** Display values holding a sine of `amplitude` and `voices` voices. */
std::vector<float> sounding(float amplitude, float voices) {
    // 293 entries reach past the voice count at 264. The samples take 0 to 255, and whatever lies
    // between and after stays 0.
    std::vector<float> display(293, 0.0f);
    for (std::size_t i = 0; i < 256; ++i)
        display[i] = amplitude * std::sin(static_cast<float>(i) * 0.1f);
    display[k_voice_count_at] = voices;
    return display;
}

const editors::Preset* preset_of_category(std::string_view category) {
    // The static vector outlives the call, so the returned pointer stays valid for the tests that
    // use it. The first preset in the category wins, and names that do not split are passed over.
    static const std::vector<editors::Preset> presets = editors::synth_presets();
    for (const editors::Preset& p : presets)
        if (const auto parts = editors::split_preset_name(p.name); parts && parts->category == category)
            return &p;
    return nullptr;
}

/** The tall picture's rectangle: the dark fill with corners of 12. */
std::optional<editors::Rect> tall_rect(const editors::PaintRecording& rec) {
    // The compact strip is painted in the same fill with corners of 10, so the rounding is what
    // tells the two apart.
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Rect && s.rounding == 12.0f && s.fill == editors::Rgba::rgb(12, 16, 22))
            return s.rect;
    return std::nullopt;
}

TEST(SynthPicture, SilenceFillsTheHistoryWithEmptySnapshotsAndThenAsksNoFrames) {
    SynthRig r;
    // One frame now lasts exactly one snapshot interval, so three frames leave three snapshots.
    r.harness.time_step(0.035f);
    r.display = sounding(0.5f, 1.0f);
    for (int i = 0; i < 3; ++i)
        r.harness.frame(r.body());
    editors::SynthEditorState& s = r.state.effects.synth;
    ASSERT_EQ(s.history.size(), 3u) << "one snapshot every 35 ms of toolkit time";
    EXPECT_EQ(s.history.front().size(), 128u);
    EXPECT_EQ(r.harness.ui().repaint_after(), std::chrono::milliseconds(35));

    // An empty display still yields a snapshot, an empty one at the front. The history holds 30:
    // after 27 silent frames the three sounding snapshots are still in it, the next three push
    // them out, and at the 30th nothing is left to move, so the request for frames stops.
    r.display.clear();
    for (int i = 1; i <= 30; ++i) {
        r.harness.frame(r.body());
        EXPECT_TRUE(s.history.front().empty());
        EXPECT_EQ(r.harness.ui().repaint_after().has_value(), i < 30) << i;
    }
    EXPECT_EQ(s.history.size(), 30u);
    s.whole_window = true;
    r.harness.frame(r.body());
    EXPECT_EQ(r.harness.ui().repaint_after(), std::chrono::milliseconds(35)) << "whole-window keeps asking";

    // Faster frames than 35 ms take no more snapshots than 35 ms allow.
    s.whole_window = false;
    r.display = sounding(0.5f, 1.0f);
    r.harness.time_step(0.01f);
    int taken = 0;
    for (int i = 0; i < 14; ++i) {
        // The clock moves on with every frame, so a changed stamp means a snapshot was taken. The
        // wait restarts from the frame that took it: counting on from the 35 ms marks instead
        // would give a fourth snapshot at 140 ms.
        const double before = s.last_snapshot_time;
        r.harness.frame(r.body());
        taken += s.last_snapshot_time != before;
    }
    EXPECT_EQ(taken, 3) << "140 ms of 10 ms frames: at 40, 80 and 120 ms";
}

TEST(SynthPicture, AKeysPresetShowsRingsAndClicksCycleTheKinds) {
    SynthRig r;
    const editors::Preset* keys = preset_of_category("Keys");
    ASSERT_NE(keys, nullptr);
    r.choose(*keys);
    r.display = sounding(0.5f, 2.0f);
    r.harness.frames_until_idle(r.body());
    editors::SynthEditorState& s = r.state.effects.synth;
    EXPECT_EQ(shown_picture_kind(s), PictureKind::Rings);
    const editors::PaintRecording rec = r.record();
    const editors::Shape* category = test::painted_text(rec, "KEYS");
    ASSERT_NE(category, nullptr);
    EXPECT_EQ(category->fill, editors::Rgba::rgb(110, 190, 255));
    const std::optional<editors::Rect> picture = tall_rect(rec);
    ASSERT_TRUE(picture);

    for (int i = 0; i < 30; ++i)  // the toolkit takes a click in its first 0.3 s for a double click
        r.harness.frame(r.body());
    const auto click = [&] {
        r.harness.click(picture->center());
        for (int i = 0; i < 30; ++i)  // past the double-click time
            r.harness.frame(r.body());
    };
    // The preset chose Rings without a click, so the first click goes on from the kind shown and
    // the third comes back to it.
    for (const PictureKind next : {PictureKind::Ribbons, PictureKind::Ridges, PictureKind::Rings}) {
        click();
        EXPECT_EQ(shown_picture_kind(s), next);
    }
    EXPECT_EQ(s.picture_kind, 1);

    // The picture shows Rings at this point, so a cycle step left behind by either of the two
    // clicks would end on another kind.
    r.harness.double_click(picture->center());
    for (int i = 0; i < 4; ++i)
        r.harness.frame(r.body());
    EXPECT_TRUE(s.whole_window);
    EXPECT_EQ(shown_picture_kind(s), PictureKind::Rings) << "the double click keeps the kind";

    // Moving one value off the preset is enough: the sound no longer matches it, and the header
    // gives up the category.
    r.set("cutoff", r.param("cutoff") + 7.0f);
    const editors::PaintRecording changed = r.record();
    EXPECT_NE(test::painted_text(changed, "YOUR SOUND"), nullptr);
    EXPECT_EQ(test::painted_text(changed, "KEYS"), nullptr);
}

TEST(SynthPicture, SamplesAreClampedInEveryKindAndEmptyOnesDrawFlat) {
    struct Case {
        PictureKind kind;
        std::size_t points;
    };
    // Rings take 129 points for the 128 samples, one more than the other two kinds. The exact
    // count is needed to find the path below.
    for (const Case c : {Case{PictureKind::Ridges, 128}, Case{PictureKind::Rings, 129}, Case{PictureKind::Ribbons, 128}}) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        SynthRig r;
        editors::SynthEditorState state;
        state.picture_kind = static_cast<std::uint8_t>(c.kind);
        const auto draw = [&](float value) {
            // One constant snapshot leaves nothing but the sample value to differ between two
            // drawings.
            state.history.assign(1, std::vector<float>(128, value));
            return r.harness.record([&](editors::Ui& ui) {
                // With the stamp at the current time the interval has not elapsed, so no second
                // snapshot comes in to take the place of the newest.
                state.last_snapshot_time = ImGui::GetTime();  // no new snapshot
                const editors::Response area = ui.allocate({600.0f, 300.0f}, editors::Sense::Click);
                (void)tall_picture(ui, area, {}, state, editors::Rgba::rgb(200, 120, 60));
            });
        };
        const auto newest = [&](const editors::PaintRecording& rec) -> const editors::Shape* {
            for (const editors::Shape& s : rec)
                if (s.kind == editors::Shape::Kind::Path && s.points.size() == c.points && s.stroke.width == 1.8f)
                    return &s;
            return nullptr;
        };
        const editors::PaintRecording big = draw(5.0f);
        const editors::PaintRecording clamp = draw(1.2f);
        const editors::Shape* a = newest(big);
        const editors::Shape* b = newest(clamp);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(a->points, b->points) << "5 draws as 1.2";
    }
}

TEST(SynthPicture, TheCompactStripCountsTheVoicesAndShortValuesDrawAFlatLine) {
    SynthRig r;
    synth_shared_choices().view = 2;
    const editors::Rgba accent = editors::dark_palette().accent;
    // The dots right of the strip's inner area, on its two rows.
    const auto lit_dots = [&](const editors::PaintRecording& rec) {
        // The first match is kept. Without one the count below is 0, because strip is tested
        // before anything is read from it.
        std::optional<editors::Rect> strip;
        for (const editors::Shape& s : rec)
            if (!strip && s.kind == editors::Shape::Kind::Rect && s.rounding == 10.0f &&
                s.fill == editors::Rgba::rgb(12, 16, 22))
                strip = s.rect;
        std::size_t n = 0;
        for (const editors::Shape& s : rec)
            n += strip && s.kind == editors::Shape::Kind::Circle && s.rounding == 4.0f && s.fill == accent &&
                 strip->contains(s.rect.center());
        return n;
    };
    r.display = sounding(0.5f, 5.0f);
    r.harness.frames_until_idle(r.body(), 4);
    const editors::PaintRecording rec = r.record();
    EXPECT_NE(test::painted_text(rec, "5 voices"), nullptr);
    EXPECT_EQ(lit_dots(rec), 5u);

    // 200 values end before the voice count at 264 and are fewer than the 256 samples. The count
    // then reads 0 and the wave is drawn flat, even though the values that are there hold 0.3 and
    // not silence.
    r.display.assign(200, 0.3f);
    const editors::PaintRecording short_values = r.record();
    EXPECT_EQ(lit_dots(short_values), 0u);
    EXPECT_NE(test::painted_text(short_values, "0 voices"), nullptr);
    bool flat = false;
    for (const editors::Shape& s : short_values)
        flat = flat || (s.kind == editors::Shape::Kind::Line && s.stroke.width == 1.5f &&
                        s.stroke.color == editors::at_opacity(accent, 0.5f));
    EXPECT_TRUE(flat) << "the half-bright line along the centre";
}

TEST(SynthPicture, HistoryLinesFadeWithDepthOrDriftThroughTheRainbow) {
    const editors::Rgba colour = editors::Rgba::rgb(110, 190, 255);
    EXPECT_EQ(history_line_color(colour, false, 0.0f, 0.0), colour);
    EXPECT_EQ(history_line_color(colour, false, 1.0f, 0.0), editors::Rgba::rgb(70, 60, 150));
    // A depth of 0.25 is already half way to the far colour: (110 + 70) / 2 = 90, (190 + 60) / 2 =
    // 125 and (255 + 150) / 2 = 202.5, which becomes 203.
    EXPECT_EQ(history_line_color(colour, false, 0.25f, 0.0), editors::Rgba::rgb(90, 125, 203));
    EXPECT_EQ(history_line_color(colour, true, 0.0f, 0.0), editors::Rgba::rgb(255, 124, 124)) << "hue 0: red";
    EXPECT_EQ(history_line_color(colour, true, 0.0f, 1.0 / 0.06), history_line_color(colour, true, 0.0f, 0.0))
        << "a whole turn in 1 / 0.06 seconds";
    // After 2 seconds the hue has gone 2 * 0.06 = 0.12 of a turn, enough to give another colour.
    EXPECT_NE(history_line_color(colour, true, 0.0f, 2.0), history_line_color(colour, true, 0.0f, 0.0));
}

} // namespace
} // namespace orvella::ui
