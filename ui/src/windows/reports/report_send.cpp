/*
 * Turns the feedback form or the waiting crash files into a JSON object, posts it from a detached
 * thread and brings the outcome back through a one-message channel. Both ways to start a send open
 * a channel, give its sending end to the worker and keep the receiving end in the form's
 * SendState, so the worker never touches the form. From then on poll_report has to be called until
 * it returns false; it is what moves the state on to sent or failed. The time limit is read by the
 * worker threads, hence atomic.
 */
#include "windows/reports/report_send.hpp"

#include "dialogs/dialog_controls.hpp"
#include "dialogs/site_address.hpp"
#include "orvella/ui/menus/menu_bar.hpp"
#include "orvella/ui/windows/crash_capture.hpp"
#include "dialogs/site_http.hpp"

#include <orvella/core/json/json_writer.hpp>
#include <orvella/core/text.hpp>

#include <atomic>
#include <thread>

namespace orvella::ui {

namespace {

constexpr long k_standard_timeout_s = 120;
std::atomic<long> g_timeout_s{ k_standard_timeout_s };

std::string trimmed(std::string_view text) { return std::string(trim_white_space(text)); }

// The header and the end of the log, when the user left the box ticked.
nlohmann::json details_member(bool attach) {
    if (!attach)
        return nullptr;
    std::string details = report_header() + "\nLog:\n";
    details += log_tail().text();
    return details;
}

} // namespace

void FeedbackForm::open() {
    // Replacing the form also clears the state of the last send, so this return is what keeps
    // typed text and a running send when an open window is asked for again.
    if (is_open)
        return;
    *this = FeedbackForm{};
    // Has to follow the reset, because a fresh form starts with is_open false.
    is_open = true;
}

std::string_view feedback_kind_word(FeedbackKind kind) noexcept {
    switch (kind) {
    case FeedbackKind::Bug: return "bug";
    case FeedbackKind::Idea: return "idea";
    case FeedbackKind::Other: return "other";
    }
    return "other";
}

nlohmann::json email_member(std::string_view field) {
    if (!looks_like_email(field))
        return nullptr;
    return trimmed(field);
}

ReportBody feedback_body(const FeedbackForm& form) {
    // The JSON library keeps members sorted by name, so the order of these assignments does not
    // affect the text sent.
    ReportBody body = ReportBody::object();
    body["details"] = details_member(form.attach);
    body["email"] = email_member(form.email);
    body["kind"] = std::string(feedback_kind_word(form.kind));
    body["os"] = std::string(k_build_system);
    body["text"] = trimmed(form.details);
    body["title"] = trimmed(form.title);
    body["version"] = std::string(k_program_version);
    return body;
}

ReportBody crash_body(const std::vector<std::string>& reports, std::string_view comment, std::string_view email) {
    ReportBody body = ReportBody::object();
    body["comment"] = trimmed(comment);
    body["email"] = email_member(email);
    body["os"] = std::string(k_build_system);
    // Made an array before the loop, so that an empty list is sent as [] and not as a missing
    // member.
    body["reports"] = nlohmann::json::array();
    for (const auto& text : reports)
        body["reports"].push_back(text);
    body["version"] = std::string(k_program_version);
    return body;
}

std::string report_body_text(const ReportBody& body) {
    project_file::JsonWriter writer(project_file::JsonWriter::Layout::compact);
    writer.value(body);
    return writer.take();
}

std::string status_message(long status) {
    return "the server answered " + std::to_string(status) + " " + std::string(http_reason_phrase(status));
}

void override_report_timeout(std::optional<std::chrono::seconds> limit) noexcept {
    g_timeout_s.store(limit ? static_cast<long>(limit->count()) : k_standard_timeout_s);
}

void run_report_send(std::string kind, ReportBody body, ReportChannel::Sender sender) {
    const std::string address = site_address() + "/report/" + kind;
    const TextAnswer answer = http_post_json(address, g_timeout_s.load(), report_body_text(body));
    // No answer at all is told apart from a bad one: 204 gives an empty outcome, 404 gives the
    // text of status_message, and a lost connection gives the transport's own failure text.
    if (!answer.answered) {
        sender.send(answer.failure.value_or("no answer"));
        return;
    }
    if (answer.status >= 200 && answer.status <= 299)
        sender.send(std::nullopt);
    else
        sender.send(status_message(answer.status));
}

void send_report(SendState& state, std::string kind, ReportBody body) {
    auto [sender, receiver] = ReportChannel::open();
    std::thread(run_report_send, std::move(kind), std::move(body), std::move(sender)).detach();
    state = SendSending{ std::move(receiver) };
}

// The worker gets copies of the paths, the comment and the email, so the form may change while it
// runs.
void collect_crash_report(CrashForm& form) {
    auto [sender, receiver] = ReportChannel::open();
    // However many files wait, the frame that asked for the send reads none.
    std::thread(
        [files = form.pending, comment = form.comment, email = form.email](ReportChannel::Sender answer) {
            std::vector<std::string> texts;
            for (const auto& file : files)
                if (auto text = read_crash_report(file))
                    texts.push_back(std::move(*text));
            // A file that could not be read is left out: three files with one unreadable send two
            // texts, and none readable still posts an empty list.
            run_report_send("crash", crash_body(texts, comment, email), std::move(answer));
        },
        std::move(sender))
        .detach();
    form.send = SendSending{ std::move(receiver) };
}

bool poll_report(SendState& state) {
    auto* sending = std::get_if<SendSending>(&state);
    if (!sending)
        return false;
    std::optional<ReportOutcome> outcome;
    switch (sending->receiver.take(outcome)) {
    case ReportChannel::Look::Waiting: return true;
    case ReportChannel::Look::Ended: state = SendFailed{ "the sending stopped without an answer" }; return false;
    case ReportChannel::Look::Arrived: break;
    }
    // Two optionals are nested here: the outer one is filled once the answer has arrived, the
    // inner one holds a text only on failure.
    if (*outcome)
        state = SendFailed{ **outcome };
    else
        state = SendSent{};
    return false;
}

} // namespace orvella::ui
