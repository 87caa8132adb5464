#pragma once
/** The musical key of a passage ("C major", "F# minor") with a confidence,
    from the chroma of its long-term spectrum against the major and minor
    key profiles. Pure; runs on its caller's thread.  [worker] */

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace orvella::dsp {

struct KeyEstimate {
    std::string name;        // "{note} major" or "{note} minor"
    float confidence = 0.0f; // best score minus the runner-up, 0..1
};

/** The key a twelve-bin chroma (index 0 = C) fits best of the 24 major and
    minor keys; on equal scores the earlier of C major, C minor, C# major...
    wins. None when no bin is above 0.  [any] */
std::optional<KeyEstimate> key_from_chroma(const std::array<float, 12>& chroma);

/** The key of the first min(left, right) frames; none for silence.  [worker] */
std::optional<KeyEstimate> detect_key(std::span<const float> left, std::span<const float> right, std::uint32_t rate);

} // namespace orvella::dsp
