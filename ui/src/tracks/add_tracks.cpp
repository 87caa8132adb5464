/*
 * Adds several audio tracks at once: a dialog gathers the choices, plain functions turn them into
 * names, channels and inputs, and one edit puts the tracks into the document. An AddTracksState
 * carries the choices. Opening stores it in the toolkit's memory, each frame works on a copy and
 * stores that back, and closing moves it to a second entry that seeds the next opening. The
 * preview, the summary and the edit all take their tracks from new_track_list, so they follow the
 * same naming rules. Nothing is drawn until the dialog has been opened, and then only in the
 * window that opened it.
 */
#include "tracks/add_tracks.hpp"

#include "dialogs/dialog_controls.hpp"
#include "dialogs/segmented_control.hpp"
#include "document/notice_text.hpp"
#include "orvella/ui/dialogs/dialog_window.hpp"

#include "orvella/core/text.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

namespace orvella::ui {

using detail::notice_text;
using editors::Rect;
using editors::Rgba;
using editors::Vec2;

namespace {

// The order here is the order of the new tracks and so of their inputs: counted from In 1, the six
// mono tracks take In 1 to In 6, the overheads In 7 and In 8, the room In 9 and In 10. The names
// are English keys, translated when a list is built.
constexpr std::array<TemplateTrack, 8> k_drum_kit{ {
    { "Kick", false },
    { "Snare", false },
    { "Hi-hat", false },
    { "Tom 1", false },
    { "Tom 2", false },
    { "Floor tom", false },
    { "Overheads", true },
    { "Room", true },
} };
constexpr std::array<TemplateTrack, 2> k_guitar{ { { "Guitar DI", false }, { "Guitar amp", false } } };
constexpr std::array<TemplateTrack, 2> k_bass{ { { "Bass DI", false }, { "Bass amp", false } } };
constexpr std::array<TemplateTrack, 3> k_vocals{ { { "Lead vocal", false }, { "Double", false }, { "Harmony", false } } };

constexpr std::string_view k_amp_description = "The direct signal and the miked amp, recorded together";

constexpr std::array<TrackTemplate, 4> k_templates{ {
    { "Drum kit", "A miked kit: one track per microphone, the overheads and the room in stereo", k_drum_kit },
    { "Guitar", k_amp_description, k_guitar },
    { "Bass guitar", k_amp_description, k_bass },
    { "Vocals", "A lead vocal, its double and a harmony", k_vocals },
} };

constexpr std::uint32_t k_max_count = 64;
// Counted from 1 as shown in the field, so the stored `first_input` set there ends at 255.
constexpr std::uint32_t k_max_input = 256;
constexpr float k_dialog_width = 600.0f;
constexpr Vec2 k_label_cell{ 200.0f, 24.0f };
constexpr float k_swatch_size = 14.0f;
constexpr Rgba k_warning = Rgba::rgb(230, 170, 40);
constexpr editors::FontId k_label_font{ editors::proportional_family, 13.0f };
constexpr editors::FontId k_heading_font{ editors::semibold_family, 10.5f };
constexpr editors::FontId k_footer_font{ editors::proportional_family, 11.5f };

// Fixed keys of the toolkit's memory: the open dialog and the last closing.
constexpr ImGuiID k_open_key = 0x41747264u;
// Kept apart from the open entry, because the mere presence of that one keeps the dialog up.
constexpr ImGuiID k_remembered_key = 0x41747273u;

constexpr std::uint64_t k_no_viewport = ~std::uint64_t{ 0 };

// Null stands for the user's own tracks. An index beyond the table is treated the same way instead
// of being read.
const TrackTemplate* chosen_template(const AddTracksState& state) {
    if (state.template_index && *state.template_index < k_templates.size())
        return &k_templates[*state.template_index];
    return nullptr;
}

constexpr ImGuiID k_viewport_key = 0x41747276u;

// The window being drawn: every window has a context of its own, numbered
// the first time it is asked; all bits set outside a frame.
std::uint64_t current_viewport(editors::Ui& ui) {
    const ImGuiContext* g = ui.context();
    if (g == nullptr || !g->WithinFrameScope)
        return k_no_viewport;
    if (const auto* id = ui.find_memory<std::uint64_t>(k_viewport_key))
        return *id;
    // The counter is shared by all windows while each number is kept in its own window's memory,
    // so two windows do not get the same one.
    static std::uint64_t next = 0;
    const std::uint64_t id = next++;
    ui.store_memory(k_viewport_key, id);
    return id;
}

// The drum kit gives "Kick … Room", a single track just its name, and an empty list an empty
// string.
std::string first_and_last(const std::vector<NewTrack>& list) {
    if (list.empty())
        return {};
    if (list.size() == 1)
        return list.front().name;
    return list.front().name + " … " + list.back().name;
}

void space(float points) { ImGui::Dummy({ 0.0f, points }); }

void heading(editors::Ui& ui, std::string_view english) {
    space(4.0f);
    std::string title(editors::tr(english));
    // The lambda takes an unsigned char because std::toupper is undefined for negative values,
    // which the bytes of translated letters may be. It works byte by byte, so in the C locale only
    // ASCII letters change.
    std::transform(title.begin(), title.end(), title.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    editors::label(ui, title, k_heading_font, editors::ui_palette(ui).text_weak);
    space(2.0f);
}

// The fixed cell at the left of every row; the row's controls follow it.
void row_label(editors::Ui& ui, std::string_view english) {
    const Vec2 at = ImGui::GetCursorScreenPos();
    ui.painter().text({ at.x, at.y + k_label_cell.y / 2 }, { editors::Align::Min, editors::Align::Center },
                      editors::tr(english), k_label_font, editors::ui_palette(ui).text);
    // Painting the text reserves no room; this cell does. Its fixed width makes the controls of
    // all rows start at the same x.
    ui.allocate(k_label_cell, editors::Sense::Hover);
    editors::same_line(0.0f);
}

Rgba rgba_of(Color c) { return Rgba::rgb(c.r, c.g, c.b); }

Rgba toward_white(Rgba c, float t) { return editors::mix(c, Rgba::rgb(255, 255, 255), t); }

// What the drawing functions of one frame share. `state` refers to the dialog's working copy, so
// the controls write straight into it. `add` and `cancel` are only requests, acted upon once the
// dialog has been drawn.
struct Frame {
    AddTracksState& state;
    std::size_t track_count;
    // Empty when no side was asked for or the anchor track no longer exists; the "Place" section
    // is then left out.
    std::optional<std::string> anchor_name;
    std::uint32_t input_count;
    // Fixed before drawing starts, because body() sets `state.opened` during the same frame.
    bool first_frame;
    bool add = false;
    bool cancel = false;
};

void template_track_rows(editors::Ui& ui, const TrackTemplate& chosen) {
    const editors::Palette& palette = editors::ui_palette(ui);
    const Rgba fill = palette.dark ? editors::mixed_toward_black(palette.well, 0.25f) : Rgba::rgb(255, 255, 255);
    const Rgba edge = palette.dark ? palette.line : toward_white(palette.line, 0.5f);
    const float margin = 10.0f;
    const float row = ImGui::GetTextLineHeightWithSpacing();
    const Vec2 at = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    // The panel is painted before its rows so that they lie on top, so its height must be worked
    // out beforehand: two margins of 10 and one line per track, which makes 20 points plus eight
    // lines for the drum kit.
    const Rect panel{ at, { at.x + width, at.y + 2 * margin + row * static_cast<float>(chosen.tracks.size()) } };
    ui.painter().rect(panel, static_cast<float>(palette.corner_radius) + 2.0f, fill, { 1.0f, edge });
    ImGui::SetCursorScreenPos({ at.x + margin, at.y + margin });
    ImGui::BeginGroup();
    for (const TemplateTrack& track : chosen.tracks) {
        const editors::FontId body = ui.style().font(editors::TextStyle::Body);
        editors::label(ui, editors::tr(track.name), body, palette.text);
        ImGui::SameLine();
        editors::label(ui, editors::tr(track.stereo ? "Stereo" : "Mono"), body, palette.text_weak);
    }
    ImGui::EndGroup();
    // Leaves the cursor under the panel's lower margin, wherever the rows ended. The empty item
    // after it matters too: ImGui extends the content area by items, not by moving the cursor.
    ImGui::SetCursorScreenPos({ at.x, panel.max.y });
    ImGui::Dummy({ width, 0.0f });
}

void own_tracks_rows(editors::Ui& ui, Frame& f, const std::vector<NewTrack>& list) {
    AddTracksState& s = f.state;
    row_label(ui, "Number");
    // Asked for in the opening frame only; in every frame it would pull the focus back from the
    // name field. It applies to the next widget, so it has to stay in front of the number field.
    if (!s.opened)
        ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(80.0f);
    const std::uint32_t low = 1, high = k_max_count;
    // Without AlwaysClamp the limits would hold for dragging but not for a number typed in.
    ImGui::DragScalar("##count", ImGuiDataType_U32, &s.count, 0.1f, &low, &high, "%u", ImGuiSliderFlags_AlwaysClamp);

    row_label(ui, "Name");
    ImGui::SetNextItemWidth(240.0f);
    char name[256] = {};
    // The buffer starts zeroed and the copy stops one byte short, so the text is terminated.
    // `s.name` is written only after an edit, so a name longer than 255 bytes stays whole until
    // the user types.
    std::strncpy(name, s.name.c_str(), sizeof name - 1);
    if (ImGui::InputTextWithHint("##name", std::string(editors::tr("Audio")).c_str(), name, sizeof name))
        s.name = name;
    dialog_note(ui, notice_text("Named {names}", { { "names", first_and_last(list) } }));

    row_label(ui, "Channels");
    const std::vector<SegmentOption<bool>> channels{ { std::string(editors::tr("Mono")), false },
                                                     { std::string(editors::tr("Stereo")), true } };
    segmented_control_list(ui, s.stereo, channels);
}

void inputs_row(editors::Ui& ui, Frame& f, const std::vector<NewTrack>& list) {
    AddTracksState& s = f.state;
    row_label(ui, "Inputs");
    // A change of the box, on or off, starts again at In 1, so an earlier starting input does not
    // come back unnoticed.
    if (editors::check_box(std::string(editors::tr("One after the other, from")).c_str(), &s.inputs_in_order))
        s.first_input = 0;
    if (s.inputs_in_order) {
        ImGui::SameLine();
        ImGui::SetNextItemWidth(90.0f);
        // The field counts from 1 and the state from 0: a `first_input` of 2 is shown as "In 3".
        // Clamping to at least 1 before taking one off keeps the unsigned value from wrapping.
        std::uint32_t shown = static_cast<std::uint32_t>(s.first_input) + 1;
        const std::uint32_t low = 1, high = k_max_input;
        // Shown as the input's label; typing keeps the digits only, so a
        // bare number and the label with its prefix read the same.
        const std::string format = notice_text("In {input}", { { "input", "%u" } });
        if (ImGui::DragScalar("##first-input", ImGuiDataType_U32, &shown, 0.1f, &low, &high, format.c_str(),
                              ImGuiSliderFlags_AlwaysClamp))
            s.first_input = static_cast<std::uint16_t>(std::clamp(shown, low, high) - 1);
    }
    const InputsLine line = inputs_line(s, list, f.input_count);
    if (line.warning)
        dialog_text_colored(ui, line.text, k_warning);
    else
        dialog_note(ui, line.text);
}

void color_row(editors::Ui& ui, AddTracksState& s) {
    const editors::Palette& palette = editors::ui_palette(ui);
    row_label(ui, "Color");
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { 2.0f, 2.0f });
    editors::Response varied = editors::selectable_label(ui, editors::tr("Varied"), !s.color_set);
    editors::attach_tooltip(varied, editors::tr("Each track takes the next color"));
    if (varied.clicked)
        s.color_set = false;
    for (std::size_t i = 0; i < track_swatches.size(); ++i) {
        ImGui::SameLine();
        // The swatches have no label to tell them apart, so the index gives each an ID of its own.
        ImGui::PushID(static_cast<int>(i));
        const editors::Response swatch = ui.allocate({ k_swatch_size, k_swatch_size }, editors::Sense::Click);
        ImGui::PopID();
        // `color` keeps its value when "Varied" is picked, so comparing the color alone would mark
        // a swatch and "Varied" together.
        const bool chosen = s.color_set && s.color == track_swatches[i];
        ui.painter().rect(swatch.rect, 2.0f, rgba_of(track_swatches[i]),
                          chosen ? editors::Stroke{ 2.0f, palette.text } : editors::Stroke{});
        if (swatch.clicked) {
            s.color_set = true;
            s.color = track_swatches[i];
        }
    }
    ImGui::PopStyleVar();
}

void body(editors::Ui& ui, Frame& f) {
    AddTracksState& s = f.state;
    // Taken before the controls run, so the texts made from it follow a change one frame later.
    const std::vector<NewTrack> list = new_track_list(s, f.track_count);

    heading(ui, "Tracks");
    std::vector<SegmentOption<std::optional<std::size_t>>> templates{ { std::string(editors::tr("Your own")),
                                                                         std::nullopt } };
    for (std::size_t i = 0; i < k_templates.size(); ++i)
        templates.push_back({ std::string(editors::tr(k_templates[i].name)), i });
    // A stored index beyond the table shows as "Your own", in line with chosen_template. The state
    // is written only when the control reports a change.
    std::optional<std::size_t> shown = chosen_template(s) ? s.template_index : std::nullopt;
    if (segmented_control_list(ui, shown, templates))
        s.template_index = shown;
    // Looked up again, since the control above may just have changed the template; the matching
    // rows then appear in the same frame.
    if (const TrackTemplate* chosen = chosen_template(s)) {
        dialog_note(ui, editors::tr(chosen->description));
        template_track_rows(ui, *chosen);
    } else {
        own_tracks_rows(ui, f, list);
    }
    // Set even when a template hid the number field, so a later switch to "Your own" does not grab
    // the keyboard focus.
    s.opened = true;

    space(8.0f);
    heading(ui, "Recording");
    inputs_row(ui, f, list);
    row_label(ui, "Arm");
    editors::check_box(std::string(editors::tr("Ready to record")).c_str(), &s.arm);

    space(8.0f);
    heading(ui, "Look");
    color_row(ui, s);
    space(8.0f);

    if (f.anchor_name && s.side != TrackSide::None) {
        heading(ui, "Place");
        // The place control's values are booleans for `next_to_anchor`: true puts the tracks
        // beside the anchor on the side given at opening, false leaves them where they were added.
        const std::string next = notice_text(s.side == TrackSide::Below ? "Below {name}" : "Above {name}",
                                             { { "name", *f.anchor_name } });
        const std::vector<SegmentOption<bool>> place{ { next, true },
                                                      { std::string(editors::tr("After the last track")), false } };
        segmented_control_list(ui, s.next_to_anchor, place);
        space(8.0f);
    }
}

// Any press of Enter among this frame's events, whatever the modifiers.
bool enter_pressed(const editors::Ui& ui) {
    const auto& events = ui.input().events;
    return std::any_of(events.begin(), events.end(), [](const editors::InputEvent& e) {
        return e.kind == editors::InputEvent::Kind::Key && e.pressed && e.key == editors::Key::Enter;
    });
}

void footer(editors::Ui& ui, Frame& f) {
    // Built from the state as it is now rather than taken over from body(), with the same function
    // add_tracks uses.
    const std::vector<NewTrack> list = new_track_list(f.state, f.track_count);
    editors::label(ui, add_tracks_summary(list), k_footer_font, editors::ui_palette(ui).text_weak);
    const std::string cancel(editors::tr("Cancel"));
    const std::string add(editors::tr("Add"));
    editors::same_line(k_dialog_button_gap);
    move_to_footer_right(ui, { cancel, add });
    if (dialog_button_fill(ui, cancel, std::nullopt).clicked)
        f.cancel = true;
    editors::same_line(k_dialog_button_gap);
    const bool clicked = dialog_button_fill(ui, add, editors::ui_palette(ui).accent).clicked;
    // Enter is ignored in the opening frame: the key press that opened the dialog may still be
    // among the frame's events and would add the tracks at once.
    f.add = clicked || (!f.first_frame && enter_pressed(ui));
}

} // namespace

const std::array<TrackTemplate, 4>& track_templates() noexcept { return k_templates; }

// A template decides names and channels alone; the count, name and stereo choices of the state are
// then ignored. Otherwise there is one entry per count, and a count of 0 gives an empty list.
std::vector<NewTrack> new_track_list(const AddTracksState& state, std::size_t track_count) {
    std::vector<NewTrack> list;
    if (const TrackTemplate* chosen = chosen_template(state)) {
        for (const TemplateTrack& track : chosen->tracks)
            list.push_back({ std::string(editors::tr(track.name)), track.stereo });
        return list;
    }
    const std::string base(trim_white_space(state.name));
    for (std::uint32_t k = 1; k <= state.count; ++k) {
        // With "Gtr" typed, a count of 1 gives "Gtr" and a count of 3 gives "Gtr 1" to "Gtr 3". A
        // blank name falls back to default names numbered after the existing tracks: with five of
        // them, two new ones ask for numbers 6 and 7.
        std::string name = base.empty()       ? default_track_name(track_count + k)
                           : state.count == 1 ? base
                                              : base + " " + std::to_string(k);
        list.push_back({ std::move(name), state.stereo });
    }
    return list;
}

// The result is as long as `list`, which callers rely on when they index both together. Inputs
// count from 0 and a stereo track takes two: mono, stereo, mono from 0 gives 0, 1, 3. When not in
// order, every track gets 0.
std::vector<std::uint16_t> new_track_inputs(const AddTracksState& state, const std::vector<NewTrack>& list) {
    std::vector<std::uint16_t> inputs(list.size(), 0);
    if (!state.inputs_in_order)
        return inputs;
    std::uint32_t next = state.first_input;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // `next` is wider than the stored type, so tracks past the end share input 0xffff instead
        // of wrapping round to the first.
        inputs[i] = static_cast<std::uint16_t>(std::min<std::uint32_t>(next, 0xffff));
        next += list[i].stereo ? 2 : 1;
    }
    return inputs;
}

// Takes an input counted from 0 and labels it from 1, so 0 reads "In 1".
std::string input_number_format(std::uint32_t input) {
    return notice_text("In {input}", { { "input", std::to_string(input + 1) } });
}

// Skips to the first digit and ignores what follows the number, so "In 3" and "3" both give 3. The
// result counts from 1, as the label does. No digit, or a number beyond 32 bits, gives nullopt.
std::optional<std::uint32_t> input_number_parse(std::string_view text) {
    const auto digit = std::find_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digit == text.end())
        return std::nullopt;
    std::uint32_t value = 0;
    // Goes through an offset because a string_view iterator need not be a pointer, while
    // std::from_chars takes pointers.
    const char* first = text.data() + (digit - text.begin());
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    (void)end;
    if (error != std::errc{})
        return std::nullopt;
    return value;
}

InputsLine inputs_line(const AddTracksState& state, const std::vector<NewTrack>& list, std::uint32_t input_count) {
    if (!state.inputs_in_order)
        return { notice_text("All on In 1; each can be changed later"), false };
    const std::vector<std::uint16_t> inputs = new_track_inputs(state, list);
    const std::uint32_t first = inputs.empty() ? 0 : inputs.front();
    // A stereo track at the end also uses the input after its own. For the drum kit from In 1, the
    // room starts at 8 counted from 0, so `last` is 9 and the text reads "In 1 to In 10".
    const std::uint32_t last = inputs.empty() ? 0 : inputs.back() + (list.back().stereo ? 1u : 0u);
    std::string range =
        notice_text("{first} to {last}", { { "first", input_number_format(first) }, { "last", input_number_format(last) } });
    // `last` counts from 0, so being equal to the count is already one too many: a `last` of 9
    // fits ten inputs but warns with eight. A count of 0 gives no warning.
    if (input_count >= 1 && last >= input_count)
        return { notice_text("{range}: the audio device has {count} inputs",
                             { { "range", range }, { "count", std::to_string(input_count) } }),
                 true };
    return { std::move(range), false };
}

std::string add_tracks_summary(const std::vector<NewTrack>& list) {
    const auto stereo = static_cast<std::size_t>(
        std::count_if(list.begin(), list.end(), [](const NewTrack& t) { return t.stereo; }));
    const std::size_t mono = list.size() - stereo;
    std::string summary;
    // Tested first, so an empty list reads as zero mono tracks. The drum kit reaches the last
    // case: "6 mono and 2 stereo tracks · Kick … Room".
    if (stereo == 0)
        summary = notice_text("{count} mono track(s)", { { "count", std::to_string(mono) } });
    else if (mono == 0)
        summary = notice_text("{count} stereo track(s)", { { "count", std::to_string(stereo) } });
    else
        summary = notice_text("{mono} mono and {stereo} stereo tracks",
                              { { "mono", std::to_string(mono) }, { "stereo", std::to_string(stereo) } });
    return summary + " · " + first_and_last(list);
}

std::string add_tracks_label(std::size_t count) {
    if (count == 1)
        return notice_text("Add track");
    return notice_text("Add {count} tracks", { { "count", std::to_string(count) } });
}

// Names and inputs are settled before the edit, because default names count on from the tracks
// present before the first is added. Creating, setting up and moving share one edit call, so they
// form one entry in the history.
void add_tracks(Document& document, const AddTracksState& state) {
    const std::vector<NewTrack> list = new_track_list(state, document.project().tracks.size());
    const std::vector<std::uint16_t> inputs = new_track_inputs(state, list);
    std::vector<std::uint64_t> ids =
        document.history.edit(add_tracks_label(list.size()), std::nullopt, [&](Project& p) {
            std::vector<std::uint64_t> added;
            for (std::size_t i = 0; i < list.size(); ++i) {
                const std::uint64_t id = p.add_track(list[i].name);
                Track* t = p.track_mut(id);
                t->stereo = list[i].stereo;
                t->input = inputs[i];
                t->armed = state.arm;
                // Without a chosen color the track keeps the one add_track gave it.
                if (state.color_set)
                    t->color = state.color;
                added.push_back(id);
            }
            // The batch is moved in one call. Placed one by one directly below the same anchor,
            // the tracks would end up in reverse order.
            if (state.side != TrackSide::None && state.next_to_anchor)
                p.move_tracks(added, state.anchor, state.side == TrackSide::Below);
            return added;
        });
    // The new tracks replace the old selection, so whatever the user does next with the selection
    // applies to them and not to the master.
    document.master_selected = false;
    document.selected_tracks = std::move(ids);
}

// Starts from the choices of the last closing, then overwrites what belongs to this opening.
// Called while a dialog is open, it replaces that dialog's state.
void open_add_tracks_dialog(editors::Ui& ui, std::uint64_t anchor, TrackSide side) {
    AddTracksState state;
    if (const AddTracksState* remembered = remembered_add_tracks_state(ui))
        state = *remembered;
    state.anchor = anchor;
    state.side = side;
    state.viewport = current_viewport(ui);
    // Not remembered: with an anchor the tracks go next to it by default, even if the last dialog
    // ended on "After the last track".
    state.next_to_anchor = side != TrackSide::None;
    // Cleared so that the first frame asks for the focus again and ignores Enter.
    state.opened = false;
    ui.store_memory(k_open_key, state);
}

const AddTracksState* open_add_tracks_state(const editors::Ui& ui) {
    return ui.find_memory<AddTracksState>(k_open_key);
}

const AddTracksState* remembered_add_tracks_state(const editors::Ui& ui) {
    return ui.find_memory<AddTracksState>(k_remembered_key);
}

// Meant to run in every frame; without an open dialog for this window it returns at once.
void add_audio_tracks_dialog(editors::Ui& ui, Document& document) {
    const AddTracksState* open = open_add_tracks_state(ui);
    if (open == nullptr || open->viewport != current_viewport(ui))
        return;
    // A copy, so the controls can change it freely and nothing depends on `open` once entries are
    // stored or removed below.
    AddTracksState state = *open;
    std::optional<std::string> anchor_name;
    if (state.side != TrackSide::None)
        if (const Track* anchor = document.project().track(state.anchor))
            anchor_name = anchor->name;
    Frame f{ state, document.project().tracks.size(), std::move(anchor_name), document.input_channels,
             !state.opened };

    DialogSpec spec;
    spec.id = "add-tracks";
    spec.title = editors::tr("Add audio tracks");
    spec.subtitle = editors::tr("Empty tracks to record on, or to drop audio files on");
    spec.width = k_dialog_width;
    const bool close = show_dialog(ui, spec, [&](editors::Ui& inner, DialogPart part) {
        if (part == DialogPart::Content)
            body(inner, f);
        else
            footer(inner, f);
    });
    // The document is changed only after the dialog is drawn, so the track count and anchor name
    // in `f` hold for the whole frame. Add wins when a close or cancel arrives in the same frame.
    if (f.add)
        add_tracks(document, state);
    // Every way of closing remembers the choices, Cancel included. Otherwise the copy has to be
    // stored back, or this frame's changes would be lost.
    if (close || f.add || f.cancel) {
        ui.remove_memory(k_open_key);
        ui.store_memory(k_remembered_key, state);
    } else {
        ui.store_memory(k_open_key, state);
    }
}

} // namespace orvella::ui
