#pragma once
/** The pieces of the main window's logic step, the frame's work before
    drawing: applying the interface settings, reopening the last run's tabs,
    turning audio and MIDI device changes into notices, noting dropouts of a
    running recording, answering assistant requests, stopping at the end of
    the project and choosing when the next frame comes.

    Each piece reaches the window system, the devices and the clock through
    the small interfaces below, so the same sequence runs with a real window
    and with a scripted one. Interface thread only.  [ui] */

#include "orvella/core/project.hpp"
#include "orvella/core/result.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/midi/midi_out.hpp"
#include "orvella/ui/actions/action.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/frame/app_services.hpp"
#include "orvella/ui/prefs/preferences.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvella::ui {

using FrameClock = std::chrono::steady_clock;

// ---- interface settings ------------------------------------------------------

/** The palette the theme choice names: the built-in dark, Studio or light
    palette, or the custom one made from `custom` (background and accent
    opaque, corner radius at most 10).  [any] */
editors::Palette interface_palette(const UiPrefs& prefs);

/** The toolkit zoom of a `scale` preference: limited to 0.5 .. 3.0 (1.0 for
    a value that is no number).  [any] */
float interface_zoom(float scale) noexcept;

/** What applying the interface settings needs of the toolkit. */
class InterfaceToolkit {
public:
    virtual ~InterfaceToolkit() = default;
    /** Language, fonts, the palette (stored as the theme, turned into the
        visuals) and the text styles of both modes. */
    virtual void apply_look(InterfaceLanguage language, const editors::Palette& palette) = 0;
    virtual float zoom() const = 0;
    virtual void set_zoom(float zoom) = 0;
    virtual void repaint_all_viewports() = 0;
};

/** Applies language, fonts, theme and zoom; a changed zoom repaints every
    viewport.  [ui] */
void apply_interface_prefs(const UiPrefs& prefs, InterfaceToolkit& toolkit);

// ---- reopening the last run's tabs --------------------------------------------

struct ReopenedTab {
    /** Position in the remembered list, skipped entries counted. */
    std::size_t position = 0;
    std::filesystem::path path{};
    Document document;
};

struct ReopenOutcome {
    std::vector<ReopenedTab> tabs{};
    /** Index into `tabs` of the tab to activate: the one at the remembered
        position, else the first reopened. */
    std::optional<std::size_t> chosen{};
};

/** Opens the remembered `tabs` in order. An entry is skipped when it names a
    project already open (`open_paths`, or one reopened earlier in the walk:
    a path listed twice would give one project two tabs whose saves and
    autosaves overwrite each other), when its file is missing, or when its
    autosave is newer than the file; those say nothing. A file that fails to
    open is logged ("cannot reopen {path}: {error}") and skipped.  [ui] */
ReopenOutcome reopen_tabs(const std::vector<std::filesystem::path>& tabs, std::uint64_t tab,
                          const std::vector<std::filesystem::path>& open_paths, const AppFolders& folders,
                          const DocumentEnv& env);

/** Whether the reopened tabs replace the first document: something was
    reopened, no recovery offer waits, and the first document is untitled,
    unchanged and without tracks.  [ui] */
bool reopened_tabs_replace_first(const ReopenOutcome& outcome, const Document& first, bool recovery_pending) noexcept;

// ---- devices -------------------------------------------------------------------

/** The notices of one poll, translated and filled: connected devices, then
    disconnected ones, then "Audio restarted".  [ui] */
std::vector<std::string> audio_host_notices(const AudioHostChanges& changes);

/** The open stream's figures; all 0 without a stream. */
struct StreamFigures {
    std::uint32_t sample_rate = 0;
    std::uint32_t frames = 0;
    std::uint64_t dropouts = 0;
    friend bool operator==(const StreamFigures&, const StreamFigures&) = default;
};

/** The device lists the watch reads. */
class DeviceProbe {
public:
    virtual ~DeviceProbe() = default;
    virtual std::string sound_cards() = 0;
    virtual StreamFigures stream() = 0;
    virtual std::vector<std::string> midi_inputs() = 0;
    virtual std::vector<std::string> midi_outputs() = 0;
};

struct DeviceCheck {
    /** Translated notices, each text once, in order. */
    std::vector<std::string> notices{};
    bool inputs_changed = false;
    bool outputs_changed = false;
};

/** Re-reads sound cards, the stream's figures and the MIDI ports at most
    every 2 seconds of the monotonic clock; the first reads come 2 seconds
    after the watch was made. Logs "sound cards: {text}" and the stream's
    figures (target "orvella_ui") when they change.  [ui] */
class DeviceWatch {
public:
    DeviceWatch(FrameClock::time_point created, std::vector<std::string> midi_inputs,
                std::vector<std::string> midi_outputs);

    DeviceCheck check(FrameClock::time_point now, DeviceProbe& probe);

private:
    std::string sound_cards_{};
    StreamFigures stream_{};
    FrameClock::time_point cards_checked_;
    std::vector<std::string> inputs_;
    std::vector<std::string> outputs_;
    FrameClock::time_point ports_checked_;
};

/** Notes a dropout of a running recording: when the recording is running
    (not stopping) and its counter has been seen before and grew, the
    playhead joins its dropout positions; the counter is remembered.  [ui] */
void note_recording_dropouts(Recording& recording, std::uint64_t dropouts, std::uint64_t playhead);

// ---- assistant requests --------------------------------------------------------

/** The recent assistant calls, newest first, at most 8. */
struct RecentToolCall {
    std::string tool{};
    std::chrono::system_clock::time_point at{};
};
void remember_tool_call(std::deque<RecentToolCall>& recent, std::string tool, std::chrono::system_clock::time_point at);

/** "list_actions": one {"name", "menu"} per action in id order, both in
    English.  [any] */
nlohmann::json list_actions_tool();

/** "run_action": the first action whose label matches `args`' "name" (any
    ASCII case, with or without the "…" at its end) is run and the answer is
    "ok"; else "no action {name} (see list_actions)".  [ui] */
Result<nlohmann::json, std::string> run_action_tool(const nlohmann::json& args,
                                                    const std::function<void(Action)>& run_action);

/** What a "show" request selects. */
struct ShowSelection {
    std::optional<std::vector<std::uint64_t>> tracks{};
    std::vector<std::uint64_t> clips{};
    /** Set only when both ends were given and end > start. */
    std::optional<SampleRange> range{};
};

/** Reads a "show" request: "tracks" (each a track; the master gives "the
    master has no clips", a clip "a track is needed here, not a clip"),
    "clips" (ids of clips of the project; others ignored), "start" and "end"
    (seconds or {"samples": n}).  [ui] */
Result<ShowSelection, std::string> read_show_request(const Project& project, const nlohmann::json& args);

// ---- plug-in scan ----------------------------------------------------------------

/** The files whose scan failed in `scanned` but not already in `known`.  [any] */
std::size_t newly_failed_plugin_files(const plugins::Database& known, const plugins::Database& scanned);

/** "{count} plugin file(s) could not be loaded and are ignored: see
    Preferences, Plugins", translated; none for 0.  [ui] */
std::optional<std::string> failed_plugin_files_notice(std::size_t count);

// ---- live MIDI output ------------------------------------------------------------

/** The routes last handed to the live MIDI output. */
class MidiOutputRouting {
public:
    /** The sender's routes when `routes` differ from those last handed
        (length, port names or queue objects, in order), each reading from
        its queue's present count so nothing older is sent; none when
        equal. Remembers `routes`.  [ui] */
    std::optional<std::vector<midi::MidiRoute>> update(const std::vector<MidiOutputRoute>& routes);
    /** Forgets the routes, so that the next `update` hands them again (the
        output ports changed).  [ui] */
    void forget() noexcept { last_.reset(); }

private:
    std::optional<std::vector<MidiOutputRoute>> last_{};
};

// ---- the end of the project and the next frame ----------------------------------

/** Whether playback stops at the project's end this frame: there are clips,
    the engine plays, no recording runs (or it is stopping), the loop is not
    active and the playhead has reached the end.  [any] */
bool stops_at_project_end(const Project& project, bool playing, bool recording_running,
                          std::uint64_t position) noexcept;

/** What keeps the frames coming. */
struct FrameActivity {
    float loudest_meter = 0.0f;
    bool playing = false;
    bool recording = false;
    bool recording_stopping = false;
    bool any_armed = false;
    bool picture_plan = false;
    bool plugin_window_open = false;
    /** An assistant's call waits on a job, whose progress it is told a
        frame at a time. */
    bool assistant_job = false;
};

/** The delay before the next frame: 33 ms while something plays, records,
    is armed or shows a level above 1e-5, and for 1.5 s after; 33 ms while a
    picture plan is set; 50 ms while a plug-in window is open or an
    assistant's call waits on a job; else 250 ms.  [ui] */
class RepaintPacer {
public:
    explicit RepaintPacer(FrameClock::time_point created) : fast_until_(created) {}
    std::chrono::milliseconds delay(FrameClock::time_point now, const FrameActivity& activity);

private:
    FrameClock::time_point fast_until_;
};

} // namespace orvella::ui
