/*
 * Draws one frame of the audio settings, the stream's state, the channel meters and the system
 * checks, and tells the caller what the user changed. `system_check_panel` fills a working copy of
 * the host's preferences, lets the grid's rows edit it, and compares it with an untouched copy to
 * find an edit. A new back-end or the edited copy goes back as the result and is not applied here,
 * while the test tone's switch goes to the host at once. The text and list builders draw nothing;
 * they turn host data into what the rows and the status line show.
 */
#include "orvella/ui/windows/preferences/audio_page.hpp"

#include "dialogs/dialog_controls.hpp"
#include "windows/preferences/page_layout.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/icon_points.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <variant>

namespace orvella::ui {

namespace {

using editors::Rgba;
using editors::tr;

constexpr float k_combo_width = 320.0f;
constexpr float k_label_column_min = 110.0f;
constexpr float k_grid_gap_x = 24.0f;
constexpr float k_grid_gap_y = 10.0f;
constexpr float k_channel_field_width = 100.0f;
constexpr std::uint32_t k_fallback_rate = 48000;
using preferences_layout::k_strong_font;

using preferences_layout::space;

// Rounds through "%.1f", so 5.333 gives "5.3", before `shown_decimals` turns it into the shown
// form. The buffer holds the longest millisecond value the callers can produce, and `snprintf`
// would cut a longer one short rather than overrun.
std::string one_decimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return editors::shown_decimals(text);
}

std::string rate_text(std::uint32_t rate) { return std::to_string(rate) + " Hz"; }

/** The settings grid's rows: the label in the first column, then the
    control at the column's right edge. */
class SettingsGrid {
public:
    // Measures the translated labels up front, because every row needs the same column width
    // before the first one is drawn. With a widest label of 90 the column stays at its minimum of
    // 110 and the controls start 134 right of `left_`. A row whose label is missing from `labels`
    // could run into its control. Construct the grid with the cursor at its top left corner.
    explicit SettingsGrid(editors::Ui& ui, std::initializer_list<std::string_view> labels) : ui_(ui) {
        for (const std::string_view english : labels)
            column_ = std::max(column_, ui.fonts().text_size(tr(english), body_font()).x);
        left_ = ImGui::GetCursorScreenPos().x;
    }

    // The first row starts at the layout cursor, each later one 10 below the bottom of the row
    // before. A row that ends at y = 124 puts the next at 134.
    template <typename Control>
    void row(std::string_view english, Control&& control) {
        const float top = rows_++ > 0 ? bottom_ + k_grid_gap_y : ImGui::GetCursorScreenPos().y;
        // The label sits on the control's text line.
        ImGui::SetCursorScreenPos({ left_, top + ImGui::GetStyle().FramePadding.y });
        editors::label(ui_, tr(english), body_font(), editors::ui_palette(ui_).text);
        ImGui::SetCursorScreenPos({ left_ + column_ + k_grid_gap_x, top });
        // The group makes everything `control` draws count as one item, so the rectangle read
        // after `EndGroup` spans controls of several widgets, such as the two channel fields.
        // Without it `bottom_` would follow the last widget alone.
        ImGui::BeginGroup();
        control();
        ImGui::EndGroup();
        bottom_ = ImGui::GetItemRectMax().y;
    }

private:
    editors::FontId body_font() const { return ui_.style().font(editors::TextStyle::Body); }

    editors::Ui& ui_;
    float column_ = k_label_column_min;
    float left_ = 0.0f;
    float bottom_ = 0.0f;
    int rows_ = 0;
};

/** One selectable entry of an open combo; whether it was clicked. */
bool combo_entry(const std::string& text, bool selected, int id) {
    // The pushed id keeps entries with equal text apart, for example two devices of the same name.
    // Callers pass -1 for the default entry, which no index or offered value uses.
    ImGui::PushID(id);
    const bool clicked = ImGui::Selectable(text.c_str(), selected);
    // Puts the keyboard focus on the current entry when the combo opens, which also scrolls a long
    // list to it.
    if (selected)
        ImGui::SetItemDefaultFocus();
    ImGui::PopID();
    return clicked;
}

// Gives a choice only when a back-end other than the current one is clicked; a click on the
// current one gives none. The choice is the position in `host.backends()`, so the order of that
// list matters, and the cast to eight bits limits it to 256 names.
std::optional<BackendChoice> backend_row(const AudioHost& host) {
    std::optional<BackendChoice> chosen;
    const std::optional<std::string> current = host.backend();
    const std::string face = current ? *current : std::string(tr("none"));
    ImGui::SetNextItemWidth(k_combo_width);
    if (ImGui::BeginCombo("##backend", face.c_str())) {
        const std::vector<std::string> names = host.backends();
        for (std::size_t i = 0; i < names.size(); ++i)
            if (combo_entry(names[i], names[i] == current, static_cast<int>(i)) && names[i] != current)
                chosen = BackendChoice{ static_cast<std::uint8_t>(i) };
        ImGui::EndCombo();
    }
    return chosen;
}

// An empty `rate` stands for the device default. A rate that is not among the offered ones still
// shows on the closed combo, but no entry is marked.
void rate_row(std::optional<std::uint32_t>& rate) {
    const std::string face = rate ? rate_text(*rate) : std::string(tr("Device default"));
    ImGui::SetNextItemWidth(k_combo_width);
    if (!ImGui::BeginCombo("##rate", face.c_str()))
        return;
    if (combo_entry(std::string(tr("Device default")), !rate, -1))
        rate.reset();
    for (const std::uint32_t offered : k_offered_rates)
        if (combo_entry(rate_text(offered), rate == offered, static_cast<int>(offered)))
            rate = offered;
    ImGui::EndCombo();
}

// `rate` only serves the millisecond texts; the row writes nothing but `buffer`. A size outside
// the offered list stays as it is until the user picks another.
void buffer_row(std::uint32_t& buffer, std::uint32_t rate) {
    ImGui::SetNextItemWidth(k_combo_width);
    if (!ImGui::BeginCombo("##buffer", buffer_size_text(rate, buffer).c_str()))
        return;
    for (const std::uint32_t offered : k_offered_buffers)
        if (combo_entry(buffer_size_text(rate, offered), buffer == offered, static_cast<int>(offered)))
            buffer = offered;
    ImGui::EndCombo();
}

void channel_field(const char* id, std::uint32_t& count, std::string_view suffix) {
    // The format is the toolkit's: a '%' the translation brings stays text.
    std::string format = "%u";
    // Doubles each '%' so that it prints as itself: " in" gives "%u in", and a suffix " 5%" would
    // give "%u 5%%". A single '%' would make the formatter look for an argument that is not
    // passed.
    for (const char c : suffix)
        format += c == '%' ? std::string("%%") : std::string(1, c);
    ImGui::SetNextItemWidth(k_channel_field_width);
    // `DragScalar` reads the limits through untyped pointers, so their type must match
    // `ImGuiDataType_U32`. At a speed of 0.2, five pixels of drag move the count by one.
    const std::uint32_t low = 0;
    const std::uint32_t high = k_max_page_channels;
    ImGui::DragScalar(id, ImGuiDataType_U32, &count, 0.2f, &low, &high, format.c_str(), ImGuiSliderFlags_AlwaysClamp);
    // The widget's clamp acts on edits only. This one also lowers a count that already came in
    // above the limit.
    count = std::min(count, k_max_page_channels);
}

/** The rate the buffer texts count milliseconds at. */
std::uint32_t millisecond_rate(const AudioHost& host, const AudioPrefs& working) {
    // An open stream's own rate wins over the chosen one, since it is what the buffer really runs
    // at. Without a stream the chosen rate counts, and 48000 stands in for the device default.
    if (const auto stream = host.stream())
        return stream->sample_rate;
    return working.sample_rate.value_or(k_fallback_rate);
}

void status_line(editors::Ui& ui, const AudioHost& host) {
    const editors::Palette palette = editors::ui_palette(ui);
    const editors::FontId body = ui.style().font(editors::TextStyle::Body);
    bool first = true;
    // `same_line` comes before every part but the first, which keeps the parts on one line and
    // leaves the cursor below it for what follows.
    for (const StatusPart& part : stream_status_parts(host, palette.text)) {
        if (!first)
            editors::same_line(10.0f);
        first = false;
        // On Light's card the green state and the grey count read 1.6:1.
        const editors::FontId font = part.strong ? k_strong_font : body;
        editors::label(ui, part.text, font, dialog_ink(part.colour, font));
    }
}

// The devices in the interface's language; the back-end's own text, which
// the logs and the assistants read in English, when it names no side.
std::string device_line(const StreamInfo& stream) {
    // The stream's own text is used only if both sides are unnamed. With just a playback device
    // named, the capture side reads "none".
    if (!stream.capture_device && !stream.playback_device)
        return stream.device;
    const std::string none(tr("none"));
    return editors::fill_placeholders(tr("in: {capture}, out: {playback}"),
                                      { { "capture", stream.capture_device.value_or(none) },
                                        { "playback", stream.playback_device.value_or(none) } });
}

} // namespace

// 256 frames at 48000 Hz are 256 × 1000 / 48000 = 5.33, shown as 5.3 ms. The product is formed in
// `double`, where it cannot wrap as it could in 32 bits, and a rate of 0 counts as 1 to avoid
// dividing by zero.
std::string buffer_size_text(std::uint32_t sample_rate, std::uint32_t frames) {
    const double ms = static_cast<double>(frames) * 1000.0 / static_cast<double>(std::max<std::uint32_t>(sample_rate, 1));
    return editors::fill_placeholders(tr("{frames} frames ({ms} ms)"),
                                      { { "frames", std::to_string(frames) }, { "ms", one_decimal(ms) } });
}

// Keeps the devices that have channels in the wanted direction, in their given order. A device
// with 0 inputs and 2 outputs is left out of the inputs, but one that reports 0 both ways appears
// in both lists.
std::vector<AudioDevice> device_candidates(const std::vector<AudioDevice>& devices, bool input) {
    std::vector<AudioDevice> out;
    for (const AudioDevice& d : devices) {
        const std::uint32_t way = input ? d.inputs : d.outputs;
        if (way > 0 || (d.inputs == 0 && d.outputs == 0))
            out.push_back(d);
    }
    return out;
}

std::string device_choice_text(const std::vector<AudioDevice>& devices, bool input,
                               const std::optional<std::string>& chosen) {
    const std::vector<AudioDevice> candidates = device_candidates(devices, input);
    // No choice means the system default, so the device marked as default is named in brackets, or
    // "none" if no candidate carries the mark.
    if (!chosen) {
        const auto marked = std::find_if(candidates.begin(), candidates.end(), [&](const AudioDevice& d) {
            return input ? d.default_input : d.default_output;
        });
        const std::string name = marked == candidates.end() ? std::string(tr("none")) : marked->name;
        return editors::fill_placeholders(tr("System default ({device})"), { { "device", name } });
    }
    // The choice is kept as an id and shown as a name. An id that no candidate has, as after
    // unplugging the device, is shown raw, so the setting stays visible instead of looking like
    // the default.
    const auto found =
        std::find_if(candidates.begin(), candidates.end(), [&](const AudioDevice& d) { return d.id == *chosen; });
    return found == candidates.end() ? *chosen : found->name;
}

std::string device_entry_text(const AudioDevice& device, bool input) {
    const std::uint32_t way = input ? device.inputs : device.outputs;
    // Such a device gets into the list when it reports no channels either way; its name stands
    // alone rather than with "0 ch".
    if (way == 0)
        return device.name;
    return editors::fill_placeholders(tr("{device} ({count} ch)"),
                                      { { "device", device.name }, { "count", std::to_string(way) } });
}

void device_choice(editors::Ui& ui, const std::vector<AudioDevice>& devices, bool input,
                   std::optional<std::string>& chosen) {
    (void)ui;
    ImGui::SetNextItemWidth(k_combo_width);
    // The text after "##" is an id and is not drawn. Input and output need different ones because
    // both combos sit in the same id scope.
    if (!ImGui::BeginCombo(input ? "##input-device" : "##output-device",
                           device_choice_text(devices, input, chosen).c_str()))
        return;
    if (combo_entry(std::string(tr("System default")), !chosen, -1))
        chosen.reset();
    const std::vector<AudioDevice> candidates = device_candidates(devices, input);
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (combo_entry(device_entry_text(candidates[i], input), chosen == candidates[i].id, static_cast<int>(i)))
            chosen = candidates[i].id;
    ImGui::EndCombo();
}

// Fills the buffer size and channel counts so that the panel can dereference them without a check.
// The sample rate and devices stay empty where they are, since empty is a choice of its own there.
// Both sides of the panel's comparison start from this copy, so the filled values do not count as
// edits.
AudioPrefs audio_working_copy(const AudioHost& host) {
    AudioPrefs copy = host.prefs();
    copy.buffer_size = copy.buffer_size.value_or(256);
    copy.inputs = copy.inputs.value_or(2);
    copy.outputs = copy.outputs.value_or(2);
    return copy;
}

// A field that the panel starts to edit must be compared here too. Otherwise its edit is lost,
// because the working copy lives for one frame only.
bool audio_settings_differ(const AudioPrefs& edited, const AudioPrefs& current) noexcept {
    return edited.buffer_size != current.buffer_size || edited.inputs != current.inputs ||
           edited.outputs != current.outputs || edited.input_device != current.input_device ||
           edited.output_device != current.output_device || edited.sample_rate != current.sample_rate;
}

// Without a stream there is exactly one part: the last error in red, or "Stopped" in grey. With
// one, the state comes first, then the format and the counts.
std::vector<StatusPart> stream_status_parts(const AudioHost& host, Rgba text_colour) {
    const auto bullet = [](std::string_view state) { return "\xE2\x97\x8F " + std::string(state); };
    const std::optional<StreamInfo> stream = host.stream();
    if (!stream) {
        if (const auto error = host.last_error())
            return { { bullet(*error), k_status_red, true } };
        return { { bullet(tr("Stopped")), k_status_grey, true } };
    }
    const StreamHealth health = host.stream_status().value_or(StreamHealth{});
    std::vector<StatusPart> parts;
    // A device failure is tested first and hides a processing error when both are set.
    if (health.failed)
        parts.push_back({ bullet(tr("Stopped (device error)")), k_status_red, true });
    else if (health.panicked)
        parts.push_back({ bullet(tr("Processing error")), k_status_red, true });
    else
        parts.push_back({ bullet(tr("Running")), k_status_green, true });

    // Until the first period the status knows nothing: the stream's own
    // figures stand in.
    const std::uint32_t frames = health.frames != 0 ? health.frames : stream->buffer_size;
    const std::uint32_t rate = health.sample_rate != 0 ? health.sample_rate : stream->sample_rate;
    // Uses the figures picked above, each of which falls back on its own. With no frames reported
    // yet and a stream buffer of 512 at 48000 Hz this gives 10.7 ms.
    const double ms = static_cast<double>(frames) * 1000.0 / static_cast<double>(std::max<std::uint32_t>(rate, 1));
    parts.push_back({ editors::fill_placeholders(tr("{rate} Hz, {frames} frames ({ms} ms)"),
                                                 { { "rate", std::to_string(rate) },
                                                   { "frames", std::to_string(frames) },
                                                   { "ms", one_decimal(ms) } }),
                      text_colour, false });
    if (health.realtime_priority)
        parts.push_back({ editors::fill_placeholders(tr("real-time priority {priority}"),
                                                     { { "priority", std::to_string(*health.realtime_priority) } }),
                          k_status_green, false });
    // The stream's own count, whatever played: the transport's counts the
    // holes of a play or a take alone.
    parts.push_back({ editors::fill_placeholders(editors::plural(health.xruns, tr("{count} dropout since the stream opened"),
                                                                 tr("{count} dropouts since the stream opened")),
                                                 { { "count", std::to_string(health.xruns) } }),
                      health.xruns > 0 ? k_status_amber : k_status_grey, false });
    // This count and the next appear only above zero, unlike the dropouts, whose part is present
    // at 0 as well and only changes colour.
    if (health.alloc_violations > 0)
        parts.push_back({ editors::fill_placeholders(tr("{count} allocations in audio thread"),
                                                     { { "count", std::to_string(health.alloc_violations) } }),
                          k_status_amber, false });
    if (health.late_media_frames > 0)
        parts.push_back({ editors::fill_placeholders(tr("{count} frames silent: media read too late"),
                                                     { { "count", std::to_string(health.late_media_frames) } }),
                          k_status_amber, false });
    return parts;
}

// Gives a text only while a stream is open and its status carries a reason; in the other cases the
// caller draws no line.
std::optional<std::string> realtime_refusal_text(const AudioHost& host) {
    if (!host.stream())
        return std::nullopt;
    const std::optional<StreamHealth> health = host.stream_status();
    if (!health || !health->realtime_refusal)
        return std::nullopt;
    return editors::fill_placeholders(tr("Audio runs without real-time priority: {reason}"),
                                      { { "reason", *health->realtime_refusal } });
}

AudioChange system_check_panel(editors::Ui& ui, AudioPanelState& state, AudioHost& host) {
    const editors::Palette palette = editors::ui_palette(ui);
    const AudioPrefs current = audio_working_copy(host);
    AudioPrefs working = current;
    std::optional<BackendChoice> backend;

    ImGui::PushID("audio-settings");
    {
        SettingsGrid grid(ui, { "Backend", "Input", "Output", "Sample rate", "Buffer size", "Channels" });
        const std::vector<AudioDevice> devices = host.devices();
        grid.row("Backend", [&] { backend = backend_row(host); });
        grid.row("Input", [&] { device_choice(ui, devices, true, working.input_device); });
        grid.row("Output", [&] { device_choice(ui, devices, false, working.output_device); });
        grid.row("Sample rate", [&] { rate_row(working.sample_rate); });
        // Read after the rate row, so that with no stream open a rate picked in this frame already
        // counts in the buffer texts.
        const std::uint32_t ms_rate = millisecond_rate(host, working);
        grid.row("Buffer size", [&] { buffer_row(*working.buffer_size, ms_rate); });
        grid.row("Channels", [&] {
            channel_field("##inputs", *working.inputs, tr(" in"));
            editors::same_line(8.0f);
            channel_field("##outputs", *working.outputs, tr(" out"));
        });
    }
    ImGui::PopID();

    // A back-end choice takes precedence, and any edit of the same frame is dropped with the
    // working copy. An edit hands back the whole copy, including the values filled in for empty
    // fields. If neither happened, `change` keeps its default value.
    AudioChange change;
    if (backend)
        change = *backend;
    else if (audio_settings_differ(working, current))
        change = working;

    space(8.0f);
    status_line(ui, host);
    if (const auto refusal = realtime_refusal_text(host))
        editors::label(ui, *refusal, ui.style().font(editors::TextStyle::Body), k_status_amber);
    if (const auto stream = host.stream())
        editors::label(ui, device_line(*stream), ui.style().font(editors::TextStyle::Body), palette.text_weak);

    space(8.0f);
    // `state.clock`, when set, replaces the steady clock, so a caller can decide the time the
    // meters see.
    const auto now = state.clock ? state.clock() : std::chrono::steady_clock::now();
    // Must come before the meter rows below, which draw the levels held in `state`.
    update_channel_meters(state, host, now);
    // The box starts from the host's value in every frame and writes back only on a click, so a
    // tone switched elsewhere shows correctly.
    bool tone = host.test_tone();
    if (editors::check_box(editors::icon_stand_ins(tr("\xF0\x9F\x94\x8A Test tone (440 Hz, -18 dBFS)")).c_str(), &tone))
        host.set_test_tone(tone);

    space(4.0f);
    ImGui::PushID("meters");
    // Channels are numbered from 1 on screen: index 0 reads "In 1".
    for (std::size_t i = 0; i < state.input_levels.size(); ++i)
        channel_meter_row(ui, editors::fill_placeholders(tr("In {input}"), { { "input", std::to_string(i + 1) } }),
                          state.input_levels[i]);
    for (std::size_t i = 0; i < state.output_levels.size(); ++i)
        channel_meter_row(ui, editors::fill_placeholders(tr("Out {output}"), { { "output", std::to_string(i + 1) } }),
                          state.output_levels[i]);
    ImGui::PopID();

    space(12.0f);
    // The "##" part stays hidden and only adds to the header's id. The checks are drawn only while
    // the header is open.
    if (ImGui::CollapsingHeader(std::string(tr("System check")).append("##system-check").c_str()))
        system_checks_body(ui, state, host);
    return change;
}

} // namespace orvella::ui
