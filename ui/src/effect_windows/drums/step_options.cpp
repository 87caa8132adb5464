/*
 * Draws the options of one drum step and writes a changed step back into the notes.
 * step_menu_content reads the cell, lets step_options_grid edit a copy through one choice_row per
 * field, and compares the copy with what it read. A difference, a removal or an empty step leads
 * to a new note list from set_step_in_bars, which commit_pattern stores.
 */
#include "effect_windows/drums/step_options.hpp"

#include "orvella/ui/effect_windows/drums/drum_voices.hpp"

#include "orvella/editors/controls/buttons.hpp"
#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/toolkit/style.hpp"
#include "orvella/editors/toolkit/ui.hpp"

#include <imgui.h>

#include <array>
#include <string>
#include <string_view>

namespace orvella::ui::drums {

namespace {

// Where the choice buttons start, right of the captions.
constexpr float k_choices_x = 78.0f;

// `translated` marks a text that is looked up with tr; the others, such as "75 %", are shown as
// they stand.
template <class T>
struct Choice {
    std::string_view text;
    T value;
    bool translated;
};

/** One row: the caption, then a button per choice; a click on a value
    other than the field's sets it. */
template <class T, std::size_t N>
void choice_row(editors::Ui& ui, std::string_view caption, const std::array<Choice<T>, N>& choices, T& field) {
    const editors::Palette palette = editors::ui_palette(ui);
    editors::label(ui, editors::tr(caption), ui.style().font(editors::TextStyle::Body), palette.text_weak);
    // The offset counts from the left edge of the window, not from the caption, so the buttons of
    // the four rows line up.
    ImGui::SameLine(k_choices_x);
    bool first = true;
    for (const Choice<T>& c : choices) {
        if (!first)
            editors::same_line(4.0f);
        first = false;
        const std::string_view text = c.translated ? editors::tr(c.text) : c.text;
        // A click changes `field` while the row is still being drawn: with 3 hits, a click on 1
        // leaves the button for 3 unselected in the same frame.
        if (editors::selectable_label(ui, text, field == c.value).clicked && field != c.value)
            field = c.value;
    }
}

} // namespace

void step_options_grid(editors::Ui& ui, StepCell& cell) {
    // The value type of each array must be exactly that of its StepCell field, because choice_row
    // deduces one T from both.
    static constexpr std::array<Choice<std::uint64_t>, 4> rolls{ { { "\xC3\x97" "1", 1, false },
                                                                   { "\xC3\x97" "2", 2, false },
                                                                   { "\xC3\x97" "3", 3, false },
                                                                   { "\xC3\x97" "4", 4, false } } };
    // set_step writes a flam as a grace note 0.15 of a step early at 0.6 of the velocity, so 100
    // gives 60. It leaves the note out where it would fall before position zero, as on step 0 of a
    // grid starting at 0.
    static constexpr std::array<Choice<bool>, 2> flams{ { { "Off", false, true }, { "On", true, true } } };
    static constexpr std::array<Choice<std::uint8_t>, 4> chances{
        { { "100 %", 100, false }, { "75 %", 75, false }, { "50 %", 50, false }, { "25 %", 25, false } }
    };
    static constexpr std::array<Choice<std::uint8_t>, 3> velocities{
        { { "Ghost", 50, true }, { "Normal", 100, true }, { "Accent", 127, true } }
    };
    choice_row(ui, "Roll", rolls, cell.hits);
    choice_row(ui, "Flam", flams, cell.flam);
    choice_row(ui, "Chance", chances, cell.chance);
    choice_row(ui, "Velocity", velocities, cell.velocity);
}

void step_menu_content(editors::Ui& ui, std::optional<StepRef>& step, const StepMenuItems& items) {
    // This test must come before drum_voices is indexed with the pad.
    if (!step || step->pad >= k_voice_count || step->step >= k_steps_per_bar) {
        step.reset();
        ImGui::CloseCurrentPopup();
        return;
    }
    // Copied because removing the step resets `step` before the write below, which still needs
    // both numbers.
    const std::size_t pad = step->pad;
    const std::uint64_t i = step->step;
    const std::optional<StepCell> read = read_shown_step(items.notes, items.grid, items.shown, pad, i, items.swing);
    // An empty step starts from the voice's own key and StepCell's defaults; a filled one keeps
    // the key it was read with.
    StepCell cell{ .key = drum_voices[pad].key };
    if (read)
        cell = *read;

    const editors::Palette palette = editors::ui_palette(ui);
    const std::string title =
        editors::fill_placeholders(editors::tr("{pad}: step {n}"), { { "pad", std::string(editors::tr(drum_voices[pad].name)) },
                                                                    { "n", std::to_string(i + 1) } });
    editors::label(ui, title, editors::semibold_font(13.0f), palette.text);
    ImGui::Dummy({ 0.0f, 4.0f });

    // The rows edit this copy, leaving `cell` as the value to compare with.
    StepCell chosen = cell;
    step_options_grid(ui, chosen);

    // An empty `write` removes the notes of the step. Where nothing was read, the block below is
    // skipped and the step is written without a click.
    std::optional<StepCell> write = chosen;
    if (read) {
        ImGui::Separator();
        const bool remove = editors::plain_text_button(ui, editors::tr("Remove the step")).clicked;
        if (remove) {
            write.reset();
            step.reset();
            ImGui::CloseCurrentPopup();
        } else if (chosen == cell) {
            // The menu runs every frame, so without this return an untouched step would be
            // committed again each time.
            return;
        }
    }
    // Replaces the cell in each shown bar; a bar whose step lies at or past `grid.steps` is
    // skipped.
    NoteList notes = set_step_in_bars(items.notes, items.grid.steps, items.shown.bars, i, items.grid, pad,
                                      items.swing, write);
    commit_pattern(items.host, items.clip, PatternWrite{ std::move(notes), items.bar_ids, std::nullopt },
                   std::string(editors::tr("Steps")), false, items.grid.step);
}

} // namespace orvella::ui::drums
