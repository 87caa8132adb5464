// Parameter tables of the space, stereo and utility processors.

#include "builtin_tables.hpp"
#include "param_table.hpp"

#include <string>

namespace orvella::dsp::tables {
namespace {

// The reverb lists of space_settings address these entries by id, so their order may differ from
// the order there, but an id must keep its spelling.
std::vector<ParamSpec> reverb_params() {
    // The count equals the number of entries below and has to change with them.
    ParamTable t("reverb", 22);
    // An entry's position is the index that set_param receives, so inserting one in the middle
    // shifts the index of those after it. The numeric arguments of number run minimum, maximum,
    // default. A choice stores the index of its label: the reverb rows use 0 to 3 for Room, Hall,
    // Space and Plate, so reordering these labels would change which type a row selects.
    t.put_run(0, {
                     choice("type", "Space",
                            { "Room", "Hall", "Space", "Plate", "Spring", "Shimmer" }, 1),
                     number("decay", "Decay", "s", 0.2f, 20, 2),
                     number("predelay", "Pre-delay", "ms", 0, 200, 20),
                     number("low_cut", "Low cut", "Hz", 20, 1000, 100),
                     number("high_cut", "High cut", "Hz", 1000, 20000, 9000),
                     number("width", "Width", "%", 0, 150, 100),
                     number("mix", "Mix", "%", 0, 100, 25),
                     number("duck", "Ducking", "%", 0, 100, 0),
                     number("size", "Size", "%", 0, 100, 60),
                     number("early", "Early / late", "%", 0, 100, 40),
                     number("treble", "Treble decay", "%", 10, 100, 45),
                     number("bass", "Bass decay", "%", 50, 200, 120),
                     number("diffusion", "Diffusion", "%", 0, 100, 80),
                     number("modulation", "Modulation", "%", 0, 100, 40),
                     toggle("freeze", "Freeze", false),
                     number("shimmer", "Shimmer", "%", 0, 100, 50),
                     toggle("predelay_sync", "Pre-delay sync", false),
                     choice("predelay_note", "Pre-delay note", note_labels(), 2),
                     number("mod_rate", "Modulation rate", "Hz", 0.1f, 5, 0.37f),
                     number("crossover", "Bass crossover", "Hz", 80, 1000, 250),
                     number("duck_release", "Ducking release", "ms", 50, 2000, 300),
                     choice("color", "Color", { "Clean", "80s", "Vintage" }, 0),
                 });
    // Finishing consumes the table, so t must not be used after this.
    return std::move(t).finish();
}

// Holds each id the echo lists of space_settings use; a missing one would make the whole list be
// refused.
std::vector<ParamSpec> delay_params() {
    ParamTable t("delay", 14);
    // The model indices 0 and 1 set by space_settings mean Digital and Tape here. The note index
    // refers to note_labels(), the same list the reverb uses for its pre-delay note, so a change
    // to that list affects both tables. Feedback ends at 95 %, short of full return, and the right
    // offset is signed.
    t.put_run(0, {
                     number("time", "Time", "ms", 1, 4000, 375),
                     number("feedback", "Feedback", "%", 0, 95, 35),
                     toggle("pingpong", "Ping-pong", false),
                     number("low_cut", "Low cut", "Hz", 20, 2000, 100),
                     number("high_cut", "High cut", "Hz", 1000, 20000, 8000),
                     number("mix", "Mix", "%", 0, 100, 30),
                     toggle("sync", "Sync to tempo", false),
                     choice("note", "Note", note_labels(), 6),
                     choice("model", "Model", { "Digital", "Tape", "Analog" }, 0),
                     number("wow", "Wow & flutter", "%", 0, 100, 25),
                     number("drive", "Drive", "%", 0, 100, 30),
                     number("offset", "Right offset", "ms", -50, 50, 0),
                     number("duck", "Ducking", "%", 0, 100, 0),
                     toggle("freeze", "Freeze", false),
                 });
    return std::move(t).finish();
}

// The two split ranges touch only at 1000 Hz, so the low split can equal the high split but not
// pass it. Widening either range gives up that guarantee.
std::vector<ParamSpec> imager_params() {
    ParamTable t("imager", 9);
    // The default widths rise from 100 over 110 to 130 %, so a fresh instance does not treat the
    // three bands alike.
    t.put_run(0, {
                     number("low_width", "Low width", "%", 0, 200, 100),
                     number("mid_width", "Mid width", "%", 0, 200, 110),
                     number("high_width", "High width", "%", 0, 200, 130),
                     number("low_split", "Low split", "Hz", 60, 1000, 250),
                     number("high_split", "High split", "Hz", 1000, 12000, 4000),
                     number("mono_bass", "Mono below", "Hz", 20, 500, 120),
                     number("output", "Output", "dB", -12, 12, 0),
                     number("stereoize", "Stereoize", "%", 0, 100, 0),
                     number("stereoize_time", "Stereoize time", "ms", 1, 30, 12),
                 });
    return std::move(t).finish();
}

// Left and right have separate delays of 0 to 20 ms, so the difference between the sides can reach
// 20 ms either way without a negative delay.
std::vector<ParamSpec> utility_params() {
    ParamTable t("utility", 13);
    // The default of bass_mono is the bottom of its range, 20 Hz, whereas the imager's similar
    // mono_bass starts at 120 Hz.
    t.put_run(0, {
                     number("gain", "Gain", "dB", -48, 24, 0),
                     number("width", "Width", "%", 0, 200, 100),
                     toggle("mono", "Mono", false),
                     toggle("invert_left", "Invert left", false),
                     toggle("invert_right", "Invert right", false),
                     toggle("swap", "Swap channels", false),
                     number("balance", "Balance", "%", -100, 100, 0),
                     number("delay_left", "Delay left", "ms", 0, 20, 0),
                     number("delay_right", "Delay right", "ms", 0, 20, 0),
                     number("rotation", "Phase rotation", "°", 0, 180, 0),
                     number("rotation_freq", "Rotation at", "Hz", 20, 2000, 100),
                     toggle("dc", "DC filter", false),
                     number("bass_mono", "Mono below", "Hz", 20, 500, 20),
                 });
    return std::move(t).finish();
}

// The source labels stand in the order of the codes in SpectrumAnalyzer: 0 both sides, 1 left, 2
// right, 3 side. Reordering them would make a label pick a different signal in its push.
std::vector<ParamSpec> analyzer_params() {
    ParamTable t("analyzer", 6);
    // The stored range is a label index, not decibels: the default 1 means 90 dB. The decay is in
    // dB per second, the unit that suits a fall speed scaled by elapsed time.
    t.put_run(0, {
                     number("decay", "Fall speed", "dB/s", 1, 60, 20),
                     choice("view", "View", { "Curve", "Bars", "Spectrogram" }, 0),
                     choice("source", "Source", { "Stereo", "Left", "Right", "Side" }, 0),
                     choice("range", "Range", { "60 dB", "90 dB", "120 dB" }, 1),
                     number("tilt", "Tilt", "dB/oct", 0, 6, 0),
                     toggle("hold", "Peak hold", true),
                 });
    return std::move(t).finish();
}

// The reference range spans about a semitone either side of 440 Hz, which is 415.3 Hz below and
// 466.2 Hz above.
std::vector<ParamSpec> tuner_params() {
    ParamTable t("tuner", 3);
    t.put_run(0, {
                     number("reference", "Reference A4", "Hz", 415, 466, 440),
                     toggle("mute", "Mute while tuning", false),
                     choice("view", "View", { "Needle", "Strobe" }, 0),
                 });
    return std::move(t).finish();
}

// Key and scale are stored as indices. The key labels climb in semitones from C, so index 9 is A;
// the custom scale is the last entry, index 8.
std::vector<ParamSpec> pitch_correct_params() {
    ParamTable t("pitch_correct", 11);
    // The note mask travels as a float, which holds whole numbers up to 4095 exactly. Bits 0, 4
    // and 7 alone give 1 + 16 + 128 = 145. Harmony indices 0 to 3 lie above the sung note and 4 to
    // 6 below it.
    t.put_run(0, {
                     choice("key", "Key",
                            { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" }, 0),
                     choice("scale", "Scale",
                            { "Chromatic", "Major", "Minor", "Harmonic minor", "Dorian",
                              "Pentatonic major", "Pentatonic minor", "Blues", "Custom" },
                            0),
                     number("speed", "Retune speed", "ms", 0, 400, 25),
                     number("humanize", "Humanize", "%", 0, 100, 0),
                     number("amount", "Amount", "%", 0, 100, 100),
                     number("transpose", "Transpose", "st", -12, 12, 0),
                     // A bit mask of the twelve pitch classes, all on.
                     number("notes", "Custom notes", "", 0, 4095, 4095),
                     number("tolerance", "Tolerance", "cents", 0, 50, 0),
                     choice("mode", "Mode", { "Natural", "Staircase", "Harmony" }, 0),
                     choice("harmony", "Harmony",
                            { "Third above", "Fifth above", "Sixth above", "Octave above",
                              "Third below", "Fourth below", "Octave below" },
                            0),
                     number("harmony_level", "Harmony level", "%", 0, 100, 60),
                 });
    return std::move(t).finish();
}

// The voices parameter holds a label index, so its value is 0 for two voices and 1 for four, never
// the voice count itself.
std::vector<ParamSpec> doubler_params() {
    ParamTable t("doubler", 8);
    t.put_run(0, {
                     choice("voices", "Voices", { "2", "4" }, 0),
                     number("detune", "Detune", "ct", 0, 50, 8),
                     number("delay", "Delay", "ms", 0, 60, 10),
                     number("width", "Width", "%", 0, 100, 80),
                     number("drift", "Drift", "%", 0, 100, 30),
                     number("low_cut", "Low cut", "Hz", 20, 1000, 150),
                     number("mix", "Doubles", "%", 0, 100, 50),
                     number("output", "Output", "dB", -12, 12, 0),
                 });
    return std::move(t).finish();
}

} // namespace

// The id given here matches the one passed to ParamTable in reverb_params; keep the two the same.
ProcessorDescriptor reverb_descriptor() {
    return describe("reverb", "Kesto-Verb", "Space", reverb_params(),
                    named_then_unnamed({ "Input", "Tail" }, 256),
                    "Room, hall, space, plate, spring and shimmer, in the color of an era, with "
                    "freeze and ducking.");
}

// Input comes before Echoes, so code that reads these by position depends on that order.
ProcessorDescriptor delay_descriptor() {
    return describe("delay", "Kesto-Delay", "Space", delay_params(),
                    named_then_unnamed({ "Input", "Echoes" }, 128),
                    "Digital, tape or analog echoes, ping-pong and tempo sync.");
}

ProcessorDescriptor imager_descriptor() {
    return describe("imager", "Kesto-Wide", "Stereo", imager_params(),
                    named_then_unnamed({ "Correlation", "Width" }, 128),
                    "Width per band, mono lows and a goniometer: wide mixes that stay solid.");
}

// Names both of its readings and adds no unnamed ones, unlike the reverb, delay and imager.
ProcessorDescriptor utility_descriptor() {
    return describe("utility", "Kesto-Utility", "Utility", utility_params(),
                    { "Correlation", "Balance" },
                    "Gain, balance, width, mono, polarity, time alignment and phase rotation.");
}

// Its readings are all unnamed, so they can be told apart only by position.
ProcessorDescriptor analyzer_descriptor() {
    return describe("analyzer", "Kesto-Scope", "Utility", analyzer_params(), unnamed(128),
                    "Spectrum analyzer.");
}

ProcessorDescriptor tuner_descriptor() {
    return describe("tuner", "Kesto-Tuner", "Utility", tuner_params(), { "Frequency", "Clarity" },
                    "Chromatic tuner for guitar, bass and voice.");
}

// Seven named readings in a fixed order: two pitches and a target, then the clarity, then what was
// heard of key and scale with its certainty.
ProcessorDescriptor pitch_correct_descriptor() {
    return describe("pitch_correct", "Kesto-Correct", "Utility", pitch_correct_params(),
                    { "Input pitch", "Output pitch", "Target note", "Clarity", "Key heard",
                      "Scale heard", "Key certainty" },
                    "Automatic pitch correction for voice, from natural to the robot effect.");
}

// The empty braces mean this processor names no readings.
ProcessorDescriptor doubler_descriptor() {
    return describe("doubler", "Kesto-Doubler", "Stereo", doubler_params(), {},
                    "Double tracking: detuned, delayed and drifting copies spread across the "
                    "sides, for wide vocals and guitars.");
}

} // namespace orvella::dsp::tables
