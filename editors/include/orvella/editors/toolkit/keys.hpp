#pragma once
/** The keys the interface knows, in the toolkit's key order, with the names
    under which shortcuts store them ("Down", "Comma", "7", "A", "F12").
    Plain values and pure functions.  [any] */

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvella::editors {

// The order is part of the saved and exchanged form: tables indexed by a
// key's position (the X11 keysym table of the shortcut code) rely on it.
enum class Key : std::uint8_t {
    Down, Left, Right, Up, Escape, Tab, Backspace, Enter, Space, Insert, Delete, Home, End, PageUp, PageDown,
    Copy, Cut, Paste,
    Colon, Comma, Backslash, Slash, Pipe, Questionmark, Exclamationmark, OpenBracket, CloseBracket,
    OpenCurlyBracket, CloseCurlyBracket, Backtick, Minus, Period, Plus, Equals, Semicolon, Quote,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13, F14, F15, F16, F17, F18, F19, F20,
    F21, F22, F23, F24, F25, F26, F27, F28, F29, F30, F31, F32, F33, F34, F35,
};

inline constexpr int key_count = static_cast<int>(Key::F35) + 1;

/** The stored name of a key.  [any] */
std::string_view key_name(Key key) noexcept;
/** The key of a stored name, exactly as `key_name` writes it; none for any
    other text.  [any] */
std::optional<Key> key_from_name(std::string_view name) noexcept;
/** The key that types `c` on a keyboard: letters of either case, digits and
    the punctuation that has a key of its own; none for anything else.  [any] */
std::optional<Key> key_from_char(char32_t c) noexcept;

} // namespace orvella::editors
