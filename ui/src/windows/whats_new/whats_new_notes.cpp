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
    const std::string_view kept = trim_blanks(text);
    // Empty notes are still a slice of their text, not a view of nothing.
    if (kept.empty())
        return text.substr(0, 0);
    const auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    if (ascii(kept.front()) && ascii(kept.back()))
        return kept;
    return trim_white_space(kept);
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
    // Only a line that begins with a number sign can be a heading: the
    // search goes from one number sign to the next, not line by line.
    for (std::size_t at = text.find('#'); at != std::string_view::npos; at = text.find('#', at + 1)) {
        if (at != 0 && text[at - 1] != '\n')
            continue;
        const std::size_t feed = text.find('\n', at);
        const std::size_t line_end = feed == std::string_view::npos ? text.size() : feed;
        if (auto heading = heading_version(text.substr(at, line_end - at))) {
            if (version)
                close(at);
            version = heading;
            notes_begin = feed == std::string_view::npos ? text.size() : feed + 1;
        }
        if (feed == std::string_view::npos)
            break;
        at = feed;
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
