// Parameter tables of the two instruments. A parameter's index is stored in
// projects, so members added to a numbered family later sit after the
// parameters that existed then and a family is split around them; each family
// is placed by its index formula rather than written out row by row.

#include "builtin_tables.hpp"
#include "orvella/dsp/drums.hpp"
#include "param_table.hpp"

#include <array>
#include <string>

namespace orvella::dsp::tables {
namespace {

// A choice gives its default as a position in its list, so an entry put in front of "Saw" would
// become the default wave of both oscillators.
std::vector<std::string> osc_waves() {
    return { "Saw", "Square", "Sine", "Triangle", "Wavetable" };
}

// Both oscillators offer this list, and "Loaded file" is its last entry, at position 8. The two
// wav slots are declared in synth_descriptor().
std::vector<std::string> wavetables() {
    return { "Basic shapes", "Harmonics", "Pulse width", "Vocal",      "Metallic",
             "Sync",         "Fold",      "Organ",       "Loaded file" };
}

// The LFOs, envelope 2 and the macros named here are the families placed in synth_params().
// Another LFO or macro in those loops would need an entry here to be usable as a source.
std::vector<std::string> mod_sources() {
    return { "None",     "LFO 1",   "LFO 2",   "Envelope 2", "Velocity", "Mod wheel",
             "Pressure", "Macro 1", "Macro 2", "Macro 3",    "Macro 4" };
}

// Some targets are themselves modulators: the rates and depths of the LFOs and the depth of
// envelope 2 can be modulated by another slot. "None" stays first because every slot defaults to
// position 0.
std::vector<std::string> mod_targets() {
    return { "None",         "Pitch",       "Osc 1 pitch",     "Osc 2 pitch",    "Osc 1 level",
             "Osc 2 level",  "Sub level",   "Noise",           "Cutoff",         "Resonance",
             "Filter drive", "Volume",      "Osc 1 position",  "Osc 2 position", "FM",
             "Chorus",       "Delay",       "Reverb",          "Detune",         "Attack",
             "Decay",        "Release",     "Filter envelope", "LFO 1 rate",     "LFO 2 rate",
             "LFO 1 depth",  "LFO 2 depth", "Envelope 2 depth" };
}

// These are labels for a macro, chosen apart from its value. A name such as "Reverb" does not pick
// a target here; that is done in the modulation slots, with the macro as source.
std::vector<std::string> macro_names() {
    return { "Auto",      "Brightness", "Timbre",  "Resonance", "Bite",      "Grit",    "Drive",
             "Warmth",    "Air",        "Breath",  "Sub",       "Body",      "Width",   "Detune",
             "Thickness", "Motion",     "Vibrato", "Wobble",    "Speed",     "Tremolo", "Space",
             "Reverb",    "Echo",       "Chorus",  "Shimmer",   "Attack",    "Release", "Length",
             "Swell",     "Morph",      "Shape",   "Metal",     "FM",        "Sweep",   "Growl",
             "Impact",    "Punch",      "Octave",  "Fifth",     "Pitch",     "Glow",    "Color",
             "Vowel",     "Fold",       "Sync",    "Ring",      "Hollow",    "Fade",    "Dirt",
             "Squelch",   "Bloom",      "Drift",   "Pulse",     "Harmonics", "Hammer",  "Depth" };
}

// The calls below fill the indices 0 to 126 once each, though not in rising order. A new parameter
// belongs at 127 or later, with the size raised to match; put in between, it would shift indices
// that saved projects rely on.
std::vector<ParamSpec> synth_params() {
    ParamTable t("synth", 127);
    // An entry's place in the list is its index, so "cutoff" is 5 and "key_track" is 34. The list
    // must keep its 35 entries, as LFO 1 starts at 35. Oscillator 1 has its wave and detune here
    // as plain "wave" and "detune", while those of oscillator 2 carry its number.
    t.put_run(
        0, {
               choice("wave", "Osc 1 wave", osc_waves(), 0),
               number("attack", "Attack", "ms", 0.5f, 2000, 5),
               number("decay", "Decay", "ms", 1, 4000, 300),
               number("sustain", "Sustain", "%", 0, 100, 70),
               number("release", "Release", "ms", 1, 8000, 400),
               number("cutoff", "Cutoff", "Hz", 40, 18000, 2500),
               number("resonance", "Resonance", "%", 0, 95, 20),
               number("env_amount", "Filter envelope", "%", 0, 100, 40),
               number("detune", "Osc 1 detune", "cents", 0, 50, 8),
               number("velocity", "Velocity sensitivity", "%", 0, 100, 70),
               number("volume", "Volume", "dB", -48, 6, -12),
               number("bend_range", "Pitch bend range", "st", 1, 24, 2),
               toggle("mpe", "MPE (channel 1 global, 48 st per note)", false),
               number("osc1_octave", "Osc 1 octave", "oct", -3, 3, 0),
               number("osc1_semi", "Osc 1 semitones", "semi", -12, 12, 0),
               number("osc1_fine", "Osc 1 fine", "cents", -50, 50, 0),
               number("osc1_level", "Osc 1 level", "%", 0, 100, 100),
               number("osc1_voices", "Osc 1 unison", "voices", 1, 16, 2),
               choice("osc2_wave", "Osc 2 wave", osc_waves(), 0),
               number("osc2_octave", "Osc 2 octave", "oct", -3, 3, 0),
               number("osc2_semi", "Osc 2 semitones", "semi", -12, 12, 0),
               number("osc2_fine", "Osc 2 fine", "cents", -50, 50, 0),
               number("osc2_level", "Osc 2 level", "%", 0, 100, 0),
               number("osc2_voices", "Osc 2 unison", "voices", 1, 16, 1),
               number("osc2_detune", "Osc 2 detune", "cents", 0, 50, 8),
               number("sub_level", "Sub level", "%", 0, 100, 0),
               choice("sub_octave", "Sub octave", { "-1 octave", "-2 octaves", "Same octave" }, 0),
               number("noise", "Noise", "%", 0, 100, 0),
               number("spread", "Stereo spread", "%", 0, 100, 50),
               number("drift", "Analog drift", "%", 0, 100, 10),
               number("glide", "Glide", "ms", 0, 2000, 0),
               choice("mode", "Voice mode", { "Poly", "Mono", "Legato" }, 0),
               choice("filter_type", "Filter type",
                      { "Low-pass 12 dB", "Low-pass 24 dB", "Ladder 24 dB", "High-pass",
                        "Band-pass", "Notch" },
                      0),
               number("drive", "Filter drive", "%", 0, 100, 0),
               number("key_track", "Key tracking", "%", 0, 100, 0),
           });
    for (int n = 1; n <= 2; ++n) {
        // LFO 1 takes 35 to 39 and LFO 2 takes 40 to 44. Their depths are not part of the run but
        // stand at 96 and 97, so a sixth entry here would run into the next family.
        const auto base = static_cast<std::size_t>(35 + 5 * (n - 1));
        const auto id = "lfo" + std::to_string(n);
        const auto name = "LFO " + std::to_string(n);
        t.put_run(base, {
                            choice(id + "_shape", name + " shape", shape_labels(), 0),
                            number(id + "_rate", name + " rate", "Hz", 0.05f, 20, 4),
                            toggle(id + "_sync", name + " sync", false),
                            choice(id + "_note", name + " note", note_labels(), 5),
                            toggle(id + "_retrig", name + " retrigger", true),
                        });
    }
    // Takes 45 to 48, right before the macro values. The depth of this envelope is placed by
    // itself at 126.
    t.put_run(45, {
                      number("env2_attack", "Envelope 2 attack", "ms", 0.5f, 4000, 5),
                      number("env2_decay", "Envelope 2 decay", "ms", 1, 8000, 400),
                      number("env2_sustain", "Envelope 2 sustain", "%", 0, 100, 0),
                      number("env2_release", "Envelope 2 release", "ms", 1, 8000, 400),
                  });
    // Each macro has its value in one block and its name in another: macro 3 has its value at 51
    // and its name at 100.
    for (int n = 1; n <= 4; ++n) {
        const auto num = std::to_string(n);
        t.put(static_cast<std::size_t>(48 + n),
              number("macro" + num, "Macro " + num, "%", 0, 100, 0));
        t.put(static_cast<std::size_t>(97 + n),
              choice("macro" + num + "_name", "Macro " + num + " name", macro_names(), 0));
    }
    for (int n = 1; n <= 16; ++n) {
        // Slots 1 to 8 fill 53 to 76 and slots 9 to 16 fill 102 to 125, three indices each: slot 8
        // starts at 74 and slot 9 at 102. The ids keep counting across the gap, so "mod9" does not
        // directly follow "mod8" in the table.
        const auto base = static_cast<std::size_t>(n <= 8 ? 53 + 3 * (n - 1) : 102 + 3 * (n - 9));
        const auto id = "mod" + std::to_string(n);
        const auto name = "Modulation " + std::to_string(n);
        t.put_run(base, {
                            choice(id + "_source", name + " source", mod_sources(), 0),
                            choice(id + "_target", name + " target", mod_targets(), 0),
                            number(id + "_amount", name + " amount", "%", -100, 100, 0),
                        });
    }
    // Twenty-one entries from 77 to 97, ending right before the macro names at 98. The note
    // choices default to positions in note_labels(), 6 for the delay and 2 for the arpeggio, so a
    // change in the order of that shared list changes these defaults.
    t.put_run(77, {
                      choice("osc1_table", "Osc 1 wavetable", wavetables(), 0),
                      number("osc1_position", "Osc 1 position", "%", 0, 100, 0),
                      choice("osc2_table", "Osc 2 wavetable", wavetables(), 0),
                      number("osc2_position", "Osc 2 position", "%", 0, 100, 0),
                      number("fm", "FM", "%", 0, 100, 0),
                      toggle("sync", "Sync", false),
                      number("ring", "Ring", "%", 0, 100, 0),
                      number("fx_chorus", "Chorus", "%", 0, 100, 0),
                      number("fx_delay", "Delay", "%", 0, 100, 0),
                      choice("fx_delay_note", "Delay time", note_labels(), 6),
                      number("fx_delay_feedback", "Delay feedback", "%", 0, 90, 35),
                      number("fx_reverb", "Reverb", "%", 0, 100, 0),
                      number("fx_reverb_decay", "Reverb decay", "s", 0.3f, 10, 2.5f),
                      toggle("arp", "Arpeggiator", false),
                      choice("arp_mode", "Arpeggio",
                             { "Up", "Down", "Up and down", "Random", "As played" }, 0),
                      choice("arp_note", "Arpeggio rate", note_labels(), 2),
                      number("arp_octaves", "Arpeggio octaves", "octaves", 1, 4, 1),
                      number("arp_gate", "Arpeggio gate", "%", 10, 100, 60),
                      toggle("arp_hold", "Hold", false),
                      number("lfo1_depth", "LFO 1 depth", "%", 0, 100, 100),
                      number("lfo2_depth", "LFO 2 depth", "%", 0, 100, 100),
                  });
    t.put(126, number("env2_depth", "Envelope 2 depth", "%", 0, 100, 100));
    // The table is given up here, so nothing may be put into it after this call.
    return std::move(t).finish();
}

// The pads' identifiers and names live in the drum machine's own table.
constexpr const auto& k_pads = drum_pads;

// Lays out 221 indices: four controls a pad in two blocks, then pan, character, the shared
// effects, seven more controls a pad and one last global. The ids are built from the pad ids, so
// renaming a pad's id renames all its parameters.
std::vector<ParamSpec> drums_params() {
    ParamTable t("drums", 221);
    // k counts from 1 to fit the index formulas, while k_pads counts from 0, hence the k - 1. The
    // pad table needs at least sixteen entries.
    for (std::size_t k = 1; k <= 16; ++k) {
        const std::string id{ k_pads[k - 1].id };
        const std::string name{ k_pads[k - 1].name };
        // Pads 13 to 16 came later: their first four controls follow "volume".
        const std::size_t first = k <= 12 ? 4 * (k - 1) : 51 + 4 * (k - 13);
        t.put_run(first, {
                             number(id + "_level", name + " level", "%", 0, 100, 80),
                             number(id + "_tune", name + " tune", "st", -12, 12, 0),
                             number(id + "_decay", name + " decay", "%", 10, 400, 100),
                             number(id + "_tone", name + " tone", "%", 0, 100, 50),
                         });
        t.put(66 + k, number(id + "_pan", name + " pan", "%", -100, 100, 0));
        t.put(82 + k, choice(id + "_model", name + " character", { "808", "909", "Acoustic" }, 0));
        // Seven indices a pad, from 108 for pad 1 and 115 for pad 2 up to 219 for pad 16. An
        // eighth entry would overlap the next pad unless the factor of 7 and the indices after it
        // changed too. The cuts default to the outer ends of their ranges, and both sends to 100
        // %.
        t.put_run(108 + 7 * (k - 1),
                  {
                      number(id + "_attack", name + " attack", "ms", 0, 100, 0),
                      number(id + "_pitch", name + " pitch envelope", "st", -24, 24, 0),
                      number(id + "_pitch_decay", name + " pitch decay", "ms", 5, 1000, 80),
                      number(id + "_low_cut", name + " low cut", "Hz", 20, 2000, 20),
                      number(id + "_high_cut", name + " high cut", "Hz", 500, 20000, 20000),
                      number(id + "_delay", name + " delay send", "%", 0, 100, 100),
                      number(id + "_reverb", name + " reverb send", "%", 0, 100, 100),
                  });
    }
    // Fills the gap that the pad formula leaves between pads 12 and 13.
    t.put_run(48, {
                      number("accent", "Accent", "%", 0, 100, 60),
                      number("drive", "Drive", "%", 0, 100, 0),
                      number("volume", "Volume", "dB", -48, 6, -6),
                  });
    // Nine shared controls from 99 to 107, between the characters and the seven controls a pad.
    // "delay" and "room" default to 0 although the sends of the pads default to 100.
    t.put_run(99, {
                      number("room", "Room", "%", 0, 100, 0),
                      number("crush", "Crush", "%", 0, 100, 0),
                      number("comp", "Compression", "%", 0, 100, 0),
                      number("low", "Bass", "dB", -12, 12, 0),
                      number("high", "Treble", "dB", -12, 12, 0),
                      choice("delay_note", "Delay time", note_labels(), 6),
                      number("delay_feedback", "Delay feedback", "%", 0, 90, 35),
                      number("delay", "Delay", "%", 0, 100, 0),
                      number("room_size", "Room size", "%", 0, 100, 35),
                  });
    // The last index, right after pad 16's reverb send at 219.
    t.put(220, number("analog", "Analog", "%", 0, 100, 0));
    return std::move(t).finish();
}

} // namespace

// Gathers all that describes the synth in one value; the parameter order comes from
// synth_params(). Its id is the same "synth" that the parameter table is created with.
ProcessorDescriptor synth_descriptor() {
    ProcessorDescriptor d;
    d.id = "synth";
    d.name = "Kesto-Synth";
    d.params = synth_params();
    d.meters = unnamed(293);
    d.files = {
        { "table1", "Wavetable 1", { "wav" }, FileKind::audio },
        { "table2", "Wavetable 2", { "wav" }, FileKind::audio },
    };
    d.category = "Instrument";
    d.description = "Polyphonic synthesizer: two oscillators with unison, sub, noise, analog "
                    "drift, glide, MPE.";
    d.instrument = true;
    return d;
}

ProcessorDescriptor drums_descriptor() {
    ProcessorDescriptor d;
    d.id = "drums";
    d.name = "Kesto-Drums";
    d.params = drums_params();
    d.meters = unnamed(16);
    // One file slot a pad, in pad order, with the same id that starts the pad's parameter ids. The
    // label is "Sample" for each, so the id tells the slots apart. This loop follows the size of
    // k_pads while the parameters and meters are fixed at sixteen, so the three agree only with
    // sixteen pads.
    for (const auto& pad : k_pads) {
        d.files.push_back({ std::string(pad.id), "Sample", audio_file_extensions(), FileKind::audio });
    }
    d.category = "Instrument";
    d.description =
        "Drum machine: sixteen pads in 808, 909 or acoustic character, or your own samples.";
    d.instrument = true;
    return d;
}

} // namespace orvella::dsp::tables
