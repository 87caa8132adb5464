// The channel strip editor's pieces that belong to the track rather than to
// the strip's modules: the console it plays through, the input trim, the
// polarity and gain staging. They live with the mixer's console and input
// pieces they share; the editor itself is declared in the effect editors'
// channel header.  [ui]

#include "orvella/ui/effect_windows/channel_editor.hpp"

#include "mixer/console_menu.hpp"
#include "mixer/console_models.hpp"
#include "mixer/console_panel.hpp"
#include "mixer/gain_staging.hpp"
#include "mixer/strip_input_section.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"
#include "orvella/ui/mixer/track_level.hpp"

#include "document/notice_text.hpp"

#include "orvella/editors/controls/buttons.hpp"
#include "orvella/editors/controls/choices.hpp"
#include "orvella/editors/controls/knob.hpp"
#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/fonts.hpp"
#include "orvella/editors/toolkit/painter.hpp"
#include "orvella/editors/toolkit/visuals.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace orvella::ui {
namespace {

using detail::notice_text;
using editors::Rgba;

// Horizontal space between neighbouring controls; header_row passes it to each SameLine in place
// of the style's own spacing.
constexpr float k_gap = 10.0f;
constexpr float k_toggle_drop = 14.0f;
constexpr float k_knob = 34.0f;
constexpr float k_trim_column = 60.0f;
// Trim range in dB on either side of zero: the knob spans -24 to +24, and the edit clamps its
// rounded value to the same range.
constexpr float k_trim_limit = 24.0f;
// Width held back at the right end of the row for the auto gain switch and the Output knob;
// header_row takes it off the remaining width before it sizes its spacer.
constexpr float k_right_items = 128.0f;

editors::FontId font(float size) { return { editors::proportional_family, size }; }

// The header's track, copied: its edits replace the project's record.
struct HeaderTrack {
    std::uint64_t id = 0;
    float trim_db = 0.0f;
    bool invert = false;
};

// Empty for a clip or master chain and for a track id the project does not hold. The header then
// leaves out trim, polarity and gain staging, which all need a track record.
std::optional<HeaderTrack> header_track(const InsertParamHost& host) {
    if (host.owner().kind != ChainOwner::Kind::Track)
        return std::nullopt;
    const Track* track = host.document().project().track(host.owner().id);
    if (track == nullptr)
        return std::nullopt;
    return HeaderTrack{ track->id, track->trim_db, track->invert };
}

// A model chosen at amount 0 counts as off, just like Clean: the button still shows its name, but
// in the plain text colour, and the curve takes no character from it.
bool console_on(const Console& console) noexcept {
    return console.model != ConsoleModel::Clean && console.amount > 0.0f;
}

// The drop that puts a switch level with the knobs beside it.
void toggle_drop() { ImGui::Dummy({ 0.0f, k_toggle_drop - ImGui::GetStyle().ItemSpacing.y }); }

void console_button(editors::Ui& ui, InsertParamHost& host) {
    Document& document = host.document();
    const ChainOwner owner = host.owner();
    const editors::Palette palette = editors::ui_palette(ui);
    const Console console = effective_console(document.project(), owner).console;
    // A clip never counts as on, whatever effective_console returned for it, and the button below
    // names it Clean.
    const bool on = owner.kind != ChainOwner::Kind::Clip && console_on(console);
    ImGui::BeginGroup();
    editors::label(ui, editors::tr("Console"), font(10.5f), palette.text_weak);
    const std::string name = owner.kind == ChainOwner::Kind::Clip ? console_model_name(ConsoleModel::Clean)
                                                                   : console_model_name(console.model);
    const Rgba colour = on ? console_model_colour(console.model) : palette.text;
    const editors::FontId button_font = ui.style().font(editors::TextStyle::Button);
    // This id scope ends before the popup calls. OpenPopup and BeginPopup hash their name under
    // the current id stack, so both have to run at the same depth to mean the same popup.
    ImGui::PushID("channel console");
    editors::Response r = ui.allocate({ ui.fonts().text_size(name, button_font).x + 16.0f, 22.0f },
                                      editors::Sense::Click);
    ImGui::PopID();
    {
        editors::Painter painter = ui.painter();
        painter.rect_filled(r.rect, static_cast<float>(palette.corner_radius),
                            r.hovered ? palette.widget_hover_fill : palette.widget_fill);
        painter.text(r.rect.center(), editors::center_center, name, button_font, colour);
    }
    editors::attach_tooltip(r, editors::tr("The console this channel plays through: its preamp colors the track, "
                                           "and the EQ and the drive take its character"));
    const bool clicked = r.clicked;
    if (clicked)
        ImGui::OpenPopup("channel console menu");
    // Asked on every frame, not just after a click, because an open popup has to be submitted
    // again each time. EndPopup belongs inside the branch: ImGui allows it only when BeginPopup
    // returned true.
    if (ImGui::BeginPopup("channel console menu")) {
        switch (owner.kind) {
        case ChainOwner::Kind::Track: console_color_menu(ui, document, owner.id); break;
        case ChainOwner::Kind::Master: console_panel_popup(ui, document); break;
        case ChainOwner::Kind::Clip: break;
        }
        ImGui::EndPopup();
    }
    // Comes from the model's info record rather than from console_model_name, which labels the
    // button; with the console off the line reads "Soft".
    const std::string character = on ? std::string(console_model_info(console.model).name)
                                     : std::string(editors::tr("Soft"));
    editors::label(ui, editors::fill_placeholders(editors::tr("Character: {name}"), { { "name", character } }),
                   font(10.0f), palette.text_weak);
    ImGui::EndGroup();
}

// Stacks caption, knob and value in a column of fixed width, so the controls to the right stay put
// while the value's text grows or shrinks.
void input_trim_knob(editors::Ui& ui, Document& document, const HeaderTrack& track, Rgba accent) {
    const editors::Palette palette = editors::ui_palette(ui);
    // Kept before anything is drawn, since each centred item moves the cursor's x and the column
    // still has to find its left edge again.
    const float left = ImGui::GetCursorScreenPos().x;
    ImGui::BeginGroup();
    // Moves x only and leaves y where the last item put it. With the column at 100 and the
    // 34-point knob, x becomes 100 + (60 - 34) / 2 = 113.
    const auto centred = [&](float width) { ImGui::SetCursorScreenPos({ left + (k_trim_column - width) / 2.0f, ImGui::GetCursorScreenPos().y }); };
    const std::string caption(editors::tr("Input"));
    centred(ui.fonts().text_size(caption, font(10.5f)).x);
    editors::label(ui, caption, font(10.5f), palette.text_weak);
    centred(k_knob);
    ImGui::PushID("channel input");
    editors::KnobResponse knob = editors::knob_core(ui, true, accent, track.trim_db, -k_trim_limit, k_trim_limit, 0.0f, k_knob);
    ImGui::PopID();
    editors::attach_tooltip(knob.response, editors::tr("The track's input gain, before everything else. Drag, "
                                                       "double-click to reset"));
    // Rounding and clamping both let a NaN through, so a value that is not finite is dropped here,
    // before it can reach the project.
    if (knob.changed && std::isfinite(knob.value)) {
        // Snaps to tenths of a dB: 3.27 becomes 32.7, rounds to 33 and is stored as 3.3.
        const float db = std::clamp(std::round(knob.value * 10.0f) / 10.0f, -k_trim_limit, k_trim_limit);
        const std::uint64_t id = track.id;
        // The merge key carries the track's id, so the many small edits of one drag can join into
        // one undo step without joining another track's trim.
        document.history.edit(notice_text("Trim"), "trim:" + std::to_string(id), [&](Project& p) {
            if (Track* t = p.track_mut(id))
                t->trim_db = db;
        });
    }
    // Ends the merging when a drag stops, or at once for a change made without dragging, such as a
    // double-click reset. Otherwise the next trim of this track could join the step just finished.
    if (knob.response.drag_stopped || (knob.changed && !knob.response.dragged))
        document.history.merge_open = false;
    // Looked up again because `track` was copied before the edit and would show the old value for
    // one frame. The copy serves only if the track is not found.
    const Track* now = document.project().track(track.id);
    const std::string value = trim_text(now != nullptr ? now->trim_db : track.trim_db) + " dB";
    centred(ui.fonts().text_size(value, font(11.0f)).x);
    editors::label(ui, value, font(11.0f), palette.text);
    // A last item of full column width and no height, back at the left edge, makes the group 60
    // points wide even when the texts are narrower.
    ImGui::SetCursorScreenPos({ left, ImGui::GetCursorScreenPos().y });
    ImGui::Dummy({ k_trim_column, 0.0f });
    ImGui::EndGroup();
}

void polarity_switch(editors::Ui& ui, Document& document, const HeaderTrack& track) {
    ImGui::BeginGroup();
    toggle_drop();
    ImGui::PushID("channel polarity");
    editors::Response r = editors::led_toggle(ui, track.invert, "\xC3\x98");
    ImGui::PopID();
    editors::attach_tooltip(r, editors::tr("Invert polarity"));
    // Either flag counts as one press, and testing them together keeps a press that sets both from
    // flipping the polarity twice.
    if (r.clicked || r.changed)
        toggle_polarity(document, track.id, false);
    ImGui::EndGroup();
}

// Works once per press: it measures the track's level, turns it into a trim and stores that as the
// input gain. The outcome is kept as a message under the button's id and drawn on the following
// frames too.
void gain_staging_button(editors::Ui& ui, Document& document, const HeaderTrack& track) {
    ImGui::BeginGroup();
    toggle_drop();
    ImGui::PushID("channel staging");
    editors::Response r = editors::plain_text_button(ui, editors::tr("Auto"));
    ImGui::PopID();
    editors::attach_tooltip(r, editors::tr("Sets the input gain so the track plays around -18 dBFS"));
    const ImGuiID message_id = r.id;
    const editors::Vec2 corner{ r.rect.min.x, r.rect.max.y };
    const bool clicked = r.clicked;
    if (clicked) {
        // Held by value, so the project being measured stays the same object even if the
        // document's project is replaced during the call.
        const Project measured = document.project();
        const std::optional<float> level = track_level_db(document, measured, track.id);
        std::string message;
        // Without a level nothing is edited and the history stays untouched; only the message
        // changes.
        if (level) {
            const float trim = staging_trim_db(*level);
            const std::uint64_t id = track.id;
            // No merge key here, unlike the trim knob, and merging is closed right after, so each
            // press is an undo step of its own.
            document.history.edit(notice_text("Gain staging"), std::nullopt, [&](Project& p) {
                if (Track* t = p.track_mut(id))
                    t->trim_db = trim;
            });
            document.history.merge_open = false;
            message = notice_text("Input set to {gain} dB", { { "gain", trim_text(trim) } });
        } else {
            message = notice_text("No audio on this track yet");
        }
        ui.store_memory(message_id, std::move(message));
    }
    // Painted straight below the button instead of laid out as an item, so a long message does not
    // push the controls to its right. The next press replaces it.
    if (const std::string* message = ui.find_memory<std::string>(message_id))
        ui.painter().text({ corner.x, corner.y + 3.0f }, editors::left_top, *message, font(10.0f),
                          editors::ui_palette(ui).text_weak);
    ImGui::EndGroup();
}

void auto_gain_switch(editors::Ui& ui, InsertParamHost& host) {
    ImGui::BeginGroup();
    toggle_drop();
    // The parameter's presence is tested before it is read, and a missing one shows as off. The
    // float is split at the middle: 0.5 is on, 0.49 is off.
    const bool on = host.index_of("auto_gain") && host.get("auto_gain") >= 0.5f;
    ImGui::PushID("channel auto gain");
    editors::Response r = editors::led_toggle(ui, on, editors::tr("Auto"));
    ImGui::PopID();
    editors::attach_tooltip(r, editors::tr("Auto gain: the output keeps the loudness of the input, whatever the "
                                           "modules add or take; the Output knob trims it"));
    // Writes the opposite of the state just shown, as exactly 0 or 1.
    if (r.clicked || r.changed)
        insert_param_knob(host, "auto_gain", on ? 0.0f : 1.0f, r);
    ImGui::EndGroup();
}

void header_row(editors::Ui& ui, InsertParamHost& host, Rgba accent, float right) {
    // Copied once before any control runs, so the three track controls start from the same values
    // even if one of them edits the project in this frame.
    const std::optional<HeaderTrack> track = header_track(host);
    console_button(ui, host);
    if (track) {
        ImGui::SameLine(0.0f, k_gap);
        input_trim_knob(ui, host.document(), *track, accent);
        ImGui::SameLine(0.0f, k_gap);
        polarity_switch(ui, host.document(), *track);
        ImGui::SameLine(0.0f, k_gap);
        gain_staging_button(ui, host.document(), *track);
    }
    ImGui::SameLine(0.0f, k_gap);
    const float remaining = right - ImGui::GetCursorScreenPos().x;
    // Fills the middle so the last two controls sit at the right: with 300 points left, 300 - 128
    // leaves a spacer of 172. A row too narrow gives 0, and those controls simply follow the
    // others. Rounding to 1/32 drops tiny fractions of the layout's arithmetic.
    const float space = std::round(std::max(0.0f, remaining - k_right_items) * 32.0f) / 32.0f;
    ImGui::Dummy({ space, 1.0f });
    ImGui::SameLine(0.0f, k_gap);
    auto_gain_switch(ui, host);
    ImGui::SameLine(0.0f, k_gap);
    editors::param_knob_compact(ui, host, "output", editors::tr("Output"), k_knob, accent);
}

} // namespace

// The model's number as a float, or 0 for a clip or a console that is off. The editor hands it to
// the strip view for its curve.
float channel_curve_character(const InsertParamHost& host) {
    if (host.owner().kind == ChainOwner::Kind::Clip)
        return 0.0f;
    const Console console = effective_console(host.document().project(), host.owner()).console;
    return console_on(console) ? static_cast<float>(console.model) : 0.0f;
}

void channel_header(editors::Ui& ui, InsertParamHost& host, Rgba accent) {
    // `right` is a screen position, not a width, because header_row subtracts the cursor's screen
    // x from it.
    header_row(ui, host, accent, ImGui::GetCursorScreenPos().x + ui.available_width());
}

void channel_editor(editors::Ui& ui, InsertParamHost& host, std::span<const float> meters) {
    const editors::Palette palette = editors::ui_palette(ui);
    channel_strip_view(ui, host, meters, channel_curve_character(host));
    ImGui::Dummy({ 0.0f, 8.0f });

    // The card is painted under the row once the row's height is known.
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float width = ui.available_width();
    ImDrawList* list = ImGui::GetWindowDrawList();
    // The row goes into channel 1 and the card into channel 0. Merging puts channel 0 first, so
    // the card lies behind the row although it is painted later.
    list->ChannelsSplit(2);
    list->ChannelsSetCurrent(1);
    ImGui::SetCursorScreenPos({ start.x + 12.0f, start.y + 6.0f });
    ImGui::BeginGroup();
    // The right edge is pulled in by the same 12 points as the left, so the row sits evenly inside
    // the card.
    header_row(ui, host, palette.accent, start.x + width - 12.0f);
    ImGui::EndGroup();
    // Reads the rectangle of the last item, which is the group just ended; an item added in
    // between would give the wrong height.
    const float bottom = ImGui::GetItemRectMax().y + 6.0f;
    list->ChannelsSetCurrent(0);
    ui.painter().rect_filled({ { start.x, start.y }, { start.x + width, bottom } }, 8.0f, palette.well);
    list->ChannelsMerge();
    // Claims the whole card as one item from its top, so the next content starts below the card's
    // padding and not right below the row.
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy({ width, bottom - start.y });

    ImGui::Dummy({ 0.0f, 8.0f });
    channel_strip_editor(ui, host, meters);
}

} // namespace orvella::ui
