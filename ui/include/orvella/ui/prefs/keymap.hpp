#pragma once
/** The keyboard shortcuts: a list of bindings, each a key combination and the
    action it runs, the preset the list started from and the generation of
    default bindings it already holds. A plain value owned by the interface
    record; only the interface thread changes it.  [ui] */

#include "orvella/ui/actions/action.hpp"

#include <orvella/editors/toolkit/keys.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvella::ui {

/** One key combination. `command` is the platform's primary shortcut modifier
    (Ctrl on Linux); `ctrl` is the Control key as such, which no default binding
    sets. `key` is the toolkit's key name ("S", "F11", "Comma"), kept as read. */
struct Shortcut {
    bool command = false;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    std::string key{};

    friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

struct Binding {
    Shortcut shortcut{};
    Action action = Action::NewProject;

    friend bool operator==(const Binding&, const Binding&) = default;
};

enum class KeymapPreset : std::uint8_t { Orvella, ProTools, Logic, Reaper };

/** The generation of default bindings that this program's presets hold. */
inline constexpr std::uint32_t k_keymap_version = 18;

struct Keymap {
    KeymapPreset preset = KeymapPreset::Orvella;
    /** In the order kept: key handling runs the first binding that matches. */
    std::vector<Binding> bindings{};
    std::uint32_t version = 0;

    /** The default keymap of a preset: the bindings every preset shares, the
        preset's own, then F11 for full screen; version 18.  [any] */
    static Keymap preset_bindings(KeymapPreset preset);

    /** Adds the default bindings that generations after the keymap's version
        introduced, each only when no binding has its chord already, and sets
        the version to 18 (a higher one included). Once per run, on the
        interface's first frame.  [ui] */
    static void upgrade(Keymap& keymap);

    /** Binds a chord to `action`: removes every binding with the same chord
        (key name byte for byte and all four flags) and appends the new one at
        the end. Returns the first removed binding's action that differs from
        `action`, none when no other action had the chord.  [ui] */
    static std::optional<Action> bind(Keymap& keymap, const Shortcut& shortcut, Action action);

    /** Removes every binding of `action`, then binds each of its default
        chords of the keymap's own preset, in the preset's order, taking back
        any that another action holds meanwhile.  [ui] */
    static void reset_action(Keymap& keymap, Action action);

    friend bool operator==(const Keymap&, const Keymap&) = default;
};

/** The X11 keysym of a key: letters give their lower-case character, digits
    their character, the others the window system's key symbol; none for keys
    without one (Copy, Cut, Paste, Colon, Backslash, Pipe, Questionmark,
    Exclamationmark, the curly brackets, Backtick, Quote, F13 to F35).  [any] */
std::optional<std::uint32_t> key_char(editors::Key key) noexcept;

/** A chord that a plug-in editor window grabs and hands back: an X11 keysym
    and the modifier bits shift 1, command 4, alt 8. */
struct TransportKey {
    std::uint32_t key_code = 0;
    std::uint16_t modifiers = 0;

    friend bool operator==(const TransportKey&, const TransportKey&) = default;
};

/** The chords of the bindings whose action is in the Transport menu, in
    keymap order; bindings with the control switch, key names that name no
    key and keys without keysym are left out.  [any] */
std::vector<TransportKey> transport_shortcut_keys(const Keymap& keymap);

} // namespace orvella::ui

namespace orvella {

template <>
struct EnumNames<ui::KeymapPreset> {
    static constexpr std::array<std::string_view, 4> names = { "Orvella", "ProTools", "Logic",
                                                               "Reaper" };
};

} // namespace orvella
