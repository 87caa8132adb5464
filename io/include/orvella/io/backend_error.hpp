#pragma once
/** BackendError: why a back-end or stream operation failed. `message()` is
    the text shown to the user or logged.  [any] */

#include "orvella/io/backend_kind.hpp"

#include <string>

namespace orvella::io {

struct StreamConfig;

struct BackendError {
    enum class Kind : std::uint8_t {
        Unavailable,       ///< "{} backend is not available on this system"
        NoBackend,         ///< "no audio backend available"
        DeviceNotFound,    ///< "device not found: {}"
        UnsupportedConfig, ///< "unsupported configuration: {}"
        Failure,           ///< "{} error: {}"
    };

    Kind kind = Kind::NoBackend;
    BackendKind backend = BackendKind::Dummy; ///< for Unavailable and Failure
    std::string detail; ///< the device id, the config's debug text or the native error text

    static BackendError unavailable(BackendKind backend);
    static BackendError no_backend();
    static BackendError device_not_found(std::string id);
    static BackendError unsupported_config(const StreamConfig& config);
    static BackendError failure(BackendKind backend, std::string message);

    std::string message() const;

    friend bool operator==(const BackendError&, const BackendError&) = default;
};

} // namespace orvella::io
