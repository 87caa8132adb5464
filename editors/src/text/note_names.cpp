#include "text/note_names.hpp"

namespace orvella::editors {

std::string midi_note_name(long n) {
    const auto index = static_cast<std::size_t>(((n % 12) + 12) % 12);
    // Floor division: the octave below 0 starts at note -12.
    const long octave = (n >= 0 ? n / 12 : (n - 11) / 12) - 1;
    return std::string(NOTE_NAMES[index]) + std::to_string(octave);
}

} // namespace orvella::editors
