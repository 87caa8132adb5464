// The amp rig's pedalboard over real documents and their undo history, in
// the headless harness: the grid of sockets and its "+", the pedals' knobs
// and looks, the footswitch, the drag that reorders, the pedal menu and the
// one rewrite behind every move and removal.

#include "effect_windows/rig/pedal_menu.hpp"
#include "effect_windows/rig/pedalboard.hpp"
#include "effect_windows/rig/rig_editor.hpp"

#include "support/drawn_glyphs.hpp"
#include "support/painted_text.hpp"
#include "support/rig_document.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors_testing/english_after.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Rect;
using editors::Rgba;
using editors::Shape;
using editors::Vec2;
using test::RigDocument;

// Pedals of `types` in slots 1, 2, … unless `slots` names them.
std::map<std::string, float> pedals(std::vector<float> types, std::vector<int> slots = {}) {
    std::map<std::string, float> params;
    for (std::size_t i = 0; i < types.size(); ++i) {
        // Slots count from 1. With types { 2, 6 } and slots { 2, 5 } the result is p2_type = 2 and
        // p5_type = 6. When given, `slots` needs an entry for each type, since the index isn't
        // checked.
        const int slot = slots.empty() ? static_cast<int>(i) + 1 : slots[i];
        params["p" + std::to_string(slot) + "_type"] = types[i];
    }
    return params;
}

// The board alone at the top left of a harness `width` points wide.
struct BoardRig {
    RigDocument r;
    RigEditorState state{};
    editors::testing::Harness harness;
    // Draw data of the last frame that record() or settle() ran. It is null before that, so one of
    // them must come before choose() or any drawn_text() check.
    ImDrawData* data = nullptr;

    explicit BoardRig(RigDocument::Options options = {}, float width = 1000)
        : r(std::move(options)), harness({ width, 700 }) {}
    // The host is made anew from the document each frame, while `state` lasts between frames and
    // carries the drag and the open picker.
    editors::testing::Harness::Body body() {
        return [this](editors::Ui& ui) {
            InsertParamHost host = r.host();
            pedalboard(ui, host, state);
        };
    }
    // Runs two frames: one for the draw data, then one for the recording. The two describe
    // neighbouring frames, not the same one.
    PaintRecording record() {
        data = harness.frame(body());
        return harness.record(body());
    }
    // One more frame after idle, because its draw data is what the tests read.
    void settle() {
        harness.frames_until_idle(body());
        data = harness.frame(body());
    }
    // Settling afterwards leaves `data` showing whatever the click opened, so choose() can follow
    // at once.
    void click(Vec2 at) {
        harness.click(at);
        settle();
    }
    // The socket of grid cell `i` on a board `cols` wide.
    static Rect cell(std::size_t i, std::size_t cols) {
        // The steps are the 124 by 150 socket plus a gap of 12 each way. Cell 7 on 3 columns is
        // column 1, row 2, so its corner is at 12 + 136 = 148 and 12 + 324 = 336.
        const Vec2 min{ 12.0f + 136.0f * static_cast<float>(i % cols), 12.0f + 162.0f * static_cast<float>(i / cols) };
        return { min, { min.x + 124.0f, min.y + 150.0f } };
    }
    // Clicks the entry where the last frame drew it, so its menu must already be open and settled.
    void choose(std::string_view entry) {
        const Vec2 at = test::text_point(data, entry);
        click(at);
    }
};

// Sockets are told apart only by their corner radius of 11. Another rectangle with that radius
// would be counted too, and a new socket radius has to be changed here as well.
std::size_t sockets(const PaintRecording& rec) {
    return static_cast<std::size_t>(std::count_if(rec.begin(), rec.end(), [](const Shape& s) {
        return s.kind == Shape::Kind::Rect && s.rounding == 11.0f;
    }));
}

TEST(Pedalboard, AnEmptyBoardIsOneRowWithThePlusAndTheHint) {
    BoardRig b;
    const PaintRecording rec = b.record();
    const Shape* plus = test::painted_text(rec, "+");
    ASSERT_NE(plus, nullptr);
    // Seven columns at 1000 points: the seventh socket ends at 12 + 6 × 136 + 124 = 952, and an
    // eighth would end at 1088.
    EXPECT_EQ(plus->rect.center().x, BoardRig::cell(0, 7).center().x);
    const Shape* hint = test::painted_text(rec, "Add a pedal: an effect capture, or one from TONE3000");
    ASSERT_NE(hint, nullptr);
    // The hint starts 12 points into the second cell: 148 + 12 = 160.
    EXPECT_FLOAT_EQ(hint->rect.min.x, 160.0f);
    EXPECT_EQ(sockets(rec), 7u) << "one row of 7 at 1000 points";
}

TEST(Pedalboard, EightPedalsAtTheNarrowestWidthFillThreeRows) {
    BoardRig b({ .params = pedals({ 1, 2, 3, 4, 5, 6, 7, 8 }) }, 400);
    const PaintRecording rec = b.record();
    // All eight slots are taken, so there is no plus. The ninth socket is the empty cell that
    // completes the third row of three.
    EXPECT_EQ(test::painted_text(rec, "+"), nullptr);
    EXPECT_EQ(sockets(rec), 9u);
    const Shape* last = test::painted_text(rec, "Flanger");
    ASSERT_NE(last, nullptr);
    EXPECT_FLOAT_EQ(last->rect.center().x, BoardRig::cell(7, 3).center().x);
    EXPECT_FLOAT_EQ(last->rect.center().y, BoardRig::cell(7, 3).min.y + 90.0f);
}

TEST(Pedalboard, PedalsArePackedAndThePlusAddsAfterTheLast) {
    // Slots 2 and 5 are shown in cells 0 and 1: the board draws the used slots in order and leaves
    // no holes.
    BoardRig b({ .params = pedals({ 2, 6 }, { 2, 5 }) });
    const PaintRecording rec = b.record();
    EXPECT_FLOAT_EQ(test::painted_text(rec, "Green Drive")->rect.center().x, BoardRig::cell(0, 7).center().x);
    EXPECT_FLOAT_EQ(test::painted_text(rec, "Chorus")->rect.center().x, BoardRig::cell(1, 7).center().x);
    const Shape* plus = test::painted_text(rec, "+");
    ASSERT_NE(plus, nullptr);
    EXPECT_EQ(plus->rect.center().x, BoardRig::cell(2, 7).center().x);

    b.click(plus->rect.center());
    for (const char* heading : { "Drive", "Dynamics and filter", "Modulation", "Delay and reverb",
                                 "Capture from the library…" })
        EXPECT_FALSE(test::drawn_text(b.data, heading).empty()) << heading;
    EXPECT_TRUE(test::drawn_text(b.data, "Remove pedal").empty()) << "the free slot's menu ends there";
    b.choose("Tape Delay");
    // The new pedal goes to slot 6, after the last used slot 5, though slot 1 is free and the plus
    // stands in the third cell. Taking slot 1 would put it before the others.
    EXPECT_EQ(b.r.param("p6_type"), 10.0f);
    EXPECT_EQ(b.r.labels(), (std::vector<std::string>{ "Kesto-Amp Pedal 6" }));
}

TEST(Pedalboard, KnobsSitByTheirCountAndLooksFollowTheColour) {
    BoardRig b({ .params = pedals({ 1, 2 }) });
    const PaintRecording rec = b.record();
    // A recorded circle keeps its radius in `rounding`, so the diameter `d` is halved for the
    // comparison.
    const auto knob_at = [&](float x, float y, float d) {
        return std::any_of(rec.begin(), rec.end(), [&](const Shape& s) {
            return s.kind == Shape::Kind::Circle && std::abs(s.rect.center().x - x) < 0.01f &&
                   std::abs(s.rect.center().y - y) < 0.01f && std::abs(s.rounding - d / 2.0f) < 0.01f;
        });
    };
    // Knobs divide the 124 points of width evenly. Two knobs sit at a third and two thirds, 41.3
    // and 82.7 from the edge; three sit at the quarters, 31, 62 and 93, and are smaller, 18.6
    // across instead of 24.8.
    const float x0 = 12.0f;
    EXPECT_TRUE(knob_at(x0 + 124.0f / 3.0f, 56.0f, 24.8f)) << "Clean Boost's first knob";
    EXPECT_TRUE(knob_at(x0 + 248.0f / 3.0f, 56.0f, 24.8f));
    // Left edge of the second cell, 12 + 136.
    const float x1 = 148.0f;
    for (const float j : { 1.0f, 2.0f, 3.0f })
        EXPECT_TRUE(knob_at(x1 + 31.0f * j, 56.0f, 18.6f)) << j;

    struct Case {
        std::uint64_t type;
        std::uint8_t look;
        Rgba lettering;
    };
    const Rgba light = Rgba::rgb(240, 240, 236);
    const Rgba dark = Rgba::rgb(24, 24, 24);
    // Knob look and lettering are separate choices: types 20 and 7 share look 3 but differ in
    // lettering. Type 40 checks that a number beyond the table still gets a row.
    for (const Case c : { Case{ 20, 3, light }, Case{ 17, 0, light }, Case{ 7, 3, dark }, Case{ 3, 3, light },
                          Case{ 12, 0, light }, Case{ 40, 0, light } }) {
        EXPECT_EQ(pedal_knob_look(pedal_row(c.type).colour), c.look) << c.type;
        EXPECT_EQ(pedal_lettering(pedal_row(c.type).colour), c.lettering) << c.type;
    }
    EXPECT_EQ(test::painted_text(rec, "Green Drive")->fill, light);
}

TEST(Pedalboard, ATypeBeyondTheTableDrawsPlainAndNamesWhatPlays) {
    BoardRig b({ .params = pedals({ 30 }) });
    const PaintRecording rec = b.record();
    EXPECT_NE(test::painted_text(rec, "Yellow Drive"), nullptr);
    // "Yellow Drive" is on the board, so this relies on painted_text() matching the whole text and
    // not a part of it.
    EXPECT_EQ(test::painted_text(rec, "Drive"), nullptr) << "no knob labels";
}

TEST(Pedalboard, KnobsTurnByWheelAndDragWithinTheirRange) {
    struct Case {
        float start;
        std::string_view how;
        float expected;
    };
    // The first two cases would overshoot and must stop at the ends, 10 and 0. With shift, 150
    // points upwards add 1.5, or 0.01 a point, so 5.0 becomes 6.5 without touching a limit.
    for (const Case c : { Case{ 9.95f, "wheel", 10.0f }, Case{ 1.0f, "down", 0.0f }, Case{ 5.0f, "shift", 6.5f } }) {
        SCOPED_TRACE(c.how);
        auto params = pedals({ 2 });
        params["p1_k1"] = c.start;
        BoardRig b({ .params = params });
        b.record();
        const Vec2 knob{ 12.0f + 31.0f, 56.0f };
        if (c.how == "wheel") {
            // The pointer rests on the knob for settled frames first, so the wheel finds it
            // hovered.
            b.harness.move_to(knob);
            b.settle();
            b.harness.wheel({ 0.0f, 1.0f }, editors::WheelUnit::Line);
            b.settle();
        } else {
            // Shift is set before the drag and let go after it has settled, so the whole movement
            // runs at the fine rate.
            b.harness.shift(c.how == "shift");
            b.harness.drag(knob, { knob.x, knob.y + (c.how == "shift" ? -150.0f : 150.0f) }, 10);
            b.settle();
            b.harness.shift(false);
        }
        EXPECT_NEAR(b.r.param("p1_k1"), c.expected, 1e-4f);
        // The drag comes in 10 moves but must leave a single undo step.
        EXPECT_EQ(b.r.steps(), 1u) << "one merged step";
    }
}

TEST(Pedalboard, AKnobsHoverTextIsItsLabelAndValueAsTheyStand) {
    BoardRig b({ .params = pedals({ 2 }) });
    b.record();
    b.harness.move_to({ 12.0f + 31.0f, 56.0f });
    b.settle();
    b.settle();
    // No knob value was set, so 5.0 is the default, shown with one decimal.
    EXPECT_FALSE(test::drawn_text(b.data, "Drive: 5.0").empty());
}

TEST(Pedalboard, KnobLabelsAreTranslatedAndTheirHoverTextIsOneTemplate) {
    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    BoardRig b({ .params = pedals({ 2, 10 }) });
    const PaintRecording rec = b.record();
    for (const char* label : { "Saturation", "Timbre", "Niveau", "Temps", "Échos", "Mélange" })
        EXPECT_NE(test::painted_text(rec, label), nullptr) << label;
    b.harness.move_to({ 12.0f + 31.0f, 56.0f });
    b.settle();
    b.settle();
    // English comes back before the last check, which reads a frame already drawn in French. No
    // check that could return early stands between the two language calls, so the language can't
    // leak into later tests.
    editors::set_language(editors::InterfaceLanguage::English);
    // The French template changes more than the label: there is a space before the colon and a
    // comma in the number.
    EXPECT_FALSE(test::drawn_text(b.data, "Saturation : 5,0").empty());
}

TEST(Pedalboard, NoKnobLabelRunsIntoItsNeighbourInEitherLanguage) {
    // Needed for the whole test: the loop ends in French, and the ASSERT below can return halfway
    // through.
    editors::testing::EnglishAfter restore;
    for (const auto language : { editors::InterfaceLanguage::English, editors::InterfaceLanguage::French }) {
        editors::set_language(language);
        for (float type = 1; type < 22; ++type) {
            BoardRig b({ .params = pedals({ type }) });
            const PaintRecording rec = b.record();
            // The knob captions: the texts on the caption line, 61 below the pedal's top.
            std::vector<Rect> captions;
            // Captions are picked by height alone, within 2 points of y = 73, so moving the
            // caption line in the board means changing this too.
            for (const Shape& s : rec)
                if (s.kind == Shape::Kind::Text && std::abs(s.rect.min.y - (12.0f + 61.0f)) < 2.0f)
                    captions.push_back(s.rect);
            ASSERT_FALSE(captions.empty()) << "type " << type;
            // Sorted from left to right so that neighbours are compared whatever order they were
            // painted in.
            std::sort(captions.begin(), captions.end(), [](Rect a, Rect b) { return a.min.x < b.min.x; });
            for (std::size_t i = 1; i < captions.size(); ++i)
                EXPECT_LE(captions[i - 1].max.x, captions[i].min.x)
                    << "type " << type << ", caption " << i << (editors::french_active() ? ", French" : ", English");
            // The outer captions must also stay inside the pedal, between x = 12 and 136. Captions
            // may touch but not overlap.
            EXPECT_GE(captions.front().min.x, 12.0f) << "type " << type;
            EXPECT_LE(captions.back().max.x, 12.0f + 124.0f) << "type " << type;
        }
    }
}

TEST(Pedalboard, TheFootswitchBypassesAStepAClick) {
    BoardRig b({ .params = pedals({ 2 }) });
    b.record();
    // The middle of the pedal across, 24 points above its lower edge: (74, 138).
    const Vec2 footswitch{ 12.0f + 62.0f, 12.0f + 150.0f - 24.0f };
    b.click(footswitch);
    EXPECT_EQ(b.r.param("p1_on"), 0.0f);
    b.click(footswitch);
    EXPECT_EQ(b.r.param("p1_on"), 1.0f);
    // Two clicks leave two steps with the same label; unlike a knob's turn, they must not merge.
    EXPECT_EQ(b.r.labels(), (std::vector<std::string>{ "Kesto-Amp Pedal 1 on", "Kesto-Amp Pedal 1 on" }));
}

TEST(Pedalboard, ADragReordersTheBoardInOneStep) {
    BoardRig b({ .params = pedals({ 2, 6, 11 }) });
    b.record();
    const Vec2 first = BoardRig::cell(0, 7).center();
    // Onto its own place: nothing.
    b.harness.drag(first, { first.x + 20.0f, first.y }, 4);
    b.settle();
    EXPECT_EQ(b.r.steps(), 0u);
    EXPECT_FALSE(b.state.dragged_pedal);

    // The third cell spans 284 to 408, so the drop at 398 lies beyond its middle and puts the
    // pedal after the third one.
    const Vec2 past_third{ BoardRig::cell(2, 7).max.x - 10.0f, first.y };
    b.harness.press(first);
    b.harness.frames_until_idle(b.body());
    // Moved by hand instead of with drag(), so that the state and the cursor can be checked while
    // the button is still down.
    for (int i = 1; i <= 6; ++i) {
        b.harness.move_to({ first.x + (past_third.x - first.x) * static_cast<float>(i) / 6.0f, first.y });
        b.harness.frames_until_idle(b.body());
    }
    EXPECT_EQ(b.state.dragged_pedal, 0u);
    EXPECT_EQ(b.harness.ui().cursor(), editors::CursorIcon::Grabbing);
    b.harness.release(past_third);
    b.settle();
    // Types 2, 6, 11 become 6, 11, 2: the dragged pedal goes last and the other two each move up
    // one slot.
    EXPECT_EQ(b.r.param("p1_type"), 6.0f);
    EXPECT_EQ(b.r.param("p2_type"), 11.0f);
    EXPECT_EQ(b.r.param("p3_type"), 2.0f);
    EXPECT_EQ(b.r.labels(), (std::vector<std::string>{ "Move pedals" }));
    EXPECT_FALSE(b.state.dragged_pedal);
}

TEST(MovePedals, MoveRightPacksTheSlotsCarriesTheCaptureAndUndoesWhole) {
    // The slots have gaps, and each pedal carries one unusual setting or file, so a value left
    // behind in its old slot shows up.
    auto params = pedals({ 2, 6, 12 }, { 1, 3, 6 });
    params["p1_k1"] = 7.0f;
    params["p3_on"] = 0.0f;
    params["p6_k3"] = 2.0f;
    BoardRig b({ .params = params, .files = { { "pedal6", FilePath("/captures/fuzz.nam") } } });
    // A copy taken before the edit, to compare with the project after undo.
    const Project before = b.r.doc->project();
    b.record();
    // The pencil of the first pedal, shown on hover.
    const Rect first = BoardRig::cell(0, 7);
    // The hover has to settle before the click, since the pencil appears only under the pointer.
    b.harness.move_to(first.center());
    b.settle();
    b.click({ first.max.x - 32.0f, first.min.y + 14.0f });
    b.choose("Move right");
    // Moving the first pedal right turns 2, 6, 12 into 6, 2, 12, packed into slots 1 to 3.
    // Everything travels with its pedal: the bypass from slot 3 to 1, the 7.0 from slot 1 to 2,
    // and the capture from slot 6 to 3.
    EXPECT_EQ(b.r.param("p1_type"), 6.0f);
    EXPECT_EQ(b.r.param("p1_on"), 0.0f);
    EXPECT_EQ(b.r.param("p2_type"), 2.0f);
    EXPECT_EQ(b.r.param("p2_k1"), 7.0f);
    EXPECT_EQ(b.r.param("p3_type"), 12.0f);
    EXPECT_EQ(b.r.param("p3_k3"), 2.0f);
    // Slots left free go back to the defaults: type 0, switched on, knobs at 5 and no capture.
    // Otherwise the next pedal added there would inherit old settings.
    for (int slot = 4; slot <= 8; ++slot) {
        const std::string n = std::to_string(slot);
        EXPECT_EQ(b.r.param("p" + n + "_type"), 0.0f) << slot;
        EXPECT_EQ(b.r.param("p" + n + "_on"), 1.0f) << slot;
        EXPECT_EQ(b.r.param("p" + n + "_k2"), 5.0f) << slot;
        EXPECT_EQ(b.r.file("pedal" + n), std::nullopt) << slot;
    }
    EXPECT_EQ(b.r.file("pedal3"), "/captures/fuzz.nam");
    EXPECT_EQ(b.r.labels(), (std::vector<std::string>{ "Move pedals" }));
    // One undo must bring back both the parameters and the capture's old slot, so the move can't
    // be split over several steps.
    ASSERT_TRUE(b.r.doc->history.undo());
    EXPECT_TRUE(b.r.doc->project().insert(b.r.owner, RigDocument::insert_id)->params ==
                before.insert(b.r.owner, RigDocument::insert_id)->params);
    EXPECT_EQ(b.r.file("pedal6"), "/captures/fuzz.nam");
}

TEST(PedalMenu, EntriesFollowThePedalsPlaceAndTypeChoicesKeepTheSettings) {
    auto params = pedals({ 10 });
    params["p1_k1"] = 8.0f;
    params["p1_on"] = 0.0f;
    BoardRig b({ .params = params });
    b.record();
    const Rect first = BoardRig::cell(0, 7);
    b.harness.move_to(first.center());
    b.settle();
    const Vec2 pencil{ first.max.x - 32.0f, first.min.y + 14.0f };
    b.click(pencil);
    EXPECT_FALSE(test::drawn_text(b.data, "Remove pedal").empty());
    // With a single pedal there is no place to move to, so neither move entry is offered.
    EXPECT_TRUE(test::drawn_text(b.data, "Move left").empty());
    EXPECT_TRUE(test::drawn_text(b.data, "Move right").empty());
    b.choose("Tape Delay");
    // Type 10 is Tape Delay already, so choosing it must not add an empty step to the history.
    EXPECT_EQ(b.r.steps(), 0u) << "the same type records nothing";

    b.click(pencil);
    b.choose("Reverb");
    EXPECT_EQ(b.r.param("p1_type"), 11.0f);
    // Changing the type writes only the type: the knob at 8 and the bypass stay.
    EXPECT_EQ(b.r.param("p1_k1"), 8.0f);
    EXPECT_EQ(b.r.param("p1_on"), 0.0f);
    EXPECT_EQ(b.r.steps(), 1u);

    b.click(pencil);
    b.choose("Remove pedal");
    EXPECT_EQ(b.r.param("p1_type"), 0.0f);
    // Removal, unlike a change of type, resets the knob to its default of 5. It shares the "Move
    // pedals" label with reordering.
    EXPECT_EQ(b.r.param("p1_k1"), 5.0f);
    EXPECT_EQ(b.r.labels().back(), "Move pedals");
}

TEST(PedalMenu, CaptureFromTheLibraryAimsAtTheSlotEvenOnAFullBoard) {
    BoardRig b({ .params = pedals({ 1, 2, 3, 4, 5, 6, 7, 8 }) });
    b.record();
    const Rect third = BoardRig::cell(2, 7);
    b.harness.move_to(third.center());
    b.settle();
    b.click({ third.max.x - 32.0f, third.min.y + 14.0f });
    b.choose("Capture from the library…");
    // Checked as fatal because the next line dereferences the optional.
    ASSERT_TRUE(b.state.picker);
    // The picker counts slots from 0, so the third pedal, whose parameters start with p3, is 2.
    // The library entry works with no free slot since it targets the pedal's own.
    EXPECT_EQ(*b.state.picker, (OpenPicker{ PickerMode::Effect, 2 }));
}

} // namespace
} // namespace orvella::ui
