#pragma once
// The chain editor's own panels: on the home view the row of musical
// choices (voice and space of a vocal; style, loudness target and Follow of
// a master) with the take or compare switch, the assistant box ("Listen and
// set") and the six macro knob cards; on a stage view the hint row with
// "Stage presets". Every change goes through the chain insert's access: a
// group of values as one `set_many` step, a switch or knob through
// `edit_widget`, the compare switch through `set_live` only.
//
// Threads: [ui], inside a frame, unless marked.

#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/effects/chain/chain_editor.hpp>
#include <orvella/editors/effects/editor_state.hpp>
#include <orvella/editors/presets/chain_presets.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::editors {

/** Builds the settings list of choice `index` of a choice row. */
using SettingsBuilder = ChainSettings (*)(unsigned index);

/** The choice row, the target drop-down and Follow, and on the right the
    take switch (vocals) or "Before, same loudness" (mastering).  */
void chain_settings_row(Ui& ui, ParamAccess& params, ChainEditorState& state, bool vocal);

/** The assistant box; runs the assistant's frame step first.  */
void chain_assistant(Ui& ui, ParamAccess& params, std::span<const float> meters, AssistantState& state,
                     bool vocal);

/** The macro knob cards, `spacing` apart, each at least `knob_width` wide.  */
void macro_row(Ui& ui, float spacing, const std::vector<ChainMacro>& macros, const Palette& palette,
               float knob_width, ParamAccess& params, bool vocal, ChainEditorState& state);

/** The stage view's first row: which knob acts around the stage, and the
    "Stage presets" drop-down when the host offers no finer settings.  */
void stage_hint_row(Ui& ui, ParamAccess& params, std::string_view stage, const std::optional<std::string>& fine);

/** One toggle per choice of an own control; a click on another choice
    writes the builder's list under the choice's translated name.  */
void choice_row(Ui& ui, ParamAccess& params, std::string_view id, std::span<const std::string_view> names,
                std::span<const std::string_view> hovers, SettingsBuilder builder);

/** A toggle bound to an on/off own control, each click one step.  */
void param_switch(Ui& ui, ParamAccess& params, std::string_view id, std::string_view label,
                  std::string_view hover);

/** A heading of the settings row, 11 points, secondary text colour.  */
void section_heading(Ui& ui, std::string_view text);

/** "Streaming · -14 LUFS" and so on; "Pre-master" alone.  [any] */
std::string target_label(int index);

/** A pick of target `index` in the menu: the target's settings, with Follow
    off (and not Pre-master) the loudness moved by the targets' difference
    and a loudness pass started; one step "Target". A pick of the current
    target writes nothing.  */
void pick_target(ParamAccess& params, AssistantState& assistant, int index, double now);

/** The assistant's filled button with the star, at least 170 × 34.  */
Response assistant_button(Ui& ui, Rgba color, std::string_view text);

/** Writes the blend of the result row as one step "Assistant".  */
void apply_blend(ParamAccess& params, const AssistantState& state);

/** The "↗" links that open the given stages, centred in the row.  */
void stage_links(Ui& ui, std::span<const std::string_view> stages, ChainEditorState& state, Rgba color);

/** The text under a macro knob at value `v`.  */
std::string macro_value_text(std::string_view id, float v, bool following);

} // namespace orvella::editors
