/*
 * Works out what the main window opens with, and carries held modifier keys over to wheel events
 * in an unfocused window. main_window_options tries a size text first and the remembered placement
 * second; each passes a check that gives nothing for unusable numbers, so a bad value leads on to
 * the next choice. ModifierCarry keeps what it remembers and what it injected between calls, so
 * its result for one window depends on the calls made before for the others.
 */
#include "orvella/ui/frame/main_window.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace orvella::ui {

namespace {

// The whole text must be one number: from_chars stops at the first character that does not fit, so
// "800" passes while "800px" and " 800" give nothing.
std::optional<float> size_side(std::string_view text) {
    float value = 0.0f;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (text.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    // "inf", "nan" and sizes of zero or less read as numbers but open no window.
    if (!std::isfinite(value) || value <= 0.0f)
        return std::nullopt;
    return value;
}

bool has_wheel(const std::vector<editors::InputEvent>& events) {
    return std::any_of(events.begin(), events.end(),
                       [](const editors::InputEvent& e) { return e.kind == editors::InputEvent::Kind::Wheel; });
}

editors::InputEvent modifier_event(const editors::Modifiers& m) {
    editors::InputEvent e;
    e.kind = editors::InputEvent::Kind::Modifiers;
    e.modifiers = m;
    return e;
}

} // namespace

// Cuts at the first x only: "1280x720" gives 1280 and 720, while in "1280x720x2" the second side
// is "720x2", which size_side refuses.
std::optional<std::pair<float, float>> window_size_from_text(std::string_view text) {
    const auto x = text.find('x');
    if (x == std::string_view::npos)
        return std::nullopt;
    const auto w = size_side(text.substr(0, x));
    const auto h = size_side(text.substr(x + 1));
    if (!w || !h)
        return std::nullopt;
    return std::pair{ *w, *h };
}

std::optional<WindowState> usable_window_state(const WindowState& saved) {
    const auto side = [](float x) { return std::isfinite(x) && x >= 1.0f && x <= 16384.0f; };
    const auto coordinate = [](float x) { return std::isfinite(x) && std::abs(x) <= 32767.0f; };
    if (!side(saved.size.first) || !side(saved.size.second))
        return std::nullopt;
    // A bad position costs only the position; the size and the maximized flag stay. A bad size has
    // already dropped the whole placement.
    WindowState state = saved;
    if (state.position && !(coordinate(state.position->first) && coordinate(state.position->second)))
        state.position.reset();
    return state;
}

MainWindowOptions main_window_options(const UiPrefs& prefs, std::optional<std::string_view> env_size) {
    MainWindowOptions o;
    // A size text that does not parse counts as none, so the remembered placement is still tried.
    if (const auto size = env_size ? window_size_from_text(*env_size) : std::nullopt) {
        o.size = *size;
        return o;
    }
    // A saved size no window can have opens the window as at a first start:
    // maximized, so that it fits the screen.
    const std::optional<WindowState> saved = prefs.window ? usable_window_state(*prefs.window) : std::nullopt;
    if (!saved) {
        o.maximize_countdown = 3;
        return o;
    }
    o.size = saved->size;
    o.position = saved->position;
    o.maximized = saved->maximized;
    // Window managers often drop a maximized start; the drawing step asks again.
    if (o.maximized)
        o.maximize_countdown = 3;
    return o;
}

bool window_on_x11(bool x11_windows, bool display_set, bool wayland_display_set) noexcept {
    return display_set && (x11_windows || !wayland_display_set);
}

void ModifierCarry::apply(std::uint64_t window, bool focused, std::vector<editors::InputEvent>& events) {
    using Kind = editors::InputEvent::Kind;
    const bool wheel = has_wheel(events);

    // While the wheel keeps turning in the unfocused window the mark stays, and the keys are
    // injected again below; the first call without a wheel event ends it.
    if (injected_window_ != 0 && window == injected_window_) {
        if (wheel) {
            if (focused)
                injected_window_ = 0;
        } else {
            injected_window_ = 0;
            // The injected keys must not stay held in a window that never
            // sees their release.
            if (!focused)
                events.push_back(modifier_event({}));
        }
    }

    if (focused) {
        const auto last = std::find_if(events.rbegin(), events.rend(),
                                       [](const editors::InputEvent& e) { return e.kind == Kind::Modifiers; });
        if (last != events.rend()) {
            remembered_ = last->modifiers;
            remembered_window_ = window;
        } else if (remembered_window_ != 0 && remembered_window_ != window) {
            // The focus moved here without a modifier event, so what was held in the other window
            // no longer counts.
            remembered_window_ = window;
            remembered_ = {};
        }
        return;
    }

    // The window the keys were remembered from has lost the focus, so they are forgotten instead
    // of reaching later wheel events.
    if (window == remembered_window_) {
        remembered_window_ = 0;
        remembered_ = {};
        return;
    }
    if (remembered_window_ == 0 || !wheel)
        return;
    // The keys go both into each wheel event and into a modifier event put before all others, so
    // the state is set by the time the wheel is read.
    for (auto& e : events)
        if (e.kind == Kind::Wheel)
            e.modifiers = remembered_;
    events.insert(events.begin(), modifier_event(remembered_));
    injected_window_ = window;
}

} // namespace orvella::ui
