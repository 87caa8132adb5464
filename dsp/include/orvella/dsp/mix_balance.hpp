#pragma once
/** Balancing prepared tracks against each other: new gains that set every
    track at its role's level relative to the vocals while the mix keeps its
    power, pans that spread tracks sharing a role across the stereo field
    (left-named tracks to the left), the gain to a working level, and send
    levels to the shared space buses. Pure functions over per-track values
    the preparation window gathers; any thread.  [any] */

#include "orvella/dsp/prepare_analysis.hpp"
#include "orvella/dsp/track_role.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvella::dsp {

struct BalanceItem {
    float loudness_lufs = -120.0f; // integrated
    float peak_dbfs = -200.0f;     // sample peak
    TrackRole role;
    float gain_db = 0.0f;          // the track's present gain
};

struct PanItem {
    TrackRole role;
    std::string name;
};

/** One new gain (dB, 0.1 dB steps, at least -40, at most +6) per item, same
    order: the tracks at their role targets, shifted together so that the
    mix keeps its power. `style` 0..4 shapes the targets by `intensity` (0..1).  [any] */
std::vector<float> balance_levels(std::span<const BalanceItem> items, std::uint8_t style, float intensity);

/** One pan (-1..1) per item for tracks of spread roles that share their role
    with another track, spread over `width` (0..1); nothing for the others,
    whose pan stays.  [any] */
std::vector<std::optional<float>> spread_pans(std::span<const PanItem> items, float width);

/** -1 for a name with a left word ("l", "lft", "left", "gauche"), else +1
    for a right word ("r", "rgt", "right", "droite"), else 0. Words are runs
    of letters or digits of any script, in any case.  [any] */
float side_of_name(std::string_view name);

/** The gain (dB, within +-24) that brings the track's sounding 400 ms
    levels to -18 dB on average; nothing with four or fewer of them.  [any] */
std::optional<float> gain_to_working_level(const TrackAnalysis& analysis);

/** The send level (dB, at least -40) from a track to the space bus of `kind`
    (0..3) at send amount 0..1; nothing for roles kept dry and amounts of
    0.01 or less.  [any] */
std::optional<float> space_send_db(TrackRole role, std::uint8_t kind, float amount);

} // namespace orvella::dsp
