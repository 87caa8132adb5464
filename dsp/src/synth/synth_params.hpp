/*
 * Names the indices by which the synthesizer reads single values out of its flat parameter arrays.
 * Some values are reached by offset from a neighbour: semitones and fine tuning follow their
 * octave, and an LFO's rate, sync and note follow its shape, so those runs must stay contiguous.
 * The indices 53 to 76 and 102 to 125 have no names because mod_slot computes them.
 */
#pragma once
// Positions of the synthesizer's parameters in its descriptor.

#include <cstddef>

namespace orvella::dsp::synth_param {

enum : std::size_t {
    wave = 0,
    attack = 1,
    decay = 2,
    sustain = 3,
    release = 4,
    cutoff = 5,
    resonance = 6,
    env_amount = 7,
    detune = 8,
    velocity = 9,
    volume = 10,
    bend_range = 11,
    mpe = 12,
    osc1_octave = 13,
    osc1_semi = 14,
    osc1_fine = 15,
    osc1_level = 16,
    osc1_voices = 17,
    osc2_wave = 18,
    osc2_octave = 19,
    osc2_semi = 20,
    osc2_fine = 21,
    osc2_level = 22,
    osc2_voices = 23,
    osc2_detune = 24,
    sub_level = 25,
    sub_octave = 26,
    noise = 27,
    spread = 28,
    drift = 29,
    glide = 30,
    mode = 31,
    filter_type = 32,
    drive = 33,
    key_track = 34,
    lfo1_shape = 35,
    lfo1_rate = 36,
    lfo1_sync = 37,
    lfo1_note = 38,
    lfo1_retrig = 39,
    lfo2_shape = 40,
    lfo2_rate = 41,
    lfo2_sync = 42,
    lfo2_note = 43,
    lfo2_retrig = 44,
    env2_attack = 45,
    env2_decay = 46,
    env2_sustain = 47,
    env2_release = 48,
    macro1 = 49,
    osc1_table = 77,
    osc1_position = 78,
    osc2_table = 79,
    osc2_position = 80,
    fm = 81,
    sync = 82,
    ring = 83,
    fx_chorus = 84,
    fx_delay = 85,
    fx_delay_note = 86,
    fx_delay_feedback = 87,
    fx_reverb = 88,
    fx_reverb_decay = 89,
    arp = 90,
    arp_mode = 91,
    arp_note = 92,
    arp_octaves = 93,
    arp_gate = 94,
    arp_hold = 95,
    lfo1_depth = 96,
    lfo2_depth = 97,
    env2_depth = 126,
};

/** First of the three parameters (source, target, amount) of modulation slot
    `slot` (0..15). */
constexpr std::size_t mod_slot(std::size_t slot) noexcept {
    // Slots 0 to 7 cover 53 to 76, slots 8 to 15 cover 102 to 125, ending just below env2_depth.
    // Slot 9, for example, starts at 102 + 3 * 1 = 105.
    return slot < 8 ? 53 + 3 * slot : 102 + 3 * (slot - 8);
}

// Modulation sources and the targets that act on the whole instrument.
enum : std::size_t { source_mod_wheel = 5, source_macro1 = 7, source_macro4 = 10 };
enum : std::size_t { target_chorus = 15, target_delay = 16, target_reverb = 17 };

} // namespace orvella::dsp::synth_param
