#pragma once
/** Kesto-Synth's modulation routings and macros in its editor.

    A routing is nothing but one of the sixteen slots of three parameters
    (source, target, amount) of the "synth" insert, so everything here reads
    the slots afresh from the host each time and writes them through it:
    what is listed, added or removed is saved, undone and played like any
    other parameter change.

    - the slots in use, and adding a routing to the first free slot or
      removing one (each one undo step);
    - the source chips that are dragged onto knobs, and the editor's drop
      step at the end of a frame;
    - the modulated knob: a parameter knob with one arc per routing, the
      live dot of the sounding voice, its "Modulate by" list and its place
      as a drop target;
    - the four macros: their label, knob, value ring and the cards of the
      Macros view with their routing rows and target menu.

    Interface thread only, inside a frame.  [ui] */

#include "orvella/editors/effects/synth/synth_editor_state.hpp"
#include "orvella/editors/effects/synth/synth_values.hpp"
#include "orvella/editors/theme/rgba.hpp"
#include "orvella/editors/toolkit/ui.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

class InsertParamHost;

/** One slot in use: source and target both non-zero. */
struct ModSlot {
    std::uint64_t slot = 0;    ///< slot number minus one, 0 to 15
    std::uint64_t source = 0;  ///< `ModSource` value
    std::uint64_t target = 0;  ///< `ModTarget` value
    float amount = 0.0f;       ///< `mod{n}_amount` / 100
};

/** A parameter of the host by identifier; a missing one reads 0.  [ui] */
float slot_param(const InsertParamHost& host, std::string_view id) noexcept;

/** The slots in use, in slot order.  [ui] */
std::vector<ModSlot> active_slots(const InsertParamHost& host);

/** Routes `source` to `target` in the lowest free slot at amount 50 as one
    undo step; a note source onto a whole-instrument target, or no free slot,
    posts why and writes nothing; a pair already routed does nothing.  [ui] */
void add_modulation(editors::Ui& ui, InsertParamHost& host, std::uint64_t source, std::uint64_t target);

/** Frees slot `slot` (1 to 16): source and amount 0, the target kept, as
    one undo step.  [ui] */
void remove_modulation(InsertParamHost& host, std::uint64_t slot);

/** The chip of `source` that is dragged onto a knob to modulate it.  [ui] */
void source_chip(editors::Ui& ui, editors::SynthEditorState& state, std::uint64_t source);

/** The end of a frame while a chip is dragged: the dragged source at the
    pointer, and on any release the end of the drag and the routing onto
    the first knob under the pointer.  [ui] */
void modulation_drop_step(editors::Ui& ui, InsertParamHost& host, editors::SynthEditorState& state);

/** The knob target of a parameter, none when it cannot be modulated.  [any] */
std::optional<std::uint64_t> target_of_knob(std::string_view id) noexcept;

/** The colour of the synthesizer's knobs: the theme's accent.  [ui] */
editors::Rgba synth_knob_colour(bool dark);

/** One entry of a knob's "Modulate by" list. */
struct SourceEntry {
    std::string label;
    std::uint64_t source = 0;
    bool routed = false;
};

/** The ten entries for `target`, in menu order.  [ui] */
std::vector<SourceEntry> source_entries(const InsertParamHost& host, std::span<const ModSlot> slots,
                                        std::uint64_t target);

/** The English hover text of an entry of the list for `target`: why it is
    disabled, else what a click does.  [any] */
std::string_view source_hover_text(const SourceEntry& entry, std::uint64_t target) noexcept;

/** The body of "Modulate by": one button per entry, those that may not move
    `target` disabled; the source clicked, if any.  [ui] */
std::optional<std::uint64_t> modulation_toggle(editors::Ui& ui, std::span<const SourceEntry> entries,
                                               std::uint64_t target);

/** A synthesizer control: the plain parameter knob for one that cannot be
    modulated, else the knob with its routings' arcs, the sounding voice's
    dot, its source list and its drop target.  [ui] */
void synth_knob(editors::Ui& ui, InsertParamHost& host, editors::SynthEditorState& state, std::string_view id,
                std::string_view caption, float diameter);

/** Macro `index` (0 to 3)'s display name, translated: its chosen name, else
    the first target it moves, else "Macro n".  [ui] */
std::string macro_label(const InsertParamHost& host, std::size_t index);

/** The ring around a big knob of `diameter` at `fraction` of its travel.
    [ui] */
void paint_value_arc(editors::Ui& ui, editors::Rgba colour, editors::Vec2 centre, float diameter, float fraction);

/** One macro: its name (a menu when `name_menu`), its knob, ring and value.
    The knob's response, its hover text included; empty when the synthesizer
    has no such macro.  [ui] */
editors::Response macro_knob(editors::Ui& ui, InsertParamHost& host, std::size_t index, editors::Rgba colour, bool name_menu);

/** The content of the macro name menu; the index chosen, if any.  [ui] */
std::optional<std::uint64_t> macro_name_list(editors::Ui& ui, std::uint64_t current);

/** The targets "+ Add a target" offers to `source`, in value order: every
    one but "None", those a note source may not move and those `source`
    already moves.  [any] */
std::vector<std::uint64_t> offered_targets(std::span<const ModSlot> slots, std::uint64_t source);

/** The list of `offered_targets` in a scroll area; the one chosen.  [ui] */
std::optional<std::uint64_t> target_menu(editors::Ui& ui, std::span<const ModSlot> slots, std::uint64_t source);

/** One routing row of a macro card: target, amount and "✕".  [ui] */
void slot_row(editors::Ui& ui, InsertParamHost& host, std::uint64_t slot);

/** The card of macro `index` in the Macros view.  [ui] */
void macro_card(editors::Ui& ui, InsertParamHost& host, std::size_t index, editors::Rgba colour,
                std::span<const ModSlot> slots, std::uint64_t source);

} // namespace orvella::ui
