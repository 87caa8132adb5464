// Parameter tables of the channel strip, the two equalizers and the filter.

#include "builtin_tables.hpp"
#include "param_table.hpp"

#include <string>

namespace orvella::dsp::tables {
namespace {

// The order fixes which number stands for which name: 0 is Clean, 1 Bus, 2 Opto and 3 FET, as in
// the Character enum of compressor.cpp. A name put in between would shift the ones after it.
std::vector<std::string> comp_characters() {
    return { "Clean", "Bus", "Opto", "FET" };
}

// Builds the table as one run from index 0, so a control's index is its position in the list:
// filters is 0, gate 4, comp 9, eq 17, drive 29 and auto_gain 35. A new entry belongs at the end,
// with the size raised to match, because one in the middle would move the indices after it.
// Position need not follow the group: low_bell is at 33, though the low band starts at 18.
std::vector<ParamSpec> channel_params() {
    ParamTable t("channel", 36);
    // In number the last three values are minimum, maximum and default, so hpf runs from 20 to
    // 1000 Hz and starts at 80. In choice the last value is the zero-based position of the default
    // label.
    t.put_run(
        0,
        {
            toggle("filters", "Filters", false),
            number("hpf", "High pass", "Hz", 20, 1000, 80),
            number("lpf", "Low pass", "Hz", 1000, 20000, 20000),
            choice("slope", "Slope", { "12 dB/oct", "24 dB/oct" }, 0),
            toggle("gate", "Gate", false),
            number("gate_threshold", "Gate threshold", "dB", -80, 0, -50),
            number("gate_range", "Gate range", "dB", -80, 0, -40),
            number("gate_attack", "Gate attack", "ms", 0.05f, 50, 1),
            number("gate_release", "Gate release", "ms", 5, 2000, 120),
            toggle("comp", "Compressor", false),
            choice("comp_type", "Character", comp_characters(), 0),
            number("comp_threshold", "Threshold", "dB", -60, 0, -18),
            number("comp_ratio", "Ratio", ":1", 1, 20, 3),
            number("comp_attack", "Attack", "ms", 0.05f, 100, 10),
            number("comp_release", "Release", "ms", 10, 1200, 150),
            number("comp_makeup", "Makeup", "dB", 0, 24, 0),
            number("comp_mix", "Mix", "%", 0, 100, 100),
            toggle("eq", "EQ", false),
            number("low_freq", "Low", "Hz", 30, 400, 100),
            number("low_gain", "Low gain", "dB", -15, 15, 0),
            number("lmf_freq", "Low mid", "Hz", 150, 2000, 400),
            number("lmf_gain", "Low mid gain", "dB", -15, 15, 0),
            number("lmf_q", "Low mid Q", "", 0.3f, 4, 0.9f),
            number("hmf_freq", "High mid", "Hz", 600, 8000, 2500),
            number("hmf_gain", "High mid gain", "dB", -15, 15, 0),
            number("hmf_q", "High mid Q", "", 0.3f, 4, 0.9f),
            number("high_freq", "High", "Hz", 2000, 16000, 8000),
            number("high_gain", "High gain", "dB", -15, 15, 0),
            number("order", "Module order", "", 0, 119, 0),
            toggle("drive", "Drive", false),
            number("drive_amount", "Drive amount", "%", 0, 100, 30),
            number("output", "Output", "dB", -18, 18, 0),
            choice("character", "Character",
                   { "Soft", "British Warm", "British Bright", "American Punch", "Nashville" }, 0),
            toggle("low_bell", "Low bell", false),
            toggle("high_bell", "High bell", false),
            toggle("auto_gain", "Auto gain", false),
        });
    // finish is called on the table as an rvalue, so this has to be the last use of t.
    return std::move(t).finish();
}

// Lays 16 bands out over 211 slots in two blocks per band, with no gap left over. The main block
// of band n starts at 10 * (n - 1), filling 0 to 159; output and solo take 160 and 161; the
// placement blocks start at 162 + 3 * (n - 1), filling 162 to 209; auto_gain takes 210. Band 3
// thus has its main fields at 20 to 29, with the frequency at 23, and its placement, attack and
// release at 168 to 170.
std::vector<ParamSpec> eq_params() {
    ParamTable t("eq", 211);
    for (std::size_t n = 1; n <= 16; ++n) {
        const auto id = "b" + std::to_string(n);
        const auto name = "Band " + std::to_string(n);
        // The ten entries have to match the stride of 10: an eleventh would land on the first slot
        // of the next band, and for band 16 on output at 160.
        t.put_run(10 * (n - 1),
                  {
                      toggle(id + "_used", name + " in use", false),
                      toggle(id + "_bypass", name + " bypass", false),
                      choice(id + "_type", name + " type",
                             { "Bell", "Low shelf", "High shelf", "Low cut", "High cut", "Notch",
                               "Band pass", "Tilt shelf" },
                             0),
                      number(id + "_freq", name + " frequency", "Hz", 20, 20000, 1000),
                      number(id + "_gain", name + " gain", "dB", -30, 30, 0),
                      number(id + "_q", name + " Q", "", 0.1f, 30, 1),
                      choice(id + "_slope", name + " slope",
                             { "6 dB/oct", "12 dB/oct", "18 dB/oct", "24 dB/oct", "36 dB/oct",
                               "48 dB/oct" },
                             1),
                      toggle(id + "_dyn", name + " dynamic", false),
                      number(id + "_thresh", name + " threshold", "dB", -60, 0, -24),
                      number(id + "_range", name + " range", "dB", -30, 30, -6),
                  });
        // A band's placement and timing sit apart, after "solo": indices are
        // stored in projects and never move.
        t.put_run(162 + 3 * (n - 1),
                  {
                      choice(id + "_place", name + " placement",
                             { "Stereo", "Left", "Right", "Mid", "Side" }, 0),
                      number(id + "_attack", name + " attack", "ms", 0.1f, 200, 5),
                      number(id + "_release", name + " release", "ms", 5, 2000, 120),
                  });
    }
    // These two sit between the bands' main blocks and their placement blocks. solo takes 0 to 16,
    // one value more than there are bands, and starts at 0.
    t.put_run(160, {
                       number("output", "Output", "dB", -30, 30, 0),
                       number("solo", "Solo band", "", 0, 16, 0),
                   });
    t.put(210, toggle("auto_gain", "Auto gain", false));
    return std::move(t).finish();
}

// The frequency controls are stepped choices whose value is a position in the label list, not a
// number of Hz: low_freq starts at 2, which is 60 Hz, and high_freq at 4, which is 10 kHz. Code
// that reads them has to map the position to a frequency.
std::vector<ParamSpec> vintage_eq_params() {
    ParamTable t("vintage_eq", 10);
    t.put_run(0,
              {
                  choice("low_freq", "Low frequency", { "20 Hz", "30 Hz", "60 Hz", "100 Hz" }, 2),
                  number("low_boost", "Low boost", "", 0, 10, 3),
                  number("low_cut", "Low atten", "", 0, 10, 2),
                  choice("high_freq", "High frequency",
                         { "3 kHz", "4 kHz", "5 kHz", "8 kHz", "10 kHz", "12 kHz", "16 kHz" }, 4),
                  number("high_boost", "High boost", "", 0, 10, 2),
                  number("bandwidth", "Bandwidth", "", 0, 10, 5),
                  choice("cut_freq", "Atten select", { "5 kHz", "10 kHz", "20 kHz" }, 2),
                  number("high_cut", "High atten", "", 0, 10, 0),
                  number("warmth", "Tube warmth", "%", 0, 100, 25),
                  number("output", "Output", "dB", -12, 12, 0),
              });
    return std::move(t).finish();
}

// Indices 0 to 15 follow the list, so slope at 11 and lfo_shape at 12 stand apart from cutoff and
// lfo_rate. The shape labels come from shape_labels(), and a change of order there changes what a
// stored lfo_shape means.
std::vector<ParamSpec> filter_params() {
    ParamTable t("filter", 16);
    t.put_run(0,
              {
                  choice("type", "Type", { "Low-pass", "High-pass", "Band-pass", "Notch" }, 0),
                  number("cutoff", "Cutoff", "Hz", 20, 20000, 2000),
                  number("resonance", "Resonance", "%", 0, 100, 30),
                  number("drive", "Drive", "dB", 0, 24, 0),
                  number("lfo_rate", "LFO rate", "Hz", 0.02f, 20, 1),
                  number("lfo_depth", "LFO depth", "%", 0, 100, 0),
                  toggle("sync", "Sync to tempo", false),
                  choice("note", "LFO note", { "1/16", "1/8", "1/4", "1/2", "1 bar", "2 bars" }, 2),
                  number("envelope", "Envelope", "%", -100, 100, 0),
                  number("mix", "Mix", "%", 0, 100, 100),
                  number("output", "Output", "dB", -12, 12, 0),
                  choice("slope", "Slope", { "12 dB/oct", "24 dB/oct" }, 0),
                  choice("lfo_shape", "LFO shape", shape_labels(), 0),
                  number("lfo_phase", "LFO stereo phase", "°", 0, 180, 0),
                  number("env_attack", "Envelope attack", "ms", 0.5f, 100, 5),
                  number("env_release", "Envelope release", "ms", 10, 2000, 150),
              });
    return std::move(t).finish();
}

} // namespace

ProcessorDescriptor channel_descriptor() {
    ProcessorDescriptor d;
    d.id = "channel";
    d.name = "Kesto-Channel";
    d.params = channel_params();
    d.meters = { "Gate", "Reduction", "Input", "Output" };
    // Meter indices follow the list: the four named ones keep 0 to 3 because the unnamed block is
    // appended after them.
    append(d.meters, unnamed(256));
    d.category = "Channel";
    d.description = "Filters, gate, compressor, four-band EQ and drive, as on a console channel.";
    return d;
}

ProcessorDescriptor eq_descriptor() {
    ProcessorDescriptor d;
    d.id = "eq";
    d.name = "Kesto-EQ";
    d.params = eq_params();
    d.meters = unnamed(272);
    d.category = "EQ & Filter";
    d.description = "Equalizer with up to 16 bands: bells, shelves, steep cuts, notches, dynamic "
                    "bands, band solo and an analyzer.";
    return d;
}

// Sets no meters, so that list stays as a new descriptor has it.
ProcessorDescriptor vintage_eq_descriptor() {
    ProcessorDescriptor d;
    d.id = "vintage_eq";
    d.name = "Kesto-Tube EQ";
    d.params = vintage_eq_params();
    d.category = "EQ & Filter";
    d.description = "Passive tube program EQ: the low boost and cut trick, silky highs, warmth.";
    return d;
}

ProcessorDescriptor filter_descriptor() {
    ProcessorDescriptor d;
    d.id = "filter";
    d.name = "Kesto-Filter";
    d.params = filter_params();
    d.meters = { "Cutoff" };
    d.category = "EQ & Filter";
    d.description = "Resonant sweeping filter with drive, LFO and envelope: from subtle to wild.";
    return d;
}

} // namespace orvella::dsp::tables
