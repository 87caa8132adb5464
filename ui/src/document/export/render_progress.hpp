#pragma once

#include "orvella/engine/export/render.hpp"

namespace orvella::ui {

/** How far an offline render has come, 0 to 1, for the progress the
    interface reads while a render thread works (a render of nothing is
    done).  [ui] */
inline float render_progress(const engine::Render& render) noexcept {
    const std::uint64_t total = render.total();
    return total == 0 ? 1.0f
                      : static_cast<float>(static_cast<double>(render.done()) / static_cast<double>(total));
}

} // namespace orvella::ui
