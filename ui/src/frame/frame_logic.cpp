/*
 * Holds the frame's decisions that need no drawing: interface settings, reopened tabs, device
 * changes, assistant requests, plug-in scan results, MIDI routes and the pace of repainting. Most
 * functions take the state they need as arguments and return a result or notice texts for the
 * caller to act on. `DeviceWatch`, `MidiOutputRouting` and `RepaintPacer` carry memory between
 * calls, comparing each call with what an earlier one left.
 */
#include "orvella/ui/frame/frame_logic.hpp"

#include "orvella/core/whole_path.hpp"
#include "orvella/core/log.hpp"
#include "orvella/core/project_file/autosave.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/ui/control/tool_args.hpp"
#include "windows/preferences/theme_chooser.hpp"
#include "frame/frame_texts.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace orvella::ui {

namespace {

// The program's log targets follow its libraries' names.
using frame_texts::k_log_target;
constexpr std::string_view k_tabs_log_target = "ui::tabs";

constexpr auto k_device_check_interval = std::chrono::seconds(2);
constexpr auto k_fast_frames_after_activity = std::chrono::milliseconds(1500);
constexpr float k_active_meter_level = 1e-5f;

// The text is translated with `{name}` still in it and filled afterwards, so one translation
// serves all device names.
std::string notice(std::string_view english, std::string_view name) {
    return editors::fill_placeholders(editors::tr(english), { { "name", std::string(name) } });
}

bool contains_path(const std::vector<std::filesystem::path>& paths, const std::filesystem::path& path) {
    return std::any_of(paths.begin(), paths.end(),
                       [&](const std::filesystem::path& p) { return same_file(p, path); });
}

bool contains(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

// Compares the two lists by name, connections first. With A and B before and B and C now, C is
// reported connected and A disconnected. When one of two ports sharing a name goes away, the name
// is still found and nothing is reported.
void port_notices(const std::vector<std::string>& before, const std::vector<std::string>& now,
                  std::vector<std::string>& texts) {
    for (const auto& name : now)
        if (!contains(before, name))
            texts.push_back(notice("MIDI device connected: {name}", name));
    for (const auto& name : before)
        if (!contains(now, name))
            texts.push_back(notice("MIDI device disconnected: {name}", name));
}

} // namespace

// ---- interface settings ------------------------------------------------------

editors::Palette interface_palette(const UiPrefs& prefs) { return theme_choice_palette(prefs.theme, prefs.custom); }

// NaN needs its own test because `std::clamp` would hand it back unchanged. Otherwise 0.2 becomes
// 0.5 and 4 becomes 3.
float interface_zoom(float scale) noexcept {
    if (std::isnan(scale))
        return 1.0f;
    return std::clamp(scale, 0.5f, 3.0f);
}

void apply_interface_prefs(const UiPrefs& prefs, InterfaceToolkit& toolkit) {
    toolkit.apply_look(prefs.language, interface_palette(prefs));
    const float zoom = interface_zoom(prefs.scale);
    // The limited zoom is compared, not the stored scale: a scale of 5 counts as 3 and causes no
    // repaint when the toolkit is already at 3.
    if (zoom != toolkit.zoom()) {
        toolkit.set_zoom(zoom);
        toolkit.repaint_all_viewports();
    }
}

// ---- reopening the last run's tabs --------------------------------------------

ReopenOutcome reopen_tabs(const std::vector<std::filesystem::path>& tabs, std::uint64_t tab,
                          const std::vector<std::filesystem::path>& open_paths, const AppFolders& folders,
                          const DocumentEnv& env) {
    ReopenOutcome outcome;
    // Starts with the paths already open and grows with each tab opened, so a project listed twice
    // is opened once.
    std::vector<std::filesystem::path> taken = open_paths;
    for (std::size_t position = 0; position < tabs.size(); ++position) {
        const auto& path = tabs[position];
        if (contains_path(taken, path))
            continue;
        std::error_code error;
        if (!std::filesystem::exists(path, error) || error)
            continue; // missing or unreadable: said nothing of, as after a move
        // Such a project is left out without a log line, and its path is not marked as taken.
        if (autosave_newer_than_project(path))
            continue;
        auto opened = Document::open(path, folders, env);
        if (!opened.ok()) {
            log::warn(k_tabs_log_target,
                      "cannot reopen " + path.string() + ": " + opened.error().message);
            continue;
        }
        taken.push_back(path);
        // `chosen` is an index into the opened tabs, not into `tabs`, and is set before the tab is
        // appended. With A, B, C, `tab` 2 and B missing, A sets it to 0 and C then sets it to 1.
        // If the wanted tab cannot be opened, the first opened one stays chosen.
        if (position == tab || !outcome.chosen)
            outcome.chosen = outcome.tabs.size();
        outcome.tabs.push_back(ReopenedTab{ position, path, std::move(*opened) });
    }
    return outcome;
}

// The first document gives way only when nothing can be lost: it has no path, no unsaved change
// and no tracks, and no recovery is waiting.
bool reopened_tabs_replace_first(const ReopenOutcome& outcome, const Document& first, bool recovery_pending) noexcept {
    return !outcome.tabs.empty() && !recovery_pending && !first.path && !first.unsaved() &&
           first.project().tracks.empty();
}

// ---- devices -------------------------------------------------------------------

std::vector<std::string> audio_host_notices(const AudioHostChanges& changes) {
    std::vector<std::string> texts;
    for (const auto& name : changes.connected)
        texts.push_back(notice("Audio device connected: {name}", name));
    for (const auto& name : changes.disconnected)
        texts.push_back(notice("Audio device disconnected: {name}", name));
    if (changes.restarted)
        texts.emplace_back(editors::tr("Audio restarted"));
    return texts;
}

// Both timers start at creation, so the first probe comes one interval later. The port lists given
// here are the baseline, and ports present from the start cause no notice.
DeviceWatch::DeviceWatch(FrameClock::time_point created, std::vector<std::string> midi_inputs,
                         std::vector<std::string> midi_outputs)
    : cards_checked_(created), inputs_(std::move(midi_inputs)), outputs_(std::move(midi_outputs)),
      ports_checked_(created) {}

// Cards and ports have separate timers, and between checks the probe is not called at all. Card
// and stream changes go only to the log; port changes go into the result.
DeviceCheck DeviceWatch::check(FrameClock::time_point now, DeviceProbe& probe) {
    DeviceCheck result;
    if (now - cards_checked_ >= k_device_check_interval) {
        std::string cards = probe.sound_cards();
        if (cards != sound_cards_)
            log::info(k_log_target, "sound cards: " + cards);
        const StreamFigures figures = probe.stream();
        if (figures != stream_)
            log::info(k_log_target, "audio stream rate=" + std::to_string(figures.sample_rate) +
                                        " frames=" + std::to_string(figures.frames) +
                                        " dropouts=" + std::to_string(figures.dropouts));
        // Stored only after the comparison and the log line above, which still need the old and
        // new values.
        sound_cards_ = std::move(cards);
        stream_ = figures;
        cards_checked_ = now;
    }
    if (now - ports_checked_ >= k_device_check_interval) {
        auto inputs = probe.midi_inputs();
        auto outputs = probe.midi_outputs();
        std::vector<std::string> texts;
        port_notices(inputs_, inputs, texts);
        port_notices(outputs_, outputs, texts);
        // A device with an input and an output port of one name is one notice.
        for (auto& text : texts)
            if (!contains(result.notices, text))
                result.notices.push_back(std::move(text));
        // The whole lists are compared, so a mere change of order sets the flag without a notice.
        // This must precede the moves below, which empty the new lists.
        result.inputs_changed = inputs != inputs_;
        result.outputs_changed = outputs != outputs_;
        inputs_ = std::move(inputs);
        outputs_ = std::move(outputs);
        ports_checked_ = now;
    }
    return result;
}

// The first call only sets the baseline, so dropouts from before the recording are not marked. A
// rise from 3 to 5 adds one mark at the playhead, not two. A count that falls back adds none and
// becomes the new baseline.
void note_recording_dropouts(Recording& recording, std::uint64_t dropouts, std::uint64_t playhead) {
    if (recording.stopping)
        return;
    if (recording.seen_dropouts && dropouts > *recording.seen_dropouts)
        recording.dropouts.push_back(playhead);
    recording.seen_dropouts = dropouts;
}

// ---- assistant requests --------------------------------------------------------
// Their answers go to assistants: English whatever the interface's language.

void remember_tool_call(std::deque<RecentToolCall>& recent, std::string tool, std::chrono::system_clock::time_point at) {
    // The newest call is at the front, so trimming from the back drops the oldest and keeps eight.
    recent.push_front(RecentToolCall{ std::move(tool), at });
    while (recent.size() > 8)
        recent.pop_back();
}

nlohmann::json list_actions_tool() {
    nlohmann::json list = nlohmann::json::array();
    for (const Action action : all_actions())
        list.push_back({ { "name", std::string(action_label(action)) },
                         { "menu", std::string(action_menu_name(action)) } });
    return list;
}

// Arguments that are no object, or a name that is missing or not a string, leave the name empty
// and go through the same lookup as an unknown one.
Result<nlohmann::json, std::string> run_action_tool(const nlohmann::json& args,
                                                    const std::function<void(Action)>& run_action) {
    std::string name;
    if (args.is_object()) {
        const auto it = args.find("name");
        if (it != args.end() && it->is_string())
            name = it->get<std::string>();
    }
    const auto action = action_from_label(name);
    if (!action)
        return fail("no action " + name + " (see list_actions)");
    if (run_action)
        run_action(*action);
    return nlohmann::json("ok");
}

// Tracks are read strictly and clips leniently: one bad track fails the whole request, while an
// unusable clip entry is passed over. Arguments that are no object give an empty selection, not an
// error.
Result<ShowSelection, std::string> read_show_request(const Project& project, const nlohmann::json& args) {
    ShowSelection selection;
    if (!args.is_object())
        return selection;
    if (const auto it = args.find("tracks"); it != args.end() && it->is_array()) {
        std::vector<std::uint64_t> ids;
        for (const auto& element : *it) {
            auto owner = resolve_track_arg(project, &element);
            if (!owner.ok())
                return fail(owner.error());
            switch (owner->kind) {
            case ChainOwner::Kind::Master:
                return fail(std::string("the master has no clips"));
            case ChainOwner::Kind::Clip:
                return fail(std::string("a track is needed here, not a clip"));
            case ChainOwner::Kind::Track:
                ids.push_back(owner->id);
                break;
            }
        }
        selection.tracks = std::move(ids);
    }
    if (const auto it = args.find("clips"); it != args.end() && it->is_array()) {
        for (const auto& element : *it) {
            // JSON built in code may hold a non-negative number as signed, so both integer forms
            // are accepted. A negative one must be stopped here, since reading -1 as unsigned
            // would give a huge id. Fractional numbers and strings are skipped too.
            const bool non_negative = element.is_number_unsigned() ||
                                      (element.is_number_integer() && element.get<std::int64_t>() >= 0);
            if (!non_negative)
                continue;
            const auto id = element.get<std::uint64_t>();
            if (project.clip(id) != nullptr)
                selection.clips.push_back(id);
        }
    }
    const auto start = position_arg(args, project.sample_rate, "start");
    const auto end = position_arg(args, project.sample_rate, "end");
    // The range needs both ends and a positive length; a start and end both at 100 leave it unset.
    if (start && end && *end > *start)
        selection.range = SampleRange{ *start, *end };
    return selection;
}

// ---- plug-in scan ----------------------------------------------------------------

std::size_t newly_failed_plugin_files(const plugins::Database& known, const plugins::Database& scanned) {
    std::size_t count = 0;
    for (const auto& [path, entry] : scanned.files) {
        if (entry.result.ok())
            continue;
        // Counts a file that failed now and was either unknown or loadable before. One that had
        // already failed is not counted again, so repeated scans do not repeat the notice.
        const auto before = known.files.find(path);
        if (before == known.files.end() || before->second.result.ok())
            ++count;
    }
    return count;
}

std::optional<std::string> failed_plugin_files_notice(std::size_t count) {
    if (count == 0)
        return std::nullopt;
    return editors::fill_placeholders(
        editors::tr("{count} plugin file(s) could not be loaded and are ignored: see Preferences, Plugins"),
        { { "count", std::to_string(count) } });
}

// ---- live MIDI output ------------------------------------------------------------

std::optional<std::vector<midi::MidiRoute>> MidiOutputRouting::update(const std::vector<MidiOutputRoute>& routes) {
    // `last_` is empty until the first call, so even an empty route list is handed over once.
    // After that, equal routes give none, and going from one route to zero hands over an empty
    // list.
    if (last_ && *last_ == routes)
        return std::nullopt;
    last_ = routes;
    std::vector<midi::MidiRoute> handed;
    handed.reserve(routes.size());
    // The queue's written count is taken at the moment of handing over; a route without a queue
    // gets 0.
    for (const auto& route : routes)
        handed.push_back(midi::MidiRoute{ route.port, route.queue, route.queue ? route.queue->written() : 0 });
    return handed;
}

// ---- the end of the project and the next frame ----------------------------------

bool stops_at_project_end(const Project& project, bool playing, bool recording_running,
                          std::uint64_t position) noexcept {
    // An end of 0 means there is nothing to play to, so an empty project is not stopped at once. A
    // loop range that is switched off does not hold playback back.
    const std::uint64_t end = project.end();
    const bool loop_active = project.loop_range.has_value() && !project.loop_off;
    return end > 0 && playing && !recording_running && !loop_active && position >= end;
}

// Activity pushes the fast period ahead on each call, so repainting slows only after 1500 ms of
// quiet. If the last activity is seen at 10.0 s, the delay stays 33 ms until 11.5 s and then
// becomes 250 ms, or 50 ms with a plug-in window or assistant job.
std::chrono::milliseconds RepaintPacer::delay(FrameClock::time_point now, const FrameActivity& a) {
    const bool level = a.loudest_meter > k_active_meter_level;
    // A recording that is stopping no longer counts once the meters are silent, so it cannot hold
    // the fast pace by itself.
    const bool recording = a.recording && !(a.recording_stopping && !level);
    if (level || a.playing || recording || a.any_armed)
        fast_until_ = now + k_fast_frames_after_activity;
    if (now < fast_until_ || a.picture_plan)
        return std::chrono::milliseconds(33);
    // A job renders between frames: at four frames a second one of under a
    // second would tell its assistant only that it started.
    if (a.plugin_window_open || a.assistant_job)
        return std::chrono::milliseconds(50);
    return std::chrono::milliseconds(250);
}

} // namespace orvella::ui
