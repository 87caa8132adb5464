/*
 * Builds one line of text saying which sound cards are streaming and with what settings, from the
 * files under proc/asound. The card folders are walked in sorted order, and each card collects
 * entries for its open PCM devices and for its running USB streams. A file that can't be read
 * counts as absent, so the result only grows from what could be read. Cards with nothing open add
 * nothing, and with no active card the result is an empty string.
 */
#include "orvella/io/alsa_backend.hpp"

#include "orvella/core/atomic_file.hpp"
#include "orvella/core/text.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvella::io {
namespace {

namespace fs = std::filesystem;

// The card's status files are a few lines each.
std::optional<std::string> read_text(const fs::path& path) {
    auto text = read_whole_file(path, std::uint64_t{ 1 } << 20);
    if (!text)
        return std::nullopt;
    return std::move(text).value();
}

// Returns the trimmed lines that start with one of the prefixes, in the order of the text and not
// of the prefix list. Trimming comes before the test, so indented lines match too.
std::vector<std::string> kept_lines(std::string_view text, std::initializer_list<std::string_view> prefixes) {
    std::vector<std::string> kept;
    std::size_t at = 0;
    while (at <= text.size()) {
        // On the last line find gives npos, which min turns into the text size; that value then
        // ends the loop below.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        line = trim_blanks(line);
        for (std::string_view prefix : prefixes)
            if (line.rfind(prefix, 0) == 0) {
                kept.emplace_back(line);
                // Stops at the first matching prefix, so a line that matches two of them is still
                // kept once.
                break;
            }
        if (end == text.size())
            break;
        at = end + 1;
    }
    return kept;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += separator;
        out += parts[i];
    }
    return out;
}

std::vector<fs::path> entries_sorted(const fs::path& folder, auto keep) {
    std::vector<fs::path> paths;
    std::error_code error;
    // A missing folder sets error and gives an empty list; an error while stepping ends the walk
    // with the entries found so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (keep(it->path().filename().string()))
            paths.push_back(it->path());
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace

std::string sound_card_status(const fs::path& proc) {
    // Takes "card0" but not "cards": after the four letters at least one character must follow,
    // and all of them must be digits. The sort is by text, so card10 comes before card2.
    const auto cards = entries_sorted(proc / "asound", [](const std::string& name) {
        return name.size() > 4 && name.rfind("card", 0) == 0 &&
               std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; });
    });
    std::vector<std::string> contributions;
    for (const fs::path& card : cards) {
        const std::string id(trim_blanks(read_text(card / "id").value_or("")));
        std::vector<std::string> entries;
        for (const fs::path& pcm : entries_sorted(card, [](const std::string& n) { return n.rfind("pcm", 0) == 0; })) {
            const auto text = read_text(pcm / "sub0/hw_params");
            if (!text)
                continue;
            const std::string_view params = trim_blanks(*text);
            // A substream that nobody has open reads "closed" instead of its parameters.
            if (params.empty() || params == "closed")
                continue;
            // Gives for example "pcm0p [format: S16_LE, channels: 2]", with the lines in the
            // file's own order.
            entries.push_back(pcm.filename().string() + " [" +
                              join(kept_lines(params, { "format", "channels", "rate", "period_size", "buffer_size" }),
                                   ", ") +
                              "]");
        }
        for (int i = 0; i < 4; ++i) {
            const auto text = read_text(card / ("stream" + std::to_string(i)));
            if (!text)
                continue;
            const auto lines = kept_lines(*text, { "Status", "Packet Size", "Momentary freq" });
            // The stream file is there while the device is idle too, so an entry is made only if a
            // kept line says "Running".
            if (std::any_of(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("Running") != std::string::npos; }))
                entries.push_back("usb [" + join(lines, ", ") + "]");
        }
        if (!entries.empty())
            contributions.push_back(id + ": " + join(entries, "; "));
    }
    return join(contributions, " | ");
}

} // namespace orvella::io
