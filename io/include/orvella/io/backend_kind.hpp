#pragma once
/** The kinds of audio back-end and their names.

    Names come from the command line and the preferences; parsing is strict
    (whole text, ASCII case ignored) so that a typo is reported instead of
    silently picking another back-end. Plain values.  [any] */

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvella::io {

enum class BackendKind : std::uint8_t {
    PipeWire = 0,
    Jack = 1,
    Alsa = 2,
    Wasapi = 3,
    Asio = 4,
    CoreAudio = 5,
    Dummy = 6,
};

/** The back-ends this platform offers, in the order the interface lists them;
    auto-detection tries the first three.  [any] */
inline constexpr std::array<BackendKind, 4> LINUX_BACKENDS = {
    BackendKind::PipeWire, BackendKind::Jack, BackendKind::Alsa, BackendKind::Dummy
};

/** The kind named by `text` ("pipewire", "JACK", ...), or none for anything
    else, the empty text and "auto" included.  [any] */
std::optional<BackendKind> parse_backend_kind(std::string_view text) noexcept;

/** The name shown in messages: "PipeWire", "JACK", "ALSA", ...  [any] */
std::string_view display_name(BackendKind kind) noexcept;

/** The identifier form used in debug texts ("PipeWire", "Jack", ...).  [any] */
std::string_view debug_name(BackendKind kind) noexcept;

} // namespace orvella::io
