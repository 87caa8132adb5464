// The fade shape and length rows of the timeline's menus, the crossfade
// shape row, and the fade popup that shows the first two.
#include "timeline/menus/fade_menus.hpp"

#include "orvella/ui/document/document.hpp"
#include "timeline/draw/fade.hpp"
#include "timeline/gestures/edit_functions.hpp"

#include <orvella/core/numeric.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/text/translation.hpp>

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace orvella::ui {

namespace {

using editors::Rect;
using editors::Rgba;
using editors::Vec2;

// The order here is the left-to-right order of the buttons in both the fade row and the crossfade
// row, which loop over the whole array.
constexpr std::array<FadeShape, 5> k_shapes{ FadeShape::EqualPower, FadeShape::Linear, FadeShape::Fast,
                                             FadeShape::Slow, FadeShape::SCurve };
// With the margins taken off in shape_button, 8 on the left and right and 7 above and below, this
// leaves a 38 by 26 picture.
constexpr Vec2 k_shape_button{ 54.0f, 40.0f };
constexpr float k_row_spacing = 4.0f;

/** The fade-out's shape as it sounds: its own, else the fade-in's. */
FadeShape fade_out_look(const Clip& clip) noexcept { return clip.fade_out_shape.value_or(clip.fade_shape); }

/** One undo step over the document's project, then the menu closes. */
template <class Edit>
void edit_and_close(Document& document, std::string_view label, Edit&& edit) {
    // Callers pass the label untranslated. Their edits capture locals by reference, so an edit
    // must not outlive this call.
    document.history.edit(std::string(editors::tr(label)), std::nullopt, std::forward<Edit>(edit));
    // Closing the popup does not end the frame: the loops over the buttons do not break on a
    // click, so the rest of the row is still submitted.
    ImGui::CloseCurrentPopup();
}

/** One shape button: the fill and, when clicked, true. `picture` paints
    into the button less its margins in the colour it is handed. */
template <class Picture>
bool shape_button(editors::Ui& ui, FadeShape shape, bool current, const FadeRowColors& colors, bool outline,
                  Picture&& picture) {
    // The space is allocated before anything is painted, because the response supplies both the
    // rectangle and the hover state that picks the fill.
    editors::Response r = ui.allocate(k_shape_button, editors::Sense::Click);
    editors::Painter painter = ui.painter();
    // The current shape keeps its accent tint under the pointer; the hover fill is for the other
    // buttons.
    const Rgba fill = current ? editors::scale_opacity(colors.accent, 0.25f)
                              : (r.hovered ? colors.button_hovered : colors.button);
    painter.rect_filled(r.rect, 4.0f, fill);
    if (current && outline)
        painter.rect_stroke(r.rect, 4.0f, { 1.0f, colors.accent });
    const Rect inside{ { r.rect.min.x + 8.0f, r.rect.min.y + 7.0f }, { r.rect.max.x - 8.0f, r.rect.max.y - 7.0f } };
    picture(painter, inside, current ? colors.accent : colors.curve);
    // The picture carries no text, so the tooltip is where the row names the shape.
    editors::attach_tooltip(r, editors::tr(fade_shape_name(shape)));
    return r.clicked;
}

/** A plain text button sized to its text. */
editors::Response text_button(editors::Ui& ui, std::string_view text) {
    const editors::ToolkitStyle& style = ui.style();
    const editors::FontId font = style.font(editors::TextStyle::Button);
    const ImVec2 text_size = ui.fonts().text_size(text, font);
    const Vec2 pad = style.spacing.button_padding;
    // The width is the text plus the padding on both sides. fade_length_row computes the same sum
    // to decide on wrapping, so the two must change together.
    const Vec2 size{ text_size.x + 2.0f * pad.x, std::max(text_size.y + 2.0f * pad.y, style.spacing.interact_size.y) };
    editors::Response r = ui.allocate(size, editors::Sense::Click);
    const editors::Palette palette = editors::ui_palette(ui);
    editors::paint_button_frame(ui, r.rect, r, editors::ButtonLook::plain(), palette.corner_radius);
    ui.painter().text(r.rect.center(), editors::center_center, text, font, palette.text);
    return r;
}

} // namespace

// The values are filled in by position, so they must stay in the order of the struct's fields:
// button, button_hovered, curve, accent.
FadeRowColors fade_row_colors(const editors::Palette& palette) noexcept {
    return { palette.widget_fill, palette.widget_hover_fill, palette.text, palette.accent };
}

FadeRowColors fade_row_colors(const editors::Ui& ui) { return fade_row_colors(editors::ui_palette(ui)); }

std::vector<FadeLengthChoice> fade_length_choices(const Project& project, std::uint64_t clip_start) {
    const std::uint32_t rate = project.sample_rate;
    const auto ms = [rate](double milliseconds) {
        // Multiplying as a double keeps the fraction until the truncation: at 44100, 10 ms is 441
        // samples; at 22050 it is 220.5, which becomes 220.
        return static_cast<std::uint64_t>(std::trunc(static_cast<double>(rate) * milliseconds / 1000.0));
    };
    const TempoMap& tempo = project.tempo;
    // A rate of 0 has no beat under any sample; every length then is 0.
    const double beat = rate == 0 ? 0.0 : tempo.sample_to_beat(clip_start, rate);
    // A musical length is the distance between two sample positions, not beats times a fixed
    // factor, so a tempo change inside the span is counted. At a constant 120 beats a minute and
    // 48000, one beat gives 24000. The subtraction stops at 0 instead of wrapping.
    const auto span_from = [&](double beats) {
        return saturating_sub(tempo.beat_to_sample(rate, beat + beats), tempo.beat_to_sample(rate, beat));
    };
    const TimeSignature signature = tempo.signature_at(beat);
    // The bar is counted in quarter-note beats: 4/4 gives 4, 6/8 gives 3 and 7/8 gives 3.5. The
    // casts keep that half beat, which integer division would lose.
    const double bar = static_cast<double>(signature.numerator) * 4.0 / static_cast<double>(signature.denominator);
    return {
        { std::string(editors::tr("None")), 0 },
        { "10 ms", ms(10.0) },
        { "50 ms", ms(50.0) },
        { "250 ms", ms(250.0) },
        { std::string(editors::tr("1 beat")), span_from(1.0) },
        { std::string(editors::tr("1 bar")), span_from(bar) },
    };
}

FadeShape shown_fade_shape(const Clip& clip, bool fade_in) noexcept {
    return fade_in ? clip.fade_shape : fade_out_look(clip);
}

void set_fade_shape(Project& project, std::span<const std::uint64_t> clips, bool fade_in, FadeShape shape) {
    for (const std::uint64_t id : clips) {
        // The read-only lookup comes first, so mutable access is requested only for ids that
        // exist.
        if (project.clip(id) == nullptr)
            continue;
        Clip& clip = *project.clip_mut(id);
        if (fade_in) {
            // This must run before the fade-in changes, since fade_out_look falls back on
            // fade_shape. With Linear and no fade-out shape of its own, choosing Fast stores
            // Linear for the fade-out and Fast for the fade-in; in the other order both would turn
            // Fast. From then on the fade-out no longer follows the fade-in.
            clip.fade_out_shape = fade_out_look(clip);
            clip.fade_shape = shape;
        } else {
            clip.fade_out_shape = shape;
        }
    }
}

void set_fade_length(Project& project, std::span<const std::uint64_t> clips, bool fade_in, std::uint64_t length) {
    for (const std::uint64_t id : clips) {
        if (project.clip(id) == nullptr)
            continue;
        Clip& clip = *project.clip_mut(id);
        const std::uint64_t whole = clip.length;
        // In a clip of 1000 with fades of 300 and 600, a fade-in of 800 leaves 800 and 200, while
        // a fade-out of 900 leaves 300 and 700. The fade-in has priority in both branches.
        if (fade_in) {
            clip.fade_in = std::min(length, whole);
            clip.fade_out = std::min(clip.fade_out, whole - clip.fade_in);
        } else {
            // Clamped even though the fade-out was chosen: a fade-in longer than the clip would
            // make the unsigned subtraction below wrap.
            clip.fade_in = std::min(clip.fade_in, whole);
            clip.fade_out = std::min(length, whole - clip.fade_in);
        }
    }
}

void set_crossfade_shape(Project& project, std::uint64_t left, std::uint64_t right, FadeShape shape) {
    // The two sides are looked up separately, so when one clip is gone the other is still shaped.
    if (project.clip(left) != nullptr)
        project.clip_mut(left)->fade_out_shape = shape;
    if (project.clip(right) != nullptr) {
        Clip& clip = *project.clip_mut(right);
        // As in set_fade_shape, the fade-out's look is stored before the fade-in shape it may
        // depend on is replaced.
        clip.fade_out_shape = fade_out_look(clip);
        clip.fade_shape = shape;
    }
}

void fade_shape_row(editors::Ui& ui, FadeShape current, const FadeRowColors& colors, bool fade_in,
                    Document& document, std::span<const std::uint64_t> clips) {
    for (std::size_t i = 0; i < k_shapes.size(); ++i) {
        const FadeShape shape = k_shapes[i];
        // Five buttons and four gaps make the row 286 wide; unlike the length row, it does not
        // wrap.
        if (i > 0)
            editors::same_line(k_row_spacing);
        const bool clicked = shape_button(ui, shape, shape == current, colors, true,
                                          [&](editors::Painter& painter, Rect inside, Rgba color) {
                                              timeline::paint_fade(painter, inside, shape, fade_in, color);
                                          });
        if (clicked) {
            edit_and_close(document, "Fade shape",
                           [&](Project& project) { set_fade_shape(project, clips, fade_in, shape); });
        }
    }
}

void fade_length_row(editors::Ui& ui, std::span<const FadeLengthChoice> choices, bool fade_in, Document& document,
                     std::span<const std::uint64_t> clips) {
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // The content region is relative to the window, so the window position is added to compare it
    // with the item rectangle, which is in screen coordinates.
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        const FadeLengthChoice& choice = choices[i];
        if (i > 0) {
            // The next button stays on the line when it fits, else wraps.
            const editors::FontId font = ui.style().font(editors::TextStyle::Button);
            const float width =
                ui.fonts().text_size(choice.label, font).x + 2.0f * ui.style().spacing.button_padding.x;
            // The last item is still the previous button here, so the test has to come before the
            // next one is drawn. With the edge at 300, a previous button ending at 230 and a
            // spacing of 8, a width of 60 ends at 298 and stays; 63 would end at 301 and wraps.
            if (ImGui::GetItemRectMax().x + spacing + width <= right)
                editors::same_line(spacing);
        }
        if (text_button(ui, choice.label).clicked) {
            edit_and_close(document, fade_in ? "Fade in" : "Fade out",
                           [&](Project& project) { set_fade_length(project, clips, fade_in, choice.samples); });
        }
    }
}

void crossfade_shape_row(editors::Ui& ui, FadeShape current, const FadeRowColors& colors, Document& document,
                         std::uint64_t left, std::uint64_t right) {
    for (std::size_t i = 0; i < k_shapes.size(); ++i) {
        const FadeShape shape = k_shapes[i];
        if (i > 0)
            editors::same_line(k_row_spacing);
        const auto picture = [shape](editors::Painter& painter, Rect inside, Rgba color) {
            // 21 points make 20 segments, so t runs from 0 to 1 inclusive in steps of 0.05.
            std::array<Vec2, 21> falling{};
            std::array<Vec2, 21> rising{};
            for (std::size_t k = 0; k < falling.size(); ++k) {
                const float t = static_cast<float>(k) / 20.0f;
                const float x = inside.min.x + t * inside.width();
                // Screen y grows downwards, hence the subtraction from the bottom edge. The
                // falling curve is the rising one mirrored in time: a quarter of the way across,
                // it takes the curve at 0.75 and the rising one at 0.25.
                falling[k] = { x, inside.max.y - timeline::fade_curve(shape, 1.0f - t) * inside.height() };
                rising[k] = { x, inside.max.y - timeline::fade_curve(shape, t) * inside.height() };
            }
            painter.path(falling, false, editors::transparent, { 1.5f, color });
            painter.path(rising, false, editors::transparent, { 1.5f, color });
        };
        if (shape_button(ui, shape, shape == current, colors, false, picture)) {
            edit_and_close(document, "Crossfade shape",
                           [&](Project& project) { set_crossfade_shape(project, left, right, shape); });
        }
    }
}

void fade_length_menu(editors::Ui& ui, Document& document, const Clip& clip, std::span<const std::uint64_t> clips,
                      bool fade_in) {
    const editors::FontId body = ui.style().font(editors::TextStyle::Body);
    const Rgba weak = ui.style().visuals.weak_text;
    editors::label(ui, editors::tr("Shape"), body, weak);
    // The highlighted shape comes from the clicked clip alone, though a click changes every clip
    // in `clips` that still exists.
    fade_shape_row(ui, shown_fade_shape(clip, fade_in), fade_row_colors(ui), fade_in, document, clips);
    ImGui::Dummy({ 0.0f, 4.0f });
    editors::label(ui, editors::tr("Length"), body, weak);
    // Beat and bar lengths are measured once, at the clicked clip's start. Target clips elsewhere
    // get that same number of samples, even where the tempo differs.
    const std::vector<FadeLengthChoice> choices = fade_length_choices(document.project(), clip.start);
    fade_length_row(ui, choices, fade_in, document, clips);
}

} // namespace orvella::ui
