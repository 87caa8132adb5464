// Edited media keys: key numbers, the process-wide edits registry, and
// cutting a key into its path, edit list and stretch.
#include "orvella/core/media_key.hpp"

#include "orvella/core/project_file/project_writer.hpp"

#include "orvella/core/siphash.hpp"

#include <charconv>
#include <limits>

namespace orvella {
namespace {

constexpr std::string_view k_unknown_edits = "unknown edits";

// A hexadecimal u64 with an optional leading "+"; the first fault met decides
// the error, as a digit-by-digit reader meets it.
Result<std::uint64_t> parse_hex_u64(std::string_view text) {
    if (text.empty())
        return fail("cannot parse integer from empty string");
    if (text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return fail("invalid digit found in string");
    std::uint64_t value = 0;
    for (char c : text) {
        std::uint64_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<std::uint64_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<std::uint64_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<std::uint64_t>(c - 'A' + 10);
        else
            return fail("invalid digit found in string");
        // Tested before the shift, because a set bit among the top four would be pushed out.
        // Sixteen significant digits fit and a seventeenth fails, while leading zeros do not
        // count.
        if (value > (std::numeric_limits<std::uint64_t>::max() >> 4))
            return fail("number too large to fit in target type");
        value = (value << 4) | digit;
    }
    return value;
}

// A whole number text, an optional leading "+" allowed (std::from_chars
// takes none); no spaces, nothing left over.
template <class T>
std::optional<T> parse_whole(std::string_view text) {
    // The plus goes only when no second sign follows. "+-5" keeps it and from_chars refuses the
    // text; stripped, it would read as -5.
    if (text.size() > 1 && text.front() == '+' && text[1] != '+' && text[1] != '-')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

// The number is a hash of the edits' compact JSON plus one closing byte, so edits that serialise
// alike share a number. A change to the JSON form or to that byte changes the numbers, and keys
// built before no longer match.
std::uint64_t edits_key_number(const AudioEdits& edits) {
    std::string text = audio_edits_to_compact_json(edits);
    text.push_back(static_cast<char>(0xFF));
    return detail::siphash13(text);
}

std::string edits_key_text(std::uint64_t number) {
    static constexpr char k_digits[] = "0123456789abcdef";
    // Filled from the right, four bits a digit, so the text has 16 digits whatever the number:
    // 0x2A becomes fourteen zeros and "2a".
    std::string text(16, '0');
    for (std::size_t i = 16; i-- > 0; number >>= 4)
        text[i] = k_digits[number & 0xF];
    return text;
}

void EditsRegistry::store(std::uint64_t number, const Shared<AudioEdits>& edits) noexcept {
    // try_emplace leaves an entry that is already there, so the first list stored under a number
    // stays.
    locked([&](Lists& lists) { lists.try_emplace(number, edits); });
}

Result<Shared<AudioEdits>> EditsRegistry::find(std::uint64_t number) const {
    std::optional<Shared<AudioEdits>> found;
    {
        // The shared handle is copied out under the lock and used after it is released. A registry
        // marked broken answers as if the number were unknown.
        std::lock_guard lock(mutex_);
        if (!broken_) {
            auto it = lists_.find(number);
            if (it != lists_.end())
                found = it->second;
        }
    }
    if (!found)
        return fail(std::string(k_unknown_edits));
    return *found;
}

EditsRegistry& edits_registry() {
    // Made on first use and never deleted, so code that runs during static destruction can still
    // reach it.
    static EditsRegistry* const registry = new EditsRegistry();
    return *registry;
}

std::string register_edited_source(std::string_view path, const Shared<AudioEdits>& edits) {
    const std::uint64_t number = edits_key_number(*edits);
    edits_registry().store(number, edits);
    std::string key(path);
    key.append(k_edits_marker).append(edits_key_text(number));
    return key;
}

std::string edits_media_key(std::string_view key) {
    // Without a marker find gives npos, and substr then takes the whole key: a plain path comes
    // back unchanged.
    return std::string(key.substr(0, key.find(k_edits_marker)));
}

// Three outcomes: an empty optional for a key without the edits marker, the edits when they are
// registered, and an error when the marker is there but its number is unreadable or unknown.
Result<std::optional<Shared<AudioEdits>>> lookup_edited_source(std::string_view key) {
    const std::size_t at = key.find(k_edits_marker);
    if (at == std::string_view::npos)
        return std::optional<Shared<AudioEdits>>();
    std::string_view number_text = key.substr(at + k_edits_marker.size());
    // The number runs to the next '#' or to the end of the key, so a suffix opening with that sign
    // is not read as digits.
    number_text = number_text.substr(0, number_text.find('#'));
    auto number = parse_hex_u64(number_text);
    if (!number)
        return fail(number.error());
    auto found = edits_registry().find(*number);
    if (!found)
        return fail(found.error());
    return std::optional<Shared<AudioEdits>>(*found);
}

// A stretch counts only when the marker, a comma and two whole numbers are all present. Anything
// less is no error: the key is then split as one without a stretch, and the odd text stays in the
// path unless an edits marker stands before it.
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

} // namespace orvella
