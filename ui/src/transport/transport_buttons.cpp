/*
 * Draws the transport's controls and reports what was clicked. Each control is laid out, painted
 * and tested in one go, and a primary click on a control of the two groups becomes an Action on
 * the context's list. Apart from opening two settings windows nothing here changes state, so the
 * lit look of a button follows the context and project passed in. The width functions repeat the
 * layout arithmetically from the same constants, so that the row can decide what to fold before
 * drawing. A button added to a group must therefore be added to its width as well.
 */
#include "transport/transport_buttons.hpp"

#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/painter.hpp>

#include <string>

namespace orvella::ui {
namespace {

using editors::Rgba;
using editors::Symbol;

std::uint8_t symbol_of(Symbol symbol) { return static_cast<std::uint8_t>(symbol); }

/** A primary click, or activation from the keyboard (the toolkit reports
    both as a click of the item). */
bool primary_click(const editors::Response& response) { return response.clicked; }

/** The text buttons of the groups ("Panic", "REF"): `fill` when given, else
    the widget fill of the hover state. */
editors::Response text_button(editors::Ui& ui, std::string_view text, editors::Vec2 size, float scale,
                              std::optional<Rgba> fill, std::string_view tooltip, float font_size = 11.0f) {
    // Only the size and the font follow the scale; the corner radius stays at 5 points.
    editors::Response response = ui.allocate({ size.x * scale, size.y * scale }, editors::Sense::Click);
    const editors::Palette palette = editors::ui_palette(ui);
    editors::Painter painter = ui.painter();
    // A given fill wins over the hover and press shades, so a lit button looks the same under the
    // pointer. Pressed is tested before hovered because a button being pressed is normally hovered
    // too, and its press shade would otherwise not show.
    const Rgba back = fill ? *fill
                           : response.pressed ? palette.widget_active_fill
                           : response.hovered ? palette.widget_hover_fill
                                              : palette.widget_fill;
    painter.rect_filled(response.rect, 5.0f, back);
    // On a given fill the ink is derived from that fill rather than taken from the theme's text
    // colour.
    const Rgba ink = fill ? editors::text_color_on(*fill) : palette.text;
    painter.text(response.rect.center(), editors::center_center, text,
                 editors::FontId{ editors::proportional_family, font_size * scale }, ink);
    editors::attach_tooltip(response, tooltip);
    return response;
}

// The groups' sizes, which the row's fold rule counts without drawing.
constexpr float k_symbol_width = 30.0f; // editors::state_button's
// The gap that next_item leaves and the width functions count, in points at scale 1.
constexpr float k_item_gap = 3.0f;
constexpr editors::Vec2 k_panic_size{ 52.0f, 26.0f };
constexpr editors::Vec2 k_reference_size{ 38.0f, 26.0f };

void next_item(float scale) { editors::same_line(k_item_gap * scale); }

} // namespace

std::optional<Action> transport_button(editors::Ui& ui, const std::vector<Binding>& bindings, bool symbols,
                                       float scale, std::uint8_t symbol, bool lit, Rgba colour, Action action) {
    const std::string tooltip = action_tooltip(bindings, symbols, action);
    const editors::Response response = editors::state_button(ui, symbol, lit, colour, tooltip, scale);
    if (primary_click(response)) {
        return action;
    }
    return std::nullopt;
}

std::string panic_tooltip(const std::vector<Binding>& bindings, bool symbols) {
    return editors::fill_placeholders(
        editors::tr("{action}: stops every note still sounding and silences the effects' tails"),
        { { "action", action_tooltip(bindings, symbols, Action::Panic) } });
}

void transport_buttons(editors::Ui& ui, TransportContext& context) {
    // An empty list for a context without bindings, in which case the tooltips show the labels
    // without a shortcut.
    static const std::vector<Binding> no_bindings;
    const std::vector<Binding>& bindings = context.bindings != nullptr ? *context.bindings : no_bindings;
    const float s = context.scale;
    // The gap follows whether or not the button was clicked, so a click does not shift the layout,
    // and it also puts the next button on the same line. Record's gap is the one before "Panic".
    const auto button = [&](Symbol symbol, bool lit, Rgba colour, Action action) {
        if (auto chosen = transport_button(ui, bindings, context.symbols, s, symbol_of(symbol), lit, colour, action)) {
            context.actions.push_back(*chosen);
        }
        next_item(s);
    };
    button(Symbol::GoToStart, false, context.accent, Action::GoToStart);
    // Play and Pause are two faces of one button: both send PlayPause, and only the symbol and the
    // lit state follow context.playing.
    button(context.playing ? Symbol::Pause : Symbol::Play, context.playing, k_transport_green, Action::PlayPause);
    button(Symbol::Stop, false, context.accent, Action::Stop);
    button(Symbol::Record, context.recording, k_transport_red, Action::Record);
    const std::string panic_tip = panic_tooltip(bindings, context.symbols);
    if (primary_click(text_button(ui, editors::tr("Panic"), k_panic_size, s, std::nullopt, panic_tip))) {
        context.actions.push_back(Action::Panic);
    }
}

void transport_switches(editors::Ui& ui, TransportContext& context, const Project& project) {
    static const std::vector<Binding> no_bindings;
    const std::vector<Binding>& bindings = context.bindings != nullptr ? *context.bindings : no_bindings;
    const float s = context.scale;
    // Takes an empty choice too, because the gap has to follow every control but the last.
    const auto push = [&](std::optional<Action> chosen) {
        if (chosen) {
            context.actions.push_back(*chosen);
        }
        next_item(s);
    };
    push(transport_button(ui, bindings, context.symbols, s, symbol_of(Symbol::Loop), context.loop_active,
                          context.accent, Action::ToggleLoop));
    push(transport_button(ui, bindings, context.symbols, s, symbol_of(Symbol::Punch), project.punch_range.has_value(),
                          k_transport_red, Action::TogglePunch));

    const std::string metronome_tip = editors::fill_placeholders(
        editors::tr("{action}. Right-click for the metronome settings"),
        { { "action", action_tooltip(bindings, context.symbols, Action::ToggleMetronome) } });
    // Calls the toolkit's button directly instead of transport_button, which returns only the
    // primary action and would lose the secondary click.
    const editors::Response metronome = editors::state_button(ui, symbol_of(Symbol::Metronome), project.metronome.enabled,
                                                              context.accent, metronome_tip, s);
    if (metronome.secondary_clicked) {
        set_window_flag(ui, k_metronome_window_open, true);
    }
    push(primary_click(metronome) ? std::optional<Action>(Action::ToggleMetronome) : std::nullopt);

    // The level is a float read from the engine for this frame; 0.5 is the same limit
    // any_switch_on uses, so "REF" and the folded groups' button agree about when the reference is
    // heard.
    const bool listening = context.reference_level >= 0.5f;
    // A project without a reference gets the prompt to choose one, though the click sends the same
    // action.
    const std::string_view reference_tip =
        project.reference ? editors::tr("Click to hear the reference track instead of the mix, at the same "
                                        "loudness; right-click for its settings")
                          : editors::tr("Choose a reference track to compare the mix with");
    const editors::Response reference =
        text_button(ui, editors::tr("REF"), k_reference_size, s,
                    listening ? std::optional<Rgba>(editors::at_opacity(context.accent, 0.85f)) : std::nullopt,
                    reference_tip);
    if (reference.secondary_clicked) {
        set_window_flag(ui, k_reference_window_open, true);
    }
    push(primary_click(reference) ? std::optional<Action>(Action::ListenToReference) : std::nullopt);

    const std::string low_latency_action = action_tooltip(bindings, context.symbols, Action::LowLatency);
    const std::string low_latency_tip =
        context.low_latency
            ? editors::fill_placeholders(
                  editors::tr("{action}: on, {count} effect(s) bypassed. Effects adding more than 1 ms on the "
                              "master and on the folders of the tracks being played are bypassed, so that what "
                              "you play is heard at once"),
                  { { "action", low_latency_action }, { "count", std::to_string(context.bypassed_effects) } })
            : editors::fill_placeholders(
                  editors::tr("{action}: bypasses the effects adding more than 1 ms on the master and on the "
                              "folders of the tracks being played, so that what you play is heard at once"),
                  { { "action", low_latency_action } });
    const editors::Response low_latency = editors::state_button(ui, symbol_of(Symbol::Stopwatch), context.low_latency,
                                                                editors::Rgba::rgb(70, 190, 200), low_latency_tip, s);
    // The last control skips push, which would leave a trailing gap that transport_switches_width
    // does not count.
    if (primary_click(low_latency)) {
        context.actions.push_back(Action::LowLatency);
    }
}

// At scale 1 this is 4 × (30 + 3) + 52 = 184 points, and 257.6 at 1.4.
float transport_buttons_width(float scale) noexcept {
    // Four symbols, each followed by its gap, then "Panic".
    return (4 * (k_symbol_width + k_item_gap) + k_panic_size.x) * scale;
}

// At scale 1 this is 3 × (30 + 3) + 38 + 3 + 30 = 170 points, and 238 at 1.4.
float transport_switches_width(float scale) noexcept {
    // Loop, punch and metronome, "REF", then low latency: a gap after each
    // but the last.
    return (3 * (k_symbol_width + k_item_gap) + k_reference_size.x + k_item_gap + k_symbol_width) * scale;
}

// Tests the same conditions that light the single buttons in transport_switches. A new switch
// needs its condition here, or it would go unnoticed while the group is folded.
bool any_switch_on(const TransportContext& context, const Project& project) noexcept {
    return context.loop_active || project.punch_range.has_value() || project.metronome.enabled ||
           context.reference_level >= 0.5f || context.low_latency;
}

bool folded_groups_button(editors::Ui& ui, const TransportContext& context, bool lit) {
    const std::optional<Rgba> fill =
        lit ? std::optional<Rgba>(editors::at_opacity(context.accent, 0.85f)) : std::nullopt;
    // A lone chevron reads at the size of the symbols, not of the words.
    return primary_click(text_button(ui, "\u00BB", { k_folded_groups_button_width, 26.0f }, context.scale, fill,
                                     editors::tr("The transport's controls the window is too narrow for"), 16.0f));
}

} // namespace orvella::ui
