#include "orvella/io/backend_kind.hpp"

namespace orvella::io {
namespace {

struct KindName {
    BackendKind kind;
    std::string_view parsed;
    std::string_view display;
    std::string_view debug;
};

constexpr std::array<KindName, 7> k_names = { {
    { BackendKind::PipeWire, "pipewire", "PipeWire", "PipeWire" },
    { BackendKind::Jack, "jack", "JACK", "Jack" },
    { BackendKind::Alsa, "alsa", "ALSA", "Alsa" },
    { BackendKind::Wasapi, "wasapi", "WASAPI", "Wasapi" },
    { BackendKind::Asio, "asio", "ASIO", "Asio" },
    { BackendKind::CoreAudio, "coreaudio", "CoreAudio", "CoreAudio" },
    { BackendKind::Dummy, "dummy", "Dummy", "Dummy" },
} };

constexpr char ascii_lower(char c) noexcept {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i]))
            return false;
    }
    return true;
}

const KindName& entry(BackendKind kind) noexcept {
    const auto index = static_cast<std::size_t>(kind);
    return k_names[index < k_names.size() ? index : k_names.size() - 1];
}

} // namespace

std::optional<BackendKind> parse_backend_kind(std::string_view text) noexcept {
    for (const auto& n : k_names) {
        if (equals_ignoring_ascii_case(text, n.parsed))
            return n.kind;
    }
    return std::nullopt;
}

std::string_view display_name(BackendKind kind) noexcept { return entry(kind).display; }

std::string_view debug_name(BackendKind kind) noexcept { return entry(kind).debug; }

} // namespace orvella::io
