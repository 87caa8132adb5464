#pragma once
// The written names of the enumerations that other libraries declare.  [any]

#include "orvella/ui/prefs/preferences.hpp"

#include <array>
#include <span>
#include <string_view>

namespace orvella::ui {

inline constexpr std::array<std::string_view, 3> k_language_names = { "Auto", "English", "French" };

/** Media's names of the export formats, in declaration order. */
std::span<const std::string_view> export_format_names();

} // namespace orvella::ui
