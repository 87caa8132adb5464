// The App's crash reports of earlier runs and its feedback window.
#include "orvella/ui/frame/app.hpp"

#include "frame/crash_listing.hpp"
#include "orvella/ui/mixer/list_filters.hpp"
#include "orvella/ui/windows/crash_capture.hpp"
#include "windows/reports/report_windows.hpp"

#include <algorithm>

namespace orvella::ui {

namespace {

constexpr std::chrono::milliseconds k_send_repaint{ 100 };

// min() can only shorten the delay, so a faster repaint asked for elsewhere in the frame is kept.
void poll_send(SendState& state, std::chrono::milliseconds& repaint_delay) {
    if (poll_report(state))
        repaint_delay = std::min(repaint_delay, k_send_repaint);
}

} // namespace

std::vector<std::filesystem::path> pending_crash_reports(const std::optional<std::filesystem::path>& folder) {
    std::vector<std::filesystem::path> files;
    if (!folder)
        return files;
    std::error_code error;
    // The error_code form reports a missing or unreadable folder without throwing; the caller then
    // gets an empty list.
    std::filesystem::directory_iterator listing(*folder, error);
    if (error)
        return files;
    while (auto file = crash_report_files_next(listing))
        files.push_back(std::move(*file));
    // Directory order is unspecified. Sorting by path puts the file that list_crash_reports treats
    // as the newest at the back.
    std::sort(files.begin(), files.end());
    return files;
}

std::shared_ptr<ReportForms> App::make_report_forms() { return std::make_shared<ReportForms>(); }

void App::list_crash_reports() {
    CrashForm& form = reports_->crash;
    form.pending = pending_crash_reports(crashes_folder_);
    // No reports, or one that cannot be read, leaves the text empty.
    form.newest = form.pending.empty() ? std::string{} : read_crash_report(form.pending.back()).value_or(std::string{});
}

// True until the first step has run even if no reports exist, since that step sets up the form.
bool App::crash_reports_due() const noexcept { return !reports_->crash.scanned || !reports_->crash.pending.empty(); }

bool App::feedback_open() const noexcept { return reports_->feedback.is_open; }

// The first call fills the form and, under a standing consent, starts collecting at once. Later
// calls follow the sending and show the window until pending is empty, which ends the whole
// matter.
void App::crash_reports_step(editors::Ui& ui, std::chrono::milliseconds& repaint_delay) {
    CrashForm& form = reports_->crash;
    // The files were listed and the newest read when the App was made: a
    // frame reads none.
    if (!form.scanned) {
        form.scanned = true;
        form.always_send = prefs_.send_crash_reports == true;
        if (prefs_.send_crash_reports == true && !form.pending.empty())
            collect_crash_report(form);
    }
    if (form.pending.empty())
        return;
    poll_send(form.send, repaint_delay);
    // The files are deleted only now that sending has succeeded; a failure keeps them for the
    // window.
    if (std::holds_alternative<SendSent>(form.send)) {
        remove_crash_reports(form.pending);
        form.pending.clear();
        return;
    }
    // Sent under the standing choice: nothing shows unless it fails.
    if (std::holds_alternative<SendSending>(form.send) && prefs_.send_crash_reports == true)
        return;
    CrashAnswers answers;
    const std::size_t count = form.pending.size();
    const bool closed = show_dialog(ui, crash_report_spec(), [&](editors::Ui& body, DialogPart part) {
        crash_report_window_body(body, part, form, count, form.newest, answers);
    });
    if (answers.send) {
        // The ticked box becomes the standing choice before the report is collected, and is saved
        // right after.
        if (form.always_send)
            prefs_.send_crash_reports = true;
        collect_crash_report(form);
        if (form.always_send)
            save_layout(prefs_.layout);
    }
    // Closing the window counts as discarding: the report files are removed, so it does not ask
    // about them again.
    if (answers.discard || closed) {
        remove_crash_reports(form.pending);
        form.pending.clear();
    }
}

void App::feedback_step(editors::Ui& ui, std::chrono::milliseconds& repaint_delay) {
    FeedbackForm& form = reports_->feedback;
    // Polled before drawing, so the window shows this frame's sending state.
    poll_send(form.send, repaint_delay);
    bool close = false;
    const bool closed = show_dialog(ui, feedback_spec(), [&](editors::Ui& body, DialogPart part) {
        feedback_window_body(body, part, form, close);
    });
    form.is_open = !closed && !close;
}

} // namespace orvella::ui
