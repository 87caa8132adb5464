/*
 * Collects a document's notices, ages them and draws them with the running background jobs as a
 * stack of framed rows at the bottom right. In each frame notices_overlay lets the board take the
 * new notices, turns the board and the job lines into rows, and draws each row through
 * notice_frame. The board holds the only state kept between frames; opacity and texts are worked
 * out anew from the time passed in. notices_corner finds a corner above the mixer for callers that
 * want the stack clear of it.
 */
#include "orvella/ui/frame/notices_overlay.hpp"

#include "dialogs/dialog_controls.hpp"
#include "orvella/ui/panes/arrangements.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvella::ui {

using editors::Rgba;

namespace {

constexpr float k_corner_offset = 16.0f;
constexpr float k_overlay_width = 420.0f;
constexpr float k_margin_x = 12.0f;
constexpr float k_margin_y = 8.0f;

// The colour is pushed with full alpha because ImGui multiplies it by the style alpha, which
// notice_frame has lowered for a fading row. The "%s" keeps percent signs in a notice from being
// read as a format.
void row_text(const NoticeRow& row) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(IM_COL32(row.color.r, row.color.g, row.color.b, 255)));
    ImGui::TextWrapped("%s", row.text.c_str());
    ImGui::PopStyleColor();
}

} // namespace

// The texts are moved out and the document's list is emptied, so a notice enters the board once
// and its age counts from the frame that took it.
void NoticeBoard::take(std::vector<Notice>& document_notices, NoticeClock::time_point now) {
    for (Notice& notice : document_notices)
        shown_.push_back({std::move(notice.text), now, notice.kind});
    document_notices.clear();
    // The age is cut to whole seconds before the comparison. A notice stamped later than `now` is
    // kept.
    std::erase_if(shown_, [&](const ShownNotice& n) {
        return now >= n.received && std::chrono::duration_cast<std::chrono::seconds>(now - n.received) >= k_notice_life;
    });
}

// Full until 7 seconds, then a straight fade to nothing at 8: an age of 7.5 s gives 8.0 - 7.5 =
// 0.5. A negative age counts as 0 and gives 1.
float notice_opacity(NoticeClock::time_point received, NoticeClock::time_point now) noexcept {
    const double age = std::chrono::duration<double>(now - received).count();
    return static_cast<float>(std::clamp(8.0 - std::max(age, 0.0), 0.0, 1.0));
}

std::string plugin_scan_status_text(const ScanCount& count) {
    if (count.total == 0)
        return std::string(editors::tr("Looking for plugins…"));
    return editors::fill_placeholders(editors::tr("Scanning plugins: {done} of {total}"),
                                      {{"done", std::to_string(count.done)}, {"total", std::to_string(count.total)}});
}

std::optional<std::string> plugin_scan_line(const std::optional<ScanCount>& count) {
    // The line goes away as soon as the counts meet, even if the scan is still marked as running:
    // 3 of 10 shows, 10 of 10 does not.
    if (!count || !count->running || count->done >= count->total)
        return std::nullopt;
    return plugin_scan_status_text(*count);
}

// The order here is the order on screen, top to bottom: the jobs first at full opacity, then the
// notices in the order they were taken, which alone fade.
std::vector<NoticeRow> notice_rows(const NoticeBoard& board, bool archiving, const std::optional<std::string>& scan_line,
                                   Rgba accent, NoticeClock::time_point now,
                                   const std::optional<std::string>& assistant_line) {
    std::vector<NoticeRow> rows;
    if (archiving)
        rows.push_back({NoticeRow::Kind::Archive, std::string(editors::tr("Archiving the project…")), accent, 1.0f});
    if (scan_line)
        rows.push_back({NoticeRow::Kind::Scan, *scan_line, accent, 1.0f});
    if (assistant_line)
        rows.push_back({NoticeRow::Kind::Assistant, *assistant_line, accent, 1.0f});
    for (const ShownNotice& n : board.shown())
        rows.push_back({NoticeRow::Kind::Notice, n.text, n.kind == NoticeKind::Failure ? k_error_text_color : accent,
                        notice_opacity(n.received, now)});
    return rows;
}

// Gives the display's own corner unless the mixer reaches the right and bottom edges of the area;
// then the height of its top edge is used, so the stack ends above it.
editors::Vec2 notices_corner(const LayoutTree& tree, TileRect area, editors::Vec2 display) {
    const auto mixer = pane_tile(tree, Pane::Mixer);
    if (!mixer)
        return display;
    const auto placed = place_tiles(tree, area);
    const TileRect* group = placed_rect(placed, *mixer);
    if (group == nullptr)
        return display;
    // A mixer kept in tabs is measured by the whole tab group, whose rectangle also takes in the
    // tab bar.
    if (const auto parent = parent_of(tree, *mixer)) {
        const Tile* tile = find_tile(tree, *parent);
        if (tile != nullptr && std::holds_alternative<TabsTile>(*tile))
            if (const TileRect* tabs = placed_rect(placed, *parent))
                group = tabs;
    }
    // Within the gaps and margins of the panes' edge.
    constexpr float near = 8.0f;
    // With the area's right edge at 1600, a group ending at 1592 or further still counts as
    // touching it; one ending at 1591 does not.
    if (group->x + group->width < area.x + area.width - near || group->y + group->height < area.y + area.height - near)
        return display;
    // A mixer that takes all the height keeps the notices over its tool bar
    // rather than over its plates.
    return { display.x, std::max(group->y, area.y + k_notices_room_above) };
}

Rgba notice_plate(const editors::Palette& palette) noexcept {
    // Whatever lies under the corner (the overview's red lines, a clip's
    // waveform) must not show through: the plate is opaque, and as far from
    // the texts' colours as the theme goes.
    return palette.dark ? editors::mix(palette.well, editors::black, 0.5f) : editors::white;
}

void notice_frame(editors::Ui& ui, float opacity, Rgba color, const std::function<void()>& content) {
    // An opacity that is not a number would pass through clamp unchanged, so it is replaced by
    // full opacity first.
    const float k = std::isfinite(opacity) ? std::clamp(opacity, 0.0f, 1.0f) : 1.0f;
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, style.Alpha * k);
    ImDrawList* list = ImGui::GetWindowDrawList();
    // The frame goes under its content, which is laid out first to learn its size.
    list->ChannelsSplit(2);
    list->ChannelsSetCurrent(1);
    const editors::Vec2 origin = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(origin.x + k_margin_x, origin.y + k_margin_y));
    ImGui::BeginGroup();
    if (content)
        content();
    ImGui::EndGroup();
    const editors::Vec2 end = ImGui::GetItemRectMax();
    // The frame is at least 420 wide, since 420 - 12 + 12 leaves k_overlay_width, and grows only
    // when the content reaches past that less the right margin.
    const editors::Rect frame{origin, {std::max(end.x, origin.x + k_overlay_width - k_margin_x) + k_margin_x,
                                       end.y + k_margin_y}};
    list->ChannelsSetCurrent(0);
    {
        // The painter gets the row's opacity by itself, apart from the style alpha pushed above
        // for ImGui's own items.
        editors::Painter painter = ui.painter();
        painter.multiply_opacity(k);
        painter.rect(frame, style.FrameRounding, notice_plate(editors::ui_palette(ui)),
                     {1.0f, editors::at_opacity(color, 0.5f)});
    }
    list->ChannelsMerge();
    // The cursor goes to the frame's lower edge and an item of no height claims the full width, so
    // the window's automatic size covers the margins and the next row starts below.
    ImGui::SetCursorScreenPos(ImVec2(origin.x, frame.max.y));
    ImGui::Dummy(ImVec2(frame.width(), 0));
    ImGui::PopStyleVar();
}

std::optional<std::chrono::milliseconds> notices_overlay(editors::Ui& ui, NoticeBoard& board,
                                                         std::vector<Notice>& document_notices, bool archiving,
                                                         const std::optional<ScanCount>& scan,
                                                         NoticeClock::time_point now, std::optional<editors::Vec2> corner,
                                                         const std::optional<std::string>& assistant_line) {
    // Taking comes before the emptiness test, so a notice shows in the frame it arrives in and an
    // expired one no longer keeps the window open.
    board.take(document_notices, now);
    const std::optional<std::string> scan_line = plugin_scan_line(scan);
    if (!archiving && !scan_line && !assistant_line && board.shown().empty())
        return std::nullopt;
    const Rgba accent = editors::ui_palette(ui).accent;
    const std::vector<NoticeRow> rows = notice_rows(board, archiving, scan_line, accent, now, assistant_line);

    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const editors::Vec2 end = corner.value_or(editors::Vec2{ display.x, display.y });
    // The pivot (1, 1) puts the window's lower right corner at the point, so more rows make it
    // grow upwards. On a 1920 × 1080 display the point is (1904, 1064).
    ImGui::SetNextWindowPos(ImVec2(end.x - k_corner_offset, end.y - k_corner_offset), ImGuiCond_Always,
                            ImVec2(1.0f, 1.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    if (ImGui::Begin("###notices", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_AlwaysAutoResize |
                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                         ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoBackground)) {
        // Repeated in each frame, as a window raised later would otherwise cover the notices.
        ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
        // Lines wrap 396 from the row's left edge, short of the 408 at which notice_frame would
        // widen the frame. TextWrapped keeps a wrap position that is already set.
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + k_overlay_width - 2 * k_margin_x);
        for (const NoticeRow& row : rows) {
            notice_frame(ui, row.opacity, row.color, [&] {
                if (row.kind != NoticeRow::Kind::Notice)
                    dialog_spinner(ui, row.color);
                row_text(row);
            });
        }
        ImGui::PopTextWrapPos();
    }
    // ImGui wants End after each Begin, also when Begin returned false, so it stands outside the
    // block.
    ImGui::End();
    ImGui::PopStyleVar();
    return k_notice_repaint;
}

} // namespace orvella::ui
