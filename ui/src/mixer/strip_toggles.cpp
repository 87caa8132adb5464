/*
 * Draws the strips' small buttons in immediate mode: a click area is allocated, its response picks
 * the colours, the face is painted into it, and this frame's click is returned. The caller owns
 * the on/off state, since nothing here flips it. The plain text button gets its frame from
 * paint_toggle_frame. Changes of a send go through the document's history instead of touching the
 * project directly.
 */
#include "mixer/strip_toggles.hpp"

#include "orvella/ui/mixer/strip_painters.hpp"

#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/paint/painting.hpp>

#include <algorithm>

namespace orvella::ui {

bool strip_toggle(bool pill, editors::Ui& ui, std::string_view label, bool on, std::string_view hover,
                  float width) {
    return strip_toggle(pill, ui, label, on, hover, width, k_strip_toggle_on, editors::black);
}

bool strip_toggle(bool pill, editors::Ui& ui, std::string_view label, bool on, std::string_view hover,
                  float width, editors::Rgba on_colour, editors::Rgba on_text) {
    editors::Response r;
    if (pill) {
        r = pill_toggle(ui, label, width, on ? std::optional{ on_colour } : std::nullopt);
    } else {
        const editors::Palette pal = editors::ui_palette(ui);
        const editors::FontId font{ editors::proportional_family, 10.0f };
        const ImVec2 padding = ImGui::GetStyle().FramePadding;
        const editors::Vec2 text = ui.fonts().text_size(label, font);
        // For the plain form `width` is only a minimum: with 40 asked, a text of 44 and a padding
        // of 4, the button becomes 52 wide.
        r = ui.allocate({ std::max(width, text.x + 2 * padding.x), text.y + 2 * padding.y }, editors::Sense::Click);
        paint_toggle_frame(ui, r, on ? std::optional{ on_colour } : std::nullopt);
        // The text comes after the frame, which would otherwise cover it.
        ui.painter().text(r.rect.center(), editors::center_center, label, font, on ? on_text : pal.text_weak);
    }
    editors::attach_tooltip(r, hover);
    return r.clicked;
}

editors::Rgba paint_toggle_frame(editors::Ui& ui, const editors::Response& response,
                                 std::optional<editors::Rgba> lit) {
    const editors::Palette pal = editors::ui_palette(ui);
    editors::Painter p = ui.painter();
    const float rounding = ImGui::GetStyle().FrameRounding;
    if (lit) {
        p.rect(response.rect, rounding, *lit, { 1.0f, pal.line });
        return *lit;
    }
    // Pressed is tested first, because a pressed button is usually hovered too and would show the
    // hover fill.
    const editors::Rgba fill = response.pressed   ? pal.widget_active_fill
                               : response.hovered ? pal.widget_hover_fill
                                                  : pal.widget_fill;
    p.rect_filled(response.rect, rounding, fill);
    return fill;
}

bool tag_toggle(editors::Ui& ui, std::string_view label, bool on, editors::Rgba colour,
                std::string_view hover, editors::Vec2 size,
                std::span<const editors::Rgba> grounds) {
    editors::Response r = ui.allocate(size, editors::Sense::Click);
    // The first character whole, however many bytes it takes.
    std::size_t end = label.empty() ? 0 : 1;
    // UTF-8 continuation bytes have the top bits 10: "É" is C3 89, so `end` goes from 1 to 2 and
    // the letter is not cut in half.
    while (end < label.size() && (static_cast<unsigned char>(label[end]) & 0xC0) == 0x80)
        ++end;
    editors::paint_tag_button(ui, r.rect, r, label.substr(0, end), on, colour, grounds);
    editors::attach_tooltip(r, hover);
    return r.clicked;
}

void edit_track_with_undo(std::uint64_t track, Document& document, std::string label, std::uint64_t target,
                          const std::function<void(TrackSend&)>& change) {
    document.history.edit(std::move(label), std::nullopt, [&](Project& p) {
        // The track is looked up by id in the project the history hands over, and mutable access
        // is asked for only once it is known to exist.
        if (p.track(track) == nullptr)
            return;
        Track* t = p.track_mut(track);
        const auto send = std::find_if(t->sends.begin(), t->sends.end(),
                                       [&](const TrackSend& s) { return s.target == target; });
        // With several sends to the same target, only the first is changed.
        if (send != t->sends.end())
            change(*send);
    });
}

} // namespace orvella::ui
