#pragma once
/** The named scales of the pitch corrector, shared with its editor. Entry i
    is the scale whose `scale` choice index is i + 1 (0 is Chromatic and 8
    Custom, which have no entry); flag d is set when the scale holds the pitch
    class d semitones above the key.  [any] */

#include <array>
#include <string_view>

namespace orvella::dsp {

struct NamedScale {
    std::string_view name;
    std::array<bool, 12> flags;
};

inline constexpr std::array<NamedScale, 7> SCALES = { {
    { "Major", { 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1 } },
    { "Minor", { 1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 0 } },
    { "Harmonic minor", { 1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 0, 1 } },
    { "Dorian", { 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 1, 0 } },
    { "Pentatonic major", { 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0 } },
    { "Pentatonic minor", { 1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0 } },
    { "Blues", { 1, 0, 0, 1, 0, 1, 1, 1, 0, 0, 1, 0 } },
} };

} // namespace orvella::dsp
