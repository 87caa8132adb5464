// The report bodies and their sending, against the tests' own HTTPS site.
#include "windows/reports/report_send.hpp"
#include "windows/reports/report_windows.hpp"

#include "support/local_site.hpp"
#include "support/temp_folder.hpp"

#include "dialogs/site_address.hpp"

#include <orvella/editors/text/translation.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace orvella::ui::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

/** Polls until the send is over (or `limit` passed). */
void until_done(SendState& state, std::chrono::seconds limit = 10s) {
    // The limit runs on the steady clock, so a change of the system time cannot stretch or cut it.
    // Passing it just ends the loop: the state stays as it is and the caller's own check then
    // fails, instead of the test hanging.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (poll_report(state) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
}

// Any state but SendFailed gives the placeholder, so the result can be streamed into a failure
// message without looking at the state first.
std::string failure_of(const SendState& state) {
    const auto* failed = std::get_if<SendFailed>(&state);
    return failed ? failed->message : "(not failed)";
}

// The form is opened before it is filled, because opening a closed form resets its fields. The
// blanks around the three texts are there to show trimming in the body; with `attach` off, the
// "details" member has to come out as null.
FeedbackForm typed_form() {
    FeedbackForm form;
    form.open();
    form.title = "  The meter freezes ";
    form.details = "\tAfter an hour of playing.\n";
    form.email = " me@example.org  ";
    form.attach = false;
    form.kind = FeedbackKind::Idea;
    return form;
}

TEST(ReportSend, TheFeedbackBodyIsCompactWithMembersInByteOrder) {
    LocalSite site;
    // 204 carries no body, so a success status alone has to be enough for SendSent.
    site.server.answer("/report/feedback", { 204, "" });
    FeedbackForm form = typed_form();
    send_report(form.send, "feedback", feedback_body(form));
    until_done(form.send);
    EXPECT_TRUE(std::holds_alternative<SendSent>(form.send)) << failure_of(form.send);
    const auto bodies = site.server.bodies("/report/feedback");
    ASSERT_EQ(bodies.size(), 1u);
    // The whole text is compared, so member order, missing spaces and nulls all count. What the
    // form calls `details` travels as "text", trimmed of its tab and line feed; the "details"
    // member is kept for the attached log. The "linux" and "0.2.0" values tie the test to the
    // platform and version it is built for.
    EXPECT_EQ(bodies[0], "{\"details\":null,\"email\":\"me@example.org\",\"kind\":\"idea\",\"os\":\"linux\","
                         "\"text\":\"After an hour of playing.\",\"title\":\"The meter freezes\",\"version\":\"0.2.0\"}");
    EXPECT_NE(site.server.last_headers().find("content-type: application/json"), std::string::npos);
    // `rfind` with position 0 can match at the very start and nowhere else, which makes it a
    // prefix test. The blank after the path proves that the path ends there, with no query behind
    // it.
    EXPECT_EQ(site.server.last_headers().rfind("POST /report/feedback ", 0), 0u);

    // Attached: the header and the log's end (no log in this process).
    form.attach = true;
    EXPECT_EQ(feedback_body(form)["details"], "Orvella 0.2.0 (official build)\nSystem: linux x86_64\n\nLog:\n");
}

TEST(ReportSend, AnEmailIsSentOnlyWhenItLooksLikeAnAddress) {
    // Outer blanks are trimmed before the test, so the first case passes. The others fail on a
    // blank inside, nothing before the at sign, no dot after it, and no text at all; each gives a
    // JSON null, not an empty string.
    const std::vector<std::pair<std::string, nlohmann::json>> cases = {
        { "  a@b.c\t", "a@b.c" }, { "a b@c.d", nullptr }, { "@x.y", nullptr }, { "a@b", nullptr }, { "", nullptr },
    };
    for (const auto& [field, member] : cases) {
        SCOPED_TRACE(field);
        EXPECT_EQ(email_member(field), member);
    }
}

TEST(ReportSend, TheCrashBodyCarriesEveryReadableFileInOrderAndAnEmptyComment) {
    LocalSite site;
    site.server.answer("/report/crash", { 200, "" });
    TempFolder dir("orvella-send-");
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the report reads it.
    std::ofstream(dir.path / "crash-1.txt") << "first \"report\"\n";
    // A folder under a report's name cannot be read as a text file. It sits between two good files
    // to show that an unreadable entry is skipped without ending the list or leaving a gap.
    fs::create_directories(dir.path / "crash-2.txt");
    std::ofstream(dir.path / "crash-3.txt") << "third";
    CrashForm form;
    form.pending = { dir.path / "crash-1.txt", dir.path / "crash-2.txt", dir.path / "crash-3.txt" };
    form.email = "not an address";
    // This call reads the pending files and also starts the send, so there is no `send_report`
    // here and `form.send` can be polled at once.
    collect_crash_report(form);
    until_done(form.send);
    EXPECT_TRUE(std::holds_alternative<SendSent>(form.send)) << failure_of(form.send);
    const auto bodies = site.server.bodies("/report/crash");
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0], "{\"comment\":\"\",\"email\":null,\"os\":\"linux\",\"reports\":[\"first \\\"report\\\"\\n\","
                         "\"third\"],\"version\":\"0.2.0\"}");
    // Without files "reports" is an empty array, not null or absent. Blank input still gives an
    // empty string for the comment and null for the email.
    EXPECT_EQ(report_body_text(crash_body({}, "  ", "")),
              "{\"comment\":\"\",\"email\":null,\"os\":\"linux\",\"reports\":[],\"version\":\"0.2.0\"}");
}

TEST(ReportSend, AnyStatusOutsideSuccessAndNoAnswerAtAllEndAsMessages) {
    LocalSite site;
    site.server.answer("/report/feedback", { 500, "" });
    SendState state{ SendIdle{} };
    send_report(state, "feedback", feedback_body(typed_form()));
    until_done(state);
    EXPECT_EQ(failure_of(state), "the server answered 500 Internal Server Error");
    EXPECT_EQ(status_message(404), "the server answered 404 Not Found");
    // A code without a reason phrase still keeps its number in the message, with a fixed text in
    // place of the phrase.
    EXPECT_EQ(status_message(799), "the server answered 799 <unknown status code>");

    // A server that never answers: the limit ends the send.
    site.server.answer("/report/crash", { .silent = true });
    // The shorter limit must be set before the send starts. It is taken back before the first
    // ASSERT below, since a failing ASSERT leaves the function and would hand the one-second limit
    // to later tests.
    override_report_timeout(1s);
    CrashForm form;
    collect_crash_report(form);
    // Twenty seconds of polling is well above the one-second report limit, so it is the send that
    // ends first and not the polling.
    until_done(form.send, 20s);
    override_report_timeout(std::nullopt);
    ASSERT_TRUE(std::holds_alternative<SendFailed>(form.send));
    // Leaving out the first letter lets the search match both "Timeout" and "timeout".
    EXPECT_NE(failure_of(form.send).find("imeout"), std::string::npos) << failure_of(form.send);
}

TEST(ReportSend, AWorkerThatEndsWithoutAnsweringIsAFailure) {
    SendState state{ SendIdle{} };
    {
        // Both ends belong to this block. The receiver is moved into the state and outlives it,
        // while the sender is destroyed at the closing brace without having sent anything, as when
        // a worker ends early.
        auto [sender, receiver] = ReportChannel::open();
        state = SendSending{ std::move(receiver) };
        EXPECT_TRUE(poll_report(state));
    }
    // With the sender gone no answer can come, so polling has to report the end and turn the state
    // into SendFailed rather than wait on.
    EXPECT_FALSE(poll_report(state));
    EXPECT_FALSE(failure_of(state).empty());
    // `failure_of` returns a non-empty placeholder for other states too, so it takes this line to
    // prove that the send failed.
    EXPECT_TRUE(std::holds_alternative<SendFailed>(state));
}

TEST(FeedbackForm, OpeningStartsFreshUnlessAlreadyOpenAndBlanksAreNotReady) {
    FeedbackForm form = typed_form();
    form.open();
    EXPECT_EQ(form.title, "  The meter freezes ") << "open already: kept";
    // Clearing the flag by hand stands for closing the window. The typed text is still in the form
    // at this point, so the empty fields below are the work of `open`.
    form.is_open = false;
    form.open();
    EXPECT_TRUE(form.title.empty() && form.details.empty() && form.email.empty());
    EXPECT_TRUE(form.attach);
    EXPECT_EQ(form.kind, FeedbackKind::Bug);
    EXPECT_TRUE(std::holds_alternative<SendIdle>(form.send));
    for (const auto& [title, details, ready] : std::vector<std::tuple<std::string, std::string, bool>>{
             { "A title", "Some details", true }, { " \t", "Some details", false }, { "A title", "\n ", false } }) {
        form.title = title;
        form.details = details;
        EXPECT_EQ(feedback_ready(form), ready) << title << "/" << details;
    }
    // The sender is kept in scope to the end of the test, so the send stays under way. Title and
    // details are both filled again, which leaves the running send as the one reason for the form
    // not to be ready.
    auto [sender, receiver] = ReportChannel::open();
    form.send = SendSending{ std::move(receiver) };
    form.title = "A title";
    form.details = "Some details";
    EXPECT_FALSE(feedback_ready(form)) << "a send under way";
}

TEST(CrashReportWindow, TheMessageCountsTheFiles) {
    // One file gives the singular without a number, and more give the count and the plural. The
    // rest of the sentence is left open by the prefix test.
    EXPECT_EQ(crash_report_message(1).rfind("Orvella stopped on an error. The report holds", 0), 0u);
    EXPECT_EQ(crash_report_message(12).rfind("Orvella stopped on an error 12 times. The reports hold", 0), 0u);
}

TEST(FeedbackWindow, TheNoteNamesTheSitesDomainInOneSentence) {
    // The site address and the language are set for the whole process. A destructor resets them
    // however the test ends, so later tests do not see this address or French labels.
    struct Restore {
        ~Restore() {
            override_site_address(std::nullopt);
            editors::set_language(editors::InterfaceLanguage::English);
        }
    } restore;
    // The port and the path are there to be dropped: from this address the note may show the host
    // name alone.
    override_site_address("https://reports.example.org:8443/orvella");
    const std::pair<editors::InterfaceLanguage, const char*> cases[] = {
        { editors::InterfaceLanguage::English,
          "Neither audio nor projects are ever sent. Sent through reports.example.org." },
        { editors::InterfaceLanguage::French,
          "Ni l'audio ni les projets ne sont jamais envoy\u00E9s. Envoi via reports.example.org." },
    };
    for (const auto& [language, note] : cases) {
        editors::set_language(language);
        EXPECT_EQ(feedback_note(), note);
    }
}

} // namespace
} // namespace orvella::ui::test
