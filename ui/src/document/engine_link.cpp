/*
 * Carries the document's requests to the audio engine and brings the engine's reports back in the
 * interface's own types. The base link works through handle() and copes with a null one; the
 * concrete link in the unnamed namespace owns an engine and forwards to it directly. A project
 * update that comes before a processor exists is held as a debt, which take_rebuild_request()
 * shows once build_processor() has given the engine a rate. The Document methods at the end build
 * that processor and compare the project's sources with the media pool and the disk.
 */
#include "orvella/ui/document/document.hpp"

#include "orvella/dsp/processor_descriptor.hpp"
#include "orvella/dsp/processor_registry.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/engine/export/loudness_history.hpp"

#include <algorithm>
#include <tuple>
#include <utility>

namespace orvella::ui {

// False covers two cases: the link has no engine, or the engine did not take the message. The
// order of the test keeps a null engine from being used.
bool EngineLink::send_midi(std::uint64_t track_id, std::uint32_t message) {
    engine::Engine* engine = handle();
    return engine != nullptr && engine->send_midi(track_id, message);
}

std::vector<std::pair<std::uint32_t, std::uint16_t>> EngineLink::take_plugin_key_presses() {
    engine::Engine* engine = handle();
    if (engine == nullptr)
        return {};
    // The exchange leaves an empty list in the engine, so each key press is handed out once; a
    // second call with no new presses returns nothing.
    return std::exchange(engine->forwarded_keys, {});
}

void EngineLink::set_auto_monitoring(bool on) {
    engine::Engine* engine = handle();
    if (engine == nullptr)
        return;
    // Stored before the call below: update_monitoring() is given no argument, so it can learn of
    // the new choice only from the engine itself.
    engine->auto_monitoring = on;
    engine->update_monitoring();
}

void EngineLink::set_live_value(const Project& project, ChainOwner owner, const AutomationTarget& target, bool held,
                                float value) {
    if (engine::Engine* engine = handle())
        engine->set_live_value(project, owner, target, held, value);
}

std::optional<MidiInputTarget> EngineLink::midi_input_target() {
    engine::Engine* engine = handle();
    // The queue and the transport are handed out together or not at all, so a caller holding a
    // target can use both without testing them again.
    if (engine == nullptr || !engine->capture_queue || !engine->transport)
        return std::nullopt;
    return MidiInputTarget{ engine->capture_queue, engine->transport };
}

bool EngineLink::is_instrument_effect(std::string_view effect) {
    // With an engine its answer is final, even when it is false. The table of built-in processors
    // is asked only when there is no engine, and a name it does not hold counts as no instrument.
    if (engine::Engine* engine = handle())
        return engine->is_instrument_effect(effect);
    const dsp::ProcessorDescriptor* built_in = dsp::find_descriptor(effect);
    return built_in != nullptr && built_in->instrument;
}

// The answer of a link that has no stream: the arguments are ignored and the call fails in words
// fit to be shown. EngineHandleLink overrides it with a real recorder.
Result<std::unique_ptr<RecorderLink>, std::string> EngineLink::start_recorder(std::vector<engine::RecordTrack>,
                                                                              const std::filesystem::path&,
                                                                              std::optional<engine::RecordRange>) {
    return fail(std::string("no audio stream is running"));
}

Result<std::unique_ptr<RecorderLink>, std::string> EngineLink::start_print(std::uint64_t, std::string, bool,
                                                                           const std::filesystem::path&,
                                                                           std::optional<engine::RecordRange>) {
    return fail(std::string("no audio stream is running"));
}

namespace {

// The interface's end of one of the engine's recorder threads.
class HandleRecorder final : public RecorderLink {
public:
    // The rate is a copy taken when the recorder was started, and stop() stamps it on each take,
    // so a processor built at another rate in the meantime does not change it.
    HandleRecorder(engine::RecorderHandle handle, std::uint32_t rate) : handle_(std::move(handle)), rate_(rate) {}
    bool released() const override { return handle_.sink_released(); }
    RecorderOutcome stop() override {
        RecorderOutcome outcome;
        auto result = engine::Recorder::stop(handle_);
        if (!result)
            return outcome;
        for (const auto& take : result->takes)
            outcome.takes.push_back({ take.path, take.track, take.start, take.frames, take.channels, rate_ });
        outcome.errors = std::move(result->errors);
        outcome.lost_frames = result->dropped_frames;
        return outcome;
    }
    bool try_live_takes(std::vector<engine::LiveTake>& out) const override { return handle_.try_live_takes(out); }

private:
    engine::RecorderHandle handle_;
    std::uint32_t rate_;
};

// The document's side of the engine. A rebuild is asked for while the engine
// owes the graph an update (a plug-in re-activated, crashed or reported a new
// latency) and when an update was held back for want of a processor.
class EngineHandleLink final : public EngineLink {
public:
    EngineHandleLink() : engine_(engine::Engine::create(std::nullopt)) {}

    void update_project(const Project& project, const std::optional<std::filesystem::path>& project_file,
                        engine::MediaPool& pool) override {
        // Before a processor exists no block takes updates in: each pool
        // change while media load would queue clip lists until the players'
        // rings overflow. The update is owed instead, and asked for once a
        // processor has been built.
        if (engine_.built_rate == 0) {
            owed_ = true;
            return;
        }
        // Cleared as the update goes through: from here on take_rebuild_request() depends on the
        // engine's own update_wanted() alone.
        owed_ = false;
        engine_.update_project(project, project_file, pool);
    }
    void poll_plugins() override { engine_.poll_plugins(); }
    std::vector<PluginStateEntry> save_plugin_states() override {
        std::vector<PluginStateEntry> states;
        for (auto& state : engine_.save_plugin_states())
            states.push_back({ state.owner, state.insert_id, std::move(state.bytes) });
        return states;
    }
    std::vector<PluginParamChange> take_plugin_param_changes() override {
        std::vector<PluginParamChange> changes;
        // The engine's list is emptied before the loop, and the list taken out lives until the
        // loop ends, so each change is reported once. The value is narrowed to float for the
        // interface.
        for (const auto& report : std::exchange(engine_.param_changes, {}))
            changes.push_back({ report.owner, report.insert_id, report.param, static_cast<float>(report.value) });
        return changes;
    }
    // An update that came at rate 0 sets owed_, yet this stays false while the rate is 0. With a
    // processor built at 48000 it turns true, and asking again gives the same answer until
    // update_project() has run.
    bool take_rebuild_request() override {
        // The flags stay: the next update clears them, an owed processor once
        // it is handed over.
        return (owed_ || engine_.update_wanted()) && engine_.built_rate != 0;
    }
    TransportView transport() const override {
        // get_position already answers in project frames.
        return { engine_.playing, engine_.get_position(), 0 };
    }
    bool playing_now() const override { return engine_.is_playing(); }
    std::optional<double> mix_loudness() const override {
        // Polled first so that the history holds the newest blocks. The integrated figure is
        // preferred; while there is none yet, the short-term one stands in, and that too may be
        // absent.
        engine_.loudness.poll();
        const auto& blocks = engine_.loudness.history;
        if (auto integrated = engine::integrated_loudness(blocks))
            return integrated;
        return engine::short_term_loudness(blocks);
    }
    void set_reference_offset_db(float offset_db) override { engine::store(engine_.reference.level_db, offset_db); }
    void set_fx_match_db(float gain_db) override { engine::store(engine_.control_room.match_db, gain_db); }
    void play_preview(engine::SharedAudio audio) override { engine_.preview.play(std::move(audio)); }
    bool preview_playing() const override { return engine::load(engine_.preview.previewing); }
    // Writes only the flag that transport() reports and sends the engine no command: starting and
    // stopping go through send_transport().
    void set_playing(bool playing) override { engine_.playing = playing; }
    void send_transport(TransportCommand command) override {
        switch (command) {
        case TransportCommand::Play:
            engine_.send(engine::EngineCommand::play());
            return;
        case TransportCommand::Stop:
            engine_.send(engine::EngineCommand::stop());
            return;
        case TransportCommand::ResetNodes: {
            engine::EngineCommand reset{};
            reset.kind = engine::EngineCommand::Kind::ResetNodes;
            engine_.send(std::move(reset));
            return;
        }
        }
    }
    void seek(std::uint64_t project_frame) override { engine_.seek(project_frame); }
    void panic() override { engine_.panic(); }
    std::uint32_t stream_rate() const override { return engine_.built_rate; }
    // No value switches low latency off and leaves the limit at 0. The separate flag is what tells
    // a limit of 0 frames from no limit. The graph is marked dirty even when nothing changed.
    void set_latency_threshold(std::optional<std::uint32_t> frames) override {
        engine_.plugins.low_latency = frames.has_value();
        engine_.plugins.latency_limit = frames.value_or(0);
        engine_.graph_dirty = true;
    }
    void take_over_from(EngineLink& previous) override {
        // The scan's table travels to the next project; its failed loads
        // start empty, so every plug-in is tried again.
        if (engine::Engine* before = previous.handle())
            engine_.set_plugin_database(before->plugins.scan_database);
        // Done even when the previous link had no engine and so no table to pass on.
        engine_.graph_dirty = true;
    }
    // Closes the plug-in windows that are open and returns a key for each, to be given to
    // open_plugin_window() later. Inserts without a live instance, or with their window closed
    // already, leave no key.
    std::vector<PluginWindowKey> close_plugin_windows() override {
        std::vector<PluginWindowKey> closed;
        const auto close_in = [&](ChainOwner owner, engine::EngineChannel& channel) {
            for (engine::EngineInsert& insert : channel.inserts) {
                plugins::PluginInstance* instance = insert.plugin ? insert.plugin->instance.get() : nullptr;
                if (instance == nullptr || !instance->is_gui_open())
                    continue;
                instance->close_gui();
                closed.push_back({ owner, insert.insert_id });
            }
        };
        close_in(ChainOwner::master(), engine_.master);
        // The monitor's inserts are filed under the master as owner too. The insert id is then
        // what tells the two chains apart, which is why open_plugin_window() passes it to chain()
        // along with the owner.
        close_in(ChainOwner::master(), engine_.monitor);
        for (auto& [id, track] : engine_.tracks) {
            close_in(ChainOwner::track(id), track.strip);
            for (auto& [clip, strip] : track.clip_strips)
                close_in(ChainOwner::clip(clip), strip.strip);
        }
        // The tracks' table has no order of its own: keep one for the reopening.
        std::sort(closed.begin(), closed.end(), [](const PluginWindowKey& a, const PluginWindowKey& b) {
            return std::tie(a.owner.kind, a.owner.id, a.insert) < std::tie(b.owner.kind, b.owner.id, b.insert);
        });
        return closed;
    }
    // A key may be older than the project's present state: if its chain or insert is gone, or the
    // plug-in has no instance, nothing happens. The search ends at the first live match, even when
    // that plug-in has no window to open.
    void open_plugin_window(const PluginWindowKey& key) override {
        std::vector<engine::EngineInsert>* chain = engine_.chain(key.owner, key.insert);
        if (chain == nullptr)
            return;
        for (engine::EngineInsert& insert : *chain) {
            if (insert.insert_id != key.insert || !insert.plugin || !insert.plugin->instance)
                continue;
            if (insert.plugin->instance->has_gui())
                (void)insert.plugin->instance->open_gui(insert.effect);
            return;
        }
    }
    // Tracks without a MIDI output, or with one that has no queue, are left out, so a place in the
    // result does not name a track. The ids are carried along only for sorting, since the table
    // has no order: tracks 9 and 4 give the route of 4 first.
    std::vector<MidiOutputRoute> midi_output_routes() const override {
        std::vector<std::pair<std::uint64_t, MidiOutputRoute>> found;
        for (const auto& [id, track] : engine_.tracks)
            if (track.midi_out && track.midi_out->queue)
                found.push_back({ id, MidiOutputRoute{ track.midi_out->port, track.midi_out->queue } });
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<MidiOutputRoute> routes;
        routes.reserve(found.size());
        for (auto& [id, route] : found)
            routes.push_back(std::move(route));
        return routes;
    }
    void set_plugin_database(plugins::Database database) override {
        engine_.set_plugin_database(std::move(database));
    }
    // Points into this link, so the pointer is good only as long as the link lives.
    engine::Engine* handle() override { return &engine_; }

    Result<std::unique_ptr<RecorderLink>, std::string> start_recorder(std::vector<engine::RecordTrack> tracks,
                                                                      const std::filesystem::path& folder,
                                                                      std::optional<engine::RecordRange> window) override {
        auto started = engine_.start_recorder(std::move(tracks), folder, window);
        if (!started)
            return fail(std::move(started.error()));
        // Reached only after a successful start, so a refused recording leaves the flag and the
        // monitoring as they were. The flag goes first because update_monitoring() is given no
        // argument.
        engine_.recording = true;
        engine_.update_monitoring();
        return std::unique_ptr<RecorderLink>(std::make_unique<HandleRecorder>(std::move(*started), engine_.built_rate));
    }
    // Unlike start_recorder(), a print neither sets the recording flag nor refreshes the
    // monitoring.
    Result<std::unique_ptr<RecorderLink>, std::string> start_print(std::uint64_t track_id, std::string label,
                                                                   bool stereo, const std::filesystem::path& folder,
                                                                   std::optional<engine::RecordRange> window) override {
        auto started = engine_.start_print(track_id, std::move(label), stereo, folder, window);
        if (!started)
            return fail(std::move(started.error()));
        return std::unique_ptr<RecorderLink>(std::make_unique<HandleRecorder>(std::move(*started), engine_.built_rate));
    }
    void set_recording_tracks(const std::vector<std::uint64_t>& track_ids,
                              std::optional<engine::RecordRange> window) override {
        engine_.set_recording_tracks(track_ids, window);
    }
    void stop_recording() override { engine_.stop_recording(); }
    void set_metronome_recording(bool recording) override {
        engine_.metronome_recording = recording;
        engine_.update_metronome_enabled();
    }
    std::uint32_t output_latency() const override {
        return engine_.transport ? engine_.transport->output_latency.load(std::memory_order_acquire) : 0;
    }
    void play_after_count_in(std::uint64_t frames) override {
        // A count-in of 0 frames becomes a plain play command, so a count-in command always has a
        // length.
        engine_.send(frames == 0 ? engine::EngineCommand::play() : engine::EngineCommand::play_with_count_in(frames));
    }

private:
    // Mutable because const questions such as mix_loudness() have to poll the engine before they
    // can answer.
    mutable engine::Engine engine_;
    bool owed_ = false;
};

} // namespace

std::unique_ptr<EngineLink> make_engine_link() { return std::make_unique<EngineHandleLink>(); }

// Only the first insert counts: an instrument further down the chain gives false. A document
// without a link falls back to the built-in table, as is_instrument_effect() does for a link
// without an engine.
bool first_insert_is_instrument(Document& document, const Track& track) {
    if (track.inserts.empty())
        return false;
    const std::string& effect = track.inserts.front().effect;
    if (document.engine)
        return document.engine->is_instrument_effect(effect);
    const dsp::ProcessorDescriptor* built_in = dsp::find_descriptor(effect);
    return built_in != nullptr && built_in->instrument;
}

// Returns a table of the caller's own, empty when there is no engine, so a render can be given it
// without holding on to the engine.
plugins::Database plugin_database(EngineLink& link) {
    engine::Engine* handle = link.handle();
    return handle != nullptr ? handle->plugins.scan_database : plugins::Database {};
}

} // namespace orvella::ui

#include "orvella/core/atomic_file.hpp"
#include "orvella/core/project_paths.hpp"
#include "orvella/engine/engine_processor.hpp"

#include <cerrno>
#include <sys/stat.h>

namespace orvella::ui {

std::unique_ptr<engine::EngineProcessor> Document::build_processor(std::uint32_t sample_rate,
                                                                   std::uint64_t max_block) {
    // 0 keeps the rate the engine last played at: a project's own rate is
    // no stream's, and a fresh engine starts at 48000.
    const std::uint32_t built = engine->stream_rate();
    // A rate asked for wins, then the last built one, then 48000: asking for 0 after playing at
    // 44100 gives 44100, and asking for 0 on a fresh engine gives 48000.
    const std::uint32_t rate = sample_rate != 0 ? sample_rate : built != 0 ? built : 48000;
    // The pool and the remembered rate are set before the engine is asked for, so they follow the
    // choice even when no processor comes back.
    media_pool->set_sample_rate(rate);
    set_last_processor_rate(rate);
    engine::Engine* handle = engine->handle();
    if (handle == nullptr)
        return nullptr;
    auto processor = handle->build_processor(rate, max_block);
    // A new rate or block size leaves the graph to be brought in line.
    engine_synced.reset();
    return processor;
}

// Lists the sources whose media cannot be taken along, each at most once. A file the pool failed
// on as media is named with the pool's error; otherwise the disk decides. A load that failed for
// another reason is therefore not listed if a regular file is there now.
std::vector<MediaLeftOut> Document::media_left_out() const {
    std::vector<MediaLeftOut> left;
    for (const auto& [id, source] : project().sources) {
        if (source.path.empty())
            continue;
        const std::filesystem::path file = path ? resolve_media_path(*path, source.path.fs()) : source.path.fs();
        const engine::MediaEntry* entry = media_pool->entry(file.string());
        if (entry != nullptr && entry->state == engine::LoadState::Failed &&
            entry->failure == engine::LoadFailure::Media) {
            left.push_back({ id, file, entry->error });
            continue;
        }
        // Looked at, never opened: a pipe there cannot hold the save.
        struct stat info {};
        // stat() follows links, so a link to a regular file passes; folders, pipes and devices are
        // turned away by the mode test below.
        if (::stat(file.c_str(), &info) != 0)
            left.push_back({ id, file, ProjectFileError::io(errno).display() });
        else if (!S_ISREG(info.st_mode))
            left.push_back({ id, file, std::string(k_not_a_regular_file) });
    }
    return left;
}

// Returns only the sources whose pool entry has failed, for whatever reason. A source the pool
// does not know or is still loading is absent, and the disk is not looked at, in contrast to
// media_left_out().
std::vector<MissingMedia> Document::media_files() const {
    std::vector<MissingMedia> failed;
    for (const auto& [id, source] : project().sources) {
        const std::string resolved =
            path ? resolve_media_path(*path, source.path.fs()).string() : source.path.str();
        const engine::MediaEntry* entry = media_pool->entry(resolved);
        if (entry != nullptr && entry->state == engine::LoadState::Failed)
            failed.push_back({ resolved, id, entry->error });
    }
    return failed;
}

} // namespace orvella::ui
