/*
 * Looks up drum pads by note, by id and by family, and gives each family its colour. Pad numbers
 * index the tables throughout, and a failed search returns nullopt. The row tables are checked
 * against each other during compilation.
 */
#include "orvella/ui/effect_windows/drums/drum_voices.hpp"

namespace orvella::ui::drums {

namespace {

// Walks from row to pad and back; coming home for each row also proves that no pad stands in two
// rows.
constexpr bool rows_invert_order() {
    for (std::size_t row = 0; row < k_voice_count; ++row)
        if (drum_pad_rows[drum_row_order[row]] != row)
            return false;
    return true;
}
static_assert(rows_invert_order(), "drum_pad_rows must be the inverse of drum_row_order");

// By pad number.
constexpr std::array<DrumFamily, k_voice_count> k_families{
    DrumFamily::Kicks,   DrumFamily::Snares,     DrumFamily::Snares,     DrumFamily::Snares,
    DrumFamily::Hats,    DrumFamily::Hats,       DrumFamily::Toms,       DrumFamily::Toms,
    DrumFamily::Toms,    DrumFamily::Cymbals,    DrumFamily::Percussion, DrumFamily::Percussion,
    DrumFamily::Kicks,   DrumFamily::Snares,     DrumFamily::Cymbals,    DrumFamily::Percussion,
};

} // namespace

// Turns the negative result for a note without a pad into nullopt, so it cannot be cast to a huge
// index.
std::optional<std::size_t> drum_pad_for_key(std::uint8_t key) noexcept {
    const int pad = dsp::drum_pad_for_note(key);
    if (pad < 0)
        return std::nullopt;
    return static_cast<std::size_t>(pad);
}

std::optional<std::size_t> drum_voice_by_id(std::string_view id) noexcept {
    for (std::size_t pad = 0; pad < k_voice_count; ++pad)
        if (drum_voices[pad].id == id)
            return pad;
    return std::nullopt;
}

// The remainder keeps the index inside the table: with sixteen voices, pad 17 reads the entry of
// pad 1.
DrumFamily drum_family(std::size_t pad) noexcept {
    return k_families[pad % k_voice_count];
}

editors::Rgba drum_family_colour(DrumFamily family) noexcept {
    switch (family) {
    case DrumFamily::Kicks: return editors::Rgba::rgb(232, 86, 72);
    case DrumFamily::Snares: return editors::Rgba::rgb(238, 146, 62);
    case DrumFamily::Hats: return editors::Rgba::rgb(232, 202, 76);
    case DrumFamily::Toms: return editors::Rgba::rgb(112, 196, 104);
    case DrumFamily::Cymbals: return editors::Rgba::rgb(82, 184, 220);
    // Leaves the switch for the return below, which also covers a value outside the enumeration.
    case DrumFamily::Percussion: break;
    }
    return editors::Rgba::rgb(168, 126, 228);
}

} // namespace orvella::ui::drums
