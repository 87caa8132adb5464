#pragma once
// Room toolkit/: our layer over Dear ImGui: the Ui context, the painter,
// points, keys, fonts, the toolkit's style and the data compiled in. The
// colours it is styled with are theme/, the texts it shows text/.
//
// Ui: our layer over one Dear ImGui context. It owns the context's input (an
// event list of its own: ImGui 1.86 keeps only button states, so a press and
// a release in one frame would be lost, and it applies the wheel before any
// widget runs), the dark and light styles with the theme preference, the
// shared font atlas, widget responses and painters on the current window.
//
// Threads: [ui]. One Ui per window; several may share one `SharedFonts`.

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/keys.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/visuals.hpp>

#include <imgui.h>

#include <any>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct ImGuiContext;

namespace orvella::editors {

/** A font atlas with its table of baked fonts, shared by the contexts of all
    windows so that the glyphs are rasterised once. */
struct SharedFonts {
    ImFontAtlas atlas;
    FontTable table;
    FontDefinitions definitions;
    /** Grows by one at every rebuild; a renderer re-uploads its texture
        when it sees a new value. */
    unsigned generation = 0;
};

enum class ThemePreference { Dark, Light, System };
enum class PointerButton { Primary = 0, Secondary = 1, Middle = 2 };
enum class WheelUnit { Point, Line, Page };

/** Points per wheel line; a page is the display height. */
inline constexpr float points_per_line = 40.0f;

/** The share of a window's own units (the pixels of an X11 window) that the
    monitor's scale gives a point: the native pixels per point, raised to
    0.25 when smaller or not a number; 1 when the window system does not
    say.  [any] */
float native_point_factor(std::optional<float> native_pixels_per_point) noexcept;

/** How many of a window's own units one point of the interface spans: the
    native factor times the interface zoom (raised to 0.25 when smaller or
    not a number). The one rule for the size of the interface: the frames'
    size in points, the pointer's place, the fonts' pixels and the size of
    windows of their own all come from it.  [any] */
float window_units_per_point(std::optional<float> native_pixels_per_point, float zoom) noexcept;

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool command = false;  // the platform's shortcut modifier: Ctrl on Linux
    bool mac_cmd = false;  // the Command key of macOS; never set here
    friend bool operator==(const Modifiers&, const Modifiers&) = default;
    bool any() const noexcept { return shift || ctrl || alt || command || mac_cmd; }
};

/** A picture of a window's inner area, 8-bit RGBA, not premultiplied. */
struct RgbaPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels{}; ///< rows top to bottom, 4 bytes a pixel
};

struct InputEvent {
    enum class Kind {
        PointerMoved, PointerGone, Button, Wheel, Modifiers,
        Key,       ///< a key went down (`pressed`) or up; `repeat` for the system's repeats
        Text,      ///< typed text, UTF-8
        Copy, Cut, ///< Ctrl+C, Ctrl+X or the keys of their own, instead of a key event
        Paste,     ///< Ctrl+V or the Paste key; `text` holds the clipboard's text
        Drop,      ///< files dropped on the window at `pos`
        Picture,   ///< the picture asked for with `NativeWindow::request_picture`
    };
    Kind kind = Kind::PointerMoved;
    Vec2 pos;                 // PointerMoved, Button, Drop
    PointerButton button = PointerButton::Primary;
    bool pressed = false;     // Button, Key
    Vec2 delta;               // Wheel: positive y scrolls content down (wheel up)
    WheelUnit unit = WheelUnit::Point;
    Modifiers modifiers;      // Modifiers, Wheel, Key
    Key key = Key::Space;     // Key: the key as the keyboard layout names it
    std::optional<Key> physical_key{}; // Key: the key at that place on a US keyboard, when known
    bool repeat = false;      // Key
    std::string text{};       // Text, Paste
    std::vector<std::string> paths{};  // Drop
    std::shared_ptr<const RgbaPicture> picture{}; // Picture
};

/** The pointer shapes a frame may ask for. */
enum class CursorIcon {
    Default, None, Text, PointingHand, Grab, Grabbing, Move, NotAllowed, Crosshair, Progress,
    ResizeHorizontal, ResizeVertical, ResizeNeSw, ResizeNwSe, ResizeColumn, ResizeRow,
    Copy, AllScroll,
};

struct WheelEvent {
    Vec2 delta;
    WheelUnit unit = WheelUnit::Point;
};

/** The input of the current frame, after the event list was applied. */
struct FrameInput {
    std::optional<Vec2> pointer;
    Vec2 pointer_delta;
    std::vector<WheelEvent> wheel;
    /** The wheel of this frame in points; scroll areas take what is left of
        it at the end of the frame unless a control cleared it. */
    Vec2 scroll_delta;
    Modifiers modifiers;
    float dt = 1.0f / 60.0f;
    /** Every event applied this frame, in order (keys, texts, clipboard
        events, drops and pictures included). */
    std::vector<InputEvent> events;
    /** Whether the window is full screen, as its window reports it; none
        when it does not say. */
    std::optional<bool> fullscreen;
    /** The window system's pixels per point on the window's monitor; none
        when it does not say. */
    std::optional<float> native_pixels_per_point;
};

enum class Sense { Hover, Click, Drag, ClickAndDrag };

/** A picture registered with the toolkit; `id` names it in draw commands. */
struct Texture {
    std::string name;
    ImTextureID id = nullptr;
    int width = 0;
    int height = 0;
};

struct TextureOptions {
    bool linear = true;    // linear magnification and minification
    bool repeat = true;    // wrap in both directions
    bool mipmaps = false;
};

/** Registers RGBA8 pictures with whatever draws the context's frames (the
    window's renderer). It owns what it uploads until it goes away.  [ui] */
class TextureUploader {
public:
    TextureUploader() = default;
    virtual ~TextureUploader() = default;
    TextureUploader(const TextureUploader&) = delete;
    TextureUploader& operator=(const TextureUploader&) = delete;
    virtual ImTextureID upload(std::string_view name, int width, int height, const std::uint8_t* rgba,
                               TextureOptions options) = 0;
    /** Gives the texture `id` (one this uploader made) the new picture
        `rgba` of `width` × `height`, keeping its name and sampling; frames
        drawn from now on show the new one. An unknown id changes nothing. */
    virtual void replace(ImTextureID id, int width, int height, const std::uint8_t* rgba) = 0;
    /** Frees the texture `id` (one this uploader made); no frame may name it
        after. An unknown id changes nothing. */
    virtual void release(ImTextureID id) = 0;

    /** Expires when the uploader goes (and its textures with it). */
    std::weak_ptr<const void> liveness() const noexcept { return alive_; }

private:
    std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

/** A texture whose picture changes, owned by whoever draws it: released
    through its uploader when it goes, unless the uploader went first and
    took it along. Move-only.  [ui] */
class OwnedTexture {
public:
    OwnedTexture() = default;
    OwnedTexture(TextureUploader& uploader, ImTextureID id) noexcept
        : uploader_(&uploader), alive_(uploader.liveness()), id_(id) {}
    ~OwnedTexture() { reset(); }
    OwnedTexture(OwnedTexture&& other) noexcept
        : uploader_(std::exchange(other.uploader_, nullptr)), alive_(std::move(other.alive_)),
          id_(std::exchange(other.id_, nullptr)) {}
    OwnedTexture& operator=(OwnedTexture&& other) noexcept {
        if (this != &other) {
            reset();
            uploader_ = std::exchange(other.uploader_, nullptr);
            alive_ = std::move(other.alive_);
            id_ = std::exchange(other.id_, nullptr);
        }
        return *this;
    }
    OwnedTexture(const OwnedTexture&) = delete;
    OwnedTexture& operator=(const OwnedTexture&) = delete;

    /** The texture's id while it and `uploader` (its maker) both live, else
        null: a window opened again has another uploader. */
    ImTextureID id_with(const TextureUploader* uploader) const noexcept {
        return uploader != nullptr && uploader == uploader_ && !alive_.expired() ? id_ : nullptr;
    }
    void reset() noexcept {
        if (id_ != nullptr && !alive_.expired())
            uploader_->release(id_);
        uploader_ = nullptr;
        alive_.reset();
        id_ = nullptr;
    }

private:
    TextureUploader* uploader_ = nullptr;
    std::weak_ptr<const void> alive_;
    ImTextureID id_ = nullptr;
};

/** A kept picture of one rectangle of a frame, as `LayerKeeper::layer`
    hands it out: the frame shows `texture` between `uv0` and `uv1` over
    the rectangle. When `paint` is set the picture is made this frame: what
    the layer shows is painted into that list (in the frame's own
    coordinates, as it would be painted into the frame) and drawn into the
    texture before the frame is. */
struct LayerPicture {
    ImTextureID texture = nullptr;
    ImVec2 uv0{};
    ImVec2 uv1{};
    ImDrawList* paint = nullptr;
};

/** Keeps pictures of static parts of a frame (a timeline lane) between
    frames, each under a key naming everything it shows: a frame whose part
    shows the same as before draws one image instead of painting it again.
    Pictures not asked for in a frame are dropped. Whatever draws the
    context's frames offers it (the window's renderer); without one, parts
    are painted straight into the frame.  [ui] */
class LayerKeeper {
public:
    virtual ~LayerKeeper() = default;
    /** The picture of the rectangle `rect` (points, on whole framebuffer
        pixels) showing what `key` names, kept or to be painted now (see
        `LayerPicture::paint`); none when the part is to be painted straight
        into the frame (the rectangle is not on whole pixels, overlaps
        another picture of this frame, or the keeper cannot keep it).
        Inside a frame of the context.  [ui] */
    virtual std::optional<LayerPicture> layer(std::uint64_t key, Rect rect) = 0;
};

/** What a widget's rectangle sensed this frame. */
struct Response {
    Rect rect;
    ImGuiID id = 0;
    bool enabled = true;
    bool hovered = false;
    bool pressed = false;           // held down on the widget
    bool clicked = false;           // released on the widget after a press on it
    bool double_clicked = false;    // the release that completes a double click
    bool secondary_clicked = false;
    bool dragged = false;
    bool drag_started = false;
    bool drag_stopped = false;
    Vec2 drag_delta;                // this frame's movement while dragged
    bool changed = false;           // set by controls whose value changed
    std::string tooltip;            // shown while hovered; empty for none
};

class Ui {
public:
    /** A context drawing with `fonts` (a fresh set when null). */
    explicit Ui(std::shared_ptr<SharedFonts> fonts = nullptr);
    ~Ui();
    Ui(const Ui&) = delete;
    Ui& operator=(const Ui&) = delete;

    ImGuiContext* context() const noexcept { return context_; }
    /** The Ui of a context, or null. */
    static Ui* of(ImGuiContext* context) noexcept;

    // --- fonts -----------------------------------------------------------
    /** New font definitions, baked at the start of the next frame (nothing
        happens when they equal the ones in use). Fonts are baked for the
        frame's pixels per point (`ImGuiIO::DisplayFramebufferScale`), and
        baked again only when that changes, so text stays sharp at every
        zoom. */
    void set_fonts(FontDefinitions definitions);
    const FontDefinitions& font_definitions() const noexcept;
    const FontTable& fonts() const noexcept { return shared_->table; }
    const std::shared_ptr<SharedFonts>& shared_fonts() const noexcept { return shared_; }

    // --- style -----------------------------------------------------------
    ToolkitStyle& dark_style() noexcept { return dark_style_; }
    ToolkitStyle& light_style() noexcept { return light_style_; }
    ThemePreference theme_preference() const noexcept { return preference_; }
    void set_theme_preference(ThemePreference preference) noexcept { preference_ = preference; }
    /** The system's theme, when known: dark or not. Unknown falls back to
        dark. */
    void set_system_dark(std::optional<bool> dark) noexcept { system_dark_ = dark; }
    /** The style in effect: by the theme preference, or the system's theme. */
    const ToolkitStyle& style() const noexcept;
    bool dark_mode() const noexcept { return style().visuals.dark_mode; }
    /** Makes `visuals` those of the style of its mode and selects that mode. */
    void set_visuals(const Visuals& visuals);

    // --- frames ----------------------------------------------------------
    void push_event(const InputEvent& event);
    bool has_pending_events() const noexcept { return !events_.empty(); }
    /** Starts a frame of `display_size` points lasting `dt` seconds: applies
        pending fonts, the style in effect and this frame's share of the
        event list, then begins the toolkit's frame. A press of Escape while
        a menu, popover or combo list is open closes the innermost one (a
        submenu with the menu it opened from) and is taken from the frame's
        events, unless a text field being typed into is there to take it
        first. */
    void begin_frame(Vec2 display_size, float dt);
    /** Ends the frame: hands the unclaimed scroll to the scroll area under
        the pointer, holds back the tooltips while the pointer rests where
        it was when a window opened, and renders the toolkit's draw data. */
    ImDrawData* end_frame();
    const FrameInput& input() const noexcept { return input_; }
    /** This frame's events for the key filters that take some out before the
        widgets that read `input().events` run; the rest keep their order. */
    std::vector<InputEvent>& input_events() noexcept { return input_.events; }
    /** Whether a text field of this context is being edited, so that it
        holds the keyboard. Inside a frame. */
    bool widget_holds_keyboard() const noexcept;
    /** Whether a value box (a drag box, a slider, a text field: the
        toolkit's items that read the arrow keys while pressed) is pressed,
        or was pressed and the pointer has stayed on it since: the keys
        typed then are meant for it. A click that lets go of a drag box
        without moving types into it. Inside a frame. */
    bool box_holds_keys() const noexcept { return clicked_box_ != 0; }
    /** The number box `box`, being typed into, reads a decimal comma
        itself: the text typed into it this frame keeps its commas, and a
        point becomes a comma, instead of the comma becoming the point the
        toolkit reads.  [ui] */
    void keep_decimal_comma(ImGuiID box) noexcept { comma_box_ = box; }
    /** Where the toolkit's copies go and its pastes come from (the window's
        clipboard); without them copying and pasting stay inside the context. */
    void set_clipboard(std::function<std::string()> get, std::function<void(const std::string&)> set);
    /** What the window reports of itself for the coming frames. */
    void set_fullscreen(std::optional<bool> fullscreen) noexcept { input_.fullscreen = fullscreen; }
    void set_native_pixels_per_point(std::optional<float> scale) noexcept {
        input_.native_pixels_per_point = scale;
    }
    /** The size factor of the whole interface for the coming frames (1 =
        normal); the window layer lays each frame out in points of
        `window_units_per_point()`. */
    void set_zoom(float zoom) noexcept { zoom_ = zoom; }
    float zoom() const noexcept { return zoom_; }
    /** `window_units_per_point` of the window's native scale and the zoom. */
    float window_units_per_point() const noexcept {
        return editors::window_units_per_point(input_.native_pixels_per_point, zoom_);
    }
    /** The pointer shape for this frame: what a widget asked for with
        `set_cursor`, else the toolkit's own choice. */
    CursorIcon cursor() const noexcept;
    void set_cursor(CursorIcon icon) noexcept { cursor_ = icon; }
    /** Clears the frame's scroll so no scroll area moves with it. */
    void consume_scroll() noexcept { input_.scroll_delta = {0, 0}; }
    void request_repaint() noexcept { repaint_ = true; }
    /** Asks for another frame `delay` from now (a display that moves at a
        rate of its own); the earliest request of a frame wins, and one at
        once outranks every delay. */
    void request_repaint_after(std::chrono::milliseconds delay) noexcept {
        if (delay.count() <= 0)
            repaint_ = true;
        else if (!repaint_after_ || delay < *repaint_after_)
            repaint_after_ = delay;
    }
    /** The delayed frame asked for in this frame, if any. */
    std::optional<std::chrono::milliseconds> repaint_after() const noexcept { return repaint_after_; }
    /** How long until the frame asked for this frame is due: none when no
        frame is wanted, zero when one is wanted at once. */
    std::optional<std::chrono::milliseconds> repaint_due() const noexcept {
        if (repaint_wanted())
            return std::chrono::milliseconds(0);
        return repaint_after_;
    }
    /** The number of the current layout pass (frame) of the context: it
        grows by one at every `begin_frame`, so a value remembered in one
        pass tells the next pass apart. */
    int pass() const noexcept;
    /** Whether another frame is wanted: asked for, or events still waiting. */
    bool repaint_wanted() const noexcept { return repaint_ || !events_.empty(); }

    // --- painting and widgets (inside a toolkit window) ------------------
    /** A painter on the current window, clipped to its clip rectangle. */
    Painter painter();
    /** Every shape painted through `painter()` from now on is also written
        to `recording` (null stops). */
    void set_recording(PaintRecording* recording) noexcept { recording_ = recording; }
    float available_width() const;

    // --- textures and per-context memory ---------------------------------
    void set_texture_uploader(TextureUploader* uploader) noexcept { uploader_ = uploader; }
    TextureUploader* texture_uploader() const noexcept { return uploader_; }
    /** Where parts of the frame may be kept as pictures (see `LayerKeeper`);
        null paints everything straight into the frame. */
    void set_layer_keeper(LayerKeeper* keeper) noexcept { layer_keeper_ = keeper; }
    LayerKeeper* layer_keeper() const noexcept { return layer_keeper_; }
    /** The texture kept under `key` for the context's life, or null. */
    std::shared_ptr<const Texture> find_texture(ImGuiID key) const;
    void store_texture(ImGuiID key, std::shared_ptr<const Texture> texture);
    /** Whether `id` names a texture kept so, whose pixels never change.  */
    bool stores_texture(ImTextureID id) const noexcept;
    /** Places a widget of `size` at the layout cursor and senses on it. */
    Response allocate(Vec2 size, Sense sense);
    /** Senses on a given rectangle as a widget `id`. A disabled widget
        senses hovering only. */
    Response interact(Rect rect, ImGuiID id, Sense sense, bool enabled = true);
    /** As `interact`, for an area that widgets registered after it inside
        it take the pointer from (a row under its buttons): without this the
        toolkit keeps the hover on whatever was registered first. */
    Response interact_under(Rect rect, ImGuiID id, Sense sense);
    ImGuiID make_id(std::string_view label) const;

    /** Values kept for the context's life under a key, by type: null when
        nothing is kept under `key` or a value of another type. */
    template <class T>
    const T* find_memory(ImGuiID key) const {
        for (const auto& [k, value] : memory_)
            if (k == key)
                return std::any_cast<T>(&value);
        return nullptr;
    }
    /** Keeps `value` under `key`, replacing what is there. */
    void store_memory(ImGuiID key, std::any value);
    void remove_memory(ImGuiID key);

private:
    Response sense_on(Rect rect, ImGuiID id, Sense sense, bool enabled, bool overlapped);
    void apply_events();
    void apply_style_if_changed();
    void scroll_hovered_window();
    void hold_tooltips_after_an_opening();
    void close_popup_on_escape();
    void follow_clicked_box();

    ImGuiContext* context_ = nullptr;
    std::shared_ptr<SharedFonts> shared_;
    std::optional<FontDefinitions> pending_fonts_;
    ToolkitStyle dark_style_;
    ToolkitStyle light_style_;
    ThemePreference preference_ = ThemePreference::Dark;
    std::optional<bool> system_dark_;
    std::optional<ToolkitStyle> applied_;
    std::deque<InputEvent> events_;
    FrameInput input_;
    bool buttons_down_[3] = {false, false, false};
    bool keys_down_[key_count] = {};
    /** Keys pressed for the toolkit by clipboard events, let go next frame. */
    std::vector<Key> tapped_keys_;
    std::function<std::string()> clipboard_get_;
    std::function<void(const std::string&)> clipboard_set_;
    std::string clipboard_text_;   // handed to the toolkit
    std::optional<std::string> paste_text_; // the text of this frame's paste event
    bool clipboard_tap_ = false;   // a copy, cut or paste runs this frame
    std::optional<CursorIcon> cursor_;
    Vec2 display_size_;
    float zoom_ = 1.0f;
    bool repaint_ = false;
    std::optional<std::chrono::milliseconds> repaint_after_;
    /** Where the pointer rested when a window last opened, while it still does. */
    std::optional<Vec2> tooltips_held_at_;
    PaintRecording* recording_ = nullptr;
    ImGuiID double_press_id_ = 0;
    /** The value box pressed last while the pointer stays on it, else 0. */
    ImGuiID clicked_box_ = 0;
    /** The number box that reads its own decimal comma, while typed into. */
    ImGuiID comma_box_ = 0;
    TextureUploader* uploader_ = nullptr;
    LayerKeeper* layer_keeper_ = nullptr;
    std::vector<std::pair<ImGuiID, std::shared_ptr<const Texture>>> textures_;
    std::vector<std::pair<ImGuiID, std::any>> memory_;
};

/** While alive, the widgets placed through this Ui are disabled: they
    react to no pointer or key, and what `Ui::painter` paints is faded by the style's
    disabled alpha. Scopes nest; a scope built with `disabled` false changes
    nothing. */
class DisabledScope {
public:
    DisabledScope(Ui& ui, bool disabled);
    ~DisabledScope();
    DisabledScope(const DisabledScope&) = delete;
    DisabledScope& operator=(const DisabledScope&) = delete;

private:
    bool disabled_;
};

/** `theme_palette` of the dark-mode flag of the visuals in effect for the
    context.  [ui] */
Palette ui_palette(const Ui& ui);
/** The same for a toolkit context; a context without a Ui counts as dark.
    [ui] */
Palette ui_palette(ImGuiContext* context);

} // namespace orvella::editors
