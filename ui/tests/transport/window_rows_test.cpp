// The pieces of the metronome and reference windows in a headless frame:
// "Default settings" keeping the click on or off, "Close" written every
// frame, the click sounds, the bar choices of the pre-roll under their own
// id, and the reference footer's one button.

#include "transport/window_rows.hpp"

#include "support/drawn_frames.hpp"
#include "support/menu_popups.hpp"
#include "support/painted_text.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace orvella::ui {
namespace {

using editors::testing::Harness;

// Draws one piece of a window through a callback. The tests keep the piece's values in locals
// captured by reference, so a value changed between two draws shows in the next one.
struct Rows : test::DrawnFrames {
    std::function<void(editors::Ui&)> piece;
    explicit Rows(std::function<void(editors::Ui&)> drawn) : DrawnFrames({ 640, 400 }), piece(std::move(drawn)) {
        // Dark is the starting look; a test that needs another palette sets it again after
        // construction.
        h.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    }
    // The returned body holds this and calls piece when it is drawn, so it must not outlive the
    // Rows it came from.
    Harness::Body body() {
        return [this](editors::Ui& ui) { piece(ui); };
    }
    // Recording runs the body too, so a callback with side effects, such as a counter or a list of
    // seen values, is called here as well.
    editors::PaintRecording recording() { return h.record(body()); }
    /** Clicks a text the painter drew and draws again. */
    void click_painted(std::string_view text) {
        const editors::PaintRecording rec = recording();
        const editors::Shape* shape = test::painted_text(rec, text);
        ASSERT_NE(shape, nullptr) << text;
        // The click gets no body, so the piece first meets it in the draw that follows. Without
        // that draw the test would read values from before the click.
        h.click(shape->rect.center());
        draw(body());
    }
    void hover_painted(std::string_view text) {
        const editors::PaintRecording rec = recording();
        const editors::Shape* shape = test::painted_text(rec, text);
        ASSERT_NE(shape, nullptr) << text;
        h.move_to(shape->rect.center());
        draw(body());
    }
};

// Apart from enabled, each field set here differs from what the reset is expected to give, so a
// field the reset forgets shows up. A new setting needs a non-default value here too.
MetronomeSettings edited(bool enabled) {
    MetronomeSettings s;
    s.enabled = enabled;
    s.groups = "3+2+2";
    s.gain_db = 2.5f;
    s.count_in = 2;
    s.subdivision = 4;
    s.pre_roll = 4;
    s.accent = false;
    s.compound = false;
    s.recording_only = true;
    s.sound = MetronomeSound::Cowbell;
    return s;
}

TEST(MetronomeFooter, DefaultSettingsRestoreEverythingButTheClickSwitch) {
    for (const bool enabled : { true, false }) {
        MetronomeSettings settings = edited(enabled);
        // Starts as true: finding false after a plain draw proves that the footer wrote it, not
        // that nobody touched it.
        bool close = true;
        Rows r([&](editors::Ui& ui) { metronome_footer(ui, close, settings); });
        r.draw(r.body());
        EXPECT_FALSE(close) << "written every frame";
        r.hover_painted("Default settings");
        EXPECT_TRUE(r.shows("Back to the settings of a new project, the click kept on or off"));
        EXPECT_EQ(settings, edited(enabled)) << "hovering changes nothing";
        r.click_painted("Default settings");
        EXPECT_EQ(settings.groups, "");
        EXPECT_EQ(settings.gain_db, -6.0f);
        EXPECT_EQ(settings.count_in, 0u);
        EXPECT_EQ(settings.subdivision, 1u);
        EXPECT_EQ(settings.pre_roll, 0u);
        EXPECT_TRUE(settings.accent);
        EXPECT_TRUE(settings.compound);
        EXPECT_FALSE(settings.recording_only);
        EXPECT_EQ(settings.sound, MetronomeSound::Beep);
        EXPECT_EQ(settings.enabled, enabled) << "the click stays as it was";
        // The comparison of the whole struct also covers a field that the list above doesn't name,
        // and ties the button to default_metronome.
        EXPECT_EQ(settings, default_metronome(enabled));
        EXPECT_FALSE(close);
    }
}

TEST(MetronomeFooter, CloseIsWrittenInTheFrameOfItsClickOnly) {
    MetronomeSettings settings = edited(true);
    bool close = false;
    std::vector<bool> seen;
    Rows r([&](editors::Ui& ui) {
        metronome_footer(ui, close, settings);
        // Noted right after the footer wrote it. The final value of close is false again, so the
        // one true in between can be seen in this list alone.
        seen.push_back(close);
    });
    r.draw(r.body());
    const editors::PaintRecording rec = r.recording();
    const editors::Shape* button = test::painted_text(rec, "Close");
    ASSERT_NE(button, nullptr);
    EXPECT_GT(button->rect.min.x, test::painted_text(rec, "Default settings")->rect.max.x) << "at the right";
    // Drops the frames drawn before the click, so the count below covers the click and what
    // follows it.
    seen.clear();
    r.h.click(button->rect.center());
    r.draw(r.body());
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 1);
    EXPECT_FALSE(close) << "cleared the frame after";
    EXPECT_EQ(settings, edited(true));
}

TEST(MetronomeSoundList, OneEntryPerSoundAndAChangeOnlyForAnotherSound) {
    MetronomeSound sound = MetronomeSound::Beep;
    int changes = 0;
    // The list returns whether it changed the sound, and the sum of those returns over all frames
    // is what the test checks: a change reported for two frames would count 2.
    Rows r([&](editors::Ui&) { changes += metronome_sound_list(sound) ? 1 : 0; });
    r.draw(r.body());
    const char* names[] = { "Beep", "Wood block", "Clave", "Cowbell", "Hi-hat" };
    // Below any drawn position, so the first name passes and each later one has to stand lower
    // than the name before it.
    float above = -1.0f;
    for (const char* name : names) {
        const std::vector<editors::Vec2> at = test::drawn_text(r.last, name);
        ASSERT_FALSE(at.empty()) << name;
        EXPECT_GT(at.front().y, above) << name << " in order";
        above = at.front().y;
    }
    // The ImGui calls below work on the current context, so the harness's own has to be made
    // current before the window and the colour are looked up.
    ImGui::SetCurrentContext(r.h.ui().context());
    // The selected row is recognised by its fill in the header colour; exactly one such fill means
    // that one sound is marked.
    const std::vector<editors::Rect> lit =
        test::toolkit_fills(*ImGui::FindWindowByName("##harness"), ImGui::GetColorU32(ImGuiCol_Header));
    ASSERT_EQ(lit.size(), 1u);
    EXPECT_TRUE(lit[0].contains(test::text_point(r.last, "Beep"))) << "the current sound is selected";

    r.h.click(test::text_point(r.last, "Hi-hat"));
    r.draw(r.body());
    EXPECT_EQ(sound, MetronomeSound::HiHat);
    EXPECT_EQ(changes, 1);
    // Clicking the selected sound must not count as a change: changes stays at 1 and goes to 2
    // with the click on "Beep".
    r.h.click(test::text_point(r.last, "Hi-hat"));
    r.draw(r.body());
    EXPECT_EQ(changes, 1) << "the current sound again";
    r.h.click(test::text_point(r.last, "Beep"));
    r.draw(r.body());
    EXPECT_EQ(sound, MetronomeSound::Beep);
    EXPECT_EQ(changes, 2);
}

TEST(MetronomeBars, CountInAndPreRollOfferTheSameBarsUnderTheirOwnIds) {
    const std::array<SegmentOption<std::uint32_t>, 4> options = metronome_bar_options();
    const std::pair<const char*, std::uint32_t> expected[] = { { "Off", 0 }, { "1 bar", 1 }, { "2 bars", 2 },
                                                               { "4 bars", 4 } };
    for (std::size_t i = 0; i < options.size(); ++i) {
        EXPECT_EQ(options[i].label, expected[i].first);
        EXPECT_EQ(options[i].value, expected[i].second);
    }
    // The two rows start at 1 and 0, and the click goes to 2, a value neither has. Whichever row
    // takes the click, its variable shows it.
    std::uint32_t count_in = 1;
    std::uint32_t pre_roll = 0;
    bool pre_roll_changed = false;
    Rows r([&](editors::Ui& ui) {
        const auto bars = metronome_bar_options();
        segmented_control_array(ui, count_in, bars);
        // The control stands before the ||. The other way round, the short circuit would stop
        // drawing the pre-roll row once pre_roll_changed is true.
        pre_roll_changed = pre_roll_control(ui, pre_roll, bars) || pre_roll_changed;
    });
    // The lower "2 bars" is the pre-roll's.
    std::vector<editors::Vec2> twos;
    for (const editors::Shape& s : r.recording())
        if (s.kind == editors::Shape::Kind::Text && s.text == "2 bars")
            twos.push_back(s.rect.center());
    ASSERT_EQ(twos.size(), 2u);
    // y grows downwards, so the larger y is the lower row.
    const editors::Vec2 lower = twos[0].y > twos[1].y ? twos[0] : twos[1];
    r.h.click(lower);
    r.draw(r.body());
    EXPECT_EQ(pre_roll, 2u);
    EXPECT_TRUE(pre_roll_changed);
    EXPECT_EQ(count_in, 1u) << "the count-in row is not the same control";
}

// One state of the footer: what is heard now, the text the button then has, and the value a click
// must hand back, which is the opposite of hearing.
struct ReferenceCase {
    bool hearing;
    const char* shown;
    bool chosen;
};

TEST(ReferenceFooter, WithoutAReferenceOnlyChooseASong) {
    const std::optional<ReferenceTrack> none{};
    bool choose = false;
    std::optional<bool> listening{};
    Rows r([&](editors::Ui& ui) { reference_footer(ui, none, false, choose, listening); });
    r.draw(r.body());
    const std::vector<std::string> texts = test::painted_texts(r.recording());
    // Comparing the complete list of painted texts also proves that no second button or label is
    // drawn.
    EXPECT_EQ(texts, std::vector<std::string>{ "Choose a song…" });
    r.click_painted("Choose a song…");
    EXPECT_TRUE(choose);
    r.draw(r.body());
    // The footer sets choose and leaves it set, so whoever acts on the request has to clear it.
    EXPECT_TRUE(choose) << "never cleared here";
    EXPECT_FALSE(listening.has_value());
}

TEST(ReferenceFooter, OneAccentButtonFollowsTheListeningStateHandedIn) {
    const std::optional<ReferenceTrack> reference = ReferenceTrack{ "Audio Files/ref.wav", true };
    for (const editors::Palette& palette : { editors::dark_palette(), editors::light_palette() }) {
        bool hearing = false;
        bool choose = false;
        std::optional<bool> listening{};
        Rows r([&](editors::Ui& ui) { reference_footer(ui, reference, hearing, choose, listening); });
        // Replaces the dark look from the constructor; without it the light round would compare
        // dark fills with the light accent.
        r.h.ui().set_visuals(editors::apply_visuals(palette));
        const ReferenceCase cases[] = { { false, "Hear the reference", true }, { true, "Back to the mix", false } };
        for (const ReferenceCase& c : cases) {
            hearing = c.hearing;
            // An empty optional means no click. The answer of the case before has to go, or the
            // check after the next draw would find it.
            listening.reset();
            r.draw(r.body());
            EXPECT_FALSE(listening.has_value()) << c.shown << ": written only on a click";
            const editors::PaintRecording rec = r.recording();
            EXPECT_EQ(test::painted_texts(rec), std::vector<std::string>{ c.shown });
            const editors::Shape* face = nullptr;
            // Takes the first rectangle painted as the button's face, so a background drawn ahead
            // of the button would break this check.
            for (const editors::Shape& s : rec)
                if (s.kind == editors::Shape::Kind::Rect && face == nullptr)
                    face = &s;
            ASSERT_NE(face, nullptr);
            EXPECT_EQ(face->fill.r, palette.accent.r) << c.shown;
            EXPECT_EQ(face->fill.b, palette.accent.b) << c.shown;
            r.hover_painted(c.shown);
            EXPECT_TRUE(r.shows("Also with the REF button of the transport bar")) << c.shown;
            r.click_painted(c.shown);
            ASSERT_TRUE(listening.has_value()) << c.shown;
            EXPECT_EQ(*listening, c.chosen) << c.shown;
            EXPECT_FALSE(choose);
            // Takes the pointer off the button, so the next case compares the fill of a button at
            // rest with the accent.
            r.h.move_to({ 5, 5 });
        }
    }
}

} // namespace
} // namespace orvella::ui
