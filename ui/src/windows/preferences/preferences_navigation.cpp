/*
 * Draws the search field and the page list of the preferences window and moves the window to the
 * chosen page. Each frame the field is drawn first, then the search runs on its text, then the
 * rows are drawn from the result. Clicks and Enter only note a page while drawing, and one call at
 * the end changes the window's state, so every row of a frame sees the same current page. The page
 * icons are drawn from lines and circles scaled to the square they are given.
 */
#include "windows/preferences/preferences_navigation.hpp"

#include "dialogs/dialog_controls.hpp"
#include "windows/preferences/page_layout.hpp"

#include <orvella/core/text.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>

namespace orvella::ui {

namespace {

using editors::Painter;
using editors::Rect;
using editors::Rgba;
using editors::Vec2;
using editors::tr;

// The icon tile of 24 points is centred in this height, which leaves 5 points above and below it.
constexpr float k_page_row_height = 34.0f;
constexpr float k_hit_row_height = 20.0f;
constexpr float k_tile_size = 24.0f;
constexpr float k_glyph_stroke = 1.6f;
constexpr editors::FontId k_title_font{ editors::proportional_family, 13.0f };
// Same size as the plain title font: the current page stands out by weight alone.
constexpr editors::FontId k_current_title_font{ editors::semibold_family, 13.0f };
constexpr editors::FontId k_hit_font{ editors::proportional_family, 12.0f };

using preferences_layout::space;

// Screen y grows downwards, so the angle runs clockwise: 0 is right of the centre, 90 below it,
// 180 left and 270 above. The glyphs' angles rely on this.
Vec2 at_angle(Vec2 c, float radius, float degrees) {
    const float a = degrees * std::numbers::pi_v<float> / 180.0f;
    return { c.x + radius * std::cos(a), c.y + radius * std::sin(a) };
}

/** A clickable row as wide as the column, its id from the label. */
editors::Response list_row(editors::Ui& ui, std::string_view id, float height) {
    // The rectangle has to be read before ItemSize, which moves the cursor on to the next row.
    const Rect rect = Rect::from_min_size(ImGui::GetCursorScreenPos(), { k_navigation_width, height });
    ImGui::ItemSize(ImVec2(rect.width(), rect.height()));
    // Callers pass the same short label for every row of a kind and push the page, and for matches
    // the index, around the call to keep the ids apart.
    editors::Response response = ui.interact(rect, ui.make_id(id), editors::Sense::Click);
    if (response.hovered)
        ui.set_cursor(editors::CursorIcon::PointingHand);
    return response;
}

// Dark themes get the stronger tint, 0.28 against 0.18, of the same accent colour.
Rgba current_fill(const editors::Palette& palette) noexcept {
    return editors::scale_opacity(palette.accent, palette.dark ? 0.28f : 0.18f);
}

bool page_row(editors::Ui& ui, PreferencesPage page, bool current) {
    const editors::Palette palette = editors::ui_palette(ui);
    const std::string_view title = tr(page_title(page));
    ImGui::PushID(static_cast<int>(page));
    const editors::Response row = list_row(ui, "page", k_page_row_height);
    ImGui::PopID();
    Painter painter = ui.painter();
    // The current page keeps its own fill under the pointer; the hover fill is for the other rows.
    if (current)
        painter.rect_filled(row.rect, 7.0f, current_fill(palette));
    else if (row.hovered)
        painter.rect_filled(row.rect, 7.0f, palette.widget_hover_fill);
    // The tile's centre lies 19 points in, so the tile spans 7 to 31 and the title starts at 42.
    // The matches below are indented to 46, slightly past the title.
    const Vec2 centre{ row.rect.min.x + 19.0f, row.rect.center().y };
    const Rect tile{ { centre.x - k_tile_size / 2, centre.y - k_tile_size / 2 },
                     { centre.x + k_tile_size / 2, centre.y + k_tile_size / 2 } };
    painter.rect_filled(tile, 6.0f, page_icon_colour(page));
    // Shrinking by 5 on each side leaves the glyph a square of 14 points.
    paint_page_glyph(painter, page, tile.shrink(5.0f));
    painter.text({ tile.max.x + 11.0f, centre.y }, { editors::Align::Min, editors::Align::Center }, title,
                 current ? k_current_title_font : k_title_font, palette.text);
    return row.clicked;
}

bool hit_row(editors::Ui& ui, PreferencesPage page, std::size_t index, std::string_view text) {
    const editors::Palette palette = editors::ui_palette(ui);
    // Both numbers are needed: the index starts again at 0 under each page, so alone it would give
    // the first matches of two pages the same id.
    ImGui::PushID(static_cast<int>(page));
    ImGui::PushID(static_cast<int>(index));
    const editors::Response row = list_row(ui, "hit", k_hit_row_height);
    ImGui::PopID();
    ImGui::PopID();
    // On the column's fill the secondary text read 4.2:1 in the dark themes.
    ui.painter().text({ row.rect.min.x + 46.0f, row.rect.center().y },
                      { editors::Align::Min, editors::Align::Center }, text, k_hit_font,
                      row.hovered ? palette.text
                                  : editors::readable_text_on(palette.text_weak,
                                                              navigation_column_fill(palette),
                                                              k_hit_font.size));
    return row.clicked;
}

// Looks through the frame's raw key events and counts presses only, not releases. It does not know
// which control the key was meant for; the caller checks that the field had it.
bool enter_pressed(const editors::Ui& ui) {
    for (const auto& e : ui.input().events)
        if (e.kind == editors::InputEvent::Kind::Key && e.pressed && e.key == editors::Key::Enter)
            return true;
    return false;
}

} // namespace

// Also the background against which the match rows work out a readable text colour, so the column
// itself has to be painted with this fill.
Rgba navigation_column_fill(const editors::Palette& p) noexcept {
    return editors::mix(p.surface, p.well, p.dark ? 0.45f : 0.25f);
}

void go_to_page(PreferencesWindowState& state, PreferencesPage page) {
    const std::string_view query = trim_white_space(state.setting_query);
    // This comes before the page comparison, so a click on Keyboard shortcuts hands the search
    // over even when that page is already open. A blank search leaves the command search as it
    // was.
    if (!query.empty() && page == PreferencesPage::KeyboardShortcuts)
        state.command_query = std::string(query);
    // Choosing the page already shown must not break off a key capture, so the reset belongs
    // inside this test.
    if (page != state.page) {
        state.page = page;
        state.capturing.reset();
    }
}

void paint_page_glyph(Painter& painter, PreferencesPage page, Rect inside) {
    const Vec2 c = inside.center();
    // Every position is a multiple of this half width, so the glyph grows with its square; the
    // stroke width and the small dots keep fixed sizes. The 14-point square of a page row gives r
    // = 7.
    const float r = inside.width() / 2;
    const editors::Stroke stroke{ k_glyph_stroke, editors::white };
    // Without a default branch compilers can warn when a new page has no glyph; a value outside
    // the list draws nothing.
    switch (page) {
    case PreferencesPage::Appearance: {
        // A circle with its left half filled.
        std::array<Vec2, 17> half{};
        // The 17 points run from 90 degrees (bottom) over 180 (left, at i = 8) to 270 (top).
        // Closing the path draws the straight edge down the middle.
        for (std::size_t i = 0; i < half.size(); ++i)
            half[i] = at_angle(c, 0.85f * r, 90.0f + 180.0f * static_cast<float>(i) / 16.0f);
        painter.path(half, true, editors::white, {});
        painter.circle_stroke(c, 0.85f * r, stroke);
        break;
    }
    case PreferencesPage::General:
        painter.circle_stroke(c, 0.45f * r, stroke);
        // Eight rays, 45 degrees apart, start clear of the circle: it ends at 0.45 r, they begin
        // at 0.62 r.
        for (int i = 0; i < 8; ++i)
            painter.line_segment(at_angle(c, 0.62f * r, 45.0f * i), at_angle(c, 0.95f * r, 45.0f * i), stroke);
        break;
    case PreferencesPage::Audio: {
        // A loudspeaker and one wave.
        const std::array<Vec2, 6> body{ Vec2{ c.x - r, c.y - 0.3f * r }, Vec2{ c.x - 0.45f * r, c.y - 0.3f * r },
                                        Vec2{ c.x + 0.1f * r, c.y - 0.85f * r }, Vec2{ c.x + 0.1f * r, c.y + 0.85f * r },
                                        Vec2{ c.x - 0.45f * r, c.y + 0.3f * r }, Vec2{ c.x - r, c.y + 0.3f * r } };
        painter.path(body, true, editors::transparent, stroke);
        std::array<Vec2, 9> wave{};
        // The arc runs from -45 to 45 degrees around the middle of the cone's front edge. Its
        // farthest point lies at 0.1 r + 0.75 r = 0.85 r, still inside the square.
        for (std::size_t i = 0; i < wave.size(); ++i)
            wave[i] = at_angle({ c.x + 0.1f * r, c.y }, 0.75f * r, -45.0f + 90.0f * static_cast<float>(i) / 8.0f);
        painter.path(wave, false, editors::transparent, stroke);
        break;
    }
    case PreferencesPage::Recording:
        painter.circle_stroke(c, 0.9f * r, stroke);
        painter.circle_filled(c, 0.5f * r, editors::white);
        break;
    case PreferencesPage::Midi:
        // A connector: a ring with five pins on an arc.
        painter.circle_stroke(c, 0.9f * r, stroke);
        // The angles 180, 225, 270, 315 and 360 put the pins on the upper half, from left over the
        // top to right.
        for (int i = 0; i < 5; ++i)
            painter.circle_filled(at_angle(c, 0.5f * r, 180.0f + 45.0f * i), 1.4f, editors::white);
        break;
    case PreferencesPage::KeyboardShortcuts: {
        const Rect board{ { c.x - r, c.y - 0.6f * r }, { c.x + r, c.y + 0.6f * r } };
        painter.rect_stroke(board, 2.0f, stroke);
        // Three keys at -0.5 r, 0 and 0.5 r, above the line that stands for the space bar.
        for (int i = -1; i <= 1; ++i)
            painter.circle_filled({ c.x + 0.5f * r * static_cast<float>(i), c.y - 0.2f * r }, 1.2f, editors::white);
        painter.line_segment({ c.x - 0.45f * r, c.y + 0.3f * r }, { c.x + 0.45f * r, c.y + 0.3f * r }, stroke);
        break;
    }
    case PreferencesPage::Plugins: {
        // A plug: body, two prongs, a cable.
        const Rect body{ { c.x - 0.55f * r, c.y - 0.35f * r }, { c.x + 0.55f * r, c.y + 0.4f * r } };
        painter.rect_filled(body, 2.0f, editors::white);
        // The prongs start at the body's upper edge and the cable at its lower one, so both stay
        // attached if the body's size is altered.
        for (const float x : { -0.25f, 0.25f })
            painter.line_segment({ c.x + x * r, body.min.y }, { c.x + x * r, c.y - 0.9f * r }, stroke);
        painter.line_segment({ c.x, body.max.y }, { c.x, c.y + r }, stroke);
        break;
    }
    }
}

void preferences_navigation(editors::Ui& ui, PreferencesWindowState& state, PreferencesEnvironment environment) {
    // Two style values are pushed and released at different points: the frame padding right after
    // the field, the item spacing after the list. ImGui pops the latest first, so this order of
    // pushes has to stay.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { ImGui::GetStyle().ItemSpacing.x, 4.0f });
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, { 8.0f, 6.0f });
    ImGui::SetNextItemWidth(k_navigation_width);
    const std::string hint(tr("Find a setting"));
    text_field("##find-setting", state.setting_query, hint.c_str());
    // Both item questions refer to the last item drawn, so this must directly follow the field.
    // Enter can end the editing in the very frame it is pressed, when the field is no longer
    // active but just deactivated; asking for one state alone would miss presses.
    const bool field_entered = (ImGui::IsItemActive() || ImGui::IsItemDeactivated()) && enter_pressed(ui);
    ImGui::PopStyleVar();
    space(6.0f);

    // Searching after the field was drawn lets a typed letter change the list in the same frame.
    const std::vector<PageHits> listed = setting_search(state.setting_query, environment);
    // A blank text lists every page as well, so the list alone cannot tell whether a search is on.
    // Text of nothing but white space counts as no search.
    const bool searching = !setting_search_query(state.setting_query).empty();
    std::optional<PreferencesPage> chosen;
    for (const PageHits& hits : listed) {
        // In the full list the gaps form three groups: Appearance and General; Audio, MIDI and
        // Recording; Keyboard shortcuts and Plugins. Search results follow each other without
        // gaps.
        if (!searching && (hits.page == PreferencesPage::Audio || hits.page == PreferencesPage::KeyboardShortcuts))
            space(10.0f);
        if (page_row(ui, hits.page, hits.page == state.page))
            chosen = hits.page;
        for (std::size_t i = 0; i < hits.lines.size(); ++i)
            if (hit_row(ui, hits.page, i, hits.lines[i]))
                chosen = hits.page;
    }
    if (searching && listed.empty()) {
        space(4.0f);
        const editors::Palette palette = editors::ui_palette(ui);
        dialog_painted_text(ui, tr("No setting matches."), k_hit_font, palette.text_weak);
    }
    ImGui::PopStyleVar();
    // Enter takes the first listed page and is looked at after the clicks, so it wins over them.
    // With a blank field that is Appearance, the head of the page list.
    if (field_entered && !listed.empty())
        chosen = listed.front().page;
    if (chosen)
        go_to_page(state, *chosen);
}

} // namespace orvella::ui
