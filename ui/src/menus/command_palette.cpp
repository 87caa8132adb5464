/*
 * Finds commands by fuzzy search and runs the palette's dialog. Each step turns the query into
 * ordered rows, applies the frame's keys to the selection, draws the dialog and then carries out a
 * choice. Matching works on lower-cased code points of the menu name and label, both as translated
 * and in English. `PaletteState` holds the query, selection and recent actions between frames, and
 * a chosen action is appended to the caller's list rather than run here.
 */
#include "orvella/ui/menus/command_palette.hpp"

#include <orvella/core/text.hpp>
#include <orvella/editors/text/text_case.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <utf8proc.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace orvella::ui {

namespace {

// Appends the text's characters in lower case, lowered one by one so that
// each stands for exactly one character of the text (a stray byte for
// itself); where each starts in the text goes into `starts` when asked for.
void append_lower(std::u32string& out, std::string_view text, std::vector<std::size_t>* starts = nullptr) {
    // Byte positions and characters advance separately: for "Éa" the starts are 0 and 2, as É
    // takes two bytes in UTF-8.
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    utf8proc_ssize_t at = 0;
    const auto size = static_cast<utf8proc_ssize_t>(text.size());
    while (at < size) {
        if (starts != nullptr)
            starts->push_back(static_cast<std::size_t>(at));
        // Most labels are ASCII: their case needs no table.
        if (bytes[at] < 0x80) {
            const char32_t b = bytes[at];
            out.push_back(b >= U'A' && b <= U'Z' ? b + (U'a' - U'A') : b);
            ++at;
            continue;
        }
        utf8proc_int32_t c = 0;
        const utf8proc_ssize_t n = utf8proc_iterate(bytes + at, size - at, &c);
        if (n <= 0) {
            // A stray byte stands for itself, so a broken text still matches itself.
            out.push_back(static_cast<char32_t>(bytes[at]));
            ++at;
            continue;
        }
        out.push_back(static_cast<char32_t>(utf8proc_tolower(c)));
        at += n;
    }
}

std::u32string lower_chars(std::string_view text, std::vector<std::size_t>* starts = nullptr) {
    std::u32string out;
    // Enough room for any text, since each character takes at least one byte.
    out.reserve(text.size());
    append_lower(out, text, starts);
    return out;
}

// A letter or digit of any script; in ASCII only these are.
bool is_word_char(char32_t c) {
    if (c < 0x80)
        return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
    return editors::is_letter_or_digit(static_cast<std::int32_t>(c));
}

// The greedy walk of the query's characters, white space skipped, through
// the candidate's; where each one landed goes into `found` when asked for.
PaletteMatch walk(const std::u32string& q, const std::u32string& c, std::vector<std::size_t>* found) {
    // The flag tells whether the query matched, not the score: a match may score 0, as a blank
    // query does, or below 0 when its letters lie far apart.
    PaletteMatch result{true, 0};
    std::size_t from = 0;
    bool first = true;
    std::size_t previous = 0;
    for (char32_t ch : q) {
        if (is_white_space(static_cast<std::uint32_t>(ch)))
            continue;
        // Takes the first occurrence after the previous one and never goes back, so a
        // better-scoring later spot is not tried. Searching from `at + 1` means "ss" needs two s's
        // in the candidate.
        const std::size_t at = c.find(ch, from);
        if (at == std::u32string::npos)
            return {false, 0};
        const bool after_word_char = at > 0 && is_word_char(c[at - 1]);
        // A character at the start of a word earns 6, one inside a word 1. One directly after the
        // previous match earns 3 more, and every four characters skipped cost 1. "fs" on "file
        // save" gives 6 for the f, then 6 - 1 = 5 for the s, 11 in all.
        int score = after_word_char ? 1 : 6;
        // Without the `first` test, a first match at index 1 would pass for a neighbour of the
        // initial `previous` of 0.
        if (!first && at == previous + 1)
            score += 3;
        score -= static_cast<int>((at - from) / 4);
        result.score += score;
        if (found != nullptr)
            found->push_back(at);
        previous = at;
        from = at + 1;
        first = false;
    }
    return result;
}

// The candidate text of a menu name and a label, "File Save", lower-cased
// into `out`, reusing its room.
void candidate_chars(std::u32string& out, std::string_view menu, std::string_view label) {
    // Clearing keeps the capacity, so one buffer can serve all actions of a search.
    out.clear();
    append_lower(out, menu);
    out.push_back(U' ');
    append_lower(out, label);
}

// How the query meets an action's label, best first: the label itself
// ("Export…" for "export"), the start of the label, anywhere else. A user
// typing a command's name means that command, however many letters of a
// longer label elsewhere happen to line up.
enum class LabelMeet { Exact, Start, Elsewhere };

LabelMeet label_meet(const std::u32string& query, std::string_view label) {
    std::u32string text = lower_chars(label);
    const auto ends_with = [&](std::u32string_view end) {
        return text.size() >= end.size() && std::u32string_view(text).substr(text.size() - end.size()) == end;
    };
    // The query is expected in lower case and trimmed, as it is compared character by character.
    if (!text.starts_with(query))
        return LabelMeet::Elsewhere;
    // The ellipsis is one character and the dots are three; without them "Export…" becomes
    // "export" and meets the query "export" exactly.
    if (ends_with(U"\u2026"))
        text.resize(text.size() - 1);
    else if (ends_with(U"..."))
        text.resize(text.size() - 3);
    return text == query ? LabelMeet::Exact : LabelMeet::Start;
}

} // namespace

PaletteMatch palette_match(std::string_view query, std::string_view candidate) {
    return walk(lower_chars(query), lower_chars(candidate), nullptr);
}

// Matches the label alone, so a query that also needs the menu name, such as "file save" for
// "Save", marks nothing.
std::vector<TextRun> palette_label_marks(std::string_view query, std::string_view label) {
    std::vector<std::size_t> starts;
    const std::u32string chars = lower_chars(label, &starts);
    std::vector<std::size_t> found;
    if (!walk(lower_chars(query), chars, &found).matched)
        return {};
    std::vector<TextRun> runs;
    for (const std::size_t at : found) {
        // Turns a character index back into a byte range of the label; the last character ends at
        // the label's size.
        const TextRun run{starts[at], at + 1 < starts.size() ? starts[at + 1] : label.size()};
        // Neighbouring characters join into one run: "ex" in "Export" gives 0 to 2, not two runs.
        if (!runs.empty() && runs.back().end == run.begin)
            runs.back().end = run.end;
        else
            runs.push_back(run);
    }
    return runs;
}

// The parts are views into `text`, which must outlive them.
std::vector<std::string_view> shortcut_keycaps(std::string_view text) {
    std::vector<std::string_view> parts;
    if (text.empty())
        return parts;
    // The key comes last and may itself be the "+" ("Ctrl++").
    std::string_view key;
    std::string_view modifiers;
    if (text == "+" || text.ends_with("++")) {
        key = text.substr(text.size() - 1);
        // Drops the key and the plus that joins it: "Ctrl++" leaves "Ctrl", while a lone "+"
        // leaves nothing.
        modifiers = text.substr(0, text.size() - std::min<std::size_t>(text.size(), 2));
    } else if (const std::size_t plus = text.rfind('+'); plus != std::string_view::npos) {
        key = text.substr(plus + 1);
        modifiers = text.substr(0, plus);
    } else {
        key = text;
    }
    // Splits what is left at each plus: "Ctrl+Shift" from "Ctrl+Shift+S" gives "Ctrl" and "Shift",
    // and the key follows as the last part.
    while (!modifiers.empty()) {
        const std::size_t plus = modifiers.find('+');
        parts.push_back(modifiers.substr(0, plus));
        if (plus == std::string_view::npos)
            break;
        modifiers.remove_prefix(plus + 1);
    }
    parts.push_back(key);
    return parts;
}

// The results come in the order of `all_actions`; sorting is left to `palette_rows`.
std::vector<ScoredAction> palette_matches(std::string_view query) {
    std::vector<ScoredAction> out;
    const std::u32string q = lower_chars(query);
    std::u32string candidate;
    for (Action action : all_actions()) {
        const std::string_view menu = action_menu_name(action);
        const std::string_view label = action_label(action);
        const std::string_view shown_menu = editors::tr(menu);
        const std::string_view shown_label = editors::tr(label);
        candidate_chars(candidate, shown_menu, shown_label);
        const PaletteMatch translated = walk(q, candidate, nullptr);
        // Untranslated, both texts are one: it scores the same.
        PaletteMatch english = translated;
        if (shown_menu != menu || shown_label != label) {
            candidate_chars(candidate, menu, label);
            english = walk(q, candidate, nullptr);
        }
        // The better of the two scores counts, so a command can be found by either name; on a tie
        // the English match is kept.
        const bool take_translated = translated.matched && (!english.matched || english.score < translated.score);
        const PaletteMatch& chosen = take_translated ? translated : english;
        if (chosen.matched)
            out.push_back({chosen.score, action});
    }
    return out;
}

void PaletteState::open_palette() {
    open = true;
    query.clear();
    selected = 0;
}

void PaletteState::remember(Action action) {
    // Removing the action first keeps it in the list once and moves it to the front; the oldest
    // entries fall off beyond the limit.
    recent.erase(std::remove(recent.begin(), recent.end(), action), recent.end());
    recent.insert(recent.begin(), action);
    if (recent.size() > k_palette_recent_limit)
        recent.resize(k_palette_recent_limit);
}

PaletteRows palette_rows(std::string_view query, const std::vector<Action>& recent) {
    PaletteRows out;
    // A query of white space alone counts as no search and shows the full list.
    out.searching = !trim_white_space(query).empty();
    if (out.searching) {
        // `label_meet` compares literally and needs the trimmed query, whereas `palette_matches`
        // skips white space by itself.
        const std::u32string q = lower_chars(trim_white_space(query));
        struct Row {
            LabelMeet meet;
            ScoredAction scored;
        };
        std::vector<Row> found;
        for (const ScoredAction& s : palette_matches(query)) {
            const std::string_view label = action_label(s.action);
            // The smaller value is the better meeting, so an exact name in either language is
            // enough.
            found.push_back({std::min(label_meet(q, editors::tr(label)), label_meet(q, label)), s});
        }
        // How the label is met outranks the score, and the shown label settles equal scores. Rows
        // equal in all three keep the order of `all_actions`.
        std::stable_sort(found.begin(), found.end(), [](const Row& a, const Row& b) {
            if (a.meet != b.meet)
                return a.meet < b.meet;
            if (a.scored.score != b.scored.score)
                return a.scored.score > b.scored.score;
            return editors::tr(action_label(a.scored.action)) < editors::tr(action_label(b.scored.action));
        });
        out.rows.reserve(found.size());
        for (const Row& row : found)
            out.rows.push_back(row.scored.action);
        return out;
    }
    // Without a search the recent actions lead, each once, and `recent_rows` marks where they end.
    for (Action action : recent)
        if (std::find(out.rows.begin(), out.rows.end(), action) == out.rows.end())
            out.rows.push_back(action);
    out.recent_rows = out.rows.size();
    // The rest follow in their usual order. Only the recent part is searched, and its end is
    // worked out anew each time because `push_back` may move the rows.
    for (Action action : all_actions())
        if (std::find(out.rows.begin(), out.rows.begin() + static_cast<std::ptrdiff_t>(out.recent_rows), action) ==
            out.rows.begin() + static_cast<std::ptrdiff_t>(out.recent_rows))
            out.rows.push_back(action);
    return out;
}

PaletteKeys palette_keys(const editors::Ui& ui) {
    PaletteKeys keys;
    // Presses become flags, so several presses of one arrow in a frame move the selection by one
    // row.
    for (const auto& e : ui.input().events) {
        if (e.kind != editors::InputEvent::Kind::Key || !e.pressed)
            continue;
        switch (e.key) {
        case editors::Key::Up: keys.up = true; break;
        case editors::Key::Down: keys.down = true; break;
        case editors::Key::Enter: keys.enter = true; break;
        case editors::Key::Escape: keys.escape = true; break;
        default: break;
        }
    }
    return keys;
}

std::optional<Action> apply_palette_keys(PaletteState& state, const PaletteRows& rows, const PaletteKeys& keys) {
    const std::size_t count = rows.rows.size();
    // The list may have shrunk since the last frame: a selection of 9 among 3 rows becomes 2, and
    // 0 when there are none.
    state.selected = count == 0 ? 0 : std::min(state.selected, count - 1);
    // Escape wins over an Enter pressed in the same frame.
    if (keys.escape) {
        state.open = false;
        return std::nullopt;
    }
    if (keys.down && count > 0)
        state.selected = std::min(state.selected + 1, count - 1);
    if (keys.up && state.selected > 0)
        --state.selected;
    // Read after the arrows have moved the selection, so Down and Enter in one frame choose the
    // new row. An empty list chooses nothing.
    if (keys.enter && state.selected < count)
        return rows.rows[state.selected];
    return std::nullopt;
}

void run_palette_choice(PaletteState& state, Action chosen, std::vector<Action>& actions) {
    state.open = false;
    state.remember(chosen);
    actions.push_back(chosen);
}

void command_palette_step(editors::Ui& ui, PaletteState& state, const ShortcutTextOf& shortcut,
                          std::vector<Action>& actions) {
    if (!state.open)
        return;
    PaletteRows rows = palette_rows(state.query, state.recent);
    const PaletteKeys keys = palette_keys(ui);
    std::optional<Action> chosen = apply_palette_keys(state, rows, keys);
    // Escape has closed the palette, so the dialog is not drawn for this frame.
    if (!state.open)
        return;

    DialogSpec spec;
    spec.id = "command-palette";
    spec.title = std::string(editors::tr("Commands"));
    spec.subtitle = std::string(editors::tr("Every command of Orvella: type a few letters of its name"));
    spec.width = 620.0f;
    spec.modal = true;
    PaletteFrame frame{state, rows, shortcut, keys, chosen};
    const bool closed =
        show_dialog(ui, spec, [&](editors::Ui& inner, DialogPart part) { command_palette(inner, frame, part); });
    if (closed)
        state.open = false;
    // Carried out after the dialog, so the recent list does not change while it is drawn; a choice
    // counts even if the dialog closed in the same frame.
    if (chosen)
        run_palette_choice(state, *chosen, actions);
}

} // namespace orvella::ui
