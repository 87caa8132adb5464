#include "orvella/app/host_block_callback.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace orvella::app {

namespace {

#if defined(__x86_64__)
// The vector passes return the largest magnitude of the whole vectors'
// worth of samples at the start and set `done` to the samples they read.
// maxps(a, b) yields b when a is NaN, which is exactly the skip wanted, and
// the running maxima never hold a NaN; four of them let the loads rather
// than the latency of the maximum bound the pass.
__attribute__((target("avx2"))) float peak_avx2(const float* samples, std::uint64_t frames,
                                                 std::uint64_t& done) noexcept {
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    __m256 p0 = _mm256_setzero_ps();
    __m256 p1 = p0;
    __m256 p2 = p0;
    __m256 p3 = p0;
    std::uint64_t i = 0;
    for (; i + 32 <= frames; i += 32) {
        p0 = _mm256_max_ps(_mm256_and_ps(_mm256_loadu_ps(samples + i), magnitude), p0);
        p1 = _mm256_max_ps(_mm256_and_ps(_mm256_loadu_ps(samples + i + 8), magnitude), p1);
        p2 = _mm256_max_ps(_mm256_and_ps(_mm256_loadu_ps(samples + i + 16), magnitude), p2);
        p3 = _mm256_max_ps(_mm256_and_ps(_mm256_loadu_ps(samples + i + 24), magnitude), p3);
    }
    alignas(32) float lanes[8];
    _mm256_store_ps(lanes, _mm256_max_ps(_mm256_max_ps(p0, p1), _mm256_max_ps(p2, p3)));
    done = i;
    return *std::max_element(lanes, lanes + 8);
}

float peak_sse2(const float* samples, std::uint64_t frames, std::uint64_t& done) noexcept {
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    __m128 p0 = _mm_setzero_ps();
    __m128 p1 = p0;
    __m128 p2 = p0;
    __m128 p3 = p0;
    std::uint64_t i = 0;
    for (; i + 16 <= frames; i += 16) {
        p0 = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(samples + i), magnitude), p0);
        p1 = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(samples + i + 4), magnitude), p1);
        p2 = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(samples + i + 8), magnitude), p2);
        p3 = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(samples + i + 12), magnitude), p3);
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, _mm_max_ps(_mm_max_ps(p0, p1), _mm_max_ps(p2, p3)));
    done = i;
    return std::max({ lanes[0], lanes[1], lanes[2], lanes[3] });
}

using VectorPeak = float (*)(const float*, std::uint64_t, std::uint64_t&) noexcept;

/** Chosen once when the program loads, never on the audio thread. */
const VectorPeak k_vector_peak = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? &peak_avx2 : &peak_sse2;
}();
#endif

} // namespace

float channel_peak(const float* samples, std::uint64_t frames) noexcept {
    float peak = 0.0f;
    std::uint64_t i = 0;
#if defined(__x86_64__)
    // The compiler keeps a float maximum scalar (it must, for NaN), so the
    // vector pass is written out.
    peak = k_vector_peak(samples, frames, i);
#endif
    // A NaN never compares greater, so it is skipped here too.
    for (; i < frames; ++i) {
        const float sample = std::fabs(samples[i]);
        peak = sample > peak ? sample : peak;
    }
    return peak;
}

namespace {

float tone_increment(std::uint32_t sample_rate) noexcept {
    return sample_rate != 0 ? k_test_tone_hz / static_cast<float>(sample_rate) : 0.0f;
}

void raise_peaks(const ui::PeakCells* cells, std::span<float* const> channels, std::uint64_t frames) noexcept {
    if (cells == nullptr)
        return;
    const std::size_t count = std::min(cells->size(), channels.size());
    for (std::size_t channel = 0; channel < count; ++channel)
        cells->raise(channel, channel_peak(channels[channel], frames));
}

} // namespace

HostBlockCallback::HostBlockCallback(BlockProcessor processor, ProcessorConsumer incoming,
                                     ProcessorProducer returned, std::shared_ptr<const std::atomic<bool>> test_tone,
                                     StreamMeters meters, std::uint32_t sample_rate)
    : processor_(std::move(processor)), incoming_(std::move(incoming)), returned_(std::move(returned)),
      test_tone_(std::move(test_tone)), meters_(std::move(meters)), increment_(tone_increment(sample_rate)),
      tone_rate_(sample_rate) {}

HostBlockCallback::~HostBlockCallback() {
    if (processor_ && returned_)
        (void)returned_.push(std::move(processor_));
}

void HostBlockCallback::process(io::BlockBuffers& buffers, const io::BlockInfo& info) {
    // The host empties the returning ring after each hand-over and waits for
    // it before the next, so the push below finds room. Should it not, the
    // replaced processor is abandoned: freeing it here could take a lock or
    // run its plug-ins' teardown on the audio thread, and the host's wait
    // for it ends in a fresh stream. An empty processor (silence) goes back
    // too: it tells the host the hand-over happened.
    if (auto next = incoming_.pop()) {
        BlockProcessor replaced = std::exchange(processor_, std::move(*next));
        if (!returned_.push(std::move(replaced)))
            (void)replaced.release();
    }

    if (processor_)
        processor_->process(buffers, info);
    else
        buffers.silence_outputs();

    const bool tone = test_tone_ && test_tone_->load(std::memory_order_relaxed) && !buffers.outputs.empty();
    if (tone)
        play_tone(buffers, info.sample_rate);

    raise_peaks(meters_.inputs.get(), buffers.inputs, buffers.frames);
    if (tone && meters_.outputs) {
        // Every output now holds the first one's samples: one scan serves all.
        const ui::PeakCells& cells = *meters_.outputs;
        const std::size_t count = std::min(cells.size(), buffers.outputs.size());
        const float peak = count != 0 ? channel_peak(buffers.outputs[0], buffers.frames) : 0.0f;
        for (std::size_t channel = 0; channel < count; ++channel)
            cells.raise(channel, peak);
    } else {
        raise_peaks(meters_.outputs.get(), buffers.outputs, buffers.frames);
    }
}

void HostBlockCallback::play_tone(io::BlockBuffers& buffers, std::uint32_t sample_rate) noexcept {
    if (sample_rate != tone_rate_) {
        increment_ = tone_increment(sample_rate);
        tone_rate_ = sample_rate;
    }
    float* first = buffers.outputs[0];
    for (std::uint64_t i = 0; i < buffers.frames; ++i) {
        first[i] = std::sin(k_test_tone_two_pi * phase_) * k_test_tone_amplitude;
        phase_ += increment_;
        if (phase_ >= 1.0f)
            phase_ -= 1.0f;
    }
    for (std::size_t channel = 1; channel < buffers.outputs.size(); ++channel)
        std::memcpy(buffers.outputs[channel], first, buffers.frames * sizeof(float));
}

HostStreamBuilder::HostStreamBuilder(Factory factory, ProcessorConsumer incoming, ProcessorProducer returned,
                                     std::shared_ptr<const std::atomic<bool>> test_tone)
    : factory_(std::move(factory)), incoming_(std::move(incoming)), returned_(std::move(returned)),
      test_tone_(std::move(test_tone)) {}

std::unique_ptr<io::AudioCallback> HostStreamBuilder::take(const io::StreamInfo& info) {
    ProcessorConsumer incoming;
    ProcessorProducer returned;
    if (incoming_) {
        incoming = std::move(incoming_);
        returned = std::move(returned_);
    } else {
        // A second stream of the same open: rings whose host ends are gone
        // at once, so nothing is ever handed to it.
        incoming = engine::make_ring<BlockProcessor>(1).second;
        returned = engine::make_ring<BlockProcessor>(1).first;
    }
    BlockProcessor processor = factory_ ? factory_(info) : nullptr;
    StreamMeters meters{ std::make_shared<const ui::PeakCells>(info.inputs),
                         std::make_shared<const ui::PeakCells>(info.outputs) };
    meters_ = meters;
    return std::make_unique<HostBlockCallback>(std::move(processor), std::move(incoming), std::move(returned),
                                               test_tone_, std::move(meters), info.sample_rate);
}

} // namespace orvella::app
