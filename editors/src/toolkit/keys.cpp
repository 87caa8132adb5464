/*
 * Translates between Key values, their names and typed characters. Names and keys are tied by
 * position alone: key_name indexes the table with the enum value, and key_from_name casts the
 * index found back to a Key. key_from_char does not use the table but relies on letters and digits
 * being consecutive in the enum.
 */
#include "orvella/editors/toolkit/keys.hpp"

#include <array>

namespace orvella::editors {

namespace {

// Must stay in the order of the Key enum: a name inserted or moved here shifts the meaning of
// those after it, in both directions.
constexpr std::array<std::string_view, key_count> k_names = {
    "Down", "Left", "Right", "Up", "Escape", "Tab", "Backspace", "Enter", "Space", "Insert", "Delete", "Home",
    "End", "PageUp", "PageDown", "Copy", "Cut", "Paste", "Colon", "Comma", "Backslash", "Slash", "Pipe",
    "Questionmark", "Exclamationmark", "OpenBracket", "CloseBracket", "OpenCurlyBracket", "CloseCurlyBracket",
    "Backtick", "Minus", "Period", "Plus", "Equals", "Semicolon", "Quote", "0", "1", "2", "3", "4", "5", "6",
    "7", "8", "9", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R",
    "S", "T", "U", "V", "W", "X", "Y", "Z", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11",
    "F12", "F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24", "F25", "F26",
    "F27", "F28", "F29", "F30", "F31", "F32", "F33", "F34", "F35",
};

} // namespace

std::string_view key_name(Key key) noexcept {
    const auto i = static_cast<std::size_t>(key);
    return i < k_names.size() ? k_names[i] : std::string_view{};
}

// The match is exact and case-sensitive: "Minus" is found, while "minus" and "-" are not.
std::optional<Key> key_from_name(std::string_view name) noexcept {
    for (std::size_t i = 0; i < k_names.size(); ++i)
        if (k_names[i] == name)
            return static_cast<Key>(i);
    return std::nullopt;
}

// Both cases of a letter give the same key, so Shift is lost: 'c' and 'C' are each 2 past the
// start of their range and yield Key::A + 2.
std::optional<Key> key_from_char(char32_t c) noexcept {
    if (c >= U'a' && c <= U'z')
        return static_cast<Key>(static_cast<int>(Key::A) + static_cast<int>(c - U'a'));
    if (c >= U'A' && c <= U'Z')
        return static_cast<Key>(static_cast<int>(Key::A) + static_cast<int>(c - U'A'));
    if (c >= U'0' && c <= U'9')
        return static_cast<Key>(static_cast<int>(Key::Num0) + static_cast<int>(c - U'0'));
    // A shifted character has its own key where one exists, so ':' gives Colon rather than
    // Semicolon. Characters not listed, such as tab, newline or the double quote, give nullopt.
    switch (c) {
    case U' ': return Key::Space;
    case U':': return Key::Colon;
    case U',': return Key::Comma;
    case U'\\': return Key::Backslash;
    case U'/': return Key::Slash;
    case U'|': return Key::Pipe;
    case U'?': return Key::Questionmark;
    case U'!': return Key::Exclamationmark;
    case U'[': return Key::OpenBracket;
    case U']': return Key::CloseBracket;
    case U'{': return Key::OpenCurlyBracket;
    case U'}': return Key::CloseCurlyBracket;
    case U'`': return Key::Backtick;
    case U'-': return Key::Minus;
    case U'.': return Key::Period;
    case U'+': return Key::Plus;
    case U'=': return Key::Equals;
    case U';': return Key::Semicolon;
    case U'\'': return Key::Quote;
    default: return std::nullopt;
    }
}

} // namespace orvella::editors
