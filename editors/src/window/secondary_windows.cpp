#include "orvella/editors/window/secondary_windows.hpp"

#include "orvella/core/log.hpp"
#include "orvella/editors/window/gl_renderer.hpp"
#include "orvella/editors/window/window_loop.hpp"
#include "window_frame.hpp"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <utility>

namespace orvella::editors {

namespace {

constexpr std::string_view k_log_target = "ui";

/** The key under which a context holds the layer attached to it. */
ImGuiID layer_key() {
    static const ImGuiID key = ImHashStr("secondary-windows-layer");
    return key;
}

/** What a floating window keeps between the frames of its host. */
struct EmbeddedState {
    std::optional<Vec2> pending_size{};
};

Vec2 scaled(Vec2 v, float factor) noexcept { return { v.x * factor, v.y * factor }; }

/** The monitor holding the desktop's point `at` (pixels), else the first
    one the window system names; none when it names none. */
std::optional<Rect> monitor_holding(std::optional<Vec2> at) {
    std::optional<Rect> first;
    for (const Rect& m : NativeWindow::monitors()) {
        if (m.width() <= 0.0f || m.height() <= 0.0f)
            continue;
        if (at && m.contains(*at))
            return m;
        if (!first)
            first = m;
    }
    return first;
}

/** `size` (pixels) cut to the room a window has on `monitor`, whose
    margins are in points of `units` pixels. */
Vec2 within_room(Vec2 size, const std::optional<Rect>& monitor, float units) noexcept {
    if (!monitor)
        return size;
    const Vec2 room = scaled(window_room_on(scaled(monitor->size(), 1.0f / units)), units);
    return { std::min(size.x, std::max(room.x, 1.0f)), std::min(size.y, std::max(room.y, 1.0f)) };
}

ImGuiID embedded_key(std::string_view id) {
    static const ImGuiID seed = ImHashStr("secondary-window-embedded");
    return ImHashStr(id.data(), id.size(), seed);
}

/** The content area of the toolkit window being drawn, screen points. */
Rect content_area() {
    const ImVec2 pos = ImGui::GetWindowPos();
    const ImVec2 min = ImGui::GetWindowContentRegionMin();
    const ImVec2 max = ImGui::GetWindowContentRegionMax();
    return { { pos.x + min.x, pos.y + min.y }, { pos.x + max.x, pos.y + max.y } };
}

void draw_embedded(Ui& ui, std::string_view id, const SecondaryWindowDescription& d, const SecondaryBody& body) {
    const ImGuiID key = embedded_key(id);
    EmbeddedState state;
    if (const auto* kept = ui.find_memory<EmbeddedState>(key))
        state = *kept;
    const float title_bar = ImGui::GetFrameHeight();
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos({ display.x * 0.5f, display.y * 0.5f }, ImGuiCond_Appearing, { 0.5f, 0.5f });
    if (state.pending_size)
        ImGui::SetNextWindowSize({ state.pending_size->x, state.pending_size->y + title_bar }, ImGuiCond_Always);
    else
        ImGui::SetNextWindowSize({ d.inner_size.x, d.inner_size.y + title_bar }, ImGuiCond_Appearing);
    ImGui::SetNextWindowSizeConstraints({ d.min_inner_size.x, d.min_inner_size.y + title_bar }, { FLT_MAX, FLT_MAX });
    state.pending_size.reset();
    const std::string name = d.title + "###secondary-" + std::string(id);
    bool open = true;
    // The close control answers inside `Begin`: the body hears of it in the
    // same frame, as a native window's body does. A hidden window still
    // runs its body, whose items the toolkit skips.
    ImGui::Begin(name.c_str(), &open, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings);
    SecondaryFrame frame(ui, content_area(), true, !open, std::nullopt);
    body(frame);
    ImGui::End();
    const SecondaryRequests& requests = frame.requests();
    state.pending_size = requests.inner_size;
    if (const auto delay = requests.repaint_after) {
        if (SecondaryWindows* layer = SecondaryWindows::of(ui))
            layer->main_window().request_repaint_after(*delay);
        else if (delay->count() == 0)
            ui.request_repaint();
    }
    ui.store_memory(key, state);
}

} // namespace

Vec2 window_room_on(Vec2 monitor) noexcept {
    return { monitor.x - 40.0f, monitor.y - 60.0f };
}

struct SecondaryWindows::Entry {
    std::string id;
    SecondaryWindowDescription shown{};
    SecondaryBody body{};
    std::unique_ptr<NativeWindow> window{};
    std::unique_ptr<Ui> ui{};
    std::unique_ptr<GlRenderer> renderer{};
    NativeWindow::Clock::time_point last_frame{};
    /** Its first frame ran: the one that lays the body out unseen. */
    bool laid_out = false;
    /** The window's own units per point its size was given in. */
    float units_per_point = 1.0f;
    /** Asked for in the main window's current frame, at this place. */
    std::optional<std::size_t> kept{};
};

void secondary_window(Ui& ui, std::string_view id, const SecondaryWindowDescription& description,
                      SecondaryBody body) {
    if (!body)
        return;
    SecondaryWindows* layer = SecondaryWindows::of(ui);
    if (layer != nullptr && layer->draws_natively(id)) {
        layer->keep(id, description, std::move(body));
        return;
    }
    draw_embedded(ui, id, description, body);
}

SecondaryWindows::SecondaryWindows(NativeWindow& main, Ui& main_ui, NativeWindowOptions base)
    : main_(main), main_ui_(main_ui), base_(std::move(base)), opener_(&NativeWindow::open) {
    main_ui_.store_memory(layer_key(), this);
}

SecondaryWindows::~SecondaryWindows() {
    for (auto& entry : entries_)
        close(*entry);
    if (auto* const* attached = main_ui_.find_memory<SecondaryWindows*>(layer_key()); attached && *attached == this)
        main_ui_.remove_memory(layer_key());
}

SecondaryWindows* SecondaryWindows::of(const Ui& ui) noexcept {
    auto* const* attached = ui.find_memory<SecondaryWindows*>(layer_key());
    return attached != nullptr ? *attached : nullptr;
}

SecondaryWindows::Entry* SecondaryWindows::find(std::string_view id) const noexcept {
    for (const auto& entry : entries_)
        if (entry->id == id)
            return entry.get();
    return nullptr;
}

bool SecondaryWindows::draws_natively(std::string_view id) const noexcept {
    if (embedded_)
        return false;
    if (!refused_)
        return true;
    const Entry* entry = find(id);
    return entry != nullptr && entry->window != nullptr;
}

void SecondaryWindows::keep(std::string_view id, const SecondaryWindowDescription& description, SecondaryBody body) {
    Entry* entry = find(id);
    if (entry == nullptr) {
        entries_.push_back(std::make_unique<Entry>());
        entry = entries_.back().get();
        entry->id = std::string(id);
        entry->shown = description;
    }
    std::size_t place = 0;
    for (const auto& e : entries_)
        if (e->kept)
            ++place;
    if (!entry->kept)
        entry->kept = place;
    entry->body = std::move(body);
    // Title and limits follow the caller; place and size stay the user's.
    if (entry->window) {
        if (description.title != entry->shown.title)
            entry->window->set_title(description.title);
        if (!(description.min_inner_size == entry->shown.min_inner_size))
            entry->window->set_min_inner_size(scaled(description.min_inner_size, entry->units_per_point));
        if (description.always_on_top != entry->shown.always_on_top)
            entry->window->set_always_on_top(description.always_on_top);
    }
    entry->shown.title = description.title;
    entry->shown.min_inner_size = description.min_inner_size;
    entry->shown.always_on_top = description.always_on_top;
}

void SecondaryWindows::close(Entry& entry) {
    if (entry.window)
        glfwMakeContextCurrent(entry.window->handle());
    // The renderer's textures and programs go while their context lives.
    entry.renderer.reset();
    entry.ui.reset();
    entry.window.reset();
    glfwMakeContextCurrent(main_.handle());
}

void SecondaryWindows::after_main_frame(FrameworkApp* app) {
    std::erase_if(entries_, [this](const std::unique_ptr<Entry>& entry) {
        if (entry->kept)
            return false;
        close(*entry);
        return true;
    });
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const auto& a, const auto& b) { return *a->kept < *b->kept; });
    bool refused_now = false;
    std::erase_if(entries_, [&](const std::unique_ptr<Entry>& entry) {
        if (entry->window)
            return false;
        // One refusal is enough: the others go inside the main window too.
        if (refused_) {
            refused_now = true;
            return true;
        }
        // The description is in points; the window system counts its own units.
        const float units = main_ui_.window_units_per_point();
        NativeWindowOptions options = base_;
        options.title = entry->shown.title;
        if (entry->shown.position)
            options.position = scaled(*entry->shown.position, units);
        // A window larger than its screen would open with its lower part
        // out of reach (an editor at twice the size): it opens within the
        // room the monitor has. Its place stays where the user left it.
        const std::optional<Rect> monitor = monitor_holding(options.position);
        options.size = within_room(scaled(entry->shown.inner_size, units), monitor, units);
        options.min_size = within_room(scaled(entry->shown.min_inner_size, units), monitor, units);
        options.maximized = entry->shown.maximized;
        options.always_on_top = entry->shown.always_on_top;
        options.visible = true;
        auto opened = opener_(options);
        std::string refusal;
        if (opened.ok()) {
            entry->window = std::move(*opened);
            glfwMakeContextCurrent(entry->window->handle());
            entry->ui = std::make_unique<Ui>(main_ui_.shared_fonts());
            auto renderer = GlRenderer::create(*entry->ui);
            if (renderer.ok())
                entry->renderer = std::move(*renderer);
            else
                refusal = renderer.error().message;
        } else {
            refusal = opened.error().message;
        }
        if (!entry->renderer) {
            log::warn(k_log_target, "cannot open the window \"" + entry->shown.title + "\": " + refusal +
                                            "; windows of their own are drawn inside the main window");
            refused_ = true;
            refused_now = true;
            close(*entry);
            return true;
        }
        NativeWindow& w = *entry->window;
        entry->ui->set_clipboard([&w] { return w.clipboard_text(); },
                                 [&w](const std::string& text) { w.set_clipboard_text(text); });
        entry->last_frame = NativeWindow::Clock::now();
        entry->units_per_point = units;
        return false;
    });
    // The window refused comes back inside the main window in its next frame.
    if (refused_now)
        main_.request_repaint();
    for (auto& entry : entries_) {
        entry->window->take_due_frame();
        draw(*entry, app);
    }
    for (auto& entry : entries_)
        entry->kept.reset();
    glfwMakeContextCurrent(main_.handle());
}

void SecondaryWindows::draw_due(FrameworkApp* app) {
    bool drew = false;
    for (auto& entry : entries_) {
        if (!entry->window)
            continue;
        NativeWindow& w = *entry->window;
        const bool due = w.take_due_frame();
        if (!due && !w.has_events() && !w.close_requested())
            continue;
        draw(*entry, app);
        drew = true;
    }
    if (drew)
        glfwMakeContextCurrent(main_.handle());
}

void SecondaryWindows::draw(Entry& entry, FrameworkApp* app) {
    NativeWindow& window = *entry.window;
    Ui& ui = *entry.ui;
    // The look of the main window: its theme and text styles as last applied.
    ui.dark_style() = main_ui_.dark_style();
    ui.light_style() = main_ui_.light_style();
    ui.set_theme_preference(main_ui_.theme_preference());
    // And its size: a zoom applied since keeps the window's content as it
    // was in points, so the window grows or shrinks with it.
    ui.set_zoom(main_ui_.zoom());
    ui.set_native_pixels_per_point(window.content_scale());
    const float units = ui.window_units_per_point();
    std::optional<Rect> monitor = monitor_holding(window.position());
    if (units != entry.units_per_point) {
        const float change = units / entry.units_per_point;
        window.set_min_inner_size(
            within_room(scaled(entry.shown.min_inner_size, units), monitor, units));
        window.set_inner_size(within_room(scaled(window.inner_size(), change), monitor, units));
        entry.units_per_point = units;
    }
    SecondaryRequests requests;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    run_window_frame(
        window, ui, *entry.renderer, entry.last_frame,
        [&](std::vector<InputEvent>& events) {
            if (app != nullptr)
                app->raw_input_hook(window.host_window_id(), window.focused(), events);
        },
        [&] {
            const Vec2 size = ImGui::GetIO().DisplaySize;
            ImGui::SetNextWindowPos({ 0, 0 });
            ImGui::SetNextWindowSize({ size.x, size.y });
            ImGui::Begin("##secondary-window", nullptr,
                         ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                             ImGuiWindowFlags_NoBringToFrontOnFocus);
            // A body's parts place themselves by what they measured in the
            // frame before (cards share a row's width so): the first frame
            // only lays them out, unseen, and the first one shown is laid
            // out like every later one.
            if (!entry.laid_out)
                ImGui::GetCurrentWindow()->Hidden = true;
            std::optional<Vec2> position = window.position();
            monitor = monitor_holding(position);
            if (position)
                position = scaled(*position, 1.0f / units);
            SecondaryPlacement placement{ position, size, window.maximized() };
            if (monitor)
                placement.monitor = scaled(monitor->size(), 1.0f / units);
            SecondaryFrame frame(ui, content_area(), false, window.close_requested(), placement);
            entry.body(frame);
            requests = frame.requests();
            ImGui::End();
        },
        app != nullptr ? app->clear_color() : std::array<float, 4>{ 0.0f, 0.0f, 0.0f, 1.0f }, false);
    ImGui::SetCurrentContext(previous);
    if (!std::exchange(entry.laid_out, true))
        window.request_repaint();
    // Reported once: the body decides, by asking for the window again or not.
    window.cancel_close();
    if (requests.inner_size)
        window.set_inner_size(within_room(scaled(*requests.inner_size, units), monitor, units));
    if (requests.repaint_after)
        window.request_repaint_after(*requests.repaint_after);
}

std::vector<NativeWindow*> SecondaryWindows::native_windows() const {
    std::vector<NativeWindow*> windows;
    for (const auto& entry : entries_)
        if (entry->window)
            windows.push_back(entry->window.get());
    return windows;
}

NativeWindow* SecondaryWindows::native_window(std::string_view id) const noexcept {
    const Entry* entry = find(id);
    return entry != nullptr ? entry->window.get() : nullptr;
}

Ui* SecondaryWindows::window_ui(std::string_view id) const noexcept {
    const Entry* entry = find(id);
    return entry != nullptr ? entry->ui.get() : nullptr;
}

} // namespace orvella::editors
