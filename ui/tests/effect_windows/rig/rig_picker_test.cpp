// The rig picker's built-in pane and footer over real documents in the
// headless harness: the amp cards by group and width, the current amp's
// highlight, a card's choice loaded by the editor, the tabs by mode, and
// the footer's way to the online browser.

#include "effect_windows/rig/builtin_amp_grid.hpp"
#include "effect_windows/rig/rig_editor.hpp"
#include "effect_windows/rig/rig_picker.hpp"

#include "support/drawn_glyphs.hpp"
#include "support/painted_text.hpp"
#include "support/rig_document.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Rect;
using editors::Rgba;
using editors::Shape;
using test::RigDocument;

// Picks the cards out by shape alone: rounded by 6 and exactly 92 high. The pointers lead into
// `rec`, so the recording must outlive the result. They come in paint order, which the tests below
// use as the card's index.
std::vector<const Shape*> cards(const PaintRecording& rec) {
    std::vector<const Shape*> out;
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Rect && s.rounding == 6.0f && s.rect.height() == 92.0f)
            out.push_back(&s);
    return out;
}

TEST(BuiltinAmpGrid, CardsHalfTheWidthInGroupsWithTheCurrentAmpHighlighted) {
    const Rgba accent = editors::dark_palette().accent;
    struct Case {
        float amp;
        std::optional<std::size_t> highlighted;
    };
    // The parameter counts amps from 1 and is rounded first: 3.5 becomes 4, which is card index 3,
    // while 3.49 becomes 3, index 2. 0 stands before the first card, and 13.6 becomes 14, one past
    // the thirteen cards, so neither highlights anything.
    for (const Case c : { Case{ 3.5f, 3 }, Case{ 3.49f, 2 }, Case{ 0.0f, std::nullopt }, Case{ 13.6f, std::nullopt } }) {
        SCOPED_TRACE(c.amp);
        RigDocument r({ .params = { { "amp", c.amp } } });
        editors::testing::Harness harness({ 400, 2000 });
        std::optional<std::uint64_t> chosen;
        const auto body = [&](editors::Ui& ui) {
            InsertParamHost host = r.host();
            builtin_amp_grid(ui, host, editors::ui_palette(ui), chosen);
        };
        harness.frame(body);
        const PaintRecording rec = harness.record(body);
        const std::vector<const Shape*> found = cards(rec);
        // A fatal check, because the loop below uses the position in this list as the amp's index.
        ASSERT_EQ(found.size(), 13u);
        for (std::size_t i = 0; i < found.size(); ++i) {
            // Two cards of 192 take 384 of the 400 points and leave 16 for the space around and
            // between them.
            EXPECT_FLOAT_EQ(found[i]->rect.width(), 192.0f);
            // An empty `highlighted` equals no index, so in the out-of-range cases this demands
            // that no card has the accent fill.
            EXPECT_EQ(found[i]->fill == editors::scale_opacity(accent, 0.3f), c.highlighted == i) << i;
        }
        for (const char* heading : { "American clean", "Tweed", "British", "Boutique", "High gain", "Bass amps" })
            EXPECT_NE(test::painted_text(rec, heading), nullptr) << heading;
    }
}

// Amp 1 is card index 0. Hovering it must leave its fill at 0.3 of the accent, whereas card 1,
// which isn't current, gets the weaker 0.18 under the pointer.
TEST(BuiltinAmpGrid, AHoveredCurrentCardKeepsTheStrongerHighlight) {
    const Rgba accent = editors::dark_palette().accent;
    RigDocument r({ .params = { { "amp", 1.0f } } });
    editors::testing::Harness harness({ 400, 2000 });
    std::optional<std::uint64_t> chosen;
    const auto body = [&](editors::Ui& ui) {
        InsertParamHost host = r.host();
        builtin_amp_grid(ui, host, editors::ui_palette(ui), chosen);
    };
    harness.frame(body);
    const PaintRecording before = harness.record(body);
    const std::vector<const Shape*> found = cards(before);
    ASSERT_EQ(found.size(), 13u);
    for (const std::size_t i : { std::size_t{ 0 }, std::size_t{ 1 } }) {
        // The position comes from the recording made before any hover, which stays alive for the
        // whole loop. The frame after the move lets the grid see the pointer before the fill is
        // recorded.
        harness.move_to(found[i]->rect.center());
        harness.frame(body);
        const PaintRecording rec = harness.record(body);
        const std::vector<const Shape*> hovered = cards(rec);
        ASSERT_EQ(hovered.size(), 13u);
        EXPECT_EQ(hovered[i]->fill, editors::scale_opacity(accent, i == 0 ? 0.3f : 0.18f)) << i;
    }
}

// The whole editor, so that the picker's choice is loaded by it.
struct PickerRig {
    RigDocument r;
    RigEditorState state{};
    editors::testing::Harness harness{ { 1000, 900 } };

    explicit PickerRig(RigDocument::Options options = {}) : r(std::move(options)) {}
    // The body captures `this`, so the rig has to stay where it is while the harness runs it. The
    // host is made anew in each frame, while the document and the editor state carry over.
    editors::testing::Harness::Body body() {
        return [this](editors::Ui& ui) {
            InsertParamHost host = r.host();
            rig_editor(ui, host, {}, state, nullptr);
        };
    }
    // Runs the body twice and records the second run, so a state change made while drawing the
    // first frame already shows in what is returned.
    PaintRecording record() {
        harness.frame(body());
        return harness.record(body());
    }
    // Clicks the nth shape, counted from 0 in paint order, whose text matches exactly. The
    // assertion leaves this function and not the calling test, so callers check the resulting
    // state themselves.
    void click_text(std::string_view text, std::size_t nth = 0) {
        const PaintRecording rec = record();
        std::vector<const Shape*> found;
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Text && s.text == text)
                found.push_back(&s);
        ASSERT_GT(found.size(), nth) << text;
        harness.click(found[nth]->rect.center());
        // The click takes effect in these frames, so the state may be read as soon as this
        // returns.
        harness.frames_until_idle(body());
    }
};

TEST(RigPicker, ABuiltInCardIsLoadedWithItsCabinetAndClosesThePicker) {
    PickerRig p({ .params = { { "amp", 3.0f }, { "cab", 0.0f } } });
    p.click_text("All amps…");
    ASSERT_TRUE(p.state.picker);
    // The head shows its own name too: the card's is the one at 14 points.
    const PaintRecording rec = p.record();
    const auto card = std::find_if(rec.begin(), rec.end(), [](const Shape& s) {
        return s.kind == Shape::Kind::Text && s.text == "Tweed Deluxe 57" && s.font.size == 14.0f;
    });
    ASSERT_NE(card, rec.end());
    p.harness.click(card->rect.center());
    p.harness.frames_until_idle(p.body());
    EXPECT_FALSE(p.state.picker);
    EXPECT_EQ(p.r.param("amp"), 4.0f);
    // The cabinet started at 0, so the 5 can only have come with the card.
    EXPECT_EQ(p.r.param("cab"), 5.0f);
}

TEST(RigPicker, EffectsAndCabinetsHaveNoTabsAndTheFooterOpensTheirBrowser) {
    PickerRig p;
    // Opens the picker through the state instead of a click, as the editor draws whatever picker
    // it finds there.
    p.state.picker = OpenPicker{ PickerMode::Cab, 0 };
    const PaintRecording rec = p.record();
    EXPECT_EQ(test::painted_text(rec, "Built-in"), nullptr);
    EXPECT_TRUE(p.state.library_tab);
    EXPECT_FALSE(test::drawn_text(p.harness.frame(p.body()), "Search").empty()) << "the library pane";
    // Index 1 takes the second painting of this text, and fewer than two would fail inside
    // click_text.
    p.click_text("Browse TONE3000…", 1);
    EXPECT_FALSE(p.state.picker);
    // Gear 2 is the cabinet tab and list 0 the trending list, so the browser opens on what the
    // picker was choosing.
    EXPECT_EQ(p.state.browser_gear, 2);
    EXPECT_EQ(p.state.browser_list, 0);

    // The counterpart: the amp picker does have the tab that the cabinet picker lacks, and Close
    // ends it without a choice.
    PickerRig amp;
    amp.state.picker = OpenPicker{ PickerMode::Amp, 0 };
    EXPECT_NE(test::painted_text(amp.record(), "Built-in"), nullptr);
    amp.click_text("Close");
    EXPECT_FALSE(amp.state.picker);
}

TEST(OnlineStatusStrip, AWaitingJobTheErrorAndTheNotice) {
    PickerRig p;
    p.state.picker = OpenPicker{ PickerMode::Amp, 0 };
    // Nothing finishes this job's cell, so the job is still waiting in both frames that record()
    // runs.
    p.state.job = OnlineJob{ JobTarget::Auto, 0, std::make_shared<JobStateCell>(), std::nullopt };
    p.state.error_line = "no network";
    p.state.status_line = "Downloaded into the library: the pedalboard is full.";
    const PaintRecording rec = p.record();
    EXPECT_NE(test::painted_text(rec, "TONE3000: finish in your browser…"), nullptr);
    const Shape* error = test::painted_text(rec, "no network");
    ASSERT_NE(error, nullptr);
    // The error and the notice are set together with the waiting job, so all three lines must show
    // at once, told apart by colour: red for the error, the accent for the notice.
    EXPECT_EQ(error->fill, Rgba::rgb(232, 72, 72));
    const Shape* notice = test::painted_text(rec, "Downloaded into the library: the pedalboard is full.");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->fill, editors::dark_palette().accent);
}

} // namespace
} // namespace orvella::ui
