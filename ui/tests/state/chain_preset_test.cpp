/*
 * Checks the JSON form of an insert chain from memory to disk: writing it as text, reading it
 * back, storing it in a folder and listing that folder. Hand-built text feeds the reader malformed
 * or unusual input, while Insert values go through writer and reader and are compared for
 * equality. The two tests that touch the disk use their own temporary folders, so they share no
 * files.
 */
#include "orvella/testing/temp_dir.hpp"
#include "orvella/ui/state/chain_preset.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;

// Joins the pieces without escaping, so a quote or backslash in the name would change the JSON.
// The head is raw text too, which lets a case leave out, repeat or mistype its members.
std::string chain_text(std::string_view name, std::string_view inserts = "[]",
                       std::string_view head = R"("format": "orvella-chain", "version": 1)") {
    return "{" + std::string(head) + R"(, "name": ")" + std::string(name) + R"(", "inserts": )" +
           std::string(inserts) + "}";
}

std::vector<std::string> names(const std::vector<std::pair<std::string, std::vector<Insert>>>& chains) {
    std::vector<std::string> out;
    for (const auto& c : chains)
        out.push_back(c.first);
    return out;
}

// Sets the members that a plain insert leaves alone and nests an insert in the second branch. One
// call is written and another is compared with the result, so each call must give equal values.
Insert rich_insert() {
    Insert inner{ .id = 9, .effect = "delay", .bypass = true, .params = { { "mix", 0.25f } } };
    Insert in{ .id = 4, .effect = "parallel", .bypass = false, .params = {} };
    in.state = "AAEC";
    in.files = { { "ir", FilePath("/irs/hall.wav") }, { "a", FilePath("/x \"q\".wav") } };
    in.sidechain = 17;
    in.monitor = true;
    in.gain_db = -3.5f;
    in.branches = { Branch{ .name = "Dry", .inserts = {}, .gain_db = 0.0f, .mute = false, .solo = false },
                    Branch{ .name = "Wet", .inserts = { inner }, .gain_db = -6.0f, .mute = true,
                            .solo = true } };
    in.macros = { "m1", "m2" };
    return in;
}

TEST(ChainPresetFile, PlainInsertHasFourMembersAndEverythingReadsBack) {
    const Insert plain{ .id = 3, .effect = "eq", .bypass = false, .params = { { "b1.gain", 100.0f } } };
    auto text = chain_preset_text("Vocal", { plain });
    ASSERT_TRUE(text.ok());
    // The whole text is compared, which fixes the member order, the two-space indent, the lack of
    // a final newline and 100.0 rather than 100. Members at their defaults, such as gain_db and
    // branches, do not appear.
    EXPECT_EQ(*text, "{\n  \"format\": \"orvella-chain\",\n  \"version\": 1,\n  \"name\": \"Vocal\",\n"
                     "  \"inserts\": [\n    {\n      \"id\": 3,\n      \"effect\": \"eq\",\n"
                     "      \"bypass\": false,\n      \"params\": {\n        \"b1.gain\": 100.0\n"
                     "      }\n    }\n  ]\n}");
    EXPECT_EQ(parse_chain_preset(*text)->inserts, std::vector<Insert>{ plain });

    const auto rich = chain_preset_text("Rich", { rich_insert() });
    ASSERT_TRUE(rich.ok());
    // The Dry branch pins two things: an empty insert list stays on one line, and the object
    // closes right after it because gain, mute and solo are at their defaults.
    EXPECT_NE(rich->find("\"name\": \"Dry\",\n          \"inserts\": []\n        },"), std::string::npos)
        << *rich;
    EXPECT_EQ(parse_chain_preset(*rich)->inserts, std::vector<Insert>{ rich_insert() });

    // Non-finite values are stored so that the file still reads.
    Insert odd = plain;
    // NaN is unequal to itself, so only the success of reading is checked, not the values.
    odd.params["x"] = std::numeric_limits<float>::quiet_NaN();
    odd.gain_db = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(parse_chain_preset(*chain_preset_text("Odd", { odd })).ok());

    Insert bad_file = plain;
    // In UTF-8, byte 0xE9 opens a three-byte sequence, which the dot after it cannot continue. The
    // writer then refuses the whole chain instead of storing an altered path.
    bad_file.files = { { "ir", FilePath(std::string("/caf\xe9.wav")) } };
    auto refused = chain_preset_text("Bad", { bad_file });
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "path contains invalid UTF-8 characters");
}

TEST(ChainPresetFile, StrictRecordsAndLenientMaps) {
    const std::string insert_members = R"("id": 1, "effect": "eq", "bypass": false)";
    struct Case {
        const char* name;
        std::string text;
        bool reads;
    };
    // Required members must appear once and with the right type: 12.0 is no id although it is
    // whole, and 4294967296 is 2^32, one past the largest 32-bit unsigned value. Unknown members
    // are accepted in the header and in an insert. Null is accepted for state and sidechain but
    // not for gain_db or a parameter.
    const Case cases[] = {
        { "version 7", chain_text("A", "[]", R"("format": "orvella-chain", "version": 7)"), true },
        { "version 0", chain_text("A", "[]", R"("format": "orvella-chain", "version": 0)"), true },
        { "no version", chain_text("A", "[]", R"("format": "orvella-chain")"), false },
        { "version 1.5", chain_text("A", "[]", R"("format": "orvella-chain", "version": 1.5)"), false },
        { "version -1", chain_text("A", "[]", R"("format": "orvella-chain", "version": -1)"), false },
        { "version too large", chain_text("A", "[]", R"("format": "orvella-chain", "version": 4294967296)"), false },
        { "format twice", chain_text("A", "[]", R"("format": "orvella-chain", "format": "orvella-chain", "version": 1)"), false },
        { "unknown members", chain_text("A", "[{" + insert_members + R"(, "params": {}, "colour": [1]}])",
                                        R"("format": "orvella-chain", "version": 1, "extra": {"a": null})"), true },
        { "id 12.0", chain_text("A", R"([{"id": 12.0, "effect": "eq", "bypass": false, "params": {}}])"), false },
        { "id twice", chain_text("A", "[{" + insert_members + R"(, "id": 2, "params": {}}])"), false },
        { "no params", chain_text("A", "[{" + insert_members + "}]"), false },
        { "null gain", chain_text("A", "[{" + insert_members + R"(, "params": {}, "gain_db": null}])"), false },
        { "null param", chain_text("A", "[{" + insert_members + R"(, "params": {"a": null}}])"), false },
        { "null state and sidechain", chain_text("A", "[{" + insert_members + R"(, "params": {}, "state": null, "sidechain": null}])"), true },
        { "branch without name", chain_text("A", "[{" + insert_members + R"(, "params": {}, "branches": [{"inserts": []}]}])"), false },
        { "trailing object", chain_text("A") + " {}", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse_chain_preset(c.text).ok(), c.reads) << c.text;
    }

    // params and files are maps with free names, so a repeated name replaces the earlier value,
    // whereas a repeated id fails the whole text.
    auto twice = parse_chain_preset(chain_text(
        "A", "[{" + insert_members + R"(, "params": {"g": 1, "g": -3}, "gain_db": -3, "files": {"a": "/1", "a": "/2"}}])"));
    ASSERT_TRUE(twice.ok());
    EXPECT_EQ(twice->inserts[0].params.at("g"), -3.0f) << "the last value of a repeated name counts";
    EXPECT_EQ(twice->inserts[0].gain_db, -3.0f);
    EXPECT_EQ(twice->inserts[0].files.at("a"), FilePath("/2"));
}

TEST(ChainPresetFile, ListingShowsOnlyChainFilesSortedByName) {
    testing::TempDir dir;
    const fs::path folder = dir / "chains";
    // Three of these entries may be listed: b, c and d. The rest each fail for one reason: an
    // extension in the wrong case, a bare dot name, another extension, another format, cut-off
    // JSON, invalid UTF-8 in the name, or being a directory.
    test::write_text(folder / "b.kestochain", chain_text("beta"));
    test::write_text(folder / "copy.KESTOCHAIN", chain_text("upper case extension"));
    test::write_text(folder / ".kestochain", chain_text("only a dot"));
    test::write_text(folder / "a.kestochain.tmp", chain_text("unfinished save"));
    test::write_text(folder / "notes.txt", chain_text("text file"));
    test::write_text(folder / "project.kestochain", chain_text("project", "[]", R"("format": "orvella-project", "version": 1)"));
    test::write_text(folder / "broken.kestochain", "{\"format\": \"orvella-chain\",");
    test::write_text(folder / "latin1.kestochain", chain_text("caf\xe9"));
    test::write_text(folder / "c.kestochain", chain_text("Alpha"));
    test::write_text(folder / "d.kestochain", chain_text("alpha"));
    fs::create_directories(folder / "folder.kestochain");

    const auto chains = list_chains(folder);
    const auto listed = names(chains);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[2], "beta");
    // Names equal but for case keep the order of the folder listing.
    std::vector<std::string> listing_order;
    // The order of a directory_iterator is unspecified, so the expected order of Alpha and alpha
    // is read from the folder itself rather than written down. Nothing may change the folder
    // between the two passes.
    for (const auto& e : fs::directory_iterator(folder)) {
        const auto f = e.path().filename().string();
        if (f == "c.kestochain" || f == "d.kestochain")
            listing_order.push_back(f == "c.kestochain" ? "Alpha" : "alpha");
    }
    EXPECT_EQ((std::vector<std::string>{ listed[0], listed[1] }), listing_order);

    EXPECT_TRUE(list_chains(std::nullopt).empty());
    EXPECT_TRUE(list_chains(dir / "missing").empty());
}

TEST(ChainPresetFile, StoredUnderTheCleanedNameAndListedWithUpgradedParameters) {
    struct Case {
        const char* name;
        const char* file;
    };
    // Slash, colon and dot become underscores and outer spaces go, while inner spaces, hyphens,
    // digits and accented letters stay.
    const Case cases[] = {
        { "Lead/Vox 2", "Lead_Vox 2.kestochain" },
        { "  Drums: Big  ", "Drums_ Big.kestochain" },
        { "Chœur-été_1", "Chœur-été_1.kestochain" },
        { "a.b", "a_b.kestochain" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(chain_file_path("/c", c.name), fs::path("/c") / c.file) << c.name;

    testing::TempDir dir;
    // Neither level of this folder exists yet, so storing has to create both.
    const fs::path folder = dir / "orvella/chains";
    const Insert plain{ .id = 1, .effect = "comp", .bypass = false, .params = { { "ratio", 4.0f } } };
    auto stored = store_chain_preset(folder, "Lead/Vox 2", { plain });
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(*stored, folder / "Lead_Vox 2.kestochain");
    EXPECT_FALSE(fs::exists(folder / "Lead_Vox 2.kestochain.tmp"));
    const auto chains = list_chains(folder);
    ASSERT_EQ(chains.size(), 1u);
    // The slash survives because the listed name comes from the text in the file, not from the
    // cleaned file name.
    EXPECT_EQ(chains[0].first, "Lead/Vox 2");
    EXPECT_EQ(chains[0].second, std::vector<Insert>{ plain });

    // An old amp rig stored with its model index lists with the current parameter.
    test::write_text(folder / "amp.kestochain",
        chain_text("Amp", R"([{"id": 1, "effect": "amp_rig", "bypass": false, "params": {"model": 2}}])"));
    for (const auto& [name, inserts] : list_chains(folder))
        if (name == "Amp") {
            EXPECT_EQ(inserts[0].params.count("model"), 0u);
        }
}

} // namespace
} // namespace orvella::ui
