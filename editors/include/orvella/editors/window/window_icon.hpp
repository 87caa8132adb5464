#pragma once
/** The program's window icon (the logo mark on a transparent square, carried
    in the program as PNG) and the PNG coding of pictures.  [any] */

#include "orvella/core/result.hpp"
#include "orvella/editors/toolkit/ui.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace orvella::editors {

/** The side of the carried icon, pixels. */
inline constexpr int window_icon_size = 256;

/** The logo mark drawn into a transparent `size` × `size` picture, each
    pixel covered by 8 × 8 samples. The carried icon is this at
    `window_icon_size`, written by the icon tool.  [any] */
RgbaPicture render_window_icon(int size);

/** The carried icon's PNG bytes.  [any] */
std::span<const unsigned char> window_icon_png() noexcept;

/** Reads PNG bytes into 8-bit RGBA; the failure text is the decoder's.  [any] */
Result<RgbaPicture> decode_png(std::span<const unsigned char> bytes);
/** Writes an RGBA picture as PNG bytes.  [any] */
Result<std::vector<unsigned char>> encode_png(const RgbaPicture& picture);

} // namespace orvella::editors
