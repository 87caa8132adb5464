// The middle of the effect window header: stepping through the presets,
// the current preset's name with its changed marker, the favourite star and
// saving through a small dialog under the save button.

#include "effect_frame/header_parts.hpp"
#include "effect_frame/preset_browser.hpp"

#include <orvella/core/base64.hpp>
#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/presets/preset_store.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/popup_place.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <string>

namespace orvella::editors::frame_detail {
namespace {

// Lays out the header's preset controls and turns clicks and keys into changes of the
// EffectFrameState. The step buttons and the arrow keys only set one pending index, which
// preset_row applies after the controls are drawn, so a frame makes at most one step. The browser
// and the save dialog are open exactly while `browser` and `save_text` hold a value, and both are
// drawn last, after the row has been dimmed. Saving goes through the host, and the loaded name and
// parameters change only once the host has accepted the preset.
constexpr FontId name_font{proportional_family, 13.0f};

// With no presets the button is dimmed and senses only hovering, so its tooltip still works. A
// click does not load anything; it stores the target index in `pending` for preset_row.
void step_button(HeaderFrame& f, Rect rect, bool next, bool any, std::optional<std::size_t>& pending) {
    Response r = f.ui.interact(rect, f.ui.make_id(next ? "next" : "prev"), any ? Sense::Click : Sense::Hover, any);
    const CornerRadii corners = next ? CornerRadii{0.0f, f.radius, 0.0f, f.radius}
                                     : CornerRadii{f.radius, 0.0f, f.radius, 0.0f};
    paint_segment_frame(f.ui, rect, corners, r, ButtonLook::plain());
    Painter painter = f.ui.painter();
    if (!any) {
        painter.multiply_opacity(0.4f);
    }
    const Vec2 c = rect.center();
    paint_icon(painter, {{c.x - 6.0f, c.y - 6.0f}, {c.x + 6.0f, c.y + 6.0f}},
               next ? IconKind::ChevronRight : IconKind::ChevronLeft, f.palette.text);
    attach_tooltip(r, next ? tr("Next preset. Right-click to assign a MIDI button")
                           : tr("Previous preset. Right-click to assign a MIDI button"));
    // The host gets the response in each frame, clicked or not, because assigning a MIDI button
    // starts from a right-click.
    f.host.preset_step_midi_learn(r, next);
    if (r.clicked && any) {
        pending = preset_step_target(*f.presets, f.state.loaded_name, next);
    }
}

// Builds the whole browser state first and moves it into the frame's state at the end, so a fresh
// opening carries nothing over from the last one.
void open_browser(HeaderFrame& f) {
    EffectFrameState& s = f.state;
    PresetBrowserState browser;
    browser.highlighted = s.loaded_name;
    browser.applied = s.loaded_name;
    // Taken on opening, before any preset tried in the browser can alter the insert.
    browser.before = f.host.current_settings();
    if (s.loaded_name) {
        const auto named = std::find_if(f.presets->begin(), f.presets->end(),
                                        [&](const Preset& p) { return p.name == *s.loaded_name; });
        if (named != f.presets->end()) {
            // The browser opens on the loaded preset's own source and category, so its row is in
            // the list. A preset without a category leaves `category` empty, which is the "Other"
            // filter. If the loaded name is not among the presets, the filter keeps its default.
            browser.selected_filter.kind = PresetFilter::Kind::Category;
            browser.selected_filter.source = named->source;
            if (const auto parts = split_preset_name(named->name)) {
                browser.selected_filter.category = parts->category;
            }
        }
    }
    browser.opened_frame = static_cast<std::uint64_t>(ImGui::GetFrameCount());
    browser.focus_search = true;
    s.browser = std::move(browser);
}

void name_box(HeaderFrame& f, Rect box, const std::map<std::string, float>& current) {
    EffectFrameState& s = f.state;
    const Palette& p = f.palette;
    Response r = f.ui.interact(box, f.ui.make_id("name"), Sense::Click);
    Painter painter = f.ui.painter();
    const Rgba fill = p.dark ? mix(p.well, black, 0.25f) : white;
    const Rgba deepest = p.dark ? p.line : mix(p.line, white, 0.3f);
    const Rgba border = s.browser ? p.accent : r.hovered ? mix(deepest, p.accent, 0.5f) : deepest;
    painter.rect(box, 0.0f, fill, {1.0f, border});
    const float cy = box.center().y;
    Painter clipped = painter.with_clip_rect({{box.min.x + 12.0f, box.min.y}, {box.max.x - 12.0f, box.max.y}});
    const Anchor left_middle{Align::Min, Align::Center};
    const float mark = box.max.x - 14.0f;
    // The values are compared exactly, so the smallest move of one parameter counts, and moving it
    // back to the same value clears the marker. Without stored parameters nothing counts as
    // changed.
    const bool changed = s.loaded_params && *s.loaded_params != current;
    // A narrow box shortens the name with "…" short of the drop-down mark
    // (and of the changed marker): cut under the mark it read "No pre▾".
    // Whether the piece showed whole.
    const float room_end = mark - 5.5f - 4.0f - (changed ? 14.0f : 0.0f);
    // Runs along as the right edge of what has been drawn; each piece starts there and gets the
    // room left up to `room_end`. For a box from 100 to 300 the text starts at 112 and the mark is
    // at 286, so it may reach 276.5, or 262.5 with the changed marker.
    float end = box.min.x + 12.0f;
    const auto piece = [&](std::string_view text, FontId font, Rgba colour) {
        const std::string shown =
            fit_text(f.ui.fonts(), text, std::max(room_end - end, 0.0f), font);
        end = clipped.text({ end, cy }, left_middle, shown, font, colour).max.x;
        return shown.size() == text.size();
    };
    if (!s.loaded_name) {
        piece(f.presets->empty() ? tr("No presets yet") : tr("Presets"), name_font, p.text_weak);
    } else if (const auto parts = split_preset_name(*s.loaded_name)) {
        const Rgba separator = mix(p.text_weak, p.dark ? fill : white, 0.45f);
        // Each piece is drawn only if the one before it fitted whole, so a shortened category is
        // not followed by a separator or a stray bit of the name.
        if (piece(parts->category, name_font, p.text_weak)) {
            end += 7.0f;
            if (piece("\xE2\x80\xBA", name_font, separator)) {
                end += 7.0f;
                piece(parts->short_name, semibold_font(13.0f), p.text);
            }
        }
    } else {
        piece(*s.loaded_name, semibold_font(13.0f), p.text);
    }
    if (changed) {
        // The dot reaches 11 points past the text, within the 14 kept free for it above.
        clipped.circle_filled({end + 8.0f, cy + 1.0f}, 3.0f, p.accent);
    }
    paint_icon(painter, {{mark - 5.5f, cy - 5.5f}, {mark + 5.5f, cy + 5.5f}}, IconKind::ChevronDown, p.text_weak);
    attach_tooltip(r, changed ? tr("Changed since the preset was loaded. Click for all the presets")
                              : tr("Click for all the presets; Left and Right arrows step through them"));
    // The box works as a toggle: a click while the browser is open cancels it.
    if (r.clicked) {
        if (s.browser) {
            cancel_preset_browser(f.host, s);
            s.save_text.reset();
        } else {
            open_browser(f);
        }
    }
}

void favourite_star(HeaderFrame& f, Rect rect) {
    EffectFrameState& s = f.state;
    const std::set<std::string> favourites = f.host.favorite_presets();
    // Goes by the loaded name alone. With nothing loaded the star is drawn disabled, and the click
    // test below repeats the check before the name is read.
    const bool starred = s.loaded_name && favourites.contains(*s.loaded_name);
    const std::optional<Rgba> tint =
        starred ? std::optional(f.palette.dark ? Rgba::rgb(232, 200, 64) : Rgba::rgb(162, 140, 45)) : std::nullopt;
    Response r = icon_button(f.ui, rect, f.ui.make_id("star"), Icon(IconKind::Star, starred), tint,
                             s.loaded_name.has_value());
    attach_tooltip(r, starred ? tr("Remove this preset from the favorites") : tr("Add this preset to the favorites"));
    if (r.clicked && s.loaded_name) {
        f.host.toggle_favorite_preset(*s.loaded_name);
    }
}

// What the dialog's buttons asked for in this frame; save_dialog merges it with the keys and with
// presses outside.
enum class DialogRequest { None, Save, Cancel };

/** The dialog's body: title, name field and the "Save" and "Cancel" row. */
DialogRequest save_preset_dialog(Ui& ui, std::string& text, bool& focus) {
    const Palette p = ui_palette(ui);
    label(ui, tr("Save the preset"), semibold_font(13.0f), p.text);
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
    // SetKeyboardFocusHere applies to the next widget, so it must precede the field. The flag is
    // cleared at once, or the field would take the focus back in every frame.
    if (focus) {
        ImGui::SetKeyboardFocusHere();
        focus = false;
    }
    // InputTextWithHint reads the hint up to a terminating null, which the string copy provides.
    const std::string hint(tr("Category: name"));
    ImGui::InputTextWithHint("##preset-name", hint.c_str(), &text);
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    // Right to left: "Save" at the right edge, "Cancel" left of it.
    const std::string save = std::string(tr("Save"));
    const std::string cancel = std::string(tr("Cancel"));
    const float gap = ui.style().spacing.item_spacing.x;
    const float row_left = ImGui::GetCursorScreenPos().x;
    const float right = row_left + ImGui::GetContentRegionAvail().x;
    const float top = ImGui::GetCursorScreenPos().y;
    // The widths are needed before drawing because each button is placed by its left edge. With
    // the right edge at 288, "Save" 60 wide, "Cancel" 70 wide and a gap of 8, they start at 228
    // and 150. Reusing `top` keeps both on one line.
    const float save_w = text_button_width(ui, save);
    ImGui::SetCursorScreenPos(ImVec2(right - save_w, top));
    const bool can_save = !trimmed(text).empty();
    const Response saved = accent_button(ui, can_save, save);
    ImGui::SetCursorScreenPos(ImVec2(right - save_w - gap - text_button_width(ui, cancel), top));
    const Response cancelled = plain_text_button(ui, cancel);
    if (saved.clicked && can_save) {
        return DialogRequest::Save;
    }
    return cancelled.clicked ? DialogRequest::Cancel : DialogRequest::None;
}

// Needs `save_text` to hold a value. The text is moved out at the start and put back at the end
// only if the dialog stays open, so leaving the state empty is what closes it.
void save_dialog(HeaderFrame& f, Rect save_button) {
    EffectFrameState& s = f.state;
    std::string text = std::move(*s.save_text);
    s.save_text.reset();
    bool save = false;
    bool cancel = false;
    for (const Key key : f.keys) {
        save = save || key == Key::Enter;
        cancel = cancel || key == Key::Escape;
    }
    const ImGuiViewport* screen = ImGui::GetMainViewport();
    constexpr float width = 300.0f;
    // In a window from 0 to 1000, a button centred at 900 asks for 750 and the dialog moves to
    // 692, leaving 8 points at the right. In a window 250 wide the right limit is negative and the
    // left margin of 8 wins.
    float left = save_button.center().x - width / 2.0f;
    // A window narrower than the dialog and its margins keeps it at the left.
    left = std::max(std::min(left, screen->Pos.x + screen->Size.x - 8.0f - width), screen->Pos.x + 8.0f);
    // The frame's id keeps the dialogs of two effect frames apart, since ImGui identifies a window
    // by its name.
    const std::string name = "##save-preset-" + std::to_string(f.id);
    // Above the button when a short window has no room for it below.
    place_window_on_screen(name.c_str(), {left, save_button.max.y + 10.0f}, save_button.min.y - 10.0f);
    // The width is fixed and the zero height lets ImGui fit the content.
    ImGui::SetNextWindowSize(ImVec2(width, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(12.0f, 12.0f));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoScrollbar;
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::GetStyleColorVec4(ImGuiCol_PopupBg));
    Rect area;
    if (ImGui::Begin(name.c_str(), nullptr, flags)) {
        // This is an ordinary window and not an ImGui popup, so it is raised in every frame, and
        // presses outside it are handled by hand below.
        ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
        switch (save_preset_dialog(f.ui, text, f.state.save_focus)) {
        case DialogRequest::Save: save = true; break;
        case DialogRequest::Cancel: cancel = true; break;
        case DialogRequest::None: break;
        }
        const ImVec2 pos = ImGui::GetWindowPos();
        const ImVec2 size = ImGui::GetWindowSize();
        area = {{pos.x, pos.y}, {pos.x + size.x, pos.y + size.y}};
    }
    // End is due even when Begin returned false, and the two pops match the pushes above.
    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();

    for (const InputEvent& event : f.ui.input().events) {
        if (event.kind == InputEvent::Kind::Button && event.pressed) {
            // The save button is exempt because the dialog is drawn in the same frame as the click
            // that opens it; a press arriving in that frame would close it again. Only the first
            // press of the frame is looked at.
            if (!area.contains(event.pos) && !save_button.contains(event.pos)) {
                cancel = true;
            }
            break;
        }
    }

    bool close = cancel;
    if (save) {
        const std::string preset_name = trimmed(text);
        // Enter gets here with a blank name too, as it bypasses the disabled button; then nothing
        // is stored and the dialog stays.
        if (!preset_name.empty()) {
            const EffectSettings settings = f.host.current_settings();
            Preset preset{preset_name, settings.params, std::nullopt, PresetSource::User};
            if (settings.state) {
                // The plug-in state is binary and is kept in the preset as base64 text; settings
                // without a state leave the field empty.
                preset.state = base64_encode(*settings.state);
            }
            const Status<> stored = f.host.store_preset(preset);
            if (stored) {
                s.loaded_name = preset_name;
                // The same settings that were stored become the reference for the changed marker,
                // so it goes out after saving. The cached preset list predates the new preset and
                // is dropped.
                s.loaded_params = settings.params;
                s.preset_cache.reset();
                close = true;
            } else {
                // A failed save leaves the loaded preset as it was and, without a cancel in the
                // same frame, keeps the dialog open with the typed name.
                f.host.post_message(
                    fill_placeholders(tr("Cannot save the preset: {error}"), {{"error", stored.error().message}}));
            }
        }
    }
    if (close) {
        s.save_focus = false;
    } else {
        s.save_text = std::move(text);
    }
}

} // namespace

// Blanks inside the text stay: "  Bass: Deep \n" becomes "Bass: Deep". Text of blanks alone
// becomes empty, which save_dialog takes as no name.
std::string trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

// `w` is the width of the name box alone; the whole row takes `w` + 132. With x0 = 100 and w = 200
// the parts span 100–130, 130–330, 330–360, 366–396 and 402–432.
void preset_row(HeaderFrame& f, float x0, float w, float cy, float opacity) {
    EffectFrameState& s = f.state;
    const std::vector<Preset>& presets = *f.presets;
    const std::map<std::string, float> current = f.host.current_params();
    const bool any = !presets.empty();
    const float top = cy - 15.0f;
    const float bottom = cy + 15.0f;
    const Rect prev{{x0, top}, {x0 + 30.0f, bottom}};
    const Rect box{{x0 + 30.0f, top}, {x0 + 30.0f + w, bottom}};
    const Rect next{{x0 + 30.0f + w, top}, {x0 + 60.0f + w, bottom}};
    const Rect star{{x0 + 66.0f + w, top}, {x0 + 96.0f + w, bottom}};
    const Rect save{{x0 + 102.0f + w, top}, {x0 + 132.0f + w, bottom}};
    // The arrow keys step from where the frame started.
    const std::optional<std::string> start_name = s.loaded_name;

    ImDrawList* list = ImGui::GetWindowDrawList();
    // Marks where the row's vertices begin, so it must be read before the first control is drawn.
    const int first_vertex = list->VtxBuffer.Size;
    std::optional<std::size_t> pending;
    step_button(f, prev, false, any, pending);
    name_box(f, box, current);
    step_button(f, next, true, any, pending);
    favourite_star(f, star);
    Response saving = icon_button(f.ui, save, f.ui.make_id("save"), IconKind::Save, std::nullopt, true);
    attach_tooltip(saving, tr("Save the current settings as a preset"));
    if (saving.clicked) {
        // Cancelling comes first because it may change the state that the suggested name is read
        // from, and it keeps the browser and the dialog from being open together.
        cancel_preset_browser(f.host, s);
        s.save_text = s.loaded_name.value_or(std::string());
        s.save_focus = true;
    }
    if (opacity < 1.0f) {
        dim_vertices(list, first_vertex, opacity);
    }

    // While the browser or the dialog is open, the arrow keys belong to their text fields and
    // lists.
    if (!s.browser && !s.save_text && any) {
        for (const Key key : f.keys) {
            if (key == Key::Left || key == Key::Right) {
                // Each key counts from `start_name`, so two presses of Right in one frame make one
                // step, and the last key replaces a step set by a button.
                pending = preset_step_target(presets, start_name, key == Key::Right);
            }
        }
    }
    // An index beyond the list is ignored. The name drawn above is still the old one; the new one
    // shows in the next frame.
    if (pending && *pending < presets.size()) {
        apply_preset(f.host, s, presets[*pending]);
    }
    preset_browser(f, box);
    if (s.save_text) {
        save_dialog(f, save);
    }
}

} // namespace orvella::editors::frame_detail
