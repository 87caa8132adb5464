#pragma once
/** Gate: the gate, expander and ducker ("gate", "Kesto-Gate") and the gate
    section of the channel strip.

    A detector (the input or an external sidechain, through a sidechain
    high-pass and low-pass) follows its peak with an instant rise and a
    12 ms fall and drives an open / hold / closed state with hysteresis.
    Gate: full signal when open, the range gain when closed. Expander: unity
    when open, downward expansion below the closing threshold when closed.
    Ducker: the range gain while the key is present, unity otherwise.
    Look-ahead, listen and two meters (gain, input).

    prepare allocates the look-ahead lines; set_param, process, reset and
    read_meters never allocate. Owned and run by one thread at a time.  [audio] */

#include <orvella/dsp/compressor.hpp>
#include <orvella/dsp/processor.hpp>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace orvella::dsp {

class Gate final : public Processor {
public:
    static constexpr std::size_t param_count = 12;
    enum class Mode : std::uint32_t { gate = 0, expander = 1, ducker = 2 };

    /** Default parameters at 48000 Hz, closed, gain 0, no look-ahead lines
        (blocks before prepare pass undelayed).  [ui] [worker] */
    Gate();

    void prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) override;
    void set_param(std::size_t index, float value) noexcept override;
    void process(std::span<float> left, std::span<float> right) noexcept override;
    void process_sidechain(std::span<float> left, std::span<float> right,
                           std::span<const float> side_left,
                           std::span<const float> side_right) noexcept override;
    void reset() noexcept override;
    std::uint32_t latency() const noexcept override;
    /** Gain (dB), then the block's input level (dB).  [audio] */
    void read_meters(std::span<float> out) const noexcept override;

    /** For the channel strip: stores a parameter without updating.  [audio] */
    void store_param(std::size_t index, float value) noexcept {
        if (index < param_count) {
            params_[index] = value;
        }
    }
    float param(std::size_t index) const noexcept {
        return index < param_count ? params_[index] : 0.0f;
    }
    /** Recomputes coefficients and both sidechain filters.  [audio] */
    void update() noexcept;
    /** Gates min(left, right) frames in place; a sidechain given as its left
        slice alone keys both detector channels.  [audio] */
    void gate_block(std::span<float> left, std::span<float> right,
                    const SidechainInput* sidechain) noexcept;

    bool is_open() const noexcept { return open_; }
    float gain() const noexcept { return gain_; }
    /** Whether the sidechain low-pass is in use at these settings.  [any] */
    bool low_pass_on() const noexcept { return lp_on_; }

private:
    struct Section {
        double a1 = 0, a2 = 0, b0 = 1, b1 = 0, b2 = 0;
    };
    struct State {
        double s1 = 0, s2 = 0;
    };
    static double step(const Section& f, State& s, double x) noexcept {
        const double y = f.b0 * x + s.s1;
        s.s1 = f.b1 * x - f.a1 * y + s.s2;
        s.s2 = f.b2 * x - f.a2 * y;
        return y;
    }
    Mode mode() const noexcept;
    float range_gain() const noexcept;

    std::array<std::vector<float>, 2> lines_;
    std::array<float, param_count> params_{};
    Section high_pass_, low_pass_;
    std::array<State, 2> hp_state_{}, lp_state_{};
    std::uint64_t write_ = 0;
    float rate_ = 48000.0f;
    std::uint32_t hold_ = 0;
    float gain_ = 0.0f;
    float follower_ = 0.0f;
    float input_db_ = -120.0f;
    float attack_ = 0.0f, release_ = 0.0f, follow_ = 0.0f;
    bool open_ = false;
    bool lp_on_ = false;
};

} // namespace orvella::dsp
