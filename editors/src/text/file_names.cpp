/*
 * Turns free text into characters fit for a file name. The UTF-8 text is walked a character at a
 * time, letters, digits and the caller's listed characters pass unchanged, and an underscore
 * replaces the rest; the stem is that result with the spaces at both ends cut off.
 */
#include <orvella/editors/text/file_names.hpp>

#include <orvella/editors/text/text_case.hpp>

#include <utf8proc.h>

namespace orvella::editors {

namespace {

constexpr std::string_view k_user_text_kept = " -_";

} // namespace

std::string file_name_characters(std::string_view text, std::string_view also_kept) {
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    const auto size = static_cast<utf8proc_ssize_t>(text.size());
    for (utf8proc_ssize_t i = 0; i < size;) {
        utf8proc_int32_t c = 0;
        const utf8proc_ssize_t n = utf8proc_iterate(bytes + i, size - i, &c);
        if (n <= 0) {
            // A byte that starts no character stands for one character.
            out += '_';
            ++i;
            continue;
        }
        // The ASCII test comes before the cast: cut down to a char, U+0120 would match a listed
        // space (0x20).
        const bool listed = c < 0x80 && also_kept.find(static_cast<char>(c)) != std::string_view::npos;
        if (listed || is_letter_or_digit(c))
            out.append(text.substr(static_cast<std::size_t>(i), static_cast<std::size_t>(n)));
        else
            out += '_';
        i += n;
    }
    return out;
}

// Different texts can share a stem ("a/b" and "a:b" both give "a_b"), and spaces alone give an
// empty one.
std::string file_name_stem(std::string_view text) {
    std::string out = file_name_characters(text, k_user_text_kept);
    const auto first = out.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

} // namespace orvella::editors
