/*
 * Draws the pitch corrector's scale card and turns its float parameters and meters into notes. The
 * card stacks a title, the key and scale drop-downs, a clickable one-octave keyboard and a row for
 * the key heard. The keyboard paints the notes that the corrector's own rule allows; a click flips
 * one of them and switches the scale to the custom one. The heard row can copy the detected key
 * and scale into the parameters. Note sets travel as 12-bit masks, with bit 0 for pitch 0.
 */
#include "effects/pitch/pitch_correct_editor.hpp"

#include "effects/kit/section_kit.hpp"
#include "text/note_names.hpp"

#include <orvella/dsp/pitch_corrector.hpp>
#include <orvella/editors/controls/choices.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>

#include <orvella/editors/paint/painting.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace orvella::editors {
namespace {

constexpr FontId card_font{proportional_family, 11.5f};
constexpr Vec2 keyboard_size{196.0f, 52.0f};
constexpr float key_width = 56.0f;
constexpr std::uint32_t all_notes = 0xFFFu;
constexpr std::array<int, 7> white_keys{0, 2, 4, 5, 7, 9, 11};
// Each black key and the white key it sits right of.
constexpr std::array<std::pair<int, int>, 5> black_keys{{{1, 0}, {3, 1}, {6, 3}, {8, 4}, {10, 5}}};
// Indexed by the value of the scale parameter, so the order matters; the last entry, 8, is the
// value scale_keyboard writes after a click.
constexpr std::array<std::string_view, 9> SCALE_NAMES{
    "Chromatic", "Major", "Minor", "Harmonic minor", "Dorian", "Pentatonic major", "Pentatonic minor", "Blues",
    "Custom"};

// In a keyboard 196 px wide, a white key takes 28 px and paints 27, which leaves a 1 px gap
// belonging to no white key.
Rect white_rect(Rect k, int i) {
    const float e = k.width() / 7.0f;
    const float left = k.min.x + static_cast<float>(i) * e;
    return {{left, k.min.y}, {left + e - 1.0f, k.max.y}};
}

// Centred on the border after white key `right_of`. In a keyboard of 196 by 52 px the first black
// key spans x 19.6 to 36.4 around the border at 28, and is 31.2 px tall.
Rect black_rect(Rect k, int right_of) {
    const float e = k.width() / 7.0f;
    const float left = k.min.x + static_cast<float>(right_of + 1) * e - 0.3f * e;
    return {{left, k.min.y}, {left + 0.6f * e, k.min.y + 0.6f * k.height()}};
}

bool holds(Rect r, Vec2 at) { return at.x >= r.min.x && at.x <= r.max.x && at.y >= r.min.y && at.y <= r.max.y; }

// The black keys lie over the white ones, so they answer first.
std::optional<int> key_at(Rect k, Vec2 at) {
    for (auto it = black_keys.rbegin(); it != black_keys.rend(); ++it) {
        if (holds(black_rect(k, it->second), at)) {
            return it->first;
        }
    }
    for (int i = 6; i >= 0; --i) {
        if (holds(white_rect(k, i), at)) {
            return white_keys[static_cast<std::size_t>(i)];
        }
    }
    return std::nullopt;
}

void scale_keyboard(Ui& ui, ParamAccess& params, const ScaleCardInput& in) {
    // Taken from the key, scale and notes together, so a preset scale lights its own notes
    // whatever the stored mask holds.
    const std::uint32_t set = scale_note_set(in.key, in.scale, in.notes);
    const Response response = allocate_as(ui, keyboard_size, access_widget_id(ui, "scale-keyboard", params),
                                          Sense::Click);
    const Rect k = response.rect;
    Painter p = ui.painter();
    const Rgba white_on = mix(in.accent, Rgba{225, 225, 225, 255}, 0.45f);
    const Rgba black_on = mix(in.accent, Rgba{30, 30, 30, 255}, 0.25f);
    for (int i = 0; i < 7; ++i) {
        const bool on = (set >> white_keys[static_cast<std::size_t>(i)]) & 1u;
        p.rect_filled(white_rect(k, i), 3.0f, on ? white_on : Rgba::rgb(205, 205, 205));
    }
    for (const auto& [pitch, right_of] : black_keys) {
        const bool on = (set >> pitch) & 1u;
        p.rect(black_rect(k, right_of), 2.0f, on ? black_on : Rgba::rgb(35, 35, 35), {1.0f, Rgba::rgb(20, 20, 20)});
    }

    Response shown = response;
    attach_tooltip(shown, tr("Click a note to add it to or take it from the scale: it becomes a custom one"));
    const std::optional<Vec2> pointer = ui.input().pointer;
    // A click in a gap between the white keys finds no key; it then counts as no click and leaves
    // the scale as it is.
    const std::optional<int> under = response.clicked && pointer ? key_at(k, *pointer) : std::nullopt;
    const bool click = under.has_value();
    // The flip starts from the notes shown, so a click on a preset scale keeps that scale's other
    // notes. From 0x091 (pitches 0, 4 and 7) a click on 4 gives 0x081. A 12-bit mask goes through
    // a float without rounding.
    const std::uint32_t flipped = click ? set ^ (1u << *under) : set;
    params.edit_widget("notes", changed_value(click, static_cast<float>(flipped)), shown, no_extra_menu());
    if (click) {
        // The two writes share the response, so the insert joins them into
        // one undo step, closed here.
        params.edit_widget("scale", 8.0f, shown, no_extra_menu());
        params.edit_done();
    }
}

// The small style: the small text in the plain button frame, without the
// vertical padding, faded while disabled.
Response small_button(Ui& ui, bool enabled, std::string_view text) {
    const ToolkitStyle& style = ui.style();
    const FontId font = style.font(TextStyle::Small);
    const Vec2 text_size = ui.fonts().text_size(text, font);
    const Vec2 size{text_size.x + 2.0f * style.spacing.button_padding.x, text_size.y};
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const Rect rect = Rect::from_min_size(window->DC.CursorPos, size);
    ImGui::ItemSize(ImVec2(size.x, size.y));
    // The id is made from the rectangle, so it changes when the layout moves the button within its
    // window.
    const Response r = ui.interact(rect, window->GetIDFromRectangle(ImRect(rect.min, rect.max)), Sense::Click,
                                   enabled);
    const Palette pal = ui_palette(ui);
    const float opacity = enabled ? 1.0f : 0.5f;
    paint_button_frame(ui, rect, r, ButtonLook::plain(), static_cast<float>(pal.corner_radius));
    ui.painter().text(rect.center(), center_center, text, font, scale_opacity(pal.text, opacity));
    return r;
}

void heard_row(Ui& ui, ParamAccess& params, const ScaleCardInput& in) {
    if (!in.heard) {
        label(ui, tr("Heard: listening for the key..."), card_font, in.text_weak);
        return;
    }
    const HeardKey& h = *in.heard;
    // A scale past the table is shown under the last name instead of reading beyond it. The key
    // has no such guard below and must lie in 0..11, which heard_key ensures.
    const std::string_view scale_name = tr(SCALE_NAMES[std::min<std::size_t>(h.scale, 8)]);
    Response text = label(ui,
                          fill_placeholders(tr("Heard: {key} {scale}"),
                                            {{"key", std::string(NOTE_NAMES[static_cast<std::size_t>(h.key)])},
                                             {"scale", std::string(scale_name)}}),
                          card_font, in.text);
    attach_tooltip(text, heard_key_tooltip(h));
    same_line(-1.0f);
    const bool differs = h.key != in.key || h.scale != in.scale;
    Response button = small_button(ui, differs, tr("Use this key"));
    attach_tooltip(button, tr("Correct to the key heard"));
    if (button.clicked && differs) {
        // Key and scale go in one call under one title, rather than as two separate edits.
        params.set_many(tr("Use this key"),
                        {{"key", static_cast<float>(h.key)}, {"scale", static_cast<float>(h.scale)}});
    }
}

} // namespace

// Rounds halves away from zero (-2.5 gives -3) and turns NaN into 0. The clamp is needed because
// converting a value outside the integer's range is undefined; it is done in double, which holds
// both 32-bit limits exactly, while a float cannot hold the upper one.
std::int32_t rounded_key(float value) noexcept {
    if (std::isnan(value)) {
        return 0;
    }
    const double r = std::round(static_cast<double>(value));
    return static_cast<std::int32_t>(std::clamp(r, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                                                static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

std::uint32_t rounded_index(float value) noexcept {
    // Written as a negation so that NaN takes this branch along with zero and the negative values.
    if (!(value > 0.0f)) {
        return 0;
    }
    const double r = std::round(static_cast<double>(value));
    return static_cast<std::uint32_t>(std::min(r, static_cast<double>(std::numeric_limits<std::uint32_t>::max())));
}

// Asks the corrector's note_allowed about each of the 12 pitches, so the painted keys follow its
// rule instead of a second copy of the scales.
std::uint32_t scale_note_set(std::int32_t key, std::uint32_t scale, std::uint32_t notes) noexcept {
    dsp::CorrectionSettings s;
    s.key = key;
    s.scale = scale;
    s.notes = notes;
    std::uint32_t set = 0;
    for (int pitch = 0; pitch < 12; ++pitch) {
        if (dsp::note_allowed(s, pitch)) {
            set |= 1u << pitch;
        }
    }
    return set & all_notes;
}

std::optional<HeardKey> heard_key(std::span<const float> meters) noexcept {
    // Meter 4 carries the key and meter 5 the scale. The negated tests reject NaN too. A negative
    // key or a scale below 1 means nothing was heard, so scale 0, the chromatic one, is not
    // reported.
    if (meters.size() < 6 || !(meters[4] >= 0.0f) || !(meters[5] >= 1.0f)) {
        return std::nullopt;
    }
    HeardKey h;
    // A reading of 11.6 rounds to 12 and wraps to 0, so the key can index the note names.
    h.key = static_cast<std::int32_t>(static_cast<std::uint32_t>(rounded_index(meters[4])) % 12u);
    h.scale = rounded_index(meters[5]);
    // The certainty is optional: -1 marks it as unknown, and heard_key_tooltip then returns an
    // empty text.
    h.certainty = meters.size() > 6 ? meters[6] : -1.0f;
    return h;
}

std::string heard_key_tooltip(const HeardKey& heard) {
    if (!(heard.certainty >= 0.0f)) {
        return {};
    }
    char percent[16];
    // A certainty of 0.874 reads "87"; snprintf would cut a longer number to fit the buffer.
    std::snprintf(percent, sizeof percent, "%.0f", static_cast<double>(heard.certainty) * 100.0);
    return fill_placeholders(tr("The key of what was sung so far, {percent} % sure"), {{"percent", percent}});
}

void scale_card(Ui& ui, std::string_view title, ParamAccess& params, const ScaleCardInput& in) {
    label(ui, title, card_font, in.text_weak);
    add_space(2.0f);
    // The drop-downs share the keyboard's width, not the window's.
    const float gap = ImGui::GetStyle().ItemSpacing.x;
    ImGui::SetNextItemWidth(key_width);
    choice_param(ui, params, "key");
    same_line(-1.0f);
    // The width set before holds for one item, so it is set again here. With a spacing of 8 px
    // this drop-down gets 196 - 56 - 8 = 132 px.
    ImGui::SetNextItemWidth(keyboard_size.x - key_width - gap);
    choice_param(ui, params, "scale");
    add_space(4.0f);
    scale_keyboard(ui, params, in);
    add_space(4.0f);
    heard_row(ui, params, in);
}

} // namespace orvella::editors
