#pragma once
/** The update window, which tells this installation how to get a newer
    release, and the question that asks whether to look for one once a day.
    Both are dialog cards drawn by the application frame, which carries out
    their answers after drawing.  [ui] */

#include "orvella/ui/dialogs/dialog_window.hpp"
#include "windows/update_window/update_check.hpp"
#include "windows/update_window/update_download.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace orvella::ui {

/** What the window's buttons asked for in one frame. */
struct UpdateAnswers {
    bool close = false;
    bool open_link = false;
    bool open_file = false;
    bool start_download = false;
};

/** One frame's inputs of the window. */
struct UpdateWindowInputs {
    Installation install{};
    const DownloadState& download;
    UpdateAnswers answers{};
};

/** "Version {version} available", floating, 500 wide.  [ui] */
DialogSpec update_window_spec(const Release& release);
/** The content (the kind's explanation, the command or the download's
    state) or the footer's buttons.  [ui] */
void update_window_body(editors::Ui& ui, DialogPart part, UpdateWindowInputs& inputs);
/** The footer's buttons for the kind and the download's state.  [ui] */
void update_window_buttons(editors::Ui& ui, Installation install, const DownloadState& download,
                           UpdateAnswers& answers);
/** The command with a "Copy" button that puts it on the clipboard.  [ui] */
void command_copy_row(editors::Ui& ui, std::string_view command);

/** The terminal command of a package installation with the program's
    repository; none for the others.  [any] */
std::optional<std::string_view> update_command(Installation install);
/** Where "Download" and its kin lead: the site's "get/<asset>" for kinds
    with an asset, else the release's page.  [any] */
std::string update_link(Installation install, const Release& release);
/** "{done} / {total} MB" and the bar's fraction for a running download.  [any] */
std::string download_progress_text(std::uint64_t received, std::uint64_t total);
float download_fraction(std::uint64_t received, std::uint64_t total) noexcept;

/** "New versions", modal, 460 wide.  [ui] */
DialogSpec update_question_spec();
/** The question's text and note, or its two buttons.  [ui] */
void update_question_body(editors::Ui& ui, DialogPart part, std::optional<bool>& answer);
void update_question_buttons(editors::Ui& ui, std::optional<bool>& answer);

} // namespace orvella::ui
