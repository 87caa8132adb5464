#pragma once
// The toolkit's style set-up: the program's fonts, text styles, spacing and
// the visual settings derived from the theme palette. Run at the window's
// first frame and at each re-application of the appearance settings, in this
// order: `install_fonts`, the palette is chosen and stored (`set_theme`),
// `apply_visuals` (its result goes to `Ui::set_visuals`), `text_styles` on the
// dark and the light style.  [ui]

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/visuals.hpp>

namespace orvella::editors {

class Ui;

/** The toolkit's defaults plus "inter", "inter-semibold", "track-icons" and the
    packaged fallbacks: proportional is "inter", the defaults, "dejavu-sans",
    "symbola", "track-icons"; semibold the same from "inter-semibold" with
    "dejavu-sans-bold"; monospace the defaults, "dejavu-sans-mono", the rest. */
FontDefinitions interface_font_definitions();

/** Hands `interface_font_definitions()` to the toolkit; they are baked at the
    start of the next frame, for that frame's pixels per point. */
void install_fonts(Ui& ui);

/** Replaces the style's text styles with small 10.5, body 13, button 13,
    heading 16 ("inter-semibold") and monospace 12.5, and sets the spacing. */
void text_styles(ToolkitStyle& style);

/** The complete visual settings of a palette. A disabled widget keeps the
    toolkit's fade where its label still reads at the body contrast: on a
    palette where the label, faded with its frame over the surface, is one
    `readable_text_on` would move, the fade is lessened until it is not. */
Visuals apply_visuals(const Palette& palette);

/** The "inter-semibold" family at `size` points: captions, chips, badges and
    button labels. */
constexpr FontId semibold_font(float size) noexcept { return {semibold_family, size}; }

} // namespace orvella::editors
