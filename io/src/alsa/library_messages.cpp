#include "orvella/io/alsa_backend.hpp"

#include "log.hpp"

#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>

namespace orvella::io {
namespace {

// alsa-lib prints "ALSA lib pcm.c:2666:(snd_pcm_open_noupdate) Unknown PCM
// ..." on standard error by itself; the same line goes into the log instead.
void library_line(const char* file, int line, const char* function, int err, const char* format, ...) {
    if (!log::log_enabled(log::Level::Debug, detail::k_log_alsa) || format == nullptr)
        return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    detail::log_to(log::Level::Debug, detail::k_log_alsa, "ALSA lib {}:{}:({}) {}{}{}", file != nullptr ? file : "?",
                   line, function != nullptr ? function : "?", text, err != 0 ? ": " : "",
                   err != 0 ? snd_strerror(err) : "");
}

} // namespace

void route_alsa_messages() {
    snd_lib_error_set_handler(library_line);
}

} // namespace orvella::io
