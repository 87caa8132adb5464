#pragma once
// A processor that leaves its audio as it is: for tests of the tools that run
// chains of processors, where only the tool's own arithmetic should show.

#include <orvella/dsp/processor.hpp>

namespace orvella::dsp::test_support {

class PassThroughProcessor final : public Processor {
public:
    void prepare(std::uint32_t, std::size_t) override {}
    void set_param(std::size_t, float) noexcept override {}
    void process(std::span<float>, std::span<float>) noexcept override {}
    void reset() noexcept override {}
};

} // namespace orvella::dsp::test_support
