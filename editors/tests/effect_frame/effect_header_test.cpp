// The effect window header drawn in the headless harness over a scripted
// host: what its buttons hand back, the A/B comparison, the preset row's
// stepping, star and save dialog, and the changed marker's pixels.

#include <orvella/editors/effect_frame/effect_header.hpp>

#include "support/header_rig.hpp"

#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>
#include <orvella/editors_testing/quiet_window_host.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace orvella::editors {
namespace {

using testing::Harness;
using testing::HeaderRig;
using testing::ScriptedHost;
using testing::preset;
using testing::width;
using testing::cy;

TEST(EffectHeaderLayout, TitleWidthAndPresetRowFollowTheFreeSpace) {
    // Free space below 574 points caps the title at 120, from there on at 190, and negative space
    // gives 0.
    EXPECT_FLOAT_EQ(header_title_width(573.9f), 120.0f);
    EXPECT_FLOAT_EQ(header_title_width(574.0f), 190.0f);
    EXPECT_FLOAT_EQ(header_title_width(-20.0f), 0.0f);
    EXPECT_FLOAT_EQ(header_title_width(90.0f), 90.0f);
    // Beside the preset row the title gives way only where the name box
    // would shrink under a readable width: wide windows keep the layout.
    EXPECT_FLOAT_EQ(header_title_width_beside_presets(574.0f), 190.0f);
    // Beside the presets 244 points are set aside first: 364 - 244 = 120, 290 - 244 = 46, and 200
    // leaves nothing.
    EXPECT_FLOAT_EQ(header_title_width_beside_presets(364.0f), 120.0f);
    EXPECT_FLOAT_EQ(header_title_width_beside_presets(290.0f), 46.0f);
    EXPECT_FLOAT_EQ(header_title_width_beside_presets(200.0f), 0.0f);
    struct Case {
        float space;
        PresetRowPlace place;
    };
    // The row needs 132 points besides a box of 60 to 300. A space of 200 gives a box of 68. A
    // space of 100 still gets the smallest box, so the row is 192 wide and runs past it. A space
    // of 1000 gets the largest, 432 in all, centred at 500 + (1000 - 432) / 2 = 784.
    for (const Case& c : {Case{200.0f, {500.0f, 68.0f, 200.0f}}, Case{100.0f, {500.0f, 60.0f, 192.0f}},
                          Case{1000.0f, {784.0f, 300.0f, 432.0f}}}) {
        EXPECT_EQ(preset_row_place(500.0f, 500.0f + c.space), c.place) << "space " << c.space;
    }
}

/** The left and right ends of what a shape covers. */
std::pair<float, float> across(const Shape& s) {
    // Shapes made of points carry their extent there; the others are described by the rectangle
    // alone.
    if (s.points.empty())
        return { s.rect.min.x, s.rect.max.x };
    const auto [low, high] = std::minmax_element(s.points.begin(), s.points.end(),
                                                 [](Vec2 a, Vec2 b) { return a.x < b.x; });
    return { low->x, high->x };
}

// At the plug-in window's own width of 640 points the preset row ran past
// its room: the name box read "No pre\u25be" and slot A lay over the star
// and the save button. At every width the header's buttons, boxes and
// slots sit side by side, and its texts show whole or shortened with "…",
// ending before what follows them.
TEST(EffectHeader, ItsControlsSitSideBySideFromTheUsualWidthDownTo640) {
    struct Case {
        const char* what;
        PluginWindowKind plugin;
        float wide;
        std::vector<Preset> presets;
        std::optional<std::string> loaded;
    };
    const Case cases[] = {
        { "a plug-in without presets", PluginWindowKind::HasWindow, 640.0f, {}, std::nullopt },
        { "a plug-in's long preset",
          PluginWindowKind::HasWindow,
          640.0f,
          { preset("Vocals: Airy and wide", 1.0f) },
          "Vocals: Airy and wide" },
        { "a plug-in with presets, not chosen",
          PluginWindowKind::HasWindow,
          640.0f,
          { preset("Warm", 1.0f) },
          std::nullopt },
        { "a plug-in, wider",
          PluginWindowKind::HasWindow,
          900.0f,
          { preset("Vocals: Airy and wide", 1.0f) },
          "Vocals: Airy and wide" },
        { "a built-in effect",
          PluginWindowKind::NotPlugin,
          640.0f,
          { preset("Drums: Punchy kick", 1.0f) },
          "Drums: Punchy kick" },
        { "a built-in effect at its usual width",
          PluginWindowKind::NotPlugin,
          1040.0f,
          { preset("Drums: Punchy kick", 1.0f) },
          "Drums: Punchy kick" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.what << " at " << c.wide);
        // The loaded name goes straight into the state below, without applying a preset. One frame
        // runs before the recorded one, so the preset list has been fetched by then.
        HeaderRig r(300.0f, c.wide);
        r.info.plugin_window = c.plugin;
        r.info.title = "Kesto-Compressor";
        r.host.presets = c.presets;
        r.state.loaded_name = c.loaded;
        r.run();
        const PaintRecording shapes = r.harness.record([&](Ui& ui) { r.body(ui); });

        // The frames and marks of the controls' row, the band and the
        // separator left out; a shape within another's ends belongs to it.
        std::vector<std::pair<float, float>> marks;
        for (const Shape& s : shapes) {
            if (s.kind == Shape::Kind::Text || s.kind == Shape::Kind::Line ||
                s.kind == Shape::Kind::Circle || s.kind == Shape::Kind::Mesh ||
                (s.points.empty() && s.rect.width() >= c.wide - 1.0f))
                continue;
            // For a shape made of points the first point's height stands in for its top, which is
            // enough to tell the controls' row from the rest of the header.
            const float top = s.points.empty() ? s.rect.min.y : s.points.front().y;
            if (top < cy - 16.0f || top > cy + 16.0f ||
                (s.points.empty() && s.rect.width() <= 0.0f))
                continue;
            // The logo mark lies left of the title, which starts at 56.
            if (across(s).first >= 56.0f)
                marks.push_back(across(s));
        }
        // With equal left ends the wider shape comes first, so a frame precedes the mark inside
        // it. The other way round, 100 to 120 before 100 to 140 would both be kept below and
        // reported as an overlap.
        std::sort(marks.begin(), marks.end(), [](const auto& a, const auto& b) {
            return a.first < b.first || (a.first == b.first && a.second > b.second);
        });
        std::vector<std::pair<float, float>> controls;
        ASSERT_FALSE(marks.empty());
        // A shape that ends within the last kept control, give or take half a point, is part of
        // it. One that starts inside but ends beyond, such as 130 to 160 after 100 to 140, is kept
        // and then fails the check that follows.
        for (const auto& m : marks)
            if (controls.empty() || m.second > controls.back().second + 0.5f)
                controls.push_back(m);
        for (std::size_t i = 1; i < controls.size(); ++i)
            EXPECT_GE(controls[i].first + 0.5f, controls[i - 1].second)
                << "a control from " << controls[i].first << " lies over the one ending at "
                << controls[i - 1].second;

        // The name's pieces, as the box shows them: the last one shown maybe
        // only as its start and "…", and at least four letters of it. The
        // box's texts are clipped 12 points inside its edges.
        std::vector<std::string> pieces;
        // A name with a category is painted as three texts. "Vocals: Airy and wide" becomes
        // "Vocals", the separator and "Airy and wide"; a name that does not split stays one text.
        if (!c.loaded)
            pieces = { c.presets.empty() ? "No presets yet" : "Presets" };
        else if (const auto parts = split_preset_name(*c.loaded))
            pieces = { parts->category, "\xE2\x80\xBA", parts->short_name };
        else
            pieces = { *c.loaded };
        const std::string ellipsis = "\xE2\x80\xA6";
        const auto starts = [&](const std::string& text, const std::string& piece) {
            return text == piece ||
                   (text.ends_with(ellipsis) &&
                    piece.starts_with(text.substr(0, text.size() - ellipsis.size())));
        };
        // The title and subtitle are clipped from 56 on, so a clip that starts further right marks
        // the box's text. The box's edges are worked out from that clip, so the checks after this
        // depend on the text being found.
        const auto first = std::find_if(shapes.begin(), shapes.end(), [&](const Shape& t) {
            return t.kind == Shape::Kind::Text && t.clip.min.x > 56.0f &&
                   starts(t.text, pieces.front());
        });
        ASSERT_NE(first, shapes.end()) << "the name box's text";
        const Rect box{ { first->clip.min.x - 12.0f, cy - 15.0f },
                        { first->clip.max.x + 12.0f, cy + 15.0f } };

        // The title ends before the first control; the name box's texts
        // before its drop-down mark.
        float mark_left = box.max.x;
        // The mark is an open path of three points inside the box. mark_left starts at the box's
        // right edge and moves only if such a path is found, which the strict comparison
        // afterwards confirms.
        for (const Shape& s : shapes)
            if (s.kind == Shape::Kind::Path && !s.closed && s.points.size() == 3 &&
                across(s).first > box.min.x && across(s).second < box.max.x)
                mark_left = std::min(mark_left, across(s).first);
        EXPECT_LT(mark_left, box.max.x) << "the drop-down mark";
        for (const Shape& s : shapes) {
            if (s.kind != Shape::Kind::Text || s.text.empty())
                continue;
            const bool in_box = s.rect.min.x >= box.min.x && s.rect.min.x < box.max.x;
            if (in_box) {
                EXPECT_LE(s.rect.max.x, mark_left)
                    << "\"" << s.text << "\" runs under the drop-down mark";
            } else if (s.clip.min.x == 56.0f) { // the title and the subtitle under it
                EXPECT_LE(s.rect.max.x, s.clip.max.x) << "\"" << s.text << "\" is cut";
                EXPECT_LE(s.clip.max.x, controls.front().first)
                    << "\"" << s.text << "\" runs into the preset row";
            }
        }
        // Continuation bytes of UTF-8 have 10 as their top bits and are skipped, so a character of
        // several bytes counts once.
        const auto letters = [](std::string_view t) {
            return std::count_if(t.begin(), t.end(), [](char ch) {
                return (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
            });
        };
        // The box's texts are matched with the pieces in order. A shortened one must be the last:
        // it moves next to the end, so that another text after it fails the assertion. "Vocals",
        // the separator and a short name cut to "Ai…" would count 6 + 1 + 2 = 9 letters.
        std::size_t next = 0;
        long shown = 0;
        for (const Shape& s : shapes) {
            if (s.kind != Shape::Kind::Text || s.rect.min.x < box.min.x ||
                s.rect.min.x >= box.max.x)
                continue;
            ASSERT_LT(next, pieces.size()) << "\"" << s.text << "\" after the whole name";
            const std::string& piece = pieces[next++];
            if (s.text == piece) {
                shown += letters(piece);
                continue;
            }
            ASSERT_TRUE(s.text.ends_with(ellipsis))
                << "\"" << s.text << "\" for \"" << piece << "\"";
            const std::string start = s.text.substr(0, s.text.size() - ellipsis.size());
            EXPECT_TRUE(piece.starts_with(start)) << "\"" << s.text << "\" for \"" << piece << "\"";
            shown += letters(start);
            next = pieces.size();
        }
        EXPECT_GE(shown, 4) << "the box shows too little of \"" << pieces.front() << "\"";
    }
}

TEST(EffectHeader, WithoutPresetsOnlyTheTitlePluginButtonAndBypassShow) {
    HeaderRig r;
    r.info.show_presets = false;
    r.info.plugin_window = PluginWindowKind::HasWindow;
    r.run();
    EXPECT_TRUE(r.painted("Kesto-EQ"));
    EXPECT_TRUE(r.painted("Interface"));
    EXPECT_TRUE(r.painted("Bypass"));
    EXPECT_FALSE(r.painted("A"));
    EXPECT_FALSE(r.painted("Presets"));
    EXPECT_EQ(r.host.list_calls, 0) << "no list is fetched without the preset row";

    r.click(r.interface().center());
    EXPECT_TRUE(r.result.toggle_plugin_window);
    EXPECT_EQ(r.result.bypass, std::nullopt);

    // The bypass result is the state asked for, the opposite of the host's, and stays empty in a
    // frame without a click. The header hands the wish back, and the test plays the owner's part
    // by setting bypassed itself before the second click.
    r.click(r.bypass().center());
    EXPECT_EQ(r.result.bypass, true) << "a playing insert is to be bypassed";
    EXPECT_FALSE(r.result.toggle_plugin_window);
    r.host.bypassed = true;
    r.click(r.bypass().center());
    EXPECT_EQ(r.result.bypass, false);
    EXPECT_TRUE(r.painted("Bypassed: the effect does not play"));
    r.run();
    EXPECT_EQ(r.result.bypass, std::nullopt) << "nothing without a click";
}

TEST(EffectHeader, APluginWithoutAWindowIgnoresClicksOnItsButton) {
    HeaderRig r;
    r.info.plugin_window = PluginWindowKind::NoWindow;
    r.click(r.interface().center());
    EXPECT_FALSE(r.result.toggle_plugin_window);
    EXPECT_TRUE(r.painted("Interface"));
}

TEST(EffectHeader, CompareSlotsKeepTheirSettingsAndPresets) {
    HeaderRig r;
    r.host.presets = {preset("P", 1.0f), preset("Q", 2.0f)};
    // Assigning host.params plays the part of a knob turned between frames. Each entry of
    // host.applied pairs the settings sent with the label of the undo step.
    r.host.params = {{"gain", 0.5f}};
    r.run();

    // A first click on B: A keeps the live settings, B starts as them.
    r.click(r.slot(1));
    ASSERT_EQ(r.host.applied.size(), 1u);
    EXPECT_EQ(r.host.applied[0].second, "Compare B");
    EXPECT_EQ(r.host.applied[0].first.params, (std::map<std::string, float>{{"gain", 0.5f}}));
    EXPECT_EQ(r.state.current_slot, 1u);
    ASSERT_TRUE(r.state.slots[0]);
    EXPECT_EQ(r.state.slots[0]->settings.params.at("gain"), 0.5f);
    r.click(r.slot(1));
    EXPECT_EQ(r.host.applied.size(), 1u) << "the current slot does nothing";

    // Back on A: A's settings return and B keeps the live ones.
    r.host.params = {{"gain", 0.8f}};
    r.click(r.slot(0));
    ASSERT_EQ(r.host.applied.size(), 2u);
    EXPECT_EQ(r.host.applied[1].second, "Compare A");
    EXPECT_EQ(r.host.params.at("gain"), 0.5f);
    EXPECT_EQ(r.state.slots[1]->settings.params.at("gain"), 0.8f);

    // "Copy A to B" takes the settings live at the copy.
    r.host.params = {{"gain", 0.3f}};
    r.click(r.copy());
    EXPECT_EQ(r.host.applied.size(), 2u) << "copying changes nothing";
    // A is current here. Turning the knob to 0.9 after the copy shows that B holds the copied 0.3
    // and does not follow A's live value.
    r.host.params = {{"gain", 0.9f}};
    r.click(r.slot(1));
    EXPECT_EQ(r.host.params.at("gain"), 0.3f);

    // The loaded preset travels with its slot.
    apply_preset(r.host, r.state, r.host.presets[0]);
    // B was current, so preset P was loaded there. Leaving for A stores the name with B, and Q,
    // loaded on A, is stored with A on the way back.
    r.click(r.slot(0));
    apply_preset(r.host, r.state, r.host.presets[1]);
    r.click(r.slot(1));
    EXPECT_EQ(r.state.loaded_name, "P");
    EXPECT_EQ(r.state.slots[0]->preset_name, "Q");
    EXPECT_TRUE(r.painted("P"));
}

TEST(PresetStepping, StepsFollowTheGroupedOrderAndWrapAtBothEnds) {
    // Grouped: "Default", "Warm", then the category Vocal, then the user's.
    const std::vector<Preset> list{preset("Vocal: Air", 1), preset("Default", 2), preset("Warm", 3),
                                   preset("Mine", 4, PresetSource::User), preset("Vocal: Body", 5)};
    struct Case {
        std::optional<std::string> current;
        bool next;
        std::size_t expect;
    };
    // Results are indexes into the ungrouped list. The grouped order visits 1, 2, 0, 4, 3, so
    // "Warm" at 2 is followed by 0, and "Mine" at 3 wraps to 1. Without a current name, next
    // starts at the first entry and previous at the last; a name that is not in the list counts as
    // none.
    for (const Case& c : {Case{std::nullopt, true, 1}, Case{std::nullopt, false, 3}, Case{"Mine", true, 1},
                          Case{"Default", false, 3}, Case{"Warm", true, 0}, Case{"Gone", true, 1}}) {
        EXPECT_EQ(preset_step_target(list, c.current, c.next), c.expect)
            << c.current.value_or("none") << (c.next ? " next" : " previous");
    }
    EXPECT_EQ(preset_step_target({}, std::nullopt, true), std::nullopt);
    const std::vector<Preset> twice{preset("Same", 1), preset("Same", 2), preset("Other", 3)};
    EXPECT_EQ(preset_step_target(twice, "Same", true), 1u) << "the first of the name is the current one";

    // From outside the window, on the same state as its header.
    ScriptedHost host;
    host.presets = list;
    EffectFrameState state;
    EXPECT_EQ(step_preset(host, state, StepPrevious{}), "Mine");
    // A pick counts in the grouped order from 0, so position 2 is "Vocal: Air". Position 9 is past
    // the five presets: nothing is applied, and the last entry in host.applied is still that of
    // the pick before.
    EXPECT_EQ(step_preset(host, state, StepPick{2}), "Vocal: Air");
    EXPECT_EQ(step_preset(host, state, StepPick{9}), std::nullopt);
    EXPECT_EQ(host.list_calls, 1);
    EXPECT_EQ(host.applied.back().second, "Preset Vocal: Air");
    EXPECT_EQ(state.loaded_params, (std::map<std::string, float>{{"gain", 1.0f}}));
}

TEST(PresetSettings, AStateThatDoesNotDecodeLeavesTheParametersAlone) {
    Preset p = preset("Warm", 2.0f);
    EXPECT_EQ(preset_settings(p), (EffectSettings{std::nullopt, {{"gain", 2.0f}}}));
    // "AQID" is base64 for the bytes 1, 2, 3. Text that does not decode leaves the state empty,
    // while the named parameters are still used.
    p.state = "AQID";
    EXPECT_EQ(preset_settings(p).state, (std::vector<std::uint8_t>{1, 2, 3}));
    p.state = "not base64!";
    EXPECT_EQ(preset_settings(p), (EffectSettings{std::nullopt, {{"gain", 2.0f}}}));
}

TEST(PresetRow, ButtonsAndArrowsStepUnlessTheSaveDialogIsOpen) {
    HeaderRig r;
    r.host.presets = {preset("One", 1), preset("Two", 2), preset("Three", 3)};
    // With nothing loaded, next takes the first preset, and previous from there wraps to the last.
    r.click(r.next());
    EXPECT_EQ(r.state.loaded_name, "One");
    ASSERT_FALSE(r.host.applied.empty());
    EXPECT_EQ(r.host.applied.back().second, "Preset One");
    r.click(r.prev());
    EXPECT_EQ(r.state.loaded_name, "Three");
    r.press(Key::Right);
    EXPECT_EQ(r.state.loaded_name, "One") << "the end wraps";
    // Both keys arrive in one frame. Counted one after the other, they would go from "One" to
    // "Three" to "Two".
    r.keys = {Key::Left, Key::Left};
    r.run();
    EXPECT_EQ(r.state.loaded_name, "Three") << "each arrow counts from the frame's start, the last wins";
    EXPECT_EQ(r.host.list_calls, 1) << "the list is kept";

    r.click(r.save());
    ASSERT_TRUE(r.state.save_text);
    EXPECT_EQ(*r.state.save_text, "Three");
    const std::size_t before = r.host.applied.size();
    r.press(Key::Left);
    EXPECT_EQ(r.host.applied.size(), before) << "arrows wait while the dialog is open";
    r.press(Key::Escape);
    EXPECT_FALSE(r.state.save_text);
}

TEST(PresetRow, AnEmptyListStillSavesAndTheSavedPresetBecomesCurrent) {
    HeaderRig r;
    r.run();
    EXPECT_TRUE(r.painted("No presets yet"));
    r.click(r.next());
    r.press(Key::Right);
    r.click(r.star());
    EXPECT_TRUE(r.host.applied.empty());
    EXPECT_TRUE(r.host.toggled.empty()) << "the star waits for a current preset";

    r.click(r.save());
    ASSERT_TRUE(r.state.save_text);
    EXPECT_EQ(*r.state.save_text, "");
    r.press(Key::Enter);
    EXPECT_TRUE(r.host.stored.empty()) << "a blank name is not saved";
    ASSERT_TRUE(r.state.save_text);

    r.host.params = {{"gain", 4.0f}};
    r.host.state = std::vector<std::uint8_t>{1, 2, 3};
    // The blanks around the name stay in the dialog's text and are cut only when it is saved. The
    // colon splits the stored name, so the row then paints "Vocal" and "Bright" as separate texts.
    r.type("  Vocal: Bright  ");
    EXPECT_EQ(r.state.save_text, "  Vocal: Bright  ");
    r.press(Key::Enter);
    ASSERT_EQ(r.host.stored.size(), 1u);
    EXPECT_EQ(r.host.stored[0].name, "Vocal: Bright");
    EXPECT_EQ(r.host.stored[0].params.at("gain"), 4.0f);
    EXPECT_EQ(r.host.stored[0].state, "AQID");
    EXPECT_FALSE(r.state.save_text);
    EXPECT_EQ(r.state.loaded_name, "Vocal: Bright");
    EXPECT_EQ(r.host.list_calls, 2) << "the list is fetched again after the save";
    EXPECT_TRUE(r.painted("Bright"));
    EXPECT_TRUE(r.painted("Vocal"));

    r.click(r.star());
    EXPECT_EQ(r.host.toggled, std::vector<std::string>{"Vocal: Bright"});
}

TEST(PresetRow, AFailedSavePostsTheErrorAndKeepsTheDialog) {
    HeaderRig r;
    r.host.store_error = "the disk is full";
    r.click(r.save());
    r.type("Lead");
    r.press(Key::Enter);
    // The typed text stays in the dialog so that the save can be tried again, and no preset
    // becomes current.
    EXPECT_EQ(r.host.messages, std::vector<std::string>{"Cannot save the preset: the disk is full"});
    EXPECT_EQ(r.state.save_text, "Lead");
    EXPECT_EQ(r.state.loaded_name, std::nullopt);

    // A press outside the dialog closes it as a cancel.
    r.harness.move_to({20, 20}).press({20, 20}).next_frame().release({20, 20});
    r.run();
    EXPECT_FALSE(r.state.save_text);
}

TEST(PresetRow, TheNameBoxOpensTheBrowserAndClosingItPutsBackTheTrial) {
    HeaderRig r;
    r.host.presets = {preset("Vocal: Air", 1), preset("Warm", 2)};
    r.host.params = {{"gain", 0.25f}};
    // Name and parameters are set to match the host, so the row starts with a loaded preset that
    // has not been changed.
    r.state.loaded_name = "Vocal: Air";
    r.state.loaded_params = r.host.params;
    r.click(r.save());
    ASSERT_TRUE(r.state.save_text);
    r.click(r.name_box().center());
    EXPECT_FALSE(r.state.save_text) << "the press closes the save dialog";
    ASSERT_TRUE(r.state.browser) << "and the click opens the browser";
    EXPECT_EQ(r.state.browser->highlighted, "Vocal: Air");
    // This is the state to return to. It is taken when the browser opens, so the 0.75 set later,
    // as a trial would set it, is undone on closing.
    EXPECT_EQ(r.state.browser->before.params.at("gain"), 0.25f);
    EXPECT_EQ(r.state.browser->selected_filter.kind, PresetFilter::Kind::Category);
    EXPECT_EQ(r.state.browser->selected_filter.category, "Vocal");

    r.host.params = {{"gain", 0.75f}}; // a preset heard on trial
    r.click(r.name_box().center());
    EXPECT_FALSE(r.state.browser);
    ASSERT_FALSE(r.host.applied.empty());
    EXPECT_EQ(r.host.applied.back().second, std::nullopt) << "put back without an undo step";
    EXPECT_EQ(r.host.params.at("gain"), 0.25f);
}

class PresetRowPixels : public ::testing::Test {
protected:
    // googletest calls this once for the suite, so its tests share one renderer; the pointer is
    // null before and after.
    static void SetUpTestSuite() { renderer_ = new testing::PixelRenderer(); }
    static void TearDownTestSuite() {
        delete renderer_;
        renderer_ = nullptr;
    }
    static testing::PixelRenderer* renderer_;
};

testing::PixelRenderer* PresetRowPixels::renderer_ = nullptr;

TEST_F(PresetRowPixels, ATurnedKnobShowsTheAccentDotUntilItIsTurnedBackExactly) {
    ASSERT_TRUE(renderer_->ready()) << renderer_->error();
    HeaderRig r;
    r.host.presets = {preset("Warm", 1.0f)};
    r.run();
    r.click(r.next());
    ASSERT_EQ(r.state.loaded_name, "Warm");
    // The pointer leaves the row first, so that hover colours cannot enter the pixel counts.
    r.harness.move_to({5, 200});
    r.run();
    const Rgba accent = dark_palette().accent;
    const Rect box = r.name_box();
    const auto accent_pixels = [&] {
        renderer_->render(r.harness, [&](Ui& ui) { r.body(ui); });
        int count = 0;
        // The loops keep 2 pixels away from the box's edges and 20 from its right end. A pixel
        // counts when its three channel differences add up to less than 24, which admits slight
        // blending with the colours around it.
        for (int y = static_cast<int>(box.min.y) + 2; y < static_cast<int>(box.max.y) - 2; ++y) {
            for (int x = static_cast<int>(box.min.x) + 2; x < static_cast<int>(box.max.x) - 20; ++x) {
                const Rgba p = renderer_->pixel(x, y);
                count += std::abs(p.r - accent.r) + std::abs(p.g - accent.g) + std::abs(p.b - accent.b) < 24;
            }
        }
        return count;
    };
    EXPECT_EQ(accent_pixels(), 0);
    r.host.params = {{"gain", 1.5f}};
    // A disc of radius 3 covers about 28 pixels; asking for 12 leaves room for a softened rim.
    EXPECT_GE(accent_pixels(), 12) << "a dot of radius 3";
    // What counts is the value, not whether a knob was touched: 1.0 is what the preset set, so the
    // marker goes.
    r.host.params = {{"gain", 1.0f}};
    EXPECT_EQ(accent_pixels(), 0);
}

} // namespace
} // namespace orvella::editors
