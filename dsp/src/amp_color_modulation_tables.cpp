// Parameter tables of the amp rig, the color processors and the modulation
// effects.

#include "builtin_tables.hpp"
#include "param_table.hpp"

#include <array>
#include <string>

namespace orvella::dsp::tables {
namespace {

// Twenty-two labels, with "Empty" at position 0 and "Yellow Drive" at 21. amp_rig_params calls
// this once per pedal and sets 0 as the default, so a new rig starts with empty pedals. A label
// inserted in the middle would shift the position of those behind it, so a new type belongs at the
// end.
std::vector<std::string> pedal_types() {
    return { "Empty",        "Clean Boost", "Green Drive", "Orange Dist",  "Vintage Fuzz",
             "Compressor",   "Chorus",      "Phaser",      "Flanger",      "Tremolo",
             "Tape Delay",   "Reverb",      "Capture",     "Gold Drive",   "Blue Drive",
             "Black Dist",   "Big Fuzz",    "Metal Dist",  "Treble Boost", "Wah",
             "Analog Delay", "Yellow Drive" };
}

// Fills 51 slots in three pieces: general settings at 0 to 9, pedals at 10 to 29 and 31 to 50, and
// the amp model at 30. The pieces must meet without gap or overlap, so a setting added to the
// first run would land on pedal 1, which starts at 10.
std::vector<ParamSpec> amp_rig_params() {
    ParamTable t("amp_rig", 51);
    // Ten entries from index 0, so the order in the list is the index: "input" is 0 and
    // "normalize" is 9. The gate's default of -100 is also its minimum, the value its label gives
    // as off.
    t.put_run(0, {
                     number("input", "Input", "dB", -24, 24, 0),
                     number("gate", "Gate (-100 = off)", "dB", -100, -20, -100),
                     number("gain", "Gain", "", 0, 10, 5),
                     number("bass", "Bass", "", 0, 10, 5),
                     number("mid", "Middle", "", 0, 10, 5),
                     number("treble", "Treble", "", 0, 10, 5),
                     number("presence", "Presence", "", 0, 10, 5),
                     number("master", "Master", "dB", -24, 12, 0),
                     choice("cab", "Cabinet",
                            { "4x12 V30", "4x12 Greenback", "2x12 Blue (open)", "2x12 US (open)",
                              "4x10 US (open)", "1x12 US (open)", "4x10 bass", "8x10 bass",
                              "1x15 bass", "Direct", "Impulse response" },
                            0),
                     toggle("normalize", "Normalize loudness", true),
                 });
    // Pedals 1 to 4 start at 10, 15, 20 and 25, pedals 5 to 8 at 31, 36, 41 and 46. Pedal 4
    // therefore ends at 29, pedal 5 starts just past the amp model at 30, and pedal 8 ends at 50,
    // the last of the 51 slots.
    for (std::size_t n = 1; n <= 8; ++n) {
        // Pedals 5 to 8 sit behind "amp": indices are stored in projects and
        // never move.
        const std::size_t first = n <= 4 ? 10 + 5 * (n - 1) : 31 + 5 * (n - 5);
        // Prefix of the five ids of one pedal, for example "p3_type" and "p3_k1". The file slots
        // in amp_rig_files spell the same pedal "pedal3", so the two keys are not interchangeable.
        const auto id = "p" + std::to_string(n);
        const auto name = "Pedal " + std::to_string(n);
        // The five entries here are the 5 in the formula for `first`. A sixth entry per pedal
        // would run into the next pedal's type, and for pedal 4 into the amp model.
        t.put_run(first, {
                             choice(id + "_type", name, pedal_types(), 0),
                             toggle(id + "_on", name + " on", true),
                             number(id + "_k1", name + " knob 1", "", 0, 10, 5),
                             number(id + "_k2", name + " knob 2", "", 0, 10, 5),
                             number(id + "_k3", name + " knob 3", "", 0, 10, 5),
                         });
    }
    // Stands alone between the two groups of pedals. The default 2 counts from zero and picks "US
    // Super 4x10"; "Capture" is position 0.
    t.put(30,
          choice("amp", "Amp model",
                 { "Capture", "US Twin", "US Super 4x10", "US Deluxe", "Tweed Deluxe 57",
                   "Tweed Bass 59", "Voxy 15 Top Boost", "Brit 45 Bluesbreaker", "Brit Plexi 100",
                   "Boutique 59", "Cali Mark IV", "Panama 52", "Bass Classic", "Bass Flip 15" },
                 2));
    // finish is called on an rvalue, so the table is given up here and must not be used
    // afterwards. The other builders end the same way.
    return std::move(t).finish();
}

// Ten slots in a fixed order: the amp capture first, pedal n at position n, and the cabinet
// impulse response last at 9. The amp and the pedals take "nam" captures, while the impulse
// response takes ordinary audio files and so has a different kind.
std::vector<FileSlot> amp_rig_files() {
    std::vector<FileSlot> files;
    files.push_back({ "amp", "Amp captures", { "nam" }, FileKind::amp_capture });
    for (int n = 1; n <= 8; ++n) {
        const auto num = std::to_string(n);
        files.push_back(
            { "pedal" + num, "Pedal " + num + " captures", { "nam" }, FileKind::amp_capture });
    }
    files.push_back({ "ir", "Cabinet IR", { "wav", "flac", "aif", "aiff" }, FileKind::audio });
    return files;
}

// Thirteen settings at 0 to 12, in list order. Related settings are not always neighbours: "mid"
// is at 8 but its frequency is at 12. Tone starts at the top of its range and low cut at the
// bottom of its own.
std::vector<ParamSpec> drive_params() {
    ParamTable t("drive", 13);
    t.put_run(0, {
                     choice("mode", "Type",
                            { "Overdrive", "Distortion", "Fuzz", "Tube", "Tape", "Transformer",
                              "Rectifier" },
                            0),
                     number("drive", "Drive", "%", 0, 100, 35),
                     number("tone", "Tone", "Hz", 500, 20000, 20000),
                     number("level", "Level", "dB", -24, 24, 0),
                     number("mix", "Mix", "%", 0, 100, 100),
                     number("low_cut", "Low cut", "Hz", 20, 600, 20),
                     number("bias", "Bias", "%", 0, 100, 0),
                     number("bass", "Bass", "dB", -12, 12, 0),
                     number("mid", "Middle", "dB", -12, 12, 0),
                     toggle("auto_gain", "Auto gain", false),
                     number("focus", "Focus", "dB", -12, 12, 0),
                     number("focus_freq", "Focus frequency", "Hz", 40, 10000, 1000),
                     number("mid_freq", "Middle frequency", "Hz", 200, 5000, 800),
                 });
    return std::move(t).finish();
}

// The id "drive" carries the label "Input" and is a level in dB here, unlike the percentage of the
// same id in drive_params. Bias also differs between the two: it is signed here, from -100 to 100,
// but runs from 0 to 100 there. The defaults at position 1 pick "15 ips" and the tape "456".
std::vector<ParamSpec> tape_params() {
    ParamTable t("tape", 10);
    t.put_run(0, {
                     number("drive", "Input", "dB", -12, 24, 0),
                     choice("speed", "Speed", { "7.5 ips", "15 ips", "30 ips" }, 1),
                     number("bump", "Head bump", "dB", 0, 6, 1.5f),
                     number("wow", "Wow & flutter", "%", 0, 100, 0),
                     number("hiss", "Hiss", "%", 0, 100, 0),
                     number("bias", "Bias", "%", -100, 100, 0),
                     number("output", "Output", "dB", -18, 12, 0),
                     number("mix", "Mix", "%", 0, 100, 100),
                     choice("machine", "Machine",
                            { "Studio A80", "Mastering 102", "Vintage J37", "Cassette" }, 0),
                     choice("tape", "Tape", { "GP9", "456", "250" }, 1),
                 });
    return std::move(t).finish();
}

// Ten settings, with rate in Hz beside a tempo switch and a note choice. The default 11 is a
// position in the shared note_labels list, so a change to that list can change which note a new
// chorus starts on. Feedback has no negative side and starts at 0, unlike the flanger's.
std::vector<ParamSpec> chorus_params() {
    ParamTable t("chorus", 10);
    t.put_run(0, {
                     number("rate", "Rate", "Hz", 0.05f, 8, 0.8f),
                     number("depth", "Depth", "%", 0, 100, 40),
                     number("delay", "Delay", "ms", 1, 30, 12),
                     number("feedback", "Feedback", "%", 0, 90, 0),
                     number("mix", "Mix", "%", 0, 100, 50),
                     toggle("sync", "Sync to tempo", false),
                     choice("note", "Note", note_labels(), 11),
                     choice("voices", "Voices", { "1 voice", "2 voices", "Ensemble" }, 0),
                     number("stereo", "Stereo", "°", 0, 180, 90),
                     number("tone", "Tone", "Hz", 1000, 20000, 20000),
                 });
    return std::move(t).finish();
}

// Feedback is signed, from -95 to 95 %, and stops short of 100 on both sides; its sign sets the
// polarity. The id "delay" is shown as "Manual", so look it up by id and not by label.
std::vector<ParamSpec> flanger_params() {
    ParamTable t("flanger", 10);
    t.put_run(0, {
                     number("rate", "Rate", "Hz", 0.02f, 5, 0.25f),
                     number("depth", "Depth", "%", 0, 100, 70),
                     number("delay", "Manual", "ms", 0.1f, 8, 1),
                     number("feedback", "Feedback", "%", -95, 95, 60),
                     number("stereo", "Stereo", "°", 0, 180, 90),
                     number("mix", "Mix", "%", 0, 100, 50),
                     number("output", "Output", "dB", -12, 6, 0),
                     toggle("sync", "Sync to tempo", false),
                     choice("note", "Note", note_labels(), 12),
                     toggle("through_zero", "Through zero", false),
                 });
    return std::move(t).finish();
}

// The ranges of "low" and "high" overlap between 500 and 2000 Hz, so the table by itself does not
// keep low below high: 2000 and 500 are both valid values. Stages is a position and not a count;
// the default 1 means "6 stages".
std::vector<ParamSpec> phaser_params() {
    ParamTable t("phaser", 10);
    t.put_run(
        0, {
               number("rate", "Rate", "Hz", 0.02f, 8, 0.4f),
               number("depth", "Depth", "%", 0, 100, 80),
               number("low", "Low", "Hz", 50, 2000, 250),
               number("high", "High", "Hz", 500, 12000, 3500),
               number("feedback", "Feedback", "%", -90, 90, 40),
               choice("stages", "Stages", { "4 stages", "6 stages", "8 stages", "12 stages" }, 1),
               number("stereo", "Stereo", "°", 0, 180, 90),
               number("mix", "Mix", "%", 0, 100, 50),
               toggle("sync", "Sync to tempo", false),
               choice("note", "Note", note_labels(), 12),
           });
    return std::move(t).finish();
}

// Thirteen general settings at 0 to 12, followed by sixteen step switches at 13 to 28, which fills
// the 29 slots. The note default 5 is a position in the list written out here and means "1/8"; the
// same number taken from note_labels need not mean the same note.
std::vector<ParamSpec> modulator_params() {
    ParamTable t("modulator", 29);
    t.put_run(0, {
                     choice("mode", "Mode",
                            { "Tremolo", "Auto-pan", "Cutter", "Vibrato", "Ring mod" }, 0),
                     toggle("sync", "Sync to tempo", true),
                     // The modulator keeps its own, shorter note list: no blank before T
                     // and D, no "1/2 T" or "1/2 D", and "4 bars" at the end.
                     choice("note", "Note",
                            { "1/32", "1/16T", "1/16", "1/16D", "1/8T", "1/8", "1/8D", "1/4T",
                              "1/4", "1/4D", "1/2", "1 bar", "2 bars", "4 bars" },
                            5),
                     number("rate", "Rate", "Hz", 0.05f, 40, 4),
                     number("depth", "Depth", "%", 0, 100, 60),
                     choice("shape", "Shape", shape_labels(), 0),
                     number("phase", "Stereo phase", "°", 0, 180, 0),
                     number("smooth", "Smooth", "%", 0, 100, 15),
                     choice("steps", "Steps", { "4", "8", "16" }, 2),
                     number("gate", "Gate length", "%", 5, 100, 60),
                     number("freq", "Frequency", "Hz", 20, 4000, 220),
                     number("mix", "Mix", "%", 0, 100, 100),
                     number("output", "Output", "dB", -12, 12, 0),
                 });
    // The default cutter pattern.
    constexpr std::array<bool, 16> step_on{ true, false, true, false, true, true, false, true,
                                            true, false, true, false, true, true, true,  false };
    // Steps count from 1 in ids and labels but from 0 in the pattern. Step 1 goes to index 13 and
    // reads step_on[0]; step 16 goes to 28 and reads step_on[15], which is off. The 12 is the
    // index of "output", the last general setting, so a setting added before the steps has to
    // raise it too.
    for (std::size_t n = 1; n <= 16; ++n) {
        const auto num = std::to_string(n);
        t.put(12 + n, toggle("s" + num, "Step " + num, step_on[n - 1]));
    }
    return std::move(t).finish();
}

// Two voices with the same four settings each, A at 0 to 3 and B at 4 to 7, then six common ones
// up to 13. By default voice A is an octave up at full level, while voice B is set an octave down
// with its level at 0 %.
std::vector<ParamSpec> pitch_params() {
    ParamTable t("pitch", 14);
    t.put_run(0, {
                     number("a_semis", "Voice A semitones", "st", -24, 24, 12),
                     number("a_cents", "Voice A cents", "ct", -50, 50, 0),
                     number("a_level", "Voice A level", "%", 0, 100, 100),
                     number("a_pan", "Voice A pan", "%", -100, 100, 0),
                     number("b_semis", "Voice B semitones", "st", -24, 24, -12),
                     number("b_cents", "Voice B cents", "ct", -50, 50, 0),
                     number("b_level", "Voice B level", "%", 0, 100, 0),
                     number("b_pan", "Voice B pan", "%", -100, 100, 0),
                     number("window", "Window", "ms", 10, 100, 40),
                     number("delay", "Delay", "ms", 0, 1000, 0),
                     number("feedback", "Feedback", "%", 0, 95, 0),
                     number("tone", "Tone", "Hz", 1000, 20000, 20000),
                     number("mix", "Mix", "%", 0, 100, 100),
                     number("output", "Output", "dB", -12, 12, 0),
                 });
    return std::move(t).finish();
}

} // namespace

// The only descriptor here that also carries file slots. They are not among the arguments of
// describe, so they are assigned to the finished descriptor before it is returned.
ProcessorDescriptor amp_rig_descriptor() {
    auto d = describe("amp_rig", "Kesto-Amp", "Amp & Cab", amp_rig_params(), { "Input", "Output" },
                      "Pick an amp, add pedals, choose a cabinet: a whole guitar or bass rig.");
    d.files = amp_rig_files();
    return d;
}

// The id "drive" is the one drive_params gives its ParamTable; the descriptors below repeat their
// table's id in the same way, so a renamed id has to change in both places.
ProcessorDescriptor drive_descriptor() {
    return describe("drive", "Kesto-Drive", "Color", drive_params(), unnamed(256),
                    "Overdrive, distortion, fuzz, tube, tape, transformer and rectifier, "
                    "oversampled.");
}

ProcessorDescriptor tape_descriptor() {
    return describe("tape", "Kesto-Tape", "Color", tape_params(), { "Input", "Output" },
                    "Tape machine: four machines, three tapes, warm saturation, head bump, wow "
                    "and flutter, hiss.");
}

ProcessorDescriptor chorus_descriptor() {
    return describe("chorus", "Kesto-Chorus", "Modulation", chorus_params(), {},
                    "Short modulated delays for width and shimmer; turns into a flanger with "
                    "feedback.");
}

ProcessorDescriptor flanger_descriptor() {
    return describe("flanger", "Kesto-Flanger", "Modulation", flanger_params(), {},
                    "Classic jet flanger with positive or negative feedback and stereo sweep.");
}

ProcessorDescriptor phaser_descriptor() {
    return describe("phaser", "Kesto-Phaser", "Modulation", phaser_params(), {},
                    "Swirling 4 to 12 stage phaser with feedback and stereo spread.");
}

// Passes three names, in the order "Gain", "Step", "Phase", where the other modulation descriptors
// in this group pass an empty list.
ProcessorDescriptor modulator_descriptor() {
    return describe("modulator", "Kesto-Mod", "Modulation", modulator_params(),
                    { "Gain", "Step", "Phase" },
                    "Tremolo, auto-pan, rhythmic cutter, vibrato and ring modulation, synced to "
                    "the tempo: from vintage amp wobble to wild stutters.");
}

ProcessorDescriptor pitch_descriptor() {
    return describe("pitch", "Kesto-Pitch", "Modulation", pitch_params(), {},
                    "Pitch shifter with two voices, delay and feedback: harmonies, octaves, "
                    "spiralling arpeggios.");
}

} // namespace orvella::dsp::tables
