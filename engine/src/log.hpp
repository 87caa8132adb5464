#pragma once
// The engine's log targets (module paths) on the program's log front
// (orvella::log). Everything logged here happens on the interface thread or in
// a worker before it serves chunks: never call from the audio thread.

#include "orvella/core/log.hpp"

#include <string>
#include <string_view>

namespace orvella::engine::detail {

inline constexpr std::string_view k_log_engine = "orvella_engine::engine";
inline constexpr std::string_view k_log_processor = "orvella_engine::engine_processor";
inline constexpr std::string_view k_log_pool = "orvella_engine::pool";
inline constexpr std::string_view k_log_clip_player = "orvella_engine::nodes::clip_player";
inline constexpr std::string_view k_log_reference = "orvella_engine::nodes::reference";
inline constexpr std::string_view k_log_inserts = "orvella_engine::inserts";
inline constexpr std::string_view k_log_media = "orvella_engine::media";

/** Writes the warning `text` followed by `detail` (a system's error text).
    Callers are thread entries and error paths, so a record that cannot be
    built is dropped instead of thrown.  [any, not audio] */
inline void warn_with(std::string_view target, std::string_view text, std::string_view detail) noexcept {
    if (!log::log_enabled(log::Level::Warn, target))
        return;
    try {
        std::string message;
        message.reserve(text.size() + detail.size());
        message.append(text).append(detail);
        log::warn(target, message);
    } catch (...) {
    }
}

} // namespace orvella::engine::detail
