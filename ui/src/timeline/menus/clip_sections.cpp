// The gain, stretch, pitch and variation sections of the clip context menu.
#include "timeline/menus/clip_sections.hpp"

#include "orvella/ui/document/clip_tempo.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/document/render_jobs.hpp"
#include "orvella/ui/effect_windows/drums/step_patterns.hpp"
#include "orvella/ui/menus/menu_rows.hpp"
#include "menus/panel_text.hpp"

#include <orvella/core/numeric.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/ui.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <imgui.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace orvella::ui {

namespace {

// Draws the variation, gain, stretch and pitch rows of a clip's context menu and holds the project
// edits behind them. The edits take a project and a list of clip ids and use no interface state,
// so a row can run them inside a history step through `edit_and_close`. Ids are first looked up
// with `find_main_lane_clip`; those not found there are skipped. The remaining helpers turn
// numbers and tempos into the text the rows show.
constexpr std::uint64_t k_min_clip_length = 16;

/** One undo step over the document's project, then the menu closes, also
    when nothing changed. */
template <class Edit>
void edit_and_close(editors::Ui& ui, Document& document, std::string_view label, Edit&& edit) {
    // The label goes through translation here, so callers pass the English text as the key.
    document.history.edit(panel::t(label), std::nullopt, std::forward<Edit>(edit));
    close_menu(ui);
}

/** A row of a section whose text may stay untranslated ("50 %") and the
    value its edit takes. */
template <class Value>
struct FixedRow {
    std::string_view text;
    // True when `text` is a key for translation; false shows it exactly as written.
    bool translated;
    Value value;
};

/** One row per entry; a click is the step `label` with the row's value. */
template <class Value, std::size_t N, class Edit>
void fixed_rows(editors::Ui& ui, Document& document, std::string_view label,
                const std::array<FixedRow<Value>, N>& rows, Edit&& edit) {
    for (const FixedRow<Value>& row : rows) {
        const std::string text = row.translated ? panel::t(row.text) : std::string(row.text);
        // The row's value reaches `edit` only on a click, so drawing the rows changes nothing.
        if (menu_row(ui, text, {}, false, true))
            edit_and_close(ui, document, label, [&](Project& p) { edit(p, row.value); });
    }
}

} // namespace

// A linear search that returns a pointer into `project`, or null when no main lane holds the id.
// The pointer is borrowed: read what you need from it before the project is changed.
const Clip* find_main_lane_clip(const Project& project, std::uint64_t id) noexcept {
    for (const Shared<Track>& track : project.tracks)
        for (const Clip& clip : track->clips)
            if (clip.id == id)
                return &clip;
    return nullptr;
}

// Each clip is adjusted from its own gain, so differences between the clips survive until a limit
// is reached: +1 dB on 3 and 23.5 gives 4 and 24. The gain is read afresh on each pass, so an id
// listed twice is adjusted twice.
void adjust_clip_gain(Project& project, std::span<const std::uint64_t> clips, GainAdjuster adjust) {
    for (const std::uint64_t id : clips) {
        const Clip* found = find_main_lane_clip(project, id);
        if (found == nullptr)
            continue;
        // The new gain is worked out before `clip_mut` is called, so `found` is no longer needed
        // once write access is requested.
        const float gain = std::clamp(adjust(found->gain_db), k_clip_gain_min_db, k_clip_gain_max_db);
        if (Clip* clip = project.clip_mut(id))
            clip->gain_db = gain;
    }
}

void stretch_clips(Project& project, std::span<const std::uint64_t> clips, double factor) {
    for (const std::uint64_t id : clips) {
        const Clip* found = find_main_lane_clip(project, id);
        if (found == nullptr)
            continue;
        std::uint64_t goal =
            round_to_u64(static_cast<double>(found->length) / found->stretch * factor);
        Clip* clip = project.clip_mut(id);
        if (clip == nullptr || clip->is_midi() || clip->length == 0)
            continue;
        // The floor goes in before the stretch is derived, so length and stretch agree: 20 samples
        // at stretch 1 and factor 0.5 would give 10, but become 16 at stretch 0.8.
        goal = std::max(goal, k_min_clip_length);
        const double old_stretch = clip->stretch;
        const double stretch =
            std::clamp(static_cast<double>(goal) / static_cast<double>(clip->length) * old_stretch, 0.1, 10.0);
        // The ratio comes from the clamped stretch, not from the goal. At stretch 1 a factor of 20
        // is held to 10, so length, offset and fades grow tenfold and still match the stretch that
        // is stored.
        const double r = stretch / old_stretch;
        clip->stretch = stretch;
        clip->offset = round_to_u64(static_cast<double>(clip->offset) * r);
        clip->length = std::max(round_to_u64(static_cast<double>(clip->length) * r), k_min_clip_length);
        // The fades are limited after the new length is set, and the fade in goes first. With a
        // length of 100 and scaled fades of 70 and 50, the fade in keeps 70 and the fade out gets
        // the remaining 30, so they never overlap and the subtraction cannot wrap below zero.
        clip->fade_in = std::min(saturate_u64(static_cast<double>(clip->fade_in) * r), clip->length);
        clip->fade_out = std::min(saturate_u64(static_cast<double>(clip->fade_out) * r), clip->length - clip->fade_in);
    }
}

void transpose_clips(Project& project, std::span<const std::uint64_t> clips, float base, float step) {
    // One value is computed for the whole list, so clips with different pitches end up equal. With
    // base 3 and step 1 every listed audio clip goes to 4, one that stood at 7 included; base 20
    // and step 12 stops at 24. Step 0 ignores the base and means the original pitch.
    const float value = std::clamp(step == 0.0f ? 0.0f : base + step, -24.0f, 24.0f);
    for (const std::uint64_t id : clips) {
        if (find_main_lane_clip(project, id) == nullptr)
            continue;
        Clip* clip = project.clip_mut(id);
        if (clip == nullptr || clip->is_midi())
            continue;
        clip->pitch = value;
    }
}

double project_start_tempo(const Project& project) noexcept {
    const std::vector<TempoPoint>& points = project.tempo.tempos();
    // A project without tempo points counts as 120 BPM, which also gives the tempo match a
    // divisor.
    if (points.empty())
        return 120.0;
    const TempoPoint* in_force = &points.front();
    // The loop runs to the end without a break, so a later point at or before beat 0 replaces an
    // earlier one. If the only point sits at beat 4, the first point chosen above stays in force.
    for (const TempoPoint& point : points)
        if (point.beat <= 0.0)
            in_force = &point;
    return in_force->bpm;
}

std::string format_signed_tenth(double value) {
    std::array<char, 64> text{};
    const int n = std::snprintf(text.data(), text.size(), "%+.1f", value);
    // `snprintf` returns a negative count on failure, which becomes an empty string here. The
    // "-0.0" test then looks at the raw text, before `shown_decimals` handles it: -0.04 prints as
    // "-0.0" and is shown as zero with a plus.
    std::string out(text.data(), static_cast<std::size_t>(std::max(n, 0)));
    // A value that rounds to zero from below still reads "+0.0".
    if (out == "-0.0")
        out = "+0.0";
    return editors::shown_decimals(std::move(out));
}

std::string tempo_match_text(double found, double bpm) {
    const auto tenth = [](double value) {
        std::array<char, 64> text{};
        const int n = std::snprintf(text.data(), text.size(), "%.1f", value);
        return editors::shown_decimals(std::string(text.data(), static_cast<std::size_t>(std::max(n, 0))));
    };
    return editors::fill_placeholders(editors::tr("Match project tempo ({found} → {bpm} BPM)"),
                                      { { "found", tenth(found) }, { "bpm", tenth(bpm) } });
}

std::string shortest_f32(float value) {
    std::array<char, 32> text{};
    const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{})
        return {};
    // `to_chars` writes no terminating zero, so the string is built from the end pointer it
    // returns.
    return std::string(text.data(), end);
}

void clip_variation_menu(editors::Ui& ui, std::span<const std::uint8_t> choices, const Clip& clip,
                         std::uint8_t current, std::optional<std::uint8_t>& pick) {
    for (const std::uint8_t value : choices) {
        // The variation's number serves as the ImGui id, which keeps rows apart even when their
        // labels are the same.
        ImGui::PushID(value);
        // `pick` is left alone unless a row is clicked, so the caller can tell "no pick" from a
        // pick of variation 0.
        if (menu_row(ui, drums::variation_label(clip.variation_names, value), {}, value == current, true))
            pick = value;
        ImGui::PopID();
    }
}

void clip_gain_row(editors::Ui& ui, Document& document, std::span<const std::uint64_t> clips, std::string_view text,
                   GainAdjuster adjust) {
    if (!menu_row(ui, text, {}, false, true))
        return;
    edit_and_close(ui, document, "Clip gain", [&](Project& p) { adjust_clip_gain(p, clips, adjust); });
}

void clip_gain_menu(editors::Ui& ui, Document& document, std::span<const std::uint64_t> clips) {
    clip_gain_row(ui, document, clips, "+1 dB", gain_plus_one);
    clip_gain_row(ui, document, clips, "-1 dB", gain_minus_one);
    clip_gain_row(ui, document, clips, panel::t("Reset to 0 dB"), gain_zero);
    ImGui::Separator();
    for (const float target : { 0.0f, -1.0f, -6.0f }) {
        const std::string text =
            editors::fill_placeholders(editors::tr("Normalize to {target} dBFS"), { { "target", shortest_f32(target) } });
        if (menu_row(ui, text, {}, false, true)) {
            // Normalizing does not go through `edit_and_close`, so the menu has to be closed
            // separately. The call gets its own vector of ids instead of the borrowed span.
            normalize_clips(document, std::vector<std::uint64_t>(clips.begin(), clips.end()), target);
            close_menu(ui);
        }
    }
}

void clip_stretch_menu(editors::Ui& ui, Document& document, std::span<const std::uint64_t> clips,
                       std::uint64_t clicked) {
    // The percentages are lengths relative to the unstretched clip: "50 %" halves the length and
    // "200 %" doubles it. Factor 1.0 therefore undoes any earlier stretch.
    constexpr std::array<FixedRow<double>, 5> speeds{ { { "50 %", false, 0.5 },
                                                        { "75 %", false, 0.75 },
                                                        { "Original speed", true, 1.0 },
                                                        { "150 %", false, 1.5 },
                                                        { "200 %", false, 2.0 } } };
    fixed_rows(ui, document, "Stretch clip", speeds,
               [&](Project& p, double factor) { stretch_clips(p, clips, factor); });
    ImGui::Separator();
    const double bpm = project_start_tempo(document.project());
    // Asked again on every frame the submenu is drawn, so the "Detecting" line gives way to a
    // result once there is one.
    const TempoAnswer answer = detect_clip_tempo(document, clicked, &ui);
    switch (answer.kind) {
    case TempoAnswer::Kind::NoTempo: panel::weak_text(ui, panel::t("No clear tempo detected")); break;
    case TempoAnswer::Kind::Undetermined: panel::weak_text(ui, panel::t("Detecting the tempo…")); break;
    case TempoAnswer::Kind::Tempo: {
        // The click is kept in a variable because the tooltip must attach to the row just drawn,
        // before the edit runs.
        const bool clicked_row = menu_row(ui, tempo_match_text(answer.bpm, bpm), {}, false, true);
        panel::last_item_tooltip(panel::t("Stretch so the clip's detected tempo becomes the project tempo"));
        if (clicked_row) {
            // A clip detected at 100 BPM in a 120 BPM project gets 100 / 120 = 0.833 of its
            // unstretched length. The factor found for the clicked clip applies to all listed
            // clips; their own tempos are not looked at.
            const double factor = answer.bpm / bpm;
            edit_and_close(ui, document, "Match tempo", [&](Project& p) { stretch_clips(p, clips, factor); });
        }
        break;
    }
    }
    panel::weak_text(ui, panel::t("Or Alt-drag the right edge"));
}

void clip_transpose_menu(editors::Ui& ui, float base, Document& document, std::span<const std::uint64_t> clips) {
    // The semitone's abbreviation is a word of the interface ("dt" in French).
    constexpr std::array<FixedRow<float>, 5> steps{ { { "+12 st", true, 12.0f },
                                                      { "+1 st", true, 1.0f },
                                                      { "Original pitch", true, 0.0f },
                                                      { "-1 st", true, -1.0f },
                                                      { "-12 st", true, -12.0f } } };
    // `base` is passed on unchanged, and `transpose_clips` does the adding, the limiting and the
    // special case of step 0.
    fixed_rows(ui, document, "Transpose clip", steps,
               [&](Project& p, float step) { transpose_clips(p, clips, base, step); });
}

} // namespace orvella::ui
