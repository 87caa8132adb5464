#pragma once
// A placeholder for a built-in processor whose own implementation has not
// landed yet: it passes audio through unchanged, stores its parameter values,
// keeps the files loaded into its slots and reports no latency, so that the
// engine, project files and tools work with the real identifiers and
// parameter tables. Each is replaced, never kept, when its processor arrives.

#include <orvella/dsp/processor.hpp>
#include <orvella/dsp/processor_descriptor.hpp>

#include <optional>
#include <span>
#include <vector>

namespace orvella::dsp {

class StandInProcessor final : public Processor {
public:
    /** Starts with every parameter at the descriptor's default. `descriptor`
        must outlive the processor (the registry's always do).  [ui] [worker] */
    explicit StandInProcessor(const ProcessorDescriptor& descriptor);

    void prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) override;
    void set_param(std::size_t index, float value) noexcept override;
    void process(std::span<float> left, std::span<float> right) noexcept override;
    void reset() noexcept override;

    /** Keeps the content in a slot named by the descriptor; a processor
        without slots refuses every file like any effect without files.  [worker] */
    Result<std::string> load_file(std::string_view slot_id, LoadedFile file) override;

    const ProcessorDescriptor& descriptor() const noexcept { return *descriptor_; }
    /** The stored values in descriptor order.  [any] */
    std::span<const float> param_values() const noexcept { return values_; }
    /** What a slot holds, by the slot's position in the descriptor.  [any] */
    const std::optional<LoadedFile>& slot_content(std::size_t slot) const {
        return slots_.at(slot);
    }

private:
    const ProcessorDescriptor* descriptor_;
    std::vector<float> values_;
    std::vector<std::optional<LoadedFile>> slots_;
};

} // namespace orvella::dsp
