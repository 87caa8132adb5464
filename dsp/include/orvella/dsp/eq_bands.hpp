#pragma once
/** The mathematics of the sixteen-band equalizer ("eq"), shared by the
    processor and by every view that draws an EQ curve.

    The equalizer keeps its settings in one flat list of 211 values: ten per
    band at 10 * i, then "output" (160), "solo" (161), three per band at
    162 + 3 * i (placement, attack, release) and "auto_gain" (210). These
    functions read a band out of that list, design its sections, give the
    band's and the whole EQ's response, the automatic level compensation and
    a band's detector (and solo) filter. All are pure and allocate nothing,
    except eq_band_param_id, which builds a text.  [any] */

#include <orvella/dsp/biquad.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvella::dsp {

inline constexpr std::size_t k_eq_bands = 16;
inline constexpr std::size_t k_eq_param_count = 211;
inline constexpr std::size_t k_eq_output = 160;
inline constexpr std::size_t k_eq_solo = 161;
inline constexpr std::size_t k_eq_auto_gain = 210;

enum class EqBandKind : std::uint8_t {
    bell = 0,
    low_shelf = 1,
    high_shelf = 2,
    low_cut = 3,
    high_cut = 4,
    notch = 5,
    band_pass = 6,
    tilt_shelf = 7,
};

enum class EqPlacement : std::uint8_t { stereo = 0, left = 1, right = 2, mid = 3, side = 4 };

/** A dynamic band's threshold and range, dB. */
struct EqDynamics {
    float threshold_db = -24.0f;
    float range_db = -6.0f;
    friend bool operator==(const EqDynamics&, const EqDynamics&) = default;
};

/** One band as read from the list. */
struct EqBand {
    std::uint32_t slope = 1; ///< 0..5: 6, 12, 18, 24, 36, 48 dB/oct
    float attack_ms = 5.0f;
    float release_ms = 120.0f;
    std::optional<EqDynamics> dynamic; ///< only bells and shelves can be dynamic
    float freq_hz = 1000.0f;
    float gain_db = 0.0f; ///< 0 for cuts, notches and band passes
    float q = 1.0f;
    bool bypass = false;
    EqPlacement placement = EqPlacement::stereo;
    EqBandKind kind = EqBandKind::bell;

    friend bool operator==(const EqBand&, const EqBand&) = default;
};

/** Up to four sections; the unused slots hold the identity section. */
struct EqSections {
    std::array<Biquad, 4> sections{};
    std::size_t count = 0;
};

/** Reads a choice value: rounded half away from zero, negatives and NaN 0,
    limited to `largest`.  [any] */
std::uint32_t eq_choice(float value, std::uint32_t largest) noexcept;

/** Band `band` (0..15) of the list, or none when it is not in use (below
    0.5) or the list is too short to hold its ten main values.  [any] */
std::optional<EqBand> eq_band(std::span<const float> params, std::size_t band) noexcept;

/** The band's sections designed for a total gain of `gain_db` (the band's
    gain plus any dynamic offset) at `rate_hz`.  [any] */
EqSections design_eq_band(const EqBand& band, float gain_db, double rate_hz) noexcept;

/** A band's response. */
struct EqBandResponse {
    bool present = false;
    double db = 0.0;
};

/** The response in dB of band `band` with `dyn_gain_db` added to its gain;
    a bypassed band answers 0 dB.  [any] */
EqBandResponse eq_band_response(std::span<const float> params, std::size_t band,
                                float dyn_gain_db, double freq_hz, double rate_hz) noexcept;

/** The whole EQ's response: with the output gain, and of the bands alone. */
struct EqResponse {
    double total_db = 0.0;
    double bands_db = 0.0;
};

/** The EQ's response at `freq_hz`, band i with dyn_gains_db[i] added where
    given; 0 dB for a list shorter than 211 values.  [any] */
EqResponse eq_response_db(std::span<const float> params, std::span<const float> dyn_gains_db,
                          double freq_hz, double rate_hz) noexcept;

/** The automatic level compensation in dB: minus the mean over 24 points
    from 30 Hz to 16 kHz of the summed curves of the bells, shelves and tilts
    in use and not bypassed, at their static gains.  [any] */
float eq_auto_gain(std::span<const float> params, double rate_hz) noexcept;

/** A band's detector, which is also its solo filter: a band pass for bells,
    notches and band passes, a low pass for low shelves and low cuts, a high
    pass for high shelves and high cuts, none for tilts.  [any] */
std::optional<Biquad> design_detector(const EqBand& band, double rate_hz) noexcept;

/** The gain change of a dynamic band whose envelope is at `envelope`
    (linear): one dB per dB above the threshold in the direction of the
    range, up to the whole range; 0 for a range under 0.01 dB.  [any] */
float eq_dynamic_gain(float envelope, float threshold_db, float range_db) noexcept;

/** "b" + band number + "_" + name: band 0 and "used" give "b1_used".  [any] */
std::string eq_band_param_id(std::size_t band, std::string_view name);

} // namespace orvella::dsp
