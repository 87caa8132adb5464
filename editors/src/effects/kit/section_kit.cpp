/*
 * Builds the shared widgets of the effect editors on ImGui's layout cursor, item and draw-list
 * state. The choice cards turn a stored float into an index, wrap each description to the card's
 * width and write the index back through the parameter access on a click. The two scope classes
 * change window or style state in their constructors and put it back in their destructors, so
 * nested ones must end in reverse order. An editor frame must also end with the same ImGui window
 * current as when it began.
 */
#include "effects/kit/section_kit.hpp"

#include <orvella/core/numeric.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvella::editors {
namespace {

constexpr float card_height = 58.0f;
constexpr float card_min_width = 120.0f;
constexpr float card_gap = 6.0f;
constexpr FontId card_title_font{semibold_family, 13.5f};
constexpr FontId card_text_font{proportional_family, 9.5f};

} // namespace

std::size_t choice_index(float value, std::size_t count) noexcept {
    const double r = round_half_away(static_cast<double>(value));
    // Written as a negated comparison so that NaN, which fails every comparison, lands here too.
    // The count test keeps `count - 1` below from wrapping around.
    if (!(r > 0.0) || count == 0) {
        return 0;
    }
    // The clamp is done in double, before the cast, because converting an out-of-range value to an
    // integer is undefined. With three choices, 2.5 rounds to 3 and is held at 2.
    return static_cast<std::size_t>(std::min(r, static_cast<double>(count - 1)));
}

ImGuiID access_widget_id(Ui& ui, std::string_view label, const ParamAccess& params) {
    const std::uint64_t salt = params.id();
    // The label's id is the hash seed and the access's id the hashed data, so the result depends
    // on the id scope, the label and the access together.
    return ImHashData(&salt, sizeof salt, ui.make_id(label));
}

Response allocate_as(Ui& ui, Vec2 size, ImGuiID id, Sense sense) {
    const Rect rect = Rect::from_min_size(ImGui::GetCursorScreenPos(), size);
    // Advances the layout cursor, so the rectangle has to be taken from the cursor before this
    // call.
    ImGui::ItemSize(ImVec2(size.x, size.y));
    // An id not made by the toolkit's own hashing must be kept alive by
    // hand, or a drag on it ends after its first frame.
    ImGui::KeepAliveID(id);
    return ui.interact(rect, id, sense);
}

void add_space(float height) { ImGui::SetCursorPosY(ImGui::GetCursorPosY() + height); }

Rgba graph_well(const Palette& palette) noexcept {
    return palette.dark ? palette.well : mix(palette.well, white, 0.82f);
}

SectionFrame section_frame(Ui& ui, float height) {
    // Below 420 of available width the frame keeps 420 and reaches past the right edge.
    const float width = std::max(ui.available_width(), 420.0f);
    const Response r = ui.allocate({width, height}, Sense::Hover);
    // The caller gets this clipped painter back, so a curve drawn through it cannot spill outside
    // the frame.
    Painter painter = ui.painter().with_clip_rect(r.rect);
    const Palette pal = ui_palette(ui);
    painter.rect(r.rect, 8.0f, graph_well(pal), {1.0f, scale_opacity(pal.text_weak, 0.15f)});
    return {r.rect, painter};
}

std::vector<std::string> wrap_lines(const FontTable& fonts, std::string_view text, FontId font, float width,
                                    std::size_t max_lines) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size() && lines.size() < max_lines) {
        // The last permitted line takes all the remaining text, so `fit_text` can tell that it
        // must be shortened.
        if (lines.size() + 1 == max_lines) {
            lines.push_back(fit_text(fonts, text.substr(start), width, font));
            break;
        }
        std::size_t end = text.size();
        if (fonts.text_size(text.substr(start), font).x > width) {
            // The last space before the line overflows; a word longer than
            // the line stands alone on it.
            std::size_t fit = std::string_view::npos;
            // Measures ever longer prefixes, each ending at a space. If seven characters fit, "aaa
            // bbb ccc" passes at spaces 3 and 7, so the line is "aaa bbb" and the next one starts
            // at 8.
            for (std::size_t space = text.find(' ', start); space != std::string_view::npos;
                 space = text.find(' ', space + 1)) {
                if (fonts.text_size(text.substr(start, space - start), font).x > width) {
                    break;
                }
                fit = space;
            }
            end = fit != std::string_view::npos ? fit : std::min(text.find(' ', start), text.size());
        }
        lines.emplace_back(text.substr(start, end - start));
        // Steps over the space the line broke at, so it does not open the next line and every
        // round moves forward.
        start = end < text.size() ? end + 1 : end;
    }
    return lines;
}

void segmented_choice(Ui& ui, ParamAccess& params, std::string_view id, const std::vector<std::string>& labels,
                      const std::vector<std::string>& descriptions) {
    params.touch(id);
    const std::size_t n = labels.size();
    if (n == 0) {
        return;
    }
    const std::size_t current = choice_index(params.get(id), n);
    // Three cards in 600 get (600 - 12) / 3 = 196 each. In 300 they would get 96, so the minimum
    // of 120 applies and the row runs wider than the space available.
    const float w = std::max((ui.available_width() - card_gap * static_cast<float>(n - 1)) / static_cast<float>(n),
                             card_min_width);
    const Palette pal = ui_palette(ui);
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) {
            same_line(card_gap);
        }
        ImGui::PushID(static_cast<int>(i));
        Response r = ui.allocate({w, card_height}, Sense::Click);
        ImGui::PopID();
        const bool on = i == current;
        Painter p = ui.painter();
        const Rgba fill = on ? scale_opacity(pal.accent, 0.22f) : r.hovered ? pal.widget_hover_fill : pal.well;
        const Stroke border = on ? Stroke{1.5f, pal.accent} : Stroke{1.0f, pal.line};
        p.rect(r.rect, 8.0f, fill, border);
        p.text({r.rect.min.x + 12.0f, r.rect.min.y + 7.0f}, left_top, tr(labels[i]),
               card_title_font, on ? pal.text : scale_opacity(pal.text, 0.8f));
        const std::string_view description = i < descriptions.size() ? tr(descriptions[i]) : std::string_view{};
        float y = r.rect.min.y + 26.0f;
        // The 24 is the text's inset of 12 on both sides; an empty description gives no lines.
        for (const std::string& line : wrap_lines(ui.fonts(), description, card_text_font, w - 24.0f, 2)) {
            const Rect box = p.text({r.rect.min.x + 12.0f, y}, left_top, line, card_text_font,
                                    pal.text_weak);
            y = box.max.y;
        }
        attach_tooltip(r, description);
        // A click on the current card writes nothing and so leaves no undo step. `current` was
        // read before the loop, so the highlight moves on the next frame.
        if (r.clicked && !on) {
            params.edit_widget(id, static_cast<float>(i), r, no_extra_menu());
            params.edit_done();
        }
    }
}

EditorFrame::EditorFrame(Ui& ui, float margin, float radius) : ui_(ui), margin_(margin), radius_(radius) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    origin_ = window->DC.CursorPos;
    // The frame's size is known only once the body has been drawn, yet its fill must lie
    // underneath. The body therefore goes to channel 1, and channel 0 is kept for the fill.
    splitter_.Split(window->DrawList, 2);
    splitter_.SetCurrentChannel(window->DrawList, 1);
    // The body sees the frame's inner width: its right edge moves in too.
    window->WorkRect.Max.x -= margin_;
    window->ContentRegionRect.Max.x -= margin_;
    ImGui::SetCursorScreenPos({origin_.x + margin_, origin_.y + margin_});
    ImGui::BeginGroup();
}

EditorFrame::~EditorFrame() {
    ImGui::EndGroup();
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    window->WorkRect.Max.x += margin_;
    window->ContentRegionRect.Max.x += margin_;
    // Reads the group closed above, which is still the last item; submitting another item before
    // this would give the wrong bounds.
    const Vec2 inner_max = ImGui::GetItemRectMax();
    // The inner maximum is held at the inner origin or beyond, so with a margin of 12 an empty
    // body still gives a frame of 24 by 24.
    const Rect rect{origin_,
                    {std::max(inner_max.x, origin_.x + margin_) + margin_,
                     std::max(inner_max.y, origin_.y + margin_) + margin_}};
    splitter_.SetCurrentChannel(window->DrawList, 0);
    ui_.painter().rect_filled(rect, radius_, editor_frame_fill);
    splitter_.Merge(window->DrawList);
    // Submits the whole frame as one item from its origin, so the surrounding layout continues
    // after the margins and not just after the body.
    ImGui::SetCursorScreenPos(origin_);
    ImGui::Dummy({rect.width(), rect.height()});
}

DarkVisualsScope::DarkVisualsScope(Ui& ui)
    : ui_(ui), preference_(ui.theme_preference()), dark_style_(ui.dark_style()), imgui_style_(ImGui::GetStyle()) {
    // A copy, taken before the dark style is overwritten, since the selection colours are still
    // needed from it.
    const Visuals current = ui.style().visuals;
    Visuals dark = default_dark_visuals();
    dark.selection_fill = current.selection_fill;
    dark.selection_stroke = current.selection_stroke;
    ui.dark_style().visuals = dark;
    // Must come before the style is applied to ImGui, because the next call reads `ui.style()`
    // under the preference set here.
    ui.set_theme_preference(ThemePreference::Dark);
    apply_to_imgui(ui.style(), ImGui::GetStyle());
}

DarkVisualsScope::~DarkVisualsScope() {
    // Whole copies go back, so style changes made while the scope was alive are dropped as well.
    ui_.dark_style() = dark_style_;
    ui_.set_theme_preference(preference_);
    ImGui::GetStyle() = imgui_style_;
}

std::string frequency_text(float hz) {
    char text[32];
    // NaN fails this test and takes the kilohertz branch. In both branches `snprintf` stops at 31
    // characters, so a huge value is cut and cannot overrun the buffer.
    if (hz < 1000.0f) {
        std::snprintf(text, sizeof text, "%.0f Hz", static_cast<double>(hz));
    } else {
        std::snprintf(text, sizeof text, "%.2f kHz", static_cast<double>(hz) / 1000.0);
    }
    return shown_decimals(text);
}

} // namespace orvella::editors
