/*
 * Lays out the transport row from left to right and decides what is left out when it is too
 * narrow. transport_display first asks transport_folds, which works from widths alone, then places
 * each remaining group after the one before, moves the folded ones into a popup menu, puts status
 * chips in the free middle and draws the master meter flush right. Because transport_folds repeats
 * the drawing code's gaps and margins, a change in one must be made in the other. The chip
 * functions and status_shown only compute, without drawing.
 */
#include "transport/transport_display.hpp"

#include "transport/master_meter.hpp"
#include "transport/position_counter.hpp"
#include "transport/tempo_panel.hpp"
#include "transport/transport_buttons.hpp"

#include "orvella/ui/document/document.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace orvella::ui {
namespace {

// For example 6 × 1.4 = 8.4 becomes 269 / 32 = 8.40625.
float round_to_32nd(float x) { return std::round(x * 32.0f) / 32.0f; }

/** A frame's inner margin, kept as a whole, signed byte of points. */
float whole_margin(float x) { return std::trunc(std::clamp(x, -128.0f, 127.0f)); }

/** `body` inside a frame filled with the well colour, edged in the deepest
    shade. */
void framed_group(editors::Ui& ui, const TransportContext& context, const std::function<void()>& body) {
    const float s = context.scale;
    const ImVec2 margin{ whole_margin(5.0f * s), whole_margin(6.0f * s) };
    const float radius = std::clamp(std::round(7.0f * s), 0.0f, 255.0f);
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 start = ImGui::GetCursorScreenPos();
    // The frame's size is known only after the body is drawn, yet its fill must lie beneath. The
    // body therefore goes to channel 1 and the frame later to channel 0, which the merge puts
    // first.
    list->ChannelsSplit(2);
    list->ChannelsSetCurrent(1);
    ImGui::BeginGroup();
    ImGui::SetCursorScreenPos({ start.x + margin.x, start.y + margin.y });
    ImGui::BeginGroup();
    body();
    ImGui::EndGroup();
    const ImVec2 inner = ImGui::GetItemRectMax();
    const editors::Rect frame{ start, { inner.x + margin.x, inner.y + margin.y } };
    // An item over the whole frame makes the outer group include the margins; callers read its
    // right edge with GetItemRectMax to place the next group.
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy(frame.size());
    ImGui::EndGroup();
    list->ChannelsSetCurrent(0);
    ui.painter().rect(frame, radius, context.well, { 1.0f, context.deepest });
    list->ChannelsMerge();
}

/** Moves the cursor to `x` on the row, with an item of `height` centred on
    it. */
void place(float x, float row_top, float row_height, float height) {
    // An item taller than the row starts at the row's top instead of above it.
    ImGui::SetCursorScreenPos({ x, row_top + std::max(0.0f, (row_height - height) / 2) });
}

void status_part(editors::Ui& ui, TransportContext& context, const TransportStatus& status, float x, float row_top,
                 float row_height, float room) {
    const float s = context.scale;
    const StatusShown shown = status_shown(status, room, s, context.low_latency);
    const float spacing = 4.0f * s;
    // Must equal the height status_chip gives itself: a line of its 11.5-point font plus 3 points
    // above and below.
    const float chip_height = ui.fonts().text_size("0", { editors::proportional_family, 11.5f }).y + 6.0f;
    const auto chip = [&](const ChipLook& look, std::string_view tooltip) {
        place(x, row_top, row_height, chip_height);
        status_chip(ui, look.text, look.colour, tooltip);
        // Moves on only when a chip was drawn, so a hidden one leaves no hole.
        x = ImGui::GetItemRectMax().x + spacing;
    };
    if (shown.monitoring)
        chip(monitoring_chip(status.monitoring_latency_ms),
             editors::tr("From the input to the headphones: the audio interface, then the slowest effects heard "
                         "live. Measure the interface in Preferences, Audio, for an exact figure"));
    if (shown.dropouts)
        chip(dropouts_chip(status.dropouts), editors::tr("Audio dropouts since a track was armed"));
    if (shown.disk)
        chip(disk_chip(status.seconds_left), editors::tr("Recording time left on the disk, at the armed inputs"));
    if (shown.reduce) {
        place(x, row_top, row_height, ImGui::GetFrameHeight());
        static const std::vector<Binding> no_bindings;
        const std::string tooltip = editors::fill_placeholders(
            editors::tr("{action}: an audio buffer of {frames} samples and the low latency mode"),
            { { "action", action_tooltip(context.bindings ? *context.bindings : no_bindings, context.symbols,
                                         Action::ReduceLatency) },
              { "frames", "64" } });
        const std::string label = std::string(editors::tr("Reduce")) + "##reduce-latency";
        const bool clicked = ImGui::Button(label.c_str());
        editors::Response response = editors::last_item_response();
        editors::attach_tooltip(response, tooltip);
        if (clicked)
            context.actions.push_back(Action::ReduceLatency);
    }
}

} // namespace

// The limits belong to the better colour: 5.0 ms is green, 10.0 ms amber and 10.1 ms red.
ChipLook monitoring_chip(float latency_ms) {
    const editors::Rgba colour = latency_ms <= 5.0f ? k_status_green : latency_ms <= 10.0f ? k_status_amber : k_status_red;
    return { editors::fill_placeholders(editors::tr("Monitoring {ms} ms"),
                                        { { "ms", editors::decimal_text(latency_ms, 1) } }),
             colour };
}

ChipLook dropouts_chip(std::uint64_t count) {
    return { editors::fill_placeholders(editors::tr("{count} dropout(s)"), { { "count", std::to_string(count) } }),
             count > 0 ? k_status_red : k_status_green };
}

// 5400 seconds gives "1 h 30 min free" in green, 1800 gives "30 min free" in amber and 599 gives
// "9 min free" in red. Minutes are rounded down.
ChipLook disk_chip(std::uint64_t seconds) {
    ChipLook look;
    if (seconds >= 3600) {
        look = { editors::fill_placeholders(editors::tr("{h} h {m} min free"),
                                            { { "h", std::to_string(seconds / 3600) },
                                              { "m", std::to_string(seconds / 60 % 60) } }),
                 k_status_green };
    } else {
        look = { editors::fill_placeholders(editors::tr("{m} min free"), { { "m", std::to_string(seconds / 60) } }),
                 k_status_amber };
    }
    if (seconds < 600)
        look.colour = k_status_red;
    return look;
}

// The button goes away once nothing it asks for is left to change: at 8 ms with a 64-sample buffer
// and low latency on it is hidden, while with either a larger buffer or the mode off it is
// offered.
bool offers_reduce(float latency_ms, std::uint32_t buffer_size, bool low_latency) noexcept {
    return latency_ms > 5.0f && (buffer_size > 64 || !low_latency);
}

StatusShown status_shown(const TransportStatus& status, float room, float scale, bool low_latency) noexcept {
    const float w = room - k_meter_room * scale;
    StatusShown shown;
    if (!(w > 130.0f) || status.mode == 2)
        return shown;
    shown.monitoring = true;
    // With w at 200 only the monitoring chip and perhaps the "Reduce" button appear; the disk chip
    // needs the dropouts chip's room and mode 1.
    shown.dropouts = w > 340.0f;
    shown.disk = shown.dropouts && status.mode == 1;
    shown.reduce = offers_reduce(status.monitoring_latency_ms, status.buffer_size, low_latency);
    return shown;
}

TransportFolds transport_folds(float width, float scale, bool with_load) noexcept {
    // What transport_display lays out, counted left to right.
    const float s = scale;
    const float spacing = 4.0f * s;
    const float frame = 2 * whole_margin(5.0f * s);
    // Adds up the row for one choice of folds, in the order transport_display draws it. At scale 1
    // the buttons take 10 + 184 = 194 points and the switches 4 + 6 + 10 + 170 = 190 more.
    const auto fits = [&](const TransportFolds& folds) {
        float x = frame + transport_buttons_width(s);
        if (!folds.switches)
            x += spacing + round_to_32nd(6.0f * s) + frame + transport_switches_width(s);
        if (!folds.counter)
            x += spacing + round_to_32nd(14.0f * s) + k_position_counter_width * s;
        if (!folds.tempo)
            x += spacing + round_to_32nd(2.0f * s) + k_tempo_panel_width * s;
        // Folding has a price: the menu's own button takes 4 + 6 + 10 + 24 = 44 points at scale 1.
        if (folds.any())
            x += spacing + round_to_32nd(6.0f * s) + frame + k_folded_groups_button_width * s;
        x += round_to_32nd(std::max(10.0f * s, spacing));
        // A hundredth for the sums of scaled sizes.
        return x <= width - master_meter_width(s, with_load && !folds.load) + 0.01f;
    };
    TransportFolds folds;
    // Groups are given up in this order, with a new test before each. Once the counter is folded
    // too, the result is returned untested; the first button group never folds.
    for (bool TransportFolds::*group :
         { &TransportFolds::tempo, &TransportFolds::load, &TransportFolds::switches, &TransportFolds::counter }) {
        if (fits(folds))
            return folds;
        // An absent load is not marked as folded, as the menu would have nothing to show for it.
        if (group != &TransportFolds::load || with_load)
            folds.*group = true;
    }
    return folds;
}

namespace {

/** The menu of the groups the row folded, each as the row would show it,
    one under the other; with nothing folded an open one closes.  [ui] */
void folded_groups_menu(editors::Ui& ui, TransportContext& context, const TransportFolds& folds,
                        TransportStatus& status, bool open) {
    const char* const id = "transport-folded-groups";
    if (open)
        ImGui::OpenPopup(id);
    // ImGui wants EndPopup only after a BeginPopup that returned true, so this path leaves without
    // it while the early close below still calls it.
    if (!ImGui::BeginPopup(id, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                   ImGuiWindowFlags_NoSavedSettings))
        return;
    if (!folds.any()) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return;
    }
    const float s = context.scale;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { 4.0f * s, 8.0f * s });
    const Project& project = context.history->project;
    if (folds.switches)
        framed_group(ui, context, [&] { transport_switches(ui, context, project); });
    if (folds.counter)
        position_counter(ui, s, context.playing, context.recording, project, context.playhead, *context.counter);
    if (folds.tempo)
        tempo_panel(ui, s, *context.history, context.deepest);
    if (folds.load && status.stream)
        load_meter(ui, s, *status.stream, status.audio_settings_request);
    ImGui::PopStyleVar();
    ImGui::EndPopup();
}

} // namespace

void transport_display(editors::Ui& ui, TransportContext& context) {
    const float s = context.scale;
    const float row_height = 40.0f * s;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float row_right = origin.x + ui.available_width();
    const float spacing = 4.0f * s;
    static TransportStatus no_status;
    TransportStatus& status = context.status != nullptr ? *context.status : no_status;
    const bool meter = context.document != nullptr;
    const TransportFolds folds = transport_folds(row_right - origin.x, s, meter && status.stream.has_value());
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { spacing, spacing });
    ImGui::BeginGroup();

    // The frames hold 26-point buttons: centred on the row.
    const float frame_height = 26.0f * s + 2 * whole_margin(6.0f * s);
    // At scale 1 the frame is 26 + 12 = 38 points high and starts 1 point below the row's top.
    place(origin.x, origin.y, row_height, frame_height);
    framed_group(ui, context, [&] { transport_buttons(ui, context); });
    float x = 0.0f;
    // Precondition: context.history must not be null, nor context.counter wherever the counter is
    // drawn, here or in the menu.
    const Project& project = context.history->project;
    if (!folds.switches) {
        // Measured from the last item drawn, so a folded group takes no room and nothing may be
        // submitted between two groups.
        x = ImGui::GetItemRectMax().x + spacing + round_to_32nd(6.0f * s);
        place(x, origin.y, row_height, frame_height);
        framed_group(ui, context, [&] { transport_switches(ui, context, project); });
    }
    if (!folds.counter) {
        x = ImGui::GetItemRectMax().x + spacing + round_to_32nd(14.0f * s);
        place(x, origin.y, row_height, row_height);
        position_counter(ui, s, context.playing, context.recording, project, context.playhead, *context.counter);
    }
    if (!folds.tempo) {
        x = ImGui::GetItemRectMax().x + spacing + round_to_32nd(2.0f * s);
        place(x, origin.y, row_height, row_height);
        tempo_panel(ui, s, *context.history, context.deepest);
    }
    bool open_folded = false;
    if (folds.any()) {
        x = ImGui::GetItemRectMax().x + spacing + round_to_32nd(6.0f * s);
        place(x, origin.y, row_height, frame_height);
        // While the switches are folded the menu's button lights up in their place; a folded
        // counter or tempo alone leaves it unlit.
        const bool lit = folds.switches && any_switch_on(context, project);
        framed_group(ui, context, [&] { open_folded = folded_groups_button(ui, context, lit); });
    }
    // Taken before the menu runs, while the last group is still the last item.
    x = ImGui::GetItemRectMax().x + round_to_32nd(std::max(10.0f * s, spacing));
    folded_groups_menu(ui, context, folds, status, open_folded);
    status_part(ui, context, status, x, origin.y, row_height, row_right - x);

    if (meter) {
        // A folded load is shown in the menu instead, and the meter takes its width without it, as
        // transport_folds assumed.
        const std::optional<StreamLoad> load = folds.load ? std::nullopt : status.stream;
        const float width = master_meter_width(s, load.has_value());
        place(row_right - width, origin.y, row_height, row_height);
        master_meter(ui, s, *context.document, load, status.audio_settings_request);
    }
    // Covers the full row with one item, so the group reaches the right edge whatever was drawn in
    // it.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy({ row_right - origin.x, row_height });
    ImGui::EndGroup();
    ImGui::PopStyleVar();
}

} // namespace orvella::ui
