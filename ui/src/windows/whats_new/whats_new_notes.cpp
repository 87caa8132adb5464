#include "windows/whats_new/whats_new_notes.hpp"

#include "orvella/ui/menus/menu_bar.hpp"
#include "windows/update_window/update_check.hpp"

#include <orvella/core/text.hpp>

namespace orvella::ui {

namespace {

/** `trim_white_space`, with the ASCII blanks that end nearly every line
    and section taken off first, without decoding: the splitter then keeps
    up with a bare walk over the lines. */
std::string_view trimmed(std::string_view text) noexcept {
    text = trim_blanks(text);
    const auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    if (text.empty() || (ascii(text.front()) && ascii(text.back())))
        return text;
    return trim_white_space(text);
}

/** The heading's version, or none for any other line. */
std::optional<std::string_view> heading_version(std::string_view line) noexcept {
    // A line that begins with a number sign has no leading white space, so
    // trimming both ends only takes the trailing white space (a CR with it).
    if (line.empty() || line.front() != '#')
        return std::nullopt;
    const std::string_view kept = trimmed(line);
    if (kept.size() < 3 || !kept.starts_with("## "))
        return std::nullopt;
    return trimmed(kept.substr(3));
}

} // namespace

std::vector<WhatsNewSection> whats_new_sections(std::string_view text) {
    std::vector<WhatsNewSection> sections;
    std::optional<std::string_view> version;
    std::size_t notes_begin = 0;
    const auto close = [&](std::size_t notes_end) {
        sections.push_back({ *version, trimmed(text.substr(notes_begin, notes_end - notes_begin)) });
    };
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t feed = text.find('\n', at);
        const std::size_t line_end = feed == std::string_view::npos ? text.size() : feed;
        const std::size_t next = feed == std::string_view::npos ? text.size() : feed + 1;
        if (auto heading = heading_version(text.substr(at, line_end - at))) {
            if (version)
                close(at);
            version = heading;
            notes_begin = next;
        }
        at = next;
    }
    if (version)
        close(text.size());
    return sections;
}

std::vector<WhatsNewSection> whats_new_since(std::string_view text, std::optional<std::string_view> version) {
    std::vector<WhatsNewSection> kept;
    for (const WhatsNewSection& section : whats_new_sections(text)) {
        if (is_newer_version(section.version, k_program_version))
            continue;
        // With no version the test is the exact text: "v0.2.0" is not this
        // version's own section.
        if (version ? is_newer_version(section.version, *version) : section.version == k_program_version)
            kept.push_back(section);
    }
    return kept;
}

std::vector<WhatsNewSection> whats_new_select(std::string_view text, const WhatsNewRange& range) {
    switch (range.kind) {
    case WhatsNewRange::Kind::All: return whats_new_sections(text);
    case WhatsNewRange::Kind::CurrentOnly: return whats_new_since(text, std::nullopt);
    case WhatsNewRange::Kind::Since: break;
    }
    return whats_new_since(text, range.since);
}

} // namespace orvella::ui
