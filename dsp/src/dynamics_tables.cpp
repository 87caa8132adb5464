// Parameter tables of the dynamics processors.

#include "builtin_tables.hpp"
#include "param_table.hpp"

#include <array>
#include <string>

namespace orvella::dsp::tables {
namespace {

/** The limiter and the maximizer report the same meters in the same order. */
std::vector<std::string> limiter_meters() {
    // The limiter and maximizer descriptors both take this list, so a label moved or renamed here
    // changes what the two of them report.
    return { "Gain reduction", "Output peak",     "Input L",
             "Input R",        "Output L",        "Output R",
             "Input loudness", "Output loudness", "Integrated loudness",
             "True peak" };
}

// Position in this table is the parameter's index. compressor_latency reads index 0 for the
// character and index 11 for the lookahead, and clamps the latter to 20 ms, the maximum given
// here. Inserting an entry before either one, or reordering the run, needs the same change there.
std::vector<ParamSpec> compressor_params() {
    // The size equals the number of entries put below, which fill indices 0 to 16. Keep the two in
    // step when adding or removing a parameter.
    ParamTable t("compressor", 17);
    t.put_run(0, {
                     choice("type", "Character", { "Clean", "Bus", "Opto", "FET" }, 0),
                     number("threshold", "Threshold", "dB", -60, 0, -18),
                     number("ratio", "Ratio", ":1", 1, 20, 4),
                     number("attack", "Attack", "ms", 0.05f, 100, 10),
                     number("release", "Release", "ms", 10, 1200, 150),
                     toggle("auto", "Auto release", true),
                     number("knee", "Knee", "dB", 0, 24, 6),
                     number("makeup", "Makeup", "dB", 0, 24, 0),
                     number("color", "Color", "%", 0, 100, 30),
                     number("sc_hpf", "Sidechain HPF", "Hz", 20, 500, 20),
                     number("mix", "Mix", "%", 0, 100, 100),
                     number("lookahead", "Lookahead", "ms", 0, 20, 0),
                     number("hold", "Hold", "ms", 0, 500, 0),
                     number("range", "Range", "dB", 0, 60, 60),
                     toggle("auto_gain", "Auto gain", false),
                     number("link", "Stereo link", "%", 0, 100, 100),
                     toggle("listen", "Sidechain listen", false),
                 });
    // finish is called on an rvalue, so the table counts as spent here; entries have to be put
    // before this line.
    return std::move(t).finish();
}

// Lookahead sits at index 6 with a maximum of 10 ms, and effect_latency uses both numbers for the
// gate. Range runs from -80 to 0 here, while the compressor's range is a positive 0 to 60, so the
// two can't share a sign convention. The sidechain filters default to the outer ends of their
// ranges, 20 Hz and 20000 Hz.
std::vector<ParamSpec> gate_params() {
    ParamTable t("gate", 12);
    t.put_run(0, {
                     number("threshold", "Threshold", "dB", -80, 0, -40),
                     number("range", "Range", "dB", -80, 0, -80),
                     number("attack", "Attack", "ms", 0.05f, 50, 1),
                     number("hold", "Hold", "ms", 0, 500, 50),
                     number("release", "Release", "ms", 5, 2000, 150),
                     number("hysteresis", "Hysteresis", "dB", 0, 12, 4),
                     number("lookahead", "Lookahead", "ms", 0, 10, 0),
                     number("sc_hpf", "Sidechain HPF", "Hz", 20, 2000, 20),
                     number("sc_lpf", "Sidechain LPF", "Hz", 1000, 20000, 20000),
                     toggle("listen", "Sidechain listen", false),
                     choice("mode", "Mode", { "Gate", "Expander", "Ducker" }, 0),
                     number("ratio", "Ratio", "", 1, 10, 2),
                 });
    return std::move(t).finish();
}

// The last argument of a choice is the index of its default option, so Guard starts on "Clip",
// index 1. Its id is "clip" although its label is "Guard"; code that looks it up by id needs the
// former. Attack and sustain are signed percentages around a neutral 0.
std::vector<ParamSpec> transient_params() {
    ParamTable t("transient", 8);
    t.put_run(0, {
                     number("attack", "Attack", "%", -100, 100, 30),
                     number("sustain", "Sustain", "%", -100, 100, 0),
                     number("speed", "Speed", "ms", 1, 50, 10),
                     choice("clip", "Guard", { "Off", "Clip", "Limit" }, 1),
                     number("output", "Output", "dB", -12, 12, 0),
                     number("mix", "Mix", "%", 0, 100, 100),
                     number("sensitivity", "Sensitivity", "%", 0, 100, 0),
                     number("sc_hpf", "Sidechain HPF", "Hz", 20, 1000, 20),
                 });
    return std::move(t).finish();
}

// Lookahead must stay last, at index 9, with its maximum of 15 ms, since effect_latency reads that
// position and clamps to that limit for the de-esser. Mode, listen and detector hold option
// indices, so reordering their labels changes what a stored value selects.
std::vector<ParamSpec> deesser_params() {
    ParamTable t("deesser", 10);
    t.put_run(0, {
                     number("frequency", "Frequency", "Hz", 2000, 12000, 6500),
                     number("threshold", "Threshold", "dB", -60, 0, -30),
                     number("range", "Range", "dB", 0, 24, 10),
                     choice("mode", "Mode", { "Split", "Wide" }, 0),
                     choice("listen", "Listen", { "Off", "Trigger", "Delta" }, 0),
                     choice("detector", "Detector", { "High pass", "Band pass" }, 0),
                     toggle("relative", "Relative", false),
                     number("attack", "Attack", "ms", 0.1f, 10, 0.5f),
                     number("release", "Release", "ms", 10, 500, 60),
                     number("lookahead", "Lookahead", "ms", 0, 15, 0),
                 });
    return std::move(t).finish();
}

// limiter_latency depends on two positions here: lookahead at index 3 and true_peak at index 6. It
// also repeats the lookahead default of 2 ms and the range of 0.1 to 5 ms, so a new default or
// range belongs in both places.
std::vector<ParamSpec> limiter_params() {
    ParamTable t("limiter", 10);
    t.put_run(0, {
                     number("input", "Input gain", "dB", 0, 24, 0),
                     number("ceiling", "Ceiling", "dB", -12, 0, -0.3f),
                     number("release", "Release", "ms", 1, 1000, 60),
                     number("lookahead", "Lookahead", "ms", 0.1f, 5, 2),
                     toggle("auto", "Auto release", false),
                     number("link", "Stereo link", "%", 0, 100, 100),
                     toggle("true_peak", "True peak", false),
                     toggle("unity", "Unity gain", false),
                     toggle("audition", "Audition", false),
                     toggle("compare", "Before, same loudness", false),
                 });
    return std::move(t).finish();
}

// Unlike the limiter's table, this one has no lookahead, true-peak or auto-release entry, so the
// same ids sit at other indices: the stereo link is 4 here and 5 there. Values can't be copied
// between the two by index.
std::vector<ParamSpec> maximizer_params() {
    ParamTable t("maximizer", 8);
    t.put_run(0, {
                     number("gain", "Gain", "dB", 0, 24, 4),
                     number("ceiling", "Ceiling", "dB", -12, 0, -1),
                     number("release", "Release", "ms", 1, 1000, 120),
                     choice("style", "Style", { "Transparent", "Punchy", "Loud" }, 0),
                     number("link", "Stereo link", "%", 0, 100, 100),
                     toggle("unity", "Unity gain", false),
                     toggle("audition", "Audition", false),
                     toggle("compare", "Before, same loudness", false),
                 });
    return std::move(t).finish();
}

// The 40 slots are 8 shared ones followed by four bands of 8. All four bands have parameters
// whatever the band count says; the count defaults to option 1, "3 bands", so a change of count
// never shifts an index. Solo spans 0 to 4, one step more than there are bands.
std::vector<ParamSpec> mb_comp_params() {
    ParamTable t("mb_comp", 40);
    t.put_run(0, {
                     choice("count", "Bands", { "2 bands", "3 bands", "4 bands" }, 1),
                     number("x1", "Crossover 1", "Hz", 20, 16000, 150),
                     number("x2", "Crossover 2", "Hz", 20, 16000, 2500),
                     number("x3", "Crossover 3", "Hz", 20, 16000, 8000),
                     number("mix", "Mix", "%", 0, 100, 100),
                     number("output", "Output", "dB", -24, 24, 0),
                     number("time", "Time", "%", 25, 400, 100),
                     number("solo", "Solo", "", 0, 4, 0),
                 });
    // Higher bands react faster by default.
    constexpr std::array<float, 4> attack_ms{ 20, 10, 5, 3 };
    // One default per band, lowest band first, in the same order as the attack times above; both
    // arrays need an entry for each pass of the loop.
    constexpr std::array<float, 4> release_ms{ 200, 150, 100, 80 };
    // Bands are numbered from 1 in ids and labels but from 0 in the default arrays, hence the n -
    // 1. For n = 3 the ids start with "b3", the attack defaults to 5 ms and the release to 100 ms.
    for (std::size_t n = 1; n <= 4; ++n) {
        const auto id = "b" + std::to_string(n);
        const auto name = "Band " + std::to_string(n);
        // Each band's run starts right after the previous one: 8, 16, 24 and 32. For band 3 that
        // is 8 + 8 * 2 = 24, so b3_thresh is index 24 and b3_bypass is index 31. A ninth parameter
        // per band would need a new stride, start and table size together.
        t.put_run(8 + 8 * (n - 1),
                  {
                      number(id + "_thresh", name + " threshold", "dB", -60, 0, -18),
                      number(id + "_ratio", name + " ratio", ":1", 1, 20, 2),
                      number(id + "_below", name + " lift threshold", "dB", -80, 0, -40),
                      number(id + "_up", name + " lift ratio", ":1", 1, 10, 1),
                      number(id + "_attack", name + " attack", "ms", 0.1f, 300, attack_ms[n - 1]),
                      number(id + "_release", name + " release", "ms", 5, 3000, release_ms[n - 1]),
                      number(id + "_gain", name + " gain", "dB", -24, 24, 0),
                      toggle(id + "_bypass", name + " bypass", false),
                  });
    }
    return std::move(t).finish();
}

// The kick and snare lists are separate, and the same label can have a different index in each:
// "Studio" is 0 for the kick and 1 for the snare. "Your sound" comes last in both, at 6 and 7, so
// a sound added before it shifts its index.
std::vector<ParamSpec> trigger_params() {
    ParamTable t("trigger", 17);
    t.put_run(
        0, {
               choice("kind", "Drum", { "Kick", "Snare" }, 0),
               choice("kick", "Kick sound",
                      { "Studio", "Garage", "Deep", "Boom", "Vintage", "Rock", "Your sound" }, 0),
               choice("snare", "Snare sound",
                      { "Crisp", "Studio", "Rimshot", "Vintage", "Ringing", "Rock", "Session",
                        "Your sound" },
                      1),
               number("amount", "Amount", "%", 0, 100, 50),
               number("threshold", "Threshold", "dB", -60, 0, -30),
               number("tolerance", "Tolerance", "%", 0, 100, 60),
               number("dynamics", "Dynamics", "%", 0, 100, 75),
               number("room", "Room", "%", 0, 100, 20),
               number("tune", "Tune", "st", -12, 12, 0),
               number("decay", "Decay", "%", 10, 100, 100),
               number("level", "Level", "dB", -24, 12, 0),
               number("comp", "Compression", "%", 0, 100, 0),
               number("low", "Bass", "dB", -12, 12, 0),
               number("mid", "Mid", "dB", -12, 12, 0),
               number("high", "Treble", "dB", -12, 12, 0),
               number("drive", "Drive", "%", 0, 100, 0),
               toggle("match", "Match the track", false),
           });
    return std::move(t).finish();
}

// Fills in the category shared by the processors of this file and passes the rest on to describe.
// The arguments are taken by value and moved, so a caller can hand over freshly built tables
// without a copy.
ProcessorDescriptor dynamics(std::string id, std::string name, std::vector<ParamSpec> params,
                             std::vector<std::string> meters, std::string description) {
    return describe(std::move(id), std::move(name), "Dynamics", std::move(params),
                    std::move(meters), std::move(description));
}

} // namespace

// The id is given twice, here and to the ParamTable in compressor_params, and effect_latency
// compares against the same string. Renaming it means changing all three.
ProcessorDescriptor compressor_descriptor() {
    return dynamics(
        "compressor", "Kesto-Comp", compressor_params(), { "Gain reduction", "Input", "Output" },
        "Clean, Bus, Opto and FET: transparent control, glue, smooth leveling or punch.");
}

ProcessorDescriptor gate_descriptor() {
    return dynamics("gate", "Kesto-Gate", gate_params(), { "Gain", "Input" },
                    "Gate, expander and ducker with hysteresis, lookahead, hold, range and a "
                    "filtered sidechain.");
}

ProcessorDescriptor transient_descriptor() {
    return dynamics("transient", "Kesto-Transient", transient_params(),
                    { "Attack gain", "Sustain gain", "Gain", "Input", "Output" },
                    "More or less punch and sustain on drums and plucks, without a threshold.");
}

ProcessorDescriptor deesser_descriptor() {
    return dynamics("deesser", "Kesto-DeEss", deesser_params(), { "Gain reduction", "Sibilance" },
                    "Tames harsh S and T sounds on vocals, on the highs only or the whole voice.");
}

ProcessorDescriptor limiter_descriptor() {
    return dynamics("limiter", "Kesto-Limit", limiter_params(), limiter_meters(),
                    "Brickwall peak limiter with input gain and ceiling.");
}

ProcessorDescriptor maximizer_descriptor() {
    return dynamics("maximizer", "Kesto-Max", maximizer_params(), limiter_meters(),
                    "Mastering limiter: louder without clipping, true-peak ceiling, look-ahead.");
}

// The meters come from unnamed(136) instead of a list of labels, so a reader has to find them by
// position.
ProcessorDescriptor mb_comp_descriptor() {
    return dynamics("mb_comp", "Kesto-MB-Comp", mb_comp_params(), unnamed(136),
                    "Multiband compressor: up to four bands, each compressed from above and "
                    "lifted from below, for mastering, buses and the OTT sound.");
}

// The dynamics helper has no argument for files, so the descriptor is built first and its file
// slots are added before it is returned.
ProcessorDescriptor trigger_descriptor() {
    auto d = dynamics("trigger", "Kesto-Trigger", trigger_params(),
                      { "Input", "Detection", "Hits", "Velocity" },
                      "Reinforces or replaces a kick or a snare with sampled drums, hit for hit.");
    // One slot for each drum, in the order of the "kind" options, kick then snare. Both accept the
    // same audio file extensions.
    d.files = {
        { "kick_file", "Kick sample", audio_file_extensions(), FileKind::audio },
        { "snare_file", "Snare sample", audio_file_extensions(), FileKind::audio },
    };
    return d;
}

} // namespace orvella::dsp::tables
