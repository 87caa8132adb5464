// The synthesizer editor's window-free steps: its state's defaults, the
// display values it reads, recognising a factory sound and the sizes of its
// rows.

#include <orvella/editors/effects/synth/synth_editor_state.hpp>

#include <orvella/editors/effects/synth/synth_presets.hpp>
#include <orvella/core/realtime_alloc.hpp>
#include <orvella/dsp/processor_registry.hpp>

#include "support/fake_param_access.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace orvella::editors {
namespace {

// The helpers below read the parameter list through this lookup, so the value lists they build
// hold one entry per parameter in the descriptor's order. That position is the only link between a
// value and its id when a list goes to synth_fingerprint.
const dsp::ProcessorDescriptor& synth() {
    const dsp::ProcessorDescriptor* d = dsp::find_descriptor("synth");
    EXPECT_NE(d, nullptr);
    return *d;
}

std::vector<float> defaults() {
    std::vector<float> v;
    for (const dsp::ParamSpec& p : synth().params)
        v.push_back(p.default_value);
    return v;
}

// Lays a preset's sparse map out as a full list. An id the preset leaves out takes its default, so
// Preset::make("Init", {}) gives the same list as defaults().
std::vector<float> values_of(const Preset& preset) {
    std::vector<float> v;
    for (const dsp::ParamSpec& p : synth().params) {
        const auto found = preset.params.find(p.id);
        v.push_back(found != preset.params.end() ? found->second : p.default_value);
    }
    return v;
}

// Changes one entry by id. The index found in the descriptor is used directly on the list, so the
// list must be as long as the parameter list; an id that matches nothing leaves it unchanged.
void set(std::vector<float>& values, std::string_view id, float value) {
    const auto& params = synth().params;
    for (std::size_t i = 0; i < params.size(); ++i)
        if (params[i].id == id)
            values[i] = value;
}

TEST(SynthEditorState, StartsWithTheDefaultsOfAWindowJustOpened) {
    const SynthEditorState s;
    EXPECT_EQ(s.keyboard_base, 48);
    EXPECT_EQ(s.history_scale, 0.02f);
    EXPECT_EQ(s.picture_kind, 255);
    EXPECT_EQ(s.previous_picture_kind, 255);
    EXPECT_EQ(s.last_whole_window, 2);
    EXPECT_EQ(s.rest_height, 0.0f);
    // Joined with ||, the check fails as soon as one of the optional parts is already filled.
    EXPECT_FALSE(s.catalog || s.current_preset || s.keyboard_track || s.envelope_view || s.voice_value);
    EXPECT_TRUE(s.live_offsets.empty() && s.history.empty() && s.drop_targets.empty());
}

TEST(SynthEditorState, StoredViewsAndScreenshotWordsReadAsViews) {
    // No stored view reads as Simple, but a stored number as large as 9 reads as Macros, so the
    // two cases do not share a fallback.
    EXPECT_EQ(synth_view_of(std::nullopt), SynthView::Simple);
    EXPECT_EQ(synth_view_of(2), SynthView::FilterEnvelope);
    EXPECT_EQ(synth_view_of(9), SynthView::Macros);
    // Matching is exact and case-sensitive: "filter" opens the filter view, while "Filter" and the
    // empty word fall back to Simple.
    const std::pair<const char*, SynthView> words[] = {
        {"oscillators", SynthView::Oscillators}, {"filter", SynthView::FilterEnvelope},
        {"modulation", SynthView::Modulation},   {"effects", SynthView::Effects},
        {"macros", SynthView::Macros},           {"", SynthView::Simple},
        {"Filter", SynthView::Simple},
    };
    for (const auto& [word, view] : words)
        EXPECT_EQ(synth_view_of_word(word), view) << word;
}

TEST(SynthEditorState, ACompleteListFillsTheVoiceReadingsAndAShortOneReadsAsSilence) {
    std::vector<float> all(k_synth_display_values);
    // Each slot holds its own index divided by 1000, so an expected value tells which slot was
    // read: 0.263 can only come from slot 263.
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<float>(i) / 1000.0f;
    // Slot 264 is the voice count and slot 261 the second half of the envelope view. 2.5 must give
    // 3, where rounding halves to even would give 2, and 3.4 must also give 3.
    all[264] = 2.5f;  // halves away from zero
    all[261] = 3.4f;
    SynthEditorState s;
    read_display_values(s, all);
    EXPECT_EQ(s.voice_count, 3u);
    ASSERT_TRUE(s.envelope_view);
    EXPECT_EQ(s.envelope_view->first, 0.26f);
    EXPECT_EQ(s.envelope_view->second, 3u);
    EXPECT_EQ(s.voice_value, 0.263f);
    EXPECT_EQ(s.lfo_phases, (std::array<float, 2>{0.256f, 0.257f}));
    ASSERT_EQ(s.live_offsets.size(), k_synth_live_offsets);
    EXPECT_EQ(s.live_offsets.front(), 0.265f);
    EXPECT_EQ(s.live_offsets.back(), 0.292f);

    // The state filled above is reused on purpose: the short list has to wipe the earlier
    // readings. The live offsets keep their full length and turn to zeros instead of becoming
    // empty.
    const std::vector<float> short_list(all.begin(), all.begin() + 100);
    read_display_values(s, short_list);
    EXPECT_EQ(s.voice_count, 0u);
    EXPECT_FALSE(s.envelope_view || s.voice_value);
    EXPECT_EQ(s.live_offsets, std::vector<float>(k_synth_live_offsets, 0.0f));

    // The list is complete again and slots 260 and 261 are unchanged, yet the envelope view must
    // stay empty, because it depends on there being a voice.
    all[264] = -3.0f;  // no negative voice count
    read_display_values(s, all);
    EXPECT_EQ(s.voice_count, 0u);
    EXPECT_FALSE(s.envelope_view);
}

TEST(SynthEditorState, ValuesCountInRoundedSaturatingHundredths) {
    // 420.004 is 42000.4 hundredths and rounds to 42000, while 420.01 reaches 42001. 0.125 is
    // exact in binary, so 12.5 is a true tie and goes to 13. NaN and values beyond 64 bits need
    // their own answers, since converting them to an integer directly is undefined in C++.
    const std::pair<float, std::int64_t> cases[] = {
        {420.0f, 42000},
        {420.004f, 42000},
        {420.01f, 42001},
        {0.125f, 13},
        {-0.125f, -13},
        {std::nanf(""), 0},
        {1e30f, std::numeric_limits<std::int64_t>::max()},
        {-1e30f, std::numeric_limits<std::int64_t>::min()},
        {std::numeric_limits<float>::infinity(), std::numeric_limits<std::int64_t>::max()},
    };
    for (const auto& [value, hundredths] : cases)
        EXPECT_EQ(fingerprint_hundredths(value), hundredths) << value;
}

TEST(SynthEditorState, TheCatalogueNumbersTheFactoryCategoriesAndMatchesEachSound) {
    const std::vector<Preset> presets = synth_presets();
    const std::vector<PresetCatalogEntry> catalog = build_preset_catalog(synth(), presets);
    ASSERT_EQ(catalog.size(), 85u) << "every factory sound but Init";
    const char* categories[] = {"Bass", "Lead", "Keys", "Pad",  "Strings",    "Brass",
                                "Pluck", "Bell", "Poly", "Arp", "Atmosphere", "FX"};
    for (const PresetCatalogEntry& e : catalog) {
        ASSERT_LT(e.preset.category_index, 12u);
        EXPECT_EQ(e.preset.category, categories[e.preset.category_index]);
        EXPECT_EQ(e.preset.colour, k_category_colours[e.preset.category_index]);
    }
    // Walks the catalogue in step with the presets and advances only past sounds that have an
    // entry, so it relies on the catalogue keeping the preset order.
    std::size_t entry = 0;
    for (const Preset& preset : presets) {
        const CurrentPreset* match = match_preset(catalog, synth_fingerprint(synth(), values_of(preset)));
        if (preset.name == "Init") {
            EXPECT_EQ(match, nullptr) << "Init has no category and is never recognised";
            continue;
        }
        ASSERT_NE(match, nullptr) << preset.name;
        // Equal fingerprints show the earlier entry.
        const auto first = std::find_if(catalog.begin(), catalog.end(), [&](const PresetCatalogEntry& e) {
            return e.fingerprint == catalog[entry].fingerprint;
        });
        // Compares addresses, not contents: the match must point into the catalogue itself, so the
        // catalogue has to outlive it.
        EXPECT_EQ(match, &first->preset) << preset.name;
        ++entry;
    }
}

TEST(SynthEditorState, PlayingControlsKeepTheMatchAndSoundControlsLoseIt) {
    Preset preset = Preset::make("Pad: Test", {{"cutoff", 420.0f}, {"resonance", 30.0f}});
    // Init gets no entry, and categories are numbered by first appearance: Bass 0, Pad 1, Lead 2.
    // In the factory list Lead comes second and is 1. The last two sounds have equal values, so
    // only their order decides which one is shown.
    const std::vector<PresetCatalogEntry> catalog =
        build_preset_catalog(synth(), {Preset::make("Init", {}), Preset::make("Bass: Other", {{"cutoff", 900.0f}}),
                                       preset, Preset::make("Lead: Same", {{"cutoff", 420.0f}, {"resonance", 30.0f}})});
    ASSERT_EQ(catalog.size(), 3u);
    EXPECT_EQ(catalog[1].preset.category_index, 1u);
    EXPECT_EQ(catalog[2].preset.category_index, 2u);

    const auto matched = [&](std::vector<float> values) {
        const CurrentPreset* m = match_preset(catalog, synth_fingerprint(synth(), values));
        return m != nullptr ? m->category + ": " + m->name : std::string("none");
    };
    const std::vector<float> base = values_of(preset);
    EXPECT_EQ(matched(base), "Pad: Test") << "the earlier of two equal sounds";
    // These parameters take no part in the fingerprint, so moving one while playing must not lose
    // the name of the sound.
    for (const char* played : {"volume", "attack", "arp", "macro2", "fx_reverb"}) {
        std::vector<float> v = base;
        set(v, played, 0.77f);
        EXPECT_EQ(matched(v), "Pad: Test") << played;
    }
    // The two cutoffs lie on either side of a rounding step: 42000 hundredths still equals the
    // preset, 42001 does not.
    const std::pair<float, const char*> cutoffs[] = {{420.004f, "Pad: Test"}, {420.01f, "none"}};
    for (const auto& [cutoff, expected] : cutoffs) {
        std::vector<float> v = base;
        set(v, "cutoff", cutoff);
        EXPECT_EQ(matched(v), expected) << cutoff;
    }
    std::vector<float> shorter = base;
    shorter.resize(10);
    EXPECT_EQ(matched(shorter), "none") << "missing values count 0";
    EXPECT_EQ(matched(defaults()), "none");
}

TEST(SynthEditorState, TheFingerprintOfEachFrameAllocatesNothing) {
    const std::vector<float> values = defaults();
    const std::uint64_t before = rt::thread_allocation_violations();
    std::uint64_t print = 0;
    {
        // Only the fingerprint runs inside the watched scope. The values are built before it and
        // the checks come after it, because both may allocate; comparing with the earlier count
        // ignores violations from before.
        const rt::NoAllocScope watched;
        print = synth_fingerprint(synth(), values);
    }
    EXPECT_EQ(rt::thread_allocation_violations(), before);
    EXPECT_EQ(print, preset_fingerprint(synth(), Preset::make("Init", {})));
}

TEST(SynthEditorState, RowsSplitTheWidthIntoTwoWideColumnsAndANarrowOne) {
    // At 800 the columns use 782 and leave 18 over. A width of 16 is less than that remainder, so
    // the columns must stop at 0 and not turn negative.
    EXPECT_EQ(synth_column_widths(800.0f), (std::array<float, 3>{301.0f, 301.0f, 180.0f}));
    EXPECT_EQ(synth_column_widths(16.0f), (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(macro_card_width(800.0f), 194.0f);
}

TEST(SynthEditorState, MacroCardsMakeRoomForTheLongestListOfDrivenSlots) {
    testing::FakeParamAccess params({});
    EXPECT_EQ(macro_card_height(params), 190.0f);
    const auto route = [&](int slot, float source, float target) {
        params.values["mod" + std::to_string(slot) + "_source"] = source;
        params.values["mod" + std::to_string(slot) + "_target"] = target;
    };
    // Source 8 drives three slots and source 10 one. The height follows the longest single list,
    // three, and not the total of four, which adds 78 to the empty card's 190.
    route(1, 8, 3);
    route(2, 8, 4);
    route(5, 8, 1);
    route(9, 10, 2);
    route(10, 8, 0);   // no target: free
    route(11, 1, 5);   // an LFO drives no macro card
    EXPECT_EQ(macro_card_height(params), 268.0f);
}

} // namespace
} // namespace orvella::editors
