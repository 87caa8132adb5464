/*
 * Checks the text form of synthesizer presets and the factory table written in it. A row of
 * settings, routings and four macro lines is parsed into a sparse map from parameter id to value,
 * and the tests look at single entries of that map or at ids that must be missing from it.
 * Modulation slots are filled in order, first by the routings and then by the macros, so many
 * expected slot numbers depend on what comes earlier in the row. The later tests read the whole
 * factory list, compare it with a fixed order, hold its values against the synthesizer's own
 * ranges and play every sound.
 */
#include <orvella/editors/effects/synth/synth_presets.hpp>

#include <orvella/dsp/processor.hpp>
#include <orvella/dsp/processor_factory.hpp>
#include <orvella/dsp/processor_registry.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvella::editors {
namespace {

// Macro lines that touch nothing the cases look at: pitch takes no part in
// rebasing.
constexpr std::array<std::string_view, 4> k_plain_macros{ "Pitch: pitch 10", "Pitch: pitch 10", "Pitch: pitch 10",
                                                          "Pitch: pitch 10" };

// Parses a row called "Test: case", the prefix the death test expects in its messages. Each
// default macro line takes one slot, so with no routings macros 1 to 4 occupy slots 1 to 4 with
// sources 7 to 10.
Preset parse(std::string_view settings, std::string_view routings = "",
             std::array<std::string_view, 4> macros = k_plain_macros) {
    return parse_synth_preset({ "Test: case", settings, routings, macros });
}

using Pairs = std::vector<std::pair<std::string, float>>;

// Checks only the ids listed and lets other entries pass, which is why expect_absent exists. The
// ASSERT leaves this helper alone, so the calling test carries on after a missing id.
void expect_values(const Preset& preset, const Pairs& expected) {
    for (const auto& [id, value] : expected) {
        const auto it = preset.params.find(id);
        ASSERT_NE(it, preset.params.end()) << id;
        // Start values are 100 × a position in 32-bit floats: 60 reads
        // 60.000004, so equal within a few units in the last place.
        EXPECT_FLOAT_EQ(it->second, value) << id;
    }
}

// A missing id is different from one written with its default value: only the missing one shows
// that the text did not touch the parameter.
void expect_absent(const Preset& preset, const std::vector<std::string>& ids) {
    for (const auto& id : ids)
        EXPECT_EQ(preset.params.count(id), 0u) << id;
}

/** Slot n as (source, target, amount). */
void expect_slot(const Preset& preset, int n, float source, float target, float amount) {
    const std::string slot = "mod" + std::to_string(n);
    expect_values(preset, { { slot + "_source", source }, { slot + "_target", target }, { slot + "_amount", amount } });
}

TEST(SynthPresetText, SettingsWordsSetTheirParameters) {
    // The first oscillator writes ids such as wave and detune, the second prefixed ones such as
    // osc2_wave. Named tables share wave 4 and differ in the table id, pwm being 2 and organ 7,
    // while plain waves write no table. Choices are stored as positions and not as the number in
    // the text: sub_octave 0, -1 and -2 become 2, 0 and 1.
    const struct {
        // Words are applied from left to right and a repeated one overwrites the earlier:
        // volume=-5.5 volume=+3 ends at 3. Extra parts after the known ones, such as "ignored" or
        // "again", have no effect.
        const char* settings;
        Pairs values;
        // Ids the text must leave alone. An LFO given 8 gets a rate and no sync or note, while one
        // given 1/8 gets sync and note 5 and no rate.
        std::vector<std::string> absent;
    } cases[] = {
        { "osc1=saw:1:0", { { "wave", 0 }, { "osc1_voices", 1 }, { "detune", 0 } }, { "osc1_table" } },
        { "osc1=pwm:2:7", { { "wave", 4 }, { "osc1_voices", 2 }, { "detune", 7 }, { "osc1_table", 2 } }, {} },
        { "osc2=square:1:0:60", { { "osc2_wave", 1 }, { "osc2_voices", 1 }, { "osc2_detune", 0 }, { "osc2_level", 60 } },
          { "osc2_table" } },
        { "osc2=organ:3:9:50:ignored", { { "osc2_wave", 4 }, { "osc2_table", 7 }, { "osc2_level", 50 } }, {} },
        { "filter=ladder:420:25:55", { { "filter_type", 2 }, { "cutoff", 420 }, { "resonance", 25 }, { "env_amount", 55 } },
          {} },
        { "adsr=2:450:55:150 env2=1:220:20:150",
          { { "attack", 2 }, { "decay", 450 }, { "sustain", 55 }, { "release", 150 }, { "env2_attack", 1 },
            { "env2_decay", 220 }, { "env2_sustain", 20 }, { "env2_release", 150 } },
          {} },
        { "sub_octave=0", { { "sub_octave", 2 } }, {} },
        { "sub_octave=-1", { { "sub_octave", 0 } }, {} },
        { "sub_octave=-2", { { "sub_octave", 1 } }, {} },
        { "fx_delay_note=1/8D arp_note=1/8", { { "fx_delay_note", 6 }, { "arp_note", 5 } }, {} },
        { "mode=legato arp_mode=played", { { "mode", 2 }, { "arp_mode", 4 } }, {} },
        { "lfo1=random:8", { { "lfo1_shape", 5 }, { "lfo1_rate", 8 } }, { "lfo1_sync", "lfo1_note", "lfo1_retrig" } },
        { "lfo1=triangle:1/8", { { "lfo1_shape", 1 }, { "lfo1_sync", 1 }, { "lfo1_note", 5 } }, { "lfo1_rate" } },
        { "lfo1=sine:0.15:free", { { "lfo1_shape", 0 }, { "lfo1_rate", 0.15f }, { "lfo1_retrig", 0 } }, {} },
        { "lfo2=sawdown:2bars:again", { { "lfo2_shape", 3 }, { "lfo2_note", 14 } }, { "lfo2_retrig" } },
        { "volume=-5.5", { { "volume", -5.5f } }, {} },
        { "volume=-5.5 volume=+3", { { "volume", 3 } }, {} },
        { "osc1=saw:7:22 osc1=pwm:1:3", { { "wave", 4 }, { "osc1_voices", 1 }, { "detune", 3 } }, {} },
        { "arp=on sync=off glide=8e1", { { "arp", 1 }, { "sync", 0 }, { "glide", 80 } }, {} },
        // Tabs, runs of spaces and a Unicode em space all separate words.
        { "  drive=25\t\t glide=80\xE2\x80\x83key_track=30 ", { { "drive", 25 }, { "glide", 80 }, { "key_track", 30 } },
          {} },
    };
    for (const auto& c : cases) {
        // Failures inside the expect helpers are reported at the helpers' own lines, so the trace
        // is what names the case.
        SCOPED_TRACE(c.settings);
        const Preset preset = parse(c.settings);
        expect_values(preset, c.values);
        expect_absent(preset, c.absent);
    }
}

TEST(SynthPresetText, RoutingsFillSlotsInOrder) {
    // Three routings take slots 1 to 3 as written: env2 is source 3, lfo1 source 1 and velocity
    // source 4, all aimed at fm, target 14.
    const Preset fm = parse("", "env2>fm 25, lfo1>fm 35, velocity>fm 10");
    expect_slot(fm, 1, 3, 14, 25);
    expect_slot(fm, 2, 1, 14, 35);
    expect_slot(fm, 3, 4, 14, 10);
    expect_slot(fm, 4, 7, 1, 10); // macro 1 follows the routings line

    expect_slot(parse("", "wheel>chorus 20"), 1, 5, 15, 20);
    expect_slot(parse("", "pressure>volume -12.5"), 1, 6, 11, -12.5f);
    // Blank entries between commas are skipped and use up no slot, so macro 1 still lands in slot
    // 1. Macro lines are stricter: there an empty entry stops the program.
    for (const char* empty : { "", " , ,  ", "," }) {
        SCOPED_TRACE(empty);
        expect_slot(parse("", empty), 1, 7, 1, 10);
    }
}

// Rebasing moves a target's starting value into the macro: the target goes to 0, the macro's
// amount grows by the old value, and the macro starts where it gives that value back. With
// osc2_level at 60 and an amount of 40, the new amount is 100 and the macro starts at 60.
TEST(SynthPresetText, MacrosRebaseWhatTheyRaise) {
    // Replaces macro n, counted from 1, and keeps the plain lines elsewhere. Each earlier plain
    // macro takes one slot, so with no routings macro n's first target lands in slot n.
    const auto macros = [](std::size_t n, std::string_view line) {
        auto m = k_plain_macros;
        m[n - 1] = line;
        return m;
    };
    {
        SCOPED_TRACE("Thickness");
        const Preset p = parse("osc2=square:1:0:60", "", macros(3, "Thickness: osc2_level 40"));
        expect_values(p, { { "macro3_name", 14 }, { "macro3", 60 }, { "osc2_level", 0 } });
        expect_slot(p, 3, 9, 5, 100);
        expect_absent(p, { "macro1", "macro2", "macro4" });
    }
    {
        SCOPED_TRACE("Impact");
        const Preset p = parse("filter=ladder:420:25:55 adsr=2:450:55:150", "", macros(2, "Impact: env_amount 45, decay -40"));
        expect_values(p, { { "macro2_name", 35 }, { "macro2", 55 }, { "env_amount", 0 } });
        // The env_amount target is raised from 0, 55 + 45 = 100. The decay target keeps its -40,
        // and its starting value is lengthened from 450 to 951 instead, because the macro already
        // stands at 55 and shortens it.
        expect_slot(p, 2, 8, 22, 100);
        expect_slot(p, 3, 8, 20, -40);
        EXPECT_NEAR(p.params.at("decay"), 951.0f, 0.05f);
    }
    {
        SCOPED_TRACE("Detune");
        const Preset p = parse("osc1=saw:7:22 osc2=saw:7:26:45", "", macros(2, "Detune: detune 45"));
        // The amount is in percent of the range, where a detune of 22 counts as 44: 44 + 45 = 89,
        // and 44 / 89 puts the macro at 49. The 22 is also taken off the second oscillator's
        // detune, leaving 26 - 22 = 4.
        expect_values(p, { { "macro2", 49 }, { "detune", 0 }, { "osc2_detune", 4 } });
        expect_slot(p, 2, 8, 18, 89);
    }
    {
        SCOPED_TRACE("Detune@45");
        // A number after @ fixes where the macro starts and turns rebasing off, so the amount
        // stays 50 and no detune is written.
        const Preset p = parse("", "", macros(2, "Detune@45: detune 50, osc2_pitch -1.6"));
        expect_values(p, { { "macro2_name", 13 }, { "macro2", 45 } });
        expect_slot(p, 2, 8, 18, 50);
        expect_slot(p, 3, 8, 3, -1.6f);
        expect_absent(p, { "detune", "osc2_detune" });
    }
    {
        SCOPED_TRACE("Brightness");
        // A macro on cutoff is not rebased: the cutoff and the amount stay as written, and the
        // macro gets no starting value.
        const Preset p = parse("filter=ladder:420:25:55", "", macros(1, "Brightness: cutoff 45"));
        expect_values(p, { { "macro1_name", 1 }, { "cutoff", 420 } });
        expect_slot(p, 1, 7, 8, 45);
        expect_absent(p, { "macro1" });
    }
    {
        SCOPED_TRACE("Dirt");
        const Preset p = parse("drive=25", "", macros(4, "Dirt: drive 70"));
        // 25 + 70 = 95, and 25 / 95 is 26.3 percent, stored as the whole number 26.
        expect_values(p, { { "macro4", 26 }, { "drive", 0 } });
        expect_slot(p, 4, 10, 10, 95);
    }
    {
        SCOPED_TRACE("Motion, free LFO");
        const Preset p = parse("lfo1=sine:0.15 lfo1_depth=40", "", macros(1, "Motion: lfo1_depth 100, lfo1_rate 50"));
        // 40 + 100 = 140 is more than a slot holds, so the amount stops at 100, but the start is
        // still taken from the full sum: 40 / 140 gives 29.
        expect_values(p, { { "macro1", 29 }, { "lfo1_depth", 0 } });
        expect_slot(p, 1, 7, 25, 100);
        expect_slot(p, 2, 7, 23, 50);
        // The rate is lowered from 0.15 because the macro, already at 29, raises it again through
        // its second target.
        EXPECT_NEAR(p.params.at("lfo1_rate"), 0.111f, 0.0005f);
    }
    {
        SCOPED_TRACE("Motion, synced LFO");
        const Preset p =
            parse("lfo1=sine:1/8 lfo1_rate=0.15 lfo1_depth=40", "", macros(1, "Motion: lfo1_depth 100, lfo1_rate 50"));
        // With a note length the LFO is synced, so the free rate is left at 0.15 although the
        // macro still lists it; the depth is rebased as before.
        expect_values(p, { { "macro1", 29 }, { "lfo1_rate", 0.15f } });
    }
    {
        SCOPED_TRACE("Space");
        const Preset p = parse("fx_reverb=18 fx_delay=15", "", macros(1, "Space: reverb 35, delay 25"));
        // The first target sets the start: 18 / (18 + 35) gives 34. Delay alone would give 15 /
        // 40, or 37.5, but it has to share the macro, and it too goes to 0 with its amount raised
        // to 40.
        expect_values(p, { { "macro1", 34 }, { "fx_reverb", 0 }, { "fx_delay", 0 } });
        expect_slot(p, 1, 7, 17, 53);
        expect_slot(p, 2, 7, 16, 40);
    }
    {
        SCOPED_TRACE("fixed at zero");
        const Preset p = parse("", "", macros(1, "Detune@0: detune 50"));
        // A fixed start of 0 is not written to the map at all, and the detune stays untouched.
        expect_absent(p, { "macro1", "detune" });
    }
    {
        SCOPED_TRACE("rebased once per preset");
        auto m = k_plain_macros;
        m[0] = "Dirt: drive 70";
        m[1] = "Drive: drive 50";
        // Macro 1 has already taken the drive down to 0, so macro 2 keeps its amount of 50 and
        // gets no starting value of its own.
        const Preset p = parse("drive=25", "", m);
        expect_values(p, { { "macro1", 26 }, { "drive", 0 } });
        expect_slot(p, 2, 8, 10, 50);
        expect_absent(p, { "macro2" });
    }
}

TEST(SynthPresetTextDeathTest, EveryFaultStopsTheProgramNamingThePreset) {
    // The threadsafe style runs the test program afresh for each death check instead of continuing
    // from a plain fork, which matters if other threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* settings;
        // The case with thirteen pitch routings is over the limit only together with the four
        // macros: 13 + 4 = 17, one more than the 16 slots. Velocity is refused for chorus, though
        // the wheel may move it in the routing test above.
        const char* routings;
        // A trailing comma or an empty list leaves a nameless target, which is why the expected
        // message has two spaces before "lacks".
        std::array<std::string_view, 4> macros;
        // Searched for as a regular expression in the error output, so it must match only a part
        // of what is printed.
        const char* message;
    } cases[] = {
        { "", "velocity>chorus 20", k_plain_macros, "Test: case: Velocity cannot move chorus" },
        { "", "lfo1>a 1", k_plain_macros, "Test: case: no a" },
        { "", "lfo1>pitch 1, lfo1>pitch 1, lfo1>pitch 1, lfo1>pitch 1, lfo1>pitch 1, lfo1>pitch 1, lfo1>pitch 1, "
              "lfo1>pitch 1, lfo1>pitch 1, lfo1>pitch 1, lfo1>pitch 1, lfo1>pitch 1, lfo1>pitch 1",
          k_plain_macros, "Test: case: more than 16 routings" },
        { "", "", { "Brightness: cutoff 45,", "Pitch: pitch 1", "Pitch: pitch 1", "Pitch: pitch 1" },
          "Test: case:  lacks an amount" },
        { "", "", { "Brightness:", "Pitch: pitch 1", "Pitch: pitch 1", "Pitch: pitch 1" },
          "Test: case:  lacks an amount" },
        { "", "", { "Brightness cutoff 45", "Pitch: pitch 1", "Pitch: pitch 1", "Pitch: pitch 1" },
          "Test: case: Brightness cutoff 45 is not Name: target amount" },
        { "", "", { "Shiny: cutoff 45", "Pitch: pitch 1", "Pitch: pitch 1", "Pitch: pitch 1" },
          "Test: case: no Shiny" },
        { "", "", { "Brightness@x: cutoff 45", "Pitch: pitch 1", "Pitch: pitch 1", "Pitch: pitch 1" },
          "Test: case: x is not a number" },
        { "", "velocity cutoff 15", k_plain_macros, "Test: case: velocity cutoff 15 is not source>target amount" },
        { "", " velocity>cutoff ", k_plain_macros, "Test: case: velocity>cutoff lacks an amount" },
        { "", "knee>cutoff 15", k_plain_macros, "Test: case: no knee" },
        { "drive", "", k_plain_macros, "Test: case: drive is not id=value" },
        { "drive=lots", "", k_plain_macros, "Test: case: lots is not a number" },
        { "osc2=square:1:0", "", k_plain_macros, "Test: case: osc2 lacks a value" },
        { "osc1=blip:1:0", "", k_plain_macros, "Test: case: no blip" },
        { "mode=duo", "", k_plain_macros, "Test: case: no duo" },
        { "arp_note=1/8d", "", k_plain_macros, "Test: case: no note 1/8d" },
        { "lfo2=sine", "", k_plain_macros, "Test: case: lfo2 lacks a rate" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_DEATH(parse(c.settings, c.routings, c.macros), c.message);
    }
}

// The expected order of the factory table without Init, so entry i here is entry i + 1 of the
// list. A sound added to the table also changes the list size, its category count and the
// catalogue size in the editor state test.
const std::vector<std::string_view> k_names{
    "Bass: Sub", "Bass: Analog", "Bass: Acid", "Bass: Reese", "Bass: Wobble", "Bass: FM Growl", "Bass: 808",
    "Bass: Trap sub", "Bass: Pluck", "Bass: Fold", "Bass: Rubber", "Lead: Supersaw", "Lead: Mono glide",
    "Lead: Sync", "Lead: Chip", "Lead: Whistle", "Lead: Screamer", "Lead: Fold", "Lead: Vocal", "Lead: Square",
    "Keys: Soft", "Keys: Electric", "Keys: Wurly", "Keys: Clav", "Keys: Organ", "Keys: Bright FM", "Keys: Lo-fi",
    "Keys: Dream", "Pad: Warm", "Pad: Glass", "Pad: Airy", "Pad: Evolving", "Pad: Vowels", "Pad: Space", "Pad: Dark",
    "Pad: PWM", "Pad: Sweep", "Pad: Choir", "Strings: Ensemble", "Strings: Slow", "Strings: Machine",
    "Strings: Pizzicato", "Brass: Analog", "Brass: Stab", "Brass: Soft horns", "Brass: Fanfare", "Pluck: Bright",
    "Pluck: Soft", "Pluck: Harp", "Pluck: Muted", "Pluck: Kalimba", "Pluck: Glass", "Pluck: Wide", "Bell: Classic",
    "Bell: Soft", "Bell: Metal", "Bell: Tubular", "Bell: Marimba", "Bell: Vibraphone", "Bell: Celesta",
    "Bell: Music box", "Poly: Chorus", "Poly: House stab", "Poly: Detuned", "Poly: Sync chords", "Poly: Soft square",
    "Poly: Dream", "Arp: Bright pluck", "Arp: Up and down keys", "Arp: Random bells", "Arp: Down sequence",
    "Arp: Acid line", "Arp: Chime", "Arp: Pulse bass", "Atmosphere: Wind", "Atmosphere: Drone",
    "Atmosphere: Shimmer", "Atmosphere: Dark matter", "Atmosphere: Ocean", "Atmosphere: Ghost choir",
    "FX: Noise sweep", "FX: Riser", "FX: Laser", "FX: Alarm", "FX: Sci-fi",
};

// Returns a reference into the given list, so callers keep the list in a variable for as long as
// they use the result. An unknown name is recorded as a failure and the first preset stands in,
// which needs a list that is not empty.
const Preset& find(const std::vector<Preset>& list, std::string_view name) {
    for (const Preset& p : list)
        if (p.name == name)
            return p;
    ADD_FAILURE() << "no preset " << name;
    return list.front();
}

TEST(SynthFactoryPresets, ListsInitThenTheSoundsInTableOrder) {
    const std::vector<Preset> list = synth_presets();
    // Has to stop the test on a wrong size, because the loop below indexes up to entry 85 without
    // checking.
    ASSERT_EQ(list.size(), 86u);
    EXPECT_EQ(list[0].name, "Init");
    EXPECT_TRUE(list[0].params.empty());
    EXPECT_FALSE(list[0].state.has_value());
    for (std::size_t i = 0; i < k_names.size(); ++i) {
        EXPECT_EQ(list[i + 1].name, k_names[i]) << i;
        EXPECT_EQ(list[i + 1].source, PresetSource::Factory);
        EXPECT_FALSE(list[i + 1].state.has_value());
    }
    // Categories stand together, in this order and with these counts.
    const std::vector<std::pair<std::string, int>> categories{
        { "Bass", 11 }, { "Lead", 9 }, { "Keys", 8 }, { "Pad", 10 }, { "Strings", 4 }, { "Brass", 4 },
        { "Pluck", 7 }, { "Bell", 8 }, { "Poly", 6 }, { "Arp", 7 }, { "Atmosphere", 6 }, { "FX", 5 },
    };
    // Starts a new count whenever the category changes from the row before. A category split into
    // two groups would therefore appear twice and fail, even if its total were right.
    std::vector<std::pair<std::string, int>> seen;
    for (std::size_t i = 1; i < list.size(); ++i) {
        const std::string category = list[i].name.substr(0, list[i].name.find(": "));
        if (seen.empty() || seen.back().first != category)
            seen.emplace_back(category, 0);
        ++seen.back().second;
    }
    EXPECT_EQ(seen, categories);
}

TEST(SynthFactoryPresets, TellingRowsGiveTheirValues) {
    const std::vector<Preset> list = synth_presets();
    const Preset& analog = find(list, "Bass: Analog");
    EXPECT_EQ(analog.params.size(), 49u);
    expect_values(analog, { { "wave", 0 }, { "osc2_wave", 1 }, { "filter_type", 2 }, { "cutoff", 420 }, { "mode", 1 },
                            { "sub_octave", 2 }, { "macro1_name", 1 }, { "macro2_name", 35 }, { "macro2", 55 },
                            { "env_amount", 0 }, { "macro3_name", 14 }, { "macro3", 60 }, { "osc2_level", 0 },
                            { "macro4_name", 48 }, { "macro4", 26 }, { "drive", 0 } });
    expect_absent(analog, { "macro1" });
    EXPECT_NEAR(analog.params.at("decay"), 951.0f, 0.05f);
    // One velocity routing comes first, then the macros with one, two, one and one targets, which
    // ends at slot 6. The rebased numbers are those worked out in the Impact, Thickness and Dirt
    // cases.
    expect_slot(analog, 1, 4, 8, 15);
    expect_slot(analog, 2, 7, 8, 45);
    expect_slot(analog, 3, 8, 22, 100);
    expect_slot(analog, 4, 8, 20, -40);
    expect_slot(analog, 5, 9, 5, 100);
    expect_slot(analog, 6, 10, 10, 95);
    expect_absent(analog, { "mod7_source" });

    // Source 7 in slot 1 shows that this sound has no routings before its first macro.
    expect_slot(find(list, "Arp: Up and down keys"), 1, 7, 8, 40);
    expect_values(find(list, "Bass: Reese"), { { "macro2", 45 }, { "macro2_name", 13 } });
    const Preset& supersaw = find(list, "Lead: Supersaw");
    expect_values(supersaw, { { "macro2", 49 }, { "detune", 0 }, { "osc2_detune", 4 } });
    expect_slot(supersaw, 5, 8, 18, 89);
}

// The table is the program's own: a typo in a row must fail here rather than
// set a parameter the synthesizer does not have.
TEST(SynthFactoryPresets, EverySoundSetsOnlySynthParametersWithinTheirRanges) {
    const auto* synth = dsp::find_descriptor("synth");
    ASSERT_NE(synth, nullptr);
    for (const Preset& preset : synth_presets()) {
        SCOPED_TRACE(preset.name);
        for (const auto& [id, value] : preset.params) {
            const auto index = dsp::find_param(*synth, id);
            // The index is tested before it is used, and the id is compared once more so that an
            // answer for a different parameter also fails.
            ASSERT_TRUE(index.has_value() && synth->params[*index].id == id) << id;
            const auto& spec = synth->params[*index];
            EXPECT_TRUE(value >= spec.min && value <= spec.max) << id << " = " << value;
        }
    }
}

TEST(SynthFactoryPresets, EverySoundPlaysANote) {
    const auto* synth = dsp::find_descriptor("synth");
    ASSERT_NE(synth, nullptr);
    constexpr std::size_t block = 512;
    constexpr int blocks = 12; // an eighth of a second at 48 kHz
    std::vector<float> left(block), right(block);
    // One processor serves all the sounds, so anything a sound leaves behind could reach the next
    // one; the steps in the loop below prevent that.
    auto processor = dsp::create_processor("synth");
    ASSERT_NE(processor, nullptr);
    processor->prepare(48000, block);
    processor->set_tempo(120.0);
    for (const Preset& preset : synth_presets()) {
        SCOPED_TRACE(preset.name);
        // Choosing a preset replaces the whole map: what it leaves out is
        // back at its default.
        for (std::size_t i = 0; i < synth->params.size(); ++i) {
            const auto it = preset.params.find(synth->params[i].id);
            processor->set_param(i, it != preset.params.end() ? it->second : synth->params[i].default_value);
        }
        // Comes after the parameters and before the note, so the peak measured below belongs to
        // this sound and not to the tail of the one before.
        processor->reset();
        processor->note_event({ .frame_offset = 0, .status = 0x90, .data1 = 60, .data2 = 100 });
        float peak = 0.0f;
        bool finite = true;
        for (int b = 0; b < blocks; ++b) {
            // process gets the same two buffers every time; without clearing them, the previous
            // block's output would be handed back in.
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            processor->process(left, right);
            for (std::size_t i = 0; i < block; ++i) {
                // Stays false once a bad sample is seen. It is kept apart from the peak because
                // comparisons with NaN are false, so std::max could pass over one unnoticed.
                finite = finite && std::isfinite(left[i]) && std::isfinite(right[i]);
                peak = std::max({ peak, std::abs(left[i]), std::abs(right[i]) });
            }
        }
        EXPECT_TRUE(finite);
        EXPECT_GT(peak, 1e-5f); // -100 dB: slow attacks have barely begun
        // Lets go of key 60 so the next sound does not begin with it still held.
        processor->note_event({ .frame_offset = 0, .status = 0x80, .data1 = 60, .data2 = 0 });
    }
}

} // namespace
} // namespace orvella::editors
