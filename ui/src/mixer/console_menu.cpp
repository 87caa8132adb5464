/*
 * Shows which console colours an owner and lets the user change it, through a dot with a popup and
 * menus that other widgets can host. effective_console settles which console applies, and the dot
 * paints from its answer. Picks and slider moves for a track go into the document's history as
 * edits that look the track up again by id, so no pointer from the drawing code is carried into an
 * edit.
 */
#include "mixer/console_menu.hpp"

#include "mixer/console_models.hpp"
#include "mixer/console_panel.hpp"
#include "menus/panel_text.hpp"

#include "orvella/ui/menus/menu_rows.hpp"

#include "document/notice_text.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/popup_place.hpp>

#include <imgui.h>

#include <optional>
#include <string>

namespace orvella::ui {
namespace {

using detail::notice_text;
using editors::Rgba;

// An empty `console` removes the track's own one, so that it follows the project again. No merge
// key is given, unlike for the amount slider, and an id without a track leaves the project as it
// was.
void set_track_console(Document& document, std::uint64_t track_id, std::optional<Console> console) {
    document.history.edit(notice_text("Track console"), std::nullopt, [&](Project& p) {
        if (Track* track = p.track_mut(track_id))
            track->console = console;
    });
}

std::string model_description(ConsoleModel model) {
    const ConsoleModelInfo& info = console_model_info(model);
    std::string text(editors::tr(info.description));
    if (!info.inspiration.empty())
        text.append("\n").append(editors::tr(info.inspiration));
    return text;
}

// Kind and id together, since owners of different kinds may share an id; the colon keeps the two
// numbers apart. Kind 0 with id 7 gives "console-dot0:7".
std::string popup_id(ChainOwner owner) {
    return "console-dot" + std::to_string(static_cast<int>(owner.kind)) + ":" + std::to_string(owner.id);
}

} // namespace

void console_color_menu(editors::Ui& ui, Document& document, std::uint64_t track_id) {
    const Project& project = document.project();
    const Track* track = project.track(track_id);
    // Copies of the track's console and the project's amount, so the rows below do not depend on
    // records that an edit may replace.
    const std::optional<Console> own = track != nullptr ? track->console : std::nullopt;
    const float project_amount = project.console.amount;
    editors::label(ui, editors::tr("Console color"), { editors::semibold_family, ImGui::GetFontSize() },
                   editors::ui_palette(ui).text);
    const std::string follow =
        notice_text("As the project ({name})", { { "name", console_model_name(project.console.model) } });
    // Marked when the track has no console of its own. Either kind of pick returns at once, so
    // nothing more is drawn from what was read before the edit.
    if (menu_choice_row(ui, follow, !own, std::nullopt)) {
        set_track_console(document, track_id, std::nullopt);
        return;
    }
    for (const ConsoleModel model : k_console_display_order) {
        const bool chosen = own && own->model == model;
        const bool clicked = menu_choice_row(ui, console_model_name(model), chosen,
                                             chosen ? std::optional<Rgba>(console_model_colour(model)) : std::nullopt);
        panel::last_item_tooltip(model_description(model));
        if (clicked) {
            // A change of model keeps the track's own amount; the first pick starts from the
            // project's. With the project at 40, a track without a console gets Iron at 40, and if
            // it is then set to 70, Velvet comes in at 70.
            set_track_console(document, track_id, Console{ model, own ? own->amount : project_amount });
            return;
        }
    }
    // A track that follows the project has no amount of its own to set, and Clean gets no slider
    // either.
    if (own && own->model != ConsoleModel::Clean)
        track_console_amount_row(ui, *own, document, track_id);
}

void track_console_amount_row(editors::Ui& ui, const Console& own, Document& document, std::uint64_t track_id) {
    const AmountSliderChange change = console_amount_slider(ui, "##track-console-amount", own.amount);
    // The key names the track, so the many changes of one drag can merge into one undo step
    // without taking in those of another track.
    if (change.changed)
        document.history.edit(notice_text("Track console"), "console-amount:" + std::to_string(track_id),
                              [&](Project& p) {
                                  if (Track* track = p.track_mut(track_id))
                                      track->console = Console{ own.model, change.value };
                              });
    // Comes after the edit, so a change arriving in the same frame as the end of the drag still
    // joins its step; the next drag then starts a new one.
    if (change.ended)
        document.history.merge_open = false;
}

// The flag says whether the console is the track's own. An id without a track falls back to the
// project's console, and a clip gets a neutral one, whatever the project uses.
EffectiveConsole effective_console(const Project& project, ChainOwner owner) {
    switch (owner.kind) {
    case ChainOwner::Kind::Track:
        if (const Track* track = project.track(owner.id); track != nullptr && track->console)
            return { *track->console, true };
        return { project.console, false };
    case ChainOwner::Kind::Master: return { project.console, false };
    case ChainOwner::Kind::Clip: break;
    }
    return { Console{ ConsoleModel::Clean, 50.0f }, false };
}

std::string console_dot_tooltip(const Console& console) {
    // Clean and an amount of 0 read the same, and so does a NaN amount. The project's off switch
    // is not considered, so a hollow dot may still name its model here.
    if (console.model == ConsoleModel::Clean || !(console.amount > 0.0f))
        return std::string(editors::tr("Console: neutral. Click to change it"));
    return notice_text("Console: {name}, {amount} %. Click to change it",
                       { { "name", console_model_name(console.model) },
                         { "amount", std::to_string(console_amount_whole(console.amount)) } });
}

editors::Response strip_console_dot(editors::Ui& ui, Document& document, ChainOwner owner) {
    const Project& project = document.project();
    const EffectiveConsole shown = effective_console(project, owner);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // This shift and the dot's 13 make up the 15 that the channel-strip header reserves at its
    // right end.
    ImGui::SetCursorScreenPos({ at.x + 2.0f, at.y });
    const std::string id = popup_id(owner);
    // Every dot calls its popup "console"; the owner's id on the stack keeps them apart, so it
    // stays pushed until the popup has ended.
    ImGui::PushID(id.c_str());
    editors::Response r = ui.allocate({ 13.0f, 13.0f }, editors::Sense::Click);
    const editors::Vec2 centre = r.rect.center();
    const Rgba colour = console_model_colour(shown.console.model);
    editors::Painter p = ui.painter();
    // Filled only when the console takes effect; otherwise a dimmed outline still hints at the
    // chosen model. The outer ring is separate and marks a track's own console, even a neutral
    // one.
    if (shown.console.model != ConsoleModel::Clean && shown.console.amount > 0.0f && !project.console_off)
        p.circle_filled(centre, 3.5f, colour);
    else
        p.circle_stroke(centre, 3.0f, { 1.0f, scale_rgb(colour, 0.6f, 153) });
    if (shown.own)
        p.circle_stroke(centre, 5.5f, { 1.0f, colour });
    editors::attach_tooltip(r, console_dot_tooltip(shown.console));
    if (r.clicked)
        ImGui::OpenPopup("console");
    // Placed before BeginPopup, because ImGui takes a window's position ahead of its start. The
    // dot's bottom left corner and its top edge are both passed.
    editors::place_popup_on_screen("console", { r.rect.min.x, r.rect.max.y }, r.rect.min.y);
    if (ImGui::BeginPopup("console")) {
        owner_console_menu(ui, document, owner);
        ImGui::EndPopup();
    }
    ImGui::PopID();
    return r;
}

// The shared popup body of the dot and the compact button; the caller begins and ends the popup
// around it. A clip has no console to set, so nothing is drawn for it.
void owner_console_menu(editors::Ui& ui, Document& document, ChainOwner owner) {
    switch (owner.kind) {
    case ChainOwner::Kind::Track: console_color_menu(ui, document, owner.id); return;
    case ChainOwner::Kind::Master: console_panel_popup(ui, document); return;
    case ChainOwner::Kind::Clip: return;
    }
}

} // namespace orvella::ui
