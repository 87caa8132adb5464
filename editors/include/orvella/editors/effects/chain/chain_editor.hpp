#pragma once
// The editor of the vocal and mastering chains ("vocals", "mastering"): a
// title bar leading home, the order strip of the stages (a click opens a
// stage, a drag moves it in the chain), then either the home view (setting
// row, meters card, assistant, macro knobs) or the open stage's own editor
// reached through `StageParams`. Every edit goes through the chain insert's
// access; the editor keeps only view state in `ChainEditorState`.
//
// Threads: [ui], inside a frame.

#include <orvella/dsp/processor_descriptor.hpp>
#include <orvella/editors/effects/editor_state.hpp>
#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::editors {

/** One big knob of the home view. */
struct ChainMacro {
    std::string_view id;                  ///< the chain's own control it turns
    std::string label;                    ///< translated, in capitals
    std::vector<std::string_view> stages; ///< the stages it acts on
    std::string tooltip;                  ///< translated
};

/** The six knobs of the vocal chain (flag set) or of the mastering chain,
    in display order, translated at each call.  [ui] */
std::vector<ChainMacro> chain_macros(bool vocal);

/** The stages of a chain in stored order: eight for "vocals", six for
    "mastering" (the last, "limiter", never moves), none for anything else.  [any] */
std::span<const std::string_view> chain_stages(std::string_view chain_id) noexcept;
/** How many leading stages "order" permutes: 8, 5, or 0.  [any] */
std::size_t movable_stage_count(std::string_view chain_id) noexcept;

/** The chain's accent: rose for the vocal chain, amber for mastering.  [any] */
Rgba chain_accent(bool vocal) noexcept;

/** Reads ORVELLA_SCREENSHOT_DETAIL once per process: the first call answers
    the variable's value when it is one of `stages`, else none; every later
    call answers none and is told so by `spent`.  [ui] */
std::optional<std::string> screenshot_detail_stage(std::span<const std::string_view> stages, bool* spent = nullptr);

/** Samples the histories when the clock `now` is at least 1/15 s past the
    last sample: the output loudness (−120 with fewer than 2 meters) with the
    maximizer's reduction, and for the vocal chain the sung pitch; each
    keeps at most 180 entries.  [any] */
void sample_chain_histories(ChainEditorState& state, const dsp::ProcessorDescriptor& chain,
                            std::span<const float> meters, double now);

/** The stage's part of the chain's meter list; empty when it lies outside.  [any] */
std::span<const float> stage_meters(const dsp::ProcessorDescriptor& chain, std::string_view stage_id,
                                    std::span<const float> meters);

/** The first meter of a stage, when the chain has the stage and the list
    holds it.  [any] */
std::optional<float> first_stage_meter(const dsp::ProcessorDescriptor& chain, std::string_view stage,
                                       std::span<const float> meters);

/** The editor state of `stage_id`, made on first asking and kept.  [ui] */
EditorState& stage_editor_state(ChainEditorState& state, std::string_view stage_id);

/** Draws the chain editor for one frame.  [ui] */
void show_chain_editor(Ui& ui, ParamAccess& params, std::span<const float> meters, ChainEditorState& state);

/** The body of the stage view's scroll area: the stage's own editor over
    `StageParams`.  [ui] */
void stage_editor_view(Ui& ui, ParamAccess& params, const dsp::ProcessorDescriptor& stage,
                       std::span<const float> meters, EditorState& state);

/** The padlock beside the mastering chain's fixed stage, centred at (x, y)
    with size `s`.  [ui] */
void padlock_symbol(Painter& painter, Rgba color, float x, float y, float s);

/** Heights of the home view's settings row and assistant box. */
inline constexpr float chain_settings_row_height = 30.0f;
inline constexpr float chain_assistant_height = 54.0f;
inline constexpr float chain_editor_min_height = 752.0f;
inline constexpr float stage_view_max_height = 678.0f;

} // namespace orvella::editors
