/*
 * Creates backends by kind, picks the first one that works, and opens streams on them. Failures
 * travel as BackendError values in the result.
 */
#include "orvella/io/backend.hpp"

#include "orvella/io/alsa_backend.hpp"
#include "orvella/io/dummy_backend.hpp"
#include "orvella/io/jack_backend.hpp"
#include "orvella/io/pipewire_backend.hpp"

#include "log.hpp"

namespace orvella::io {

std::string DeviceWatcher::debug_text() const {
    return "DeviceWatcher { generation: " + std::to_string(generation()) + ", .. }";
}

BackendResult<std::unique_ptr<Backend>> Backend::create(BackendKind kind) {
    switch (kind) {
    case BackendKind::PipeWire: {
        auto backend = PipeWireBackend::create();
        if (!backend)
            return fail(std::move(backend).error());
        // The PipeWire result holds its own type, so the value is taken out and wrapped again as a
        // Backend pointer.
        return std::unique_ptr<Backend>(std::move(backend).value());
    }
    case BackendKind::Dummy: return std::unique_ptr<Backend>(std::make_unique<DummyBackend>());
    case BackendKind::Jack: return create_jack_backend();
    case BackendKind::Alsa: return create_alsa_backend();
    // These kinds have no implementation to create here and end in the unavailable error below.
    case BackendKind::Wasapi:
    case BackendKind::Asio:
    case BackendKind::CoreAudio: break;
    }
    return fail(BackendError::unavailable(kind));
}

BackendResult<std::unique_ptr<Backend>> open_default_backend() {
    // Tries the first three entries of LINUX_BACKENDS in order and stops at the first success. The
    // reason for each failure goes only to the log; the caller sees no more than no_backend.
    for (std::size_t i = 0; i < 3; ++i) {
        const BackendKind kind = LINUX_BACKENDS[i];
        auto backend = Backend::create(kind);
        if (backend)
            return backend;
        detail::log_to(log::Level::Info, detail::k_log_backend, "{} backend unavailable: {}",
                       display_name(kind), backend.error().message());
    }
    return fail(BackendError::no_backend());
}

BackendResult<std::unique_ptr<Stream>> open_stream(Backend& backend, const StreamConfig& config,
                                                   std::unique_ptr<AudioCallback> callback) {
    // The source lives on this frame: an untaken callback dies with it.
    ReadyCallbackSource source(std::move(callback));
    // source is destroyed on return, so open has to take the callback during the call and must not
    // keep a reference to the source.
    return backend.open(config, source);
}

} // namespace orvella::io
