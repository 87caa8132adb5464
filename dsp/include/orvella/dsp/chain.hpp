#pragma once
/** Chain: the mastering and vocal chains as one processor.

    A chain owns one built-in processor per stage and runs the active ones in
    its stage order. Its parameters are its twelve own controls followed by
    every stage's parameters (chain_descriptor.hpp); a stage parameter reaches
    its stage through up to two macro links (chain_params.hpp), clamped to its
    range and only when that value changed. Around the stages the chain meters
    input and output loudness, peaks and (when an editor shows them) spectra.
    The mastering chain can follow a loudness target, correcting its loudness
    control a few times at 3 dB per second, and can play the dry input,
    delayed by the chain latency and matched in loudness, for comparison.

    Construction and prepare allocate; every other operation runs on the
    owner's thread without allocating.  [audio] */

#include <orvella/dsp/chain_params.hpp>
#include <orvella/dsp/loudness_meter.hpp>
#include <orvella/dsp/processor.hpp>
#include <orvella/dsp/processor_descriptor.hpp>
#include <orvella/dsp/spectrum_analyzer.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace orvella::dsp {

class Chain final : public Processor {
public:
    /** Makes the processor of one stage; create_processor in the product,
        a spy in tests. */
    using StageMaker = std::function<std::unique_ptr<Processor>(std::string_view)>;

    /** A chain of `kind` described by `descriptor` (which must outlive it;
        the registry's do) over `stage_ids` in default order, the first
        `reorderable` of which follow the order control. Every stage starts
        with its effective default values. A stage that is not a built-in
        processor, or that `make_stage` cannot make, ends the program.
        Allocates.  [ui] [worker] */
    Chain(ChainKind kind, const ProcessorDescriptor& descriptor,
          std::span<const std::string_view> stage_ids, std::size_t reorderable,
          const StageMaker& make_stage);

    void prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) override;
    void set_param(std::size_t index, float value) noexcept override;
    void process(std::span<float> left, std::span<float> right) noexcept override;
    void reset() noexcept override;
    /** The sum of the active stages' latencies.  [audio] */
    std::uint32_t latency() const noexcept override;
    void read_meters(std::span<float> out) const noexcept override;
    void set_display(bool on) noexcept override;
    void set_tempo(double bpm) noexcept override;

    /** Whether stage `stage` (default-order index) is processed and counted
        in the latency: the vocal chain's "take" switch leaves out pitch
        correction, delay and reverb.  [any] */
    bool stage_active(std::size_t stage) const noexcept;

    /** The stage indices in processing order; the first stage_count are used.  [any] */
    const std::array<std::size_t, 8>& order() const noexcept { return order_; }
    std::size_t stage_count() const noexcept { return stages_.size(); }
    /** The loudness offset that target following adds, dB.  [any] */
    float follow_offset_db() const noexcept { return follow_.offset_db; }
    /** Loudness corrections made by the current follow run.  [any] */
    unsigned follow_corrections() const noexcept { return follow_.corrections; }
    /** The gain that matches the dry input to the processed loudness.  [any] */
    float compare_gain() const noexcept { return compare_gain_; }

private:
    struct Stage {
        std::string_view id;
        std::unique_ptr<Processor> processor;
        std::size_t meter_offset = 0;
        std::size_t meter_count = 0;
        bool skipped_by_take = false;
    };
    struct ParamTarget {
        std::size_t stage = 0;
        std::size_t index = 0;
    };
    struct Follow {
        bool on = false;
        bool desired_set = false;
        float desired_db = 0.0f;
        bool ramping = false;
        float goal_db = 0.0f;
        double in_energy_s = 0.0;
        double out_energy_s = 0.0;
        double measured_s = 0.0;
        float warm_up_s = 0.5f;
        bool settled = false;
        unsigned corrections = 0;
        float offset_db = 0.0f;
        float applied_offset_db = 0.0f;
    };

    bool mastering() const noexcept { return kind_ == ChainKind::mastering; }
    std::size_t order_control() const noexcept { return mastering() ? 9 : 10; }
    void push_param(std::size_t index) noexcept;
    void push_control(std::size_t control) noexcept;
    void restart_follow_measurement() noexcept;
    void follow_target(std::size_t frames) noexcept;
    void measure_follow(float block_s) noexcept;

    ChainKind kind_;
    const ProcessorDescriptor* descriptor_;
    std::vector<float> values_;
    std::array<float, 12> macros_{};
    std::vector<MacroLinks> links_;           // per stage parameter (index - 12)
    std::vector<ParamTarget> targets_;        // per stage parameter (index - 12)
    std::vector<float> last_sent_;            // per stage parameter (index - 12)
    std::array<std::vector<std::size_t>, 12> linked_; // chain indices reading each control
    std::vector<Stage> stages_;
    std::array<std::size_t, 8> order_{ 0, 1, 2, 3, 4, 5, 6, 7 };
    std::size_t reorderable_ = 0;

    float rate_ = 48000.0f;
    LoudnessMeter input_meter_{ 48000 };
    LoudnessMeter output_meter_{ 48000 };
    SpectrumAnalyzer input_spectrum_;
    SpectrumAnalyzer output_spectrum_;
    bool display_ = false;

    std::vector<float> ring_left_, ring_right_;
    std::uint64_t ring_position_ = 0;
    float compare_gain_ = 1.0f;
    Follow follow_;
};

/** The factory's chains: "mastering" or "vocals" over the built-in stage
    processors; nullptr for any other identifier. Allocates.  [ui] [worker] */
std::unique_ptr<Processor> make_chain_processor(std::string_view id);

} // namespace orvella::dsp
