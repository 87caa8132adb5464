#pragma once
/** The effect picker window: its frame body (filters, keyboard, header,
    lists, footer, and the hand-back of a pick or a close) and the secondary
    window that shows it.

    The result of the window is the state's `picked`: the key and name of
    the chosen item with the target it was chosen for, set in the frame of
    the pick together with an emptied `target`. A close without a pick
    empties both. The panel that opened the picker takes `picked` on its
    next frame.  [ui] */

#include "orvella/ui/browser/effect_browser.hpp"
#include "orvella/ui/state/favorites.hpp"

#include <orvella/editors/toolkit/ui.hpp>
#include <orvella/editors/window/secondary_windows.hpp>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

inline constexpr std::string_view k_effect_picker_window_id = "effect-browser";

/** Where the picker reads and writes files: the favourites of the
    interface thread, the presets folder for the footer's counts, the
    families file and the chains folder for the cards' menus. */
struct PickerPlaces {
    FavoritesCell* favorites = nullptr;
    std::optional<std::filesystem::path> presets{};
    std::optional<std::filesystem::path> categories{};
    std::optional<std::filesystem::path> chains{};

    /** The process's folders and the interface thread's favourites.  [ui] */
    static PickerPlaces of_process();
};

/** What the keyboard asked for in one frame. */
struct PickerKeys {
    /** Steps of the selection, in the order taken: Up, Down, Left, Right. */
    std::vector<std::ptrdiff_t> moves{};
    bool escape = false;
    bool enter = false;
    bool favorite = false;
    /** A "/" typed outside a text field (removed from the typed text). */
    bool slash = false;
};

/** Takes this frame's picker keys out of the context's input: Up, Down,
    Escape and Enter always; Left, Right, F and a typed "/" only when no
    text field holds the keyboard.  [ui] */
PickerKeys take_picker_keys(editors::Ui& ui, std::size_t columns);

/** Carries out the keys on the visible list: every move starts from the
    selection as it was, Enter picks that selection or the first visible
    item, Escape clears `open`, "/" asks for the search field.  [any] */
void apply_picker_keys(EffectPickerState& state, const PickerKeys& keys, std::span<const std::string> visible,
                       std::optional<std::string>& pick, bool& open);

/** A pick or a close at the end of a frame: a key of an item becomes
    `picked` (the key first among the recent effects, saved), a key of no
    item or `open` false closes without a result.  [ui] */
void finish_picker_frame(EffectPickerState& state, const std::optional<std::string>& pick, bool open,
                         FavoritesCell& favorites);

/** One frame of the picker's body in `frame`: nothing while the state is
    held elsewhere or no target is set.  [ui] */
void effect_browser_viewport(PickerCell& cell, editors::SecondaryFrame& frame, const PickerPlaces& places);

/** "Add an effect — Orvella", 1000 × 680 points, at least 640 × 400.  [ui] */
editors::SecondaryWindowDescription effect_picker_window_description();

/** Asks for the picker window in this frame of `ui`'s window: a window of
    its own with the window layer, else drawn inside `ui`'s window.  [ui] */
void show_effect_picker(editors::Ui& ui, std::shared_ptr<PickerCell> picker,
                        PickerPlaces places = PickerPlaces::of_process());

} // namespace orvella::ui
