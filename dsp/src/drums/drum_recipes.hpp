/*
 * Holds the constant tables that a synthesized drum hit is built from: one Recipe per sound and
 * character, plus the pad-to-sound, tom frequency and gain tables. Each recipe is composed at
 * compile time by nesting small helpers: body or none supplies a zeroed start, noise, click and
 * metal each fill in their own layer, and out sets the output stage. A layer whose level stays
 * zero is skipped by the voice. Drums::trigger_pad finds the sound of a pad, picks the recipe by
 * character and scales it with the pad's settings.
 */
#pragma once
// The fixed recipes of the synthesized drum sounds, per sound and character.

#include <array>
#include <cstddef>
#include <cstdint>

namespace orvella::dsp::drum_recipes {

// These numbers go straight to DrumSvf::step, which takes 0 as low-pass, 1 as band-pass and
// anything else as high-pass, so the values must not be reordered.
enum Mode : std::uint8_t { low_pass = 0, band_pass = 1, high_pass = 2 };

// Frequencies are in Hz and times in seconds. A decay is the time to fall 60 dB, while sweep_time
// is the time constant of an exponential. The sweep is a share of freq added at the start: 50 Hz
// with a sweep of 2 begins at 150 Hz and falls back towards 50. The ratios multiply the swept
// frequency of the first partial, so the upper partials sweep along with it.
struct Recipe {
    // Body: up to three sine partials with a falling sweep on the first.
    float freq, sweep, sweep_time, level1, decay1, ratio2, level2, decay2, ratio3, level3, decay3;
    // Noise.
    float noise_level, noise_decay;
    // With the flag set, a decay setting of 25 % halves the noise time instead of quartering it,
    // so the tail reacts less strongly to the control.
    bool noise_sqrt_decay;
    // The cutoff is only a starting point: the trigger scales it by velocity, tone and the square
    // root of the pitch ratio.
    float noise_cutoff, noise_q;
    Mode noise_mode;
    // Zero leaves this second noise filter out.
    float noise_lowpass;
    // Number of short noise bursts before the tail; zero starts the tail at once.
    std::uint8_t bursts;
    // Seconds from one burst to the next: 3 bursts at 0.011 s occupy the first 0.033 s, and the
    // tail begins after them.
    float burst_spacing;
    // Click.
    float click_level, click_decay;
    // Metal: oscillators first..first+count-1 of the metal bank, numbered from 1.
    float metal_level, metal_decay;
    // Because the numbering starts at 1, a first of 0 occurs only in recipes without a metal
    // layer, and the trigger has to subtract 1 before indexing the bank.
    std::uint8_t metal_first, metal_count;
    // Multiplies the frequency of the whole bank, so 1.3 moves the 205.3 Hz oscillator to about
    // 267 Hz.
    float metal_scale;
    // Selects sine oscillators; otherwise they are square waves.
    bool metal_sine;
    float metal_cutoff, metal_q;
    Mode metal_mode;
    // Output.
    float gain, drive;
};

// Frequencies in Hz before the recipe's scale and the pad's tuning. The voice has room for exactly
// six oscillators and clamps its range to that, so a change of size here must be matched there.
inline constexpr std::array<float, 6> k_metal_freqs{
    205.3f, 304.4f, 369.6f, 522.7f, 540.0f, 800.0f
};

// The order is that of the rows in k_recipes, and k_pad_sound refers to it; a new sound needs its
// row at the same place.
enum Sound : std::size_t {
    kick,
    rim,
    snare,
    clap,
    closed,
    open,
    tom,
    crash,
    cowbell,
    clave,
    ride,
    tambourine,
    // Not a sound but their number, which sizes k_recipes; it has to stay last.
    sounds
};

// Pad -> sound; the toms share one recipe and differ in their body frequency.
inline constexpr std::array<Sound, 16> k_pad_sound{ kick, rim,   snare, clap,      closed,  open,
                                                    tom,  tom,   tom,   crash,     cowbell, clave,
                                                    kick, snare, ride,  tambourine };

// Body frequency of the low, mid and high tom per character.
inline constexpr float k_tom_freq[3][3] = { { 90, 130, 180 },
                                            { 94.5f, 136.5f, 189 },
                                            { 90, 130, 180 } };

// Loudness correction by [pad][character], multiplied with the recipe's own gain. The rows follow
// pads and not sounds, so the second kick and second snare repeat the rows of the first ones, and
// each tom can have its own values although all three share a recipe.
inline constexpr float k_character_gain[16][3] = {
    { 1, 0.912f, 1.012f },      { 0.892f, 1.216f, 1.95f },  { 1.48f, 2.213f, 2.162f },
    { 1.819f, 1.905f, 3.091f }, { 2.631f, 2.63f, 3.389f },  { 3.311f, 3.02f, 3.673f },
    { 1.413f, 1.38f, 1.333f },  { 1.397f, 1.413f, 1.413f }, { 1.365f, 1.38f, 1.381f },
    { 3.236f, 2.542f, 5.559f }, { 1.445f, 1.445f, 1.396f }, { 1.096f, 0.891f, 0.989f },
    { 1, 0.912f, 1.012f },      { 1.48f, 2.213f, 2.162f },  { 2.985f, 2.985f, 3.09f },
    { 1.122f, 1.82f, 1.737f },
};

// Starts a recipe with every other layer at zero, so it has to be the innermost call of a nest.
// The second and third partials are optional, since a level of 0 keeps them from being computed.
constexpr Recipe body(float freq, float sweep, float sweep_time, float level1, float decay1,
                      float ratio2 = 0, float level2 = 0, float decay2 = 0, float ratio3 = 0,
                      float level3 = 0, float decay3 = 0) {
    Recipe r{};
    r.freq = freq;
    r.sweep = sweep;
    r.sweep_time = sweep_time;
    r.level1 = level1;
    r.decay1 = decay1;
    r.ratio2 = ratio2;
    r.level2 = level2;
    r.decay2 = decay2;
    r.ratio3 = ratio3;
    r.level3 = level3;
    r.decay3 = decay3;
    return r;
}

// Replaces only the noise fields of the recipe it is handed and returns the copy, so it can wrap
// body, none or another layer. Without the last three arguments there is no extra low-pass and no
// burst.
constexpr Recipe noise(Recipe r, float level, float decay, bool sqrt_decay, float cutoff, float q,
                       Mode mode, float lowpass = 0, std::uint8_t bursts = 0, float spacing = 0) {
    r.noise_level = level;
    r.noise_decay = decay;
    r.noise_sqrt_decay = sqrt_decay;
    r.noise_cutoff = cutoff;
    r.noise_q = q;
    r.noise_mode = mode;
    r.noise_lowpass = lowpass;
    r.bursts = bursts;
    r.burst_spacing = spacing;
    return r;
}

// The click has no filter fields: the voice always sends it through a high-pass based on 2500 Hz.
// Its decay is not scaled by the decay setting either.
constexpr Recipe click(Recipe r, float level, float decay) {
    r.click_level = level;
    r.click_decay = decay;
    return r;
}

// Takes the first and last oscillator, both included and counted from 1.
constexpr Recipe metal(Recipe r, float level, float decay, std::uint8_t first, std::uint8_t last,
                       float scale, bool sine, float cutoff, float q, Mode mode) {
    r.metal_level = level;
    r.metal_decay = decay;
    r.metal_first = first;
    // The range 5 to 6 gives a count of 2, the 540 and 800 Hz oscillators; 1 to 6 gives the whole
    // bank.
    r.metal_count = static_cast<std::uint8_t>(last - first + 1);
    r.metal_scale = scale;
    r.metal_sine = sine;
    r.metal_cutoff = cutoff;
    r.metal_q = q;
    r.metal_mode = mode;
    return r;
}

// Belongs around every finished recipe, because the gain is zero until it is set here and the
// voice multiplies by it. A drive of 0 bypasses the voice's saturation.
constexpr Recipe out(Recipe r, float gain, float drive) {
    r.gain = gain;
    r.drive = drive;
    return r;
}

// Start for sounds without a body: its freq of 0 makes the voice skip the sine partials.
constexpr Recipe none{};
constexpr bool d = false;  // noise decay scaled by the decay setting
constexpr bool sqd = true; // ... by its square root
// Readable names for the sine argument of metal.
constexpr bool square = false;
constexpr bool sine = true;

// [sound][character: 808, 909, Acoustic]
inline constexpr Recipe k_recipes[sounds][3] = {
    { // kick
      out(click(body(50, 2, 0.025f, 1, 0.55f), 0.15f, 0.004f), 2.6f, 0),
      out(click(noise(body(54, 3.5f, 0.012f, 1, 0.32f), 0.15f, 0.02f, d, 1500, 0.8f, band_pass),
                0.45f, 0.006f),
          2.3f, 0.35f),
      out(click(noise(body(62, 0.35f, 0.02f, 1, 0.28f, 1.55f, 0.35f, 0.09f, 2.3f, 0.15f, 0.05f),
                      0.35f, 0.12f, d, 180, 0.8f, low_pass),
                0.6f, 0.003f),
          2.2f, 0.15f) },
    { // rim shot
      out(noise(body(1700, 0, 0.01f, 0.8f, 0.012f, 0.29f, 0.8f, 0.012f), 0.4f, 0.006f, d, 2000,
                0.7f, high_pass),
          2.2f, 0),
      out(click(body(1800, 0.2f, 0.002f, 0.7f, 0.015f, 0.5f, 0.4f, 0.01f), 0.5f, 0.002f), 2, 0),
      out(click(noise(body(520, 0, 0.01f, 0.4f, 0.04f), 0.9f, 0.03f, d, 1800, 1.2f, band_pass),
                0.5f, 0.001f),
          1.8f, 0) },
    { // snare
      out(noise(body(180, 0, 0.01f, 0.5f, 0.12f, 1.83f, 0.5f, 0.12f), 0.7f, 0.2f, d, 3500, 0.7f,
                high_pass),
          1.5f, 0),
      out(click(noise(body(190, 0.4f, 0.01f, 0.6f, 0.09f, 1.75f, 0.35f, 0.07f), 0.8f, 0.18f, d,
                      1800, 0.7f, high_pass, 9000),
                0.2f, 0.002f),
          1.4f, 0.2f),
      out(click(
              noise(body(200, 0.15f, 0.008f, 0.55f, 0.07f, 1.5f, 0.3f, 0.05f, 2.25f, 0.2f, 0.035f),
                    0.9f, 0.24f, d, 4500, 0.5f, band_pass),
              0.5f, 0.0015f),
          1.5f, 0.3f) },
    { // clap
      out(noise(none, 1, 0.18f, sqd, 1100, 2, band_pass, 0, 3, 0.011f), 2.2f, 0),
      out(noise(none, 1, 0.25f, sqd, 1200, 1.6f, band_pass, 0, 4, 0.009f), 2, 0.1f),
      out(noise(none, 1, 0.3f, sqd, 1500, 1, band_pass, 0, 6, 0.007f), 1.8f, 0) },
    { // closed hat
      out(metal(noise(none, 0.15f, 0.05f, d, 8500, 0.7f, high_pass), 1, 0.05f, 1, 6, 1, square,
                8500, 1.2f, high_pass),
          1.3f, 0),
      out(metal(noise(none, 0.5f, 0.05f, d, 9000, 0.7f, high_pass), 0.7f, 0.045f, 1, 6, 1.3f,
                square, 9500, 1, high_pass),
          1.3f, 0),
      out(metal(click(noise(none, 0.7f, 0.055f, d, 9000, 0.6f, band_pass), 0.3f, 0.001f), 0.5f,
                0.06f, 1, 6, 2.2f, sine, 7000, 0.8f, high_pass),
          1.4f, 0) },
    { // open hat
      out(metal(noise(none, 0.15f, 0.4f, d, 8500, 0.7f, high_pass), 1, 0.4f, 1, 6, 1, square, 8500,
                1.2f, high_pass),
          1.3f, 0),
      out(metal(noise(none, 0.5f, 0.38f, d, 9000, 0.7f, high_pass), 0.7f, 0.35f, 1, 6, 1.3f, square,
                9500, 1, high_pass),
          1.3f, 0),
      out(metal(click(noise(none, 0.7f, 0.45f, d, 9000, 0.6f, band_pass), 0.3f, 0.001f), 0.5f,
                0.45f, 1, 6, 2.2f, sine, 7000, 0.8f, high_pass),
          1.4f, 0) },
    { // toms (body frequency per pad)
      out(noise(body(0, 0.35f, 0.06f, 1, 0.3f), 0.12f, 0.05f, d, 6000, 0.7f, low_pass), 1.6f, 0),
      out(click(noise(body(0, 0.6f, 0.04f, 1, 0.28f), 0.18f, 0.06f, d, 4000, 0.7f, low_pass), 0.2f,
                0.002f),
          1.6f, 0),
      out(click(noise(body(0, 0.12f, 0.08f, 1, 0.35f, 1.5f, 0.35f, 0.15f, 2.1f, 0.15f, 0.08f),
                      0.15f, 0.08f, d, 1200, 0.6f, band_pass),
                0.4f, 0.002f),
          1.5f, 0) },
    { // crash
      out(metal(noise(none, 0.2f, 1.2f, d, 6500, 0.7f, high_pass), 1, 1.4f, 1, 6, 1, square, 6500,
                0.9f, high_pass),
          1.15f, 0),
      out(metal(noise(none, 0.6f, 1.4f, d, 6000, 0.6f, high_pass), 0.7f, 1.6f, 1, 6, 1.25f, square,
                7000, 0.9f, high_pass),
          1.1f, 0),
      out(metal(click(noise(none, 0.7f, 1.8f, d, 7000, 0.4f, band_pass), 0.3f, 0.002f), 0.5f, 2, 1,
                6, 2.6f, sine, 5000, 0.7f, high_pass),
          1.1f, 0) },
    { // cowbell
      out(metal(none, 1, 0.25f, 5, 6, 1, square, 2600, 3, band_pass), 0.9f, 0),
      out(metal(none, 1, 0.25f, 5, 6, 1, square, 2600, 3, band_pass), 0.9f, 0),
      out(click(body(560, 0, 0.01f, 0.7f, 0.18f, 1.48f, 0.5f, 0.12f, 2.6f, 0.2f, 0.05f), 0.3f,
                0.002f),
          0.9f, 0) },
    { // clave
      out(body(2500, 0, 0.01f, 1, 0.03f), 1.5f, 0),
      out(body(2450, 0, 0.01f, 1, 0.035f, 1.62f, 0.3f, 0.02f), 1.5f, 0),
      out(noise(body(1000, 0, 0.01f, 1, 0.05f, 2.8f, 0.3f, 0.02f), 0.3f, 0.01f, d, 2000, 2,
                band_pass),
          1.5f, 0) },
    { // ride
      out(metal(noise(body(3150, 0, 0.01f, 0.25f, 0.6f, 1.47f, 0.15f, 0.4f), 0.1f, 0.8f, d, 9000,
                      0.4f, band_pass),
                0.7f, 1, 1, 6, 1.5f, square, 7000, 0.9f, high_pass),
          1, 0),
      out(metal(noise(body(3150, 0, 0.01f, 0.25f, 0.6f, 1.47f, 0.15f, 0.4f), 0.1f, 0.8f, d, 9000,
                      0.4f, band_pass),
                0.7f, 1, 1, 6, 1.8f, square, 7000, 0.9f, high_pass),
          1, 0),
      out(metal(noise(body(3150, 0, 0.01f, 0.25f, 0.6f, 1.47f, 0.15f, 0.4f), 0.35f, 0.8f, d, 9000,
                      0.4f, band_pass),
                0.7f, 1, 1, 6, 3, sine, 7000, 0.9f, high_pass),
          1, 0) },
    { // tambourine
      out(noise(none, 1, 0.09f, d, 7000, 0.7f, high_pass), 1.3f, 0),
      out(metal(noise(none, 0.6f, 0.12f, d, 8000, 0.7f, high_pass), 0.6f, 0.15f, 1, 6, 3, square,
                8000, 1.5f, band_pass),
          1.3f, 0),
      out(metal(noise(none, 0.8f, 0.2f, sqd, 8500, 0.8f, band_pass, 0, 2, 0.015f), 0.5f, 0.22f, 1,
                6, 3.4f, sine, 9000, 1, band_pass),
          1.3f, 0) },
};

} // namespace orvella::dsp::drum_recipes
