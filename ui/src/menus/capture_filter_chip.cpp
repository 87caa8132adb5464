/*
 * Draws one chip and writes both filter parts together on a click, since chips without a kind
 * differ only in the favourites switch.
 */
#include "menus/capture_filter_chip.hpp"

#include <orvella/editors/controls/widgets.hpp>

namespace orvella::ui {

void capture_filter_chip(editors::Ui& ui, std::optional<GearCategory>& kind, bool& favorites_only,
                         std::string_view text, std::optional<GearCategory> chip_kind, bool chip_favorites) {
    const bool selected = kind == chip_kind && favorites_only == chip_favorites;
    if (editors::selectable_label(ui, text, selected).clicked) {
        kind = chip_kind;
        favorites_only = chip_favorites;
    }
}

} // namespace orvella::ui
