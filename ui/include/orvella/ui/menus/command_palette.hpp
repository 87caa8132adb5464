#pragma once
/** The command palette: every command of the program, found by typing a few
    letters of its menu and name, run by Enter or a click. The palette's state
    lives in the `App`; the rows are built each frame from the query and the
    recent commands, the keys are read before the window is drawn, and a
    chosen command only goes into the frame's list of actions, which the
    drawing step runs after drawing.

    Interface thread only, except the matching functions, which are pure.  [ui] */

#include "orvella/ui/actions/action.hpp"
#include "orvella/ui/dialogs/dialog_window.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::editors {
class Ui;
}

namespace orvella::ui {

/** How a query matched a candidate text; a higher score is a better match. */
struct PaletteMatch {
    bool matched = false;
    int score = 0;
    friend bool operator==(const PaletteMatch&, const PaletteMatch&) = default;
};

/** Matches the query's characters, white space skipped, in order against the
    candidate, both lower-cased, each searched forward from just after the
    previous match. Each match scores 6, only 1 after a letter or digit, 3
    more right after the previous match, less a quarter (integer) of the
    characters skipped to reach it. An empty query matches with 0.  [any] */
PaletteMatch palette_match(std::string_view query, std::string_view candidate);

/** Bytes `begin` to `end` of a text. */
struct TextRun {
    std::size_t begin = 0;
    std::size_t end = 0;
    friend bool operator==(const TextRun&, const TextRun&) = default;
};

/** The characters of `label` that `palette_match` lands on when it walks
    the query through the label alone, as runs of neighbouring characters in
    byte order; none when the query is blank or the walk fails on the label,
    so a command found through its menu's name lights no letter.  [any] */
std::vector<TextRun> palette_label_marks(std::string_view query, std::string_view label);

/** A shortcut text in words ("Ctrl+Shift+S", "Ctrl++") split into the
    parts shown one per key badge ("Ctrl", "Shift", "S"); none for an empty
    text.  [any] */
std::vector<std::string_view> shortcut_keycaps(std::string_view text);

/** One scored action of a search. */
struct ScoredAction {
    int score = 0;
    Action action = Action::NewProject;
    friend bool operator==(const ScoredAction&, const ScoredAction&) = default;
};

/** Every action, in table order, whose menu name and label ("File Save")
    match the query, translated or in English: the translated result wins
    when it matched and the English one did not or scored lower.  [any] */
std::vector<ScoredAction> palette_matches(std::string_view query);

/** The most recent commands the palette keeps. */
inline constexpr std::size_t k_palette_recent_limit = 5;

/** The palette's state, kept by the `App` for its whole life. */
struct PaletteState {
    bool open = false;
    std::string query{};
    std::size_t selected = 0;
    /** Commands last run from the palette, most recent first. */
    std::vector<Action> recent{};

    /** The `CommandPalette` action: open, with an empty query and the first
        row selected. */
    void open_palette();
    /** Puts `action` alone at the front of the recent commands, at most five. */
    void remember(Action action);
};

/** The rows of one frame. */
struct PaletteRows {
    std::vector<Action> rows{};
    /** The query, trimmed, is not empty. */
    bool searching = false;
    /** Leading rows that are recent commands (0 while searching). */
    std::size_t recent_rows = 0;
};

/** The rows for a query: while searching the matches whose label is the
    query (a final "…" aside), then those whose label starts with it, then
    the rest, each group best score first, equal scores by translated label; else the recent commands, then every
    other action by id.  [ui] */
PaletteRows palette_rows(std::string_view query, const std::vector<Action>& recent);

/** The frame's presses of the palette's keys, repeats included. */
struct PaletteKeys {
    bool up = false;
    bool down = false;
    bool enter = false;
    bool escape = false;
};

/** Reads the palette's keys from the frame's events, leaving them there.  [ui] */
PaletteKeys palette_keys(const editors::Ui& ui);

/** Applies the keys to the state: Escape closes and nothing else happens;
    Down, then Up move the selection inside the rows; Enter chooses the
    selected row. Returns the chosen command.  [ui] */
std::optional<Action> apply_palette_keys(PaletteState& state, const PaletteRows& rows, const PaletteKeys& keys);

/** Carries out a chosen command: the palette closes, the command goes to
    the front of the recent ones and to the end of `actions`.  [ui] */
void run_palette_choice(PaletteState& state, Action chosen, std::vector<Action>& actions);

/** The text shown at the right of a command's row: its shortcut, or empty. */
using ShortcutTextOf = std::function<std::string(Action)>;

/** The scroll area of the rows keeps this height whatever their number. */
inline constexpr float k_palette_list_height = 380.0f;
inline constexpr float k_palette_row_height = 30.0f;

/** What the palette's body works on in one frame: the state it edits (the
    query, the highlighted row), the frame's rows, shortcut texts and keys,
    and the slot of the command a click chose. */
struct PaletteFrame {
    PaletteState& state;
    const PaletteRows& rows;
    const ShortcutTextOf& shortcut;
    PaletteKeys keys{};
    std::optional<Action>& chosen;
};

/** The palette dialog's body. Content: the search field (keyboard focus
    every frame; a changed text highlights the first row again), then the
    rows in their scroll area under "Recent" and menu headings when there is
    no query, each with its label, matched letters lit, the menu's name
    while searching and its shortcut's key badges; "No matching command"
    when there is none. Footer: the key hints and the count of rows.  [ui] */
void command_palette(editors::Ui& ui, PaletteFrame& frame, DialogPart part);

/** The palette's window for one frame, while `state.open`: keys, the modal
    "Commands" card with the search field and the rows, and the chosen
    command appended to `actions`.  [ui] */
void command_palette_step(editors::Ui& ui, PaletteState& state, const ShortcutTextOf& shortcut,
                          std::vector<Action>& actions);

} // namespace orvella::ui
