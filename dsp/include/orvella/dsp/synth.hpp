#pragma once
/** Kesto-Synth, the built-in polyphonic instrument ("synth").

    Sixteen voices of two oscillators (classic waves or wavetables, unison up
    to 16, FM, hard sync, ring), sub, noise, six filter types, two envelopes,
    two LFOs, a 16-slot modulation matrix with four macros, MPE, glide, mono
    and legato modes, an arpeggiator and its own chorus, delay and reverb.

    Owned by one holder and driven by one thread at a time like every
    Processor. Construction and load_file allocate; everything else marked
    [audio] never allocates. Parameters exist twice: the targets that set_param
    stores, and a smoothed copy that follows them once per 32-frame chunk and
    feeds the sound. Note-on values, the bend range, MPE and the arpeggiator
    read the targets.  */

#include <orvella/dsp/built_in_effect.hpp>
#include <orvella/dsp/processor.hpp>
#include <orvella/dsp/processor_descriptor.hpp>
#include <orvella/dsp/wavetable.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace orvella::dsp {

inline constexpr std::size_t k_synth_params = 127;
inline constexpr std::size_t k_synth_voices = 16;
inline constexpr std::size_t k_synth_meters = 293;
inline constexpr std::size_t k_synth_targets = 28;

/** Per MIDI channel controller state. */
struct SynthChannel {
    float bend = 0.0f;     ///< -1..1
    float pressure = 0.0f; ///< 0..1
    float timbre = 0.5f;   ///< CC 74 / 127
    float mod_wheel = 0.0f;
    bool sustain = false;
};

enum class EnvStage : std::uint8_t { idle, attack, decay, sustain, release };

struct SynthVoice {
    std::array<float, 16> osc1_phase{};
    std::array<float, 16> osc2_phase{};
    std::array<float, 8> filter{}; ///< four states left, four right
    std::array<float, k_synth_targets> modulation{};
    std::array<float, 2> lfo_phase{};
    std::array<float, 2> lfo_random{};
    std::uint64_t age = 0;
    float velocity_gain = 0.0f;
    float target_pitch = 0.0f; ///< semitones from A4
    float pitch = 0.0f;
    float sub_phase = 0.0f;
    float env1 = 0.0f;
    float static_detune_cents = 0.0f;
    float cutoff_offset_octaves = 0.0f;
    float drift_phase = 0.0f;
    float drift_rate_hz = 0.0f;
    float env2 = 0.0f;
    float cutoff_hz = 0.0f; ///< last filter cutoff, for the meters
    std::uint8_t note = 0;
    std::uint8_t channel = 0;
    std::uint8_t velocity = 0;
    EnvStage env1_stage = EnvStage::idle;
    EnvStage env2_stage = EnvStage::idle;
    bool pedal_held = false;

    bool sounding() const noexcept { return env1_stage != EnvStage::idle; }
};

struct NoteEntry {
    std::uint8_t channel = 0;
    std::uint8_t note = 0;
    std::uint8_t velocity = 0;
};

struct ArpState {
    std::array<bool, 16> held{};
    std::array<NoteEntry, 16> entries{};
    std::size_t count = 0;
    std::size_t keys_down = 0;
    std::uint64_t step = 0;
    float to_next_step = 0.0f;
    float to_gate_end = 0.0f;
    bool sounding = false;
    std::uint8_t sounding_channel = 0;
    std::uint8_t sounding_note = 0;
};

class Synth final : public Processor {
public:
    /** Builds the built-in wavetables if no one has yet, and the internal
        effects. Allocates.  [ui] [worker] */
    Synth();
    ~Synth() override;

    void prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) override;
    void set_param(std::size_t index, float value) noexcept override;
    void process(std::span<float> left, std::span<float> right) noexcept override;
    void reset() noexcept override;
    void read_meters(std::span<float> out) const noexcept override;
    void note_event(const MidiEvent& event) noexcept override;
    void set_tempo(double bpm) noexcept override;
    Result<std::string> load_file(std::string_view slot_id, LoadedFile file) override;

    /** Plays a note as a MIDI note-on would with the arpeggiator off.  [audio] */
    void note_on(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) noexcept;
    /** Releases a note as a MIDI note-off would with the arpeggiator off.  [audio] */
    void note_off(std::uint8_t channel, std::uint8_t note) noexcept;

    /** Overwrites both slices (min of their lengths) with the sounding voices
        at the smoothed parameters, without the internal effects.  [audio] */
    void render_voices(std::span<float> left, std::span<float> right) noexcept;

    /** The part of the modulation matrix that acts on the whole instrument
        (targets 15..24, from the mod wheel and the macros).  [audio] */
    std::array<float, k_synth_targets> global_modulation() const noexcept;

    /** Re-reads the table choice of oscillator 0 or 1.  [audio] */
    void select_table(std::size_t oscillator) noexcept;

    // Read-only views for the editor and tests.  [audio]
    const SynthVoice& voice(std::size_t i) const noexcept { return voices_[i]; }
    const SynthChannel& channel(std::size_t c) const noexcept { return channels_[c]; }
    const ArpState& arp() const noexcept { return arp_; }
    const Wavetable* oscillator_table(std::size_t o) const noexcept { return tables_[o].get(); }
    float smoothed(std::size_t index) const noexcept { return smoothed_[index]; }
    float applied_mix(std::size_t effect) const noexcept { return fx_mix_[effect]; }

private:
    struct Block;

    void start_voice(SynthVoice& v, std::uint8_t c, std::uint8_t n, std::uint8_t vel,
                     bool legato) noexcept;
    void release_voice(SynthVoice& v) noexcept;
    void note_on_as(std::uint8_t c, std::uint8_t n, std::uint8_t vel, bool force_legato) noexcept;
    void all_notes(bool silence) noexcept;
    void smooth(std::size_t frames) noexcept;
    void run_effects(std::span<float> left, std::span<float> right) noexcept;
    void setup_block(Block& b, std::size_t frames) noexcept;
    void render_voice(SynthVoice& v, const Block& b, float* left, float* right,
                      std::size_t frames) noexcept;

    // Arpeggiator.
    void arp_add_note(std::uint8_t c, std::uint8_t n, std::uint8_t vel) noexcept;
    void arp_release(std::uint8_t c, std::uint8_t n) noexcept;
    void arp_start() noexcept;
    void arp_keep_held() noexcept;
    void arp_stop_note() noexcept;
    void arp_clear() noexcept;
    void arp_clock(std::span<float> left, std::span<float> right) noexcept;
    void arp_play_step(float step_samples, float gate_samples) noexcept;

    float random() noexcept;
    float random_unit() noexcept { return random() * 0.5f + 0.5f; }
    bool target_on(std::size_t index) const noexcept { return targets_[index] >= 0.5f; }

    std::array<float, 2048> display_{};
    std::size_t display_pos_ = 0;
    ArpState arp_;
    std::array<SynthChannel, 16> channels_{};
    std::array<SynthVoice, k_synth_voices> voices_{};
    std::array<SharedWavetable, 2> tables_;
    std::array<std::unique_ptr<Processor>, 3> effects_; ///< chorus, delay, reverb
    std::array<const ProcessorDescriptor*, 3> fx_descriptors_{};
    std::array<float, 3> fx_mix_{};
    std::uint64_t note_counter_ = 0;
    std::array<NoteEntry, 16> mono_stack_{};
    std::size_t mono_count_ = 0;
    double tempo_ = 120.0;
    std::array<float, 2> free_lfo_phase_{};
    std::array<SharedWavetable, 2> loaded_;
    float sample_rate_ = 48000.0f;
    std::array<float, k_synth_params> targets_{};
    std::array<float, k_synth_params> smoothed_{};
    std::uint32_t random_state_ = 0x9E3779B9u;

    const ProcessorDescriptor* descriptor_ = nullptr;
    std::array<bool, k_synth_params> jumps_{};
    std::array<float, k_synth_params> snap_{};
};

} // namespace orvella::dsp
