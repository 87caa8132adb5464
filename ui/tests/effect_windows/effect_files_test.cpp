// File slots over real folders: where a chosen file goes and what the slot
// stores, the undo steps, the refusals; the "Load…" rows answered through
// scripted dialogs; the slot's status line; the effects' display names.

#include "effect_windows/effect_files.hpp"
#include "effect_windows/effect_names.hpp"

#include "support/app_rig.hpp"
#include "support/document_fixture.hpp"
#include "support/painted_text.hpp"
#include "support/plugin_database.hpp"

#include "orvella/dsp/processor_registry.hpp"
#include "orvella/editors_testing/harness.hpp"
#include "orvella/engine/engine.hpp"

#include <imgui.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;

const ChainOwner k_track = ChainOwner::track(1);
constexpr std::uint64_t k_trigger = 10;
// This insert sits in a branch of the parallel insert 11, not directly on the track, so finding it
// takes a search through the branches.
constexpr std::uint64_t k_branch_trigger = 12;

// The stream is a temporary that closes at the end of its statement, so the bytes are in the file
// when the function returns. An existing file is overwritten.
void write_bytes(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}
// A file that cannot be opened reads as an empty string, so comparing with a text that is not
// empty also proves that the file exists.
std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

// The folder is declared first and so is removed last, after the document that works inside it has
// been destroyed.
struct SlotRig {
    testing::TempDir dir;
    test::Rig rig;
    std::optional<Document> doc;

    /** A project saved as song/song.kesto, or never saved. */
    explicit SlotRig(bool saved = true, bool real_engine = false) {
        Project p = Project::create("Song", 48000);
        Track track;
        track.id = 1;
        Insert parallel{ .id = 11, .effect = "parallel" };
        parallel.branches.push_back(
            Branch{ .name = "A", .inserts = { Insert{ .id = k_branch_trigger, .effect = "trigger" } } });
        track.inserts.push_back(Insert{ .id = k_trigger, .effect = "trigger" });
        track.inserts.push_back(std::move(parallel));
        p.tracks.emplace_back(std::move(track));
        p.next_id = 100;
        DocumentEnv env = rig.env();
        // The rig's own engine maker is replaced only for tests that need a real engine handle, to
        // set file states or a plug-in database.
        if (real_engine)
            env.make_engine = make_engine_link;
        doc.emplace(Document::create(std::move(p), saved ? std::optional(dir / "song" / "song.kesto") : std::nullopt,
                                     AppFolders{}, false, env));
        // The sample lies outside the song folder, so loading it into a saved project requires a
        // copy.
        write_bytes(dir / "samples" / "kick.wav", "kick one");
    }
    fs::path song() const { return dir / "song"; }
    // The insert must exist, since the pointer is not checked. A slot without an entry gives
    // nullopt, which keeps it apart from a stored empty path.
    std::optional<std::string> slot(std::uint64_t insert = k_trigger, const std::string& name = "kick_file") const {
        const Insert* found = doc->project().insert(k_track, insert);
        const auto it = found->files.find(name);
        return it == found->files.end() ? std::nullopt : std::optional(it->second.str());
    }
    // Always addresses the slot "kick_file"; passing nullopt clears it.
    Status<> load(std::optional<fs::path> chosen, std::uint64_t insert = k_trigger) {
        return load_sound_file(*doc, k_track, insert, "kick_file", std::move(chosen));
    }
    // Needs at least one recorded step, because back() on an empty stack is undefined.
    std::string last_label() const { return doc->history.undo_stack.back().label; }
};

TEST(LoadSoundFile, ASavedProjectCopiesIntoModelsAndStoresTheRelativePath) {
    SlotRig r;
    ASSERT_TRUE(r.load(r.dir / "samples" / "kick.wav"));
    EXPECT_EQ(read_bytes(r.song() / "Models" / "kick.wav"), "kick one");
    EXPECT_EQ(r.slot(), "Models/kick.wav");
    EXPECT_EQ(r.last_label(), "Load file");
    EXPECT_EQ(r.doc->history.undo_stack.back().merge_id, std::nullopt);

    // A file already in Models, at any depth, is used where it lies.
    write_bytes(r.song() / "Models" / "pack" / "snare.wav", "snare");
    // Copying this file would have put a second snare.wav directly in Models, which the check
    // below rules out.
    ASSERT_TRUE(r.load(r.song() / "Models" / "pack" / "snare.wav"));
    EXPECT_EQ(r.slot(), "Models/pack/snare.wav");
    EXPECT_FALSE(fs::exists(r.song() / "Models" / "snare.wav"));

    // The same name: the same bytes reuse the file, other bytes take a free name.
    ASSERT_TRUE(r.load(r.dir / "samples" / "kick.wav"));
    EXPECT_EQ(r.slot(), "Models/kick.wav");
    EXPECT_FALSE(fs::exists(r.song() / "Models" / "kick 2.wav"));
    // The name is the same but the bytes differ. Overwriting Models/kick.wav would change the
    // sound of any slot that stores that path, so the copy becomes "kick 2.wav".
    write_bytes(r.dir / "other" / "kick.wav", "kick two");
    ASSERT_TRUE(r.load(r.dir / "other" / "kick.wav"));
    EXPECT_EQ(r.slot(), "Models/kick 2.wav");
    EXPECT_EQ(read_bytes(r.song() / "Models" / "kick.wav"), "kick one") << "what other slots use stays";
    EXPECT_EQ(read_bytes(r.song() / "Models" / "kick 2.wav"), "kick two");
    // No temporary file may be left beside the finished copy.
    EXPECT_FALSE(fs::exists(r.song() / "Models" / "kick 2.wav.tmp"));

    // Undo puts the previous path back; the copies stay.
    r.doc->history.undo();
    EXPECT_EQ(r.slot(), "Models/kick.wav");
    EXPECT_TRUE(fs::exists(r.song() / "Models" / "kick 2.wav"));
}

TEST(LoadSoundFile, AFolderOfCapturesCopiesItsFilesOnly) {
    SlotRig r;
    write_bytes(r.dir / "samples" / "pack" / "a.nam", "a");
    write_bytes(r.dir / "samples" / "pack" / "b.nam", "b");
    write_bytes(r.dir / "samples" / "pack" / "deeper" / "c.nam", "c");
    // Choosing a folder stores the folder's own path in the slot. Its direct files are copied,
    // while c.nam one level down is left out.
    ASSERT_TRUE(load_sound_file(*r.doc, k_track, k_trigger, "amp", r.dir / "samples" / "pack"));
    EXPECT_EQ(r.slot(k_trigger, "amp"), "Models/pack");
    EXPECT_EQ(read_bytes(r.song() / "Models" / "pack" / "a.nam"), "a");
    EXPECT_EQ(read_bytes(r.song() / "Models" / "pack" / "b.nam"), "b");
    EXPECT_FALSE(fs::exists(r.song() / "Models" / "pack" / "deeper"));
}

TEST(LoadSoundFile, UnsavedClearedBranchedAndRefused) {
    {
        SlotRig r(false);
        ASSERT_TRUE(r.load(r.dir / "samples" / "kick.wav"));
        EXPECT_EQ(r.slot(), (r.dir / "samples" / "kick.wav").string()) << "an unsaved project stores the path as is";
        EXPECT_FALSE(fs::exists(r.song()));
        // Counted after the first load, so the same load again must leave this number as it is,
        // and the two clears below may add only one step between them.
        const std::size_t steps = r.doc->history.undo_stack.size();
        ASSERT_TRUE(r.load(r.dir / "samples" / "kick.wav"));
        EXPECT_EQ(r.doc->history.undo_stack.size(), steps) << "the same path again records nothing";

        ASSERT_TRUE(r.load(std::nullopt));
        EXPECT_EQ(r.slot(), std::nullopt);
        EXPECT_EQ(r.last_label(), "Remove file");
        ASSERT_TRUE(r.load(std::nullopt));
        EXPECT_EQ(r.doc->history.undo_stack.size(), steps + 1) << "clearing an empty slot records nothing";

        ASSERT_TRUE(r.load(r.dir / "samples" / "kick.wav", k_branch_trigger));
        EXPECT_EQ(r.slot(k_branch_trigger), (r.dir / "samples" / "kick.wav").string()) << "found in its branch";
        EXPECT_TRUE(r.load(r.dir / "samples" / "kick.wav", 999)) << "a missing insert is no failure";
    }
    {
        SlotRig r;
        const Project before = r.doc->project();
        // The root folder exists but has no file name to copy under, and it is refused before the
        // project is touched.
        const auto refused = r.load(fs::path("/"));
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message, "not a file");
        // "Models" cannot be made: a file is in the way.
        write_bytes(r.song() / "Models", "in the way");
        const auto blocked = r.load(r.dir / "samples" / "kick.wav");
        ASSERT_FALSE(blocked);
        // The system's wording differs between platforms, so the test makes the same call fail
        // itself and compares with that message.
        std::error_code expected;
        fs::create_directories(r.song() / "Models", expected);
        EXPECT_EQ(blocked.error().message, expected.message()) << "the system's text";
        // Comparing with the whole project taken before both refusals also catches a change
        // outside the slot.
        EXPECT_TRUE(r.doc->project() == before) << "the project is unchanged";
        EXPECT_TRUE(r.doc->history.undo_stack.empty());
    }
}

// Two "Load…" rows of one insert, slots "kick_file" and "snare_file", one
// under the other, answered through scripted dialogs.
struct RowRig {
    // Saved, so a file answered through a dialog is stored as a path under Models.
    SlotRig slots{ true };
    test::ScriptedDialogs dialogs;
    editors::testing::Harness harness{ { 500, 300 } };
    dsp::FileSlot kick{ "kick_file", "Kick sample", { "wav" }, dsp::FileKind::audio };
    dsp::FileSlot snare{ "snare_file", "Snare sample", { "wav" }, dsp::FileKind::audio };
    std::vector<bool> loaded{};

    // The results are cleared at the start of each frame, so after several frames the list holds
    // just those of the last one, with the kick row first.
    void body(editors::Ui& ui) {
        loaded.clear();
        // Fixed positions keep the rows under the clicks of the test: (40, 35) falls on the kick
        // row and (40, 95) on the snare row, 60 lower.
        ImGui::SetCursorScreenPos({ 20, 20 });
        loaded.push_back(effect_file_row(ui, *slots.doc, dialogs, k_track, k_trigger, kick));
        ImGui::SetCursorScreenPos({ 20, 80 });
        loaded.push_back(effect_file_row(ui, *slots.doc, dialogs, k_track, k_trigger, snare));
    }
    void frame() {
        harness.frame([&](editors::Ui& ui) { body(ui); });
    }
    // The click is played out until the interface is idle. The extra frame then lets the rows run
    // once more in the settled state before the test looks at them.
    void click(editors::Vec2 at) {
        harness.move_to(at).click(at);
        harness.frames_until_idle([&](editors::Ui& ui) { body(ui); });
        frame();
    }
    // Built from the track, the insert and the slot id, so two slots of one insert get different
    // keys and an answer finds its own row.
    std::string key(const dsp::FileSlot& slot) const { return effect_file_dialog_key(k_track, k_trigger, slot.id); }
};

TEST(EffectFileRow, ClicksOpenOneDialogPerSlotAndEachAnswerReachesItsSlot) {
    RowRig r;
    r.frame();
    r.click({ 40, 35 });
    r.click({ 40, 35 });
    ASSERT_EQ(r.dialogs.launches.size(), 1u) << "a second click while it is open opens nothing";
    EXPECT_EQ(r.dialogs.launches[0].kind, FileDialogKind::EffectFile);
    EXPECT_EQ(r.dialogs.launches[0].name, "Kick sample");
    EXPECT_EQ(r.dialogs.launches[0].extensions, std::vector<std::string>{ "wav" });
    EXPECT_FALSE(r.dialogs.launches[0].folder);
    r.click({ 40, 95 });
    ASSERT_EQ(r.dialogs.launches.size(), 2u) << "the other slot has a dialog of its own";
    EXPECT_NE(r.dialogs.launches[0].key, r.dialogs.launches[1].key);

    write_bytes(r.slots.dir / "samples" / "snare.wav", "snare");
    // The answer is only put in place here; the row takes it up when it is drawn in the next
    // frame. The kick dialog is still open meanwhile and must not receive it.
    r.dialogs.answer(r.key(r.snare), r.slots.dir / "samples" / "snare.wav");
    r.frame();
    EXPECT_EQ(r.loaded, (std::vector<bool>{ false, true })) << "true in the frame of the load only";
    EXPECT_EQ(r.slots.slot(k_trigger, "snare_file"), "Models/snare.wav");
    EXPECT_EQ(r.slots.slot(k_trigger, "kick_file"), std::nullopt);
    r.frame();
    EXPECT_EQ(r.loaded, (std::vector<bool>{ false, false }));

    // An answer without a path is a cancel. It must neither clear the slot nor leave a notice, yet
    // it ends the wait, so the next click makes the third launch.
    r.dialogs.answer(r.key(r.kick), std::nullopt);
    r.frame();
    EXPECT_EQ(r.slots.slot(k_trigger, "kick_file"), std::nullopt) << "a cancel changes nothing";
    EXPECT_TRUE(r.slots.doc->notices.empty());
    r.click({ 40, 35 });
    EXPECT_EQ(r.dialogs.launches.size(), 3u) << "after its answer the row opens a new dialog";

    // The failed load reports false like a frame without an answer, and the error reaches the user
    // as a notice made of the path and the reason.
    r.dialogs.answer(r.key(r.kick), fs::path("/"));
    r.frame();
    EXPECT_EQ(r.loaded, (std::vector<bool>{ false, false }));
    ASSERT_EQ(r.slots.doc->notices.size(), 1u);
    EXPECT_EQ(r.slots.doc->notices.back().text, "Cannot load /: not a file");

    // From here on launching a dialog fails. The previous answer has been taken up, so the row
    // tries to open a new one and reports the reason.
    r.dialogs.refuse = "no threads left";
    r.click({ 40, 35 });
    EXPECT_EQ(r.slots.doc->notices.back().text, "Cannot open the file dialog: no threads left");
}

TEST(FileSlotStatusLine, ShowsTheFileWithoutItsExtensionAndTheEnginesWord) {
    SlotRig r(true, true);
    engine::Engine* engine = r.doc->engine->handle();
    ASSERT_NE(engine, nullptr);
    // States are kept by insert id and slot name. Setting one error and one description by hand
    // covers both outcomes without decoding a file.
    engine->plugins.file_status.insert_or_assign({ k_trigger, std::string("kick_file") },
                                                 Result<std::string>(fail("cannot decode the file")));
    engine->plugins.file_status.insert_or_assign({ k_trigger, std::string("snare_file") },
                                                 Result<std::string>(std::string("44100 Hz, mono")));
    editors::testing::Harness harness;
    const auto rec = harness.record([&](editors::Ui& ui) {
        file_slot_status_line(ui, std::string("Models/kick.wav"), engine, k_trigger, "kick_file");
        file_slot_status_line(ui, std::string("Models/snare.wav"), engine, k_trigger, "snare_file");
        // This slot has neither a path nor a state in the engine, and its line reads "None".
        file_slot_status_line(ui, std::nullopt, engine, k_trigger, "ir");
    });
    EXPECT_TRUE(test::painted_text(rec, "kick"));
    const editors::Shape* error = test::painted_text(rec, "cannot decode the file");
    // Asserted because the next line dereferences the shape, which is null when the text was not
    // painted.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->fill, editors::Rgba::rgb(220, 70, 60));
    EXPECT_TRUE(test::painted_text(rec, "44100 Hz, mono"));
    EXPECT_TRUE(test::painted_text(rec, "None"));
}

TEST(EffectFilesSection, ListsEverySlotAndRemoveClearsOne) {
    SlotRig r;
    // Adding the insert this way records no undo step, so the label checked at the end can only
    // come from the Remove click.
    r.doc->history.change_without_step([](Project& p) {
        p.track_mut(1)->inserts.push_back(Insert{ .id = 20, .effect = "amp_rig", .files = { { "ir", "Models/cab.wav" } } });
    });
    test::ScriptedDialogs dialogs;
    editors::testing::Harness harness{ { 900, 600 } };
    // The insert is looked up again in every frame, because the removal changes the project while
    // frames are still being drawn.
    const auto body = [&](editors::Ui& ui) {
        effect_files_section(ui, *r.doc, dialogs, k_track, *r.doc->project().insert(k_track, 20));
    };
    harness.frame(body);
    const auto rec = harness.record(body);
    for (const char* text : { "Amp captures", "Pedal 8 captures", "Cabinet IR", "None", "cab" })
        EXPECT_TRUE(test::painted_text(rec, text)) << text;
    EXPECT_EQ(std::count_if(rec.begin(), rec.end(), [](const editors::Shape& shape) { return shape.text == "Remove"; }),
              1) << "only the slot with a file offers Remove";
    const editors::Shape* remove = test::painted_text(rec, "Remove");
    ASSERT_TRUE(remove);
    // The position is taken from the painted text, so the click follows the button if the layout
    // changes.
    const editors::Vec2 at = remove->rect.center();
    harness.move_to(at).click(at);
    harness.frames_until_idle(body);
    EXPECT_FALSE(r.doc->project().insert(k_track, 20)->files.count("ir"));
    EXPECT_EQ(r.last_label(), "Remove file");
}

TEST(EffectDisplayName, ParallelBuiltInScannedAndUnknownKeys) {
    SlotRig r(false, true);
    // The database belongs to the engine, so this test needs a real one. The plug-in is registered
    // under its plain URI and asked for below with "lv2:" in front.
    r.doc->engine->handle()->set_plugin_database(test::one_lv2_plugin(r.dir / "test.lv2", "urn:orvella:test", "Test Delay"));
    EXPECT_EQ(effect_display_name(*r.doc, "parallel"), "Parallel chain");
    EXPECT_EQ(effect_display_name(*r.doc, "eq"), "Kesto-EQ");
    EXPECT_EQ(effect_display_name(*r.doc, "lv2:urn:orvella:test"), "Test Delay");
    // A key that matches nothing is returned as it is, so the caller still has a text to show.
    EXPECT_EQ(effect_display_name(*r.doc, "nonsense"), "nonsense");
}

} // namespace
} // namespace orvella::ui
