// The reference track window in a headless frame: the file row, the
// loudness rows and notes for measured, unmeasured and limited values, the
// requests its buttons and box make, and the host carrying them out with a
// scripted file dialog on a real engine's listening switch.

#include "transport/reference_window.hpp"

#include "transport/transport_context.hpp"

#include "document/reference_track.hpp"

#include "orvella/engine/engine.hpp"
#include "support/app_rig.hpp"
#include "support/drawn_frames.hpp"
#include "support/painted_text.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;
using editors::PaintRecording;
using editors::Shape;
using editors::testing::Harness;

const editors::Palette& dark = editors::dark_palette();
// Stand for mix levels that cannot be shown as a number; the loudness cases expect both to read
// like a mix that was not measured.
const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

bool same_rgb(editors::Rgba a, editors::Rgba b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// Creates the document on the rig's engine, or on a real one when the factory in env is swapped;
// that has to happen before create, which receives env. The document's path puts its folder at
// /songs/a, which is why files below it appear as relative paths in the tests.
Document make_document(test::Rig& rig, bool real_engine) {
    DocumentEnv env = rig.env();
    if (real_engine)
        env.make_engine = [] { return make_engine_link(); };
    return Document::create(Project::create("Song", 48000), fs::path("/songs/a/a.kesto"), AppFolders{}, false,
                            env);
}

// The body (or the footer) drawn alone over a document whose loudness
// values the test sets.
struct Body : test::DrawnFrames {
    // rig stands before doc because members are initialised in order of declaration and doc is
    // built from it; it is also destroyed after doc.
    test::Rig rig{};
    Document doc = make_document(rig, false);
    // Handed to the window apart from the document, whose project has no reference of its own
    // here. A test can therefore tell a request in result from a change made to the document.
    std::optional<ReferenceTrack> reference{};
    ReferenceWindowResult result{};
    bool listening = false;
    bool footer = false;
    Body() : DrawnFrames({ 1200, 800 }) { h.ui().set_visuals(editors::apply_visuals(dark)); }
    Harness::Body body() {
        // The result gathers over frames: a click lands in one of them.
        return [this](editors::Ui& ui) { reference_window(ui, doc, reference, result, listening, footer); };
    }
    // Sets the two loudness values where the window finds them: the reference's in the document,
    // paired with the absolute path of k_song's file, and the mix's in the rig's engine. nullopt
    // stands for a value not measured yet.
    void levels(std::optional<double> reference_lufs, std::optional<double> mix) {
        if (reference_lufs)
            doc.reference_loudness = std::pair{ std::string("/songs/a/Audio Files/ref.wav"), *reference_lufs };
        else
            doc.reference_loudness.reset();
        rig.engine->mix = mix;
    }
    // Draws one frame before the recorded one, so the shapes come from a layout that has already
    // been through a frame.
    PaintRecording settle() {
        draw(body());
        return h.record(body());
    }
};

const ReferenceTrack k_song{ FilePath("Audio Files/ref.wav"), false };
// The same file as k_song, but with the level matched to the mix.
const ReferenceTrack k_matched{ FilePath("Audio Files/ref.wav"), true };

TEST(ReferenceBody, WithoutAReferenceTheFileRowTheSongNoteAndNoLoudness) {
    Body b;
    // Both levels are known here, so the missing loudness rows can only be due to the missing
    // reference.
    b.levels(-9.3, -14.0);
    const PaintRecording rec = b.settle();
    const Shape* none = test::painted_text(rec, "None");
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(same_rgb(none->fill, dark.text_weak));
    EXPECT_NE(test::painted_text(rec, "A song in the style you aim at, well mixed and mastered: WAV, FLAC or MP3."),
              nullptr);
    for (const char* absent : { "Loudness", "Reference", "Your mix", "-9.3 LUFS", "Match the level", "Remove" })
        EXPECT_EQ(test::painted_text(rec, absent), nullptr) << absent;
}

TEST(ReferenceBody, LoudnessRowsComparisonAndMatchingGain) {
    struct Case {
        const char* what;
        ReferenceTrack reference;
        std::optional<double> reference_lufs, mix;
        // Texts that must be painted; others may be there too, except for comparison notes, which
        // are counted below.
        std::vector<std::string> shown;
    };
    // The comparison is the reference minus the mix and the gain is the reverse: -9.3 against
    // -14.0 is 4.7 dB louder and plays at -4.7 dB. A difference of 0.2 dB counts as about as loud,
    // exactly 0.5 dB no longer does. From -40 to -5 the note still says 35 dB, but the gain stops
    // at +30. With either value missing the gain is 0.
    const std::vector<Case> cases = {
        { "louder", k_song, -9.3, -14.0,
          { "-9.3 LUFS", "-14.0 LUFS", "The reference is 4.7 dB louder than the mix.",
            "The reference plays at its own level." } },
        { "louder, matched", k_matched, -9.3, -14.0,
          { "The reference is 4.7 dB louder than the mix.",
            "The reference plays -4.7 dB, so you compare the sound and not the level." } },
        { "about as loud", k_matched, -14.2, -14.0,
          { "The reference and the mix are about as loud.",
            "The reference plays +0.2 dB, so you compare the sound and not the level." } },
        { "exactly half a dB louder", k_song, -13.5, -14.0, { "The reference is 0.5 dB louder than the mix." } },
        { "exactly half a dB softer", k_song, -14.5, -14.0, { "The reference is 0.5 dB softer than the mix." } },
        { "the gain is limited", k_matched, -40.0, -5.0,
          { "The reference is 35.0 dB softer than the mix.",
            "The reference plays +30.0 dB, so you compare the sound and not the level." } },
        { "the reference is being measured", k_matched, std::nullopt, -14.0,
          { "Measuring…", "-14.0 LUFS",
            "The reference plays +0.0 dB, so you compare the sound and not the level." } },
        { "no mix yet", k_matched, -9.3, std::nullopt,
          { "-9.3 LUFS", "-", "Play the song to measure the mix.",
            "The reference plays +0.0 dB, so you compare the sound and not the level." } },
        { "an endless mix", k_song, -9.3, -inf, { "-", "Play the song to measure the mix." } },
        { "a mix that is not a number", k_song, -9.3, nan, { "-", "Play the song to measure the mix." } },
    };
    // Recognises the comparison notes by how they start. "The reference plays" is not among them,
    // since the line about the gain appears beside a comparison.
    const auto is_comparison = [](const std::string& t) {
        return t.starts_with("The reference is ") || t.starts_with("The reference and the mix") ||
               t.starts_with("Play the song");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Body b;
        b.reference = c.reference;
        b.levels(c.reference_lufs, c.mix);
        const PaintRecording rec = b.settle();
        for (const std::string& text : c.shown)
            EXPECT_NE(test::painted_text(rec, text), nullptr) << text;
        const std::vector<std::string> texts = test::painted_texts(rec);
        // Counting catches a second, contradicting note that the search for expected texts alone
        // would let through.
        const std::size_t comparisons =
            static_cast<std::size_t>(std::count_if(texts.begin(), texts.end(), is_comparison));
        const std::size_t expected =
            static_cast<std::size_t>(std::count_if(c.shown.begin(), c.shown.end(), is_comparison));
        EXPECT_EQ(comparisons, expected) << "one comparison note at most, none while measuring";
        EXPECT_NE(test::painted_text(rec, "ref.wav"), nullptr);
        EXPECT_EQ(test::painted_text(rec, "None"), nullptr);
    }
}

// Slashes at the end are skipped, so "/songs/folder.wav//" still gives folder.wav. A path that
// ends in ".." or is only the root has no file name and gives an empty text.
TEST(ReferenceBody, TheFileNameIsTheLastComponent) {
    struct Case {
        const char* path;
        const char* name;
    };
    const Case cases[] = { { "Audio Files/ref.wav", "ref.wav" }, { "/songs/mix.flac", "mix.flac" },
                           { "/songs/folder.wav//", "folder.wav" }, { "ref.mp3", "ref.mp3" },
                           { "/", "" }, { "/songs/..", "" }, { "", "" } };
    for (const Case& c : cases)
        EXPECT_EQ(reference_file_name(c.path), c.name) << c.path;
}

TEST(ReferenceBody, ButtonsAndTheBoxAskAndNeverChange) {
    Body b;
    b.reference = k_song;
    b.levels(-9.3, -14.0);
    // The result is cleared after the frames that find the button and before the click, so the
    // flags checked afterwards come from this click alone. ASSERT leaves only the lambda; the test
    // goes on after a text that was not found.
    const auto click = [&](std::string_view text) {
        const PaintRecording rec = b.settle();
        const Shape* shape = test::painted_text(rec, text);
        ASSERT_NE(shape, nullptr) << text;
        b.result = ReferenceWindowResult{};
        b.h.click(shape->rect.center());
        b.draw(b.body());
    };
    b.settle();
    // Drawing alone must not ask for anything.
    EXPECT_FALSE(b.result.choose || b.result.remove || b.result.matched || b.result.listen);
    click("Choose another…");
    EXPECT_TRUE(b.result.choose);
    EXPECT_FALSE(b.result.remove);
    click("Remove");
    EXPECT_TRUE(b.result.remove);
    EXPECT_FALSE(b.result.choose);

    b.draw(b.body());
    b.result = ReferenceWindowResult{};
    b.h.click(test::text_point(b.last, "Play the reference as loud as the mix"));
    b.draw(b.body());
    // The box asks for its new state instead of a mere toggle: k_song starts unmatched, so the
    // request carries true.
    ASSERT_TRUE(b.result.matched.has_value());
    EXPECT_TRUE(*b.result.matched);
    EXPECT_FALSE(b.doc.project().reference.has_value()) << "the body changes nothing";

    // The hover text of the whole path.
    const PaintRecording rec = b.settle();
    // The row paints only the file name; the full path appears once the pointer rests on it, and
    // two frames are drawn for the hover text to come up.
    b.h.move_to(test::painted_text(rec, "ref.wav")->rect.center());
    b.draw(b.body());
    b.draw(b.body());
    EXPECT_TRUE(b.shows("Audio Files/ref.wav"));
}

TEST(ReferenceFooterLine, WhatIsHeardBesideTheButton) {
    struct Case {
        std::optional<ReferenceTrack> reference;
        bool listening;
        const char* line;
        const char* button;
        bool accent;
    };
    // Without a reference there is no line about what is heard, and the button offers to choose a
    // song instead of switching.
    const Case cases[] = {
        { k_song, false, "You hear the mix", "Hear the reference", false },
        { k_song, true, "You hear the reference", "Back to the mix", true },
        { std::nullopt, false, nullptr, "Choose a song…", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        Body b;
        b.footer = true;
        b.reference = c.reference;
        b.listening = c.listening;
        const PaintRecording rec = b.settle();
        std::vector<std::string> expected;
        if (c.line != nullptr)
            expected.push_back(c.line);
        expected.push_back(c.button);
        // Compares the full list of painted texts in order, so an extra label in the footer fails
        // as well.
        EXPECT_EQ(test::painted_texts(rec), expected);
        if (c.line != nullptr) {
            EXPECT_TRUE(same_rgb(test::painted_text(rec, c.line)->fill, c.accent ? dark.accent : dark.text_weak));
        }
    }
}

// The host over a document on a real engine, with scripted dialogs.
struct ReferenceHost : ::testing::Test {
    test::Rig rig{};
    // Built on a real engine so that heard() reads the switch the engine itself uses; rig has to
    // be declared before it.
    Document doc = make_document(rig, true);
    test::ScriptedDialogs dialogs{};
    test::DrawnFrames f{ { 1200, 800 } };
    ReferenceHost() {
        f.h.ui().set_visuals(editors::apply_visuals(dark));
        set_window_flag(f.h.ui(), k_reference_window_open, true);
    }
    // The host is called only while the window's flag is set, so a closed window neither draws nor
    // picks up a dialog's answer.
    Harness::Body body() {
        return [this](editors::Ui& ui) {
            if (window_flag(ui, k_reference_window_open))
                reference_window_host(ui, doc, &dialogs);
        };
    }
    bool open() { return window_flag(f.h.ui(), k_reference_window_open); }
    // The engine's listening switch as a number: 1 while the reference is heard, 0 for the mix.
    float heard() { return engine::load(doc.engine->handle()->reference.on); }
    // Looks the text up in a fresh recording, since the labels change with the state, and draws
    // once more after the click so that the host can carry out the request before the test looks
    // at the document.
    void click(std::string_view text) {
        f.draw(body());
        const PaintRecording rec = f.h.record(body());
        const Shape* shape = test::painted_text(rec, text);
        ASSERT_NE(shape, nullptr) << text;
        f.h.click(shape->rect.center());
        f.draw(body());
    }
    // The labels run from the oldest step to the newest, so comparing the whole list also shows
    // that no further step was added.
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const UndoStep& step : doc.history.undo_stack)
            out.push_back(step.label);
        return out;
    }
    void close_by_header() {
        ImGui::SetCurrentContext(f.h.ui().context());
        ImGuiWindow* w = ImGui::FindWindowByName("###dialog/reference");
        ASSERT_NE(w, nullptr);
        // Aims at the close button by its distance from the card's top right corner, which ties
        // this to the header's layout.
        f.h.click({ w->Pos.x + w->Size.x - 24.0f, w->Pos.y + 27.0f });
        f.draw(body());
    }
};

TEST_F(ReferenceHost, OneDialogForTwoChoicesAndItsAnswerSetsTheReference) {
    click("Choose a song…");
    // The first dialog is still unanswered, so this second click must not open another.
    click("Choose a song…");
    EXPECT_EQ(dialogs.opened, std::vector<std::string>{ "reference" });
    ASSERT_EQ(dialogs.launches.size(), 1u);
    EXPECT_EQ(dialogs.launches.front().kind, FileDialogKind::LocateAudio);

    dialogs.answer("reference", fs::path("/songs/a/Audio Files/ref.wav"));
    // An answer waits until the host runs, so the document changes in this frame and not in
    // answer() itself.
    f.draw(body());
    ASSERT_TRUE(doc.project().reference.has_value());
    // The chosen file lies below the document's folder, so its path is stored relative to it.
    EXPECT_EQ(doc.project().reference->path, FilePath("Audio Files/ref.wav"));
    EXPECT_EQ(labels(), std::vector<std::string>{ "Reference track" });
    EXPECT_TRUE(open());

    // A cancelled dialog changes nothing.
    click("Choose another…");
    // nullopt is the answer of a cancelled dialog.
    dialogs.answer("reference", std::nullopt);
    f.draw(body());
    EXPECT_EQ(labels(), std::vector<std::string>{ "Reference track" });
    // The second dialog could open because the first had been answered; an answer frees the way
    // for the next request.
    EXPECT_EQ(dialogs.opened.size(), 2u);
}

TEST_F(ReferenceHost, AnAnswerAfterClosingLandsWhenTheWindowOpensAgain) {
    click("Choose a song…");
    close_by_header();
    EXPECT_FALSE(open());
    dialogs.answer("reference", fs::path("/elsewhere/song.flac"));
    // These frames skip the host because the flag is off, so the answer stays with the dialogs.
    for (int i = 0; i < 3; ++i)
        f.draw(body());
    EXPECT_FALSE(doc.project().reference.has_value()) << "taken only while the window is open";
    set_window_flag(f.h.ui(), k_reference_window_open, true);
    f.draw(body());
    ASSERT_TRUE(doc.project().reference.has_value());
    // This file lies outside the document's folder and keeps its absolute path.
    EXPECT_EQ(doc.project().reference->path, FilePath("/elsewhere/song.flac"));
}

TEST_F(ReferenceHost, ADialogThatCannotStartBecomesANotice) {
    // Set before the click, because the refusal has to meet the attempt to open the dialog.
    dialogs.refuse = "no threads left";
    click("Choose a song…");
    ASSERT_FALSE(doc.notices.empty());
    EXPECT_EQ(doc.notices.back().text, "Cannot open the file dialog: no threads left");
}

TEST_F(ReferenceHost, RemoveMatchingAndListeningEachAsTheyShould) {
    set_reference_track(doc, fs::path("/songs/a/ref.wav"));
    // A newly set reference starts matched, so the click on the box below turns matching off.
    ASSERT_TRUE(doc.project().reference->matched);
    // Taken after the reference was set, so that step is not counted among those checked below.
    const std::uint64_t steps = doc.history.undo_stack.size();

    f.draw(body());
    f.h.click(test::text_point(f.last, "Play the reference as loud as the mix"));
    f.draw(body());
    EXPECT_FALSE(doc.project().reference->matched);
    ASSERT_EQ(doc.history.undo_stack.size(), steps + 1);
    EXPECT_EQ(doc.history.undo_stack.back().label, "Reference loudness");

    click("Hear the reference");
    EXPECT_EQ(heard(), 1.0f);
    click("Back to the mix");
    EXPECT_EQ(heard(), 0.0f);
    // The switch goes straight to the engine, so the two clicks leave the undo stack as it was.
    EXPECT_EQ(doc.history.undo_stack.size(), steps + 1) << "listening is no step";

    click("Remove");
    EXPECT_FALSE(doc.project().reference.has_value());
    // Removing does add a step, and the window stays open afterwards.
    EXPECT_EQ(doc.history.undo_stack.back().label, "Remove reference track");
    EXPECT_TRUE(open());
}

} // namespace
} // namespace orvella::ui
