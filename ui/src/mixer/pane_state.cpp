/*
 * Builds the state of a mixer pane around a shared document, with an id hashed from a running
 * count so that repeated calls hash different input.
 */
#include "orvella/ui/mixer/pane_state.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <atomic>
#include <string_view>

namespace orvella::ui {

PaneState mixer_windows(std::shared_ptr<Document> document) {
    static std::atomic<std::uint64_t> built{ 0 };
    // Relaxed order is enough, since only the count itself has to be unique.
    const std::uint64_t count = built.fetch_add(1, std::memory_order_relaxed);
    constexpr std::string_view seed = "mixer-windows";
    PaneState state;
    state.document = std::move(document);
    state.id = ImHashData(&count, sizeof count, ImHashStr(seed.data(), seed.size()));
    return state;
}

} // namespace orvella::ui
