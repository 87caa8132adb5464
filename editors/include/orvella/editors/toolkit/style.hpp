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

#include <span>
#include <string_view>
#include <utility>

namespace orvella::editors {

class Ui;

/** The toolkit's default definitions plus "inter", "inter-semibold",
    "track-icons" and the installed ones of `packaged_fallback_fonts`: the
    proportional family becomes "inter", the default proportional fonts,
    "dejavu-sans", "symbola", then "track-icons"; "inter-semibold" the same
    with "inter-semibold" first and "dejavu-sans-bold"; the monospace family
    its default fonts, "dejavu-sans-mono" and "symbola". A character is drawn
    from the first font of the list that has it, so the program's fonts keep
    every character they hold. */
FontDefinitions interface_font_definitions();

/** The fallback fonts read from the system's font packages (fonts-dejavu-core,
    fonts-symbola): name and file. */
std::span<const std::pair<std::string_view, std::string_view>> packaged_fallback_fonts() noexcept;

/** Hands `interface_font_definitions()` to the toolkit; they are baked at the
    start of the next frame. */
void install_fonts(Ui& ui, float pixel_scale = 1.0f);

/** Replaces the style's text styles with small 10.5, body 13, button 13,
    heading 16 ("inter-semibold") and monospace 12.5, and sets the spacing. */
void text_styles(ToolkitStyle& style);

/** The complete visual settings of a palette. */
Visuals apply_visuals(const Palette& palette);

/** The "inter-semibold" family at `size` points: captions, chips, badges and
    button labels. */
constexpr FontId semibold_font(float size) noexcept { return {semibold_family, size}; }

} // namespace orvella::editors
