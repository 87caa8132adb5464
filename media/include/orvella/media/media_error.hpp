#pragma once
/** The error of every media operation, and the I/O error of the file writers.

    A MediaError has one of four kinds; its display text puts a fixed prefix
    per kind in front of the carried text, which for library failures is the
    library's own text unchanged. I/O errors carry the operating system's text
    as it is.  [any] */

#include <orvella/core/result.hpp>

#include <string>
#include <string_view>
#include <system_error>

namespace orvella::media {

/** An operating-system I/O failure: the errno value (0 for failures that
    have no errno, such as a short read) and the text shown to the user. */
struct IoError {
    int os_error = 0;
    std::string message;

    /** The error of the calling thread's errno, with the system's text.  [any] */
    static IoError from_errno(int os_error);
    /** A read that met the end of the file before it had all it needed.  [any] */
    static IoError unexpected_eof();
    /** A write that wrote nothing.  [any] */
    static IoError write_zero();
    /** A path holding a NUL byte, refused before any file is touched.  [any] */
    static IoError nul_in_path();

    friend bool operator==(const IoError&, const IoError&) = default;
};

enum class MediaErrorKind { Io, Unsupported, Decode, Resample };

struct MediaError {
    MediaErrorKind kind = MediaErrorKind::Io;
    /** The carried text: the system's text for Io, else the detail behind
        the kind's prefix. */
    std::string message;
    /** errno of an Io error, 0 otherwise. */
    int os_error = 0;

    static MediaError io(IoError error);
    static MediaError unsupported(std::string message);
    static MediaError decode(std::string message);
    static MediaError resample(std::string message);

    /** The text shown to the user: "unsupported file: {}", "decoding failed: {}",
        "resampling failed: {}", or the system's text for Io.  [any] */
    std::string text() const;

    /** The wording `text` puts around the carried text of `kind`, "{reason}"
        standing for it ("unsupported file: {reason}"); "{reason}" alone for
        Io. The window translates it and keeps the reason as it is.  [any] */
    static std::string_view wording(MediaErrorKind kind);

    friend bool operator==(const MediaError&, const MediaError&) = default;
};

template <class T>
using MediaResult = Result<T, MediaError>;

} // namespace orvella::media
