#pragma once
/** How much latency a built-in processor will report, asked without a running
    processor.

    The graph builder asks before it carries a running insert over into a new
    graph: when the answer differs from the latency recorded for the running
    processor, a new one is made. Most processors have a closed formula; the
    two chains are measured by building one, and the answers are kept in a
    small process-wide cache of the 16 newest keys so that a rebuild with
    unchanged chain settings builds nothing.  */

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace orvella::dsp {

/** The latency in samples of the built-in processor `id` with the given
    parameter values (descriptor order, possibly fewer than the descriptor
    lists; a missing value takes its descriptor default) at `sample_rate_hz`.
    None for processors that never report latency through this path and for
    unknown identifiers. For "mastering" and "vocals" a chain is built,
    prepared and asked under the cache lock: it allocates and may take
    milliseconds, so never call it on the audio thread.  [ui] [worker] */
std::optional<std::uint32_t> effect_latency(std::string_view id, std::span<const float> values,
                                            std::uint32_t sample_rate_hz);

/** Whether a chain latency for exactly this key (identifier, value bits,
    rate) is held by the cache; it measures nothing.  [ui] [worker] */
bool chain_latency_cached(std::string_view id, std::span<const float> values,
                          std::uint32_t sample_rate_hz);

} // namespace orvella::dsp
