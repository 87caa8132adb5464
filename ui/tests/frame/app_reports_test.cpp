// The crash files of earlier runs and the feedback window through the real
// App in a window on a private X server, against a local HTTPS site: what
// is sent only after consent, what is deleted, and what the preference keeps.
#include "frame/crash_listing.hpp"
#include "support/local_site.hpp"
#include "support/window_rig.hpp"

#include "windows/reports/report_send.hpp"

#include "orvella/ui/windows/crash_capture.hpp"

#include <orvella/testing/sparse_file.hpp>

#include <imgui_internal.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

namespace orvella::ui::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* k_prompt = "Orvella closed unexpectedly";

/** A run that finds `files` crash files (named crash-1.txt, …) waiting,
    then what `more` leaves in the folder. */
struct ReportsRig {
    LocalSite site{};
    std::optional<WindowRig> t{};
    fs::path crashes{};

    explicit ReportsRig(int files, std::optional<bool> always = std::nullopt, int status = 204,
                        const std::function<void(const fs::path&)>& more = {}) {
        site.server.answer("/report/crash", { status, "" });
        site.server.answer("/report/feedback", { status, "" });
        t.emplace(editors::Vec2{ 1000, 640 }, [&](AppRig& r) {
            crashes = r.dir.path() / "config" / "orvella" / "crashes";
            fs::create_directories(crashes);
            for (int i = 1; i <= files; ++i)
                std::ofstream(crashes / ("crash-" + std::to_string(i) + ".txt")) << "report " << i;
            if (more)
                more(crashes);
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

/** The texts painted inside the "What is sent" scroll area (in its font,
    below the email row), top down. */
std::vector<editors::Shape> preview_lines(const editors::PaintRecording& rec) {
    std::vector<editors::Shape> lines;
    const auto email = WindowRig::painted(rec, "Your email");
    for (const editors::Shape& s : rec)
        if (email && s.kind == editors::Shape::Kind::Text && s.font.family == editors::monospace_family &&
            s.font.size == 10.5f && s.rect.min.y > email->max.y)
            lines.push_back(s);
    return lines;
}

TEST(AppReports, WhatIsSentShowsEachLineOfTheReportBelowTheOneBefore) {
    const std::vector<std::string> lines = {
        "Orvella 0.2.0 (official build)", "System: linux x86_64", "Date: 1700000000 (Unix time)", "Thread: main",
        "Panic: SIGSEGV: invalid memory access at 0x10", "At: unknown", "", "Backtrace:",
        "./orvella(+0x1a2b3c) [0x55d0c01a2b3c]", "", "Log:", "[info] Orvella starting", "[info] audio: 48000 Hz",
    };
    ReportsRig u(0, std::nullopt, 204, [&](const fs::path& folder) {
        std::ofstream out(folder / "crash-1700000000.txt");
        for (const std::string& line : lines)
            out << line << "\n";
    });
    if (!u.w().ready())
        GTEST_SKIP() << u.w().error;
    u.w().frame(2);
    open_what_is_sent(u.w());
    const std::vector<editors::Shape> painted = preview_lines(u.w().record());
    ASSERT_EQ(painted.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_EQ(painted[i].text, lines[i]) << "one line a row";
        if (i > 0) {
            EXPECT_GE(painted[i].rect.min.y, painted[i - 1].rect.max.y - 0.5f) << "below the line before";
        }
    }
}

// A crash file a gigabyte long: read once when the window starts, its
// start and its end only; the frames that show it and the send read no file.
TEST(AppReports, AHugeCrashFileIsReadOnceAtStartOnlyAtItsStartAndEnd) {
    constexpr std::uint64_t size = std::uint64_t{ 1 } << 30;
    const std::string head = "Orvella 0.2.0 (official build)\nPanic: first words\n";
    const std::string tail = "\nLog:\nthe last words\n";
    ReportsRig u(1, std::nullopt, 204, [&](const fs::path& folder) {
        ASSERT_TRUE(orvella::testing::make_sparse(folder / "crash-2.txt", size, head, tail));
    });
    if (!u.w().ready())
        GTEST_SKIP() << u.w().error;
    EXPECT_LE(u.form().newest.size(), k_report_head_bytes + k_report_tail_bytes);
    // What a frame would read now is not what the window shows.
    std::ofstream(u.crashes / "crash-2.txt") << "written after the start";
    u.w().frame(2);
    EXPECT_EQ(u.form().pending.size(), 2u);
    EXPECT_TRUE(u.w().paints(k_prompt));
    open_what_is_sent(u.w());
    const editors::PaintRecording rec = u.w().record();
    EXPECT_TRUE(WindowRig::painted(rec, "Panic: first words"));
    EXPECT_TRUE(WindowRig::painted(rec, "the last words"));
    EXPECT_FALSE(WindowRig::painted(rec, "written after the start"));

    std::ofstream(u.crashes / "crash-1.txt") << "report 1 again";
    ASSERT_TRUE(u.w().click_text("Send the report"));
    u.until_sent(u.form().send);
    const auto bodies = u.site.server.bodies("/report/crash");
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_NE(bodies[0].find("\"reports\":[\"report 1 again\",\"written after the start\"]"), std::string::npos)
        << "the files are read when they are sent";
}

/** A child of this test that takes the crash hook as the window's start
    does and then faults; it leaves its crash file in `crashes`. */
void fault_in_a_child(const fs::path& crashes) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The sanitizers' own report of the fault is not this test's output.
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDERR_FILENO);
        const rlimit no_core{ 0, 0 };
        ::setrlimit(RLIMIT_CORE, &no_core);
        install_panic_hook(std::nullopt, crashes);
        void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<volatile int*>(page) = 1;
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
}

TEST(AppReports, ABadMemoryAccessOfTheLastRunIsOfferedAtTheNextStart) {
    orvella::testing::TempDir run;
    // Faulted before this test's window and its threads exist.
    fault_in_a_child(run / "crashes");
    ReportsRig u(0, std::nullopt, 204, [&](const fs::path& folder) {
        for (const auto& file : fs::directory_iterator(run / "crashes"))
            fs::copy_file(file.path(), folder / file.path().filename());
    });
    if (!u.w().ready())
        GTEST_SKIP() << u.w().error;
    u.w().frame(2);
    EXPECT_TRUE(u.w().paints(k_prompt));
    open_what_is_sent(u.w());
    bool named = false;
    for (const editors::Shape& line : preview_lines(u.w().record()))
        named = named || line.text.starts_with("Panic: SIGSEGV: invalid memory access at 0x");
    EXPECT_TRUE(named);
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
