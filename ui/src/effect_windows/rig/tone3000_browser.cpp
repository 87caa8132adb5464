/*
 * Draws the dialog in one call per part, body or footer, and passes choices on through
 * BrowserView, while longer-lived data goes into the RigEditorState it points to. The body puts
 * the status strip first, then either the sign-in prompt or the sidebar beside tone_list_area,
 * which fills `view.picked`. The prompt's button and the footer's search button both run
 * start_sign_in, and the strip then reports on the job it stored. Signing out empties the cached
 * lists and the user's slot, so the next account starts with neither.
 */
#include "effect_windows/rig/tone3000_browser.hpp"

#include "effect_windows/rig/amp_section.hpp"
#include "effect_windows/rig/remote_image.hpp"
#include "effect_windows/rig/rig_editor.hpp"

#include "dialogs/dialog_controls.hpp"
#include "tone3000/online_requests.hpp"
#include "tone3000/online_session.hpp"
#include "tone3000/online_sign_in.hpp"

#include "orvella/ui/captures/capture_library.hpp"

#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/paint/hardware.hpp>
#include <orvella/editors/text/text_case.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <imgui.h>

#include <chrono>

namespace orvella::ui {
namespace {

using namespace std::chrono_literals;
using editors::Rect;
using editors::Rgba;
using editors::Vec2;

// Fixed, so the dialog keeps its size when it changes between the prompt and the list, or when the
// status strip gains a line.
constexpr float k_body_height = 540.0f;
constexpr float k_sidebar_width = 170.0f;

// Takes the English text and translates it before the capitals are applied, so the lookup gets the
// text as the callers wrote it.
void caption(editors::Ui& ui, std::string_view text, const editors::Palette& palette) {
    editors::label(ui, editors::upper_case(editors::tr(text)), editors::FontId{ editors::proportional_family, 10.5f },
                   palette.text_weak);
}

// Writes the clicked tab's index straight into the view. browser_body runs it before
// tone_list_area, so a click already changes the list drawn in the same frame.
void sidebar(editors::Ui& ui, BrowserView& view, const editors::Palette& palette) {
    caption(ui, "Gear", palette);
    // The index is the GearTab value: gear_values and tone_fits_tab take 1 as effects, 2 as cabs
    // and anything else as amps, so reordering these labels means changing both.
    const std::string_view gears[] = { "Amps", "Effects", "Cabs" };
    for (std::uint8_t i = 0; i < 3; ++i) {
        ImGui::PushID(i);
        if (nav_tab(ui, view.gear == i, editors::tr(gears[i])))
            view.gear = i;
        ImGui::PopID();
    }
    ImGui::Dummy({ 0.0f, 10.0f });
    caption(ui, "Lists", palette);
    // browser_body casts the index to ListTab without a check, so the order here has to follow
    // that enum's values.
    const std::string_view lists[] = { "Trending", "Latest", "My favorites", "My downloads" };
    for (std::uint8_t i = 0; i < 4; ++i) {
        // Offset by 10 so that these tabs get the ids 10 to 13, apart from the gear tabs' 0 to 2
        // in the same window.
        ImGui::PushID(10 + i);
        if (nav_tab(ui, view.list == i, editors::tr(lists[i])))
            view.list = i;
        ImGui::PopID();
    }
}

/** The head, knobs and cabinet of the prompt, from the area's corner. */
void paint_prompt_rig(editors::Painter& painter, Vec2 corner) {
    // The measures assume the 360 by 220 area that sign_in_prompt reserves. The head spans x 40 to
    // 320 and the cabinet 80 to 280, both centred on 180; the cabinet starts at 14 + 80 + 4 = 98
    // and ends at 208, inside the area.
    const AmpHeadStyle plexi = amp_head_style(AmpStyle::Plexi);
    const Rect head = Rect::from_min_size({ corner.x + 40.0f, corner.y + 14.0f }, { 280.0f, 80.0f });
    const editors::AmpHeadLayout layout = editors::paint_amp_head(painter, head, gear_style(plexi), "TONE3000");
    const Rect face = layout.controls;
    const float values[] = { 0.3f, 0.4f, 0.5f, 0.6f, 0.7f };
    const float offsets[] = { 22.0f, 60.0f, 98.0f, 136.0f, 174.0f };
    for (int i = 0; i < 5; ++i)
        editors::paint_hardware_knob(painter, plexi.knob, plexi.lettering, face.min.x + offsets[i],
                                     face.center().y + 2.0f, 32.0f, values[i]);
    const Rect cabinet = Rect::from_min_size({ head.min.x + 40.0f, head.max.y + 4.0f }, { 200.0f, 110.0f });
    editors::paint_cabinet(painter, cabinet, 2, gear_style(amp_head_style(AmpStyle::Voxy)));
}

// Shifts the layout cursor by half the spare room: with 600 points available and a width of 360 it
// moves 120. An item wider than the room stays at the left edge. It affects just the next item, so
// it has to come directly before it.
void centre_next(editors::Ui& ui, float width) {
    const float room = ui.available_width();
    if (room > width)
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (room - width) / 2.0f);
}

void sign_in_prompt(editors::Ui& ui, RigEditorState& state, const editors::Palette& palette) {
    centre_next(ui, 360.0f);
    editors::Response area = ui.allocate({ 360.0f, 220.0f }, editors::Sense::Hover);
    editors::Painter painter = ui.painter();
    paint_prompt_rig(painter, area.rect.min);

    ImGui::Dummy({ 0.0f, 14.0f });
    const float text_width = 480.0f;
    centre_next(ui, text_width);
    // The painter works in screen coordinates, hence the screen position, read after centring.
    const Vec2 origin = ImGui::GetCursorScreenPos();
    const Rect text = paint_wrapped_text(
        ui, painter, origin, text_width,
        editors::tr("TONE3000 shares thousands of free amp, effect and cabinet captures. Sign in (free account) to browse "
                    "them here."),
        editors::FontId{ editors::proportional_family, 14.0f }, palette.text);
    // Reserves the height the wrapped text turned out to have, which depends on the language, so
    // that the button lands below it.
    ImGui::Dummy({ text_width, text.height() });

    ImGui::Dummy({ 0.0f, 12.0f });
    const std::string button(editors::tr("Sign in to TONE3000…"));
    centre_next(ui, editors::text_button_width(ui, button) + 24.0f);
    if (editors::accent_button(ui, true, button).clicked)
        start_sign_in(state);
    ImGui::Dummy({ 0.0f, 6.0f });
    const std::string hint(editors::tr("Your browser opens; come back here once signed in."));
    const editors::FontId hint_font{ editors::proportional_family, 11.0f };
    centre_next(ui, ui.fonts().text_size(hint, hint_font).x);
    editors::label(ui, hint, hint_font, palette.text_weak);
}

// Each BeginChild is paired with an EndChild whatever it returns, as ImGui requires. The inner
// children have height 0, which takes what the status strip left of the body.
void browser_body(editors::Ui& ui, BrowserView& view) {
    RigEditorState& state = *view.state;
    const editors::Palette palette = editors::ui_palette(ui);
    ImGui::BeginChild("tone3000-body", { 0.0f, k_body_height }, false, ImGuiWindowFlags_NoScrollbar);
    online_status_strip(ui, state);
    if (view.signed_in) {
        ImGui::BeginChild("tone3000-sidebar", { k_sidebar_width, 0.0f }, false, ImGuiWindowFlags_NoScrollbar);
        sidebar(ui, view, palette);
        ImGui::EndChild();
        editors::same_line(0.0f);
        // No scrollbar here: the card grid inside tone_list_area is a scrolling child of its own,
        // and the filter row above it stays in place.
        ImGui::BeginChild("tone3000-list", { 0.0f, 0.0f }, false, ImGuiWindowFlags_NoScrollbar);
        tone_list_area(ui, state.tone_filter, state.tone_lists, view.gear, static_cast<ListTab>(view.list), view.picked);
        ImGui::EndChild();
    } else {
        ImGui::Dummy({ 0.0f, 30.0f });
        sign_in_prompt(ui, state, palette);
    }
    ImGui::EndChild();
}

void user_line(editors::Ui& ui, RigEditorState& state, const editors::Palette& palette) {
    // The fetch starts on the first signed-in frame. The slot then stays in the state, so later
    // frames just read it; signing out resets it, which makes the next signed-in frame fetch
    // again.
    if (!state.online_user) {
        auto slot = std::make_shared<JobSlot<OnlineUser>>();
        start_fetch_user(slot);
        state.online_user = std::move(slot);
    }
    const auto now = (*state.online_user)->read();
    if (std::holds_alternative<JobSlot<OnlineUser>::Pending>(now)) {
        // The answer comes from a worker and causes no input event, so without this an idle window
        // would not show it until something else redraws it. A finished slot without a user falls
        // through both branches and leaves the name out.
        ui.request_repaint_after(150ms);
    } else if (const auto* user = std::get_if<OnlineUser>(&now)) {
        editors::Response avatar = ui.allocate({ 22.0f, 22.0f }, editors::Sense::Hover);
        editors::Painter painter = ui.painter();
        paint_remote_image(ui, painter, avatar.rect, user->avatar_url);
        editors::same_line(8.0f);
        editors::label(ui, user->name, ui.style().font(editors::TextStyle::Body), palette.text);
        editors::same_line(12.0f);
    }
    if (dialog_button_fill(ui, editors::tr("Sign out"), std::nullopt).clicked) {
        // The lists include the account's own favorites and downloads, so they go together with
        // the session. `view.signed_in` was worked out before this frame, so the prompt replaces
        // the list from a later frame on.
        sign_out();
        state.tone_lists.clear();
        state.online_user.reset();
    }
    editors::same_line(12.0f);
    editors::label(ui, editors::tr("A click on a tone downloads it and loads it"),
                   editors::FontId{ editors::proportional_family, 11.5f }, palette.text_weak);
    // Keeps the layout on this line, so that bottom_row can place its two buttons on the right of
    // the same row.
    editors::same_line(0.0f);
}

void bottom_row(editors::Ui& ui, BrowserView& view) {
    RigEditorState& state = *view.state;
    const editors::Palette palette = editors::ui_palette(ui);
    if (view.signed_in)
        user_line(ui, state, palette);
    // The same strings position the buttons and label them; changing one use without the other
    // would misplace the row.
    const std::string search(editors::tr("Search all of TONE3000…"));
    const std::string close(editors::tr("Close"));
    move_to_footer_right(ui, { search, close });
    editors::Response all = dialog_button_fill(ui, search, std::nullopt);
    editors::attach_tooltip(all, editors::tr("Search the whole catalog in your browser; the tone you pick is downloaded "
                                             "and loaded here"));
    // The same call serves both cases: signed in it leads to the service's tone picker, signed out
    // to the sign-in.
    if (all.clicked)
        start_sign_in(state);
    editors::same_line(8.0f);
    if (dialog_button_fill(ui, close, std::nullopt).clicked)
        view.close_requested = true;
}

} // namespace

void online_status_strip(editors::Ui& ui, RigEditorState& state) {
    const editors::Palette palette = editors::ui_palette(ui);
    const editors::FontId font = ui.style().font(editors::TextStyle::Body);
    if (state.job && state.job->cell) {
        // The state is read once into a local, so the test for waiting and the progress text come
        // from the same moment even if the job moves on meanwhile.
        const OnlineJobState now = read_job_state(*state.job->cell);
        std::string text;
        if (std::holds_alternative<JobWaiting>(now))
            text = std::string(editors::tr("TONE3000: finish in your browser…"));
        else if (const auto* working = std::get_if<JobWorking>(&now))
            text = working->text;
        dialog_spinner(ui, palette.text_weak);
        editors::label(ui, text, font, palette.text);
    }
    if (state.error_line)
        editors::label(ui, *state.error_line, font, editors::Rgba::rgb(232, 72, 72));
    if (state.status_line)
        editors::label(ui, *state.status_line, font, palette.accent);
}

void start_sign_in(RigEditorState& state) {
    // Checked before the error line is cleared, so an earlier message stays when there is no
    // folder.
    const std::optional<std::filesystem::path> library = capture_library_folder();
    if (!library)
        return;
    state.error_line.reset();
    auto cell = begin_sign_in(*library);
    // A failed start leaves `state.job` as it was; on success the new job replaces whatever job
    // was held there.
    if (!cell) {
        state.error_line = cell.error().message;
        return;
    }
    OnlineJob job;
    job.target = JobTarget::Auto;
    job.cell = std::move(*cell);
    state.job = std::move(job);
}

// The whole row is one click area and the label is painted over it, so a click beside the text
// counts too. The caller sets an ImGui id around each call to tell the tabs apart.
bool nav_tab(editors::Ui& ui, bool selected, std::string_view label) {
    const editors::Palette palette = editors::ui_palette(ui);
    editors::Response row = ui.allocate({ std::max(1.0f, ui.available_width()), 30.0f }, editors::Sense::Click);
    editors::Painter painter = ui.painter();
    if (selected)
        painter.rect_filled(row.rect, 6.0f, editors::scale_opacity(palette.accent, 0.25f));
    else if (row.hovered)
        painter.rect_filled(row.rect, 6.0f, palette.widget_hover_fill);
    // The accent bar is 3 points wide and inset by 6 at both ends, which makes it 18 points high
    // in the 30-point row.
    if (selected)
        painter.rect_filled({ { row.rect.min.x, row.rect.min.y + 6.0f }, { row.rect.min.x + 3.0f, row.rect.max.y - 6.0f } },
                            2.0f, palette.accent);
    const Vec2 at{ row.rect.min.x + 12.0f, row.rect.center().y };
    const editors::Anchor left_middle{ editors::Align::Min, editors::Align::Center };
    if (selected)
        painter.text(at, left_middle, label, editors::semibold_font(13.0f), palette.text);
    else
        painter.text(at, left_middle, label, editors::FontId{ editors::proportional_family, 13.0f },
                     editors::scale_opacity(palette.text, 0.85f));
    if (row.hovered)
        ui.set_cursor(editors::CursorIcon::PointingHand);
    return row.clicked;
}

void tone3000_browser(editors::Ui& ui, BrowserView& view, BrowserPart part) {
    // Both parts dereference the state without a further check, so a view without one draws
    // nothing.
    if (view.state == nullptr)
        return;
    if (part == BrowserPart::Body)
        browser_body(ui, view);
    else
        bottom_row(ui, view);
}

} // namespace orvella::ui
