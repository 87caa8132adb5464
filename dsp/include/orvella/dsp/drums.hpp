#pragma once
/** Kesto-Drums, the built-in drum machine ("drums").

    Sixteen pads on the general-MIDI drum notes, each with one one-shot voice
    that is synthesized in one of three characters ("808", "909", "Acoustic")
    or plays the sample loaded onto the pad, behind a kit section: delay and
    reverb sends, drive, crusher, bass and treble shelves, bus compressor,
    volume and a soft clipper.

    Owned by one holder and driven by one thread at a time like every
    Processor. Construction, prepare and load_file allocate; everything marked
    [audio] never does. Voices read their settings when they are hit; the kit
    reads its values at the start of each block. render_pad_preview runs a
    private machine offline for the editor.  */

#include <orvella/dsp/biquad.hpp>
#include <orvella/dsp/processor.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace orvella::dsp {

inline constexpr std::size_t k_drum_pads = 16;
inline constexpr std::size_t k_drum_params = 221;

/** One pad of the drum machine: its identifier, the name shown and the
    general-MIDI drum key that plays it. */
struct DrumPad {
    std::string_view id;
    std::string_view name;
    std::uint8_t key;
};

/** The sixteen pads in pad order, shared with the drum sequencer. */
inline constexpr std::array<DrumPad, k_drum_pads> drum_pads{ {
    { "kick", "Kick", 36 },
    { "rim", "Rim shot", 37 },
    { "snare", "Snare", 38 },
    { "clap", "Clap", 39 },
    { "closed", "Closed hat", 42 },
    { "open", "Open hat", 46 },
    { "low_tom", "Low tom", 45 },
    { "mid_tom", "Mid tom", 47 },
    { "high_tom", "High tom", 50 },
    { "cymbal", "Crash", 49 },
    { "cowbell", "Cowbell", 56 },
    { "clave", "Clave", 75 },
    { "kick2", "Kick 2", 35 },
    { "snare2", "Snare 2", 40 },
    { "ride", "Ride", 51 },
    { "tambourine", "Tambourine", 54 },
} };

/** A sample loaded onto a pad: mono frames at their own rate, shared and
    immutable. */
struct PadSample {
    std::shared_ptr<const std::vector<float>> frames;
    float sample_rate_hz = 0.0f;
};

/** The trapezoidal state-variable section of the drum voices. */
struct DrumSvf {
    float a1 = 0, a2 = 0, a3 = 0, k = 0;
    float ic1 = 0, ic2 = 0;

    /** Designed for `hz` (held within 10 Hz and 0.45 × rate) and `q`, states zero.  [audio] */
    static DrumSvf design(float hz, float q, float rate_hz) noexcept;
    /** The same with the damping k = 1/Q given directly.  [audio] */
    static DrumSvf design_k(float hz, float k, float rate_hz) noexcept;

    /** Runs one sample; mode 0 low pass, 1 band pass, 2 high pass.  [audio] */
    float step(float x, std::uint8_t mode) noexcept;
};

enum class DrumVoiceKind : std::uint8_t { synthesized, sample };

/** The one voice of a pad. Every field is zero or off until a hit. */
struct DrumVoice {
    bool active = false;
    DrumVoiceKind kind = DrumVoiceKind::synthesized;
    // Sample playback.
    double position = 0, step = 0;
    float hold = 0, release_coef = 0, release_env = 0;
    DrumSvf tone_filter;
    std::uint8_t tone_mode = 255;
    std::uint32_t age = 0;
    float gain = 0;
    float pan_left = 0, pan_right = 0, delay_send = 0, reverb_send = 0;
    // Body.
    float freq = 0, sweep = 0, sweep_samples = 0, ratio2 = 0, ratio3 = 0;
    std::array<float, 3> phase{};
    float a1_env = 0, a2_env = 0, a3_env = 0;
    float a1_coef = 0, a2_coef = 0, a3_coef = 0;
    // Noise.
    float noise_level = 0, noise_env = 0, noise_coef = 0;
    DrumSvf noise_filter;
    std::uint8_t noise_mode = 0;
    DrumSvf noise_lowpass;
    bool noise_lowpass_on = false;
    std::uint8_t bursts = 0;
    float burst_samples = 0;
    // Click.
    float click_env = 0, click_coef = 0;
    DrumSvf click_filter;
    // Metal.
    float metal_env = 0, metal_coef = 0;
    std::uint32_t metal_first = 0, metal_count = 0;
    bool metal_sine = false;
    std::array<float, 6> metal_increment{}, metal_phase{};
    DrumSvf metal_filter;
    std::uint8_t metal_mode = 0;
    float drive = 0;
    // Pad shaping.
    float attack_samples = 0, pitch_amount = 0, pitch_coef = 0, pitch_env = 0;
    DrumSvf low_cut, high_cut;
    bool low_cut_on = false, high_cut_on = false;

    /** One mono sample of an active voice, before pan and sends. Draws one
        value from `rng`; stops the voice when it ends.  [audio] */
    float render(const PadSample& sample, std::uint32_t& rng, float rate_hz) noexcept;
};

/** The pad of a general-MIDI drum note, or -1.  [any] */
int drum_pad_for_note(std::uint8_t note) noexcept;

class Drums final : public Processor {
public:
    /** Builds the kit's reverb, delay and compressor. Allocates.  [ui] [worker] */
    Drums();
    ~Drums() override;

    void prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) override;
    void set_param(std::size_t index, float value) noexcept override;
    void process(std::span<float> left, std::span<float> right) noexcept override;
    void reset() noexcept override;
    void read_meters(std::span<float> out) const noexcept override;
    void note_event(const MidiEvent& event) noexcept override;
    void set_tempo(double bpm) noexcept override;
    Result<std::string> load_file(std::string_view slot_id, LoadedFile file) override;

    /** Starts the voice of `pad` (0..15) as a note-on would.  [audio] */
    void trigger_pad(std::size_t pad, std::uint8_t velocity) noexcept;

    // Read-only views for the editor and tests.  [audio]
    const DrumVoice& voice(std::size_t pad) const noexcept { return voices_[pad]; }
    const PadSample& pad_sample(std::size_t pad) const noexcept { return pads_[pad]; }
    std::uint32_t random_state() const noexcept { return rng_; }
    float sample_rate() const noexcept { return sample_rate_; }
    bool any_active() const noexcept;
    const Biquad& shelf(bool high) const noexcept { return high ? high_shelf_ : low_shelf_; }

private:
    void process_piece(std::span<float> left, std::span<float> right) noexcept;

    std::array<DrumVoice, k_drum_pads> voices_{};
    std::array<std::vector<float>, 4> sends_; ///< delay L, delay R, reverb L, reverb R
    std::unique_ptr<Processor> reverb_, delay_, compressor_;
    std::array<PadSample, k_drum_pads> pads_{};
    Biquad low_shelf_, high_shelf_;
    std::array<BiquadState, 2> low_state_{}, high_state_{};
    float shelf_low_db_ = 0.0f, shelf_high_db_ = 0.0f;
    float sample_rate_ = 48000.0f;
    std::array<float, k_drum_params> params_{};
    std::uint32_t rng_ = 0x12345678u;
    float held_left_ = 0.0f, held_right_ = 0.0f;
    std::uint32_t crush_counter_ = 0;
};

/** The synthesized sound of one pad as the given kit values would play it,
    mono at 48000 Hz in whole 512-sample blocks, at most `max_seconds` long
    (rounded up to a block). Reverb, delay, compressor, shelves and volume
    stay at their defaults. Allocates.  [ui] */
std::vector<float> render_pad_preview(std::span<const float> params, std::size_t pad,
                                      float max_seconds);

} // namespace orvella::dsp
