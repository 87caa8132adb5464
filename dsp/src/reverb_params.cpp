/*
 * Tells whether a parameter has an effect for a given reverb type; an id that no rule names counts
 * as used.
 */
#include <orvella/dsp/reverb_params.hpp>

#include <array>

namespace orvella::dsp {

bool reverb_param_used(std::size_t reverb_type, std::string_view param_id) noexcept {
    const auto type = static_cast<ReverbType>(reverb_type);
    constexpr std::array<std::string_view, 5> room_shape{ "size", "bass", "early", "mod_rate",
                                                          "crossover" };
    for (const auto id : room_shape) {
        if (param_id == id) {
            return type != ReverbType::plate && type != ReverbType::spring;
        }
    }
    // Besides the shimmer type itself, every type number above 5 uses this parameter.
    if (param_id == "shimmer") {
        return type == ReverbType::shimmer || reverb_type > 5;
    }
    if (param_id == "modulation") {
        return type != ReverbType::spring;
    }
    return true;
}

} // namespace orvella::dsp
