#pragma once
// The five console models as the interface shows them: the name (only
// "Neutral" is translated, the others are proper names), the description
// and inspiration lines, the opaque signature colour shared by the panel's
// cards, the switch, the dots and the menus, and the order they are listed
// in. Every piece that names a model reads it here.  [any]

#include "orvella/core/console.hpp"

#include <orvella/editors/theme/rgba.hpp>

#include <array>
#include <string>
#include <string_view>

namespace orvella::ui {

struct ConsoleModelInfo {
    /** As shown: a proper name, translated only for the Neutral model. */
    std::string_view name;
    /** English; shown through `tr`. */
    std::string_view description;
    /** English; empty for the Neutral model. */
    std::string_view inspiration;
    editors::Rgba colour;
};

/** The order of the panel's cards and of a track's console menu. */
inline constexpr std::array<ConsoleModel, 5> k_console_display_order{
    ConsoleModel::Clean, ConsoleModel::Imperial, ConsoleModel::Iron, ConsoleModel::Discrete, ConsoleModel::Velvet,
};

/** The model's record; an out-of-range value reads as the Neutral one.  [any] */
const ConsoleModelInfo& console_model_info(ConsoleModel model) noexcept;

/** The name shown for the model: "Neutral" translated, the others as they are.  [any] */
std::string console_model_name(ConsoleModel model);

/** The model's signature colour, opaque.  [any] */
inline editors::Rgba console_model_colour(ConsoleModel model) noexcept { return console_model_info(model).colour; }

/** Each of red, green and blue times `k`, rounded half away from zero and
    clamped; alpha as given.  [any] */
editors::Rgba scale_rgb(editors::Rgba colour, float k, std::uint8_t alpha) noexcept;

/** An amount in percent as a whole number, halves away from zero.  [any] */
long console_amount_whole(float amount) noexcept;

} // namespace orvella::ui
