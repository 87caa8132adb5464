#pragma once
/** The category of a capture of the amp rig library, with the words it is
    stored as in the interface's state files.  [any] */

#include "orvella/core/result.hpp"

#include <cstdint>
#include <string_view>

namespace orvella::ui {

enum class GearCategory : std::uint8_t { Amp, FullRig, Effect, Cab, Other };

/** The category of a word: "Amp", "FullRig", "Effect" (or the older
    "Pedal"), "Cab", "Other", case included; the failure names all six.  [any] */
Result<GearCategory> gear_category_from_name(std::string_view word);

/** The word a category is written as ("Effect" for a pedal).  [any] */
std::string_view gear_category_word(GearCategory category) noexcept;

} // namespace orvella::ui
