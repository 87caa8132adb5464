/*
 * Draws the rig from top to bottom in one pass per frame: input levels, chain strip, pedalboard,
 * amp and cabinet, then the dialogs. Sections do not call each other; their clicks leave a picker
 * or a browser page in the shared RigEditorState, and the dialogs at the end of the same frame
 * read it. A tone picked in the browser starts a detached worker that reports through a shared
 * cell, which later frames poll until the result can be loaded into a slot. Files go in through
 * load_into_slot, which sets the matching parameters once loading succeeded.
 */
#include "effect_windows/rig/rig_editor.hpp"

#include "effect_windows/effect_files.hpp"
#include "effect_windows/rig/amp_section.hpp"
#include "effect_windows/rig/cabinet_section.hpp"
#include "effect_windows/rig/rig_chain_strip.hpp"
#include "effect_windows/rig/pedalboard.hpp"
#include "effect_windows/rig/rig_picker.hpp"
#include "tone3000/online_downloads.hpp"
#include "tone3000/online_session.hpp"

#include "dialogs/dialog_controls.hpp"

#include "orvella/ui/dialogs/dialog_window.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"
#include "menus/panel_text.hpp"

#include <orvella/core/file_path.hpp>
#include <orvella/core/log.hpp>
#include <orvella/core/text.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/shown_numbers.hpp>
#include <orvella/editors/text/text_case.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>
#include <system_error>
#include <vector>

namespace orvella::ui {

namespace fs = std::filesystem;
using editors::Rect;
using editors::Rgba;
using editors::Vec2;

namespace {

// A finished job is noticed only when a frame is drawn, so while one runs the next frame is asked
// for after this time.
constexpr std::chrono::milliseconds k_job_repaint{ 200 };
constexpr float k_field_width = 64.0f;

using rig_texts::fill;

// The first file of a folder in path order; none for a folder that cannot
// be listed or holds nothing readable.
std::optional<fs::path> first_in_folder(const fs::path& folder) {
    // The error_code overloads report a missing or forbidden folder here instead of throwing; a
    // path that is a plain file also ends up as none.
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return std::nullopt;
    std::vector<fs::path> entries;
    fs::directory_iterator it(folder, error);
    if (error)
        return std::nullopt;
    // A listing that breaks off midway still counts with the entries gathered so far.
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            break;
        entries.push_back(it->path());
    }
    if (entries.empty())
        return std::nullopt;
    // Directory iteration has no defined order, so the smallest path is sought explicitly and the
    // same folder gives the same choice again.
    return *std::min_element(entries.begin(), entries.end(), [](const fs::path& a, const fs::path& b) {
        return compare_paths(a.native(), b.native()) < 0;
    });
}

void paint_centred_text(editors::Painter& painter, Vec2 at, std::string_view text, editors::FontId font, Rgba colour) {
    painter.text(at, editors::center_center, text, font, colour);
}

// ---- input stage ------------------------------------------------------------------------

void level_lamp(editors::Ui& ui, float level_db, const editors::Palette& palette) {
    const editors::Response cell = ui.allocate({ 10.0f, 10.0f }, editors::Sense::Hover);
    // Red above -3 dB, green above -40 up to and including -3, and the unlit well colour from -40
    // down.
    const Rgba colour = level_db > -3.0f    ? Rgba::rgb(232, 72, 72)
                        : level_db > -40.0f ? Rgba::rgb(86, 196, 110)
                                            : palette.well;
    ui.painter().circle_filled(cell.rect.center(), 4.0f, colour);
}

// A drag field over a level parameter whose typed text is ours to read: a
// double click turns it into a text field until Enter or a click away.
void level_field(editors::Ui& ui, InsertParamHost& host, std::string_view name, std::string_view caption,
                 const editors::Palette& palette) {
    editors::label(ui, editors::tr(caption), { editors::proportional_family, 10.0f }, palette.text_weak);
    editors::same_line(4.0f);
    const auto index = host.index_of(name);
    const float value = index ? host.values()[*index] : 0.0f;
    const float low = index ? host.info().params[*index].min : 0.0f;
    const float high = index ? host.info().params[*index].max : 0.0f;

    // Scopes the ids below to the parameter, so the input and gate fields do not share their
    // typing state. Both ends are passed because a string_view need not be null-terminated.
    ImGui::PushID(name.data(), name.data() + name.size());
    const ImGuiID typing_key = ImGui::GetID("typing");
    std::optional<float> written;
    editors::Response response;
    // The stored text is itself the mode switch: while it exists the field is a text box, and
    // removing it brings the drag field back.
    if (const std::string* kept = ui.find_memory<std::string>(typing_key)) {
        // The zeroed buffer leaves a terminator after the copy; text beyond 63 bytes is cut.
        std::array<char, 64> buffer{};
        const std::size_t n = std::min(kept->size(), buffer.size() - 1);
        std::copy_n(kept->data(), n, buffer.data());
        ImGui::SetNextItemWidth(k_field_width);
        // Gives the box below the keyboard focus until it is the active item, so typing can begin
        // after the double click without another click.
        if (!ImGui::IsItemActive() && ImGui::GetActiveID() != ImGui::GetID("##typed"))
            ImGui::SetKeyboardFocusHere();
        const bool entered = ImGui::InputText("##typed", buffer.data(), buffer.size(),
                                              ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
        // Refers to the last item, so it has to follow InputText directly. Leaving the box needs
        // this separate test because InputText returns true only on Enter.
        const bool left = ImGui::IsItemDeactivated();
        response = editors::last_item_response();
        // Either way of finishing closes the box; text that cannot be read, or that gives the
        // present value, writes nothing.
        if (entered || left) {
            if (const auto typed = parse_db_text(buffer.data()); typed && *typed != value)
                written = *typed;
            ui.remove_memory(typing_key);
        } else {
            // The buffer lives for one frame, so unfinished text has to be stored for the next.
            ui.store_memory(typing_key, std::string(buffer.data()));
        }
        // A change is reported just when there is a value to write, not while text is still being
        // typed.
        response.changed = written.has_value();
    } else {
        float shown = value;
        ImGui::SetNextItemWidth(k_field_width);
        // The finished text serves as the format. "-12 dB" has no conversion in it, so the field
        // shows it as it stands.
        const std::string format = format_db_text(value);
        // The toolkit's own typing is off: it would read "Off" as nothing.
        const bool moved = ImGui::DragFloat("##drag", &shown, 0.2f, low, high, format.c_str(),
                                            ImGuiSliderFlags_AlwaysClamp | ImGuiSliderFlags_NoInput);
        response = editors::last_item_response();
        // Both flags are read from ImGui while the drag field is still the last item, before
        // another widget is drawn.
        response.dragged = ImGui::IsItemActive();
        response.drag_stopped = ImGui::IsItemDeactivated();
        if (moved && shown != value)
            written = shown;
        // The box appears in the next frame and starts from a whole number, -32.4 as "-32". From
        // -100 down it starts with the untranslated "off", the word parse_db_text knows.
        if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
            ui.store_memory(typing_key, value <= -100.0f ? std::string("off") : std::to_string(static_cast<int>(std::lround(value))));
    }
    ImGui::PopID();
    // Called with or without a new value, so the frame in which a drag stops is passed on as well.
    insert_param_knob(host, name, written, response);
}

void browse_online_button(editors::Ui& ui, RigEditorState& state, const editors::Palette& palette) {
    const std::string label = panel::t("Browse TONE3000…");
    const editors::FontId font = editors::semibold_font(13.0f);
    const ImVec2 text = ui.fonts().text_size(label, font);
    const Vec2 size{ text.x + 20.0f, text.y + 10.0f };
    // Right-aligned in what is left of the row.
    const float room = ImGui::GetContentRegionAvail().x;
    // With too little room the cursor stays, and the button follows the gate field directly.
    if (room > size.x)
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + room - size.x);
    editors::Response response = ui.allocate(size, editors::Sense::Click);
    const Rgba fill = editors::scale_opacity(palette.accent, response.hovered ? 0.5f : 0.35f);
    editors::Painter painter = ui.painter();
    painter.rect_filled(response.rect, static_cast<float>(palette.corner_radius) + 2.0f, fill);
    paint_centred_text(painter, response.rect.center(), label, font, palette.text);
    editors::attach_tooltip(response, editors::tr("Free amp, effect and cabinet captures, downloaded and loaded in one click"));
    if (response.hovered)
        ui.set_cursor(editors::CursorIcon::PointingHand);
    if (response.clicked) {
        // A value other than k_browser_closed opens the browser; rig_editor tests it at the end of
        // this same frame. Page 0 is also the one behind the amp section's online button.
        state.browser_gear = 0;
        state.browser_list = 0;
    }
}

void input_stage(editors::Ui& ui, InsertParamHost& host, std::span<const float> levels, RigEditorState& state,
                 const editors::Palette& palette) {
    // Without a meter reading the level is far below the lamp's -40 dB limit, so it stays unlit.
    // Of several levels the first is shown.
    const float level = levels.empty() ? -120.0f : levels.front();
    ImGui::AlignTextToFramePadding();
    level_lamp(ui, level, palette);
    editors::same_line(8.0f);
    level_field(ui, host, "input", "Input", palette);
    editors::same_line(12.0f);
    level_field(ui, host, "gate", "Gate", palette);
    editors::same_line(12.0f);
    browse_online_button(ui, state, palette);
}

// ---- dialogs ----------------------------------------------------------------------------

struct PickerTexts {
    // Both texts are English keys; picker_dialog translates them.
    std::string_view title;
    std::string_view subtitle;
};

PickerTexts picker_texts(PickerMode mode) {
    switch (mode) {
    case PickerMode::Effect:
        return { "Choose an effect capture", "A NAM capture of a pedal from your library, for the next free slot" };
    case PickerMode::Cab:
        return { "Choose a cabinet impulse", "An impulse response of a miked cabinet from your library" };
    case PickerMode::Amp:
        // Amp leaves the switch for the return below, which also gives the function a result for a
        // value outside the enum.
        break;
    }
    return { "Choose an amp", "A built-in amp, or the NAM capture of a real one from your library" };
}

void picker_dialog(editors::Ui& ui, InsertParamHost& host, RigEditorState& state, FileDialogs* dialogs) {
    // The caller must have checked that a picker is open.
    const OpenPicker open = *state.picker;
    const PickerTexts texts = picker_texts(open.mode);
    DialogSpec spec;
    spec.id = "rig-picker";
    spec.title = panel::t(texts.title);
    spec.subtitle = panel::t(texts.subtitle);
    spec.width = 900.0f;
    // Body and footer are drawn by separate calls but write to this one record, so a choice made
    // in either reaches finish_picker.
    RigPickerCall call{ open.mode, &state, &host };
    call.dialogs = dialogs;
    const bool dismissed = show_dialog(ui, spec, [&](editors::Ui& body_ui, DialogPart part) {
        rig_picker_window(body_ui, call, part == DialogPart::Content ? PickerPart::Body : PickerPart::Footer);
    });
    // Runs after the dialog is drawn, since it may reset state.picker.
    finish_picker(host, state, call, dismissed);
}

std::optional<RemoteTone> browser_dialog(editors::Ui& ui, RigEditorState& state) {
    DialogSpec spec;
    spec.id = "tone3000-browser";
    spec.title = "TONE3000";
    spec.subtitle = panel::t("Free amp, effect and cabinet captures");
    spec.width = 1000.0f;
    // The view is new in each frame: page and list are copied in from the state here and back out
    // after drawing.
    BrowserView view;
    view.state = &state;
    view.signed_in = load_tokens().has_value();
    view.gear = state.browser_gear;
    view.list = state.browser_list;
    const bool dismissed = show_dialog(ui, spec, [&](editors::Ui& body_ui, DialogPart part) {
        tone3000_browser(body_ui, view, part == DialogPart::Content ? BrowserPart::Body : BrowserPart::Footer);
    });
    // Closing wins over a page change made in the same frame. A picked tone does not by itself
    // close the browser here.
    state.browser_gear = view.close_requested || dismissed ? k_browser_closed : view.gear;
    state.browser_list = view.list;
    return std::move(view.picked);
}

// ---- the online job's end ---------------------------------------------------------------

void note_download(const fs::path& folder, CaptureCategory category) {
    CaptureNotes notes = load_capture_meta();
    // Finds the folder's note or creates an empty one, so its other fields survive while the
    // category is replaced. The reference stays valid for the two calls below because the map is
    // not changed again.
    CaptureMeta& note = notes[folder];
    note.category = category;
    save_capture_meta(notes);
    update_cached_capture(folder, note);
}

void collect_download(InsertParamHost& host, RigEditorState& state, const OnlineJob& job, const JobDownloaded& done) {
    // The category known when the job began is preferred; the folder's files are examined only
    // when there is none.
    const std::optional<CaptureCategory> category = job.category ? job.category : classify_download(done.folder);
    if (category)
        note_download(done.folder, *category);
    // Comes after the note is saved, and also when no category was found, as the folder is new to
    // the library either way.
    invalidate_capture_library();

    // Stays empty when the files are to remain in the library without being loaded: an Auto job of
    // unknown category, or an effect with no free slot.
    std::optional<std::pair<PickerMode, std::uint64_t>> destination;
    switch (job.target) {
    case JobTarget::Amp: destination = { PickerMode::Amp, 0 }; break;
    // An effect job brings the slot settled at its start, while the Auto case looks for a free one
    // now.
    case JobTarget::Effect: destination = { PickerMode::Effect, job.slot }; break;
    case JobTarget::Cab: destination = { PickerMode::Cab, 0 }; break;
    case JobTarget::Auto:
        if (!category)
            break;
        if (*category == CaptureCategory::Cab) {
            destination = { PickerMode::Cab, 0 };
        } else if (*category == CaptureCategory::Effect) {
            if (const auto slot = next_free_pedal_slot(host))
                destination = { PickerMode::Effect, *slot };
            else
                state.status_line = panel::t("Downloaded into the library: the pedalboard is full.");
        } else {
            destination = { PickerMode::Amp, 0 };
        }
        break;
    }
    // Comparing the optional with a value is false when it is empty, so an unknown category does
    // not count as a full rig.
    if (destination)
        load_into_slot(host, destination->first, destination->second, done.folder,
                       category == CaptureCategory::FullRig);
    state.picker.reset();
}

} // namespace

// ---- shared pieces ----------------------------------------------------------------------

void finish_picker(InsertParamHost& host, RigEditorState& state, const RigPickerCall& call, bool dismissed) {
    if (!state.picker)
        return;
    // A copy, because the picker is reset at the end.
    const OpenPicker open = *state.picker;
    if (call.chosen_capture)
        load_into_slot(host, open.mode, open.slot, call.chosen_capture->path, call.chosen_capture->full_rig);
    if (call.chosen_amp)
        select_amp_model(host, *call.chosen_amp);
    // A choice closes the picker even if its file could not be loaded; load_into_slot has then
    // told the user. With nothing chosen and no wish to close, the picker stays for the next
    // frame.
    if (call.chosen_capture || call.chosen_amp || call.close || dismissed)
        state.picker.reset();
}

std::uint64_t param_index(const InsertParamHost& host, std::string_view name) noexcept {
    const float v = std::round(host.get(name));
    // Written as a negated test so that NaN gives 0 too, along with zero and negative values.
    if (!(v > 0.0f))
        return 0;
    // The limit is 2 to the 64th: converting a float that large to the integer type would be
    // undefined. Ordinary values are rounded, so 2.6 reads as 3.
    if (v >= 18446744073709551616.0f)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(v);
}

std::uint64_t pedal_type(const InsertParamHost& host, std::uint64_t slot) noexcept {
    // Expects slots 0 to 7, whose names "p1_type" to "p8_type" fit with room to spare.
    char name[16];
    std::snprintf(name, sizeof name, "p%u_type", static_cast<unsigned>(slot + 1));
    return param_index(host, name);
}

// Prefers the place after the last pedal, so a new one joins the end of the board. With slots 0
// and 2 in use it gives 3, not the gap at 1; with 0 and 7 in use nothing is left behind, and it
// gives 1. An empty board gives 0, a full one none.
std::optional<std::uint64_t> next_free_pedal_slot(const InsertParamHost& host) noexcept {
    std::optional<std::uint64_t> highest;
    std::optional<std::uint64_t> lowest_empty;
    for (std::uint64_t slot = 0; slot < 8; ++slot) {
        if (pedal_type(host, slot) != 0)
            highest = slot;
        else if (!lowest_empty)
            lowest_empty = slot;
    }
    if (!highest)
        return 0;
    if (*highest < 7)
        return *highest + 1;
    return lowest_empty;
}

void write_param(InsertParamHost& host, std::string_view name, float value) {
    History& history = host.document().history;
    // Closed before as well: a run left open by a control must not take
    // this write into its step.
    history.merge_open = false;
    // A hand-made response stands in for a control that changed and was let go in a single frame.
    editors::Response finished;
    finished.changed = true;
    set_insert_param(host, name, value, finished);
    // Closed again so that the next change does not join this step.
    history.merge_open = false;
}

void load_into_slot(InsertParamHost& host, PickerMode mode, std::uint64_t slot, const fs::path& path, bool full_rig) {
    // Slot names count from 1, so slot 0 loads into "pedal1". Amp and cabinet have one slot each
    // and ignore the number.
    const std::string n = std::to_string(slot + 1);
    const std::string slot_name = mode == PickerMode::Amp ? "amp" : mode == PickerMode::Effect ? "pedal" + n : "ir";
    fs::path loaded = path;
    // An impulse is chosen as a folder, but one file is loaded. If the folder yields none, the
    // path is tried as given.
    if (mode == PickerMode::Cab) {
        if (auto first = first_in_folder(path))
            loaded = std::move(*first);
    }
    // Loading comes before the parameter writes: on failure the rig keeps its present amp, pedal
    // or cabinet setting and the user gets a message.
    if (auto done = load_sound_file(host.document(), host.owner(), host.id(), slot_name, loaded); !done) {
        host.notify(fill("Cannot load {file}: {error}", { { "file", utf8_lossy(loaded.native()) }, { "error", done.error().message } }));
        return;
    }
    switch (mode) {
    case PickerMode::Amp:
        // 0 lies outside the built-in amps, which start at 1, so the loaded capture takes over.
        write_param(host, "amp", 0.0f);
        if (full_rig)
            write_param(host, "cab", 9.0f);
        break;
    case PickerMode::Effect:
        // Type 12 is k_capture_pedal, the pedal that plays a loaded capture. It is also switched
        // on, whatever state the slot was left in.
        write_param(host, "p" + n + "_type", 12.0f);
        write_param(host, "p" + n + "_on", 1.0f);
        break;
    case PickerMode::Cab:
        write_param(host, "cab", 10.0f);
        break;
    }
}

void select_amp_model(InsertParamHost& host, std::uint64_t model) {
    write_param(host, "amp", static_cast<float>(model));
    // A built-in amp brings its own cabinet unless cab is 10, the value load_into_slot sets for a
    // loaded impulse, which therefore survives a change of amp. A model of 0 or past the list
    // changes the amp alone.
    if (model >= 1 && model <= BUILTIN_AMPS.size() && param_index(host, "cab") != 10)
        write_param(host, "cab", static_cast<float>(BUILTIN_AMPS[model - 1].cabinet));
}

std::optional<std::size_t> section_header(editors::Ui& ui, std::string_view title,
                                          std::initializer_list<std::string_view> labels,
                                          const editors::Palette& palette) {
    ImGui::Dummy({ 0.0f, 8.0f });
    editors::label(ui, title, editors::semibold_font(12.0f), palette.text_weak);
    editors::same_line(8.0f);
    const editors::Response rule = ui.allocate({ 24.0f, 12.0f }, editors::Sense::Hover);
    // Rounding plus a half puts the one-point line on a pixel centre, which keeps it sharp: a
    // centre of 20.3 gives 20.5.
    const float y = std::round(rule.rect.center().y) + 0.5f;
    ui.painter().line_segment({ rule.rect.min.x, y }, { rule.rect.max.x, y }, { 1.0f, palette.line });

    constexpr float gap = 8.0f;
    // The buttons are measured before the first is drawn, as the group is pushed to the right edge
    // as a whole.
    float widths = 0.0f;
    for (const std::string_view label : labels)
        widths += dialog_button_width(ui, label);
    // Three labels have two gaps, 16 points. The zero case is separate because size() - 1 would
    // wrap around for an unsigned 0.
    widths += gap * static_cast<float>(labels.size() == 0 ? 0 : labels.size() - 1);
    editors::same_line(gap);
    const float room = ImGui::GetContentRegionAvail().x;
    if (room > widths)
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + room - widths);
    std::optional<std::size_t> clicked;
    std::size_t i = 0;
    // The title scopes the button ids, so equal labels under two headers stay distinct.
    ImGui::PushID(title.data(), title.data() + title.size());
    for (const std::string_view label : labels) {
        if (i > 0)
            editors::same_line(gap);
        if (dialog_button_fill(ui, label, std::nullopt).clicked)
            clicked = i;
        ++i;
    }
    ImGui::PopID();
    ImGui::Dummy({ 0.0f, 2.0f });
    return clicked;
}

std::string format_db_text(float value) {
    // -100 and below stand for off; parse_db_text turns the word back into -100. Other values are
    // shown without decimals, -12.4 as "-12 dB".
    if (value <= -100.0f)
        return panel::t("Off");
    char text[32];
    std::snprintf(text, sizeof text, "%.0f dB", static_cast<double>(value));
    return text;
}

std::optional<float> parse_db_text(std::string_view text) {
    std::string_view part = trim_blanks(text);
    // Cuts the unit and what follows it, so " -12 dB" becomes "-12". The unit is matched in this
    // spelling, and a bare number works too.
    if (const auto db = part.find("dB"); db != part.npos)
        part = trim_blanks(part.substr(0, db));
    if (editors::lower_case(part) == "off")
        return -100.0f;
    const std::optional<double> value = editors::read_decimal(part);
    // A number without a finite float value counts as unreadable, like plain words.
    if (!value || !std::isfinite(static_cast<float>(*value)))
        return std::nullopt;
    return static_cast<float>(*value);
}

RigAreaSizes rig_area_sizes(float available_width, std::optional<std::uint64_t> cab) noexcept {
    // Width divided by height for cabinets 0 to 8, in that order; cab indexes it directly.
    constexpr std::array<float, 9> ratios{ 1.1f, 1.1f, 1.75f, 1.75f, 1.0f, 1.15f, 1.0f, 0.62f, 0.85f };
    RigAreaSizes sizes;
    sizes.width = std::max(available_width, 560.0f);
    // Values past the table get a fixed box, which also keeps the index below within range.
    if (cab && *cab > 8) {
        sizes.cabinet = { 148.8f, 86.8f };
    } else {
        const float r = cab ? ratios[*cab] : 1.1f;
        // Only cabinet 7, with ratio 0.62, is narrow enough for the taller base height.
        const float h = r >= 0.8f ? 300.0f : 400.0f;
        // Shrinks the cabinet to leave 140 points of the width free, and never enlarges it. At
        // width 560, cabinet 2 is 525 wide, so s = 420 / 525 = 0.8 and the result is 260.4 by
        // 148.8.
        const float s = std::min((sizes.width - 140.0f) / (r * h), 1.0f);
        sizes.cabinet = { r * h * s * 0.62f, h * s * 0.62f };
    }
    // The head keeps 120 points free within its limits: 700 gives 580 by 168.2, 560 is raised to
    // 520, and 1000 is held at 760.
    const float aw = std::clamp(sizes.width - 120.0f, 520.0f, 760.0f);
    sizes.head = { aw, 0.29f * aw };
    return sizes;
}

// Matches the service's words exactly. An unknown word becomes Other, which start_tone_download
// sends to the amp slot.
CaptureCategory category_from_online_gear(std::string_view gear) noexcept {
    if (gear == "amp")
        return CaptureCategory::Amp;
    if (gear == "full-rig" || gear == "amp-cab")
        return CaptureCategory::FullRig;
    if (gear == "pedal" || gear == "outboard")
        return CaptureCategory::Effect;
    if (gear == "ir" || gear == "cab")
        return CaptureCategory::Cab;
    return CaptureCategory::Other;
}

std::optional<CaptureCategory> classify_download(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error)
        return std::nullopt;
    std::vector<fs::path> paths;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            break;
        paths.push_back(it->path());
    }
    // Sorted so that the answer does not depend on the order in which the system lists the files.
    std::sort(paths.begin(), paths.end(),
              [](const fs::path& a, const fs::path& b) { return compare_paths(a.native(), b.native()) < 0; });
    // One WAV file settles it as a cabinet before a capture is opened, even if captures lie beside
    // it.
    for (const fs::path& path : paths)
        if (editors::lower_case(path.extension().native()) == ".wav")
            return CaptureCategory::Cab;
    for (const fs::path& path : paths) {
        // One bounded, checked reader for every capture file.
        const Result<CaptureInfo> info = read_capture_file(path);
        // The first file that reads as a capture decides for the whole folder; files that do not
        // are passed over.
        if (info)
            return category_from_word(info.value().category_word);
    }
    return std::nullopt;
}

void start_tone_download(const InsertParamHost& host, RigEditorState& state, const RemoteTone& tone) {
    const CaptureCategory category = category_from_online_gear(tone.gear);
    OnlineJob job;
    job.category = category;
    // Amps, full rigs and unknown gear share the amp slot, so a job started here never has the
    // Auto target.
    job.target = category == CaptureCategory::Effect ? JobTarget::Effect
                 : category == CaptureCategory::Cab  ? JobTarget::Cab
                                                     : JobTarget::Amp;
    // The slot is settled before anything is fetched, so a full board refuses an effect at once
    // instead of after the download.
    const std::optional<std::uint64_t> slot = next_free_pedal_slot(host);
    const std::optional<fs::path> library = capture_library_folder();
    if (category == CaptureCategory::Effect && !slot) {
        state.error_line = panel::t("The pedalboard is full: remove a pedal first.");
        return;
    }
    if (!library)
        return;
    job.slot = category == CaptureCategory::Effect ? *slot : 0;
    state.error_line.reset();
    state.status_line.reset();
    // Starts as working, so a poll that comes before the thread has run sees a job in progress.
    // Worker and state share ownership, and the cell lasts until both have let go.
    job.cell = std::make_shared<JobStateCell>(
        JobWorking{ editors::fill_placeholders(editors::tr("Opening {title}"), { { "title", tone.title } }) });
    try {
        // Everything is captured by value because the detached thread may outlive both the tone
        // and the editor state.
        std::thread([cell = job.cell, folder = *library, title = tone.title, id = tone.id, mark = job.cell->worker_mark()] {
            // An exception leaving a thread's function would end the process, so it becomes the
            // job's failure text instead.
            try {
                log::set_current_thread_name("tone3000");
                download_tone(folder, title, id, *cell);
            } catch (const std::exception& error) {
                set_job_state(*cell, JobFailed{ error.what() });
            }
        }).detach();
    } catch (const std::exception& error) {
        // Reached when the thread could not be started. The job is stored all the same, and the
        // next poll shows its error like that of a failed download.
        set_job_state(*job.cell, JobFailed{ error.what() });
    }
    state.job = std::move(job);
}

void collect_online_job(InsertParamHost& host, RigEditorState& state, RigEditorFrame& frame) {
    if (!state.job || !state.job->cell)
        return;
    const OnlineJobState now = read_job_state(*state.job->cell);
    if (std::holds_alternative<JobWaiting>(now) || std::holds_alternative<JobWorking>(now)) {
        frame.repaint_after = k_job_repaint;
        return;
    }
    // Taken out of the state before the result is handled, so a finished job is collected once.
    const OnlineJob job = std::move(*state.job);
    state.job.reset();
    if (const auto* failed = std::get_if<JobFailed>(&now)) {
        state.error_line = failed->text;
    } else if (std::holds_alternative<JobSignedIn>(now)) {
        // Lists and user from before the sign-in are dropped, so they are not shown for the new
        // account.
        state.tone_lists.clear();
        state.online_user.reset();
    } else if (const auto* done = std::get_if<JobDownloaded>(&now)) {
        collect_download(host, state, job, *done);
    }
}

RigEditorFrame rig_editor(editors::Ui& ui, InsertParamHost& host, std::span<const float> levels, RigEditorState& state,
                          FileDialogs* dialogs) {
    RigEditorFrame frame;
    const editors::Palette palette = editors::ui_palette(ui);
    // Ids are scoped to this insert, so the editors of two rigs do not share widget state.
    ImGui::PushID(("rig-editor " + std::to_string(host.id())).c_str());

    input_stage(ui, host, levels, state, palette);
    ImGui::Dummy({ 0.0f, 6.0f });
    rig_chain_strip(ui, host, state);

    const auto pedal_clicked = section_header(
        ui, panel::t("PEDALBOARD"), { panel::t("Effect captures…"), panel::t("Effects on TONE3000…") }, palette);
    // Index 0 is a click as well, so the value is compared and not just its presence; the next
    // branch takes the second button.
    if (pedal_clicked == std::optional<std::size_t>(0)) {
        if (const auto slot = next_free_pedal_slot(host)) {
            state.picker = OpenPicker{ PickerMode::Effect, *slot };
            state.search.clear();
        } else {
            host.notify(panel::t("The pedalboard is full: remove a pedal first."));
        }
    } else if (pedal_clicked) {
        state.browser_gear = 1;
        state.browser_list = 0;
    }
    pedalboard(ui, host, state);

    const auto amp_clicked = section_header(ui, panel::t("AMP AND CABINET"),
                                            { panel::t("All amps…"), panel::t("Amps on TONE3000…"), panel::t("Impulses…"),
                                              panel::t("Cabs on TONE3000…") },
                                            palette);
    if (amp_clicked) {
        switch (*amp_clicked) {
        case 0: state.picker = OpenPicker{ PickerMode::Amp, 0 }; state.search.clear(); break;
        case 1: state.browser_gear = 0; state.browser_list = 0; break;
        case 2: state.picker = OpenPicker{ PickerMode::Cab, 0 }; state.search.clear(); break;
        default: state.browser_gear = 2; state.browser_list = 0; break;
        }
    }

    // A missing parameter stays distinct from cabinet 0, and rig_area_sizes then uses its default
    // ratio.
    const std::optional<std::uint64_t> cab =
        host.index_of("cab") ? std::optional<std::uint64_t>(param_index(host, "cab")) : std::nullopt;
    const RigAreaSizes sizes = rig_area_sizes(ui.available_width(), cab);
    ImGui::Dummy({ 0.0f, 10.0f });
    // Room without an id of its own: the head's knobs and plate inside it
    // must get the pointer.
    ImGui::Dummy({ sizes.width, 30.0f + sizes.head.y });
    const Rect amp_area{ ImGui::GetItemRectMin(), ImGui::GetItemRectMax() };
    const float amp_middle = amp_area.center().x;
    // The amp's rect is 52 points wider than the head on both sides. It starts 12 points below the
    // top of its area, which leaves 18 of the extra 30 beneath.
    const float amp_half = (sizes.head.x + 104.0f) / 2.0f;
    const Rect amp_rect{ { amp_middle - amp_half, amp_area.min.y + 12.0f },
                         { amp_middle + amp_half, amp_area.min.y + 12.0f + sizes.head.y } };
    // The list as it stands; the first call starts the first scan.
    const std::shared_ptr<const CaptureLibrary> library = capture_library({}, false);
    amp_section(ui, host, state, amp_rect, library.get());
    ImGui::Dummy({ sizes.width, 36.0f + sizes.cabinet.y });
    cabinet_section(ui, host, { ImGui::GetItemRectMin(), ImGui::GetItemRectMax() }, sizes.cabinet, dialogs);

    // Comes before the dialogs because a finished download resets the picker, which is then not
    // drawn in this frame.
    collect_online_job(host, state, frame);
    // Dialogs come last, after the sections whose clicks open them, so they appear in the frame of
    // the click.
    if (state.picker)
        picker_dialog(ui, host, state, dialogs);
    if (state.browser_gear != k_browser_closed)
        if (auto picked = browser_dialog(ui, state))
            start_tone_download(host, state, *picked);
    ImGui::PopID();
    return frame;
}

} // namespace orvella::ui
