// The reference track's edits on a real history and engine: the path that
// is stored, the matched value carried over, the steps recorded or not, and
// the engine's listening switch set back to the mix on removal.

#include "document/reference_track.hpp"

#include "orvella/engine/engine.hpp"

#include "support/document_fixture.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;

// Checks set_reference_track and set_reference_loudness through Doc, which ties a test rig to one
// open document. A test makes its edits on doc, then reads the result from the project's
// reference, from labels() for the undo steps, or from the engine cell behind listening(). rig is
// declared before doc so that it is built first, since make() takes the environment from it. Tests
// write the engine cell directly, outside the history.
struct Doc {
    test::Rig rig;
    Document doc;
    // The default project lies in /songs/a, so files below that folder are stored relative to it.
    // Pass nullopt for an unsaved project, or false to keep the rig's own engine factory, whose
    // handle() is null.
    explicit Doc(std::optional<fs::path> file = fs::path("/songs/a/a.kesto"), bool real_engine = true)
        : doc(make(rig, std::move(file), real_engine)) {}
    static Document make(test::Rig& rig, std::optional<fs::path> file, bool real_engine) {
        DocumentEnv env = rig.env();
        if (real_engine)
            env.make_engine = [] { return make_engine_link(); };
        return Document::create(Project::create("Song", 48000), std::move(file), AppFolders{}, false, env);
    }
    // Dereferences handle() unchecked, so call it only on a Doc built with real_engine true. The
    // reference lets a test both set and read the switch.
    engine::F32Cell& listening() { return doc.engine->handle()->reference.on; }
    // Labels come in stack order, oldest first, so comparing the whole vector checks order and
    // count together.
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const UndoStep& step : doc.history.undo_stack)
            out.push_back(step.label);
        return out;
    }
};

TEST(ReferenceTrack, TheStoredPathAndTheMatchedValue) {
    struct Case {
        const char* what;
        std::optional<fs::path> project;
        const char* chosen;
        const char* stored;
    };
    // With the project in /songs/a, "/songs/a/Audio Files/ref.wav" becomes "Audio Files/ref.wav".
    // "/songs/ab/x.wav" shares the characters "/songs/a" but not the folder, so a plain text
    // prefix test would fail here.
    const Case cases[] = {
        { "inside the project's folder", fs::path("/songs/a/a.kesto"), "/songs/a/Audio Files/ref.wav",
          "Audio Files/ref.wav" },
        { "a folder that only begins alike", fs::path("/songs/a/a.kesto"), "/songs/ab/x.wav", "/songs/ab/x.wav" },
        { "an unsaved project", std::nullopt, "/songs/a/Audio Files/ref.wav", "/songs/a/Audio Files/ref.wav" },
    };
    for (const Case& c : cases) {
        Doc d(c.project);
        set_reference_track(d.doc, fs::path(c.chosen));
        ASSERT_TRUE(d.doc.project().reference.has_value()) << c.what;
        EXPECT_EQ(d.doc.project().reference->path, FilePath(c.stored)) << c.what;
        EXPECT_TRUE(d.doc.project().reference->matched) << c.what << ": a first reference is matched";
        EXPECT_EQ(d.labels(), std::vector<std::string>{ "Reference track" }) << c.what;
    }

    Doc d;
    set_reference_track(d.doc, fs::path("/songs/a/one.wav"));
    // A first reference starts matched, so the value must be false before the replacement to tell
    // a kept value from a fresh default.
    set_reference_loudness(d.doc, false);
    set_reference_track(d.doc, fs::path("/elsewhere/two.wav"));
    ASSERT_TRUE(d.doc.project().reference.has_value());
    EXPECT_EQ(d.doc.project().reference->path, FilePath("/elsewhere/two.wav"));
    EXPECT_FALSE(d.doc.project().reference->matched) << "the replaced reference's value is kept";
    set_reference_track(d.doc, fs::path("/elsewhere/two.wav"));
    EXPECT_EQ(d.labels(), (std::vector<std::string>{ "Reference track", "Reference loudness", "Reference track" }))
        << "the same file again records nothing";
}

TEST(ReferenceTrack, RemovingSwitchesToTheMixAndUndoLeavesItThere) {
    Doc d;
    // Raised to 1 by hand, so that the 0 read below can only come from the removal.
    engine::store(d.listening(), 1.0f);
    set_reference_track(d.doc, std::nullopt);
    EXPECT_TRUE(d.labels().empty()) << "nothing to remove";
    EXPECT_EQ(engine::load(d.listening()), 0.0f) << "the mix is heard all the same";

    set_reference_track(d.doc, fs::path("/songs/a/Audio Files/ref.wav"));
    engine::store(d.listening(), 1.0f);
    set_reference_track(d.doc, std::nullopt);
    EXPECT_FALSE(d.doc.project().reference.has_value());
    EXPECT_EQ(d.labels(), (std::vector<std::string>{ "Reference track", "Remove reference track" }));
    EXPECT_EQ(engine::load(d.listening()), 0.0f);

    EXPECT_EQ(d.doc.history.undo(), "Remove reference track");
    ASSERT_TRUE(d.doc.project().reference.has_value());
    EXPECT_EQ(d.doc.project().reference->path, FilePath("Audio Files/ref.wav"));
    // Had undo restored the switch too, this would read 1, its value just before the removal.
    EXPECT_EQ(engine::load(d.listening()), 0.0f) << "undo never touches the listening switch";
}

TEST(ReferenceTrack, WithoutAnEngineOnlyTheEditHappens) {
    Doc d(fs::path("/songs/a/a.kesto"), false);
    // Confirms that the removal below really runs with no engine cell to write.
    ASSERT_EQ(d.doc.engine->handle(), nullptr);
    set_reference_track(d.doc, fs::path("/songs/a/ref.wav"));
    set_reference_track(d.doc, std::nullopt);
    EXPECT_EQ(d.labels(), (std::vector<std::string>{ "Reference track", "Remove reference track" }));
}

TEST(ReferenceTrack, LoudnessStepsOnlyWhenTheValueChanges) {
    Doc d;
    set_reference_loudness(d.doc, false);
    EXPECT_TRUE(d.labels().empty()) << "no reference track";

    set_reference_track(d.doc, fs::path("/songs/a/ref.wav"));
    set_reference_loudness(d.doc, true);
    EXPECT_EQ(d.labels().size(), 1u) << "already matched";
    set_reference_loudness(d.doc, false);
    EXPECT_FALSE(d.doc.project().reference->matched);
    set_reference_loudness(d.doc, true);
    EXPECT_TRUE(d.doc.project().reference->matched);
    EXPECT_EQ(d.labels(), (std::vector<std::string>{ "Reference track", "Reference loudness", "Reference loudness" }));

    // Undo goes back one toggle, to false. If the two loudness edits had merged into one step, it
    // would return to true.
    EXPECT_EQ(d.doc.history.undo(), "Reference loudness");
    EXPECT_FALSE(d.doc.project().reference->matched);
}

} // namespace
} // namespace orvella::ui
