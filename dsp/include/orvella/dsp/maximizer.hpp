#pragma once
/** Maximizer: the mastering limiter ("maximizer", "Kesto-Max").

    The limiter's path with a fixed 1.5 ms look-ahead, true-peak detection
    always on, a gain instead of an input gain, and three styles that set the
    release and a soft clipper ahead of the limiting: Transparent (no
    clipping, fast and slow followers averaged), Punchy and Loud (clipping
    from 0.925 and 0.825 of the ceiling, faster release). Ten meters, as the
    limiter's.

    Construction and prepare allocate; set_param, process, reset, latency and
    read_meters never do. Owned and run by one thread at a time.  [audio] */

#include <orvella/dsp/processor.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace orvella::dsp {

namespace detail {
class LimiterStage;
}

/** The maximizer's soft clipper of amount k at ceiling c: values up to
    h = (1 - 0.25 k) c pass, larger ones bend toward h + w/2 with
    w = max(2c - h, 1e-6). The amount 0 passes everything.  [any] */
float maximizer_soft_clip(float x, float amount, float ceiling) noexcept;

/** The look-ahead of the maximizer at a rate: trunc(0.0015 * rate), at least 2.  [any] */
std::uint32_t maximizer_lookahead_samples(std::uint32_t rate_hz) noexcept;

class Maximizer final : public Processor {
public:
    static constexpr std::size_t param_count = 8;
    /** The parameters by index, in the order of the registry's table. */
    enum Param : std::size_t {
        gain = 0,
        ceiling,
        release,
        style,
        link,
        unity,
        audition,
        compare,
    };

    /** Defaults at 48000 Hz: 72 samples of look-ahead, latency 77.  [ui] [worker] */
    Maximizer();
    ~Maximizer() override;

    void prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) override;
    void set_param(std::size_t index, float value) noexcept override;
    void process(std::span<float> left, std::span<float> right) noexcept override;
    /** Clears signal memory and loudness statistics; the comparison gain stays.  [audio] */
    void reset() noexcept override;
    /** The core's delay: look-ahead + 5.  [audio] */
    std::uint32_t latency() const noexcept override;
    void read_meters(std::span<float> out) const noexcept override;

    float compare_gain() const noexcept;

private:
    std::unique_ptr<detail::LimiterStage> stage_;
    std::array<float, param_count> params_{};
};

} // namespace orvella::dsp
