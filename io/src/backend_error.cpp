/*
 * Builds the backend errors and turns them into the text shown to users. Each factory fills the
 * same three fields, and message reads only those that mean something for the kind.
 */
#include "orvella/io/backend_error.hpp"

#include "orvella/io/stream.hpp"

namespace orvella::io {

BackendError BackendError::unavailable(BackendKind backend) {
    return { Kind::Unavailable, backend, {} };
}

// Dummy merely fills the backend field here and in the next two factories; message does not look
// at it for these kinds.
BackendError BackendError::no_backend() { return { Kind::NoBackend, BackendKind::Dummy, {} }; }

BackendError BackendError::device_not_found(std::string id) {
    return { Kind::DeviceNotFound, BackendKind::Dummy, std::move(id) };
}

BackendError BackendError::unsupported_config(const StreamConfig& config) {
    return { Kind::UnsupportedConfig, BackendKind::Dummy, debug_text(config) };
}

BackendError BackendError::failure(BackendKind backend, std::string message) {
    return { Kind::Failure, backend, std::move(message) };
}

// A failure of the ALSA backend with the text "no such device" reads "ALSA error: no such device".
std::string BackendError::message() const {
    switch (kind) {
    case Kind::Unavailable:
        return std::string(display_name(backend)) + " backend is not available on this system";
    case Kind::NoBackend: return "no audio backend available";
    case Kind::DeviceNotFound: return "device not found: " + detail;
    case Kind::UnsupportedConfig: return "unsupported configuration: " + detail;
    case Kind::Failure: return std::string(display_name(backend)) + " error: " + detail;
    }
    // Reached only if kind holds a value outside the enumeration.
    return "no audio backend available";
}

} // namespace orvella::io
