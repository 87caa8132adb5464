#pragma once
// One chip of the capture library's filter row: "All", "★ Favorites" or a
// kind of capture. The library keeps the filter; a chip only shows whether
// it is the filter in force and sets it when clicked.  [ui]

#include "state/interface_helpers.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <optional>
#include <string_view>

namespace orvella::ui {

/** A selectable button with `text`, selected when the filter is exactly the
    chip's (no kind equals only no kind, and the favourites-only switches
    agree); a click sets both parts of the filter to the chip's. "All" is
    (no kind, false), "★ Favorites" (no kind, true), a kind chip (its kind,
    false).  [ui] */
void capture_filter_chip(editors::Ui& ui, std::optional<GearCategory>& kind, bool& favorites_only,
                         std::string_view text, std::optional<GearCategory> chip_kind, bool chip_favorites);

} // namespace orvella::ui
