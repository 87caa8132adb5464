// Recording 64 mono inputs at 48 kHz, pushed in 128-frame blocks as the
// audio thread would, until every take is on disk. Peer: the same 64 float
// WAV files written directly from one thread, no rings and no second thread.
// Read: `realtime` (seconds of audio per second of work, goal at least 20),
// `push_ns` (the audio thread's cost per block) and the time ratio to the peer.

#include "orvella/engine/recorder.hpp"
#include "orvella/media/wav_writer.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace orvella;
using namespace orvella::engine;

constexpr std::size_t k_inputs = 64;
constexpr std::uint32_t k_rate = 48000;
constexpr std::size_t k_block = 128;
constexpr std::uint64_t k_seconds = 5;
// 5 s at 48 kHz is 240000 frames, exactly 1875 blocks of 128, so both benchmarks end on a block
// edge. With values that don't divide evenly, the last block would run past k_frames.
constexpr std::uint64_t k_frames = k_seconds * k_rate;

// One block per input, built once and sent again for every position, so making the signal costs
// the timed loops nothing. The pointers aim into the buffers of data: resizing a channel would
// leave them dangling, and a copied Input would still point at the original's samples.
struct Input {
    Input() : data(k_inputs, std::vector<float>(k_block)) {
        // The phase step grows with the input, from 0.01 radian a frame on the first to 0.64 on
        // the last, so the channels differ; the peak stays at 0.25.
        for (std::size_t c = 0; c < k_inputs; ++c)
            for (std::size_t i = 0; i < k_block; ++i)
                data[c][i] = 0.25f * std::sin(0.01f * static_cast<float>(i * (c + 1)));
        for (auto& ch : data)
            pointers.push_back(ch.data());
    }
    std::vector<std::vector<float>> data;
    std::vector<const float*> pointers;
};

// Clears what an earlier run may have left but does not create the folder. The process id keeps
// simultaneous runs apart, and the suffix does so for the two benchmarks.
fs::path fresh_folder(const char* what) {
    fs::path dir = fs::temp_directory_path() /
                   ("orvella-recorder-bench-" + std::to_string(::getpid()) + "-" + what);
    fs::remove_all(dir);
    return dir;
}

void BM_Recorder(benchmark::State& state) {
    Input input;
    std::vector<RecordTrack> tracks;
    for (std::uint32_t c = 0; c < k_inputs; ++c)
        tracks.push_back({ "Input " + std::to_string(c + 1), { c }, c });
    double push_ns = 0.0;
    std::uint64_t pushes = 0;
    for (auto _ : state) {
        const fs::path dir = fresh_folder("ring");
        auto started = Recorder::start(tracks, dir, k_rate, std::nullopt);
        if (!started.ok()) {
            state.SkipWithError("cannot start the recorder");
            return;
        }
        // The header has no step because position moves on only when the drop count stayed the
        // same over the push; otherwise the same block is offered again at the same position.
        for (std::uint64_t position = 0; position < k_frames;) {
            const std::uint64_t lost = started->handle.dropped();
            const auto t0 = std::chrono::steady_clock::now();
            started->sink->push(input.pointers.data(), k_inputs, 0, k_block, position);
            // One push carries all 64 inputs, which live would arrive every 2.67 ms. Retried
            // pushes count too, but the sleep between them does not.
            push_ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
            ++pushes;
            // A faster-than-live producer waits for the disk instead of losing runs.
            if (started->handle.dropped() != lost)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            else
                position += k_block;
        }
        // The sink is let go once the last block is in, before the recorder is stopped. Stopping
        // is timed, so finishing the takes counts as work.
        started->sink.reset();
        RecordingResult result = *Recorder::stop(started->handle);
        benchmark::DoNotOptimize(result.takes.data());
        state.PauseTiming();
        fs::remove_all(dir);
        state.ResumeTiming();
    }
    state.counters["realtime"] =
        benchmark::Counter(static_cast<double>(k_seconds * state.iterations()), benchmark::Counter::kIsRate);
    state.counters["push_ns"] = pushes ? push_ns / static_cast<double>(pushes) : 0.0;
}
// Wall time is needed here: the main thread's processor time would miss work done on another
// thread, and the realtime rate is divided by the time chosen here.
BENCHMARK(BM_Recorder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_DirectWavWrites(benchmark::State& state) {
    Input input;
    for (auto _ : state) {
        const fs::path dir = fresh_folder("direct");
        // Needed because fresh_folder leaves the path absent.
        fs::create_directories(dir);
        std::vector<media::WavWriter> writers;
        for (std::size_t c = 0; c < k_inputs; ++c) {
            auto w = media::WavWriter::create(dir / ("Input " + std::to_string(c + 1) + "-01.wav"), 1, k_rate,
                                              media::k_wav_format_float, 32);
            if (!w.ok()) {
                state.SkipWithError("cannot create a file");
                return;
            }
            writers.push_back(std::move(w).value());
        }
        for (std::uint64_t position = 0; position < k_frames; position += k_block)
            for (std::size_t c = 0; c < k_inputs; ++c)
                (void)writers[c].write_float_frames(input.data[c].data(), k_block);
        // Finishing uses up each writer and stays inside the timing, to match the stop in
        // BM_Recorder.
        for (auto& w : writers)
            (void)std::move(w).finish();
        state.PauseTiming();
        fs::remove_all(dir);
        state.ResumeTiming();
    }
    state.counters["realtime"] =
        benchmark::Counter(static_cast<double>(k_seconds * state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DirectWavWrites)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
