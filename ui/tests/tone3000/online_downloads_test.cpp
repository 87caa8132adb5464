// A tone's models downloaded into a library folder of the test's own, the
// service and its model files on a local HTTPS server.
#include "support/capture_files.hpp"
#include "support/https_test_server.hpp"

#include "dialogs/site_http.hpp"
#include "tone3000/online_downloads.hpp"
#include "tone3000/online_service.hpp"
#include "tone3000/online_session.hpp"

#include <orvella/testing/file_size_limit.hpp>
#include <orvella/testing/sparse_file.hpp>
#include <orvella/testing/temp_dir.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>

namespace orvella::ui::test {
namespace {

namespace fs = std::filesystem;

// Shared, unchanged, as the body of the model files these tests expect to be accepted, whether the
// server sends it or a test writes it to disk.
const std::string k_nam = small_capture();

// Redirects the service address, the trusted certificates and the tokens file to a server and
// folder that live as long as the rig. The overrides are set through free functions and not held
// here, so keep one rig alive at a time: a second would replace the first one's settings, and its
// destructor would clear them for both. Members are built before the constructor body, which needs
// the server's address and the folder's path.
struct DownloadRig {
    orvella::testing::TempDir dir{};
    HttpsTestServer server{};
    JobStateCell cell{};
    DownloadRig() {
        override_online_api_base(server.address() + "/api/v1");
        override_trusted_authorities(server.certificate().string());
        override_tokens_path(dir.path() / "tone3000.json");
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before a download can read it.
        std::ofstream(dir.path() / "tone3000.json") << R"({"access":"tok","refresh":"r","expires_at":99999999999})";
    }
    // The body runs before the members are destroyed, so the overrides are gone before the server
    // and folder they point to.
    ~DownloadRig() {
        override_online_api_base(std::nullopt);
        override_trusted_authorities(std::nullopt);
        override_tokens_path(std::nullopt);
    }
    // The rig never creates this folder. A test can therefore tell from its existence whether a
    // download left something behind, and one that needs earlier content must create it itself.
    fs::path library() const { return dir.path() / "nam"; }
    fs::path store() const { return library() / "TONE3000"; }
    // Answers are registered under this exact text, query and parameter order included. For tone 5
    // the second list is "/api/v1/models?tone_id=5&page_size=100&architecture=2".
    std::string list_path(int tone, bool second) const {
        return "/api/v1/models?tone_id=" + std::to_string(tone) + "&page_size=100" + (second ? "&architecture=2" : "");
    }
    // A tone has two list addresses, and both get an answer here. Tests without interest in the
    // second leave it at an empty list.
    void models(int tone, const std::string& first, const std::string& second = R"({"data":[]})") {
        server.answer(list_path(tone, false), { 200, first });
        server.answer(list_path(tone, true), { 200, second });
    }
    std::string url(const std::string& path) const { return server.address() + path; }
    // The outcome arrives through the cell and not as a return value, so it is read back as soon
    // as the call returns. A second run on the same rig reports into the same cell.
    OnlineJobState run(const std::string& title, int tone) {
        download_tone(library(), title, tone, cell);
        return read_job_state(cell);
    }
    std::set<std::string> files(const fs::path& folder) const {
        std::set<std::string> out;
        // With an error code the iterator does not throw for a missing folder: it equals the end
        // iterator, and the result is an empty set.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec))
            out.insert(e.path().filename().string());
        return out;
    }
};

/** Every file and folder below `root`, as paths relative to it. */
std::set<std::string> tree(const fs::path& root) {
    std::set<std::string> out;
    std::error_code ec;
    // Stepping by increment(ec) keeps errors out of exceptions, which a range-based for would
    // throw here. A missing root gives an empty set.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        out.insert(fs::relative(it->path(), root).string());
    return out;
}

// A state that is no failure becomes a fixed text, so a wrong outcome shows up as a readable
// mismatch and not as a null pointer.
std::string failure_of(const OnlineJobState& state) {
    auto* failed = std::get_if<JobFailed>(&state);
    return failed ? failed->text : std::string("(not failed)");
}

TEST(OnlineDownloads, NoUsableModelMakesNoFolder) {
    DownloadRig rig;
    // The only model has a plain http address, so nothing is left to download. The check below
    // holds that the store folder is not made before a usable model is known.
    rig.models(5, R"({"data":[{"id":1,"name":"x","model_url":"http://plain/x.nam"}]})");
    EXPECT_EQ(failure_of(rig.run("Clean", 5)), "Clean has no model Orvella can download");
    EXPECT_FALSE(fs::exists(rig.store()));
}

TEST(OnlineDownloads, NamesExtensionsAndTheMerge) {
    DownloadRig rig;
    rig.server.answer("/m/a.nam", { 200, k_nam });
    rig.server.answer("/m/b.wav?sig=1", { 200, "" });
    rig.server.answer("/m/c.WAV", { 200, k_nam });
    rig.server.answer("/m/d?f=.wav", { 200, k_nam });
    // Three models named "x" must be told apart by number. Their addresses also probe the
    // extension rule: neither an upper-case ".WAV" nor a ".wav" inside the query makes a wave
    // file, so they all end in ".nam". The second list repeats id 2 under another name and
    // address; the first entry wins, so the count is 3 and no "again.nam" appears.
    rig.models(123,
               R"({"data":[{"id":1,"name":"x","model_url":")" + rig.url("/m/a.nam") + R"("},)"
               R"({"id":2,"name":"x","model_url":")" + rig.url("/m/c.WAV") + R"("},)"
               R"({"id":3,"name":"x","model_url":")" + rig.url("/m/d?f=.wav") + R"("}]})",
               R"({"data":[{"id":2,"name":"again","model_url":")" + rig.url("/m/a.nam") + R"("}]})");
    auto state = rig.run("My Tone", 123);
    ASSERT_TRUE(std::holds_alternative<JobDownloaded>(state)) << failure_of(state);
    EXPECT_EQ(std::get<JobDownloaded>(state), (JobDownloaded{ rig.store() / "My Tone", 3 }));
    EXPECT_EQ(rig.files(rig.store() / "My Tone"), (std::set<std::string>{ "x.nam", "x (2).nam", "x (3).nam" }));
    // The marker lies beside the tone's folder, not in it, which is why the listing above does not
    // show it.
    EXPECT_EQ(rig.files(rig.store()), (std::set<std::string>{ "My Tone", ".My Tone.tone-id" }));
    // The token went to the service's own host for every request.
    for (const char* path : { "/m/a.nam", "/m/c.WAV" })
        EXPECT_NE(rig.server.headers(path).at(0).find("Authorization: Bearer tok"), std::string::npos);

    // The repeated run must report the same folder and count without a single request, not even
    // for the model lists.
    const int before = rig.server.all_requests();
    auto again = rig.run("My Tone", 123);
    EXPECT_EQ(again, (OnlineJobState{ JobDownloaded{ rig.store() / "My Tone", 3 } }));
    EXPECT_EQ(rig.server.all_requests(), before);
}

TEST(OnlineDownloads, AWavAddressSavesAsWavAndMustDecode) {
    DownloadRig rig;
    // Here the path itself ends in lower-case ".wav" before the query, so the body has to decode
    // as a wave file, and this one does not.
    rig.models(9, R"({"data":[{"id":1,"name":"Cab IR","model_url":")" + rig.url("/m/ir.wav?x=1") + R"("}]})");
    rig.server.answer("/m/ir.wav?x=1", { 200, "not a wave file" });
    const std::string failure = failure_of(rig.run("Cab", 9));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The text after the prefix is left open.
    EXPECT_EQ(failure.rfind("cannot download Cab IR: ", 0), 0u) << failure;
    // Checks the library and not just the store inside it: folders made on the way to a refused
    // file have to go as well.
    EXPECT_FALSE(fs::exists(rig.library())) << "nothing of the refused file is left";
}

TEST(OnlineDownloads, AFailedDownloadLeavesTheLibraryAsItWas) {
    // The failure field is compared as a prefix, so a case can give just the part of the text that
    // matters to it.
    struct Case {
        const char* what;
        Answer answer;
        const char* failure;
    };
    // The first two cases differ only in whether the length is announced. Both are one byte past
    // the limit, so it must hold against the announced size as well as against the bytes counted
    // on arrival.
    const Case cases[] = {
        { "announced too long", { 200, "", true, 0, k_model_size_limit + 1 }, "cannot download bad: " },
        { "streams too long", { 200, "", false, 0, k_model_size_limit + 1 }, "cannot download bad: " },
        { "not a capture", { 200, "{\"hello\": 1}" }, "cannot download bad: " },
        { "a model the rig cannot run",
          { 200, k_linear_capture },
          "cannot download bad: the architecture \"Linear\" is not supported" },
        { "refused", { 404, "gone" }, "cannot download bad: 404 Not Found" },
        { "a redirect loop", { 302, "", true, 0, 0, false, "/m/bad.nam" }, "Number of redirects" },
    };
    for (const Case& c : cases) {
        // Into a library that holds an earlier tone of this title, one file
        // short, and into one that does not exist yet.
        for (const bool earlier : { true, false }) {
            SCOPED_TRACE(std::string(c.what) + (earlier ? ", earlier tone" : ", new library"));
            DownloadRig rig;
            rig.server.answer("/m/good.nam", { 200, k_nam });
            // The table cannot hold a full redirect address, because each rig has its own server.
            // The copy gets it here, and it leads back to the very path that sends it, which makes
            // the loop.
            Answer bad = c.answer;
            if (!bad.location.empty())
                bad.location = rig.url(bad.location);
            rig.server.answer("/m/bad.nam", bad);
            if (earlier) {
                fs::create_directories(rig.store() / "Lead");
                std::ofstream(rig.store() / "Lead" / "keep.nam") << k_nam;
            }
            // Taken at the temporary folder, above the library, so a stray temporary file or a
            // newly made library folder would also show as a difference.
            const std::set<std::string> before = tree(rig.dir.path());
            // The good model is listed before the bad one, so the comparison at the end also
            // covers a file already fetched when the second model fails.
            rig.models(4, R"({"data":[{"id":1,"name":"good","model_url":")" + rig.url("/m/good.nam") + R"("},)"
                          R"({"id":2,"name":"bad","model_url":")" + rig.url("/m/bad.nam") + R"("}]})");
            // download_tone_models returns its error text directly. Wrapping it in JobFailed lets
            // failure_of read it; without a text the cell's state is used, and a success then ends
            // as "(not failed)" and misses the prefix.
            const std::string failure = failure_of([&] {
                auto text = download_tone_models("Bearer tok", 4, "Lead", rig.library(), rig.cell);
                return text ? OnlineJobState{ JobFailed{ *text } } : read_job_state(rig.cell);
            }());
            EXPECT_EQ(failure.rfind(c.failure, 0), 0u) << failure;
            EXPECT_EQ(tree(rig.dir.path()), before);
        }
    }
}

TEST(OnlineDownloads, AFullDiskSaysSoAndLeavesNothing) {
    DownloadRig rig;
    // The file is 4 MiB and the limit below 1 MiB, so writing fails partway through the body.
    rig.server.answer("/m/big.nam", { 200, "", true, 0, 4 << 20 });
    rig.models(8, R"({"data":[{"id":1,"name":"big","model_url":")" + rig.url("/m/big.nam") + R"("}]})");
    // A file size limit stands for the full disk: the writes past it fail.
    std::optional<std::string> failure;
    {
        // The inner block confines the limit to the download, so the checks after it run without
        // it.
        orvella::testing::FileSizeLimit limit(1 << 20);
        failure = download_tone_models("Bearer tok", 8, "Big", rig.library(), rig.cell);
    }
    ASSERT_TRUE(failure);
    // The system's own text comes first, without the "cannot download big: " that would open a
    // failure of the model itself.
    EXPECT_EQ(failure->rfind(std::strerror(EFBIG), 0), 0u) << *failure;
    EXPECT_FALSE(fs::exists(rig.library()));
}

TEST(OnlineDownloads, AnotherToneOfTheSameTitleGetsItsOwnFolder) {
    DownloadRig rig;
    rig.server.answer("/m/a.nam", { 200, k_nam });
    // Both tones get the same list, so only their ids can tell them apart. The first keeps the
    // plain title as its folder, and the later one adds its id: "Clean (77)".
    const std::string list = R"({"data":[{"id":1,"name":"a","model_url":")" + rig.url("/m/a.nam") + R"("}]})";
    rig.models(1, list);
    rig.models(77, list);
    auto first = rig.run("Clean", 1);
    auto second = rig.run("Clean", 77);
    EXPECT_EQ(first, (OnlineJobState{ JobDownloaded{ rig.store() / "Clean", 1 } }));
    EXPECT_EQ(second, (OnlineJobState{ JobDownloaded{ rig.store() / "Clean (77)", 1 } }));
}

// A 1 GB marker of a tone's folder was read whole on every download (9 s and
// 2.3 GB). Past its bound it names no owner: the download goes on.
TEST(OnlineDownloads, AMarkerPastItsBoundIsNoOwner) {
    for (const std::uint64_t size : { orvella::testing::k_sparse_huge_bytes, std::uint64_t{ 257 } }) {
        SCOPED_TRACE(size);
        DownloadRig rig;
        rig.server.answer("/m/a.nam", { 200, k_nam });
        rig.models(1, R"({"data":[{"id":1,"name":"a","model_url":")" + rig.url("/m/a.nam") + R"("}]})");
        fs::create_directories(rig.store());
        // The marker holds the id of a different tone. If it were believed, tone 1 would have to
        // go to "Clean (1)" instead of "Clean".
        ASSERT_TRUE(orvella::testing::make_sparse(rig.store() / ".Clean.tone-id", size, "77"));
        EXPECT_EQ(rig.run("Clean", 1), (OnlineJobState{ JobDownloaded{ rig.store() / "Clean", 1 } }));
    }
}

TEST(OnlineDownloads, TheTokenNeverLeavesTheService) {
    DownloadRig rig;
    HttpsTestServer files;
    // Both servers must be trusted at once, so their certificates are joined in one PEM file.
    // Otherwise the connection to the second server would fail before its headers could be
    // checked.
    const fs::path both = rig.dir.path() / "both.pem";
    {
        // The block closes the stream, so the bundle is completely on disk before it is named as
        // the trust file.
        std::ofstream out(both, std::ios::binary);
        for (const fs::path& pem : { rig.server.certificate(), files.certificate() })
            out << std::ifstream(pem, std::ios::binary).rdbuf();
    }
    override_trusted_authorities(both.string());
    files.answer("/x.nam", { 200, k_nam });
    rig.server.answer("/m/moved.nam", { 302, "", true, 0, 0, false, files.address() + "/x.nam" });
    // The second server is reached in two ways: directly from a model's address, and through a
    // redirect sent by the service.
    rig.models(3, R"({"data":[{"id":1,"name":"a","model_url":")" + files.address() + R"(/x.nam"},)"
                  R"({"id":2,"name":"b","model_url":")" + rig.url("/m/moved.nam") + R"("}]})");
    auto state = rig.run("Far", 3);
    ASSERT_TRUE(std::holds_alternative<JobDownloaded>(state)) << failure_of(state);
    // Both models end at the same path, hence two recorded requests. The count also keeps the loop
    // below from passing with nothing to check.
    ASSERT_EQ(files.headers("/x.nam").size(), 2u);
    for (const std::string& head : files.headers("/x.nam"))
        EXPECT_EQ(head.find("Authorization"), std::string::npos) << head;
}

} // namespace
} // namespace orvella::ui::test
