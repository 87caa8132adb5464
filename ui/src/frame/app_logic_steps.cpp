// The App's logic steps: the duties of the frame's logic that hand state on.
//
// What follows applying the settings (the crashed plug-in's notice, automatic
// monitoring, the live MIDI inputs), the stream's input channels, the panes
// that follow the selected track, and the assistants' calls.

#include "orvella/ui/frame/app.hpp"

#include "orvella/core/log.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/plugins/crash_guard.hpp"
#include "orvella/ui/control/tool_dispatch.hpp"
#include "control/argument_check.hpp"
#include "orvella/ui/panes/opening_layout.hpp"
#include "timeline/menus/timeline_commands.hpp"
#include "frame/frame_texts.hpp"

#include <algorithm>
#include <atomic>

namespace orvella::ui {

namespace {

using frame_texts::k_log_target;

using frame_texts::contains;

} // namespace

void App::after_settings_applied() {
    if (!document_)
        return;
    // Taken once per run: the guard forgets the name as it gives it.
    if (auto crashed = last_crash_ ? last_crash_() : plugins::take_last_crash())
        document_->push_notice(editors::fill_placeholders(
            editors::tr("{name} crashed Orvella while loading: it is ignored while the plugin sandbox is off"),
            { { "name", *crashed } }),
                               NoticeKind::Info);
    document_->engine->set_auto_monitoring(prefs_.auto_monitoring);
    connect_midi_inputs();
}

void App::hand_input_channels() {
    if (!document_)
        return;
    const auto stream = audio_host_ ? audio_host_->stream() : std::nullopt;
    document_->input_channels = stream ? stream->inputs : 0;
}

void App::follow_selected_track() {
    if (!document_)
        return;
    const auto& selected = document_->selected_tracks;
    if (selected.empty()) {
        followed_track_.reset();
        return;
    }
    if (followed_track_ == selected.back())
        return;
    followed_track_ = selected.back();
    // With the Mixer in the layout its strip shows the selection already.
    if (!contains(detached_, Pane::Mixer))
        return;
    const Track* track = document_->project().track(*followed_track_);
    if (track == nullptr || track->kind != TrackKind::Audio)
        return;
    const bool instrument = first_insert_is_instrument(*document_, *track);
    const Pane pane = instrument ? Pane::PianoRoll : Pane::Rack;
    if (contains(detached_, pane) || !pane_shown(pane))
        return;
    reveal_pane_tile(layout_, pane);
}

void App::connect_midi_inputs() {
    // Every earlier connection closes first, whatever this call finds.
    midi_inputs_.clear();
    midi_input_names_.clear();
    if (!midi_system_ || !document_)
        return;
    const auto target = document_->engine->midi_input_target();
    if (!target || !target->queue || !target->transport)
        return;
    // Runs on the input threads: it holds its own references to the cells.
    auto deliver = [queue = target->queue, transport = target->transport](std::span<const std::uint8_t> bytes) {
        if (auto word = midi::midi_input_word(bytes, transport->position.load(std::memory_order_acquire)))
            queue->push(*word);
    };
    auto made = midi::connect_midi_inputs(*midi_system_, prefs_.midi_disabled, deliver);
    for (const auto& error : made.errors)
        log::warn(k_log_target, "MIDI input: " + error);
    for (const auto& connection : made.connections)
        midi_input_names_.push_back(connection.port);
    midi_inputs_ = std::move(made.connections);
}

ToolStart App::answer_tool_call(const std::string& tool, const json& args) {
    remember_tool_call(recent_tool_calls_, tool, std::chrono::system_clock::now());
    if (tool == "list_actions")
        return list_actions_tool();
    if (tool == "run_action" || tool == "show")
        if (auto wrong = tool_argument_error(tool, args))
            return fail(std::move(*wrong));
    if (tool == "run_action") {
        // Nothing of the document is held here: the action borrows it itself.
        std::optional<std::string> refused;
        auto answer = run_action_tool(args, [this, &refused](Action action) {
            if (tool_call_ui_ == nullptr && opens_a_window(action)) {
                refused = std::string(action_label(action)) + " opens a window, and none is being drawn";
                return;
            }
            run_assistant_action(tool_call_ui_, action);
            // The frames come on input: what the action opened is drawn now.
            if (tool_call_ui_ != nullptr)
                tool_call_ui_->request_repaint();
        });
        if (refused)
            return fail(std::move(*refused));
        return answer;
    }
    if (!document_)
        return fail(std::string("no project is open"));
    if (tool == "show") {
        auto selection = read_show_request(document_->project(), args);
        if (!selection.ok())
            return fail(std::move(selection.error()));
        if (selection->tracks)
            document_->selected_tracks = *selection->tracks;
        TimelineView& timeline = view_.timeline;
        timeline.selected_clips = selection->clips;
        if (selection->range)
            timeline.range = TimeRange{ selection->tracks.value_or(std::vector<std::uint64_t>{}),
                                        selection->range->first, selection->range->second };
        else
            timeline.range.reset();
        timeline.saved_zoom.reset();
        zoom_to_selection(timeline, *document_);
        return json("shown");
    }
    ToolContext context{ *document_, true };
    context.stream_running = audio_host_ && audio_host_->stream().has_value();
    return start_tool_call(context, tool, args);
}

} // namespace orvella::ui
