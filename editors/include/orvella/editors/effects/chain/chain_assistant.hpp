#pragma once
// "Listen and set": while the user plays the loudest passage through a vocal
// or mastering chain, the assistant reads the chain's meters once a frame;
// after 8 seconds of signal it proposes settings for what it heard as one
// undo step "Assistant", keeping the values they replace so they can be put
// back or blended. A master with Follow off then gets the loudness pass:
// 6-second windows of output loudness, each correcting "loudness" toward the
// target, until within 0.7 dB or after three windows.
//
// Everything runs on the interface thread from the frame's meter copy; the
// clock is passed in so a script can drive it.
//
// Threads: [ui], unless marked.

#include <orvella/dsp/processor_descriptor.hpp>
#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/effects/editor_state.hpp>

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

namespace orvella::editors {

/** Starts listening: every sum, list and count cleared, blend 100.  [any] */
void assistant_start(AssistantState& state, double now);

/** After a target pick with Follow off: a loudness pass with nothing to
    show afterwards (no proposals, blend 0).  [any] */
void assistant_target_change(AssistantState& state, double now);

/** One frame: counts what plays while listening, decides after 8 s, runs
    the loudness pass's windows. Idle and result do nothing. */
void assistant_step(ParamAccess& params, std::span<const float> meters, AssistantState& state, bool vocal,
                    double now);

/** Sets "assisted" to 1 as one step "Assistant" when it is below 0.5;
    answers the value read. */
float mark_assistant_offered(ParamAccess& params);

/** The value at index round(q × (n − 1)) of the finite values sorted; −120
    when there are none.  [any] */
float list_percentile(std::span<const float> values, float q);

/** The least-squares slope, dB per octave, of the mean bin levels between
    `low` and `high` Hz; 0 with fewer than 4 bins holding energy.  [any] */
float spectral_tilt(std::span<const double, 128> sums, std::uint32_t frames, float low, float high);

/** The key that the seconds per pitch class correlate best with: the
    tonic (0 C … 11 B) and whether minor. Ties keep the lower tonic, and
    major on one tonic.  [any] */
std::pair<int, bool> find_key(const std::array<float, 12>& pitch_class_seconds);

/** The blend of your settings toward the assistant's at `blend` (0…100):
    choices and switches jump at 50, the rest move in proportion; only as
    far as the shorter list.  [any] */
ParamValues blended_settings(const dsp::ProcessorDescriptor& chain, const AssistantState& state, float blend);

/** A chain meter by index, or −120 when the list is shorter.  [any] */
float chain_meter(std::span<const float> meters, std::size_t index) noexcept;

/** Meter `index` of a stage inside the chain's list, or −120 when the
    chain lacks the stage or the list is shorter.  [any] */
float stage_meter(const dsp::ProcessorDescriptor& chain, std::string_view stage, std::size_t index,
                  std::span<const float> meters);

} // namespace orvella::editors
