#pragma once
/** The crash report window, offered at start when earlier runs left crash
    files, and the feedback window for bugs and ideas. Both are dialog cards
    the application frame draws; their bodies write what the user asked for
    into flags the frame carries out after drawing.  [ui] */

#include "orvella/ui/dialogs/dialog_window.hpp"
#include "windows/reports/report_send.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace orvella::ui {

/** What the crash report window's buttons asked for in one frame. */
struct CrashAnswers {
    bool send = false;
    bool discard = false;
};

/** "Orvella closed unexpectedly", modal, 620 wide.  [ui] */
DialogSpec crash_report_spec();
/** "Report a bug or an idea", floating, 600 wide.  [ui] */
DialogSpec feedback_spec();

/** The message for `count` crash files, singular below two.  [any] */
std::string crash_report_message(std::size_t count);
/** The note naming the site's domain.  [any] */
std::string feedback_note();

/** Whether "Send the message" can send: no send under way, and title and
    details hold more than white space.  [any] */
bool feedback_ready(const FeedbackForm& form);

/** The crash window's content (message, comment, email, the box, the
    preview of `newest`) or its footer (status and buttons).  [ui] */
void crash_report_window_body(editors::Ui& ui, DialogPart part, CrashForm& form, std::size_t count,
                              std::string_view newest, CrashAnswers& answers);
/** The feedback window's content or footer; a send starts from the footer,
    `close` is set by "Cancel" and "Close".  [ui] */
void feedback_window_body(editors::Ui& ui, DialogPart part, FeedbackForm& form, bool& close);

} // namespace orvella::ui
