#pragma once
// A windowless Document under control: fixed clocks and process id, an
// engine that records what it is told, media loads that run when the test
// says, and real audio files to import.

#include "orvella/ui/control/tool_dispatch.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/state/midi_learn.hpp"

#include "orvella/engine/media/media_loader.hpp"
#include "orvella/media/export_encoding.hpp"
#include "orvella/media/wav_writer.hpp"
#include "orvella/testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <deque>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

namespace orvella::ui::test {

struct FakeEngineState {
    int updates = 0;
    std::optional<double> mix;
    float reference_offset = -999.0f;
    float fx_match = -999.0f;
    TransportView transport{};
    std::vector<PluginStateEntry> states{};
    std::vector<PluginParamChange> changes{};
    bool rebuild = false;
    int previews = 0;
    /** What the audio side answers when asked whether a preview sounds. */
    bool preview_sounding = false;
    int takeovers = 0;
    std::vector<std::string> commands{};
    std::uint32_t stream_rate = 0;
    float level = 0.0f;
    bool plugin_window = false;
    std::optional<std::uint32_t> threshold{};
    int threshold_sets = 0;
    std::vector<MidiOutputRoute> midi_routes{};
    std::vector<plugins::Database> databases{};
    std::vector<PluginWindowKey> open_windows{};
    /** Live MIDI messages sent, with their tracks. */
    std::vector<std::pair<std::uint64_t, std::uint32_t>> midi{};
    /** Keys handed back by plug-in windows, waiting to be taken. */
    std::vector<std::pair<std::uint32_t, std::uint16_t>> plugin_keys{};
    /** The recorder refuses to start with this text. */
    std::optional<std::string> recorder_error{};
    std::uint32_t output_latency = 0;
    std::optional<bool> metronome_recording{};
    /** Each automatic-monitoring switch handed over, in order. */
    std::vector<bool> auto_monitoring{};
    /** The live MIDI input's queue and playhead cell. */
    midi::SharedMidiQueue capture = midi::MidiQueue::create();
    engine::SharedTransport playhead = std::make_shared<engine::TransportCell>();
    /** Each live value a control held or let go of, in order. */
    struct LiveValue {
        ChainOwner owner{};
        AutomationTarget target{};
        bool held = false;
        float value = 0.0f;
        friend bool operator==(const LiveValue&, const LiveValue&) = default;
    };
    std::vector<LiveValue> live{};
};

/** A recorder that has let go of its buffers and wrote nothing. */
struct IdleRecorder final : RecorderLink {
    bool released() const override { return true; }
    RecorderOutcome stop() override { return {}; }
};

/** "a-b" of a window, "a-open" for an open end. */
inline std::string window_text(const std::optional<engine::RecordRange>& window) {
    if (!window)
        return "none";
    return std::to_string(window->start) + "-" +
           (window->end == UINT64_MAX ? std::string("open") : std::to_string(window->end));
}

class FakeEngine final : public EngineLink {
public:
    explicit FakeEngine(std::shared_ptr<FakeEngineState> state) : state_(std::move(state)) {}
    void update_project(const Project&, const std::optional<std::filesystem::path>&,
                        engine::MediaPool&) override {
        ++state_->updates;
    }
    void poll_plugins() override {}
    std::vector<PluginStateEntry> save_plugin_states() override { return state_->states; }
    std::vector<PluginParamChange> take_plugin_param_changes() override {
        return std::exchange(state_->changes, {});
    }
    bool take_rebuild_request() override { return std::exchange(state_->rebuild, false); }
    TransportView transport() const override { return state_->transport; }
    std::optional<double> mix_loudness() const override { return state_->mix; }
    void set_reference_offset_db(float offset) override { state_->reference_offset = offset; }
    void set_fx_match_db(float gain) override { state_->fx_match = gain; }
    void play_preview(engine::SharedAudio) override { ++state_->previews; }
    bool preview_playing() const override { return state_->preview_sounding; }
    void take_over_from(EngineLink&) override { ++state_->takeovers; }
    void set_playing(bool playing) override { state_->transport.playing = playing; }
    void send_transport(TransportCommand command) override {
        static constexpr const char* names[] = { "Play", "Stop", "ResetNodes" };
        state_->commands.emplace_back(names[static_cast<int>(command)]);
    }
    void seek(std::uint64_t frame) override {
        state_->transport.position = frame;
        state_->commands.push_back("Seek " + std::to_string(frame));
    }
    void panic() override { state_->commands.emplace_back("Panic"); }
    bool any_plugin_window_open() const override { return state_->plugin_window; }
    bool send_midi(std::uint64_t track, std::uint32_t message) override {
        state_->midi.emplace_back(track, message);
        return true;
    }
    std::vector<std::pair<std::uint32_t, std::uint16_t>> take_plugin_key_presses() override {
        return std::exchange(state_->plugin_keys, {});
    }
    std::uint32_t stream_rate() const override { return state_->stream_rate; }
    float meter_level() const override { return state_->level; }
    void set_latency_threshold(std::optional<std::uint32_t> frames) override {
        state_->threshold = frames;
        ++state_->threshold_sets;
    }
    std::vector<MidiOutputRoute> midi_output_routes() const override { return state_->midi_routes; }
    std::vector<PluginWindowKey> close_plugin_windows() override { return std::exchange(state_->open_windows, {}); }
    void open_plugin_window(const PluginWindowKey& key) override { state_->open_windows.push_back(key); }
    void set_plugin_database(plugins::Database database) override { state_->databases.push_back(std::move(database)); }
    Result<std::unique_ptr<RecorderLink>, std::string> start_recorder(std::vector<engine::RecordTrack> tracks,
                                                                      const std::filesystem::path&,
                                                                      std::optional<engine::RecordRange> window) override {
        std::string text = "Recorder";
        for (const auto& t : tracks) {
            text += " " + std::to_string(t.track) + ":";
            for (const auto c : t.channels)
                text += std::to_string(c);
        }
        state_->commands.push_back(text + " " + window_text(window));
        if (state_->recorder_error)
            return fail(*state_->recorder_error);
        return std::unique_ptr<RecorderLink>(std::make_unique<IdleRecorder>());
    }
    Result<std::unique_ptr<RecorderLink>, std::string> start_print(std::uint64_t track, std::string label, bool,
                                                                   const std::filesystem::path&,
                                                                   std::optional<engine::RecordRange> window) override {
        state_->commands.push_back("Print " + std::to_string(track) + " " + label + " " + window_text(window));
        return std::unique_ptr<RecorderLink>(std::make_unique<IdleRecorder>());
    }
    void set_recording_tracks(const std::vector<std::uint64_t>& ids, std::optional<engine::RecordRange> window) override {
        std::string text = "Cells";
        for (const auto id : ids)
            text += " " + std::to_string(id);
        state_->commands.push_back(text + " " + window_text(window));
    }
    void stop_recording() override { state_->commands.emplace_back("StopRecording"); }
    void set_metronome_recording(bool recording) override { state_->metronome_recording = recording; }
    void set_auto_monitoring(bool on) override { state_->auto_monitoring.push_back(on); }
    std::optional<MidiInputTarget> midi_input_target() override {
        return MidiInputTarget{ state_->capture, state_->playhead };
    }
    std::uint32_t output_latency() const override { return state_->output_latency; }
    void set_live_value(const Project&, ChainOwner owner, const AutomationTarget& target, bool held,
                        float value) override {
        state_->live.push_back({ owner, target, held, value });
    }
    void play_after_count_in(std::uint64_t frames) override {
        state_->commands.push_back(frames == 0 ? std::string("Play") : "Play after " + std::to_string(frames));
    }

private:
    std::shared_ptr<FakeEngineState> state_;
};

/** The rate new media pools start at, as one scope found it, put back at
    the scope's end. An engine processor built at another rate leaves its
    rate for every document made after it in the process: the next test's
    media would load at that rate and play as silence once its own stream
    opens at another.  [ui] */
class ProcessorRateKept {
public:
    ProcessorRateKept() = default;
    ~ProcessorRateKept() { put_back(); }
    // A rig returned by value hands its duty on: the one moved from would
    // put the rate back while the test still runs.
    ProcessorRateKept(ProcessorRateKept&& other) noexcept : rate_(std::exchange(other.rate_, std::nullopt)) {}
    ProcessorRateKept& operator=(ProcessorRateKept&& other) noexcept {
        if (this != &other) {
            put_back();
            rate_ = std::exchange(other.rate_, std::nullopt);
        }
        return *this;
    }
    ProcessorRateKept(const ProcessorRateKept&) = delete;
    ProcessorRateKept& operator=(const ProcessorRateKept&) = delete;

private:
    void put_back() noexcept {
        if (rate_)
            set_last_processor_rate(*rate_);
    }
    std::optional<std::uint32_t> rate_ = last_processor_rate();
};

/** Clocks, loads and engine of one test; the processor rate it found is
    back when it ends. */
struct Rig {
    // First, so that it ends after everything the rig's documents built.
    ProcessorRateKept processor_rate{};
    std::shared_ptr<FakeEngineState> engine = std::make_shared<FakeEngineState>();
    std::shared_ptr<std::deque<engine::LoaderJob>> jobs = std::make_shared<std::deque<engine::LoaderJob>>();
    std::shared_ptr<DocumentEnv::Clock::time_point> now =
        std::make_shared<DocumentEnv::Clock::time_point>(std::chrono::hours(1000));
    std::vector<RecordedTake> takes{};
    bool manual_loads = true;
    /** The learned controllers; kept in memory only unless a test gives a file. */
    std::shared_ptr<MidiLearnCell> learned = std::make_shared<MidiLearnCell>(std::nullopt);

    DocumentEnv env() {
        DocumentEnv e;
        e.unix_seconds = [] { return std::int64_t{ 1700000000 }; };
        e.pid = 4242;
        e.now = [clock = now] { return *clock; };
        e.read_takes = [this](const std::filesystem::path&) { return takes; };
        e.make_engine = [state = engine] { return std::make_unique<FakeEngine>(state); };
        e.learned_mappings = learned;
        if (manual_loads)
            e.loader = [queue = jobs](engine::LoaderJob job) { queue->push_back(std::move(job)); };
        return e;
    }
    void advance(std::chrono::milliseconds by) { *now += by; }

    /** Runs the waiting load of the key (its file's name ends so) now.  [ui] */
    void load(std::string_view ending) {
        for (auto it = jobs->begin(); it != jobs->end(); ++it) {
            if (it->key.ends_with(ending)) {
                engine::LoaderJob job = std::move(*it);
                jobs->erase(it);
                engine::run_media_load(std::move(job));
                return;
            }
        }
        FAIL() << "no load waiting for " << ending;
    }
    void load_all() {
        while (!jobs->empty()) {
            engine::LoaderJob job = std::move(jobs->front());
            jobs->pop_front();
            engine::run_media_load(std::move(job));
        }
    }
    /** The first polls of a new document ask for its media: polls and runs
        the loads until none waits, then polls once more.  [ui] */
    void load_media(Document& d) {
        for (int i = 0; i < 200 && (i < 3 || d.media_pool->any_loading() || !jobs->empty()); ++i) {
            d.poll();
            load_all();
        }
        d.poll();
    }
    /** Runs the loads the document asks for and polls until its job slot
        empties; false after a minute (render threads run in the idle
        class, last in line on a busy machine).  [ui] */
    bool run_job(Document& d) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (d.export_job) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            load_all();
            d.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

/** A sine of `frames` frames, written as WAV (32-bit float) or FLAC (16-bit). */
inline std::filesystem::path write_tone(const std::filesystem::path& file, std::size_t channels,
                                        std::uint32_t rate, std::size_t frames, float amplitude = 0.25f) {
    std::vector<std::vector<float>> data(channels, std::vector<float>(frames));
    for (std::size_t c = 0; c < channels; ++c)
        for (std::size_t i = 0; i < frames; ++i)
            data[c][i] = amplitude * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
    const auto audio = media::AudioData::create(std::move(data), rate);
    std::filesystem::create_directories(file.parent_path());
    if (file.extension() == ".flac") {
        EXPECT_TRUE(media::encode_export(file, audio, media::ExportFormat::Flac16, false));
    } else {
        EXPECT_TRUE(media::write_wav_f32(file, audio));
    }
    return file;
}

/** A mono 48 kHz WAV holding one value throughout, so that what an engine
    plays tells which file sounded. */
inline std::filesystem::path write_level(const std::filesystem::path& file, float level, std::size_t frames) {
    const auto audio = media::AudioData::create({ std::vector<float>(frames, level) }, 48000);
    EXPECT_TRUE(media::write_wav_f32(file, audio));
    return file;
}

/** Looks at a call left waiting in the window until it answers, as the
    frames do, for at most ten seconds; none when it never did.  [ui] */
inline std::optional<ToolResult<json>> answer_when_done(PendingTool& pending, Document& document) {
    for (int i = 0; i < 2000; ++i) {
        if (auto answer = pending.poll(document))
            return answer;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}

} // namespace orvella::ui::test
