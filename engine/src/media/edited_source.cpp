/*
 * Turns edit lists into numbers, keeps the lists in a map under those numbers, and writes and cuts
 * the media keys that carry them. A key holds only the number, so its list must be registered in
 * this process before a lookup can succeed. The map is shared between threads and locked for each
 * access, while the parsing and cutting of keys keep no state.
 */
#include "media/edited_source.hpp"

#include "media/siphash.hpp"

#include "orvella/core/project_file/project_writer.hpp"
#include "orvella/core/text.hpp"

#include <charconv>
#include <cstdio>
#include <map>
#include <mutex>

namespace orvella::engine {
namespace {

// Process-wide and never freed: loader threads are detached and may look up
// while the program exits.
struct Registry {
    std::mutex mutex;
    // Entries are only added, so a number that has been registered can be looked up for the rest
    // of the process.
    std::map<std::uint64_t, Shared<AudioEdits>> lists;
};

// The language makes the first call build the instance exactly once, even when several threads
// arrive together.
Registry& registry() {
    static Registry* const instance = new Registry();
    return *instance;
}

// Takes either letter case and one leading plus, so "1f" and "+1F" both give 31. Leading zeros do
// no harm, whatever their count.
Result<std::uint64_t> parse_hex_u64(std::string_view text) {
    if (text.empty())
        return fail("cannot parse integer from empty string");
    if (text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return fail("invalid digit found in string");
    std::uint64_t value = 0;
    bool overflow = false;
    for (char c : text) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return fail("invalid digit found in string");
        // Tested before the shift, which would push the top four bits out. Fifteen f digits just
        // equal the limit, so a sixteenth still fits and a seventeenth sets the flag. Returning
        // only after the loop lets a bad digit further on be reported instead of the overflow.
        if (value > (~std::uint64_t{ 0 } >> 4))
            overflow = true;
        value = (value << 4) | digit;
    }
    if (overflow)
        return fail("number too large to fit in target type");
    return value;
}

template <class T>
std::optional<T> parse_whole(std::string_view text) {
    // std::from_chars refuses a leading plus, so one is dropped here. The look at the next
    // character keeps "+-1" from being read as -1.
    if (!text.empty() && text.front() == '+' && text.size() > 1 && text[1] != '-' && text[1] != '+')
        text.remove_prefix(1);
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must use up the whole text: "1.5x" stops at the x and gives nothing.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

} // namespace

std::uint64_t edits_key_number(const AudioEdits& edits) {
    detail::SipHasher13 hasher;
    hasher.write(audio_edits_to_compact_json(edits));
    hasher.write_u8(0xFF);
    return hasher.finish();
}

std::string register_edited_source(std::string_view path, const Shared<AudioEdits>& edits) {
    const std::uint64_t number = edits_key_number(*edits);
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        r.lists.try_emplace(number, edits);
    }
    // Sixteen digits and the terminating zero; the padding gives every number the same width.
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(number));
    std::string key(path);
    key.append(k_edits_marker).append(digits);
    return key;
}

std::string edits_media_key(std::string_view key) {
    const std::string text = utf8_lossy(key);
    const std::size_t at = text.find(k_edits_marker);
    return at == std::string::npos ? text : text.substr(0, at);
}

Result<std::optional<Shared<AudioEdits>>> lookup_edited_source(std::string_view key) {
    const std::size_t at = key.find(k_edits_marker);
    if (at == std::string_view::npos)
        return std::optional<Shared<AudioEdits>>();
    std::string_view number_text = key.substr(at + k_edits_marker.size());
    // A stretch suffix may follow the number, and its marker starts with '#'. Without one, find
    // returns npos and substr keeps the rest.
    number_text = number_text.substr(0, number_text.find('#'));
    auto number = parse_hex_u64(number_text);
    if (!number)
        return fail(number.error());
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto found = r.lists.find(*number);
    if (found == r.lists.end())
        return fail("unknown edits");
    return std::optional<Shared<AudioEdits>>(found->second);
}

// "a.wav#orvella-stretch=1.5,-2" gives the path "a.wav" and the pair 1.5 and -2. If either number
// fails to parse, the suffix is not cut off by itself and stays in the path unless an edits marker
// stands before it.
SplitMediaKey split_media_key(std::string_view key) {
    const std::size_t at = key.find(k_stretch_marker);
    if (at != std::string_view::npos) {
        const std::string_view rest = key.substr(at + k_stretch_marker.size());
        const std::size_t comma = rest.find(',');
        if (comma != std::string_view::npos) {
            const auto stretch = parse_whole<double>(rest.substr(0, comma));
            const auto pitch = parse_whole<float>(rest.substr(comma + 1));
            if (stretch && pitch)
                return { edits_media_key(key.substr(0, at)), std::pair(*stretch, *pitch) };
        }
    }
    return { edits_media_key(key), std::nullopt };
}

} // namespace orvella::engine
