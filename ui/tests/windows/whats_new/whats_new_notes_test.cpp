/*
 * Checks how the release notes are cut into one section per version and which of those sections
 * are offered. `whats_new_sections` splits the whole text at its headings; `whats_new_since` and
 * `whats_new_select` then pick sections by the version last seen and the running version, 0.2.0.
 * Sections hold views into the text they came from, so that text has to outlive them. Some tests
 * use small texts made for one rule, others the shipped English and French ones, whose versions
 * are therefore fixed here.
 */
#include "windows/whats_new/whats_new_notes.hpp"

#include <gtest/gtest.h>

#include <string>

namespace orvella::ui {
namespace {

using Sections = std::vector<WhatsNewSection>;

TEST(WhatsNewSections, HeadingsOpenSectionsAndEverythingElseStaysInTheNotesAbove) {
    struct Case {
        const char* name;
        std::string text;
        Sections expected;
    };
    // A heading is a line that starts with exactly two number signs and a space and has something
    // other than white space after them. Failing that, the line stays in the notes of the section
    // above, or is dropped if there is none, like the "preface". Versions and notes lose white
    // space at both ends, Unicode kinds included, while line feeds within the notes are kept.
    const Case cases[] = {
        { "number signs alone", "## 1.0\n\nabove\n##\nbelow", { { "1.0", "above\n##\nbelow" } } },
        { "number signs, a space and only spaces", "## 1.0\nabove\n##    \t\nbelow\n",
          { { "1.0", "above\n##    \t\nbelow" } } },
        { "three number signs", "## 1.0\nabove\n### 1\nbelow", { { "1.0", "above\n### 1\nbelow" } } },
        { "white space before the number signs", "## 1.0\nabove\n ## 1\nbelow",
          { { "1.0", "above\n ## 1\nbelow" } } },
        { "number signs within a line", "## 1.0\nC# ## 2.0\n## 0.9", { { "1.0", "C# ## 2.0" }, { "0.9", "" } } },
        { "CR LF heading", "## 0.2.0\r\n\r\n- one\r\n", { { "0.2.0", "- one" } } },
        { "several spaces before the version", "##   0.2.0\nnotes", { { "0.2.0", "notes" } } },
        { "Unicode white space at the ends", "## 0.2.0\u00a0\n\u2003notes\u3000\n\u2028",
          { { "0.2.0", "notes" } } },
        { "number signs and a space, then only Unicode white space", "## \u00a0\u3000\n", {} },
        { "two headings in a row", "## 0.2.0\n## 0.1.0\nlast", { { "0.2.0", "" }, { "0.1.0", "last" } } },
        { "a heading as the last line, no line feed", "## 0.2.0\nnotes\n## 0.1.0",
          { { "0.2.0", "notes" }, { "0.1.0", "" } } },
        { "no heading", "just text\n- a bullet\n", {} },
        { "empty", "", {} },
        { "text above the first heading", "preface\n\n## 0.2.0\nnotes\n", { { "0.2.0", "notes" } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // `c.text` belongs to the case and lives through the loop, so the views in `got` stay
        // valid for the checks below.
        const Sections got = whats_new_sections(c.text);
        EXPECT_EQ(got, c.expected);
        for (const WhatsNewSection& s : got) {
            // Slices of the text split, never copies.
            const char* begin = c.text.data();
            // Comparing with `<=` lets an empty slice sit at the very end of the text, as the
            // notes of a heading on the last line may. A default view with a null pointer would
            // still fail the first half.
            EXPECT_TRUE(s.version.data() >= begin && s.version.data() + s.version.size() <= begin + c.text.size());
            EXPECT_TRUE(s.notes.data() >= begin && s.notes.data() + s.notes.size() <= begin + c.text.size());
        }
    }
}

// Copies views and no text. It may be given a temporary list, since the views point into the
// notes' text and not into the list.
std::vector<std::string_view> versions(const Sections& sections) {
    std::vector<std::string_view> out;
    for (const WhatsNewSection& s : sections)
        out.push_back(s.version);
    return out;
}

TEST(WhatsNewSince, TheShippedTextsOfferTheVersionsAfterTheOneSeenUpToThisOne) {
    using Versions = std::vector<std::string_view>;
    // A section is offered if its version is above the one seen and not above the running 0.2.0:
    // after 0.0.9 that is both, after 0.2.0 or 9.0 none. With no version seen, the running
    // version's section is offered by itself, not the whole history.
    const std::pair<std::optional<std::string_view>, Versions> cases[] = {
        { "0.1.0", { "0.2.0" } },
        { "0.2.0", {} },
        { "0.0.9", { "0.2.0", "0.1.0" } },
        { std::nullopt, { "0.2.0" } },
        { "9.0", {} },
    };
    for (std::string_view text : { WHATS_NEW_EN, WHATS_NEW_FR }) {
        SCOPED_TRACE(text.substr(0, 40));
        // Both languages must list the same versions, newest first, so a section added to one text
        // has to be added to the other.
        EXPECT_EQ(versions(whats_new_sections(text)), (Versions{ "0.2.0", "0.1.0" }));
        for (const auto& [seen, expected] : cases) {
            SCOPED_TRACE(seen.value_or("none"));
            EXPECT_EQ(versions(whats_new_since(text, seen)), expected);
        }
    }
}

TEST(WhatsNewSince, NoVersionWantsThisVersionsExactTextAndANewerSectionNeverShows) {
    // The newest section is above the running version, and the middle one has a "v" that matters
    // to a comparison of texts but not to one of version numbers.
    const std::string text = "## 0.3.0\n\nlater\n\n## v0.2.0\n\nlettered\n\n## 0.1.0\n\nfirst\n";
    EXPECT_EQ(versions(whats_new_sections(text)), (std::vector<std::string_view>{ "0.3.0", "v0.2.0", "0.1.0" }));
    EXPECT_TRUE(whats_new_since(text, std::nullopt).empty()) << "v0.2.0 is not 0.2.0 byte for byte";
    // The values lie below, at and above the running version, so the upper bound is shown to hold
    // wherever the lower one falls.
    for (std::string_view seen : { "0.0.1", "0.1.0", "0.2.0", "0.3.0" }) {
        SCOPED_TRACE(seen);
        for (const WhatsNewSection& s : whats_new_since(text, seen))
            EXPECT_NE(s.version, "0.3.0");
    }
    EXPECT_EQ(versions(whats_new_since(text, "0.0.1")), (std::vector<std::string_view>{ "v0.2.0", "0.1.0" }))
        << "given a version, the test is a comparison of versions";
}

TEST(WhatsNewSelect, EachRangeNamesItsSections) {
    // A default range selects every section, in the order of the text. `CurrentOnly` needs no
    // version, so its second member is left empty.
    EXPECT_EQ(versions(whats_new_select(WHATS_NEW_EN, {})), (std::vector<std::string_view>{ "0.2.0", "0.1.0" }));
    EXPECT_EQ(versions(whats_new_select(WHATS_NEW_EN, { WhatsNewRange::Kind::CurrentOnly, {} })),
              (std::vector<std::string_view>{ "0.2.0" }));
    EXPECT_EQ(versions(whats_new_select(WHATS_NEW_EN, { WhatsNewRange::Kind::Since, "0.2.0" })),
              (std::vector<std::string_view>{}));
    EXPECT_EQ(whats_new_text(true), WHATS_NEW_FR);
    EXPECT_EQ(whats_new_text(false), WHATS_NEW_EN);
}

} // namespace
} // namespace orvella::ui
