#pragma once
// Font definitions and the baked font table. The toolkit bakes fixed sizes
// into one texture atlas: each family is baked at the sizes the interface uses
// (times the pixel scale), over Latin-1, Latin Extended-A, the symbols the
// texts use and the icon code points; a text at another size is drawn from
// the nearest baked size, scaled.
//
// Threads: [ui]. An atlas may be shared by several toolkit contexts.

#include <imgui.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::editors {

inline constexpr std::string_view proportional_family = "proportional";
inline constexpr std::string_view monospace_family = "monospace";
inline constexpr std::string_view semibold_family = "inter-semibold";

/** Pictures of the icon font at private code points, for the characters
    past U+FFFF that the toolkit's 16-bit characters cannot hold. */
inline constexpr std::string_view house_icon = "\xEE\xA4\x8D";   // U+E90D for U+1F3E0
inline constexpr std::string_view folder_icon = "\xEE\xA4\x8E";  // U+E90E for U+1F4C1

/** A family and a size in points. `family` names static storage. */
struct FontId {
    std::string_view family = proportional_family;
    float size = 13.0f;
    friend bool operator==(const FontId&, const FontId&) = default;
};

/** One font registered by name. Empty `data` is the toolkit's own built-in
    font. An icon font is baked over the private-use icon points only; a text
    font over the text ranges. */
struct FontData {
    std::string name;
    std::span<const unsigned char> data;
    bool icons = false;
};

/** Named fonts and the families built from them, each a fallback list: a code
    point is drawn from the first font of the list that has it. */
struct FontDefinitions {
    std::vector<FontData> fonts;
    std::vector<std::pair<std::string, std::vector<std::string>>> families;

    const std::vector<std::string>* family(std::string_view name) const;
    void set_family(std::string_view name, std::vector<std::string> fonts);
};

/** The toolkit's defaults: its built-in font "default" alone in the
    proportional and the monospace family. */
FontDefinitions default_font_definitions();

/** The code points baked for text fonts: Latin-1, Latin Extended-A, the
    punctuation and symbols of the interface texts. */
const ImWchar* interface_glyph_ranges() noexcept;
/** The code points baked for icon fonts: the arrow-key triangles, the
    upward and the clockwise arrow, and U+E000 to U+E90F. */
const ImWchar* icon_glyph_ranges() noexcept;

/** Sizes in points baked for a family. */
std::span<const float> baked_sizes(std::string_view family) noexcept;

/** The fonts baked into one atlas, by family and size. */
class FontTable {
public:
    /** Adds every family of `definitions` at its baked sizes × `pixel_scale`
        to `atlas` and builds it. Replaces what the atlas held.  [ui] */
    void build(ImFontAtlas& atlas, const FontDefinitions& definitions, float pixel_scale);

    /** The baked font nearest to the wanted size in the family (the
        proportional family when the family is unknown). Null before `build`. */
    ImFont* find(FontId id) const noexcept;

    /** Width and height of a text laid out on one line, in points. */
    ImVec2 text_size(std::string_view text, FontId id) const noexcept;

    float pixel_scale() const noexcept { return pixel_scale_; }
    bool empty() const noexcept { return entries_.empty(); }

    /** Where the atlas holds its dot image, as texture coordinates (min,
        max): a white disc, smoothed at its edge, filling `dot_image_share`
        of the square's width. Painting many small dots as one tinted square
        each costs a fraction of smoothed circles. Empty (min = max) before
        `build` or when the atlas had no room.  [ui] */
    ImVec4 dot_image_uv() const noexcept { return dot_uv_; }
    /** Different for every build of every table in the process (0 before the
        first): vertices made with one build's glyphs are good while it lasts.  [ui] */
    std::uint64_t build_number() const noexcept { return build_number_; }
    static constexpr float dot_image_share = 22.0f / 24.0f;

private:
    struct Entry {
        std::string family;
        float size = 0;
        ImFont* font = nullptr;
    };
    std::vector<Entry> entries_;
    float pixel_scale_ = 1.0f;
    ImVec4 dot_uv_{};
    std::uint64_t build_number_ = 0;
};

/** The text laid out in `width` points of `font`: the whole text when it
    fits, else its longest start (whole characters) that fits followed by
    "…".  [ui] */
std::string fit_text(const FontTable& fonts, std::string_view text, float width, FontId font);

} // namespace orvella::editors
