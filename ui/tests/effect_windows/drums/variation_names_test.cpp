// Naming the variations of a pattern on a real document: names made unique
// within the clip, the edits that record nothing, undo, the typed text that
// every call takes away, and a clip that is gone.

#include "effect_windows/drums/variation_names.hpp"

#include "effect_windows/drums/drum_test_notes.hpp"
#include "support/document_fixture.hpp"

#include <gtest/gtest.h>

namespace orvella::ui::drums {
namespace {

using namespace test;

constexpr std::uint64_t k_clip = 20;

// The document is created from the rig's environment. Members are destroyed in reverse order, so
// declaring the rig first keeps it alive until the document is gone.
struct NamingRig {
    ::orvella::ui::test::Rig rig;
    std::optional<Document> doc;
    std::map<std::uint8_t, std::string> typed;

    NamingRig() {
        Project p = Project::create("Names", 48000);
        Track track;
        track.id = 1;
        track.inserts.push_back(Insert{ .id = 10, .effect = "drums" });
        Clip clip{ .id = k_clip, .start = 0, .length = 4 * k_bar };
        clip.notes = Shared<NoteList>(groove_bar());
        // Four bars with four different values, of which only VARIATION_A has a name, so the tests
        // can reach both a taken name and values without one.
        clip.variations = { VARIATION_A, VARIATION_B, 3, VARIATION_FILL };
        clip.variation_names = { { VARIATION_A, "Verse" } };
        track.clips.push_back(std::move(clip));
        p.tracks.emplace_back(std::move(track));
        // The next id lies above the ids 1, 10 and 20 given by hand, so a new id cannot meet them.
        p.next_id = 100;
        doc.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()));
    }
    void name(std::uint8_t value, std::optional<std::string> text, std::uint64_t clip = k_clip) {
        name_variation(doc->history, typed, clip, value, std::move(text));
    }
    // Looks the clip up on each call, so a check after an edit or an undo reads the current
    // project.
    const std::map<std::uint8_t, std::string>& names() const {
        return doc->project().clip(k_clip)->variation_names;
    }
    std::size_t steps() const { return doc->history.undo_stack.size(); }
};

TEST(VariationNaming, NamesStayUniqueWithinTheClipAndUndoRestoresTheEarlierOne) {
    NamingRig r;
    r.name(VARIATION_B, "Verse");
    EXPECT_EQ(r.names().at(VARIATION_B), "Verse 2");
    ASSERT_EQ(r.steps(), 1u);
    EXPECT_EQ(r.doc->history.undo_stack.back().label, "Name the variation");
    // Without a merge id each naming stands alone: the two names given to 3 in a row below make
    // two steps, three in all with this one.
    EXPECT_FALSE(r.doc->history.undo_stack.back().merge_id);
    r.name(3, "Verse");
    EXPECT_EQ(r.names().at(3), "Verse 3");
    r.name(3, "Chorus");
    EXPECT_EQ(r.names().at(3), "Chorus") << "replaces its earlier name";
    EXPECT_EQ(r.steps(), 3u);

    // Undo walks back from "Chorus" to "Verse 3" and then to no entry at all, which is not the
    // same as an empty name. The name of VARIATION_B was the first step and remains.
    ASSERT_TRUE(r.doc->history.undo());
    EXPECT_EQ(r.names().at(3), "Verse 3");
    ASSERT_TRUE(r.doc->history.undo());
    EXPECT_FALSE(r.names().contains(3)) << "no name again";
    EXPECT_EQ(r.names().at(VARIATION_B), "Verse 2");
}

TEST(VariationNaming, WhatChangesNothingRecordsNothingButTheTypedTextGoesEveryTime) {
    struct Case {
        const char* what;
        std::uint8_t value;
        std::optional<std::string> name;
        std::uint64_t clip;
    };
    const Case cases[] = {
        { "its own name again", VARIATION_A, "Verse", k_clip },
        { "taking away a name it lacks", 3, std::nullopt, k_clip },
        { "a clip that is gone", 3, "Hook", 999 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new rig per case keeps the step count starting at zero and the cases apart.
        NamingRig r;
        // The entry for 4 belongs to no call here, so its survival shows that only the text of the
        // named value is removed, even when the clip does not exist.
        r.typed = { { c.value, "half typed" }, { 4, "kept" } };
        const std::uint64_t changes = r.doc->history.change_count;
        r.name(c.value, c.name, c.clip);
        EXPECT_EQ(r.steps(), 0u);
        EXPECT_EQ(r.doc->history.change_count, changes);
        EXPECT_EQ(r.names(), (std::map<std::uint8_t, std::string>{ { VARIATION_A, "Verse" } }));
        EXPECT_EQ(r.typed, (std::map<std::uint8_t, std::string>{ { 4, "kept" } }));
    }

    NamingRig r;
    r.typed = { { VARIATION_A, "Intro" } };
    // No name erases the stored entry. Unlike the second case above there was one to erase, so a
    // step is recorded.
    r.name(VARIATION_A, std::nullopt);
    EXPECT_TRUE(r.names().empty()) << "back to its letter";
    EXPECT_TRUE(r.typed.empty());
    EXPECT_EQ(r.steps(), 1u);
}

} // namespace
} // namespace orvella::ui::drums
