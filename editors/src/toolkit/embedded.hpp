#pragma once
// Data compiled into the library: the interface fonts and the translation
// catalogs. Nothing here is read from disk at run time.

#include "orvella/editors/toolkit/embedded_fonts.hpp"

#include <cstddef>
#include <span>
#include <string_view>

namespace orvella::editors {

std::span<const unsigned char> inter_semibold_data() noexcept;
std::span<const unsigned char> track_icons_data() noexcept;
std::span<const unsigned char> window_icon_data() noexcept;

} // namespace orvella::editors
