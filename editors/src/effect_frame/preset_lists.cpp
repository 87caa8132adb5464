// The two lists of the preset browser: filters with their counts on the
// left, the presets that pass the search or the filter on the right.

#include "effect_frame/preset_browser.hpp"

#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/presets/preset_store.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace orvella::editors::frame_detail {
namespace {

// Draws the filter column and the preset column of the browser from one shared PresetListContext,
// once per frame. Filter rows write the chosen filter and an emptied query straight into the
// browser's state, while preset rows leave favourite, ear, choice and deletion as requests and set
// only the rename in the state. The preset rows identify a preset by its name, and the caller's
// `visible` indices decide which presets get a row and in which order. Each row tests the mouse
// first, paints next and records its clicks last, so its colours show the state from before its
// own click.
constexpr Anchor left_middle{Align::Min, Align::Center};
constexpr Anchor right_middle{Align::Max, Align::Center};

Rgba star_gold(const Palette& p) { return p.dark ? Rgba::rgb(232, 200, 64) : Rgba::rgb(162, 140, 45); }

// Text readable on the accent fill of a highlighted row.
Rgba highlight_text(const Palette& p) {
    // The weights sum to 1, so the result stays in the range of the colour channels. An accent of
    // (100, 180, 255) gives about 21 + 129 + 18 = 168 and gets dark text; a pure blue (0, 0, 255)
    // gives about 18 and gets white.
    const float luminance = 0.2126f * p.accent.r + 0.7152f * p.accent.g + 0.0722f * p.accent.b;
    return luminance > 150.0f ? Rgba::rgb(20, 20, 20) : white;
}

Rect square_at(Vec2 centre, float side) {
    return {{centre.x - side / 2.0f, centre.y - side / 2.0f}, {centre.x + side / 2.0f, centre.y + side / 2.0f}};
}

std::optional<std::string> category_of(const Preset& preset) {
    // A name that does not split yields nullopt, which the filter list treats as one more category
    // and labels "Other".
    if (auto parts = split_preset_name(preset.name)) {
        return std::move(parts->category);
    }
    return std::nullopt;
}

/** A row of the full width at the layout cursor, under the buttons drawn on it. */
Response row_zone(Ui& ui, float height, ImGuiID id) {
    // The rectangle is taken before ItemSize, because ItemSize moves the layout cursor on to the
    // next row.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const Rect rect = Rect::from_min_size(window->DC.CursorPos, {ImGui::GetContentRegionAvail().x, height});
    ImGui::ItemSize(ImVec2(rect.width(), height));
    return ui.interact_under(rect, id, Sense::Click);
}

} // namespace

void preset_filter_row(PresetListContext& c, std::string_view text, const PresetFilter& filter, bool star) {
    const Palette& p = c.palette;
    // The count covers all the presets, not the visible ones, so typing a search does not change
    // it.
    const auto count = std::count_if(c.presets.begin(), c.presets.end(), [&](const Preset& preset) {
        return preset_matches_filter(preset, filter, c.favourites);
    });
    const Response r = c.ui.allocate({ImGui::GetContentRegionAvail().x, 30.0f}, Sense::Click);
    // While a search is running no filter row is marked, since the search and not the filter
    // decides what the list shows.
    const bool selected = filter == c.state.selected_filter && c.state.query.empty();
    Painter painter = c.ui.painter();
    if (selected) {
        painter.rect_filled(r.rect, c.radius, panel_fill_color(p));
    } else if (r.hovered) {
        painter.rect_filled(r.rect, c.radius, p.widget_hover_fill);
    }
    const float cy = r.rect.center().y;
    // Without a star the label starts 10 points in. With one, the icon covers 10 to 22 points and
    // the label moves to 28.
    float left = r.rect.min.x + 10.0f;
    if (star) {
        paint_icon(painter, square_at({r.rect.min.x + 16.0f, cy}, 12.0f), Icon(IconKind::Star, true), star_gold(p));
        left += 18.0f;
    }
    painter.text({left, cy}, left_middle, text, {proportional_family, 12.5f},
                 selected ? p.text : mix(p.text, p.text_weak, 0.3f));
    const Rgba count_colour = !selected ? p.text_weak : p.dark ? mix(p.accent, white, 0.7f) : p.accent;
    painter.text({r.rect.max.x - 10.0f, cy}, right_middle, std::to_string(count), {proportional_family, 11.0f},
                 count_colour);
    if (r.clicked) {
        // Both are needed: with the query left in place the search would go on hiding the newly
        // chosen filter.
        c.state.selected_filter = filter;
        c.state.query.clear();
    }
}

void preset_filter_list(PresetListContext& c) {
    preset_filter_row(c, tr("All"), PresetFilter{}, false);
    preset_filter_row(c, tr("Favorites"), PresetFilter{PresetFilter::Kind::OnlyFavorites}, true);
    for (const PresetSource source : {PresetSource::Factory, PresetSource::User}) {
        // Holds each category of this source once, in the order of first appearance; nullopt
        // stands for the presets without one. Presets with the categories Bass, none, Lead, Bass
        // give Bass, none, Lead, which the partition below turns into Bass, Lead, none.
        std::vector<std::optional<std::string>> categories;
        for (const Preset& preset : c.presets) {
            if (preset.source != source) {
                continue;
            }
            std::optional<std::string> category = category_of(preset);
            if (std::find(categories.begin(), categories.end(), category) == categories.end()) {
                categories.push_back(std::move(category));
            }
        }
        // A source without presets gets no heading either.
        if (categories.empty()) {
            continue;
        }
        // The presets without a category come last here, though they lead the preset list.
        std::stable_partition(categories.begin(), categories.end(),
                              [](const std::optional<std::string>& category) { return category.has_value(); });
        ImGui::Dummy(ImVec2(0.0f, 8.0f));
        caption(c.ui, source == PresetSource::Factory ? tr("Factory") : tr("My presets"));
        // The source is part of the ID, so a category name used by both sources does not give two
        // rows the same one.
        ImGui::PushID(source == PresetSource::Factory ? "factory" : "user");
        for (const std::optional<std::string>& category : categories) {
            ImGui::PushID(category ? category->c_str() : "##other");
            preset_filter_row(c, category ? std::string_view(*category) : tr("Other"),
                              PresetFilter{PresetFilter::Kind::Category, source, category}, false);
            ImGui::PopID();
        }
        ImGui::PopID();
    }
}

// Leaves `action` untouched unless a button is clicked, so the caller must preset it to None. It
// has to run between BeginPopup and EndPopup, as CloseCurrentPopup acts on the popup being drawn.
void preset_row_menu(Ui& ui, RowAction& action) {
    if (plain_text_button(ui, tr("Rename")).clicked) {
        action = RowAction::Rename;
        ImGui::CloseCurrentPopup();
    }
    if (plain_text_button(ui, tr("Delete")).clicked) {
        action = RowAction::Delete;
        ImGui::CloseCurrentPopup();
    }
}

namespace {

// Edits the text held in the browser's state in place of the row; storing the new name or ending
// the rename does not happen here.
void rename_field(Ui& ui, PresetRename& rename) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const Vec2 start = window->DC.CursorPos;
    const float width = ImGui::GetContentRegionAvail().x;
    const float font = ImGui::GetFontSize();
    ImGui::SetCursorScreenPos(ImVec2(start.x + 4.0f, start.y + 3.0f));
    ImGui::SetNextItemWidth(width - 8.0f);
    // The padding brings the field to 26 points: a 13 point font gets 6.5 above and below. With
    // the offset of 3 it sits centred in the 32 point row. A font taller than 26 gets no padding
    // rather than a negative one.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(6.0f, std::max((26.0f - font) / 2.0f, 0.0f)));
    ImGui::InputText("##rename", &rename.text);
    ImGui::PopStyleVar();
    // The field keeps the keyboard for as long as the rename lasts.
    if (!ImGui::IsItemActive()) {
        ImGui::SetKeyboardFocusHere(-1);
    }
    // The cursor returns to the row's corner and a Dummy claims the same 32 points as a normal
    // row, so the rows below do not shift when a rename starts.
    ImGui::SetCursorScreenPos(ImVec2(start.x, start.y));
    ImGui::Dummy(ImVec2(width, 32.0f));
    (void)ui;
}

// Text and icon colours of one row, chosen together because a highlighted row lies on the accent
// fill and needs all of them changed.
struct RowLook {
    Rgba text;
    Rgba weak;      // the category prefix
    Rgba ear;       // the ear icon when the row is not heard
    Rgba loaded;    // the "loaded" mark
    Rgba star_idle; // an outlined star not hovered
};

RowLook row_look(const Palette& p, bool highlighted) {
    if (highlighted) {
        const Rgba on = highlight_text(p);
        return {on, at_opacity(on, 0.7f), at_opacity(on, 0.8f), at_opacity(on, 0.75f), at_opacity(on, 0.6f)};
    }
    return {p.text, p.text_weak, p.text_weak, p.text_weak, mix(p.text_weak, p.surface, 0.35f)};
}

void paint_row_name(Painter painter, const std::string& name, Vec2 at, bool highlighted, bool show_category,
                    const RowLook& look) {
    // The semibold face goes to the name alone; the category prefix keeps the regular one even in
    // a highlighted row.
    const FontId name_font = highlighted ? semibold_font(13.0f) : FontId{proportional_family, 13.0f};
    const auto parts = split_preset_name(name);
    if (!parts) {
        painter.text(at, left_middle, name, name_font, look.text);
        return;
    }
    float left = at.x;
    // Under a category filter the prefix would repeat on every row, so only the short name is
    // drawn. Otherwise the name starts 6 points after the prefix's measured right edge.
    if (show_category) {
        const std::string prefix = parts->category + " \xE2\x80\xBA";
        left = painter.text(at, left_middle, prefix, {proportional_family, 13.0f}, look.weak).max.x + 6.0f;
    }
    painter.text({left, at.y}, left_middle, parts->short_name, name_font, look.text);
}

void preset_list_row(PresetListContext& c, const Preset& preset, bool show_category) {
    const Palette& p = c.palette;
    PresetBrowserState& s = c.state;
    // The row being renamed has no buttons, no menu and no highlight, and leaves no request until
    // the rename is over.
    if (s.rename && s.rename->old_name == preset.name) {
        rename_field(c.ui, *s.rename);
        return;
    }
    const Response row = row_zone(c.ui, 32.0f, c.ui.make_id("row"));
    const Rect rect = row.rect;
    const float cy = rect.center().y;
    const bool favourite = c.favourites.contains(preset.name);
    // An empty optional equals no name, so with nothing loaded, highlighted or heard no row
    // carries the mark.
    const bool loaded = c.loaded_name == preset.name;
    const bool highlighted = s.highlighted == preset.name;
    const bool heard = s.ear_choice == preset.name;
    const RowLook look = row_look(p, highlighted);

    // Measured from the row's right edge, the ear takes 7 to 29 points and the star 33 to 55. The
    // "loaded" mark ends at 61, clear of both.
    const Response ear = c.ui.interact(square_at({rect.max.x - 18.0f, cy}, 22.0f), c.ui.make_id("ear"), Sense::Click);
    Response star = c.ui.interact(square_at({rect.max.x - 44.0f, cy}, 22.0f), c.ui.make_id("star"), Sense::Click);

    Response ear_tip = ear;
    attach_tooltip(ear_tip, heard ? tr("Stop hearing this preset") : tr("Hear this preset"));
    attach_tooltip(star, favourite ? tr("Remove this preset from the favorites") : tr("Add this preset to the favorites"));
    // Rows scrolled out of sight take part in the layout, the clicks and
    // the menu but paint nothing.
    if (ImGui::IsRectVisible(ImVec2(rect.min.x, rect.min.y), ImVec2(rect.max.x, rect.max.y))) {
        Painter painter = c.ui.painter();
        if (highlighted) {
            painter.rect_filled(rect, c.radius, p.accent);
        } else if (row.hovered || ear.hovered || star.hovered) {
            painter.rect_filled(rect, c.radius, p.widget_fill);
        }
        paint_row_name(painter.with_clip_rect({{rect.min.x + 10.0f, rect.min.y}, {rect.max.x - 10.0f, rect.max.y}}),
                       preset.name, {rect.min.x + 10.0f, cy}, highlighted, show_category, look);
        Rgba ear_colour = look.ear;
        if (heard) {
            painter.circle_filled(ear.rect.center(), 10.0f, p.accent);
            ear_colour = highlight_text(p);
        } else if (ear.hovered) {
            painter.circle_filled(ear.rect.center(), 10.0f, p.widget_hover_fill);
        }
        paint_icon(painter, square_at(ear.rect.center(), 15.0f), IconKind::Ear, ear_colour);
        if (loaded) {
            painter.text({rect.max.x - 61.0f, cy}, right_middle, tr("loaded"), semibold_font(10.5f), look.loaded);
        }
        const Rgba star_colour = favourite ? star_gold(p) : star.hovered ? p.text : look.star_idle;
        paint_icon(painter, square_at(star.rect.center(), 13.0f), Icon(IconKind::Star, favourite), star_colour);
    }

    // One row leaves at most one of these requests in a frame, with the buttons ahead of the row
    // so that a click on the star does not also choose the preset.
    if (star.clicked) {
        c.requests.favorite = preset.name;
    } else if (ear.clicked) {
        c.requests.ear = preset.name;
    } else if (row.clicked) {
        c.requests.chosen = preset.name;
    }

    // Factory presets get no menu, so they can be neither renamed nor deleted from here. The
    // popup's name is the same for every row; the index pushed by preset_list_view is what ties it
    // to this one.
    if (preset.source == PresetSource::User) {
        if (row.secondary_clicked) {
            ImGui::OpenPopup("row-menu");
        }
        RowAction action = RowAction::None;
        if (ImGui::BeginPopup("row-menu")) {
            preset_row_menu(c.ui, action);
            ImGui::EndPopup();
        }
        if (action == RowAction::Rename) {
            // The field starts with the present name and appears in the next frame, as this row
            // has already been drawn.
            s.rename = PresetRename{preset.name, preset.name};
        } else if (action == RowAction::Delete) {
            c.requests.deletion = preset.name;
        }
    }
    if (highlighted) {
        ImGui::ScrollToRect(ImGui::GetCurrentWindow(), ImRect(rect.min, rect.max));
    }
}

} // namespace

void preset_list_view(PresetListContext& c) {
    // Tells an empty collection apart from a search or filter that lets nothing through.
    if (c.visible.empty()) {
        ImGui::Dummy(ImVec2(0.0f, 8.0f));
        label(c.ui, c.presets.empty() ? tr("No presets yet") : tr("No preset matches"), {proportional_family, 13.0f},
              c.palette.text_weak);
        return;
    }
    // Search results can come from different categories whatever filter is set, so a running
    // search shows the prefix too.
    const bool show_category = !c.lowered_query.empty() || c.state.selected_filter.kind != PresetFilter::Kind::Category;
    for (const std::size_t index : c.visible) {
        // The ID is the index among all presets, not the position in the list, so a row keeps its
        // ID when a search adds or removes rows above it. The indices are used unchecked and must
        // lie within `presets`.
        ImGui::PushID(static_cast<int>(index));
        preset_list_row(c, c.presets[index], show_category);
        ImGui::PopID();
    }
}

} // namespace orvella::editors::frame_detail
