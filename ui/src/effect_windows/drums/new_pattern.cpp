/*
 * Creates an empty MIDI clip at the start of the playhead's bar and draws the controls that ask
 * for one. The playhead is brought to the project's sample rate, snapped back to its bar, and the
 * clip's end is found through the tempo map. The section then stores the new clip in the sequencer
 * state, with the chosen rhythm left pending beside it.
 */
#include "orvella/ui/effect_windows/drums/new_pattern.hpp"

#include "effect_windows/drums/rhythms_menu.hpp"

#include "orvella/ui/document/document.hpp"

#include "orvella/editors/controls/buttons.hpp"
#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/toolkit/style.hpp"
#include "orvella/editors/toolkit/ui.hpp"

#include <imgui.h>

#include <algorithm>
#include <string>

namespace orvella::ui::drums {

namespace {

constexpr double k_beats_per_bar = 4.0;

// A project without a rate counts as 1 Hz, so the tempo conversions are never given a rate of 0.
std::uint32_t rate_of(const Project& project) { return project.sample_rate == 0 ? 1 : project.sample_rate; }

/** The playhead in project samples: the engine converts from its stream's
    rate, a stand-in reports its rate beside the position. */
std::uint64_t playhead(const Document& document) {
    // A running engine takes precedence; the document's own transport is read only without one.
    const TransportView transport = document.engine != nullptr ? document.engine->transport() : document.transport;
    return playhead_at_project_rate(transport, document.project().sample_rate);
}

} // namespace

// Keeps the bar and resets the rest: bar 3, beat 2, tick 40 becomes bar 3, beat 1, tick 0. Beats
// count from 1, ticks from 0.
std::uint64_t pattern_bar_start(const Project& project, std::uint64_t time) {
    const std::uint32_t rate = rate_of(project);
    MusicalPosition at = project.tempo.beat_to_position(project.tempo.sample_to_beat(time, rate));
    at.beat = 1;
    at.tick = 0;
    return project.tempo.beat_to_sample(rate, std::max(0.0, project.tempo.position_to_beat(at)));
}

std::optional<std::uint64_t> new_drum_pattern(Document& document, std::uint64_t track_id, std::uint32_t bars) {
    const Project& project = document.project();
    // A missing track would still use up an id: nothing to record then.
    if (project.track(track_id) == nullptr)
        return std::nullopt;
    const std::uint32_t rate = rate_of(project);
    const std::uint32_t n = std::clamp(bars, k_new_pattern_min_bars, k_new_pattern_max_bars);
    const std::uint64_t start = pattern_bar_start(project, playhead(document));
    // Measured from the snapped start and converted back through the tempo map, so tempo changes
    // inside the bars count. Two bars are 8 beats: 192000 samples at a steady 120 beats a minute
    // and 48000 Hz.
    const double b0 = project.tempo.sample_to_beat(start, rate);
    const std::uint64_t end = project.tempo.beat_to_sample(rate, b0 + k_beats_per_bar * static_cast<double>(n));
    // The comparison keeps the unsigned subtraction from wrapping, and the clip is at least one
    // sample long.
    const std::uint64_t length = std::max<std::uint64_t>(end > start ? end - start : 0, 1);
    return document.history.edit(std::string(editors::tr("New drum pattern")), std::nullopt, [&](Project& p) {
        // Adding and carving share one history edit; carving needs the new clip's id and is
        // skipped when adding fails.
        const std::optional<std::uint64_t> clip = p.add_midi_clip(track_id, start, length, NoteList{});
        if (clip)
            p.carve_under(track_id, { *clip });
        return clip;
    });
}

void new_pattern_section(editors::Ui& ui, editors::Rgba caption_colour, SequencerState& state, Document& document,
                         std::uint64_t track_id) {
    ImGui::PushID("drum-new-pattern");
    editors::label(ui, editors::tr("Pattern"), editors::semibold_font(ui.style().font(editors::TextStyle::Body).size),
                   caption_colour);
    const editors::Palette palette = editors::ui_palette(ui);
    editors::label(ui, editors::tr("No MIDI clip on this track yet"), ui.style().font(editors::TextStyle::Body),
                   editors::scale_opacity(palette.text_weak, 0.8f));

    editors::Response button = editors::plain_text_button(ui, editors::tr("New pattern"));
    const bool make = button.clicked;
    editors::attach_tooltip(button, editors::tr("An empty MIDI clip at the playhead's bar, to fill step by step"));
    ImGui::SameLine(0.0f, 6.0f);
    // A clamped copy for the field; the state itself changes only when the field is edited.
    int bars = static_cast<int>(std::clamp(state.new_pattern_bars, k_new_pattern_min_bars, k_new_pattern_max_bars));
    // ImGui reads this as a printf format, so a percent sign in the translation is doubled to be
    // shown as text. The English label gives "%d bars".
    std::string format = "%d";
    for (const char c : editors::tr(" bars"))
        format += c == '%' ? std::string("%%") : std::string(1, c);
    ImGui::SetNextItemWidth(84.0f);
    if (ImGui::DragInt("##new-pattern-bars", &bars, 0.25f, static_cast<int>(k_new_pattern_min_bars),
                       static_cast<int>(k_new_pattern_max_bars), format.c_str(), ImGuiSliderFlags_AlwaysClamp))
        state.new_pattern_bars = static_cast<std::uint32_t>(
            std::clamp(bars, static_cast<int>(k_new_pattern_min_bars), static_cast<int>(k_new_pattern_max_bars)));
    // Reads the item drawn last, so nothing may be drawn between the field and this call.
    editors::Response field = editors::last_item_response();
    editors::attach_tooltip(field, editors::tr("Bars of the new pattern"));
    ImGui::SameLine(0.0f, 6.0f);
    const std::optional<std::size_t> rhythm = rhythms_menu(ui);
    ImGui::PopID();

    // Picking a rhythm creates the pattern too, without the button. The button alone leaves
    // pending_rhythm as it was.
    if (make || rhythm) {
        state.shown_clip = new_drum_pattern(document, track_id, state.new_pattern_bars);
        state.shown_variation = VARIATION_A;
        if (rhythm)
            state.pending_rhythm = rhythm;
    }
}

} // namespace orvella::ui::drums
