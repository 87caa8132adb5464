#pragma once
/** A Rack module's face: the header row (power, name, latency chip), the
    body (a built-in effect's knobs or the equalizer's curve, a plug-in's
    picked parameters) and the footer (A/B settings, Edit). Everything the
    user does here is an undo step of the document or a change of the pane
    state (the dragged insert, plug-in window requests, A/B slots, the
    plug-in parameter cache).  [ui] */

#include "orvella/core/insert.hpp"
#include "orvella/ui/mixer/pane_state.hpp"

#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::ui {

class Document;

/** What the rack's insert list hands to the face of one insert. */
struct RackFaceItem {
    const Insert* insert = nullptr;
    ChainOwner owner{};
    /** Draws the name red. */
    bool problem = false;
    /** The delay the effect adds ("12 ms"); none for no delay. */
    std::optional<std::string> latency{};
    editors::Rgba category{};
    std::string display_name{};
    editors::Rect area{};
};

/** Draws the face in `item.area` and carries out this frame's clicks,
    drags and knob moves.  [ui] */
void rack_face(editors::Ui& ui, Document& document, PaneState& view, const RackFaceItem& item);

/** A built-in effect's insert becomes the selected one (its window opens);
    a plug-in's own window is requested, once however often asked.  [ui] */
void open_insert_editor(PaneState& view, ChainOwner owner, const Insert& insert);

/** "Bypass insert": the insert's bypass set to the opposite of `drawn`. */
void toggle_insert_bypass(Document& document, ChainOwner owner, std::uint64_t insert_id, bool drawn);

/** Switches the insert's A/B memory to `slot` (0 A, 1 B): the slot left
    keeps the insert's settings, the slot entered (or, empty, the same
    settings) replaces the insert's whole parameter map as one "Settings
    {slot}" step. The active slot does nothing. True when it switched.  [ui] */
bool switch_ab_slot(Document& document, PaneState& view, ChainOwner owner, std::uint64_t insert_id,
                    std::uint32_t slot);

/** The visible parameters of the plug-in loaded in the insert, from the
    pane's cache, filled the first time the plug-in is found loaded with
    something to show; empty while it is not.  [ui] */
std::vector<plugins::ParamDesc> plugin_visible_params(PaneState& view, Document& document, ChainOwner owner,
                                                      std::uint64_t insert_id);

/** The span a slider or knob of a plug-in's parameter covers: its declared
    range where that is a finite minimum below a finite maximum; else from
    the finite minimum (or 0) to the finite maximum above it (or one unit
    on). A range that bounds nothing still gives a control a span it can
    move over, where an infinite or missing side would give it none.  [any] */
std::pair<double, double> plugin_param_span(const plugins::ParamDesc& desc);

/** The pick of a plug-in's face after ticking or unticking `key`, as one
    "Rack controls" step; nothing when the pick stays the same.  [ui] */
void toggle_face_param(Document& document, ChainOwner owner, std::uint64_t insert_id,
                       const std::vector<std::string>& current, const std::string& key, bool ticked);

/** The checklist of a plug-in's parameters, in the plug-in's order, each
    ticked when its key is in `current` (the insert's pick); a toggle is the
    step above, so a ninth tick springs back; "This plugin exposes no
    parameters." when there are none.  [ui] */
void rack_face_param_chooser(editors::Ui& ui, const std::vector<plugins::ParamDesc>& params,
                             const std::vector<std::string>& current, Document& document, ChainOwner owner,
                             std::uint64_t insert_id);

/** The plug-in face's right-click menu body: the chooser over the visible
    parameters and the insert's pick.  [ui] */
void rack_face_param_menu(editors::Ui& ui, Document& document, PaneState& view, ChainOwner owner,
                          const Insert& insert);

} // namespace orvella::ui
