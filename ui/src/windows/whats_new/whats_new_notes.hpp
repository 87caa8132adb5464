#pragma once
/** The release notes built into the program, one text in English and one in
    French, their split into one section per version and the choice of the
    sections a window shows. Pure: the sections are views into the text they
    were split from, so the built-in texts are constants that live as long as
    the program.  [any] */

#include "orvella/ui/windows/whats_new_range.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

/** A section: "## 0.2.0" opens it, the lines up to the next such heading
    are its notes (bullets that begin with "- ", or one paragraph). */
inline constexpr std::string_view WHATS_NEW_EN =
    "## 0.2.0\n"
    "\n"
    "- Updates install from within the program: click *Version … available*, then *Download and install*. On "
    "Windows and macOS Orvella downloads the installer, checks it and starts it.\n"
    "- On Linux the .deb and .rpm packages add Orvella's package repository, so new versions come with your "
    "system's updates (`sudo apt upgrade` or `sudo dnf upgrade`).\n"
    "- This window, What's new, shows what changed after each update. It opens again from the Help menu.\n"
    "- Help › Manual opens the manual on the web site.\n"
    "- The AppImage now shows Orvella's name, description and icon in software centers.\n"
    "\n"
    "## 0.1.0\n"
    "\n"
    "The first preview, for testers: recording, editing, mixing, automation, the built-in effects and "
    "instruments, and CLAP, VST3 and LV2 plugins.\n";

inline constexpr std::string_view WHATS_NEW_FR =
    "## 0.2.0\n"
    "\n"
    "- Les mises à jour s'installent depuis le programme : cliquez sur *Version … disponible*, puis sur "
    "*Télécharger et installer*. Sous Windows et macOS, Orvella télécharge le programme d'installation, le "
    "vérifie et le lance.\n"
    "- Sous Linux, les paquets .deb et .rpm ajoutent le dépôt de paquets d'Orvella : les nouvelles versions "
    "arrivent avec les mises à jour du système (`sudo apt upgrade` ou `sudo dnf upgrade`).\n"
    "- Cette fenêtre, Quoi de neuf, montre ce qui a changé après chaque mise à jour. Elle se rouvre depuis le "
    "menu Aide.\n"
    "- Aide › Manuel ouvre le manuel sur le site.\n"
    "- L'AppImage montre maintenant le nom, la description et l'icône d'Orvella dans les logithèques.\n"
    "\n"
    "## 0.1.0\n"
    "\n"
    "La première préversion, pour les testeurs : enregistrement, montage, mixage, automation, les effets et "
    "instruments intégrés, et les plugins CLAP, VST3 et LV2.\n";

/** One version's notes; both views into the text split. */
struct WhatsNewSection {
    std::string_view version{};
    std::string_view notes{};
    friend bool operator==(const WhatsNewSection&, const WhatsNewSection&) = default;
};

/** The French text when `french`, else the English one.  [any] */
constexpr std::string_view whats_new_text(bool french) noexcept { return french ? WHATS_NEW_FR : WHATS_NEW_EN; }

/** The sections of `text` in its order. A line is a heading when, without
    its trailing Unicode white space, it begins with "## " and holds more;
    the version is the rest, trimmed; the notes run to the next heading or
    the end, trimmed. Lines above the first heading are in no section.  [any] */
std::vector<WhatsNewSection> whats_new_sections(std::string_view text);

/** The sections not newer than the running version and newer than
    `version`; with none, the section titled exactly the running version's
    text. In the order of the text.  [any] */
std::vector<WhatsNewSection> whats_new_since(std::string_view text, std::optional<std::string_view> version);

/** The sections `range` names.  [any] */
std::vector<WhatsNewSection> whats_new_select(std::string_view text, const WhatsNewRange& range);

} // namespace orvella::ui
