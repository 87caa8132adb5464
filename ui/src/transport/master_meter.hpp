#pragma once
/** The master meter that closes the transport row: two peak bars with
    held peaks, the clip light and the short-term loudness of the master;
    and, while a stream runs, the share of each buffer's time the
    processing takes, with the dropouts. A click on the level well clears
    the clip light, a click on the load well asks for the audio settings.

    The meter advances the document's master reading itself: it is the one
    reader of the engine's master peak cells in a frame.  [ui] */

#include "orvella/ui/transport/transport_status.hpp"

#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <optional>
#include <string>

namespace orvella::ui {

class Document;

inline constexpr float k_level_well_width = 264.0f;
inline constexpr float k_load_well_width = 118.0f;
inline constexpr float k_meter_gap = 4.0f;

/** Where a level (dB) lies along a bar, 0..1: the square of its share of
    the 60 dB range, so -18 dB sits at 0.49 and -6 dB at 0.81.  [any] */
float meter_fraction(float db) noexcept;

/** The bar's colour at `db`, blended between the stops as they lie along
    the bar.  [any] */
editors::Rgba meter_gradient_colour(float db) noexcept;

/** The bar from `x0` to the level's position `level_x` (clipped to `x0`
    .. `x1`), one quad per span between stops, the colours set at their
    vertices.  [any] */
editors::Mesh meter_gradient_mesh(float x0, float x1, float top, float bottom, float level_x);

/** Red above 0.9, amber above 0.7, else green.  [any] */
editors::Rgba load_colour(float load) noexcept;

/** One decimal for a finite value above -70 LUFS, else "--".  [any] */
std::string loudness_text(std::optional<double> lufs);

/** The held load peak: replaced by a peak at least as high, or when it is
    older than 2 s.  [any] */
struct HeldPeak {
    float peak = 0.0f;
    double time = 0.0;
};
HeldPeak hold_load_peak(std::optional<HeldPeak> held, float peak, double now) noexcept;

/** The load well alone, at the cursor: where the row folds it away from
    the level well.  [ui] */
void load_meter(editors::Ui& ui, float scale, const StreamLoad& stream, bool& request);

/** Both wells, right to left from the cursor's row end; the width they take
    is `master_meter_width`.  [ui] */
void master_meter(editors::Ui& ui, float scale, Document& document, const std::optional<StreamLoad>& stream,
                  bool& audio_settings_request);

/** The width of the meter with its gaps, with or without the load well.  [any] */
float master_meter_width(float scale, bool with_load) noexcept;

} // namespace orvella::ui
