#pragma once
/** Console: a console colour, the character of one of four consoles (or
    none) and how much of it. The project has one; a track may have its own. [any] */

#include "orvella/core/enum_names.hpp"

#include <cstdint>

namespace orvella {

enum class ConsoleModel : std::uint8_t { Clean, Iron, Imperial, Discrete, Velvet };
template <>
struct EnumNames<ConsoleModel> {
    static constexpr std::array<std::string_view, 5> names{ "Clean", "Iron", "Imperial", "Discrete",
                                                            "Velvet" };
};

struct Console {
    ConsoleModel model = ConsoleModel::Clean;
    /** Percent: 50 is the character as on records, 0 nothing. */
    float amount = 50.0f;
    friend bool operator==(const Console&, const Console&) = default;
};

} // namespace orvella
