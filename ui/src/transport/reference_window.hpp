#pragma once
/** The reference track window: the song the mix is compared with, how loud
    each of them is, whether the song plays at the mix's loudness, and
    which of the two is heard. The body changes nothing: it reads the
    document and reports what the user asked for; the host carries it out
    (the file dialog, the project's reference as undo steps, the engine's
    listening switch).

    Interface thread only, inside a toolkit window.  [ui] */

#include <orvella/core/project.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace orvella::ui {

class Document;
class FileDialogs;

/** What the body asks for in one frame. */
struct ReferenceWindowResult {
    bool choose = false;
    bool remove = false;
    /** Hear the reference (true) or the mix (false); none: unchanged. */
    std::optional<bool> listen{};
    /** Match the reference's level to the mix; none: unchanged. */
    std::optional<bool> matched{};
};

/** The answer key of the window's file dialog. */
inline constexpr std::string_view k_reference_dialog_key = "reference";
inline constexpr float k_reference_window_width = 500.0f;

/** The last component of `path`, trailing separators ignored; empty when it
    is not a name ("/", "..").  [any] */
std::string reference_file_name(std::string_view path);

/** "-13.8 LUFS": one decimal.  [any] */
std::string loudness_text(double lufs);

/** How the reference compares with a measured mix: about as loud within
    half a dB, else louder or softer by the difference. None while the
    reference is being measured or the mix is not (infinite, not a number
    or absent), as the window then shows other texts.  [ui] */
std::optional<std::string> reference_comparison(std::optional<double> reference, std::optional<double> mix);

/** The level the matched reference plays at: mix − reference within
    −30 … +30 dB when the reference is set and matched, both are measured
    and finite; else 0.  [any] */
double reference_match_gain(const std::optional<ReferenceTrack>& reference, std::optional<double> reference_lufs,
                            std::optional<double> mix);

/** Draws the body, or with `footer` the listening line and the footer
    button; writes only into `result`.  [ui] */
void reference_window(editors::Ui& ui, const Document& document, const std::optional<ReferenceTrack>& reference,
                      ReferenceWindowResult& result, bool listening, bool footer);

/** One frame of the open window: shows it and carries out what it asked
    for. A choice opens the file dialog under "reference" unless one waits
    there; its answer is taken only in a frame the window is open, so one
    given after closing lands when it opens again. No `dialogs`: nothing
    can be chosen.  [ui] */
void reference_window_host(editors::Ui& ui, Document& document, FileDialogs* dialogs);

} // namespace orvella::ui
