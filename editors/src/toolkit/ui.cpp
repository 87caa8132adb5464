#include <orvella/editors/toolkit/ui.hpp>
#include <orvella/editors/toolkit/popup_place.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace orvella::editors {
namespace {

// Restores the caller's current toolkit context, so that a Ui can be made
// or torn down in the middle of another context's frame.
class ContextScope {
public:
    explicit ContextScope(ImGuiContext* context) : previous_(ImGui::GetCurrentContext()) {
        ImGui::SetCurrentContext(context);
    }
    ~ContextScope() { ImGui::SetCurrentContext(previous_); }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    ImGuiContext* previous_;
};

bool same_definitions(const FontDefinitions& a, const FontDefinitions& b) {
    if (a.fonts.size() != b.fonts.size() || a.families != b.families) {
        return false;
    }
    for (std::size_t i = 0; i < a.fonts.size(); ++i) {
        if (a.fonts[i].name != b.fonts[i].name || a.fonts[i].data.data() != b.fonts[i].data.data() ||
            a.fonts[i].data.size() != b.fonts[i].data.size() || a.fonts[i].icons != b.fonts[i].icons) {
            return false;
        }
    }
    return true;
}

} // namespace

Ui::Ui(std::shared_ptr<SharedFonts> fonts)
    : shared_(fonts ? std::move(fonts) : std::make_shared<SharedFonts>()),
      dark_style_(default_style(true)),
      light_style_(default_style(false)) {
    if (shared_->definitions.fonts.empty()) {
        shared_->definitions = default_font_definitions();
    }
    ImGuiContext* previous = ImGui::GetCurrentContext();
    context_ = ImGui::CreateContext(&shared_->atlas);
    // The toolkit makes a new context current only when none was: set up
    // this one's input, not the caller's.
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.UserData = this;
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // A click that lets go of a drag box without moving types into it, so
    // the keys typed next are its own (a double click or Ctrl+click still
    // does too).
    io.ConfigDragClickToInputText = true;
    // Big meshes start a new vertex offset instead of overflowing the 16-bit
    // indices; the OpenGL 3 renderer honours the offset.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    // The toolkit reads its keys from our key states, indexed by our keys.
    const std::pair<ImGuiKey_, Key> keys[] = {
        {ImGuiKey_Tab, Key::Tab}, {ImGuiKey_LeftArrow, Key::Left}, {ImGuiKey_RightArrow, Key::Right},
        {ImGuiKey_UpArrow, Key::Up}, {ImGuiKey_DownArrow, Key::Down}, {ImGuiKey_PageUp, Key::PageUp},
        {ImGuiKey_PageDown, Key::PageDown}, {ImGuiKey_Home, Key::Home}, {ImGuiKey_End, Key::End},
        {ImGuiKey_Insert, Key::Insert}, {ImGuiKey_Delete, Key::Delete}, {ImGuiKey_Backspace, Key::Backspace},
        {ImGuiKey_Space, Key::Space}, {ImGuiKey_Enter, Key::Enter}, {ImGuiKey_Escape, Key::Escape},
        {ImGuiKey_KeyPadEnter, Key::Enter}, {ImGuiKey_A, Key::A}, {ImGuiKey_C, Key::C}, {ImGuiKey_V, Key::V},
        {ImGuiKey_X, Key::X}, {ImGuiKey_Y, Key::Y}, {ImGuiKey_Z, Key::Z},
    };
    for (const auto& [toolkit, ours] : keys) {
        io.KeyMap[toolkit] = static_cast<int>(ours);
    }
    io.ClipboardUserData = this;
    io.GetClipboardTextFn = [](void* user) -> const char* {
        auto* self = static_cast<Ui*>(user);
        if (!self->paste_text_ && self->clipboard_get_) {
            self->clipboard_text_ = self->clipboard_get_();
        }
        return self->paste_text_ ? self->paste_text_->c_str() : self->clipboard_text_.c_str();
    };
    io.SetClipboardTextFn = [](void* user, const char* text) {
        auto* self = static_cast<Ui*>(user);
        self->clipboard_text_ = text != nullptr ? text : "";
        if (self->clipboard_set_) {
            self->clipboard_set_(self->clipboard_text_);
        }
    };
    ImGui::SetCurrentContext(previous);
}

Ui::~Ui() {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::DestroyContext(context_);
    if (previous != context_) {
        ImGui::SetCurrentContext(previous);
    }
}

namespace {

float at_least_quarter(float scale) noexcept { return std::isnan(scale) || scale < 0.25f ? 0.25f : scale; }

} // namespace

float native_point_factor(std::optional<float> native_pixels_per_point) noexcept {
    return native_pixels_per_point ? at_least_quarter(*native_pixels_per_point) : 1.0f;
}

float window_units_per_point(std::optional<float> native_pixels_per_point, float zoom) noexcept {
    return native_point_factor(native_pixels_per_point) * at_least_quarter(zoom);
}

Ui* Ui::of(ImGuiContext* context) noexcept {
    if (context == nullptr) {
        return nullptr;
    }
    return static_cast<Ui*>(context->IO.UserData);
}

void Ui::set_fonts(FontDefinitions definitions) { pending_fonts_.emplace(std::move(definitions)); }

const FontDefinitions& Ui::font_definitions() const noexcept {
    return pending_fonts_ ? *pending_fonts_ : shared_->definitions;
}

const ToolkitStyle& Ui::style() const noexcept {
    switch (preference_) {
    case ThemePreference::Dark: return dark_style_;
    case ThemePreference::Light: return light_style_;
    case ThemePreference::System: return system_dark_.value_or(true) ? dark_style_ : light_style_;
    }
    return dark_style_;
}

void Ui::set_visuals(const Visuals& visuals) {
    if (visuals.dark_mode) {
        dark_style_.visuals = visuals;
        preference_ = ThemePreference::Dark;
    } else {
        light_style_.visuals = visuals;
        preference_ = ThemePreference::Light;
    }
}

void Ui::push_event(const InputEvent& event) { events_.push_back(event); }

bool Ui::widget_holds_keyboard() const noexcept {
    const ImGuiContext& g = *context_;
    return g.ActiveId != 0 && g.InputTextState.ID == g.ActiveId;
}

void Ui::store_memory(ImGuiID key, std::any value) {
    for (auto& [k, held] : memory_)
        if (k == key) {
            held = std::move(value);
            return;
        }
    memory_.emplace_back(key, std::move(value));
}

void Ui::remove_memory(ImGuiID key) {
    std::erase_if(memory_, [key](const auto& entry) { return entry.first == key; });
}

void Ui::set_clipboard(std::function<std::string()> get, std::function<void(const std::string&)> set) {
    clipboard_get_ = std::move(get);
    clipboard_set_ = std::move(set);
}

CursorIcon Ui::cursor() const noexcept {
    if (cursor_) {
        return *cursor_;
    }
    switch (context_->MouseCursor) {
    case ImGuiMouseCursor_None: return CursorIcon::None;
    case ImGuiMouseCursor_TextInput: return CursorIcon::Text;
    case ImGuiMouseCursor_ResizeAll: return CursorIcon::Move;
    case ImGuiMouseCursor_ResizeNS: return CursorIcon::ResizeVertical;
    case ImGuiMouseCursor_ResizeEW: return CursorIcon::ResizeHorizontal;
    case ImGuiMouseCursor_ResizeNESW: return CursorIcon::ResizeNeSw;
    case ImGuiMouseCursor_ResizeNWSE: return CursorIcon::ResizeNwSe;
    case ImGuiMouseCursor_Hand: return CursorIcon::PointingHand;
    case ImGuiMouseCursor_NotAllowed: return CursorIcon::NotAllowed;
    default: return CursorIcon::Default;
    }
}

void Ui::apply_style_if_changed() {
    const ToolkitStyle& current = style();
    if (!applied_ || *applied_ != current) {
        apply_to_imgui(current, ImGui::GetStyle());
        applied_ = current;
    }
}

void Ui::apply_events() {
    input_.wheel.clear();
    input_.events.clear();
    input_.scroll_delta = {0, 0};
    paste_text_.reset();
    clipboard_tap_ = false;
    bool changed[3] = {false, false, false};
    bool any_changed = false;
    bool moved = false;
    // Like buttons, each key changes once a frame: the toolkit keeps key
    // states only, so a press and a release in one frame would be lost.
    bool key_changed[key_count] = {};
    for (const Key k : tapped_keys_) {
        keys_down_[static_cast<int>(k)] = false;
        key_changed[static_cast<int>(k)] = true;
    }
    tapped_keys_.clear();
    while (!events_.empty()) {
        const InputEvent& e = events_.front();
        switch (e.kind) {
        case InputEvent::Kind::Key: {
            const auto k = static_cast<int>(e.key);
            if (keys_down_[k] != e.pressed) {
                if (key_changed[k]) {
                    return;
                }
                keys_down_[k] = e.pressed;
                key_changed[k] = true;
            }
            break;
        }
        case InputEvent::Kind::Copy:
        case InputEvent::Kind::Cut:
        case InputEvent::Kind::Paste: {
            // The toolkit's text fields copy, cut and paste on Ctrl+C, X and
            // V: the event becomes a tap of that key with Ctrl held.
            const Key k = e.kind == InputEvent::Kind::Copy ? Key::C
                          : e.kind == InputEvent::Kind::Cut ? Key::X
                                                             : Key::V;
            if (key_changed[static_cast<int>(k)] || clipboard_tap_) {
                return;
            }
            keys_down_[static_cast<int>(k)] = true;
            key_changed[static_cast<int>(k)] = true;
            tapped_keys_.push_back(k);
            clipboard_tap_ = true;
            if (e.kind == InputEvent::Kind::Paste) {
                paste_text_ = e.text;
            }
            break;
        }
        case InputEvent::Kind::Text: {
            // A number typed into a drag box or slider is read by the
            // toolkit, which takes a point only: a decimal comma, as French
            // writes it, is taken as the point, unless the box reads its
            // comma itself and shows it as typed.
            const bool number_box = context_->TempInputId != 0 && context_->ActiveId == context_->TempInputId;
            if (comma_box_ != 0 && comma_box_ != context_->TempInputId) {
                comma_box_ = 0;
            }
            const bool reads_comma = number_box && comma_box_ == context_->TempInputId;
            const char from = reads_comma ? '.' : ',';
            if (!number_box || e.text.find(from) == std::string::npos) {
                ImGui::GetIO().AddInputCharactersUTF8(e.text.c_str());
                break;
            }
            std::string text = e.text;
            std::replace(text.begin(), text.end(), from, reads_comma ? ',' : '.');
            ImGui::GetIO().AddInputCharactersUTF8(text.c_str());
            break;
        }
        case InputEvent::Kind::Drop:
        case InputEvent::Kind::Picture:
            break;
        case InputEvent::Kind::Button: {
            const auto b = static_cast<std::size_t>(e.button);
            // One transition per button and frame: the toolkit sees only
            // button states, so a second one waits for the next frame.
            if (changed[b]) {
                return;
            }
            // A release after a move waits for the next frame: the move is
            // seen with the button held, so a drag that a quick hand made
            // within one frame still moves what it held.
            if (moved && !e.pressed && buttons_down_[b]) {
                return;
            }
            input_.pointer = e.pos;
            buttons_down_[b] = e.pressed;
            changed[b] = true;
            any_changed = true;
            break;
        }
        case InputEvent::Kind::PointerMoved:
            // A move after a press or release belongs to the next frame, so
            // the press happens where the pointer was.
            if (any_changed) {
                return;
            }
            moved = moved || input_.pointer != std::optional<Vec2>(e.pos);
            input_.pointer = e.pos;
            break;
        case InputEvent::Kind::PointerGone:
            if (any_changed) {
                return;
            }
            input_.pointer.reset();
            break;
        case InputEvent::Kind::Wheel: {
            input_.wheel.push_back({e.delta, e.unit});
            float factor = 1.0f;
            if (e.unit == WheelUnit::Line) {
                factor = points_per_line;
            } else if (e.unit == WheelUnit::Page) {
                factor = display_size_.y;
            }
            input_.scroll_delta.x += e.delta.x * factor;
            input_.scroll_delta.y += e.delta.y * factor;
            break;
        }
        case InputEvent::Kind::Modifiers:
            input_.modifiers = e.modifiers;
            break;
        }
        input_.events.push_back(std::move(events_.front()));
        events_.pop_front();
    }
}

void Ui::begin_frame(Vec2 display_size, float dt) {
    ImGui::SetCurrentContext(context_);
    // Baked at the frame's own pixels per point, so that a text drawn at a
    // zoom is rasterised at its size instead of stretched; baked again only
    // when that changes (every window of a desktop has the same).
    const float framebuffer_scale = ImGui::GetIO().DisplayFramebufferScale.x;
    const float pixel_scale = std::isfinite(framebuffer_scale) && framebuffer_scale > 0.0f ? framebuffer_scale : 1.0f;
    bool bake = shared_->generation == 0 || shared_->table.pixel_scale() != pixel_scale;
    if (pending_fonts_) {
        if (!same_definitions(*pending_fonts_, shared_->definitions)) {
            shared_->definitions = std::move(*pending_fonts_);
            bake = true;
        }
        pending_fonts_.reset();
    }
    if (bake) {
        shared_->table.build(shared_->atlas, shared_->definitions, pixel_scale);
        ++shared_->generation;
    }
    ImGuiIO& io = ImGui::GetIO();
    display_size_ = display_size;
    io.DisplaySize = display_size;
    io.DeltaTime = dt > 0.0f ? dt : 1e-4f;
    input_.dt = io.DeltaTime;
    repaint_ = false;
    repaint_after_.reset();

    apply_style_if_changed();
    const std::optional<Vec2> before = input_.pointer;
    apply_events();
    input_.pointer_delta = (before && input_.pointer)
                               ? Vec2{input_.pointer->x - before->x, input_.pointer->y - before->y}
                               : Vec2{0, 0};
    io.MousePos = input_.pointer.value_or(Vec2{-FLT_MAX, -FLT_MAX});
    for (int b = 0; b < 3; ++b) {
        io.MouseDown[b] = buttons_down_[b];
    }
    io.MouseWheel = 0.0f;
    io.MouseWheelH = 0.0f;
    for (int k = 0; k < key_count; ++k) {
        io.KeysDown[k] = keys_down_[k];
    }
    io.KeyShift = input_.modifiers.shift && !clipboard_tap_;
    io.KeyCtrl = input_.modifiers.ctrl || input_.modifiers.command || clipboard_tap_;
    io.KeyAlt = input_.modifiers.alt && !clipboard_tap_;
    io.KeySuper = input_.modifiers.mac_cmd;
    cursor_.reset();
    io.FontGlobalScale = 1.0f / shared_->table.pixel_scale();
    io.FontDefault = shared_->table.find(style().font(TextStyle::Body));
    ImGui::NewFrame();
    close_popup_on_escape();
    follow_clicked_box();
}

void Ui::follow_clicked_box() {
    const ImGuiContext& g = *context_;
    // Drag boxes, sliders and text fields, and no other item of the
    // toolkit, take the arrows for themselves while pressed.
    constexpr ImU32 arrows = (1u << ImGuiDir_Left) | (1u << ImGuiDir_Right);
    if (g.ActiveId != 0 && (g.ActiveIdUsingNavDirMask & arrows) == arrows) {
        clicked_box_ = g.ActiveId;
    } else if (clicked_box_ != 0 && g.HoveredIdPreviousFrame != clicked_box_) {
        clicked_box_ = 0;
    }
}

void Ui::close_popup_on_escape() {
    // The toolkit closes popups on Escape only with keyboard navigation,
    // which the windows leave off: Escape left a list open, and the next
    // click elsewhere only closed it. Done here, before any key filter or
    // widget reads the frame, for every menu and list of every window.
    ImGuiContext& g = *context_;
    if (g.OpenPopupStack.empty() || widget_holds_keyboard()) {
        return;
    }
    auto& events = input_.events;
    const auto escape = std::find_if(events.begin(), events.end(), [](const InputEvent& e) {
        return e.kind == InputEvent::Kind::Key && e.pressed && e.key == Key::Escape;
    });
    if (escape == events.end()) {
        return;
    }
    events.erase(escape);
    // The innermost popup; a menu's submenus close with their menu, as a
    // menu of the bar closed whole.
    const auto menu = [&](int level) {
        const ImGuiWindow* w = g.OpenPopupStack[level].Window;
        return w != nullptr && (w->Flags & ImGuiWindowFlags_ChildMenu) != 0;
    };
    int level = g.OpenPopupStack.Size - 1;
    while (level > 0 && menu(level) && menu(level - 1)) {
        --level;
    }
    ImGui::ClosePopupToLevel(level, true);
}

void Ui::scroll_hovered_window() {
    const Vec2 delta = input_.scroll_delta;
    if (delta.x == 0.0f && delta.y == 0.0f) {
        return;
    }
    ImGuiContext& g = *context_;
    ImGuiWindow* window = g.HoveredWindow;
    // The innermost window that can scroll takes the wheel, as the toolkit's
    // own wheel handling would.
    while (window != nullptr) {
        const bool can_scroll = !(window->Flags & ImGuiWindowFlags_NoScrollWithMouse) &&
                                (window->ScrollMax.x > 0.0f || window->ScrollMax.y > 0.0f);
        if (can_scroll) {
            break;
        }
        if (!(window->Flags & ImGuiWindowFlags_ChildWindow)) {
            window = nullptr;
            break;
        }
        window = window->ParentWindow;
    }
    if (window == nullptr) {
        return;
    }
    if (delta.y != 0.0f) {
        ImGui::SetScrollY(window, window->Scroll.y - delta.y);
    }
    if (delta.x != 0.0f) {
        ImGui::SetScrollX(window, window->Scroll.x - delta.x);
    }
}

void Ui::hold_tooltips_after_an_opening() {
    ImGuiContext& g = *context_;
    const Vec2 pointer{ g.IO.MousePos.x, g.IO.MousePos.y };
    // A window opened by a click (a dialog, a menu, an editor) leaves the
    // pointer over whatever lay beneath the click: its tooltip would show
    // at once, for an item the user never pointed at, and stay drawn under
    // the new window. It waits until the pointer moves.
    const bool opened = std::any_of(g.Windows.begin(), g.Windows.end(), [](const ImGuiWindow* w) {
        return w->Active && w->Appearing &&
               (w->Flags & (ImGuiWindowFlags_Tooltip | ImGuiWindowFlags_ChildWindow)) == 0;
    });
    if (opened)
        tooltips_held_at_ = pointer;
    else if (tooltips_held_at_ && !(*tooltips_held_at_ == pointer))
        tooltips_held_at_.reset();
    if (!tooltips_held_at_)
        return;
    for (ImGuiWindow* w : g.Windows)
        if (w->Active && (w->Flags & ImGuiWindowFlags_Tooltip) != 0)
            w->Hidden = true; // left out of this frame's draw data
}

ImDrawData* Ui::end_frame() {
    ImGui::SetCurrentContext(context_);
    scroll_hovered_window();
    hold_tooltips_after_an_opening();
    ImGui::Render();
    return ImGui::GetDrawData();
}

Painter Ui::painter() {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    Painter painter(window->DrawList, &shared_->table, Rect{window->ClipRect.Min, window->ClipRect.Max}, recording_);
    painter.set_ui(this);
    if ((context_->CurrentItemFlags & ImGuiItemFlags_Disabled) != 0) {
        // The toolkit has multiplied its alpha by the disabled alpha.
        painter.multiply_opacity(context_->Style.Alpha);
    }
    return painter;
}

int Ui::pass() const noexcept { return context_->FrameCount; }

void place_popup_on_screen(const char* str_id, Vec2 at, float anchor_top) {
    place_popup_on_screen(ImGui::GetID(str_id), at, anchor_top);
}

void place_popup_on_screen(ImGuiID id, Vec2 at, float anchor_top) {
    // The toolkit names a popup's window after its id.
    char name[32];
    ImFormatString(name, IM_ARRAYSIZE(name), "##Popup_%08x", id);
    place_window_on_screen(name, at, anchor_top);
}

namespace {
// A margin of the display's edge, as the toolkit keeps its own popups.
constexpr float k_popup_margin = 4.0f;
} // namespace

Vec2 popup_position_on_screen(Vec2 display, Vec2 size, Vec2 at, float anchor_top) {
    const float room = std::max(display.y - 2.0f * k_popup_margin, 1.0f);
    const float height = std::min(size.y, room);
    Vec2 pos = at;
    pos.x = std::max(k_popup_margin, std::min(pos.x, display.x - k_popup_margin - size.x));
    if (pos.y + height > display.y - k_popup_margin) {
        pos.y = anchor_top - height >= k_popup_margin ? anchor_top - height
                                                      : std::max(k_popup_margin, display.y - k_popup_margin - height);
    }
    return pos;
}

void place_window_on_screen(const char* window_name, Vec2 at, float anchor_top) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const float room = std::max(display.y - 2.0f * k_popup_margin, 1.0f);
    const ImGuiWindow* shown = ImGui::FindWindowByName(window_name);
    const ImVec2 size = shown != nullptr ? shown->SizeFull : ImVec2(0.0f, 0.0f);
    ImGui::SetNextWindowPos(popup_position_on_screen({display.x, display.y}, {size.x, size.y}, at, anchor_top));
    ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(FLT_MAX, room));
}

DisabledScope::DisabledScope(Ui& ui, bool disabled) : disabled_(disabled) {
    (void)ui;
    if (disabled_) {
        ImGui::BeginDisabled();
    }
}

DisabledScope::~DisabledScope() {
    if (disabled_) {
        ImGui::EndDisabled();
    }
}

float Ui::available_width() const { return ImGui::GetContentRegionAvail().x; }

ImGuiID Ui::make_id(std::string_view label) const {
    return ImGui::GetID(label.data(), label.data() + label.size());
}

Response Ui::allocate(Vec2 size, Sense sense) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const Rect rect = Rect::from_min_size(window->DC.CursorPos, size);
    ImGui::ItemSize(ImVec2(size.x, size.y));
    const ImGuiID id = window->GetIDFromRectangle(ImRect(rect.min, rect.max));
    return interact(rect, id, sense);
}

Response Ui::interact(Rect rect, ImGuiID id, Sense sense, bool enabled) {
    return sense_on(rect, id, sense, enabled, false);
}

Response Ui::interact_under(Rect rect, ImGuiID id, Sense sense) { return sense_on(rect, id, sense, true, true); }

Response Ui::sense_on(Rect rect, ImGuiID id, Sense sense, bool enabled, bool overlapped) {
    Response r;
    r.rect = rect;
    r.id = id;
    ImGuiContext& g = *context_;
    if ((g.CurrentItemFlags & ImGuiItemFlags_Disabled) != 0) {
        enabled = false;
    }
    r.enabled = enabled;
    const ImRect bb(rect.min, rect.max);
    if (!ImGui::ItemAdd(bb, id)) {
        return r;
    }
    if (!enabled || sense == Sense::Hover) {
        r.hovered = ImGui::ItemHoverable(bb, id);
        return r;
    }
    bool hovered = false;
    bool held = false;
    ImGuiButtonFlags flags = ImGuiButtonFlags_MouseButtonLeft;
    if (overlapped) {
        flags |= static_cast<ImGuiButtonFlags>(ImGuiButtonFlags_AllowItemOverlap);
    }
    const bool released_on = ImGui::ButtonBehavior(bb, id, &hovered, &held, flags);
    if (overlapped) {
        ImGui::SetItemAllowOverlap();
    }
    r.hovered = hovered;
    r.pressed = held;
    const bool clicks = sense == Sense::Click || sense == Sense::ClickAndDrag;
    const bool drags = sense == Sense::Drag || sense == Sense::ClickAndDrag;
    if (clicks) {
        if (held && g.IO.MouseDoubleClicked[0] && g.ActiveIdPreviousFrame != id) {
            double_press_id_ = id;
        }
        r.clicked = released_on;
        if (released_on && double_press_id_ == id) {
            r.double_clicked = true;
        }
        if (released_on) {
            double_press_id_ = 0;
        }
        r.secondary_clicked = hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Right);
    }
    if (drags) {
        const bool active = g.ActiveId == id;
        const bool was_active = g.ActiveIdPreviousFrame == id;
        r.drag_started = active && !was_active;
        r.drag_stopped = !active && was_active;
        r.dragged = active;
        // The pointer's way to the press point is no drag.
        if (active && !r.drag_started) {
            r.drag_delta = g.IO.MouseDelta;
        }
    }
    return r;
}

std::shared_ptr<const Texture> Ui::find_texture(ImGuiID key) const {
    for (const auto& [k, texture] : textures_) {
        if (k == key) {
            return texture;
        }
    }
    return nullptr;
}

bool Ui::stores_texture(ImTextureID id) const noexcept {
    for (const auto& [k, texture] : textures_) {
        if (texture != nullptr && texture->id == id) {
            return true;
        }
    }
    return false;
}

void Ui::store_texture(ImGuiID key, std::shared_ptr<const Texture> texture) {
    for (auto& [k, stored] : textures_) {
        if (k == key) {
            stored = std::move(texture);
            return;
        }
    }
    textures_.emplace_back(key, std::move(texture));
}

Palette ui_palette(const Ui& ui) { return theme_palette(ui.dark_mode()); }

Palette ui_palette(ImGuiContext* context) {
    const Ui* ui = Ui::of(context);
    return theme_palette(ui == nullptr || ui->dark_mode());
}

} // namespace orvella::editors
