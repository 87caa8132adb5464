/*
 * Runs the metronome dialog and draws its content. Each frame `metronome_window_host` copies the
 * project's settings and passes the copy through `show_dialog` to `metronome_window`, which draws
 * either the body or the footer and lets the controls edit the copy in place. Afterwards the host
 * compares the copy with the project, stores it if it differs, and updates the flag that keeps the
 * window open. The time signature at the playhead shapes the rhythm strip, the rows offered and
 * the check of the groups. Between frames the drawing code remembers just the body's height, in
 * the toolkit's memory.
 */
#include "transport/metronome_window.hpp"

#include "transport/transport_context.hpp"
#include "transport/window_rows.hpp"

#include "dialogs/dialog_controls.hpp"
#include "dialogs/segmented_control.hpp"
#include "orvella/ui/dialogs/dialog_window.hpp"
#include "transport/window_texts.hpp"

#include <orvella/core/midi_edits.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/painter.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <vector>

namespace orvella::ui {
namespace {

using editors::Rgba;
using editors::Vec2;

constexpr editors::FontId k_signature_font{ editors::proportional_family, 10.0f };
constexpr editors::FontId k_summary_font{ editors::proportional_family, 11.5f };
constexpr float k_sound_box_width = 180.0f;
constexpr float k_groups_field_width = 80.0f;
/** The body scrolls past this share of the screen's height, so the card's
    header and footer stay on screen. */
constexpr float k_body_room_below = 240.0f;
constexpr float k_body_min_height = 160.0f;

// The numbers of a preset must add up to the numerator it is offered for, as 2+2+3 does for 7.
// `metronome_group_presets` returns spans over these arrays, which stay valid because the arrays
// live as long as the program.
constexpr std::array<std::string_view, 2> k_presets_5{ "3+2", "2+3" };
constexpr std::array<std::string_view, 3> k_presets_7{ "2+2+3", "3+2+2", "2+3+2" };
constexpr std::array<std::string_view, 1> k_presets_8{ "3+3+2" };
constexpr std::array<std::string_view, 1> k_presets_9{ "2+2+2+3" };
constexpr std::array<std::string_view, 1> k_presets_10{ "3+3+2+2" };
constexpr std::array<std::string_view, 2> k_presets_11{ "3+3+3+2", "2+2+3+2+2" };
constexpr std::array<std::string_view, 1> k_presets_13{ "3+3+3+2+2" };

using transport_texts::text;

std::string filled(std::string_view english, const std::vector<editors::Placeholder>& values) {
    return editors::fill_placeholders(editors::tr(english), values);
}

/** A row's control under an id of its own: rows share labels ("Off"). */
template <typename Draw>
void row(editors::Ui& ui, std::string_view label, Draw&& draw) {
    dialog_row_label(ui, label);
    // Both ends are passed because a `string_view` need not end in a null character. `draw` runs
    // between push and pop, so it has to leave the ID stack as it found it.
    ImGui::PushID(label.data(), label.data() + label.size());
    draw();
    ImGui::PopID();
}

template <typename T, std::size_t N>
bool choice(editors::Ui& ui, T& value, const std::array<SegmentOption<T>, N>& options) {
    return segmented_control<T>(ui, value, std::span<const SegmentOption<T>>(options));
}

void rhythm_strip(editors::Ui& ui, const MetronomeSettings& settings, std::uint32_t numerator,
                  std::uint32_t denominator) {
    const editors::Palette palette = editors::ui_palette(ui);
    const std::uint32_t n = numerator == 0 ? 1 : numerator;
    const bool compound = is_compound_meter(numerator, denominator) && settings.compound;
    // In a compound bar a mark is one eighth, so the subdivision adds none: 6/8 has 6 marks.
    // Otherwise each beat is split into `g`: 7/8 with 2 clicks per beat has 14. The clamp to at
    // least 1, with `n` raised to 1 for a zero numerator, keeps `marks` from being 0, which `step`
    // divides by.
    const std::uint32_t g = compound ? 1 : std::clamp<std::uint32_t>(settings.subdivision, 1, 4);
    const std::uint32_t mask = parse_beat_groups(settings.groups, numerator);
    const std::uint32_t marks = n * g;

    ImGuiWindow* area = ImGui::GetCurrentWindow();
    const Vec2 size{ ImGui::GetContentRegionAvail().x, k_rhythm_strip_height };
    // The rectangle is taken from the cursor before `ItemSize` moves the cursor past the strip; in
    // the other order the strip would be drawn below its own space.
    const editors::Rect strip = editors::Rect::from_min_size(area->DC.CursorPos, size);
    ImGui::ItemSize(ImVec2(size.x, size.y));
    editors::Painter painter = ui.painter();
    painter.rect_filled(strip, 6.0f, palette.well);
    painter.text({ strip.min.x + 8.0f, strip.min.y + 4.0f }, { editors::Align::Min, editors::Align::Min },
                 std::to_string(n) + "/" + std::to_string(denominator), k_signature_font, palette.text_weak);

    const float y = strip.center().y + 4.0f;
    // Each mark stands in the middle of its slot. With 440 of width and 8 marks the step is 50, so
    // the first mark lies 53 from the strip's left edge and the last 403.
    const float step = (size.x - 40.0f) / static_cast<float>(marks);
    const editors::Stroke tick{ 1.0f, palette.line };
    for (std::uint32_t k = 0; k < marks; ++k) {
        const float x = strip.min.x + 28.0f + (static_cast<float>(k) + 0.5f) * step;
        float radius = 0.0f;
        Rgba colour{};
        bool line = false;
        if (compound) {
            // Every third eighth from the first starts a dotted quarter: marks 0 and 3 in 6/8.
            // With the accent off, mark 0 is drawn like the other dotted quarters.
            const bool dotted = k % 3 == 0;
            line = true;
            if (k == 0 && settings.accent) {
                radius = 9.0f;
                colour = palette.accent;
            } else if (dotted) {
                radius = 6.5f;
                colour = palette.text;
            } else if (settings.subdivision < 2) {
                radius = 2.0f;
                colour = palette.line;
            } else {
                radius = 3.5f;
                colour = palette.text_weak;
            }
        } else if (k % g == 0) {
            // Bit `beat` of the mask marks a group's start, so 2+2+3 shows at beats 2 and 4. The
            // first beat is left to the accent setting, and the limit of 31 is needed because
            // shifting a 32-bit value by 32 or more is undefined.
            const std::uint32_t beat = k / g;
            line = true;
            if (beat == 0 && settings.accent) {
                radius = 9.0f;
                colour = palette.accent;
            } else if (beat >= 1 && beat <= 31 && (mask >> beat & 1u) != 0) {
                radius = 7.5f;
                colour = k_group_start_colour;
            } else {
                radius = 6.0f;
                colour = palette.text;
            }
        } else {
            radius = 3.5f;
            colour = palette.text_weak;
        }
        painter.circle_filled({ x, y }, radius, colour);
        if (line)
            painter.line_segment({ x, y + 13.0f }, { x, y + 16.0f }, tick);
    }
}

void sound_section(editors::Ui& ui, MetronomeSettings& settings) {
    dialog_section_heading(ui, "Sound");
    const std::array<SegmentOption<bool>, 2> on_off{ { { text("On"), true }, { text("Off"), false } } };
    row(ui, "Click", [&] { choice(ui, settings.enabled, on_off); });
    row(ui, "Volume", [&] {
        ImGui::SetNextItemWidth(std::max(120.0f, ImGui::GetContentRegionAvail().x));
        // A typed value stays within the slider's range too.
        editors::decimal_slider("##volume", &settings.gain_db, -40.0f, 6.0f, "%.1f dB", ImGuiSliderFlags_AlwaysClamp);
    });
    row(ui, "Sound", [&] {
        ImGui::SetNextItemWidth(k_sound_box_width);
        // `BeginCombo` needs a null-terminated string, so the name is copied into one that lives
        // through the call.
        const std::string current(metronome_sound_name(settings.sound));
        if (ImGui::BeginCombo("##metronome-sound", current.c_str())) {
            metronome_sound_list(settings.sound);
            ImGui::EndCombo();
        }
    });
}

// Returns the English text, which the caller passes through `text`. Any value other than 2, 3 and
// 4 gets the note for a single click.
std::string_view subdivision_note(std::uint32_t subdivision) {
    switch (subdivision) {
    case 2: return "Eighths: a softer click between the beats";
    case 3: return "Triplets";
    case 4: return "Sixteenths";
    default: return "One click per beat";
    }
}

void rhythm_section(editors::Ui& ui, MetronomeSettings& settings, std::uint32_t numerator, std::uint32_t denominator) {
    dialog_section_heading(ui, "Rhythm");
    const std::array<SegmentOption<std::uint32_t>, 4> per_beat{
        { { "1", 1 }, { "2", 2 }, { "3", 3 }, { "4", 4 } }
    };
    row(ui, "Clicks per beat", [&] { choice(ui, settings.subdivision, per_beat); });
    // Read after the control has run, so the note already fits a choice made in this frame.
    dialog_note(ui, text(subdivision_note(settings.subdivision)));
    if (is_compound_meter(numerator, denominator)) {
        const std::array<SegmentOption<bool>, 2> beat{
            { { text("Dotted quarters"), true }, { text("Eighths"), false } }
        };
        row(ui, "Beat", [&] { choice(ui, settings.compound, beat); });
        // The count is one beat per three eighths: 12/8 gives 4. The note stays the same whichever
        // way of counting is chosen.
        dialog_note(ui, filled("In {beats}/{unit}, dotted quarters give {count} beats per bar.",
                               { { "beats", std::to_string(numerator) },
                                 { "unit", std::to_string(denominator) },
                                 { "count", std::to_string(numerator / 3) } }));
    }
}

void accents_section(editors::Ui& ui, MetronomeSettings& settings, std::uint32_t numerator,
                     std::uint32_t denominator) {
    dialog_section_heading(ui, "Accents");
    row(ui, "First beat", [&] {
        const std::string label = text("Accent the first beat of the bar");
        editors::check_box(label.c_str(), &settings.accent);
    });
    row(ui, "Groups", [&] {
        ImGui::SetNextItemWidth(k_groups_field_width);
        const std::string hint = text("none");
        text_field("##groups", settings.groups, hint.c_str());
        // A preset replaces the whole text of the field. For a numerator without presets the span
        // is empty and the row holds no preset buttons.
        for (const std::string_view preset : metronome_group_presets(numerator)) {
            ImGui::SameLine();
            if (segment_button(ui, preset, preset, SegmentFill::plain()).clicked)
                settings.groups = std::string(preset);
        }
        // Tested after the field and the presets, so "Clear" appears in the same frame in which
        // the text stops being empty.
        if (!settings.groups.empty()) {
            ImGui::SameLine();
            const std::string clear = text("Clear");
            if (segment_button(ui, "clear", clear, SegmentFill::plain()).clicked)
                settings.groups.clear();
        }
    });
    // Empty text means that no groups are wanted and is accepted without parsing. For other text,
    // a mask of 0 is taken to mean that the groups do not fill the bar. The text stays in the
    // settings either way; with a mask of 0 the strip simply draws no group starts.
    if (settings.groups.empty() || parse_beat_groups(settings.groups, numerator) != 0) {
        dialog_note(ui, text("Groups accent the first beat of each group, for odd meters (7/8 as 2+2+3)."));
    } else {
        dialog_text_colored(ui,
                            filled("The groups must add up to {beats} beats, the bar of {beats}/{unit}.",
                                   { { "beats", std::to_string(numerator) },
                                     { "unit", std::to_string(denominator) } }),
                            k_groups_error_colour);
    }
}

void recording_section(editors::Ui& ui, MetronomeSettings& settings) {
    dialog_section_heading(ui, "Recording");
    const std::array<SegmentOption<bool>, 2> when{
        { { text("Playing and recording"), false }, { text("Only while recording"), true } }
    };
    row(ui, "Clicks", [&] { choice(ui, settings.recording_only, when); });
    // Count-in and pre-roll offer the same bar counts, so one array serves both.
    const std::array<SegmentOption<std::uint32_t>, 4> bars = metronome_bar_options();
    row(ui, "Count-in", [&] { segmented_control_array(ui, settings.count_in, bars); });
    dialog_row_label(ui, "Pre-roll");
    pre_roll_control(ui, settings.pre_roll, bars);
    dialog_note(ui, text("Before recording, the count-in clicks its bars first, even with the metronome off; then "
                         "the pre-roll plays bars of the song before where recording starts (the punch-in when "
                         "there is one)."));
}

void body(editors::Ui& ui, MetronomeSettings& settings, std::uint32_t numerator, std::uint32_t denominator) {
    // The strip is drawn before the controls below it change the settings, so an edit shows in the
    // picture one frame later.
    rhythm_strip(ui, settings, numerator, denominator);
    ImGui::Dummy({ 0.0f, 4.0f });
    sound_section(ui, settings);
    ImGui::Dummy({ 0.0f, 8.0f });
    rhythm_section(ui, settings, numerator, denominator);
    ImGui::Dummy({ 0.0f, 8.0f });
    accents_section(ui, settings, numerator, denominator);
    ImGui::Dummy({ 0.0f, 8.0f });
    recording_section(ui, settings);
    ImGui::Dummy({ 0.0f, 8.0f });
    dialog_note(ui, text("Change the time signature in the transport bar."));
}

void footer_row(editors::Ui& ui, MetronomeSettings& settings, bool& close_requested) {
    const std::string summary = metronome_summary(settings);
    // The summary is given its measured width and the height of a button, so it lines up with the
    // buttons that follow on the same line.
    dialog_painted_text(ui, summary, k_summary_font, editors::ui_palette(ui).text_weak,
                        Vec2{ ui.fonts().text_size(summary, k_summary_font).x, k_dialog_button_height });
    editors::same_line(k_dialog_button_gap);
    metronome_footer(ui, close_requested, settings);
}

/** The body's own height in the last frame, so that the scrolled area is
    no taller than what it holds. */
constexpr std::string_view k_body_height = "metronome_body_height";

} // namespace

bool is_compound_meter(std::uint32_t numerator, std::uint32_t denominator) noexcept {
    // The last test rules out 3/8, which is divisible but makes a single group of three, and also
    // a numerator of 0, whose remainder is 0 as well. 9/4 fails on the denominator.
    return denominator == 8 && numerator % 3 == 0 && numerator > 3;
}

std::span<const std::string_view> metronome_group_presets(std::uint32_t numerator) noexcept {
    switch (numerator) {
    case 5: return k_presets_5;
    case 7: return k_presets_7;
    case 8: return k_presets_8;
    case 9: return k_presets_9;
    case 10: return k_presets_10;
    case 11: return k_presets_11;
    case 13: return k_presets_13;
    default: return {};
    }
}

bool metronome_changed(const MetronomeSettings& project, const MetronomeSettings& working) noexcept {
    // The defaulted comparison compares field by field, and a NaN level is
    // unequal to everything, itself included.
    return project != working;
}

std::string metronome_summary(const MetronomeSettings& settings) {
    if (!settings.enabled)
        return text("The click is off");
    std::string summary(metronome_sound_name(settings.sound));
    // The separator goes before each part, which works because the sound's name always comes
    // first. Two clicks per beat and a count-in of one bar give the name followed by " · 2 per
    // beat · count-in 1 bar".
    const auto add = [&](const std::string& part) { summary.append(" · ").append(part); };
    if (settings.subdivision > 1)
        add(filled("{count} per beat", { { "count", std::to_string(settings.subdivision) } }));
    if (settings.recording_only)
        add(text("while recording"));
    if (settings.count_in != 0) {
        // Whole phrases are looked up, so a translation can inflect the noun with the number.
        // Values other than 0, 1 and 2 read "4 bars"; a further bar count would need a branch of
        // its own.
        const std::string bars = settings.count_in == 1   ? text("1 bar")
                                 : settings.count_in == 2 ? text("2 bars")
                                                          : text("4 bars");
        add(filled("count-in {bars}", { { "bars", bars } }));
    }
    return summary;
}

void metronome_window(editors::Ui& ui, MetronomeSettings& settings, std::uint32_t numerator,
                      std::uint32_t denominator, bool& close_requested, bool footer) {
    if (footer) {
        footer_row(ui, settings, close_requested);
        return;
    }
    const ImGuiID height_key = window_flag_key(k_body_height);
    // On a screen 1080 high the room is 840: content of 500 gets a height of 500, content of 900
    // gets 840 and scrolls. On a screen 300 high the minimum of 160 applies. In the first frame no
    // height is known yet and the full room is used.
    const float room = std::max(k_body_min_height, ImGui::GetIO().DisplaySize.y - k_body_room_below);
    const float* last = ui.find_memory<float>(height_key);
    const float height = std::min(last != nullptr ? *last : room, room);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 8.0f));
    if (ImGui::BeginChild("metronome-body", ImVec2(0.0f, height), false, ImGuiWindowFlags_NoBackground)) {
        body(ui, settings, numerator, denominator);
        // Measured inside the child, after its last item. `GetCursorPosY` includes the scroll
        // offset, so the result is the full content height even when scrolled. The cursor has
        // already moved on by one item spacing, which is taken off so that no empty strip remains
        // at the bottom.
        ui.store_memory(height_key, ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y);
    }
    // Dear ImGui requires `EndChild` even when `BeginChild` returned false; in that case the
    // height stored earlier is kept.
    ImGui::EndChild();
    ImGui::PopStyleVar();
}

void metronome_window_host(editors::Ui& ui, History& history, std::uint64_t playhead) {
    const Project& project = history.project;
    const double beat = project.tempo.sample_to_beat(playhead, project.sample_rate);
    const TimeSignature signature = project.tempo.signature_at(beat);
    // The controls edit this copy, so the project is untouched until the comparison below finds a
    // difference.
    MetronomeSettings working = project.metronome;
    bool close_requested = false;

    DialogSpec spec;
    spec.id = "metronome";
    spec.title = text("Metronome");
    spec.subtitle = filled("Clicks on the beat of {beats}/{unit}, the time signature at the playhead; never exported",
                           { { "beats", std::to_string(signature.numerator) },
                             { "unit", std::to_string(signature.denominator) } });
    spec.width = k_metronome_window_width;
    spec.modal = false;
    // The callback captures `working` and `close_requested` by reference, so what the body and
    // footer write is there to read once `show_dialog` returns.
    const bool closed = show_dialog(ui, spec, [&](editors::Ui& inner, DialogPart part) {
        metronome_window(inner, working, signature.numerator, signature.denominator, close_requested,
                         part == DialogPart::Footer);
    });
    // Not an undo step: the settings are the project's, but a click level
    // is no edit of the song.
    if (metronome_changed(history.project.metronome, working)) {
        // The copy is moved from here and must not be read afterwards. However many fields changed
        // in a frame, the counter rises by one.
        history.project.metronome = std::move(working);
        ++history.change_count;
    }
    // The flag is written on each frame, and the window closes by the header or by the footer. As
    // this comes after the settings are stored, an edit made in the closing frame is kept.
    set_window_flag(ui, k_metronome_window_open, !(closed || close_requested));
}

} // namespace orvella::ui
