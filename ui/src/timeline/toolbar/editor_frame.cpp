/*
 * Draws the right end of an editor's tool bar, with its full-screen button and a caption of
 * shortcut keys, and a wrapped hint banner across the top of an area. The caption and the tool
 * tooltips are built from one key table, so they show the same keys. The banner is measured before
 * it is painted, because its box is sized from the widest wrapped line.
 */
#include "timeline/toolbar/editor_frame.hpp"

#include "orvella/ui/keys/editor_keys.hpp"
#include "timeline/draw/colors.hpp"
#include "timeline/toolbar/toolbar_widgets.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>

#include <imgui.h>

#include <algorithm>
#include <array>
#include <vector>

namespace orvella::ui {

namespace {

constexpr editors::FontId k_banner_font{ editors::proportional_family, 11.5f };

std::string key_entry(std::string_view key, std::string_view tool) {
    return editors::fill_placeholders(editors::tr("{key}: {tool}"),
                                      { { "key", std::string(key) }, { "tool", std::string(tool) } });
}

// The text is a view into the string given to wrap_lines, so that string must outlive the lines.
struct Line {
    std::string_view text;
    float width = 0.0f;
};

/** The text broken at the toolkit's word-wrap positions into lines no
    wider than `wrap` (a single word wider than that keeps its own line). */
std::vector<Line> wrap_lines(const editors::FontTable& fonts, std::string_view text, float wrap) {
    std::vector<Line> lines;
    ImFont* font = fonts.find(k_banner_font);
    const char* s = text.data();
    const char* const end = s + text.size();
    while (s < end) {
        // The wrap call takes a scale rather than a size, hence the division by the font's own
        // size. Without a font the whole text becomes one line.
        const char* eol = font != nullptr ? font->CalcWordWrapPositionA(k_banner_font.size / font->FontSize, s, end, wrap) : end;
        // Moving on at least one byte keeps the loop from running forever when nothing fits in the
        // wrap width.
        if (eol == s)
            ++eol;
        const char* last = eol;
        // Spaces and newlines before the break are left out of the line and its width, and those
        // after it are skipped below, so the next line starts at its first visible character.
        while (last > s && (last[-1] == ' ' || last[-1] == '\n'))
            --last;
        const std::string_view line(s, static_cast<std::size_t>(last - s));
        lines.push_back({ line, fonts.text_size(line, k_banner_font).x });
        s = eol;
        while (s < end && (*s == ' ' || *s == '\n'))
            ++s;
    }
    return lines;
}

} // namespace

void full_screen_button(editors::Ui& ui, std::string_view editor) {
    const bool full = is_full_screen(ui, editor);
    const std::string key = full_screen_key_caption();
    const std::string tip =
        full ? editors::fill_placeholders(editors::tr("Back to the window ({key} or Esc)"), { { "key", key } })
             : editors::fill_placeholders(editors::tr("Full screen: the editor fills the main window ({key})"),
                                          { { "key", key } });
    if (tool_button(ui, static_cast<std::uint8_t>(ToolIcon::FullScreen), full, tip).clicked)
        set_full_screen(ui, editor, !full);
}

// The button is placed first, against the strip's right edge, and the caption gets what is left
// between it and left. With button_left at 760 and left at 700 the room is 52, so the button
// stands alone.
void editor_toolbar_end(editors::Ui& ui, std::string_view editor, std::span<const std::uint8_t> tools,
                        editors::Rgba caption_color, editors::Rect strip, float left) {
    const float mid = strip.center().y;
    const float button_left = strip.max.x - 4.0f - k_tool_button_size.x;
    ImGui::SetCursorScreenPos({ button_left, mid - k_tool_button_size.y / 2.0f });
    full_screen_button(ui, editor);
    const float caption_right = button_left - 8.0f;
    const float room = caption_right - left;
    if (room <= 60.0f)
        return;
    constexpr editors::FontId font{ editors::proportional_family, 11.0f };
    const std::string caption = editors::fit_text(ui.fonts(), full_screen_bar(tools), room, font);
    ui.painter().text({ caption_right, mid }, { editors::Align::Max, editors::Align::Center }, caption, font,
                      caption_color);
}

// The tool number is the index into this table, so the order of the entries must match the tool
// numbers. A number past the end gives an empty string.
std::string tool_tooltip(std::uint8_t tool) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> k_tools = { {
        { "P", "pencil" },
        { "S", "selection" },
        { "B", "brush" },
        { "C", "scissors" },
        { "E", "eraser" },
        { "Z", "zoom" },
    } };
    if (tool >= k_tools.size())
        return {};
    return key_entry(k_tools[tool].first, editors::tr(k_tools[tool].second));
}

// Tools 0 and 2 begin the untranslated caption with "P: pencil · B: brush". The zoom, frame, full
// screen and close entries follow whatever tools are passed, so callers needn't list zoom.
std::string full_screen_bar(std::span<const std::uint8_t> tools) {
    std::vector<std::string> entries;
    for (const std::uint8_t tool : tools)
        entries.push_back(tool_tooltip(tool));
    entries.push_back(tool_tooltip(k_tool_zoom));
    entries.push_back(key_entry("F", editors::tr("frame")));
    entries.push_back(key_entry(full_screen_key_caption(), editors::tr("full screen")));
    entries.push_back(key_entry(editors::tr("Esc"), editors::tr("close")));
    std::string out;
    for (const std::string& entry : entries) {
        // The separator, a middle dot in UTF-8, is added only once there is text before it.
        if (!out.empty())
            out += " \xC2\xB7 ";
        out += entry;
    }
    return out;
}

// Leaves 60 for padding and margins: an area 400 wide wraps at 340, and the box's 20 of padding
// makes it at most 360 unless a single word is wider. Narrow areas keep 120, so a width of 150
// wraps at 120, not 90.
float hint_banner_wrap_width(float width) noexcept { return std::max(width - 60.0f, 120.0f); }

void hint_banner(editors::Ui& ui, editors::Painter& painter, editors::Rect area, std::string_view text) {
    const ToolbarColors colors = toolbar_colors(ui.dark_mode());
    const std::vector<Line> lines = wrap_lines(ui.fonts(), text, hint_banner_wrap_width(area.width()));
    float text_width = 0.0f;
    for (const Line& line : lines)
        text_width = std::max(text_width, line.width);
    const float line_height = k_banner_font.size;
    const float text_height = line_height * static_cast<float>(lines.size());
    const float centre = area.center().x;
    const editors::Vec2 box_min{ centre - (text_width + 20.0f) / 2.0f, area.min.y + 22.0f };
    // The box starts 4 above the text and ends 4 below it. Three lines take 34.5, so the box is
    // 42.5 high; a change to either top offset must be matched in the other.
    const editors::Rect box{ box_min, { box_min.x + text_width + 20.0f, box_min.y + text_height + 8.0f } };

    editors::Rgba base = ui.style().visuals.panel_fill;
    // The accent is mixed into an opaque panel colour and the result made opaque again, so what
    // lies under the banner doesn't show through its fill.
    base.a = 255;
    editors::Rgba fill = timeline::lerp_color(base, colors.accent, 0.22f);
    fill.a = 255;
    painter.rect(box, 6.0f, fill, editors::Stroke{ 1.0f, timeline::scaled(colors.accent, 0.5f) });

    // The lines keep the left edge of the text's block, whose top centre
    // sits 26 below the area's top.
    const float left = centre - text_width / 2.0f;
    float y = area.min.y + 26.0f;
    for (const Line& line : lines) {
        painter.text({ left, y }, editors::left_top, line.text, k_banner_font, colors.text);
        y += line_height;
    }
}

} // namespace orvella::ui
