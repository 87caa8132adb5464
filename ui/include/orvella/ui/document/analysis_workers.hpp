#pragma once
/** Analyses of decoded audio too slow for one interface frame: the sounding
    parts of clips (strip silence), the tempo of a clip, and the whole-file
    analysis the audio editor draws from. Each worker gets all it needs when
    started (the decoded audio shared, never copied), sends one answer over a
    one-shot channel and ends; nothing is joined. A receiver dropped before
    the answer came makes the answer vanish.  [worker] */

#include "orvella/core/clip.hpp"
#include "orvella/dsp/onsets.hpp"
#include "orvella/dsp/retouch.hpp"
#include "orvella/engine/shared_audio.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace orvella::ui {

namespace detail {
template <typename T>
struct OneShotState {
    std::optional<T> value{};
    std::atomic<bool> ready{ false };
    std::atomic<bool> receiver_open{ true };
    /** Set when the sending end went away without sending. */
    std::atomic<bool> sender_gone{ false };
};
} // namespace detail

/** The sending end of a one-shot channel; sends once.  [worker] */
template <typename T>
class OneShotSender {
public:
    explicit OneShotSender(std::shared_ptr<detail::OneShotState<T>> state) : state_(std::move(state)) {}
    OneShotSender(OneShotSender&&) noexcept = default;
    OneShotSender& operator=(OneShotSender&& other) noexcept {
        if (this != &other) {
            abandon();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    /** A worker that ends, or throws, before sending is seen as ended.  */
    ~OneShotSender() { abandon(); }
    /** False, and the value dropped, when the receiver is gone.  [worker] */
    bool send(T value) {
        if (!state_ || !state_->receiver_open.load(std::memory_order_acquire))
            return false;
        state_->value = std::move(value);
        state_->ready.store(true, std::memory_order_release);
        state_.reset();
        return true;
    }

private:
    void abandon() noexcept {
        if (state_)
            state_->sender_gone.store(true, std::memory_order_release);
    }
    std::shared_ptr<detail::OneShotState<T>> state_;
};

/** The receiving end, polled by the interface each frame.  [ui] */
template <typename T>
class OneShotReceiver {
public:
    explicit OneShotReceiver(std::shared_ptr<detail::OneShotState<T>> state) : state_(std::move(state)) {}
    OneShotReceiver(OneShotReceiver&&) noexcept = default;
    OneShotReceiver& operator=(OneShotReceiver&& other) noexcept {
        if (this != &other) {
            close();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~OneShotReceiver() { close(); }
    /** The answer once it came (once), else none; never waits.  [ui] */
    std::optional<T> try_take() {
        if (!state_ || !state_->ready.load(std::memory_order_acquire))
            return std::nullopt;
        // Moving the value, not the whole optional: g++ 12 at -O3 takes the
        // latter for a read of members never set and stops the build.
        std::optional<T> out;
        if (state_->value)
            out.emplace(std::move(*state_->value));
        state_.reset();
        return out;
    }
    /** Whether the worker ended without an answer (none will come); false
        while it may still answer and once the answer was taken.  [ui] */
    bool ended() const noexcept {
        return state_ && !state_->ready.load(std::memory_order_acquire) &&
               state_->sender_gone.load(std::memory_order_acquire);
    }

private:
    void close() {
        if (state_)
            state_->receiver_open.store(false, std::memory_order_release);
    }
    std::shared_ptr<detail::OneShotState<T>> state_;
};

template <typename T>
std::pair<OneShotSender<T>, OneShotReceiver<T>> one_shot_channel() {
    auto state = std::make_shared<detail::OneShotState<T>>();
    return { OneShotSender<T>(state), OneShotReceiver<T>(state) };
}

/** One clip's search for its sounding parts. Frames count in the file;
    `start` and `stop` are the clip's place on the timeline. */
struct SilenceJob {
    engine::SharedAudio audio{};
    std::uint64_t clip = 0;
    std::uint64_t first = 0; ///< clip's first frame in the file
    std::uint64_t end = 0;   ///< exclusive, within the file
    double ratio = 1.0;      ///< file frames per project sample
    std::uint64_t min_silence = 0;
    std::uint64_t pad_before = 0;
    std::uint64_t pad_after = 0;
    float threshold = -60.0f; ///< dB in the file's own level
    std::uint64_t start = 0;
    std::uint64_t stop = 0;
};

/** The strip-silence dialog's settings, at its "General" values. */
struct StripSilenceSettings {
    float threshold_db = -48.0f;
    float shortest_silence_ms = 100.0f;
    float keep_before_ms = 5.0f;
    float keep_after_ms = 30.0f;
    friend bool operator==(const StripSilenceSettings&, const StripSilenceSettings&) = default;
};

/** The job of one audio clip playing `audio` (decoded at `source_rate`) in
    a project at `project_rate`: the span limited to the file, milliseconds
    in file frames counted in f32 (negatives as 0), and the threshold lowered
    by the clip's gain so that it applies to the clip as heard.  [any] */
SilenceJob make_silence_job(const Clip& clip, engine::SharedAudio audio, std::uint32_t source_rate,
                            std::uint32_t project_rate, const StripSilenceSettings& settings);

using SoundRanges = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
using ClipSoundRanges = std::vector<std::pair<std::uint64_t, SoundRanges>>;

/** The sounding ranges of each job's clip on the timeline, in job order
    (an empty list for a clip without sound).  [any] */
ClipSoundRanges detect_silences(std::vector<SilenceJob> jobs);

/** Thread body: detect_silences, answered once.  [worker] */
void strip_silence_worker(std::vector<SilenceJob> jobs, OneShotSender<ClipSoundRanges> sender);

/** The clip's part of a file whose tempo is wanted. */
struct TempoRequest {
    engine::SharedAudio audio{};
    std::uint64_t first = 0;
    std::uint64_t end = 0;
    OneShotSender<std::optional<double>> sender;
};

/** The frames first..end of every channel summed (not averaged); a file
    without channels gives -0.0 for every frame.  [any] */
std::vector<float> tempo_mix(const engine::AudioData& audio, std::uint64_t first, std::uint64_t end);

/** Thread body: the tempo of the mix in bpm, or none, answered once.  [worker] */
void tempo_detection_worker(TempoRequest request);

/** What the audio editor draws over a clip's whole file. */
struct ClipAnalysis {
    dsp::RetouchFrames frames{};
    std::vector<dsp::SampleRange> clicks{};
    std::vector<dsp::SampleRange> clipped{};
    dsp::OnsetCandidates onsets{};
    float peak = 0.0f; ///< largest magnitude; NaN ignored
};

/** The analysis of every channel of the whole file.  [any] */
ClipAnalysis analyze_clip_file(const engine::AudioData& audio);

/** Thread body: analyze_clip_file, answered once.  [worker] */
void clip_analysis_worker(engine::SharedAudio audio, OneShotSender<ClipAnalysis> sender);

/** Starts a worker on a plain thread of its own (left to end by itself)
    and hands back the receiving end.  [ui] */
OneShotReceiver<ClipSoundRanges> start_strip_silence(std::vector<SilenceJob> jobs);
OneShotReceiver<std::optional<double>> start_tempo_detection(engine::SharedAudio audio, std::uint64_t first,
                                                             std::uint64_t end);
OneShotReceiver<ClipAnalysis> start_clip_analysis(engine::SharedAudio audio);

} // namespace orvella::ui
