/*
 * Finds or creates a named spdlog logger that writes to the default logger's sinks.
 */
#include "log.hpp"

#include <mutex>

namespace orvella::io::detail {

std::shared_ptr<spdlog::logger> log_target(const char* target) {
    // spdlog's registry is thread-safe, but get-then-register is not atomic.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    if (auto existing = spdlog::get(target))
        return existing;
    auto fallback = spdlog::default_logger();
    auto logger = std::make_shared<spdlog::logger>(target, fallback->sinks().begin(),
                                                   fallback->sinks().end());
    // The level is copied once, at creation: a later change to the default logger's level does not
    // reach this one.
    logger->set_level(fallback->level());
    spdlog::register_logger(logger);
    return logger;
}

} // namespace orvella::io::detail
