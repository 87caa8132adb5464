/*
 * Drives effect_editor from outside: a descriptor naming the effect goes into a ProcessorFake, a
 * harness draws the editor, and the assertions read the painted shapes, the calls the fake logged
 * and the EditorState left behind. The tests go from dispatch through mode decoding, repaint
 * requests and band repair to theme restoration. Parameter values and view state have to be set
 * before the drawing, because the editor decodes and repairs them as part of it.
 */
#include <orvella/editors/effects/effect_editor.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include "effects/editor_entries.hpp"
#include "effects/editor_table.hpp"
#include "support/processor_fake.hpp"
#include "support/themed_harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace orvella::editors {
namespace {

using testing::continuous_spec;
using testing::descriptor_of;
using testing::Harness;
using testing::themed_harness;
using testing::ProcessorFake;

TEST(EffectEditor, IdentifiersWithoutAnEditorOfTheirOwnGetTheFallbackRows) {
    EditorState state;
    const std::vector<float> meter_values{-3.0f, -6.0f, -9.0f};
    // The instruments, the channel strip, the amp rig and the drum trigger
    // are drawn by the instrument editor's body; an unknown or misspelt
    // identifier gets the fallback too. Every effect with an editor of its
    // own is reached through the dispatcher by that editor's tests.
    EXPECT_EQ(editor_table().size(), 27u);
    // Lookup goes by exact text: "EQ" and "eq " both have to miss, so find_editor may neither fold
    // case nor trim blanks.
    for (const char* id : {"synth", "drums", "channel", "amp_rig", "trigger", "nonsense", "EQ", "eq ", ""}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(find_editor(id), nullptr);
        Harness h = themed_harness(true);
        ProcessorFake params(descriptor_of(id, {continuous_spec("gain", "dB", -12, 12, 0)}, {"Level"}));
        const PaintRecording rec = h.record([&](Ui& ui) { effect_editor(ui, params, meter_values, state); });
        // Calling front() on an empty log is undefined, so the test stops here when nothing was
        // recorded.
        ASSERT_FALSE(params.calls.empty());
        EXPECT_EQ(params.calls.front().op, "info");
        // The fallback editor: the knob of "gain" and the meter row.
        bool gain = false;
        bool level = false;
        for (const Shape& s : rec) {
            gain = gain || s.text == "Gain";
            level = level || s.text == "Level";
        }
        EXPECT_TRUE(gain);
        EXPECT_TRUE(level);
    }
}

TEST(EffectEditor, AsksForTheDescriptorOnceBeforeDispatching) {
    Harness h = themed_harness(true);
    EditorState state;
    ProcessorFake params(descriptor_of("chorus"));
    h.frame([&](Ui& ui) { effect_editor(ui, params, {}, state); });
    ASSERT_FALSE(params.calls.empty());
    // The log keeps call order, so any logged call ahead of the descriptor query would take the
    // front place and fail here.
    EXPECT_EQ(params.calls.front().op, "info");
}

TEST(EffectEditor, ModulatorModeIndexAndRepaintEveryFrame) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Raw mode values with the tab each must select. Out-of-range values go to the nearest end (7
    // gives 4, -2 gives 0), NaN gives 0, and the rest round to nearest: 1.4 gives 1, and the tie
    // 2.5 goes up to 3 where rounding to even would give 2.
    const std::pair<float, std::size_t> cases[] = {
        {7.0f, 4}, {-2.0f, 0}, {nan, 0}, {2.5f, 3}, {1.4f, 1}, {0.0f, 0},
    };
    // Indexed by the expected mode index, so the order has to match the editor's own mode order.
    const char* labels[] = {"Tremolo", "Auto-pan", "Cutter", "Vibrato", "Ring mod"};
    for (const auto& [mode, index] : cases) {
        SCOPED_TRACE(mode);
        Harness h = themed_harness(true);
        EditorState state;
        ProcessorFake params(descriptor_of("modulator"));
        params.values["mode"] = mode;
        bool repaint = false;
        const PaintRecording rec = h.record([&](Ui& ui) {
            effect_editor(ui, params, {}, state);
            // Read inside the drawing callback, right after the editor returns, while the request
            // belongs to this frame.
            repaint = ui.repaint_wanted();
        });
        EXPECT_EQ(modulator_mode_index(mode), index);
        // The lit tab: the one outlined in the editor's accent.
        const Shape* lit = nullptr;
        for (const Shape& s : rec) {
            // Both the 1.5 stroke width and the colour have to match exactly; a change to either
            // in the editor leaves lit null.
            if (s.kind == Shape::Kind::Rect && s.stroke == Stroke{1.5f, Rgba::rgb(178, 132, 240)}) {
                EXPECT_EQ(lit, nullptr) << "one lit tab";
                lit = &s;
            }
        }
        ASSERT_NE(lit, nullptr);
        const Shape* label = testing::text_shape(rec, labels[index]);
        ASSERT_NE(label, nullptr);
        // Ties the outline to its caption by position: the right label exists on the panel in any
        // case, so only containment shows that the intended tab is the lit one.
        EXPECT_TRUE(lit->rect.contains(label->rect.center()));
        EXPECT_TRUE(repaint);
    }
}

TEST(EffectEditor, DoublerRepaintsEveryFrameAndThePitchShifterDoesNot) {
    // Class template deduction takes the pair's arguments by value, so both literals decay to
    // const char* and the two pairs share one type despite their different lengths.
    for (const auto& [id, repaints] : {std::pair{"doubler", true}, std::pair{"pitch", false}}) {
        SCOPED_TRACE(id);
        Harness h = themed_harness(true);
        EditorState state;
        ProcessorFake params(descriptor_of(id));
        bool repaint = false;
        h.frame([&](Ui& ui) {
            effect_editor(ui, params, {}, state);
            repaint = ui.repaint_wanted();
        });
        EXPECT_EQ(repaint, repaints);
    }
}

TEST(EffectEditor, MultibandBandCountRepairsTheSoloAndTheSelectedBand) {
    // One row of input and expected repair. Band positions count from zero, so with three bands
    // the last valid one is 2.
    struct Case {
        float count;
        std::optional<std::size_t> soloed;
        std::size_t selected;
        std::size_t bands;
        std::optional<std::size_t> soloed_after;
        std::size_t selected_after;
        bool solo_ended;
    };
    // The band count is the clamped parameter plus two: 2.7 ends at four bands, 1 gives three, -1
    // and NaN give two. A soloed band past the end is dropped, while a selected one moves to the
    // last band. With count 1, solo 3 becomes empty and selection 3 becomes 2; solo 2 and
    // selection 0 still fit and stay.
    const Case cases[] = {
        {2.7f, 3, 3, 4, 3, 3, false},
        {-1.0f, std::nullopt, 3, 2, std::nullopt, 1, false},
        {1.0f, 3, 3, 3, std::nullopt, 2, true},
        {1.0f, 2, 0, 3, 2, 0, false},
        {std::numeric_limits<float>::quiet_NaN(), 2, 2, 2, std::nullopt, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Harness h = themed_harness(true);
        EditorState state;
        // Seeded with positions that may no longer exist, as happens when the count drops between
        // frames; drawing the editor is what repairs them.
        state.multiband_view.soloed_band = c.soloed;
        state.multiband_view.selected_band = c.selected;
        ProcessorFake params(descriptor_of("mb_comp"));
        params.values["count"] = c.count;
        const PaintRecording rec = h.record([&](Ui& ui) { effect_editor(ui, params, {}, state); });
        // One tab (and one graph region) per band, by the band names.
        const auto shows = [&](std::string_view name) {
            return std::any_of(rec.begin(), rec.end(), [&](const Shape& s) { return s.text == name; });
        };
        // With two bands neither middle name may appear, so these two checks together tell the
        // three layouts apart.
        EXPECT_EQ(shows("Mids"), c.bands == 3);
        EXPECT_EQ(shows("Low mid"), c.bands == 4);
        EXPECT_TRUE(shows("High"));
        EXPECT_EQ(state.multiband_view.soloed_band, c.soloed_after);
        EXPECT_EQ(state.multiband_view.selected_band, c.selected_after);
        std::size_t ends = 0;
        for (const auto& call : params.calls) {
            // A set_live entry with changed false is the release of a live value. Dropping the
            // stale solo from the view state alone is not enough; the processor must be told as
            // well.
            if (call.op == "set_live") {
                EXPECT_EQ(call.param, "solo");
                EXPECT_FALSE(call.changed);
                ++ends;
            }
        }
        // Exactly one release when the solo was dropped, and none when it still fits or was never
        // set.
        EXPECT_EQ(ends, c.solo_ended ? 1u : 0u);
    }
}

TEST(EffectEditor, MultibandAndModulatorDrawDarkUnderALightThemeAndLeaveTheThemeAsItWas) {
    // Harness and state outlive the loop, so a dark theme left behind by the first editor would
    // carry over into the second.
    Harness h = themed_harness(false);
    EditorState state;
    for (const char* id : {"mb_comp", "modulator"}) {
        SCOPED_TRACE(id);
        // The multiband editor's band card shows b1_gain as "Gain", the
        // modulator's Output group `mix` as "Mix".
        const std::string caption = std::string_view(id) == "modulator" ? "Mix" : "Gain";
        // Both editors get the same two parameters; the caption chosen above picks the one that
        // each is checked by.
        ProcessorFake params(descriptor_of(
            id, {continuous_spec("b1_gain", "dB", -24, 24, 0), continuous_spec("mix", "%", 0, 100, 100)}));
        bool light_after = false;
        h.frame([&](Ui& ui) {
            effect_editor(ui, params, {}, state);
            // Sampled before the frame ends, so the editor itself has to restore the theme and
            // cannot leave that to the end of the frame.
            light_after = !ui.dark_mode();
        });
        const PaintRecording rec = h.record([&](Ui& ui) { effect_editor(ui, params, {}, state); });
        // The knob's caption is painted in the dark palette's secondary text.
        bool dark_caption = false;
        for (const Shape& s : rec) {
            // Text and colour have to match on the same shape; other text in the dark colour
            // proves nothing about the knob.
            dark_caption = dark_caption || (s.text == caption && s.fill == dark_palette().text_weak);
        }
        EXPECT_TRUE(dark_caption);
        EXPECT_TRUE(light_after);  // the window's own theme is back after the editor
        EXPECT_FALSE(h.ui().dark_mode());
    }
}

TEST(EditorState, StartsEmpty) {
    const EditorState s;
    EXPECT_FALSE(s.multiband_view.soloed_band.has_value());
    EXPECT_EQ(s.multiband_view.selected_band, 0u);
    EXPECT_TRUE(std::holds_alternative<LoudnessLearning::Idle>(s.loudness_learning.learning));
    EXPECT_TRUE(s.loudness_learning.peak_history.empty());
    EXPECT_FALSE(s.loudness_learning.target.has_value());
    EXPECT_EQ(s.loudness_learning.last_sample, 0.0);
    EXPECT_FALSE(s.listen_view.compare_on);
    EXPECT_TRUE(s.dynamics_history.empty());
    EXPECT_TRUE(s.pitch_history.empty());
    EXPECT_TRUE(s.spectrogram_rows.empty());
    EXPECT_EQ(s.pitch_view_centre, 0.0f);
    // The idle value here is 255, not 0, so zero-filling the struct does not give the same state
    // as default construction.
    EXPECT_EQ(s.reverb_view.dragged_handle, 255);
}

} // namespace
} // namespace orvella::editors
