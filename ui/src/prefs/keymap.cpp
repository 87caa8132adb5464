/*
 * Builds the preset shortcut lists, brings older keymaps up to date, edits bindings and turns
 * transport shortcuts into X11 keysyms. A keymap is a flat list of chord and action pairs in which
 * one action may have several chords. The tables feed preset_bindings and, from a fixed index on,
 * upgrade, so moving a row in k_common changes what older keymaps receive. When upgrade adds a
 * chord it leaves a taken one alone, while bind takes the chord from its holder; reset_action
 * restores defaults through bind.
 */
#include "orvella/ui/prefs/keymap.hpp"

#include <algorithm>
#include <span>
#include <string_view>

namespace orvella::ui {

namespace {

// Bit flags for the tables below. There is none for ctrl, so no default binding can ask for it.
// transport_shortcut_keys packs modifiers with other values (shift 1, command 4, alt 8); don't mix
// the two.
constexpr std::uint8_t k_none = 0;
constexpr std::uint8_t k_cmd = 1;
constexpr std::uint8_t k_shift = 2;
constexpr std::uint8_t k_alt = 4;

struct DefaultBinding {
    Action action;
    std::string_view key;
    std::uint8_t modifiers;

    // Fills Shortcut in the order command, ctrl, shift, alt, key. For k_cmd | k_shift, which is 3,
    // command and shift come out true and alt false.
    Binding binding() const {
        return Binding{ Shortcut{ (modifiers & k_cmd) != 0, false, (modifiers & k_shift) != 0,
                                  (modifiers & k_alt) != 0, std::string(key) },
                        action };
    }
};

// The bindings every preset shares, then each preset's own. Rows 37 onwards
// of the shared table came with the generation-18 defaults; `upgrade` adds them
// to older keymaps.
constexpr DefaultBinding k_common[] = {
    { Action::NewProject, "N", k_cmd },
    { Action::OpenProject, "O", k_cmd },
    { Action::Save, "S", k_cmd },
    { Action::SaveAs, "S", k_cmd | k_shift },
    { Action::ImportAudio, "I", k_cmd },
    { Action::Export, "E", k_cmd | k_shift },
    { Action::Quit, "Q", k_cmd },
    { Action::Undo, "Z", k_cmd },
    { Action::Redo, "Z", k_cmd | k_shift },
    { Action::SelectAll, "A", k_cmd },
    { Action::Copy, "C", k_cmd },
    { Action::Cut, "X", k_cmd },
    { Action::Paste, "V", k_cmd },
    { Action::Deselect, "Escape", k_none },
    { Action::Delete, "Delete", k_none },
    { Action::Delete, "Backspace", k_none },
    { Action::PlayPause, "Space", k_none },
    { Action::NudgeLeft, "Left", k_none },
    { Action::NudgeRight, "Right", k_none },
    { Action::CommandPalette, "P", k_cmd | k_shift },
    { Action::Preferences, "Comma", k_cmd },
    { Action::AddTrack, "T", k_cmd | k_shift },
    { Action::AddTracks, "N", k_cmd | k_shift },
    { Action::ToggleGroups, "G", k_cmd | k_shift },
    { Action::DuplicateTracks, "D", k_cmd | k_shift },
    { Action::DeleteTracks, "Delete", k_cmd },
    { Action::DeleteTracks, "Backspace", k_cmd },
    { Action::SelectPreviousTrack, "Up", k_cmd },
    { Action::SelectNextTrack, "Down", k_cmd },
    { Action::MoveTrackUp, "Up", k_alt },
    { Action::MoveTrackDown, "Down", k_alt },
    { Action::MuteTracks, "M", k_shift | k_alt },
    { Action::SoloTracks, "S", k_shift | k_alt },
    { Action::ArmTracks, "R", k_shift | k_alt },
    { Action::DetachMixer, "M", k_cmd },
    { Action::DetachPianoRoll, "P", k_cmd },
    { Action::NewProjectTab, "N", k_cmd | k_alt },
    { Action::OpenProjectInTab, "O", k_cmd | k_alt },
    { Action::CloseTab, "W", k_cmd },
    { Action::NextTab, "Tab", k_cmd },
    { Action::PreviousTab, "Tab", k_cmd | k_shift },
    { Action::ShowMixer, "1", k_alt },
    { Action::ShowPianoRoll, "2", k_alt },
    { Action::ShowBrowser, "3", k_alt },
    { Action::ShowInspector, "4", k_alt },
    { Action::ShowMarkers, "5", k_alt },
    { Action::ShowRack, "6", k_alt },
    { Action::CompactMixer, "C", k_shift | k_alt },
    { Action::TallerTracks, "Up", k_cmd | k_shift },
    { Action::ShorterTracks, "Down", k_cmd | k_shift },
    { Action::WaveformZoomIn, "Up", k_shift | k_alt },
    { Action::WaveformZoomOut, "Down", k_shift | k_alt },
    { Action::Heal, "H", k_cmd },
    { Action::StripSilence, "U", k_cmd },
    { Action::Consolidate, "C", k_cmd | k_shift },
    { Action::TogglePunch, "P", k_none },
    { Action::MetronomeSettings, "K", k_shift },
    { Action::ListenToReference, "R", k_alt },
    { Action::Quantize, "Q", k_none },
    { Action::ProcessClips, "P", k_alt },
    { Action::RangeFromClips, "R", k_shift },
    { Action::CropToSelection, "R", k_cmd | k_shift },
    { Action::RemoveSection, "Delete", k_cmd | k_shift },
    { Action::ClearSection, "Delete", k_shift },
    { Action::GridFiner, "Equals", k_cmd | k_shift },
    { Action::GridCoarser, "Minus", k_cmd | k_shift },
    { Action::AddStereoTrack, "T", k_cmd | k_alt },
    { Action::AddInstrumentTrack, "I", k_cmd | k_shift },
    { Action::NewMidiClip, "M", k_cmd | k_shift },
    { Action::ImportMidi, "I", k_cmd | k_alt },
    { Action::ShowTimeline, "0", k_alt },
    { Action::WaveformZoomReset, "0", k_shift | k_alt },
    { Action::KeyboardShortcuts, "Slash", k_cmd },
    { Action::ToolSmart, "1", k_none },
    { Action::ToolRange, "2", k_none },
    { Action::ToolSplit, "3", k_none },
    { Action::ToolErase, "4", k_none },
    { Action::ToolMute, "5", k_none },
    { Action::ZoomToSelection, "Z", k_none },
    { Action::Fades, "F", k_cmd },
    { Action::NextTransient, "Tab", k_none },
    { Action::PreviousTransient, "Tab", k_shift },
    { Action::RouteToNewBus, "B", k_cmd | k_shift },
};
// preset_bindings appends these rows to k_common without looking for equal chords, so a preset's
// own rows must not reuse a chord from there. Plus and Equals are separate key names, hence two
// rows for ZoomIn.
constexpr DefaultBinding k_orvella[] = {
    { Action::GroupTracks, "G", k_cmd },
    { Action::Redo, "Y", k_cmd },
    { Action::Split, "S", k_none },
    { Action::Duplicate, "D", k_cmd },
    { Action::Record, "R", k_none },
    { Action::GoToStart, "Home", k_none },
    { Action::GoToEnd, "End", k_none },
    { Action::ToggleLoop, "L", k_none },
    { Action::LoopSelection, "L", k_shift },
    { Action::ToggleMetronome, "K", k_none },
    { Action::AddMarker, "M", k_none },
    { Action::NextMarker, "Period", k_none },
    { Action::PreviousMarker, "Comma", k_none },
    { Action::ZoomIn, "Plus", k_none },
    { Action::ZoomIn, "Equals", k_none },
    { Action::ZoomOut, "Minus", k_none },
    { Action::ZoomToFit, "F", k_none },
    { Action::ToggleSnap, "G", k_none },
    { Action::ModeShuffle, "F1", k_none },
    { Action::ModeSlip, "F2", k_none },
    { Action::ModeGrid, "F4", k_none },
};
// GroupTracks, ToggleMetronome and ToggleSnap have no row here or in k_common, so they start
// without a shortcut under this preset.
constexpr DefaultBinding k_protools[] = {
    { Action::Split, "E", k_cmd },
    { Action::Duplicate, "D", k_cmd },
    { Action::Record, "Space", k_cmd },
    { Action::Record, "F12", k_none },
    { Action::GoToStart, "Enter", k_none },
    { Action::GoToEnd, "End", k_none },
    { Action::ToggleLoop, "L", k_cmd | k_shift },
    { Action::AddMarker, "Insert", k_none },
    { Action::ZoomIn, "CloseBracket", k_cmd },
    { Action::ZoomOut, "OpenBracket", k_cmd },
    { Action::ZoomToFit, "OpenBracket", k_cmd | k_alt },
    { Action::ModeShuffle, "F1", k_none },
    { Action::ModeSlip, "F2", k_none },
    { Action::ModeGrid, "F4", k_none },
};
constexpr DefaultBinding k_logic[] = {
    { Action::Split, "T", k_cmd },
    { Action::Duplicate, "D", k_cmd },
    { Action::Record, "R", k_none },
    { Action::GoToStart, "Enter", k_none },
    { Action::ToggleLoop, "C", k_none },
    { Action::ToggleMetronome, "K", k_none },
    { Action::AddMarker, "Quote", k_alt },
    { Action::NextMarker, "Period", k_alt },
    { Action::PreviousMarker, "Comma", k_alt },
    { Action::ZoomIn, "Right", k_cmd },
    { Action::ZoomOut, "Left", k_cmd },
    { Action::ToggleSnap, "G", k_cmd },
};
constexpr DefaultBinding k_reaper[] = {
    { Action::GroupTracks, "G", k_cmd },
    { Action::Split, "S", k_none },
    { Action::Duplicate, "D", k_cmd },
    { Action::Record, "R", k_cmd },
    { Action::GoToStart, "Home", k_none },
    { Action::GoToEnd, "End", k_none },
    { Action::ToggleLoop, "R", k_none },
    { Action::AddMarker, "M", k_none },
    { Action::NextMarker, "CloseBracket", k_none },
    { Action::PreviousMarker, "OpenBracket", k_none },
    { Action::ZoomIn, "Plus", k_none },
    { Action::ZoomIn, "Equals", k_none },
    { Action::ZoomOut, "Minus", k_none },
    { Action::ZoomToFit, "Backtick", k_none },
    { Action::ToggleSnap, "S", k_alt },
};

// A zero-based index, so 36 is the 37th row. The assert below stops the build if a row is inserted
// or removed before this point, since another action would then sit here.
constexpr std::size_t k_generation_18_first = 36;
static_assert(k_common[k_generation_18_first].action == Action::NewProjectTab);

// The span refers to static tables and stays valid. A value without a case gets no rows of its
// own.
std::span<const DefaultBinding> own_bindings(KeymapPreset preset) {
    switch (preset) {
    case KeymapPreset::Orvella:
        return k_orvella;
    case KeymapPreset::ProTools:
        return k_protools;
    case KeymapPreset::Logic:
        return k_logic;
    case KeymapPreset::Reaper:
        return k_reaper;
    }
    return {};
}

// Key names are compared letter for letter along with all four modifiers, so "s" and "S" would be
// different chords.
bool same_chord(const Shortcut& a, const Shortcut& b) {
    return a.key == b.key && a.command == b.command && a.ctrl == b.ctrl && a.shift == b.shift &&
           a.alt == b.alt;
}

// Does nothing if the chord is taken, whatever action holds it, so upgrade can't override a
// shortcut the user has assigned.
void add_chord(Keymap& keymap, Binding binding) {
    const bool taken = std::any_of(keymap.bindings.begin(), keymap.bindings.end(),
                                   [&](const Binding& b) { return same_chord(b.shortcut, binding.shortcut); });
    if (!taken)
        keymap.bindings.push_back(std::move(binding));
}

Binding chord(Action action, std::string_view key, std::uint8_t modifiers) {
    return DefaultBinding{ action, key, modifiers }.binding();
}

} // namespace

// Shared rows come first, then the preset's own, then F11, which is the extra 1 in the reserve
// call below.
Keymap Keymap::preset_bindings(KeymapPreset preset) {
    Keymap keymap{ preset, {}, k_keymap_version };
    const auto own = own_bindings(preset);
    keymap.bindings.reserve(std::size(k_common) + own.size() + 1);
    for (const auto& d : k_common)
        keymap.bindings.push_back(d.binding());
    for (const auto& d : own)
        keymap.bindings.push_back(d.binding());
    keymap.bindings.push_back(chord(Action::ToggleFullscreen, "F11", k_none));
    return keymap;
}

// Runs each step whose version test passes, so one call can cover several versions. Version 8
// skips the first two steps, then gets AddTracks, ToggleGroups and the rows from index 36, each
// only where its chord is free. Version 0 goes through every step.
void Keymap::upgrade(Keymap& keymap) {
    const std::uint32_t v = keymap.version;
    if (v <= 4) {
        // Ctrl+M used to show the mixer; it now detaches it.
        for (auto& b : keymap.bindings) {
            const auto& s = b.shortcut;
            // Changes the plain command+M binding in place; ShowMixer on another chord stays. The
            // add_chord call below then finds command+M taken and adds no second copy.
            if (b.action == Action::ShowMixer && s.key == "M" && s.command && !s.ctrl && !s.shift &&
                !s.alt)
                b.action = Action::DetachMixer;
        }
        add_chord(keymap, chord(Action::DetachMixer, "M", k_cmd));
        add_chord(keymap, chord(Action::DetachPianoRoll, "P", k_cmd));
    }
    // F11 has no row in k_common, so it is written out both here and in preset_bindings; keep the
    // two alike.
    if (v < 8)
        add_chord(keymap, chord(Action::ToggleFullscreen, "F11", k_none));
    if (v <= 8)
        add_chord(keymap, chord(Action::AddTracks, "N", k_cmd | k_shift));
    if (v <= 9)
        add_chord(keymap, chord(Action::ToggleGroups, "G", k_cmd | k_shift));
    // A row appended to k_common reaches keymaps up to version 17 through this loop; those at 18
    // or above need a step of their own.
    if (v <= 17)
        for (std::size_t i = k_generation_18_first; i < std::size(k_common); ++i)
            add_chord(keymap, k_common[i].binding());
    keymap.version = k_keymap_version;
}

} // namespace orvella::ui

namespace orvella::ui {

// Erases each binding that has the chord, duplicates included, so exactly one is left. The result
// is empty when the chord was free or already belonged to action. shortcut must not refer into
// keymap.bindings, since erasing shifts the elements before it is copied.
std::optional<Action> Keymap::bind(Keymap& keymap, const Shortcut& shortcut, Action action) {
    std::optional<Action> displaced;
    std::erase_if(keymap.bindings, [&](const Binding& b) {
        if (!same_chord(b.shortcut, shortcut))
            return false;
        if (!displaced && b.action != action)
            displaced = b.action;
        return true;
    });
    keymap.bindings.push_back(Binding{ shortcut, action });
    return displaced;
}

// Takes the preset's chords for this action back from whatever holds them now. With the Orvella
// preset, Redo regains both command+shift+Z and command+Y. An action the preset doesn't bind ends
// up without a shortcut.
void Keymap::reset_action(Keymap& keymap, Action action) {
    std::erase_if(keymap.bindings, [&](const Binding& b) { return b.action == action; });
    const Keymap defaults = preset_bindings(keymap.preset);
    for (const auto& b : defaults.bindings)
        if (b.action == action)
            bind(keymap, b.shortcut, action);
}

namespace {

// X11 keysyms of the keys before the letters and the function keys, by the
// key's position in the toolkit's key order; 0 for keys without one.
constexpr std::uint16_t k_keysyms[] = {
    0xff54, 0xff51, 0xff53, 0xff52,                 // Down Left Right Up
    0xff1b, 0xff09, 0xff08, 0xff0d, 0x20,           // Escape Tab Backspace Enter Space
    0xff63, 0xffff, 0xff50, 0xff57, 0xff55, 0xff56, // Insert Delete Home End PageUp PageDown
    0, 0, 0,                                        // Copy Cut Paste
    0, 0x2c, 0, 0x2f, 0, 0, 0,                      // Colon Comma Backslash Slash Pipe ? !
    0x5b, 0x5d, 0, 0, 0,                            // [ ] { } Backtick
    0x2d, 0x2e, 0x2b, 0x3d, 0x3b, 0,                // Minus Period Plus Equals Semicolon Quote
};
// Keeps the table lookup in key_char within bounds. Only the count is checked, so if those keys
// change order the table must be reordered by hand.
static_assert(std::size(k_keysyms) == static_cast<std::size_t>(editors::Key::Num0));

} // namespace

// Works by offset within a run of the enum, so digits, letters and F1 to F12 must each stay
// contiguous. Num3 gives 0x30 + 3 = 0x33, D gives 0x61 + 3 = 0x64, F12 gives 0xffbe + 11 = 0xffc9.
std::optional<std::uint32_t> key_char(editors::Key key) noexcept {
    using editors::Key;
    const auto k = static_cast<int>(key);
    if (k >= static_cast<int>(Key::Num0) && k <= static_cast<int>(Key::Num9))
        return 0x30u + static_cast<std::uint32_t>(k - static_cast<int>(Key::Num0));
    if (k >= static_cast<int>(Key::A) && k <= static_cast<int>(Key::Z))
        return 0x61u + static_cast<std::uint32_t>(k - static_cast<int>(Key::A));
    if (k >= static_cast<int>(Key::F1) && k <= static_cast<int>(Key::F12))
        return 0xffbeu + static_cast<std::uint32_t>(k - static_cast<int>(Key::F1));
    // A 0 entry falls through to nullopt, as do keys outside all these ranges.
    if (k < static_cast<int>(Key::Num0) && k_keysyms[k] != 0)
        return k_keysyms[k];
    return std::nullopt;
}

std::vector<TransportKey> transport_shortcut_keys(const Keymap& keymap) {
    std::vector<TransportKey> out;
    for (const auto& b : keymap.bindings) {
        const auto& s = b.shortcut;
        // The bits below have no place for ctrl, so a chord with it would come out the same as one
        // without it.
        if (action_menu(b.action) != ActionMenu::Transport || s.ctrl)
            continue;
        // de_shortcut accepts any string as a key name, so unknown names are passed over here.
        const auto key = editors::key_from_name(s.key);
        if (!key)
            continue;
        const auto code = key_char(*key);
        if (!code)
            continue;
        // Command+shift with Key::L gives code 0x6c and bits 4 | 1 = 5.
        const auto bits =
            static_cast<std::uint16_t>((s.shift ? 1 : 0) | (s.command ? 4 : 0) | (s.alt ? 8 : 0));
        out.push_back(TransportKey{ *code, bits });
    }
    return out;
}

} // namespace orvella::ui
