/*
 * Keeps the one table of console models and answers lookups by model from it; the small rounding
 * helpers serve the code that paints them or writes out an amount. Nothing here changes at run
 * time.
 */
#include "mixer/console_models.hpp"

#include <orvella/editors/text/translation.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace orvella::ui {
namespace {

using editors::Rgba;

// Indexed by the model's numeric value, so the rows must follow the enum's values, with the
// Neutral model in row 0.
constexpr std::array<ConsoleModelInfo, 5> k_models{ {
    { "Neutral", "No color: the mix as it is", "", Rgba::rgb(150, 150, 150) },
    { "British Warm", "Transformers: round lows, a silky top", "Inspired by Neve consoles", Rgba::rgb(228, 156, 60) },
    { "British Bright", "Tight and precise, a touch of air", "Inspired by SSL consoles", Rgba::rgb(143, 168, 162) },
    { "American Punch", "Discrete amplifiers: punch and attack", "Inspired by API consoles", Rgba::rgb(79, 163, 224) },
    { "Nashville", "Smooth and warm, very low distortion", "Inspired by Harrison consoles", Rgba::rgb(186, 98, 146) },
} };

// Rounds before the cast, which alone would drop the fraction, and clamps so the result fits a
// byte: 41.04 gives 41, 10.8 gives 11, 300 gives 255.
std::uint8_t channel(float value) noexcept {
    return static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0f, 255.0f));
}

} // namespace

const ConsoleModelInfo& console_model_info(ConsoleModel model) noexcept {
    const auto index = static_cast<std::size_t>(model);
    return k_models[index < k_models.size() ? index : 0];
}

std::string console_model_name(ConsoleModel model) {
    if (model == ConsoleModel::Clean)
        return std::string(editors::tr(k_models[0].name));
    return std::string(console_model_info(model).name);
}

Rgba scale_rgb(Rgba colour, float k, std::uint8_t alpha) noexcept {
    return { channel(static_cast<float>(colour.r) * k), channel(static_cast<float>(colour.g) * k),
             channel(static_cast<float>(colour.b) * k), alpha };
}

long console_amount_whole(float amount) noexcept { return std::lround(amount); }

} // namespace orvella::ui
