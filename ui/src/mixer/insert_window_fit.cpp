/*
 * Fits an insert's window to its editor until the user resizes it. Each frame `fit_insert_window`
 * first lets `fit_window_to_editor` compare the reported size with the last request, then takes
 * the wanted size from `fit_target` and asks the frame for it. What must last between frames lies
 * in the toolkit's memory under keys from `window_fit_key`. The order matters: the comparison
 * needs the request of an earlier frame, before this frame's may replace it.
 * `take_plain_key_presses` stands apart and removes given keys from the input, such as those
 * `insert_window_keys` lists.
 */
#include "mixer/insert_window_fit.hpp"

#include <orvella/editors/effect_frame/effect_header.hpp>
#include <orvella/editors/window/secondary_windows.hpp>

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

namespace orvella::ui {

using editors::InputEvent;
using editors::Key;
using editors::Vec2;

namespace {

constexpr std::string_view k_opened = "fit-opened";
constexpr std::string_view k_keep_height = "fit-keep-height";
constexpr std::string_view k_room = "fit-room";
constexpr std::string_view k_size = "fit-size";
constexpr std::string_view k_last_inner = "fit-last-inner";
constexpr std::string_view k_by_hand = "fit-by-hand";

float largest_change(Vec2 a, Vec2 b) noexcept { return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)); }

} // namespace

// The window id seeds the hash, so one word gives a separate key for each window. `word` must not
// be empty: ImHashStr takes a length of 0 as a wish to read up to a terminating zero.
ImGuiID window_fit_key(ImGuiID window, std::string_view word) noexcept {
    return ImHashStr(word.data(), word.size(), window);
}

ImGuiID current_fit_window() noexcept {
    const ImGuiWindow* window = ImGui::GetCurrentWindowRead();
    return window != nullptr && window->RootWindow != nullptr ? window->RootWindow->ID : 0;
}

std::vector<Key> insert_window_keys(std::string_view effect_id, const editors::EffectFrameState& state) {
    if (effect_id == "analyzer" || effect_id == "tuner")
        return {};
    std::vector<Key> keys{ Key::Left, Key::Right };
    // The trial of a preset lives in the browser's state, so an open browser
    // covers a preset heard and neither kept nor dropped.
    if (state.browser)
        keys.insert(keys.end(), { Key::Up, Key::Down, Key::Enter, Key::Escape });
    return keys;
}

std::vector<Key> take_plain_key_presses(editors::Ui& ui, std::span<const Key> keys) {
    std::vector<Key> taken;
    if (keys.empty())
        return taken;
    const bool text_focused = ui.widget_holds_keyboard();
    // The predicate records a press as it removes it, so the result keeps the input order. With
    // Left and Right as keys, the events Left, Shift+Right, Up give back Left, and the other two
    // stay for the rest of the window.
    std::erase_if(ui.input_events(), [&](const InputEvent& e) {
        if (e.kind != InputEvent::Kind::Key || !e.pressed || e.repeat || e.modifiers.alt || e.modifiers.ctrl ||
            e.modifiers.shift || e.modifiers.command || e.modifiers.mac_cmd)
            return false;
        if (std::find(keys.begin(), keys.end(), e.key) == keys.end())
            return false;
        // Only the two horizontal arrows stay with the text field; Up, Down, Enter and Escape are
        // taken even while it holds the keyboard.
        if (text_focused && (e.key == Key::Left || e.key == Key::Right))
            return false;
        taken.push_back(e.key);
        return true;
    });
    return taken;
}

bool fit_window_to_editor(editors::Ui& ui, ImGuiID window, std::optional<Vec2> inner, bool armed) {
    // The verdict sticks: once stored it holds until `forget_window_fit`, also in frames where no
    // size is reported, which is why it is read before `inner`.
    const ImGuiID by_hand_key = window_fit_key(window, k_by_hand);
    if (const bool* by_hand = ui.find_memory<bool>(by_hand_key); by_hand != nullptr && *by_hand)
        return true;
    if (!inner)
        return false;
    const ImGuiID last_key = window_fit_key(window, k_last_inner);
    std::optional<Vec2> last;
    if (const Vec2* kept = ui.find_memory<Vec2>(last_key))
        last = *kept;
    // The earlier size was copied out above because this store replaces it. It runs while unarmed
    // too, so that the first armed frame compares with the frame before it and not with the
    // opening size.
    ui.store_memory(last_key, *inner);
    if (!last)
        return false;
    // With a last size of 600x400 and 640x400 now, the change is 40. Had 641x400 been asked for,
    // the difference of 1 makes it a granted request; had 700x400 been asked for, or nothing, it
    // counts as a resize by hand.
    const bool changed = armed && largest_change(*inner, *last) > 1.0f;
    if (!changed)
        return false;
    // A size within 2 points of the one the program asked for is the window
    // system granting that request, however large the step.
    if (const Vec2* asked = ui.find_memory<Vec2>(window_fit_key(window, k_size));
        asked != nullptr && largest_change(*inner, *asked) <= 2.0f)
        return false;
    ui.store_memory(by_hand_key, true);
    return true;
}

// Each word stored under a window's key has to be in this list, or a later window with the same id
// inherits the old value.
void forget_window_fit(editors::Ui& ui, ImGuiID window) {
    for (std::string_view word : { k_opened, k_size, k_room, k_by_hand, k_last_inner, k_keep_height })
        ui.remove_memory(window_fit_key(window, word));
}

// The part of the window around the scroll area keeps its size, so only the difference of content
// and view is added. An inner size of 500x400 with a view of 480x300 and a content of 520x350
// gives 540x450.
FitOutcome fit_target(const FitInput& input) noexcept {
    const float v = input.measure.visible.x;
    const float c = input.measure.content.x;
    FitRoom room = input.room.value_or(FitRoom{ v, c, false });
    // The view got wider since the stored frame: content that grew by as
    // much stretches with its window and is never widened for.
    if (input.room && room.visible_width + 0.5f < v)
        room.follows_width = room.follows_width || std::abs((c - room.content_width) - (v - room.visible_width)) < 1.0f;
    room.visible_width = v;
    room.content_width = c;

    const Vec2 now = input.inner;
    const float needed = now.x + (c - v);
    // Narrowing is always allowed; only widening is withheld from a content that follows the
    // width, since each wider window would widen the content again.
    float width = needed <= now.x || !room.follows_width ? needed : now.x;
    float height = input.keep_height ? now.y : now.y + (input.measure.content.y - input.measure.visible.y);
    width = std::round(width);
    height = std::round(height);
    if (input.monitor) {
        // This `room` is the monitor's limit and hides the outer one, which is the record handed
        // back below.
        const Vec2 room = editors::window_room_on(*input.monitor);
        width = std::min(width, room.x);
        height = std::min(height, room.y);
    }
    FitOutcome out{ room, std::nullopt };
    // A difference of exactly 1 point still gives no target, so rounding alone does not cause a
    // request.
    if (std::max(std::abs(width - now.x), std::abs(height - now.y)) > 1.0f)
        out.target = Vec2{ width, height };
    return out;
}

bool fit_insert_window(editors::SecondaryFrame& frame, const FitWindow& window,
                       const std::optional<EditorMeasure>& measure) {
    editors::Ui& ui = frame.ui();
    const int n = ui.pass();
    const ImGuiID opened_key = window_fit_key(window.window, k_opened);
    // The pass of the first call is kept as the opening frame. Opened at pass 10, a window is
    // fitted from pass 12 and judged for resizes by hand from pass 14.
    int opened = n;
    if (const int* kept = ui.find_memory<int>(opened_key))
        opened = *kept;
    else
        ui.store_memory(opened_key, n);

    // The synthesizer's editor stamps the request with the frame it drew in.
    const ImGuiID keep_key = window_fit_key(window.window, k_keep_height);
    const int* keep_frame = ui.find_memory<int>(keep_key);
    const bool keep = keep_frame != nullptr && *keep_frame == n;
    // The request is dropped whether or not it matched, so one stamped in another frame has no
    // effect. The comparison with `n` has to come before the removal.
    if (keep_frame != nullptr)
        ui.remove_memory(keep_key);

    const auto& placement = frame.placement();
    const std::optional<Vec2> inner =
        placement ? std::optional<Vec2>(placement->inner_size) : std::optional<Vec2>();
    // This runs before the early return below, so the last inner size stays current in frames that
    // are not fitted.
    const bool by_hand = fit_window_to_editor(ui, window.window, inner, n >= opened + 4);
    const bool full_screen = ui.input().fullscreen.value_or(false);
    if (!measure || by_hand || frame.embedded() || (placement && placement->maximized) || full_screen ||
        n < opened + 2)
        return by_hand;

    const ImGuiID room_key = window_fit_key(window.window, k_room);
    // Asked for more than its monitor holds, the window system gives less,
    // which would read as a resize by hand: the fitting stays within it.
    const std::optional<Vec2> monitor = window.monitor ? window.monitor
                                        : placement    ? placement->monitor
                                                       : std::nullopt;
    FitInput input{ inner.value_or(window.preferred), *measure, std::nullopt, monitor, keep };
    if (const FitRoom* room = ui.find_memory<FitRoom>(room_key))
        input.room = *room;
    const FitOutcome outcome = fit_target(input);
    // Stored even without a target, because the next call judges the widths against this frame's.
    ui.store_memory(room_key, outcome.room);
    if (outcome.target) {
        const ImGuiID size_key = window_fit_key(window.window, k_size);
        const Vec2* asked = ui.find_memory<Vec2>(size_key);
        // A window system that does not grant a size is not asked again
        // every frame.
        if (asked == nullptr || !(*asked == *outcome.target)) {
            // If 700x500 is refused and the window stays as it was, the next frame computes
            // 700x500 again, finds it here and stays quiet until the target changes.
            // `fit_window_to_editor` reads the same value to recognise a granted request.
            ui.store_memory(size_key, *outcome.target);
            frame.request_inner_size(*outcome.target);
        }
    }
    return false;
}

std::optional<Vec2> embedded_fit_size(Vec2 size, const EditorMeasure& measure) noexcept {
    // What surrounds the view is kept: a window 200 high with a view of 150 and a content of 190
    // becomes 240.
    const float height = std::round(measure.content.y + size.y - measure.visible.y);
    if (std::abs(height - size.y) <= 1.0f)
        return std::nullopt;
    return Vec2{ size.x, height };
}

} // namespace orvella::ui
