#pragma once
// The editor of the resonant sweeping filter: its type cards, a response
// curve of the current settings with a dot on the cutoff the processor is
// using now, and the Filter, LFO, Envelope and Output cards under it.
//
// Threads: [ui], inside a frame (`filter_response_db`: [any]).

#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstddef>
#include <span>

namespace orvella::editors {

/** The shape of the curve the editor draws: the type index (0 low-pass,
    1 high-pass, 2 band-pass, anything else a notch), the damping of the
    first section and whether a second, fixed section follows. */
struct FilterShape {
    std::size_t type = 0;
    float damping = 2.0f;
    bool cascade = false;
};

/** The damping of the first section at `resonance` %: 2 at 0, 0.05 at 100.
    [any] */
float filter_damping(float resonance) noexcept;

/** The level in dB of `shape` at `ratio` = frequency / cutoff; each
    section's gain is floored at 1e-6, so the notch stays finite at its
    centre.  [any] */
float filter_response_db(const FilterShape& shape, float ratio) noexcept;

/** The colours the cards are drawn in. */
struct FilterCardColours {
    Rgba surface;  // the palette's second surface shade
    Rgba deepest;
    Rgba text;
    Rgba text_weak;
    Rgba accent;
};

/** The four cards of the lower half, one row under one card layout keyed
    by the access. */
void filter_sections(Ui& ui, ParamAccess& params, const FilterCardColours& colours);

/** The whole editor; meter 0, when above 0, is the live cutoff in Hz. */
void show_filter_editor(Ui& ui, ParamAccess& params, std::span<const float> meters);

} // namespace orvella::editors
