/*
 * Lays out and draws the band at the top of the effect picker: title, search field, format
 * segments, vendor chip and close button. picker_header measures the labels, has
 * picker_header_layout turn the widths into rectangles, and passes those to the drawing functions.
 * The choices are written straight into EffectPickerState, where an empty optional means that no
 * filter is set. The vendor chip also keeps a little memory between frames, to tell a click that
 * should open its menu from one that has just closed it.
 */
#include "browser/picker_header.hpp"

#include "dialogs/segmented_control.hpp"
#include "orvella/ui/menus/menu_rows.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/popup_place.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <numeric>

namespace orvella::ui {

using editors::Palette;
using editors::Rect;
using editors::Rgba;
using editors::Vec2;

namespace {

// Measures the vendor names for layout and menu width as well as drawing the chip, so a change
// here resizes both.
constexpr editors::FontId k_chip_font{editors::proportional_family, 12.0f};
constexpr editors::FontId k_segment_font = editors::semibold_font(12.0f);
constexpr editors::FontId k_subtitle_font{editors::proportional_family, 10.5f};

// One radius for the vendor chip and the search box, so their corners match.
float header_radius(const Palette& palette) noexcept {
    return editors::button_corner_radius(static_cast<float>(palette.corner_radius) + 2.0f);
}

Rgba deep_line(const Palette& palette) noexcept {
    return palette.dark ? palette.line : editors::move_toward(palette.line, editors::white, 0.3);
}

// Spans left to right and is centred on cy: a cy of 24 with height 30 runs from 9 to 39.
Rect centred_on(float left, float right, float cy, float height) noexcept {
    return {{left, cy - height / 2.0f}, {right, cy + height / 2.0f}};
}

/** Whether the chip's pop-up was open when the press that is now a click
    began: that press closed it, so the click must not open it again. */
struct ChipMemory {
    // Whether the pop-up was open at the end of the previous frame.
    bool open_before = false;
    // Set on the press and used up by the click that follows.
    bool press_closed = false;
};

// ImGui closes a pop-up on a press outside it, so by the time the click arrives the menu is
// already shut and would open again. With the menu open, a press on the chip sets press_closed
// from open_before, and the click then just resets it. The next press finds open_before false, and
// its click opens the menu.
void vendor_chip(EffectPickerState& state, editors::Ui& ui, const Palette& palette, Rect chip,
                 std::span<const std::string> vendors) {
    const ImGuiID chip_id = ui.make_id("##vendor-chip");
    // Opening, drawing and querying the pop-up all use this one id, so they agree even if the ID
    // stack changes in between.
    const ImGuiID popup_id = ImGui::GetID("##vendor-popup");
    ChipMemory memory;
    if (const ChipMemory* kept = ui.find_memory<ChipMemory>(chip_id))
        memory = *kept;
    const editors::Response response = ui.interact(chip, chip_id, editors::Sense::Click);
    // Has to run before open_before is refreshed at the end, because it needs the state from
    // before this press.
    if (response.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left))
        memory.press_closed = memory.open_before;
    if (response.clicked) {
        if (!memory.press_closed)
            ImGui::OpenPopupEx(popup_id);
        memory.press_closed = false;
    }

    editors::Painter painter = ui.painter();
    const Rgba fill = response.pressed   ? palette.widget_active_fill
                      : response.hovered ? palette.widget_hover_fill
                                         : palette.widget_fill;
    painter.rect(chip, header_radius(palette), fill, {1.0f, deep_line(palette)});
    const std::string_view text = state.vendor_filter ? std::string_view(*state.vendor_filter)
                                                      : editors::tr("Vendor");
    // Keeps long vendor names 4 points clear of the chevron, which begins 18 points from the right
    // edge.
    painter.with_clip_rect({chip.min, {chip.max.x - 22.0f, chip.max.y}})
        .text({chip.min.x + 10.0f, chip.center().y}, {editors::Align::Min, editors::Align::Center}, text,
              k_chip_font, palette.text);
    const float icon_x = chip.max.x - 13.0f;
    const float cy = chip.center().y;
    editors::paint_icon(painter, {{icon_x - 5.0f, cy - 5.0f}, {icon_x + 5.0f, cy + 5.0f}},
                        editors::IconKind::ChevronDown, palette.text_weak);

    editors::place_popup_on_screen(popup_id, { chip.min.x, chip.max.y + 4.0f }, chip.min.y);
    // Unlike EndChild, EndPopup may be called only when the matching begin returned true.
    if (ImGui::BeginPopupEx(popup_id, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                          ImGuiWindowFlags_NoSavedSettings)) {
        vendor_menu(state.vendor_filter, vendors, ui);
        ImGui::EndPopup();
    }
    // Asked after the menu has run, so a choice that closed it in this frame is already recorded
    // as closed.
    memory.open_before = ImGui::IsPopupOpen(popup_id, ImGuiPopupFlags_None);
    ui.store_memory(chip_id, memory);
}

// Segment 0 is "All" and segment i stands for formats[i - 1], so rects must hold exactly one more
// element than formats. picker_header ensures this by measuring "All" first and then each format.
void format_segments(EffectPickerState& state, editors::Ui& ui, const Palette& palette,
                     std::span<const Rect> rects, std::span<const std::string> formats) {
    ImGui::PushID("format");
    const std::size_t count = rects.size();
    for (std::size_t i = 0; i < count; ++i) {
        const bool all = i == 0;
        const std::string_view label = all ? editors::tr("All") : format_segment_label(formats[i - 1]);
        const bool selected = all ? !state.format_filter.has_value()
                                  : state.format_filter && *state.format_filter == formats[i - 1];
        const SegmentFill fill =
            selected ? SegmentFill::of_color(selected_segment_color(palette)) : SegmentFill::plain();
        // The id comes from the index, not the label, so two formats shown under the same text
        // still respond separately.
        const ImGuiID id = ImGui::GetCurrentWindow()->GetID(static_cast<int>(i));
        const editors::Response response =
            segmented_control_segment(ui, rects[i], id, label, fill, segment_corners(palette, i, count));
        if (response.clicked) {
            // Stores the format's own name, not the label shown for it; the comparison for
            // selected relies on that.
            if (all)
                state.format_filter.reset();
            else
                state.format_filter = formats[i - 1];
        }
    }
    ImGui::PopID();
}

// Paints box and icon itself and lays an ImGui text field without a frame on top.
void search_box(EffectPickerState& state, editors::Ui& ui, const Palette& palette, Rect box) {
    const char* const field_label = "##picker-search";
    // Must be made from the same label and under the same ID stack as the field below, or the
    // focus test would compare against an id that no widget has.
    const ImGuiID field_id = ImGui::GetID(field_label);
    const bool focused = ImGui::GetActiveID() == field_id;
    editors::Painter painter = ui.painter();
    const Rgba fill = palette.dark ? editors::mixed_toward_black(palette.well, 0.25f) : editors::white;
    painter.rect(box, header_radius(palette), fill, {1.0f, focused ? palette.accent : deep_line(palette)});
    const float icon_x = box.min.x + 17.0f;
    const float cy = box.center().y;
    editors::paint_icon(painter, {{icon_x - 7.0f, cy - 7.0f}, {icon_x + 7.0f, cy + 7.0f}},
                        editors::IconKind::Search, palette.text_weak);

    // Starts past the icon, which ends 24 points into the box, and stays a point inside the border
    // at top and bottom.
    const Rect field{{box.min.x + 30.0f, box.min.y + 1.0f}, {box.max.x - 8.0f, box.max.y - 1.0f}};
    ImGui::SetCursorScreenPos(ImVec2(field.min.x, field.min.y));
    ImGui::SetNextItemWidth(std::max(field.width(), 1.0f));
    // ImGui derives the field's height from its padding, so this fills the box and centres the
    // line: a field 30 high with a 14 point font gets 8 above and below.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        ImVec2(0.0f, std::max((field.height() - ImGui::GetFontSize()) / 2.0f, 0.0f)));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0, 0, 0, 0));
    // A request for one frame, cleared at once; left set, it would pull the keyboard back to the
    // field on every frame. SetKeyboardFocusHere aims at the next widget, so the text field has to
    // follow directly.
    if (state.focus_search) {
        state.focus_search = false;
        ImGui::SetKeyboardFocusHere();
    }
    const std::string hint(editors::tr("Search effects and plugins"));
    // This overload edits the std::string itself and grows it as needed, so there is no length
    // limit as with a plain buffer.
    ImGui::InputTextWithHint(field_label, hint.c_str(), &state.search);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(2);
}

} // namespace

// Changes the display only; filters keep the original name. Other names come back as the same
// view, so the caller's string must stay alive while the label is in use.
std::string_view format_segment_label(std::string_view format) noexcept {
    return format == "Orvella" ? std::string_view("Kesto") : format;
}

// Works inwards from the right edge: close button, chip, segments; title, subtitle and search
// share what is left. With content from 0 to 1000, a chip text of 50 and labels of 20, 40 and 60,
// close takes 956 to 986, the chip 862 to 946 and the segments 666 to 852. The subtitle gets its
// full 190, and the search box runs from 262 to 650.
PickerHeaderLayout picker_header_layout(Rect content, float chip_text_width,
                                        std::span<const float> segment_label_widths) {
    PickerHeaderLayout layout;
    const float cy = content.center().y;
    const float close_right = content.max.x - 14.0f;
    layout.close = centred_on(close_right - 30.0f, close_right, cy, 30.0f);
    const float chip_right = layout.close.min.x - 10.0f;
    // Text beyond 150 wide does not widen the chip further, so one long vendor name cannot squeeze
    // the rest; vendor_chip clips it.
    layout.chip = centred_on(chip_right - (std::min(chip_text_width, 150.0f) + 34.0f), chip_right, cy, 30.0f);
    const float segments_right = layout.chip.min.x - 10.0f;
    // The 22 points added to each label must match the step in the loop below, or the last segment
    // would miss segments_right.
    const float segments_width = std::accumulate(segment_label_widths.begin(), segment_label_widths.end(), 0.0f,
                                                 [](float sum, float w) { return sum + w + 22.0f; });
    float x = segments_right - segments_width;
    for (const float w : segment_label_widths) {
        layout.segments.push_back(centred_on(x, x + w + 22.0f, cy, 30.0f));
        x += w + 22.0f;
    }
    const float end = segments_right - segments_width - 16.0f;
    layout.title_left = content.min.x;
    // The subtitle gives way before the search box does. Of the 140 held back, 16 is the gap after
    // the subtitle and 124 is left for the box, just above its minimum of 120. With the end at
    // 250, the subtitle shrinks to 54 and the box gets 124.
    layout.subtitle_width = std::min(190.0f, std::max(0.0f, end - (content.min.x + 56.0f) - 140.0f));
    const float space_start = content.min.x + 56.0f + layout.subtitle_width + 16.0f;
    const float space = end - space_start;
    const float box_width = std::clamp(space, 120.0f, 420.0f);
    // When the space exceeds the 420 limit, the box is centred in it: 788 free leaves 184 on
    // either side.
    const float box_left = space_start + std::max(0.0f, (space - box_width) / 2.0f);
    layout.search = centred_on(box_left, box_left + box_width, cy, 32.0f);
    return layout;
}

void picker_header(EffectPickerState& state, editors::Ui& ui, std::span<const std::string> vendors,
                   std::span<const std::string> formats, bool& open) {
    const Palette palette = editors::ui_palette(ui);
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    Rect panel = Rect::from_min_size(window->DC.CursorPos, {std::max(ui.available_width(), 1.0f),
                                                             k_picker_header_height});
    // Takes up the band's room in the layout without submitting a widget; the controls are then
    // placed inside it by absolute position.
    ImGui::ItemSize(ImVec2(panel.width(), panel.height()));
    const Vec2 after = window->DC.CursorPos;
    editors::Painter band_painter = ui.painter();
    const Rect content = editors::paint_header_band(band_painter, palette, panel, palette.accent);

    std::vector<float> label_widths;
    label_widths.reserve(formats.size() + 1);
    // "All" has to come first, because format_segments treats the first rectangle as the segment
    // without a filter.
    label_widths.push_back(ui.fonts().text_size(editors::tr("All"), k_segment_font).x);
    for (const std::string& format : formats)
        label_widths.push_back(ui.fonts().text_size(format_segment_label(format), k_segment_font).x);
    // Must be the same text that vendor_chip draws, otherwise the chip is sized for different
    // words.
    const std::string_view chip_text = state.vendor_filter ? std::string_view(*state.vendor_filter)
                                                           : editors::tr("Vendor");
    const PickerHeaderLayout layout =
        picker_header_layout(content, ui.fonts().text_size(chip_text, k_chip_font).x, label_widths);

    editors::Response close = editors::icon_button(ui, layout.close, ui.make_id("##picker-close"),
                                                   editors::IconKind::Close, std::nullopt, true);
    editors::attach_tooltip(close, editors::tr("Close"));
    // open is only ever set to false here; a caller's false is not turned back.
    if (close.clicked)
        open = false;

    vendor_chip(state, ui, palette, layout.chip, vendors);
    format_segments(state, ui, palette, layout.segments, formats);

    {
        editors::Painter painter = ui.painter();
        const float subtitle_width = layout.subtitle_width;
        const std::string& subtitle = state.subtitle;
        editors::title_row(painter, palette, content, editors::tr("Add an effect"), subtitle_width,
                           [&](editors::Painter& p, Vec2 at) {
                               // Clipped to the width the layout granted, so a long subtitle ends
                               // before the search box.
                               p.with_clip_rect({{at.x, content.min.y}, {at.x + subtitle_width, content.max.y}})
                                   .text(at, editors::left_top, subtitle, k_subtitle_font, palette.text_weak);
                           },
                           false);
    }

    search_box(state, ui, palette, layout.search);
    // search_box moved the cursor into the band. Putting it back makes whatever follows start
    // below the header.
    window->DC.CursorPos = after;
}

void vendor_menu(std::optional<std::string>& vendor_filter, std::span<const std::string> vendors, editors::Ui& ui) {
    const float row = ImGui::GetTextLineHeightWithSpacing();
    // One row more than there are vendors, for "All". Five vendors with rows of 20 and padding of
    // 8 give 6 * 20 + 16 = 136; past 360 the list scrolls.
    const float height = std::min(360.0f, row * static_cast<float>(vendors.size() + 1) +
                                              ImGui::GetStyle().WindowPadding.y * 2.0f);
    float width = ui.fonts().text_size(editors::tr("All"), k_chip_font).x;
    for (const std::string& vendor : vendors)
        width = std::max(width, ui.fonts().text_size(vendor, k_chip_font).x);
    // The scrollbar's width is included even when none is shown, so names are not cut off once the
    // list grows long enough to scroll.
    width += ImGui::GetStyle().WindowPadding.x * 2.0f + ImGui::GetStyle().ScrollbarSize;
    if (ImGui::BeginChild("##vendor-list", ImVec2(width, height), false))
        choice_list_menu(vendor_filter, vendors, ui);
    ImGui::EndChild();
}

// Shows "All" and then one row per text. Picking "All" empties the option, picking a text copies
// it in, and the row matching the current value is marked.
void choice_list_menu(std::optional<std::string>& option, std::span<const std::string> texts, editors::Ui& ui) {
    // Only the nearest pop-up closes: a choice list may sit in a menu that
    // stays open after it.
    if (menu_choice_row(ui, editors::tr("All"), !option.has_value(), std::nullopt)) {
        option.reset();
        ImGui::CloseCurrentPopup();
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // Separate ids by position, so equal texts, or a text that reads like "All", do not share
        // a row's state.
        ImGui::PushID(static_cast<int>(i));
        const std::string& text = texts[i];
        if (menu_choice_row(ui, text, option && *option == text, std::nullopt)) {
            option = text;
            ImGui::CloseCurrentPopup();
        }
        ImGui::PopID();
    }
}

} // namespace orvella::ui
