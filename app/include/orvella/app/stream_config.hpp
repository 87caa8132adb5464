#pragma once
/** The audio back-end kinds and the stream request that the command line fills.

    Stand-in for the records of the audio back-end library, which does not exist
    yet; when it arrives, these move there and the command line uses its types.
    Plain values.  [any] */

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvella::app {

/** In the back-ends' own order; only some exist on this platform. */
enum class BackendKind : std::uint8_t { PipeWire, Jack, Alsa, Wasapi, Asio, CoreAudio, Dummy };

/** The kind whose lower-case name equals `text` without regard to case. There is
    no word for the automatic choice: leaving the option out gives it. */
std::optional<BackendKind> parse_backend_kind(std::string_view text);

/** "PipeWire", "JACK", "ALSA", "WASAPI", "ASIO", "CoreAudio", "Dummy". */
std::string_view display_name(BackendKind kind);

/** What a tool asks of the stream it opens. */
struct StreamConfig {
    std::optional<std::string> input_device;
    std::optional<std::string> output_device;
    std::optional<std::uint32_t> sample_rate;
    std::uint32_t buffer_size = 256;
    std::uint32_t inputs = 2;
    std::uint32_t outputs = 2;

    friend bool operator==(const StreamConfig&, const StreamConfig&) = default;
};

} // namespace orvella::app
