#pragma once
/** The bodies of the dialogs about the open project and the program: the
    unsaved-changes prompt, the autosave recovery prompt, About and Error,
    with the texts their owner builds for them every frame. A body only
    draws and writes its answer into its state; the owner shows it with
    `show_dialog` while its own state says so and acts on the answer after.

    Interface thread only, inside a frame (the text builders: any thread).  [ui] */

#include "orvella/ui/dialogs/dialog_window.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/theme/rgba.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvella::editors {
class Ui;
}

namespace orvella::ui {

/** The answer of the "Unsaved changes" prompt. */
enum class UnsavedChoice : std::uint8_t { Save, DontSave, Cancel };

/** The answer of the "Recover unsaved work?" prompt. */
enum class RecoveryChoice : std::uint8_t { Discard, Recover };

/** The frames of the four dialogs, titles and subtitles translated: modal,
    with their ids "unsaved" (460 points wide, the project's name as
    subtitle), "recovery" (500), "about" (600, titled with the program's
    name, untranslated) and "error" (500, a red accent).  [any] */
DialogSpec unsaved_dialog_spec(std::string project);
DialogSpec recovery_dialog_spec();
DialogSpec about_dialog_spec();
DialogSpec error_dialog_spec();

/** The unsaved-changes prompt of one frame. */
struct UnsavedPrompt {
    /** The project's name, without its unsaved marks. */
    std::string project{};
    std::optional<UnsavedChoice> answer{};
};

/** Content: the question naming the project in quotes and the note that
    unsaved changes are lost. Footer: "Don't save" at the left, then
    `unsaved_changes_buttons`.  [ui] */
void unsaved_changes_prompt(UnsavedPrompt& state, editors::Ui& ui, DialogPart part);
/** The footer's right-hand group: "Cancel", then "Save" filled with the
    accent at the right end.  [ui] */
void unsaved_changes_buttons(std::optional<UnsavedChoice>& answer, editors::Ui& ui);

/** The recovery prompt of one frame. */
struct RecoveryPrompt {
    /** Which project the autosave belongs to (`recovery_what`). */
    std::string what{};
    /** How old the autosave is (`recovery_age`); none hides the row. */
    std::optional<std::string> age{};
    std::optional<RecoveryChoice> answer{};
};

/** Content: the sentence naming the project, the "Autosaved" row when the
    age is known, and the note on what closing keeps. Footer: "Discard" at
    the left, then `recovery_button`.  [ui] */
void recovery_prompt(RecoveryPrompt& state, editors::Ui& ui, DialogPart part);
/** One row of the content: the caption at 13 points in a 200 × 24 cell,
    then the age as an ordinary label.  [ui] */
void recovery_age_row(std::string_view caption, editors::Rgba caption_colour, std::string_view age,
                      editors::Ui& ui);
/** The footer's right-hand group: "Recover", filled with the accent.  [ui] */
void recovery_button(std::optional<RecoveryChoice>& answer, editors::Ui& ui);

/** The project file's stem in straight double quotes (each ill-formed
    sequence shown as U+FFFD), or "an untitled project" without one.  [any] */
std::string recovery_what(const std::optional<std::filesystem::path>& project);
/** "{n} s ago" under a minute, "{n} min ago" under an hour, "{n} h ago"
    under a day, else "{n} days ago"; whole units, rounded down.  [any] */
std::string recovery_age_text(std::int64_t seconds);
/** The age of the autosave file at `now`, read from its modification time;
    none when that cannot be read or lies after `now`.  [any] */
std::optional<std::string> recovery_age(const std::filesystem::path& autosave,
                                        std::chrono::system_clock::time_point now);

/** The About dialog of one frame. */
struct AboutState {
    /** The running version, "0.2.0". */
    std::string version{};
    /** Opens a web address in the browser. */
    std::function<void(const std::string&)> open_address{};
    /** Set by "Close". */
    bool done = false;
};

/** Content: "This copy" with the version row, then "Credits" in their
    panel. Footer: "Source code" (the site's source page in the browser),
    "Copy the version" (`version_line` to the clipboard), and "Close" at the
    right end.  [ui] */
void about_body(AboutState& state, editors::Ui& ui, DialogPart part);
/** One row of the content: the caption at 13 points in a 200 × 24 cell,
    then the value as an ordinary label.  [ui] */
void about_version_row(std::string_view caption, editors::Rgba caption_colour,
                       std::string_view value, editors::Ui& ui);
/** The credits, two groups under their headings.  [ui] */
void about_credits(editors::Ui& ui);

/** The credits panel's paint. */
struct CreditsLook {
    editors::Rgba fill;
    editors::Rgba border;
    float radius = 0.0f;
    friend bool operator==(const CreditsLook&, const CreditsLook&) = default;
};
/** Dark: the well colour at 75 %, bordered with the deepest shade; light:
    white, bordered with the deepest shade halfway to white. Corners: the
    palette's radius + 2.  [any] */
CreditsLook credits_look(const editors::Palette& palette) noexcept;

/** What "Copy the version" copies: "Orvella {version} ({system}
    {processor})" with the system and processor of the build, no line
    end.  [any] */
std::string version_line(std::string_view version);

/** The Error dialog of one frame. */
struct ErrorState {
    std::string message{};
    /** Set by "OK". */
    bool done = false;
};

/** Content: the message. Footer: "Copy the message" at the left, "OK" at
    the right end.  [ui] */
void error_body(ErrorState& state, editors::Ui& ui, DialogPart part);

} // namespace orvella::ui
