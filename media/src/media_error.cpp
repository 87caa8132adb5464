#include <orvella/media/media_error.hpp>

#include <cerrno>
#include <cstring>

namespace orvella::media {

IoError IoError::from_errno(int os_error) {
    // strerror_r has two signatures; std::strerror is fine here because the
    // GNU C library keeps its texts in static storage per error number.
    return { os_error, std::strerror(os_error) };
}

IoError IoError::unexpected_eof() {
    return { 0, "failed to fill whole buffer" };
}

IoError IoError::write_zero() {
    return { 0, "failed to write whole buffer" };
}

IoError IoError::nul_in_path() {
    return { EINVAL, "file name contained an unexpected NUL byte" };
}

MediaError MediaError::io(IoError error) {
    return { MediaErrorKind::Io, std::move(error.message), error.os_error };
}

MediaError MediaError::unsupported(std::string message) {
    return { MediaErrorKind::Unsupported, std::move(message), 0 };
}

MediaError MediaError::decode(std::string message) {
    return { MediaErrorKind::Decode, std::move(message), 0 };
}

MediaError MediaError::resample(std::string message) {
    return { MediaErrorKind::Resample, std::move(message), 0 };
}

std::string MediaError::text() const {
    switch (kind) {
    case MediaErrorKind::Io:
        return message;
    case MediaErrorKind::Unsupported:
        return "unsupported file: " + message;
    case MediaErrorKind::Decode:
        return "decoding failed: " + message;
    case MediaErrorKind::Resample:
        return "resampling failed: " + message;
    }
    return message;
}

} // namespace orvella::media
