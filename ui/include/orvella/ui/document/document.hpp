#pragma once
/** Document: the open project of one tab, or of a command-line or assistant
    session that runs without a window.

    A Document owns the project's undo History, the link to the engine that
    plays it, the media pool that decodes its audio, the file it is saved to,
    and the state of what runs on the project in the background (imports,
    the archive writer). `poll` is its per-frame work: it never blocks, joins
    a background thread only once its result shows it has ended, and rebuilds
    the engine only when the project or the media pool moved. Everything the
    user should learn about lands in `notices` as a translated text, marked
    when it reports a failure.

    Every Document lives on the interface thread; only the archive writer's
    body runs elsewhere, owning all it uses.  [ui] */

#include "orvella/core/history.hpp"
#include "orvella/core/insert.hpp"
#include "orvella/core/project.hpp"
#include "orvella/core/project_file/autosave.hpp"
#include "orvella/ui/document/clip_tempo.hpp"
#include "orvella/ui/document/export_job.hpp"
#include "orvella/ui/document/live_control.hpp"
#include "orvella/ui/document/midi_takes.hpp"
#include "orvella/ui/document/notice.hpp"
#include "orvella/ui/document/unsaved_renders.hpp"
#include "orvella/core/project_file/project_file_error.hpp"
#include "orvella/core/project_file/project_save.hpp"
#include "orvella/core/result.hpp"
#include "orvella/editors/controls/stereo_meter.hpp"
#include "orvella/engine/media/media_pool.hpp"
#include "orvella/midi/midi_queue.hpp"
#include "orvella/engine/recorder.hpp"
#include "orvella/engine/transport_cell.hpp"
#include "orvella/plugins/scan_database.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace orvella::engine {
class Engine;
class EngineProcessor;
struct HeldPluginValue;
} // namespace orvella::engine

namespace orvella::editors {
class EffectFrameStates;
} // namespace orvella::editors

namespace orvella::ui {

class MidiLearnCell;

/** The program's own folders that every Document keeps a copy of; each is
    absent when the system names no data or cache folder. */
struct AppFolders {
    /** Where an untitled project's temporary file goes. */
    std::optional<std::filesystem::path> recovery{};
    /** Peaks cache of untitled projects. */
    std::optional<std::filesystem::path> peaks{};
    /** Where recordings of untitled projects go. */
    std::optional<std::filesystem::path> recordings{};
    /** The decoded-audio cache every document's media pool maps its audio
        from (none: the pool holds decoded audio in memory). */
    std::optional<std::filesystem::path> decoded{};
};

/** One recorded take as a recorder returned it or a cut-short recording left
    it in a media folder. Positions count frames at the take's own rate. */
struct RecordedTake {
    std::filesystem::path path{};
    std::uint64_t track = 0;
    std::uint64_t start = 0;
    std::uint64_t frames = 0;
    std::uint16_t channels = 0;
    std::uint32_t sample_rate = 0;
};

/** Where a batch of imported audio files goes. */
struct ImportPlacement {
    enum class Kind : std::uint8_t { NewTracks, NewTracksAt, OnTrack };
    Kind kind = Kind::NewTracks;
    std::uint64_t track = 0;    ///< OnTrack only
    std::uint64_t position = 0; ///< project frames; NewTracksAt and OnTrack

    static ImportPlacement new_tracks() { return {}; }
    static ImportPlacement new_tracks_at(std::uint64_t position) {
        return { Kind::NewTracksAt, 0, position };
    }
    static ImportPlacement on_track(std::uint64_t track, std::uint64_t position) {
        return { Kind::OnTrack, track, position };
    }
    friend bool operator==(const ImportPlacement&, const ImportPlacement&) = default;
};

/** One imported file waiting for its audio to load before it is placed. */
struct PendingImport {
    ImportPlacement placement{};
    /** The file as the user gave it: what a failure names, since a copy
        made into the media folder is removed again then. */
    std::string chosen_path{};
    /** The path written into the project's source. */
    std::string stored_path{};
    /** The same file as the media pool knows it. */
    std::string pool_path{};
    /** This import copied the file into the project's media folder: a file
        that does not decode is removed again. */
    bool copied = false;
};

/** A source of the project whose file failed to load: the path it was
    looked for at (a relative one joined to the project folder), the source
    to relink and the loader's error. */
struct MissingMedia {
    std::string path{};
    std::uint64_t source_id = 0;
    std::string error{};
    friend bool operator==(const MissingMedia&, const MissingMedia&) = default;
};

/** A plug-in's state as the engine hands it over before a save. */
struct PluginStateEntry {
    ChainOwner owner{};
    std::uint64_t insert = 0;
    std::vector<std::uint8_t> bytes{};
};

/** A parameter moved in a plug-in's own window. */
struct PluginParamChange {
    ChainOwner owner{};
    std::uint64_t insert = 0;
    std::uint32_t index = 0;
    float value = 0.0f;
};

/** The transport as the engine reports it. */
struct TransportView {
    bool playing = false;
    /** Frames at `stream_rate`. */
    std::uint64_t position = 0;
    /** 0 when the position is already in project frames. */
    std::uint32_t stream_rate = 0;
};

/** The transport's position at the project's rate: round(r_p × p / r_s),
    saturating, when the stream's rate is known and differs.  [any] */
std::uint64_t playhead_at_project_rate(const TransportView& transport, std::uint32_t project_rate);

/** What a meter shows (level, held peak, hold timer and clip light per
    channel); a new one reads -60 dB everywhere with the light off. */
using MeterReading = editors::StereoMeter;

/** A track whose MIDI goes out to a port outside the program: the port's
    name and the queue its "MIDI out" node fills. */
struct MidiOutputRoute {
    std::string port{};
    midi::SharedMidiQueue queue{};
    friend bool operator==(const MidiOutputRoute&, const MidiOutputRoute&) = default;
};

/** A plug-in window: the chain it sits in and its insert. */
struct PluginWindowKey {
    ChainOwner owner{};
    std::uint64_t insert = 0;
    friend bool operator==(const PluginWindowKey&, const PluginWindowKey&) = default;
};

/** The engine's end of live MIDI input: the queue the MIDI input threads
    write and the transport cell whose position stamps each message. */
struct MidiInputTarget {
    midi::SharedMidiQueue queue{};
    engine::SharedTransport transport{};
};

/** The transport commands the interface sends the audio side. */
enum class TransportCommand : std::uint8_t { Play, Stop, ResetNodes };

class RecorderLink;

/** What a Document needs of its engine, kept narrow so that a window, a
    command-line run and a test can each give their own.  [ui] */
class EngineLink {
public:
    virtual ~EngineLink() = default;
    /** Rebuilds the graph and players for the project.  [ui] */
    virtual void update_project(const Project& project,
                                const std::optional<std::filesystem::path>& project_file,
                                engine::MediaPool& pool) = 0;
    /** Per-frame service of the loaded plug-ins.  [ui] */
    virtual void poll_plugins() = 0;
    /** The state of every loaded plug-in.  [ui] */
    virtual std::vector<PluginStateEntry> save_plugin_states() = 0;
    /** Parameter changes made in plug-in windows since the last call.  [ui] */
    virtual std::vector<PluginParamChange> take_plugin_param_changes() = 0;
    /** Whether a plug-in asked for a rebuild since the last call.  [ui] */
    virtual bool take_rebuild_request() = 0;
    virtual TransportView transport() const = 0;
    /** Whether the transport plays as the audio side has it while a stream
        runs, else as the last play or stop left it.  [ui] */
    virtual bool playing_now() const { return transport().playing; }
    /** Integrated loudness of the mix played so far (its short-term loudness
        until there is one), LUFS; none before any audio.  [ui] */
    virtual std::optional<double> mix_loudness() const = 0;
    /** How much louder than the reference the mix plays, dB.  [ui] */
    virtual void set_reference_offset_db(float offset_db) = 0;
    /** By how much the heard mix is raised while every effect is bypassed,
        dB (0: not at all); the audio side glides to it and never exports
        it. A stand-in has nothing to raise.  [ui] */
    virtual void set_fx_match_db(float gain_db) { (void)gain_db; }
    /** Starts auditioning a file at the engine rate (none: stop).  [ui] */
    virtual void play_preview(engine::SharedAudio audio) = 0;
    /** Whether the audio side is sounding a preview now: read, never
        waited for; off once the file has played out.  [ui] */
    virtual bool preview_playing() const { return false; }
    /** The engine's own playing flag, set before a command goes out.  [ui] */
    virtual void set_playing(bool playing) { (void)playing; }
    /** Posts a transport command to the audio side.  [ui] */
    virtual void send_transport(TransportCommand command) { (void)command; }
    /** Moves the playhead to a project frame.  [ui] */
    virtual void seek(std::uint64_t project_frame) { (void)project_frame; }
    /** Silences every instrument and resets every node.  [ui] */
    virtual void panic() {}
    /** Whether a plug-in shows a window of its own.  [ui] */
    virtual bool any_plugin_window_open() const { return false; }
    /** The running stream's rate; 0 without a stream.  [ui] */
    virtual std::uint32_t stream_rate() const { return 0; }
    /** The highest level of the shared meters (linear).  [ui] */
    virtual float meter_level() const { return 0.0f; }
    /** Bypasses effects adding more latency than `frames` (none: no limit)
        and asks for the graph to be rebuilt.  [ui] */
    virtual void set_latency_threshold(std::optional<std::uint32_t> frames) { (void)frames; }
    /** Readies this engine to take over from `previous` in a window: a copy
        of its table of known plug-ins (the engine keeps none yet, so there
        is nothing to copy), an empty list of plug-ins that failed to load,
        and the graph marked for rebuilding.  [ui] */
    virtual void take_over_from(EngineLink& previous) { (void)previous; }
    /** Closes every open plug-in window and names each closed one.  [ui] */
    virtual std::vector<PluginWindowKey> close_plugin_windows() { return {}; }
    /** Opens the window of a loaded plug-in again (nothing when the insert
        is gone or shows none).  [ui] */
    virtual void open_plugin_window(const PluginWindowKey& key) { (void)key; }
    /** The tracks whose MIDI goes out to an outside port, by track id.  [ui] */
    virtual std::vector<MidiOutputRoute> midi_output_routes() const { return {}; }
    /** Replaces the table of known plug-ins and forgets every failed
        load, so that the next update tries each again.  [ui] */
    virtual void set_plugin_database(plugins::Database database) { (void)database; }
    /** The engine itself, for the callers that drive its processor (none
        for a stand-in).  [ui] */
    virtual engine::Engine* handle() { return nullptr; }
    /** Plays a live MIDI message (status, data1, data2 in the low 24 bits)
        on a track's instrument; false when it has none or the engine is a
        stand-in.  [ui] */
    virtual bool send_midi(std::uint64_t track_id, std::uint32_t message);
    /** The keys pressed in plug-in editor windows and handed back since the
        last call, in arrival order: X11 keysym and modifier state.  [ui] */
    virtual std::vector<std::pair<std::uint32_t, std::uint16_t>> take_plugin_key_presses();
    /** Sets the automatic-monitoring switch and recomputes every track's
        input monitoring (nothing for a stand-in).  [ui] */
    virtual void set_auto_monitoring(bool on);
    /** Where live MIDI from the system's input ports goes: the capture
        queue, stamped with the playhead the audio thread publishes; none
        for a stand-in.  [ui] */
    virtual std::optional<MidiInputTarget> midi_input_target();

    // ---- recording ------------------------------------------------------------

    /** Whether an effect key names an instrument: a built-in one, or a
        scanned plug-in of the engine's table.  [ui] */
    virtual bool is_instrument_effect(std::string_view effect);
    /** Starts the recorder of the stream inputs of `tracks` (channels are
        input indices) into takes in `folder`, within `window` (stream
        frames); marks the engine recording and updates monitoring. The
        error text when it cannot start (a stand-in has no stream).  [ui] */
    virtual Result<std::unique_ptr<RecorderLink>, std::string>
    start_recorder(std::vector<engine::RecordTrack> tracks, const std::filesystem::path& folder,
                   std::optional<engine::RecordRange> window);
    /** Starts printing a track's output into a take named `label`, within
        `window` (project frames).  [ui] */
    virtual Result<std::unique_ptr<RecorderLink>, std::string>
    start_print(std::uint64_t track_id, std::string label, bool stereo, const std::filesystem::path& folder,
                std::optional<engine::RecordRange> window);
    /** Opens the record cells of the tracks over `window` (project frames)
        and closes every other.  [ui] */
    virtual void set_recording_tracks(const std::vector<std::uint64_t>& track_ids,
                                      std::optional<engine::RecordRange> window) {
        (void)track_ids;
        (void)window;
    }
    /** Ends the engine's side of every recording.  [ui] */
    virtual void stop_recording() {}
    /** Tells the metronome whether a recording runs (one limited to
        recordings sounds only then).  [ui] */
    virtual void set_metronome_recording(bool recording) { (void)recording; }
    /** The graph's output latency, stream frames.  [ui] */
    virtual std::uint32_t output_latency() const { return 0; }
    /** Starts playing after a count-in of `frames` stream frames (0: at
        once).  [ui] */
    virtual void play_after_count_in(std::uint64_t frames) {
        (void)frames;
        send_transport(TransportCommand::Play);
    }
    /** A control holds its target (the audio follows `value` at once instead
        of the lane or the stored setting) or lets go of it (nothing for a
        stand-in).  [ui] */
    virtual void set_live_value(const Project& project, ChainOwner owner, const AutomationTarget& target,
                                bool held, float value);
};

/** The link to the engine that every Document gets unless told otherwise.  [ui] */
std::unique_ptr<EngineLink> make_engine_link();

/** The plug-in scan database of a link's engine, for the renders it starts
    (empty for a stand-in without an engine).  [ui] */
plugins::Database plugin_database(EngineLink& link);

/** What a Document takes from its surroundings. Tests replace the clocks,
    the process id, the take reader and the media loader.  [ui] */
struct DocumentEnv {
    using Clock = std::chrono::steady_clock;
    /** Seconds since 1970 (negative: a clock set before it). */
    std::function<std::int64_t()> unix_seconds{};
    std::function<Clock::time_point()> now{};
    std::uint32_t pid = 0;
    /** Reads the takes a cut-short recording left in a media folder,
        consuming their markers. */
    std::function<std::vector<RecordedTake>(const std::filesystem::path&)> read_takes{};
    /** Starts a media pool load; empty: a loader thread of its own. */
    engine::LoaderStarter loader{};
    std::function<std::unique_ptr<EngineLink>()> make_engine{};
    /** The learned MIDI controllers that every document of the run shares;
        empty: the run's own, kept in "midi_learn.json". */
    std::shared_ptr<MidiLearnCell> learned_mappings{};

    /** The real clocks, process id, take reader, engine and learned
        controllers.  [ui] */
    static DocumentEnv system();
};

/** The rate at which an engine processor was last built, which new media
    pools start at (48000 before any).  [any] */
std::uint32_t last_processor_rate() noexcept;
void set_last_processor_rate(std::uint32_t rate) noexcept;

/** What Collect media did: how many files it copied, and the sources it
    left where they are (Document::media_left_out), in source order. */
struct MediaCollected {
    std::size_t copied = 0;
    std::vector<MediaLeftOut> media_left_out{};
};

/** The archive writer's result: the archive's path, or an error text. */
struct ArchiveOutcome {
    Result<std::filesystem::path> result = fail("the archive thread crashed");
    /** Set last by the thread, so the join after it never waits long. */
    std::atomic<bool> done{ false };
};

/** A running archive writer. The thread owns all it uses, so a task given
    up before it ended (its tab closed) lets the thread finish on its own
    rather than make the interface wait for it. */
struct ArchiveTask {
    ArchiveTask(std::thread running, std::shared_ptr<ArchiveOutcome> result)
        : thread(std::move(running)), outcome(std::move(result)) {}
    ArchiveTask(ArchiveTask&&) noexcept = default;
    ArchiveTask& operator=(ArchiveTask&& other) noexcept {
        if (this != &other) {
            release();
            thread = std::move(other.thread);
            outcome = std::move(other.outcome);
        }
        return *this;
    }
    ~ArchiveTask() { release(); }

    std::thread thread{};
    std::shared_ptr<ArchiveOutcome> outcome{};

private:
    void release() {
        if (thread.joinable())
            thread.detach();
    }
};

/** What a recorder hands back when it stops. */
struct RecorderOutcome {
    std::vector<RecordedTake> takes{};
    std::vector<std::string> errors{};
    std::uint64_t lost_frames = 0;
};

/** The interface's end of one recorder thread.  [ui] */
class RecorderLink {
public:
    virtual ~RecorderLink() = default;
    /** The audio thread no longer holds the recorder's buffers.  [ui] */
    virtual bool released() const = 0;
    /** Stops the recorder thread and joins it (it has nothing left to
        wait for once released).  [ui] */
    virtual RecorderOutcome stop() = 0;
    /** Copies the takes growing now into `out` without waiting; false (and
        `out` untouched) while the recorder thread holds them or when this
        recorder shows no live level.  [ui] */
    virtual bool try_live_takes(std::vector<engine::LiveTake>& out) const {
        (void)out;
        return false;
    }
};

/** A recording in progress: running, then stopping, then removed once the
    audio thread has let go of its buffers. */
struct Recording {
    bool has_run = false;
    bool stopping = false;
    /** The armed instrument tracks' live MIDI, until their take is made. */
    std::optional<MidiRecording> midi{};
    /** Where the recording began, project frames. */
    std::uint64_t start = 0;
    /** The ids of the tracks being recorded. */
    std::vector<std::uint64_t> tracks{};
    /** Project frames by which the takes are placed earlier. */
    std::uint64_t offset = 0;
    /** Playheads (project frames) at which the stream dropped out while
        this recording ran, in the order seen. */
    std::vector<std::uint64_t> dropouts{};
    /** The stream's dropout counter when last looked at during the run. */
    std::optional<std::uint64_t> seen_dropouts{};
    std::unique_ptr<RecorderLink> recorder{};
    /** Recorders of tracks' outputs; their takes go onto new tracks. */
    std::vector<std::unique_ptr<RecorderLink>> printing{};
};

/** Holds an untitled project's temporary name for this run, so that no other
    Document of the process picks it while this one lives.  [ui] */
class UntitledName {
public:
    UntitledName() = default;
    explicit UntitledName(std::filesystem::path path) : path_(std::move(path)) {}
    UntitledName(UntitledName&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    UntitledName& operator=(UntitledName&& other) noexcept;
    UntitledName(const UntitledName&) = delete;
    UntitledName& operator=(const UntitledName&) = delete;
    ~UntitledName();
    const std::optional<std::filesystem::path>& path() const noexcept { return path_; }
    /** Gives the name back to the run.  [ui] */
    void release();

private:
    std::optional<std::filesystem::path> path_{};
};

/** The measure behind "Same loudness": the gain found (dB, with the change
    counter of the project it was measured on), the two renders running
    (the mix as it is, the mix without its effects), and when the project
    last changed, so that a measure starts only once edits have rested. */
struct FxMatch {
    std::optional<std::pair<float, std::uint64_t>> gain{};
    std::optional<std::pair<BackgroundRender, BackgroundRender>> renders{};
    /** A render that finished before its partner, held until both have. */
    std::optional<BackgroundRender::Answer> with_effects{}, without_effects{};
    std::uint64_t renders_for = 0;
    std::uint64_t last_change = 0;
    std::optional<std::chrono::steady_clock::time_point> changed_at{};
};

/** How long the project must rest before the same-loudness measure starts. */
inline constexpr std::chrono::milliseconds k_fx_match_rest{ 1500 };

class Document {
public:
    /** A Document of a project: counted unsaved at once with keep_modified
        (made from an autosave file). Without a path and with a recovery
        folder it gets a temporary file name there, created by the first
        autosave.  [ui] */
    static Document create(Project project, std::optional<std::filesystem::path> path,
                           AppFolders folders, bool keep_modified, DocumentEnv env = DocumentEnv::system());
    /** A new empty project "Untitled" at 48000 Hz, not modified.  [ui] */
    static Document untitled(AppFolders folders, DocumentEnv env = DocumentEnv::system());
    /** The start-up document of a window without a project and of the
        assistant server: "Untitled" at 48000 Hz with no folders at all, so
        it never writes a temporary file.  [ui] */
    static Document new_untitled(DocumentEnv env = DocumentEnv::system());
    /** Reads a project file, puts back on their tracks the takes a recording
        cut short left in its media folder (one undo step "Recover takes"),
        and says how many. A link to a project file opens the file it leads
        to (chosen_file_target): that file is the document's path, its
        media read beside it and its saves written there.  [ui] */
    static Result<Document, ProjectFileError> open(const std::filesystem::path& path, AppFolders folders,
                                                   DocumentEnv env = DocumentEnv::system());

    /** Rebuilds the work an autosave kept: the project read from `file`,
        counted unsaved at once, saved to `project` when given. Without a
        project `file` becomes its temporary file, so that later autosaves
        overwrite it and removing the autosave deletes it.  [ui] */
    static Result<Document, ProjectFileError> from_autosave(const std::filesystem::path& file,
                                                            std::optional<std::filesystem::path> project,
                                                            AppFolders folders,
                                                            DocumentEnv env = DocumentEnv::system());

    Document(Document&&) = default;
    Document& operator=(Document&&) = default;

    /** Saves to the project file; "project has no file yet" when untitled.
        A save that could not keep the previous file as a version is still
        made, and its report says so (version_not_kept_notice words it), as
        it names each source of media_left_out (media_left_out_notice).  [ui] */
    Result<SaveReport> save();
    /** Saves under a new path, copying outside media into its "Audio Files"
        first, all but the sources of media_left_out, whose paths keep
        naming their files; the project takes the file's stem as its name.
        Reports as save() does.  [ui] */
    Result<SaveReport> save_as(const std::filesystem::path& new_path);
    /** Writes the loaded plug-ins' states into the project (no undo step).  [ui] */
    void store_plugin_states();
    /** The source and clip of a recorded take, moved `offset` project frames
        earlier; the clip's id and source id are left for the caller.  [ui] */
    std::pair<Source, Clip> take_clip(const RecordedTake& take, std::uint32_t take_rate,
                                      std::uint64_t offset) const;
    /** Mode 0: only this track; 1: toggle; anything else: a range in visible
        order from the current track, the clicked one moved last.  [ui] */
    void select_track(std::uint64_t id, std::uint8_t mode);
    /** Queues a notice whose maker knows whether it reports a failure.  [ui] */
    void push_notice(std::string text, NoticeKind kind);
    /** Queues a text passed on from elsewhere (`notice_of_text`): its
        wording tells whether it reports a failure.  [ui] */
    void push_notice(std::string text);

    /** The per-frame work (selection, MIDI controllers, preview, transport,
        automation writing, archive result, reference level, imports,
        engine, plug-in windows, autosave).  [ui] */
    void poll();

    // ---- live control ------------------------------------------------------

    /** Every change of a control passes here first: true when automation
        took it (the control is written into its lane while the transport
        plays in Touch, Latch, Write or Trim, or held over a lane that is
        read), false when the caller makes its ordinary undo step. A
        release ends a Touch or Trim pass and lets go of a held control.  [ui] */
    bool write_automation(ChainOwner owner, const AutomationTarget& target, ControlPhase phase, float value);
    /** Ends the pass of one written control: with `return_to_lane` (and
        not in Trim) the old curve's value 50 ms after the last written
        point, then the written points thinned, as part of the pass's undo
        step; the lane plays again.  [ui] */
    void record_touched_automation(const ControlKey& key, bool return_to_lane);
    /** Whether the owner plays a lane of the target: its mode is not Off
        and an enabled lane of the target holds a point (a clip's envelopes
        in the mode of the track holding it).  [ui] */
    bool lane_is_read(ChainOwner owner, const AutomationTarget& target) const;
    /** Reads the MIDI controllers and program changes that reached the
        engine's capture queue since the last frame and applies them:
        learning, learned and mapped controls, preset steps, the
        synthesizer's default controllers.  [ui] */
    void apply_midi_input();
    /** The ordinary edit behind a controller: one undo step "Change
        control" that merges successive changes of equal targets.  [ui] */
    void change_control(ChainOwner owner, const AutomationTarget& target, float value);
    /** The automation step of `poll`, with the playhead (project frames) and
        playing flag it read: at the start of playback every enabled lane of
        a track in Write mode begins a pass; while playing every pass is
        written up to the playhead, all in one undo step "Write automation";
        at the stop every pass ends.  [ui] */
    void poll_automation(std::uint64_t position, bool playing);
    /** The learned controllers every document of the run shares.  [ui] */
    MidiLearnCell& learned() const { return *learned_mappings; }
    /** Stops the preview player; with a file, asks for it as the preview
        (played by `poll` once the pool has it); without, forgets it.  [ui] */
    void preview_file(const std::optional<std::filesystem::path>& file);
    /** Makes the pool hold exactly the files the project, the pending imports,
        the preview and the views need.  [ui] */
    void sync_media_pool();
    /** Replaces the extra files the views keep loaded.  [ui] */
    void set_extra_media(std::vector<std::string> paths);

    /** The engine's processor for a stream of `sample_rate` (0: the rate
        of the engine's last processor, 48000 before any) and blocks of at most `max_block`: the pool plays at
        that rate, new pools start at it, and the next poll updates the
        graph for it. None when the engine is a stand-in.  [ui] */
    std::unique_ptr<engine::EngineProcessor> build_processor(std::uint32_t sample_rate, std::uint64_t max_block);
    /** Every source of the project whose file failed to load, in source
        order; empty while all loaded or still load.  [ui] */
    std::vector<MissingMedia> media_files() const;
    /** Every source a save leaves where it is, in source order: one whose
        file failed to load as audio (the loader's reason), or whose path
        names no regular file now (a folder, device, pipe, or nothing).  [ui] */
    std::vector<MediaLeftOut> media_left_out() const;

    /** Starts recording the armed tracks with `stream_inputs` inputs in the
        running stream, placing the takes `record_offset` project frames
        (plus the graph's latency) earlier; the text of why it cannot. Does
        nothing while a recording exists.  [ui] */
    std::optional<std::string> start_recording(std::uint32_t stream_inputs, std::uint64_t record_offset);
    /** Ends the recording under way: marks it stopping, tells the engine
        and the metronome, and turns the MIDI received into take clips (one
        undo step "Record MIDI"; a loop recording closes its last pass
        instead); nothing while it is stopping already.  [ui] */
    void finish_midi_recording();
    /** Closes one pass of a loop recording ending at `end` (project
        samples): its MIDI joins the recording's take clip on every armed
        instrument track, all passes merging into one undo step; `final`
        ends the MIDI part with its notice. Nothing unless the loop is on
        and the recording has a MIDI part.  [ui] */
    void finish_midi_loop_take(std::uint64_t end, bool final);

    /** Copies the files into the media folder (untitled: uses them where they
        lie), starts loading them and queues them; poll places them.  [ui] */
    void import_media(const std::vector<std::filesystem::path>& paths, ImportPlacement placement);
    /** Points a source at another file as one undo step "Relink media".  [ui] */
    void relink_media(std::uint64_t source_id, const std::filesystem::path& file);

    /** Copies every outside file the project uses into its folder and
        rewrites the paths (one undo step), all but the sources of
        media_left_out, whose paths stay as written.  [ui] */
    Result<MediaCollected> collect_media();
    /** Starts writing a gzip-compressed tar of the project and its media on
        a thread of its own; poll reports the result. The sources of
        media_left_out are not archived: the archived project names their
        files by whole paths. Returns those sources.  [ui] */
    Result<std::vector<MediaLeftOut>> archive(const std::filesystem::path& archive_path);

    /** Deletes the project file's autosave or, untitled, the temporary
        project file; a missing file is fine.  [ui] */
    void remove_autosave() const;
    /** Writes the autosave at once when the project changed since the last
        one (the file's autosave, or the untitled project's temporary file):
        the window that would ask about unsaved changes is gone. None when
        nothing was due or there is nowhere to write.  [ui] */
    std::optional<Status<ProjectFileError>> write_autosave_now();
    /** The title: the file's name without its extension (untitled: the
        project's name), then " *" while unsaved. As log lines write it.  [any] */
    std::string title() const;
    /** The title as the tabs, the window's title and the dialogs show it:
        a project never saved that still has the name new projects get,
        "Untitled", shows that name in the interface's language. The
        project, its files and the logs keep "Untitled".  [any] */
    std::string shown_title() const;

    const Project& project() const noexcept { return history.project; }
    bool unsaved() const noexcept { return history.unsaved(); }

    History history{};
    std::unique_ptr<EngineLink> engine{};
    std::unique_ptr<engine::MediaPool> media_pool{};
    std::optional<std::filesystem::path> path{};
    AppFolders folders{};
    UntitledName untitled_name{};
    AutosaveState autosave{};
    std::optional<std::pair<std::uint64_t, std::uint64_t>> engine_synced{};
    /** Where the players read their media, as of the last engine update:
        what the pool's read-ahead keeps resident around the playhead. */
    std::vector<engine::MediaReach> media_reaches{};
    /** Whether the read-ahead was last asked for anything. */
    bool media_wanted = false;
    /** Translated, oldest first; the window takes them each frame. */
    std::vector<Notice> notices{};
    /** Every failure pushed as a notice, counted, and the texts of the last
        `k_failures_kept` of them, oldest first: the window's notice board
        empties `notices` each frame, so an assistant's tool that waits for
        its work reads here what failed meanwhile. */
    std::uint64_t failures_pushed = 0;
    std::vector<std::string> recent_failures{};
    static constexpr std::size_t k_failures_kept = 64;
    /** What the notices said of stored plug-in values held to the plug-in's
        range since an assistant last took them (it empties the list). Each
        such value is replaced in the project by the one the plug-in holds,
        as a change without an undo step of its own. */
    std::vector<std::string> held_value_notes{};
    std::vector<std::uint64_t> selected_tracks{};
    /** The meters as update_master_meters (meter_ballistics.hpp) last
        advanced them: the master's, each metered track's by id, and when.
        The meters that show them clear `clip`. */
    MeterReading master_meter{};
    std::map<std::uint64_t, MeterReading> track_meters{};
    std::chrono::steady_clock::time_point meter_updated_at{};
    /** Clip tempos found (detect_clip_tempo) and those being detected. */
    TempoResults tempo_results{};
    TempoPending tempo_pending{};
    /** The one clip selected on the timeline, for the other panes; none
        when none or several are. */
    std::optional<std::uint64_t> selected_clip{};
    bool master_selected = false;
    std::optional<std::uint64_t> reveal_track{};
    /** A clip whose notes the piano roll asked to edit; the frame takes it. */
    std::optional<std::uint64_t> note_edit_request{};
    /** Input channels of the open stream (0 without one), handed over every
        frame, so that input choices follow the device.  */
    std::uint32_t input_channels = 0;
    std::vector<PendingImport> pending_imports{};
    std::vector<std::string> imported_names{};
    std::vector<std::string> extra_media{};
    std::optional<std::string> preview_path{};
    bool preview_armed = false;
    bool was_playing = false;
    /** Controls being written, and controls held over a lane that is read. */
    std::map<ControlKey, WrittenControl> written_controls{};
    std::map<ControlKey, float> held_controls{};
    /** The control the next controller moved is bound to. */
    std::optional<MidiLearnTarget> learn_target{};
    /** By (channel, controller). */
    std::map<std::pair<std::uint8_t, std::uint8_t>, ControllerState> controller_states{};
    /** Preset steps and program changes for the effect windows to carry out. */
    std::vector<PresetRequest> preset_requests{};
    /** The effect window headers' memory (current preset, A/B slots, preset
        list, browser) of this document's inserts, by insert id: ids count
        within a project, so another tab's insert, or the next project's,
        may carry the same one. Lives and ends with the document; made on
        first use (`effect_frame_states`). */
    std::shared_ptr<editors::EffectFrameStates> effect_frames{};
    /** The engine's capture queue and how many of its messages were read;
        reading starts with the messages that arrive after the document was
        made. */
    midi::SharedMidiQueue capture_queue{};
    std::uint64_t capture_read = 0;
    std::shared_ptr<MidiLearnCell> learned_mappings{};
    /** Effects adding more latency than this many frames are bypassed
        while low latency mode is on. */
    std::optional<std::uint32_t> latency_threshold{};
    std::optional<Recording> recording{};
    std::optional<ArchiveTask> archive_thread{};
    /** The reference file (as resolved) and its integrated loudness, LUFS. */
    std::optional<std::pair<std::string, double>> reference_loudness{};
    FxMatch fx_match{};
    TransportView transport{};
    /** The one export or render job; see export_job.hpp. */
    std::optional<ExportJob> export_job{};
    /** The files placed renders made that no save has named yet. */
    UnsavedRenders unsaved_renders{};
    /** The plug-ins the last job that ended rendered without, each as
        "{key} (insert {id}) on {place}"; replaced when a job ends. */
    std::vector<std::string> export_left_out{};
    /** What the renders of that job told of stored values a plug-in's range
        held (held_value_note), each once; replaced when a job ends. */
    std::vector<std::string> export_held_values{};
    RenderQueue render_queue{};
    DocumentEnv env{};

    /** The untitled project's temporary file.  [ui] */
    const std::optional<std::filesystem::path>& untitled_path() const noexcept { return untitled_name.path(); }

private:
    Document() = default;
    void poll_archive();
    void poll_recording(std::uint32_t stream_rate);
    /** The MIDI part's share of a frame: what the capture queue holds joins
        the pending list (so a long take loses nothing to the queue's 1024
        slots), and a loop wrap closes a pass.  [ui] */
    void poll_midi_recording();
    /** Pending messages of the recording's MIDI part, with what the queue
        holds now read in at the rates in force.  [ui] */
    void read_midi_part(MidiRecording& midi) const;
    /** Ends the MIDI part of a recording being stopped: its last loop pass,
        or without passes its single take.  [ui] */
    void close_midi_part();
    void poll_reference();
    /** Level matching of the global bypass: measures the mix with and
        without its effects in the background once the project has rested,
        and hands the difference to the engine while the bypass is heard.  [ui] */
    void poll_fx_match();
    /** Asks the pool's read-ahead for what the players read in the next
        seconds from the playhead (and the loop start).  [ui] */
    void keep_media_resident(const TransportView& seen);
    void poll_imports();
    void place_import(const PendingImport& import, const engine::MediaEntry& entry);
    /** After pending import `index` failed to decode: removes the copy it
        made and, once no later import waits on the file, its pool entry.  [ui] */
    void take_back_failed_import(std::size_t index);
    void poll_plugin_windows();
    void poll_autosave();
};

/** Whether the track's first insert is an instrument (a built-in one, or a
    scanned plug-in of the engine's table); the later inserts do not count.
    Such a track is played by MIDI: it takes notes, not an audio input.  [ui] */
bool first_insert_is_instrument(Document& document, const Track& track);

/** What the user is told of a value that a hosted plug-in's range held,
    wherever it was sent (the window's engine, a render's), named and
    written as the plug-in does: "{plugin} on track "{track}": the stored
    value {given} of {param} lies outside the plug-in's range and was held
    to {held}", or for a lane "… the automation of {param} reaches {given},
    outside the plug-in's range, and was held to {held}"; the insert found
    in `project` by its id. Translated.  [ui] */
std::string held_value_note(const Project& project, const engine::HeldPluginValue& held);

/** "Saved, but the previous version could not be kept in {folder}: {error}",
    translated for the window, in English (`translated` false) for the
    assistants' answers.  [ui] */
std::string version_not_kept_notice(const VersionNotKept& missing, bool translated);

/** "{file} is left where it is, not copied into the project: {why}",
    translated or not as version_not_kept_notice.  [ui] */
std::string media_left_out_notice(const MediaLeftOut& left, bool translated);

/** The source ids of `left`, for the copying steps to pass over.  [any] */
std::set<std::uint64_t> left_out_sources(const std::vector<MediaLeftOut>& left);

/** The Collect media action: collects and says how it went in a notice
    ("{count} file(s) copied into the project folder", "Everything the
    project uses is already in its folder" or "Cannot collect the media:
    {error}"), then names each source left where it is
    (media_left_out_notice); with one, nothing copied is not everything
    in its folder.  [ui] */
void run_collect_media(Document& document);

/** Starts archiving into the path chosen in the save dialog, made to end in
    ".tar.gz"; a refusal becomes the notice "Cannot archive the project:
    {error}", and a start names each source left out of the archive
    (media_left_out_notice).  [ui] */
void start_archive(Document& document, const std::filesystem::path& chosen);

/** Polls until no import waits and no media file is still loading (true) or
    the limit passes (false), sleeping 10 ms between polls.  [ui] */
bool run_document_until_idle(Document& document, std::chrono::nanoseconds limit);

/** "{start} s to {end} s" with one decimal each, for an excerpt of `frames`
    frames starting `start_seconds` into a file of `sample_rate`.  [any] */
std::string excerpt_span_text(std::uint64_t frames, double start_seconds, std::uint32_t sample_rate);

/** Where a recording's takes go: the "Audio Files" folder beside the
    project file, else the untitled projects' recordings folder, else
    "orvella-recordings" in the system's temporary folder.  [any] */
std::filesystem::path recordings_folder(const Document& document);

} // namespace orvella::ui
