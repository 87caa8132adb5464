// The update check's pieces against a local HTTPS server: the version order,
// the install-kind probe in a temporary root, the release record, and the
// checked download with its checksums.
#include "support/local_site.hpp"

#include "windows/update_window/update_check.hpp"
#include "windows/update_window/update_download.hpp"

#include <orvella/testing/temp_dir.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace orvella::ui::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs the check on the calling thread, so the answer must already lie in the channel when `take`
// looks. The outer optional tells whether a message came, the inner one whether it holds a
// release. A missing message is recorded as a failure here, and the caller then gets nullopt, the
// same value as for "no release".
std::optional<Release> check_once() {
    auto [sender, receiver] = ReleaseChannel::open();
    run_update_check(std::move(sender));
    std::optional<std::optional<Release>> got;
    EXPECT_EQ(receiver.take(got), ReleaseChannel::Look::Arrived);
    return got ? *got : std::nullopt;
}

TEST(UpdateVersions, OrderAgainstTheRunningVersionAndTheParts) {
    struct Case {
        const char* release;
        bool newer;
    };
    for (const Case c : { Case{ "0.2.0.1", true }, { "0.10.0", true }, { "v0.2", false }, { "0.2.0-rc1", false },
                          { "0.2.0", false }, { "0.1.9", false } }) {
        SCOPED_TRACE(c.release);
        EXPECT_EQ(is_newer_version(c.release, "0.2.0"), c.newer);
    }
    // A missing part is not taken as zero: {1, 2, 0} is greater than {1, 2}, and the next line
    // shows that the reverse does not hold.
    EXPECT_TRUE(is_newer_version("1.2.0", "1.2"));
    EXPECT_FALSE(is_newer_version("1.2", "1.2.0"));
    EXPECT_FALSE(is_newer_version("v1.2", "1.2"));
    EXPECT_EQ(version_parts("vv1"), (std::vector<std::uint64_t>{ 1 }));
    // The piece "0rc1" is not wholly a number, so it ends the list and its leading 0 is not kept.
    EXPECT_EQ(version_parts("2.0rc1"), (std::vector<std::uint64_t>{ 2 }));
    // The text is cut at the hyphen before it is split at the dots. Without that cut the piece
    // "3-beta" would end the list at {1, 2}.
    EXPECT_EQ(version_parts("v1.2.3-beta.1"), (std::vector<std::uint64_t>{ 1, 2, 3 }));
    EXPECT_EQ(version_parts("+4.5"), (std::vector<std::uint64_t>{ 4, 5 }));
    EXPECT_EQ(version_parts("1..2"), (std::vector<std::uint64_t>{ 1 })) << "an empty piece ends the parts";
    // The second piece has twenty digits and lies above 18446744073709551615, the largest 64-bit
    // value. It is dropped, neither wrapped nor clamped.
    EXPECT_EQ(version_parts("1.99999999999999999999"), (std::vector<std::uint64_t>{ 1 })) << "overflow ends them";
    EXPECT_TRUE(version_parts("").empty());
}

TEST(UpdateProbe, EnvironmentFirstThenTheExecutablesPlaceThenThePackageTraces) {
    orvella::testing::TempDir root;
    // Each trace the probe looks for is moved under the temporary root, so packages installed on
    // the machine running the tests cannot change the result.
    InstallPaths paths;
    paths.dpkg_list = root.path() / "dpkg/orvella.list";
    paths.apt_source = root.path() / "apt/orvella.sources";
    paths.rpm_database = root.path() / "rpm";
    paths.yum_repository = root.path() / "yum/orvella.repo";
    auto make = [](const fs::path& p) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
    };
    // The probe asks the environment first, so these variables must be absent or the file traces
    // below would not be reached. Each test of a variable sets it again in a scope of its own.
    ScopedEnv no_flatpak("FLATPAK_ID", std::nullopt), no_snap("SNAP", std::nullopt),
        no_appimage("APPIMAGE", std::nullopt);
    // Only the executable's path differs from call to call. The paths are handed over anew each
    // time, while the traces build up on disk between the calls, so the order of the steps below
    // matters.
    auto probe_at = [&](const char* exe) {
        paths.executable = exe;
        set_install_paths(paths);
        return install_kind();
    };
    EXPECT_EQ(probe_at("/usr/bin/orvella"), (Installation{ InstallKind::Other, false })) << "no traces";
    make(paths.dpkg_list);
    EXPECT_EQ(probe_at("/usr/bin/orvella"), (Installation{ InstallKind::Deb, false }));
    // Any place below /usr counts as the package's, /usr/local included. The two paths after it do
    // not: /opt lies outside, and /usrx shares the letters but not the folder name.
    EXPECT_EQ(probe_at("/usr/local/bin/orvella"), (Installation{ InstallKind::Deb, false }));
    EXPECT_EQ(probe_at("/opt/orvella/bin/orvella"), (Installation{ InstallKind::Other, false }));
    EXPECT_EQ(probe_at("/usrx/bin/orvella"), (Installation{ InstallKind::Other, false }));
    make(paths.apt_source);
    // The second member tells whether the package source is set up as well. The kind alone comes
    // from the package list.
    EXPECT_EQ(probe_at("/usr/bin/orvella"), (Installation{ InstallKind::Deb, true }));
    // Removing the list rules out Deb, though the apt source file is still there. The Rpm result
    // below has the flag false, so that leftover source does not count for another package kind.
    fs::remove(paths.dpkg_list);
    fs::create_directories(paths.rpm_database);
    EXPECT_EQ(probe_at("/usr/bin/orvella"), (Installation{ InstallKind::Rpm, false }));
    make(paths.yum_repository);
    EXPECT_EQ(probe_at("/usr/bin/orvella"), (Installation{ InstallKind::Rpm, true }));
    {
        // The Rpm traces are all in place here, so this shows that the variable wins over them.
        // FLATPAK_ID is then added while APPIMAGE is still set, and wins in turn.
        ScopedEnv appimage("APPIMAGE", "/home/u/Orvella.AppImage");
        EXPECT_EQ(probe_at("/usr/bin/orvella").kind, InstallKind::AppImage);
        ScopedEnv flatpak("FLATPAK_ID", "");
        EXPECT_EQ(probe_at("/usr/bin/orvella").kind, InstallKind::Sandboxed) << "set, even empty";
    }
    {
        ScopedEnv snap("SNAP", "");
        EXPECT_EQ(probe_at("/usr/bin/orvella").kind, InstallKind::Sandboxed);
    }
    // Takes the temporary paths out again for the tests that follow. The checks above are EXPECTs,
    // which do not leave the function, so a failed one does not skip this line.
    set_install_paths({});
}

TEST(UpdateRelease, TheRecordTakesThreeTextsOnceEach) {
    EXPECT_EQ(parse_release(R"({"version":"1.0","date":"d","url":"u","extra":[1,{"a":null}]})"),
              (Release{ "1.0", "d", "u" }));
    // In order: no "url", "version" given twice, a version that is a number, text after the
    // closing brace, an array in place of the object, and empty input. None gives a partly filled
    // record.
    for (const char* bad : { R"({"version":"1.0","date":"d"})", R"({"version":"1.0","version":"2","date":"d","url":"u"})",
                             R"({"version":1,"date":"d","url":"u"})", R"({"version":"1","date":"d","url":"u"} x)",
                             R"(["1","d","u"])", "" }) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parse_release(bad));
    }
    EXPECT_TRUE(is_on_site("https://a.test/r", "https://a.test"));
    // This address begins with the site's text, yet its next character is a dot, not the slash
    // that must follow. For the same reason the bare address in the next line is refused.
    EXPECT_FALSE(is_on_site("https://a.test.evil/r", "https://a.test"));
    EXPECT_FALSE(is_on_site("https://a.test", "https://a.test"));
}

TEST(UpdateCheck, OneGetOfTheReleaseRecordAndNothingForAnyFault) {
    LocalSite site;
    site.server.answer("/releases/latest.json", { 200, site.release_json("0.3.0") });
    const auto release = check_once();
    ASSERT_TRUE(release);
    EXPECT_EQ(release->version, "0.3.0");
    // The count covers the whole check: one request, with no second try or preliminary one.
    EXPECT_EQ(site.server.requests("/releases/latest.json"), 1);
    EXPECT_EQ(site.server.last_headers().find("User-Agent"), std::string::npos) << "no agent of our own";

    struct Case {
        const char* what;
        Answer answer;
    };
    // 9.0.0 is far above the running version, so an empty answer below cannot come from the
    // release being too old.
    const std::string good = site.release_json("9.0.0");
    // Each case breaks one thing in an otherwise good answer. Blanks after a JSON value are
    // allowed, so the 10,485,760 added to the record make it too long and nothing else.
    // `good.substr(1)` drops the opening brace so that a second "version" can be put in front.
    const std::vector<Case> faults{
        { "a 404 with a JSON body", { 404, good } },
        { "a body over 10 MiB", { 200, good + std::string(10 * 1024 * 1024, ' ') } },
        { "a duplicate member", { 200, "{\"version\":\"9\"," + good.substr(1) } },
        { "an address off the site", { 200, "{\"version\":\"9\",\"date\":\"d\",\"url\":\"https://elsewhere.test/r\"}" } },
        { "a body that is not UTF-8", { 200, "{\"version\":\"9\xff\",\"date\":\"d\",\"url\":\"" + site.server.address() + "/r\"}" } },
    };
    for (const Case& c : faults) {
        SCOPED_TRACE(c.what);
        site.server.answer("/releases/latest.json", c.answer);
        EXPECT_FALSE(check_once());
    }
}

TEST(UpdateCheck, AnUntrustedCertificateIsNoAnswer) {
    // The bare server is used and its address set by hand, because the test needs a certificate
    // outside the trusted authorities.
    HttpsTestServer server;
    server.answer("/releases/latest.json", { 200, "{}" });
    override_site_address(server.address());
    override_trusted_authorities(std::nullopt); // the system's authorities do not know it
    EXPECT_FALSE(check_once());
    override_site_address(std::nullopt);
    EXPECT_EQ(server.requests("/releases/latest.json"), 0) << "the handshake fails before any request";
}

TEST(UpdateChecksums, TheFirstMatchingLineGivesTheNameTrimmed) {
    const std::string d = "ab12cd34";
    struct Case {
        const char* what;
        std::string text;
        std::optional<std::string> name;
    };
    // A line is split at its first white space. What stands before it must equal the digest in
    // full, ignoring case, and the rest, without blanks and the `*` marker, is the name. White
    // space is judged on decoded UTF-8: U+3000 separates, but a lone 0xA0 byte does not and stays
    // part of the field, which then no longer matches.
    const std::vector<Case> cases{
        { "upper-case digest in the list", "AB12CD34  orvella-0.3.0.exe\n", "orvella-0.3.0.exe" },
        { "binary marker", "ab12cd34 *orvella-0.3.0.exe\n", "orvella-0.3.0.exe" },
        { "trailing blanks and CR", "ab12cd34  orvella-0.3.0.exe  \r\n", "orvella-0.3.0.exe" },
        { "first of two", "ff00  other\nab12cd34  first-0.3.0\nab12cd34  second-0.3.0\n", "first-0.3.0" },
        { "no match", "ab12cd35  orvella-0.3.0.exe\n", std::nullopt },
        { "the digest only a prefix of the field", "ab12cd3456  orvella-0.3.0.exe\n", std::nullopt },
        { "a line without white space skipped", "ab12cd34\nab12cd34  second-0.3.0", "second-0.3.0" },
        { "a tab after the digest, no line feed at the end", "ab12cd34\torvella-0.3.0.exe", "orvella-0.3.0.exe" },
        { "white space before the digest gives an empty field", "  ab12cd34  orvella-0.3.0.exe\n", std::nullopt },
        { "an ideographic space after the digest", "ab12cd34\u3000orvella-0.3.0.exe\u00a0\n", "orvella-0.3.0.exe" },
        { "an ill-formed byte is no white space", "ab12cd34\xa0orvella-0.3.0.exe\n", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(find_checksum_name(c.text, d), c.name);
    }
    EXPECT_EQ(find_checksum_name("ab12cd34  x\n", "AB12CD34"), "x") << "an upper-case digest matches too";
    // A name has to contain the release's version and must be a plain file name. Both kinds of
    // slash are refused, whatever the platform.
    EXPECT_TRUE(acceptable_download_name("orvella-0.3.0.exe", "0.3.0"));
    EXPECT_FALSE(acceptable_download_name("orvella.exe", "0.3.0"));
    EXPECT_FALSE(acceptable_download_name("../orvella-0.3.0.exe", "0.3.0"));
    EXPECT_FALSE(acceptable_download_name("a\\orvella-0.3.0.exe", "0.3.0"));
}

// Digests are worked out from the served bytes, so a test can change its file without a fixed
// digest going stale.
std::string sha256_of(std::string_view bytes) {
    Sha256 d;
    d.add(std::as_bytes(std::span(bytes.data(), bytes.size())));
    return d.hex();
}

/** A download in a private temporary folder. */
struct DownloadRig {
    LocalSite site{};
    orvella::testing::TempDir tmp{};
    // Members are built in the order they are declared, so `tmp` must stand above this line. They
    // are destroyed in reverse, which restores the variable before the folder it names is deleted.
    ScopedEnv tmpdir{ "TMPDIR", tmp.path().string() };
    // Shared, because the download holds it while the test reads the counters or sets `cancel`,
    // possibly from another thread.
    std::shared_ptr<DownloadProgress> progress = std::make_shared<DownloadProgress>();

    // Runs the whole download on the calling thread, so the result is in the channel before `take`
    // looks. A path means the file was kept; a string is the message shown instead.
    DownloadResult run(std::string version = "0.3.0") {
        auto [sender, receiver] = DownloadChannel::open();
        run_update_download(std::move(sender), std::move(version), "windows", progress);
        std::optional<DownloadResult> got;
        EXPECT_EQ(receiver.take(got), DownloadChannel::Look::Arrived);
        return got ? *got : DownloadResult{ std::string("nothing") };
    }
    fs::path folder() const { return tmp.path() / "Orvella-update"; }
};

TEST(UpdateDownload, KeepsTheFileUnderItsListedNameOnlyWhenTheDigestAndNameFit) {
    const std::string file = "installer bytes";
    const std::string digest = sha256_of(file);
    std::string upper = digest;
    // `std::toupper` is defined for unsigned char values and EOF, hence the cast before the call.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string refused = "The download does not match the release: it was not kept";
    struct Case {
        const char* what;
        std::string checksums;
        std::optional<std::string> kept;
    };
    // The first digest that fits decides, even if a later line has it too. For the name without a
    // version and the one with a folder the digest is right, so it is the name alone that has them
    // refused.
    const std::vector<Case> cases{
        { "upper-case digest, marker and CR", "00  x\n" + upper + " *orvella-0.3.0-setup.exe\r\n", "orvella-0.3.0-setup.exe" },
        { "first of two equal digests", digest + "  one-0.3.0\n" + digest + "  two-0.3.0\n", "one-0.3.0" },
        { "a name without the version", digest + "  orvella-setup.exe\n", std::nullopt },
        { "a name with a folder", digest + "  sub/orvella-0.3.0.exe\n", std::nullopt },
        { "an unlisted digest", sha256_of("other") + "  orvella-0.3.0.exe\n", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new rig for each case gives an empty folder and counters at their start, so no file
        // left by one case can satisfy the next.
        DownloadRig t;
        t.site.server.answer("/get/checksums", { 200, c.checksums });
        t.site.server.answer("/get/windows", { 200, file });
        const DownloadResult r = t.run();
        if (c.kept) {
            // The streamed message is evaluated on failure alone, when the string is the
            // alternative held, so `std::get` does not throw on the good path.
            ASSERT_TRUE(std::holds_alternative<fs::path>(r)) << std::get<std::string>(r);
            EXPECT_EQ(std::get<fs::path>(r), t.folder() / *c.kept);
            std::ifstream in(std::get<fs::path>(r));
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), file);
            // The bytes go to "download.part" first and take the listed name once they have
            // passed. A leftover part file here would mean a copy instead of a rename.
            EXPECT_FALSE(fs::exists(t.folder() / "download.part"));
        } else {
            ASSERT_TRUE(std::holds_alternative<std::string>(r));
            EXPECT_EQ(std::get<std::string>(r), refused);
            EXPECT_TRUE(fs::exists(t.folder() / "download.part")) << "the part file stays under its own name";
        }
        // These hold for refused files too: the digest can be judged once the last byte is in, so
        // the transfer is complete either way.
        EXPECT_EQ(t.progress->received.load(), file.size());
        EXPECT_EQ(t.progress->total.load(), file.size());
    }
}

TEST(UpdateDownload, TheFolderIsPrivateAndAForeignOrLinkedOneIsRefused) {
    DownloadRig t;
    const std::string file = "x";
    t.site.server.answer("/get/checksums", { 200, sha256_of(file) + "  f-0.3.0\n" });
    t.site.server.answer("/get/windows", { 200, file });
    ASSERT_TRUE(std::holds_alternative<fs::path>(t.run()));
    struct stat st {};
    // `lstat` looks at the entry itself and does not follow a link, so the mode checked is that of
    // the real folder.
    ASSERT_EQ(::lstat(t.folder().c_str(), &st), 0);
    // The mask keeps the nine permission bits and leaves out the file type; 0700 means that the
    // owner has full access and nobody else has any.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    fs::remove_all(t.folder());
    fs::create_directories(t.tmp.path() / "elsewhere");
    // The link leads to a real, writable folder, so following it would work. The refusal therefore
    // comes from its being a link, and the folder behind it must stay empty.
    fs::create_directory_symlink(t.tmp.path() / "elsewhere", t.folder());
    const DownloadResult r = t.run();
    ASSERT_TRUE(std::holds_alternative<std::string>(r));
    EXPECT_EQ(std::get<std::string>(r), std::error_code(ELOOP, std::generic_category()).message());
    EXPECT_TRUE(fs::is_empty(t.tmp.path() / "elsewhere"));
}

TEST(UpdateDownload, AnUnreachableOrFailingSiteAndAnUnannouncedLength) {
    {
        DownloadRig t;
        t.site.server.answer("/get/checksums", { 404, "{}" });
        EXPECT_EQ(std::get<std::string>(t.run()), "Cannot reach the web site");
        t.site.server.answer("/get/checksums", { 200, "00  x\n" });
        EXPECT_EQ(std::get<std::string>(t.run()), "Cannot reach the web site") << "no asset answer";
        // Two runs but one request: the first stopped at the failed checksums and did not ask for
        // the file.
        EXPECT_EQ(t.site.server.requests("/get/windows"), 1);
    }
    {
        DownloadRig t;
        const std::string file(300'000, 'z');
        t.site.server.answer("/get/checksums", { 200, sha256_of(file) + "  f-0.3.0\n" });
        Answer unannounced{ 200, file };
        // Without an announced length the total stays 0, which stands for "unknown", while the
        // received bytes are still counted up to 300,000.
        unannounced.announce_length = false;
        t.site.server.answer("/get/windows", unannounced);
        ASSERT_TRUE(std::holds_alternative<fs::path>(t.run()));
        EXPECT_EQ(t.progress->total.load(), 0u);
        EXPECT_EQ(t.progress->received.load(), file.size());
    }
}

TEST(UpdateDownload, CancellingStopsAtTheNextChunkAndLeavesThePartFile) {
    DownloadRig t;
    t.site.server.answer("/get/checksums", { 200, "00  x\n" });
    Answer slow{ 200, std::string(4096, 'q') };
    // The body comes in pieces of 1024 bytes out of 4096, which leaves time to cancel between
    // them.
    slow.announce_length = false;
    slow.trickle = 1024;
    t.site.server.answer("/get/windows", slow);
    auto [sender, receiver] = DownloadChannel::open();
    std::thread worker(run_update_download, std::move(sender), std::string("0.3.0"), std::string("windows"),
                       t.progress);
    // Waits for the first counted bytes, so the cancel falls within the transfer and not before it
    // has begun.
    while (t.progress->received.load() == 0)
        std::this_thread::sleep_for(5ms);
    t.progress->cancel = true;
    // Joining before `take` makes sure that the worker has put its result into the channel; the
    // look itself does not wait.
    worker.join();
    std::optional<DownloadResult> got;
    ASSERT_EQ(receiver.take(got), DownloadChannel::Look::Arrived);
    EXPECT_EQ(std::get<std::string>(*got), "Download cancelled");
    EXPECT_TRUE(fs::exists(t.folder() / "download.part"));
}

} // namespace
} // namespace orvella::ui::test
