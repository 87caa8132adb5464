/*
 * Draws one section of an owner's insert chain, either as compact strip rows or as a numbered
 * list, and carries out what is done to it. While the rows are drawn, clicks and the menu are only
 * noted; they act after the last row, because an edit replaces the chain being read. A drag lives
 * in PaneState across frames: a row starts it, rows and strips under the pointer offer a target,
 * and apply_insert_drop ends it on release. Each frame therefore needs clear_insert_drop_targets
 * first, then the drawing, then apply_insert_drop.
 */
#include "mixer/strip_inserts.hpp"

#include "dialogs/dialog_controls.hpp"
#include "effect_windows/effect_names.hpp"
#include "mixer/insert_slot_menu.hpp"
#include "mixer/strip_helpers.hpp"
#include "mixer/strip_operations.hpp"
#include "orvella/ui/browser/plugin_categories.hpp"

#include "orvella/dsp/processor_registry.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/plugins/plugin_loading.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace orvella::ui {

namespace {

using editors::Rect;
using editors::Rgba;
using editors::Vec2;

constexpr float k_row_width = 92.0f;
constexpr float k_insert_row_height = 18.0f;
constexpr float k_list_row_height = 24.0f;
constexpr Rgba k_remove_red = Rgba::rgb(220, 70, 60);

// The shared helper of this name takes a mutable document; this overload serves the functions here
// that hold a const one.
engine::Engine* engine_of(const Document& document) {
    return document.engine ? document.engine->handle() : nullptr;
}

/** Every toolkit window (the main one and each detached pane) draws with a
    context of its own. */
std::uint64_t window_id() { return reinterpret_cast<std::uintptr_t>(ImGui::GetCurrentContext()); }

Vec2 cursor() {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    return { at.x, at.y };
}

// ImGui adds its own item spacing after the height, so two calls leave more room than one with the
// sum.
void space(float height) { ImGui::Dummy(ImVec2(0.0f, height)); }

/** The section is off as a whole: the project's global bypass, or the
    owner's own switch for its ordinary effects. */
bool section_forced_off(const Project& project, ChainOwner owner, bool monitor) {
    // The global bypass comes before the monitoring test, so it silences that section too, while
    // an owner's own switch does not reach it.
    if (project.all_fx_off)
        return true;
    if (monitor)
        return false;
    switch (owner.kind) {
    case ChainOwner::Kind::Master:
        return project.master.fx_off;
    case ChainOwner::Kind::Track: {
        const Track* track = project.track(owner.id);
        return track != nullptr && track->fx_off;
    }
    case ChainOwner::Kind::Clip: {
        // A clip has no switch of its own and follows that of the track holding it; a clip that no
        // track holds counts as on.
        const auto holder = project.track_of_clip(owner.id);
        const Track* track = holder ? project.track(*holder) : nullptr;
        return track != nullptr && track->fx_off;
    }
    }
    return false;
}

const plugins::PluginDescriptor* scanned_plugin(const Document& document, std::string_view effect) {
    const engine::Engine* engine = engine_of(document);
    return engine != nullptr ? plugins::find_plugin(engine->plugins.scan_database, effect) : nullptr;
}

std::optional<std::string> load_error(const Document& document, std::uint64_t insert) {
    if (const engine::Engine* engine = engine_of(document)) {
        // The map holds the reason of each failed load by insert id; an insert that is absent, or
        // a document without an engine, gives no error.
        const auto found = engine->plugins.failed.find(insert);
        if (found != engine->plugins.failed.end())
            return found->second;
    }
    return std::nullopt;
}

bool latency_bypassed(const Document& document, std::uint64_t insert) {
    const engine::Engine* engine = engine_of(document);
    if (engine == nullptr)
        return false;
    const auto& ids = engine->plugins.latency_bypassed;
    return std::find(ids.begin(), ids.end(), insert) != ids.end();
}

std::string row_tooltip(std::string_view owner_label, std::string_view name, const std::optional<std::string>& error,
                        bool low_latency) {
    // The load error comes first: an insert that is also bypassed for latency shows why it cannot
    // be loaded.
    if (error)
        return editors::fill_placeholders(editors::tr("{owner}: {name} cannot be loaded: {e}"),
                                          { { "owner", std::string(owner_label) }, { "name", std::string(name) }, { "e", *error } });
    if (low_latency)
        return editors::fill_placeholders(
            editors::tr("{owner}: {name}, bypassed by the low latency mode (it adds more than 1 ms)"),
            { { "owner", std::string(owner_label) }, { "name", std::string(name) } });
    return editors::fill_placeholders(editors::tr("{owner}: {name}. Click to edit, Shift+click to bypass, Ctrl+click "
                                                  "to remove; drag to reorder, onto another track to copy (Alt: move)"),
                                      { { "owner", std::string(owner_label) }, { "name", std::string(name) } });
}

/** One row of the list form: its number, the slot and a remove cross. */
struct NumberedRow {
    InsertRowResponses row{};
    editors::Response remove{};
    // The bounds of number, slot and cross together, which the section uses as the row's drop
    // area.
    Rect rect{};
};

Rgba remove_colour(const editors::Ui& ui, bool hovered) {
    if (hovered)
        return k_remove_red;
    // Without a palette for the theme a fixed dark or light grey is used, whose alpha of 153 out
    // of 255 is the same 0.6.
    if (const auto palette = editors::matching_theme_palette(ui.dark_mode()))
        return editors::scale_opacity(palette->text_weak, 0.6f);
    return ui.dark_mode() ? Rgba{ 48, 51, 56, 153 } : Rgba{ 19, 20, 23, 153 };
}

NumberedRow numbered_insert_row(editors::Ui& ui, std::size_t index, std::uint64_t insert_id,
                                const InsertRowState& state, std::string_view tooltip, std::string_view power_tooltip) {
    NumberedRow out;
    const Vec2 start = cursor();
    const float width = ui.available_width();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(3.0f, ImGui::GetStyle().ItemSpacing.y));
    ImGui::BeginGroup();
    const std::string number = std::to_string(index + 1);
    const Rect number_box = Rect::from_min_size(start, { 14.0f, k_list_row_height });
    ImGui::Dummy(ImVec2(14.0f, k_list_row_height));
    ui.painter().text(number_box.center(), editors::center_center, number, editors::FontId{ editors::proportional_family, 10.0f },
                      editors::ui_palette(ui).text_weak);
    ImGui::SameLine();
    // Of the 39 taken off, 17 are the number's 14 and a gap of 3; the other 22 hold the second gap
    // and the 18 of the cross, with 1 to spare. A width of 264 leaves a slot of 225, and a narrow
    // popup still gets 40.
    out.row = insert_slot_row(ui, insert_id, state, std::max(width - 22.0f - 17.0f, 40.0f), k_list_row_height);
    editors::attach_tooltip(out.row.slot, tooltip);
    editors::attach_tooltip(out.row.power, power_tooltip);
    ImGui::SameLine();
    out.remove = ui.allocate({ 18.0f, 18.0f }, editors::Sense::Click);
    // Shrinking the 18 square by 5.5 on each side leaves a cross of 7, while the whole square
    // stays clickable.
    const Rect cross = out.remove.rect.shrink(5.5f);
    const editors::Stroke stroke{ 1.4f, remove_colour(ui, out.remove.hovered) };
    editors::Painter p = ui.painter();
    p.line_segment(cross.min, cross.max, stroke);
    p.line_segment({ cross.min.x, cross.max.y }, { cross.max.x, cross.min.y }, stroke);
    editors::attach_tooltip(out.remove, editors::tr("Remove"));
    ImGui::EndGroup();
    ImGui::PopStyleVar();
    // After EndGroup the last item is the group, so these are the bounds of the whole row; an item
    // drawn before this point would change them.
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    out.rect = { { min.x, min.y }, { max.x, max.y } };
    return out;
}

/** What a row's click asks for, carried out once the rows are drawn (the
    chain being drawn belongs to the project the edit replaces). */
struct RowClick {
    enum class Kind : std::uint8_t { Remove, Bypass, FocusChain, PluginWindow, Editor };
    Kind kind = Kind::Editor;
    std::uint64_t insert = 0;
    // The bypass as it was drawn when clicked; bypass_insert stores its opposite.
    bool shown_bypass = false;
};

void bypass_insert(Document& document, ChainOwner owner, std::uint64_t insert, bool shown_bypass) {
    document.history.edit(std::string(editors::tr("Bypass insert")), std::nullopt, [&](Project& p) {
        // Sets the opposite of what the user saw instead of flipping the stored value, so the
        // result matches the click even if the project has changed since. An insert that is gone
        // is passed over.
        if (Insert* found = p.insert_mut(owner, insert))
            found->bypass = !shown_bypass;
    });
}

void carry_out(PaneState& view, Document& document, ChainOwner owner, const RowClick& click) {
    switch (click.kind) {
    case RowClick::Kind::Remove:
        remove_insert(view, document, owner, click.insert);
        break;
    case RowClick::Kind::Bypass:
        bypass_insert(document, owner, click.insert, click.shown_bypass);
        break;
    case RowClick::Kind::FocusChain:
        select_only(view, document, owner);
        break;
    case RowClick::Kind::PluginWindow: {
        const InsertRef entry{ owner, click.insert };
        auto& windows = view.effect_panel.pending_plugin_windows;
        // A plug-in window already waiting to be opened is not queued a second time.
        if (std::find(windows.begin(), windows.end(), entry) == windows.end())
            windows.push_back(entry);
        break;
    }
    case RowClick::Kind::Editor:
        select_item(view, owner, click.insert);
        break;
    }
}

/** The click on a slot by the modifiers held: Shift before Ctrl. */
RowClick slot_click(const editors::Ui& ui, const Insert& insert) {
    // Without a modifier the effect decides: "parallel" brings its chain to the Rack, an effect
    // the built-in registry does not know is taken for a plug-in and gets its own window, and the
    // rest open the editor.
    const editors::Modifiers& held = ui.input().modifiers;
    RowClick click{ RowClick::Kind::Editor, insert.id, insert.bypass };
    if (held.shift)
        click.kind = RowClick::Kind::Bypass;
    else if (held.command || held.ctrl)
        click.kind = RowClick::Kind::Remove;
    else if (insert.effect == "parallel")
        click.kind = RowClick::Kind::FocusChain;
    else if (dsp::find_descriptor(insert.effect) == nullptr)
        click.kind = RowClick::Kind::PluginWindow;
    return click;
}

editors::Painter foreground_painter(editors::Ui& ui) {
    // Clipped to the whole display, not to the current window, so the dragged label and the drop
    // mark stay visible outside the strip or popup where the drag began.
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    return editors::Painter(ImGui::GetForegroundDrawList(), &ui.fonts(), { { 0.0f, 0.0f }, { display.x, display.y } });
}

void paint_drag(editors::Ui& ui, const InsertDrag& drag, const std::optional<InsertDropTarget>& place, bool copy) {
    // Painted before the place is tested, so the label follows the pointer even where nothing can
    // take the drop. The plus sign marks a copy.
    paint_dragged_label(ui, copy ? "+ " + drag.name : drag.name);
    editors::Painter p = foreground_painter(ui);
    const editors::Palette pal = editors::ui_palette(ui);
    if (!place)
        return;
    if (place->outline)
        p.rect_stroke(place->box.shrink(1.0f), 6.0f, { 2.0f, pal.accent });
    else
        p.line_segment(place->line.first, place->line.second, { 2.0f, pal.accent });
}

/** Where the dragged insert sits in its owner's chain: its section and its
    place among that section's inserts, channel strip counted. */
std::optional<std::pair<bool, std::size_t>> section_place(const Project& project, const InsertRef& source) {
    // In a chain of channel strip, A, a monitoring effect and B, the insert B gives false and 2:
    // the channel strip and A stand before it in its section. apply_insert_drop compares this with
    // the drop position.
    const std::vector<Insert>& chain = project.inserts(source.owner);
    const auto found = std::find_if(chain.begin(), chain.end(), [&](const Insert& i) { return i.id == source.insert; });
    if (found == chain.end())
        return std::nullopt;
    const bool monitor = found->monitor;
    const auto before = std::count_if(chain.begin(), found, [&](const Insert& i) { return i.monitor == monitor; });
    return std::pair{ monitor, static_cast<std::size_t>(before) };
}

} // namespace

std::optional<std::string> insert_latency_text(std::uint32_t frames, std::uint32_t sample_rate) {
    if (frames == 0)
        return std::nullopt;
    // A rate of 0 is taken as 1, which avoids a division by zero. At 48000, 64 frames give "1.3
    // ms" and 512 give "11 ms", before shown_decimals has its turn.
    const double ms = static_cast<double>(frames) * 1000.0 / static_cast<double>(std::max<std::uint32_t>(sample_rate, 1));
    char text[48];
    if (ms < 10.0)
        std::snprintf(text, sizeof text, "%.1f ms", ms);
    else
        std::snprintf(text, sizeof text, "%.0f ms", std::round(ms));
    return editors::shown_decimals(text);
}

std::string insert_category(const Document& document, std::string_view effect) {
    // Tested ahead of the registry, so this effect gets its category whatever the registry holds.
    // Plug-ins need an engine with a scan result; without one the category is empty.
    if (effect == "parallel")
        return "Utility";
    if (const dsp::ProcessorDescriptor* builtin = dsp::find_descriptor(effect))
        return builtin->category;
    if (const plugins::PluginDescriptor* plugin = scanned_plugin(document, effect))
        return std::string(insert_family(*plugin));
    return {};
}

InsertRowState insert_row_state(const Document& document, ChainOwner owner, const Insert& insert, bool forced_off) {
    InsertRowState state;
    state.name = effect_display_name(document, insert.effect);
    state.colour = editors::category_color_alt(insert_category(document, insert.effect));
    if (engine::Engine* engine = engine_of(document))
        state.latency = insert_latency_text(engine->insert_latency(owner, insert.id), engine->stream_rate);
    // Three reasons put a row out: its own bypass, the section being off, or the low latency mode.
    // A failed load is kept apart, so a row can be active and failed at once.
    state.active = !(insert.bypass || forced_off || latency_bypassed(document, insert.id));
    state.failed = load_error(document, insert.id).has_value();
    return state;
}

void paint_dragged_label(editors::Ui& ui, std::string_view text) {
    const auto pointer = ui.input().pointer;
    if (!pointer)
        return;
    ImDrawList* list = ImGui::GetForegroundDrawList();
    editors::Painter p = foreground_painter(ui);
    const editors::FontId font{ editors::proportional_family, 11.0f };
    const Vec2 corner{ pointer->x + 14.0f, pointer->y + 6.0f };
    // The text is drawn first to learn its size, then the ground goes into the channel beneath.
    // The ground adds 10 to the width and 4 to the height, twice the text's offset of 5 and 2.
    list->ChannelsSplit(2);
    list->ChannelsSetCurrent(1);
    const Rect laid = p.text({ corner.x + 5.0f, corner.y + 2.0f }, editors::left_top, text, font, editors::ui_palette(ui).text);
    list->ChannelsSetCurrent(0);
    p.rect_filled(Rect::from_min_size(corner, { laid.width() + 10.0f, laid.height() + 4.0f }), 3.0f,
                  editors::ui_palette(ui).widget_fill);
    list->ChannelsMerge();
}

void clear_insert_drop_targets(PaneState& view) {
    // The drag's source stays: only the places offered in the last frame are forgotten. To be
    // called before the rows and strips of a frame offer theirs.
    view.insert_drag.row_target.reset();
    view.insert_drag.strip_target.reset();
}

namespace {

// The pointer while an insert dragged in this window is over `area` (edges
// included) inside the drawable area; else none.
std::optional<Vec2> pointer_over_drop(const PaneState& view, editors::Ui& ui, Rect area) {
    // The window is compared because each toolkit window has its own ImGui context and
    // coordinates; a drag begun in another one must not match areas here.
    const InsertDrag& drag = view.insert_drag;
    if (!drag.source || drag.window != window_id())
        return std::nullopt;
    const auto pointer = ui.input().pointer;
    if (!pointer || pointer->x < area.min.x || pointer->x > area.max.x || pointer->y < area.min.y ||
        pointer->y > area.max.y)
        return std::nullopt;
    // A row scrolled out of view keeps its rectangle, so the clip rectangle is tested too;
    // otherwise a hidden row could take the drop.
    const ImVec2 clip_min = ImGui::GetWindowDrawList()->GetClipRectMin();
    const ImVec2 clip_max = ImGui::GetWindowDrawList()->GetClipRectMax();
    if (pointer->x < clip_min.x || pointer->x > clip_max.x || pointer->y < clip_min.y || pointer->y > clip_max.y)
        return std::nullopt;
    return pointer;
}

} // namespace

void strip_drop_target(PaneState& view, editors::Ui& ui, std::uint64_t track, std::uint64_t position, Rect box) {
    if (!pointer_over_drop(view, ui, box))
        return;
    // The target for a strip as a whole, kept apart from row_target so that a row under the
    // pointer wins whatever the drawing order. The outline flag makes paint_drag frame the box
    // instead of drawing the line.
    InsertDropTarget target;
    target.owner = ChainOwner::track(track);
    target.position = position;
    target.line = { box.min, { box.max.x, box.min.y } };
    target.outline = true;
    target.box = box;
    view.insert_drag.strip_target = target;
}

void insert_drop_target(PaneState& view, editors::Ui& ui, const InsertSectionSlot& slot, Rect row, bool after) {
    InsertDrag& drag = view.insert_drag;
    const std::optional<Vec2> pointer = pointer_over_drop(view, ui, row);
    if (!pointer)
        return;
    InsertDropTarget target;
    target.owner = slot.owner;
    target.monitor = slot.monitor;
    // The lower half of a row means the place after it. For row 2 between y 100 and 124, a pointer
    // at 118 gives position 3 and a line at 125, one at 105 gives position 2 and a line at 99.
    // With `after` false the slot's own index is used throughout.
    const bool below = after && pointer->y > (row.min.y + row.max.y) / 2.0f;
    target.position = below ? slot.index + 1 : slot.index;
    const float y = below ? row.max.y + 1.0f : row.min.y - 1.0f;
    target.line = { { row.min.x, y }, { row.min.x + std::max(row.width(), k_row_width), y } };
    // A later call that also matches replaces the target, so the last area drawn under the pointer
    // counts.
    drag.row_target = target;
}

void remove_insert(PaneState& view, Document& document, ChainOwner owner, std::uint64_t insert) {
    document.history.edit(std::string(editors::tr("Remove insert")), std::nullopt,
                          [&](Project& p) { p.remove_insert(owner, insert); });
    // The open editor's entry goes along with the insert, so the list of open editors does not
    // keep an insert the chain no longer has.
    const SelectedInsert gone{ owner, insert };
    std::erase_if(view.selected_inserts, [&](const SelectedInsert& open) { return open.same_as(gone); });
}

void apply_insert_drop(PaneState& view, editors::Ui& ui, Document& document) {
    InsertDrag& drag = view.insert_drag;
    if (!drag.source || drag.window != window_id())
        return;
    // Copied out, because the drag is reset on release while the source is still needed for the
    // edit below.
    const InsertRef source = *drag.source;
    const std::optional<InsertDropTarget> place = drag.row_target ? drag.row_target : drag.strip_target;
    const bool within = place && same_owner(place->owner, source.owner);
    // Between two owners a drop copies unless Alt is held; within one chain it moves with or
    // without Alt. Alt is read in each frame, so the label's plus sign follows the key.
    const bool copy = place && !within && !ui.input().modifiers.alt;
    paint_drag(ui, drag, place, copy);
    // The drag lasts while a button is down. Repaints are requested so that the label keeps
    // following and the release is noticed.
    if (ImGui::IsMouseDown(ImGuiMouseButton_Left) || ImGui::IsMouseDown(ImGuiMouseButton_Right) ||
        ImGui::IsMouseDown(ImGuiMouseButton_Middle)) {
        ui.request_repaint();
        return;
    }
    // From here on the button is up: the drag ends even if no place was found or the edit is
    // refused.
    drag.source.reset();
    drag.name.clear();
    if (!place)
        return;
    const Project& project = document.project();
    // The target counts drawn rows, which leave out the channel strip, while section_place counts
    // it; the position has to be converted before the two can be compared.
    const std::size_t position = insert_index_in_section(project, place->owner, place->monitor, place->position);
    const auto from = section_place(project, source);
    // An insert at place 2 dropped at 2 or 3 would stay where it is, since 3 is the gap just
    // behind it. Returning here avoids an undo step that changes nothing.
    if (!copy && within && from && from->first == place->monitor &&
        (position == from->second || position == from->second + 1))
        return;
    const auto label = copy ? editors::tr("Copy insert") : editors::tr("Move insert");
    // The edit hands back the lambda's result; an empty one means that the project refused the
    // insert.
    const std::optional<std::uint64_t> done =
        document.history.edit(std::string(label), std::nullopt, [&](Project& p) {
            return p.copy_or_move_insert(source.owner, source.insert, place->owner, place->monitor, position, copy);
        });
    if (!done) {
        // A chain that takes effects refuses one only for a key that would
        // close a loop there: told in the words every routing refusal uses.
        const bool holds_effects = document.project().accepts_inserts(place->owner);
        document.push_notice(holds_effects ? std::string(routing_error_text(RoutingError::FeedbackLoop))
                                           : std::string(editors::tr("This track cannot hold effects")),
                             NoticeKind::Info);
        return;
    }
    // After a move to another owner an open editor still names the old one, so its entry is given
    // the new owner below. A copy leaves the source in place, and a move within a chain keeps its
    // owner.
    if (copy || within)
        return;
    const SelectedInsert moved{ source.owner, source.insert };
    for (SelectedInsert& open : view.selected_inserts)
        if (open.same_as(moved))
            open.owner = place->owner;
}

void open_effect_browser(PaneState& view, PickerTarget target, const EffectListFiles& files) {
    EffectPanelState& panel = view.effect_panel;
    // Requests left from an earlier opening are dropped first; otherwise the next choice could
    // replace an insert or land at an old drop place.
    panel.replace_target.reset();
    panel.drop_place.reset();
    panel.change_instrument = false;
    if (auto picker = panel.picker->try_borrow())
        refresh_effect_lists(*picker, target, files);
}

void choose_instrument(PaneState& view, std::uint64_t track, bool replace, const EffectListFiles& files) {
    open_effect_browser(view, PickerTarget{ ChainOwner::track(track), false }, files);
    // Set after open_effect_browser, which resets it to false. The tab is likewise chosen after
    // the lists are refreshed.
    view.effect_panel.change_instrument = replace;
    if (auto picker = view.effect_panel.picker->try_borrow())
        picker->tab = std::string("Instrument");
}

void strip_inserts_section(PaneState& view, editors::Ui& ui, Document& document, ChainOwner owner,
                           const std::vector<Insert>& chain, float height, std::string_view owner_label, bool monitor,
                           bool strip_form) {
    const editors::Palette pal = editors::ui_palette(ui);
    const bool forced_off = section_forced_off(document.project(), owner, monitor);
    // Kept to find out below how much of the strip's height the rows have used.
    const float top = cursor().y;
    const bool list_caption = !strip_form && !monitor;
    if (list_caption) {
        space(4.0f);
        space(6.0f);
        editors::label(ui, editors::tr("INSERTS"), editors::FontId{ editors::proportional_family, 8.5f }, pal.text_weak);
    }

    std::optional<RowClick> click;
    // A copy: the menu's edits replace the chain being drawn.
    std::optional<InsertSlotInputs> menu;
    // Counts the rows drawn, leaving out the other section and the channel strip. It numbers the
    // rows and ends as the position for appending.
    std::uint64_t rows = 0;
    for (const Insert& insert : chain) {
        if (insert.monitor != monitor || insert.effect == "channel")
            continue;
        const std::uint64_t index = rows++;
        const InsertRowState state = insert_row_state(document, owner, insert, forced_off);
        const std::optional<std::string> error = load_error(document, insert.id);
        const std::string tooltip = row_tooltip(owner_label, state.name, error, latency_bypassed(document, insert.id));
        const std::string_view power_tooltip =
            insert.bypass ? editors::tr("Bypassed: click to enable") : editors::tr("Playing: click to bypass");

        InsertRowResponses row;
        Rect drop{};
        bool remove_clicked = false;
        if (strip_form) {
            row = insert_slot_row(ui, insert.id, state, k_row_width, k_insert_row_height);
            editors::attach_tooltip(row.slot, tooltip);
            editors::attach_tooltip(row.power, power_tooltip);
            // Reaches one row height, 18, to the left of the slot, so the band beside it takes
            // drops as well.
            drop = { { row.slot.rect.min.x - k_insert_row_height, row.slot.rect.min.y }, row.slot.rect.max };
        } else {
            const NumberedRow numbered = numbered_insert_row(ui, index, insert.id, state, tooltip, power_tooltip);
            row = numbered.row;
            remove_clicked = numbered.remove.clicked;
            drop = numbered.rect;
        }
        // The name is stored along with the ids, so the label can be painted in later frames
        // without looking the insert up again.
        if (row.slot.drag_started) {
            view.insert_drag.source = InsertRef{ owner, insert.id };
            view.insert_drag.name = state.name;
            view.insert_drag.window = window_id();
        }
        insert_drop_target(view, ui, { owner, monitor, index }, drop, true);
        // The first click of a frame wins. Rows after it are still drawn and can take a drop, but
        // their clicks and menus are not looked at in this frame.
        if (click)
            continue;
        if (remove_clicked)
            click = RowClick{ RowClick::Kind::Remove, insert.id, insert.bypass };
        else if (row.power.clicked)
            click = RowClick{ RowClick::Kind::Bypass, insert.id, insert.bypass };
        else if (row.slot.clicked)
            click = slot_click(ui, insert);
        const std::string menu_id = insert_slot_menu_id(insert.id);
        if (row.slot.secondary_clicked)
            ImGui::OpenPopup(menu_id.c_str());
        // The menu gets the place in the whole chain, not the row number: behind a channel strip
        // the first row is 0 here but 1 in the chain. The subtraction relies on insert being a
        // reference into the vector.
        if (!menu && ImGui::IsPopupOpen(menu_id.c_str()))
            menu = insert_slot_inputs(document, owner, insert, static_cast<std::size_t>(&insert - chain.data()),
                                      monitor, owner_label);
    }

    bool add_clicked = false;
    const InsertSectionSlot end{ owner, monitor, rows };
    if (strip_form) {
        const float used = cursor().y - top;
        // Empty slots fill the height that is left, 20 to each: with a height of 200 and 60 used,
        // 142 / 20 gives 7. At least one is drawn, so a full strip can still be added to.
        const int count = std::max(1, static_cast<int>(std::floor((height + 2.0f - used) / 20.0f)));
        for (int i = 0; i < count; ++i) {
            const editors::Response slot = add_slot_button(ui, editors::tr("Add an effect or a plugin"), i == 0);
            add_clicked = add_clicked || slot.clicked;
            // `after` is false, so each empty slot offers the same place at the end of the
            // section.
            insert_drop_target(view, ui, end, slot.rect, false);
        }
    } else {
        space(2.0f);
        const editors::Response add = outline_button(ui, editors::tr("+ Add an effect or a plugin"),
                                                     editors::tr("The effect browser: built-in effects and installed plugins"),
                                                     ui.available_width() - 22.0f);
        add_clicked = add.clicked;
        insert_drop_target(view, ui, end, add.rect, false);
        if (rows > 0) {
            space(8.0f);
            // In lines as wide as the list: the French is longer than the
            // popover is wide.
            ImGui::PushTextWrapPos(0.0f);
            dialog_wrapped_text(ui, editors::tr("Drag an effect to reorder the chain. Click to edit, right-click for more."),
                                editors::FontId{ editors::proportional_family, 9.5f },
                                editors::scale_opacity(pal.text_weak, 0.8f));
            ImGui::PopTextWrapPos();
        }
    }
    // Opening the browser changes the pane's state and not the project, so it need not wait for
    // the deferred click.
    if (add_clicked)
        open_effect_browser(view, PickerTarget{ owner, monitor });

    const Vec2 rest = cursor();
    const ImVec2 room = ImGui::GetContentRegionAvail();
    // The space below the section also takes a drop and appends. A negative remainder is raised to
    // 0, which keeps the rectangle from turning inside out.
    insert_drop_target(view, ui, end, { rest, { rest.x + std::max(room.x, 0.0f), rest.y + std::max(room.y, 0.0f) } },
                       false);

    // The rows are done and chain is not read again, so the edit may now replace it. The menu
    // works from its own copy for the same reason.
    if (click)
        carry_out(view, document, owner, *click);
    if (menu)
        insert_slot_menu_popup(ui, view, document, *menu);
}

} // namespace orvella::ui
