// The chain's own work per 128-frame block at 48 kHz (stages that pass audio
// through, so only the chain's metering, links, ordering, following and
// compare ring are timed), against its floor: the two LoudnessMeter::push_block
// calls that meter the same block. Read chain / meters; the goal is at most 1.5.

#include "orvella/dsp/chain.hpp"
#include "orvella/dsp/chain_descriptor.hpp"
#include "orvella/dsp/loudness_meter.hpp"
#include "orvella/dsp/processor_registry.hpp"

#include "stereo_fixture.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace orvella::dsp;

constexpr std::uint32_t rate = 48000;
constexpr std::size_t block = 128;
constexpr std::size_t frames = rate; // one second, cycled

// Processing is in place, so an empty `process` leaves the audio as it came.
class PassThrough final : public Processor {
public:
    void prepare(std::uint32_t, std::size_t) override {}
    void set_param(std::size_t, float) noexcept override {}
    void process(std::span<float>, std::span<float>) noexcept override {}
    void reset() noexcept override {}
};

const orvella::bench::StereoAudio& audio() {
    static const orvella::bench::StereoAudio a = orvella::bench::steady_mix();
    return a;
}

// Builds a prepared chain with its real descriptor, stage list and reordering rule, but with empty
// stages.
std::unique_ptr<Chain> chain_of(ChainKind kind) {
    const bool mastering = kind == ChainKind::mastering;
    // Each branch is turned into a span so that both have one type, even if the lists differ in
    // length.
    const std::span<const std::string_view> stages =
        mastering ? std::span<const std::string_view>(k_mastering_stages)
                  : std::span<const std::string_view>(k_vocals_stages);
    // The factory ignores the stage name it is given, so every stage becomes a `PassThrough`.
    auto chain = std::make_unique<Chain>(
        kind, *find_descriptor(mastering ? "mastering" : "vocals"), stages,
        mastering ? k_mastering_reorderable : k_vocals_reorderable,
        [](std::string_view) { return std::make_unique<PassThrough>(); });
    chain->prepare(rate, block);
    if (mastering) {
        chain->set_param(8, 1.0f);  // follow the target
        chain->set_param(11, 1.0f); // and compare
    }
    return chain;
}

void run_chain(benchmark::State& state, ChainKind kind) {
    const orvella::bench::StereoAudio& a = audio();
    auto chain = chain_of(kind);
    // The chain works in place and the fixture is const and shared, so each pass copies a fresh
    // block here. The meter benchmark makes the same copy, which puts that cost on both sides of
    // the ratio.
    std::vector<float> left(block), right(block);
    std::size_t at = 0;
    for (auto _ : state) {
        std::copy_n(a.left.begin() + static_cast<std::ptrdiff_t>(at), block, left.begin());
        std::copy_n(a.right.begin() + static_cast<std::ptrdiff_t>(at), block, right.begin());
        chain->process(left, right);
        benchmark::DoNotOptimize(left.data());
        // Wraps at the last whole block. 48000 is 375 blocks of 128, so the remainder is 0: the
        // last block starts at 47872 and the next offset is 0 again. Reads stay within the first
        // `frames` samples of each channel.
        at = (at + block) % (frames - frames % block);
    }
    // Items are sample frames, so items per second divided by 48000 gives the speed against real
    // time.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * block));
}

void BM_MasteringChain(benchmark::State& state) {
    run_chain(state, ChainKind::mastering);
}
BENCHMARK(BM_MasteringChain);

void BM_VocalsChain(benchmark::State& state) {
    run_chain(state, ChainKind::vocals);
}
BENCHMARK(BM_VocalsChain);

void BM_TwoLoudnessMeters(benchmark::State& state) {
    const orvella::bench::StereoAudio& a = audio();
    // Both meters get the same block because pass-through stages make the chain's output equal its
    // input. They are built outside the loop, so their state carries on from block to block as in
    // a running chain.
    LoudnessMeter input(rate), output(rate);
    std::vector<float> left(block), right(block);
    std::size_t at = 0;
    for (auto _ : state) {
        std::copy_n(a.left.begin() + static_cast<std::ptrdiff_t>(at), block, left.begin());
        std::copy_n(a.right.begin() + static_cast<std::ptrdiff_t>(at), block, right.begin());
        input.push_block(left, right);
        output.push_block(left, right);
        benchmark::DoNotOptimize(left.data());
        at = (at + block) % (frames - frames % block);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * block));
}
BENCHMARK(BM_TwoLoudnessMeters);

} // namespace
