/*
 * Holds the constant catalogue of simulated amps and no logic. A row of AMP_MODELS joins its texts
 * to a preamp chain from the anonymous namespace and to the numbers for the rest of the amp. Rows
 * and chains run in step, so the first row takes k_stages_1 and the last k_stages_13. Values are
 * given by position, so a change to the member order of AmpModel or PreampStage must be carried
 * through every row here.
 */
#include <orvella/dsp/amp_models.hpp>

namespace orvella::dsp {
namespace {

// gain_db / highpass_hz / lowpass_hz / bias, input stage first.
constexpr PreampStage k_stages_1[] = { { 4.0f, 20.0f, 14000.0f, 0.15f }, { 12.0f, 20.0f, 12000.0f, 0.2f }, { 4.0f, 15.0f, 14000.0f, 0.05f } };
// Keeps the highpass corners and biases of k_stages_1 but has more gain and lower lowpass corners:
// the gains add up to 28 dB against 20.
constexpr PreampStage k_stages_2[] = { { 6.0f, 20.0f, 12000.0f, 0.15f }, { 16.0f, 20.0f, 11000.0f, 0.2f }, { 6.0f, 15.0f, 12000.0f, 0.05f } };
// The biases stay the same again, with 34 dB in all; among the highpass corners only the middle
// one moves, from 20 to 25 Hz.
constexpr PreampStage k_stages_3[] = { { 8.0f, 20.0f, 11000.0f, 0.15f }, { 18.0f, 25.0f, 10000.0f, 0.2f }, { 8.0f, 15.0f, 11000.0f, 0.05f } };
// Also 34 dB in all, but split as 10, 16 and 8 instead of 8, 18 and 8, and with a larger bias in
// each stage.
constexpr PreampStage k_stages_4[] = { { 10.0f, 40.0f, 12000.0f, 0.25f }, { 16.0f, 60.0f, 10000.0f, 0.3f }, { 8.0f, 30.0f, 11000.0f, 0.1f } };
// The second stage has both the most gain, 14 dB, and the highest highpass corner, 120 Hz.
constexpr PreampStage k_stages_5[] = { { 8.0f, 60.0f, 12000.0f, 0.2f }, { 14.0f, 120.0f, 11000.0f, 0.25f }, { 6.0f, 30.0f, 12000.0f, 0.1f } };
// At 38 dB this is the most gain of the three-stage chains, a factor of about 79 in amplitude if
// no stage limited the signal.
constexpr PreampStage k_stages_6[] = { { 12.0f, 40.0f, 13000.0f, 0.2f }, { 20.0f, 60.0f, 12000.0f, 0.25f }, { 6.0f, 20.0f, 12000.0f, 0.15f } };
// The last stage has a bias of zero, as in the four chains that follow.
constexpr PreampStage k_stages_7[] = { { 10.0f, 40.0f, 12000.0f, 0.2f }, { 14.0f, 100.0f, 11000.0f, 0.25f }, { 4.0f, 30.0f, 12000.0f, 0.0f } };
// Adds 2 dB to each of the first two stages of k_stages_7 and leaves the last at 4 dB, so 32 dB in
// all.
constexpr PreampStage k_stages_8[] = { { 12.0f, 40.0f, 12000.0f, 0.2f }, { 16.0f, 110.0f, 10000.0f, 0.25f }, { 4.0f, 30.0f, 11000.0f, 0.0f } };
// Four stages. The array length follows from the initialiser, so adding a stage needs no count
// changed in the table; the two integers after the chain's name in a row do not track its length.
constexpr PreampStage k_stages_9[] = { { 8.0f, 20.0f, 11000.0f, 0.15f }, { 18.0f, 60.0f, 8000.0f, 0.25f }, { 12.0f, 40.0f, 7000.0f, 0.2f }, { 4.0f, 20.0f, 10000.0f, 0.0f } };
// Five stages with 64 dB in all, nearly all of it in the first four; the last adds 2 dB.
constexpr PreampStage k_stages_10[] = { { 12.0f, 30.0f, 9000.0f, 0.2f }, { 20.0f, 100.0f, 7000.0f, 0.35f }, { 18.0f, 60.0f, 6000.0f, 0.35f }, { 12.0f, 40.0f, 6000.0f, 0.3f }, { 2.0f, 20.0f, 9000.0f, 0.0f } };
// The highest total of the set, 68 dB, or about 2500 times in amplitude if nothing limited the
// signal. Its 200 Hz corner in the second stage is also the highest highpass here.
constexpr PreampStage k_stages_11[] = { { 12.0f, 60.0f, 9000.0f, 0.2f }, { 22.0f, 200.0f, 7000.0f, 0.4f }, { 18.0f, 80.0f, 6000.0f, 0.35f }, { 14.0f, 60.0f, 6000.0f, 0.3f }, { 2.0f, 20.0f, 9000.0f, 0.0f } };
// All three highpass corners sit at 10 Hz, the lowest used in these chains.
constexpr PreampStage k_stages_12[] = { { 6.0f, 10.0f, 10000.0f, 0.1f }, { 12.0f, 10.0f, 8000.0f, 0.2f }, { 4.0f, 10.0f, 10000.0f, 0.05f } };
// Gains and highpass corners match k_stages_12; the lowpass corners are 1000 to 2000 Hz lower and
// the first bias is 0.15 instead of 0.1.
constexpr PreampStage k_stages_13[] = { { 6.0f, 10.0f, 8000.0f, 0.15f }, { 12.0f, 10.0f, 7000.0f, 0.2f }, { 4.0f, 10.0f, 8000.0f, 0.05f } };

} // namespace

// clang-format off
const std::array<AmpModel, 13> AMP_MODELS { {
    { "US Twin", "blackface", "Fender Twin Reverb, normal and vibrato channels",
      "Huge clean headroom, sparkling highs, scooped mids.",
      k_stages_1, 3, 1,
      250000.0, 250000.0, 10000.0, 100000.0, 120e-12, 100e-9, 47e-9,
      30.0f, 6.0f, -2.0f, 9.0f, 0.1f, 1.0f, 10000.0f },
    { "US Super 4x10", "blackface", "Fender Super Reverb (1965)",
      "The most downloaded capture: clean that breaks up when you dig in.",
      k_stages_2, 4, 1,
      250000.0, 250000.0, 10000.0, 100000.0, 250e-12, 100e-9, 47e-9,
      30.0f, 5.0f, 2.0f, 8.0f, 0.2f, 0.9f, 9000.0f },
    { "US Deluxe", "blackface", "Fender Deluxe Reverb (1965)",
      "Small combo, sweet early breakup, the studio favourite.",
      k_stages_3, 5, 1,
      250000.0, 250000.0, 6800.0, 100000.0, 250e-12, 100e-9, 47e-9,
      30.0f, 0.0f, 5.0f, 10.0f, 0.35f, 0.8f, 8000.0f },
    { "Tweed Deluxe 57", "tweed", "Fender Tweed Deluxe 5E3 (1957)",
      "Fat, raw, compressed breakup that cleans up with the guitar volume.",
      k_stages_4, 5, 1,
      250000.0, 1000000.0, 25000.0, 56000.0, 250e-12, 2e-08, 2e-08,
      28.0f, 8.0f, 7.0f, 12.0f, 0.6f, 0.0f, 8500.0f },
    { "Tweed Bass 59", "tweed", "Fender Bassman 5F6-A (1959)",
      "Punchy mids and smooth drive: the root of the British amps.",
      k_stages_5, 4, 2,
      250000.0, 1000000.0, 25000.0, 56000.0, 250e-12, 2e-08, 2e-08,
      30.0f, 6.0f, 4.0f, 10.0f, 0.4f, 0.6f, 9000.0f },
    { "Voxy 15 Top Boost", "voxy", "Vox AC15",
      "Chiming class A breakup, from jangle to the Top Boost's bite.",
      k_stages_6, 2, 2,
      1000000.0, 1000000.0, 10000.0, 100000.0, 5e-11, 22e-9, 22e-9,
      30.0f, 2.0f, 6.0f, 14.0f, 0.5f, 0.0f, 9000.0f },
    { "Brit 45 Bluesbreaker", "plexi", "Marshall JTM45 / 1962 Bluesbreaker (1966)",
      "Warm, round crunch with a soft attack.",
      k_stages_7, 1, 2,
      250000.0, 1000000.0, 25000.0, 33000.0, 270e-12, 22e-9, 22e-9,
      30.0f, 9.0f, 6.0f, 10.0f, 0.5f, 0.6f, 9000.0f },
    { "Brit Plexi 100", "plexi", "Ceriatone King Kong, a Plexi-style head",
      "The classic rock roar: crank it for crunch and sustain.",
      k_stages_8, 1, 2,
      250000.0, 1000000.0, 25000.0, 33000.0, 5e-10, 22e-9, 22e-9,
      30.0f, 8.0f, 7.0f, 10.0f, 0.4f, 0.7f, 9000.0f },
    { "Boutique 59", "boutique", "Magnatone Super 59 Mk II",
      "Lush boutique cleans that bloom into warm drive.",
      k_stages_9, 3, 1,
      250000.0, 250000.0, 25000.0, 100000.0, 250e-12, 22e-9, 22e-9,
      34.0f, 3.0f, 3.0f, 0.0f, 0.2f, 0.9f, 8000.0f },
    { "Cali Mark IV", "modern", "Mesa/Boogie Mark IV",
      "Focused, singing Californian lead with a tight low end.",
      k_stages_10, 0, 4,
      250000.0, 250000.0, 25000.0, 100000.0, 250e-12, 100e-9, 47e-9,
      50.0f, 2.0f, 4.0f, 0.0f, 0.45f, 0.6f, 6500.0f },
    { "Panama 52", "modern", "Peavey 5150 II",
      "Tight high gain, from clean-ish to the classic lead channel.",
      k_stages_11, 0, 4,
      250000.0, 1000000.0, 25000.0, 47000.0, 470e-12, 2e-08, 2e-08,
      50.0f, 3.0f, 3.0f, 0.0f, 0.2f, 0.8f, 6500.0f },
    { "Bass Classic", "bass", "Ampeg SVT",
      "The rock bass amp: warm, huge, growls when pushed.",
      k_stages_12, 7, 1,
      250000.0, 1000000.0, 25000.0, 32000.0, 470e-12, 22e-9, 22e-9,
      30.0f, 0.0f, 2.0f, 6.0f, 0.3f, 0.7f, 6000.0f },
    { "Bass Flip 15", "bass", "Ampeg B-15 Portaflex",
      "Round, vintage studio bass tone.",
      k_stages_13, 8, 1,
      250000.0, 250000.0, 10000.0, 100000.0, 1e-10, 100e-9, 47e-9,
      30.0f, 0.0f, 3.0f, 8.0f, 0.4f, 0.5f, 5000.0f },
} };
// clang-format on

} // namespace orvella::dsp
