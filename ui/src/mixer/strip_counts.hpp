#pragma once
// The counters of a narrow strip: "FX 3", "Sends 2", "Mon 1", each opening
// a popup with the whole list, where inserts and sends are edited as in a
// wide strip. The only state is the toolkit's popup state of a counter; the
// popup reads the project copy its caller took for the frame.  [ui]

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/mixer/pane_state.hpp"

#include "orvella/core/project.hpp"

#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <string>

namespace orvella::ui {

/** Which list a counter sums up: the effects, the sends, or the master's
    monitoring effects (heard, never exported). */
enum class StripListKind : std::uint8_t { Effects = 0, Sends = 1, Monitoring = 2 };

/** The counter's text: the label and the count ("FX 3"), the bare label
    for 0.  [any] */
std::string strip_count_text(StripListKind kind, std::uint64_t count);

/** The counter's hover text with the count filled in.  [any] */
std::string strip_count_hover(StripListKind kind, std::uint64_t count);

/** The popup's name of the owner and its colour: a track's own ("?" in grey
    when it is gone), "Master", a clip's name ("?" when gone).  [ui] */
std::pair<std::string, editors::Rgba> strip_count_title(const Project& project, ChainOwner owner);

/** The popup's summary: "Sends: {count}" (0 for an owner that is no track),
    else "Effects: {count}" of the list's inserts without the channel strip,
    with ", bypassed: {bypassed}" when some are.  [any] */
std::string strip_count_summary(const Project& project, ChainOwner owner, StripListKind kind);

/** The effects of a list the counter counts: the owner's inserts of that
    section without the channel strip.  [any] */
std::uint64_t strip_effect_count(const Project& project, ChainOwner owner, bool monitor);

/** One counter `width` × 18 showing `count`, filled with the accent when
    above 0; a click toggles its popup below it.  [ui] */
void strip_counts_row(PaneState& view, editors::Ui& ui, Document& document, const Project& project, ChainOwner owner,
                      StripListKind kind, std::uint64_t count, float width);

/** The popup's body: the title block with the summary (and, for the
    effects, the bypass switch), then the list.  [ui] */
void strip_counts_popup(PaneState& view, editors::Ui& ui, Document& document, const Project& project,
                        ChainOwner owner, StripListKind kind);

} // namespace orvella::ui
