#pragma once
/** The pieces every dialog body is built from: the dialog button, plain or
    filled, and its short form that shows whether an answer is ready; the
    small secondary note; the footer's "OK" and "Close"; the placing of a
    footer's right-hand group; and the check of a contact address. None of
    them keeps anything between frames; each reads the palette of the Ui's
    brightness when it draws, so a theme change shows at once.

    Interface thread only, inside a toolkit window (`looks_like_email`:
    any thread).  [ui] */

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <initializer_list>
#include <optional>
#include <functional>
#include <string>
#include <string_view>

namespace orvella::ui {

inline constexpr float k_dialog_button_height = 30.0f;
inline constexpr float k_dialog_button_min_width = 80.0f;
/** Between the buttons of a footer row. */
inline constexpr float k_dialog_button_gap = 8.0f;
/** The font of `dialog_note`. */
inline constexpr editors::FontId k_dialog_note_font{ editors::proportional_family, 11.0f };

/** What the body of the dialog being drawn lies on: the card's fill in
    its content, the band's in its footer; none outside a dialog's body.
    [ui] */
std::optional<editors::Rgba> dialog_ground() noexcept;

/** A text colour of a dialog's body as it must be drawn in `font` on
    `dialog_ground`: kept where it reads, else moved by
    `readable_text_on`.  [ui] */
editors::Rgba dialog_ink(editors::Rgba colour, editors::FontId font) noexcept;

/** How one dialog button is painted in one state. */
struct DialogButtonLook {
    editors::Rgba fill;
    editors::Rgba outline;
    editors::Rgba label;
    float radius = 0.0f;
    friend bool operator==(const DialogButtonLook&, const DialogButtonLook&) = default;
};

/** Plain (no `fill`): the second surface shade, the third when hovered, the
    border colour while pressed, outlined in the deepest shade (lightened
    30 % under a light palette), labelled in the text colour. Filled: the
    fill, lightened 10 % when hovered, outlined at 75 % of it, labelled
    (20, 20, 20) when its luminance is above 150, else white. Corners: the
    palette's radius + 2.  [any] */
DialogButtonLook dialog_button_look(const editors::Palette& palette,
                                    std::optional<editors::Rgba> fill, bool hovered,
                                    bool pressed) noexcept;

/** A button's width for its label: the label in "inter-semibold" 12 plus
    28 points, at least 80.  [ui] */
float dialog_button_width(const editors::Ui& ui, std::string_view label);

/** One dialog button, 30 points high, at the layout cursor; the pointing
    hand while hovered. Its id comes from the window's id stack and
    ("dialog-button", label), so a label names one button per row. A click
    is a pointer click or the toolkit's keyboard activation of the focused
    button; no button answers Enter by itself.  [ui] */
editors::Response dialog_button_fill(editors::Ui& ui, std::string_view label,
                                     std::optional<editors::Rgba> fill);

/** Ready: filled with the palette's accent. Not ready: plain, with the "not
    allowed" pointer while hovered. It is never disabled: a caller ignores
    the click of a button drawn not ready, or checks its own condition.  [ui] */
editors::Response dialog_button(editors::Ui& ui, std::string_view label, bool ready);

/** `text` painted from `origin` in lines at most `room` wide (a word
    wider than that keeps a line of its own; a line break starts a new
    line), `font.size` apart, without taking room in the layout. The box the
    lines fill.  [ui] */
editors::Rect paint_wrapped_text(editors::Ui& ui, editors::Painter& painter, editors::Vec2 origin, float room,
                                 std::string_view text, editors::FontId font, editors::Rgba colour);
/** The same at the layout cursor, wrapped at the window's wrap position,
    taking the box.  [ui] */
editors::Response dialog_wrapped_text(editors::Ui& ui, std::string_view text, editors::FontId font,
                                      editors::Rgba colour);

/** A small secondary text, 11 points in the secondary text colour, wrapped
    at the window's wrap position.  [ui] */
editors::Response dialog_note(editors::Ui& ui, std::string_view text);
/** An ordinary label: the body font in the text colour, wrapped at the
    window's wrap position.  [ui] */
editors::Response dialog_text(editors::Ui& ui, std::string_view text);
/** The same label in another colour, as warnings and errors are shown.  [ui] */
editors::Response dialog_text_colored(editors::Ui& ui, std::string_view text, editors::Rgba colour);

/** A text of one line painted at the layout cursor, taking its measured
    size or `cell` when given (the text then centred in it vertically).  [ui] */
void dialog_painted_text(editors::Ui& ui, std::string_view text, editors::FontId font, editors::Rgba color,
                         std::optional<editors::Vec2> cell = std::nullopt);

/** A turning three-quarter ring the size of a line of text, at the layout
    cursor; the next item follows on the same line.  [ui] */
void dialog_spinner(editors::Ui& ui, editors::Rgba color);
/** The same ring, `size` points across, turning about `centre`.  [ui] */
void paint_spinner(editors::Painter& painter, editors::Vec2 centre, float size, editors::Rgba color);

/** A settings section's heading: 4 points of space, the translated text in
    "inter-semibold" 10.5 in the secondary text colour, 2 points of space.  [ui] */
void dialog_section_heading(editors::Ui& ui, std::string_view english);
/** The 8 points of space that end a section.  [ui] */
void dialog_section_end();
/** A settings row's label box, 200 × 24, the translated label at 13 points
    in the text colour, centred vertically; the row's control follows on the
    same line.  [ui] */
void dialog_row_label(editors::Ui& ui, std::string_view english);

/** A page's heading in a column laid out top down, its items 2 points
    apart: `title` in "inter-semibold" 15 in the text colour, then, unless
    `description` is empty, `description` at 11 points in the palette's
    secondary text colour, wrapped at the window's wrap position.  [ui] */
void page_heading_lines(editors::Ui& ui, std::string_view title, std::string_view description,
                        const editors::Palette& palette);
/** At the right-hand end of a heading row: one empty label, whose response
    replaces what `slot` held.  [ui] */
void heading_row_end(editors::Ui& ui, std::optional<editors::Response>& slot);

/** The footer's primary "OK" and "Close": accent-filled dialog buttons
    that write into `clicked`, every frame, whether they were clicked. The
    caller places them (`move_to_footer_right`).  [ui] */
void dialog_ok_button(bool& clicked, editors::Ui& ui);
void dialog_close_button(bool& clicked, editors::Ui& ui);

/** Starts a footer's right-hand group: moves the layout cursor along its
    row so that buttons of these labels, shown left to right 8 points apart,
    end at the footer's right edge (never back over what the row holds).
    After other buttons of the row, `same_line` comes first.  [ui] */
void move_to_footer_right(const editors::Ui& ui, std::initializer_list<std::string_view> labels);

/** The toolkit's slider over `value` from `low` to `high`, `width` wide
    with its value (`format`, printf style) beside it on the right instead
    of inside, where the handle covered it; the value takes its room in the
    row, so what follows on the line comes after it. `beside_track`, when
    given, lays out what goes between the track and the value (the track's
    end label). The slider stays the last item (for hover, activity and
    tooltips). Ctrl+click still types a value into it. Whether the value
    changed.  [ui] */
bool value_slider(const char* id, float& value, float low, float high, const char* format, float width,
                  const std::function<void()>& beside_track = {});

/** The toolkit's single-line text field over `text`, grown as the user
    types, showing `hint` while empty; whether the text changed this
    frame.  [ui] */
bool text_field(const char* id, std::string& text, const char* hint = nullptr);

/** Whether a text can serve as a contact address: trimmed of Unicode white
    space at both ends, it holds an "@" with something before the first one,
    a "." somewhere after it, and no blank anywhere.  [any] */
bool looks_like_email(std::string_view text) noexcept;

} // namespace orvella::ui
