/*
 * Each frame the buttons read a mode from the document, paint it, and then draw their own menu if
 * it is open. A choice is written through the history's edit call, so this frame's button still
 * shows the mode it read at the start and the next frame reads the new one. What must outlive a
 * frame sits in the current window's ImGui storage, under numbers just above the popup's id. Ids
 * are hashed from a word and the track's id, which keeps the buttons of many tracks in one window
 * apart. The button has to be handled before its menu, because the menu opens from the button's
 * response.
 */
#include "tracks/track_mode_buttons.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/popup_place.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/engine/cell.hpp>
#include <orvella/engine/engine.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace orvella::ui {
namespace {

using editors::Rect;
using editors::Rgba;
using editors::Vec2;

// The menu's rows come from this list, in this order. A mode added to the enum needs an entry here
// as well as its cases in the switches below, or it gets no row.
constexpr std::array<AutomationMode, 6> k_automation_modes = { AutomationMode::Off,   AutomationMode::Read,
                                                               AutomationMode::Touch, AutomationMode::Latch,
                                                               AutomationMode::Write, AutomationMode::Trim };
constexpr std::array<MonitorMode, 3> k_monitor_modes = { MonitorMode::Auto, MonitorMode::Input, MonitorMode::Off };

// Pixels. An invisible item of this width sets the least width of the self-sizing automation menu;
// a longer row can still widen it.
constexpr float k_menu_width = 330.0f;

// Command and Ctrl count alike on every platform. The automation menu asks at the moment a row is
// chosen, so the key matters then and not when the menu was opened.
bool command_held(const editors::Ui& ui) {
    const editors::Modifiers& m = ui.input().modifiers;
    return m.command || m.ctrl;
}

// The word's id is the seed and the bytes of the track's id are hashed on top, so "monitor" and
// "automation-mode" differ for one track and each differs between tracks. The seed also depends on
// ImGui's current id stack, so the same pair gives another id in another window.
ImGuiID pair_id(std::string_view word, std::uint64_t id) {
    return ImHashData(&id, sizeof id, ImGui::GetID(word.data(), word.data() + word.size()));
}

// A selectable row; the current one keeps its menu open when clicked.
bool mode_row(std::string_view text, bool selected, bool keeps_open) {
    // The copy gives ImGui the terminated string it needs. The text is also the row's id, so two
    // rows of one menu must not read the same.
    return ImGui::Selectable(std::string(text).c_str(), selected,
                             keeps_open ? ImGuiSelectableFlags_DontClosePopups : ImGuiSelectableFlags_None);
}

// A menu opened below its button that a further click on the button closes:
// the press outside the menu has closed it already by the time the button
// sees its click, so the button remembers whether the menu was open on the
// frame before its press.
struct ToggledPopup {
    // The struct is rebuilt each frame and holds only this id. Its memory is two storage entries:
    // id + 1 says that the menu was open before the press, id + 2 is the last frame that drew the
    // menu. Other widgets of the window must keep off both numbers.
    ImGuiID popup;
    bool begin(const editors::Response& button) {
        // Fetched before the popup begins: inside the popup the same call would return the popup's
        // own storage, and the frame number written below would be lost to the button.
        ImGuiStorage* storage = ImGui::GetStateStorage();
        const int frame = ImGui::GetFrameCount();
        // The mouse test limits this to the frame of the press, since the button stays pressed
        // while held. A menu last drawn on frame 99 and a press on frame 100 give 99 >= 99, so it
        // was open; a menu never drawn gives -10, which is too old on any frame.
        if (button.pressed && ImGui::IsMouseClicked(ImGuiMouseButton_Left))
            storage->SetBool(popup + 1, storage->GetInt(popup + 2, -10) >= frame - 1);
        // A click that began with the menu open leaves it closed; any other click opens it, and it
        // is drawn in this same call. The flag is cleared either way, so the click after that
        // opens the menu again.
        if (button.clicked) {
            if (!storage->GetBool(popup + 1, false))
                ImGui::OpenPopupEx(popup);
            storage->SetBool(popup + 1, false);
        }
        if (!ImGui::IsPopupOpen(popup, ImGuiPopupFlags_None))
            return false;
        // The menu's left edge lines up with the button's, 2 pixels below it. The place has to be
        // given before the popup begins.
        editors::place_popup_on_screen(popup, { button.rect.min.x, button.rect.max.y + 2.0f }, button.rect.min.y);
        // ImGui wants EndPopup only after a begin that returned true, so a true result here
        // obliges the caller to call it, and a false one forbids it.
        if (!ImGui::BeginPopupEx(popup, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                            ImGuiWindowFlags_NoSavedSettings))
            return false;
        // Renewed on each frame the menu is drawn; the press test compares against it.
        storage->SetInt(popup + 2, frame);
        return true;
    }
};

constexpr editors::FontId k_auto_mark_font{ editors::semibold_family, 8.0f };

// The loudspeaker of the monitoring button, about 0.3 of the box's height.
void paint_speaker(editors::Painter& p, Rect box, MonitorMode mode, Rgba colour) {
    // The unit for all the shapes below: a box 20 pixels high gives s = 6, so the drawing scales
    // with the button.
    const float s = box.height() * 0.3f;
    const Vec2 c = box.center();
    // Auto moves the speaker further left to leave room for its "A": at s = 6 by 5.4 pixels from
    // the centre instead of 2.7.
    const float cx = c.x - (mode == MonitorMode::Auto ? s * 0.9f : s * 0.45f);
    const Rect cabinet{ { cx - s * 0.55f, c.y - s * 0.35f }, { cx, c.y + s * 0.35f } };
    p.rect_filled(cabinet, 0.0f, colour);
    const std::array<Vec2, 4> cone = { Vec2{ cx, c.y - s * 0.35f }, Vec2{ cx + s * 0.6f, c.y - s * 0.8f },
                                       Vec2{ cx + s * 0.6f, c.y + s * 0.8f }, Vec2{ cx, c.y + s * 0.35f } };
    p.path(cone, true, colour, {});
    if (mode == MonitorMode::Off) {
        p.line_segment({ cx - s * 0.8f, c.y + s }, { cx + s * 1.1f, c.y - s }, { 1.6f, colour });
    } else {
        // Both sound arcs are centred on the middle of the cone's wide end, with radii of 3.3 and
        // 6 pixels at s = 6.
        const Vec2 at{ cx + s * 0.6f, c.y };
        for (const float radius : { s * 0.55f, s * 1.0f }) {
            std::array<Vec2, 9> arc{};
            for (std::size_t i = 0; i < arc.size(); ++i) {
                // Nine points make eight steps of 11.5 degrees, from -46 to +46, so the arc is
                // symmetrical about the horizontal and opens to the right.
                const float a = (-46.0f + 92.0f * static_cast<float>(i) / 8.0f) * 3.14159265f / 180.0f;
                arc[i] = { at.x + radius * std::cos(a), at.y + radius * std::sin(a) };
            }
            p.path(arc, false, editors::transparent, { 1.3f, colour });
        }
    }
    if (mode == MonitorMode::Auto)
        p.text({ box.max.x - 2.0f, box.max.y - 1.0f }, { editors::Align::Max, editors::Align::Max },
               "A", k_auto_mark_font, colour);
}

} // namespace

// French engineers and consoles keep these names in English, and the French
// help texts open with them ("Touch : enregistre…"): no French of their own.
std::string_view automation_mode_name(AutomationMode mode) noexcept {
    switch (mode) {
    case AutomationMode::Off: return "Off";
    case AutomationMode::Read: return "Read";
    case AutomationMode::Touch: return "Touch";
    case AutomationMode::Latch: return "Latch";
    case AutomationMode::Write: return "Write";
    case AutomationMode::Trim: return "Trim";
    }
    // Reached only by a value outside the enum, such as a bad cast.
    return "Off";
}

// These texts serve both as the menu's rows and in the button's tooltip, so each begins with its
// mode's name to stand alone in the list.
std::string automation_mode_help(AutomationMode mode) {
    switch (mode) {
    case AutomationMode::Off: return std::string(editors::tr("Off: the automation lanes are ignored"));
    case AutomationMode::Read:
        return std::string(editors::tr("Read: the lanes play; moving a control overrides them while held"));
    case AutomationMode::Touch:
        return std::string(editors::tr("Touch: records while a control is held, then returns to the lane"));
    case AutomationMode::Latch:
        return std::string(editors::tr("Latch: records from the first touch and keeps the last value until stop"));
    case AutomationMode::Write:
        return std::string(editors::tr("Write: records every control during the whole playback"));
    case AutomationMode::Trim:
        return std::string(editors::tr("Trim: moving a control offsets the lane instead of replacing it"));
    }
    return {};
}

Rgba automation_mode_colour(AutomationMode mode, Rgba weak) noexcept {
    switch (mode) {
    case AutomationMode::Off: return weak;
    case AutomationMode::Read: return Rgba::rgb(70, 180, 90);
    // Touch, Latch, Write and Trim share the red; a new mode would fall in with them without a
    // warning.
    default: return Rgba::rgb(220, 70, 60);
    }
}

void set_automation_mode_step(History& history, std::optional<std::uint64_t> track, AutomationMode mode,
                              bool alone) {
    history.edit(std::string(editors::tr("Automation mode")), std::nullopt, [&](Project& p) {
        if (!track) {
            p.master.automation_mode = mode;
            return;
        }
        // An id whose track is gone leaves the project as it was.
        if (p.track(*track) == nullptr)
            return;
        // The earlier value is put back rather than false, so a project that already had its
        // groups off keeps them off. The flag must be up before the mode is set and restored after
        // it, or the choice would reach the group or alter the project's own setting.
        const bool was_off = p.groups_off;
        p.groups_off = was_off || alone;
        p.set_automation_mode(*track, mode);
        p.groups_off = was_off;
    });
}

void automation_mode_menu(editors::Ui& ui, AutomationMode current, History& history,
                          std::optional<std::uint64_t> track) {
    ImGui::Dummy({ k_menu_width, 0.0f });
    editors::label(ui, editors::tr("Automation mode"), editors::semibold_font(13.0f), editors::ui_palette(ui).text);
    for (const AutomationMode mode : k_automation_modes) {
        const bool selected = mode == current;
        // The row is drawn first and the test for the current mode comes last, so that the current
        // row still appears and takes its click without making an edit.
        if (mode_row(automation_mode_help(mode), selected, selected) && !selected)
            set_automation_mode_step(history, track, mode, command_held(ui));
    }
}

editors::Response automation_mode_button(editors::Ui& ui, Document& document, bool master, std::uint64_t track,
                                         float width, float height) {
    // For the master the track id is ignored and may be anything.
    const Track* t = master ? nullptr : document.project().track(track);
    const AutomationMode mode = master ? document.project().master.automation_mode
                                : t != nullptr ? t->automation_mode
                                               : AutomationMode::Off;
    const ImGuiID id = master ? ImGui::GetID("automation-mode-master") : pair_id("automation-mode", track);
    // The allocated area takes its identity from the id stack, so the button's own id is pushed
    // around it; without that, the buttons of several tracks would clash.
    ImGui::PushID(static_cast<int>(id));
    editors::Response r = ui.allocate({ width, height }, editors::Sense::Click);
    ImGui::PopID();
    const editors::Palette pal = editors::ui_palette(ui);
    editors::Painter p = ui.painter();
    // Pressed is tested before hovered, since a button held down is normally under the pointer
    // too. The fill is settled first because the text colour is then adjusted to read on it.
    const Rgba fill = r.pressed   ? pal.widget_active_fill
                      : r.hovered ? pal.widget_hover_fill
                                  : pal.widget_fill;
    p.rect(r.rect, static_cast<float>(pal.corner_radius), fill, { 1.0f, pal.line });
    // The green of Read at 8 px read 2.3:1 on Light's button.
    const editors::FontId font = editors::semibold_font(8.0f);
    p.text(r.rect.center(), editors::center_center, automation_mode_name(mode), font,
           editors::readable_text_on(automation_mode_colour(mode, pal.text_weak), fill, font.size));
    editors::attach_tooltip(r, editors::fill_placeholders(editors::tr("Automation: {mode}. {help}"),
                                                          { { "mode", std::string(automation_mode_name(mode)) },
                                                            { "help", automation_mode_help(mode) } }));
    // The offset keeps the popup's id, and the two storage entries after it, away from the
    // button's own: the button has id, the menu id + 7, its memory id + 8 and id + 9.
    ToggledPopup menu{ id + 7 };
    if (menu.begin(r)) {
        automation_mode_menu(ui, mode, document.history, master ? std::nullopt : std::optional{ track });
        ImGui::EndPopup();
    }
    return r;
}

std::string monitor_mode_help(MonitorMode mode) {
    switch (mode) {
    case MonitorMode::Auto:
        return std::string(editors::tr("Automatic: hears its input while armed, as set in the preferences (always, "
                                       "or only while stopped or recording)"));
    case MonitorMode::Input: return std::string(editors::tr("Input: always hears its input, armed or not"));
    case MonitorMode::Off:
        return std::string(editors::tr("Off: never hears its input (heard through the audio interface)"));
    }
    return {};
}

// The button steps from the clicked track's mode and gives the result to all its targets: clicking
// a track on Auto while another selected one is on Off sets both to Input, rather than moving each
// on by one.
MonitorMode next_monitor_mode(MonitorMode mode) noexcept {
    switch (mode) {
    case MonitorMode::Auto: return MonitorMode::Input;
    case MonitorMode::Input: return MonitorMode::Off;
    case MonitorMode::Off: return MonitorMode::Auto;
    }
    return MonitorMode::Auto;
}

// Each track is looked up read-only first, and write access is taken only for one that exists and
// has another mode. Ids of tracks that are gone are passed over.
void set_input_monitoring(History& history, const std::vector<std::uint64_t>& tracks, MonitorMode mode) {
    history.edit(std::string(editors::tr("Input monitoring")), std::nullopt, [&](Project& p) {
        for (const std::uint64_t id : tracks)
            if (const Track* t = p.track(id); t != nullptr && t->monitor != mode)
                p.track_mut(id)->monitor = mode;
    });
}

// With tracks 3 and 5 selected, a choice on 5 reaches both, while one on 7 reaches 7 alone and
// leaves the selection as it is. The result is a copy, so it stays valid through the edit that
// follows.
std::vector<std::uint64_t> monitor_targets(const Document& document, std::uint64_t track) {
    const auto& selected = document.selected_tracks;
    if (selected.size() >= 2 && std::find(selected.begin(), selected.end(), track) != selected.end())
        return selected;
    return { track };
}

// This is what the engine does now, not what the mode asks for: a track on Auto may be heard or
// not. No engine, no handle, or a track the engine does not know all count as not heard.
bool hears_input(Document& document, std::uint64_t track) {
    if (!document.engine)
        return false;
    const engine::Engine* engine = document.engine->handle();
    if (engine == nullptr)
        return false;
    const auto state = engine->tracks.find(track);
    return state != engine->tracks.end() && engine::load(state->second.monitor_gain) >= 0.5f;
}

// Choosing the current mode is not idle here: the targets may differ from the clicked track, and
// this brings them all to its mode. That is why its row closes the menu like the others, unlike in
// the automation menu.
void monitor_mode_menu(editors::Ui& ui, const Track& clicked, const std::vector<std::uint64_t>& targets,
                       History& history) {
    (void)ui;
    for (const MonitorMode mode : k_monitor_modes)
        if (mode_row(monitor_mode_help(mode), mode == clicked.monitor, false))
            set_input_monitoring(history, targets, mode);
}

editors::Response monitor_mode_button(editors::Ui& ui, Rect box, Document& document,
                                      const Track& track, std::span<const Rgba> grounds) {
    // Copies: a click below replaces the project's track.
    const std::uint64_t track_id = track.id;
    const MonitorMode mode = track.monitor;
    const ImGuiID id = pair_id("monitor", track_id);
    editors::Response r = ui.interact(box, id, editors::Sense::Click);
    // Read once, so that the fill, the glyph and the tooltip agree within the frame.
    const bool hearing = hears_input(document, track_id);
    const editors::Palette pal = editors::ui_palette(ui);
    editors::Painter p = ui.painter();
    // The glyph starts weak. A lit button replaces it with near-black for its bright fill, and
    // being lit takes precedence over being hovered.
    Rgba glyph = pal.text_weak;
    if (hearing) {
        p.rect_filled(box, 4.0f, Rgba::rgb(70, 190, 200));
        glyph = Rgba::rgb(24, 24, 24);
    } else if (r.hovered) {
        p.rect(box, 4.0f, pal.widget_hover_fill, pal.dark ? editors::Stroke{} : editors::Stroke{ 1.0f, pal.line });
    } else {
        p.rect_stroke(box, 4.0f, { 1.0f, editors::scale_opacity(pal.text_weak, 0.25f) });
        // Its "A" at 8 px read 3.1:1 on a header's row.
        for (const Rgba ground : grounds)
            glyph = editors::readable_text_on(glyph, ground, k_auto_mark_font.size);
    }
    paint_speaker(p, box, mode, glyph);
    // Written into one buffer: every row and strip makes this text each frame.
    const std::string_view now_heard =
        editors::tr(hearing ? "It hears its input now." : "It does not hear its input now.");
    const std::string help = monitor_mode_help(mode);
    const std::string_view how = editors::tr("Click for the next mode, right-click to choose");
    std::string tip;
    tip.reserve(now_heard.size() + help.size() + how.size() + 2);
    tip.append(now_heard).append(1, '\n').append(help).append(1, '\n').append(how);
    editors::attach_tooltip(r, tip);
    // The targets are looked up only for a click or an open menu, not for
    // every row in every frame.
    if (r.clicked)
        set_input_monitoring(document.history, monitor_targets(document, track_id), next_monitor_mode(mode));
    // As with the automation button, the offset keeps the menu's id apart from the button's. Here
    // the two entries after it hold the pointer's place at the right-click.
    const ImGuiID menu = id + 7;
    if (r.secondary_clicked) {
        ImGui::OpenPopupEx(menu);
        // Saved once at the click, so the menu stays where it was opened instead of following the
        // pointer on later frames.
        ImGui::GetStateStorage()->SetFloat(menu + 1, ImGui::GetIO().MousePos.x);
        ImGui::GetStateStorage()->SetFloat(menu + 2, ImGui::GetIO().MousePos.y);
    }
    // Most rows leave here in most frames, before any placing or lookup of targets.
    if (!ImGui::IsPopupOpen(menu, ImGuiPopupFlags_None))
        return r;
    const ImGuiStorage* storage = ImGui::GetStateStorage();
    editors::place_popup_on_screen(menu, { storage->GetFloat(menu + 1), storage->GetFloat(menu + 2) },
                                   storage->GetFloat(menu + 2));
    if (ImGui::BeginPopupEx(menu, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                      ImGuiWindowFlags_NoSavedSettings)) {
        // The track as it is now: a click on the button this frame changed it.
        if (const Track* now = document.project().track(track_id); now != nullptr)
            monitor_mode_menu(ui, *now, monitor_targets(document, track_id), document.history);
        else
            ImGui::CloseCurrentPopup();
        // Needed on both paths above: closing the popup because the track is gone does not end the
        // one begun this frame.
        ImGui::EndPopup();
    }
    return r;
}

} // namespace orvella::ui
