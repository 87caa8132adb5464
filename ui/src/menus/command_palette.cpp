#include "orvella/ui/menus/command_palette.hpp"

#include "dialogs/dialog_controls.hpp"

#include <orvella/core/text.hpp>
#include <orvella/editors/text_case.hpp>
#include <orvella/editors/translation.hpp>
#include <orvella/editors/ui.hpp>

#include <imgui.h>
#include <utf8proc.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace orvella::ui {

namespace {

std::u32string code_points(std::string_view text) {
    const std::string lower = editors::lower_case(text);
    std::u32string out;
    out.reserve(lower.size());
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(lower.data());
    utf8proc_ssize_t at = 0;
    const auto size = static_cast<utf8proc_ssize_t>(lower.size());
    while (at < size) {
        utf8proc_int32_t c = 0;
        const utf8proc_ssize_t n = utf8proc_iterate(bytes + at, size - at, &c);
        if (n <= 0) {
            // A stray byte stands for itself, so a broken text still matches itself.
            out.push_back(static_cast<char32_t>(bytes[at]));
            ++at;
            continue;
        }
        out.push_back(static_cast<char32_t>(c));
        at += n;
    }
    return out;
}

bool is_space(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\f' || c == U'\v' || c == 0xA0;
}

std::string candidate_text(std::string_view menu, std::string_view label) {
    std::string text(menu);
    text += ' ';
    text += label;
    return text;
}

} // namespace

PaletteMatch palette_match(std::string_view query, std::string_view candidate) {
    const std::u32string q = code_points(query);
    const std::u32string c = code_points(candidate);
    PaletteMatch result{true, 0};
    std::size_t from = 0;
    bool first = true;
    std::size_t previous = 0;
    for (char32_t ch : q) {
        if (is_space(ch))
            continue;
        const std::size_t at = c.find(ch, from);
        if (at == std::u32string::npos)
            return {false, 0};
        const bool after_word_char = at > 0 && editors::is_letter_or_digit(static_cast<std::int32_t>(c[at - 1]));
        int score = after_word_char ? 1 : 6;
        if (!first && at == previous + 1)
            score += 3;
        score -= static_cast<int>((at - from) / 4);
        result.score += score;
        previous = at;
        from = at + 1;
        first = false;
    }
    return result;
}

std::vector<ScoredAction> palette_matches(std::string_view query) {
    std::vector<ScoredAction> out;
    for (Action action : all_actions()) {
        const std::string_view menu = action_menu_name(action);
        const std::string_view label = action_label(action);
        const PaletteMatch translated = palette_match(query, candidate_text(editors::tr(menu), editors::tr(label)));
        const PaletteMatch english = palette_match(query, candidate_text(menu, label));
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
    recent.erase(std::remove(recent.begin(), recent.end(), action), recent.end());
    recent.insert(recent.begin(), action);
    if (recent.size() > k_palette_recent_limit)
        recent.resize(k_palette_recent_limit);
}

PaletteRows palette_rows(std::string_view query, const std::vector<Action>& recent) {
    PaletteRows out;
    out.searching = !trim_blanks(query).empty();
    if (out.searching) {
        std::vector<ScoredAction> scored = palette_matches(query);
        std::stable_sort(scored.begin(), scored.end(), [](const ScoredAction& a, const ScoredAction& b) {
            if (a.score != b.score)
                return a.score > b.score;
            return editors::tr(action_label(a.action)) < editors::tr(action_label(b.action));
        });
        out.rows.reserve(scored.size());
        for (const ScoredAction& s : scored)
            out.rows.push_back(s.action);
        return out;
    }
    for (Action action : recent)
        if (std::find(out.rows.begin(), out.rows.end(), action) == out.rows.end())
            out.rows.push_back(action);
    out.recent_rows = out.rows.size();
    for (Action action : all_actions())
        if (std::find(out.rows.begin(), out.rows.begin() + static_cast<std::ptrdiff_t>(out.recent_rows), action) ==
            out.rows.begin() + static_cast<std::ptrdiff_t>(out.recent_rows))
            out.rows.push_back(action);
    return out;
}

PaletteKeys palette_keys(const editors::Ui& ui) {
    PaletteKeys keys;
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
    state.selected = count == 0 ? 0 : std::min(state.selected, count - 1);
    if (keys.escape) {
        state.open = false;
        return std::nullopt;
    }
    if (keys.down && count > 0)
        state.selected = std::min(state.selected + 1, count - 1);
    if (keys.up && state.selected > 0)
        --state.selected;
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
    if (!state.open)
        return;

    DialogSpec spec;
    spec.id = "command-palette";
    spec.title = std::string(editors::tr("Commands"));
    spec.subtitle = std::string(editors::tr("Every command of Orvella: type a few letters of its name"));
    spec.width = 620.0f;
    spec.modal = true;
    const bool closed = show_dialog(ui, spec, [&](editors::Ui&, DialogPart part) {
        if (part == DialogPart::Footer) {
            ImGui::TextDisabled("%s", std::string(editors::tr("Up and Down to choose, Enter to run, Escape to close")).c_str());
            return;
        }
        if (ImGui::IsWindowAppearing())
            ImGui::SetKeyboardFocusHere();
        ImGui::SetNextItemWidth(-1);
        text_field("##palette-query", state.query);
        ImGui::BeginChild("##palette-rows", ImVec2(0, 360), false);
        for (std::size_t i = 0; i < rows.rows.size(); ++i) {
            if (i == 0 && rows.recent_rows > 0)
                ImGui::TextDisabled("%s", std::string(editors::tr("Recent")).c_str());
            else if (i == rows.recent_rows && rows.recent_rows > 0)
                ImGui::Separator();
            const Action action = rows.rows[i];
            ImGui::PushID(static_cast<int>(action));
            const std::string text = std::string(editors::tr(action_menu_name(action))) + "  ›  " +
                                     std::string(editors::tr(action_label(action)));
            const std::string keys_text = shortcut ? shortcut(action) : std::string();
            if (ImGui::Selectable(text.c_str(), i == state.selected, 0, ImVec2(0, 0)))
                chosen = action;
            if (i == state.selected && (keys.up || keys.down))
                ImGui::SetScrollHereY();
            if (!keys_text.empty()) {
                ImGui::SameLine(ImGui::GetContentRegionMax().x - ImGui::CalcTextSize(keys_text.c_str()).x);
                ImGui::TextDisabled("%s", keys_text.c_str());
            }
            ImGui::PopID();
        }
        ImGui::EndChild();
    });
    if (closed)
        state.open = false;
    if (chosen)
        run_palette_choice(state, *chosen, actions);
}

} // namespace orvella::ui
