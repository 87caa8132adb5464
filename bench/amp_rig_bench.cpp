// The amp rig per second of mono guitar at 48 kHz, in blocks of 512:
// a simulated amp with a built-in cabinet, a 16-channel capture (the shape of
// the built-in captures), the same capture through a 2 s impulse response,
// and a simulated amp behind eight pedals. CoreShare is the fraction of one
// core that second takes.
//
// The impulse-response convolver (128-sample partitions, 128 samples of
// latency) runs beside a peer in the same run: a one-partition overlap-save
// of the same response on FFTW, one transform as long as the response allows
// (the cheapest way to convolve a long response, at the price of a latency
// as long as the response). Goals: at a 1000-sample response the convolver
// within 2.5x of the peer; a 2 s response under 5 % of one core.

#include "orvella/dsp/amp_rig.hpp"
#include "orvella/dsp/convolver.hpp"
#include "orvella/dsp/real_fft.hpp"
#include "orvella/engine/realtime.hpp"

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace orvella::dsp;

constexpr std::uint32_t rate = 48000;
constexpr std::size_t block = 512;

std::vector<float> guitar() {
    std::vector<float> x(rate);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = 0.3f * std::sin(0.0289f * static_cast<float>(i)) *
               std::exp(-0.00005f * static_cast<float>(i % 24000));
    }
    return x;
}

std::uint32_t next(std::uint32_t& seed) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return seed;
}

/** A capture file of the built-in captures' shape with seeded weights. */
std::vector<std::uint8_t> capture_file() {
    const std::vector<int> dilations { 1, 2, 4, 8, 16, 32, 64, 128, 256, 512 };
    const auto layer = [&](int input, int head, int channels, bool bias) {
        return nlohmann::json { { "input_size", input }, { "condition_size", 1 }, { "head_size", head },
                                { "channels", channels }, { "kernel_size", 3 }, { "dilations", dilations },
                                { "activation", "Tanh" }, { "gated", false }, { "head_bias", bias } };
    };
    std::vector<float> weights(13802);
    std::uint32_t seed = 1;
    for (float& w : weights)
        w = (static_cast<float>(next(seed)) / 4294967296.0f - 0.5f) * 0.6f;
    const nlohmann::json file {
        { "version", "0.5.0" },
        { "architecture", "WaveNet" },
        { "config", { { "layers", { layer(1, 8, 16, false), layer(16, 1, 8, true) } }, { "head", nullptr },
                      { "head_scale", 0.02 } } },
        { "sample_rate", rate },
        { "metadata", { { "loudness", -20.0 } } },
        { "weights", weights },
    };
    const std::string text = file.dump();
    return { text.begin(), text.end() };
}

/** A decaying noise tail of `length` samples. */
std::vector<float> response(std::size_t length) {
    std::vector<float> h(length);
    std::uint32_t seed = 7;
    for (std::size_t i = 0; i < length; ++i) {
        const float v = static_cast<float>(next(seed)) / 4294967296.0f - 0.5f;
        h[i] = v * std::exp(-6.0f * static_cast<float>(i) / static_cast<float>(length));
    }
    return h;
}

void run_rig(benchmark::State& state, AmpRig& rig) {
    const orvella::engine::DenormalGuard denormals;
    rig.prepare(rate, block);
    const auto input = guitar();
    std::vector<float> left(input.size()), right(input.size());
    for (auto _ : state) {
        left = input;
        right = input;
        for (std::size_t at = 0; at < input.size(); at += block) {
            const std::size_t n = std::min(block, input.size() - at);
            rig.process(std::span(left).subspan(at, n), std::span(right).subspan(at, n));
        }
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    state.counters["CoreShare"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Rig_SimulatedAmp(benchmark::State& state) {
    AmpRig rig;
    rig.set_param(AmpRig::amp, 3.0f); // "US Deluxe": no captures, the simulated amp plays
    rig.set_param(AmpRig::cab, 0.0f);
    run_rig(state, rig);
}

void Rig_Capture(benchmark::State& state) {
    AmpRig rig;
    (void)rig.load_file("amp", LoadedFile { LoadedFile::Bytes { capture_file() } });
    rig.set_param(AmpRig::amp, 0.0f);
    rig.set_param(AmpRig::cab, 1.0f);
    run_rig(state, rig);
}

void Rig_CaptureWithResponse2s(benchmark::State& state) {
    AmpRig rig;
    (void)rig.load_file("amp", LoadedFile { LoadedFile::Bytes { capture_file() } });
    (void)rig.load_file("ir", LoadedFile { LoadedFile::Audio { { response(2 * rate) }, rate } });
    rig.set_param(AmpRig::amp, 0.0f);
    rig.set_param(AmpRig::cab, 10.0f);
    run_rig(state, rig);
}

void Rig_EightPedals(benchmark::State& state) {
    AmpRig rig;
    rig.set_param(AmpRig::amp, 2.0f);
    rig.set_param(AmpRig::cab, 3.0f);
    // Compressor, Green Drive, Wah, Chorus, Phaser, Tremolo, Tape Delay, Reverb.
    constexpr float kinds[] = { 5, 2, 19, 6, 7, 9, 10, 11 };
    for (std::size_t s = 0; s < AmpRig::k_pedal_count; ++s)
        rig.set_param(AmpRig::pedal_param(s), kinds[s]);
    run_rig(state, rig);
}

/** The peer: one transform of N >= 2 L points, taking N - L + 1 new samples
    per transform. Same streaming shape as the convolver (sample in, sample
    out), latency N - L + 1. */
class OverlapSave {
public:
    explicit OverlapSave(const std::vector<float>& h) : fft_(transform_size(h.size())) {
        const std::size_t n = fft_.size();
        hop_ = n - h.size() + 1;
        auto time = fft_.time();
        std::fill(time.begin(), time.end(), 0.0f);
        std::copy(h.begin(), h.end(), time.begin());
        fft_.forward();
        spectrum_.assign(fft_.bins().begin(), fft_.bins().end());
        window_.assign(n, 0.0f);
        input_.assign(hop_, 0.0f);
        output_.assign(hop_, 0.0f);
    }

    void process(std::span<float> buffer) noexcept {
        for (float& x : buffer) {
            input_[position_] = x;
            x = output_[position_];
            if (++position_ == hop_) {
                position_ = 0;
                transform();
            }
        }
    }

private:
    static std::size_t transform_size(std::size_t length) {
        std::size_t n = 2;
        while (n < 2 * length)
            n *= 2;
        return n;
    }

    void transform() noexcept {
        const std::size_t n = fft_.size();
        std::copy(window_.begin() + static_cast<std::ptrdiff_t>(hop_), window_.end(), window_.begin());
        std::copy(input_.begin(), input_.end(), window_.end() - static_cast<std::ptrdiff_t>(hop_));
        auto time = fft_.time();
        std::copy(window_.begin(), window_.end(), time.begin());
        fft_.forward();
        auto bins = fft_.bins();
        for (std::size_t k = 0; k < bins.size(); ++k) {
            const auto a = bins[k], b = spectrum_[k];
            bins[k] = { a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real() };
        }
        fft_.inverse();
        const float scale = 1.0f / static_cast<float>(n);
        for (std::size_t i = 0; i < hop_; ++i)
            output_[i] = time[n - hop_ + i] * scale;
    }

    RealFft fft_;
    std::vector<std::complex<float>> spectrum_;
    std::vector<float> window_, input_, output_;
    std::size_t hop_ = 1, position_ = 0;
};

template <typename Convolution> void run_convolution(benchmark::State& state) {
    const orvella::engine::DenormalGuard denormals;
    Convolution conv(response(static_cast<std::size_t>(state.range(0))));
    const auto input = guitar();
    std::vector<float> buffer(input.size());
    for (auto _ : state) {
        buffer = input;
        for (std::size_t at = 0; at < buffer.size(); at += block)
            conv.process(std::span(buffer).subspan(at, std::min(block, buffer.size() - at)));
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["CoreShare"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Convolver_Partitioned(benchmark::State& state) { run_convolution<Convolver>(state); }
void Peer_OverlapSaveOnePartition(benchmark::State& state) { run_convolution<OverlapSave>(state); }

BENCHMARK(Rig_SimulatedAmp)->Unit(benchmark::kMillisecond);
BENCHMARK(Rig_Capture)->Unit(benchmark::kMillisecond);
BENCHMARK(Rig_CaptureWithResponse2s)->Unit(benchmark::kMillisecond);
BENCHMARK(Rig_EightPedals)->Unit(benchmark::kMillisecond);
BENCHMARK(Convolver_Partitioned)->Arg(1000)->Arg(2 * rate)->Unit(benchmark::kMillisecond);
BENCHMARK(Peer_OverlapSaveOnePartition)->Arg(1000)->Arg(2 * rate)->Unit(benchmark::kMillisecond);

} // namespace
