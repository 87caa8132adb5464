#pragma once
// Logging under a target name ("orvella_io::backend", ...). Each target is a
// spdlog logger that shares the default logger's sinks, so the program's
// logging set-up decides where lines go and may set levels per target.
// Never call from the audio thread.

#include <spdlog/spdlog.h>

#include <memory>

namespace orvella::io::detail {

inline constexpr const char* k_log_backend = "orvella_io::backend";
inline constexpr const char* k_log_pipewire = "orvella_io::pipewire";
inline constexpr const char* k_log_pipewire_filter = "orvella_io::pipewire::filter";

/** The logger of `target`, made on first use.  [any, not audio] */
std::shared_ptr<spdlog::logger> log_target(const char* target);

} // namespace orvella::io::detail
