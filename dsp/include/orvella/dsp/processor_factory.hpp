#pragma once
/** The factory of built-in processors.

    create_processor turns an effect key (a built-in descriptor id) into a new,
    exclusively owned processor: every identifier of the registry has its own
    implementation.  */

#include <orvella/dsp/processor.hpp>

#include <memory>
#include <string_view>

namespace orvella::dsp {

/** A new processor for one of the 32 built-in identifiers, with every
    parameter at its descriptor default and working at 48000 Hz; nullptr for
    any other text. Matches like find_descriptor. Allocates.  [ui] [worker] */
std::unique_ptr<Processor> create_processor(std::string_view id);

} // namespace orvella::dsp
