#include <orvella/editors/controls/widgets.hpp>

#include <orvella/editors/text/shown_numbers.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/painter.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

namespace orvella::editors {

void attach_tooltip(Response& response, std::string_view text) {
    if (text.empty()) {
        return;
    }
    response.tooltip.assign(text);
    if (response.hovered) {
        ImGui::SetTooltip("%.*s", static_cast<int>(text.size()), text.data());
    }
}

Response label(Ui& ui, std::string_view text, FontId font, Rgba color) {
    // Painted first so the text is measured once; the item takes its box.
    Painter painter = ui.painter();
    const Rect box = painter.text(ImGui::GetCursorScreenPos(), left_top, text, font, color);
    return ui.allocate(box.size(), Sense::Hover);
}

Response selectable_label(Ui& ui, std::string_view text, bool selected) {
    const ToolkitStyle& style = ui.style();
    const FontId font = style.font(TextStyle::Button);
    const ImVec2 text_size = ui.fonts().text_size(text, font);
    const Vec2 pad = style.spacing.button_padding;
    const Vec2 size{text_size.x + 2 * pad.x, std::max(text_size.y + 2 * pad.y, style.spacing.interact_size.y)};
    Response r = ui.allocate(size, Sense::Click);
    const Visuals& v = style.visuals;
    Painter painter = ui.painter();
    if (selected) {
        painter.rect(r.rect, v.hovered.rounding, v.selection_fill, {});
    } else if (r.hovered || r.pressed) {
        const WidgetVisuals& w = r.pressed ? v.active : v.hovered;
        painter.rect(r.rect, w.rounding, w.weak_bg_fill, w.bg_stroke);
    }
    const Rgba ink = selected ? v.selection_stroke.color : (r.hovered ? v.hovered.fg_stroke.color : v.inactive.fg_stroke.color);
    painter.text(r.rect.center(), center_center, text, font, ink);
    return r;
}

void same_line(float spacing) { ImGui::SameLine(0.0f, spacing); }

Response last_item_response() {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    Response r;
    r.rect = Rect{g.LastItemData.Rect.Min, g.LastItemData.Rect.Max};
    r.id = g.LastItemData.ID;
    r.hovered = ImGui::IsItemHovered();
    r.pressed = ImGui::IsItemActive();
    r.clicked = r.hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Left) && g.ActiveIdPreviousFrame == r.id;
    r.secondary_clicked = r.hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Right);
    return r;
}

namespace {

/** The box of a check box or radio button in the button fills, by state. */
class ControlFills {
public:
    ControlFills() {
        const ImGuiStyle& style = ImGui::GetStyle();
        ImGui::PushStyleColor(ImGuiCol_FrameBg, style.Colors[ImGuiCol_Button]);
        ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, style.Colors[ImGuiCol_ButtonHovered]);
        ImGui::PushStyleColor(ImGuiCol_FrameBgActive, style.Colors[ImGuiCol_ButtonActive]);
    }
    ~ControlFills() { ImGui::PopStyleColor(3); }
    ControlFills(const ControlFills&) = delete;
    ControlFills& operator=(const ControlFills&) = delete;
};

} // namespace

namespace {

// The one conversion of a toolkit format ("%.1f", "%.3g"): where it stands,
// its length and, for a fixed one, its decimals.
struct FloatConversion {
    std::size_t at = 0, length = 0;
    std::optional<int> decimals;
};

std::optional<FloatConversion> float_conversion(std::string_view format) {
    for (std::size_t i = 0; i + 1 < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        if (format[i + 1] == '%') {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < format.size() && std::string_view("-+ #0").find(format[j]) != std::string_view::npos)
            ++j;
        while (j < format.size() && format[j] >= '0' && format[j] <= '9')
            ++j;
        int decimals = 6;
        if (j < format.size() && format[j] == '.') {
            decimals = 0;
            for (++j; j < format.size() && format[j] >= '0' && format[j] <= '9'; ++j)
                decimals = std::min(decimals * 10 + (format[j] - '0'), 9);
        }
        if (j >= format.size() || std::string_view("fFgGeE").find(format[j]) == std::string_view::npos)
            return std::nullopt;
        FloatConversion c;
        c.at = i;
        c.length = j + 1 - i;
        if (format[j] == 'f' || format[j] == 'F')
            c.decimals = decimals;
        return c;
    }
    return std::nullopt;
}

// The toolkit prints the number itself with a point; in French the box is
// given the number already written, a format without a conversion, which it
// shows as it stands. While the box is typed into, the toolkit's own format
// gives the text to edit.
std::string shown_format(const char* format, bool typing, double value, const std::optional<FloatConversion>& c) {
    if (!french_active() || typing || !c)
        return format;
    const std::string_view f(format);
    const std::string conversion(f.substr(c->at, c->length));
    std::array<char, 64> number{};
    std::snprintf(number.data(), number.size(), conversion.c_str(), value);
    std::string out(f.substr(0, c->at));
    for (const char ch : shown_decimals(number.data())) {
        out.push_back(ch);
        if (ch == '%')
            out.push_back('%');
    }
    out.append(f.substr(c->at + c->length));
    return out;
}

// A format without a conversion does not round what the hand moves; a
// typed value stays as typed, as in English.
template <class T>
bool rounded_on_release(bool changed, bool typing, T* value, const std::optional<FloatConversion>& c, int flags) {
    if (!french_active() || typing || !c || !c->decimals || (flags & ImGuiSliderFlags_NoRoundToFormat) != 0 ||
        !ImGui::IsItemDeactivatedAfterEdit())
        return changed;
    const double scale = std::pow(10.0, *c->decimals);
    const auto rounded = static_cast<T>(std::round(static_cast<double>(*value) * scale) / scale);
    changed = changed || rounded != *value;
    *value = rounded;
    return changed;
}

// Typed into, or about to be this frame: the toolkit fills its text field
// from the format on the frame the typing starts, so that frame too must
// have the point form. A double click, Ctrl+click or the keyboard's input
// request starts it.
bool typed_into(const char* label) {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    const ImGuiID id = ImGui::GetCurrentWindow()->GetID(label);
    if (ImGui::TempInputIsActive(id) || g.NavActivateInputId == id)
        return true;
    return g.HoveredIdPreviousFrame == id && (g.IO.MouseDoubleClicked[0] || (g.IO.MouseClicked[0] && g.IO.KeyCtrl));
}

template <class T, class Draw>
bool decimal_box(const char* label, T* value, const char* format, int flags, const Draw& draw) {
    const bool typing = typed_into(label);
    const std::optional<FloatConversion> c = float_conversion(format);
    const std::string shown = shown_format(format, typing, static_cast<double>(*value), c);
    return rounded_on_release(draw(shown.c_str()), typing, value, c, flags);
}

} // namespace

bool decimal_drag(const char* label, float* value, float speed, float low, float high, const char* format,
                  int flags) {
    return decimal_box(label, value, format, flags, [&](const char* shown) {
        return ImGui::DragFloat(label, value, speed, low, high, shown, flags);
    });
}

bool decimal_drag(const char* label, double* value, float speed, double low, double high, const char* format,
                  int flags) {
    return decimal_box(label, value, format, flags, [&](const char* shown) {
        return ImGui::DragScalar(label, ImGuiDataType_Double, value, speed, &low, &high, shown, flags);
    });
}

bool decimal_slider(const char* label, double* value, double low, double high, const char* format, int flags) {
    return decimal_box(label, value, format, flags, [&](const char* shown) {
        return ImGui::SliderScalar(label, ImGuiDataType_Double, value, &low, &high, shown, flags);
    });
}

bool decimal_slider(const char* label, float* value, float low, float high, const char* format, int flags) {
    return decimal_box(label, value, format, flags, [&](const char* shown) {
        return ImGui::SliderFloat(label, value, low, high, shown, flags);
    });
}

bool check_box(const char* label, bool* value) {
    const ControlFills fills;
    return ImGui::Checkbox(label, value);
}

bool radio_button(const char* label, bool active) {
    const ControlFills fills;
    return ImGui::RadioButton(label, active);
}

} // namespace orvella::editors
