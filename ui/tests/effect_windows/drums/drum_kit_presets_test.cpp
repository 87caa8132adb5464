// The drum machine's factory kits: their order and names, the base, the
// per-pad models and delay sends and the kits' own settings, every value a
// parameter of the machine within its range, the French names, the
// registration as the built-in presets of "drums", and each kit played on
// a running machine.

#include "orvella/ui/effect_windows/drums/drum_kit_presets.hpp"

#include "orvella/ui/effect_windows/drums/drum_voices.hpp"

#include "orvella/dsp/drums.hpp"
#include "orvella/dsp/processor_registry.hpp"
#include "orvella/editors/presets/preset_lookups.hpp"
#include "orvella/editors/text/translation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orvella::ui::drums {
namespace {

// Looks a kit up by its exact name and returns a reference into `kits`, so the vector must outlive
// the result. A missing name records a failure yet still returns the first kit, which lets the
// remaining cases run; the vector must therefore not be empty.
const editors::Preset& kit(const std::vector<editors::Preset>& kits, std::string_view name) {
    for (const editors::Preset& p : kits)
        if (p.name == name)
            return p;
    ADD_FAILURE() << "no kit " << name;
    return kits.front();
}

TEST(DrumKits, ThirtyEightKitsFromTheBaseThePadsAndTheirOwnSettings) {
    const std::vector<editors::Preset> kits = drum_kit_presets();
    // The size is asserted, not merely expected, because the fixed indexes 4 and 23, `front` and
    // `back` would read past the end of a shorter list.
    ASSERT_EQ(kits.size(), 38u);
    EXPECT_EQ(kits.front().name, "808: Classic");
    EXPECT_EQ(kits[4].name, "909: House");
    EXPECT_EQ(kits[23].name, "Afro: Amapiano");
    EXPECT_EQ(kits.back().name, "Drum and bass: Neuro");

    const editors::Preset& classic = kits.front();
    EXPECT_EQ(classic.params.size(), 45u);
    EXPECT_EQ(classic.params.at("volume"), -7.6f);
    EXPECT_EQ(classic.params.at("closed_pan"), -20.0f);
    EXPECT_EQ(classic.params.at("analog"), 35.0f);
    for (const DrumVoice& v : drum_voices) {
        SCOPED_TRACE(v.id);
        EXPECT_EQ(classic.params.at(std::string(v.id) + "_model"), 0.0f);
        const bool send = v.id == "rim" || v.id == "clap" || v.id == "open" || v.id == "clave" || v.id == "snare2" ||
                          v.id == "cowbell" || v.id == "tambourine";
        EXPECT_EQ(classic.params.at(std::string(v.id) + "_delay"), send ? 100.0f : 0.0f);
    }

    struct Case {
        const char* kit;
        const char* param;
        float value;
    };
    // Each case picks a pad where a kit departs from its neighbours. Amapiano, for instance, has
    // its kick on model 1 while its low and mid toms stay on model 0 and are panned to the centre.
    // `at` throws on a missing key, so a kit has to hold each of these values explicitly, even
    // when it is 0.
    const Case cases[] = {
        { "Trap: Dark", "snare_delay", 100.0f },      { "Techno: Berlin", "kick_reverb", 100.0f },
        { "Trap: Atlanta", "kick_reverb", 0.0f },     { "Afro: Amapiano", "kick_model", 1.0f },
        { "Afro: Amapiano", "low_tom_model", 0.0f },  { "Afro: Amapiano", "mid_tom_model", 0.0f },
        { "Afro: Amapiano", "low_tom_pan", 0.0f },    { "Afro: Amapiano", "mid_tom_pan", 0.0f },
        { "Afro: Amapiano", "low_tom_reverb", 30.0f }, { "Hip hop: Phonk", "cowbell_pan", 0.0f },
        { "Electro: Synthwave", "kick_model", 0.0f }, { "Electro: Synthwave", "snare_model", 1.0f },
        { "Electro: Breaks", "snare_model", 1.0f },   { "Electro: Breaks", "closed_model", 1.0f },
        { "Electro: Breaks", "kick_model", 0.0f },    { "808: Electro", "delay_note", 3.0f },
    };
    for (const Case& c : cases)
        EXPECT_EQ(kit(kits, c.kit).params.at(c.param), c.value) << c.kit << " " << c.param;
    // A full snare send belongs to one kit alone. The others must still carry an explicit 0, since
    // `at` would throw if the key were left out.
    for (const editors::Preset& p : kits) {
        if (p.name != "Trap: Dark") {
            EXPECT_EQ(p.params.at("snare_delay"), 0.0f) << p.name;
        }
    }

    // Every value names a parameter of the machine and lies within its range.
    const dsp::ProcessorDescriptor* drums = dsp::find_descriptor("drums");
    ASSERT_NE(drums, nullptr);
    for (const editors::Preset& p : kits)
        for (const auto& [name, value] : p.params) {
            // The lookup is by name and may come back empty, so it is asserted before it is used
            // as an index. Both ends of the range are allowed: a value equal to `min` or `max`
            // passes.
            const auto index = dsp::find_param(*drums, name);
            ASSERT_TRUE(index) << p.name << " " << name;
            const dsp::ParamSpec& spec = drums->params[*index];
            EXPECT_GE(value, spec.min) << p.name << " " << name;
            EXPECT_LE(value, spec.max) << p.name << " " << name;
        }
}

TEST(DrumKits, FrenchNamesWhereTheCatalogHasThemAndTheBuiltInListOfDrums) {
    // The language is shared state outside this test, so it goes back to English before the first
    // assertion that could return early. The names are fixed when the list is built: `french`
    // keeps its French names after the switch back.
    editors::set_language(editors::InterfaceLanguage::French);
    const std::vector<editors::Preset> french = drum_kit_presets();
    editors::set_language(editors::InterfaceLanguage::English);
    ASSERT_EQ(french.size(), 38u);
    EXPECT_EQ(french.front().name, "808 : Classique");
    // This name is only required to differ from the English one, so its translation can be
    // reworded without touching the test.
    EXPECT_NE(french[21].name, "Lo-fi: Late night");

    // From here the kits are reached through the preset registry. The table holds pairs of name
    // and parameters, and its names are English because the language was restored above.
    ASSERT_TRUE(editors::register_instrument_presets("drums", drum_kit_presets));
    const auto table = editors::factory_preset_table("drums");
    ASSERT_EQ(table.size(), 38u);
    EXPECT_EQ(table.front().first, "808: Classic");
    EXPECT_EQ(table[30].first, "Techno: Berlin");
    EXPECT_EQ(table[30].second.at("kick_reverb"), 100.0f);
    editors::register_instrument_presets("drums", nullptr);
}

TEST(DrumKits, EveryKitPlaysABarOnARunningMachineWithoutNaNOrSilence) {
    const dsp::ProcessorDescriptor* descriptor = dsp::find_descriptor("drums");
    ASSERT_NE(descriptor, nullptr);
    for (const editors::Preset& p : drum_kit_presets()) {
        SCOPED_TRACE(p.name);
        // A new machine for each kit keeps the tails and settings of the previous kit out of this
        // one's peak.
        dsp::Drums machine;
        machine.prepare(48000, 512);
        // Defaults go in first and the kit's values second, so a parameter the kit does not name
        // stands at its default. In the reverse order the defaults would wipe out the kit.
        for (std::size_t i = 0; i < descriptor->params.size(); ++i)
            machine.set_param(i, descriptor->params[i].default_value);
        for (const auto& [name, value] : p.params)
            if (const auto index = dsp::find_param(*descriptor, name))
                machine.set_param(*index, value);
        // Kick, snare and hats of one bar at 120 bpm: a step is 6000 samples.
        std::vector<float> left(512), right(512);
        float peak = 0.0f;
        bool finite = true;
        // Sixteen steps of 6000 samples make 96000, or two seconds at 48 kHz. Pad 4 plays on each
        // step, pad 0 on steps 0 and 8, and pad 2 on steps 4 and 12.
        for (std::size_t step = 0; step < 16; ++step) {
            machine.trigger_pad(4, 90);
            if (step % 8 == 0)
                machine.trigger_pad(0, 110);
            if (step % 8 == 4)
                machine.trigger_pad(2, 100);
            // Blocks of 500 fit a step exactly, 12 to each, and stay below the 512 the machine was
            // prepared for. Each trigger thus falls on a block's start.
            for (std::size_t done = 0; done < 6000; done += 500) {
                machine.process(std::span(left).first(500), std::span(right).first(500));
                for (std::size_t i = 0; i < 500; ++i) {
                    // Once false, the flag stays false. It is needed beside the peak because
                    // comparisons with NaN are false, so `std::max` would pass over a NaN sample
                    // and the peak could still look healthy.
                    finite = finite && std::isfinite(left[i]) && std::isfinite(right[i]);
                    peak = std::max({ peak, std::abs(left[i]), std::abs(right[i]) });
                }
            }
        }
        EXPECT_TRUE(finite);
        EXPECT_GT(peak, 0.01f);
    }
}

/** Two bars of the kick alone on a machine at its defaults with `params`
    set, as the output's left channel. */
std::vector<float> kick_render(std::initializer_list<std::pair<const char*, float>> params) {
    const dsp::ProcessorDescriptor* descriptor = dsp::find_descriptor("drums");
    dsp::Drums machine;
    machine.prepare(48000, 512);
    for (std::size_t i = 0; i < descriptor->params.size(); ++i)
        machine.set_param(i, descriptor->params[i].default_value);
    // The lookup's result is used unchecked, so callers must pass names the machine has. These
    // values come after the defaults and replace them.
    for (const auto& [name, value] : params)
        machine.set_param(*dsp::find_param(*descriptor, name), value);
    std::vector<float> out, left(500), right(500);
    // 32 steps of 6000 samples give 192000 samples, four seconds, with the kick struck on steps 0,
    // 8, 16 and 24.
    for (int step = 0; step < 32; ++step) {
        if (step % 8 == 0)
            machine.trigger_pad(0, 110);
        for (int done = 0; done < 6000; done += 500) {
            machine.process(left, right);
            out.insert(out.end(), left.begin(), left.end());
        }
    }
    return out;
}

TEST(KitSends, APadsSendIsInaudibleUntilItsReturnIsRaised) {
    // Each pair is a pad's send and the kit-wide return it feeds. The return of the reverb is
    // called "room", not "reverb".
    for (const auto& [send, ret] : { std::pair{ "kick_delay", "delay" }, std::pair{ "kick_reverb", "room" } }) {
        SCOPED_TRACE(send);
        // The renders are compared sample by sample, which works because each call starts from a
        // new machine and plays the same hits. A voice that varied from run to run would break the
        // 1e-6 limit below.
        const std::vector<float> dry = kick_render({ { send, 0.0f } });
        const std::vector<float> sent = kick_render({ { send, 100.0f } });
        float difference = 0.0f;
        for (std::size_t i = 0; i < dry.size(); ++i)
            difference = std::max(difference, std::abs(sent[i] - dry[i]));
        EXPECT_LT(difference, 1e-6f) << "the return at its default 0";
        const std::vector<float> returned = kick_render({ { send, 100.0f }, { ret, 80.0f } });
        difference = 0.0f;
        for (std::size_t i = 0; i < dry.size(); ++i)
            difference = std::max(difference, std::abs(returned[i] - dry[i]));
        EXPECT_GT(difference, 1e-3f) << "heard once the return is up";
    }
}

} // namespace
} // namespace orvella::ui::drums
