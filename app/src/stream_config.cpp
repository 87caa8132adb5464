/*
 * Ties each audio back-end kind to the word parsed for it and the name displayed for it, through
 * one table that is searched by word and indexed by kind.
 */
#include "orvella/app/stream_config.hpp"

#include "ascii_text.hpp"

#include <array>

namespace orvella::app {

namespace {

struct KindName {
    BackendKind kind;
    std::string_view word;
    std::string_view display;
};

// Keeps the numeric order of BackendKind, since display_name uses the kind as an index.
constexpr std::array<KindName, 7> k_kinds{ {
    { BackendKind::PipeWire, "pipewire", "PipeWire" },
    { BackendKind::Jack, "jack", "JACK" },
    { BackendKind::Alsa, "alsa", "ALSA" },
    { BackendKind::Wasapi, "wasapi", "WASAPI" },
    { BackendKind::Asio, "asio", "ASIO" },
    { BackendKind::CoreAudio, "coreaudio", "CoreAudio" },
    { BackendKind::Dummy, "dummy", "Dummy" },
} };

} // namespace

// "ALSA" and "alsa" both give Alsa; "auto" matches no row and gives nullopt.
std::optional<BackendKind> parse_backend_kind(std::string_view text) {
    for (const auto& k : k_kinds) {
        if (equal_ignoring_ascii_case(text, k.word)) {
            return k.kind;
        }
    }
    return std::nullopt;
}

std::string_view display_name(BackendKind kind) {
    return k_kinds[static_cast<std::size_t>(kind)].display;
}

} // namespace orvella::app
