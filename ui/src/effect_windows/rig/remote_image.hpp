#pragma once
/** The pictures of the online capture service (tone pictures and the
    users' avatars), fetched once per address for the whole process and
    shown by every window that asks.

    One process-wide cache keeps each address's decoded thumbnail (or that
    it failed, for good); a "tone3000" worker per new address fetches it.
    Textures are not shared between windows (each has a renderer of its
    own), so each window's context uploads its own texture of a ready
    picture, stored in that context under the address. The cache takes its
    lock only on the interface thread; workers write only their slot.  [ui] */

#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <memory>
#include <optional>
#include <string>

namespace orvella::ui {

/** The side of the square every online picture is fitted into. */
inline constexpr std::uint32_t k_remote_picture_side = 160;

/** The texture of the picture at `address` in this window, with its size;
    none while it loads (a repaint is asked for in 150 ms), after it failed,
    or in a window that cannot upload textures. The first call for an
    address starts its fetch.  [ui] */
std::shared_ptr<const editors::Texture> remote_image(editors::Ui& ui, const std::string& address);

/** The picture at `address` fitted into `rect` and centred, untinted; a
    disc in the hover fill across the rect's width when there is none.  [ui] */
void paint_remote_image(editors::Ui& ui, editors::Painter& painter, editors::Rect rect,
                        const std::optional<std::string>& address);

/** Paints `texture` over `rect`, its `uv` corners given.  [ui] */
void paint_texture(editors::Painter& painter, const editors::Texture& texture, editors::Rect rect, editors::Vec2 uv0,
                   editors::Vec2 uv1);

/** Fetches started by the cache so far (each address once).  [any] */
std::size_t remote_image_fetches();

} // namespace orvella::ui
