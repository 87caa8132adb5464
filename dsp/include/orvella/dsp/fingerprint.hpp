#pragma once
/** Processor fingerprints: the measured character of one stereo processor
    (a console colour stage, a built-in effect, a plug-in) from a fixed set
    of test signals played through it at 48 kHz: tone response and
    harmonics at seven levels, two-tone intermodulation, the after-effect of
    a loud passage, the noise floor and hum, crosstalk and balance. The
    measure command writes the record as JSON. Runs offline on the calling
    thread; deterministic for a deterministic processor.  [worker] */

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace orvella::dsp {

struct Fingerprint {
    struct Tone {
        float freq = 0.0f;
        float level = 0.0f; // peak level of the test sine, dBFS
        float gain_db = 0.0f;
        std::array<std::optional<float>, 4> harmonics{}; // 2nd..5th re the fundamental; none at 22.8 kHz and above
        float thd_db = 0.0f;
    };
    struct Intermodulation {
        float level = 0.0f;
        float smpte_db = 0.0f;
        float ccif_d2_db = 0.0f;
        float ccif_d3_db = 0.0f;
    };
    struct Memory {
        float gain_after_db = 0.0f;
        float gain_settled_db = 0.0f;
        float h2_after_db = 0.0f;
        float h2_settled_db = 0.0f;
        float h3_after_db = 0.0f;
        float h3_settled_db = 0.0f;
        float recovery_ms = 0.0f;
    };
    struct Noise {
        float rms_db = -200.0f;
        std::vector<std::pair<float, float>> bands; // 10 octave bands (centre Hz, dB)
        float hum_db = -200.0f;
    };

    std::string name;
    std::uint32_t rate = 48000;
    std::uint64_t latency = 0; // frames the analysis windows were shifted by
    std::vector<Tone> tones;   // 7 levels x 9 frequencies
    std::vector<Intermodulation> imd; // 5 levels
    Memory memory;
    Noise noise;
    std::vector<std::pair<float, float>> crosstalk; // (Hz, dB) at 100, 1000, 10000 Hz
    float balance_db = 0.0f;
};

/** Processes one stereo block in place: left and right of equal length, at most 256. */
using StereoProcess = std::function<void(std::span<float> left, std::span<float> right)>;

/** Measures a processor prepared by the caller for 48 kHz and blocks of at
    least 256 frames; its state carries from test to test. `latency` is what
    the processor reports, kept when the impulse test finds nothing.  [worker] */
Fingerprint measure_fingerprint(std::string name, const StereoProcess& process, std::uint64_t latency);

} // namespace orvella::dsp
