/*
 * Paints the song's loudness with loop, markers and playhead, and turns clicks and drags on it
 * into a seek or a loop. preview_band maps samples to pixels with x_of, collects one Gesture from
 * the strip and the marker labels, and applies it to the document only after everything is drawn.
 * footer_controls leaves the document alone and reports through the actions and the state.
 * Painting order is stacking order, so moving a step in preview_band also changes what covers
 * what.
 */
#include "windows/prepare_window/preview_band.hpp"

#include "windows/prepare_window/express_mix_window.hpp"

#include "dialogs/segmented_control.hpp"
#include "document/song_position.hpp"
#include "orvella/ui/document/document.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <fmt/format.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace orvella::ui {

using editors::Rect;
using editors::Rgba;
using editors::Stroke;
using editors::Vec2;

namespace {

constexpr Rgba k_marker_line{ 184, 136, 32, 204 };
constexpr Rgba k_marker_fill{ 41, 31, 7, 46 };
constexpr editors::FontId k_marker_font{ editors::proportional_family, 10.5f };
constexpr editors::FontId k_time_font{ editors::monospace_family, 11.5f };
constexpr editors::FontId k_gain_font{ editors::proportional_family, 11.0f };
constexpr float k_band_footer_inset = 16.0f;

float x_of(std::uint64_t s, float left, float width, std::uint64_t length) {
    return left + width * static_cast<float>(static_cast<double>(s) / static_cast<double>(length));
}

// The row the Tracks tab shows, when the view names a valid one.
const ExpressMixRow* shown_row(const ExpressMixState& state) {
    // The row number is checked against the list because a view can outlive the row it names. The
    // pointer leads into state.rows and holds only until that vector changes.
    if (state.tab != ExpressMixTab::Tracks || state.view.kind != ExpressMixView::Kind::Row ||
        state.view.row >= state.rows.size())
        return nullptr;
    return &state.rows[state.view.row];
}

// The gesture of one frame on the strip.
struct Gesture {
    // At most one of the two is set: the end of a drag picks one, and a marker click gives way to
    // a loop.
    std::optional<std::uint64_t> seek{};
    std::optional<SampleRange> loop{};
};

Gesture strip(editors::Ui& ui, editors::Painter& painter, Rect strip_rect, std::uint64_t length, std::uint32_t rate,
              const editors::Palette& palette) {
    const float left = strip_rect.min.x;
    const float width = std::max(1.0f, strip_rect.width());
    const ImGuiID id = ui.make_id("express-mix-strip");
    // The drag's starting sample has to last over several frames, while a Gesture lives for one;
    // it is kept in the ui's memory under an id derived from the strip's.
    const ImGuiID anchor_id = ImHashStr("anchor", 0, id);
    editors::Response sensed = ui.interact(strip_rect, id, editors::Sense::ClickAndDrag);
    if (sensed.hovered) {
        ui.set_cursor(editors::CursorIcon::PointingHand);
        editors::attach_tooltip(sensed, editors::tr("Click to play from there, drag to loop a passage"));
    }
    const std::optional<Vec2> pointer = ui.input().pointer;
    const auto under = [&] { return pointer ? ruler_position(pointer->x, left, width, length) : 0; };
    Gesture out;
    // A drag is reported only once the pointer has moved, so the movement so far is taken off
    // again: pressed at 100 and noticed at 106 with a delta of 6, the anchor belongs to 100.
    if (sensed.drag_started && pointer)
        ui.store_memory(anchor_id, ruler_position(pointer->x - sensed.drag_delta.x, left, width, length));
    // The frame in which the drag stops also comes through here, so the release point is the one
    // that counts.
    if ((sensed.dragged || sensed.drag_stopped) && pointer) {
        if (const std::uint64_t* anchor = ui.find_memory<std::uint64_t>(anchor_id)) {
            const std::uint64_t p = under();
            // Sorted, so that dragging to the left marks the same passage as dragging to the
            // right.
            const std::uint64_t lo = std::min(*anchor, p), hi = std::max(*anchor, p);
            painter.rect_filled({ { x_of(lo, left, width, length), strip_rect.min.y },
                                  { x_of(hi, left, width, length), strip_rect.max.y } },
                                0.0f, editors::scale_opacity(palette.accent, 0.22f));
            if (sensed.drag_stopped) {
                // A press that slipped a little still counts as a click and plays from the release
                // point, instead of looping a tiny passage.
                if (drag_is_click(lo, hi, rate))
                    out.seek = p;
                else
                    out.loop = SampleRange{ lo, hi };
            }
        }
    }
    // The anchor goes even when the pointer was missing and no gesture came out, otherwise a later
    // drag could find the old one.
    if (sensed.drag_stopped)
        ui.remove_memory(anchor_id);
    else if (sensed.clicked && !out.seek)
        out.seek = under();
    return out;
}

void footer_controls(editors::Ui& ui, Rect footer, ExpressMixState& state, const editors::Palette& palette,
                     bool playing, ExpressMixActions& actions) {
    const float middle = (footer.min.y + footer.max.y) / 2.0f;
    float x = footer.min.x + k_band_footer_inset;

    const std::string play(editors::tr(playing ? "Pause" : "Listen"));
    ImGui::SetCursorScreenPos({ x, std::round(middle - 14.0f) });
    editors::Response listen = segment_button(ui, "play", play, SegmentFill::plain());
    editors::attach_tooltip(listen, editors::tr("Plays the session: solo the track to hear it alone"));
    if (listen.clicked)
        actions.play_pause = true;
    x = listen.rect.max.x + 12.0f;

    const std::array<std::string, 2> labels{ std::string(editors::tr("Before")), std::string(editors::tr("After")) };
    const Rgba selected = editors::mix(palette.widget_fill, palette.accent, 0.6f);
    // Seed for the ids of both halves; hashing the index keeps them independent of the translated
    // labels.
    const ImGuiID ab = ui.make_id("ab");
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const float w = ui.fonts().text_size(labels[i], editors::semibold_font(k_segment_font_size)).x + k_segment_padding;
        const Rect rect = Rect::from_min_size({ x, std::round(middle - k_segment_height / 2.0f) }, { w, k_segment_height });
        // Half 1 stands for "After", so exactly one half is on: with `after` false that is half 0,
        // with `after` true half 1.
        const bool on = (i == 1) == state.after;
        editors::Response segment = segmented_control_segment(
            ui, rect, ImHashData(&i, sizeof i, ab), labels[i], on ? SegmentFill::of_color(selected) : SegmentFill::plain(),
            segment_corners(palette, i, labels.size()));
        editors::attach_tooltip(segment, editors::tr("What is heard: the track as it was, or prepared as proposed here"));
        // A click on the half already chosen changes nothing and must not ask for a new preview.
        if (segment.clicked && !on) {
            state.after = i == 1;
            state.preview_dirty = true;
        }
        x = rect.max.x;
    }

    // Without a gain text neither the space nor the hover area is made.
    if (const std::optional<std::string> gain = shown_row_gain(state)) {
        x += 8.0f;
        const Vec2 size = ui.fonts().text_size(*gain, k_gain_font);
        const Rect rect = Rect::from_min_size({ x, middle - size.y / 2.0f }, size);
        ui.painter().text({ x, middle }, editors::Anchor{ editors::Align::Min, editors::Align::Center }, *gain,
                          k_gain_font, palette.accent);
        // Painted text is no item of its own, so the tooltip needs an area that senses the
        // pointer.
        editors::Response hover = ui.interact(rect, ui.make_id("gain"), editors::Sense::Hover);
        editors::attach_tooltip(hover, editors::tr("The gain that keeps the track as loud as it was"));
    }
}

} // namespace

// Decibels cannot be added directly, so each level becomes a power first: two tracks at -20 dB
// give 0.01 + 0.01 = 0.02, about -17 dB. The sum is then measured against its own loudest value,
// so the picture shows the course of the song and not its absolute level.
std::vector<float> loudness_overview(const ExpressMixState& state, std::uint64_t length, std::uint32_t rate,
                                     std::size_t columns) {
    std::vector<double> power;
    for (const ExpressMixRow& row : state.rows) {
        // A bus carries the sound of its member tracks, which would count twice if its row were
        // added too.
        if (row.status != RowStatus::Ready || !row.include || row.bus || !row.proposal)
            continue;
        const std::vector<float>& levels = row.proposal->analysis.get().levels_400ms;
        // The sum grows to the longest history; a shorter track simply adds nothing past its end.
        if (power.size() < levels.size())
            power.resize(levels.size(), 0.0);
        // One infinite or NaN level would spoil the sum at that point for all tracks, so such
        // values are passed over.
        for (std::size_t i = 0; i < levels.size(); ++i)
            if (std::isfinite(levels[i]))
                power[i] += std::pow(10.0, static_cast<double>(levels[i]) / 10.0);
    }
    // The floor of 1e-12, or -120 dB, keeps the divisor above 0 and stops a nearly silent song
    // from being stretched to full height.
    double loudest = 1e-12;
    for (const double p : power)
        loudest = std::max(loudest, p);
    std::vector<float> out(columns, 0.0f);
    // Both steps are in samples. At 48000 a history value covers 9600; 960000 samples over 50
    // columns make 19200 per column, so column 3 reads value 6. A column takes the one value at
    // its left edge, not a mean or peak of those it spans.
    const double per_column = static_cast<double>(std::max<std::uint64_t>(length, 1)) / static_cast<double>(columns);
    const double per_value = 0.2 * static_cast<double>(std::max<std::uint32_t>(rate, 1));
    for (std::size_t c = 0; c < columns; ++c) {
        const auto i = static_cast<std::size_t>(std::floor(static_cast<double>(c) * per_column / per_value));
        if (i >= power.size())
            continue;
        const double db = power[i] > 0.0 ? 10.0 * std::log10(power[i] / loudest) : -1e9;
        // The loudest point gives 1, -10 dB gives 0.75, and -40 dB or less gives 0.
        out[c] = static_cast<float>(std::clamp((db + 40.0) / 40.0, 0.0, 1.0));
    }
    return out;
}

std::optional<std::string> shown_row_gain(const ExpressMixState& state) {
    const ExpressMixRow* row = shown_row(state);
    if (row == nullptr || !row->include || row->status != RowStatus::Ready)
        return std::nullopt;
    // Rounding comes before the test for zero: -0.04 becomes -0.0, which compares equal to 0.0 and
    // so loses its sign in the next lines.
    double shown = std::round(static_cast<double>(row->level_offset) * 10.0) / 10.0;
    if (shown == 0.0)
        shown = 0.0; // no "-0.0"
    return editors::decimal_text(shown, 1, true) + " dB";
}

// `in.document` is used without a check and is null by default, so the caller has to fill it in.
void preview_band(editors::Ui& ui, Rect band, Rect footer, ExpressMixState& state, const editors::Palette& palette,
                  const PreviewBandInputs& in, ExpressMixActions& actions) {
    Document& document = *in.document;
    const Project project = document.project(); // a loop gesture replaces the record
    const std::uint32_t rate = std::max<std::uint32_t>(project.sample_rate, 1);
    const std::uint64_t length = song_length(project);
    // A playhead past the end of the song is held at the lane's right edge, and the time text
    // stops at the song's length.
    const std::uint64_t position = std::min(in.playhead, length);
    // The inset leaves 20 above the lane for the marker names and 120 on the right for the time
    // text.
    const Rect lane{ { band.min.x + 22.0f, band.min.y + 20.0f }, { band.max.x - 120.0f, band.max.y - 6.0f } };
    const float left = lane.min.x;
    const float width = std::max(1.0f, lane.width());
    editors::Painter painter = ui.painter();

    const Rgba well = palette.dark ? editors::mixed_toward_black(palette.well, 0.25f) : editors::white;
    painter.rect_filled(lane, static_cast<float>(palette.corner_radius) + 2.0f, well);

    if (project.loop_range && !project.loop_off) {
        const float a = x_of(std::min(project.loop_range->first, length), left, width, length);
        const float b = x_of(std::min(project.loop_range->second, length), left, width, length);
        painter.rect_filled({ { a, lane.min.y }, { b, lane.max.y } }, 0.0f, editors::scale_opacity(palette.accent, 0.14f));
        for (const float e : { a, b })
            painter.line_segment({ e, lane.min.y }, { e, lane.max.y },
                                 Stroke{ 1.0f, editors::scale_opacity(palette.accent, 0.7f) });
    }

    // One column per whole pixel of the lane, so the curve needs no scaling in x when it is drawn.
    const auto columns = static_cast<std::size_t>(std::max(0.0f, std::floor(width)));
    const std::vector<float> overview = loudness_overview(state, length, rate, columns);
    const float play_x = x_of(position, left, width, length);
    const float middle = (lane.min.y + lane.max.y) / 2.0f;
    // The largest bar stays 2 short of the lane's edge at the top and at the bottom.
    const float half = lane.height() / 2.0f - 2.0f;
    const Rgba played = editors::scale_opacity(palette.accent, 0.8f);
    const Rgba ahead = editors::scale_opacity(palette.text_weak, 0.45f);
    for (std::size_t c = 0; c < overview.size(); ++c) {
        const float h = overview[c] * half;
        if (h < 0.5f)
            continue;
        // The half pixel puts the line on the middle of its pixel column, so that it does not blur
        // over two.
        const float cx = left + static_cast<float>(c) + 0.5f;
        painter.line_segment({ cx, middle - h }, { cx, middle + h }, Stroke{ 1.0f, play_x >= cx ? played : ahead });
    }

    // Runs after the curve, so the drag's tint lies on top of it, and before the markers, so a
    // click on a marker can replace the seek found here.
    Gesture gesture = strip(ui, painter, lane, length, rate, palette);

    for (std::size_t i = 0; i < project.markers.size(); ++i) {
        const Marker& marker = project.markers[i];
        const float mx = x_of(std::min(marker.position, length), left, width, length);
        painter.line_segment({ mx, lane.min.y - 2.0f }, { mx, lane.max.y }, Stroke{ 1.0f, k_marker_line });
        const Vec2 text = ui.fonts().text_size(marker.name, k_marker_font);
        const Rect box = Rect::from_min_size({ mx + 2.0f, band.min.y + 3.0f }, { text.x + 6.0f, text.y + 2.0f });
        // The index goes into the id because two markers may have the same name.
        const ImGuiID id = ImHashData(&i, sizeof i, ui.make_id("marker"));
        editors::Response hit = ui.interact(box, id, editors::Sense::Click);
        painter.rect_filled(box, 3.0f, hit.hovered ? palette.widget_hover_fill : k_marker_fill);
        painter.text({ box.min.x + 3.0f, box.min.y + 1.0f }, editors::left_top, marker.name, k_marker_font, palette.text);
        editors::attach_tooltip(hit, editors::tr("Play from this marker"));
        // A marker's exact position wins over the strip's pointer position, but a passage dragged
        // to its end in this frame is kept.
        if (hit.clicked && !gesture.loop)
            gesture.seek = marker.position;
    }

    painter.line_segment({ play_x, lane.min.y - 3.0f }, { play_x, lane.max.y + 3.0f }, Stroke{ 2.0f, palette.text });
    const std::string time = song_time_text(position, rate) + " / " + song_time_text(length, rate);
    painter.text({ band.max.x - 22.0f, (band.min.y + band.max.y) / 2.0f },
                 editors::Anchor{ editors::Align::Max, editors::Align::Center }, time, k_time_font, palette.text_weak);

    footer_controls(ui, footer, state, palette, in.playing, actions);

    // The engine link converts the position to its stream's rate and keeps
    // it as the playhead while nothing runs: converting here too would
    // move it twice.
    if (gesture.loop)
        loop_song_passage(document, gesture.loop->first, gesture.loop->second, length);
    else if (gesture.seek)
        locate_song(document, *gesture.seek, length);
}

} // namespace orvella::ui
