#pragma once
// The back-ends' log targets and a formatting front on the program's log
// (orvella::log): the message is only built when the installed dispatcher
// wants the record, so a filtered-out debug line costs one check. Never call
// from the audio thread.

#include "orvella/core/log.hpp"

#include <fmt/format.h>

#include <string_view>
#include <utility>

namespace orvella::io::detail {

inline constexpr std::string_view k_log_backend = "orvella_io::backend";
inline constexpr std::string_view k_log_pipewire = "orvella_io::pipewire";
inline constexpr std::string_view k_log_pipewire_filter = "orvella_io::pipewire::filter";
inline constexpr std::string_view k_log_alsa = "orvella_io::alsa";
inline constexpr std::string_view k_log_jack = "orvella_io::jack";

/** Writes one record under `target`. Callers include PipeWire's C callbacks,
    so a message that cannot be built is dropped instead of thrown.
    [any, not audio] */
template <typename... Args>
void log_to(log::Level level, std::string_view target, fmt::format_string<Args...> format,
            Args&&... args) noexcept {
    if (!log::log_enabled(level, target))
        return;
    try {
        log::log_record(level, target, fmt::format(format, std::forward<Args>(args)...));
    } catch (...) {
    }
}

} // namespace orvella::io::detail
