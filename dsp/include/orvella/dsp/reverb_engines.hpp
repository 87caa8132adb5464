#pragma once
/** The reverb engines: the sixteen-line feedback delay network of the room,
    hall, space and shimmer reverbs (FdnReverb), the figure-eight plate tank
    (ReverbEngine, also the amp rig's reverb pedal), the two dispersive spring
    loops (SpringReverb) and the colour stage that gives the reverb the filter,
    sample-and-hold and noise of older digital units (ReverbColor).

    Plain single-owner records. Settings are public fields written by the
    owner, who then calls update (FdnReverb) or lets process read them
    (ReverbEngine, SpringReverb). Construction and prepare allocate every line
    for the stored rate; update, clear and process never allocate. All sample
    arithmetic is f32; fractional delays are read with linear interpolation.
    Owned and run by one thread at a time.  [audio] */

#include <orvella/dsp/biquad.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orvella::dsp {

/** A ring of samples with the slot written next. Reading at distance k gives
    the slot k places behind that position: after a write, distance 1 is the
    sample just written; before it, the sample written one frame ago. */
struct ReverbLine {
    std::vector<float> buffer;
    std::uint32_t position = 0;
    float delay = 0.0f; ///< nominal delay in samples, for lines that have one

    /** Zeroed ring of `slots` (at least 2), position 0.  [worker] */
    void allocate(std::size_t slots);
    void clear() noexcept;
    std::uint32_t size() const noexcept { return static_cast<std::uint32_t>(buffer.size()); }

    void write(float x) noexcept {
        buffer[position] = x;
        position = position + 1 == buffer.size() ? 0 : position + 1;
    }
    /** The slot `k` places behind the position, k limited to 1..size.  [audio] */
    float at(std::uint32_t k) const noexcept {
        const std::uint32_t n = size();
        k = k < 1 ? 1 : (k > n ? n : k);
        return buffer[position >= k ? position - k : position + n - k];
    }
    /** Linear interpolation at distance d, clamped to [1, size - 1].  [audio] */
    float read(float d) const noexcept {
        const float top = static_cast<float>(size() - 1);
        d = d < 1.0f ? 1.0f : (d > top ? top : d);
        const auto i = static_cast<std::uint32_t>(d);
        // i is 1..size - 1, so both slots lie within one wrap.
        const std::uint32_t n = size();
        const std::uint32_t ia = position >= i ? position - i : position + n - i;
        const std::uint32_t ib = ia == 0 ? n - 1 : ia - 1;
        const float a = buffer[ia];
        const float b = buffer[ib];
        return a + (b - a) * (d - static_cast<float>(i));
    }
};

/** The sixteen-line network of the room, hall and space reverbs. The reverb
    processor runs it with its own `mix` at 100 (wet only). */
class FdnReverb {
public:
    static constexpr std::size_t line_count = 16;

    float size_class = 1.0f; ///< 0 room, 1 hall, 2 space (rounded, limited)
    float size = 60.0f;      ///< %
    float decay = 2.4f;      ///< s
    float predelay = 20.0f;  ///< ms
    float early = 40.0f;     ///< early/late balance, %
    float treble = 45.0f;    ///< treble decay, % of decay
    float bass = 120.0f;     ///< bass decay, % of decay
    float diffusion = 80.0f; ///< %
    float modulation = 40.0f;
    float low_cut = 100.0f;   ///< Hz
    float high_cut = 9000.0f; ///< Hz
    float width = 100.0f;     ///< %
    float mix = 25.0f;        ///< wet share, %
    float freeze = 0.0f;      ///< on at 0.5 or more
    float mod_rate = 0.37f;   ///< Hz
    float crossover = 250.0f; ///< Hz
    float rate = 48000.0f;

    /** The defaults, prepared for 48000 Hz.  [worker] */
    FdnReverb();

    /** Reallocates every line for `rate`, then update and clear.  [worker] */
    void prepare();
    /** Line lengths, decay gains and damping from the settings.  [audio] */
    void update() noexcept;
    /** Zeroes every line and filter state; oscillator phases run on.  [audio] */
    void clear() noexcept;
    /** Processes min(left, right) frames in place.  [audio] */
    void process(std::span<float> left, std::span<float> right) noexcept;

    /** Derived values, for the editor and tests.  [any] */
    float line_length(std::size_t i) const noexcept { return length_[i]; }
    float damping_coefficient(std::size_t i) const noexcept { return damping_[i]; }
    float low_gain(std::size_t i) const noexcept { return low_gain_[i]; }
    float mid_gain(std::size_t i) const noexcept { return mid_gain_[i]; }
    std::size_t main_line_slots(std::size_t i) const noexcept { return main_[i].buffer.size(); }

private:
    friend struct FdnNetwork;
    float size_scale() const noexcept;

    ReverbLine predelay_line_;
    ReverbLine early_line_;
    std::array<ReverbLine, 4> diffusers_;
    std::array<ReverbLine, line_count> main_;
    std::array<ReverbLine, line_count> echo_;
    std::array<float, line_count> length_{};
    std::array<float, line_count> low_gain_{};
    std::array<float, line_count> mid_gain_{};
    std::array<float, line_count> crossover_state_{};
    std::array<float, line_count> damping_{};
    std::array<float, line_count> damping_state_{};
    std::array<float, line_count> osc_cos_{};
    std::array<float, line_count> osc_sin_{};
    // Per channel: low cut previous input and output, high cut output.
    std::array<float, 2> low_cut_in_{};
    std::array<float, 2> low_cut_out_{};
    std::array<float, 2> high_cut_out_{};
};

/** The plate: a figure-eight tank scaled from 29761 Hz, with pre-delay,
    bandwidth filter, six input all-passes and fourteen output taps. */
class ReverbEngine {
public:
    static constexpr float reference_rate = 29761.0f;

    float predelay = 12.0f;    ///< ms
    float decay = 55.0f;       ///< %, 100 gives a tank gain of 0.98
    float damping = 7000.0f;   ///< Hz
    float high_cut = 12000.0f; ///< Hz, the input bandwidth filter
    float diffusion = 75.0f;   ///< %
    float modulation = 35.0f;  ///< %
    float low_cut = 150.0f;    ///< Hz
    float width = 100.0f;      ///< %
    float mix = 25.0f;         ///< wet share, %
    float freeze = 0.0f;       ///< on at 0.5 or more
    float rate = 48000.0f;

    /** The defaults, prepared for 48000 Hz.  [worker] */
    ReverbEngine();

    /** Reallocates every ring for `rate`, zeroed at position 0, and clears
        the filter states; the LFO phase is kept.  [worker] */
    void prepare();
    /** Zeroes every ring and the bandwidth, damping and low-cut states;
        ring positions and the LFO phase are kept.  [audio] */
    void clear() noexcept;
    /** Processes min(left, right) frames in place.  [audio] */
    void process(std::span<float> left, std::span<float> right) noexcept;

    /** Ring sizes, for tests: 0..5 input all-passes, 6..7 modulated
        all-passes, 8..9 first delays, 10..11 tank all-passes, 12..13 last
        delays (left before right).  [any] */
    std::size_t ring_slots(std::size_t ring) const noexcept;

private:
    friend struct PlateTank;

    ReverbLine predelay_line_;
    std::array<ReverbLine, 6> input_;
    std::array<ReverbLine, 2> modulated_;
    std::array<ReverbLine, 2> first_;
    std::array<ReverbLine, 2> tank_;
    std::array<ReverbLine, 2> last_;
    std::array<float, 2> damping_state_{};
    std::array<float, 2> low_cut_out_{};
    std::array<float, 2> low_cut_in_{};
    float bandwidth_state_ = 0.0f;
    float scale_ = 1.0f;
    float lfo_phase_ = 0.0f;
    float excursion_ = 16.0f;
};

/** The spring: two loops of 40 first-order all-passes each (the chirp of a
    spring), loop filters and output filters. */
class SpringReverb {
public:
    static constexpr std::size_t sections = 40;

    float decay = 2.0f;       ///< s
    float predelay = 20.0f;   ///< ms
    float low_cut = 100.0f;   ///< Hz
    float high_cut = 9000.0f; ///< Hz
    float width = 100.0f;     ///< %
    float treble = 45.0f;     ///< %
    float diffusion = 80.0f;  ///< %, after the colour factor
    bool freeze = false;

    /** Prepared for 48000 Hz.  [worker] */
    SpringReverb();

    /** Stores the rate, allocates the pre-delay ring and both loops, clears
        everything.  [worker] */
    void prepare(std::uint32_t rate_hz);
    /** Zeroes the rings (positions kept) and every filter state.  [audio] */
    void clear() noexcept;
    /** Replaces min(left, right) frames by the wet signal.  [audio] */
    void process(std::span<float> left, std::span<float> right) noexcept;

    std::uint32_t loop_a() const noexcept { return loop_a_; }
    std::uint32_t loop_b() const noexcept { return loop_b_; }

private:
    struct AllPass {
        float x1 = 0.0f;
        float y1 = 0.0f;
    };
    struct Loop {
        ReverbLine ring;
        std::array<AllPass, sections> all_pass{};
        float low = 0.0f;     // low-pass state
        float high_x1 = 0.0f; // high-pass previous input and output
        float high_y1 = 0.0f;
    };

    float rate_ = 48000.0f;
    ReverbLine predelay_line_;
    Loop a_;
    Loop b_;
    std::uint32_t loop_a_ = 0;
    std::uint32_t loop_b_ = 0;
    std::array<float, 2> out_high_x1_{};
    std::array<float, 2> out_high_y1_{};
    std::array<float, 2> out_low_{};
};

/** The colour stage around the reverb: "Clean" (skipped), "80s" (11 kHz,
    32 kHz hold, 12 bits) and "Vintage" (7 kHz, 20 kHz hold, 11 bits, input
    saturation and noise that follows the wet level). */
class ReverbColor {
public:
    enum Mode : std::uint32_t { clean = 0, eighties = 1, vintage = 2 };

    /** Designs the stage for `mode` (0..2) at `rate_hz`; a change of mode
        clears the states and reseeds the noise.  [audio] */
    void set_mode(std::uint32_t mode, float rate_hz) noexcept;
    /** Clears the filters, the hold and the noise envelope and reseeds.  [audio] */
    void reset() noexcept;
    Mode mode() const noexcept { return mode_; }

    /** The input filter (and Vintage's saturation) over min(left, right)
        frames in place; Clean leaves them as they are.  [audio] */
    void process_input(std::span<float> left, std::span<float> right) noexcept;
    /** Anti-alias filter, hold and quantisation, Vintage noise and the
        reconstruction filter over the wet signal in place.  [audio] */
    void process_wet(std::span<float> left, std::span<float> right) noexcept;

    const Biquad& low_pass() const noexcept { return low_pass_; }
    float hold_increment() const noexcept { return hold_increment_; }
    float step() const noexcept { return step_; }

private:
    // Per channel: input, anti-alias and reconstruction sections.
    std::array<BiquadState, 6> states_{};
    Mode mode_ = clean;
    Biquad low_pass_;
    std::array<float, 2> held_{};
    float rate_ = 48000.0f;
    float hold_phase_ = 0.0f;
    float hold_increment_ = 0.0f;
    float step_ = 0.0f;
    float envelope_ = 0.0f;
    float envelope_coefficient_ = 0.0f;
    std::uint32_t noise_ = 0x2545F491u;
};

} // namespace orvella::dsp
