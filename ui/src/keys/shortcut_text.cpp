#include "keys/shortcut_text.hpp"

#include <orvella/editors/toolkit/keys.hpp>

#include <algorithm>

namespace orvella::ui {

using editors::InputEvent;
using editors::Key;

std::string key_display_text(std::string_view key_name) {
    const auto key = editors::key_from_name(key_name);
    if (!key)
        return std::string(key_name);
    switch (*key) {
    case Key::Down: return "\u23F7";
    case Key::Left: return "\u23F4";
    case Key::Right: return "\u23F5";
    case Key::Up: return "\u23F6";
    case Key::Colon: return ":";
    case Key::Comma: return ",";
    case Key::Backslash: return "\\";
    case Key::Slash: return "/";
    case Key::Pipe: return "|";
    case Key::Questionmark: return "?";
    case Key::Exclamationmark: return "!";
    case Key::OpenBracket: return "[";
    case Key::CloseBracket: return "]";
    case Key::OpenCurlyBracket: return "{";
    case Key::CloseCurlyBracket: return "}";
    case Key::Backtick: return "`";
    // The minus sign, not the hyphen: a lone hyphen is hard to see in a menu.
    case Key::Minus: return "\u2212";
    case Key::Period: return ".";
    case Key::Plus: return "+";
    case Key::Equals: return "=";
    case Key::Semicolon: return ";";
    default: return std::string(editors::key_name(*key));
    }
}

std::string shortcut_text(const Shortcut& shortcut, bool symbols) {
    std::string out;
    const auto part = [&](bool on, std::string_view word, std::string_view symbol) {
        if (!on)
            return;
        if (symbols) {
            out += symbol;
        } else {
            out += word;
            out += '+';
        }
    };
    part(shortcut.ctrl, "Ctrl", "\u2303");
    part(shortcut.command, "Ctrl", "\u2318");
    part(shortcut.alt, "Alt", "\u2325");
    part(shortcut.shift, "Shift", "\u21E7");
    out += key_display_text(shortcut.key);
    return out;
}

bool consume_binding(const Shortcut& shortcut, std::vector<InputEvent>& events) {
    if (shortcut.ctrl)
        return false;
    const auto key = editors::key_from_name(shortcut.key);
    if (!key)
        return false;
    const auto before = events.size();
    std::erase_if(events, [&](const InputEvent& e) {
        return e.kind == InputEvent::Kind::Key && e.pressed && e.key == *key &&
               e.modifiers.command == shortcut.command && e.modifiers.shift == shortcut.shift &&
               e.modifiers.alt == shortcut.alt;
    });
    return events.size() != before;
}

} // namespace orvella::ui
