/*
 * Draws the chain editor's controls: the settings row, the assistant bar, the macro cards and the
 * hint row of a stage. Single controls pass their edits to ParamAccess through edit_widget, while
 * choices, presets and assistant results go out as one named group through set_many.
 * ChainEditorState carries what outlives a frame: the stage to open, the compare switch and the
 * assistant's progress. The rows place their items at absolute positions, then return to their
 * origin and reserve their full size with a dummy item, so whatever follows is laid out below
 * them.
 */
#include <orvella/editors/effects/chain/chain_panels.hpp>

#include "effects/chain/chain_meters.hpp"
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/controls/choices.hpp>
#include <orvella/editors/controls/knob.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/effects/chain/chain_assistant.hpp>
#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/presets/factory_presets.hpp>
#include <orvella/editors/text/translation.hpp>

#include "effects/chain/fixed_text.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace orvella::editors {
namespace {

constexpr Rgba dark_ink = Rgba::rgb(24, 20, 14);
// Height of a card's inner area; macro_row adds 10 pixels above and below it.
constexpr float card_body_height = 200.0f;

const Anchor left_centre{Align::Min, Align::Center};
const Anchor centre{Align::Center, Align::Center};

std::string display_rest(std::string_view stage) {
    const dsp::ProcessorDescriptor* d = dsp::find_descriptor(stage);
    std::string name = d ? d->name : std::string(stage);
    // rfind limited to position 0 is a test for the start of the text. The prefix is six
    // characters long; a name without it stays whole, and an unknown stage keeps its id.
    return name.rfind("Kesto-", 0) == 0 ? name.substr(6) : name;
}

std::string display_name(std::string_view stage) {
    const dsp::ProcessorDescriptor* d = dsp::find_descriptor(stage);
    return d ? d->name : std::string(stage);
}

Rgba stage_colour(std::string_view stage) {
    const dsp::ProcessorDescriptor* d = dsp::find_descriptor(stage);
    // An unknown or empty stage asks for the colour of an empty category, which macro_row relies
    // on for a macro without stages.
    return category_color(d ? std::string_view(d->category) : std::string_view());
}

// Rounds to the nearest multiple of 1/32: 10.02 becomes 10.03125.
float round_32nd(float v) { return std::round(v * 32.0f) / 32.0f; }

void space(float w) {
    same_line(0.0f);
    ImGui::Dummy(ImVec2(w, 1));
    same_line(0.0f);
}

// A text without a frame that acts as a button.
Response link_button(Ui& ui, std::string_view text, float size, Rgba colour, std::string_view hover) {
    const FontId font{proportional_family, size};
    const Vec2 extent = ui.fonts().text_size(text, font);
    // The text is centred in an area 4 pixels larger, so the clickable part reaches 2 pixels
    // beyond it on each side. Allocation comes first because the colour depends on the hover state
    // it returns.
    Response r = ui.allocate({extent.x + 4.0f, extent.y + 4.0f}, Sense::Click);
    ui.painter().text(r.rect.center(), centre, text, font, r.hovered ? mix(colour, white, 0.25f) : colour);
    attach_tooltip(r, hover);
    return r;
}

// One row of a drop-down list: framed while selected or hovered.
Response menu_row(Ui& ui, std::string_view text, bool selected, float width) {
    const FontId font{proportional_family, 12.5f};
    Response r = ui.allocate({width, 24.0f}, Sense::Click);
    const Palette pal = ui_palette(ui);
    Painter p = ui.painter();
    if (selected || r.hovered) {
        // Hover wins over selection, so the row under the pointer can be told apart even when it
        // is the current one.
        p.rect(r.rect, 5.0f, r.hovered ? pal.widget_hover_fill : pal.widget_fill, Stroke{1.0f, pal.line});
    }
    p.text({r.rect.min.x + 8.0f, r.rect.center().y}, left_centre, text, font, pal.text);
    return r;
}

// A drop-down of `width` showing `shown`; answers whether its list is open
// (the caller then draws the rows and calls ImGui::EndCombo).
bool drop_down(Ui& ui, std::string_view key, std::uint64_t access_id, float width, std::string_view shown) {
    // ImGui hides everything from ## on and still uses it as the identity. The access id keeps the
    // lists of two editors apart.
    const std::string id = "##" + std::string(key) + ":" + std::to_string(access_id);
    ImGui::SetNextItemWidth(width);
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // Has to be taken before BeginCombo, which moves the cursor and, when the list is open, makes
    // the list the current window.
    const Rect frame = Rect::from_min_size(window->DC.CursorPos, {width, ImGui::GetFrameHeight()});
    // The shown text goes to the frame's window, not the list's.
    Painter painter = ui.painter();
    // No preview text is passed to ImGui; the shown text is painted below with the editor's own
    // font and colour.
    const bool open = ImGui::BeginCombo(id.c_str(), nullptr);
    const ImGuiStyle& style = ImGui::GetStyle();
    // Ends the text before the arrow, a square as wide as the frame is high. The max keeps the
    // rectangle from turning inside out when the list is narrower than that.
    Painter clipped = painter.with_clip_rect(
        {frame.min, {std::max(frame.min.x, frame.max.x - ImGui::GetFrameHeight()), frame.max.y}});
    clipped.text({frame.min.x + style.FramePadding.x, frame.center().y}, left_centre, shown,
                 ui.style().font(TextStyle::Body), ui_palette(ui).text);
    return open;
}

// The box's two looks: active (accent) or quiet (well or second shade).
void paint_box(Painter& p, const Palette& pal, Rect r, bool active, Rgba accent) {
    if (active) {
        p.rect(r, 12.0f, scale_opacity(accent, 0.16f), Stroke{1.0f, scale_opacity(accent, 0.7f)});
    } else if (pal.dark) {
        // On a dark palette a quiet box has no outline; on a light one it gets a softened line.
        p.rect_filled(r, 12.0f, pal.well);
    } else {
        p.rect(r, 12.0f, pal.widget_fill, Stroke{1.0f, mix(pal.line, pal.widget_fill, 0.45f)});
    }
}

// Where an item of `width` starts that ends at `right`.
float place_from_right(float right, float width) { return right - width; }

void macro_card(Ui& ui, ParamAccess& params, const ChainMacro& macro, Rgba colour, bool vocal,
                ChainEditorState& state) {
    const Palette pal = ui_palette(ui);
    const float width = ui.available_width();
    // Shifts the cursor by half the space left over, so it has to be called right before each
    // item. An item wider than the card starts at its left edge.
    const auto centred = [&](float w) {
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max((width - w) / 2.0f, 0.0f));
    };
    const FontId caption{proportional_family, 13.5f};
    centred(ui.fonts().text_size(macro.label, caption).x);
    label(ui, macro.label, caption, pal.text);

    // Without a matching parameter the knob and its value are left out, while the caption and the
    // links are still drawn.
    const dsp::ParamSpec* spec = find_param(params, macro.id);
    if (spec != nullptr) {
        params.touch(macro.id);
        const float value = params.get(macro.id);
        const float size = macro.id == "loudness" ? 90.0f : 80.0f;
        centred(size);
        KnobResponse k = knob_core(ui, spec->min < 0.0f, colour, value, spec->min, spec->max, spec->default_value,
                                   size);
        attach_tooltip(k.response, macro.tooltip);
        // Called on each frame, changed or not, so the response reaches it even when there is no
        // new value.
        params.edit_widget(macro.id, changed_value(k.changed, k.value), k.response, no_extra_menu());
        // Takes the knob's new value at once, so the text does not lag one frame behind the drag.
        const float v = k.changed ? k.value : value;
        // The id is tested first, so follow is read just for the loudness knob.
        const bool following = macro.id == "loudness" && params.get("follow") >= 0.5f;
        const std::string text = macro_value_text(macro.id, v, following);
        const FontId font{proportional_family, 12.0f};
        centred(ui.fonts().text_size(text, font).x);
        label(ui, text, font, pal.text_weak);
    }

    // The vocal tone card is a special case: it links to the equalizer alone and carries the
    // saturation knob beneath, in place of the links from macro.stages.
    if (vocal && macro.id == "tone") {
        const std::array<std::string_view, 1> eq{"eq"};
        stage_links(ui, eq, state, stage_colour("eq"));
        // The saturation row: the drive control has no card of its own.
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6, 4));
        // Centres the row on an assumed width of 176: with 240 available it starts 32 pixels in.
        // The row's real width is not measured.
        ImGui::Dummy(ImVec2(round_32nd(std::max((ui.available_width() - 176.0f) / 2.0f, 0.0f)), 1));
        same_line(6.0f);
        // The label and the link are moved down from this height, because the knob beside them is
        // 40 pixels high and they would otherwise line up with its top.
        const float top = ImGui::GetCursorPosY();
        const Rgba drive = stage_colour("drive");
        params.touch("drive");
        const float value = params.get("drive");
        KnobResponse k = knob_core(ui, false, drive, value, 0.0f, 100.0f, 0.0f, 40.0f);
        attach_tooltip(k.response, tr("Saturation: from a touch of warmth to grit, through Kesto-Drive"));
        params.edit_widget("drive", changed_value(k.changed, k.value), k.response, no_extra_menu());
        // The label and the link on the knob's middle.
        same_line(6.0f);
        ImGui::SetCursorPosY(top + 12.0f);
        // The control runs from 0 to 100 and is shown in tenths: 35 reads 3.5.
        label(ui, std::string(tr("Saturation")) + " " + fixed_text((k.changed ? k.value : value) / 10.0, 1),
              {proportional_family, 10.5f}, pal.text_weak);
        same_line(6.0f);
        ImGui::SetCursorPosY(top + 11.0f);
        if (link_button(ui, "Drive \xE2\x86\x97", 10.5f, drive,
                        fill_placeholders(tr("Full settings of {name}"), {{"name", display_name("drive")}}))
                .clicked) {
            // The click just records the stage to open; nothing is switched while the card is
            // still being drawn.
            state.open_stage = "drive";
        }
        ImGui::PopStyleVar();
    } else {
        stage_links(ui, macro.stages, state, colour);
    }
}

} // namespace

std::string target_label(int index) {
    static constexpr std::array<std::string_view, 7> names{"Streaming", "Apple Music, podcast", "CD", "Club",
                                                           "Vinyl",     "TV, radio",            "Pre-master"};
    const int i = std::clamp(index, 0, 6);
    std::string text(tr(names[static_cast<std::size_t>(i)]));
    // The last choice is shown by name alone, although loudness_target has a figure for it. The
    // others add theirs: index 0 gives Streaming followed by -14 LUFS.
    if (i < 6) {
        text += " \xC2\xB7 " + fixed_text(loudness_target(i), 0) + " LUFS";
    }
    return text;
}

std::string macro_value_text(std::string_view id, float v, bool following) {
    // Half a step either side of zero counts as neutral, so the tone text does not show a
    // direction next to a rounded 0.
    const bool neutral = v > -0.5f && v < 0.5f;
    if (id == "tone") {
        if (neutral) {
            return std::string(tr("Neutral"));
        }
        // The word carries the sign, so the number is shown without one: -12 reads Warmer 12.
        return fill_placeholders(tr(v < 0.0f ? "Warmer {n}" : "Brighter {n}"), {{"n", fixed_text(std::abs(v), 0)}});
    }
    if (id == "sub") {
        return neutral ? std::string(tr("Neutral")) : fixed_text(v / 10.0, 1, true);
    }
    if (id == "width") {
        return fixed_text(v, 0) + " %";
    }
    if (id == "loudness") {
        return following ? std::string(tr("Following the target")) : fixed_text(v, 1, true) + " dB";
    }
    // The remaining macros show tenths of their value: 75 reads 7.5.
    return fixed_text(v / 10.0, 1);
}

void section_heading(Ui& ui, std::string_view text) {
    // As high as the row's buttons, so the text sits on their middle.
    const FontId font{proportional_family, 11.0f};
    const Response r = ui.allocate({ui.fonts().text_size(text, font).x, 24.0f}, Sense::Hover);
    ui.painter().text({r.rect.min.x, r.rect.center().y}, left_centre, text, font, ui_palette(ui).text_weak);
}

void choice_row(Ui& ui, ParamAccess& params, std::string_view id, std::span<const std::string_view> names,
                std::span<const std::string_view> hovers, SettingsBuilder builder) {
    params.touch(id);
    const float value = params.get(id);
    // Negative values and NaN select the first choice. There is no upper limit here, so a value
    // past the last name leaves all the buttons off.
    const auto current = static_cast<std::size_t>(value > 0.0f ? std::round(value) : 0.0f);
    // The parameter's name goes into the identity, so button 0 of one row does not collide with
    // button 0 of the next.
    ImGui::PushID(id.data(), id.data() + id.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Comes before each button, the first included, so the row continues on the line of the
        // heading drawn just before it.
        same_line(4.0f);
        ImGui::PushID(static_cast<int>(i));
        const std::string_view name = tr(names[i]);
        Response r = toggle_button(ui, name, i == current);
        ImGui::PopID();
        if (i < hovers.size()) {
            attach_tooltip(r, tr(hovers[i]));
        }
        // A click on the current choice does nothing, so it does not overwrite settings changed
        // since. The builder's list has to contain the choice itself, because nothing here writes
        // the parameter separately.
        if (r.clicked && i != current) {
            params.set_many(name, builder(static_cast<unsigned>(i)));
        }
    }
    ImGui::PopID();
}

void param_switch(Ui& ui, ParamAccess& params, std::string_view id, std::string_view text, std::string_view hover) {
    params.touch(id);
    const bool on = params.get(id) >= 0.5f;
    ImGui::PushID(id.data(), id.data() + id.size());
    Response r = toggle_button(ui, tr(text), on);
    ImGui::PopID();
    attach_tooltip(r, tr(hover));
    if (r.clicked) {
        // A click is a complete edit. The response is marked as changed before it is handed on,
        // and edit_done follows in the same frame because there is no drag whose end could close
        // it.
        r.changed = true;
        params.edit_widget(id, on ? 0.0f : 1.0f, r, no_extra_menu());
        params.edit_done();
    } else {
        // Passes the response without a value, so the control is still handled on frames without a
        // click.
        params.edit_widget(id, std::nullopt, r, no_extra_menu());
    }
}

void pick_target(ParamAccess& params, AssistantState& assistant, int index, double now) {
    const int current = choice_index(params.get("target"), 6);
    if (index == current) {
        return;
    }
    ChainSettings settings = mastering_target_settings(static_cast<unsigned>(index));
    // With follow off, the loudness knob is moved by the difference between the targets: going
    // from -14 to -9 adds 5, so a knob at 2 ends at 7. With follow on, or for the last choice,
    // this adds no loudness entry to the settings.
    if (index != 6 && params.get("follow") < 0.5f) {
        const float moved = params.get("loudness") + loudness_target(index) - loudness_target(current);
        // The shifted value is limited to -12 to 18, so a large step between targets can fall
        // short of the full difference.
        settings.emplace_back("loudness", std::clamp(moved, -12.0f, 18.0f));
        assistant_target_change(assistant, now);
    }
    // The target's settings and the moved loudness go out in one call, under one name.
    params.set_many(tr("Target"), settings);
}

void chain_settings_row(Ui& ui, ParamAccess& params, ChainEditorState& state, bool vocal) {
    // Both the left group and the switch on the right are placed from this point, and the cursor
    // returns to it at the end.
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float width = ui.available_width();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4, 4));
    ImGui::SetCursorScreenPos(ImVec2(origin.x + 4, origin.y + 3));
    ImGui::BeginGroup();
    if (vocal) {
        // The position in this list is the parameter's value and the index given to the builder,
        // so reordering the names would change what a stored value means. The same goes for the
        // rooms, styles and targets below.
        static constexpr std::array<std::string_view, 3> voices{"Singing", "Rap", "Spoken"};
        static constexpr std::array<std::string_view, 3> voice_hovers{
            "A sung lead or backing vocal", "Rap: upfront, firm, close", "Speech: podcast, voice-over, audiobook"};
        static constexpr std::array<std::string_view, 5> rooms{"Room", "Plate", "Hall", "Slapback", "Echo"};
        static constexpr std::array<std::string_view, 5> room_hovers{
            "A small room, close and natural", "A plate: smooth and bright, the classic vocal reverb",
            "A hall, ducked under the voice", "A slapback echo, for rock and rap",
            "A quarter-note echo thrown after the phrases"};
        section_heading(ui, tr("Voice"));
        choice_row(ui, params, "voice", voices, voice_hovers, vocal_voice_settings);
        space(14.0f);
        section_heading(ui, tr("Space"));
        choice_row(ui, params, "room", rooms, room_hovers, vocal_space_settings);
    } else {
        static constexpr std::array<std::string_view, 4> styles{"Clean", "Warm", "Open", "Punchy"};
        static constexpr std::array<std::string_view, 4> style_hovers{
            "Transparent: the mix as it is, only finished", "Rounder lows, softer top, tape at 15 ips",
            "Brighter, wider top, details brought out", "Tight low end, clear low mids, louder"};
        static constexpr std::array<std::string_view, 7> descriptions{
            "Spotify, YouTube, Deezer, Tidal",
            "Apple Music, podcasts",
            "A loud CD: peaks up to -0.3 dB",
            "For DJs and clubs: as loud as it gets",
            "A vinyl cut: lows in mono, room under the peaks",
            "Television and radio (EBU R128)",
            "For a mastering engineer: nothing maximized, peaks held at -6 dBFS"};
        section_heading(ui, tr("Style"));
        choice_row(ui, params, "style", styles, style_hovers, mastering_style_settings);
        space(14.0f);
        section_heading(ui, tr("Target"));
        same_line(4.0f);
        params.touch("target");
        const int current = choice_index(params.get("target"), 6);
        // The rows and EndCombo belong inside this branch: ImGui allows EndCombo only after
        // BeginCombo has returned true.
        if (drop_down(ui, "chain-target", params.id(), 210.0f, target_label(current))) {
            for (int i = 0; i <= 6; ++i) {
                ImGui::PushID(i);
                Response r = menu_row(ui, target_label(i), i == current, 260.0f);
                ImGui::PopID();
                attach_tooltip(r, tr(descriptions[static_cast<std::size_t>(i)]));
                if (r.clicked) {
                    pick_target(params, state.assistant, i, ImGui::GetTime());
                    // The rows are custom items, so the list is closed explicitly once one is
                    // picked.
                    ImGui::CloseCurrentPopup();
                }
            }
            ImGui::EndCombo();
        }
        same_line(4.0f);
        param_switch(ui, params, "follow", "Follow",
                     "Reaches the target, then keeps it whenever a setting changes: each change is measured over a "
                     "few seconds and made up for. The music getting louder or softer never moves it");
    }
    ImGui::EndGroup();

    // The take or compare switch, from the right edge leftwards.
    const FontId font{proportional_family, 11.5f};
    if (vocal) {
        // The width is needed before the button exists, because it is placed by its right edge: 60
        // pixels of text give 78, so the button starts 82 before the end of the row.
        const float w = std::max(ui.fonts().text_size(tr("Take"), font).x + 18.0f, 32.0f);
        ImGui::SetCursorScreenPos(ImVec2(place_from_right(origin.x + width - 4, w), origin.y + 3));
        param_switch(ui, params, "take", "Take", "While recording: no pitch correction nor space, hence no added latency");
    } else {
        params.touch("compare");
        const std::string text = "\xE2\x87\x84 " + std::string(tr("Before, same loudness"));
        const float w = std::max(ui.fonts().text_size(text, font).x + 18.0f, 32.0f);
        ImGui::SetCursorScreenPos(ImVec2(place_from_right(origin.x + width - 4, w), origin.y + 3));
        Response r = toggle_button(ui, text, state.compare_on);
        attach_tooltip(r, tr("Hear the mix without Kesto-Master, raised to its loudness: what the processing does, "
                             "without the loudness speaking for it"));
        if (r.clicked) {
            state.compare_on = !state.compare_on;
            // The switch shows the editor's own flag, not the parameter. Turning it off passes no
            // value instead of 0, and set_live is used here in place of the edit calls of the
            // other controls.
            params.set_live("compare", state.compare_on ? std::optional<float>(1.0f) : std::nullopt);
        }
    }
    ImGui::PopStyleVar();
    ImGui::SetCursorScreenPos(origin);
    // The items were placed absolutely, so this dummy gives the row its width and fixed height in
    // the layout.
    ImGui::Dummy(ImVec2(width, chain_settings_row_height));
}

Response assistant_button(Ui& ui, Rgba color, std::string_view text) {
    const FontId font{proportional_family, 13.5f};
    // Translation happens here, so callers pass the untranslated text, unlike link_button, which
    // takes text ready to show.
    const std::string shown = "\xE2\x9C\xA6  " + std::string(tr(text));
    const Vec2 extent = ui.fonts().text_size(shown, font);
    Response r = ui.allocate({std::max(extent.x + 28.0f, 170.0f), std::max(extent.y + 12.0f, 34.0f)}, Sense::Click);
    Painter p = ui.painter();
    p.rect_filled(r.rect, 9.0f, r.hovered ? mix(color, white, 0.1f) : color);
    p.text(r.rect.center(), centre, shown, font, dark_ink);
    return r;
}

void apply_blend(ParamAccess& params, const AssistantState& state) {
    // The blend runs from 0, your own settings, to 100, the assistant's.
    params.set_many(tr("Assistant"), blended_settings(params.info(), state, state.blend));
}

void chain_assistant(Ui& ui, ParamAccess& params, std::span<const float> meters, AssistantState& state,
                     bool vocal) {
    params.touch("assisted");
    const bool offered = params.get("assisted") >= 0.5f;
    const double now = ImGui::GetTime();
    // Runs on each frame before anything is drawn, so the bar shows the state this step leaves
    // behind.
    assistant_step(params, meters, state, vocal, now);

    const Palette pal = ui_palette(ui);
    const Rgba accent = chain_accent(vocal);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float width = ui.available_width();
    const Rect box = Rect::from_min_size({origin.x, origin.y}, {width, chain_assistant_height});
    Painter painter = ui.painter();
    // Highlighted until the assistant has been offered once, and again whenever it is doing
    // something or has a result to show.
    paint_box(painter, pal, box, !offered || state.state != AssistantState::idle, accent);
    const Rect inner{{box.min.x + 12, box.min.y + 8}, {box.max.x - 12, box.max.y - 8}};
    const float mid = inner.center().y;
    // Centres an item of height h on the bar's middle line; the height has to be that of the
    // widget drawn next.
    const auto at_left = [&](float x, float h) { ImGui::SetCursorScreenPos(ImVec2(x, mid - h / 2.0f)); };
    ImGui::PushID("chain-assistant");

    if (state.state == AssistantState::idle) {
        at_left(inner.min.x, 34.0f);
        if (assistant_button(ui, accent, "Listen and set").clicked) {
            assistant_start(state, now);
            // Starting counts as having been offered, so the introduction and the Later button do
            // not come back afterwards.
            mark_assistant_offered(params);
        }
        // Has to be read before another item is drawn, since the text is placed beside the button
        // just made.
        const Rect last = last_item_response().rect;
        painter.text({last.max.x + 10.0f, mid}, left_centre,
                     offered ? tr("The assistant listens to the loudest passage and sets the knobs for it.")
                             : tr("New here? Play the loudest passage and let the assistant set the knobs for this "
                                  "sound."),
                     {proportional_family, 12.5f}, offered ? pal.text_weak : pal.text);
        if (!offered) {
            const std::string later(tr("Later"));
            at_left(inner.max.x - text_button_width(ui, later), 24.0f);
            if (plain_text_button(ui, later).clicked) {
                mark_assistant_offered(params);
            }
        }
    } else if (state.state == AssistantState::listening || state.state == AssistantState::loudness_pass) {
        // Progress advances with time, not with input, so new frames have to be asked for while it
        // runs.
        ui.request_repaint();
        at_left(inner.min.x, 34.0f);
        if (assistant_button(ui, accent, "Stop").clicked) {
            // Stop returns to idle without writing any parameter here. The progress bar is skipped
            // for the rest of this frame.
            state.state = AssistantState::idle;
        } else {
            const Rect last = last_item_response().rect;
            std::string status;
            // The first pass is measured against 8 seconds and the loudness pass against 6: 2
            // seconds of listening fill a quarter, or 45 of the 180 pixels.
            float fraction = state.listened_seconds / 8.0f;
            if (state.state == AssistantState::loudness_pass) {
                status = tr("Bringing the loudness to the target\xE2\x80\xA6");
                fraction = state.listened_seconds / 6.0f;
            } else if (chain_meter(meters, 0) > -50.0f) {
                status = fill_placeholders(tr("Listening\xE2\x80\xA6 {s} / {total} s"),
                                           {{"s", fixed_text(state.listened_seconds, 0)}, {"total", "8"}});
            } else {
                // Shown while meter 0 is at -50 or below, so someone who has not started playback
                // is told what is awaited.
                status = tr("Play the loudest passage of the song: the assistant listens to it");
            }
            const Rect bar = Rect::from_min_size({last.max.x + 10.0f, mid - 4.0f}, {180.0f, 8.0f});
            painter.rect_filled(bar, 4.0f, pal.widget_fill);
            const Rect filled{bar.min, {bar.min.x + 180.0f * std::clamp(fraction, 0.0f, 1.0f), bar.max.y}};
            painter.rect_filled(filled, 4.0f, accent);
            painter.text({bar.max.x + 8.0f, mid}, left_centre, status, {proportional_family, 12.5f}, pal.text);
        }
    } else {
        const FontId star{proportional_family, 16.0f};
        const Rect s = painter.text({inner.min.x, mid}, left_centre, "\xE2\x9C\xA6", star, accent);
        painter.text({s.max.x + 8.0f, mid}, left_centre, state.message, {proportional_family, 12.0f}, pal.text);
        // The result row from the right: Keep, Undo, 8 points, "Assistant",
        // the blend slider, "Your settings".
        const std::string keep(tr("Keep"));
        const std::string undo(tr("Undo"));
        // x moves leftwards through the row: each item subtracts its own width and a gap before it
        // is drawn, so their order here is the reverse of the order on screen.
        float x = inner.max.x - text_button_width(ui, keep);
        at_left(x, 24.0f);
        // The clicks on Keep and Undo are stored and acted on after the whole row is drawn, so the
        // state does not change halfway through it.
        const bool kept = plain_text_button(ui, keep).clicked;
        x -= 4.0f + text_button_width(ui, undo);
        at_left(x, 24.0f);
        const bool undone = plain_text_button(ui, undo).clicked;
        const FontId small{proportional_family, 10.5f};
        const std::string assistant_text(tr("Assistant"));
        x -= 8.0f + ui.fonts().text_size(assistant_text, small).x;
        painter.text({x, mid}, left_centre, assistant_text, small, pal.text_weak);
        constexpr float slider_width = 110.0f;
        x -= 6.0f + slider_width;
        const Rect track = Rect::from_min_size({x, mid - 9.0f}, {slider_width, 18.0f});
        Response r = ui.interact(track, ui.make_id("blend"), Sense::ClickAndDrag);
        if ((r.dragged || r.clicked || r.pressed) && ui.input().pointer) {
            // Converts the pointer's distance from the left end into percent: 55 of 110 pixels
            // give 50. A plain press counts too, so the handle jumps to the pointer; beyond the
            // ends it stays at 0 or 100.
            state.blend = std::clamp((ui.input().pointer->x - track.min.x) / track.width() * 100.0f, 0.0f, 100.0f);
        }
        painter.rect_filled(Rect::from_min_size({track.min.x, mid - 2.0f}, {slider_width, 4.0f}), 2.0f,
                            pal.widget_fill);
        painter.circle_filled({track.min.x + slider_width * state.blend / 100.0f, mid}, 6.0f, accent);
        const std::string yours(tr("Your settings"));
        x -= 6.0f + ui.fonts().text_size(yours, small).x;
        painter.text({x, mid}, left_centre, yours, small, pal.text_weak);
        // While dragging, just state.blend and the handle move. The parameters are written once,
        // when the drag ends or after a simple click.
        if (r.drag_stopped || (r.clicked && !r.dragged)) {
            apply_blend(params, state);
        }
        if (kept) {
            // Keep writes nothing: the parameters already hold the last blend that was applied.
            state.state = AssistantState::idle;
        } else if (undone) {
            // Undo writes the stored settings back whatever the slider's position, then closes the
            // result.
            params.set_many(tr("Assistant"), state.your_settings);
            state.state = AssistantState::idle;
        }
    }
    ImGui::PopID();
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(width, chain_assistant_height));
}

void stage_links(Ui& ui, std::span<const std::string_view> stages, ChainEditorState& state, Rgba color) {
    float estimate = 0.0f;
    for (const std::string_view stage : stages) {
        const std::string name = display_name(stage);
        // A rough width used just for centring: 6.5 pixels per character after the prefix plus 26
        // for the arrow and margins. Five characters give 58.5, so with 200 available the links
        // start 70.75 in.
        estimate += name.rfind("Kesto-", 0) == 0 ? 6.5f * static_cast<float>(name.size() - 6) + 26.0f : 26.0f;
    }
    ImGui::Dummy(ImVec2(round_32nd(std::max((ui.available_width() - estimate) / 2.0f, 0.0f)), 1));
    for (const std::string_view stage : stages) {
        same_line(2.0f);
        // The stage's id keeps links apart that would otherwise share an identity.
        ImGui::PushID(stage.data(), stage.data() + stage.size());
        const Response r = link_button(ui, display_rest(stage) + " \xE2\x86\x97", 10.5f, color,
                                       fill_placeholders(tr("Full settings of {name}"), {{"name", display_name(stage)}}));
        ImGui::PopID();
        if (r.clicked) {
            // Stores a string of its own, because stage is a view into text owned by the caller.
            state.open_stage = std::string(stage);
        }
    }
}

void macro_row(Ui& ui, float spacing, const std::vector<ChainMacro>& macros, const Palette& palette,
               float knob_width, ParamAccess& params, bool vocal, ChainEditorState& state) {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    Painter painter = ui.painter();
    // knob_width is the width of the whole card. The lower limit is the two side margins of 8
    // pixels.
    const float card_width = std::max(knob_width, 16.0f);
    const float card_height = card_body_height + 20.0f;
    for (std::size_t i = 0; i < macros.size(); ++i) {
        const ChainMacro& macro = macros[i];
        // The first stage of a macro decides the colour of its card, knob and links.
        const std::string_view first = macro.stages.empty() ? std::string_view() : macro.stages.front();
        const Rgba colour = stage_colour(first);
        // Each card is placed from the row's origin, not from its neighbour: at 150 wide with a
        // spacing of 10, the third starts at 320.
        const Rect card = Rect::from_min_size({origin.x + static_cast<float>(i) * (card_width + spacing), origin.y},
                                              {card_width, card_height});
        paint_box(painter, palette, card, false, colour);
        ImGui::SetCursorScreenPos(ImVec2(card.min.x + 8, card.min.y + 10));
        const std::string id = "chain-macro:" + std::string(macro.id);
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4, 4));
        // The child window gives the card its own cursor and available width, which macro_card
        // needs for centring, and clips what does not fit. Its background and scrolling are off
        // because the box is already painted behind it.
        if (ImGui::BeginChild(id.c_str(), ImVec2(card_width - 16, card_body_height), false,
                              ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar |
                                  ImGuiWindowFlags_NoScrollWithMouse)) {
            macro_card(ui, params, macro, colour, vocal, state);
        }
        // ImGui requires EndChild whatever BeginChild returned, so it stays outside the condition,
        // as does the matching PopStyleVar.
        ImGui::EndChild();
        ImGui::PopStyleVar();
    }
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(std::max(ui.available_width(), 1.0f), card_height));
}

void stage_hint_row(Ui& ui, ParamAccess& params, std::string_view stage, const std::optional<std::string>& fine) {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float width = ui.available_width();
    // Every chain whose id is not mastering is treated as vocal.
    const bool vocal = params.info().id != "mastering";
    std::optional<std::string> knob;
    for (const ChainMacro& m : chain_macros(vocal)) {
        // The first macro that lists the stage provides the name; a stage in none of them gets no
        // hint.
        if (std::find(m.stages.begin(), m.stages.end(), stage) != m.stages.end()) {
            // The drive stage is controlled by the saturation knob inside the tone card, so that
            // name is shown instead of the card's own.
            knob = stage == "drive" ? std::string(tr("Saturation")) : m.label;
            break;
        }
    }
    if (knob) {
        ImGui::SetCursorScreenPos(ImVec2(origin.x + 4, origin.y + 6));
        label(ui, fill_placeholders(tr("The {knob} knob acts around these settings"), {{"knob", *knob}}),
              {proportional_family, 10.5f}, ui_palette(ui).text_weak);
    }
    // Just the presence of fine matters here: when it is set, the preset list is left out.
    if (!fine) {
        const std::vector<Preset> presets = default_preset(stage);
        if (!presets.empty()) {
            ImGui::SetCursorScreenPos(ImVec2(origin.x + width - 4 - 220.0f, origin.y));
            const std::string key = "chain-stage-presets:" + std::string(stage);
            if (drop_down(ui, key, params.id(), 220.0f, tr("Stage presets"))) {
                for (std::size_t i = 0; i < presets.size(); ++i) {
                    ImGui::PushID(static_cast<int>(i));
                    // No row is marked as selected, because the row does not track which preset
                    // was applied last.
                    const Response r = menu_row(ui, presets[i].name, false, 260.0f);
                    ImGui::PopID();
                    if (r.clicked) {
                        // The preset's values are first turned into parameters for this stage,
                        // then written together under the preset's name.
                        params.set_many(presets[i].name, stage_params_from_preset(stage, presets[i]));
                        ImGui::CloseCurrentPopup();
                    }
                }
                ImGui::EndCombo();
            }
        }
    }
    ImGui::SetCursorScreenPos(origin);
    // Reserves the same height whether or not the hint and the list were drawn, so the layout
    // below does not jump between stages.
    ImGui::Dummy(ImVec2(width, ImGui::GetFrameHeight()));
}

} // namespace orvella::editors
