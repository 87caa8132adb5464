#include <orvella/editors/controls/widgets.hpp>

#include <orvella/editors/text/shown_numbers.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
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
    // A disabled item reports no hover, yet its tooltip tells what it does
    // once it can.
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    const bool disabled_under_pointer = !response.enabled && response.id != 0 && g.LastItemData.ID == response.id &&
                                        ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
    if (response.hovered || disabled_under_pointer) {
        ImGui::SetTooltip("%.*s", static_cast<int>(text.size()), text.data());
    }
}

Response label(Ui& ui, std::string_view text, FontId font, Rgba color) {
    // Painted first so the text is measured once; the item takes its box.
    Painter painter = ui.painter();
    const Rect box = painter.text(ImGui::GetCursorScreenPos(), left_top, text, font, color);
    return ui.allocate(box.size(), Sense::Hover);
}

Response selectable_label(Ui& ui, std::string_view text, bool selected,
                          std::span<const Rgba> grounds) {
    const ToolkitStyle& style = ui.style();
    const FontId font = style.font(TextStyle::Button);
    const ImVec2 text_size = ui.fonts().text_size(text, font);
    const Vec2 pad = style.spacing.button_padding;
    const Vec2 size{text_size.x + 2 * pad.x, std::max(text_size.y + 2 * pad.y, style.spacing.interact_size.y)};
    Response r = ui.allocate(size, Sense::Click);
    const Visuals& v = style.visuals;
    Painter painter = ui.painter();
    Rgba ink = selected ? v.selection_stroke.color
                        : (r.hovered ? v.hovered.fg_stroke.color : v.inactive.fg_stroke.color);
    if (selected) {
        // White on the accent read 2.6:1 in Studio gray and 3.3:1 in Dark,
        // and on Light's blue over its grey even white only 4.4:1.
        Rgba fill = v.selection_fill;
        const float opacity = fill.a / 255.0f;
        const auto unfaded = [opacity](std::uint8_t c) {
            return static_cast<std::uint8_t>(std::clamp(std::round(c / opacity), 0.0f, 255.0f));
        };
        for (const Rgba ground : grounds) {
            const Rgba shown =
                fill.a == 255
                    ? fill
                    : mix(Rgba::rgb(ground.r, ground.g, ground.b),
                          Rgba::rgb(unfaded(fill.r), unfaded(fill.g), unfaded(fill.b)), opacity);
            const ReadableText readable = readable_text_and_ground(ink, shown, font.size);
            ink = readable.ink;
            if (readable.ground != shown)
                fill = readable.ground;
        }
        painter.rect(r.rect, v.hovered.rounding, fill, {});
    } else if (r.hovered || r.pressed) {
        const WidgetVisuals& w = r.pressed ? v.active : v.hovered;
        painter.rect(r.rect, w.rounding, w.weak_bg_fill, w.bg_stroke);
    }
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
// request starts it, and for a drag box a click let go of without moving
// (half the toolkit's drag threshold, as the drag box measures it).
bool typed_into(const char* label, bool drag) {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    const ImGuiID id = ImGui::GetCurrentWindow()->GetID(label);
    if (ImGui::TempInputIsActive(id) || g.NavActivateInputId == id)
        return true;
    if (g.HoveredIdPreviousFrame != id)
        return false;
    if (g.IO.MouseDoubleClicked[0] || (g.IO.MouseClicked[0] && g.IO.KeyCtrl))
        return true;
    return drag && g.IO.ConfigDragClickToInputText && g.ActiveId == id && g.IO.MouseReleased[0] &&
           !ImGui::IsMouseDragPastThreshold(ImGuiMouseButton_Left, g.IO.MouseDragThreshold * 0.5f);
}

// The toolkit reads a typed number with a point only, cutting "7,25" at
// its comma. In French the box takes the comma as its decimal key, shows
// the text as typed, and the number is read from that text; a text led by
// one of the toolkit's operators (+, *, /) and a cancelled entry stay the
// toolkit's.
template <class T, class Draw>
bool typed_with_comma(const char* label, T* value, T low, T high, int flags, const Draw& draw) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    const ImGuiID id = ImGui::GetCurrentWindow()->GetID(label);
    if (Ui* ui = Ui::of(&g)) {
        ui->keep_decimal_comma(id);
    }
    const T before = *value;
    const char point = g.PlatformLocaleDecimalPoint;
    g.PlatformLocaleDecimalPoint = ',';
    bool changed = draw();
    g.PlatformLocaleDecimalPoint = point;
    const ImGuiInputTextState& state = g.InputTextState;
    if (state.ID != id || !state.TextAIsValid || state.TextA.Data == nullptr ||
        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) {
        return changed;
    }
    const std::string_view text(state.TextA.Data);
    const std::size_t first = text.find_first_not_of(" \t");
    if (text.find(',') == std::string_view::npos || first == std::string_view::npos ||
        std::string_view("+*/").find(text[first]) != std::string_view::npos) {
        return changed;
    }
    const std::optional<double> typed = read_decimal(text);
    if (!typed) {
        return changed;
    }
    T read = static_cast<T>(*typed);
    if ((flags & ImGuiSliderFlags_AlwaysClamp) != 0 && low < high) {
        read = std::clamp(read, low, high);
    }
    *value = read;
    return changed || read != before;
}

template <class T, class Draw>
bool decimal_box(const char* label, T* value, T low, T high, const char* format, int flags, bool drag,
                 const Draw& draw) {
    const bool typing = typed_into(label, drag);
    const std::optional<FloatConversion> c = float_conversion(format);
    const std::string shown = shown_format(format, typing, static_cast<double>(*value), c);
    if (typing && french_active()) {
        return typed_with_comma(label, value, low, high, flags, [&] { return draw(shown.c_str()); });
    }
    return rounded_on_release(draw(shown.c_str()), typing, value, c, flags);
}

} // namespace

bool decimal_drag(const char* label, float* value, float speed, float low, float high, const char* format,
                  int flags) {
    return decimal_box(label, value, low, high, format, flags, true, [&](const char* shown) {
        return ImGui::DragFloat(label, value, speed, low, high, shown, flags);
    });
}

bool decimal_drag(const char* label, double* value, float speed, double low, double high, const char* format,
                  int flags) {
    return decimal_box(label, value, low, high, format, flags, true, [&](const char* shown) {
        return ImGui::DragScalar(label, ImGuiDataType_Double, value, speed, &low, &high, shown, flags);
    });
}

bool decimal_slider(const char* label, double* value, double low, double high, const char* format, int flags) {
    return decimal_box(label, value, low, high, format, flags, false, [&](const char* shown) {
        return ImGui::SliderScalar(label, ImGuiDataType_Double, value, &low, &high, shown, flags);
    });
}

bool decimal_slider(const char* label, float* value, float low, float high, const char* format, int flags) {
    return decimal_box(label, value, low, high, format, flags, false, [&](const char* shown) {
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
