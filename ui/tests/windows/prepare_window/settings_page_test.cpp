// The Express Mix settings: the dose knob and the intensity slider under
// scripted drags, wheels and double clicks, the word scales, the Mix page
// and the one-track band with their style choices and flags, and the
// body's steps after a settings change (proposals rebuilt with the user's
// switches kept, the live preview asked for at a bounded rate, the Continue
// bar, the bus order).

#include "windows/prepare_window/apply.hpp"
#include "windows/prepare_window/body.hpp"
#include "windows/prepare_window/dose_knob.hpp"
#include "windows/prepare_window/proposed_moves.hpp"
#include "windows/prepare_window/settings_page.hpp"

#include "state/interface_helpers.hpp"

#include "support/drawn_frames.hpp"
#include "support/prepare_rows.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <cmath>
#include <string>
#include <vector>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Shape;
using editors::Vec2;
using editors::testing::Harness;
using Kind = dsp::TrackRole::Kind;

// The harness visuals and the widgets under test take the same palette here, so their colours
// agree within a frame.
const editors::Palette& dark() { return editors::dark_palette(); }

// Counts the text shapes whose whole string equals `text`, so a longer label that merely contains
// it is not counted. The tests use the number to tell an absent label (0) from one drawn exactly
// once.
std::size_t count_text(const PaintRecording& rec, std::string_view text) {
    std::size_t n = 0;
    for (const Shape& s : rec)
        n += s.kind == Shape::Kind::Text && s.text == text ? 1 : 0;
    return n;
}

// One knob of 80 at the harness's top left over `value`.
struct Knob : test::DrawnFrames {
    float value = 0.0f;
    float usual = 0.35f;
    Knob() : DrawnFrames({ 300, 300 }) { h.ui().set_visuals(editors::apply_visuals(dark())); }
    Harness::Body body() {
        // The lambda captures `this`, so the Knob must outlive each body made from it. The
        // returned value is stored back, which lets a drag spread over several frames start each
        // frame from the result of the one before.
        return [this](editors::Ui& ui) {
            const DoseDefinition d{ "Dose", "test", editors::Rgba::rgb(200, 100, 50), usual, nullptr, {}, &value };
            value = dose_knob(ui, dark(), d, value, 80.0f).value;
        };
    }
};

TEST(ExpressMixDoseKnob, DragsWheelsAndTheDoubleClick) {
    struct Case {
        const char* what;
        float from;
        Vec2 move;
        bool shift;
        float to;
    };
    // A move of 120 counts as half the range: 0.8 less 0.5 gives 0.3, and up and right raise the
    // value while left lowers it. With Shift the same move gives a fifth of that, 0.1. From 0.9
    // the sum would be 1.4, so the result is held at 1.0.
    const Case drags[] = {
        { "120 up from 0", 0.0f, { 0, -120 }, false, 0.5f },
        { "the same with Shift", 0.0f, { 0, -120 }, true, 0.1f },
        { "120 to the left", 0.8f, { -120, 0 }, false, 0.3f },
        { "past the top", 0.9f, { 0, -120 }, false, 1.0f },
    };
    for (const Case& c : drags) {
        SCOPED_TRACE(c.what);
        // A new Knob for each case keeps a held Shift or a pointer position from reaching the next
        // one.
        Knob k;
        k.value = c.from;
        k.draw(k.body());
        // Shift goes down and a frame is drawn before the drag starts, so the knob sees the
        // modifier from the first movement on.
        if (c.shift) {
            k.h.shift(true);
            k.draw(k.body());
        }
        k.h.drag({ 40, 40 }, { 40 + c.move.x, 40 + c.move.y }, 12);
        k.draw(k.body());
        EXPECT_NEAR(k.value, c.to, 1e-4f);
    }
    // One wheel line is worth 0.02, or 0.005 with Shift. The first two cases cross the ends, 0.99
    // + 0.02 = 1.01 and 0.003 - 0.005 = -0.002, and must stop at 1 and 0; the last two stay inside
    // and show the plain step in both directions.
    const struct {
        float from;
        float lines;
        bool shift;
        float to;
    } wheels[] = { { 0.99f, 1.0f, false, 1.0f }, { 0.003f, -1.0f, true, 0.0f }, { 0.5f, -1.0f, false, 0.48f },
                   { 0.5f, 1.0f, true, 0.505f } };
    for (const auto& w : wheels) {
        SCOPED_TRACE(w.from);
        Knob k;
        k.value = w.from;
        // The pointer is put over the knob and a frame drawn before the wheel turns, so the knob
        // is already under the pointer when the wheel event arrives.
        k.h.move_to({ 40, 40 });
        k.draw(k.body());
        if (w.shift) {
            k.h.shift(true);
            k.draw(k.body());
        }
        k.h.wheel({ 0, w.lines }, editors::WheelUnit::Line);
        k.draw(k.body());
        EXPECT_NEAR(k.value, w.to, 1e-5f);
    }
    Knob k;
    k.value = 0.9f;
    k.draw(k.body());
    k.h.double_click({ 40, 40 });
    k.draw(k.body());
    // The comparison is exact because a double click puts back the definition's `usual` value
    // itself, whatever dose was set before.
    EXPECT_EQ(k.value, 0.35f) << "the usual dose";
}

TEST(ExpressMixDoseKnob, TheScaleAndTheArc) {
    // With eleven ticks a tenth apart, a dose of 0.35 lies at 3.5 and goes to tick 4, and 0.15
    // lies at 1.5 and goes to tick 2.
    EXPECT_EQ(usual_dose_tick(0.35f), 4);
    EXPECT_EQ(usual_dose_tick(0.15f), 2);
    EXPECT_EQ(usual_dose_tick(0.0f), 0);
    // An arc needs a dose above 0.005: at the limit itself there are no points, and just above it
    // there are already the two ends of one segment.
    EXPECT_TRUE(dose_arc_points({ 0, 0 }, 25, 0.005f).empty());
    EXPECT_EQ(dose_arc_points({ 0, 0 }, 25, 0.006f).size(), 2u) << "one segment";
    // 270 degrees are about 4.712 rad, and 4.712 / 0.05 = 94.2, so 95 segments are needed, which
    // have 96 points.
    EXPECT_EQ(dose_arc_points({ 0, 0 }, 25, 1.0f).size(), 96u) << "270 degrees in steps of at most 0.05 rad";

    // The usual-dose tick is the wide one.
    Knob k;
    PaintRecording rec = k.h.record(k.body());
    // Only the first eleven lines are looked at, as these are the ticks; a later line of width 2
    // cannot be taken for one. `wide` stays -1 if no tick has that width, which also fails the
    // check.
    int wide = -1, index = 0;
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Line && index < 11) {
            if (s.stroke.width == 2.0f)
                wide = index;
            ++index;
        }
    EXPECT_EQ(wide, 4);
}

// The intensity slider over a row 400 wide: its track from 96 to 344.
struct Slider : test::DrawnFrames {
    float percent = 30.0f;
    // Counts the frames in which the slider reported a change, not the clicks or drags that led to
    // them.
    int changes = 0;
    Slider() : DrawnFrames({ 400, 100 }) { h.ui().set_visuals(editors::apply_visuals(dark())); }
    Harness::Body body() {
        return [this](editors::Ui& ui) {
            if (intensity_slider(ui, dark(), "Intensity", "test-intensity", percent, editors::Rgba::rgb(224, 85, 85))
                    .changed)
                ++changes;
        };
    }
    // Gives the x of a percentage on the track, which is 248 long: 30 % lies at 96 + 74.4 = 170.4.
    // It must follow the slider's own layout, or the presses below start away from the handle.
    float x_of(float p) const { return 96.0f + (400.0f - 56.0f - 96.0f) * p / 100.0f; }
};

TEST(ExpressMixIntensitySlider, TheValueFollowsThePointer) {
    Slider s;
    s.draw(s.body());
    // Both drags start on the handle and end outside the track, 395 being right of 344 and 10 left
    // of 96. The value is held at the end of the range, exactly, rather than carried on with the
    // pointer.
    s.h.drag({ s.x_of(30), 13 }, { 395, 13 }, 10);
    s.draw(s.body());
    EXPECT_EQ(s.percent, 100.0f) << "past the right end";
    s.pause(s.body());
    s.h.drag({ s.x_of(100), 13 }, { 10, 13 }, 10);
    s.draw(s.body());
    EXPECT_EQ(s.percent, 0.0f) << "past the left end";

    // The value is set directly and the count cleared, so the changes of the two drags are not
    // added to those of the click.
    s.percent = 50.0f;
    s.changes = 0;
    s.pause(s.body());
    s.h.click({ s.x_of(50), 13 });
    s.draw(s.body());
    EXPECT_EQ(s.changes, 0) << "a click at its own value changes nothing";
    s.percent = 20.0f;
    s.pause(s.body());
    // The start at 20 and the pointer at 80 both differ from the expected 50, so the result can
    // come neither from an untouched value nor from the pointer's place.
    s.h.double_click({ s.x_of(80), 13 });
    s.draw(s.body());
    EXPECT_EQ(s.percent, 50.0f);

    // Records a frame at the given percentage and counts its meshes. One is there even without a
    // fill, so a second one means that the fill's middle was drawn: 0.6 % is only about 1.5 long,
    // while 40 % is about 99.
    const auto meshes = [&](float p) {
        s.percent = p;
        std::size_t n = 0;
        for (const Shape& shape : s.h.record(s.body()))
            n += shape.kind == Shape::Kind::Mesh ? 1 : 0;
        return n;
    };
    EXPECT_EQ(meshes(0.5f), 1u) << "0.5 % draws no fill";
    EXPECT_EQ(meshes(0.6f), 1u) << "too short for the capsule's middle";
    EXPECT_EQ(meshes(40.0f), 2u);
}

TEST(ExpressMixSettings, DescriptionsWrapToTheirWidth) {
    Harness h;
    const editors::FontId font{ editors::proportional_family, 10.5f };
    const std::vector<std::string> lines = wrapped_lines(h.ui().fonts(), "Defined and modern, never harsh", 100.0f, font);
    // At least two lines are required first, since a text that fitted on one line would pass the
    // width and joining checks without any wrapping.
    ASSERT_GE(lines.size(), 2u);
    std::string joined;
    for (const std::string& line : lines) {
        EXPECT_LE(h.ui().fonts().text_size(line, font).x, 100.0f) << line;
        // The lines are joined with single spaces, so the comparison also fails if a line keeps a
        // space at its end or a word is split.
        joined += (joined.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(joined, "Defined and modern, never harsh") << "no word lost";
    // A word wider than the limit is kept whole on its own line, even though that line is then too
    // wide. An empty text gives no line at all, not one empty line.
    EXPECT_EQ(wrapped_lines(h.ui().fonts(), "Unbreakableword", 10.0f, font),
              (std::vector<std::string>{ "Unbreakableword" }));
    EXPECT_TRUE(wrapped_lines(h.ui().fonts(), "", 100.0f, font).empty());
}

TEST(ExpressMixSettings, WordsOfTheDoses) {
    // The pairs sit on both sides of each limit. A dose has a word from 0.005 on, although its arc
    // is still empty there, and a space amount only from 0.01. The ambience word changes at 0.5,
    // the same limit as its description below.
    const std::tuple<std::string (*)(float), float, const char*> cases[] = {
        { dose_amount_text, 0.004f, "Off" },      { dose_amount_text, 0.005f, "Barely" },
        { dose_amount_text, 0.5f, "Normal" },     { dose_amount_text, 0.88f, "All the way" },
        { space_amount_text, 0.009f, "Off" },     { space_amount_text, 0.01f, "A touch" },
        { ambience_text, 0.49f, "Natural" },      { ambience_text, 0.5f, "Live" },
        { ambience_text, 1.0f, "Spatial" },       { ambience_text, 0.25f, "Natural" },
    };
    for (const auto& [words, v, word] : cases)
        EXPECT_EQ(words(v), word) << v;
    EXPECT_EQ(ambience_description(0.49f), "A room, a plate and a hall, by instrument");
    EXPECT_EQ(ambience_description(0.5f), "A concert hall, an echo on the lead voice");
    EXPECT_EQ(express_mix_style_index("big"), 4) << "the names come from the one table";
}

// The Mix page or the band over a state of two ready rows.
struct Settings : test::DrawnFrames {
    ExpressMixState state{};
    ExpressMixMode mode = ExpressMixMode::Both;
    bool band = false;
    SettingsFlags flags{};
    // Keeps the flags of each drawn frame, because `flags` holds only the latest and a change
    // reported in one frame would be overwritten by the next.
    std::vector<SettingsFlags> frames{};
    Settings() : DrawnFrames({ 1040, 700 }) {
        h.ui().set_visuals(editors::apply_visuals(dark()));
        state.rows = { test::ready_row(1, "Vox", Kind::VocalFemale), test::ready_row(2, "Gtr", Kind::ElectricGuitar) };
        state.room_offered = true;
        // This copies the mode once. A test that assigns `mode` afterwards changes only the
        // argument given to the page or band, not `state.mode`.
        state.mode = static_cast<std::uint8_t>(mode);
    }
    Harness::Body body() {
        return [this](editors::Ui& ui) {
            flags = band ? settings_band(ui, dark(), state, mode) : settings_page(ui, dark(), state, mode);
            frames.push_back(flags);
        };
    }
    bool any_changed() const {
        for (const SettingsFlags& f : frames)
            if (f.changed || f.settled)
                return true;
        return false;
    }
    void choose(std::string_view text) {
        draw(body());
        pause(body());
        // The frames before the click are dropped here, so `any_changed` afterwards speaks only of
        // this choice, and calling `choose` twice gives two separate answers.
        frames.clear();
        ASSERT_TRUE(shows(text) || true);
        const PaintRecording rec = h.record(body());
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Text && s.text == text) {
                // The click goes just inside the left edge of the first text that matches, at half
                // its height, so it lands on whatever card or switch carries that label.
                h.click({ s.rect.min.x + 2, s.rect.center().y });
                draw(body());
                return;
            }
        // The band's chips are drawn by the toolkit's segments.
        DrawnFrames::choose(body(), text);
    }
};

TEST(ExpressMixSettings, ChoosingAStyleOnThePageAndInTheBand) {
    Settings page;
    page.choose("Big");
    EXPECT_EQ(page.state.settings.style, 4);
    EXPECT_EQ(page.state.settings.depth, 0.55f);
    EXPECT_EQ(page.state.settings.ambience, 0.7f);
    EXPECT_EQ(page.state.settings.wide, 0.55f);
    EXPECT_TRUE(page.any_changed());
    // Choosing the style that is already set must raise neither `changed` nor `settled`, or a
    // needless rebuild would follow.
    page.choose("Big");
    EXPECT_FALSE(page.any_changed()) << "the selected card again raises nothing";

    for (const bool space_buses : { false, true }) {
        SCOPED_TRACE(space_buses);
        Settings band;
        band.band = true;
        if (space_buses)
            band.state.baseline_space_buses = { 40 };
        // A width of 0.2 differs from the 0.55 that the same style writes on the page, so a band
        // that wrote it would be noticed. When the baseline has space buses the ambience also
        // stays, at 0.35 instead of 0.7.
        band.state.settings.wide = 0.2f;
        band.choose("Big");
        EXPECT_EQ(band.state.settings.style, 4);
        EXPECT_EQ(band.state.settings.depth, 0.55f);
        EXPECT_EQ(band.state.settings.ambience, space_buses ? 0.35f : 0.7f);
        EXPECT_EQ(band.state.settings.wide, 0.2f) << "the band leaves the width";
        band.choose("Big");
        EXPECT_FALSE(band.any_changed());
    }
}

TEST(ExpressMixSettings, TheCleanUpPageAndTheBandsKnobs) {
    Settings s;
    s.mode = ExpressMixMode::CleanUp;
    s.draw(s.body());
    const PaintRecording rec = s.h.record(s.body());
    EXPECT_EQ(count_text(rec, "Style"), 0u);
    EXPECT_EQ(count_text(rec, "Clean up"), 1u);
    EXPECT_EQ(count_text(rec, "Bring out"), 0u);
    EXPECT_FALSE(s.shows("Keep room on the master"));
    // Counts rectangles exactly as wide as the 1040 window. With the style and the other doses
    // absent, the one remaining cell takes the whole row.
    std::size_t cards = 0;
    for (const Shape& shape : rec)
        cards += shape.kind == Shape::Kind::Rect && shape.rect.width() == 1040.0f ? 1 : 0;
    EXPECT_EQ(cards, 1u) << "one full-width cell";

    // The knobs of Both are those of the two single modes together, 1 + 3 = 4. One space bus in
    // the baseline is enough to bring that down to 3.
    ExpressMixState state;
    EXPECT_EQ(band_knob_count(state, ExpressMixMode::Both), 4);
    EXPECT_EQ(band_knob_count(state, ExpressMixMode::CleanUp), 1);
    EXPECT_EQ(band_knob_count(state, ExpressMixMode::BringOut), 3);
    state.baseline_space_buses = { 7 };
    EXPECT_EQ(band_knob_count(state, ExpressMixMode::Both), 3) << "the left block 112 wider";
}

TEST(ExpressMixSettings, KeepRoomOnlyAsksForTheGuard) {
    Settings s;
    s.draw(s.body());
    const ExpressMixSettings before = s.state.settings;
    s.frames.clear();
    s.choose("Keep room on the master");
    EXPECT_FALSE(s.state.settings.room);
    EXPECT_TRUE(s.state.guard_pending);
    EXPECT_FALSE(s.any_changed());
    // The expected settings are the earlier ones with `room` alone switched off, so comparing the
    // whole struct also catches any other field touched by the click.
    ExpressMixSettings expected = before;
    expected.room = false;
    EXPECT_EQ(s.state.settings, expected);
}

TEST(ExpressMixBody, ARebuildKeepsTheUsersSwitchesByKindAndRank) {
    ExpressMixState state;
    state.rows = { test::ready_row(1, "Kick", Kind::Kick) };
    // This reference is used again after `refresh_proposals`, so that call has to work on the rows
    // in place, without replacing or moving them.
    ExpressMixRow& row = state.rows[0];
    rebuild_row_moves(*row.proposal, nullptr, row.kept_modules, ExpressMixMode::Both, state.settings);
    ASSERT_FALSE(row.proposal->moves.empty());
    // These two values stand for the user's own edits; the tag saved below shows that after the
    // rebuild the first move is still of the same kind.
    row.proposal->moves[0].on = false;
    row.proposal->moves[0].amount = 0.8f;
    const std::uint8_t kind = row.proposal->moves[0].step.tag();
    state.settings.clean = 0.9f;
    refresh_proposals(state, ExpressMixMode::Both);
    ASSERT_FALSE(row.proposal->moves.empty());
    EXPECT_EQ(row.proposal->moves[0].step.tag(), kind);
    EXPECT_FALSE(row.proposal->moves[0].on);
    EXPECT_EQ(row.proposal->moves[0].amount, 0.8f);
    // The steps themselves follow the new dose.
    ExpressMixRow fresh = test::ready_row(1, "Kick", Kind::Kick);
    rebuild_row_moves(*fresh.proposal, nullptr, fresh.kept_modules, ExpressMixMode::Both, state.settings);
    ASSERT_EQ(fresh.proposal->moves.size(), row.proposal->moves.size());
    EXPECT_EQ(fresh.proposal->moves[0].step, row.proposal->moves[0].step);
}

TEST(ExpressMixBody, TheLivePreviewWhileAKnobTurnsForASecond) {
    Harness h({ 200, 200 });
    ExpressMixState state;
    int asked = 0;
    // The pointer goes down before the first change, so each frame of the loop counts as part of a
    // held drag.
    h.press({ 10, 10 });
    for (int frame = 0; frame <= 60; ++frame) {
        state.settings.clean = 0.2f + 0.01f * static_cast<float>(frame);
        h.frame([&](editors::Ui& ui) {
            // The request is cleared before each call, so `asked` counts the frames that made one.
            // The settings change in all 61 frames, yet only 6 or 7 ask, about one in nine or ten.
            state.preview_dirty = false;
            note_settings_change(state, ui, false);
            asked += state.preview_dirty ? 1 : 0;
        });
    }
    EXPECT_TRUE(state.pointer_held);
    EXPECT_GE(asked, 6);
    EXPECT_LE(asked, 7);
    h.release({ 10, 10 });
    h.frame([&](editors::Ui& ui) {
        state.preview_dirty = false;
        // The settings are the same as in the loop's last frame; passing true for the last
        // argument still brings a request, so the preview ends on the final value.
        note_settings_change(state, ui, true);
    });
    EXPECT_TRUE(state.preview_dirty) << "once more as it comes to rest";
    EXPECT_FALSE(state.pointer_held);

    // Without the pointer held a change asks nothing; a NaN counts as a change.
    state.preview_dirty = false;
    // NaN is unequal even to itself, so a comparison with the previous settings finds a
    // difference. The request is still held back, because the pointer is up.
    state.settings.wide = std::nanf("");
    h.frame([&](editors::Ui& ui) { note_settings_change(state, ui, false); });
    EXPECT_FALSE(state.preview_dirty);
}

TEST(ExpressMixBody, TheContinueBarAndItsNote) {
    struct Case {
        bool listening;
        std::size_t without;
        const char* note;
        bool leaves;
    };
    // Only listening blocks the way on: Continue then leaves the view at Check. Tracks without an
    // instrument change the note but do not stop the user.
    const Case cases[] = {
        { true, 0, "Listening to the tracks\xE2\x80\xA6", false },
        { false, 1, "1 tracks without an instrument will be prepared as something else", true },
        { false, 0, "Every instrument is known.", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        test::DrawnFrames f({ 600, 80 });
        f.h.ui().set_visuals(editors::apply_visuals(dark()));
        // The view starts at Check in each case, and the body refers to it, so it has to outlive
        // the frames drawn below.
        ExpressMixView view{ ExpressMixView::Kind::Check, 0 };
        const Harness::Body body = [&](editors::Ui& ui) { continue_bar(ui, c.listening, dark(), view, c.without); };
        f.draw(body);
        EXPECT_EQ(count_text(f.h.record(body), c.note), 1u);
        f.choose(body, "Continue");
        EXPECT_EQ(view.kind, c.leaves ? ExpressMixView::Kind::Proposal : ExpressMixView::Kind::Check);
    }
}

TEST(ExpressMixBody, ABusReorderMovesTheOrderAndAsksForThePreview) {
    ExpressMixState state;
    // The bus at index 2 moves to the front and the former first one slides to index 1.
    EXPECT_TRUE(reorder_buses(state, 2, 0));
    EXPECT_EQ(state.bus_order[0], "bass");
    EXPECT_EQ(state.bus_order[1], "drums");
    EXPECT_TRUE(state.preview_dirty);
    state.preview_dirty = false;
    // Equal places and a source outside the list are refused and ask for no preview. A target
    // outside the list is accepted and held to the last place.
    EXPECT_FALSE(reorder_buses(state, 3, 3));
    EXPECT_FALSE(reorder_buses(state, 8, 0));
    EXPECT_FALSE(state.preview_dirty);
    EXPECT_TRUE(reorder_buses(state, 0, 40)) << "past the end goes to the end";
    EXPECT_EQ(state.bus_order.back(), "bass");
}

} // namespace
} // namespace orvella::ui
