#pragma once
/** Rows of joined buttons for a small set of exclusive choices, and single
    buttons painted in the same style. Immediate mode: drawn each frame from
    the caller's value, no state of their own beyond the toolkit's hover and
    press tracking; a control returns true in the frame a click chose a
    different option. Texts in "inter-semibold" at 12 px.

    Interface thread only, inside a toolkit window.  [ui] */

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

/** How a segment is filled. */
struct SegmentFill {
    enum class Kind { Plain, Ghost, Color };
    Kind kind = Kind::Plain;
    editors::Rgba color{}; ///< Color only
    static constexpr SegmentFill plain() noexcept { return {Kind::Plain, {}}; }
    static constexpr SegmentFill ghost() noexcept { return {Kind::Ghost, {}}; }
    static constexpr SegmentFill of_color(editors::Rgba c) noexcept { return {Kind::Color, c}; }
};

/** Corner radii in pixels: north-west, north-east, south-west, south-east. */
struct CornerRadii {
    std::uint8_t nw = 0;
    std::uint8_t ne = 0;
    std::uint8_t sw = 0;
    std::uint8_t se = 0;
    static constexpr CornerRadii all(std::uint8_t r) noexcept { return {r, r, r, r}; }
    friend bool operator==(const CornerRadii&, const CornerRadii&) = default;
};

/** The colours of one segment in one state; no fill or no outline is none. */
struct SegmentColors {
    std::optional<editors::Rgba> fill;
    std::optional<editors::Rgba> outline;
    editors::Rgba text;
    friend bool operator==(const SegmentColors&, const SegmentColors&) = default;
};

inline constexpr float k_segment_height = 26.0f;
inline constexpr float k_segment_padding = 24.0f;
inline constexpr float k_segment_font_size = 12.0f;

/** The colours for a fill and a state; pressed beats hovered.  [any] */
SegmentColors segment_colors(const editors::Palette& palette, SegmentFill fill, bool hovered, bool pressed) noexcept;

/** The text colour on a given fill: #141414 when its Rec. 709 luminance is
    above 150, else white.  [any] */
editors::Rgba text_on(editors::Rgba fill) noexcept;

/** The fill of a selected segment: the second surface shade mixed 0.7
    toward the accent.  [any] */
editors::Rgba selected_segment_color(const editors::Palette& palette) noexcept;

/** The corners of segment `index` of `count`: the palette's radius + 2 on
    the outer corners of the row, 0 elsewhere; all four for a single one.  [any] */
CornerRadii segment_corners(const editors::Palette& palette, std::size_t index, std::size_t count) noexcept;

/** The outline of a rectangle with its own radius per corner, clockwise
    from the top-left; a radius of 0 gives a sharp corner point.  [any] */
std::vector<editors::Vec2> rounded_rect_points(editors::Rect rect, CornerRadii radii);

/** Paints one segment and senses clicks on it (it can take keyboard focus).  [ui] */
editors::Response segmented_control_segment(editors::Ui& ui, editors::Rect rect, ImGuiID id, std::string_view label,
                                            SegmentFill fill, CornerRadii radii);

/** A single button drawn as one segment, the label's width + 26 by 28, all
    corners at the palette's radius + 2.  [ui] */
editors::Response segment_button(editors::Ui& ui, std::string_view id, std::string_view label, SegmentFill fill);

/** The same button with the caller's key and corners, for rows of buttons
    that round only their outer ends.  [ui] */
editors::Response segment_button_in_row(editors::Ui& ui, ImGuiID key, std::string_view label, SegmentFill fill,
                                        CornerRadii radii);

/** One option as the row shows it. */
struct SegmentItem {
    std::string_view label;
    bool selected = false;
    bool enabled = true;
};

/** The row itself: the index of an enabled, unselected option clicked this
    frame, or none.  [ui] */
std::optional<std::size_t> segment_row(editors::Ui& ui, std::span<const SegmentItem> items);

/** One option of a control: a translated label, its value, whether it can
    be chosen. */
template <typename T>
struct SegmentOption {
    std::string label;
    T value{};
    bool enabled = true;
};

/** The control over any value type: an option is selected when its value
    equals the current one (two absent optionals are equal, an absent one
    equals no present one). True when a click chose another option, whose
    value `current` then holds.  [ui] */
template <typename T>
bool segmented_control(editors::Ui& ui, T& current, std::span<const SegmentOption<T>> options) {
    std::vector<SegmentItem> items;
    items.reserve(options.size());
    for (const auto& option : options)
        items.push_back({option.label, option.value == current, option.enabled});
    const std::optional<std::size_t> clicked = segment_row(ui, items);
    if (!clicked)
        return false;
    current = options[*clicked].value;
    return true;
}

template <typename T>
bool segmented_control_list(editors::Ui& ui, T& current, const std::vector<SegmentOption<T>>& options) {
    return segmented_control<T>(ui, current, std::span<const SegmentOption<T>>(options));
}

template <typename T>
bool segmented_control_array(editors::Ui& ui, T& current, const std::array<SegmentOption<T>, 4>& options) {
    return segmented_control<T>(ui, current, std::span<const SegmentOption<T>>(options));
}

} // namespace orvella::ui
