#pragma once
// Room controls/: the shared controls every window draws with (buttons,
// choices, knobs, faders, meters, keycaps, parameter sections) and
// ParamAccess, through which they edit a processor. Painting without input
// is paint/; the window they are drawn in is window/.
//
// Small layout helpers the shared controls are built from: labels painted in
// a chosen font and colour, tooltips carried on a response, selectable text
// buttons and the toolkit's last item as a response.  [ui]

#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <span>
#include <string_view>

namespace orvella::editors {

/** Keeps `text` on the response and shows it as a tooltip while the widget
    is hovered, a disabled one too when it is the last item placed. An
    empty text attaches nothing. */
void attach_tooltip(Response& response, std::string_view text);

/** A one-line text at the layout cursor, painted in `font` and `color`.
    Senses hovering only. */
Response label(Ui& ui, std::string_view text, FontId font, Rgba color);

/** A text button that shows the selection fill when selected and the hover
    fill while hovered, sized to its text plus the button padding. Selected,
    its text is made to read, as drawn, on the selection fill over each of
    `grounds` (what the button lies on), and where even white or black
    cannot the fill moves by the same rule (`readable_text_and_ground`);
    with no ground, the visuals' colours as they are. */
Response selectable_label(Ui& ui, std::string_view text, bool selected,
                          std::span<const Rgba> grounds = {});

/** The next item goes right of the last one, `spacing` points apart. */
void same_line(float spacing);

/** What the toolkit's last submitted item sensed, as a response. */
Response last_item_response();

/** The toolkit's check box and radio button with their box in the fills of
    the other controls (a button's, by state) rather than the text fields'
    well: on a card of the well colour the box would vanish. */
bool check_box(const char* label, bool* value);

/** The toolkit's drag box and slider of a float, called as the toolkit's
    own (`format` holds one "%.Nf"), showing the number as the interface
    writes it: "5,3 ms" in French. Typing into the box (a click on a drag
    box let go of without moving, a double click, Ctrl+click) starts from
    the point form, which the toolkit reads; in French the box then shows
    a decimal comma as typed ("7,25") and takes the number so written. In
    French a value moved by hand is rounded to the shown decimals when the
    hand lets go, as the toolkit rounds it in English. True when the value
    changed. */
bool decimal_drag(const char* label, float* value, float speed, float low, float high, const char* format,
                  int flags = 0);
bool decimal_drag(const char* label, double* value, float speed, double low, double high, const char* format,
                  int flags = 0);
bool decimal_slider(const char* label, float* value, float low, float high, const char* format, int flags = 0);
bool decimal_slider(const char* label, double* value, double low, double high, const char* format, int flags = 0);
bool radio_button(const char* label, bool active);

} // namespace orvella::editors
