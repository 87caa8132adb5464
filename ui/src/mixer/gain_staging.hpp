#pragma once
// Gain staging: the input gain of each audio track set so that it plays at
// about −18 dBFS, for the selected tracks or, with none selected, all of
// them, in one undo step. The last section of the console panel; the count
// of the latest "Apply" lives in the toolkit's memory under the panel's id
// for it, never in the project.  [ui]

#include "orvella/ui/document/document.hpp"

#include "orvella/core/project.hpp"

#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace orvella::ui {

/** The level a staged track plays at, and the bounds of a trim set here. */
inline constexpr double k_staging_target_db = -18.0;
inline constexpr double k_staging_trim_limit_db = 24.0;

/** The trim that brings `level_db` to −18 dB: to one decimal (halves away
    from zero), within ±24 dB.  [any] */
float staging_trim_db(float level_db) noexcept;

/** The targets' (track id, trim) pairs in project order, measured on
    `project`: the tracks the document's selection names (ids that name no
    track ignored; no fallback to all), or every track when nothing is
    selected; tracks without a level are left out.  [ui] */
std::vector<std::pair<std::uint64_t, float>> gain_staging_trims(const Document& document, const Project& project);

/** Measures and sets the trims as one undo step "Gain staging" (nothing is
    recorded when every trim already had its value); the number of tracks
    measured.  [ui] */
std::size_t apply_gain_staging(Document& document);

/** The strong title "Gain staging", then, at the right end of the row that
    ends at `right`, `gain_staging_apply`.  [ui] */
void gain_staging_section(editors::Ui& ui, Document& document, ImGuiID result_id, editors::Rgba text_colour,
                          float right);

/** The result text "{count} track(s) set" once a count is stored, then the
    accent button "Apply", ending at `right`.  [ui] */
void gain_staging_apply(editors::Ui& ui, Document& document, ImGuiID result_id, editors::Rgba text_colour,
                        float right);

} // namespace orvella::ui
