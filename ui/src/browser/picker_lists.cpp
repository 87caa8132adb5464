/*
 * Draws the part of the picker between header and footer, and works out the counts and texts shown
 * there. picker_body splits the space into an optional scan strip, the tab panel and the results
 * panel, each in its own child window. Tab rows count over the items the caller has already
 * filtered, and a click writes the chosen tab into the shared EffectPickerState. The results panel
 * reads that state later in the same frame, so its title follows the click at once. The grid
 * stores its column count in the state and hands a pick back through the pick argument.
 */
#include "browser/picker_lists.hpp"

#include "browser/item_actions.hpp"
#include "dialogs/dialog_controls.hpp"
#include "orvella/ui/browser/item_card.hpp"
#include "orvella/ui/browser/plugin_categories.hpp"
#include "orvella/ui/effect_windows/effect_window_host.hpp"
#include "orvella/ui/state/chain_preset.hpp"

#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors/presets/preset_lookups.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/controls/widgets.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvella::ui {

using editors::Align;
using editors::Palette;
using editors::Rect;
using editors::Rgba;
using editors::Vec2;

namespace {

constexpr editors::FontId k_scan_font = editors::semibold_font(12.0f);
constexpr editors::FontId k_note_font{ editors::proportional_family, 12.0f };
constexpr editors::FontId k_tab_font{ editors::proportional_family, 12.5f };
constexpr editors::FontId k_count_font{ editors::proportional_family, 11.0f };
constexpr editors::FontId k_title_font = editors::semibold_font(15.0f);
constexpr editors::FontId k_list_subtitle_font{ editors::proportional_family, 11.5f };
constexpr editors::FontId k_empty_font{ editors::proportional_family, 12.0f };
constexpr float k_card_gap = 10.0f;
// The least card width once there are two or more columns, 280, plus one k_card_gap; grid_columns
// divides by it.
constexpr float k_column_step = 290.0f;
constexpr float k_tab_row_height = 30.0f;

// Places text by its left edge and vertical centre, so fonts of different sizes line up on one
// centre line.
constexpr editors::Anchor k_left_centre{ Align::Min, Align::Center };

/** A block of the layout `size` large at the cursor, with the rectangle it took. */
Rect take_space(Vec2 size) {
    // The position has to be read before Dummy, which moves the cursor past the block.
    const Vec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(size.x, size.y));
    return Rect::from_min_size(at, size);
}

enum class Marker { None, Star, Dot };

Rgba star_gold(const Palette& palette) noexcept {
    return palette.dark ? Rgba::rgb(232, 200, 64) : Rgba::rgb(162, 140, 45);
}

// Draws one row and handles its click. The label is already translated, while the key stays
// untranslated because state.tab and tab_count compare it as it is. Highlighting reads the
// context, which tab_panel fills from copies, and only the click writes to the state.
void tab_row(editors::Ui& ui, EffectPickerState& state, const TabContext& context, std::optional<std::string_view> key,
             std::string_view label, Marker marker) {
    const Palette palette = editors::ui_palette(ui);
    const editors::Response response =
        ui.allocate({ std::max(ui.available_width(), 1.0f), k_tab_row_height }, editors::Sense::Click);
    const Rect row = response.rect;
    // While a search is typed no row is highlighted. For the "All" row both optionals are empty
    // and compare equal, so it is selected when no tab is set.
    const bool selected = context.search.empty() && context.tab == key;
    editors::Painter painter = ui.painter();
    const float radius = static_cast<float>(palette.corner_radius) + 2.0f;
    if (selected)
        painter.rect_filled(row, radius, editors::panel_fill_color(palette));
    else if (response.hovered)
        painter.rect_filled(row, radius, palette.widget_hover_fill);

    const float cy = row.center().y;
    const float x0 = row.min.x + 10.0f;
    float label_x = x0;
    if (marker == Marker::Star) {
        editors::paint_icon(painter, { { x0, cy - 6.0f }, { x0 + 12.0f, cy + 6.0f } },
                            editors::Icon(editors::IconKind::Star, true), star_gold(palette));
        label_x = x0 + 19.0f;
    } else if (marker == Marker::Dot) {
        painter.circle_filled({ x0 + 4.0f, cy }, 4.0f, editors::category_color(key.value_or("")));
        // The dot is 8 points wide from x0, so this leaves 8 points before the label; the star
        // branch leaves 7 after its 12-point icon.
        label_x = x0 + 16.0f;
    }
    painter.text({ label_x, cy }, k_left_centre, label, k_tab_font,
                 selected ? palette.text : editors::move_toward(palette.text, palette.text_weak, 0.3));
    const Rgba count_colour = !selected     ? palette.text_weak
                              : palette.dark ? editors::move_toward(palette.accent, editors::white, 0.7)
                                             : palette.accent;
    painter.text({ row.max.x - 10.0f, cy }, { Align::Max, Align::Center }, std::to_string(tab_count(context, key)),
                 k_count_font, count_colour);
    if (response.clicked) {
        // The key is copied into an owned string because the row only holds a view. The search is
        // cleared as well, since a typed search would keep the row from showing as selected and
        // the title at "Search".
        state.tab = key ? std::optional<std::string>(std::string(*key)) : std::nullopt;
        state.search.clear();
    }
}

void tab_list(editors::Ui& ui, EffectPickerState& state, const TabContext& context) {
    int id = 0;
    const auto row = [&](std::optional<std::string_view> key, std::string_view label, Marker marker) {
        // Every row goes through the same tab_row call, so the pushed number is what keeps their
        // toolkit ids apart.
        ImGui::PushID(id++);
        tab_row(ui, state, context, key, label, marker);
        ImGui::PopID();
    };
    row(std::nullopt, editors::tr("All"), Marker::None);
    row("Favorites", editors::tr("Favorites"), Marker::Star);
    row("Recent", editors::tr("Recent"), Marker::None);
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    editors::caption(ui, editors::tr("Families"));
    // The family list depends on the filtered items, so rows come and go with the vendor and
    // format filters.
    for (const std::string_view family : family_rows(context))
        row(family, editors::tr(family), Marker::Dot);
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    editors::caption(ui, editors::tr("Mine"));
    row("Chains", editors::tr("Chains"), Marker::Dot);
}

// Draws the divider and then the rows in a nested child. The outer child made by picker_body does
// not scroll, so the divider stays put while "##tab-list" scrolls.
void tab_panel(editors::Ui& ui, EffectPickerState& state, std::span<const EffectItem> filtered,
               const PickerPlaces& places, Rect panel) {
    const Palette palette = editors::ui_palette(ui);
    const Rgba line = palette.dark ? palette.line : editors::move_toward(palette.line, editors::white, 0.5);
    // Half a point in from the edge keeps the whole one-point line inside the panel, where the
    // child's clipping does not cut it.
    ui.painter().line_segment({ panel.max.x - 0.5f, panel.min.y }, { panel.max.x - 0.5f, panel.max.y },
                              { 1.0f, line });
    // The rows read copies: a click on one changes the state, and every row
    // of the frame still agrees on which one is selected.
    const std::string search = state.search;
    // The context holds only views of this string and of the search copy, so both locals must
    // outlive the tab_list call. A view straight into state.tab would be left pointing at
    // overwritten text once tab_row assigns a new tab.
    const std::optional<std::string> tab = state.tab;
    TabContext context;
    context.items = filtered;
    {
        const Favorites& favorites = places.favorites->load();
        context.effects = favorites.effects;
        context.recent = favorites.recent;
    }
    context.search = search;
    context.tab = tab ? std::optional<std::string_view>(*tab) : std::nullopt;
    const Rect content{ { panel.min.x + 10.0f, panel.min.y + 6.0f }, { panel.max.x - 10.0f, panel.max.y } };
    if (begin_picker_area("##tab-list", content))
        tab_list(ui, state, context);
    ImGui::EndChild();
}

// Draws only the rows in view and gathers what the cards ask for in one ItemRequests. The column
// count is also kept in the state, where the next frame's key handling uses it as the step for Up
// and Down.
void item_grid(editors::Ui& ui, std::span<const EffectItem* const> visible, EffectPickerState& state,
               std::optional<std::string>& pick, const PickerPlaces& places) {
    const GridColumns columns = grid_columns(ImGui::GetContentRegionAvail().x);
    state.columns = columns.count;
    // Takes the request and clears it in one go, so the grid scrolls once per request; it is used
    // up even when the grid turns out empty.
    const bool scroll = std::exchange(state.scroll_to_selected, false);
    if (visible.empty()) {
        ImGui::Dummy(ImVec2(0.0f, 8.0f));
        const Palette palette = editors::ui_palette(ui);
        dialog_painted_text(ui, empty_grid_text(state), k_empty_font,
                            editors::move_toward(palette.text_weak, palette.well, 0.2));
        return;
    }
    // Rounds up so a part-filled last row counts: 7 items in 3 columns give (7 + 2) / 3 = 3 rows.
    const std::size_t rows = (visible.size() + columns.count - 1) / columns.count;
    ItemRequests requests;
    ImGuiListClipper clipper;
    // The clipper places rows by this fixed height, so it must equal what one row adds to the
    // cursor: the card plus the gap Dummy below. The zero item spacing pushed by picker_body keeps
    // ImGui from adding more.
    clipper.Begin(static_cast<int>(rows), k_item_card_height + k_card_gap);
    if (scroll && state.selected) {
        const auto found = std::find_if(visible.begin(), visible.end(),
                                        [&](const EffectItem* item) { return item->key == *state.selected; });
        if (found != visible.end()) {
            const int row = static_cast<int>(static_cast<std::size_t>(found - visible.begin()) / columns.count);
            // A selected row outside the view would otherwise be skipped and could not scroll
            // itself into view. The range must be set before the first Step. With 3 columns, item
            // 7 is in row 7 / 3 = 2, and the end index is exclusive.
            clipper.ForceDisplayRangeByIndices(row, row + 1);
        }
    }
    while (clipper.Step()) {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            const std::size_t first = static_cast<std::size_t>(row) * columns.count;
            // The last row may be short: with 7 items in 3 columns it starts at 6 and holds min(3,
            // 1) = 1.
            const std::size_t count = std::min(columns.count, visible.size() - first);
            ImGui::PushID(row);
            item_grid_row(ui, visible.subspan(first, count), state.selected, state.vendor_filter, columns.width,
                          scroll, requests, *places.favorites);
            ImGui::PopID();
            ImGui::Dummy(ImVec2(0.0f, k_card_gap));
        }
    }
    clipper.End();
    // Applied only after the last row, so what the cards asked for takes effect once the whole
    // grid is drawn.
    apply_item_requests(state, requests, places.categories, places.chains);
    if (requests.pick)
        pick = std::move(requests.pick);
}

// Lists the visible items afresh instead of reusing the keys found at the start of the frame,
// because the header and the tab rows may have changed the search or tab since then. Only "##grid"
// scrolls, so the title line stays in place.
void results_panel(editors::Ui& ui, EffectPickerState& state, std::span<const EffectItem> filtered,
                   std::optional<std::string>& pick, const PickerPlaces& places) {
    const Palette palette = editors::ui_palette(ui);
    const std::vector<const EffectItem*> visible = visible_items(state, filtered, places.favorites->load());
    const Rect header = take_space({ std::max(ui.available_width(), 1.0f), 24.0f });
    editors::Painter painter = ui.painter();
    const float cy = header.center().y;
    const Rect title = painter.text({ header.min.x, cy }, k_left_centre, results_title(state), k_title_font,
                                    palette.text);
    // The subtitle starts 10 points after the title's painted right edge, so it adapts to the
    // length of the translated title.
    painter.text({ title.max.x + 10.0f, cy + 1.0f }, k_left_centre, results_subtitle(state, visible.size()),
                 k_list_subtitle_font, palette.text_weak);
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    std::optional<std::string> grid_pick;
    if (ImGui::BeginChild("##grid", ImVec2(0.0f, 0.0f), false))
        item_grid(ui, visible, state, grid_pick, places);
    ImGui::EndChild();
    // Overwrites only when the grid has a pick of its own, so one made earlier in the frame by
    // Enter or the footer survives.
    if (grid_pick)
        pick = std::move(grid_pick);
}

} // namespace

bool begin_picker_area(const char* id, Rect rect, int flags) {
    ImGui::SetCursorScreenPos(ImVec2(rect.min.x, rect.min.y));
    // ImGui reads a child size of zero as "fill the rest" and a negative one as an inset from the
    // far edge, so a rectangle squeezed to nothing is held at one point instead.
    return ImGui::BeginChild(id, ImVec2(std::max(rect.width(), 1.0f), std::max(rect.height(), 1.0f)), false,
                             flags);
}

PickerPlaces PickerPlaces::of_process() {
    const EffectHostPlaces host = EffectHostPlaces::of_process();
    return { host.favorites, host.presets, plugin_categories_path(), chains_folder() };
}

// With n cards there are n - 1 gaps, so n columns need 290n - 10 points; adding one gap to the
// width makes the division exact. A width of 762 gives 772 / 290, rounded down to 2 columns, each
// (762 - 10) / 2 = 376 wide.
GridColumns grid_columns(float width) noexcept {
    const float steps = std::floor((width + k_card_gap) / k_column_step);
    // The test comes before the cast because a negative float cannot be converted to an unsigned
    // count. Narrow grids get one card as wide as the grid, even below 280.
    const std::size_t count = steps >= 1.0f ? static_cast<std::size_t>(steps) : 1;
    const auto n = static_cast<float>(count);
    return { count, (width - (n - 1.0f) * k_card_gap) / n };
}

// "Recent", "Favorites" and "Plugins" have rules of their own; any other key, "Chains" included,
// is compared with the items' family. The typed search plays no part in the counts.
std::size_t tab_count(const TabContext& context, std::optional<std::string_view> key) {
    const auto items = context.items;
    const auto count_if = [&](auto&& keep) {
        return static_cast<std::size_t>(std::count_if(items.begin(), items.end(), keep));
    };
    if (!key)
        return items.size();
    // Counts recent keys that still match a filtered item, so entries for absent or filtered-out
    // effects are not included.
    if (*key == "Recent")
        return static_cast<std::size_t>(std::count_if(context.recent.begin(), context.recent.end(), [&](const std::string& recent) {
            return std::any_of(items.begin(), items.end(), [&](const EffectItem& item) { return item.key == recent; });
        }));
    if (*key == "Favorites")
        return count_if([&](const EffectItem& item) { return context.effects.contains(item.key); });
    if (*key == "Plugins")
        return count_if([](const EffectItem& item) { return item.is_plugin; });
    return count_if([&](const EffectItem& item) { return item.family == *key; });
}

// Calls tab_count once per family, so each offer goes through all the items again.
std::vector<std::string_view> family_rows(const TabContext& context) {
    std::vector<std::string_view> rows;
    const auto offer = [&](std::string_view family) {
        if (tab_count(context, family) > 0)
            rows.push_back(family);
    };
    for (const std::string_view family : FAMILY_ORDER)
        offer(family);
    offer(k_other_family);
    return rows;
}

std::string results_title(const EffectPickerState& state) {
    if (!state.search.empty())
        return std::string(editors::tr("Search"));
    if (state.tab)
        return std::string(section_label(*state.tab));
    return std::string(editors::tr("All"));
}

std::string results_subtitle(const EffectPickerState& state, std::size_t visible_count) {
    // Zero takes the plural form, "0 effects".
    std::string text = visible_count == 1 ? std::string(editors::tr("1 effect"))
                                          : editors::fill_placeholders(editors::tr("{count} effects"),
                                                                       { { "count", std::to_string(visible_count) } });
    if (!state.search.empty())
        return text;
    const std::optional<std::string_view> tab =
        state.tab ? std::optional<std::string_view>(*state.tab) : std::nullopt;
    // With no tab set, the description asked for is that of "All"; an empty one adds no joiner, so
    // the line never ends in a dangling dot.
    const std::string_view description = editors::tr(family_description(tab));
    if (!description.empty()) {
        text += k_picker_joiner;
        text += description;
    }
    return text;
}

std::string_view empty_grid_text(const EffectPickerState& state) {
    // The hint on starring would mislead while a search is typed, so that case gets the general
    // text.
    if (state.tab && *state.tab == "Favorites" && state.search.empty())
        return editors::tr("No favorites yet: star an effect, or press F on it.");
    return editors::tr("Nothing matches. Plugin folders are set in Preferences \xE2\x80\xBA Plugins.");
}

// Lays the strip out from left to right, each piece starting from the right edge of the one
// before: spinner, scan text, optional progress bar, note.
void scan_strip(editors::Ui& ui, const ScanStatus& scan) {
    const Palette palette = editors::ui_palette(ui);
    const Rect strip = take_space({ std::max(ui.available_width(), 1.0f), k_scan_strip_height });
    const Rect box{ { strip.min.x + 14.0f, strip.min.y + 10.0f }, { strip.max.x - 14.0f, strip.max.y - 4.0f } };
    const Rgba base = palette.dark ? editors::mixed_toward_black(palette.well, 0.25f) : editors::white;
    const Rgba fill = editors::move_toward(base, palette.accent, palette.dark ? 0.25 : 0.12);
    const Rgba tint = palette.dark ? editors::move_toward(palette.accent, editors::white, 0.7)
                                   : editors::move_toward(palette.accent, editors::black, 0.3);
    // Clipping to the box cuts off a note too long for a narrow window instead of letting it run
    // past the border.
    editors::Painter painter = ui.painter().with_clip_rect(box);
    painter.rect(box, 6.0f, fill, { 1.0f, palette.accent });
    const float cy = box.center().y;
    paint_spinner(painter, { box.min.x + 18.0f, cy }, 13.0f, tint);
    const Rect text = painter.text({ box.min.x + 34.0f, cy }, k_left_centre, scan.text, k_scan_font, palette.text);
    float x = text.max.x + 10.0f;
    // The check on the total also guards the division below.
    if (scan.kind == ScanStatus::Kind::Counted && scan.total > 0) {
        // Held at 1 so the fill cannot outgrow its track if done exceeds total. For 30 of 120,
        // done is 0.25 and the fill is 40 of 160 points.
        const float done = std::min(static_cast<float>(scan.done) / static_cast<float>(scan.total), 1.0f);
        painter.rect_filled({ { x, cy - 3.0f }, { x + 160.0f, cy + 3.0f } }, 3.0f, base);
        painter.rect_filled({ { x, cy - 3.0f }, { x + 160.0f * done, cy + 3.0f } }, 3.0f, palette.accent);
        // The 160-point track plus a 10-point gap before the note.
        x += 170.0f;
    }
    painter.text({ x, cy }, k_left_centre,
                 editors::tr("New plugins show here once the scan is done; the ones already known can be used now."),
                 k_note_font, tint);
    if (scan.detail && !scan.detail->empty()) {
        editors::Response hover = ui.interact(box, ui.make_id("##scan-strip"), editors::Sense::Hover);
        editors::attach_tooltip(hover, *scan.detail);
    }
}

void picker_body(editors::Ui& ui, EffectPickerState& state, std::span<const EffectItem> filtered,
                 std::optional<std::string>& pick, const PickerPlaces& places) {
    const Vec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 room = ImGui::GetContentRegionAvail();
    Rect area = Rect::from_min_size(at, { std::max(room.x, 1.0f), std::max(room.y, 1.0f) });
    // Children inherit this, so the explicit Dummy blocks and the clipper's row height are the
    // only vertical gaps; it must be popped on every path out.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
    if (state.scan.kind != ScanStatus::Kind::None) {
        if (begin_picker_area("##scan", { area.min, { area.max.x, area.min.y + k_scan_strip_height } },
                       ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse))
            scan_strip(ui, state.scan);
        ImGui::EndChild();
        // The panels below are measured from the moved top edge, so they shrink by the strip's 50
        // points while a scan is running.
        area.min.y += k_scan_strip_height;
    }
    const Rect tabs{ area.min, { area.min.x + k_tab_panel_width, area.max.y } };
    if (begin_picker_area("##tab-panel", tabs, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse))
        tab_panel(ui, state, filtered, places, tabs);
    ImGui::EndChild();
    const Rect results{ { tabs.max.x + 14.0f, area.min.y + 10.0f }, { area.max.x - 14.0f, area.max.y } };
    if (begin_picker_area("##results", results, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse))
        results_panel(ui, state, filtered, pick, places);
    ImGui::EndChild();
    ImGui::PopStyleVar();
}

} // namespace orvella::ui
