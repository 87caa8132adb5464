// The App's update check, its window and question, and the checked download.
#include "orvella/ui/frame/app.hpp"

#include "dialogs/open_in_browser.hpp"
#include "windows/update_window/update_state.hpp"
#include "windows/update_window/update_window.hpp"

#include <orvella/editors/text/translation.hpp>

#include <thread>

namespace orvella::ui {

namespace {

// The longest wait between two looks at a running download, so its progress keeps moving without
// user input.
constexpr std::chrono::milliseconds k_download_repaint{ 250 };

} // namespace

std::shared_ptr<UpdateState> App::make_update_state() { return std::make_shared<UpdateState>(); }

// Starts at most one check per run and per UTC day. The flag is set only after consent, so an
// earlier refusal in this run does not block it.
void App::maybe_start_update_check() {
    UpdateState& u = *update_;
    if (u.check_started)
        return;
    // Probed every frame until consent is given: a later answer in this run
    // still starts the check.
    if (install_kind().kind == InstallKind::Sandboxed)
        return;
    if (prefs_.check_updates != true)
        return;
    u.check_started = true;
    const std::string today = utc_date_today();
    // The flag above is already set here, so a run that finds today's check done does not try
    // again, even past midnight.
    if (prefs_.updates_checked == today)
        return;
    prefs_.updates_checked = today;
    auto [sender, receiver] = ReleaseChannel::open();
    u.receiver.emplace(std::move(receiver));
    // The thread is detached and owns the sending end; the answer reaches the App through the
    // receiver kept in update_.
    std::thread(run_update_check, std::move(sender)).detach();
    // Saved before the answer comes, so a failing check still counts for today.
    save_layout(prefs_.layout);
}

void App::poll_update_check() {
    UpdateState& u = *update_;
    if (!u.receiver)
        return;
    // The outer optional says whether a message came, the inner one whether it holds a release.
    std::optional<std::optional<Release>> message;
    if (u.receiver->take(message) != ReleaseChannel::Look::Arrived)
        return;
    // One answer per check: dropping the receiver makes later polls return at once. The release
    // lives in message, not in the receiver, and stays valid.
    u.receiver.reset();
    const std::optional<Release>& release = *message;
    if (release && is_newer_version(release->version, k_program_version))
        u.available = release;
    else
        u.available.reset();
    status_.newer_version = u.available ? std::optional(u.available->version) : std::nullopt;
}

// Does nothing when this kind of install has no asset word or no newer release is known.
void App::start_update_download() {
    UpdateState& u = *update_;
    const auto word = asset_word(install_kind().kind);
    if (!word || !u.available)
        return;
    auto progress = std::make_shared<DownloadProgress>();
    auto [sender, receiver] = DownloadChannel::open();
    // The thread gets copies of the version and the word, and shares progress with the window. The
    // App's own pointer is moved only afterwards.
    std::thread(run_update_download, std::move(sender), u.available->version, std::string(*word), progress).detach();
    u.download = DownloadRunning{ std::move(progress), std::move(receiver) };
}

void App::poll_update_download(std::chrono::milliseconds& repaint_delay) {
    UpdateState& u = *update_;
    auto* running = std::get_if<DownloadRunning>(&u.download);
    if (!running)
        return;
    std::optional<DownloadResult> result;
    switch (running->receiver.take(result)) {
    case DownloadChannel::Look::Waiting:
        repaint_delay = std::min(repaint_delay, k_download_repaint);
        return;
    // The sending end went away without a result, which is shown as a failure and not waited on
    // forever.
    case DownloadChannel::Look::Ended:
        u.download = DownloadFailed{ std::string(editors::tr("The download stopped")) };
        return;
    case DownloadChannel::Look::Arrived: break;
    }
    // result is a local on purpose: assigning u.download destroys the state that running points
    // to.
    if (auto* file = std::get_if<std::filesystem::path>(&*result))
        u.download = DownloadDone{ *file };
    else
        u.download = DownloadFailed{ std::get<std::string>(*result) };
}

void App::cancel_update_download() {
    status_.update_window_open = false;
    UpdateState& u = *update_;
    if (auto* running = std::get_if<DownloadRunning>(&u.download)) {
        // A detached thread cannot be joined, so it is told to stop through the shared flag. The
        // thread's own pointer keeps progress alive after the state is replaced. A finished or
        // failed download is left as it is.
        running->progress->cancel = true;
        u.download = DownloadIdle{};
    }
}

void App::open_downloaded_update() {
    UpdateState& u = *update_;
    const auto* done = std::get_if<DownloadDone>(&u.download);
    if (!done)
        return;
    // A returned text means the program could not be started, and the window then shows it. On
    // success the App quits by the normal route, so unsaved projects are still asked about.
    if (auto failure = start_program("xdg-open", done->file.string())) {
        u.download = DownloadFailed{ *failure };
        return;
    }
    status_.update_window_open = false;
    quit();
}

void App::update_window(editors::Ui& ui, std::chrono::milliseconds& repaint_delay) {
    UpdateState& u = *update_;
    if (!u.available || !status_.update_window_open)
        return;
    poll_update_download(repaint_delay);
    UpdateWindowInputs inputs{ install_kind(), u.download };
    const bool closed = show_dialog(ui, update_window_spec(*u.available), [&](editors::Ui& body, DialogPart part) {
        update_window_body(body, part, inputs);
    });
    // Acted on after the dialog has been drawn, because the handlers replace the download state
    // that the body was given.
    const UpdateAnswers answers = inputs.answers;
    if (answers.start_download)
        start_update_download();
    if (answers.open_link)
        open_web_address(update_link(inputs.install, *u.available));
    if (answers.open_file)
        open_downloaded_update();
    if (answers.close || closed)
        cancel_update_download();
}

void App::update_question(editors::Ui& ui) {
    // The setup assistant settles the same preference when it finishes, so the question waits for
    // it.
    if (setup_.open || setup_requested_)
        return;
    if (install_kind().kind == InstallKind::Sandboxed || prefs_.check_updates.has_value())
        return;
    std::optional<bool> answer;
    const bool closed = show_dialog(ui, update_question_spec(), [&](editors::Ui& body, DialogPart part) {
        update_question_body(body, part, answer);
    });
    // Closing without an answer is stored as a no, since an unset preference would bring the
    // question back in the next frame.
    if (closed && !answer)
        answer = false;
    if (!answer)
        return;
    prefs_.check_updates = *answer;
    save_layout(prefs_.layout);
}

} // namespace orvella::ui
