#pragma once
/** Limiter: the brickwall peak limiter ("limiter", "Kesto-Limit"), also the
    last stage of the mastering chain.

    Input gain, sample-peak or true-peak detection, per-channel targets linked
    by "link", the look-ahead core (LimiterCore) with one release follower or,
    with "auto", a fast and a slow one, a final clip at the ceiling, unity-gain
    monitoring, an audition of what is removed and a comparison with the
    input at the output's loudness. Ten meters (limiter_meters).

    Construction and prepare allocate; set_param, process, reset, latency and
    read_meters never do. A look-ahead or true-peak change takes effect, and
    clears the core, at the next block. Owned and run by one thread at a
    time.  [audio] */

#include <orvella/dsp/processor.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace orvella::dsp {

namespace detail {
class LimiterStage;
}

/** The limiter's look-ahead in samples for a "lookahead" value in ms:
    clamp(ms, 0.1, 5) * 0.001 * rate in f32, truncated, at least 1.  [any] */
std::uint32_t limiter_lookahead_samples(float lookahead_ms, float rate) noexcept;

class Limiter final : public Processor {
public:
    static constexpr std::size_t param_count = 10;
    /** The parameters by index, in the order of the registry's table. */
    enum Param : std::size_t {
        input = 0,
        ceiling,
        release,
        lookahead,
        auto_release,
        link,
        true_peak,
        unity,
        audition,
        compare,
    };

    /** Defaults at 48000 Hz: a core for 5 ms, set to 2 ms.  [ui] [worker] */
    Limiter();
    ~Limiter() override;

    void prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) override;
    void set_param(std::size_t index, float value) noexcept override;
    void process(std::span<float> left, std::span<float> right) noexcept override;
    /** Clears signal memory and loudness statistics; the comparison gain stays.  [audio] */
    void reset() noexcept override;
    /** Look-ahead - 1, or look-ahead + 5 with true peak: the audio path's delay.  [audio] */
    std::uint32_t latency() const noexcept override;
    void read_meters(std::span<float> out) const noexcept override;
    /** Off: the input and output loudness and the true peak keep their
        last values (the comparison keeps them running while it is on);
        the output is the same to the bit either way.  [audio] */
    void set_display(bool on) noexcept override { display_ = on; }

    /** The linear gain that `compare` applies to the input.  [any] */
    float compare_gain() const noexcept;

private:
    void apply_lookahead() noexcept;

    std::unique_ptr<detail::LimiterStage> stage_;
    std::array<float, param_count> params_{};
    std::uint64_t window_ = 0;
    std::uint64_t extra_delay_ = 0;
    bool display_ = true;
};

} // namespace orvella::dsp
