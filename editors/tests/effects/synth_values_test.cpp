/*
 * Checks the synthesizer editor's value tables and lookups against the "synth" descriptor from the
 * processor registry. Stored parameter values are floats: the lookups round them to a list index,
 * which then selects a name, a colour or a routing rule, and the tests push halves, negatives, NaN
 * and huge numbers down that path. Expected tables are written out in list order, so inserting or
 * moving an entry fails here. The layout test turns parameter ids into indexes to pin where the
 * modulation slots sit, and the last tests compare the filter curve with separately written
 * transfer functions.
 */
#include <orvella/editors/effects/synth/synth_values.hpp>

#include <orvella/dsp/processor_registry.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <vector>

namespace orvella::editors {
namespace {

const dsp::ProcessorDescriptor& synth() {
    const auto* d = dsp::find_descriptor("synth");
    EXPECT_NE(d, nullptr);
    return *d;
}

// An unknown id fails the test with the id in the message and then yields index 0, so the
// remaining checks still run. Mismatches reported after that message may be mere consequences of
// it.
std::size_t index_of(std::string_view id) {
    const auto i = dsp::find_param(synth(), id);
    EXPECT_TRUE(i.has_value()) << id;
    return i.value_or(0);
}

// Halves round up here, 0.5 to 1 and 2.5 to 3, where rounding to even would give 0 and 2. Negative
// values and NaN read as 0. 1e30 and infinity do not fit in 64 bits and saturate at the largest
// value; converting such a float directly to an integer is undefined in C++.
TEST(SynthValues, StoredChoicesRoundHalfAwayAndNeverGoNegative) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float stored;
        std::uint64_t reads;
    } cases[] = {
        { 2.5f, 3 },  { 2.49f, 2 }, { -1.0f, 0 }, { -0.4f, 0 }, { nan, 0 }, { 0.5f, 1 },
        { 1e30f, std::numeric_limits<std::uint64_t>::max() },
        { std::numeric_limits<float>::infinity(), std::numeric_limits<std::uint64_t>::max() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(stored_choice(c.stored), c.reads);
    }
}

TEST(SynthValues, SourcesCarryTheirNamesColoursAndRights) {
    const struct {
        const char* name;
        Rgba colour;
        // True for the mod wheel (index 5) and the macros (7 to 10), the sources that may drive
        // whole-instrument targets. The routing test below repeats this split as plain index
        // arithmetic, so both have to change together.
        bool whole;
    } expected[k_mod_source_count] = {
        { "None", Rgba::rgb(235, 200, 80), false },       { "LFO 1", Rgba::rgb(70, 200, 190), false },
        { "LFO 2", Rgba::rgb(170, 120, 240), false },     { "Envelope 2", Rgba::rgb(240, 150, 70), false },
        { "Velocity", Rgba::rgb(110, 200, 110), false },  { "Mod wheel", Rgba::rgb(90, 160, 250), true },
        { "Pressure", Rgba::rgb(240, 110, 170), false },  { "Macro 1", Rgba::rgb(235, 200, 80), true },
        { "Macro 2", Rgba::rgb(235, 200, 80), true },     { "Macro 3", Rgba::rgb(235, 200, 80), true },
        { "Macro 4", Rgba::rgb(235, 200, 80), true },
    };
    const auto sources = mod_sources();
    for (std::size_t i = 0; i < k_mod_source_count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sources[i].name, expected[i].name);
        EXPECT_EQ(sources[i].colour, expected[i].colour);
        EXPECT_EQ(sources[i].colour.a, 255);
        EXPECT_EQ(sources[i].moves_whole_instrument, expected[i].whole);
    }
    // 2.5 rounds to index 3, while −1 is held at index 0, "None".
    EXPECT_EQ(mod_source(2.5f)->name, "Envelope 2");
    EXPECT_EQ(mod_source(-1.0f)->name, "None");
    // The list ends at index 10, so 11 is the first value without a source. The lookup then
    // returns nothing, but the colour lookup still has to give something to paint and falls back
    // to the colour of "None".
    for (const float beyond : { 11.0f, 200.0f, 1e30f }) {
        EXPECT_FALSE(mod_source(beyond).has_value()) << beyond;
        EXPECT_EQ(mod_source_colour(beyond), Rgba::rgb(235, 200, 80)) << beyond;
    }
    EXPECT_EQ(mod_source_colour(std::numeric_limits<float>::quiet_NaN()), Rgba::rgb(235, 200, 80));
    EXPECT_EQ(mod_source_colour(1.2f), Rgba::rgb(70, 200, 190));
}

TEST(SynthValues, TargetsNameTheirKnobsAndWholeInstrumentOnes) {
    const struct {
        const char* name;
        const char* knob;
        const char* second_knob;
    } expected[k_mod_target_count] = {
        { "None", "", "" },
        { "Pitch", "", "" },
        { "Osc 1 pitch", "osc1_fine", "" },
        { "Osc 2 pitch", "osc2_fine", "" },
        { "Osc 1 level", "osc1_level", "" },
        { "Osc 2 level", "osc2_level", "" },
        { "Sub level", "sub_level", "" },
        { "Noise", "noise", "" },
        { "Cutoff", "cutoff", "" },
        { "Resonance", "resonance", "" },
        { "Filter drive", "drive", "" },
        { "Volume", "volume", "" },
        { "Osc 1 position", "osc1_position", "" },
        { "Osc 2 position", "osc2_position", "" },
        { "FM", "fm", "" },
        { "Chorus", "fx_chorus", "" },
        { "Delay", "fx_delay", "" },
        { "Reverb", "fx_reverb", "" },
        { "Detune", "detune", "osc2_detune" },
        { "Attack", "attack", "" },
        { "Decay", "decay", "" },
        { "Release", "release", "" },
        { "Filter envelope", "env_amount", "" },
        { "LFO 1 rate", "", "" },
        { "LFO 2 rate", "", "" },
        { "LFO 1 depth", "lfo1_depth", "" },
        { "LFO 2 depth", "lfo2_depth", "" },
        { "Envelope 2 depth", "env2_depth", "" },
    };
    // An empty knob id means that no knob shows the target, as for "Pitch" and the two LFO rates.
    // Only "Detune" fills the second place, because it moves a knob of each oscillator.
    const auto targets = mod_targets();
    for (std::size_t i = 0; i < k_mod_target_count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(targets[i].name, expected[i].name);
        EXPECT_EQ(targets[i].knobs[0], expected[i].knob);
        EXPECT_EQ(targets[i].knobs[1], expected[i].second_knob);
        // Indexes 15 to 24 run from "Chorus" to "LFO 2 rate". The range is contiguous only through
        // the list order, so a target inserted before or inside it shifts these bounds and those
        // in the routing test.
        EXPECT_EQ(targets[i].whole_instrument, i >= 15 && i <= 24);
        // Each non-empty id must exist in the registry, so renaming a parameter there without
        // updating the table fails here.
        for (const std::string_view knob : targets[i].knobs) {
            if (!knob.empty()) {
                EXPECT_TRUE(dsp::find_param(synth(), knob).has_value()) << knob;
            }
        }
    }
    // 17.6 rounds to 18, "Detune". The last target is 27, so 28 already has no entry, whereas NaN
    // reads as 0 and does find "None".
    EXPECT_EQ(mod_target(17.6f)->name, "Detune");
    EXPECT_FALSE(mod_target(28.0f).has_value());
    EXPECT_FALSE(mod_target(1e30f).has_value());
    EXPECT_EQ(mod_target(std::numeric_limits<float>::quiet_NaN())->name, "None");
}

TEST(SynthValues, NoteSourcesNeverMoveWholeInstrumentTargets) {
    for (std::uint64_t source = 0; source < k_mod_source_count; ++source) {
        for (std::uint64_t target = 0; target < k_mod_target_count; ++target) {
            // Index 0, "None", counts as a note source here, so it too is refused for
            // whole-instrument targets.
            const bool note_source = source <= 6 && source != 5;
            const bool whole = target >= 15 && target <= 24;
            EXPECT_EQ(routing_allowed(source, target), !(note_source && whole)) << source << " " << target;
        }
    }
    // An index past either list is refused even when its partner is valid: 11 is one past the
    // sources with target 8 existing, and 28 is one past the targets with the mod wheel, which may
    // otherwise move anything.
    EXPECT_FALSE(routing_allowed(11, 8));
    EXPECT_FALSE(routing_allowed(5, 28));
}

TEST(SynthValues, MacroNamesStayInsideTheirList) {
    const auto names = macro_names();
    EXPECT_EQ(names.front(), "Auto");
    EXPECT_EQ(names[1], "Brightness");
    EXPECT_EQ(names[13], "Detune");
    EXPECT_EQ(names[35], "Impact");
    EXPECT_EQ(names[48], "Dirt");
    EXPECT_EQ(names.back(), "Depth");
    const struct {
        float stored;
        const char* name;
    } cases[] = {
        { 13.0f, "Detune" },  { 12.5f, "Detune" }, { 55.0f, "Depth" }, { 56.0f, "Auto" },
        { 200.0f, "Auto" },   { 1e30f, "Auto" },   { -3.0f, "Auto" },  { std::numeric_limits<float>::quiet_NaN(), "Auto" },
    };
    // The last name is at 55. A value past it falls back to "Auto" at index 0 rather than to the
    // nearest entry, so 56 reads "Auto" and not "Depth".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(macro_name(c.stored), c.name);
    }
    // The reverse lookup needs the exact spelling: a lower-case initial or a trailing space finds
    // nothing.
    EXPECT_EQ(find_macro_name("Thickness"), 14u);
    EXPECT_FALSE(find_macro_name("thickness").has_value());
    EXPECT_FALSE(find_macro_name("Brightness ").has_value());
}

// A parameter's index is stored in projects: the slots must sit where the
// synthesizer has always kept them.
TEST(SynthValues, SlotAndMacroParametersKeepTheirPlaces) {
    // The slots lie in two runs: 1 to 8 directly after macro4, and 9 to 16 between macro4_name and
    // env2_depth. These three checks fix the outer ends of the runs; the loop ties the slots
    // together inside them.
    EXPECT_EQ(index_of(mod_source_id(1)), index_of("macro4") + 1);
    EXPECT_EQ(index_of(mod_source_id(9)), index_of("macro4_name") + 1);
    EXPECT_EQ(index_of("env2_depth"), index_of(mod_amount_id(16)) + 1);
    const auto& params = synth().params;
    for (std::size_t n = 1; n <= k_synth_mod_slots; ++n) {
        SCOPED_TRACE(n);
        const std::size_t source = index_of(mod_source_id(n));
        EXPECT_EQ(index_of(mod_target_id(n)), source + 1);
        EXPECT_EQ(index_of(mod_amount_id(n)), source + 2);
        // Slots 1 and 9 start a run, so their predecessor is a macro parameter and not the
        // previous slot's amount. Every other slot's source follows that amount directly, which
        // makes each slot a block of three: source, target, amount.
        if (n != 1 && n != 9) {
            EXPECT_EQ(source, index_of(mod_amount_id(n - 1)) + 1);
        }
        const auto& amount = params[source + 2];
        EXPECT_EQ(amount.name, "Modulation " + std::to_string(n) + " amount");
        EXPECT_EQ(amount.unit, "%");
        EXPECT_EQ(amount.min, -100.0f);
        EXPECT_EQ(amount.max, 100.0f);
        // The upper bounds are the last valid indexes of the source and target lists, 11 and 28
        // entries long. A list that grows needs its bound raised too, or the new entry cannot be
        // stored.
        EXPECT_EQ(params[source].max, 10.0f);
        EXPECT_EQ(params[source + 1].max, 27.0f);
    }
    for (std::size_t n = 1; n <= k_synth_macros; ++n) {
        SCOPED_TRACE(n);
        const auto& level = params[index_of(macro_id(n))];
        EXPECT_EQ(level.name, "Macro " + std::to_string(n));
        EXPECT_EQ(level.max, 100.0f);
        const auto& name = params[index_of(macro_name_id(n))];
        EXPECT_EQ(name.name, "Macro " + std::to_string(n) + " name");
        EXPECT_EQ(name.choices.size(), k_macro_name_count);
        // Index 0 is "Auto", so a macro starts without a chosen name.
        EXPECT_EQ(name.default_value, 0.0f);
    }
}

TEST(SynthValues, NoteValuesFollowTheTempoSyncOrder) {
    const auto notes = note_values();
    const auto& choices = synth().params[index_of("lfo1_note")].choices;
    // Stops the test on a length mismatch, because the loop indexes both lists with the same
    // counter.
    ASSERT_EQ(choices.size(), k_note_value_count);
    for (std::size_t i = 0; i < k_note_value_count; ++i)
        EXPECT_EQ(notes[i].label, choices[i]) << i;
    EXPECT_EQ(notes[11].label, "1 bar");
    EXPECT_EQ(notes[11].beats, 4.0f);
    EXPECT_EQ(notes[14].label, "2 bars");
    // Values count in quarter-note beats: a sixteenth is 1/4 beat and its triplet two thirds of
    // that, 1/6.
    EXPECT_FLOAT_EQ(notes[1].beats, 1.0f / 6.0f);
    const struct {
        const char* word;
        std::optional<std::size_t> value;
    } words[] = {
        { "1/32", 0 },  { "1/16T", 1 },         { "1/8D", 6 },          { "1/8", 5 },  { "1bar", 11 },
        { "2bars", 14 }, { "1/8d", std::nullopt }, { "1/16 T", std::nullopt }, { "", std::nullopt },
        { "1/8DD", std::nullopt },
    };
    // Words differ from labels: "1bar" has no space where the label is "1 bar". Matching covers
    // the whole word and its case, so "1/8D" gives 6 but "1/8d" and "1/8DD" give nothing.
    for (const auto& w : words)
        EXPECT_EQ(note_value_from_word(w.word), w.value) << w.word;
}

using Complex = std::complex<double>;

/** 1 - x² + j d x: the second-order section with damping d at x = f / fc. */
Complex section(double x, double d) { return {1.0 - x * x, d * x}; }

// The filter curve's magnitudes against the transfer functions written out
// with complex numbers: another way of computing them than the real-valued
// forms of the curve.
TEST(SynthValues, FilterResponseFollowsEachTypesTransferFunction) {
    const double k = 0.6;  // resonance fraction
    // Damping falls as resonance rises, with a floor that keeps it from reaching zero. Here 1 −
    // 0.95 · 0.6 = 0.43, so g = 0.86.
    const double g = 2.0 * std::max(1.0 - 0.95 * k, 0.05);
    struct Case {
        std::uint64_t type;
        const char* name;
        double (*expected)(double x, double g, double k);
    };
    // The ladder is four equal one-pole stages with feedback 4.1 k and make-up gain 1 + 3.28 k; at
    // k = 0.6 its gain near 0 Hz is 2.968 / 3.46, about 0.86. The 24 dB low-pass adds a second
    // section with fixed damping √2. Type 9 is no listed type and must respond like the notch.
    const Case cases[] = {
        {0, "Low-pass 12 dB", [](double x, double g, double) { return 1.0 / std::abs(section(x, g)); }},
        {1, "Low-pass 24 dB",
         [](double x, double g, double) { return 1.0 / std::abs(section(x, g)) / std::abs(section(x, std::sqrt(2.0))); }},
        {2, "Ladder 24 dB",
         [](double x, double, double k) { return (1.0 + 3.28 * k) / std::abs(std::pow(Complex(1.0, x), 4) + 4.1 * k); }},
        {3, "High-pass", [](double x, double g, double) { return x * x / std::abs(section(x, g)); }},
        {4, "Band-pass", [](double x, double g, double) { return g * x / std::abs(section(x, g)); }},
        {5, "Notch", [](double x, double g, double) { return std::abs(1.0 - x * x) / std::abs(section(x, g)); }},
        {9, "beyond the list", [](double x, double g, double) { return std::abs(1.0 - x * x) / std::abs(section(x, g)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const double hz : {20.0, 250.0, 700.0, 1000.0, 1400.0, 5000.0, 20000.0}) {
            const double want = c.expected(hz / 1000.0, g, k);
            const float got = filter_response(static_cast<float>(hz), 1000.0f, c.type, static_cast<float>(g),
                                              static_cast<float>(k));
            // The tolerance is absolute for gains up to 1 and relative above, so deep attenuation
            // does not demand more precision than a float result can give.
            EXPECT_NEAR(got, want, 1e-4 * std::max(want, 1.0)) << hz << " Hz";
        }
    }
}

TEST(SynthValues, FilterResponseAtTheCutoff) {
    // At x = 1 the low-pass peaks at 1 / g and the notch reaches nothing;
    // the highest resonance gives the smallest damping, 0.1.
    const float g95 = 2.0f * std::max(1.0f - 0.95f * (95.0f / 95.0f), 0.05f);
    EXPECT_FLOAT_EQ(g95, 0.1f);
    for (const float g : {g95, 0.7f, 2.0f}) {
        // At x = 1 the real part 1 − x² vanishes and only the damping remains, so g = 0.1 gives a
        // gain of 10.
        EXPECT_FLOAT_EQ(filter_response(440.0f, 440.0f, 0, g, 0.5f), 1.0f / g);
        EXPECT_EQ(filter_response(440.0f, 440.0f, 5, g, 0.5f), 0.0f);
        EXPECT_EQ(filter_response(440.0f, 440.0f, 9, g, 0.5f), 0.0f);
    }
    // With g = 0 the low-pass denominator is exactly zero at the cutoff, so the curve needs its
    // own guard against dividing by it.
    EXPECT_TRUE(std::isfinite(filter_response(440.0f, 440.0f, 0, 0.0f, 0.0f))) << "a zero damping stays finite";
}

} // namespace
} // namespace orvella::editors
