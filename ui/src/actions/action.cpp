/*
 * Keeps a fixed table of a label and a menu for each action and answers lookups in both
 * directions. Going from an action, its numeric value is the index into the table, so the
 * enumeration and the table must stay in step. Going from text, there are two separate routes: a
 * label is searched for along the table, while an identifier is resolved through the enumeration's
 * own name table and never touches the labels. All the data is constant and built at compile time,
 * so no call depends on an earlier one.
 */
#include "orvella/ui/actions/action.hpp"

#include "orvella/core/text.hpp"

namespace orvella::ui {

// Together these two checks pin the end of the enumeration: the last name is NextPlaylist, and its
// value is one below the count. An action appended after it stops the build here until this place
// is revisited. Neither check looks at the table's rows, so their order has to be kept by hand.
static_assert(EnumNames<Action>::names.back() == "NextPlaylist");
static_assert(static_cast<std::size_t>(Action::NextPlaylist) + 1 == k_action_count);

namespace {

// A row does not name its action; only its position ties it to one. Swapping the "Undo" and "Redo"
// rows would still compile and give each action the other's label. One row too many fails to
// compile, but one too few does not: the last entry would silently get an empty label and the menu
// of value zero.
struct ActionRow {
    // Views a string literal, so it stays valid for the whole run and can be handed out without a
    // copy. Rewording it also changes the text that the search by label accepts.
    std::string_view label;
    ActionMenu menu;
};

// One row per action, in the enumeration's order.
constexpr std::array<ActionRow, k_action_count> rows = { {
    { "New project", ActionMenu::File },
    { "Open project…", ActionMenu::File },
    { "New project tab", ActionMenu::File },
    { "Open project in a new tab…", ActionMenu::File },
    { "Close project tab", ActionMenu::File },
    { "Next project tab", ActionMenu::File },
    { "Previous project tab", ActionMenu::File },
    { "Save", ActionMenu::File },
    { "Save as…", ActionMenu::File },
    { "Project versions…", ActionMenu::File },
    { "Collect media into the project folder", ActionMenu::File },
    { "Archive project…", ActionMenu::File },
    { "Import audio…", ActionMenu::File },
    { "Export…", ActionMenu::File },
    { "Import MIDI file…", ActionMenu::File },
    { "Export MIDI file…", ActionMenu::File },
    { "Quit", ActionMenu::File },
    { "Undo", ActionMenu::Edit },
    { "Redo", ActionMenu::Edit },
    { "Select all clips", ActionMenu::Edit },
    { "Deselect", ActionMenu::Edit },
    { "Delete", ActionMenu::Edit },
    { "Copy", ActionMenu::Edit },
    { "Cut", ActionMenu::Edit },
    { "Paste at playhead", ActionMenu::Edit },
    { "Split at playhead", ActionMenu::Edit },
    { "Duplicate", ActionMenu::Edit },
    { "Nudge left", ActionMenu::Edit },
    { "Nudge right", ActionMenu::Edit },
    { "Edit mode: Slip", ActionMenu::Edit },
    { "Edit mode: Shuffle", ActionMenu::Edit },
    { "Edit mode: Grid", ActionMenu::Edit },
    { "Fades on the range, or short ones on the selected clips", ActionMenu::Edit },
    { "Go to the next transient", ActionMenu::Transport },
    { "Go to the previous transient", ActionMenu::Transport },
    { "Smart tool", ActionMenu::Edit },
    { "Range tool", ActionMenu::Edit },
    { "Scissors", ActionMenu::Edit },
    { "Eraser", ActionMenu::Edit },
    { "Mute tool", ActionMenu::Edit },
    { "Automation editor of the selected tracks", ActionMenu::View },
    { "Note editor of the selected MIDI clip", ActionMenu::View },
    { "Audio editor of the selected clip", ActionMenu::View },
    { "Toggle snap to grid", ActionMenu::Edit },
    { "Finer grid", ActionMenu::Edit },
    { "Coarser grid", ActionMenu::Edit },
    { "Play / pause", ActionMenu::Transport },
    { "Stop", ActionMenu::Transport },
    { "Panic: every note off", ActionMenu::Transport },
    { "Record", ActionMenu::Transport },
    { "Go to start", ActionMenu::Transport },
    { "Go to end", ActionMenu::Transport },
    { "Toggle loop", ActionMenu::Transport },
    { "Manual", ActionMenu::Help },
    { "What's new", ActionMenu::Help },
    { "Keyboard shortcuts…", ActionMenu::Help },
    { "About Orvella", ActionMenu::Help },
    { "Report a bug or an idea…", ActionMenu::Help },
    { "AI assistants…", ActionMenu::Help },
    { "Setup assistant…", ActionMenu::Help },
    { "Toggle metronome", ActionMenu::Transport },
    { "Metronome settings…", ActionMenu::Transport },
    { "Listen to the reference / the mix", ActionMenu::Transport },
    { "Low latency mode", ActionMenu::Transport },
    { "Reduce the monitoring latency", ActionMenu::Transport },
    { "Reference track…", ActionMenu::Transport },
    { "Toggle punch range", ActionMenu::Transport },
    { "Loop selected clips", ActionMenu::Transport },
    { "Add marker at playhead", ActionMenu::Markers },
    { "Go to next marker", ActionMenu::Markers },
    { "Go to previous marker", ActionMenu::Markers },
    { "Zoom in", ActionMenu::View },
    { "Zoom out", ActionMenu::View },
    { "Zoom to fit session", ActionMenu::View },
    { "Zoom to the selection (again: back)", ActionMenu::View },
    { "Taller tracks", ActionMenu::View },
    { "Shorter tracks", ActionMenu::View },
    { "Heal separation", ActionMenu::Edit },
    { "Consolidate clips", ActionMenu::Edit },
    { "Strip silence…", ActionMenu::Edit },
    { "Process clips…", ActionMenu::Edit },
    { "Range over the selected clips", ActionMenu::Edit },
    { "Range from the loop", ActionMenu::Edit },
    { "Range on every track", ActionMenu::Edit },
    { "Crop project to selection", ActionMenu::Edit },
    { "Remove section (close the gap)", ActionMenu::Edit },
    { "Clear section (keep the gap)", ActionMenu::Edit },
    { "Waveform zoom in", ActionMenu::View },
    { "Waveform zoom out", ActionMenu::View },
    { "Waveform zoom reset", ActionMenu::View },
    { "Show timeline", ActionMenu::View },
    { "Show mixer", ActionMenu::View },
    { "Show browser", ActionMenu::View },
    { "Show inspector", ActionMenu::View },
    { "Show markers", ActionMenu::View },
    { "Show piano roll", ActionMenu::View },
    { "Show rack", ActionMenu::View },
    { "Show track strip", ActionMenu::View },
    { "Effects rack of the selected track", ActionMenu::Track },
    { "Classic layout", ActionMenu::View },
    { "Layout with the strip at the left", ActionMenu::View },
    { "Uncluttered layout", ActionMenu::View },
    { "Layout with the mixer on the second screen", ActionMenu::View },
    { "Full screen", ActionMenu::View },
    { "Mixer in its own window", ActionMenu::View },
    { "Compact mixer", ActionMenu::View },
    { "Master on the left", ActionMenu::View },
    { "Master track in the timeline", ActionMenu::View },
    { "Transport at the bottom", ActionMenu::View },
    { "Large transport", ActionMenu::View },
    { "Piano roll in its own window", ActionMenu::View },
    { "Command palette…", ActionMenu::View },
    { "Preferences…", ActionMenu::View },
    { "Add audio track", ActionMenu::Track },
    { "Add stereo track", ActionMenu::Track },
    { "Add audio tracks…", ActionMenu::Track },
    { "Add instrument track", ActionMenu::Track },
    { "Add drum machine track", ActionMenu::Track },
    { "New MIDI clip", ActionMenu::Track },
    { "Quantize notes", ActionMenu::Edit },
    { "Add VCA", ActionMenu::Track },
    { "Add bus", ActionMenu::Track },
    { "Route the selection to a new bus", ActionMenu::Track },
    { "Clean up the selected tracks…", ActionMenu::Track },
    { "Bring out the selected tracks…", ActionMenu::Track },
    { "Express Mix of the selected tracks…", ActionMenu::Track },
    { "Remove the Express Mix of the selected tracks", ActionMenu::Track },
    { "Move track up", ActionMenu::Track },
    { "Move track down", ActionMenu::Track },
    { "Duplicate selected tracks", ActionMenu::Track },
    { "Delete selected tracks", ActionMenu::Track },
    { "Select previous track", ActionMenu::Track },
    { "Select next track", ActionMenu::Track },
    { "Mute selected tracks", ActionMenu::Track },
    { "Solo selected tracks", ActionMenu::Track },
    { "Arm selected tracks", ActionMenu::Track },
    { "Group selected tracks", ActionMenu::Track },
    { "Groups on or off", ActionMenu::Track },
    { "New playlist on selected track", ActionMenu::Track },
    { "Next playlist on selected track", ActionMenu::Track },
} };

// Turns each index into the action of that value, which relies on the values running from 0
// without gaps. The last index, count − 1, gives NextPlaylist, as asserted above.
constexpr std::array<Action, k_action_count> make_all() {
    std::array<Action, k_action_count> all{};
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<Action>(i);
    return all;
}

constexpr std::array<Action, k_action_count> every_action = make_all();

// One character but several bytes in UTF-8, so it has to be removed by its size; taking off a
// single byte would leave a broken character behind. Three plain dots are a different text and do
// not match it.
constexpr std::string_view ellipsis = "\u2026";

} // namespace

// The index is not checked, so the action must be a real enumerator; a value cast from an
// unchecked number could read past the table.
std::string_view action_label(Action action) noexcept { return rows[static_cast<std::size_t>(action)].label; }

ActionMenu action_menu(Action action) noexcept { return rows[static_cast<std::size_t>(action)].menu; }

std::string_view action_menu_name(Action action) noexcept { return enum_name(action_menu(action)); }

// The reference is to a constant with static lifetime, so callers may keep it.
const std::array<Action, k_action_count>& all_actions() noexcept { return every_action; }

std::optional<Action> action_from_label(std::string_view request) noexcept {
    std::string_view bare = request;
    // Each pass shortens the view, so the loop ends even when the request is nothing but ellipses.
    // Only the view shrinks; the caller's text is untouched.
    while (bare.ends_with(ellipsis))
        bare.remove_suffix(ellipsis.size());
    for (Action action : every_action) {
        const std::string_view label = action_label(action);
        // Both forms are needed. "Undo…" finds "Undo" through the stripped form, while "Export…"
        // matches its label only as it was typed, because the label keeps its ellipsis. Should two
        // labels ever match, the earlier action wins.
        if (equal_ignoring_ascii_case(label, request) || equal_ignoring_ascii_case(label, bare))
            return action;
    }
    // An empty request ends here too, since no row has an empty label.
    return std::nullopt;
}

// Independent of the label, so rewording a label leaves the identifier alone, whereas renaming the
// enumerator changes it.
std::string_view action_identifier(Action action) noexcept {
    return enum_name(action);
}

// The text is looked up as given: no ellipsis is taken off and labels are not tried.
std::optional<Action> action_from_identifier(std::string_view identifier) noexcept {
    return enum_from_name<Action>(identifier);
}

} // namespace orvella::ui
