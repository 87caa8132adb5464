// The plug-in list filter and the crash report listing, stepped through as
// their windows do: one call per element until nothing comes.

#include "orvella/ui/mixer/list_filters.hpp"

#include "orvella/testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace orvella::ui {
namespace {

// The id is copied from the member because the name parameter has already been moved from by then
// and no longer holds the text.
plugins::PluginDescriptor plugin(std::string name, std::string vendor) {
    plugins::PluginDescriptor p;
    p.name = std::move(name);
    p.vendor = std::move(vendor);
    p.id = p.name;
    return p;
}

// Drains one filter over the list and returns the names in the order they came, so the cases below
// also pin the list's own order.
std::vector<std::string> names(std::optional<std::string_view> query,
                               const std::vector<plugins::PluginDescriptor>& list) {
    PluginListFilter filter(query);
    std::vector<std::string> out;
    while (const plugins::PluginDescriptor* found = plugin_list_filter_next(filter, list))
        out.push_back(found->name);
    // One more call on the same filter checks that it does not start over after its first null.
    EXPECT_EQ(plugin_list_filter_next(filter, list), nullptr) << "the end stays the end";
    return out;
}

TEST(PluginListFilter, QueriesMatchNameOrVendorInAnyCase) {
    // "Reverb" can match "Comp" only through its vendor "COMPANY", and "ÉCLAT" with "Ünits" needs
    // case folding beyond ASCII on both fields.
    const std::vector<plugins::PluginDescriptor> list{ plugin("compressor", "Acme"), plugin("Reverb", "COMPANY"),
                                                       plugin("Delay", "Echo Works"), plugin("ÉCLAT", "Ünits") };
    const std::vector<std::string> all{ "compressor", "Reverb", "Delay", "ÉCLAT" };
    struct Case {
        std::optional<std::string_view> query;
        std::vector<std::string> expected;
    };
    // No query and an empty query both let the whole list through, while "flanger" matches no
    // entry and gives an empty result rather than everything.
    const Case cases[] = {
        { std::nullopt, all },
        { "", all },
        { "Comp", { "compressor", "Reverb" } }, // a capital in the query still finds lower-case names
        { "works", { "Delay" } },
        { "éclat", { "ÉCLAT" } },
        { "ÜNITS", { "ÉCLAT" } },
        { "flanger", {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(c.query, list), c.expected) << (c.query ? *c.query : "no query");
    EXPECT_TRUE(names("x", {}).empty());
}

TEST(CrashReportFiles, OnlyPlainTxtNamesOfARealFolderAreListed) {
    testing::TempDir dir;
    // Each temporary stream closes at the end of its statement, so the files exist before the
    // listing opens. ".txt" has no stem, "x.TXT" differs in case, and "late.txt.bak" ends in
    // another extension.
    for (const char* name : { "report.txt", ".txt", "x.TXT", "notes.md", "a.b.txt", "txt", "late.txt.bak" })
        std::ofstream(dir / name) << "crash";
    std::filesystem::directory_iterator listing(dir.path());
    std::vector<std::string> found;
    while (const auto path = crash_report_files_next(listing))
        found.push_back(path->filename().string());
    // Directory iteration has no specified order, so the names are sorted before they are
    // compared.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{ "a.b.txt", "report.txt" }));
    EXPECT_FALSE(crash_report_files_next(listing).has_value());

    // A default-constructed iterator is the end iterator, so this covers a listing that never had
    // an entry.
    std::filesystem::directory_iterator done;
    EXPECT_FALSE(crash_report_files_next(done).has_value()) << "an exhausted listing yields nothing";
}

} // namespace
} // namespace orvella::ui
