// The metronome window in a headless frame: the rhythm strip's marks for
// groups, clicks per beat, compound meters and a numerator of 0, the rows
// that depend on the signature, the footer's summary, and the host writing
// a changed copy back without an undo step on a real history.

#include "transport/metronome_window.hpp"

#include "transport/transport_context.hpp"

#include "support/drawn_frames.hpp"
#include "support/painted_text.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Rgba;
using editors::Shape;
using editors::testing::Harness;

// The expected colours below come from the same palette that Body and MetronomeHost apply to their
// frames, so a change of theme values moves both sides of a comparison together.
const editors::Palette& dark = editors::dark_palette();

// Alpha is left out, so a mark painted with some transparency still matches its palette colour.
bool same_rgb(Rgba a, Rgba b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// The body (or the footer) drawn alone, wide enough that no note wraps.
struct Body : test::DrawnFrames {
    MetronomeSettings settings{};
    std::uint32_t numerator = 4;
    std::uint32_t denominator = 4;
    bool close = false;
    bool footer = false;
    Body() : DrawnFrames({ 1800, 1200 }) { h.ui().set_visuals(editors::apply_visuals(dark)); }
    // The closure captures this and passes the fields themselves, so a setting changed between two
    // frames shows in the next one, and what a click wrote can be read back from the same field.
    Harness::Body body() {
        return [this](editors::Ui& ui) { metronome_window(ui, settings, numerator, denominator, close, footer); };
    }
    // One frame is drawn before the recorded one, because Dear ImGui sizes some content from the
    // previous frame; the shapes are then read from a layout that has had a frame to settle.
    PaintRecording settle() {
        draw(body());
        return h.record(body());
    }
    // The pointers lead into rec and follow its painting order, so the recording has to outlive
    // them.
    std::vector<const Shape*> marks(const PaintRecording& rec) const {
        std::vector<const Shape*> out;
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Circle)
                out.push_back(&s);
        return out;
    }
    // Counts line shapes over the whole recording, not just the strip, so a separator drawn as a
    // line elsewhere in the body would upset the numbers the strip test expects.
    std::size_t lines(const PaintRecording& rec) const {
        std::size_t n = 0;
        for (const Shape& s : rec)
            n += s.kind == Shape::Kind::Line ? 1 : 0;
        return n;
    }
    // Clicks the nth text, counted from 0 in painting order, that equals the given one exactly, so
    // "3" does not find "3+2+2". When there are too few matches, ASSERT returns from this helper
    // alone and the calling test goes on with its next line.
    void click_painted(std::string_view text, std::size_t nth = 0) {
        const PaintRecording rec = settle();
        std::vector<const Shape*> found;
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Text && s.text == text)
                found.push_back(&s);
        ASSERT_GT(found.size(), nth) << text;
        h.click(found[nth]->rect.center());
        // The frame after the click gives the window a pass in which to act on it before the
        // caller reads the settings.
        draw(body());
    }
};

// What one circle should look like; the radius is compared with Shape::rounding, which holds it
// for circles.
struct Mark {
    float radius;
    Rgba colour;
};

// Each case draws one bar and compares its circles one by one with the expected marks. The accent
// on the first beat wins over a group start, and with the accent off that beat gets the plain
// mark, not the group mark.
TEST(RhythmStrip, MarksForGroupsClicksPerBeatAndCompoundMeters) {
    const Rgba amber = k_group_start_colour;
    const Mark accent{ 9.0f, dark.accent };
    const Mark beat{ 6.0f, dark.text };
    const Mark group{ 7.5f, amber };
    const Mark between{ 3.5f, dark.text_weak };
    const Mark dotted{ 6.5f, dark.text };
    const Mark eighth{ 2.0f, dark.line };
    struct Case {
        const char* what;
        std::uint32_t numerator, denominator, subdivision;
        const char* groups;
        // compound is also true in the 7/8 and 4/4 cases, where it changes nothing; among these
        // signatures it takes effect in 6/8.
        bool accent, compound;
        std::vector<Mark> marks;
        // One line per beat of the numerator, however many clicks divide the beat: 4/4 with four
        // clicks has 16 marks but 4 lines.
        std::size_t lines;
        const char* signature;
    };
    // In 2+2+3 the groups start at beats 0, 2 and 4; beat 0 shows the accent, so the group mark
    // sits at indexes 2 and 4. 2+2+2 adds up to 6 in a bar of 7 and gets no group marks. In dotted
    // quarters, 6/8 has its large marks at eighths 0 and 3; the other four are faint at a
    // subdivision of 1 and become click marks at 2.
    const std::vector<Case> cases = {
        { "7/8 as 2+2+3", 7, 8, 1, "2+2+3", true, true,
          { accent, beat, group, beat, group, beat, beat }, 7, "7/8" },
        { "groups that do not fill the bar", 7, 8, 1, "2+2+2", true, true,
          { accent, beat, beat, beat, beat, beat, beat }, 7, "7/8" },
        { "no accent: the first beat is a plain one", 7, 8, 1, "2+2+3", false, true,
          { beat, beat, group, beat, group, beat, beat }, 7, "7/8" },
        { "four clicks per beat in 4/4", 4, 4, 4, "", true, true,
          { accent, between, between, between, beat, between, between, between,
            beat, between, between, between, beat, between, between, between }, 4, "4/4" },
        { "a numerator of 0 is one beat", 0, 4, 1, "", true, true, { accent }, 1, "1/4" },
        { "6/8 in dotted quarters", 6, 8, 1, "", true, true,
          { accent, eighth, eighth, dotted, eighth, eighth }, 6, "6/8" },
        { "6/8 in dotted quarters with eighths heard", 6, 8, 2, "", true, true,
          { accent, between, between, dotted, between, between }, 6, "6/8" },
        { "6/8 in dotted quarters without accent", 6, 8, 2, "", false, true,
          { dotted, between, between, dotted, between, between }, 6, "6/8" },
        { "6/8 counted in eighths", 6, 8, 1, "", true, false,
          { accent, beat, beat, beat, beat, beat }, 6, "6/8" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Body b;
        b.numerator = c.numerator;
        b.denominator = c.denominator;
        b.settings.subdivision = c.subdivision;
        b.settings.groups = c.groups;
        b.settings.accent = c.accent;
        b.settings.compound = c.compound;
        const PaintRecording rec = b.settle();
        const std::vector<const Shape*> marks = b.marks(rec);
        // The sizes have to match before the loop, which indexes both vectors with the same k. A
        // failure here ends the whole test, later cases included.
        ASSERT_EQ(marks.size(), c.marks.size());
        for (std::size_t k = 0; k < marks.size(); ++k) {
            EXPECT_FLOAT_EQ(marks[k]->rounding, c.marks[k].radius) << "mark " << k;
            EXPECT_TRUE(same_rgb(marks[k]->fill, c.marks[k].colour)) << "mark " << k;
            // Strictly rising centres show that painting order is also the order in time, and that
            // no two marks share a place.
            if (k > 0) {
                EXPECT_GT(marks[k]->rect.center().x, marks[k - 1]->rect.center().x);
            }
        }
        EXPECT_EQ(b.lines(rec), c.lines);
        EXPECT_NE(test::painted_text(rec, c.signature), nullptr);
    }
}

// Spaces are ignored: " 3 + 2+2 " adds up to 7 and passes. 2+2+2 gives 6 and 2+x is not a list of
// numbers, yet both get the same message, built from the bar's own 7 and 7/8.
TEST(MetronomeBody, TheGroupsNoteOrItsErrorInRed) {
    struct Case {
        const char* groups;
        bool error;
    };
    const Case cases[] = { { "", false }, { "2+2+3", false }, { " 3 + 2+2 ", false }, { "2+2+2", true },
                           { "2+x", true } };
    const std::string error = "The groups must add up to 7 beats, the bar of 7/8.";
    const std::string note = "Groups accent the first beat of each group, for odd meters (7/8 as 2+2+3).";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.groups);
        Body b;
        b.numerator = 7;
        b.denominator = 8;
        b.settings.groups = c.groups;
        const PaintRecording rec = b.settle();
        const Shape* red = test::painted_text(rec, error);
        EXPECT_EQ(red != nullptr, c.error);
        // The note and the error take turns: a case paints one of them and not the other.
        EXPECT_EQ(test::painted_text(rec, note) != nullptr, !c.error);
        if (red != nullptr) {
            EXPECT_TRUE(same_rgb(red->fill, k_groups_error_colour));
        }
        EXPECT_EQ(b.settings.groups, c.groups) << "the text stays as typed";
    }
}

// The beat row appears for 6/8, 9/8 and 12/8 but not for 3/8, 6/4 or 11/8, so eighths alone are
// not enough, and neither is a numerator of 6. The number in the note is the numerator divided by
// 3: 9/8 gives 3 beats.
TEST(MetronomeBody, TheBeatRowAndThePresetsFollowTheSignature) {
    struct Case {
        std::uint32_t numerator, denominator;
        const char* compound_note; // none: no "Beat" row
        std::vector<std::string> presets;
    };
    // The presets offered add up to the numerator: 3+3+3+2 and 2+2+3+2+2 are both 11. A signature
    // can have none, as 6/8 and 12/8 show.
    const Case cases[] = {
        { 6, 8, "In 6/8, dotted quarters give 2 beats per bar.", {} },
        { 9, 8, "In 9/8, dotted quarters give 3 beats per bar.", { "2+2+2+3" } },
        { 3, 8, nullptr, {} },
        { 6, 4, nullptr, {} },
        { 12, 8, "In 12/8, dotted quarters give 4 beats per bar.", {} },
        { 11, 8, nullptr, { "3+3+3+2", "2+2+3+2+2" } },
        { 7, 8, nullptr, { "2+2+3", "3+2+2", "2+3+2" } },
        { 5, 4, nullptr, { "3+2", "2+3" } },
    };
    // The painted texts are filtered through this list, so a preset of the wrong sum is caught,
    // such as 3+3+2 with its 8 beats. A preset that is not listed here would pass unnoticed, so
    // new ones have to be added.
    const std::vector<std::string> every = { "3+2",     "2+3",     "2+2+3",     "3+2+2",    "2+3+2",
                                             "3+3+2",   "2+2+2+3", "3+3+2+2",   "3+3+3+2",  "2+2+3+2+2",
                                             "3+3+3+2+2" };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.numerator) + "/" + std::to_string(c.denominator));
        Body b;
        b.numerator = c.numerator;
        b.denominator = c.denominator;
        const PaintRecording rec = b.settle();
        const bool compound = c.compound_note != nullptr;
        EXPECT_EQ(test::painted_text(rec, "Beat") != nullptr, compound);
        EXPECT_EQ(test::painted_text(rec, "Dotted quarters") != nullptr, compound);
        if (compound) {
            EXPECT_NE(test::painted_text(rec, c.compound_note), nullptr);
        }
        std::vector<std::string> offered;
        for (const std::string& text : test::painted_texts(rec))
            if (std::find(every.begin(), every.end(), text) != every.end())
                offered.push_back(text);
        // Compares the order as well, since the texts were gathered as painted.
        EXPECT_EQ(offered, c.presets);
        EXPECT_EQ(test::painted_text(rec, "Clear"), nullptr) << "no groups to clear";
    }
}

TEST(MetronomeBody, EachRowChangesItsOwnField) {
    Body b;
    b.numerator = 7;
    b.denominator = 8;
    // These rows start from values other than off, so a click that lands in the wrong row shows up
    // as a changed neighbour.
    b.settings.count_in = 2;
    b.settings.pre_roll = 1;
    b.settings.enabled = true;

    // "Off" is a segment of the click, count-in and pre-roll rows: the
    // count-in's is the second one painted.
    b.click_painted("Off", 1);
    EXPECT_EQ(b.settings.count_in, 0u);
    EXPECT_TRUE(b.settings.enabled);
    EXPECT_EQ(b.settings.pre_roll, 1u);
    b.click_painted("Off", 0);
    EXPECT_FALSE(b.settings.enabled);
    EXPECT_EQ(b.settings.count_in, 0u);

    b.click_painted("3+2+2");
    EXPECT_EQ(b.settings.groups, "3+2+2");
    // Clear is painted only while there are groups, so this click depends on the preset chosen
    // just before.
    b.click_painted("Clear");
    EXPECT_EQ(b.settings.groups, "");
    b.click_painted("3");
    EXPECT_EQ(b.settings.subdivision, 3u);
    EXPECT_NE(test::painted_text(b.settle(), "Triplets"), nullptr);
    b.click_painted("Only while recording");
    EXPECT_TRUE(b.settings.recording_only);
    EXPECT_EQ(b.settings.subdivision, 3u);
}

TEST(MetronomeFooterSummary, TheChosenPartsJoinedOrTheClickOff) {
    struct Case {
        bool enabled;
        MetronomeSound sound;
        std::uint32_t subdivision;
        bool recording_only;
        // A choice, not a number of bars: 1 reads as 1 bar, 2 as 2 bars and 3 as 4 bars, while 0
        // leaves the part out.
        std::uint32_t count_in;
        const char* summary;
    };
    // Subdivisions 0 and 1 both leave out the clicks per beat. A disabled click replaces the whole
    // summary, whatever the other fields hold.
    const Case cases[] = {
        { true, MetronomeSound::Woodblock, 3, true, 2, "Wood block · 3 per beat · while recording · count-in 2 bars" },
        { false, MetronomeSound::Woodblock, 3, true, 2, "The click is off" },
        { true, MetronomeSound::Beep, 1, false, 0, "Beep" },
        { true, MetronomeSound::HiHat, 0, false, 1, "Hi-hat · count-in 1 bar" },
        { true, MetronomeSound::Clave, 2, false, 3, "Clave · 2 per beat · count-in 4 bars" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary);
        Body b;
        b.footer = true;
        b.settings.enabled = c.enabled;
        b.settings.sound = c.sound;
        b.settings.subdivision = c.subdivision;
        b.settings.recording_only = c.recording_only;
        b.settings.count_in = c.count_in;
        // The text is checked from the function and again as painted, so the footer cannot drift
        // into wording of its own.
        EXPECT_EQ(metronome_summary(b.settings), c.summary);
        const PaintRecording rec = b.settle();
        const Shape* shown = test::painted_text(rec, c.summary);
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(same_rgb(shown->fill, dark.text_weak));
        EXPECT_NE(test::painted_text(rec, "Default settings"), nullptr);
        EXPECT_EQ(b.marks(rec).size(), 0u) << "the footer draws no strip";
    }
}

// NaN is unequal to itself, so a NaN level counts as a change even between identical copies, as
// the last line expects. A comparison that treated equal bits as equal would fail there.
TEST(MetronomeChanged, AnyFieldAndANaNLevelOnEitherSide) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const MetronomeSettings kept{};
    MetronomeSettings groups = kept;
    groups.groups = "3+4";
    MetronomeSettings nan_level = kept;
    nan_level.gain_db = nan;
    MetronomeSettings pre_roll = kept;
    pre_roll.pre_roll = 2;
    EXPECT_FALSE(metronome_changed(kept, kept));
    EXPECT_TRUE(metronome_changed(kept, groups));
    EXPECT_TRUE(metronome_changed(kept, pre_roll));
    EXPECT_TRUE(metronome_changed(kept, nan_level));
    EXPECT_TRUE(metronome_changed(nan_level, kept));
    EXPECT_TRUE(metronome_changed(nan_level, nan_level));
}

// The host over a real history, with the playhead the bar would hand it.
struct MetronomeHost : ::testing::Test {
    History history{ Project::create("Song", 48000) };
    std::uint64_t playhead = 0;
    test::DrawnFrames f{ { 1600, 1200 } };
    MetronomeHost() {
        f.h.ui().set_visuals(editors::apply_visuals(dark));
        // body() skips the host while this flag is off, so it has to be set before the first
        // frame.
        set_window_flag(f.h.ui(), k_metronome_window_open, true);
    }
    Harness::Body body() {
        return [this](editors::Ui& ui) {
            if (window_flag(ui, k_metronome_window_open))
                metronome_window_host(ui, history, playhead);
        };
    }
    bool open() { return window_flag(f.h.ui(), k_metronome_window_open); }
    // FindWindowByName searches ImGui's current context, so the harness's own is made current
    // first. ImGui keeps its record of a window that is no longer drawn; the Active check turns
    // such a leftover into null.
    ImGuiWindow* card() {
        ImGui::SetCurrentContext(f.h.ui().context());
        ImGuiWindow* w = ImGui::FindWindowByName("###dialog/metronome");
        return w != nullptr && w->Active ? w : nullptr;
    }
    void close_by_header() {
        ImGuiWindow* w = card();
        ASSERT_NE(w, nullptr);
        // Finds the close button by its distance from the card's top right corner, 24 to the left
        // and 27 down, so a change to the header's layout has to be followed here.
        f.h.click({ w->Pos.x + w->Size.x - 24.0f, w->Pos.y + 27.0f });
        f.draw(body());
    }
};

TEST_F(MetronomeHost, OnlyTheVolumeChangedReplacesTheSettingsWithoutAnUndoStep) {
    f.draw(body());
    f.draw(body());
    ASSERT_TRUE(f.shows("-6.0 dB"));
    // Read after the opening frames, so the difference checked below comes from the slider press.
    const std::uint64_t counter = history.change_count;
    // A press on the slider sets the level where it lands.
    const editors::Vec2 level = test::text_point(f.last, "-6.0 dB");
    f.h.click({ level.x + 120.0f, level.y });
    f.draw(body());
    EXPECT_NE(history.project.metronome.gain_db, -6.0f);
    // Putting the old level back into a copy lets one comparison with the defaults cover the
    // remaining fields.
    MetronomeSettings rest = history.project.metronome;
    rest.gain_db = -6.0f;
    EXPECT_EQ(rest, MetronomeSettings{}) << "nothing else moved";
    // The counter moves once although more than one frame is drawn: a frame without a change must
    // not count.
    EXPECT_EQ(history.change_count, counter + 1);
    EXPECT_TRUE(history.undo_stack.empty());
    EXPECT_TRUE(open());
}

TEST_F(MetronomeHost, ClosingWithoutAChangeLeavesTheCounter) {
    for (int i = 0; i < 5; ++i)
        f.draw(body());
    const std::uint64_t counter = history.change_count;
    close_by_header();
    EXPECT_FALSE(open());
    EXPECT_EQ(history.change_count, counter);
    // ImGui clears Active only in a frame that leaves the window out, so one is drawn before
    // card() is asked.
    f.draw(body());
    EXPECT_EQ(card(), nullptr);

    set_window_flag(f.h.ui(), k_metronome_window_open, true);
    f.draw(body());
    ASSERT_NE(card(), nullptr);
    EXPECT_FLOAT_EQ(card()->Size.x, 640.0f);
    const PaintRecording rec = f.h.record(body());
    const Shape* close = test::painted_text(rec, "Close");
    ASSERT_NE(close, nullptr);
    f.h.click(close->rect.center());
    f.draw(body());
    EXPECT_FALSE(open()) << "the footer's Close closes it too";
    EXPECT_EQ(history.change_count, counter);
    EXPECT_TRUE(history.undo_stack.empty());
}

TEST_F(MetronomeHost, ANaNLevelInTheProjectCountsAsAChange) {
    history.project.metronome.gain_db = std::numeric_limits<float>::quiet_NaN();
    const std::uint64_t counter = history.change_count;
    // Just one frame is drawn, which is why the counter is expected to move by exactly one.
    f.h.frame(body());
    EXPECT_EQ(history.change_count, counter + 1);
    EXPECT_TRUE(history.undo_stack.empty());
}

TEST_F(MetronomeHost, TheSubtitleNamesTheSignatureAtThePlayhead) {
    // 7/8 from bar 0, 3/4 from bar 2 (7 quarter notes in, 3.5 s at 120 bpm).
    history.project.tempo = TempoMap({ { 0.0, 120.0 } }, { { 0, 7, 8 }, { 2, 3, 4 } });
    const auto subtitle = [](const char* signature) {
        return std::string("Clicks on the beat of ") + signature +
               ", the time signature at the playhead; never exported";
    };
    // The recording is a temporary, so the pointer into it serves for the null check and must not
    // be kept.
    EXPECT_NE(test::painted_text(f.h.record(body()), subtitle("7/8")), nullptr);
    // 3 s is sample 144000, still before the change at 3.5 s, sample 168000; the 4 s used next is
    // sample 192000, behind it.
    playhead = 48000 * 3;
    EXPECT_NE(test::painted_text(f.h.record(body()), subtitle("7/8")), nullptr);
    playhead = 48000 * 4;
    const PaintRecording rec = f.h.record(body());
    EXPECT_NE(test::painted_text(rec, subtitle("3/4")), nullptr) << "the frame after the playhead passed the bar";
    EXPECT_NE(test::painted_text(rec, "3/4"), nullptr) << "the strip follows";
}

} // namespace
} // namespace orvella::ui
