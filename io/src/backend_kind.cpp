/*
 * Maps backend kinds to their names and back through a single constant table.
 */
#include "orvella/io/backend_kind.hpp"

#include "orvella/core/text.hpp"

namespace orvella::io {
namespace {

struct KindName {
    BackendKind kind;
    std::string_view parsed;
    std::string_view display;
    std::string_view debug;
};

// entry indexes this table by the enumerator's value, so the rows must stand in the order of
// BackendKind, and a new kind needs its row in the same place.
constexpr std::array<KindName, 7> k_names = { {
    { BackendKind::PipeWire, "pipewire", "PipeWire", "PipeWire" },
    { BackendKind::Jack, "jack", "JACK", "Jack" },
    { BackendKind::Alsa, "alsa", "ALSA", "Alsa" },
    { BackendKind::Wasapi, "wasapi", "WASAPI", "Wasapi" },
    { BackendKind::Asio, "asio", "ASIO", "Asio" },
    { BackendKind::CoreAudio, "coreaudio", "CoreAudio", "CoreAudio" },
    { BackendKind::Dummy, "dummy", "Dummy", "Dummy" },
} };

const KindName& entry(BackendKind kind) noexcept {
    const auto index = static_cast<std::size_t>(kind);
    // A value past the end of the table gets the last row, so the lookup never reads out of
    // bounds.
    return k_names[index < k_names.size() ? index : k_names.size() - 1];
}

} // namespace

// The whole text must match apart from ASCII case: "JACK" is accepted, " jack" with a blank is
// not.
std::optional<BackendKind> parse_backend_kind(std::string_view text) noexcept {
    for (const auto& n : k_names) {
        if (equal_ignoring_ascii_case(text, n.parsed))
            return n.kind;
    }
    return std::nullopt;
}

std::string_view display_name(BackendKind kind) noexcept { return entry(kind).display; }

std::string_view debug_name(BackendKind kind) noexcept { return entry(kind).debug; }

} // namespace orvella::io
