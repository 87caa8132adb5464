// An insert node around a pass-through processor, per 128-frame block,
// against the same processor called bare on the same buffers: the node's own
// cost (input copy, parameter check, bypass test, output stage). Read
// BM_InsertNode / BM_BareProcessor: goal at most 1.1 with metering off. With
// metering on the node also runs two loudness meters.
#include "orvella/engine/nodes/insert.hpp"

#include <benchmark/benchmark.h>

#include <vector>

using namespace orvella;
using namespace orvella::engine;

namespace {

constexpr std::size_t k_block = 128;

/** Passes audio through sample by sample, as the lightest real processor would. */
class PassThrough final : public dsp::Processor {
public:
    void prepare(std::uint32_t, std::size_t) override {}
    void set_param(std::size_t, float value) noexcept override { gain_ = value; }
    void process(std::span<float> left, std::span<float> right) noexcept override {
        for (std::size_t i = 0; i < left.size(); ++i) {
            left[i] *= gain_;
            right[i] *= gain_;
        }
    }
    void reset() noexcept override {}

private:
    float gain_ = 1.0f;
};

void BM_BareProcessor(benchmark::State& state) {
    std::unique_ptr<dsp::Processor> p = std::make_unique<PassThrough>();
    dsp::Processor* processor = p.get();
    std::vector<float> l(k_block, 0.25f), r(k_block, -0.25f);
    for (auto _ : state) {
        benchmark::DoNotOptimize(processor);
        processor->process(l, r);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BareProcessor);

void BM_InsertNode(benchmark::State& state) {
    const std::vector<float> values = { 1.0f, 0.0f, 0.5f, 0.25f };
    auto [node, handle] = InsertNode::create(std::make_unique<PassThrough>(), values, 0);
    node->prepare(48000, 1024);
    store(handle.metering, state.range(0) != 0 ? 1.0f : 0.0f);
    std::vector<float> in_l(k_block, 0.25f), in_r(k_block, -0.25f), out_l(k_block), out_r(k_block);
    const float* ins[] = { in_l.data(), in_r.data() };
    float* outs[] = { out_l.data(), out_r.data() };
    TimeRecord time;
    ProcessContext c;
    c.inputs = ins;
    c.input_count = 2;
    c.outputs = outs;
    c.output_count = 2;
    c.frames = k_block;
    c.time = &time;
    for (auto _ : state) {
        node->process(c);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_InsertNode)->Arg(0)->Arg(1)->ArgName("metering");

} // namespace
