#pragma once
/** One item of the effect picker's grid drawn as a card: family stripe,
    format badge, name, maker, short description and favourite star. The
    card only draws and reports; the grid row turns the report into
    selection, picking, starring and vendor filtering.  [ui] */

#include "orvella/ui/browser/effect_browser.hpp"
#include "orvella/ui/state/favorites.hpp"

#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

inline constexpr float k_item_card_height = 118.0f;

struct CardResponse {
    /** The whole card's hover, clicks, double click and secondary click. */
    editors::Response response{};
    /** Plug-ins only: their maker line is a link to the vendor filter. */
    bool vendor_clicked = false;
    bool star_clicked = false;
};

/** The badge text: "chain" (translated) for the Chains family, "KESTO"
    for the built-ins' format, else the format.  [any] */
std::string_view card_badge_text(const EffectItem& item);

/** The maker line: "My chains" (translated) for a saved chain, "Orvella"
    for a built-in chain, else the vendor.  [any] */
std::string_view card_maker_text(const EffectItem& item);

/** The description line: a built-in's own text; for a plug-in its family
    and the description's first word joined by " · ", or the family alone
    when that word is empty.  [any] */
std::string card_description_text(const EffectItem& item);

/** The rows of `text` wrapped at `room` points in `font`, at most
    `max_rows`; the last row kept ends with "…" when text was left over.  [ui] */
std::vector<std::string> wrapped_rows_cut(const editors::FontTable& fonts, std::string_view text,
                                          editors::FontId font, float room, std::size_t max_rows);

/** Allocates one `width` × 118 card at the layout cursor and draws it;
    `favorites` is read (loaded on first use) to show the star.  [ui] */
CardResponse item_card(editors::Ui& ui, const EffectItem& item, bool selected, float width, FavoritesCell& favorites);

} // namespace orvella::ui
