/*
 * Draws the track list of the mixing window in immediate mode, with the switches, chips, cards and
 * bars that go with it. Each frame the list walks the planned buses, draws a header and its member
 * rows for each, then the rows that belong to no bus, and gathers clicks, edits and reorders into
 * one outcome for the caller. The include switch and the instrument picker write straight into the
 * row, while mute and solo go through the project history. What is kept between frames here is the
 * position of a dragged bus header, held in the interface's memory so that the other headers can
 * read it.
 */
#include "windows/prepare_window/track_rows.hpp"

#include "windows/prepare_window/apply.hpp"
#include "windows/prepare_window/families.hpp"
#include "windows/prepare_window/stem_kind_picker.hpp"
#include "windows/prepare_window/workers.hpp"

#include "orvella/core/history.hpp"

#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <fmt/format.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

namespace orvella::ui {

using editors::Painter;
using editors::Palette;
using editors::Rect;
using editors::Response;
using editors::Rgba;
using editors::Vec2;
using editors::tr;

namespace {

constexpr float k_list_gap = 3.0f;
constexpr float k_group_gap = 4.0f;
constexpr float k_role_picker_width = 160.0f;
constexpr editors::FontId k_track_name_font{ editors::semibold_family, 12.5f };
constexpr editors::FontId k_track_line_font{ editors::proportional_family, 10.5f };
constexpr editors::FontId k_label_font{ editors::semibold_family, 12.0f };
constexpr editors::FontId k_bus_word_font{ editors::semibold_family, 9.0f };
constexpr editors::FontId k_listening_font{ editors::proportional_family, 10.0f };
constexpr editors::FontId k_chip_font{ editors::proportional_family, 11.5f };
constexpr float k_chip_height = 24.0f;
// Serves both to place the next chip and to test whether it fits, so the two agree.
constexpr float k_chip_gap = 6.0f;

// Cards, track rows and bus headers all take their corners from here, two pixels rounder than the
// palette's own.
float rounding(const Palette& palette) { return static_cast<float>(palette.corner_radius) + 2.0f; }

/** The toolkit's spacing after the last item replaced by `gap`. */
void gap_after_item(float gap) { ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + gap); }

Rgba panel_fill(const Palette& palette) {
    return palette.dark ? editors::mix(palette.surface, palette.widget_fill, 0.3f) : editors::white;
}

/** The key under which a dragged bus header keeps its position. */
ImGuiID bus_drag_key() { return ImHashStr("express-mix-bus-drag"); }

// Empty when no header is being dragged. Position 0 is a valid payload, so callers must test the
// optional and not the number in it.
std::optional<std::size_t> bus_drag(const editors::Ui& ui) {
    const std::size_t* kept = ui.find_memory<std::size_t>(bus_drag_key());
    return kept != nullptr ? std::optional<std::size_t>(*kept) : std::nullopt;
}

// Does not guard against a signed zero; mix_chip_list sends only gains of at least 0.1 dB in size,
// which cannot round to zero.
std::string signed_shown_decimal(float value) { return editors::decimal_text(value, 1, true); }

// Rounds before formatting and swaps a negative zero for a plain one: -0.4 reads 0, -14.6 reads
// -15.
std::string whole_db(float value) {
    const float rounded = std::round(value);
    return fmt::format("{:.0f}", rounded == 0.0f ? 0.0f : rounded);
}

} // namespace

// Takes a full-width strip out of the layout and returns it in screen coordinates. It only moves
// the cursor on and registers no item, so the caller adds its own interactions over the rectangle.
// The width is held at zero or more for a region with no room left.
Rect reserve_row(float height) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const Rect rect = Rect::from_min_size({ at.x, at.y }, { std::max(0.0f, ImGui::GetContentRegionAvail().x), height });
    ImGui::ItemSize(ImVec2(rect.width(), height));
    return rect;
}

// In a light theme this is the same white as a card's fill, so the switch and the chip also draw
// soft_border to stand out on one.
Rgba well_track(const Palette& palette) noexcept {
    return palette.dark ? editors::mixed_toward_black(palette.well, 0.25f) : editors::white;
}

Rgba soft_border(const Palette& palette) noexcept {
    return palette.dark ? palette.line : editors::mix(palette.line, editors::white, 0.5f);
}

CardColours card_colours(const Palette& palette) noexcept {
    return { palette.dark ? editors::mixed_toward_black(palette.well, 0.25f) : editors::white, soft_border(palette) };
}

// The frame's height is known only once the content is laid out, so the content is drawn first and
// the frame after it, on a lower channel of the draw list. The content is told the inner width:
// 300 wide with a margin of 10 gives it 280.
Rect framed_card(editors::Ui& ui, const Palette& palette, float width, float margin, CardColours colours,
                 const std::function<void(float)>& content) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImDrawList* list = ImGui::GetWindowDrawList();
    // A draw list cannot be split twice at once, so the content must not split this window's list
    // itself, as a card within a card would.
    list->ChannelsSplit(2);
    list->ChannelsSetCurrent(1);
    ImGui::SetCursorScreenPos({ at.x + margin, at.y + margin });
    // The group makes all of the content count as one item, whose rectangle then gives the bottom
    // edge for the frame.
    ImGui::BeginGroup();
    content(width - 2.0f * margin);
    ImGui::EndGroup();
    const Rect frame{ { at.x, at.y }, { at.x + width, ImGui::GetItemRectMax().y + margin } };
    list->ChannelsSetCurrent(0);
    ui.painter().rect(frame, rounding(palette), colours.fill, editors::Stroke{ 1.0f, colours.stroke });
    list->ChannelsMerge();
    // The whole frame is submitted again as one item from its corner. Without this the layout
    // would not know of the margins, and the next item would start inside the lower one.
    ImGui::SetCursorScreenPos(at);
    ImGui::Dummy({ frame.width(), frame.height() });
    return frame;
}

void progress_bar(Painter& painter, Vec2 at, float width, float progress, Rgba track, Rgba fill) {
    const Rect bar = Rect::from_min_size(at, { width, 3.0f });
    painter.rect_filled(bar, 2.0f, track);
    // A width of 80 at progress 0.25 fills 20. Values outside 0 to 1 are held at the ends, so the
    // fill never leaves the bar.
    const float filled = width * std::clamp(progress, 0.0f, 1.0f);
    if (filled > 0.0f)
        painter.rect_filled(Rect::from_min_size(at, { filled, 3.0f }), 2.0f, fill);
}

// A listening row without a job counts as 0, and a row that has been listened to is full even
// though its proposal is not ready yet. The other states give 0.
float row_progress(const ExpressMixRow& row) noexcept {
    switch (row.status) {
    case RowStatus::Listening:
        return row.render_job ? row.render_job->progress_now() : 0.0f;
    case RowStatus::Listened:
        return 1.0f;
    default:
        return 0.0f;
    }
}

// The value is flipped before painting, so the switch shows its new state in the frame of the
// click. The caller's own response is marked as changed and handed back by reference, not copied.
Response& toggle_switch(editors::Ui& ui, const Palette& palette, Response& response, bool& value) {
    if (response.clicked) {
        value = !value;
        response.changed = true;
    }
    const Rect r = response.rect;
    Painter painter = ui.painter();
    const Rgba fill = value ? editors::mix(palette.widget_fill, palette.accent, 0.8f) : well_track(palette);
    painter.rect(r, 8.0f, fill, editors::Stroke{ 1.0f, soft_border(palette) });
    const float cy = (r.min.y + r.max.y) / 2.0f;
    if (value)
        painter.circle_filled({ r.max.x - 8.0f, cy }, 5.0f, editors::white);
    else
        painter.circle_filled({ r.min.x + 8.0f, cy }, 5.0f, palette.text_weak);
    if (response.hovered)
        ui.set_cursor(editors::CursorIcon::PointingHand);
    return response;
}

Response chip(editors::Ui& ui, const Palette& palette, std::string_view text, Rgba dot) {
    // mix_chips works out this same width to decide on line breaks, so the two sums must change
    // together.
    const float width = ui.fonts().text_size(text, k_chip_font).x + 22.0f;
    Response r = ui.allocate({ width, k_chip_height }, editors::Sense::Click);
    Painter painter = ui.painter();
    painter.rect(r.rect, 12.0f, well_track(palette), editors::Stroke{ 1.0f, soft_border(palette) });
    const float cy = r.rect.center().y;
    painter.circle_filled({ r.rect.min.x + 12.0f, cy }, 3.5f, dot);
    painter.text({ r.rect.min.x + 21.0f, cy }, { editors::Align::Min, editors::Align::Center }, text, k_chip_font,
                 palette.text);
    return r;
}

// The chips come in a fixed order. A value that is absent or too small to matter makes none, so
// the list can be empty.
std::vector<MixChip> mix_chip_list(const Palette& palette, const MixChipValues& values) {
    std::vector<MixChip> chips;
    if (std::abs(values.input_gain_db) >= 0.1f)
        chips.push_back({ editors::fill_placeholders(tr("Input gain: {gain} dB"),
                                                     { { "gain", signed_shown_decimal(values.input_gain_db) } }),
                          k_gain_dot,
                          std::string(tr("Brought to -18 dBFS first, the level its console and its compressors expect")) });
    if (values.bus)
        chips.push_back(
            { editors::fill_placeholders(tr("In the bus {name}"), { { "name", *values.bus } }), palette.accent, {} });
    if (values.space_db)
        chips.push_back({ editors::fill_placeholders(tr("Space: send at {db} dB"), { { "db", whole_db(*values.space_db) } }),
                          k_space_dot, {} });
    if (values.echo_db)
        chips.push_back({ editors::fill_placeholders(tr("Echo: send at {db} dB"), { { "db", whole_db(*values.echo_db) } }),
                          k_echo_dot, {} });
    // At 0.005 and below the percentage would read about 0, so a centred track gets no chip. The
    // sign only picks the side, and the amount is shown without it: -0.3 reads L 30.
    if (values.pan && std::abs(*values.pan) > 0.005f) {
        const std::string pan = editors::fill_placeholders(tr(*values.pan < 0.0f ? "L {amount}" : "R {amount}"),
                                                           { { "amount", fmt::format("{:.0f}", std::abs(*values.pan) * 100.0f) } });
        chips.push_back({ editors::fill_placeholders(tr("Pan: {pan}"), { { "pan", pan } }), k_pan_dot, {} });
    }
    return chips;
}

// The flag is set when a chip is drawn and never cleared, so the caller must start it at false and
// may pass the same one through several calls.
void mix_chips(editors::Ui& ui, const Palette& palette, const MixChipValues& values, bool& shown) {
    const std::vector<MixChip> chips = mix_chip_list(palette, values);
    const float left = ImGui::GetCursorScreenPos().x;
    // Taken before the first chip, while the cursor still stands at the start of the line; later
    // the remaining width would be measured from elsewhere.
    const float right = left + ImGui::GetContentRegionAvail().x;
    for (std::size_t i = 0; i < chips.size(); ++i) {
        if (i > 0) {
            const float width = ui.fonts().text_size(chips[i].text, k_chip_font).x + 22.0f;
            const float next = ImGui::GetItemRectMax().x + k_chip_gap;
            // A chip that fits is pulled up beside the one before it; otherwise the cursor stays
            // on the new line, which wraps the chips.
            if (next + width <= right)
                editors::same_line(k_chip_gap);
        }
        Response r = chip(ui, palette, chips[i].text, chips[i].dot);
        editors::attach_tooltip(r, chips[i].tooltip);
        shown = true;
    }
}

// The caller gives the rectangles and must have an id scope open for the row, since the buttons'
// own ids come from their letters alone and would clash between rows.
void mute_solo_buttons(editors::Ui& ui, History& history, std::uint64_t track_id, Rect mute, Rect solo) {
    const Track* track = history.project.track(track_id);
    const struct {
        Rect rect;
        const char* label;
        const char* tooltip;
        GroupProperty property;
        bool on;
        Rgba colour;
    } buttons[] = {
        { mute, "M", "Mute", GroupProperty::Mute, track != nullptr && track->mute, k_mute_orange },
        { solo, "S", "Solo", GroupProperty::Solo, track != nullptr && track->solo, k_solo_yellow },
    };
    for (const auto& b : buttons) {
        Response r = ui.interact(b.rect, ui.make_id(b.label), editors::Sense::Click);
        editors::attach_tooltip(r, tr(b.tooltip));
        editors::paint_tag_button(ui, b.rect, r, b.label, b.on, b.colour);
        // A track that is gone has nothing to switch; counting a change
        // would only mark the document modified.
        if (r.clicked && track != nullptr) {
            history.change_without_step(
                [&](Project& project) { project.set_grouped_flag(track_id, b.property, !b.on); });
            // The change may leave the old pointer stale, so the track is looked up again before
            // the next button tests it.
            track = history.project.track(track_id);
        }
    }
}

// Draws one row of fixed height. The include flag and the proposal are edited in place, and the
// outcome only tells the caller that something changed or that the row was clicked.
TrackRowOutcome track_row(editors::Ui& ui, const Palette& palette, History& history, ExpressMixRow& row,
                          std::size_t index, bool selected, ExpressMixMode mode, const ExpressMixSettings& settings) {
    const Rect rect = reserve_row(k_track_row_height);
    // A row scrolled out of sight can be neither seen nor clicked.
    if (!ImGui::IsRectVisible({ rect.min.x, rect.min.y }, { rect.max.x, rect.max.y }))
        return {};
    // The picker moves the cursor into the row, so the place below it is kept here and restored at
    // the end for the next row.
    const ImVec2 after = ImGui::GetCursorScreenPos();
    const float x0 = rect.min.x, y0 = rect.min.y, x1 = rect.max.x, y1 = rect.max.y;
    const Rgba colour = editors::adapt_color_for_light(row.colour);
    const bool failed = row.status == RowStatus::Failed;
    TrackRowOutcome out;

    ImGui::PushID("row");
    // The index keeps the ids of this row's controls apart from those of other rows. Both pushes
    // need their pops at the end, so a new early return must come before them, as the one above
    // does.
    ImGui::PushID(static_cast<int>(index));
    // The row lets its switch, buttons and picker, registered after it, take the pointer.
    const Response body = ui.interact_under(rect, ui.make_id("body"), editors::Sense::Click);

    Painter painter = ui.painter();
    std::optional<Rgba> fill;
    std::optional<Rgba> outline;
    if (selected) {
        fill = editors::mix(palette.widget_fill, colour, 0.22f);
        outline = editors::mix(palette.widget_fill, colour, 0.6f);
    } else if (body.hovered) {
        fill = palette.widget_hover_fill;
    }
    // The warning replaces the outline of a selected row but leaves its fill. A row that is
    // switched off gets no warning.
    const bool unknown = row.include && row.status == RowStatus::Ready && row.proposal &&
                         row.proposal->found_by == FoundBy::NotFound;
    if (unknown)
        outline = k_warning_outline;
    painter.rect(rect, rounding(palette), fill.value_or(editors::transparent),
                 outline ? editors::Stroke{ 1.0f, *outline } : editors::Stroke{});
    painter.rect_filled({ { x0 + 4.0f, y0 + 9.0f }, { x0 + 7.0f, y1 - 9.0f } }, 2.0f, colour);

    // A failed row has no switch, and its include flag stays as it was.
    if (!failed) {
        Response flip = ui.interact({ { x0 + 14.0f, y0 + 10.0f }, { x0 + 42.0f, y0 + 26.0f } }, ui.make_id("include"),
                                    editors::Sense::Click);
        editors::attach_tooltip(flip, tr("Off, this track is left as it is"));
        // The left operand draws and flips the switch, so it must stay first: swapped, an earlier
        // change would skip the call.
        out.changed = toggle_switch(ui, palette, flip, row.include).changed || out.changed;
    }

    const Rgba name_colour = row.include && !failed ? palette.text : palette.text_weak;
    // The name is cut 6 pixels before the mute button, which starts 52 from the right edge.
    // Intersecting with the current clip keeps it inside the scrolled list as well.
    painter.with_clip_rect(Rect{ { x0, y0 }, { x1 - 58.0f, y1 } }.intersect(painter.clip_rect()))
        .text({ x0 + 52.0f, y0 + 18.0f }, { editors::Align::Min, editors::Align::Center }, row.name, k_track_name_font,
              name_colour);

    mute_solo_buttons(ui, history, row.track_id, { { x1 - 52.0f, y0 + 9.0f }, { x1 - 32.0f, y0 + 27.0f } },
                      { { x1 - 28.0f, y0 + 9.0f }, { x1 - 8.0f, y0 + 27.0f } });

    const Rect line{ { x0 + 52.0f, y0 + 29.0f }, { x1 - 8.0f, y1 - 4.0f } };
    const float c = line.center().y;
    switch (row.status) {
    case RowStatus::Waiting:
    case RowStatus::Listening:
    // A row already listened to still says that it is listening, with a full bar, until it becomes
    // ready.
    case RowStatus::Listened: {
        painter.text({ line.min.x, c - 3.0f }, { editors::Align::Min, editors::Align::Center },
                     tr(row.status == RowStatus::Waiting ? "Waiting" : "Listening\xE2\x80\xA6"), k_track_line_font,
                     palette.text_weak);
        progress_bar(painter, { line.min.x, c + 6.0f }, std::min(line.width(), k_row_bar_width), row_progress(row),
                     well_track(palette), palette.accent);
        break;
    }
    case RowStatus::Ready:
        if (row.proposal) {
            ImGui::SetCursorScreenPos({ line.min.x, line.min.y });
            if (stem_kind_picker(ui, "instrument", index, *row.proposal, row.bus.has_value(), k_role_picker_width)) {
                // The steps depend on the chosen instrument, so they are rebuilt at once; a track
                // that is no bus passes a null pointer.
                rebuild_row_moves(*row.proposal, row.bus ? &*row.bus : nullptr, row.kept_modules, mode, settings);
                out.changed = true;
            }
        }
        break;
    case RowStatus::Failed:
        painter.with_clip_rect(line.intersect(painter.clip_rect()))
            .text({ line.min.x, c }, { editors::Align::Min, editors::Align::Center }, row.failure, k_track_line_font,
                  k_mute_orange);
        break;
    }
    ImGui::PopID();
    ImGui::PopID();
    ImGui::SetCursorScreenPos(after);

    if (body.hovered)
        ui.set_cursor(editors::CursorIcon::PointingHand);
    out.clicked = body.clicked;
    return out;
}

// A drag stores the header's position in the interface's memory, and on release the header under
// the pointer reads it and reports the drop. The clearing step stands before the visibility test,
// so that a header scrolled out of sight performs it too.
BusHeaderOutcome bus_header(editors::Ui& ui, const Palette& palette, std::string_view key, std::size_t position,
                            bool selected, bool listening) {
    // A payload is kept until the frame after the button was let go, so
    // that every header of the release frame can read it.
    if (!ImGui::IsMouseDown(ImGuiMouseButton_Left) && !ImGui::IsMouseReleased(ImGuiMouseButton_Left))
        ui.remove_memory(bus_drag_key());

    const Rect rect = reserve_row(k_bus_header_height);
    if (!ImGui::IsRectVisible({ rect.min.x, rect.min.y }, { rect.max.x, rect.max.y }))
        return {};
    ImGui::PushID("bus");
    ImGui::PushID(key.data(), key.data() + key.size());
    Response r = ui.interact(rect, ui.make_id("header"), editors::Sense::ClickAndDrag);
    ImGui::PopID();
    ImGui::PopID();

    // The toolkit reports dragging only past a small distance, so a press that hardly moves stores
    // nothing and still counts as a click.
    if (r.dragged && ImGui::IsMouseDragging(ImGuiMouseButton_Left))
        ui.store_memory(bus_drag_key(), position);
    const std::optional<std::size_t> payload = bus_drag(ui);
    // Tests the bare rectangle because the header being dragged holds the pointer, and the others
    // would not report themselves as hovered.
    const bool over = ImGui::IsMouseHoveringRect({ rect.min.x, rect.min.y }, { rect.max.x, rect.max.y });
    // The payload outlives the button by a frame, so the button is tested as well.
    const bool dragging = payload && *payload == position && ImGui::IsMouseDown(ImGuiMouseButton_Left);
    if (r.hovered || dragging)
        ui.set_cursor(editors::CursorIcon::Grab);

    BusHeaderOutcome out;
    if (payload && over && ImGui::IsMouseReleased(ImGuiMouseButton_Left))
        out.dropped = *payload;
    // A drag let go on its own header is a drop, not a click.
    out.clicked = r.clicked && !payload;

    Painter painter = ui.painter();
    Rgba fill = editors::mix(panel_fill(palette), palette.widget_fill, 0.5f);
    if (dragging)
        fill = editors::mix(palette.widget_fill, palette.accent, 0.25f);
    else if (selected)
        fill = editors::mix(palette.widget_fill, palette.accent, 0.18f);
    else if (r.hovered)
        fill = palette.widget_hover_fill;
    painter.rect(rect, rounding(palette), fill, editors::Stroke{ 1.0f, soft_border(palette) });

    const float cy = rect.center().y;
    for (const float dx : { 10.0f, 14.0f })
        for (const float dy : { -4.0f, 0.0f, 4.0f })
            painter.circle_filled({ rect.min.x + dx, cy + dy }, 1.2f, palette.text_weak);

    const std::string_view label = family_label(key).empty() ? std::string_view{} : editors::tr_sense(family_label(key));
    const Rect drawn = painter.text({ rect.min.x + 24.0f, cy }, { editors::Align::Min, editors::Align::Center }, label,
                                    k_label_font, palette.text);
    // With no label the bus word is placed from the label's starting point, without relying on the
    // rectangle of an empty text.
    const float label_end = label.empty() ? rect.min.x + 24.0f : drawn.max.x;
    painter.text({ label_end + 8.0f, cy }, { editors::Align::Min, editors::Align::Center }, tr("BUS"), k_bus_word_font,
                 palette.text_weak);
    if (listening)
        painter.text({ rect.max.x - 10.0f, cy }, { editors::Align::Max, editors::Align::Center },
                     tr("Listening\xE2\x80\xA6"), k_listening_font, palette.text_weak);
    if (payload && over)
        painter.rect_filled({ rect.min, { rect.max.x, rect.min.y + 2.0f } }, 0.0f, palette.accent);

    editors::attach_tooltip(r, tr("Drag to change the order of the buses; click to see its proposal"));
    return out;
}

// Rows are known by their index in the vector throughout: it serves for selection, for ids and in
// the outcome, so the vector must not be reordered while this runs.
TracksListOutcome tracks_list(editors::Ui& ui, std::vector<ExpressMixRow>& rows, const std::vector<PlannedBus>& groups,
                              const std::vector<std::string>& bus_order, const std::vector<std::uint64_t>& grouped,
                              const ExpressMixView& view, const Palette& palette, History& history,
                              ExpressMixMode mode, const ExpressMixSettings& settings) {
    TracksListOutcome out;
    const auto selected = [&](std::size_t index) {
        return view.kind == ExpressMixView::Kind::Row && view.row == index;
    };
    const auto draw_row = [&](std::size_t index) {
        const TrackRowOutcome r = track_row(ui, palette, history, rows[index], index, selected(index), mode, settings);
        // Runs for rows out of sight too, which have reserved their height, so the length of the
        // list does not depend on the scrolling.
        gap_after_item(k_list_gap);
        if (r.clicked)
            out.clicked_row = index;
        out.changed = r.changed || out.changed;
    };

    for (const PlannedBus& group : groups) {
        // The bus's own row is found by its key. A group without one still gets a header, but it
        // shows as neither selected nor listening, and a click on it does nothing.
        const auto bus_row = std::find_if(rows.begin(), rows.end(), [&](const ExpressMixRow& row) {
            return row.bus_key && *row.bus_key == group.family_key;
        });
        const auto in_order = std::find(bus_order.begin(), bus_order.end(), group.family_key);
        // Counted in the full bus order and not among the groups shown: with the order a, b, c and
        // only a and c shown, c has position 2.
        const std::size_t position =
            in_order == bus_order.end() ? 0 : static_cast<std::size_t>(in_order - bus_order.begin());
        const std::optional<std::size_t> bus_index =
            bus_row == rows.end() ? std::nullopt : std::optional<std::size_t>(bus_row - rows.begin());
        // Any status that sorts before Ready shows as listening, so the order of the enumerators
        // matters here.
        const BusHeaderOutcome header =
            bus_header(ui, palette, group.family_key, position, bus_index && selected(*bus_index),
                       bus_index && rows[*bus_index].status < RowStatus::Ready);
        gap_after_item(k_list_gap);
        if (header.clicked && bus_index)
            out.clicked_row = *bus_index;
        // The pair is the position dragged from and the one dropped on. They are equal when a
        // header is let go on itself.
        if (header.dropped)
            out.reorder = std::pair{ *header.dropped, position };

        // Rows take the width that remains, so members move in on the left and keep the same right
        // edge.
        ImGui::Indent(k_bus_indent);
        for (const std::uint64_t member : group.members) {
            const auto it = std::find_if(rows.begin(), rows.end(),
                                         [&](const ExpressMixRow& row) { return row.track_id == member; });
            if (it != rows.end())
                draw_row(static_cast<std::size_t>(it - rows.begin()));
        }
        ImGui::Unindent(k_bus_indent);
        // With the gaps on both sides this leaves 3 + 4 + 3 = 10 pixels between the last member
        // and what follows.
        ImGui::Dummy({ 0.0f, k_group_gap });
        gap_after_item(k_list_gap);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ExpressMixRow& row = rows[i];
        // Bus rows are already shown as headers and grouped tracks beneath them. An id listed as
        // grouped but in none of the groups would therefore not be drawn at all.
        if (row.bus_key || std::find(grouped.begin(), grouped.end(), row.track_id) != grouped.end())
            continue;
        draw_row(i);
    }
    return out;
}

} // namespace orvella::ui
