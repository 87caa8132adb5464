#pragma once
/** AmpRig: the built-in processor "amp_rig" ("Kesto-Amp"), a whole guitar or
    bass rig. The stereo input is folded to mono, gated, run through up to
    eight pedals, an amp (a built-in model's neural captures, the simulated
    circuit of a model without captures, or the user's own captures), a
    four-band tone stack (captures only: a simulated amp has its own), one of
    nine built-in cabinets, the user's impulse response by convolution, the
    output level, and finally through the time-based pedals (delays and
    reverb), which run in stereo.

    Ownership and threads: one owner calls every operation in turn. The
    constructor, prepare and load_file allocate [worker]; set_param,
    process, reset, latency and read_meters never allocate, lock or wait
    [audio]. Captures and impulse responses loaded through load_file are
    brought to the running rate by the next prepare; until then a new capture
    set passes the signal unchanged and a new impulse response leaves the
    previous convolver playing.  */

#include <orvella/dsp/biquad.hpp>
#include <orvella/dsp/capture_set.hpp>
#include <orvella/dsp/convolver.hpp>
#include <orvella/dsp/pedal.hpp>
#include <orvella/dsp/processor.hpp>
#include <orvella/dsp/simulated_amp.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::dsp {

class AmpRig final : public Processor {
public:
    static constexpr std::size_t k_param_count = 51;
    static constexpr std::size_t k_pedal_count = 8;
    static constexpr std::size_t k_amp_models = 13;

    /** Parameter indices (descriptor order). */
    enum Param : std::size_t {
        input = 0,
        gate = 1,
        gain = 2,
        bass = 3,
        mid = 4,
        treble = 5,
        presence = 6,
        master = 7,
        cab = 8,
        normalize = 9,
        amp = 30,
    };
    /** The first of pedal slot `slot`'s five parameters (slot 0..7): kind,
        switch, knob 1, knob 2, knob 3.  [any] */
    static constexpr std::size_t pedal_param(std::size_t slot) noexcept {
        return slot < 4 ? 10 + 5 * slot : 31 + 5 * (slot - 4);
    }

    /** The user's impulse response as load_file stores it: mono, unit energy
        (unless silent), at most two seconds, at its own rate. */
    struct ImpulseResponse {
        std::vector<float> samples;
        std::uint32_t rate_hz = 0;
    };

    /** Every parameter at its default, ready for 48000 Hz; copies the
        built-in captures of each amp model into sets of its own.  [worker] */
    AmpRig();

    /** Rebuilds everything that depends on the rate or the block size
        (captures, cabinets, pedals, the convolver of a stored impulse
        response), then runs 100 ms of silence so the first block starts
        settled.  [worker] */
    void prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) override;
    /** Stores the value unclamped; an index above 50 is ignored.  [audio] */
    void set_param(std::size_t index, float value) noexcept override;
    /** One block in place. A block longer than the prepared size is taken in
        pieces of that size. Before the first prepare nothing changes.  [audio] */
    void process(std::span<float> left, std::span<float> right) noexcept override;
    /** Clears the running states back to the settled state of prepare;
        parameters, counters and meters stay.  [audio] */
    void reset() noexcept override;
    /** Capture latency of the amp plus the largest of the pedals' captures,
        plus 128 when a convolver exists.  [audio] */
    std::uint32_t latency() const noexcept override;
    /** Input level, output level (dB) of the last block.  [audio] */
    void read_meters(std::span<float> out) const noexcept override;
    /** "amp" and "pedal1".."pedal8": capture files; "ir": an impulse
        response as decoded audio. A failure keeps what was loaded.  [worker] */
    Result<std::string> load_file(std::string_view slot_id, LoadedFile file) override;

    /** The parameter values as stored.  [any] */
    std::span<const float> params() const noexcept { return params_; }
    /** The stored user impulse response, if any.  [any] */
    const std::optional<ImpulseResponse>& impulse_response() const noexcept { return response_; }
    /** The user's capture set ("amp"), if loaded.  [any] */
    const std::optional<CaptureSet>& user_captures() const noexcept { return user_set_; }
    /** Pedal slot `slot` (0..7).  [any] */
    const Pedal& pedal(std::size_t slot) const noexcept { return pedals_[slot]; }

private:
    void apply_params() noexcept;
    void process_block(std::span<float> left, std::span<float> right) noexcept;
    std::uint64_t amp_choice() const noexcept;
    std::uint64_t cab_choice() const noexcept;
    /** The capture set that plays for amp choice `a`, or null.  [audio] */
    CaptureSet* amp_set(std::uint64_t a) noexcept;
    const CaptureSet* amp_set(std::uint64_t a) const noexcept;
    void settle_captures();

    struct ToneSection {
        Biquad coefficients;
        BiquadState state;
    };

    SimulatedAmp simulated_;
    std::optional<CaptureSet> user_set_;
    std::array<Pedal, k_pedal_count> pedals_;
    std::array<std::optional<CaptureSet>, k_amp_models> builtin_sets_;
    std::vector<float> compensation_;
    std::vector<float> mono_;
    std::vector<float> second_;
    /// The built-in cabinets at the running rate, last tap first.
    std::array<std::vector<float>, 9> cabinets_reversed_;
    // Doubled ring: each sample is written at p and p + N, so the last L
    // samples are always one contiguous run.
    std::vector<float> cabinet_ring_;
    std::size_t cabinet_ring_length_ = 0;
    std::optional<ImpulseResponse> response_;
    std::optional<Convolver> convolver_;
    std::size_t compensation_position_ = 0;
    std::array<ToneSection, 4> tone_;
    std::size_t cabinet_position_ = 0;
    float dc_x1_ = 0.0f, dc_y1_ = 0.0f;
    float settled_dc_x1_ = 0.0f, settled_dc_y1_ = 0.0f;
    std::optional<std::uint64_t> last_amp_;
    std::uint64_t mute_left_ = 0;
    std::uint64_t fade_left_ = 0;
    float block_input_peak_ = 0.0f;
    float block_output_peak_ = 0.0f;
    float input_level_db_ = -120.0f;
    float output_level_db_ = -120.0f;
    std::array<float, k_param_count> params_ {};
    std::uint32_t rate_ = 48000;
    float gate_envelope_ = 0.0f;
    float gate_gain_ = 1.0f;
    bool dirty_ = true;
};

} // namespace orvella::dsp
