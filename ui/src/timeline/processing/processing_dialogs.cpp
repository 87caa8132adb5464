/*
 * Draws the two floating clip dialogs once a frame and turns their buttons into edits or renders
 * of the document. The dialogs' state lives in the view: the hosts read it, hand references to the
 * body and footer functions, and act on the flags the footers set once the window has been drawn.
 * Silence analysis is polled rather than waited for, and its results are stored with the settings
 * and clip snapshot they were made from, so that a comparison tells whether they still apply.
 * Closing a dialog overwrites its state with a fresh one.
 */
#include "timeline/processing/processing_dialogs.hpp"

#include "timeline/processing/processing_commands.hpp"

#include "dialogs/dialog_controls.hpp"
#include "dialogs/segmented_control.hpp"

#include "orvella/core/log.hpp"
#include "orvella/dsp/processor_registry.hpp"
#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/ui.hpp"
#include <orvella/editors/text/shown_numbers.hpp>
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/document/render_jobs.hpp"
#include "orvella/ui/timeline/processing/strip_and_heal.hpp"
#include "orvella/ui/timeline/timeline_view.hpp"

#include <fmt/format.h>

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <system_error>

namespace orvella::ui {

using editors::tr;

// Each settings group reads threshold in dB, then shortest silence, margin before and margin after
// in milliseconds. "Vocals" thus treats sound below -45 dB as silence once it lasts 250 ms, and
// keeps 20 ms before and 150 ms after each sound.
const std::array<StripPreset, 4> k_strip_presets{ {
    { "General", { -48.0f, 100.0f, 5.0f, 30.0f }, "Takes off what is clearly silent, with short margins" },
    { "Vocals", { -45.0f, 250.0f, 20.0f, 150.0f },
      "Takes off the noise between the phrases, keeps the breaths before them" },
    { "Speech", { -50.0f, 400.0f, 40.0f, 200.0f }, "Keeps the words whole, takes off the long pauses" },
    { "Toms", { -36.0f, 60.0f, 2.0f, 300.0f },
      "Keeps each hit and its ring, takes off the other drums heard between them" },
} };

namespace {

constexpr std::string_view k_log_target = "ui::processing";
constexpr float k_slider_width = 200.0f;

// Serves as both the order of the families in the list and the filter for it: a processor is
// matched by comparing its category with these strings exactly, so one whose category is not here
// is not offered. The same strings are the translation keys of the headings.
constexpr std::array<std::string_view, 10> k_families{ "Chains",  "Dynamics", "EQ & Filter", "Space",
                                                        "Modulation", "Color", "Stereo",   "Amp & Cab",
                                                        "Utility", "Instrument" };

bool slider(const char* id, float& value, float low, float high, const char* format) {
    return value_slider(id, value, low, high, format, k_slider_width);
}

// ---- Strip Silence --------------------------------------------------------

void start_analysis(StripSilenceState& s, editors::Ui& ui, const Document& document,
                    std::vector<AnalysedClip> listed, const SilenceStarter& start) {
    // The jobs are built from the settings as they are now; slider moves made while the worker
    // runs do not reach it.
    std::vector<SilenceJob> jobs = silence_jobs(document, s.clip_ids, s.settings);
    try {
        // The jobs share the decoded audio: the copy kept for the fallback
        // copies no samples.
        s.analysis.emplace(start(jobs));
        // Reached only when a worker was started. A throw from start skips the lines below, so the
        // clip snapshot has not been moved away and the fallback can still use it.
        s.job = StripSilenceState::Job::Analysing;
        // Remembers what the worker was given. The settings may change before it answers, and its
        // results must be labelled with these values, not with the ones shown by then.
        s.worker_settings = s.settings;
        s.worker_clips = std::move(listed);
        // The receiver is polled from the frame, so another frame has to come for the answer to be
        // noticed.
        ui.request_repaint();
    } catch (const std::system_error& e) {
        // No thread: the dialog stays usable, analysing here instead.
        log::warn(k_log_target, std::string("no thread for the silence analysis, analysing here: ") + e.what());
        // Runs to the end on this thread, then fills in the same fields a delivery would, so the
        // caller finds a current analysis straight away.
        s.results = detect_silences(std::move(jobs));
        s.analysed_settings = s.settings;
        s.analysed_clips = std::move(listed);
        s.job = StripSilenceState::Job::Idle;
    }
}

// The whole state goes, settings, results and clip list included, so nothing is carried over to
// the next opening.
void close_strip_silence(TimelineView& view) {
    // Dropping the receiver abandons a running analysis.
    view.processing.strip_silence = StripSilenceState{};
}

// The order of the steps matters: gone clips leave first, so the snapshots compare against a clean
// list; a delivery is taken next, which frees the worker's place; then a new analysis can start in
// the same frame. The window comes after that and shows the outcome, and its buttons are acted on
// last, when nothing reads the state any more.
void strip_silence_host(TimelineView& view, editors::Ui& ui, Document& document, const SilenceStarter& start) {
    StripSilenceState& s = view.processing.strip_silence;
    if (s.job == StripSilenceState::Job::Closed)
        return;
    const Project& project = document.project();

    // 1. Clips gone from the tracks leave the list.
    std::erase_if(s.clip_ids, [&](std::uint64_t id) { return project.clip(id) == nullptr; });

    // 2. A delivered analysis, or a worker that ended without one.
    if (s.analysis) {
        // A delivery is accepted even when the settings have moved on. If the threshold went from
        // -48 to -40 dB meanwhile, the results are stored as those of -48, found not current
        // below, and one new analysis starts at -40; the values passed on the way are skipped.
        if (auto delivered = s.analysis->try_take()) {
            s.results = std::move(*delivered);
            s.analysed_settings = s.worker_settings;
            s.analysed_clips = std::move(s.worker_clips);
            // Emptying the receiver is what lets the check below start the next worker.
            s.analysis.reset();
            s.job = StripSilenceState::Job::Idle;
        } else if (s.analysis->ended()) {
            // Nothing was delivered, so the earlier results stay together with the settings and
            // clips they belong to.
            s.analysis.reset();
            s.job = StripSilenceState::Job::Idle;
        } else {
            // Still running: keeps frames coming so that the receiver is looked at again.
            ui.request_repaint();
        }
    }

    // 3, 4. A new analysis when none runs and the last one is not current.
    bool current = strip_analysis_current(s, project);
    // The first test keeps it to one worker at a time. The results held can be current even while
    // a worker runs, for instance when a slider was moved away and then back to the values they
    // were made with.
    if (!s.analysis && !current) {
        start_analysis(s, ui, document, listed_clips(project, s.clip_ids), start);
        // Analysed here when no thread could start.
        current = strip_analysis_current(s, project);
    }

    // 5. The window's inputs.
    std::uint64_t total = 0;
    for (const std::uint64_t id : s.clip_ids)
        if (const Clip* clip = project.clip(id))
            total += clip->length;
    // A rate of 0 becomes 1, because the summary divides by it.
    const float rate = project.sample_rate == 0 ? 1.0f : static_cast<float>(project.sample_rate);

    // 6, 7. The window.
    DialogSpec spec;
    spec.title = std::string(tr("Strip Silence"));
    spec.subtitle = selection_summary(project.tracks, s.clip_ids);
    spec.id = "strip-silence";
    spec.width = 540.0f;
    // Not modal, so the timeline can change under the open dialog; that is why the clip list and
    // the analysis are checked again every frame.
    spec.modal = false;
    // Settings, mode and results are references, so the controls edit the dialog's state directly.
    // The current flag, total and rate are values taken before the window is drawn; an edit made
    // in this frame is compared with the analysis in the next one.
    StripSilenceInputs in{ s.settings, s.mode, s.results, current, total, rate };
    const bool closed =
        show_dialog(ui, spec, [&](editors::Ui& body, DialogPart part) { strip_silence_dialog(body, in, part); });

    // 8. Apply, or close.
    if (in.apply) {
        // Must come before closing, which clears the results and the mode it reads. The clips
        // returned become the new selection.
        view.selected_clips = apply_strip_silence(document, s.results, s.mode);
        close_strip_silence(view);
    } else if (closed || in.cancel) {
        close_strip_silence(view);
    }
}

void strip_body(editors::Ui& ui, StripSilenceInputs& in) {
    dialog_section_heading(ui, "Ready-made settings");
    {
        // The chosen preset is not stored but worked out from the four values. Moving a slider off
        // a preset leaves this empty, which equals none of the options.
        const std::optional<std::size_t> chosen = matching_strip_preset(in.settings);
        std::vector<SegmentOption<std::optional<std::size_t>>> options;
        for (std::size_t i = 0; i < k_strip_presets.size(); ++i)
            options.push_back({ std::string(tr(k_strip_presets[i].name)), i });
        std::optional<std::size_t> pick = chosen;
        if (segmented_control_list(ui, pick, options) && pick)
            in.settings = k_strip_presets[*pick].settings;
        // Matched again after the control, so that the note already describes a preset picked in
        // this frame.
        const std::optional<std::size_t> now = matching_strip_preset(in.settings);
        dialog_note(ui, now ? tr(k_strip_presets[*now].description) : tr("Your own settings"));
    }
    dialog_section_end();

    dialog_section_heading(ui, "Silence");
    dialog_row_label(ui, "Threshold");
    slider("##threshold", in.settings.threshold_db, -96.0f, 0.0f, "%.1f dB");
    dialog_note(ui, tr("Quieter than this counts as silence"));
    dialog_row_label(ui, "Shortest silence");
    slider("##shortest", in.settings.shortest_silence_ms, 0.0f, 2000.0f, "%.0f ms");
    dialog_note(ui, tr("Shorter gaps stay, so words and notes hold together"));
    dialog_section_end();

    dialog_section_heading(ui, "Margins");
    dialog_row_label(ui, "Keep before");
    slider("##before", in.settings.keep_before_ms, 0.0f, 500.0f, "%.0f ms");
    dialog_row_label(ui, "Keep after");
    slider("##after", in.settings.keep_after_ms, 0.0f, 2000.0f, "%.0f ms");
    dialog_note(ui, tr("Kept around each sound, for its attack and what rings after it"));
    dialog_section_end();

    dialog_section_heading(ui, "Result");
    dialog_row_label(ui, "Keep");
    // The mode is not part of what the analysis is compared by: switching it changes the note, the
    // button and the preview, but starts no new analysis.
    const std::vector<SegmentOption<StripMode>> modes{
        { std::string(tr("The sound")), StripMode::Strip },
        { std::string(tr("The silences")), StripMode::Extract },
        { std::string(tr("Both, cut")), StripMode::Separate },
    };
    (void)segmented_control_list(ui, in.mode, modes);
    switch (in.mode) {
    case StripMode::Strip:
        dialog_note(ui, tr("Removes the silences. The darkened parts of the clips go."));
        break;
    case StripMode::Extract:
        dialog_note(ui, tr("Removes the sound, keeps the room noise. The darkened parts of the clips go."));
        break;
    case StripMode::Separate:
        dialog_note(ui, tr("Only cuts the clips where the silences start and end, at the red lines."));
        break;
    }
    dialog_section_end();
}

void strip_footer(editors::Ui& ui, StripSilenceInputs& in) {
    if (in.current) {
        hint_label(ui, strip_summary(in.analysis, in.total_length, in.sample_rate));
    } else {
        dialog_spinner(ui, editors::ui_palette(ui).text);
        hint_label(ui, tr("Looking for the silences…"));
    }
    // The labels are translated once and kept, because the same strings are used for placing the
    // buttons and then for drawing them.
    const std::string primary(tr(strip_primary_label(in.mode)));
    const std::string cancel(tr("Cancel"));
    ImGui::SameLine();
    move_to_footer_right(ui, { primary, cancel });
    const bool clicked = dialog_button(ui, primary, in.current).clicked;
    // Checks the analysis again beside the click, so the flag cannot be set from stale results
    // whatever the button reports.
    in.apply = clicked && in.current;
    ImGui::SameLine(0.0f, 8.0f);
    in.cancel = dialog_button_fill(ui, cancel, std::nullopt).clicked;
}

// ---- Process Clips --------------------------------------------------------

const dsp::ProcessorDescriptor* chosen_descriptor(const ProcessClipsState& state) {
    // Null for Reverse and Normalize, and it may be null for an effect id the registry does not
    // know; callers have to allow for both.
    return state.choice == ProcessClipsState::Choice::Effect ? dsp::find_descriptor(state.effect) : nullptr;
}

// An effect without a descriptor is shown by its raw id, so the list's closed box still names the
// choice.
std::string choice_text(const ProcessClipsState& state, const dsp::ProcessorDescriptor* descriptor) {
    switch (state.choice) {
    case ProcessClipsState::Choice::Reverse:
        return std::string(tr("Reverse"));
    case ProcessClipsState::Choice::Normalize:
        return std::string(tr("Normalize"));
    default:
        return descriptor != nullptr ? std::string(tr(descriptor->name)) : state.effect;
    }
}

// Replaces the whole parameter map, so no value of the previous effect remains. The list calls
// this on any click on an effect, so picking the one already chosen also puts its defaults back.
void choose_effect(ProcessClipsState& state, const dsp::ProcessorDescriptor& descriptor) {
    state.choice = ProcessClipsState::Choice::Effect;
    state.effect = descriptor.id;
    state.params = default_param_values(descriptor.params);
}

void process_choice_row(editors::Ui& ui, ProcessClipsState& state, const dsp::ProcessorDescriptor* descriptor) {
    dialog_row_label(ui, "Process");
    const std::string shown = choice_text(state, descriptor);
    // At least 240 wide, wider for long names: a text of 230 gives 270, the extra 40 leaving room
    // for the arrow and padding.
    ImGui::SetNextItemWidth(std::max(240.0f, ImGui::CalcTextSize(shown.c_str()).x + 40.0f));
    // Applies to the next window begun, which is the combo's popup, and caps its height at 420 so
    // a long list scrolls. It has to stay ahead of BeginCombo.
    ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(FLT_MAX, 420.0f));
    ImGui::PushID("process-choice");
    if (ImGui::BeginCombo("##process-choice", shown.c_str())) {
        if (ImGui::Selectable(std::string(tr("Normalize")).c_str(), state.choice == ProcessClipsState::Choice::Normalize))
            state.choice = ProcessClipsState::Choice::Normalize;
        if (ImGui::Selectable(std::string(tr("Reverse")).c_str(), state.choice == ProcessClipsState::Choice::Reverse))
            state.choice = ProcessClipsState::Choice::Reverse;
        for (const ProcessFamily& family : offered_process_families()) {
            ImGui::Separator();
            // The translated name goes through "%s", so a percent sign in it is not read as a
            // format.
            ImGui::TextDisabled("%s", std::string(tr(family.name)).c_str());
            for (const dsp::ProcessorDescriptor* p : family.processors) {
                const bool selected = state.choice == ProcessClipsState::Choice::Effect && state.effect == p->id;
                // Scopes the entry by processor id, so two processors whose translated names are
                // equal remain separate items.
                ImGui::PushID(p->id.c_str());
                if (ImGui::Selectable(std::string(tr(p->name)).c_str(), selected))
                    choose_effect(state, *p);
                ImGui::PopID();
            }
        }
        // Belongs inside the condition: ImGui allows EndCombo only after a BeginCombo that
        // returned true.
        ImGui::EndCombo();
    }
    ImGui::PopID();
    // Reads the state again rather than the descriptor passed in, which may be that of the choice
    // before the click.
    switch (state.choice) {
    case ProcessClipsState::Choice::Normalize:
        dialog_note(ui, tr("Brings the loudest peak of each clip to a level."));
        break;
    case ProcessClipsState::Choice::Reverse:
        dialog_note(ui, tr("Plays the clips backwards."));
        break;
    default:
        if (const dsp::ProcessorDescriptor* now = chosen_descriptor(state))
            dialog_note(ui, tr(now->description));
        break;
    }
}

/** The shown index of a choice parameter: (value − minimum) rounded, halves
    away from zero, never below 0. */
std::size_t choice_index(float value, float minimum) {
    // With a minimum of 1, a value of 3 gives index 2. A value of 0.4 gives -0.6, rounded to -1
    // and shown as 0 by the next line.
    const float index = std::round(value - minimum);
    // The sign is tested before the cast, since converting a negative float to an unsigned type is
    // undefined.
    return index > 0.0f ? static_cast<std::size_t>(index) : 0;
}

void param_row(editors::Ui& ui, ProcessClipsState& state, const dsp::ParamSpec& spec) {
    dialog_row_label(ui, spec.name);
    // A parameter missing from the map is added at its default just by being shown. The reference
    // points into the map, so the controls below change the very value the render is given.
    float& value = state.params.try_emplace(spec.id, spec.default_value).first->second;
    ImGui::PushID(spec.id.c_str());
    if (spec.is_switch()) {
        // Switches are stored as floats: 0.5 and above reads as on, and a click writes exactly 1
        // or 0.
        bool on = value >= 0.5f;
        if (editors::check_box("##on", &on))
            value = on ? 1.0f : 0.0f;
    } else if (spec.is_choice()) {
        const std::size_t index = choice_index(value, spec.min);
        // An index past the last choice shows "?", for example a value of 5 with a minimum of 0
        // and three choices. The stored value is left alone until an entry is picked.
        const std::string shown = index < spec.choices.size() ? std::string(tr(spec.choices[index])) : "?";
        ImGui::SetNextItemWidth(std::max(200.0f, ImGui::CalcTextSize(shown.c_str()).x + 40.0f));
        ImGui::PushID("process-param");
        if (ImGui::BeginCombo("##choice", shown.c_str())) {
            for (std::size_t k = 0; k < spec.choices.size(); ++k) {
                ImGui::PushID(static_cast<int>(k));
                // The inverse of choice_index: with a minimum of 1, entry 2 stores 3, which reads
                // back as index 2.
                if (ImGui::Selectable(std::string(tr(spec.choices[k])).c_str(), k == index))
                    value = spec.min + static_cast<float>(k);
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        ImGui::PopID();
    } else {
        // The unit is shown as the processor names it; "%" must not start a
        // format of its own.
        std::string escaped;
        // Doubles each percent sign, so the unit "%" gives the format "%.3g %%" and a value of 50
        // appears as "50 %".
        for (const char c : spec.unit) {
            escaped += c;
            if (c == '%')
                escaped += '%';
        }
        slider("##value", value, spec.min, spec.max, ("%.3g " + escaped).c_str());
    }
    ImGui::PopID();
}

void process_body(editors::Ui& ui, ProcessClipsState& state) {
    const dsp::ProcessorDescriptor* descriptor = chosen_descriptor(state);
    dialog_section_heading(ui, "Process");
    process_choice_row(ui, state, descriptor);
    dialog_section_end();
    // The choice may have changed in the list.
    descriptor = chosen_descriptor(state);

    // Reverse has nothing to set and falls to the default case, which draws no further section.
    switch (state.choice) {
    case ProcessClipsState::Choice::Normalize: {
        dialog_section_heading(ui, "Settings");
        dialog_row_label(ui, "Peak");
        slider("##peak", state.peak_db, -24.0f, 0.0f, "%.1f dB");
        // Shortcuts to common peak levels; they write the same value the slider edits.
        for (const float peak : { -0.1f, -1.0f, -3.0f }) {
            ImGui::SameLine();
            if (ImGui::SmallButton(editors::shown_decimals(fmt::format("{:g}", peak)).c_str()))
                state.peak_db = peak;
        }
        dialog_section_end();
        break;
    }
    case ProcessClipsState::Choice::Effect:
        if (descriptor != nullptr && !descriptor->params.empty()) {
            dialog_section_heading(ui, "Settings");
            // The height is 28 per parameter up to 360: five parameters take 140, while thirteen
            // would need 364 and scroll within 360.
            if (ImGui::BeginChild("process-settings",
                                  ImVec2(0.0f, std::min(360.0f, 28.0f * static_cast<float>(descriptor->params.size()))),
                                  false)) {
                for (const dsp::ParamSpec& spec : descriptor->params)
                    param_row(ui, state, spec);
            }
            // Called whatever BeginChild returned, as ImGui requires; EndCombo follows the
            // opposite rule.
            ImGui::EndChild();
            dialog_section_end();
        }
        dialog_section_heading(ui, "Result");
        dialog_row_label(ui, "Tail");
        editors::check_box(std::string(tr("Keep what rings after the clip")).c_str(), &state.tail);
        dialog_note(ui, tr("For reverbs and delays: the clip grows by their tail."));
        dialog_section_end();
        break;
    default:
        break;
    }
}

// Sets the render flag for the host, which starts the work after the window is finished.
// "Defaults" acts at once on the state, and is left out for Reverse, Normalize and effects without
// parameters.
void process_footer(editors::Ui& ui, ProcessClipsState& state, bool& render) {
    hint_label(ui, editors::fill_placeholders(tr("{count} clip(s) replaced by the result; undo restores them"),
                                              { { "count", std::to_string(state.clip_ids.size()) } }));
    const dsp::ProcessorDescriptor* descriptor = chosen_descriptor(state);
    const bool defaults = descriptor != nullptr && !descriptor->params.empty();
    const std::string render_label(tr("Render"));
    const std::string defaults_label(tr("Defaults"));
    ImGui::SameLine();
    // The placing depends on the labels passed, so the list has to match the buttons drawn after
    // it.
    if (defaults)
        move_to_footer_right(ui, { render_label, defaults_label });
    else
        move_to_footer_right(ui, { render_label });
    render = dialog_button_fill(ui, render_label, editors::ui_palette(ui).accent).clicked;
    if (defaults) {
        ImGui::SameLine(0.0f, 8.0f);
        editors::Response reset = dialog_button_fill(ui, defaults_label, std::nullopt);
        editors::attach_tooltip(reset, tr("Back to the effect's default settings"));
        if (reset.clicked)
            state.params = default_param_values(descriptor->params);
    }
}

// Picks out what the chosen process needs; a peak level or effect parameters left from another
// choice stay in the state but are not passed on. The default case stands for an effect, as the
// host returns early when the dialog is closed.
ClipProcess process_of(const ProcessClipsState& state) {
    switch (state.choice) {
    case ProcessClipsState::Choice::Reverse:
        return ClipProcess::reverse();
    case ProcessClipsState::Choice::Normalize:
        return ClipProcess::normalize(state.peak_db);
    default:
        return ClipProcess::effect_of(state.effect, state.params, state.tail);
    }
}

void process_clips_host(TimelineView& view, editors::Ui& ui, Document& document) {
    ProcessClipsState& s = view.processing.process_clips;
    if (s.choice == ProcessClipsState::Choice::Closed)
        return;
    DialogSpec spec;
    spec.title = std::string(tr("Process Clips"));
    spec.subtitle = selection_summary(document.project().tracks, s.clip_ids);
    spec.id = "process-clips";
    spec.width = 560.0f;
    spec.modal = false;
    bool render = false;
    const bool closed =
        show_dialog(ui, spec, [&](editors::Ui& body, DialogPart part) { process_clips_dialog(body, s, render, part); });
    if (render) {
        if (auto started = process_clips(document, s.clip_ids, process_of(s)); started) {
            // Only a render that started closes the dialog. On a refusal the state is kept, so the
            // user can change the settings and try again after reading the notice.
            view.processing.process_clips = ProcessClipsState{};
            return;
        } else {
            document.push_notice(
                editors::fill_placeholders(tr("Cannot process: {error}"),
                                           { { "error", std::string(tr(started.error())) } }));
        }
    }
    if (closed)
        view.processing.process_clips = ProcessClipsState{};
}

} // namespace

std::optional<std::size_t> matching_strip_preset(const StripSilenceSettings& settings) noexcept {
    // Exact float comparison is enough here, because picking a preset copies its values unchanged.
    // A threshold of -47.9 in place of -48 already counts as the user's own settings.
    for (std::size_t i = 0; i < k_strip_presets.size(); ++i)
        if (k_strip_presets[i].settings == settings)
            return i;
    return std::nullopt;
}

// The fields copied are the ones whose change makes an analysis stale. Anything else about a clip
// can change without a new analysis, so a further property the analysis comes to depend on has to
// be added here.
std::vector<AnalysedClip> listed_clips(const Project& project, const std::vector<std::uint64_t>& clip_ids) {
    std::vector<AnalysedClip> out;
    out.reserve(clip_ids.size());
    for (const std::uint64_t id : clip_ids)
        if (const Clip* clip = project.clip(id))
            out.push_back({ id, clip->start, clip->offset, clip->length, clip->gain_db, clip->source });
    return out;
}

// The analysed settings are empty until a first analysis is in, which makes a newly opened dialog
// start one. The lists are compared in order and in length, so a clip leaving the list also makes
// the analysis stale.
bool strip_analysis_current(const StripSilenceState& state, const Project& project) {
    return state.analysed_settings && *state.analysed_settings == state.settings &&
           state.analysed_clips == listed_clips(project, state.clip_ids);
}

std::string strip_summary(const ClipSoundRanges& analysis, std::uint64_t total_length, float sample_rate) {
    std::uint64_t pieces = 0;
    std::uint64_t sound = 0;
    for (const auto& [clip, spans] : analysis) {
        pieces += spans.size();
        // The lengths are unsigned, so a span whose end is not after its start adds 0 instead of
        // wrapping to a huge number. It still counts as a piece.
        for (const auto& [start, end] : spans)
            sound += end > start ? end - start : 0;
    }
    // Subtracted as integers and held at 0 if the sound adds up to more than the clips. A total of
    // 480000 samples with 336000 of sound leaves 144000, shown at 48000 Hz as 3 seconds.
    const float silence = static_cast<float>(total_length > sound ? total_length - sound : 0) / sample_rate;
    return editors::fill_placeholders(tr("{pieces} part(s) with sound · {silence} s of silence"),
                                      { { "pieces", std::to_string(pieces) },
                                        { "silence", editors::decimal_text(silence, 1) } });
}

// Returns the untranslated key; the footer translates it before measuring and drawing the button.
std::string_view strip_primary_label(StripMode mode) noexcept {
    switch (mode) {
    case StripMode::Extract:
        return "Remove the sound";
    case StripMode::Separate:
        return "Cut";
    default:
        return "Strip";
    }
}

// Built afresh on each call, which the dialog makes only while its list is open. The entries point
// at the registry's descriptors and do not own them.
std::vector<ProcessFamily> offered_process_families() {
    std::vector<ProcessFamily> families;
    for (const std::string_view name : k_families) {
        ProcessFamily family{ name, {} };
        for (const dsp::ProcessorDescriptor& d : dsp::builtin_descriptors())
            if (d.category == name && d.files.empty() && !d.instrument && d.id != "tuner" && d.id != "analyzer")
                family.processors.push_back(&d);
        if (!family.processors.empty())
            families.push_back(std::move(family));
    }
    return families;
}

void strip_silence_dialog(editors::Ui& ui, StripSilenceInputs& in, DialogPart part) {
    if (part == DialogPart::Content)
        strip_body(ui, in);
    else
        strip_footer(ui, in);
}

void process_clips_dialog(editors::Ui& ui, ProcessClipsState& state, bool& render, DialogPart part) {
    if (part == DialogPart::Content)
        process_body(ui, state);
    else
        process_footer(ui, state, render);
}

// Uses the latest results even when they are no longer current, so the marks on the clips stay in
// place while a new analysis runs. The mode is read live, so switching it changes the preview
// without waiting.
std::unordered_map<std::uint64_t, timeline::SilencePreview> silence_previews(const StripSilenceState& state) {
    std::unordered_map<std::uint64_t, timeline::SilencePreview> out;
    if (state.job == StripSilenceState::Job::Closed)
        return out;
    const auto result = state.mode == StripMode::Extract    ? timeline::SilenceResult::Extract
                        : state.mode == StripMode::Separate ? timeline::SilenceResult::Separate
                                                            : timeline::SilenceResult::Strip;
    for (const auto& [clip, spans] : state.results)
        out.insert_or_assign(clip, timeline::SilencePreview{ spans, result });
    return out;
}

// The two dialogs are independent and can be open together; each host returns at once when its own
// is closed. The starter matters to Strip Silence alone and can be replaced to run the analysis
// differently.
void processing_dialogs(TimelineView& view, editors::Ui& ui, Document& document, const SilenceStarter& start) {
    strip_silence_host(view, ui, document, start);
    process_clips_host(view, ui, document);
}

} // namespace orvella::ui
