#pragma once
// Turning the effect picked in the effect browser into edits of the
// project: a saved chain pasted insert by insert, or one insert placed
// after the track's instruments, in the place of the one to replace, or
// moved to where an insert was dropped, each edit one undo step. The drum
// trigger starts on the drum the track's name or sound points to.  [ui]

#include "orvella/ui/browser/effect_browser.hpp"
#include "orvella/ui/mixer/pane_state.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace orvella::ui {

class Document;

/** 0 (kick) or 1 (snare) when the words of the name point to one drum
    only; none for both or neither. A word containing "kick", "grosse",
    "snare" or "claire" counts, the short names only whole.  [any] */
std::optional<std::size_t> drum_kind_of_name(std::string_view name);

/** The drum a new trigger on the track listens for: by its name, else by
    its recorded sound as far as the media pool has loaded it
    (`track_audio_excerpt`); none when neither tells.  [ui] */
std::optional<std::size_t> trigger_drum_kind(const Document& document, std::uint64_t track);

/** Carries out one pick for the pane: consumes the panel's drop place (and,
    for a single insert, its replacement and instrument change), records
    the edits, opens the new insert's editor or plug-in window, and closes
    the windows of what it replaced. `chains` is the folder the saved
    chains are read from.  [ui] */
void add_picked_effect(PaneState& view, Document& document, const PickedEffect& picked,
                       const std::optional<std::filesystem::path>& chains);

} // namespace orvella::ui
