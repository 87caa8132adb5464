/*
 * Checks the factory preset tables of the single processors from three sides: their names, their
 * values and their sound. The table k_names below is the reference for ids, names and order, and
 * most tests loop over it, fetch the matching presets and compare. Values are checked against the
 * processor's descriptor, first for range and then for an exact round trip through the clamp. The
 * final test plays seeded noise through a new processor for each preset. Names depend on the
 * interface language, which is shared state, so the test that changes it holds a guard object.
 */
#include <orvella/editors/presets/factory_presets.hpp>

#include <orvella/dsp/processor_factory.hpp>
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/presets/preset_store.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors_testing/english_after.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::editors {
namespace {

// The names of every table, in order.
const std::vector<std::pair<std::string_view, std::vector<std::string_view>>> k_names{
    { "eq",
      {
          "Vocal: Presence",
          "Vocal: Air 12 kHz",
          "Vocal: Less mud",
          "Vocal: Soften harsh notes",
          "Vocal: Backing, sit behind",
          "Vocal: Voice-over, podcast",
          "Drums: Kick punch",
          "Drums: Kick deep sub",
          "Drums: Snare crack",
          "Drums: Toms, full and clear",
          "Drums: Overheads, cymbal air",
          "Drums: Bus, weight and air",
          "Bass: Definition",
          "Bass: Sub weight",
          "Bass: Heard on small speakers",
          "Guitar: Fit in the mix",
          "Guitar: Tame the fizz",
          "Guitar: Acoustic, sparkle",
          "Guitar: Acoustic, less boom",
          "Keys: Piano, clarity",
          "Keys: Synth, make room for the vocal",
          "Keys: Pad, soft and dark",
          "Master: Gentle smile",
          "Master: Tilt brighter",
          "Master: Tilt warmer",
          "Master: Clear the low mids",
          "Master: Mono lows below 120 Hz",
          "Master: Wider air",
          "Fix: Low cut 100 Hz",
          "Fix: Rumble below 30 Hz",
          "Fix: Mains hum 50 Hz",
          "Fix: Mains hum 60 Hz",
          "Fix: Harsh 3 kHz, only when loud",
          "FX: Telephone",
          "FX: Old radio",
          "FX: Next room",
      } },
    { "vintage_eq",
      {
          "Drums: Kick, low end trick",
          "Drums: Snare snap",
          "Drums: Bus, weight and silk",
          "Bass: Low end trick 60 Hz",
          "Bass: Round and warm",
          "Bass: Tight low end",
          "Vocal: Presence 5 kHz",
          "Vocal: Air",
          "Vocal: Body and air",
          "Vocal: Smooth top",
          "Guitar: Acoustic, sparkle",
          "Guitar: Electric, bite 3 kHz",
          "Guitar: Electric, dark and fat",
          "Master: Sheen",
          "Master: Warm and dark",
          "Master: Tube glue",
          "Master: Low end trick and air",
      } },
    { "filter",
      {
          "Sweep: Slow low-pass, 2 bars",
          "Sweep: High-pass, 1 bar",
          "Sweep: Stereo band-pass drift",
          "Sweep: Random steps 1/16",
          "Transition: High-pass build-up",
          "Transition: Low-pass breakdown",
          "Transition: Narrow band, far away",
          "Rhythm: 1/16 filter gate",
          "Rhythm: Wobble 1/8",
          "Rhythm: Pump 1/4",
          "Rhythm: High-pass chop 1/8",
          "Envelope: Guitar auto-wah",
          "Envelope: Bass funk",
          "Envelope: Keys quack",
          "Envelope: Drums, ducking highs",
          "Tone: Radio voice",
          "Tone: Next room",
          "Tone: Warm low-pass",
          "Tone: Thin and distant",
          "DJ: Low-pass with drive",
          "DJ: High-pass with drive",
          "DJ: Mids only",
      } },
    { "channel",
      {
          "Vocal: Pop lead",
          "Vocal: Warm ballad",
          "Vocal: Rap, upfront",
          "Vocal: Backing, tucked in",
          "Vocal: Voice-over, podcast",
          "Drums: Kick punch",
          "Drums: Snare crack",
          "Drums: Toms, full and clear",
          "Drums: Overheads, open",
          "Drums: Bus, glue and weight",
          "Drums: Parallel crush",
          "Bass: DI, round and present",
          "Bass: Pick, rock grit",
          "Bass: Sub, clean and deep",
          "Guitar: Electric, in the mix",
          "Guitar: Clean, sparkle",
          "Guitar: Acoustic, strummed",
          "Guitar: Acoustic, fingerpicked",
          "Keys: Piano, clear",
          "Keys: Electric piano, warm",
          "Keys: Synth, make room",
      } },
    { "compressor",
      {
          "Vocal: Gentle",
          "Vocal: Smooth opto",
          "Vocal: Radio-ready",
          "Vocal: Rap, upfront",
          "Vocal: Backing, tucked in",
          "Vocal: Voice-over, steady",
          "Drums: Kick punch",
          "Drums: Snare crack",
          "Drums: Toms, full",
          "Drums: Overheads, tamed",
          "Drums: Room, all buttons",
          "Drums: Parallel crush",
          "Bass: Control",
          "Bass: Opto leveler",
          "Bass: Slap tamer",
          "Guitar: Sustain",
          "Guitar: Funk snap",
          "Guitar: Acoustic, even strumming",
          "Guitar: Acoustic, fingerpicking",
          "Keys: Piano, gentle",
          "Keys: Piano, pop upfront",
          "Keys: Electric piano, even",
          "Bus: Drum glue",
          "Bus: Drum smash",
          "Bus: Mix glue",
          "Bus: Mix, light touch",
          "Bus: Vocals together",
          "Sidechain: Duck under the kick",
          "Sidechain: Bass under the kick",
          "Sidechain: Pumping",
          "Sidechain: Slow breathing",
      } },
    { "gate",
      {
          "Drums: Kick, tight",
          "Drums: Snare, bleed control",
          "Drums: Toms, hits only",
          "Drums: Bus, tight",
          "Drums: 80s gated reverb",
          "Vocal: Breath reducer",
          "Vocal: Silence between phrases",
          "Vocal: Voice-over, room noise",
          "Guitar: High-gain silence",
          "Guitar: Tight palm mutes",
          "Guitar: Amp hum between riffs",
          "Ducker: Music under the voice",
          "Ducker: Bass under the kick",
          "Ducker: Reverb under the vocal",
          "Fix: Noise floor",
          "Fix: Headphone bleed",
          "Fix: Hiss between notes",
      } },
    { "transient",
      {
          "Drums: Kick punch",
          "Drums: Snare crack",
          "Drums: Snare, fat sustain",
          "Drums: Toms, shorter ring",
          "Drums: Bus, tight and punchy",
          "Drums: Bus, more room",
          "Guitar: Acoustic, pick attack",
          "Guitar: Funk bite",
          "Guitar: Softer strumming",
          "Bass: Pluck definition",
          "Bass: Longer notes",
          "Bass: Slap, tamed",
          "Keys: Piano, more hammer",
          "Keys: Piano, softer touch",
          "Keys: Plucks pop out",
          "Fix: Soften attacks",
          "Fix: Less room",
          "Fix: Clicky kick, tamed",
      } },
    { "deesser",
      {
          "Vocal: Female, standard",
          "Vocal: Female, bright and harsh",
          "Vocal: Male, standard",
          "Vocal: Male, gentle",
          "Vocal: Wide-band, natural",
          "Vocal: Backing, strong",
          "Voice-over: Broadcast",
          "Voice-over: Podcast, close mic",
          "Voice-over: Audiobook, gentle",
          "Instrument: Cymbals, harsh",
          "Instrument: Hi-hat bleed",
          "Instrument: Acoustic guitar, string squeaks",
      } },
    { "limiter",
      {
          "Master: Safety -1 dBTP",
          "Master: Streaming -1 dBTP",
          "Master: Broadcast -2 dBTP",
          "Master: Loud -0.3 dB",
          "Master: Wide, unlinked",
          "Track: Vocal, peak catcher",
          "Track: Bass, even level",
          "Track: Acoustic guitar, strum peaks",
          "Drums: Bus, peak shave",
          "Drums: Kick, clipper-style",
          "Drums: Snare, shaved crack",
      } },
    { "maximizer",
      {
          "Master: Acoustic, gentle",
          "Master: Transparent -1 dBTP",
          "Master: Streaming -1 dBTP",
          "Master: Broadcast -2 dBTP",
          "Master: CD -0.3 dBTP",
          "Loud: Punchy pop",
          "Loud: Dense rock",
          "Loud: EDM maximum",
          "Bus: Drums, peak control",
          "Bus: Instruments, firm",
          "Bus: Vocals, upfront",
      } },
    { "mb_comp",
      {
          "Master: Gentle glue",
          "Master: Tame harshness",
          "Master: Tight low end",
          "Master: Bring out details",
          "Master: Broadcast, loud and even",
          "Bus: Mix glue",
          "Bus: Mix, clear the mud",
          "Bus: Drum punch",
          "Bus: Drum smash",
          "Track: Vocal, control",
          "Track: Vocal, de-ess and smooth",
          "Track: Bass, even",
          "Track: Guitars, smooth",
          "OTT: Light",
          "OTT: Full",
          "OTT: Synth, bright and dense",
          "OTT: Drums, explosive",
      } },
    { "reverb",
      {
          "Vocal: Plate",
          "Vocal: Plate, 1/16 pre-delay",
          "Vocal: Ducked hall",
          "Vocal: Ballad hall",
          "Vocal: Close ambience",
          "Drums: Small room",
          "Drums: Live room",
          "Drums: Tight ambience",
          "Drums: Snare, bright plate",
          "Keys: Dark plate",
          "Keys: Piano hall",
          "Keys: Electric piano, soft room",
          "Guitar: Amp spring",
          "Guitar: Surf spring",
          "Guitar: Acoustic, wood room",
          "Pads: Vast space",
          "Pads: Strings, concert hall",
          "Pads: Shimmer",
          "Pads: Endless shimmer",
          "Send: Vocal plate",
          "Send: Drum room",
          "Send: Medium hall",
          "Send: Large dark hall",
          "Send: Plate, 1/8 pre-delay",
          "Vocal: Eighties plate",
          "Guitar: Seventies plate",
          "Drums: Seventies room",
          "Keys: Eighties hall",
          "Pads: Eighties space",
      } },
    { "delay",
      {
          "Vocal: Slapback 90 ms",
          "Vocal: Analog slap 110 ms",
          "Vocal: Dark 1/8 echo",
          "Vocal: 1/4 throw, ducked",
          "Guitar: Slapback 120 ms",
          "Guitar: Dotted eighth",
          "Guitar: Tape echo 330 ms",
          "Guitar: Wide solo, 1/4 and offset",
          "Synth: 1/4 ping-pong",
          "Synth: 1/8 triplet ping-pong",
          "Synth: Lead, analog 1/8",
          "FX: Drums, 1/16 ping-pong",
          "FX: Dub, runaway tape",
          "FX: Stereo widener 25 ms",
          "FX: Worn tape slap",
          "Send: 1/4 echo",
          "Send: Dotted 1/8",
          "Send: Slapback",
          "Send: Tape echo",
      } },
    { "imager",
      {
          "Master: Mono bass 150 Hz",
          "Master: Wide top",
          "Master: Gentle widen",
          "Master: Focus the center",
          "Bus: Drums, wide overheads",
          "Bus: Guitars, wide doubles",
          "Bus: Pads, super wide",
          "Bus: Backing vocals, spread",
          "Fix: Mono source, stereoize",
          "Fix: Bass, mono lows",
          "Fix: Tame a too-wide source",
          "Fix: Check in mono",
      } },
    { "utility",
      {
          "Fix: Flip polarity",
          "Fix: Flip left polarity",
          "Fix: Flip right polarity",
          "Fix: Swap channels",
          "Fix: Remove DC offset",
          "Fix: Mono bass below 120 Hz",
          "Gain: -6 dB headroom",
          "Gain: -12 dB before a hot plugin",
          "Gain: +6 dB",
          "Width: Mono check",
          "Width: Narrow 50%",
          "Width: Wide 130%",
          "Width: Haas widener 12 ms",
      } },
    { "amp_rig",
      {
          "Clean: Sparkle",
          "Clean: Edge of breakup",
          "Clean: Jangle",
          "Clean: Warm jazz",
          "Crunch: Blues",
          "Crunch: Rock",
          "Crunch: Tweed bite",
          "Crunch: Boutique edge",
          "Lead: Singing",
          "Lead: Liquid",
          "Lead: Fuzz rock",
          "High gain: Metal",
          "High gain: Modern rhythm",
          "High gain: Thrash scoop",
          "Bass: Classic",
          "Bass: Flip-top, round",
          "Bass: Driven rock",
      } },
    { "pitch_correct",
      {
          "Vocal: Hard tune",
          "Vocal: Pop, tight",
          "Vocal: Natural, keeps the vibrato",
          "Vocal: Ballad, long notes only",
          "Vocal: Light touch",
          "Vocal: Backing, locked",
          "Staircase: Every semitone",
          "Staircase: Major scale",
          "Staircase: Minor pentatonic",
          "Staircase: Low and synthetic",
          "Harmony: Third above",
          "Harmony: Fifth above, discreet",
          "Harmony: Octave below, doubled",
          "FX: Octave down",
          "FX: Octave up",
          "FX: A fifth above, tight",
      } },
    { "drive",
      {
          "Bass: Thick transformer",
          "Bass: Parallel grit",
          "Bass: Growl",
          "Vocal: Parallel grit",
          "Vocal: Tube sheen",
          "Vocal: Megaphone",
          "Drums: Parallel crunch",
          "Drums: Warm tape",
          "Drums: Snare bite",
          "Guitar: Light crunch",
          "Guitar: Lead",
          "Guitar: Tight metal",
          "Guitar: Fuzz",
          "Guitar: Octave fuzz",
          "Keys: Warm tube",
          "Keys: Electric piano bark",
          "Keys: Organ grind",
          "Bus: Mix, tape warmth",
          "Bus: Mix, transformer weight",
          "Bus: Drums, tube glow",
          "Lo-fi: Blown speaker",
          "Lo-fi: Transistor radio",
          "Lo-fi: Dying battery",
      } },
    { "tape",
      {
          "Mix bus: Glue 30 ips",
          "Mix bus: Warm 15 ips",
          "Mix bus: Vintage",
          "Mastering: Transparent 30 ips",
          "Mastering: Analog sheen",
          "Mastering: Round 15 ips",
          "Drums: Punchy 15 ips",
          "Drums: Crushed room",
          "Drums: Parallel smash",
          "Bass: Round 15 ips",
          "Bass: Thick 7.5 ips",
          "Bass: Tight 30 ips",
          "Vocal: Smooth 30 ips",
          "Vocal: Vintage warmth",
          "Vocal: Pushed hard",
          "Instrument: Guitars, glue 15 ips",
          "Instrument: Keys, warm wobble",
          "Instrument: Acoustic guitar, soft top",
          "Lo-fi: Cassette demo",
          "Lo-fi: Worn cassette",
          "Lo-fi: Warbly tape",
      } },
    { "chorus",
      {
          "Vocal: Subtle thickening",
          "Vocal: Backing, wide",
          "Vocal: Dreamy double",
          "Guitar: Clean 80s",
          "Guitar: Acoustic, 12-string",
          "Guitar: Slow shimmer",
          "Guitar: Bass, fretless shimmer",
          "Keys: Electric piano",
          "Keys: Organ, slow rotor",
          "Keys: Piano, honky-tonk",
          "Synth: Lush ensemble",
          "Synth: 80s poly chorus",
          "Synth: String ensemble",
          "Synth: Wide pad",
          "FX: Vibrato",
          "FX: Resonant sweep",
          "FX: Synced 1 bar swirl",
      } },
    { "flanger",
      {
          "Guitar: Subtle motion",
          "Guitar: Jet",
          "Guitar: Bass, slow flange",
          "Vocal: Psychedelic sweep",
          "Vocal: Soft doubling",
          "Vocal: Robot tube",
          "Synth: Metallic",
          "Synth: 1 bar sweep",
          "Synth: Pad, wide motion",
          "Synth: Hollow drain",
          "Drums: Hi-hats, swirl",
          "Drums: Bus, through-zero",
          "Drums: Snare, tape flange",
      } },
    { "phaser",
      {
          "Guitar: Classic 4-stage",
          "Guitar: Funk rhythm",
          "Guitar: Fast vibe",
          "Keys: Electric piano swirl",
          "Keys: Clav funk",
          "Keys: Organ, slow rotor",
          "Synth: Deep swirl",
          "Synth: 1/2 synced sweep",
          "Synth: Pad, slow 12-stage",
          "Synth: Resonant 1 bar",
          "FX: Vocal, subtle movement",
          "FX: Drums, breakbeat sweep",
          "FX: Hi-hats, jet stream",
          "FX: Whole mix, slow notch",
      } },
    { "modulator",
      {
          "Tremolo: Vintage amp",
          "Tremolo: Surf",
          "Tremolo: Choppy 1/16",
          "Tremolo: Stereo shimmer",
          "Tremolo: Slow swell",
          "Pump: Sidechain 1/4",
          "Pump: Soft 1/8",
          "Auto-pan: Gentle 1/2",
          "Auto-pan: Wide circle 1/8",
          "Auto-pan: Ping-pong 1/4",
          "Auto-pan: Random drift",
          "Cutter: Trance gate",
          "Cutter: Offbeat stabs",
          "Cutter: Stutter 1/32",
          "Cutter: Dotted groove",
          "Cutter: Half-time duck",
          "Cutter: Glitch",
          "Vibrato: Subtle",
          "Vibrato: Warped tape",
          "Vibrato: Chorus-like",
          "Vibrato: Seasick",
          "Ring: Robot voice",
          "Ring: Metallic bell",
          "Ring: Dalek",
          "Ring: Alien radio",
      } },
    { "pitch",
      {
          "Octave: Up",
          "Octave: Down",
          "Octave: Up and down",
          "Octave: Vocal, octave below, blended",
          "Octave: Bass, sub octave",
          "Harmony: Fifth above",
          "Harmony: Major third above",
          "Harmony: Fourth below",
          "Harmony: Third and fifth",
          "FX: Chipmunk",
          "FX: Monster voice",
          "FX: Demon and child",
          "FX: Micro-shift widener",
          "Spiral: Rising shimmer",
          "Spiral: Falling",
          "Spiral: Fifths staircase",
          "Spiral: Glitch cascade",
      } },
    { "doubler",
      {
          "Vocal: Natural double",
          "Vocal: Tight widen",
          "Vocal: Stack of takes",
          "Vocal: Vintage ADT",
          "Vocal: Slapback double",
          "Guitar: Wall",
          "Guitar: Subtle stereo",
          "Guitar: Acoustic, twin takes",
          "Synth: Wide pad",
          "Synth: Lead, fat unison",
          "Synth: Bass, wide tops",
          "FX: Out-of-tune choir",
          "FX: Drunken double",
          "FX: Crowd of four",
      } },
};

// Reduces a list of presets to its names in the same order, so that a whole table can be compared
// in one expectation and a mismatch prints both lists.
std::vector<std::string> names_of(const std::vector<Preset>& presets) {
    std::vector<std::string> names;
    for (const Preset& p : presets)
        names.push_back(p.name);
    return names;
}

// A copy: the lists are temporaries of the calling expression.
Preset named(const std::vector<Preset>& presets, std::string_view name) {
    // Takes the first match. Names are unique within a table, which the first test below checks,
    // so there is no second candidate to miss.
    for (const Preset& p : presets)
        if (p.name == name)
            return p;
    // ADD_FAILURE marks the test as failed but lets it run on, so a value has to be returned; the
    // empty preset then also fails the comparison of its parameters in the caller.
    ADD_FAILURE() << "no preset " << name;
    return {};
}

// Goes through the reference table and compares every list in full, so an added, removed, renamed
// or moved preset fails here until k_names is changed to match. The two totals at the end must be
// changed along with it.
TEST(FactoryPresets, EveryTableHoldsItsNamesInOrder) {
    std::size_t total = 0;
    for (const auto& [id, names] : k_names) {
        SCOPED_TRACE(id);
        const auto presets = factory_presets(id);
        // The reference holds string views and the presets hold strings, so the views are copied
        // into strings to compare the two vectors directly.
        EXPECT_EQ(names_of(presets), std::vector<std::string>(names.begin(), names.end()));
        std::set<std::string> distinct;
        for (const Preset& p : presets) {
            EXPECT_EQ(p.source, PresetSource::Factory) << p.name;
            // A factory preset consists of parameter values alone; the optional state stays unset.
            EXPECT_FALSE(p.state) << p.name;
            // Only the "Default" entry has no parameters, and factory_presets does not include it.
            // An empty map here would be a preset that does nothing but restore defaults.
            EXPECT_FALSE(p.params.empty()) << p.name;
            // The split succeeds only for names that have a category, such as "Vocal: Air", and
            // grouping in menus depends on it.
            EXPECT_TRUE(split_preset_name(p.name)) << p.name << " has no category";
            // Inserting into a set reports false in its second member when the name is already
            // there, which finds duplicates without a second loop.
            EXPECT_TRUE(distinct.insert(p.name).second) << p.name << " twice";
        }
        total += presets.size();
    }
    // The loop only visits ids that k_names lists, so these sums guard the reference itself: a
    // table dropped from it would otherwise go unchecked in every test that uses it.
    EXPECT_EQ(k_names.size(), 25u);
    EXPECT_EQ(total, 463u);
}

// The "Default" entry is added only in front of an existing table. A processor without factory
// presets gets an empty list, not a list with "Default" alone.
TEST(FactoryPresets, DefaultComesFirstOnlyWhereThereIsATable) {
    const auto eq = default_preset("eq");
    // The eq table has 36 names, and "Default" in front makes 37, which moves "Vocal: Presence"
    // from position 0 to 1.
    ASSERT_EQ(eq.size(), 37u);
    // The entry has an empty map. Since a parameter that a preset leaves out is at its default, no
    // values are needed to describe the default state.
    EXPECT_EQ(eq[0], Preset::make("Default", {}));
    EXPECT_EQ(eq[1].name, "Vocal: Presence");
    // The list mixes processors without a table, an id of another form, and near misses of a real
    // one. "EQ" and "eq " must find nothing, which shows that ids are matched exactly, with regard
    // to case and trailing spaces.
    for (const std::string_view id : { "synth", "drums", "analyzer", "tuner", "trigger", "clap:com.acme.verb", "EQ",
                                       "eq ", "" }) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(factory_presets(id).empty());
        EXPECT_TRUE(default_preset(id).empty());
    }
}

// Compares complete maps, so a builder that writes one value too many fails just like one that
// writes a wrong value. This matters because a parameter present in the map is set on loading,
// even if nobody meant to change it.
TEST(FactoryPresets, BuildersSetExactlyWhatTheTablesName) {
    EXPECT_EQ(named(factory_presets("eq"), "Fix: Low cut 100 Hz").params,
              (std::map<std::string, float>{
                  { "b1_used", 1.0f }, { "b1_type", 3.0f }, { "b1_freq", 100.0f }, { "b1_gain", 0.0f }, { "b1_q", 0.707f } }));

    const Preset gate = named(factory_presets("modulator"), "Cutter: Trance gate");
    // The step values are left out here and added by the loop below, since their names are
    // numbered.
    std::map<std::string, float> expected{ { "mode", 2 }, { "note", 2 }, { "steps", 2 },
                                           { "gate", 60 }, { "depth", 100 }, { "smooth", 6 } };
    // The pattern of the sixteen steps, where 1 is on and 0 is off.
    const int steps[16] = { 1, 0, 1, 0, 1, 1, 0, 1, 1, 0, 1, 0, 1, 1, 1, 0 };
    // The array counts from 0 and the parameters from 1: k = 1 gives "s2" = 0, and k = 15 gives
    // "s16" = 0. Steps that are off must be present as zeros too, or they would take the
    // parameter's default.
    for (int k = 0; k < 16; ++k)
        expected["s" + std::to_string(k + 1)] = static_cast<float>(steps[k]);
    EXPECT_EQ(gate.params, expected);

    // A preset leaves out what it does not set: the speed comes back to its default.
    EXPECT_EQ(named(factory_presets("transient"), "Fix: Soften attacks").params,
              (std::map<std::string, float>{ { "attack", -40.0f }, { "sustain", 10.0f }, { "output", 2.0f } }));

    // The same name in two processors' lists, each with its own settings.
    EXPECT_NE(named(factory_presets("limiter"), "Master: Streaming -1 dBTP").params,
              named(factory_presets("maximizer"), "Master: Streaming -1 dBTP").params);

    // The four numbers of a band are type, frequency, gain and Q, and its place in the list gives
    // its number from 1. So { 2, 9000, 3, 0.7 } in second place becomes b2_type 2, b2_freq 9000,
    // b2_gain 3 and b2_q 0.7, and b2_used is switched on by itself. The pairs at the end are added
    // under their own names, which is how a band gets a slope or the whole EQ an output gain.
    const Preset extra = eq_preset("X", { { 0, 300, -2, 1 }, { 2, 9000, 3, 0.7f } }, { { "output", -1 }, { "b2_slope", 3 } });
    // Two bands of five values and two extra pairs make twelve entries.
    EXPECT_EQ(extra.params, (std::map<std::string, float>{ { "b1_used", 1 },  { "b1_type", 0 },    { "b1_freq", 300 },
                                                           { "b1_gain", -2 }, { "b1_q", 1 },       { "b2_used", 1 },
                                                           { "b2_type", 2 },  { "b2_freq", 9000 }, { "b2_gain", 3 },
                                                           { "b2_q", 0.7f },  { "b2_slope", 3 },   { "output", -1 } }));
}

// Shows that the language changes the wording alone. Both lists are matched by position, so order
// and size must be the same in either language, and then the parameters must be equal too.
TEST(FactoryPresets, NamesFollowTheInterfaceLanguageInTheSameOrder) {
    // Declared before the language changes, so that its destructor runs however the test ends,
    // also when an ASSERT returns early. The language outlives this test, and the other tests look
    // presets up by their English names.
    testing::EnglishAfter restore;
    // Has to be fetched before the switch, since the names are put into words when the list is
    // made.
    const auto english = default_preset("compressor");
    ASSERT_TRUE(set_language(InterfaceLanguage::French));
    const auto french = default_preset("compressor");
    // This must stop the test when it fails, because the loop below indexes both lists with one
    // counter.
    ASSERT_EQ(french.size(), english.size());
    EXPECT_EQ(french[0].name, "Par défaut");
    EXPECT_EQ(french[1].name, "Voix : Douce");
    EXPECT_EQ(french.back().name, "Sidechain : Respiration lente");
    for (std::size_t i = 0; i < french.size(); ++i)
        EXPECT_EQ(french[i].params, english[i].params) << english[i].name;

    // Every name has its French wording, distinct within its list, with a category.
    for (const auto& [id, names] : k_names) {
        SCOPED_TRACE(id);
        std::set<std::string> distinct;
        // The language is still French here, so these names are compared with the English ones in
        // k_names.
        const auto presets = factory_presets(id);
        for (std::size_t i = 0; i < presets.size(); ++i) {
            // A name equal to the English one at the same position counts as untranslated. A
            // wording spelt alike in both languages would therefore fail as well and needs some
            // difference.
            EXPECT_NE(presets[i].name, names[i]) << "no French for " << names[i];
            // French puts a space before the colon, as in "Voix : Douce", and the split must
            // accept that form too.
            EXPECT_TRUE(split_preset_name(presets[i].name)) << presets[i].name;
            // Two English names may end up with the same French wording, and then a lookup by name
            // could no longer tell the presets apart.
            EXPECT_TRUE(distinct.insert(presets[i].name).second) << presets[i].name << " twice";
        }
    }
}

// Holds the tables against the descriptors, which are kept separately. It finds a preset whose
// parameter was renamed or removed in the processor, or whose range was narrowed after the preset
// was written.
TEST(FactoryPresets, EveryValueFitsItsProcessorsParameter) {
    for (const auto& [id, names] : k_names) {
        SCOPED_TRACE(id);
        const dsp::ProcessorDescriptor* descriptor = dsp::find_descriptor(id);
        // Stops the whole test, since the loops below read through the pointer.
        ASSERT_NE(descriptor, nullptr);
        for (const Preset& preset : factory_presets(id)) {
            for (const auto& [param, value] : preset.params) {
                // The parameters are a list without an index by name, so the id is searched for.
                // The pointer stays null when nothing matches.
                const dsp::ParamSpec* spec = nullptr;
                for (const dsp::ParamSpec& s : descriptor->params)
                    if (s.id == param)
                        spec = &s;
                if (!spec) {
                    ADD_FAILURE() << preset.name << " names " << param << ", which " << id << " lacks";
                    // The failure is only recorded, so the loop must move on itself: the checks
                    // below read through spec, which is null here.
                    continue;
                }
                // Both ends of the range are allowed. A value that is not a number fails as well,
                // because each comparison with it is false.
                EXPECT_TRUE(value >= spec->min && value <= spec->max)
                    << preset.name << ": " << param << " " << value << " outside " << spec->min << ".." << spec->max;
                if (spec->is_choice() || spec->is_switch()) {
                    // Choices and switches are stored as floats but stand for an index, so they
                    // must be whole: 2.0 passes, while 2.5 rounds to 3 and fails.
                    EXPECT_EQ(value, std::round(value)) << preset.name << ": " << param << " is not an index";
                }
            }
        }
    }
}

// Goes further than the range test above: a value inside its range must also come out of the clamp
// with the same bits, so that a loaded preset compares equal to the stored one.
TEST(FactoryPresets, EveryValueLoadsBitForBitThroughTheRangeClamp) {
    // The engine clamps every stored value it applies; no factory value may move.
    for (const auto& [id, names] : k_names) {
        SCOPED_TRACE(id);
        const dsp::ProcessorDescriptor* descriptor = dsp::find_descriptor(id);
        ASSERT_NE(descriptor, nullptr);
        // Uses the list with "Default" in front. Its map is empty, so for that entry the default
        // of each parameter goes through the clamp.
        for (const Preset& preset : default_preset(id)) {
            for (const dsp::ParamSpec& spec : descriptor->params) {
                const auto it = preset.params.find(spec.id);
                // Walks the descriptor instead of the preset, so parameters that the preset leaves
                // out are tested with their defaults. A name unknown to the descriptor is not seen
                // here; the range test reports it.
                const float stored = it != preset.params.end() ? it->second : spec.default_value;
                // Compares bit patterns because == is too lenient for floats: it takes -0.0 and
                // 0.0 as equal although their sign bits differ.
                EXPECT_EQ(std::bit_cast<std::uint32_t>(dsp::clamp_to_range(spec, stored)),
                          std::bit_cast<std::uint32_t>(stored))
                    << preset.name << ": " << spec.id;
            }
        }
    }
}

/** Pink noise (white noise through a sum of first-order low-passes), one
    independent stream per channel, around -15 dB RMS. */
class PinkNoise {
public:
    // The seed fixes the whole sequence, so a failing preset fails again with the same input on
    // the next run.
    explicit PinkNoise(std::uint32_t seed) : state_(seed) {}

    // Gives the next sample and advances the generator and the three filters, so one object must
    // serve one channel only; sharing it would deal out alternate samples to left and right.
    float next() {
        // A linear congruential step. It relies on 32-bit unsigned arithmetic, where overflow
        // wraps around by definition; a signed type would make the overflow undefined.
        state_ = state_ * 1664525u + 1013904223u;
        // The shift drops the low bits, which repeat after short periods in such a generator, and
        // keeps 24, as many as a float holds exactly. That gives 0 to 16777215, and dividing by
        // 8388608 and subtracting 1 maps it to -1 up to just below 1. With seed 1 the first state
        // is 1015568748, the shift gives 3967065 and the result is about -0.527.
        const float white = static_cast<float>(state_ >> 8) / 8388608.0f - 1.0f;
        // Each filter keeps a share of its last value and adds some of the new sample. The closer
        // the factor is to 1, the lower the frequencies it favours: this one remembers about 425
        // samples, the next about 27 and the third about 2. Together they approximate the falling
        // slope of pink noise. All factors must stay below 1, or the sum would grow without limit.
        b0_ = 0.99765f * b0_ + white * 0.0990460f;
        b1_ = 0.96300f * b1_ + white * 0.2965164f;
        b2_ = 0.57000f * b2_ + white * 1.0526913f;
        // Some unfiltered noise is added to keep the highest frequencies up, and 0.06 sets the
        // level. With white noise held at 1, the filters would settle near 42.1, 8.0 and 2.4, so
        // the output can never pass about 3.2 and usually stays far below that.
        return 0.06f * (b0_ + b1_ + b2_ + white * 0.1848f);
    }

private:
    // Must be unsigned and exactly 32 bits wide, since the generator counts on the wrap at that
    // size and next takes its 24 bits from the top.
    std::uint32_t state_;
    // The filters start empty, so the lowest frequencies need some hundred samples to build up.
    float b0_ = 0.0f, b1_ = 0.0f, b2_ = 0.0f;
};

// Catches presets whose values are all in range but which together mute the processor or make it
// unstable. It asks for finite output and a minimum level, not for a certain sound.
TEST(FactoryPresets, EachSoundsThroughItsRealProcessor) {
    constexpr std::uint32_t rate = 48000;
    constexpr std::size_t block = 512;
    // 48 blocks of 512 samples are 24576 samples, or 0.512 seconds. Keep the number even: the
    // energy is summed from block blocks / 2 on and divided by the same half, which only agree
    // without a remainder.
    constexpr std::size_t blocks = 48; // half a second
    for (const auto& [id, names] : k_names) {
        const dsp::ProcessorDescriptor* descriptor = dsp::find_descriptor(id);
        ASSERT_NE(descriptor, nullptr) << id;
        for (const Preset& preset : factory_presets(id)) {
            SCOPED_TRACE(std::string(id) + " / " + preset.name);
            // Created anew for each preset, so parameters that a preset leaves out are at the
            // processor's initial values and no tail of the previous preset is measured.
            auto processor = dsp::create_processor(id);
            ASSERT_NE(processor, nullptr);
            // Presets synced to the tempo need one to derive their times. At 120 beats per minute
            // a beat lasts 24000 samples, so the run covers just over one beat and longer cycles
            // are heard only in part.
            processor->set_tempo(120.0);
            // Parameters are set by their position in the descriptor, so the loop runs over that
            // list and looks the id up in the preset. Those not found are not touched.
            for (std::size_t index = 0; index < descriptor->params.size(); ++index)
                if (const auto it = preset.params.find(descriptor->params[index].id); it != preset.params.end())
                    processor->set_param(index, it->second);
            // Called after the parameters here, while the chain presets test prepares first, so
            // processors have to cope with either order.
            processor->prepare(rate, block);
            // Restarted for each preset, so all of them hear the same input. Different seeds make
            // the channels differ, which gives stereo processors a side signal to work on; equal
            // channels would cancel in it.
            PinkNoise left_noise(1), right_noise(2);
            std::vector<float> left(block), right(block);
            bool finite = true;
            double energy = 0.0; // of the second half, after the processor has settled
            for (std::size_t b = 0; b < blocks; ++b) {
                for (std::size_t i = 0; i < block; ++i) {
                    left[i] = left_noise.next();
                    right[i] = right_noise.next();
                }
                // Works in place: the buffers hold the input before the call and the output after
                // it, which is why they are filled again for each block.
                processor->process(left, right);
                for (std::size_t i = 0; i < block; ++i) {
                    // Once false it stays false, so a single bad sample is remembered to the end
                    // and reported once, not for thousands of samples.
                    finite = finite && std::isfinite(left[i]) && std::isfinite(right[i]);
                    // Blocks 24 to 47 count. A click at the start therefore cannot make a preset
                    // that falls silent afterwards pass.
                    if (b >= blocks / 2)
                        energy += double(left[i]) * left[i] + double(right[i]) * right[i];
                }
            }
            EXPECT_TRUE(finite);
            // The divisor is the number of samples summed: 2 channels * 512 * 24 = 24576.
            const double rms = std::sqrt(energy / (2.0 * block * (blocks / 2)));
            // An RMS of 1e-4 is -80 dB relative to 1.0, far below the noise that goes in, so
            // heavily filtered or gated presets still pass. An RMS that is not a number fails here
            // too, since the comparison is false.
            EXPECT_GT(rms, 1e-4) << "silent";
        }
    }
}

} // namespace
} // namespace orvella::editors
