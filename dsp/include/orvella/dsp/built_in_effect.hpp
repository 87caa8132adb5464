#pragma once
/** Internal effects of the instruments: a built-in processor made by the
    factory and configured by parameter id, so that an instrument never
    hard-codes another processor's parameter positions.  */

#include <orvella/dsp/processor.hpp>
#include <orvella/dsp/processor_descriptor.hpp>

#include <memory>
#include <span>
#include <string_view>
#include <utility>

namespace orvella::dsp {

/** A built-in effect with the given parameters set by id in order (unknown
    ids skipped). Ends the program when `id` is not a built-in, which only a
    broken build can cause. Allocates.  [ui] [worker] */
std::unique_ptr<Processor>
built_in_effect(std::string_view id, std::span<const std::pair<std::string_view, float>> params);

/** Sets the parameter `param_id` of `processor`, described by `descriptor`;
    false when no parameter has that id.  [audio] */
bool set_param_by_id(Processor& processor, const ProcessorDescriptor& descriptor,
                     std::string_view param_id, float value) noexcept;

/** Sets the parameter `param_id` of `processor`, a built-in with the
    identifier `processor_id`; does nothing when either is unknown.  [audio] */
void set_param_by_name(Processor& processor, std::string_view processor_id,
                       std::string_view param_id, float value) noexcept;

} // namespace orvella::dsp
