/*
 * Builds the list of built-in processor descriptors on first use and answers lookups against it.
 * The thirty single processors are made first, the two chains are derived from them, and the
 * combined list puts the chains in front. Lookups by identifier walk that one list and return
 * pointers into it, while parameter lookup works on whichever descriptor the caller passes in.
 */
#include <orvella/dsp/processor_registry.hpp>

#include "builtin_tables.hpp"

#include "orvella/core/text.hpp"

#include <algorithm>
#include <iterator>
#include <vector>

namespace orvella::dsp {
namespace {

std::vector<ProcessorDescriptor> build_builtin_descriptors() {
    using namespace tables;
    // The thirty processors first: the chains copy their stages' parameter
    // lists from these, without reaching back into the registry under
    // construction.
    std::vector<ProcessorDescriptor> processors;
    // Matches the thirty push_back calls below, so the vector never reallocates while it fills; a
    // wrong count would cost only time.
    processors.reserve(30);
    processors.push_back(synth_descriptor());
    processors.push_back(drums_descriptor());
    processors.push_back(channel_descriptor());
    processors.push_back(eq_descriptor());
    processors.push_back(vintage_eq_descriptor());
    processors.push_back(filter_descriptor());
    processors.push_back(compressor_descriptor());
    processors.push_back(gate_descriptor());
    processors.push_back(transient_descriptor());
    processors.push_back(deesser_descriptor());
    processors.push_back(limiter_descriptor());
    processors.push_back(maximizer_descriptor());
    processors.push_back(mb_comp_descriptor());
    processors.push_back(reverb_descriptor());
    processors.push_back(delay_descriptor());
    processors.push_back(imager_descriptor());
    processors.push_back(utility_descriptor());
    processors.push_back(analyzer_descriptor());
    processors.push_back(amp_rig_descriptor());
    processors.push_back(tuner_descriptor());
    processors.push_back(pitch_correct_descriptor());
    processors.push_back(drive_descriptor());
    processors.push_back(tape_descriptor());
    processors.push_back(chorus_descriptor());
    processors.push_back(flanger_descriptor());
    processors.push_back(phaser_descriptor());
    processors.push_back(modulator_descriptor());
    processors.push_back(pitch_descriptor());
    processors.push_back(doubler_descriptor());
    processors.push_back(trigger_descriptor());

    // A second vector is needed because the chains come first in the result yet can only be built
    // once the thirty others exist.
    std::vector<ProcessorDescriptor> all;
    all.reserve(processors.size() + 2);
    all.push_back(mastering_descriptor(processors));
    all.push_back(vocals_descriptor(processors));
    // Has to follow both chain calls, since it leaves the descriptors in the source vector moved
    // from.
    std::move(processors.begin(), processors.end(), std::back_inserter(all));
    return all;
}

} // namespace

std::span<const ProcessorDescriptor> builtin_descriptors() {
    // A function-local static is initialised exactly once even when several
    // threads arrive together; the list is deliberately never freed, so
    // references handed out stay valid through static destruction.
    static const auto* const list =
        new std::vector<ProcessorDescriptor>(build_builtin_descriptors());
    return *list;
}

// The pointer leads into the permanent list, so callers may keep it and must not free it. Null
// means that no descriptor has exactly this id.
const ProcessorDescriptor* find_descriptor(std::string_view id) {
    for (const auto& descriptor : builtin_descriptors()) {
        if (descriptor.id == id) {
            return &descriptor;
        }
    }
    return nullptr;
}

// Ids must match exactly, while names match in any ASCII case. Each spec is tested on both before
// the next one, so an earlier spec's name wins over a later spec's id. The result is an index into
// descriptor.params.
std::optional<std::size_t> find_param(const ProcessorDescriptor& descriptor, std::string_view key) {
    const auto& specs = descriptor.params;
    for (std::size_t i = 0; i < specs.size(); ++i)
        if (specs[i].id == key || equal_ignoring_ascii_case(specs[i].name, key))
            return i;
    return std::nullopt;
}

} // namespace orvella::dsp
