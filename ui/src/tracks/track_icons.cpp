/*
 * Paints track icons as font glyphs, lays them out as a grid of tiles and runs the chooser built
 * on that grid. A click travels up through the optional passed by reference: the tiles set it, the
 * grid passes it on, and only the menu turns it into an edit of the project. The tiles and the
 * grid can therefore serve callers that store the choice elsewhere.
 */
#include "tracks/track_icons.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

namespace orvella::ui {
namespace {

using editors::Rect;
using editors::Rgba;
using editors::Vec2;

constexpr float k_tile = 30.0f;
constexpr float k_tile_inset = 6.0f;
constexpr float k_tile_rounding = 5.0f;
constexpr std::size_t k_tiles_per_row = 6;
// Six tiles of 30 with five gaps of 4 take 200, which fits this width.
constexpr float k_icon_menu_width = 204.0f;
constexpr float k_grid_spacing = 4.0f;

// Each channel halved, rounded half up.
Rgba halved(Rgba c) noexcept {
    // The sum is computed as int, so 255 gives 256 / 2 = 128 instead of wrapping to 0.
    const auto half = [](std::uint8_t v) { return static_cast<std::uint8_t>((v + 1) / 2); };
    return { half(c.r), half(c.g), half(c.b), half(c.a) };
}

// A full-width selectable row of the menu, its text at the left.
editors::Response icon_menu_row(editors::Ui& ui, std::string_view text, bool selected, float width) {
    const editors::ToolkitStyle& style = ui.style();
    const editors::FontId font = style.font(editors::TextStyle::Button);
    const Vec2 pad = style.spacing.button_padding;
    const ImVec2 text_size = ui.fonts().text_size(text, font);
    // Tall enough for the padded text, and never lower than the style's interactive height.
    editors::Response r =
        ui.allocate({ width, std::max(text_size.y + 2 * pad.y, style.spacing.interact_size.y) }, editors::Sense::Click);
    const editors::Visuals& v = style.visuals;
    editors::Painter painter = ui.painter();
    // Selection outranks hover and press; a row in none of these states gets no background.
    if (selected)
        painter.rect_filled(r.rect, v.hovered.rounding, v.selection_fill);
    else if (r.hovered || r.pressed)
        painter.rect(r.rect, v.hovered.rounding, (r.pressed ? v.active : v.hovered).weak_bg_fill,
                     (r.pressed ? v.active : v.hovered).bg_stroke);
    const Rgba ink = selected ? v.selection_stroke.color : r.hovered ? v.hovered.fg_stroke.color : v.inactive.fg_stroke.color;
    painter.text({ r.rect.min.x + pad.x, r.rect.center().y }, { editors::Align::Min, editors::Align::Center }, text,
                 font, ink);
    return r;
}

} // namespace

void paint_track_icon(editors::Painter& painter, Rect box, TrackIcon icon, Rgba color) {
    const std::string_view glyph = track_icon_glyph(icon);
    if (glyph.empty())
        return;
    // A box of 20 by 30 gives a size of 18.
    const editors::FontId font{ editors::proportional_family, 0.9f * std::min(box.width(), box.height()) };
    // A box shrunk to nothing or inside out ends here, before a font of that size is looked up.
    if (font.size <= 0.0f)
        return;
    // The lookup without fallback returns null for a missing glyph, where the ordinary one would
    // give a replacement character. When the painter has no font table, the glyph is drawn without
    // this check.
    if (const editors::FontTable* fonts = painter.fonts()) {
        const ImFont* baked = fonts->find(font);
        if (baked == nullptr || baked->FindGlyphNoFallback(static_cast<ImWchar>(track_icon_code_point(icon))) == nullptr)
            return;
    }
    painter.text(box.center(), editors::center_center, glyph, font, color);
}

IconTileColors icon_tile_colors(const editors::Ui& ui) {
    const editors::Palette palette = editors::ui_palette(ui);
    return { palette.widget_fill, palette.widget_hover_fill, palette.text, palette.accent };
}

std::array<editors::Response, track_icon_count> track_icon_tiles(editors::Ui& ui, std::optional<TrackIcon> current,
                                                                const IconTileColors& colors,
                                                                std::optional<TrackIcon>& choice) {
    std::array<editors::Response, track_icon_count> tiles{};
    for (std::size_t i = 0; i < track_icon_count; ++i) {
        // Dereferenced without a test: track_icon_at must give an icon for each index below
        // track_icon_count.
        const TrackIcon icon = *track_icon_at(i);
        // Indices 0, 6, 12 and so on start a new row; the others continue the current one.
        if (i % k_tiles_per_row != 0)
            editors::same_line(-1.0f);
        editors::Response& r = tiles[i];
        r = ui.allocate({ k_tile, k_tile }, editors::Sense::Click);
        // The current icon outranks hover. An empty `current` equals no icon, so no tile is marked
        // while the choice is automatic.
        const Rgba fill = icon == current ? halved(colors.accent) : r.hovered ? colors.hover_fill : colors.fill;
        editors::Painter painter = ui.painter();
        painter.rect_filled(r.rect, k_tile_rounding, fill);
        paint_track_icon(painter, r.rect.shrink(k_tile_inset), icon, colors.icon);
        editors::attach_tooltip(r, track_icon_label(icon));
        // `choice` is left alone without a click, so the caller must pass it in empty to tell a
        // pick from none.
        if (r.clicked)
            choice = icon;
    }
    return tiles;
}

void track_icon_grid(editors::Ui& ui, std::optional<TrackIcon> current, const IconTileColors& colors,
                     std::optional<TrackIcon>& choice) {
    track_icon_tiles(ui, current, colors, choice);
}

bool track_icon_menu(editors::Ui& ui, Document& document, std::uint64_t track) {
    const Track* t = document.project().track(track);
    if (t == nullptr)
        return false;
    // Needed even when the track has its own icon, because the automatic row names the icon it
    // would go back to.
    const TrackIcon guess = guess_track_icon(document.project(), *t, 0);
    // A stored key that gives no icon counts as none, and the automatic row then shows as
    // selected.
    const std::optional<TrackIcon> own = t->icon ? track_icon_of_key(*t->icon) : std::nullopt;

    const std::string automatic =
        std::string(track_icon_glyph(guess)) + "  " +
        editors::fill_placeholders(editors::tr("Automatic: {name}"), { { "name", std::string(track_icon_label(guess)) } });
    const editors::Response row = icon_menu_row(ui, automatic, !own.has_value(), k_icon_menu_width);
    bool chose_automatic = row.clicked;

    // Starts the grid at the row's left edge, 4 below it, whatever spacing the style has.
    ImGui::SetCursorScreenPos({ row.rect.min.x, row.rect.max.y + 4.0f });
    std::optional<TrackIcon> tile;
    // The tiles take their gaps from the style, so the spacing is set around the grid alone.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { k_grid_spacing, k_grid_spacing });
    track_icon_grid(ui, own, icon_tile_colors(ui), tile);
    ImGui::PopStyleVar();

    if (!chose_automatic && !tile)
        return false;
    // Should both report a click in one frame, the tile wins.
    if (tile)
        chose_automatic = false;
    // The tile is read only when the automatic row was not chosen; after the two tests above it is
    // then sure to be set.
    const std::optional<std::string> key =
        chose_automatic ? std::nullopt : std::optional<std::string>(track_icon_key(*tile));
    // `t` is read-only, so the track is fetched again by id for writing, and nothing changes if it
    // is absent.
    document.history.edit(std::string(editors::tr("Track icon")), std::nullopt, [&](Project& p) {
        if (Track* changed = p.track_mut(track))
            changed->icon = key;
    });
    return true;
}

} // namespace orvella::ui
