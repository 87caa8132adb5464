/*
 * Runs audio analyses on detached threads and hands each result back over a one-shot channel. A
 * start function makes the channel, moves the sender into a new thread and returns the receiver at
 * once; the worker computes, sends at most once and ends. Jobs and audio handles are moved into
 * the thread, so it needs nothing from the caller's stack.
 */
#include "orvella/ui/document/analysis_workers.hpp"

#include <pthread.h>

#include <cmath>
#include <span>
#include <thread>

namespace orvella::ui {

// The workers run detached: nothing may leave them. A worker that fails
// sends nothing; its receiver then sees it ended without an answer.

void strip_silence_worker(std::vector<SilenceJob> jobs, OneShotSender<ClipSoundRanges> sender) {
    try {
        (void)sender.send(detect_silences(std::move(jobs)));
    } catch (...) {
    }
}

// Sums the channels, without dividing by their number, from first up to but not including end. The
// range is clamped to the audio: with 100 frames, 80 to 150 gives 20 samples and 120 to 150 gives
// none. A channel shorter than the range adds nothing past its end.
std::vector<float> tempo_mix(const engine::AudioData& audio, std::uint64_t first, std::uint64_t end) {
    const std::uint64_t stop = std::min(end, audio.frames);
    const std::uint64_t from = std::min(first, stop);
    // -0.0 leaves every addend unchanged, whereas a start at +0.0 would turn a sample of -0.0 into
    // +0.0.
    std::vector<float> mono(static_cast<std::size_t>(stop - from), -0.0f);
    for (const auto& channel : audio.channels)
        for (std::uint64_t i = from; i < stop && i < channel.size(); ++i)
            mono[static_cast<std::size_t>(i - from)] += channel[static_cast<std::size_t>(i)];
    return mono;
}

void tempo_detection_worker(TempoRequest request) {
    pthread_setname_np(pthread_self(), "tempo");
    try {
        // Stays empty without audio and is still sent, so the receiver gets an answer rather than
        // an ended worker.
        std::optional<double> tempo;
        if (request.audio) {
            const std::vector<float> mono = tempo_mix(*request.audio, request.first, request.end);
            tempo = dsp::detect_tempo(mono, request.audio->sample_rate);
        }
        (void)request.sender.send(tempo);
    } catch (...) {
    }
}

ClipAnalysis analyze_clip_file(const engine::AudioData& audio) {
    ClipAnalysis out;
    // The analysers take arrays: a copy, also of a mapped record.
    const std::vector<std::vector<float>> copies = audio.copy_channels();
    const std::span<const std::vector<float>> channels(copies);
    out.frames = dsp::analyze_retouch_frames(channels, audio.sample_rate);
    out.clicks = dsp::find_clicks(channels, audio.sample_rate, 0.5f);
    out.clipped = dsp::find_clipped_runs(channels);
    const std::vector<std::span<const float>> views(copies.begin(), copies.end());
    out.onsets = dsp::onset_envelope(views, audio.sample_rate);
    for (const auto& channel : audio.channels)
        for (const float x : channel)
            if (std::fabs(x) > out.peak) // false for NaN
                out.peak = std::fabs(x);
    return out;
}

void clip_analysis_worker(engine::SharedAudio audio, OneShotSender<ClipAnalysis> sender) {
    try {
        (void)sender.send(audio ? analyze_clip_file(*audio) : ClipAnalysis{});
    } catch (...) {
    }
}

OneShotReceiver<ClipSoundRanges> start_strip_silence(std::vector<SilenceJob> jobs) {
    auto [sender, receiver] = one_shot_channel<ClipSoundRanges>();
    std::thread(strip_silence_worker, std::move(jobs), std::move(sender)).detach();
    // A structured binding is not moved implicitly on return, so the move is spelled out.
    return std::move(receiver);
}

OneShotReceiver<std::optional<double>> start_tempo_detection(engine::SharedAudio audio, std::uint64_t first,
                                                             std::uint64_t end) {
    auto [sender, receiver] = one_shot_channel<std::optional<double>>();
    std::thread(tempo_detection_worker, TempoRequest{ std::move(audio), first, end, std::move(sender) }).detach();
    return std::move(receiver);
}

OneShotReceiver<ClipAnalysis> start_clip_analysis(engine::SharedAudio audio) {
    auto [sender, receiver] = one_shot_channel<ClipAnalysis>();
    std::thread(clip_analysis_worker, std::move(audio), std::move(sender)).detach();
    return std::move(receiver);
}

} // namespace orvella::ui
