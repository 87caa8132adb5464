#pragma once
/** The names by which the project file writes enumerations, in declaration
    order, and the lookup in both directions. Each enumeration of the model
    specialises EnumNames next to its declaration.  [any] */

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace orvella {

/** Specialised per enumeration with `static constexpr std::array<std::string_view, N> names`. */
template <class E>
struct EnumNames;

/** The file name of an enumeration value.  [any] */
template <class E>
constexpr std::string_view enum_name(E value) noexcept {
    const auto& names = EnumNames<E>::names;
    auto index = static_cast<std::size_t>(value);
    return index < names.size() ? names[index] : std::string_view{};
}

/** The value with the given file name, compared byte for byte; none when no case has it.  [any] */
template <class E>
constexpr std::optional<E> enum_from_name(std::string_view name) noexcept {
    const auto& names = EnumNames<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return static_cast<E>(i);
    return std::nullopt;
}

} // namespace orvella
