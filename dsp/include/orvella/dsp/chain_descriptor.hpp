#pragma once
/** The descriptors of the two chain processors, "mastering" and "vocals".

    To the rest of the system a chain is one processor: its parameters are its
    twelve own controls followed by every parameter of every stage, each named
    by the stage identifier, a dot and the stage's parameter identifier
    ("mb_comp.b1_thresh"); its meters are the chain's own 263 values followed
    by every stage's meters in stage order. The registry builds both chain
    descriptors once, inside its own one-time construction.  [any] */

#include <orvella/dsp/processor_descriptor.hpp>

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace orvella::dsp {

/** A chain's own default for one stage parameter ("limiter.ceiling"). */
struct ParamDefaultOverride {
    std::string_view id;
    float value = 0.0f;
};

/** Own controls at the front of every chain's parameter list. */
inline constexpr std::size_t k_chain_control_count = 12;

/** The chain's own meters in front of the stages' meters: seven levels, then
    128 input and 128 output spectrum values. */
inline constexpr std::size_t k_chain_meter_count = 263;

/** The stages of each chain in their default order, and how many leading
    stages the "order" control may rearrange. */
inline constexpr std::array<std::string_view, 6> k_mastering_stages{ "eq",        "mb_comp",
                                                                     "tape",      "imager",
                                                                     "maximizer", "limiter" };
inline constexpr std::size_t k_mastering_reorderable = 5; // the limiter stays last
inline constexpr std::array<std::string_view, 8> k_vocals_stages{
    "pitch_correct", "eq", "compressor", "drive", "deesser", "doubler", "delay", "reverb"
};
inline constexpr std::size_t k_vocals_reorderable = 8;

/** A chain descriptor: the own controls, then for each stage a copy of every
    parameter of its descriptor in `processors` with the identifier prefixed
    and the chain's override as default where one is listed; the chain's 263
    meters, then each stage's meters. Category "Chains", no file slots, not an
    instrument. A stage missing from `processors` ends the program ("a chain
    stage is a built-in effect"), as does an override that names no stage
    parameter. `processors` must not be the registry's own list while the
    registry is being built.  [any] */
ProcessorDescriptor build_chain_descriptor(std::string_view id, std::string_view name,
                                           std::span<const ParamSpec> own_controls,
                                           std::span<const std::string_view> stage_ids,
                                           std::span<const ParamDefaultOverride> overrides,
                                           std::string_view description,
                                           std::span<const ProcessorDescriptor> processors);

} // namespace orvella::dsp
