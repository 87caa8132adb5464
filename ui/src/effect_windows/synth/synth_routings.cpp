/*
 * Draws the synth's macro knobs, source chips and modulated knobs, and edits the numbered slots
 * that link a source to a target with an amount. Routings live in the host's parameter values:
 * active_slots rebuilds the list from them on demand, and edits go back as parameter writes closed
 * by edit_done. For drag and drop, source_chip marks the drag in the SynthEditorState, synth_knob
 * records its rectangle there, and modulation_drop_step matches pointer and rectangles on release,
 * so it sees only knobs recorded before it runs. Slots count from 1 in parameter ids but from 0 in
 * ModSlot.
 */
#include "orvella/ui/effect_windows/synth_routings.hpp"

#include "orvella/editors/controls/choices.hpp"
#include "orvella/editors/controls/knob.hpp"
#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/painter.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"
#include "orvella/ui/effect_windows/synth_controls.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace orvella::ui {
namespace {

using editors::Rgba;
using editors::Vec2;

// Screen y grows downwards, so the scale starts at the lower left and runs clockwise over the top
// to the lower right.
constexpr float k_start_angle = 0.75f * std::numbers::pi_v<float>;  // 135 degrees
constexpr float k_sweep = 1.5f * std::numbers::pi_v<float>;         // 270 degrees
// 25 points make 24 segments and the 49 below make 48; the loops that fill the arrays divide by 24
// and 48, so a count and its divisor have to change together or the arc ends at the wrong angle.
constexpr std::size_t k_knob_arc_points = 25;
constexpr std::size_t k_ring_points = 49;
// Added to a macro's index from 0 to get its source number; source_entries also treats every menu
// source from here up as a macro.
constexpr std::uint64_t k_first_macro = static_cast<std::uint64_t>(editors::ModSource::Macro1);

/** Menu order of the sources: the LFOs and the envelope, the macros, then
    what the player does. */
constexpr std::array<std::uint64_t, 10> k_menu_order{1, 2, 3, 7, 8, 9, 10, 4, 5, 6};

constexpr editors::FontId k_chip_font{editors::proportional_family, 11.0f};
constexpr editors::FontId k_routing_name_font{editors::proportional_family, 14.0f};
constexpr editors::FontId k_value_font{editors::monospace_family, 11.0f};
constexpr editors::FontId k_add_font{editors::proportional_family, 11.5f};

// Kept untranslated, like the text below: users pass it through tr when showing it, as a notice
// after a refused drop or as the hover text of a disabled menu entry.
constexpr std::string_view k_refused =
    "Only the macros and the mod wheel move this control: it is the whole instrument's, not each note's";
constexpr std::string_view k_full = "Every modulation slot is in use: remove one first";

// Maps a normalized value to its angle without clamping, so callers clamp first where a sum could
// leave 0 to 1. For example, 0.5 gives 135 + 135 = 270 degrees, the top of the knob.
float angle_of(float p) noexcept { return k_start_angle + k_sweep * p; }

Vec2 on_circle(Vec2 centre, float radius, float angle) noexcept {
    return {centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)};
}

bool dark_of(editors::Ui& ui) { return ui.dark_mode(); }

// The stored theme's colour wins when a palette matches the mode; the fixed pair is the fallback.
// The two functions below work the same way.
Rgba text_colour(bool dark) {
    const std::optional<editors::Palette> stored = editors::matching_theme_palette(dark);
    return stored ? stored->text : dark ? Rgba::rgb(222, 226, 233) : Rgba::rgb(8, 10, 14);
}

Rgba secondary_colour(bool dark) {
    const std::optional<editors::Palette> stored = editors::matching_theme_palette(dark);
    return stored ? stored->text_weak : dark ? Rgba::rgb(134, 142, 156) : Rgba::rgb(52, 56, 64);
}

Rgba well_colour(bool dark) {
    const std::optional<editors::Palette> stored = editors::matching_theme_palette(dark);
    return stored ? stored->well : dark ? Rgba::rgb(20, 22, 26) : Rgba::rgb(160, 165, 173);
}

// Clamps before the cast, because converting a float outside the range of uint8_t is undefined.
std::uint8_t channel(float v) noexcept { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f)); }

// True for 1 to 4 and 6, the sources that may not drive a whole-instrument target; 5 and
// everything from 7 up may. 0 passes as well, though active_slots reads it as no source.
bool note_source(std::uint64_t source) noexcept { return source <= 6 && source != 5; }
// Both ends count: 15 and 24 belong to the whole instrument, 14 and 25 do not.
bool whole_instrument(std::uint64_t target) noexcept { return target >= 15 && target <= 24; }

// A number beyond the table gives an empty string instead of reading past its end; target_name
// does the same.
std::string source_name(std::uint64_t source) {
    const auto sources = editors::mod_sources();
    return source < sources.size() ? std::string(editors::tr(sources[source].name)) : std::string();
}

std::string target_name(std::uint64_t target) {
    const auto targets = editors::mod_targets();
    return target < targets.size() ? std::string(editors::tr(targets[target].name)) : std::string();
}

/** A write that leaves the undo run open: the writes of one routing edit
    are one step, closed by the caller's `edit_done`. */
void open_write(InsertParamHost& host, const std::string& id, float value) {
    set_insert_param(host, id, value, editors::Response{});
}

/** The lowest slot number (1 to 16) that no slot in use holds. */
std::optional<std::uint64_t> first_free(std::span<const ModSlot> slots) {
    // Slots hold numbers from 0, hence the + 1: with s.slot values 0 and 2 in use, 1 and 3 are
    // taken and the result is 2. A slot that has only a source or only a target is absent from
    // active_slots, so it counts as free and is overwritten.
    for (std::uint64_t n = 1; n <= editors::k_synth_mod_slots; ++n)
        if (std::none_of(slots.begin(), slots.end(), [n](const ModSlot& s) { return s.slot + 1 == n; }))
            return n;
    return std::nullopt;
}

// Takes the slot number counted from 1. All three values are written before edit_done, so one undo
// takes the whole routing back; the amount is included because a freed slot still holds its old
// one. 50 percent reads back as 0.5 from active_slots.
void write_routing(InsertParamHost& host, std::uint64_t n, std::uint64_t source, std::uint64_t target) {
    open_write(host, editors::mod_source_id(n), static_cast<float>(source));
    open_write(host, editors::mod_target_id(n), static_cast<float>(target));
    open_write(host, editors::mod_amount_id(n), 50.0f);
    host.edit_done();
}

/** A macro's targets for naming and display: amount not 0 (NaN counts as
    not 0), target below 28, in slot order, repeats kept. */
std::vector<std::uint64_t> macro_targets(std::span<const ModSlot> slots, std::uint64_t source) {
    std::vector<std::uint64_t> out;
    for (const ModSlot& s : slots)
        if (s.source == source && s.amount != 0.0f && s.target < editors::k_mod_target_count)
            out.push_back(s.target);
    return out;
}

// The rectangle is min x, min y, max x, max y, with its edges included, so two touching rectangles
// both contain a point on their shared edge.
bool contains(const std::array<float, 4>& r, Vec2 p) noexcept {
    return p.x >= r[0] && p.x <= r[2] && p.y >= r[1] && p.y <= r[3];
}

} // namespace

// Falls back to 0 for an unknown id or an index beyond the values. For a slot's source or target 0
// means none, so a parameter that cannot be read looks like an empty slot.
float slot_param(const InsertParamHost& host, std::string_view id) noexcept {
    const std::optional<std::size_t> index = host.index_of(id);
    return index && *index < host.values().size() ? host.values()[*index] : 0.0f;
}

// Returns a snapshot that later writes do not change, so callers read again after an edit. A slot
// counts as in use only with both a source and a target; an amount of 0 does not free it. Slot 3
// at 50 percent becomes slot 2 with amount 0.5.
std::vector<ModSlot> active_slots(const InsertParamHost& host) {
    std::vector<ModSlot> out;
    for (std::size_t n = 1; n <= editors::k_synth_mod_slots; ++n) {
        const std::uint64_t source = editors::stored_choice(slot_param(host, editors::mod_source_id(n)));
        const std::uint64_t target = editors::stored_choice(slot_param(host, editors::mod_target_id(n)));
        if (source != 0 && target != 0)
            out.push_back(ModSlot{n - 1, source, target, slot_param(host, editors::mod_amount_id(n)) / 100.0f});
    }
    return out;
}

void add_modulation(editors::Ui& ui, InsertParamHost& host, std::uint64_t source, std::uint64_t target) {
    (void)ui;
    // The knob's menu disables these pairs, but a dropped chip arrives here without passing the
    // menu, so the rule is tested again.
    if (note_source(source) && whole_instrument(target)) {
        host.notify(std::string(editors::tr(k_refused)));
        return;
    }
    const std::vector<ModSlot> slots = active_slots(host);
    // An existing pair is left alone without a notice, even at amount 0. Testing this before
    // looking for a free slot means that repeating a routing with every slot taken does not report
    // a full table.
    if (std::any_of(slots.begin(), slots.end(),
                    [&](const ModSlot& s) { return s.source == source && s.target == target; }))
        return;
    const std::optional<std::uint64_t> n = first_free(slots);
    if (!n) {
        host.notify(std::string(editors::tr(k_full)));
        return;
    }
    write_routing(host, *n, source, target);
}

// Takes the slot number counted from 1, so callers holding a ModSlot pass slot + 1. Source 0 alone
// frees the slot for active_slots; the old target stays stored until write_routing replaces it.
void remove_modulation(InsertParamHost& host, std::uint64_t slot) {
    open_write(host, editors::mod_source_id(slot), 0.0f);
    open_write(host, editors::mod_amount_id(slot), 0.0f);
    host.edit_done();
}

void source_chip(editors::Ui& ui, editors::SynthEditorState& state, std::uint64_t source) {
    const std::string label = source_name(source);
    const ImVec2 text = ui.fonts().text_size(label, k_chip_font);
    ImGui::PushID(static_cast<int>(source));
    // The label starts 18 points in, after the dot, and 6 points stay free on its right: a label
    // 40 points wide makes a chip of 64.
    editors::Response r = ui.allocate({text.x + 24.0f, 20.0f}, editors::Sense::ClickAndDrag);
    ImGui::PopID();
    const Rgba colour = editors::mod_source_colour(static_cast<float>(source));
    // Premultiplied: the quarter-strength colour at alpha 64.
    const Rgba fill{channel(colour.r * 0.25f), channel(colour.g * 0.25f), channel(colour.b * 0.25f), 64};
    editors::Painter painter = ui.painter();
    painter.rect(r.rect, 10.0f, fill, editors::Stroke{1.0f, colour});
    painter.circle_filled({r.rect.min.x + 10.0f, r.rect.center().y}, 4.0f, colour);
    painter.text({r.rect.min.x + 18.0f, r.rect.center().y}, editors::Anchor{editors::Align::Min, editors::Align::Center},
                 label, k_chip_font, text_colour(dark_of(ui)));
    editors::attach_tooltip(r, editors::tr("Drag onto a knob to modulate it"));
    if (r.hovered)
        ui.set_cursor(editors::CursorIcon::Grab);
    // Only marks the drag. The routing itself is made by modulation_drop_step when a mouse button
    // is released.
    if (r.drag_started) {
        state.drag_active = 1;
        state.drag_source = source;
    }
}

// Follows a drag begun by source_chip: paints the source at the pointer and, on release, routes it
// to the knob below. synth_knob appends a rectangle on each call, so the list has to start empty
// each frame, or an outdated rectangle could be matched first.
void modulation_drop_step(editors::Ui& ui, InsertParamHost& host, editors::SynthEditorState& state) {
    if (state.drag_active == 0)
        return;
    const std::optional<Vec2> pointer = ui.input().pointer;
    if (pointer) {
        const Rgba colour = editors::mod_source_colour(static_cast<float>(state.drag_source));
        const ImVec2 display = ImGui::GetIO().DisplaySize;
        // The foreground list with the whole display as its clip keeps the dragged label visible
        // above other windows and outside the panel it came from.
        editors::Painter painter(ImGui::GetForegroundDrawList(), &ui.fonts(), {{0.0f, 0.0f}, {display.x, display.y}},
                                 ui.painter().recording());
        painter.circle_filled(*pointer, 7.0f, colour);
        painter.text({pointer->x + 12.0f, pointer->y}, editors::Anchor{editors::Align::Min, editors::Align::Center},
                     source_name(state.drag_source), k_chip_font, colour);
        ui.set_cursor(editors::CursorIcon::Grabbing);
    }
    bool released = false;
    // Letting go of any mouse button ends the drag, not just the left one.
    for (int b = 0; b < ImGuiMouseButton_COUNT; ++b)
        released = released || ImGui::IsMouseReleased(b);
    if (!released)
        return;
    // Cleared before the pointer is tested, so a release without a pointer position cancels the
    // drag instead of leaving it active for later frames.
    state.drag_active = 0;
    if (!pointer)
        return;
    // The first rectangle that contains the pointer gets the routing and ends the search; a
    // release over none of them changes nothing.
    for (const editors::KnobDropTarget& t : state.drop_targets)
        if (contains(t.rect, *pointer)) {
            add_modulation(ui, host, state.drag_source, t.target);
            return;
        }
}

// The target's number is its index in mod_targets, found by a linear search through each target's
// knob ids. The empty id is ruled out first, so it cannot match an empty entry in one of those
// lists.
std::optional<std::uint64_t> target_of_knob(std::string_view id) noexcept {
    const auto targets = editors::mod_targets();
    for (std::size_t i = 0; i < targets.size(); ++i)
        if (!id.empty() && std::find(targets[i].knobs.begin(), targets[i].knobs.end(), id) != targets[i].knobs.end())
            return i;
    return std::nullopt;
}

Rgba synth_knob_colour(bool dark) {
    const std::optional<editors::Palette> stored = editors::matching_theme_palette(dark);
    return stored ? stored->accent : dark ? Rgba::rgb(82, 160, 255) : Rgba::rgb(0, 98, 220);
}

std::vector<SourceEntry> source_entries(const InsertParamHost& host, std::span<const ModSlot> slots,
                                        std::uint64_t target) {
    std::vector<SourceEntry> out;
    out.reserve(k_menu_order.size());
    for (const std::uint64_t s : k_menu_order) {
        SourceEntry e;
        e.source = s;
        e.label = s >= k_first_macro ? macro_label(host, s - k_first_macro) : source_name(s);
        // A slot with amount 0 still counts as routed here, so the menu shows its check mark and a
        // click removes it.
        e.routed = std::any_of(slots.begin(), slots.end(),
                               [&](const ModSlot& m) { return m.source == s && m.target == target; });
        out.push_back(std::move(e));
    }
    return out;
}

// Returns untranslated literals, so the view stays valid after the call. The refusal comes first
// because such an entry cannot be clicked.
std::string_view source_hover_text(const SourceEntry& entry, std::uint64_t target) noexcept {
    if (note_source(entry.source) && whole_instrument(target))
        return k_refused;
    return entry.routed ? "Click to stop this modulation" : "Click to modulate this control";
}

// Only reports the source clicked in this frame and writes nothing; synth_knob decides whether
// that means adding or removing.
std::optional<std::uint64_t> modulation_toggle(editors::Ui& ui, std::span<const SourceEntry> entries,
                                               std::uint64_t target) {
    (void)ui;
    std::optional<std::uint64_t> clicked;
    for (const SourceEntry& e : entries) {
        const bool enabled = !(note_source(e.source) && whole_instrument(target));
        ImGui::PushID(static_cast<int>(e.source));
        if (ImGui::MenuItem(e.label.c_str(), nullptr, e.routed, enabled))
            clicked = e.source;
        // A disabled item does not report hovering without this flag, and the disabled entries are
        // the ones whose text explains why. The "%s" keeps a percent sign in a translation from
        // being read as a format.
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
            ImGui::SetTooltip("%s", std::string(editors::tr(source_hover_text(e, target))).c_str());
        ImGui::PopID();
    }
    return clicked;
}

// Draws a parameter's knob and, if the parameter is a modulation target, adds the source menu, an
// arc for each routing, a dot for the live offset and a drop rectangle. A knob that is no target
// gets the plain control and is never recorded for drops.
void synth_knob(editors::Ui& ui, InsertParamHost& host, editors::SynthEditorState& state, std::string_view id,
                std::string_view caption, float diameter) {
    const Rgba colour = synth_knob_colour(dark_of(ui));
    const std::optional<std::uint64_t> target = target_of_knob(id);
    if (!target) {
        (void)editors::param_knob(ui, host, id, caption, diameter, colour);
        return;
    }
    // Without a spec nothing is drawn and no drop rectangle is recorded.
    const dsp::ParamSpec* spec = editors::find_param(host, id);
    if (spec == nullptr)
        return;
    const std::vector<SourceEntry> entries = source_entries(host, active_slots(host), *target);

    std::optional<editors::ModSource> chosen;
    // Borrows entries, target and chosen by reference; they are locals of this call and outlive
    // the knob drawn below, so the context must not be kept beyond it.
    const ModulationContext context{
        [&entries, &target](editors::Ui& menu_ui) -> std::optional<editors::ModSource> {
            const std::optional<std::uint64_t> s = modulation_toggle(menu_ui, entries, *target);
            if (!s)
                return std::nullopt;
            return static_cast<editors::ModSource>(*s);
        },
        &chosen,
    };
    // The id is passed as a range because a string_view need not end in a zero byte.
    ImGui::PushID(id.data(), id.data() + id.size());
    const float width = editors::knob_column_width(ui, *spec, host.get(id), caption, diameter);
    synth_column_fixed(width, [&] { (void)synth_column_knob(ui, host, id, caption, diameter, colour, context); });
    ImGui::PopID();
    // Reads the rectangle of the last ImGui item, so no other item may be submitted between the
    // column and this line.
    const editors::Rect column{{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y},
                               {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}};

    // The menu's choice is applied once the column is complete. The slots are read afresh and the
    // pair decides: one already held is removed, any other is added under add_modulation's rules.
    if (chosen) {
        const auto source = static_cast<std::uint64_t>(*chosen);
        const std::vector<ModSlot> now = active_slots(host);
        const auto held = std::find_if(now.begin(), now.end(),
                                       [&](const ModSlot& s) { return s.source == source && s.target == *target; });
        if (held != now.end())
            remove_modulation(host, held->slot + 1);
        else
            add_modulation(ui, host, source, *target);
    }
    state.drop_targets.push_back(
        editors::KnobDropTarget{{column.min.x, column.min.y, column.max.x, column.max.y}, *target});

    const std::optional<std::size_t> index = host.index_of(id);
    const float value = index && *index < host.values().size() ? host.values()[*index] : 0.0f;
    // Without a value the arcs start from the middle of the scale.
    const float v = index ? editors::param_to_normalized(*spec, value) : 0.5f;
    const float r = diameter / 2.0f;
    // The knob's circle begins 17 points below the top of the column. With a diameter of 40, r is
    // 20, the centre lies 37 points down and the first arc has radius 24.
    const Vec2 centre{(column.min.x + column.max.x) / 2.0f, column.min.y + 17.0f + r};
    float ring = r + 4.0f;
    editors::Painter painter = ui.painter();
    std::array<Vec2, k_knob_arc_points> points{};
    for (const ModSlot& s : active_slots(host)) {
        if (s.target != *target || s.amount == 0.0f)
            continue;
        // The amount is a share of the knob's full travel, clamped at its ends. A value of 0.7
        // with amount 0.5 gives an arc from 0.7 to 1.0, or 324 to 405 degrees; a negative amount
        // draws it backwards from the value.
        const float e = std::clamp(v + s.amount, 0.0f, 1.0f);
        const float a0 = angle_of(v);
        const float a1 = angle_of(e);
        for (std::size_t i = 0; i < points.size(); ++i)
            points[i] = on_circle(centre, ring, a0 + (a1 - a0) * static_cast<float>(i) / 24.0f);
        painter.path(points, false, editors::transparent,
                     editors::Stroke{2.5f, editors::mod_source_colour(static_cast<float>(s.source))});
        // Each further routing gets its own ring outside the last, so the arcs do not cover each
        // other.
        ring += 3.5f;
    }
    // The size test must come before the indexing. The dot steps back one ring to sit on the
    // outermost arc: with r at 20 and two arcs at 24 and 27.5, ring has reached 31 and the dot
    // lands on 27.5. It is hidden while no voice sounds.
    if (*target < state.live_offsets.size() && state.live_offsets[*target] != 0.0f && state.voice_count != 0) {
        const float radius = ring - 3.5f;
        const Vec2 dot = on_circle(centre, radius, angle_of(std::clamp(v + state.live_offsets[*target], 0.0f, 1.0f)));
        painter.circle_filled(dot, 3.5f, editors::white);
        painter.circle_stroke(dot, 3.5f, editors::Stroke{1.0f, Rgba::black_alpha(120)});
    }
    const std::optional<Vec2> pointer = ui.input().pointer;
    // Tests the same rectangle that was recorded for drops, so the outline shows where a release
    // would count.
    if (state.drag_active != 0 && pointer &&
        contains({column.min.x, column.min.y, column.max.x, column.max.y}, *pointer)) {
        const editors::Rect grown{{column.min.x - 2.0f, column.min.y - 2.0f}, {column.max.x + 2.0f, column.max.y + 2.0f}};
        painter.rect_stroke(grown, 6.0f,
                            editors::Stroke{1.5f, editors::mod_source_colour(static_cast<float>(state.drag_source))});
    }
}

// Picks the name in three steps: the one chosen for the macro, else its first target in slot
// order, else its number. The index counts from 0 and the parameter ids from 1, so index 2 ends as
// "Macro 3".
std::string macro_label(const InsertParamHost& host, std::size_t index) {
    const std::size_t n = index + 1;
    const std::uint64_t a = editors::stored_choice(slot_param(host, editors::macro_name_id(n)));
    // 0 and any number beyond the name table fall through to the automatic name.
    if (a >= 1 && a < editors::k_macro_name_count)
        return std::string(editors::tr(editors::macro_names()[a]));
    const std::vector<std::uint64_t> targets = macro_targets(active_slots(host), k_first_macro + index);
    if (!targets.empty())
        return target_name(targets.front());
    return editors::fill_placeholders(editors::tr("Macro {n}"), {{"n", std::to_string(n)}});
}

void paint_value_arc(editors::Ui& ui, Rgba colour, Vec2 centre, float diameter, float fraction) {
    const float r = diameter / 2.0f + 7.0f;
    const Rgba well = well_colour(dark_of(ui));
    // Mixes 22 percent of the colour into the well: a well channel of 20 and a colour channel of
    // 120 give 20 + 22 = 42.
    const Rgba track{channel(well.r + (colour.r - well.r) * 0.22f), channel(well.g + (colour.g - well.g) * 0.22f),
                     channel(well.b + (colour.b - well.b) * 0.22f), 255};
    std::array<Vec2, k_ring_points> points{};
    // Spreads the same 48 segments over whatever part of the scale is asked for, and overwrites
    // the points of the previous arc.
    const auto arc = [&](float f) {
        for (std::size_t i = 0; i < points.size(); ++i)
            points[i] = on_circle(centre, r, angle_of(f * static_cast<float>(i) / 48.0f));
    };
    editors::Painter painter = ui.painter();
    arc(1.0f);
    painter.path(points, false, editors::transparent, editors::Stroke{3.0f, track});
    // Up to 0.004, about one degree of the sweep, only the track is drawn. Written as a negated
    // comparison, it stops a NaN as well.
    if (!(fraction > 0.004f))
        return;
    arc(fraction);
    // The colours are premultiplied, so alpha is scaled along with the other channels: 255 becomes
    // 46. The wide glow is painted first and the solid arc goes on top.
    const Rgba glow{channel(colour.r * 0.18f), channel(colour.g * 0.18f), channel(colour.b * 0.18f),
                    channel(colour.a * 0.18f)};
    painter.path(points, false, editors::transparent, editors::Stroke{7.0f, glow});
    painter.path(points, false, editors::transparent, editors::Stroke{3.0f, colour});
}

std::optional<std::uint64_t> macro_name_list(editors::Ui& ui, std::uint64_t current) {
    (void)ui;
    std::optional<std::uint64_t> chosen;
    const auto names = editors::macro_names();
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The index serves as the id, so two names that read alike in a translation stay separate
        // entries.
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::Selectable(std::string(editors::tr(names[i])).c_str(), i == current)) {
            chosen = i;
            ImGui::CloseCurrentPopup();
        }
        ImGui::PopID();
    }
    return chosen;
}

// Stacks the name, the knob and the value readout in one centred column and returns the knob's
// response, or an empty one if the parameter has no spec. With name_menu the name becomes a button
// that opens the list of names.
editors::Response macro_knob(editors::Ui& ui, InsertParamHost& host, std::size_t index, Rgba colour,
                             bool name_menu) {
    const std::size_t n = index + 1;
    const std::string id = editors::macro_id(n);
    const dsp::ParamSpec* spec = editors::find_param(host, id);
    if (spec == nullptr)
        return {};
    const bool dark = dark_of(ui);
    const float value = slot_param(host, id);
    const std::string label = macro_label(host, index);
    // Also decides the look: without a target at a non-zero amount the list is empty, the knob
    // turns to the secondary colour and its value arc is left out.
    std::vector<std::string> names;
    for (const std::uint64_t t : macro_targets(active_slots(host), k_first_macro + index))
        names.push_back(target_name(t));

    ImGui::PushID(static_cast<int>(n));
    ImGui::BeginGroup();
    // One column, each piece centred over the knob.
    const ImVec2 name_size = ui.fonts().text_size(label, k_routing_name_font);
    const Vec2 name_box{name_size.x + (name_menu ? 12.0f : 0.0f), name_size.y + (name_menu ? 6.0f : 0.0f)};
    const float column = std::max(68.0f, name_box.x);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    // Places each piece from the fixed origin, not from wherever the last one left the cursor.
    // With a name 100 points wide, the knob of 68 starts 16 points in.
    const auto centred = [&](float width, float y) {
        ImGui::SetCursorScreenPos(ImVec2(origin.x + (column - width) / 2.0f, y));
    };
    centred(name_box.x, origin.y);
    if (!name_menu) {
        (void)editors::label(ui, label, k_routing_name_font, text_colour(dark));
    } else {
        editors::Response button = ui.allocate(name_box, editors::Sense::Click);
        ui.painter().text(button.rect.center(), editors::Anchor{editors::Align::Center, editors::Align::Center}, label,
                          k_routing_name_font, text_colour(dark));
        editors::attach_tooltip(button, editors::tr("The macro's name; Auto names it after what it moves"));
        if (button.clicked)
            ImGui::OpenPopup("macro-name");
        if (ImGui::BeginPopup("macro-name")) {
            const std::uint64_t current = editors::stored_choice(slot_param(host, editors::macro_name_id(n)));
            ImGui::BeginChild("names", ImVec2(180.0f, 320.0f));
            const std::optional<std::uint64_t> chosen = macro_name_list(ui, current);
            ImGui::EndChild();
            if (chosen) {
                // The list gives only a number, so a response is made up here and marked as
                // changed for the write; edit_done then closes it as its own undo step.
                editors::Response write;
                write.changed = true;
                set_insert_param(host, editors::macro_name_id(n), static_cast<float>(*chosen), write);
                host.edit_done();
                ImGui::CloseCurrentPopup();
            }
            ImGui::EndPopup();
        }
    }
    centred(68.0f, origin.y + name_box.y + 10.0f);
    const float p = editors::param_to_normalized(*spec, value);
    editors::KnobResponse k =
        editors::knob_core(ui, false, names.empty() ? secondary_colour(dark) : colour, p, 0.0f, 1.0f, 0.0f, 68.0f);
    // Takes the value set in this frame, so the arc and the readout follow the drag at once
    // instead of showing the value read before the knob was drawn.
    const float after = k.changed ? editors::param_from_normalized(*spec, k.value) : value;
    if (!names.empty())
        paint_value_arc(ui, colour, k.response.rect.center(), 68.0f,
                        std::clamp(editors::param_to_normalized(*spec, after), 0.0f, 1.0f));
    std::string hover;
    if (names.empty()) {
        hover = editors::tr("This macro moves nothing yet: give it a target in the Macros view");
    } else {
        std::string joined;
        for (const std::string& name : names)
            joined += (joined.empty() ? "" : ", ") + name;
        hover = editors::fill_placeholders(editors::tr("{name} moves: {targets}. Right-click to assign a MIDI controller"),
                                           {{"name", label}, {"targets", joined}});
    }
    editors::attach_tooltip(k.response, hover);
    insert_param_knob(host, id, editors::changed_value(k.changed, after), k.response);
    char text[32];
    // Shows the parameter's own value, not its normalized position, rounded to a whole number.
    std::snprintf(text, sizeof text, "%.0f %%", static_cast<double>(after));
    centred(ui.fonts().text_size(text, k_value_font).x, k.response.rect.max.y + 8.0f);
    (void)editors::label(ui, text, k_value_font, secondary_colour(dark));
    ImGui::EndGroup();
    ImGui::PopID();
    return k.response;
}

// Starts at 1 because 0 means no target. It leaves out the same pairs that add_modulation refuses
// or ignores, which lets macro_card write a chosen target directly; a rule changed in one place
// has to change in the other.
std::vector<std::uint64_t> offered_targets(std::span<const ModSlot> slots, std::uint64_t source) {
    std::vector<std::uint64_t> out;
    for (std::uint64_t t = 1; t < editors::k_mod_target_count; ++t) {
        if (note_source(source) && whole_instrument(t))
            continue;
        if (std::any_of(slots.begin(), slots.end(),
                        [&](const ModSlot& s) { return s.source == source && s.target == t; }))
            continue;
        out.push_back(t);
    }
    return out;
}

std::optional<std::uint64_t> target_menu(editors::Ui& ui, std::span<const ModSlot> slots, std::uint64_t source) {
    (void)ui;
    std::optional<std::uint64_t> chosen;
    const std::vector<std::uint64_t> offered = offered_targets(slots, source);
    // As high as the list, at most 320 points; beyond that it scrolls.
    const float height = std::min(320.0f, static_cast<float>(offered.size()) * ImGui::GetFrameHeightWithSpacing());
    ImGui::BeginChild("targets", ImVec2(200.0f, height));
    for (const std::uint64_t t : offered) {
        ImGui::PushID(static_cast<int>(t));
        if (ImGui::Button(target_name(t).c_str(), ImVec2(-FLT_MIN, 0.0f))) {
            chosen = t;
            ImGui::CloseCurrentPopup();
        }
        ImGui::PopID();
    }
    ImGui::EndChild();
    return chosen;
}

// Takes the slot number counted from 1 and edits its target and amount in place, with the cross to
// remove it at the end.
void slot_row(editors::Ui& ui, InsertParamHost& host, std::uint64_t slot) {
    const std::string target_id = editors::mod_target_id(slot);
    const std::string amount_id = editors::mod_amount_id(slot);
    ImGui::PushID(static_cast<int>(slot));
    // Keeps 104 points for the rest of the row: 56 for the amount, two gaps of 4, and 40 for the
    // cross. With 300 points available the target list gets 196, and it never goes below 70.
    ImGui::SetNextItemWidth(std::max(70.0f, ui.available_width() - 104.0f));
    editors::choice_param(ui, host, target_id);
    ImGui::SameLine(0.0f, 4.0f);
    // Stays in percent here, from -100 to 100, unlike the fraction in ModSlot.
    float amount = slot_param(host, amount_id);
    ImGui::SetNextItemWidth(56.0f);
    // AlwaysClamp applies the limits to typed numbers too, not only to dragging.
    const bool changed =
        ImGui::DragFloat("##amount", &amount, 0.5f, -100.0f, 100.0f, "%.0f %%", ImGuiSliderFlags_AlwaysClamp);
    // Has to follow the drag field directly, as it and the two ImGui queries below describe the
    // last item submitted.
    editors::Response field = editors::last_item_response();
    field.changed = changed;
    field.dragged = ImGui::IsItemActive();
    field.drag_stopped = ImGui::IsItemDeactivated();
    insert_param_knob(host, amount_id, editors::changed_value(changed, amount), field);
    ImGui::SameLine(0.0f, 4.0f);
    if (remove_cross(ui).clicked)
        remove_modulation(host, slot);
    ImGui::PopID();
}

// The index picks the macro's knob and the source picks its slots, so both must stand for the same
// macro.
void macro_card(editors::Ui& ui, InsertParamHost& host, std::size_t index, Rgba colour,
                std::span<const ModSlot> slots, std::uint64_t source) {
    ImGui::PushID(static_cast<int>(index));
    (void)macro_knob(ui, host, index, colour, true);
    // ImGui adds its item spacing after the dummy, so that is taken off its height: with a spacing
    // of 4 the dummy is 2 high and the gap grows by 6 in all.
    ImGui::Dummy(ImVec2(0.0f, 6.0f - ImGui::GetStyle().ItemSpacing.y));
    // Runs over the caller's snapshot, so a row removed during the loop does not disturb it.
    for (const ModSlot& s : slots)
        if (s.source == source)
            slot_row(ui, host, s.slot + 1);
    const std::string add = std::string(editors::tr("+ Add a target"));
    const ImVec2 size = ui.fonts().text_size(add, k_add_font);
    editors::Response button = ui.allocate({size.x + 12.0f, size.y + 6.0f}, editors::Sense::Click);
    ui.painter().text(button.rect.center(), editors::Anchor{editors::Align::Center, editors::Align::Center}, add,
                      k_add_font, text_colour(dark_of(ui)));
    // The popup is opened and begun under the id pushed for this card, which keeps the popups of
    // several cards apart.
    if (button.clicked)
        ImGui::OpenPopup("add-target");
    std::optional<std::uint64_t> chosen;
    if (ImGui::BeginPopup("add-target")) {
        chosen = target_menu(ui, slots, source);
        ImGui::EndPopup();
    }
    if (chosen) {
        // Only the free slot remains to be checked, since the menu offered nothing that is refused
        // or already routed.
        const std::optional<std::uint64_t> n = first_free(slots);
        if (!n)
            host.notify(std::string(editors::tr(k_full)));
        else
            write_routing(host, *n, source, *chosen);
    }
    ImGui::PopID();
}

} // namespace orvella::ui
