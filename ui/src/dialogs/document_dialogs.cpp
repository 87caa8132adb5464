// The bodies of the unsaved-changes, recovery, About and Error dialogs, and
// the texts their owner builds for them.
#include "orvella/ui/dialogs/document_dialogs.hpp"

#include "dialogs/dialog_controls.hpp"
#include "dialogs/site_address.hpp"

#include "orvella/core/text.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <initializer_list>
#include <system_error>

namespace orvella::ui {

namespace fs = std::filesystem;
using editors::Palette;
using editors::Rect;
using editors::Rgba;
using editors::Vec2;

namespace {

constexpr editors::FontId k_caption_font{ editors::proportional_family, 13.0f };
constexpr editors::FontId k_section_font{ editors::semibold_family, 10.5f };
constexpr editors::FontId k_credit_heading_font{ editors::semibold_family, 13.0f };
constexpr editors::FontId k_credit_font{ editors::proportional_family, 13.0f };
// Width and height of a caption's cell, in points. Values start at one fixed column however short
// the caption is, so a caption has to fit in 200 points in each language.
constexpr Vec2 k_caption_cell{ 200.0f, 24.0f };
constexpr float k_credits_margin = 10.0f;
constexpr float k_credit_line_gap = 3.0f;
// The whole distance between two groups, not an addition to the line gap; about_credits subtracts
// the line gap before using it.
constexpr float k_credit_group_gap = 6.0f;
// Replaces the palette's accent in the strip under the error dialog's header, in light and dark
// themes alike.
constexpr Rgba k_error_accent = Rgba::rgb(232, 72, 72);

// Copies the translation into an owned string, so a DialogSpec or a button label does not depend
// on how long the translated text lives.
std::string text(std::string_view english) {
    return std::string(editors::tr(english));
}

// The id ends up in the toolkit's window name, so it has to differ between dialogs and stay
// untranslated. Fields not set here keep DialogSpec's defaults; error_dialog_spec changes two of
// them afterwards.
DialogSpec modal_spec(std::string id, std::string title, std::string subtitle, float width) {
    DialogSpec spec;
    spec.id = std::move(id);
    spec.title = std::move(title);
    spec.subtitle = std::move(subtitle);
    spec.width = width;
    spec.modal = true;
    return spec;
}

// Extra room below the last item, on top of the row spacing.
void space(float points) {
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + points);
}

// A caption painted at the left of a fixed cell, then its value beside it
// as an ordinary label, both on the cell's middle.
void caption_row(std::string_view caption, Rgba caption_colour, std::string_view value,
                 editors::Ui& ui) {
    // Taken before painting, since both texts and the room reserved at the end are measured from
    // this point.
    const Vec2 at = ImGui::GetCursorScreenPos();
    const float middle = at.y + k_caption_cell.y / 2;
    editors::Painter painter = ui.painter();
    painter.text({ at.x, middle }, { editors::Align::Min, editors::Align::Center }, caption,
                 k_caption_font, caption_colour);
    // With the 8 point spacing that frame_layout sets for the content, the value starts 200 + 8 =
    // 208 points right of the caption.
    const float value_x = at.x + k_caption_cell.x + ImGui::GetStyle().ItemSpacing.x;
    const Rect shown =
        painter.text({ value_x, middle }, { editors::Align::Min, editors::Align::Center }, value,
                     ui.style().font(editors::TextStyle::Body), editors::ui_palette(ui).text);
    // Text put down by the painter takes no room in the layout. This reserves it, from the
    // caption's left edge to the value's right end and one cell high; without it the next row
    // would be drawn over this one.
    ui.allocate({ shown.max.x - at.x, k_caption_cell.y }, editors::Sense::Hover);
}

// Strong small text in the secondary colour, with 4 points before and 2
// after: the heading of a group of rows.
void section_label(std::string_view english, editors::Ui& ui) {
    space(4.0f);
    editors::label(ui, editors::tr(english), k_section_font, editors::ui_palette(ui).text_weak);
    space(2.0f);
}

// One group of the credits: its heading in strong text, then its lines in
// weak text, shown as written (they name works, not the interface).
void credit_group(editors::Ui& ui, const Palette& palette, std::string_view heading,
                  std::initializer_list<std::string_view> lines) {
    // The heading has to arrive translated, as about_credits passes it; only the lines go through
    // the translation here.
    editors::label(ui, heading, k_credit_heading_font, palette.text);
    // The authors' names and the licences stay as they are in every language.
    for (std::string_view line : lines)
        editors::label(ui, editors::tr(line), k_credit_font, palette.text_weak);
}

} // namespace

// The project's name becomes the subtitle as given, without translation.
DialogSpec unsaved_dialog_spec(std::string project) {
    return modal_spec("unsaved", text("Unsaved changes"), std::move(project), 460.0f);
}

DialogSpec recovery_dialog_spec() {
    return modal_spec("recovery", text("Recover unsaved work?"),
                      text("Changes kept by the autosave"), 500.0f);
}

DialogSpec about_dialog_spec() {
    return modal_spec("about", "Orvella",
                      text("A free digital audio workstation: record, edit, mix and master music"),
                      600.0f);
}

DialogSpec error_dialog_spec() {
    DialogSpec spec =
        modal_spec("error", text("Error"), text("Orvella could not do what was asked"), 500.0f);
    spec.accent = k_error_accent;
    // Makes show_dialog close the card on Return and ignore a click on the backdrop, so a stray
    // click does not take the message away. Escape closes it either way.
    spec.read_before_closing = true;
    return spec;
}

// ---- unsaved changes --------------------------------------------------------

void unsaved_changes_prompt(UnsavedPrompt& state, editors::Ui& ui, DialogPart part) {
    // frame_layout calls the body twice a frame, first for the content and then for the footer, so
    // each pass draws its own part only. The answer stays untouched until a button is clicked;
    // closing by Escape or the header is reported by show_dialog's return value, not here.
    if (part == DialogPart::Content) {
        dialog_text(
            ui, editors::fill_placeholders(editors::tr("Save the changes to \"{project}\" first?"),
                                           { { "project", state.project } }));
        dialog_note(ui,
                    editors::tr("Without saving, the changes made since the last save are lost."));
        return;
    }
    if (dialog_button_fill(ui, editors::tr("Don't save"), std::nullopt).clicked)
        state.answer = UnsavedChoice::DontSave;
    // Continues the row begun by the button above: Cancel and Save go to the right end, away from
    // "Don't save".
    unsaved_changes_buttons(state.answer, ui);
}

// Expects an item already in the footer row, since it starts by staying on that line. The answer
// is written only on a click, so an earlier value survives the frames without one.
void unsaved_changes_buttons(std::optional<UnsavedChoice>& answer, editors::Ui& ui) {
    const std::string cancel = text("Cancel");
    const std::string save = text("Save");
    editors::same_line(k_dialog_button_gap);
    // Gets the same strings the buttons below show, in the same order, because the room they need
    // at the right depends on their texts. A button added here needs its label in this list too.
    move_to_footer_right(ui, { cancel, save });
    if (dialog_button_fill(ui, cancel, std::nullopt).clicked)
        answer = UnsavedChoice::Cancel;
    editors::same_line(k_dialog_button_gap);
    if (dialog_button(ui, save, true).clicked)
        answer = UnsavedChoice::Save;
}

// ---- recovery ---------------------------------------------------------------

void recovery_prompt(RecoveryPrompt& state, editors::Ui& ui, DialogPart part) {
    if (part == DialogPart::Content) {
        dialog_text(ui, editors::fill_placeholders(
                            editors::tr("Orvella has an autosave of {what} with changes that "
                                        "were never saved, probably because it closed "
                                        "unexpectedly."),
                            { { "what", state.what } }));
        // The age is optional: without one, as when recovery_age finds no usable time, the row is
        // left out and the rest of the text stands alone.
        if (state.age)
            recovery_age_row(editors::tr("Autosaved"), editors::ui_palette(ui).text, *state.age,
                             ui);
        dialog_note(
            ui,
            editors::tr("Discard deletes the autosave. Closing this window keeps it, to decide the "
                        "next time the project opens."));
        return;
    }
    if (dialog_button_fill(ui, editors::tr("Discard"), std::nullopt).clicked)
        state.answer = RecoveryChoice::Discard;
    recovery_button(state.answer, ui);
}

void recovery_age_row(std::string_view caption, Rgba caption_colour, std::string_view age,
                      editors::Ui& ui) {
    caption_row(caption, caption_colour, age, ui);
}

void recovery_button(std::optional<RecoveryChoice>& answer, editors::Ui& ui) {
    const std::string recover = text("Recover");
    editors::same_line(k_dialog_button_gap);
    move_to_footer_right(ui, { recover });
    if (dialog_button(ui, recover, true).clicked)
        answer = RecoveryChoice::Recover;
}

// Gives the words put in place of {what} in recovery_prompt. A path such as "/music/Song.ext"
// gives "Song" in quotes, without folder or extension; no path gives a translated phrase without
// quotes.
std::string recovery_what(const std::optional<fs::path>& project) {
    if (!project)
        return text("an untitled project");
    // The library's stem keeps a name whose only dot leads it whole.
    return "\"" + utf8_lossy(project->stem().native()) + "\"";
}

// Picks the first unit whose limit lies above the age and divides with the remainder dropped: 59
// gives "59 s ago", 60 gives "1 min ago", 7300 gives "2 h ago". A negative age would land in the
// seconds row with its minus sign, so callers pass zero or more, as recovery_age does.
std::string recovery_age_text(std::int64_t seconds) {
    struct Unit {
        std::int64_t below;
        std::int64_t size;
        std::string_view english;
    };
    // Has to stay in ascending order of limit, since the search stops at the first match.
    static constexpr Unit units[] = {
        { 60, 1, "{n} s ago" },
        { 3600, 60, "{n} min ago" },
        { 86400, 3600, "{n} h ago" },
    };
    for (const Unit& unit : units)
        if (seconds < unit.below)
            return editors::fill_placeholders(editors::tr(unit.english),
                                              { { "n", std::to_string(seconds / unit.size) } });
    // Reached from 86400 seconds up, with no larger unit: 200000 / 86400 gives 2 days.
    return editors::fill_placeholders(editors::tr("{n} days ago"),
                                      { { "n", std::to_string(seconds / 86400) } });
}

std::optional<std::string> recovery_age(const fs::path& autosave,
                                        std::chrono::system_clock::time_point now) {
    // The overload with an error code reports a missing or unreadable file without throwing; the
    // age is then simply unknown.
    std::error_code error;
    const fs::file_time_type written = fs::last_write_time(autosave, error);
    if (error)
        return std::nullopt;
    // File times may count from another epoch than the system clock, so they are converted before
    // being compared with now.
    const auto then = std::chrono::file_clock::to_sys(written);
    // A file dated in the future, for instance after the clock was set back, has no sensible age.
    // Stopping here also keeps the seconds below from being negative.
    if (then > now)
        return std::nullopt;
    return recovery_age_text(std::chrono::floor<std::chrono::seconds>(now - then).count());
}

// ---- About ------------------------------------------------------------------

void about_body(AboutState& state, editors::Ui& ui, DialogPart part) {
    const Palette palette = editors::ui_palette(ui);
    if (part == DialogPart::Content) {
        section_label("This copy", ui);
        about_version_row(editors::tr("Version"), palette.text, state.version, ui);
        space(8.0f);
        section_label("Credits", ui);
        // The panel's paint goes under its lines, drawn after them.
        const CreditsLook look = credits_look(palette);
        ImDrawList* list = ImGui::GetWindowDrawList();
        // The panel's height is known only once its lines are laid out, so the lines are drawn
        // first into channel 1 and the panel afterwards into channel 0; the merge puts channel 0
        // underneath. Splits of one list do not nest, so about_credits must not split it again.
        list->ChannelsSplit(2);
        list->ChannelsSetCurrent(1);
        const Vec2 top = ImGui::GetCursorScreenPos();
        // The item width pushed by frame_layout: the card's width less both margins, 600 - 40 =
        // 560 when the screen has room for the full card.
        const float width = ImGui::CalcItemWidth();
        ImGui::SetCursorScreenPos({ top.x + k_credits_margin, top.y + k_credits_margin });
        // The group makes each new line start at the indented position instead of the window's
        // left edge, and its rectangle then gives the bottom of the last line.
        ImGui::BeginGroup();
        about_credits(ui);
        ImGui::EndGroup();
        const Rect panel{ top, { top.x + width, ImGui::GetItemRectMax().y + k_credits_margin } };
        list->ChannelsSetCurrent(0);
        ui.painter().rect(panel, look.radius, look.fill, { 1.0f, look.border });
        list->ChannelsMerge();
        // Goes back to the corner and lays the whole panel out as one item. Otherwise the layout
        // would continue from the end of the text, inside the panel's bottom margin.
        ImGui::SetCursorScreenPos(top);
        ImGui::Dummy({ panel.width(), panel.height() });
        space(8.0f);
        return;
    }
    // The button is tested first, so it is drawn even when no handler is set; a click then does
    // nothing.
    if (dialog_button_fill(ui, editors::tr("Source code"), std::nullopt).clicked &&
        state.open_address)
        state.open_address(site_page("source"));
    editors::same_line(k_dialog_button_gap);
    editors::Response copy = dialog_button_fill(ui, editors::tr("Copy the version"), std::nullopt);
    editors::attach_tooltip(copy, editors::tr("For a bug report: the version and the system"));
    if (copy.clicked)
        ImGui::SetClipboardText(version_line(state.version).c_str());
    editors::same_line(k_dialog_button_gap);
    move_to_footer_right(ui, { editors::tr("Close") });
    dialog_close_button(state.done, ui);
}

void about_version_row(std::string_view caption, Rgba caption_colour, std::string_view value,
                       editors::Ui& ui) {
    caption_row(caption, caption_colour, value, ui);
}

void about_credits(editors::Ui& ui) {
    const Palette palette = editors::ui_palette(ui);
    // Replaces the content's 8 point row spacing by 3 for the credits alone; the pop at the end
    // has to match, or the rows after the panel would close up too.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, k_credit_line_gap));
    credit_group(ui, palette, editors::tr("Kesto-Trigger drum samples"),
                 { "Karoryfer Samples: three drum sets (CC0 1.0)",
                   "A drum sample set by its three authors (CC0 1.0)",
                   "The DrumGizmo team: two drum kits (CC BY 4.0)" });
    // The spacing after the last line already gives 3 points, so 6 - 3 = 3 more make the gap
    // between groups 6.
    space(k_credit_group_gap - k_credit_line_gap);
    credit_group(ui, palette, editors::tr("Kesto-Amp captures and cabinets"),
                 { "Neural Amp Modeler community captures by five contributors (GPL v3)",
                   "Guitarix cabinet impulse responses (GPL v2 or later)" });
    ImGui::PopStyleVar();
}

CreditsLook credits_look(const Palette& palette) noexcept {
    CreditsLook look;
    look.radius = editors::button_corner_radius(static_cast<float>(palette.corner_radius) + 2.0f);
    // In a dark theme the panel is a well darkened by a quarter with the plain line colour around
    // it; in a light one it is white, its border moved halfway to white.
    if (palette.dark) {
        look.fill = editors::mixed_toward_black(palette.well, 0.25f);
        look.border = palette.line;
    } else {
        look.fill = editors::white;
        look.border = editors::move_toward(palette.line, editors::white, 0.5);
    }
    return look;
}

// Version "1.2" gives "Orvella 1.2 (", then the build's system and processor with a space between,
// then ")". Nothing is translated, so the copied line reads the same in every interface language.
std::string version_line(std::string_view version) {
    std::string line = "Orvella ";
    line += version;
    line += " (";
    line += k_build_system;
    line += ' ';
    line += k_build_processor;
    line += ')';
    return line;
}

// ---- Error ------------------------------------------------------------------

void error_body(ErrorState& state, editors::Ui& ui, DialogPart part) {
    if (part == DialogPart::Content) {
        dialog_text(ui, state.message);
        return;
    }
    // Copies exactly the text shown above and leaves the dialog open, since only the OK button is
    // handed the done flag.
    if (dialog_button_fill(ui, editors::tr("Copy the message"), std::nullopt).clicked)
        ImGui::SetClipboardText(state.message.c_str());
    editors::same_line(k_dialog_button_gap);
    move_to_footer_right(ui, { editors::tr("OK") });
    dialog_ok_button(state.done, ui);
}

} // namespace orvella::ui
