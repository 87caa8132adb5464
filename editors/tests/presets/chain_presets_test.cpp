/*
 * Checks the presets of the two chains, vocals and mastering, which are merged from stage presets,
 * rows of settings and macro values. Since later pieces overwrite earlier ones, most tests look up
 * single names in the merged map and compare them with the piece that should have won. Stage
 * parameters carry the stage's name as a prefix, such as "eq.b16_freq", while chain macros such as
 * "space" have none. The last test loads the presets into real chain processors and runs a signal
 * through them.
 */
#include <orvella/dsp/processor_factory.hpp>
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/presets/chain_presets.hpp>
#include <orvella/editors/presets/factory_presets.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace orvella::editors {
namespace {

// Returns a reference into the caller's vector, so the vector must be a named variable that
// outlives the result; a temporary list would leave the reference dangling.
const Preset& named(const std::vector<Preset>& presets, std::string_view name) {
    for (const Preset& p : presets)
        if (p.name == name)
            return p;
    ADD_FAILURE() << "no preset " << name;
    // The failure above does not stop the test, so something must still be returned. The static
    // object gives the reference a target that stays alive after the call.
    static const Preset none;
    return none;
}

// Turns an ordered list into a map in which the last entry of a repeated name wins. Comparisons
// made through it therefore ignore the order of the list and any values that were overwritten.
std::map<std::string, float> as_map(const ChainSettings& list) {
    std::map<std::string, float> out;
    for (const auto& [name, value] : list)
        out.insert_or_assign(name, value);
    return out;
}

// The pairs of `map` whose names start with `prefix`.
std::map<std::string, float> with_prefix(const std::map<std::string, float>& map, std::string_view prefix) {
    // Searching with rfind from position 0 can only match at the very start, which makes it a
    // starts-with test: "reverb.mix" matches "reverb." but "x.reverb." does not.
    std::map<std::string, float> out;
    for (const auto& [name, value] : map)
        if (name.rfind(prefix, 0) == 0)
            out[name] = value;
    return out;
}

// Tells the names of EQ bands 13 to 16 from the rest. The chains write these bands over whatever
// EQ preset was merged, so tests must leave them out when they compare an EQ with its source. The
// underscore ends the band number, so "eq.b1_used" does not match.
bool is_tone_band(std::string_view name) {
    for (const std::string_view band : { "eq.b13_", "eq.b14_", "eq.b15_", "eq.b16_" })
        if (name.rfind(band, 0) == 0)
            return true;
    return false;
}

TEST(ChainPresets, BothListsHoldTheirPresetsInOrderAsFactoryPresets) {
    const auto vocal = vocal_chain_presets();
    const auto master = mastering_chain_presets();
    ASSERT_EQ(vocal.size(), 23u);
    ASSERT_EQ(master.size(), 24u);
    EXPECT_EQ(vocal.front().name, "Pop: Modern lead");
    EXPECT_EQ(vocal[16].name, "Podcast: Clear voice");
    EXPECT_EQ(vocal.back().name, "FX: Huge echo");
    EXPECT_EQ(master.front().name, "Pop: Polished for streaming");
    EXPECT_EQ(master[12].name, "Acoustic: Natural");
    EXPECT_EQ(master.back().name, "Lo-fi: Warbly and soft");
    for (const Preset& p : vocal)
        EXPECT_EQ(p.source, PresetSource::Factory);
    EXPECT_EQ(factory_presets("vocals"), vocal);
    const auto with_default = default_preset("mastering");
    // The default list is the factory list with one entry in front: 24 mastering presets make 25,
    // and master[0] moves to position 1.
    ASSERT_EQ(with_default.size(), 25u);
    EXPECT_EQ(with_default[0].name, "Default");
    EXPECT_EQ(with_default[1], master[0]);
}

TEST(ChainPresets, VocalPresetsMergeVoiceSpaceExtrasBandsAndMacrosInThatOrder) {
    const auto vocal = vocal_chain_presets();
    const auto& podcast = named(vocal, "Podcast: Clear voice").params;
    EXPECT_EQ(podcast.at("space"), 0.0f);
    EXPECT_EQ(podcast.at("room"), 0.0f);
    EXPECT_EQ(podcast.at("voice"), 2.0f);
    EXPECT_EQ(podcast.at("eq.b16_freq"), 70.0f);
    EXPECT_EQ(podcast.at("compressor.makeup"), 8.5f) << "the row's makeup wins over the compressor preset's";
    // Comparing the whole group catches a missing or an extra delay parameter as well as a wrong
    // value. The stage's own list already has the prefix, so both sides use the same names.
    EXPECT_EQ(with_prefix(podcast, "delay."), as_map(stage_preset_params("delay", "Vocal: Slapback 90 ms")));
    EXPECT_EQ(with_prefix(podcast, "reverb."), as_map(stage_preset_params("reverb", "Vocal: Close ambience")));

    // An extra EQ preset replaces the voice's EQ, yet the tone bands and the
    // voice's high-pass come back over it.
    const auto& telephone = named(vocal, "FX: Telephone").params;
    const auto eq = as_map(stage_preset_params("eq", "FX: Telephone"));
    for (const auto& [name, value] : eq) {
        // Bands 13 to 16 are skipped because they must not match the telephone preset; they are
        // checked against the tone bands below.
        if (!is_tone_band(name)) {
            EXPECT_EQ(telephone.at(name), value) << name;
        }
    }
    EXPECT_EQ(telephone.at("eq.b1_used"), 1.0f);
    const auto tone = as_map(chain_tone_bands(false));
    EXPECT_EQ(tone.size(), 15u);
    for (const auto& [name, value] : tone)
        EXPECT_EQ(telephone.at(name), value) << name;
    EXPECT_EQ(telephone.at("eq.b13_type"), 2.0f);
    EXPECT_EQ(telephone.at("eq.b14_freq"), 250.0f);
    EXPECT_EQ(telephone.at("eq.b16_used"), 1.0f);
    EXPECT_EQ(telephone.at("eq.b16_type"), 3.0f);
    // Band 16 differs between voices, 90 here against 70 in the podcast preset, so it is checked
    // by its own numbers.
    EXPECT_EQ(telephone.at("eq.b16_freq"), 90.0f);
    EXPECT_EQ(telephone.at("drive"), 30.0f);
    // A name left out of the map means that the parameter is at its default, so a stray entry
    // would be a setting nobody chose.
    EXPECT_FALSE(telephone.contains("take")) << "what no row names stays out of the map";
}

TEST(ChainPresets, MasteringPresetsKeepTheirBandsLiftAndGainWhateverTheStagePresetsHold) {
    const auto master = mastering_chain_presets();
    // The Clean style takes the EQ's defaults; only the tone bands differ.
    const auto& natural = named(master, "Acoustic: Natural").params;
    const dsp::ProcessorDescriptor& eq = *dsp::find_descriptor("eq");
    for (const dsp::ParamSpec& p : eq.params) {
        // The descriptor lists bare ids, while the chain's map needs the stage prefix in front of
        // them.
        const std::string name = "eq." + p.id;
        if (!is_tone_band(name)) {
            EXPECT_EQ(natural.at(name), p.default_value) << name;
        }
    }
    EXPECT_EQ(natural.at("eq.b16_type"), 1.0f);
    EXPECT_EQ(natural.at("eq.b16_freq"), 70.0f);

    for (const Preset& p : master) {
        SCOPED_TRACE(p.name);
        // These four values and the maximizer gain must hold in the whole list, including presets
        // whose stage settings come from a multiband or maximizer preset with other values.
        for (const char* up : { "mb_comp.b1_up", "mb_comp.b2_up", "mb_comp.b3_up", "mb_comp.b4_up" })
            EXPECT_EQ(p.params.at(up), 1.0f) << up;
        EXPECT_EQ(p.params.at("maximizer.gain"), 0.0f);
    }
    const auto& glue = natural;  // the Clean style's multiband is "Master: Gentle glue"
    EXPECT_EQ(glue.at("mb_comp.b1_thresh"), -19.0f);
    EXPECT_EQ(glue.at("mb_comp.b2_thresh"), -15.0f);
    EXPECT_EQ(glue.at("mb_comp.b3_thresh"), -26.0f);
    EXPECT_EQ(glue.at("mb_comp.b4_thresh"), -14.0f);
    EXPECT_EQ(glue.at("loudness"), -2.0f);

    // An extra maximizer preset's ceiling comes after the target's.
    EXPECT_EQ(named(master, "Rock: Dense and loud").params.at("maximizer.ceiling"), -1.0f);
    EXPECT_EQ(named(master, "Rock: Punchy").params.at("maximizer.ceiling"), -0.3f);
}

TEST(ChainPresets, TargetsStylesAndMacrosAsTheyAreWritten) {
    const auto pre = as_map(mastering_target_settings(6));
    const auto safety = as_map(stage_preset_params("limiter", "Master: Safety -1 dBTP"));
    // Target 6 takes the safety limiter's values as they are, except for the ceiling, which it
    // lowers to -6.
    for (const auto& [name, value] : safety)
        EXPECT_EQ(pre.at(name), name == "limiter.ceiling" ? -6.0f : value) << name;
    EXPECT_EQ(pre.at("maximizer.ceiling"), -6.0f);
    EXPECT_EQ(pre.at("loudness"), 0.0f);
    EXPECT_EQ(pre.at("follow"), 0.0f);
    EXPECT_EQ(pre.at("target"), 6.0f);
    // The four names beyond the limiter's are maximizer.ceiling, loudness, follow and target. The
    // limiter's ceiling is replaced, not added, so it does not count.
    EXPECT_EQ(pre.size(), safety.size() + 4);
    EXPECT_EQ(as_map(mastering_target_settings(4)).at("imager.mono_bass"), 150.0f);
    // An index past the last row takes the last row but keeps itself.
    EXPECT_EQ(as_map(mastering_target_settings(9)).at("maximizer.ceiling"), -6.0f);
    EXPECT_EQ(as_map(mastering_target_settings(9)).at("target"), 9.0f);
    EXPECT_EQ(as_map(vocal_space_settings(7)).at("room"), 7.0f);
    EXPECT_EQ(as_map(mastering_style_settings(1)).at("style"), 1.0f);

    const std::array<std::string_view, 7> names{ "tune", "tone", "drive", "comp", "deess", "double", "space" };
    const std::array<float, 6> values{ 1, 2, 3, 4, 5, 6 };
    // Seven names meet six values, and the result has one pair per value; the name left over,
    // "space", gets none.
    EXPECT_EQ(macro_values(names, values).size(), 6u);

    // Unknown stages give nothing, unknown presets the stage's defaults.
    EXPECT_TRUE(stage_preset_params("nonsense", "Default").empty());
    // An empty name serves as the reference for the defaults, so an unknown name must give exactly
    // the same list.
    EXPECT_EQ(stage_preset_params("drive", "No such preset"), stage_preset_params("drive", ""));
    const Preset user = Preset::make("Mine", { { "drive", 12.0f } });
    // The user's preset names the bare "drive", and the result carries the stage prefix as well,
    // hence "drive.drive".
    EXPECT_EQ(as_map(stage_params_from_preset("drive", user)).at("drive.drive"), 12.0f);
}

// Applying a preset replaces the whole map: what it leaves out is at its
// default. Each preset runs through its own chain at 48 kHz.
TEST(ChainPresets, EveryPresetRunsItsChainWithFiniteAudibleOutputAndValuesInRange) {
    constexpr std::size_t block = 256;
    for (const std::string_view chain : { "vocals", "mastering" }) {
        const dsp::ProcessorDescriptor& d = *dsp::find_descriptor(chain);
        for (const Preset& preset : factory_presets(chain)) {
            SCOPED_TRACE(preset.name);
            std::size_t known = 0;
            // A new processor for each preset keeps echoes and filter states of the previous one
            // out of the measurement.
            auto processor = dsp::create_processor(chain);
            ASSERT_TRUE(processor);
            processor->prepare(48000, block);
            for (std::size_t i = 0; i < d.params.size(); ++i) {
                const dsp::ParamSpec& p = d.params[i];
                const auto it = preset.params.find(p.id);
                const float value = it == preset.params.end() ? p.default_value : it->second;
                // Counts the preset's names that the chain knows. A misspelt name is never met in
                // this loop, so the count falls short of the map's size and the check below fails.
                known += it == preset.params.end() ? 0 : 1;
                EXPECT_GE(value, p.min) << p.id;
                EXPECT_LE(value, p.max) << p.id;
                // Parameters are set by their position in the descriptor, and defaults are written
                // too, so the processor holds the complete state of the preset.
                processor->set_param(i, value);
            }
            EXPECT_EQ(known, preset.params.size()) << "every name is a parameter of the chain";
            std::vector<float> left(block), right(block);
            double energy = 0.0;
            bool finite = true;
            std::size_t t = 0;
            // 47 blocks of 256 samples are 12032 samples, or 0.25 seconds at 48 kHz.
            for (int b = 0; b < 47; ++b) {  // a quarter of a second
                for (std::size_t k = 0; k < block; ++k, ++t) {
                    // A low and a high sine reach both ends of a band-limited setting, and their
                    // sum stays within 0.35. The counter t runs on across blocks, so there is no
                    // jump in phase at a block's edge.
                    const double s = 0.25 * std::sin(2 * M_PI * 220.0 * t / 48000.0) +
                                     0.1 * std::sin(2 * M_PI * 3100.0 * t / 48000.0);
                    left[k] = right[k] = static_cast<float>(s);
                }
                processor->process(left, right);
                for (std::size_t k = 0; k < block; ++k) {
                    finite = finite && std::isfinite(left[k]) && std::isfinite(right[k]);
                    energy += static_cast<double>(left[k]) * left[k] + static_cast<double>(right[k]) * right[k];
                }
            }
            EXPECT_TRUE(finite);
            // Energy is summed over two channels, hence 2 * t values. A mean square of 1e-6 is an
            // RMS of 0.001, or -60 dB relative to 1.0.
            EXPECT_GT(energy / (2.0 * t), 1e-6) << "silent";
        }
    }
}

} // namespace
} // namespace orvella::editors
