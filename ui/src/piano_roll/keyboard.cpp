// The piano keys beside the rows. Key colours are fixed values, not theme
// roles, so a key reads as ivory or ebony whatever the theme.
#include "piano_roll/keyboard.hpp"

#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/painter.hpp"
#include "orvella/editors/toolkit/ui.hpp"
#include "piano_roll/canvas_paint.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace orvella::ui {

namespace {

using editors::Rect;
using editors::Rgba;
using editors::Vec2;

// Keys count in semitones from a C at 0, so the remainders 1, 3, 6, 8 and 10 are C#, D#, F#, G#
// and A#. Key 61 leaves 1 and is black; key 60 leaves 0 and is white.
bool black_key(std::uint8_t key) noexcept {
    const int pc = key % 12;
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}

constexpr Rgba k_separator = Rgba::rgb(150, 150, 150);

} // namespace

std::array<bool, 128> sounding_keys(std::span<const Note> notes, std::uint64_t playhead, bool playing,
                                    std::optional<std::uint8_t> sounding) {
    std::array<bool, 128> on{};
    // The start test comes before the subtraction because both are unsigned and would wrap for a
    // note still ahead. Comparing elapsed samples with the length also avoids forming start +
    // length, which could overflow. The end is exclusive: a note at 100 of length 50 sounds from
    // 100 to 149.
    if (playing)
        for (const Note& n : notes)
            if (!n.muted && n.key < 128 && n.start <= playhead && playhead - n.start < n.length)
                on[n.key] = true;
    // This is added whether or not the transport plays, so a key held with the mouse lights up
    // while stopped.
    if (sounding && *sounding < 128)
        on[*sounding] = true;
    return on;
}

std::optional<std::uint8_t> hovered_key(const PianoRollView& view, std::optional<Vec2> pointer, Rect keys,
                                        Rect grid) noexcept {
    const auto& rows = view.canvas.key_rows;
    // The empty test must come before the lookup below, which indexes the rows with whatever row
    // the mapping returns.
    if (!pointer || rows.empty() || !(keys.contains(*pointer) || grid.contains(*pointer)))
        return std::nullopt;
    return rows[canvas_mapping(view).row_at(pointer->y)];
}

bool key_row_labelled(std::uint8_t key, float row_height, bool folded, bool hovered) noexcept {
    // From 18 up every row is named; from 8 to 18 only the Cs are, unless the view is folded or
    // the row hovered; under 8 none is, not even a hovered one. At height 12, key 60 is named and
    // key 62 is not.
    if (row_height >= 18.0f)
        return true;
    return row_height >= 8.0f && (key % 12 == 0 || folded || hovered);
}

void paint_keyboard(editors::Painter& painter, const piano_roll::PaintFrame& f, const PianoRollView& view,
                    const std::array<bool, 128>& sounding, std::optional<std::uint8_t> hovered) {
    const editors::Palette& palette = f.palette;
    const Rect keys = f.layout.keyboard;
    const float x0 = keys.min.x;
    const float left = keys.max.x; // the grid's left edge
    const editors::FontId small{ editors::proportional_family, 9.5f };

    // Over the chord strip and the ruler.
    painter.rect_filled({ { x0, f.layout.chords.min.y }, { left, f.layout.ruler.max.y } }, 0.0f, palette.surface);
    painter.text({ left - 6.0f, f.layout.chords.min.y + 9.0f }, { editors::Align::Max, editors::Align::Center },
                 editors::tr("Chords"), small, palette.text_weak);
    painter.text({ left - 6.0f, f.layout.ruler.center().y }, { editors::Align::Max, editors::Align::Center },
                 grid_division_name(view.grid_division), small, palette.text_weak);

    const bool dark = palette.dark;
    const Rgba white_key = dark ? Rgba::rgb(218, 218, 218) : Rgba::rgb(250, 250, 250);
    const Rgba black = dark ? Rgba::rgb(26, 26, 26) : Rgba::rgb(40, 40, 40);
    // The fold flag alone changes nothing here: without an active scale the rows are drawn as an
    // ordinary keyboard.
    const bool folded = view.fold_to_scale && view.scale.active;
    const float xb = x0 + 0.6f * (left - x0);
    // Rows scrolled partly out of view would otherwise paint over the labels above, which were
    // drawn with the unclipped painter.
    editors::Painter p = painter.with_clip_rect(keys);
    p.rect_filled(keys, 0.0f, white_key);
    const CanvasMapping& map = f.map;
    const auto& rows = view.canvas.key_rows;
    const float h = map.row_height;
    // The label follows the row height within limits: a height of 10 gives 8, 15 gives 9 and 20
    // gives 11.
    const editors::FontId label_font{ editors::proportional_family, std::clamp(0.6f * h, 8.0f, 11.0f) };
    // Starts at the first row in view instead of walking all the hidden ones. With rows 20 high, a
    // scroll of 50 and the keys starting at the map's top, floor(50 / 20) starts at row 2. The
    // inner max keeps a negative quotient from being cast to an unsigned index.
    const std::size_t first = h > 0.0f ? static_cast<std::size_t>(std::max(0.0f, std::floor((keys.min.y - map.top + map.scroll_y) / h))) : 0;
    for (std::size_t row = first; row < rows.size(); ++row) {
        const float yt = map.row_top(row);
        if (yt > keys.max.y)
            break;
        const float yb = yt + h;
        if (yb < keys.min.y)
            continue;
        const std::uint8_t k = rows[row];
        const bool on = k < 128 && sounding[k];
        const bool is_black = black_key(k);
        // A folded view leaves keys out, so the usual black and white pattern no longer lines up
        // and each key gets the full width.
        if (folded) {
            p.rect_filled({ { x0, yt + 0.5f }, { left, yb - 0.5f } }, 2.0f,
                          on ? palette.accent : is_black ? black : white_key);
        } else if (is_black) {
            // The white keys on either side of a black one meet behind its middle, so the
            // separator runs there, from the black key's end to the grid. The floor plus a half
            // centres the one-unit line: a top of 40 and a height of 15 give 47.5.
            const float mid = std::floor(yt + h / 2.0f) + 0.5f;
            p.line_segment({ xb, mid }, { left, mid }, { 1.0f, k_separator });
            // Rounded on the right only: top right (2) and bottom right (8).
            p.rect({ { x0, yt + 0.5f }, { xb, yb - 0.5f } }, 3.0f, static_cast<editors::Corners>(10),
                   on ? palette.accent : black, {});
            p.line_segment({ x0, yt + 1.5f }, { xb - 3.0f, yt + 1.5f }, { 1.0f, Rgba{ 31, 31, 31, 31 } });
        } else {
            if (on)
                p.rect_filled({ { x0, yt }, { left, yb } }, 0.0f, editors::scale_opacity(palette.accent, 0.8f));
            // No black key lies between B and C or between E and F, so the branch above never
            // separates these pairs. The bottom edge of the C and F rows does it instead.
            if (k % 12 == 0 || k % 12 == 5)
                p.line_segment({ x0, yb - 0.5f }, { left, yb - 0.5f }, { 1.0f, k_separator });
        }
        const bool is_hovered = hovered && *hovered == k;
        if (is_hovered)
            p.rect_filled({ { x0, yt }, { left, yb } }, 0.0f, editors::scale_opacity(palette.accent, 0.25f));
        if (view.scale.active && key_in_scale(view.scale.scale, view.scale.root, k)) {
            const bool root = k % 12 == view.scale.root % 12;
            p.circle_filled({ left - 5.0f, yt + h / 2.0f }, root ? 2.6f : 1.6f,
                            editors::scale_opacity(palette.accent, root ? 1.0f : 0.6f));
        }
        if (key_row_labelled(k, h, folded, is_hovered)) {
            // On a black key the name ends inside the short black part, in light text. Elsewhere
            // it ends 11 from the grid, which clears the scale dot: the larger dot is centred at 5
            // with a radius of 2.6, so it reaches 7.6.
            const bool on_black = is_black && !folded;
            p.text({ on_black ? xb - 4.0f : left - 11.0f, yt + h / 2.0f }, { editors::Align::Max, editors::Align::Center },
                   key_name(k), label_font, on_black ? Rgba::rgb(200, 200, 200) : Rgba::rgb(60, 60, 60));
        }
    }
    // Drawn last and with the unclipped painter, as the line straddles the keys' right edge and
    // the clip would cut off half of it.
    painter.line_segment({ left, keys.max.y }, { left, keys.min.y }, { 1.0f, palette.line });
}

std::optional<std::uint8_t> keyboard_keys(PianoRollView& view, editors::Ui& ui, std::span<const Note> notes, Rect keys) {
    editors::Response r = ui.interact(keys, ui.make_id("piano-roll-keys"), editors::Sense::ClickAndDrag);
    editors::attach_tooltip(r, editors::tr("Click to hear a key, double-click to select its notes"));
    const auto& rows = view.canvas.key_rows;
    const std::optional<Vec2> pointer = ui.input().pointer;
    if (rows.empty())
        return std::nullopt;
    if (r.double_clicked && pointer) {
        const std::uint8_t k = rows[canvas_mapping(view).row_at(pointer->y)];
        // The old selection is replaced, not extended. There is no return afterwards, so the same
        // press can still report its key below.
        view.selection.clear();
        for (std::size_t i = 0; i < notes.size(); ++i)
            if (notes[i].key == k)
                view.selection.push_back(i);
    }
    // A drag counts as well as a press, so the reported key follows the pointer up and down the
    // column while the button is held.
    if (!(r.pressed || r.dragged) || !pointer)
        return std::nullopt;
    return rows[canvas_mapping(view).row_at(pointer->y)];
}

} // namespace orvella::ui
