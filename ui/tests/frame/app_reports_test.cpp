// The crash files of earlier runs and the feedback window through the real
// App in a window on a private X server, against a local HTTPS site: what
// is sent only after consent, what is deleted, and what the preference keeps.
#include "frame/crash_listing.hpp"
#include "support/local_site.hpp"
#include "support/window_rig.hpp"

#include "windows/reports/report_send.hpp"

#include <imgui_internal.h>

#include <fstream>
#include <thread>

namespace orvella::ui::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* k_prompt = "Orvella closed unexpectedly";

/** A run that finds `files` crash files (named crash-1.txt, …) waiting. */
struct ReportsRig {
    LocalSite site{};
    std::optional<WindowRig> t{};
    fs::path crashes{};

    explicit ReportsRig(int files, std::optional<bool> always = std::nullopt, int status = 204) {
        site.server.answer("/report/crash", { status, "" });
        site.server.answer("/report/feedback", { status, "" });
        t.emplace(editors::Vec2{ 1000, 640 }, [&](AppRig& r) {
            crashes = r.dir.path() / "config" / "orvella" / "crashes";
            fs::create_directories(crashes);
            for (int i = 1; i <= files; ++i)
                std::ofstream(crashes / ("crash-" + std::to_string(i) + ".txt")) << "report " << i;
            r.adjust = [this, always](AppStart& start) {
                start.prefs.send_crash_reports = always;
                start.crashes = crashes;
            };
        });
    }
    WindowRig& w() { return *t; }
    CrashForm& form() { return w().app->report_forms().crash; }
    std::size_t left() { return pending_crash_reports(crashes).size(); }
    /** Frames until the send in `state` is over (or a few seconds passed). */
    void until_sent(const SendState& state) {
        for (int i = 0; i < 300 && std::holds_alternative<SendSending>(state); ++i) {
            w().frame();
            std::this_thread::sleep_for(10ms);
        }
        w().frame(2);
    }
};

TEST(CrashListing, OnlyNamedTextFilesSortedByName) {
    orvella::testing::TempDir dir;
    for (const char* name : { "crash-20.txt", "notes.txt", "crash-1.log", ".txt", "crash-100.txt" })
        std::ofstream(dir / name) << "x";
    EXPECT_EQ(pending_crash_reports(dir.path()),
              (std::vector<fs::path>{ dir / "crash-100.txt", dir / "crash-20.txt", dir / "notes.txt" }));
    EXPECT_TRUE(pending_crash_reports(dir / "missing").empty());
    EXPECT_TRUE(pending_crash_reports(std::nullopt).empty());
}

TEST(AppReports, WithoutConsentNothingLeavesAndEveryWayOfDecliningDeletes) {
    struct Decline {
        const char* name;
        std::function<void(WindowRig&)> act;
    };
    const std::vector<Decline> cases = {
        { "Don't send", [](WindowRig& w) { ASSERT_TRUE(w.click_text("Don't send")); } },
        { "Escape", [](WindowRig& w) { w.key(editors::Key::Escape); } },
        { "the backdrop", [](WindowRig& w) { w.click({ 3, 320 }); } },
    };
    for (const auto& c : cases) {
        for (std::optional<bool> preference : { std::optional<bool>{}, std::optional<bool>{ false } }) {
            SCOPED_TRACE(c.name);
            ReportsRig u(2, preference);
            if (!u.w().ready())
                GTEST_SKIP() << u.w().error;
            u.w().frame(3);
            EXPECT_TRUE(u.w().paints(k_prompt));
            EXPECT_EQ(u.site.server.all_requests(), 0);
            u.form().always_send = true;
            c.act(u.w());
            u.w().frame(3);
            EXPECT_FALSE(u.w().paints(k_prompt));
            EXPECT_EQ(u.left(), 0u);
            EXPECT_EQ(u.site.server.all_requests(), 0);
            EXPECT_EQ(u.w().app->prefs().send_crash_reports, preference) << "a ticked box alone changes nothing";
            for (const UiPrefs& saved : u.w().r.saved_ui)
                EXPECT_EQ(saved.send_crash_reports, preference);
        }
    }
}

/** Opens the closed "What is sent" section: a toolkit header under the
    email row, the box and 4 points of space. */
void open_what_is_sent(WindowRig& w) {
    const auto email = WindowRig::painted(w.record(), "Your email");
    ASSERT_TRUE(email);
    const ImGuiStyle& style = w.ui().context()->Style;
    const float frame = w.ui().context()->FontSize + 2 * style.FramePadding.y;
    const float y = email->center().y + 12.0f + style.ItemSpacing.y + frame + style.ItemSpacing.y + 4.0f +
                    style.ItemSpacing.y + frame / 2;
    w.click({ email->min.x + 100.0f, y });
}

TEST(AppReports, SendTheReportPostsEveryFileThenDeletesThem) {
    ReportsRig u(3);
    if (!u.w().ready())
        GTEST_SKIP() << u.w().error;
    u.w().frame(2);
    // The newest file is previewed; all are sent.
    open_what_is_sent(u.w());
    EXPECT_TRUE(u.w().paints("report 3"));
    EXPECT_FALSE(u.w().paints("report 1"));
    ASSERT_TRUE(u.w().click_text("Send the report"));
    u.until_sent(u.form().send);
    EXPECT_EQ(u.site.server.requests("/report/crash"), 1);
    const auto bodies = u.site.server.bodies("/report/crash");
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_NE(bodies[0].find("\"reports\":[\"report 1\",\"report 2\",\"report 3\"]"), std::string::npos);
    EXPECT_EQ(u.left(), 0u);
    EXPECT_FALSE(u.w().paints(k_prompt));
    EXPECT_EQ(u.w().app->prefs().send_crash_reports, std::nullopt);
}

TEST(AppReports, AlwaysSendStoresTheChoiceOnce) {
    ReportsRig u(1);
    if (!u.w().ready())
        GTEST_SKIP() << u.w().error;
    u.w().frame(2);
    u.form().always_send = true;
    ASSERT_TRUE(u.w().click_text("Send the report"));
    // Under the choice the send runs unseen.
    EXPECT_FALSE(u.w().paints(k_prompt));
    u.until_sent(u.form().send);
    EXPECT_EQ(u.w().app->prefs().send_crash_reports, true);
    ASSERT_FALSE(u.w().r.saved_ui.empty());
    EXPECT_EQ(u.w().r.saved_ui.back().send_crash_reports, true);
    EXPECT_EQ(u.left(), 0u);
}

TEST(AppReports, UnderTheStandingChoiceFilesGoAtStartAndAFailureShowsThePrompt) {
    {
        ReportsRig u(2, true);
        if (!u.w().ready())
            GTEST_SKIP() << u.w().error;
        u.w().frame();
        EXPECT_FALSE(u.w().paints(k_prompt));
        u.until_sent(u.form().send);
        EXPECT_EQ(u.site.server.requests("/report/crash"), 1);
        EXPECT_EQ(u.left(), 0u);
        EXPECT_FALSE(u.w().paints(k_prompt));
    }
    ReportsRig u(2, true, 500);
    u.w().frame();
    u.until_sent(u.form().send);
    EXPECT_TRUE(u.w().paints(k_prompt));
    EXPECT_TRUE(u.w().paints("Not sent: the server answered 500 Internal Server Error"));
    EXPECT_TRUE(u.form().always_send);
    EXPECT_EQ(u.left(), 2u) << "kept after a failure";
}

/** Clicks the field of the row labelled `label` and types `typed`. */
void type_into_row(WindowRig& w, std::string_view label, std::string typed) {
    const auto at = WindowRig::painted(w.record(), label);
    ASSERT_TRUE(at) << label;
    // The row's field starts right of the 200-point label cell.
    w.click({ at->min.x + 260.0f, at->center().y });
    w.type(std::move(typed));
    w.frame(2);
}

TEST(AppReports, TheFeedbackWindowFromTheHelpMenuSendsOnlyWhatItsButtonAsksFor) {
    ReportsRig u(0);
    if (!u.w().ready())
        GTEST_SKIP() << u.w().error;
    FeedbackForm& form = u.w().app->report_forms().feedback;
    u.w().frame(2);
    ASSERT_TRUE(u.w().click_text("Help"));
    ASSERT_TRUE(u.w().click_text("Report a bug or an idea…"));
    EXPECT_TRUE(u.w().paints("Report a bug or an idea"));
    // Blank title: the button is inert.
    form.title = "   ";
    form.details = "Something";
    ASSERT_TRUE(u.w().click_text("Send the message"));
    u.w().frame(3);
    EXPECT_EQ(u.site.server.all_requests(), 0);
    // Cancel closes and sends nothing; opening again starts empty.
    ASSERT_TRUE(u.w().click_text("Cancel"));
    EXPECT_FALSE(u.w().paints("Report a bug or an idea"));
    EXPECT_EQ(u.site.server.all_requests(), 0);
    u.w().app->run_action(u.w().ui(), Action::ReportIssue);
    EXPECT_TRUE(form.title.empty() && form.details.empty());
    u.w().frame(2);

    type_into_row(u.w(), "Title", "The meter freezes");
    type_into_row(u.w(), "Details", "After an hour");
    EXPECT_EQ(form.title, "The meter freezes");
    EXPECT_EQ(form.details, "After an hour");
    ASSERT_TRUE(u.w().click_text("Send the message"));
    u.until_sent(form.send);
    EXPECT_EQ(u.site.server.requests("/report/feedback"), 1);
    const auto bodies = u.site.server.bodies("/report/feedback");
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_NE(bodies[0].find("\"title\":\"The meter freezes\""), std::string::npos) << bodies[0];
    EXPECT_TRUE(u.w().paints("Sent. Thank you!"));
    EXPECT_FALSE(u.w().paints("Send the message"));
    ASSERT_TRUE(u.w().click_text("Close"));
    EXPECT_FALSE(form.is_open);
    EXPECT_FALSE(u.w().paints("Report a bug or an idea"));
}

TEST(AppReports, BothWindowsShowInOneFrameAndTheCrashPromptAnswersFirst) {
    ReportsRig u(1);
    if (!u.w().ready())
        GTEST_SKIP() << u.w().error;
    u.w().app->run_action(u.w().ui(), Action::ReportIssue);
    u.w().frame(2);
    const editors::PaintRecording rec = u.w().record();
    ASSERT_TRUE(WindowRig::painted(rec, k_prompt));
    ASSERT_TRUE(WindowRig::painted(rec, "Report a bug or an idea"));
    // Both show; the modal one owns the input, so the feedback window's
    // button does nothing while it is up.
    ASSERT_TRUE(u.w().click_text("Don't send"));
    EXPECT_EQ(u.left(), 0u);
    EXPECT_TRUE(u.w().paints("Report a bug or an idea"));
}

} // namespace
} // namespace orvella::ui::test
