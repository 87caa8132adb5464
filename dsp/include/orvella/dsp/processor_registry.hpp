#pragma once
/** The registry of built-in processor descriptors.

    builtin_descriptors lists the 32 built-in processors: the chains
    "mastering" and "vocals" first, then the thirty effects and instruments in
    browser order. The list is built once, at first use, safely when several
    threads ask at once, and is never freed: descriptor references stay valid
    for the whole process.  */

#include <orvella/dsp/processor_descriptor.hpp>

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace orvella::dsp {

/** Every built-in descriptor in registry order. The first call builds the
    list (allocates); later calls only read it.  [any] */
std::span<const ProcessorDescriptor> builtin_descriptors();

/** The built-in descriptor whose id equals `id` byte for byte (no case
    folding, no trimming), or nullptr.  [any] */
const ProcessorDescriptor* find_descriptor(std::string_view id);

/** The index of the first parameter whose id is `key` or whose display name
    equals it ignoring ASCII case, or none.  [any] */
std::optional<std::size_t> find_param(const ProcessorDescriptor& descriptor, std::string_view key);

} // namespace orvella::dsp
