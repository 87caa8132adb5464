#pragma once
/** The factory of built-in processors.

    create_processor turns an effect key (a built-in descriptor id) into a new,
    exclusively owned processor. Until a processor's own implementation lands,
    its identifier gets a stand-in that passes audio through unchanged, stores
    its parameters and reports no latency, so that the engine, project files
    and tools already work with the real identifiers and parameter tables.  */

#include <orvella/dsp/processor.hpp>

#include <memory>
#include <string_view>

namespace orvella::dsp {

/** A new processor for one of the 32 built-in identifiers, with every
    parameter at its descriptor default and working at 48000 Hz; nullptr for
    any other text. Matches like find_descriptor. Allocates.  [ui] [worker] */
std::unique_ptr<Processor> create_processor(std::string_view id);

} // namespace orvella::dsp
