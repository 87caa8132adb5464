/*
 * Runs the effect picker's own window and turns a frame's input into at most one result.
 * show_effect_picker hands the toolkit a callback that calls effect_browser_viewport for each
 * frame. That borrows the shared state, filters the items, takes its keys before any widget sees
 * them, and then draws header, footer and middle. Keys, footer and grid all write to one pick and
 * one open flag, which finish_picker_frame turns into state.picked and a request to hide the
 * window.
 */
#include "orvella/ui/browser/effect_picker.hpp"

#include "browser/picker_header.hpp"
#include "browser/picker_lists.hpp"

#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/text/translation.hpp>

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <utility>

namespace orvella::ui {

using editors::InputEvent;
using editors::Key;
using editors::Rect;

namespace {

/** Sorted texts of the items' field, empty ones left out, each once. */
template <class Field>
std::vector<std::string> distinct_texts(std::span<const EffectItem> items, Field field) {
    std::vector<std::string> texts;
    for (const EffectItem& item : items)
        if (const std::string_view text = field(item); !text.empty())
            texts.emplace_back(text);
    // unique only drops neighbours that are equal, so the sort has to come first; it also gives
    // the menus their order.
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    return texts;
}

// Modifiers are not looked at, so a caller that cares about Ctrl or Alt must test them itself, as
// the F key does.
bool plain_press(const InputEvent& e, Key key) {
    return e.kind == InputEvent::Kind::Key && e.pressed && e.key == key;
}

/** Removes every press of `key`; whether there was one. */
bool take_presses(std::vector<InputEvent>& events, Key key) {
    // Several presses within one frame count as one, and none is left for code that reads the
    // events later.
    return std::erase_if(events, [&](const InputEvent& e) { return plain_press(e, key); }) > 0;
}

/** Removes every "/" typed this frame from the toolkit's text queue and
    the frame's events; whether there was one. */
bool take_slashes(editors::Ui& ui) {
    // A typed slash arrives both in ImGui's character queue, which its text fields read, and in
    // the toolkit's events. Both are cleared, or the slash that asks for the search field could
    // also be typed into it.
    ImVector<ImWchar>& queue = ImGui::GetIO().InputQueueCharacters;
    bool found = false;
    for (int i = 0; i < queue.Size;) {
        if (queue[i] == static_cast<ImWchar>('/')) {
            // The index stays where it is after an erase, because the next character has moved
            // into this slot.
            queue.erase(queue.begin() + i);
            found = true;
        } else {
            ++i;
        }
    }
    std::erase_if(ui.input_events(), [](const InputEvent& e) {
        return (e.kind == InputEvent::Kind::Text && e.text == "/") || plain_press(e, Key::Slash);
    });
    return found;
}

} // namespace

// Must run before the widgets are drawn, since it works by removing events from the frame. Up,
// Down, Escape and Enter are taken even while a text field has the keyboard; Left, Right, "/" and
// F are left to the field then, as it needs them for editing.
PickerKeys take_picker_keys(editors::Ui& ui, std::size_t columns) {
    const bool field_has_keyboard = ui.widget_holds_keyboard();
    std::vector<InputEvent>& events = ui.input_events();
    PickerKeys keys;
    // Up and Down move by a whole row, so with 3 columns they are -3 and +3. At least 1 is used,
    // so a count of zero still moves.
    const auto step = static_cast<std::ptrdiff_t>(std::max<std::size_t>(columns, 1));
    if (take_presses(events, Key::Up))
        keys.moves.push_back(-step);
    if (take_presses(events, Key::Down))
        keys.moves.push_back(step);
    if (!field_has_keyboard) {
        if (take_presses(events, Key::Left))
            keys.moves.push_back(-1);
        if (take_presses(events, Key::Right))
            keys.moves.push_back(1);
        keys.slash = take_slashes(ui);
        // Ctrl+F and its kind belong to the menus' shortcuts.
        keys.favorite = std::erase_if(events, [](const InputEvent& e) {
                            return plain_press(e, Key::F) && !e.modifiers.command && !e.modifiers.ctrl &&
                                   !e.modifiers.alt;
                        }) > 0;
    }
    keys.escape = take_presses(events, Key::Escape);
    keys.enter = take_presses(events, Key::Enter);
    return keys;
}

// Works on the keys of the visible items in display order, so a position here is also a place in
// the grid.
void apply_picker_keys(EffectPickerState& state, const PickerKeys& keys, std::span<const std::string> visible,
                       std::optional<std::string>& pick, bool& open) {
    if (keys.slash)
        state.focus_search = true;
    if (keys.escape)
        open = false;
    // Stays empty when nothing is selected or the selected item is not visible; a move then goes
    // to the first item, and Enter picks the first.
    std::optional<std::size_t> position{};
    if (state.selected) {
        const auto found = std::find(visible.begin(), visible.end(), *state.selected);
        if (found != visible.end())
            position = static_cast<std::size_t>(found - visible.begin());
    }
    if (!visible.empty()) {
        const auto last = static_cast<std::ptrdiff_t>(visible.size()) - 1;
        for (const std::ptrdiff_t move : keys.moves) {
            // Clamped to the list instead of wrapping: from position 5 of 7 items, a step of +3
            // gives 8 and lands on 6.
            const std::ptrdiff_t index =
                position ? std::clamp(static_cast<std::ptrdiff_t>(*position) + move, std::ptrdiff_t{ 0 }, last) : 0;
            state.selected = visible[static_cast<std::size_t>(index)];
            state.scroll_to_selected = true;
        }
    }
    if (keys.enter && !visible.empty())
        pick = visible[position.value_or(0)];
}

// Ends the frame in one of three ways: a known pick is recorded and hides the window, a close
// without a pick hides it, and otherwise the state is left alone. The pick is checked first, so it
// wins over a close in the same frame.
void finish_picker_frame(EffectPickerState& state, const std::optional<std::string>& pick, bool open,
                         FavoritesCell& favorites) {
    const EffectItem* picked = nullptr;
    if (pick) {
        const auto found = std::find_if(state.items.begin(), state.items.end(),
                                        [&](const EffectItem& item) { return item.key == *pick; });
        if (found != state.items.end())
            picked = &*found;
    }
    if (picked != nullptr) {
        note_recent_effect(favorites, picked->key);
        // Reads the target, so it has to come before the reset below.
        state.picked = PickedEffect{ state.target.value_or(PickerTarget{}), picked->key, picked->name };
        state.target.reset();
        state.hide_requested = true;
        return;
    }
    if (!pick && open)
        return;
    state.target.reset();
    // Drops any earlier result, so closing without a choice leaves nothing to hand on. A pick
    // whose key is not among the items also ends here.
    state.picked.reset();
    state.hide_requested = true;
}

// Draws nothing when the cell is already borrowed or no target is set. The borrow lasts for the
// whole frame, so every part works on the same state.
void effect_browser_viewport(PickerCell& cell, editors::SecondaryFrame& frame, const PickerPlaces& places) {
    const auto borrowed = cell.try_borrow();
    if (!borrowed)
        return;
    EffectPickerState& state = *borrowed;
    if (!state.target)
        return;
    editors::Ui& ui = frame.ui();
    const editors::Palette palette = editors::ui_palette(ui);
    const editors::Rgba background = palette.dark ? palette.well : palette.surface;

    const std::vector<std::string> vendors =
        distinct_texts(state.items, [](const EffectItem& item) -> std::string_view { return item.vendor; });
    const std::vector<std::string> formats =
        distinct_texts(state.items, [](const EffectItem& item) { return item.format; });
    // Built once, then left unchanged for the frame, because visible_items returns pointers to
    // items and the footer is given one too.
    std::vector<EffectItem> filtered;
    for (std::size_t cursor = 0; auto item = next_filtered_item(state, state.items, cursor);)
        filtered.push_back(std::move(*item));
    std::vector<std::string> visible;
    for (const EffectItem* item : visible_items(state, filtered, places.favorites->load()))
        visible.push_back(item->key);

    std::optional<std::string> pick;
    bool open = true;
    // The column count is the one the grid stored when it was last drawn, since this frame's grid
    // comes later.
    const PickerKeys keys = take_picker_keys(ui, state.columns);
    apply_picker_keys(state, keys, visible, pick, open);
    if (keys.favorite && state.selected)
        toggle_favorite_effect(*places.favorites, *state.selected);
    const Rect area = frame.area();
    const Rect header{ area.min, { area.max.x, area.min.y + k_picker_header_height } };
    const Rect footer{ { area.min.x, area.max.y - k_picker_footer_height }, area.max };
    // In a window shorter than header and footer together, 107 points, the height becomes zero
    // instead of negative. At 680 points the middle runs from 58 to 631.
    const Rect middle{ { area.min.x, header.max.y }, { area.max.x, std::max(footer.min.y, header.max.y) } };
    constexpr int k_fixed = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;

    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
    if (begin_picker_area("##picker-header", header, k_fixed))
        picker_header(state, ui, vendors, formats, open);
    ImGui::EndChild();
    if (begin_picker_area("##picker-footer", footer, k_fixed)) {
        // Searched in the filtered items, not the visible ones, so the footer can still name a
        // selection that the current tab or search leaves out.
        const auto selected = state.selected ? std::find_if(filtered.begin(), filtered.end(),
                                                            [&](const EffectItem& item) {
                                                                return item.key == *state.selected;
                                                            })
                                             : filtered.end();
        picker_footer(ui, state, selected != filtered.end() ? &*selected : nullptr, pick, places);
    }
    ImGui::EndChild();
    ui.painter().rect_filled(middle, 0.0f, background);
    if (begin_picker_area("##picker-middle", middle, k_fixed))
        picker_body(ui, state, filtered, pick, places);
    ImGui::EndChild();
    ImGui::PopStyleVar();

    if (frame.close_requested())
        open = false;
    finish_picker_frame(state, pick, open, *places.favorites);
    // Keeps the strip's progress and spinner moving during a scan even when no input arrives.
    if (state.scan.kind != ScanStatus::Kind::None)
        frame.request_repaint_after(std::chrono::milliseconds(250));
}

editors::SecondaryWindowDescription effect_picker_window_description() {
    editors::SecondaryWindowDescription description;
    description.title =
        editors::fill_placeholders("{title} \xE2\x80\x94 Orvella", { { "title", std::string(editors::tr("Add an effect")) } });
    description.inner_size = { 1000.0f, 680.0f };
    description.min_inner_size = { 640.0f, 400.0f };
    return description;
}

// The callback owns the shared cell and its own copy of the places, so both last as long as the
// callback does. Without a window layer, main is null and the frame asks for its own repaint.
void show_effect_picker(editors::Ui& ui, std::shared_ptr<PickerCell> picker, PickerPlaces places) {
    editors::SecondaryWindows* layer = editors::SecondaryWindows::of(ui);
    editors::NativeWindow* main = layer != nullptr ? &layer->main_window() : nullptr;
    editors::secondary_window(
        ui, k_effect_picker_window_id, effect_picker_window_description(),
        [picker = std::move(picker), places = std::move(places), main](editors::SecondaryFrame& frame) {
            effect_browser_viewport(*picker, frame, places);
            // The panel hands a pick on in the main window's next frame.
            if (main != nullptr && !frame.embedded())
                main->request_repaint();
            else
                frame.request_repaint();
        });
}

} // namespace orvella::ui
