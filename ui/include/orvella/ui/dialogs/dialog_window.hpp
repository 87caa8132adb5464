#pragma once
/** The one frame of every dialog: a card with a shadow, a header band (logo,
    title, subtitle, accent line, close control), a padded content area and
    a footer strip, either modal over a dimmed backdrop or floating. The
    frame keeps no state of its own: the owner's open switch decides whether
    a dialog exists, and the toolkit remembers a floating card's place under
    the hashed pair ("dialog", id).

    Interface thread only, inside a frame.  [ui] */

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/painter.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct ImGuiContext;
struct ImGuiWindow;

namespace orvella::editors {
class Ui;
}

namespace orvella::ui {

/** Built by the owner every frame, texts already translated. */
struct DialogSpec {
    std::string subtitle{};
    /** The header's accent line; none takes the palette's accent. */
    std::optional<editors::Rgba> accent{};
    std::string id{};
    std::string title{};
    float width = 500.0f;
    /** Modal over a backdrop, or a floating card that leaves the rest usable. */
    bool modal = true;
    /** A floating card that comes up by itself (no click opened it) leaves
        the keyboard where it was. */
    bool take_keyboard = true;
    /** A modal card that must be read before it goes (an error) closes
        only by its buttons, Return or Escape: a click beside it, meant for
        the window, would take it away unread. */
    bool read_before_closing = false;
};

/** Which part of the dialog a body draws. */
enum class DialogPart { Content, Footer };

/** A dialog's own drawing, called once for the content and once for the
    footer every frame. */
using DialogBody = std::function<void(editors::Ui&, DialogPart)>;

/** The card's look from a palette. */
struct CardLook {
    editors::Rgba fill;
    editors::Rgba edge;
    float edge_width = 1.0f;
    float radius = 0.0f;
    editors::Rgba shadow = editors::Rgba::black_alpha(110);
    editors::Vec2 shadow_offset{0.0f, 10.0f};
    float shadow_blur = 28.0f;
    friend bool operator==(const CardLook&, const CardLook&) = default;
};

inline constexpr float k_dialog_header_height = 56.0f;
inline constexpr float k_dialog_accent_height = 2.0f;
inline constexpr float k_dialog_footer_height = 52.0f;
/** The footer's row keeps this far from the card's left and right edges. */
inline constexpr float k_dialog_footer_margin = 16.0f;
inline constexpr float k_dialog_close_size = 28.0f;
/** The backdrop of modal cards. */
inline constexpr editors::Rgba k_dialog_backdrop = editors::Rgba::black_alpha(100);

/** Fill the first surface shade, a 1-point edge in the deepest shade, corners
    the palette's radius + 4 (0..255), the black shadow.  [any] */
CardLook card_look(const editors::Palette& palette) noexcept;

/** The card's width: the smaller of `wanted` and the screen less 32 points;
    `wanted` when that difference is not a number.  [any] */
float dialog_width(float wanted, float screen_width) noexcept;
/** The height a card's content may take: the smaller of `wanted` and what
    leaves the card, with its header, footer and margins, 16 points inside
    a screen `screen_height` tall (at least 1); `wanted` when that is not a
    number.  [any] */
float dialog_content_height(float wanted, float screen_height) noexcept;

/** The shadow under a card: a core at full shadow colour fading to nothing
    over the blur width, centred on the card's outline moved by the offset.
    The toolkit draws no shadows, so the blur is a mesh of its own.  [any] */
editors::Mesh card_shadow_mesh(editors::Rect card, const CardLook& look);
/** The same into `mesh`, reusing its room.  [any] */
void build_card_shadow(editors::Rect card, const CardLook& look, editors::Mesh& mesh);

/** Paints the shadow, the fill and the edge of a card.  [ui] */
void paint_card(editors::Painter& painter, editors::Rect card, const CardLook& look);

/** The header band, `width` wide and 56 high: the panel colour over a
    2-point accent line, logo, title, subtitle and a 28-point close control
    with the hover text "Close". True when the close control was clicked.  [ui] */
bool dialog_header(editors::Ui& ui, const DialogSpec& spec, const editors::Palette& palette, float width);

/** Draws a dialog for this frame around `body`. True when the user closed it
    through the frame: the header's close, or for a modal card a click on the
    backdrop or Escape (the top-most modal only, and not while a popup is
    open above it). A floating card closes only through its close control.  [ui] */
bool show_dialog(editors::Ui& ui, const DialogSpec& spec, const DialogBody& body);

/** Whether the toolkit window of this name is a dialog's card (the picture
    automation crops to it).  [any] */
bool is_dialog_card(std::string_view window_name) noexcept;

/** Whether the toolkit window is a modal dialog's card: a card, and one
    that cannot be moved.  [any] */
bool is_modal_card(const ImGuiWindow& window) noexcept;

/** Whether a modal dialog's card or a popover has the keyboard in the
    context: it is the focused window, or the item hovered or active lies in
    it (the state of the previous frame, read before this frame's windows
    are drawn). The main window's plain shortcuts wait then. A floating card
    never has it by itself: its fields take the keys as any field does.  [ui] */
bool dialog_has_keyboard(const ImGuiContext* context) noexcept;

/** Whether a modal card was shown in the context's previous frame; the
    keymap is skipped then, so the key that closed a dialog runs nothing in
    the main window.  [ui] */
bool modal_shown_last_frame(ImGuiContext* context) noexcept;

} // namespace orvella::ui
