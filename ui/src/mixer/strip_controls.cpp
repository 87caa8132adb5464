/*
 * Draws a mixer strip's controls and turns their moves into changes of the document. Each frame
 * the shown value comes from automation where there is any, else from the track. A gain, pan or
 * mute change is offered to automation first, and the track is edited through the history if
 * automation does not take it. Gain and pan moves merge into one undo step until the gesture ends,
 * and holding the command key keeps a change to the one track.
 */
#include "mixer/strip_controls.hpp"

#include "mixer/strip_input_section.hpp"
#include "mixer/strip_operations.hpp"
#include "mixer/strip_toggles.hpp"
#include "orvella/ui/mixer/strip_painters.hpp"
#include "tracks/track_mode_buttons.hpp"
#include "keys/midi_learn_menu.hpp"

#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/controls/fader.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace orvella::ui {
namespace {

using editors::Rgba;
using editors::Vec2;

constexpr Vec2 k_badge{ 16.0f, 18.0f };

// Either modifier counts, whatever the platform.
bool command_held(const editors::Ui& ui) {
    const editors::Modifiers& m = ui.input().modifiers;
    return m.command || m.ctrl;
}

// The text is translated with its placeholder still in it, so a translation can put the name where
// its grammar needs it.
std::string named(std::string_view english, const std::string& name) {
    return editors::fill_placeholders(editors::tr(english), { { "name", name } });
}

float shown_value(const Document& document, std::uint64_t track, const AutomationTarget& target, float stored) {
    return automation_value_now(document, ChainOwner::track(track), target).value_or(stored);
}

// One grouped edit of the track: `groups_off` raised for the edit alone
// when the change keeps to this track.
void grouped_step(History& history, std::string label, std::optional<std::string> merge, bool alone,
                  const std::function<void(Project&)>& change) {
    // The flag is put back inside the same edit, so the stored project keeps its own setting.
    // Groups that were already off stay off when `alone` is false. With a merge key, steps of the
    // same key can join; without one the edit stands by itself.
    history.edit(std::move(label), std::move(merge), [&](Project& p) {
        const bool was_off = p.groups_off;
        p.groups_off = was_off || alone;
        change(p);
        p.groups_off = was_off;
    });
}

// The sign is written for positive values too: 3 gives "+3.0".
std::string signed_db(float db) {
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f", static_cast<double>(db));
    return editors::shown_decimals(text);
}

// A gesture that ended this frame, or a move made without one (wheel,
// double-click), lets go of the control and ends the undo step.
void release_if_done(Document& document, std::uint64_t track, const AutomationTarget& target,
                     const editors::KnobResponse& knob, float value) {
    // Must run after the frame's change has been applied, since it closes the step that change
    // belongs to. A frame in the middle of a drag meets neither condition, so the step stays open.
    // Without the closing, the next gesture on the same control would merge into this one.
    if (knob.response.drag_stopped || (knob.changed && !knob.response.dragged)) {
        document.write_automation(ChainOwner::track(track), target, ControlPhase::Released, value);
        document.history.merge_open = false;
    }
}

// A 16 × 18 badge filled with `fill`, its letter centred in black.
bool badge(editors::Ui& ui, std::string_view letter, Rgba fill, const std::string& hover) {
    editors::Response r = ui.allocate(k_badge, editors::Sense::Click);
    editors::Painter p = ui.painter();
    p.rect_filled(r.rect, 3.0f, fill);
    p.text(r.rect.center(), editors::center_center, letter, editors::FontId{ editors::proportional_family, 10.0f },
           editors::black);
    editors::attach_tooltip(r, hover);
    return r.clicked;
}

// Takes a whole UTF-8 character, not a byte: after the first byte it goes on over continuation
// bytes, those of the form 10xxxxxx. "Élan" starts with C3 89, so two bytes are returned. An empty
// name gives "G".
std::string first_character(const std::string& text) {
    if (text.empty())
        return "G";
    std::size_t end = 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        ++end;
    return text.substr(0, end);
}

} // namespace

// The gain the track's VCA adds, with the VCA's automation counted. It is 0 without a VCA or when
// the id no longer names a track. One level is followed: a VCA assigned to this VCA is not added.
float vca_share_db(const Document& document, const Track& track) {
    if (!track.vca)
        return 0.0f;
    const Track* vca = document.project().track(*track.vca);
    if (vca == nullptr)
        return 0.0f;
    return shown_value(document, vca->id, AutomationTarget::gain(), vca->gain_db);
}

// Decibels add up: -6 of its own and -3 from the VCA give -9.
float effective_gain_db(const Document& document, const Track& track) {
    return shown_value(document, track.id, AutomationTarget::gain(), track.gain_db) + vca_share_db(document, track);
}

// The fader's lowest position and anything under it reads as minus infinity, not as a number.
std::string gain_text(float db) {
    if (db <= editors::fader_min_db)
        return "-\xE2\x88\x9E";
    return signed_db(db);
}

// The tracks a move is to be spread over. With 3, 5 and 8 selected, a move on 5 returns all three,
// itself included, while a move on 9 returns none, as 9 is outside the selection. The list is a
// copy, so it does not depend on the selection staying as it is.
std::vector<std::uint64_t> spread_tracks(const Document& document, std::uint64_t track, bool alone) {
    const auto& selected = document.selected_tracks;
    if (alone || selected.size() < 2 || std::find(selected.begin(), selected.end(), track) == selected.end())
        return {};
    return selected;
}

// Sets the track's own share, without the VCA's. A track that no longer exists is passed over in
// silence.
void move_track_gain(Document& document, std::uint64_t track, const std::vector<std::uint64_t>& spread,
                     float own_db, bool alone) {
    const Track* t = document.project().track(track);
    if (t == nullptr)
        return;
    // Under a VCA the own share could leave what a project file keeps, and
    // the mix would change when the file is read again.
    const float own = std::clamp(own_db, k_own_gain_min_db, k_own_gain_max_db);
    // The id in the merge key lets the many small moves of one drag form a single undo step,
    // without mixing two tracks. The change uses the id and not `t`, because an edit replaces the
    // project's tracks.
    grouped_step(document.history, named("Gain {name}", t->name), "gain:" + std::to_string(track), alone,
                 [&](Project& p) { p.set_gain_grouped(track, spread, own); });
}

void move_track_pan(Document& document, std::uint64_t track, const std::vector<std::uint64_t>& spread, float pan,
                    bool alone) {
    const Track* t = document.project().track(track);
    if (t == nullptr)
        return;
    grouped_step(document.history, named("Pan {name}", t->name), "pan:" + std::to_string(track), alone,
                 [&](Project& p) { p.set_pan_grouped(track, spread, pan); });
}

// The fader shows the effective gain, but what is stored is the track's own share, so the VCA's
// part is taken off each value it returns. Once a change is made just the copied id is used, as
// the edit may replace `track`.
editors::Response strip_gain_fader(editors::Ui& ui, Document& document, const Track& track,
                                   bool wide, float effective_db, float height,
                                   std::span<const editors::Rgba> scale_grounds) {
    const std::uint64_t id = track.id;
    const float vca = vca_share_db(document, track);
    const auto& selected = document.selected_tracks;
    // The wheel acts on selected tracks alone, so scrolling across the mixer does not move the
    // other faders.
    const bool wheel = std::find(selected.begin(), selected.end(), id) != selected.end();
    ImGui::PushID("gain-fader");
    ImGui::PushID(static_cast<int>(id));
    editors::KnobResponse fader =
        editors::gain_fader(ui, wide, wheel, effective_db, height, scale_grounds);
    ImGui::PopID();
    ImGui::PopID();
    if (vca != 0.0f || std::isnan(vca))
        editors::attach_tooltip(fader.response,
                                editors::fill_placeholders(editors::tr("{own} dB of its own, {vca} dB from its VCA"),
                                                           { { "own", signed_db(fader.value - vca) },
                                                             { "vca", signed_db(vca) } }));
    const bool alone = command_held(ui);
    // With -3 from the VCA, moving the fader to -5 gives an own gain of -2.
    const float own = fader.value - vca;
    // A true result means automation has taken the move, and the track's stored gain is then left
    // as it is.
    if (fader.changed &&
        !document.write_automation(ChainOwner::track(id), AutomationTarget::gain(), ControlPhase::Changed, own))
        move_track_gain(document, id, spread_tracks(document, id, alone), own, alone);
    // Comes after the change, so that automation is let go with the last value.
    release_if_done(document, id, AutomationTarget::gain(), fader, own);
    // The learned range is the fader's own, so a controller covers the same travel.
    attach_midi_learn_menu(ui, fader.response, document,
                           { ChainOwner::track(id), AutomationTarget::gain(), editors::fader_min_db,
                             editors::fader_max_db });
    return fader.response;
}

// Lays out the gain text with up to two badges beside it, one for the VCA and one for the group. A
// click on a badge replaces the selection and takes it off the master.
void strip_gain_readout(editors::Ui& ui, Document& document, const Track& track, float effective_db) {
    const Project& project = document.project();
    const TrackGroup* group = nullptr;
    for (const TrackGroup& g : project.groups)
        if (std::find(g.tracks.begin(), g.tracks.end(), track.id) != g.tracks.end()) {
            // A track in several groups shows the first of them in the project's order.
            group = &g;
            break;
        }
    const Track* vca = track.vca ? project.track(*track.vca) : nullptr;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { 3.0f, 3.0f });
    // Each badge takes its 16 of width and 3 of spacing. With 100 available and both shown, the
    // text box gets 62. The minimum of 1 keeps the box valid in a very narrow strip.
    const float badges = (vca != nullptr ? 19.0f : 0.0f) + (group != nullptr ? 19.0f : 0.0f);
    ImGui::BeginGroup();
    strip_readout_box(ui, std::max(ui.available_width() - badges, 1.0f), gain_text(effective_db));
    ImGui::PushID("gain-badges");
    ImGui::PushID(static_cast<int>(track.id));
    if (vca != nullptr) {
        ImGui::SameLine();
        const Color c = vca->color;
        if (badge(ui, "V", editors::adapt_color_for_light(Rgba::rgb(c.r, c.g, c.b)),
                  named("Controlled by the VCA {name}. Click to select it", vca->name))) {
            document.selected_tracks = { vca->id };
            document.master_selected = false;
        }
    }
    if (group != nullptr) {
        ImGui::SameLine();
        const Rgba colour = editors::adapt_color_for_light(Rgba::rgb(group->color.r, group->color.g, group->color.b));
        // The badge of an inactive group is dimmed, but a click still selects its tracks.
        if (badge(ui, first_character(group->name), group->active ? colour : editors::scale_opacity(colour, 0.4f),
                  named("Group {name}. Click to select its tracks", group->name))) {
            document.selected_tracks = group->tracks;
            document.master_selected = false;
        }
    }
    ImGui::PopID();
    ImGui::PopID();
    ImGui::EndGroup();
    ImGui::PopStyleVar();
}

// Draws the knob and, in a wide strip, its value below. It changes nothing in the document: the
// caller applies the returned value.
editors::KnobResponse pan_knob_with_value(editors::Ui& ui, float shown, float size, bool wheel_allowed, bool wide) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { ImGui::GetStyle().ItemSpacing.x, 1.0f });
    editors::KnobResponse knob = editors::pan_knob(ui, wheel_allowed, shown, size);
    if (wide) {
        // A value changed this frame is shown at once, not a frame later.
        const float value = knob.changed ? knob.value : shown;
        // Rounded to whole hundredths, so 0.004 counts as the centre and 0.006 does not. At the
        // centre a space is drawn instead of the text, which keeps the control's height steady
        // while the knob turns.
        const bool centre = std::round(static_cast<double>(value) * 100.0) == 0.0;
        editors::label(ui, centre ? std::string(" ") : pan_text(value),
                       editors::FontId{ editors::proportional_family, 10.5f }, editors::ui_palette(ui).accent);
    }
    ImGui::PopStyleVar();
    return knob;
}

// Centres the knob in `width` and applies its move in the same way as the gain fader, automation
// first. No VCA share is involved, so the shown value is also the one stored.
editors::Response strip_pan_control(editors::Ui& ui, Document& document, const Track& track, bool wide,
                                    float width) {
    const std::uint64_t id = track.id;
    const float shown = shown_value(document, id, AutomationTarget::pan(), track.pan);
    const auto& selected = document.selected_tracks;
    const bool wheel = std::find(selected.begin(), selected.end(), id) != selected.end();
    const float size = wide ? 40.0f : 32.0f;

    ImGui::PushID("pan-control");
    ImGui::PushID(static_cast<int>(id));
    ImGui::BeginGroup();
    const float left = ImGui::GetCursorPosX();
    // Has no height; it makes the group as wide as the column even though the knob is narrower.
    ImGui::Dummy({ width, 0.0f });
    // Rounded to 1/32 of a pixel: a width of 84.1 with a knob of 40 gives 22.0625. A column
    // narrower than the knob starts it at the left edge, not outside.
    ImGui::SetCursorPosX(left + std::max(0.0f, std::round((width - size) / 2.0f * 32.0f) / 32.0f));
    ImGui::BeginGroup();
    editors::KnobResponse knob = pan_knob_with_value(ui, shown, size, wheel, wide);
    ImGui::EndGroup();
    ImGui::EndGroup();
    ImGui::PopID();
    ImGui::PopID();

    // The tooltip, the edit and the release below share this one value.
    const float pan = knob.changed ? knob.value : shown;
    editors::attach_tooltip(
        knob.response,
        editors::fill_placeholders(
            editors::tr("Pan {pan}. Drag up or right (Shift for fine steps), wheel on a selected track; double-click to "
                        "center"),
            { { "pan", pan_text(pan) } }));
    const bool alone = command_held(ui);
    if (knob.changed &&
        !document.write_automation(ChainOwner::track(id), AutomationTarget::pan(), ControlPhase::Changed, pan))
        move_track_pan(document, id, spread_tracks(document, id, alone), pan, alone);
    release_if_done(document, id, AutomationTarget::pan(), knob, pan);
    attach_midi_learn_menu(ui, knob.response, document,
                           { ChainOwner::track(id), AutomationTarget::pan(), -1.0f, 1.0f });
    return knob.response;
}

// An audio track whose first insert is an instrument is left out and gets no monitor switch,
// though it still has its record arm.
bool records_audio(Document& document, const Track& track) {
    return track.kind == TrackKind::Audio && !first_insert_is_instrument(document, track);
}

// Draws mute and solo for every track, then record arm, monitor and automation mode where they
// apply. The response returned is that of the last switch drawn, so its rectangle marks where the
// row or column ends.
editors::Response strip_switches(editors::Ui& ui, Document& document, const Track& track,
                                 bool with_automation, float width, float height,
                                 const SwitchFlow& flow, std::span<const editors::Rgba> grounds) {
    // Copies: the edits below replace the project's track.
    const std::uint64_t id = track.id;
    const std::string name = track.name;
    const bool solo = track.solo;
    const bool armed = track.armed;
    const AutomationMode mode = track.automation_mode;
    const bool audio = track.kind == TrackKind::Audio;
    const bool records = records_audio(document, track);
    const std::optional<float> lane = automation_value_now(document, ChainOwner::track(id), AutomationTarget::mute());
    // An automated mute counts as on from 0.5. Either source is enough to light the switch.
    const bool muted = track.mute || (lane && *lane >= 0.5f);
    const bool alone = command_held(ui);
    const Vec2 size{ width, height };
    History& history = document.history;

    bool first = true;
    // Places the next switch: under the last, or beside it while it fits.
    const auto next = [&] {
        // In a row, a switch 24 wide after one that ends at 50, with spacing 3, would reach 77 and
        // fits a right edge of 80. The next would reach 104 and starts a new line at `flow.left`.
        // The half pixel allows for rounding. In a column ImGui's own layout applies, with the
        // spacing pushed below.
        if (flow.row && !first) {
            const float x = ImGui::GetItemRectMax().x + flow.spacing;
            if (x + width <= flow.right + 0.5f) {
                ImGui::SameLine(0.0f, flow.spacing);
            } else {
                ImGui::SetCursorScreenPos({ flow.left, ImGui::GetItemRectMax().y + flow.spacing });
            }
        }
        first = false;
    };
    // The toggles return just whether they were clicked, so their rectangle is read from ImGui's
    // last item. It must be called before anything else is drawn.
    const auto last_item = [] {
        editors::Response r{};
        r.rect = { { ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y },
                   { ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y } };
        return r;
    };

    ImGui::PushID("strip-switches");
    ImGui::PushID(static_cast<int>(id));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { flow.spacing, flow.spacing });
    next();
    if (tag_toggle(ui, "M", muted, k_mute_on, editors::tr("Mute"), size, grounds)) {
        // Turns round the state that is shown, which may come from the lane, not just the track's
        // stored flag.
        const bool value = !muted;
        const ChainOwner owner = ChainOwner::track(id);
        if (document.write_automation(owner, AutomationTarget::mute(), ControlPhase::Changed, value ? 1.0f : 0.0f)) {
            // In any mode other than off or read, with the transport playing, no release is sent
            // here and the mute stays held at its new value. Otherwise it is released at once, as
            // a click has no later moment of letting go.
            const bool writing = mode != AutomationMode::Off && mode != AutomationMode::Read;
            const bool playing = document.engine && document.engine->transport().playing;
            // Against a lane that is read the change lasts only the click.
            if (!(writing && playing))
                document.write_automation(owner, AutomationTarget::mute(), ControlPhase::Released,
                                          value ? 1.0f : 0.0f);
        } else {
            grouped_step(history, named("Mute {name}", name), std::nullopt, alone,
                         [&](Project& p) { p.set_grouped_flag(id, GroupProperty::Mute, value); });
            // Closes the step, so that two clicks in a row can be undone one by one.
            history.merge_open = false;
        }
    }
    next();
    // Solo is not offered to automation; it is edited straight on the track and its group.
    if (tag_toggle(ui, "S", solo, k_solo_on, editors::tr("Solo"), size, grounds)) {
        grouped_step(history, named("Solo {name}", name), std::nullopt, alone,
                     [&](Project& p) { p.set_grouped_flag(id, GroupProperty::Solo, !solo); });
        history.merge_open = false;
    }
    editors::Response last = last_item();
    if (audio) {
        next();
        last = ui.allocate(size, editors::Sense::Click);
        editors::paint_record_dot(ui, last.rect, last, armed);
        editors::attach_tooltip(last, editors::tr("Record arm"));
        // Arming is no mix change: it is kept through undo and redo.
        if (last.clicked)
            history.change_without_step([&](Project& p) {
                // The same raising of the flag as in `grouped_step`, repeated because this change
                // does not go through `history.edit`.
                const bool was_off = p.groups_off;
                p.groups_off = was_off || alone;
                p.set_grouped_flag(id, GroupProperty::Arm, !armed);
                p.groups_off = was_off;
            });
    }
    if (records) {
        next();
        last = ui.allocate(size, editors::Sense::Hover);
        // Looked up again by id, because a click on a switch above may already have replaced the
        // track that `track` refers to.
        if (const Track* now = document.project().track(id); now != nullptr)
            monitor_mode_button(ui, last.rect, document, *now, grounds);
    }
    if (with_automation) {
        next();
        last = automation_mode_button(ui, document, false, id, width, height);
    }
    ImGui::PopStyleVar();
    ImGui::PopID();
    ImGui::PopID();
    return last;
}

} // namespace orvella::ui
