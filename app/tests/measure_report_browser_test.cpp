// The measurement report as a user meets it: the built program writes a page
// of three fingerprints, a headless browser parses it, and every figure must
// also be well-formed XML. Skipped with a message when the browser is missing.

#include "orvella/testing/temp_dir.hpp"
#include "support/run_orvella.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// The spawned tools get this process's environment through it.
extern char** environ;

namespace orvella::app {
namespace {

namespace fs = std::filesystem;

// A fingerprint that reaches all eight charts, cut short of the full set of
// tones the measure command writes.
constexpr std::string_view k_fingerprint = R"({
  "name": "NAME",
  "rate": 48000,
  "latency": 3,
  "tones": [
    {"freq": 100.0, "level": -18.0, "gain_db": -0.4, "harmonics": [-70.0, -80.0, -90.0, -95.0], "thd_db": -69.5},
    {"freq": 1000.0, "level": -18.0, "gain_db": -0.2, "harmonics": [-80.0, -90.5, -99.0, -101.0], "thd_db": -79.6},
    {"freq": 10000.0, "level": -18.0, "gain_db": -1.5, "harmonics": [-75.0, null, null, null], "thd_db": -75.0},
    {"freq": 100.0, "level": -6.0, "gain_db": 0.0, "harmonics": [-50.0, -60.0, -70.0, -80.0], "thd_db": -49.6},
    {"freq": 1000.0, "level": -6.0, "gain_db": 0.1, "harmonics": [-60.0, -70.0, -80.0, -90.0], "thd_db": -59.6},
    {"freq": 1000.0, "level": 0.0, "gain_db": -2.0, "harmonics": [-OFFSET, -45.0, -50.0, -55.0], "thd_db": -38.8}
  ],
  "imd": [
    {"level": -18.0, "smpte_db": -80.0, "ccif_d2_db": -85.0, "ccif_d3_db": -90.0},
    {"level": 0.0, "smpte_db": -50.0, "ccif_d2_db": -55.0, "ccif_d3_db": -60.0}
  ],
  "memory": {"gain_after_db": 0.1, "gain_settled_db": 0.0, "h2_after_db": -60.0, "h2_settled_db": -70.0, "h3_after_db": -80.0, "h3_settled_db": -90.0, "recovery_ms": 40.0},
  "noise": {"rms_db": -96.3, "bands": [[31.5, -110.0], [1000.0, -112.0], [16000.0, -104.0]], "hum_db": -120.0},
  "crosstalk": [[100.0, -90.0], [1000.0, -85.0], [10000.0, -70.0]],
  "balance_db": 0.02
})";

// Fills the two placeholders of the template. The minus sign stands in the template, so an offset
// of "35.5" gives a harmonic of -35.5. The name goes in as it is, so it must not need JSON
// escapes. A missing placeholder makes replace throw.
std::string with(std::string text, std::string_view name, std::string_view offset) {
    text.replace(text.find("NAME"), 4, name);
    text.replace(text.find("OFFSET"), 6, offset);
    return text;
}

// Looks through the folders of PATH in order and falls back to /usr/bin when the variable is
// unset. Empty entries are skipped.
bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (!dir.empty() && ::access((fs::path(dir) / program).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

// The status stays -1 when the tool could not be started or was ended by a signal, so a comparison
// with 0 fails in both cases.
struct ToolRun {
    int status = -1;
    std::string out;
};

/** Runs a tool found on PATH, under a time limit, standard error discarded. */
ToolRun run_tool(std::vector<std::string> args) {
    // The timeout program runs the tool and ends it after 120 seconds with a nonzero status, so a
    // hanging browser fails the test and does not block it.
    args.insert(args.begin(), { "timeout", "120" });
    // These pointers refer to the strings in args, which must not change until the spawn is done.
    // The list has to end with a null pointer.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // Output goes to a temporary file and not to a pipe. A large page could fill a pipe and block
    // the child while this process waits for it to end.
    std::FILE* out = std::tmpfile();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fileno(out), 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ToolRun run;
    // posix_spawnp returns 0 on success and an error number otherwise; there is a child to wait
    // for only in the first case.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            run.status = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = testing::read_whole(out);
    std::fclose(out);
    return run;
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

/** The figures of the page, each as its own text. */
std::vector<std::string> figures(const std::string& page) {
    // The 9 is the length of the closing tag, which belongs to the piece. Each opening tag must
    // have a closing one after it.
    std::vector<std::string> out;
    for (auto at = page.find("<figure>"); at != std::string::npos; at = page.find("<figure>", at + 1))
        out.push_back(page.substr(at, page.find("</figure>", at) + 9 - at));
    return out;
}

TEST(MeasureReportInBrowser, ThreeFingerprintsGiveThreeRowsAndThreeLinesPerChart) {
    orvella::testing::TempDir dir;
    fs::create_directories(dir / "prints");
    // Two of the names hold characters that HTML must escape. The three offsets differ, so the
    // fingerprints do not draw identical lines.
    const std::pair<const char*, const char*> prints[] = { { "Desk A", "40.0" }, { "Tape & Co", "35.5" },
                                                           { "<Bus>", "31.0" } };
    for (std::size_t i = 0; i < 3; ++i) {
        std::ofstream file(dir / "prints" / ("p" + std::to_string(i) + ".json"), std::ios::binary);
        file << with(std::string(k_fingerprint), prints[i].first, prints[i].second);
    }
    const fs::path page_path = dir / "report.html";
    // HOME points into the temporary folder, so a lookup through it does not reach the home of
    // whoever runs the test.
    const auto run = testing::run_orvella({ "measure-report", (dir / "prints").string(), "--output", page_path.string() },
                                          { "HOME=" + dir.path().string(), "NO_COLOR=1" });
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "3 fingerprint(s) compared in " + page_path.string() + "\n");
    std::ifstream in(page_path, std::ios::binary);
    std::stringstream page;
    page << in.rdbuf();

    // HTML parsers repair broken markup silently, so the figures are also given to a strict XML
    // parser. A missing xmllint counts as a failure but lets the test go on, while a missing
    // browser skips the rest.
    if (on_path("xmllint")) {
        const auto texts = figures(page.str());
        ASSERT_EQ(texts.size(), 8u);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const fs::path figure = dir / ("figure" + std::to_string(i) + ".xml");
            // The temporary stream closes here, before xmllint opens the file.
            std::ofstream(figure, std::ios::binary) << texts[i];
            EXPECT_EQ(run_tool({ "xmllint", "--noout", figure.string() }).status, 0) << texts[i];
        }
    } else {
        ADD_FAILURE() << "xmllint is missing: scripts/install-deps installs libxml2-utils";
    }

    if (!on_path("chromium"))
        GTEST_SKIP() << "chromium is not installed (scripts/install-deps installs it); the page was not opened in a browser";
    // The page is our own file; the sandbox cannot start for root in a container.
    const auto dom = run_tool({ "chromium", "--headless", "--no-sandbox", "--disable-gpu",
                                "--user-data-dir=" + (dir / "browser").string(), "--dump-dom",
                                "file://" + page_path.string() });
    ASSERT_EQ(dom.status, 0);
    EXPECT_EQ(count(dom.out, "<table>"), 1u);
    EXPECT_EQ(count(dom.out, "<tr>"), 4u); // the header and three data rows
    // Three rows of eight columns; the header cells use another tag.
    EXPECT_EQ(count(dom.out, "<td>"), 3u * 8u);
    // A name escaped twice would show here as &amp;amp; and not match.
    EXPECT_NE(dom.out.find("Tape &amp; Co</td>"), std::string::npos);
    EXPECT_NE(dom.out.find("&lt;Bus&gt;</td>"), std::string::npos);
    const auto parsed = figures(dom.out);
    ASSERT_EQ(parsed.size(), 8u);
    for (const auto& figure : parsed) {
        EXPECT_EQ(count(figure, "<svg "), 1u);
        // One line per fingerprint, so grids and axes must be drawn with other elements.
        EXPECT_EQ(count(figure, "<polyline "), 3u) << figure.substr(0, 120);
    }
}

} // namespace
} // namespace orvella::app
