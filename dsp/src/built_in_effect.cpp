/*
 * Creates a registered processor and sets its parameters by id. An id is turned into its position
 * in the descriptor's list, which is the index that Processor::set_param takes.
 */
#include <orvella/dsp/built_in_effect.hpp>

#include <orvella/dsp/processor_factory.hpp>
#include <orvella/dsp/processor_registry.hpp>

#include <cstdio>
#include <cstdlib>

namespace orvella::dsp {

// An unknown processor id ends the program, while an unknown parameter id is passed over. Values
// apply in the order given, so the last of two equal ids wins.
std::unique_ptr<Processor>
built_in_effect(std::string_view id, std::span<const std::pair<std::string_view, float>> params) {
    auto processor = create_processor(id);
    const auto* descriptor = find_descriptor(id);
    if (!processor || !descriptor) {
        std::fputs("built-in effect\n", stderr);
        std::abort();
    }
    for (const auto& [param_id, value] : params) {
        set_param_by_id(*processor, *descriptor, param_id, value);
    }
    return processor;
}

// Returns false, with the processor untouched, if no parameter has this id.
bool set_param_by_id(Processor& processor, const ProcessorDescriptor& descriptor,
                     std::string_view param_id, float value) noexcept {
    for (std::size_t i = 0; i < descriptor.params.size(); ++i) {
        if (descriptor.params[i].id == param_id) {
            processor.set_param(i, value);
            return true;
        }
    }
    return false;
}

void set_param_by_name(Processor& processor, std::string_view processor_id,
                       std::string_view param_id, float value) noexcept {
    if (const auto* descriptor = find_descriptor(processor_id)) {
        set_param_by_id(processor, *descriptor, param_id, value);
    }
}

} // namespace orvella::dsp
