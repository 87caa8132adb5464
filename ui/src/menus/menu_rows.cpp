#include "orvella/ui/menus/menu_rows.hpp"

#include "keys/shortcut_text.hpp"

#include <orvella/core/log.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/ui.hpp>
#include <orvella/editors/toolkit/visuals.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace orvella::ui {

namespace {

// A row's text stands this far in from the row's edges, and the row is
// exactly as high as its text.
constexpr float k_row_padding = 2.0f;
// The mark of a ticked row at its left edge.
constexpr float k_ticked_bar_width = 3.0f;


// The toolkit's selectable reaches half the item spacing around its size:
// with this spacing it is the row, and the item spacing between rows is
// kept by hand.
template <class Widget>
auto padded_as_row(ImGuiWindow* window, Widget&& widget) {
    const float spacing_y = ImGui::GetStyle().ItemSpacing.y;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(2 * k_row_padding, 0.0f));
    const auto result = widget();
    ImGui::PopStyleVar();
    window->DC.CursorPos.y += spacing_y;
    return result;
}

bool row_selectable(ImGuiWindow* window, ImVec2 size, bool closes) {
    return padded_as_row(window, [&] {
        ImGuiSelectableFlags flags = ImGuiSelectableFlags_SpanAvailWidth | ImGuiSelectableFlags_SetNavIdOnHover;
        if (!closes)
            flags |= ImGuiSelectableFlags_DontClosePopups;
        return ImGui::Selectable("##row", false, flags, size);
    });
}

} // namespace

editors::Rgba ticked_row_fill(const editors::Visuals& visuals) noexcept {
    const editors::Rgba selection = visuals.selection_fill;
    const editors::Rgba opaque{ selection.r, selection.g, selection.b, 255 };
    return editors::mix(visuals.window_fill, opaque, 0.25f);
}

editors::FontId menu_text_font(const editors::Ui& ui) {
    return { ui.style().font(editors::TextStyle::Body).family, ImGui::GetFontSize() };
}

std::string action_shortcut_text(const MenuKeys& keys, Action action) {
    for (const Binding& b : keys.bindings)
        if (b.action == action)
            return shortcut_text(b, keys.symbols);
    return {};
}

namespace {

/** The popup `window` lies in: itself, or the popup a scroll area of it
    (a child window) belongs to; none outside popups. */
const ImGuiWindow* enclosing_popup(const ImGuiWindow* window) {
    while (window != nullptr && (window->Flags & ImGuiWindowFlags_Popup) == 0 &&
           (window->Flags & ImGuiWindowFlags_ChildWindow) != 0)
        window = window->ParentWindow;
    return window != nullptr && (window->Flags & ImGuiWindowFlags_Popup) != 0 ? window : nullptr;
}

bool draw_row(editors::Ui& ui, std::string_view text, std::string_view shortcut, bool ticked, bool enabled,
              std::optional<editors::Rgba> colour, bool closes) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems)
        return false;
    const editors::FontId font = menu_text_font(ui);
    const ImVec2 label = ui.fonts().text_size(text, font);
    // The shortcut keeps at least twice the item spacing from the label, so
    // the menu grows wide enough for both.
    const float keys_width =
        shortcut.empty() ? 0.0f : ui.fonts().text_size(shortcut, font).x + 2.0f * ImGui::GetStyle().ItemSpacing.x;
    const float height = std::max(label.y, font.size);
    const ImVec2 cursor = window->DC.CursorPos;
    const float top = cursor.y + window->DC.CurrLineTextBaseOffset;
    const float right = std::max(window->WorkRect.Max.x, cursor.x + label.x + keys_width);
    const editors::Rect rect{ { cursor.x - k_row_padding, top }, { right + k_row_padding, top + height } };

    editors::Painter painter = ui.painter();
    const editors::Palette palette = editors::ui_palette(ui);
    const editors::Visuals& visuals = ui.style().visuals;
    // Painted first: the toolkit's hover fill then still shows on a ticked
    // row. A full bar of the selection colour read as the hovered row, its
    // faint shortcut lost on it: a tint, marked by a bar at its left edge.
    if (ticked) {
        painter.rect_filled(rect, 0.0f, ticked_row_fill(visuals));
        painter.rect_filled({ rect.min, { rect.min.x + k_ticked_bar_width, rect.max.y } }, 0.0f,
                            visuals.selection_fill);
    }

    ImGui::PushID(text.data(), text.data() + text.size());
    if (!enabled)
        ImGui::BeginDisabled();
    // A press and release on the row (or the keyboard's activation of it);
    // unless the row keeps its menu open, the toolkit then closes the menu
    // it lies in and the menus it was opened from.
    const bool clicked = row_selectable(window, { label.x + keys_width, height }, closes);
    // The toolkit closes only a popup the row lies in directly, not one
    // whose scroll area holds it.
    if (clicked && enabled && closes && (window->Flags & ImGuiWindowFlags_Popup) == 0 &&
        enclosing_popup(window) != nullptr)
        ImGui::CloseCurrentPopup();
    if (!enabled)
        painter.multiply_opacity(ImGui::GetStyle().Alpha);
    painter.text({ cursor.x, top }, editors::left_top, text, font, colour.value_or(palette.text));
    if (!shortcut.empty())
        painter.text({ right, top }, { editors::Align::Max, editors::Align::Min }, shortcut, font,
                     ticked ? palette.text : editors::readable_text_on(palette.text_weak, visuals.window_fill, font.size));
    if (!enabled)
        ImGui::EndDisabled();
    ImGui::PopID();
    return clicked && enabled;
}

} // namespace

bool menu_row(editors::Ui& ui, std::string_view text, std::string_view shortcut, bool ticked, bool enabled) {
    return draw_row(ui, text, shortcut, ticked, enabled, std::nullopt, true);
}

bool menu_choice_row(editors::Ui& ui, std::string_view text, bool selected, std::optional<editors::Rgba> colour) {
    return draw_row(ui, text, {}, selected, true, colour, false);
}

bool menu_action_row(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen, Action action,
                     std::optional<std::string_view> text, bool enabled) {
    const std::string_view label = text ? *text : editors::tr(action_label(action));
    if (!menu_row(ui, label, action_shortcut_text(keys, action), false, enabled))
        return false;
    chosen.push_back(action);
    return true;
}

bool menu_check_row_text(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen, Action action,
                         bool ticked, std::string_view text) {
    if (!menu_row(ui, text, action_shortcut_text(keys, action), ticked, true))
        return false;
    chosen.push_back(action);
    return true;
}

bool menu_check_row(editors::Ui& ui, const MenuKeys& keys, std::vector<Action>& chosen, Action action, bool ticked) {
    return menu_check_row_text(ui, keys, chosen, action, ticked, editors::tr(action_label(action)));
}

void menu_caption(editors::Ui& ui, std::string_view text) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems)
        return;
    const editors::FontId font = menu_text_font(ui);
    const ImVec2 size = ui.fonts().text_size(text, font);
    const ImVec2 at{ window->DC.CursorPos.x, window->DC.CursorPos.y + window->DC.CurrLineTextBaseOffset };
    ImGui::Dummy(ImVec2(size.x, std::max(size.y, font.size)));
    ui.painter().text(at, editors::left_top, text, font, editors::ui_palette(ui).text_weak);
}

bool begin_submenu(editors::Ui& ui, std::string_view title) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems)
        return false;
    const editors::FontId font = menu_text_font(ui);
    const float top = window->DC.CursorPos.y + window->DC.CurrLineTextBaseOffset;
    const float left = window->DC.CursorPos.x;
    // Taken before the submenu opens: its popup is the current window after.
    editors::Painter painter = ui.painter();
    const editors::Rgba color = editors::ui_palette(ui).text;

    // The toolkit's title keeps the opening and closing; its own text and
    // arrow are left unpainted, and its highlight is padded as a row's.
    const float right = window->WorkRect.Max.x;
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0, 0, 0, 0));
    const bool open = padded_as_row(window, [&] { return ImGui::BeginMenu(std::string(title).c_str()); });
    ImGui::PopStyleColor();

    painter.text({ left, top }, editors::left_top, title, font, color);
    const float h = font.size;
    const editors::Vec2 tip{ right, top + h / 2 };
    const editors::Vec2 arrow[] = { tip, { tip.x - 0.65f * h * 0.4f * 2, top + h * 0.15f },
                                    { tip.x - 0.65f * h * 0.4f * 2, top + h * 0.85f } };
    painter.path(arrow, true, color, {});
    return open;
}

void end_submenu() { ImGui::EndMenu(); }

bool close_menu(editors::Ui&) {
    if (enclosing_popup(ImGui::GetCurrentWindowRead()) == nullptr) {
        log::warn("orvella::ui::menus", "Called ui.close() on a Ui that has no closable parent.");
        return false;
    }
    ImGui::CloseCurrentPopup();
    return true;
}

void menu_bar_style(ImGuiStyle& style) {
    style.FramePadding = ImVec2(9.0f, 4.0f);
    style.ItemSpacing.x = 2.0f;
    style.FrameBorderSize = 0.0f;
    style.Colors[ImGuiCol_Button].w = 0.0f;
}

} // namespace orvella::ui
