/*
 * Builds the descriptors of the two effect chains, mastering and vocals, by joining a chain's own
 * knobs with copies of the parameters and meters of the processors it runs. Each chain function
 * supplies tables of knobs, stages and default overrides, and build_chain_descriptor flattens them
 * into one ProcessorDescriptor. The resulting layout is a contract: own controls come first, then
 * the stages' parameters in stage order, and the meters follow the same stage order behind a fixed
 * block. The macro links and chain_stage_offset in chain_params.cpp count on these positions.
 */
#include <orvella/dsp/chain_descriptor.hpp>

#include "builtin_tables.hpp"
#include "param_table.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace orvella::dsp {

// Stage parameters get ids of the form "stage.param", so the tape stage's "mix" becomes "tape.mix"
// and equal names in two stages stay apart. Stages are looked up in processors, so the built-in
// effects must be described before a chain can be built from them.
ProcessorDescriptor build_chain_descriptor(std::string_view id, std::string_view name,
                                           std::span<const ParamSpec> own_controls,
                                           std::span<const std::string_view> stage_ids,
                                           std::span<const ParamDefaultOverride> overrides,
                                           std::string_view description,
                                           std::span<const ProcessorDescriptor> processors) {
    ProcessorDescriptor chain;
    chain.id = id;
    chain.name = name;
    // A link to index 5 of the mastering chain reads "loudness" only while nothing is put ahead of
    // the own controls.
    chain.params.assign(own_controls.begin(), own_controls.end());
    chain.meters = { "Input loudness", "Output loudness", "Integrated loudness",
                     "True peak",      "Input peak",      "Output peak",
                     "Followed" };
    // Pads the chain's own meters up to k_chain_meter_count, the offset at which the first stage's
    // meters begin. The subtraction is unsigned, so that constant must not drop below the seven
    // names listed above.
    tables::append(chain.meters, tables::unnamed(k_chain_meter_count - chain.meters.size()));

    // One flag per override, so that a misspelt id, or one whose stage is not in this chain, is
    // noticed after the loop.
    std::vector<unsigned char> override_used(overrides.size(), 0);
    for (const auto stage_id : stage_ids) {
        const auto stage = std::find_if(processors.begin(), processors.end(),
                                        [&](const auto& d) { return d.id == stage_id; });
        // A missing stage means the constant tables disagree with the registry, and the code below
        // would read past the end of processors.
        if (stage == processors.end()) {
            std::fprintf(stderr, "a chain stage is a built-in effect\n");
            std::abort();
        }
        for (const auto& param : stage->params) {
            // Changes go to a copy, so the effect used on its own keeps its own id and default.
            ParamSpec copy = param;
            copy.id = std::string(stage_id) + "." + param.id;
            for (std::size_t i = 0; i < overrides.size(); ++i) {
                // Compares against the prefixed id, so "tape.mix" touches the tape stage alone.
                // The loop does not stop at a match: if an id were listed twice, the later value
                // would win and both entries would count as used.
                if (overrides[i].id == copy.id) {
                    copy.default_value = overrides[i].value;
                    override_used[i] = 1;
                }
            }
            chain.params.push_back(std::move(copy));
        }
        chain.meters.insert(chain.meters.end(), stage->meters.begin(), stage->meters.end());
    }
    for (std::size_t i = 0; i < overrides.size(); ++i) {
        if (!override_used[i]) {
            tables::table_fault(std::string(id) + ": default override " +
                                std::string(overrides[i].id) + " names no stage parameter");
        }
    }

    chain.category = "Chains";
    chain.description = description;
    chain.instrument = false;
    return chain;
}

namespace tables {

ProcessorDescriptor mastering_descriptor(std::span<const ProcessorDescriptor> processors) {
    // The first six entries must keep the order of the index constants in the mastering namespace
    // of chain_params.cpp. The controls after "loudness" have no macro link.
    const std::vector<ParamSpec> controls{
        number("tone", "Tone", "%", -100, 100, 0),
        number("glue", "Mix glue", "%", 0, 100, 50),
        number("color", "Color", "%", 0, 100, 50),
        number("width", "Width", "%", 0, 200, 100),
        number("sub", "Sub", "%", -100, 100, 0),
        number("loudness", "Loudness", "dB", -12, 18, 4),
        choice("style", "Style", { "Clean", "Warm", "Open", "Punchy" }, 0),
        choice("target", "Target",
               { "Streaming", "Apple Music, podcast", "CD", "Club", "Vinyl", "TV, radio",
                 "Pre-master" },
               0),
        toggle("follow", "Follow the target", false),
        number("order", "Order", "", 0, 119, 0),
        toggle("assisted", "Assistant offered", false),
        toggle("compare", "Before, same loudness", false),
    };
    // These are stored values, before the macro links act on them. With Loudness at its default of
    // 4, the maximizer.gain default of 0 takes effect as 0 + (4 - 0) * 1 = 4.
    static constexpr ParamDefaultOverride overrides[]{
        { "mb_comp.b1_thresh", -20 }, { "mb_comp.b2_thresh", -22 }, { "mb_comp.b3_thresh", -24 },
        { "mb_comp.b1_ratio", 1.5f }, { "mb_comp.b2_ratio", 1.6f }, { "mb_comp.b3_ratio", 1.8f },
        { "tape.machine", 1 },        { "tape.speed", 2 },          { "tape.tape", 0 },
        { "tape.mix", 60 },           { "imager.mid_width", 100 },  { "imager.high_width", 115 },
        { "eq.b13_used", 1 },         { "eq.b13_type", 2 },         { "eq.b13_freq", 12000 },
        { "eq.b13_q", 0.7f },         { "eq.b14_used", 1 },         { "eq.b14_type", 1 },
        { "eq.b14_freq", 200 },       { "eq.b14_q", 0.6f },         { "eq.b15_used", 1 },
        { "eq.b15_type", 2 },         { "eq.b15_freq", 4000 },      { "eq.b15_q", 0.6f },
        { "eq.b16_used", 1 },         { "eq.b16_type", 1 },         { "eq.b16_freq", 70 },
        { "eq.b16_q", 0.7f },         { "maximizer.gain", 0 },      { "limiter.ceiling", -1 },
        { "limiter.true_peak", 1 },   { "limiter.auto", 1 },
    };
    return build_chain_descriptor(
        "mastering", "Kesto-Master", controls, k_mastering_stages, overrides,
        "Mastering chain: tone, glue, tape color, width, sub and loudness in six big knobs, over "
        "Kesto-EQ, MB-Comp, Tape, Wide, Max and Limit.",
        processors);
}

ProcessorDescriptor vocals_descriptor(std::span<const ProcessorDescriptor> processors) {
    // The first seven entries must keep the order of the index constants in the vocals namespace
    // of chain_params.cpp. The top of "order" is 8! - 1 = 40319, the highest rank
    // stage_order_from_index yields for eight stages.
    const std::vector<ParamSpec> controls{
        number("tune", "Pitch correction", "%", 0, 100, 0),
        number("tone", "Tone", "%", -100, 100, 0),
        number("drive", "Saturation", "%", 0, 100, 0),
        number("comp", "Comp", "%", 0, 100, 50),
        number("deess", "De-ess", "%", 0, 100, 50),
        number("double", "Double", "%", 0, 100, 0),
        number("space", "Space", "%", 0, 100, 50),
        choice("voice", "Voice", { "Singing", "Rap", "Spoken" }, 0),
        choice("room", "Space type", { "Room", "Plate", "Hall", "Slapback", "Echo" }, 1),
        toggle("take", "Take", false),
        number("order", "Order", "", 0, 40319, 0),
        toggle("assisted", "Assistant offered", false),
    };
    // Knob defaults matter here too: Saturation starts at 0, which scales drive.mix to 0 whatever
    // is stored. Space starts at its pivot of 50, so delay.mix acts as the stored 12, and at 100
    // it acts as 12 * 1.6 = 19.2.
    static constexpr ParamDefaultOverride overrides[]{
        { "pitch_correct.speed", 40 }, { "pitch_correct.humanize", 30 },
        { "eq.b1_used", 1 },           { "eq.b1_type", 3 },
        { "eq.b1_freq", 90 },          { "eq.b13_used", 1 },
        { "eq.b13_type", 2 },          { "eq.b13_freq", 12000 },
        { "eq.b13_q", 0.7f },          { "eq.b14_used", 1 },
        { "eq.b14_type", 1 },          { "eq.b14_freq", 250 },
        { "eq.b14_q", 0.6f },          { "eq.b15_used", 1 },
        { "eq.b15_type", 2 },          { "eq.b15_freq", 3500 },
        { "eq.b15_q", 0.6f },          { "compressor.threshold", -20 },
        { "compressor.ratio", 3 },     { "compressor.attack", 8 },
        { "compressor.makeup", 3 },    { "drive.mode", 3 },
        { "drive.drive", 30 },         { "drive.auto_gain", 1 },
        { "deesser.threshold", -32 },  { "deesser.range", 8 },
        { "doubler.mix", 30 },         { "delay.sync", 1 },
        { "delay.mix", 12 },           { "delay.feedback", 25 },
        { "delay.duck", 60 },          { "delay.high_cut", 5000 },
        { "reverb.type", 1 },          { "reverb.decay", 1.4f },
        { "reverb.mix", 16 },          { "reverb.duck", 40 },
        { "reverb.predelay", 30 },
    };
    return build_chain_descriptor(
        "vocals", "Kesto-Vocals", controls, k_vocals_stages, overrides,
        "Vocal chain: tuning, tone and saturation, compression, de-essing, doubling and space in "
        "six big knobs, over Kesto-Correct, EQ, Comp, Drive, DeEss, Doubler, Delay and Verb.",
        processors);
}

} // namespace tables
} // namespace orvella::dsp
