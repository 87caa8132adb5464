#pragma once
/** What the two report windows send and how: their forms, the JSON bodies
    built from them, and the one path every report takes, a POST to the
    maker's site by a detached worker whose answer the interface thread
    polls without waiting.  [any] */

#include "windows/update_window/one_message.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvella::ui {

/** The worker's answer: none for success, else the failure's text. */
using ReportOutcome = std::optional<std::string>;
using ReportChannel = OneMessage<ReportOutcome>;

struct SendIdle {};
struct SendSending {
    ReportChannel::Receiver receiver;
};
struct SendSent {};
struct SendFailed {
    std::string message{};
};
/** One form's last send. */
using SendState = std::variant<SendIdle, SendSending, SendSent, SendFailed>;

/** A JSON object; its members are written in byte order of their names. */
using ReportBody = nlohmann::json;

enum class FeedbackKind : std::uint8_t { Bug, Idea, Other };

/** The feedback window's form, kept for the whole run. */
struct FeedbackForm {
    std::string title{};
    std::string details{};
    std::string email{};
    SendState send{ SendIdle{} };
    bool is_open = false;
    bool attach = true;
    FeedbackKind kind = FeedbackKind::Bug;

    /** Opens the window with a fresh form; an open window keeps all.  [any] */
    void open();
};

/** The crash report window's form, kept for the whole run. */
struct CrashForm {
    /** The crash files found at start, newest last. */
    std::vector<std::filesystem::path> pending{};
    /** The newest one's text as read once at start (`read_crash_report`),
        for the preview; empty when it cannot be read. */
    std::string newest{};
    std::string comment{};
    std::string email{};
    SendState send{ SendIdle{} };
    bool scanned = false;
    bool always_send = false;
};

/** Both forms, kept by the application for the whole run. */
struct ReportForms {
    CrashForm crash{};
    FeedbackForm feedback{};
};

/** "bug", "idea" or "other".  [any] */
std::string_view feedback_kind_word(FeedbackKind kind) noexcept;

/** The email member: the field trimmed of white space when it looks like
    an address, else null.  [any] */
nlohmann::json email_member(std::string_view field);

/** The feedback body: details (the header and the log's end when attached,
    else null), email, kind, os, text, title and version.  [any] */
ReportBody feedback_body(const FeedbackForm& form);
/** The crash body: the trimmed comment (present even when empty), email,
    os, the reports' texts in order, and version.  [any] */
ReportBody crash_body(const std::vector<std::string>& reports, std::string_view comment, std::string_view email);
/** Compact JSON, members in byte order of their names.  [any] */
std::string report_body_text(const ReportBody& body);

/** "the server answered 500 Internal Server Error"; a number without a
    standard phrase reads "<unknown status code>".  [any] */
std::string status_message(long status);

/** The limit for one whole send (120 s); a test shortens it, none goes back
    to the standard one.  [any] */
void override_report_timeout(std::optional<std::chrono::seconds> limit) noexcept;

/** The worker: one POST of `body` to the site's "report/{kind}"; any 2xx
    is success, another status or no answer a message.  [any] */
void run_report_send(std::string kind, ReportBody body, ReportChannel::Sender sender);

/** Starts a detached worker for `kind` and sets `state` to Sending; an
    earlier worker's answer is lost.  [any] */
void send_report(SendState& state, std::string kind, ReportBody body);

/** Sends every pending file that can be read, in order, as a crash body
    with the form's comment and email; the files are read by the send's
    worker, not by the caller.  [any] */
void collect_crash_report(CrashForm& form);

/** Takes a worker's answer without waiting: Sent on success, Failed with
    its message, Failed too when the worker ended without answering.
    Whether the state is still Sending.  [any] */
bool poll_report(SendState& state);

} // namespace orvella::ui
