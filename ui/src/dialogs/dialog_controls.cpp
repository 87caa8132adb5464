// The pieces every dialog body is built from: buttons, notes, the footer's
// right-hand group and the address check.
#include "dialogs/dialog_controls.hpp"

#include "orvella/ui/dialogs/dialog_window.hpp"

#include <orvella/core/text.hpp>

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/text/shown_numbers.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace orvella::ui {

using editors::Palette;
using editors::Rect;
using editors::Response;
using editors::Rgba;
using editors::Vec2;

namespace {

constexpr editors::FontId k_button_font{ editors::semibold_family, 12.0f };
// Split evenly by the centred label, so 14 points stay free on either side of it.
constexpr float k_label_room = 28.0f;
constexpr Rgba k_dark_label = Rgba::rgb(20, 20, 20);

// Luminance of the sRGB primaries on 0..255 channels.
double luminance(Rgba c) {
    // The weights sum to 1, so the result stays on 0..255 like the channels, which are weighted as
    // they are, without undoing the sRGB curve.
    return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
}

// A text broken into lines at the window's wrap position, each painted
// through the painter, so recordings see it; the item takes the whole box.
Response wrapped_text(editors::Ui& ui, std::string_view text, editors::FontId font, Rgba colour) {
    // Paints first and allocates last: the painting leaves the layout cursor alone, so the
    // allocated box begins at the same origin the lines were painted from.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const Vec2 origin = window->DC.CursorPos;
    const float wrap_at = window->DC.TextWrapPos;
    // A negative wrap position means the window has none set; passing 0 instead makes the toolkit
    // wrap at the right edge of the work area, the edge a ColumnRightEdge moves.
    const float room = ImGui::CalcWrapWidthForPos(origin, wrap_at >= 0.0f ? wrap_at : 0.0f);
    editors::Painter painter = ui.painter();
    // paint_wrapped_text draws in exactly the colour it is given, so the adjustment to the
    // dialog's ground has to happen here.
    const Rect box = paint_wrapped_text(ui, painter, origin, room, text, font, dialog_ink(colour, font));
    return ui.allocate({ box.width(), box.height() }, editors::Sense::Hover);
}

} // namespace

DialogButtonLook dialog_button_look(const Palette& palette, std::optional<Rgba> fill, bool hovered,
                                    bool pressed) noexcept {
    DialogButtonLook look;
    look.radius = editors::button_corner_radius(static_cast<float>(palette.corner_radius) + 2.0f);
    if (!fill) {
        // Pressed is tested before hovered, because a button held down is normally hovered too and
        // would otherwise never show its pressed shade.
        look.fill = pressed   ? palette.widget_active_fill
                    : hovered ? palette.widget_hover_fill
                              : palette.widget_fill;
        look.outline =
            palette.dark ? palette.line : editors::move_toward(palette.line, editors::white, 0.3);
        look.label = palette.text;
        return look;
    }
    // The caller's alpha is dropped for the outline, the label choice and the hovered fill; only
    // the fill at rest keeps it. A filled button has no separate pressed look.
    const Rgba base{ fill->r, fill->g, fill->b, 255 };
    look.fill = hovered ? editors::move_toward(base, editors::white, 0.1) : *fill;
    look.outline = editors::mixed_toward_black(base, 0.25f);
    // A fill of (200, 150, 50) has luminance 153.4 and gets the dark label; (180, 150, 50) has
    // 149.2 and gets white.
    look.label = luminance(base) > 150.0 ? k_dark_label : editors::white;
    return look;
}

float dialog_button_width(const editors::Ui& ui, std::string_view label) {
    // A label 40 points wide would need 68 and is raised to 80; one 60 points wide gives 88.
    // move_to_footer_right adds up these same widths, so painting and placing agree.
    return std::max(ui.fonts().text_size(label, k_button_font).x + k_label_room,
                    k_dialog_button_min_width);
}

Response dialog_button_fill(editors::Ui& ui, std::string_view label, std::optional<Rgba> fill) {
    const Vec2 size{ dialog_button_width(ui, label), k_dialog_button_height };
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // Taken before ItemSize, which moves the layout cursor past the button.
    const Rect rect = Rect::from_min_size(window->DC.CursorPos, size);
    ImGui::ItemSize(ImVec2(size.x, size.y));
    // The extra id level keeps the button apart from another kind of widget with the same label in
    // this window. It can be popped at once, since the id is already computed.
    ImGui::PushID("dialog-button");
    const ImGuiID id = ui.make_id(label);
    ImGui::PopID();
    // Comes before the look is chosen, which depends on this frame's hovered and pressed state.
    Response response = ui.interact(rect, id, editors::Sense::Click);
    const DialogButtonLook look =
        dialog_button_look(editors::ui_palette(ui), fill, response.hovered, response.pressed);
    editors::Painter painter = ui.painter();
    painter.rect(rect, look.radius, look.fill, { 1.0f, look.outline });
    painter.text(rect.center(), editors::center_center, label, k_button_font, look.label);
    if (response.hovered)
        ui.set_cursor(editors::CursorIcon::PointingHand);
    return response;
}

Response dialog_button(editors::Ui& ui, std::string_view label, bool ready) {
    if (ready)
        return dialog_button_fill(ui, label, editors::ui_palette(ui).accent);
    Response response = dialog_button_fill(ui, label, std::nullopt);
    // dialog_button_fill has already asked for the pointing hand, so this request must come after
    // it to replace it.
    if (response.hovered)
        ui.set_cursor(editors::CursorIcon::NotAllowed);
    return response;
}

// Each pass finds where the line starting at s ends, paints it without trailing blanks, then skips
// to the next start. With room for two letters, "ab cd\nef" gives "ab", "cd" and "ef", and the box
// is three font sizes high.
Rect paint_wrapped_text(editors::Ui& ui, editors::Painter& painter, Vec2 origin, float room, std::string_view text,
                        editors::FontId font, Rgba colour) {
    ImFont* im_font = ui.fonts().find(font);
    const char* s = text.data();
    const char* const end = text.data() + text.size();
    float width = 0.0f;
    float y = origin.y;
    while (s < end) {
        // The toolkit expects a scale relative to the font's native size, hence the division.
        // Without a font nothing is measured, and only line breaks split the text.
        const char* eol =
            im_font != nullptr
                ? im_font->CalcWordWrapPositionA(font.size / im_font->FontSize, s, end, room)
                : end;
        // When not even the first character fits, it is taken whole: the loop must advance, and a
        // UTF-8 sequence must not be cut in the middle. A line break at s is exempt, since it
        // stands for an empty line.
        if (eol == s && *s != '\n')
            eol = s + utf8_lead_length(static_cast<unsigned char>(*s));
        // A lead byte near the end can announce more bytes than the text still holds.
        eol = std::min(eol, end);
        // The toolkit's wrap runs on across line breaks (its own drawing
        // breaks there): a line ends at the first one.
        if (const void* line_end = std::memchr(s, '\n', static_cast<std::size_t>(eol - s)))
            eol = static_cast<const char*>(line_end);
        // Blanks before the break are left out, so they do not widen the box.
        const char* last = eol;
        while (last > s && (last[-1] == ' ' || last[-1] == '\t'))
            --last;
        const Rect box =
            painter.text({ origin.x, y }, editors::left_top,
                         std::string_view(s, static_cast<std::size_t>(last - s)), font, colour);
        width = std::max(width, box.width());
        y += font.size;
        s = eol;
        // The break's blanks and one line end belong to no line.
        while (s < end && (*s == ' ' || *s == '\t'))
            ++s;
        // Only one line end is consumed, so "a\n\nb" keeps its empty middle line, while a final
        // line end adds no line. Blanks after it stay and indent the next line.
        if (s < end && *s == '\n')
            ++s;
    }
    // The loop never ran, yet an empty text still takes the height of one line.
    if (text.empty())
        y += font.size;
    return { origin, { origin.x + width, y } };
}

Response dialog_wrapped_text(editors::Ui& ui, std::string_view text, editors::FontId font, Rgba colour) {
    return wrapped_text(ui, text, font, colour);
}

Response dialog_note(editors::Ui& ui, std::string_view text) {
    return wrapped_text(ui, text, k_dialog_note_font, editors::ui_palette(ui).text_weak);
}

Response dialog_text(editors::Ui& ui, std::string_view text) {
    return wrapped_text(ui, text, ui.style().font(editors::TextStyle::Body),
                        editors::ui_palette(ui).text);
}

Response dialog_text_colored(editors::Ui& ui, std::string_view text, Rgba colour) {
    return wrapped_text(ui, text, ui.style().font(editors::TextStyle::Body), colour);
}

void dialog_ok_button(bool& clicked, editors::Ui& ui) {
    clicked = dialog_button(ui, editors::tr("OK"), true).clicked;
}

void dialog_close_button(bool& clicked, editors::Ui& ui) {
    clicked = dialog_button(ui, editors::tr("Close"), true).clicked;
}

// The labels must be the strings the buttons will show, already translated, because the widths are
// measured from them. Widths of 80 and 100 need 188 points with the gap: with the right edge at
// 600 the cursor goes to 412, but stays at 430 if the row already reaches there.
void move_to_footer_right(const editors::Ui& ui, std::initializer_list<std::string_view> labels) {
    float width = 0.0f;
    for (std::string_view label : labels)
        width += dialog_button_width(ui, label);
    // The count is unsigned, so subtracting 1 from an empty list would wrap round to a huge
    // number.
    if (labels.size() > 1)
        width += k_dialog_button_gap * static_cast<float>(labels.size() - 1);
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowWidth() - k_dialog_footer_margin;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos({ std::max(right - width, at.x), at.y });
}

namespace {

// The toolkit calls this with the new text length while it edits the string's own storage.
int grow_string(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        auto* text = static_cast<std::string*>(data->UserData);
        text->resize(static_cast<std::size_t>(data->BufTextLen));
        // Resizing may move the storage, so the toolkit must be handed the new address before it
        // writes again.
        data->Buf = text->data();
    }
    return 0;
}

} // namespace

void dialog_painted_text(editors::Ui& ui, std::string_view text, editors::FontId font, Rgba color,
                         std::optional<Vec2> cell) {
    const ImVec2 measured = ui.fonts().text_size(text, font);
    // With a cell given, the layout advances by the cell's size even when the text is wider, which
    // keeps the controls of successive rows aligned.
    const Vec2 size = cell.value_or(Vec2{ measured.x, measured.y });
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const Rect rect = Rect::from_min_size(window->DC.CursorPos, size);
    ImGui::ItemSize(ImVec2(size.x, size.y));
    ui.painter().text({ rect.min.x, rect.center().y }, editors::Anchor{ editors::Align::Min, editors::Align::Center },
                      text, font, dialog_ink(color, font));
}

void paint_spinner(editors::Painter& painter, Vec2 centre, float size, Rgba color) {
    // The 2 points taken off leave room for the stroke: at size 16 the radius is 6 and the 2-point
    // line reaches 7, within the half size of 8.
    const float r = size / 2 - 2;
    // Six radians a second, about one turn a second. The angle comes from the clock, so no state
    // is kept between frames.
    const float start = static_cast<float>(ImGui::GetTime()) * 6.0f;
    std::vector<Vec2> points;
    // 19 points make 18 segments of 15 degrees, 270 in all; the path is left open for the gap.
    for (int i = 0; i <= 18; ++i) {
        const float a = start + static_cast<float>(i) / 18.0f * 1.5f * std::numbers::pi_v<float>;
        points.push_back({ centre.x + r * std::cos(a), centre.y + r * std::sin(a) });
    }
    painter.path(points, false, editors::transparent, { 2.0f, color });
}

void dialog_spinner(editors::Ui& ui, Rgba color) {
    const float size = ImGui::GetTextLineHeight();
    // Read before Dummy, which reserves the square and moves the cursor on.
    const Vec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(size, size));
    editors::Painter painter = ui.painter();
    paint_spinner(painter, { at.x + size / 2, at.y + size / 2 }, size, color);
    ImGui::SameLine();
}

void dialog_section_heading(editors::Ui& ui, std::string_view english) {
    // The toolkit's own item spacing is added to this gap and to the one below.
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    dialog_painted_text(ui, editors::tr(english), editors::FontId{ editors::semibold_family, 10.5f },
                        editors::ui_palette(ui).text_weak);
    ImGui::Dummy(ImVec2(0.0f, 2.0f));
}

void page_heading_lines(editors::Ui& ui, std::string_view title, std::string_view description,
                        const Palette& palette) {
    // Only the vertical spacing changes. It must stay pushed until both texts are laid out, and be
    // popped on the path without a description too.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { ImGui::GetStyle().ItemSpacing.x, 2.0f });
    editors::label(ui, title, editors::FontId{ editors::semibold_family, 15.0f }, editors::ui_palette(ui).text);
    if (!description.empty())
        dialog_wrapped_text(ui, description, editors::FontId{ editors::proportional_family, 11.0f },
                            palette.text_weak);
    ImGui::PopStyleVar();
}

void heading_row_end(editors::Ui& ui, std::optional<Response>& slot) {
    slot = editors::label(ui, "", k_dialog_note_font, editors::ui_palette(ui).text_weak);
}

void dialog_section_end() { ImGui::Dummy(ImVec2(0.0f, 8.0f)); }

void dialog_row_label(editors::Ui& ui, std::string_view english) {
    dialog_painted_text(ui, editors::tr(english), editors::FontId{ editors::proportional_family, 13.0f },
                        editors::ui_palette(ui).text, Vec2{ 200.0f, 24.0f });
    ImGui::SameLine();
}

bool value_slider(const char* id, float& value, float low, float high, const char* format, float width,
                  const std::function<void()>& beside_track) {
    const auto formatted = [format](float v) {
        std::array<char, 64> text{};
        // Text beyond 63 characters is cut off, and always terminated.
        ImFormatString(text.data(), text.size(), format, v);
        return text;
    };
    // Room for the widest value the range can show, so the slider does not
    // change length as the value does.
    const float room = std::max(ImGui::CalcTextSize(formatted(low).data()).x,
                                ImGui::CalcTextSize(formatted(high).data()).x);
    const float spacing = ImGui::GetStyle().ItemInnerSpacing.x;
    // With a width of 200, a value room of 40 and a spacing of 4, the track gets 156. The floor of
    // 1 matters because the toolkit reads zero as its default width and a negative width as a
    // distance from the right edge.
    ImGui::SetNextItemWidth(std::max(width - room - spacing, 1.0f));
    // The toolkit prints the value across the track, under and over its
    // handle: it is left unseen there, except while typed into.
    const bool typing = ImGui::TempInputIsActive(ImGui::GetID(id));
    if (!typing)
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0, 0, 0, 0));
    // The clamp flag holds typed values to the range as well as dragged ones.
    const bool changed = editors::decimal_slider(id, &value, low, high, format, ImGuiSliderFlags_AlwaysClamp);
    if (!typing)
        ImGui::PopStyleColor();
    ImGuiContext& g = *GImGui;
    // Copied now because beside_track and the Dummy below each replace the last item; it is put
    // back at the end for the caller's hover and activity queries.
    const ImGuiLastItemData slider = g.LastItemData;
    if (beside_track)
        beside_track();
    // The value takes its room in the row, so that nothing laid after the
    // slider lands on it.
    ImGui::SameLine(0.0f, spacing);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float height = slider.Rect.Max.y - slider.Rect.Min.y;
    ImGui::Dummy({ room, height });
    const std::string shown = editors::shown_decimals(formatted(value).data());
    // Drawn straight into the draw list, so it adds no item, and after the pop, so the text colour
    // is visible again. A slider 24 high with a 13-point line puts the value 5.5 below its top.
    ImGui::GetWindowDrawList()->AddText(ImVec2(at.x, slider.Rect.Min.y + (height - ImGui::GetTextLineHeight()) / 2.0f),
                                        ImGui::GetColorU32(ImGuiCol_Text), shown.c_str());
    g.LastItemData = slider;
    return changed;
}

bool text_field(const char* id, std::string& text, const char* hint) {
    // Lets short input fit without a resize on the first keystrokes.
    if (text.capacity() < 32)
        text.reserve(32);
    // The toolkit edits the string's storage in place; the extra byte is the terminator that
    // std::string keeps beyond its capacity. grow_string keeps the string's length in step.
    return ImGui::InputTextWithHint(id, hint, text.data(), text.capacity() + 1, ImGuiInputTextFlags_CallbackResize,
                                    grow_string, &text);
}

bool looks_like_email(std::string_view text) noexcept {
    // Trimmed first, so that spaces around a pasted address do not fail the last test.
    const std::string_view trimmed = trim_white_space(text);
    const std::size_t at = trimmed.find('@');
    if (at == std::string_view::npos || at == 0)
        return false;
    if (trimmed.find('.', at + 1) == std::string_view::npos)
        return false;
    return trimmed.find(' ') == std::string_view::npos;
}

} // namespace orvella::ui
