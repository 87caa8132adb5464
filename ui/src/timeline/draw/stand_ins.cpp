/*
 * Gives the clip painter fallbacks: no drum grid for any clip, and a short label for a variation
 * byte.
 */
#include "timeline/draw/stand_ins.hpp"

#include "orvella/editors/translation.hpp"

#include <algorithm>

namespace orvella::ui::timeline {

std::optional<DrumClipGrid> drum_clip_grid(const Project&, const Clip&) { return std::nullopt; }

std::string variation_letter(std::uint8_t v) {
    switch (v) {
    case 255: return "-";
    case 0: return "A";
    case 1: return "B";
    case 2: return std::string(editors::tr("Fill"));
    // 3 + 64 is 67, the letter C, and 26 gives Z.
    default: return std::string(1, static_cast<char>(v + 64));
    }
}

} // namespace orvella::ui::timeline
