/*
 * Draws the export window and turns its clicks into render work on the document. Each frame
 * `export_window_frame` reads the running job's progress, the last message and the queue, has the
 * dialog draw body and footer from them, and then acts on what was asked. The sections edit the
 * owner's settings in place, while the buttons set fields of a request object made anew each
 * frame, so jobs and queue are not touched in the middle of drawing. While a job runs, its
 * progress takes the place of the settings.
 */
#include "windows/export_window/export_window.hpp"

#include "dialogs/dialog_controls.hpp"
#include "dialogs/segmented_control.hpp"
#include "effect_windows/effect_names.hpp"
#include "orvella/ui/effect_windows/row_controls.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/document/export_job.hpp"

#include <orvella/editors/text/shown_numbers.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <fmt/format.h>
#include <orvella/editors/controls/widgets.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

namespace orvella::ui {

namespace {

using editors::Rgba;
using editors::tr;
using Kind = ExportNormalize::Kind;

constexpr editors::Rgba k_warning = Rgba::rgb(230, 170, 40);
constexpr editors::Rgba k_error = Rgba::rgb(220, 70, 60);
// The rates the drop-down offers. Settings may hold another one, which `export_rate_text` shows as
// "Custom" there.
constexpr std::array<std::uint32_t, 4> k_listed_rates{ 44100, 48000, 88200, 96000 };

void colored_text(editors::Ui& ui, std::string_view text, Rgba color) { dialog_text_colored(ui, text, color); }

bool checkbox(std::string_view english, bool& value) {
    return editors::check_box(std::string(tr(english)).c_str(), &value);
}

// `{:g}` drops trailing zeros: 44100 gives "44.1" and 48000 gives "48".
std::string khz(std::uint32_t rate) {
    return editors::shown_decimals(fmt::format("{:g}", static_cast<double>(rate) / 1000.0));
}

// French counts one file, and none, in the singular.
std::string files_text(std::size_t count) {
    const bool one = count == 1 || (count == 0 && editors::french_active());
    return editors::fill_placeholders(one ? tr("{files} file") : tr("{files} files"),
                                      { { "files", std::to_string(count) } });
}

// NaN is the one value that differs from itself, so code comparing settings has to treat such a
// tail apart.
bool tail_is_number(const ExportSettings& s) noexcept { return !std::isnan(s.tail); }

} // namespace

// The order is part of the contract: `matching_export_preset` returns fixed indexes into this
// table and `files_section` tests for index 2. Moving an entry or changing its values means
// changing the matching conditions too, or a freshly applied preset would not be recognised.
const std::array<ExportPreset, 4> k_export_presets{ {
    { "Streaming", "WAV 24-bit at -14 LUFS: Spotify, Apple Music, YouTube", ExportFormat::Wav24, std::nullopt, true,
      { Kind::Loudness, -14.0f }, true, false, false },
    { "CD", "WAV 16-bit, 44.1 kHz, dithered, peaks at -1 dBFS", ExportFormat::Wav16, 44100u, true,
      { Kind::Peak, -1.0f }, true, false, false },
    { "Mastering", "WAV 32-bit float, untouched: for a mastering engineer", ExportFormat::Wav32Float, std::nullopt,
      false, { Kind::Off, 0.0f }, true, false, true },
    { "Stems", "One WAV 24-bit file per track, untouched, for a remix or a mix elsewhere", ExportFormat::Wav24,
      std::nullopt, true, { Kind::Off, 0.0f }, false, true, false },
} };

// Finds the preset the settings amount to, as an index into `k_export_presets`. Range and tail are
// not part of a preset, so they do not count, except that a NaN tail matches nothing.
// `without_master_fx` is left out as well: Mastering still matches with the master effects left
// in, and `files_section` relies on that for its warning. Where normalizing is off, the level is
// not compared.
std::optional<std::size_t> matching_export_preset(const ExportSettings& s) noexcept {
    if (!tail_is_number(s))
        return std::nullopt;
    // CD comes first because it is the one preset with a rate of its own. The levels are compared
    // exactly, which works because `apply_export_preset` copies the same literals.
    if (s.sample_rate == 44100u && s.dither && s.mix && !s.stems && s.format == ExportFormat::Wav16 &&
        s.normalize.kind == Kind::Peak && s.normalize.level == -1.0f)
        return 1;
    // The other presets keep the stream rate, so a chosen rate rules them out: 24-bit WAV at 48000
    // Hz and -14 LUFS is not Streaming.
    if (s.sample_rate)
        return std::nullopt;
    if (s.dither && s.mix && !s.stems && s.format == ExportFormat::Wav24 && s.normalize.kind == Kind::Loudness &&
        s.normalize.level == -14.0f)
        return 0;
    if (s.mix && !s.dither && !s.stems && s.format == ExportFormat::Wav32Float && s.normalize.kind == Kind::Off)
        return 2;
    if (!s.mix && s.stems && s.dither && s.format == ExportFormat::Wav24 && s.normalize.kind == Kind::Off)
        return 3;
    return std::nullopt;
}

// Range and tail stay as the user set them, since a preset holds neither.
void apply_export_preset(ExportSettings& s, const ExportPreset& p) noexcept {
    s.format = p.format;
    s.sample_rate = p.sample_rate;
    s.dither = p.dither;
    s.normalize = p.normalize;
    s.mix = p.mix;
    s.stems = p.stems;
    s.without_master_fx = p.without_master_fx;
}

// The MP3 and Opus labels are shown as they are; the others go through the translation.
std::string export_format_text(ExportFormat format) {
    const std::string_view label = media::export_format_label(format);
    if (format == ExportFormat::Mp3 || format == ExportFormat::Opus)
        return std::string(label);
    return std::string(tr(label));
}

// With `combo_box` a rate outside the listed ones reads "Custom"; without it the real figure is
// given. For 22050 the drop-down shows "Custom" and the footer's summary "22.05 kHz".
std::string export_rate_text(std::optional<std::uint32_t> rate, bool combo_box) {
    if (!rate)
        return std::string(tr("Stream rate"));
    if (combo_box && std::find(k_listed_rates.begin(), k_listed_rates.end(), *rate) == k_listed_rates.end())
        return std::string(tr("Custom"));
    return editors::fill_placeholders(tr("{khz} kHz"), { { "khz", khz(*rate) } });
}

// Length of the chosen range plus the tail, as m:ss with the fraction of a second dropped. At
// 48000 Hz a loop of 3600000 frames lasts 75 s; a tail of 2 s makes 77 s, shown as "1:17".
std::string export_duration_text(const Project& project, const ExportSettings& settings) {
    std::uint64_t frames = project.end();
    // The loop choice can outlive the loop itself: without a loop range the whole project is
    // measured. A loop whose end is not after its start counts as 0 frames, which also keeps the
    // unsigned subtraction from wrapping.
    if (settings.range == ExportRange::Loop && project.loop_range) {
        const auto [start, end] = *project.loop_range;
        frames = end > start ? end - start : 0;
    }
    // A rate of 0 counts as 1 to avoid dividing by zero.
    const double rate = project.sample_rate == 0 ? 1.0 : static_cast<double>(project.sample_rate);
    const double length = static_cast<double>(frames) / rate + static_cast<double>(settings.tail);
    // The negated comparison catches NaN along with negative lengths. Neither these nor an
    // infinite length could be converted to the unsigned integers below with a defined result.
    if (!(length >= 0.0) || !std::isfinite(length))
        return "0:00";
    const auto minutes = static_cast<std::uint64_t>(std::floor(length / 60.0));
    const auto seconds = static_cast<std::uint64_t>(std::floor(std::fmod(length, 60.0)));
    return fmt::format("{}:{:02}", minutes, seconds);
}

// The mix counts as one file and the stems as one per audio track; tracks of other kinds add none.
// Mix and stems of a project with three audio tracks and two others make 4 files.
std::size_t export_file_count(const Project& project, const ExportSettings& settings) noexcept {
    std::size_t files = settings.mix ? 1 : 0;
    if (settings.stems)
        for (const auto& track : project.tracks)
            if (track->kind == TrackKind::Audio)
                ++files;
    return files;
}

std::string export_summary(const Project& project, const ExportSettings& settings) {
    const std::string files = files_text(export_file_count(project, settings));
    return fmt::format("{} · {} · {} · {}", export_format_text(settings.format),
                       export_rate_text(settings.sample_rate, false), export_duration_text(project, settings), files);
}

std::string master_effect_names(const Document& document) {
    std::string names;
    for (const Insert& insert : document.project().master.inserts) {
        // Bypassed inserts, monitoring inserts and the "channel" insert are not named. When
        // nothing else remains the result is empty, and `files_section` then leaves out its master
        // effects row.
        if (insert.bypass || insert.monitor || insert.effect == "channel")
            continue;
        if (!names.empty())
            names += ", ";
        names += effect_display_name(document, insert.effect);
    }
    return names;
}

// In a dark theme the card is the well colour at three quarters of its brightness, so a channel of
// 40 becomes 30. In a light theme it is white, with an edge halfway between the line colour and
// white: 200 gives 227.5, rounded to 228.
CardLook export_queue_card_look(const editors::Palette& palette) noexcept {
    CardLook look;
    const auto scaled = [](std::uint8_t c) {
        return static_cast<std::uint8_t>(std::lround(static_cast<float>(c) * 0.75f));
    };
    const auto halfway = [](std::uint8_t c) {
        return static_cast<std::uint8_t>(std::lround((static_cast<float>(c) + 255.0f) / 2.0f));
    };
    if (palette.dark) {
        look.fill = Rgba::rgb(scaled(palette.well.r), scaled(palette.well.g), scaled(palette.well.b));
        look.edge = palette.line;
    } else {
        look.fill = Rgba::rgb(255, 255, 255);
        look.edge = Rgba::rgb(halfway(palette.line.r), halfway(palette.line.g), halfway(palette.line.b));
    }
    look.radius = static_cast<float>(palette.corner_radius) + 2.0f;
    look.shadow = Rgba{};
    look.shadow_blur = 0.0f;
    return look;
}

namespace {

void presets_section(editors::Ui& ui, ExportSettings& settings) {
    dialog_section_heading(ui, "Ready-made settings");
    const std::optional<std::size_t> matched = matching_export_preset(settings);
    std::vector<SegmentOption<std::optional<std::size_t>>> options;
    for (std::size_t i = 0; i < k_export_presets.size(); ++i)
        options.push_back({ std::string(tr(k_export_presets[i].name)), i, true });
    // Starts from the matching preset so that its segment shows as selected; settings that match
    // none start with no choice.
    std::optional<std::size_t> chosen = matched;
    if (segmented_control_list(ui, chosen, options) && chosen)
        apply_export_preset(settings, k_export_presets[*chosen]);
    // Matched again because a click may just have changed the settings; the note then describes
    // the new choice in the same frame.
    const std::optional<std::size_t> now = matching_export_preset(settings);
    dialog_note(ui, now ? tr(k_export_presets[*now].description) : tr("Your own settings"));
    dialog_section_end();
}

void files_section(editors::Ui& ui, const Document& document, ExportSettings& settings) {
    dialog_section_heading(ui, "Files");
    dialog_row_label(ui, "The mix");
    checkbox("One file of the whole mix", settings.mix);
    dialog_row_label(ui, "Stems");
    checkbox("One file per track, soloed", settings.stems);
    if (!settings.mix && !settings.stems)
        colored_text(ui, tr("Choose the mix, the stems or both."), k_warning);
    const Project& project = document.project();
    const std::string names = master_effect_names(document);
    // The row appears when the master effects are in force: neither switch turns them off and at
    // least one is named. While it is hidden, `without_master_fx` keeps its value.
    if (!project.master.fx_off && !project.all_fx_off && !names.empty()) {
        dialog_row_label(ui, "Master effects");
        checkbox("Export without them", settings.without_master_fx);
        if (settings.without_master_fx) {
            dialog_note(ui, editors::fill_placeholders(tr("Left out of the files: {names}"), { { "names", names } }));
        } else {
            const std::string text =
                editors::fill_placeholders(tr("The files go through the master's effects: {names}"), { { "names", names } });
            // Index 2 is Mastering, which promises an untouched file, so leaving the effects in is
            // shown in the warning colour. For other settings the same text is an ordinary note.
            if (matching_export_preset(settings) == std::size_t{ 2 })
                colored_text(ui, text, k_warning);
            else
                dialog_note(ui, text);
            dialog_note(ui, tr("An effect only for listening (headphone or room correction) belongs in the master's "
                               "monitoring effects: those are never exported."));
        }
    }
    dialog_section_end();
}

void format_section(editors::Ui& ui, ExportSettings& settings) {
    dialog_section_heading(ui, "Format");
    dialog_row_label(ui, "File");
    ImGui::SetNextItemWidth(200.0f);
    if (ImGui::BeginCombo("##export-format", export_format_text(settings.format).c_str())) {
        for (const ExportFormat format : media::k_export_formats)
            if (ImGui::Selectable(export_format_text(format).c_str(), format == settings.format))
                settings.format = format;
        ImGui::EndCombo();
    }
    dialog_row_label(ui, "Sample rate");
    ImGui::SetNextItemWidth(200.0f);
    if (ImGui::BeginCombo("##export-rate", export_rate_text(settings.sample_rate, true).c_str())) {
        if (ImGui::Selectable(std::string(tr("Stream rate")).c_str(), !settings.sample_rate))
            settings.sample_rate.reset();
        for (const std::uint32_t rate : k_listed_rates)
            if (ImGui::Selectable(export_rate_text(rate, true).c_str(), settings.sample_rate == rate))
                settings.sample_rate = rate;
        ImGui::EndCombo();
    }
    dialog_row_label(ui, "Dither");
    // Disabling the box leaves the stored flag alone, so going back to a 16- or 24-bit format
    // finds the earlier choice again.
    const bool no_dither = settings.format == ExportFormat::Wav32Float || settings.format == ExportFormat::Opus;
    ImGui::BeginDisabled(no_dither);
    checkbox("Triangular (TPDF)", settings.dither);
    ImGui::EndDisabled();
    // Refers to the check box, the last item drawn, so no item may come between them. The flag
    // lets the tooltip appear while the box is disabled too.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", std::string(tr("Softens the last bits when they are cut: on for 16 and 24 bits")).c_str());
    dialog_section_end();
}

void level_section(editors::Ui& ui, ExportSettings& settings) {
    dialog_section_heading(ui, "Level");
    dialog_row_label(ui, "Normalize");
    // The control works on a copy, so the branches below can compare the new kind with the stored
    // one. Entering a kind sets its starting level: going from Loudness at -23 to Peak gives -1,
    // not -23. Staying in a kind keeps the level.
    Kind mode = settings.normalize.kind;
    const std::vector<SegmentOption<Kind>> modes{ { std::string(tr("Off")), Kind::Off, true },
                                                  { std::string(tr("Peak")), Kind::Peak, true },
                                                  { std::string(tr("Loudness")), Kind::Loudness, true } };
    segmented_control_list(ui, mode, modes);
    ExportNormalize& n = settings.normalize;
    if (mode == Kind::Peak) {
        if (n.kind != Kind::Peak)
            n = { Kind::Peak, -1.0f };
        dialog_row_label(ui, "Peaks at");
        ImGui::SetNextItemWidth(200.0f);
        editors::decimal_drag("##export-peak", &n.level, 0.1f, -24.0f, 0.0f,
                         ("%.1f" + std::string(" dBFS")).c_str(), ImGuiSliderFlags_AlwaysClamp);
    } else if (mode == Kind::Loudness) {
        if (n.kind != Kind::Loudness)
            n = { Kind::Loudness, -14.0f };
        dialog_row_label(ui, "Loudness");
        ImGui::SetNextItemWidth(200.0f);
        editors::decimal_drag("##export-loudness", &n.level, 0.1f, -40.0f, 0.0f,
                         ("%.1f" + std::string(" LUFS")).c_str(), ImGuiSliderFlags_AlwaysClamp);
        // Shortcuts for common targets; each changes the level and leaves the kind alone. The
        // prefix keeps the button ids apart from other segments, and `{:g}` makes the label "-14"
        // rather than "-14.0".
        for (const float target : { -14.0f, -16.0f, -23.0f }) {
            ImGui::SameLine();
            const std::string label = fmt::format("{:g}", target);
            if (segment_button(ui, "export-target" + label, label, SegmentFill::plain()).clicked)
                n.level = target;
        }
        dialog_note(ui, tr("Streaming services: about -14 LUFS; broadcast: -23 LUFS."));
    } else {
        // Written every frame while normalizing is off, so no level from an earlier kind stays in
        // the settings.
        n = { Kind::Off, 0.0f };
    }
    dialog_section_end();
}

// Losing the loop does not reset a range already set to Loop; `export_duration_text` then measures
// the whole project.
void range_section(editors::Ui& ui, const Project& project, ExportSettings& settings) {
    dialog_section_heading(ui, "Range");
    dialog_row_label(ui, "From and to");
    const bool has_loop = project.loop_range.has_value();
    const std::vector<SegmentOption<ExportRange>> ranges{
        { std::string(tr("Whole project")), ExportRange::Project, true },
        { std::string(tr("Loop range")), ExportRange::Loop, has_loop } };
    segmented_control_list(ui, settings.range, ranges);
    if (!has_loop)
        dialog_note(ui, tr("Set a loop range first to export only a part."));
    dialog_row_label(ui, "Tail");
    ImGui::SetNextItemWidth(200.0f);
    editors::decimal_drag("##export-tail", &settings.tail, 0.1f, 0.0f, 30.0f, "%.1f s", ImGuiSliderFlags_AlwaysClamp);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", std::string(tr("Rendered after the end, for reverb and delay tails")).c_str());
    dialog_section_end();
}

void queue_section(editors::Ui& ui, const ExportWindowInputs& in) {
    dialog_section_heading(ui, "Render queue");
    const CardLook look = export_queue_card_look(editors::ui_palette(ui));
    // The card's size is known only after its rows: they go on a layer
    // above it, with a splitter of its own so no other split is disturbed.
    ImDrawList* draw = ImGui::GetWindowDrawList();
    ImDrawListSplitter layers;
    layers.Split(draw, 2);
    layers.SetCurrentChannel(draw, 1);
    // The card's top left corner, taken before the group moves the cursor.
    const ImVec2 top = ImGui::GetCursorScreenPos();
    ImGui::BeginGroup();
    ImGui::Dummy(ImVec2(0.0f, 10.0f));
    ImGui::Indent(10.0f);
    for (std::size_t i = 0; i < in.queue.size(); ++i) {
        // The index gives each row its own id, so the remove buttons of two jobs with the same
        // name do not clash.
        ImGui::PushID(static_cast<int>(i));
        dialog_painted_text(ui, in.queue[i].first, ui.style().font(editors::TextStyle::Body), editors::ui_palette(ui).text);
        if (in.queue[i].second > 1) {
            ImGui::SameLine();
            colored_text(ui, files_text(in.queue[i].second), editors::ui_palette(ui).text_weak);
        }
        ImGui::SameLine();
        // The button's answer is kept as a request and carried out after the window is drawn, so
        // the queue does not change under this loop.
        std::optional<std::uint64_t> asked;
        remove_row_button(ui, asked, i);
        if (asked)
            in.requests.remove_index = static_cast<std::size_t>(*asked);
        ImGui::PopID();
    }
    ImGui::Unindent(10.0f);
    // ImGui has already added its item spacing below the last row, so that is taken off here: with
    // a spacing of 4 the spacer is 6 high and the margin comes to 10.
    ImGui::Dummy(ImVec2(0.0f, 10.0f - ImGui::GetStyle().ItemSpacing.y));
    ImGui::EndGroup();
    // Reads the corner of the group just ended, so it must come before another item is drawn.
    const ImVec2 bottom = ImGui::GetItemRectMax();
    // The card fills the available width and grows past it when a row is wider.
    const float right = top.x + ImGui::GetContentRegionAvail().x;
    // The fill goes to the lower layer; drawn on the rows' layer it would cover them. `Merge` then
    // puts both back into the window's draw list in that order.
    layers.SetCurrentChannel(draw, 0);
    ui.painter().rect(editors::Rect{ { top.x, top.y }, { std::max(right, bottom.x), bottom.y } }, look.radius,
                      look.fill, { look.edge_width, look.edge });
    layers.Merge(draw);
    const std::string run = editors::fill_placeholders(tr("Render queue ({count})"),
                                                       { { "count", std::to_string(in.queue.size()) } });
    if (dialog_button_fill(ui, run, std::nullopt).clicked)
        in.requests.run_queue_requested = true;
    dialog_section_end();
}

// While a job runs, none of the settings sections are drawn, so the settings cannot be edited from
// here until it ends.
void body(editors::Ui& ui, const ExportWindowInputs& in) {
    if (in.progress) {
        dialog_section_heading(ui, "Rendering");
        dialog_text(ui, in.progress->second);
        ImGui::ProgressBar(std::clamp(in.progress->first, 0.0f, 1.0f), ImVec2(-1.0f, 0.0f));
        dialog_section_end();
        return;
    }
    presets_section(ui, in.settings);
    files_section(ui, in.document, in.settings);
    format_section(ui, in.settings);
    level_section(ui, in.settings);
    range_section(ui, in.document.project(), in.settings);
    // The export's refusals are English, as the assistants read them: they
    // are translated as shown.
    if (in.error)
        colored_text(ui, tr(*in.error), k_error);
    if (!in.queue.empty())
        queue_section(ui, in);
}

void footer(editors::Ui& ui, const ExportWindowInputs& in) {
    if (in.progress) {
        if (dialog_button_fill(ui, tr("Cancel"), std::nullopt).clicked)
            in.requests.cancel_requested = true;
        return;
    }
    const bool something = in.settings.mix || in.settings.stems;
    // The summary gets a box as wide as its text, measured in the font it is drawn with, and as
    // tall as a button, so that it shares the row with the buttons after it.
    dialog_painted_text(ui, export_summary(in.document.project(), in.settings),
                 editors::FontId{ editors::proportional_family, 11.5f }, editors::ui_palette(ui).text_weak,
                 editors::Vec2{ ui.fonts().text_size(export_summary(in.document.project(), in.settings),
                                                     { editors::proportional_family, 11.5f }).x,
                                k_dialog_button_height });
    const std::string_view export_label = tr("Export…");
    const std::string_view queue_label = tr("Add to queue…");
    ImGui::SameLine();
    move_to_footer_right(ui, { export_label, queue_label });
    const editors::Response now = dialog_button(ui, export_label, something);
    if (now.hovered)
        ImGui::SetTooltip("%s", std::string(tr("Choose where, then render now")).c_str());
    ImGui::SameLine(0.0f, k_dialog_button_gap);
    const editors::Response later = dialog_button_fill(ui, queue_label, std::nullopt);
    if (later.hovered)
        ImGui::SetTooltip("%s", std::string(tr("Keep these settings and the project as it is now, to render later "
                                               "with other exports")).c_str());
    // With neither mix nor stems chosen there is nothing to write, so clicks on either button are
    // dropped. Requests are added to those already set, not overwritten.
    if (something) {
        in.requests.export_requested = in.requests.export_requested || now.clicked;
        in.requests.queue_requested = in.requests.queue_requested || later.clicked;
    }
}

} // namespace

void export_window_ui(editors::Ui& ui, const ExportWindowInputs& inputs, DialogPart part) {
    if (part == DialogPart::Content)
        body(ui, inputs);
    else
        footer(ui, inputs);
}

SaveDialogRequest export_save_request(std::string project_name, std::string title, ExportFormat format) {
    return SaveDialogRequest{ std::move(project_name), std::move(title), std::string(export_format_extension(format)),
                              export_format_text(format) };
}

namespace {

/** A tail that is not a number on both sides is no change: the preferences
    would otherwise be written every frame. */
bool settings_changed(const ExportSettings& before, const ExportSettings& after) noexcept {
    // Works on copies because the tails are evened out for the comparison. A tail that is NaN on
    // one side alone still counts as a change, for example from NaN to 2.0.
    ExportSettings a = before;
    ExportSettings b = after;
    if (std::isnan(a.tail) && std::isnan(b.tail))
        a.tail = b.tail = 0.0f;
    return !(a == b);
}

} // namespace

// Acts on the queue and cancel clicks of one frame. Removal comes before the start, so a job
// removed in the same frame is not rendered. The index refers to the queue as it was drawn.
void carry_out_queue_requests(Document& document, ExportWindowOwner& owner, const ExportWindowRequests& requests) {
    if (requests.remove_index)
        remove_from_render_queue(document, *requests.remove_index);
    if (requests.run_queue_requested) {
        const auto started = start_render_queue(document);
        // A successful start also clears the message left by an earlier failure.
        owner.message = started ? std::nullopt : std::optional<std::string>(started.error());
    }
    if (requests.cancel_requested)
        cancel_export(document);
}

namespace {

/** The window's title for a job it shows without being opened: the job it
    is (a consolidate is no export). Opened, or for an export, "Export". */
std::string_view job_title(RenderKind kind) {
    switch (kind) {
    case RenderKind::Freeze:
        return "Freeze";
    case RenderKind::Bounce:
        return "Bounce";
    case RenderKind::Consolidate:
        return "Consolidate";
    case RenderKind::ConvertToStereo:
        return "Convert to stereo";
    case RenderKind::ProcessClip:
        return "Process clips";
    // An export, like a value outside the enumerators, takes the title after the switch.
    case RenderKind::Export:
        break;
    }
    return "Export";
}

} // namespace

// A running job is enough to show the window, even when the user has not opened it.
bool export_window_shown(bool open, const Document& document) {
    return open || export_progress_text(document).has_value();
}

void export_window_frame(editors::Ui& ui, Document& document, ExportWindowOwner& owner) {
    // Read once for the whole frame: body, footer and the handling of a close all see the same
    // state, whatever is started further down.
    const std::optional<std::pair<float, std::string>> progress = export_progress_text(document);
    if (!owner.open && !progress)
        return;
    // The sections write straight into `owner.settings`, so this copy is what the end of the frame
    // compares against to notice a change.
    const ExportSettings before = owner.settings;
    const std::string name = document.project().name;
    const std::optional<std::string> message = owner.message;
    const auto queue = render_queue_labels(document);
    ExportWindowRequests requests;
    DialogSpec spec;
    // Opened by the user it is the Export window whatever runs; shown for a
    // job alone, it is titled as that job.
    const RenderKind kind = owner.open ? RenderKind::Export : export_job_kind(document).value_or(RenderKind::Export);
    spec.title = std::string(tr(job_title(kind)));
    spec.subtitle = kind == RenderKind::Export
                        ? editors::fill_placeholders(tr("{project}: the mix and the stems to files"),
                                                     { { "project", document.shown_title() } })
                        : document.shown_title();
    spec.id = "export";
    spec.width = 560.0f;
    spec.modal = false;
    // Shown for a job started elsewhere (an assistant's export, a
    // consolidate), it shows the progress without taking the keys the
    // user is typing into the window.
    spec.take_keyboard = owner.open;
    // Though `inputs` is const, the dialog's body edits the settings and fills in the requests
    // through it, so it refers to these objects and they must outlive the call below.
    const ExportWindowInputs inputs{ document, owner.settings, queue, requests, message, progress };
    const bool closed = show_dialog(ui, spec, [&](editors::Ui& body_ui, DialogPart part) {
        // The item width is pushed and popped around the content alone; the two conditions must
        // stay the same or ImGui's width stack goes out of balance.
        if (part == DialogPart::Content)
            ImGui::PushItemWidth(ImGui::GetContentRegionAvail().x - 40.0f);
        export_window_ui(body_ui, inputs, part);
        if (part == DialogPart::Content)
            ImGui::PopItemWidth();
    });
    const ExportSettings& settings = owner.settings;
    if (owner.dialogs) {
        // Called on every frame with the click as an argument, not just when the button was
        // pressed, so a path can also arrive on a later one. The export then uses the settings as
        // they stand at that moment. Without `owner.dialogs` both requests are dropped.
        if (auto path = open_file_dialog(*owner.dialogs, "export", requests.export_requested,
                                         export_save_request(name, std::string(tr("Export")), settings.format))) {
            const auto started = start_export(document, settings, *path);
            owner.message = started ? std::nullopt : std::optional<std::string>(started.error());
        }
        // Its own id keeps this dialog apart from the export's.
        if (auto path = open_file_dialog(
                *owner.dialogs, "export-queue", requests.queue_requested,
                export_save_request(name, std::string(tr("Add to the render queue")), settings.format))) {
            const auto added = add_to_render_queue(document, settings, *path);
            owner.message = added ? std::nullopt : std::optional<std::string>(added.error());
        }
    }
    carry_out_queue_requests(document, owner, requests);
    // Closing the window also cancels the job whose progress it was showing. The test uses the
    // progress read at the start of the frame, so a job started during this same frame is left
    // running.
    if (closed) {
        owner.open = false;
        if (progress)
            cancel_export(document);
    }
    // Runs last, when the frame's edits are done. Dragging a level therefore saves on each frame
    // in which the value moved, and unchanged settings write nothing. The callback may be empty.
    if (settings_changed(before, owner.settings) && owner.save_preferences)
        owner.save_preferences();
}

} // namespace orvella::ui
