#include "keys/shortcut_text.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/keys.hpp>

#include <algorithm>

namespace orvella::ui {

using editors::InputEvent;
using editors::Key;

namespace {

/** `modifiers` (what `shortcut_text` writes for the held modifiers, maybe
    nothing) followed by the key as shown. A named key's text is looked up
    whole, with the modifiers as a placeholder: bare names such as "Delete"
    or "Copy" are commands too, whose French is not what the key cap says. */
std::string key_after(std::string_view modifiers, std::string_view key_name) {
    const auto key = editors::key_from_name(key_name);
    std::string out(modifiers);
    if (!key)
        return out.append(key_name);
    const auto named = [&](std::string_view shown) {
        return editors::fill_placeholders(shown, { { "modifiers", std::string(modifiers) } });
    };
    switch (*key) {
    case Key::Escape: return named(editors::tr("{modifiers}Escape"));
    case Key::Tab: return named(editors::tr("{modifiers}Tab"));
    case Key::Backspace: return named(editors::tr("{modifiers}Backspace"));
    case Key::Enter: return named(editors::tr("{modifiers}Enter"));
    case Key::Space: return named(editors::tr("{modifiers}Space"));
    case Key::Insert: return named(editors::tr("{modifiers}Insert"));
    case Key::Delete: return named(editors::tr("{modifiers}Delete"));
    case Key::Home: return named(editors::tr("{modifiers}Home"));
    case Key::End: return named(editors::tr("{modifiers}End"));
    case Key::PageUp: return named(editors::tr("{modifiers}PageUp"));
    case Key::PageDown: return named(editors::tr("{modifiers}PageDown"));
    case Key::Copy: return named(editors::tr("{modifiers}Copy"));
    case Key::Cut: return named(editors::tr("{modifiers}Cut"));
    case Key::Paste: return named(editors::tr("{modifiers}Paste"));
    case Key::Quote: return named(editors::tr("{modifiers}Quote"));
    case Key::Down: return out + "\u23F7";
    case Key::Left: return out + "\u23F4";
    case Key::Right: return out + "\u23F5";
    case Key::Up: return out + "\u23F6";
    case Key::Colon: return out + ":";
    case Key::Comma: return out + ",";
    case Key::Backslash: return out + "\\";
    case Key::Slash: return out + "/";
    case Key::Pipe: return out + "|";
    case Key::Questionmark: return out + "?";
    case Key::Exclamationmark: return out + "!";
    case Key::OpenBracket: return out + "[";
    case Key::CloseBracket: return out + "]";
    case Key::OpenCurlyBracket: return out + "{";
    case Key::CloseCurlyBracket: return out + "}";
    case Key::Backtick: return out + "`";
    // The minus sign, not the hyphen: a lone hyphen is hard to see in a menu.
    case Key::Minus: return out + "\u2212";
    case Key::Period: return out + ".";
    case Key::Plus: return out + "+";
    case Key::Equals: return out + "=";
    case Key::Semicolon: return out + ";";
    default: return out.append(editors::key_name(*key));
    }
}

} // namespace

std::string key_display_text(std::string_view key_name) { return key_after({}, key_name); }

std::string shortcut_text(const Shortcut& shortcut, bool symbols) {
    std::string modifiers;
    const auto part = [&](bool on, std::string_view word, std::string_view symbol) {
        if (on)
            modifiers += symbols ? symbol : word;
    };
    // Ctrl and Alt are what French keyboards print too.
    part(shortcut.ctrl, "Ctrl+", "\u2303");
    part(shortcut.command, "Ctrl+", "\u2318");
    part(shortcut.alt, "Alt+", "\u2325");
    part(shortcut.shift, editors::tr("Shift+"), "\u21E7");
    return key_after(modifiers, shortcut.key);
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
