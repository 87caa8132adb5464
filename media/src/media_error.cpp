/*
 * Builds the two error types of the media code and words them for display. A factory fixes the
 * kind and carries the message; text then sets that message into the wording of its kind. An
 * os_error of 0 means that no system error number belongs to the failure.
 */
#include <orvella/media/media_error.hpp>

#include <cerrno>
#include <cstring>

namespace orvella::media {

namespace {

constexpr std::string_view k_reason = "{reason}";

} // namespace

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

std::string_view MediaError::wording(MediaErrorKind kind) {
    switch (kind) {
    case MediaErrorKind::Io:
        break;
    case MediaErrorKind::Unsupported:
        return "unsupported file: {reason}";
    case MediaErrorKind::Decode:
        return "decoding failed: {reason}";
    case MediaErrorKind::Resample:
        return "resampling failed: {reason}";
    }
    return k_reason;
}

std::string MediaError::text() const {
    const std::string_view around = wording(kind);
    // Each wording must contain the placeholder, as the text is cut around it: for Decode, "bad
    // frame" gives "decoding failed: bad frame". The message itself is not searched, so braces in
    // it stay as they are.
    const std::size_t at = around.find(k_reason);
    return std::string(around.substr(0, at)) + message + std::string(around.substr(at + k_reason.size()));
}

} // namespace orvella::media
