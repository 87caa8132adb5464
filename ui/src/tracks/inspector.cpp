/*
 * Draws the inspector pane: the properties of one selected clip on top and, below them, the
 * current track or the master. Everything is read from a const `Project` snapshot, while changes
 * go through `document.history.edit`, whose callback finds the clip or track again by id in the
 * project it is handed. Each control works on a local copy of the value and records an edit only
 * in a frame where it changed. Edits that carry a merge key belong to a run, which the rows end by
 * clearing `merge_open` once a drag, typed value or text entry is finished. The rows with captions
 * need a grid opened by `begin_grid`, because `caption` moves through its two columns.
 */
#include "orvella/ui/tracks/inspector.hpp"

#include "orvella/ui/document/render_jobs.hpp"
#include "orvella/ui/tracks/strip_routing_menus.hpp"

#include "dialogs/dialog_controls.hpp"
#include "document/track_operations.hpp"
#include "menus/panel_text.hpp"

#include "orvella/core/text.hpp"
#include "orvella/dsp/processor_registry.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

namespace orvella::ui {
namespace {

using editors::Rgba;
using panel::last_item_tooltip;
using panel::t;

// Amber marks states worth noticing (frozen, a silent processed take); red marks a freeze that
// could not start.
constexpr Rgba k_amber = Rgba::rgb(230, 170, 40);
constexpr Rgba k_red = Rgba::rgb(220, 70, 60);
constexpr float k_name_width = 160.0f;

// Indexed by the numeric value of `FadeShape`, and the combo casts an index back to the enum, so
// the order must match the enum's. A shape without an entry here would index past the end.
constexpr std::array<std::string_view, 5> k_shape_names{ "Equal power", "Linear", "Fast", "Slow", "S-curve" };

// The id keeps edits of different objects out of one run: "clip-gain:" with id 7 gives
// "clip-gain:7", which never equals the key of clip 8.
std::string merge_id(std::string_view kind, std::uint64_t id) { return std::string(kind) + std::to_string(id); }

editors::FontId body_font(editors::Ui& ui) { return ui.style().font(editors::TextStyle::Body); }

void text_in(editors::Ui& ui, std::string_view text, Rgba colour) { editors::label(ui, text, body_font(ui), colour); }
void plain_text(editors::Ui& ui, std::string_view text) { text_in(ui, text, editors::ui_palette(ui).text); }
// Weak text on the pane read about 4.1:1 as drawn in the dark themes.
void weak_text(editors::Ui& ui, std::string_view text) {
    // The palette's weak colour is passed through `readable_text_on` with the surface it lies on
    // and the font size, so it must be drawn on the pane's surface for the result to fit.
    const editors::Palette palette = editors::ui_palette(ui);
    text_in(ui, text, editors::readable_text_on(palette.text_weak, palette.surface, body_font(ui).size));
}
void strong_text(editors::Ui& ui, std::string_view text) {
    editors::label(ui, text, editors::semibold_font(body_font(ui).size), editors::ui_palette(ui).text);
}
void section_heading(editors::Ui& ui, std::string_view text) {
    editors::label(ui, text, ui.style().font(editors::TextStyle::Heading), editors::ui_palette(ui).text);
}

// Two columns, caption and control, under a fixed id. In a narrow pane the
// grid keeps the width its columns took last frame, which nothing of them
// is cut in, and the pane scrolls sideways: cut to the pane, the columns
// cut the boxes and texts at its edge.
bool begin_grid(const char* id) {
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, { 6.0f, 3.0f });
    // The lookup hashes the id on the same ID stack as `BeginTable` below, so nothing may be
    // pushed between them. It finds no table before the first drawing, and the available width is
    // used alone. Later, with 180 available and columns that needed 240, the table is made 240
    // wide.
    const ImGuiTable* last = ImGui::TableFindByID(ImGui::GetID(id));
    const float width = std::max(ImGui::GetContentRegionAvail().x, last != nullptr ? last->ColumnsAutoFitWidth : 0.0f);
    const bool open = ImGui::BeginTable(id, 2, ImGuiTableFlags_SizingFixedFit, { width, 0.0f });
    // The caller runs `end_grid` only after true, so a table that did not open has to give the
    // padding back here or the style stack would stay unbalanced.
    if (!open)
        ImGui::PopStyleVar();
    return open;
}
// Only for a grid that `begin_grid` reported open; it undoes both the table and the pushed
// padding.
void end_grid() {
    ImGui::EndTable();
    ImGui::PopStyleVar();
}
// Takes the untranslated English text and translates it itself. It ends in the second column, so
// whatever the caller draws next becomes the control of this row.
void caption(editors::Ui& ui, std::string_view english) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    plain_text(ui, t(english));
    ImGui::TableNextColumn();
}

// A drag value or slider ends its run when its drag ends or when its
// value changed without one (typed, or a keyboard step).
void close_run_if_done(Document& document, bool changed) {
    // Asks about the last item drawn, so it must follow the control with no other item in between.
    // It also comes after the edit of the same frame, so that a drag's last change still belongs
    // to its run. While the left button is held, a change leaves the run open.
    if (ImGui::IsItemDeactivated() || (changed && !ImGui::IsMouseDown(ImGuiMouseButton_Left)))
        document.history.merge_open = false;
}

// A text field ends its run when it loses keyboard focus.
bool name_field(Document& document, const char* id, std::string& text) {
    // `text` is the caller's copy and is edited in place. True means it changed in this frame, and
    // the caller then records the edit.
    ImGui::SetNextItemWidth(k_name_width);
    const bool changed = text_field(id, text);
    if (ImGui::IsItemDeactivated())
        document.history.merge_open = false;
    return changed;
}

// `english` is translated here, so callers pass the plain English label. Without a merge key the
// edit belongs to no run. Callers' lambdas capture locals by reference and so rely on `change`
// having run before this returns.
void clip_edit(Document& document, std::string_view english, std::optional<std::string> merge,
               const std::function<void(Project&)>& change) {
    document.history.edit(t(english), std::move(merge), change);
}

// Like `clip_edit`, but finds the track first: when the id is no longer in the project, `change`
// is not called and the track lambdas need no null check of their own.
void edit_track(Document& document, std::string_view english, std::optional<std::string> merge, std::uint64_t id,
                const std::function<void(Track&)>& change) {
    document.history.edit(t(english), std::move(merge), [&](Project& p) {
        if (Track* track = p.track_mut(id))
            change(*track);
    });
}

// --- clip rows --------------------------------------------------------

void fade_shape_row(editors::Ui& ui, Document& document, const Clip& clip, std::uint64_t clip_id, bool fade_in) {
    caption(ui, fade_in ? "Fade-in shape" : "Fade-out shape");
    // A fade-out without a shape of its own follows the fade-in shape, so that is what the combo
    // shows for it.
    const FadeShape current = fade_in ? clip.fade_shape : clip.fade_out_shape.value_or(clip.fade_shape);
    // The clip's id goes on the ID stack so that the combo of one clip does not share its open
    // state with that of the next clip selected.
    ImGui::PushID(static_cast<int>(clip_id));
    const std::string shown = t(k_shape_names[static_cast<std::size_t>(current)]);
    if (ImGui::BeginCombo(fade_in ? "##fade-in-shape" : "##fade-out-shape", shown.c_str())) {
        for (std::size_t k = 0; k < k_shape_names.size(); ++k) {
            const bool is_current = k == static_cast<std::size_t>(current);
            // Picking the entry that is already current records nothing, so it leaves no empty
            // undo step.
            if (ImGui::Selectable(t(k_shape_names[k]).c_str(), is_current) && !is_current)
                set_clip_fade_shape(document, clip, clip_id, fade_in, static_cast<FadeShape>(k));
        }
        ImGui::EndCombo();
    }
    ImGui::PopID();
}

void fade_row(editors::Ui& ui, Document& document, const Clip& clip, std::uint64_t clip_id, bool fade_in,
              std::uint32_t rate) {
    caption(ui, fade_in ? "Fade in" : "Fade out");
    float ms = static_cast<float>(fade_ms(fade_in ? clip.fade_in : clip.fade_out, rate));
    // The translated unit becomes part of a printf format, so a translation must not contain a
    // bare percent sign.
    const std::string format = "%.0f " + t("ms");
    // Without `NoRoundToFormat` the value would be rounded to the whole milliseconds shown. A fade
    // of 100 samples at 48000 Hz is about 2.08 ms and reads "2 ms"; rounded to 2 ms it would
    // become 96 samples.
    const bool changed = editors::decimal_drag(fade_in ? "##fade-in" : "##fade-out", &ms, 1.0f, 0.0f, 60000.0f,
                                          format.c_str(), ImGuiSliderFlags_NoRoundToFormat);
    if (changed)
        set_clip_fade(document, clip, clip_id, fade_in, ms, rate);
    close_run_if_done(document, changed);
}

void gain_row(editors::Ui& ui, Document& document, const Clip& clip, std::uint64_t clip_id) {
    caption(ui, "Gain");
    float db = clip.gain_db;
    const std::string format = "%.1f " + t("dB");
    // The slider spans -36 to 12 dB, while the edit below limits the stored gain to the wider -144
    // to 24 dB. A gain outside the slider's span is therefore legal in the project.
    const bool changed = editors::decimal_slider("##clip-gain", &db, -36.0f, 12.0f, format.c_str());
    if (changed)
        clip_edit(document, "Clip gain", merge_id("clip-gain:", clip_id), [&](Project& p) {
            if (Clip* c = p.clip_mut(clip_id))
                c->gain_db = std::clamp(db, -144.0f, 24.0f);
        });
    close_run_if_done(document, changed);
}

void stretch_and_pitch_rows(editors::Ui& ui, Document& document, const Clip& clip, std::uint64_t clip_id) {
    caption(ui, "Stretch");
    // The clip stores a factor and the control shows a percentage: 1.5 reads "150.0 %".
    // `set_clip_stretch` takes the percentage back.
    float percent = static_cast<float>(clip.stretch * 100.0);
    bool changed = editors::decimal_drag("##stretch", &percent, 0.5f, 10.0f, 1000.0f, "%.1f %%");
    // The tooltip belongs to the last item, so it stands directly after the control, as does the
    // one for the pitch below.
    last_item_tooltip(t("Length relative to the original, pitch kept. Alt-drag the clip's right edge too"));
    if (changed)
        set_clip_stretch(document, clip, clip_id, percent);
    close_run_if_done(document, changed);

    caption(ui, "Pitch");
    float semitones = clip.pitch;
    const std::string format = "%.2f " + t("st");
    changed = editors::decimal_drag("##pitch", &semitones, 0.05f, -24.0f, 24.0f, format.c_str());
    last_item_tooltip(t("Transposition in semitones, length kept"));
    // `set_clips_pitch` takes a list of ids, so unlike the gain edit this one does not look the
    // clip up itself.
    if (changed)
        clip_edit(document, "Transpose clip", merge_id("pitch:", clip_id),
                  [&](Project& p) { p.set_clips_pitch({ clip_id }, semitones); });
    close_run_if_done(document, changed);
}

// --- track rows -------------------------------------------------------

void output_row(editors::Ui& ui, Document& document, const Track& track, std::uint64_t id, const Project& snapshot) {
    caption(ui, "Output");
    // The text after "##" is not shown, but the whole label makes the button's ID, which thus
    // changes with the output's name. The popup has a fixed ID of its own and does not depend on
    // it.
    const std::string label = output_label(snapshot.tracks, track) + "##inspector-output";
    if (ImGui::Button(label.c_str()))
        ImGui::OpenPopup("inspector-output-menu");
    if (ImGui::BeginPopup("inspector-output-menu")) {
        // The menu makes its changes itself and may return a message, which is passed on to the
        // user as a notice.
        if (std::optional<std::string> message = output_menu(ui, document, snapshot, { id }))
            document.push_notice(std::move(*message));
        ImGui::EndPopup();
    }
}

void input_row(editors::Ui& ui, Document& document, const Track& track, std::uint64_t id) {
    caption(ui, "Input");
    // Inputs are stored from 0 and shown from 1: a stored 0 reads "In 1". `set_track_input`
    // expects the shown number and subtracts the one again.
    int shown = track.input + 1;
    const std::string format = t("In") + " %d";
    ImGui::SetNextItemWidth(80.0f);
    // `AlwaysClamp` holds typed numbers to 1 to 63 as well, the same range `set_track_input`
    // enforces.
    const bool changed = ImGui::DragInt("##input", &shown, 0.1f, 1, 63, format.c_str(), ImGuiSliderFlags_AlwaysClamp);
    if (changed)
        set_track_input(document, id, shown, track.stereo);
    close_run_if_done(document, changed);
    ImGui::SameLine();
    // The check box sends the unchanged input along with the new stereo state, again as the shown
    // number: a stored 4 is passed as 5 and stored as 4.
    bool stereo = track.stereo;
    // The check box leaves the run open.
    if (editors::check_box(t("Stereo").c_str(), &stereo))
        set_track_input(document, id, track.input + 1, stereo);
}

void record_row(editors::Ui& ui, Document& document, const Track& track, std::uint64_t id) {
    caption(ui, "Record");
    struct Choice {
        std::string_view name;
        RecordSource value;
        std::string_view tooltip;
    };
    static constexpr std::array<Choice, 3> choices{ {
        { "Raw", RecordSource::Raw, "The input as it comes: its effects can still change afterwards" },
        { "Processed", RecordSource::Processed, "What its effects make of the input, on a track under it" },
        { "Both", RecordSource::Both,
          "The input on the track, and what its effects make of it on a silent track under it" },
    } };
    const std::array pane{ editors::ui_palette(ui).surface };
    // The group makes the three choices and the warning below them one item in the control column.
    ImGui::BeginGroup();
    for (std::size_t k = 0; k < choices.size(); ++k) {
        if (k > 0)
            ImGui::SameLine();
        const Choice& choice = choices[k];
        editors::Response r = editors::selectable_label(ui, t(choice.name),
                                                        track.record_source == choice.value, pane);
        editors::attach_tooltip(r, t(choice.tooltip));
        if (r.clicked && track.record_source != choice.value) {
            // The value is copied out because inside the lambda `t` is the track and hides the
            // translation function of the same name.
            const RecordSource value = choice.value;
            edit_track(document, "What to record", std::nullopt, id, [&](Track& t) { t.record_source = value; });
        }
    }
    // Both "Processed" and "Both" record the effects' result, so either one brings up the warning
    // while monitoring is off.
    if (track.record_source != RecordSource::Raw && track.monitor == MonitorMode::Off)
        text_in(ui,
                t("Its input does not go through its effects (monitoring off): the processed take would be "
                  "silent."),
                k_amber);
    ImGui::EndGroup();
}

// --- rows under the track ---------------------------------------------

void move_row(Document& document, std::uint64_t id) {
    // The flag of `move_track` is true for up and false for down. No merge key is given, so clicks
    // do not join a run.
    if (ImGui::Button(t("Move up").c_str()))
        document.history.edit(t("Move track"), std::nullopt, [&](Project& p) { p.move_track(id, true); });
    ImGui::SameLine();
    if (ImGui::Button(t("Move down").c_str()))
        document.history.edit(t("Move track"), std::nullopt, [&](Project& p) { p.move_track(id, false); });
}

void freeze_row(editors::Ui& ui, Document& document, const Track& track, std::uint64_t id, const Project& snapshot) {
    // A frozen track offers only Unfreeze; the return keeps the Freeze button and its checks out
    // of this state.
    if (track.frozen) {
        text_in(ui, t("Frozen"), k_amber);
        ImGui::SameLine();
        if (ImGui::Button(t("Unfreeze").c_str()))
            unfreeze_track(document, id);
        last_item_tooltip(t("Play the clips and inserts again"));
        return;
    }
    // Only the button lies between the disabled calls. `EndDisabled` adds no item, so the tooltip
    // after it still belongs to the button.
    ImGui::BeginDisabled(!can_freeze(snapshot, track));
    const bool clicked = ImGui::Button(t("Freeze").c_str());
    ImGui::EndDisabled();
    last_item_tooltip(t("Render the track with its inserts to a file and play that instead, to save processing"));
    if (!clicked)
        return;
    const Status<std::string> started =
        freeze_track(document, id, RenderPurpose{ RenderKind::Freeze, {}, { id, 0, 0 } }, "frozen");
    if (!started) {
        ImGui::SameLine();
        text_in(ui, started.error(), k_red);
    }
}

void master_rows(editors::Ui& ui, Document& document, const Master& master) {
    if (!begin_grid("inspector-master-grid"))
        return;
    caption(ui, "Volume");
    float db = master.gain_db;
    const std::string format = "%.1f " + t("dB");
    const bool changed = editors::decimal_drag("##master-volume", &db, 0.1f, -60.0f, 12.0f, format.c_str());
    // `set_master_gain` stores the value as it is, so the range given to the control above is the
    // only limit applied here.
    if (changed)
        set_master_gain(document, db);
    close_run_if_done(document, changed);

    caption(ui, "Effects");
    plain_text(ui, master_effects_text(master));

    caption(ui, "Bypass");
    bool off = master.fx_off;
    if (editors::check_box(t("Bypass the master's inserts").c_str(), &off))
        document.history.edit(t("Bypass inserts"), std::nullopt, [&](Project& p) { p.master.fx_off = off; });
    end_grid();
}

std::uint64_t rounded_samples(double value) {
    // Written as a negated comparison so that NaN also ends up as 0, along with zero and negative
    // values.
    if (!(value > 0.0))
        return 0;
    const double r = std::round(value);
    // The largest 64-bit integer becomes 2^64 as a double, one more than fits. Comparing with >=
    // therefore catches every value, infinity included, whose cast below would be undefined.
    if (r >= static_cast<double>(std::numeric_limits<std::uint64_t>::max()))
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(r);
}

} // namespace

// --- texts and values -------------------------------------------------

std::string inspector_time_text(std::uint64_t samples, std::uint32_t sample_rate) {
    // A sample rate of 0 counts as 1 to avoid a division by zero. At 48000 Hz, 3600000 samples are
    // 75 s and give minute 1 and second 15, "01:15.000" before `shown_decimals`. There is no hours
    // field, so minutes run on past 59.
    const double t = static_cast<double>(samples) / static_cast<double>(sample_rate == 0 ? 1 : sample_rate);
    const double minutes = std::floor(t / 60.0);
    char text[48];
    std::snprintf(text, sizeof text, "%02.0f:%06.3f", minutes, std::fmod(t, 60.0));
    return editors::shown_decimals(text);
}

std::string inspector_start_text(std::uint64_t start, const Project& snapshot) {
    // The start goes from samples to beats through the tempo map and from there to a position. Bar
    // 5, beat 2, tick 30 is appended to the time as "5.2.030".
    const MusicalPosition at =
        snapshot.tempo.beat_to_position(snapshot.tempo.sample_to_beat(start, snapshot.sample_rate));
    char bars[48];
    std::snprintf(bars, sizeof bars, "   %u.%u.%03u", at.bar, at.beat, at.tick);
    return inspector_time_text(start, snapshot.sample_rate) + bars;
}

// 10 ms at 48000 Hz are 480 samples. Negative times give 0, and `rounded_samples` takes care of
// NaN and of values too large.
std::uint64_t fade_samples(double ms, std::uint32_t sample_rate) {
    return rounded_samples(std::max(ms, 0.0) * static_cast<double>(sample_rate) / 1000.0);
}

// The inverse of `fade_samples` apart from its rounding: 480 samples at 48000 Hz are 10 ms. A rate
// of 0 counts as 1.
double fade_ms(std::uint64_t samples, std::uint32_t sample_rate) {
    return static_cast<double>(samples) * 1000.0 / static_cast<double>(sample_rate == 0 ? 1 : sample_rate);
}

// Monitor inserts are counted whatever their effect, and a "channel" insert outside monitoring is
// counted in neither number. One "channel" insert, one other effect and one monitor insert give 1
// in the mix and 1 for monitoring.
std::string master_effects_text(const Master& master) {
    std::size_t mix = 0;
    std::size_t monitor = 0;
    for (const Insert& insert : master.inserts) {
        if (insert.monitor)
            ++monitor;
        else if (insert.effect != "channel")
            ++mix;
    }
    return editors::fill_placeholders(editors::tr("{mix} in the mix, {monitor} for monitoring only"),
                                      { { "mix", std::to_string(mix) }, { "monitor", std::to_string(monitor) } });
}

// Keeps the order of the selection and drops repeated ids and ids without a clip. With clip 9
// deleted, the selection 7, 9, 7 gives just 7, so the pane shows that clip instead of counting
// three.
std::vector<std::uint64_t> found_clips(const Project& snapshot, const std::vector<std::uint64_t>& selected) {
    std::vector<std::uint64_t> found;
    for (const std::uint64_t id : selected)
        if (std::find(found.begin(), found.end(), id) == found.end() && snapshot.clip(id) != nullptr)
            found.push_back(id);
    return found;
}

// A track without clips can still be frozen when some other track names it as its parent.
bool can_freeze(const Project& snapshot, const Track& track) {
    return !track.clips.empty() || std::any_of(snapshot.tracks.begin(), snapshot.tracks.end(),
                                               [&](const auto& other) { return other->parent == track.id; });
}

// --- changes ----------------------------------------------------------

void set_clip_fade(Document& document, const Clip& copy, std::uint64_t clip_id, bool fade_in, double ms,
                   std::uint32_t sample_rate) {
    const std::uint64_t samples = fade_samples(ms, sample_rate);
    // The edit writes both fades, so the one not being changed is taken from `copy`.
    const std::uint64_t in = fade_in ? samples : copy.fade_in;
    const std::uint64_t out = fade_in ? copy.fade_out : samples;
    // The side is part of the key, so a fade-in and a fade-out change of the same clip do not
    // share a run.
    clip_edit(document, fade_in ? "Fade in" : "Fade out",
              std::string("fade:") + (fade_in ? "true:" : "false:") + std::to_string(clip_id), [&](Project& p) {
                  if (Clip* c = p.clip_mut(clip_id)) {
                      // The fade-in is limited first and the fade-out gets what is left, so the
                      // subtraction cannot go below zero. In a clip of 1000 samples, a fade-in of
                      // 800 and a fade-out of 400 become 800 and 200.
                      c->fade_in = std::min(in, c->length);
                      c->fade_out = std::min(out, c->length - c->fade_in);
                  }
              });
}

void set_clip_fade_shape(Document& document, const Clip& copy, std::uint64_t clip_id, bool fade_in, FadeShape shape) {
    // Compares with the shape as shown, including one the fade-out takes over from the fade-in, so
    // choosing what is already in effect records no edit.
    const FadeShape shown = fade_in ? copy.fade_shape : copy.fade_out_shape.value_or(copy.fade_shape);
    if (shape == shown)
        return;
    clip_edit(document, "Fade shape", std::nullopt, [&](Project& p) {
        Clip* c = p.clip_mut(clip_id);
        if (c == nullptr)
            return;
        if (fade_in) {
            // The fade-out may have been following the fade-in shape. Storing the old shape there
            // first keeps the fade-out as it was; with the lines swapped it would get the new
            // shape too.
            if (!c->fade_out_shape)
                c->fade_out_shape = c->fade_shape;
            c->fade_shape = shape;
        } else {
            c->fade_out_shape = shape;
        }
    });
}

// Works out the original length from `copy`, then scales it: 96000 samples at stretch 2.0 come
// from 48000, and 150 percent makes 72000. Length and stretch must therefore stem from the same
// state of the clip. A stretch of zero or less counts as 1.
void set_clip_stretch(Document& document, const Clip& copy, std::uint64_t clip_id, double percent) {
    const double stretch = copy.stretch > 0.0 ? copy.stretch : 1.0;
    const std::uint64_t length = rounded_samples(static_cast<double>(copy.length) / stretch * percent / 100.0);
    clip_edit(document, "Stretch clip", merge_id("stretch:", clip_id),
              [&](Project& p) { p.stretch_clip(clip_id, length); });
}

// `shown` counts from 1 and is limited to 1 to 63 before the subtraction: 0 is stored as 0 and 70
// as 62. Number and stereo state share one merge key, so changes of both can fall into the same
// run.
void set_track_input(Document& document, std::uint64_t track_id, int shown, bool stereo) {
    const auto input = static_cast<std::uint16_t>(std::clamp(shown, 1, 63) - 1);
    edit_track(document, "Track input", merge_id("track-input:", track_id), track_id, [&](Track& track) {
        track.input = input;
        track.stereo = stereo;
    });
}

// There is one master, so its merge key is a constant without an id.
void set_master_gain(Document& document, float db) {
    document.history.edit(t("Master gain"), std::string(k_master_gain_merge),
                          [&](Project& p) { p.master.gain_db = db; });
}

// --- sections ---------------------------------------------------------

void inspector_clip_section(editors::Ui& ui, Document& document, const Clip& clip, std::uint64_t clip_id,
                            const Project& snapshot, std::uint32_t sample_rate) {
    // Needs the clip grid to be open. The name field edits a copy, which is written to the project
    // only when the text changed.
    caption(ui, "Name");
    std::string name = clip.name;
    if (name_field(document, "##clip-name", name))
        clip_edit(document, "Rename clip", merge_id("clip-name:", clip_id), [&](Project& p) {
            if (Clip* c = p.clip_mut(clip_id))
                c->name = name;
        });

    caption(ui, "Start");
    plain_text(ui, inspector_start_text(clip.start, snapshot));
    caption(ui, "Length");
    plain_text(ui, inspector_time_text(clip.length, sample_rate));
    gain_row(ui, document, clip, clip_id);
    fade_row(ui, document, clip, clip_id, true, sample_rate);
    fade_row(ui, document, clip, clip_id, false, sample_rate);
    fade_shape_row(ui, document, clip, clip_id, true);
    fade_shape_row(ui, document, clip, clip_id, false);
    // Clips that hold notes get no stretch and pitch rows.
    if (!clip.notes)
        stretch_and_pitch_rows(ui, document, clip, clip_id);
    // A clip whose source is not in the project's table simply has no File row. The path need not
    // be valid UTF-8, hence the lossy conversion for display.
    const auto source = snapshot.sources.find(clip.source);
    if (source != snapshot.sources.end()) {
        caption(ui, "File");
        weak_text(ui, utf8_lossy(source->second.path.str()));
    }
}

void inspector_track_section(editors::Ui& ui, Document& document, const Track& track, std::uint64_t track_id,
                             const Project& snapshot) {
    caption(ui, "Name");
    std::string name = track.name;
    if (name_field(document, "##track-name", name))
        edit_track(document, "Rename track", merge_id("track-name:", track_id), track_id,
                   [&](Track& t) { t.name = name; });

    caption(ui, "Color");
    float rgb[3] = { track.color.r / 255.0f, track.color.g / 255.0f, track.color.b / 255.0f };
    // Nothing in this row ends the run of colour changes.
    if (ImGui::ColorEdit3("##track-color", rgb, ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoAlpha)) {
        // Rounds instead of cutting off, so channels the user did not touch return to their old
        // byte: 100 becomes about 0.392 and then 100 again.
        const auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
        const Color chosen{ byte(rgb[0]), byte(rgb[1]), byte(rgb[2]) };
        edit_track(document, "Track color", merge_id("track-color:", track_id), track_id,
                   [&](Track& t) { t.color = chosen; });
    }

    output_row(ui, document, track, track_id, snapshot);
    // Other kinds of track end after the output row; input, recording and playlist are for audio
    // tracks.
    if (track.kind != TrackKind::Audio)
        return;
    input_row(ui, document, track, track_id);
    // A track whose first insert is an instrument gets no choice of what to record.
    if (!first_insert_is_instrument(document, track))
        record_row(ui, document, track, track_id);
    caption(ui, "Playlist");
    strong_text(ui, track.playlist);
}

// Alternates are addressed by their position in the snapshot's list, so `row` is valid in an edit
// only while the project still has them in the same order.
void inspector_playlist_rows(editors::Ui& ui, Document& document, const Track& track, std::uint64_t track_id,
                             std::uint32_t sample_rate) {
    if (ImGui::Button(t("New playlist").c_str()))
        document.history.edit(t("New playlist"), std::nullopt, [&](Project& p) { p.new_playlist(track_id); });
    ImGui::SameLine();
    ImGui::BeginDisabled(track.alternates.empty());
    if (ImGui::Button(t("Next playlist").c_str()))
        document.history.edit(t("Switch playlist"), std::nullopt, [&](Project& p) { p.switch_playlist(track_id); });
    ImGui::EndDisabled();
    if (track.alternates.empty())
        return;

    ImGui::Dummy({ 0.0f, 6.0f });
    strong_text(ui, t("Other playlists and takes"));
    weak_text(ui, t("Copy a clip into the current playlist to build a comp."));
    ImGui::PushID("playlists");
    // The ID stack holds the track, then the row, then the clip, so that equally labelled buttons
    // in different playlists stay distinct.
    ImGui::PushID(static_cast<int>(track_id));
    for (std::size_t row = 0; row < track.alternates.size(); ++row) {
        const Playlist& playlist = track.alternates[row];
        ImGui::PushID(static_cast<int>(row));
        // Only the part from "###" on counts for the ID, so a header stays open when its playlist
        // is renamed or its clip count changes. The row pushed above tells the headers apart.
        const std::string title =
            editors::fill_placeholders(editors::tr("{name}  ({count} clips)"),
                                       { { "name", playlist.name }, { "count", std::to_string(playlist.clips.size()) } }) +
            "###playlist";
        if (ImGui::CollapsingHeader(title.c_str())) {
            if (ImGui::Button(t("Use this playlist").c_str()))
                document.history.edit(t("Switch playlist"), std::nullopt,
                                      [&](Project& p) { p.use_playlist(track_id, row); });
            for (const Clip& clip : playlist.clips) {
                ImGui::PushID(static_cast<int>(clip.id));
                plain_text(ui, inspector_time_text(clip.start, sample_rate) + "  " + clip.name);
                ImGui::SameLine();
                if (ImGui::Button(t("Copy to current").c_str())) {
                    const std::uint64_t clip_id = clip.id;
                    document.history.edit(t("Comp take"), std::nullopt,
                                          [&](Project& p) { p.comp_take(track_id, row, clip_id); });
                }
                ImGui::PopID();
            }
        }
        ImGui::PopID();
    }
    ImGui::PopID();
    ImGui::PopID();
}

// Edits are recorded while references into `snapshot` are still in use further down, so the
// snapshot must stay unchanged and alive for the whole call.
void inspector_ui(editors::Ui& ui, editors::Rect area, const std::vector<std::uint64_t>& selected_clips,
                  Document& document, const Project& snapshot, std::optional<std::uint64_t> current_track) {
    ImGui::SetCursorScreenPos({ area.min.x, area.min.y });
    // Scrolls sideways because `begin_grid` may make a table wider than the pane. `EndChild` is
    // due whatever `BeginChild` returned, which is why the result is not checked.
    ImGui::BeginChild("inspector-scroll", { area.width(), area.height() }, false, ImGuiWindowFlags_HorizontalScrollbar);

    const std::vector<std::uint64_t> found = found_clips(snapshot, selected_clips);
    if (found.empty()) {
        weak_text(ui, t("Select a clip to see its properties."));
    } else if (found.size() > 1) {
        plain_text(ui, editors::fill_placeholders(editors::tr("{count} clips selected"),
                                                  { { "count", std::to_string(found.size()) } }));
    } else {
        section_heading(ui, t("Clip"));
        // The lookup cannot give null here, since `found_clips` kept only ids it found in this
        // same snapshot.
        const Clip clip = *snapshot.clip(found.front());
        if (begin_grid("inspector-clip-grid")) {
            inspector_clip_section(ui, document, clip, found.front(), snapshot, snapshot.sample_rate);
            end_grid();
        }
    }
    ImGui::Separator();

    // An id whose track no longer exists counts as no track, and the pane falls back to the master
    // or the hint. An existing track takes precedence over a selected master.
    const Track* track = current_track ? snapshot.track(*current_track) : nullptr;
    if (track != nullptr) {
        const std::uint64_t id = *current_track;
        section_heading(ui, t("Track"));
        if (begin_grid("inspector-track-grid")) {
            inspector_track_section(ui, document, *track, id, snapshot);
            end_grid();
        }
        move_row(document, id);
        // VCA tracks can be moved but have no freeze or playlist rows.
        if (track->kind != TrackKind::Vca) {
            freeze_row(ui, document, *track, id, snapshot);
            inspector_playlist_rows(ui, document, *track, id, snapshot.sample_rate);
        }
    } else if (document.master_selected) {
        section_heading(ui, t("Master"));
        master_rows(ui, document, snapshot.master);
    } else {
        weak_text(ui, t("Click a track header to see the track."));
    }
    ImGui::EndChild();
}

} // namespace orvella::ui
