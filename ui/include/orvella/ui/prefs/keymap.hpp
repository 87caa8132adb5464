#pragma once
/** The keyboard shortcuts: a list of bindings, each a key combination and the
    action it runs, the preset the list started from and the generation of
    default bindings it already holds. A plain value owned by the interface
    record; only the interface thread changes it.  [ui] */

#include "orvella/ui/action.hpp"

#include <cstdint>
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

    friend bool operator==(const Keymap&, const Keymap&) = default;
};

} // namespace orvella::ui

namespace orvella {

template <>
struct EnumNames<ui::KeymapPreset> {
    static constexpr std::array<std::string_view, 4> names = { "Orvella", "ProTools", "Logic",
                                                               "Reaper" };
};

} // namespace orvella
