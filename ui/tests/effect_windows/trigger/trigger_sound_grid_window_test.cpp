// The drum trigger's insert window in a window of its own on a private X
// server, its body `builtin_insert_window` as the mixer draws it for a
// trigger on a track: the editor's card, the sound grid's cards and rows,
// what a card click chooses and plays, own sounds matched by file name,
// an own sound taken off the list, and a load that fails.

#include "effect_windows/instrument_editor.hpp"
#include "effect_windows/trigger/own_sound_dialog.hpp"
#include "effect_windows/trigger/sound_chooser.hpp"
#include "mixer/insert_window.hpp"

#include "support/app_rig.hpp"
#include "support/document_fixture.hpp"
#include "support/host_window_test.hpp"
#include "support/preview_engine.hpp"
#include "support/session_input.hpp"
#include "support/temp_folder.hpp"
#include "support/test_window.hpp"

#include "orvella/dsp/trigger_sounds.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/window/secondary_windows.hpp"
#include "orvella/media/wav_writer.hpp"
#include "orvella/ui/dialogs/dialog_window.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

namespace orvella::ui::trigger {
namespace {

using editors::InputEvent;
using editors::PaintRecording;
using editors::Rect;
using editors::Rgba;
using editors::Shape;
using editors::Vec2;

constexpr std::uint64_t k_trigger = 10;
constexpr Vec2 k_default_size{ 1000, 1000 };

// Draws the whole insert window from a document with one trigger, and keeps all it writes inside a
// temporary folder. The log collects the previews, the scripted dialogs stand in for the file
// chooser, and the recorded shapes tell the tests where to click.
class TriggerRoad : public test::HostWindowTest {
protected:
    test::Rig rig;
    test::TempFolder folder{ "orvella-trigger-road-" };
    test::PreviewLog played;
    std::optional<Document> doc;
    InsertEditorState editor;
    test::ScriptedDialogs dialogs;
    // Four meters at zero: the input is silent and no hit is counted.
    std::vector<float> meters{ 0.0f, 0.0f, 0.0f, 0.0f };
    Vec2 size = k_default_size;

    std::filesystem::path list_file() const { return folder.path / "config/orvella/trigger_sounds.json"; }

    /** A trigger on track 1 with `params` and `files`; own sounds in the
        list file first; the project saved in the folder when `saved`. */
    void open(std::map<std::string, float> params, std::map<std::string, FilePath> files = {},
              std::vector<OwnSound> own = {}, bool saved = false) {
        Project p = Project::create("Road", 48000);
        Track track;
        track.id = 1;
        track.name = "Kick";
        track.inserts.push_back(Insert{ .id = k_trigger, .effect = "trigger", .params = std::move(params) });
        track.inserts.back().files = std::move(files);
        p.tracks.emplace_back(std::move(track));
        p.next_id = 100;
        DocumentEnv env = rig.env();
        // The environment must get the preview engine before the document is created from it; each
        // open() starts a new log.
        played = test::with_preview_engine(env, 48000);
        std::optional<std::filesystem::path> file{};
        if (saved)
            file = folder.path / "Road/Road.kesto";
        doc.emplace(Document::create(std::move(p), file, AppFolders{}, false, env));
        // The list is written through one slot and the editor then gets a new one, so the window
        // reads the own sounds from the file as it would after a restart.
        editor.trigger.own_sounds = TriggerSoundsSlot(list_file());
        editor.trigger.own_sounds.load() = std::move(own);
        ASSERT_TRUE(editor.trigger.own_sounds.save().ok());
        editor.trigger.own_sounds = TriggerSoundsSlot(list_file());
        session = test::open_test_window(size);
        ASSERT_TRUE(session);
        app.body = [this](editors::Ui& ui) {
            editors::SecondaryFrame frame(ui, { { 0, 0 }, size }, true, false, std::nullopt);
            // The window structure is rebuilt for each frame and points into this fixture, so the
            // document and the editor state have to live as long as frames are drawn.
            BuiltinInsertWindow w{ &*doc, ChainOwner::track(1), k_trigger, 1, &editor };
            w.meters = meters;
            w.dialogs = &dialogs;
            builtin_insert_window(frame, w);
        };
        frame(3);
    }
    void click(Vec2 at) { test::click_frames(*session, app, at); }
    void right_click(Vec2 at) {
        // One event object serves for the move, the press and the release, so the position carries
        // over. The frames at the end let the menu open before a test clicks into it.
        InputEvent e;
        e.kind = InputEvent::Kind::PointerMoved;
        e.pos = at;
        session->ui().push_event(e);
        e.kind = InputEvent::Kind::Button;
        e.button = editors::PointerButton::Secondary;
        e.pressed = true;
        session->ui().push_event(e);
        e.pressed = false;
        session->ui().push_event(e);
        frame(4);
    }
    /** Clicks entry `n` (from 0) of the open menu; the cards' menus hold
        "MIDI learn", then "Take off the list".  */
    void click_menu_entry(int n) {
        // The menu's place is computed from ImGui's own window and style: the padding at the top,
        // then one font height plus the item spacing per entry. The 6 points put the click inside
        // the row, so entry 1 is hit at padding + row + 6.
        const ImGuiContext& g = *session->ui().context();
        ASSERT_FALSE(g.OpenPopupStack.empty());
        const ImGuiWindow* menu = g.OpenPopupStack.back().Window;
        ASSERT_NE(menu, nullptr);
        const float row = g.FontSize + g.Style.ItemSpacing.y;
        click({ menu->Pos.x + 30.0f, menu->Pos.y + g.Style.WindowPadding.y + row * static_cast<float>(n) + 6.0f });
    }
    /** The dialog's card window, or null. */
    ImGuiWindow* dialog_card() {
        // ImGui keeps windows in this list after they close, so an inactive one must be passed
        // over or a closed dialog would still be found.
        for (ImGuiWindow* w : session->ui().context()->Windows)
            if (w->Active && is_dialog_card(w->Name))
                return w;
        return nullptr;
    }
    /** Clicks the text `label` where it was painted last in the frame
        (over the dialog when it shows one). */
    void click_text(std::string_view label) {
        const PaintRecording rec = recorded();
        const Shape* text = nullptr;
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Text && s.text == label)
                text = &s;
        ASSERT_NE(text, nullptr) << label;
        click(text->rect.center());
    }
    /** The chooser answers `file` (none: cancelled). */
    void choose(std::optional<std::filesystem::path> file) {
        click_text("Choose a file…");
        // The chooser has to count as closed before it answers; while its key is still listed as
        // showing, the next click on the button would open nothing. The answer is picked up in the
        // frames that follow.
        dialogs.showing.erase(std::string(k_own_file_dialog_key));
        dialogs.answer(std::string(k_own_file_dialog_key), std::move(file));
        frame(2);
    }
    // Needs an open dialog, as the optional is dereferenced. The reference ends with the dialog,
    // so the tests call this anew and keep none.
    NewOwnSound& adding() { return *editor.trigger.new_own_sound; }
    float param(const std::string& id) const {
        const auto& params = doc->project().insert(ChainOwner::track(1), k_trigger)->params;
        const auto it = params.find(id);
        return it == params.end() ? -999.0f : it->second;
    }
    // The path as the project stores it, or nothing when the slot has no file.
    std::optional<std::string> slot(const std::string& name) const {
        const auto& files = doc->project().insert(ChainOwner::track(1), k_trigger)->files;
        const auto it = files.find(name);
        return it == files.end() ? std::nullopt : std::optional<std::string>(it->second.str());
    }
    std::size_t steps() const { return doc->history.undo_stack.size(); }

    /** The cards' rectangles in painting order: the filled ones 78 high
        with corner radius 8, and the add card, whose outline lies 1 point
        inside it. */
    static std::vector<Rect> cards(const PaintRecording& rec) {
        std::vector<Rect> found;
        for (const Shape& s : rec) {
            if (s.kind != Shape::Kind::Rect || s.rounding != 8.0f)
                continue;
            // The full alpha belongs to the test, so translucent rectangles of the same height are
            // not taken for cards.
            if (s.rect.height() == 78.0f && s.fill.a == 255)
                found.push_back(s.rect);
            else if (s.rect.height() == 76.0f && s.stroke.width == 1.5f)
                found.push_back(s.rect.shrink(-1.0f));
        }
        return found;
    }
    /** The card under the title `title`. */
    static Rect card_titled(const PaintRecording& rec, std::string_view title) {
        const Shape* text = editors::testing::text_shape(rec, title);
        if (text == nullptr) {
            ADD_FAILURE() << "no card " << title;
            return {};
        }
        // The card is the one that holds the top left corner of the title, so a title too long for
        // its card is still found.
        for (const Rect& r : cards(rec))
            if (r.min.x <= text->rect.min.x && text->rect.min.x <= r.max.x && r.min.y <= text->rect.min.y &&
                text->rect.min.y <= r.max.y)
                return r;
        ADD_FAILURE() << "no card around " << title;
        return {};
    }
    /** Whether a 2-point stroke of the accent outlines `card`. */
    static bool chosen(const PaintRecording& rec, Rect card) {
        return std::any_of(rec.begin(), rec.end(), [&](const Shape& s) {
            return s.kind == Shape::Kind::Rect && s.stroke.width == 2.0f && s.rect == card;
        });
    }
    static std::vector<float> rows_of(const std::vector<Rect>& found) {
        std::vector<float> tops;
        // Cards of one row share their top exactly, so the distinct tops, in painting order, are
        // the rows.
        for (const Rect& r : found)
            if (std::find(tops.begin(), tops.end(), r.min.y) == tops.end())
                tops.push_back(r.min.y);
        return tops;
    }
    // Writes WAV data whatever the extension in the name. The level lets two files of the same
    // length differ in content.
    std::filesystem::path wav(const std::string& name, float level = 0.5f) {
        const std::filesystem::path file = folder.path / "sounds" / name;
        std::filesystem::create_directories(file.parent_path());
        std::vector<float> hit(4800, 0.0f);
        // A tenth of a second with alternating sign that falls to 1/e every 800 samples: a short
        // hit that fades out.
        for (std::size_t i = 0; i < hit.size(); ++i)
            hit[i] = level * static_cast<float>(std::exp(-static_cast<double>(i) / 800.0)) * (i % 2 == 0 ? 1.0f : -1.0f);
        EXPECT_TRUE(media::write_wav_f32(file, media::AudioData::create({ hit }, 48000)));
        return file;
    }
};

TEST_F(TriggerRoad, TheCardHoldsTheEditorAndTheGridFillsOneRowPerDrum) {
    open({});
    PaintRecording rec = recorded();
    const bool card = std::any_of(rec.begin(), rec.end(), [](const Shape& s) {
        return s.kind == Shape::Kind::Rect && s.fill == Rgba::rgb(16, 19, 25) && s.rounding == 10.0f;
    });
    EXPECT_TRUE(card);
    std::vector<Rect> kick = cards(rec);
    // Six built-in kicks and the add card; the snare below has seven built-in sounds, so eight
    // cards.
    EXPECT_EQ(kick.size(), 7u);
    EXPECT_EQ(rows_of(kick).size(), 1u);

    // The edit goes past the window, which has to notice the other drum from the document in the
    // next frame.
    doc->history.edit("Snare", std::nullopt, [](Project& p) { p.set_insert_param(ChainOwner::track(1), k_trigger, "kind", 1.0f); });
    frame();
    rec = recorded();
    EXPECT_EQ(cards(rec).size(), 8u);
    EXPECT_EQ(rows_of(cards(rec)).size(), 1u);
}

TEST_F(TriggerRoad, OwnKicksAndAForeignFileMakeTwoRowsOfEqualCards) {
    // The list mixes both drums on purpose: the snare between the kicks makes the position in the
    // grid differ from the position in the list.
    open({ { "kick", 6.0f } }, { { "kick_file", FilePath("elsewhere/take.wav") } },
         { { "Mine 1", wav("one.wav"), 0 }, { "Snare of mine", wav("snare.wav"), 1 }, { "Mine 2", wav("two.wav"), 0 },
           { "Mine 3", wav("three.wav"), 0 } });
    const PaintRecording rec = recorded();
    const std::vector<Rect> found = cards(rec);
    // Six built-in kicks, three own kicks, the project's own file and the add card. Eight fit in
    // the first row and three are left for the second.
    ASSERT_EQ(found.size(), 11u);
    const std::vector<float> tops = rows_of(found);
    ASSERT_EQ(tops.size(), 2u);
    EXPECT_EQ(std::count_if(found.begin(), found.end(), [&](const Rect& r) { return r.min.y == tops[0]; }), 8);
    // The shorter second row keeps the width of the first and is not stretched.
    for (const Rect& r : found)
        EXPECT_EQ(r.width(), found[0].width());
    EXPECT_EQ(editors::testing::text_shape(rec, "Snare of mine"), nullptr) << "own snares stay out of the kick grid";
    EXPECT_TRUE(chosen(rec, card_titled(rec, "take"))) << "the project's file is the chosen sound";

    // The own kick after the snare keeps its place in the whole list.
    right_click(card_titled(recorded(), "Mine 2").center());
    click_menu_entry(1);
    // Read from the disk and not from the slot, so the list must have been saved by the menu entry
    // itself.
    std::ifstream in(list_file());
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(parse_trigger_sounds(text.str()),
              (std::vector<OwnSound>{ { "Mine 1", folder.path / "sounds/one.wav", 0 },
                                      { "Snare of mine", folder.path / "sounds/snare.wav", 1 },
                                      { "Mine 3", folder.path / "sounds/three.wav", 0 } }));
}

TEST_F(TriggerRoad, ACardClickChoosesAsOneStepAndPlaysWhatItChose) {
    open({ { "kick", 3.0f }, { "room", 20.0f } });
    PaintRecording rec = recorded();
    // Value 3 is the card "Boom", so the first click meets the sound already chosen.
    const Rect boom = card_titled(rec, "Boom");
    EXPECT_TRUE(chosen(rec, boom));
    const std::size_t before = steps();
    click(boom.center());
    EXPECT_EQ(steps(), before) << "the chosen card only plays";
    EXPECT_EQ(played->size(), 1u);

    // The recording from before the first click still serves, since choosing a card does not move
    // the cards.
    click(card_titled(rec, "Deep").center());
    EXPECT_EQ(param("kick"), 2.0f);
    EXPECT_EQ(steps(), before + 1);
    ASSERT_EQ(played->size(), 2u);
    // The expected samples come from the same function with sound 2 of the kick; the last argument
    // is the "room" of 20 as a share of 1.
    const std::vector<float> deep = dsp::builtin_drum_preview(0, 2, 48000, 0.9f, 0.2f);
    const engine::AudioData& heard = *played->back();
    ASSERT_EQ(heard.channel_count(), 2u);
    EXPECT_EQ(heard.sample_rate, 48000u);
    // The mono preview is compared sample by sample with both channels, so it reaches left and
    // right unchanged.
    EXPECT_EQ(heard.channels[0], std::span<const float>(deep));
    EXPECT_EQ(heard.channels[1], std::span<const float>(deep));
    EXPECT_TRUE(chosen(recorded(), card_titled(recorded(), "Deep")));
}

TEST_F(TriggerRoad, AnOwnSoundIsMatchedByFileNameAndCopiedIntoASavedProject) {
    // The own sound lies in the sounds folder while the project names Models/Punch.wav. The
    // folders differ, so the file name alone links the two.
    const std::filesystem::path mine = wav("Punch.wav");
    open({ { "kick", 6.0f } }, { { "kick_file", FilePath("Models/Punch.wav") } }, { { "Punch", mine, 0 } });
    PaintRecording rec = recorded();
    EXPECT_EQ(cards(rec).size(), 8u) << "no project card for the own sound's file";
    EXPECT_TRUE(chosen(rec, card_titled(rec, "Punch")));

    // In a saved project the choice copies the file into Models.
    session.reset();
    doc.reset();
    open({ { "kick", 0.0f } }, {}, { { "Punch", mine, 0 } }, true);
    rec = recorded();
    click(card_titled(rec, "Punch").center());
    EXPECT_EQ(param("kick"), 6.0f);
    // An ASSERT, since the next check dereferences the slot.
    ASSERT_TRUE(slot("kick_file"));
    // The stored path is relative to the project's folder and not the place the sound was taken
    // from.
    EXPECT_EQ(*slot("kick_file"), "Models/Punch.wav");
    EXPECT_TRUE(std::filesystem::exists(folder.path / "Road/Models/Punch.wav"));
    rec = recorded();
    EXPECT_TRUE(chosen(rec, card_titled(rec, "Punch")));
    // The copy kept its file name, so it still counts as the own sound: six built-in cards, the
    // own one and the add card.
    EXPECT_EQ(cards(rec).size(), 8u);

    // Taken off the list, the sound stays on the track as the project's file.
    right_click(card_titled(rec, "Punch").center());
    click_menu_entry(1);
    rec = recorded();
    EXPECT_EQ(*slot("kick_file"), "Models/Punch.wav");
    EXPECT_TRUE(chosen(rec, card_titled(rec, "Punch"))) << "now the project file's card";
    EXPECT_NE(editors::testing::text_shape(rec, "File of this project"), nullptr);
}

TEST_F(TriggerRoad, AnOwnSoundCopiedUnderAFreeNameShowsAsTheProjectsFile) {
    // "Models" already holds another Punch.wav: the copy takes a free name,
    // and the match by file name no longer finds the own sound.
    const std::filesystem::path mine = wav("Punch.wav", 0.5f);
    std::filesystem::create_directories(folder.path / "Road/Models");
    // The file already there is quieter than the own one, so the two differ in content and the
    // copy must not replace it.
    std::filesystem::copy_file(wav("other.wav", 0.25f), folder.path / "Road/Models/Punch.wav");
    open({ { "kick", 0.0f } }, {}, { { "Punch", mine, 0 } }, true);
    click(card_titled(recorded(), "Punch").center());
    ASSERT_TRUE(slot("kick_file"));
    EXPECT_EQ(*slot("kick_file"), "Models/Punch 2.wav");
    EXPECT_EQ(param("kick"), 6.0f);
    const PaintRecording rec = recorded();
    // Six built-in cards, the own sound, the project's file and the add card.
    EXPECT_EQ(cards(rec).size(), 9u) << "the own card and the project card";
    EXPECT_FALSE(chosen(rec, card_titled(rec, "Punch")));
    EXPECT_TRUE(chosen(rec, card_titled(rec, "Punch 2")));
}

TEST_F(TriggerRoad, AFailedLoadIsANoticeAndTheChoiceStillMoves) {
    // The root folder exists but is no file, so loading it fails wherever the test runs.
    open({ { "kick", 0.0f } }, {}, { { "Gone", std::filesystem::path("/"), 0 } }, true);
    const PaintRecording rec = recorded();
    const std::size_t notices = doc->notices.size();
    click(card_titled(rec, "Gone").center());
    // The choice goes to the file slot even though nothing was loaded; the notice is what tells
    // the user.
    EXPECT_EQ(param("kick"), 6.0f);
    ASSERT_EQ(doc->notices.size(), notices + 1);
    // Part of the sentence is enough, as the rest of the text may vary.
    EXPECT_NE(doc->notices.back().text.find("not a file"), std::string::npos) << doc->notices.back().text;
}

TEST(TriggerSoundCredits, TheSentenceIsTranslatedTheNamesAndLicencesKept) {
    struct Case {
        std::size_t kind, index;
        const char* english;
        const char* french;
    };
    // An index past the last sound gives an empty text in both languages and no failure.
    const Case cases[] = {
        { 0, 0, "Karoryfer Samples, drum set 1 (CC0 1.0)", "Karoryfer Samples, kit de batterie 1 (CC0 1.0)" },
        { 0, 4, "A drum sample set by its three authors (public domain)",
          "Une banque d'échantillons de batterie, par ses trois auteurs (domaine public)" },
        { 1, 4, "Karoryfer Samples, drum set 3 (CC0 1.0)", "Karoryfer Samples, kit de batterie 3 (CC0 1.0)" },
        { 1, 6, "The DrumGizmo team, session kit (CC BY 4.0)", "L'équipe DrumGizmo, kit de session (CC BY 4.0)" },
        { 0, 99, "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        EXPECT_EQ(trigger_sound_credits(c.kind, c.index), c.english);
        // The language is shared by the whole process, so each pass puts English back before the
        // next case reads its English text.
        ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
        EXPECT_EQ(trigger_sound_credits(c.kind, c.index), c.french);
        editors::set_language(editors::InterfaceLanguage::English);
    }
}

TEST(OwnSoundName, TheFileNameWithoutItsLastExtension) {
    struct Case {
        const char* path;
        const char* name;
    };
    // Just the last extension goes, so "kick.final.flac" keeps ".final". A leading dot starts a
    // name and not an extension, so ".hidden" stays whole.
    for (const Case c : { Case{ "/s/Kick 03.wav", "Kick 03" }, Case{ "kick.final.flac", "kick.final" },
                          Case{ "/s/.hidden", ".hidden" }, Case{ "noext", "noext" } }) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(own_sound_name_of(c.path), c.name);
    }
    // Two things make a sound ready: a file, and a name with more in it than spaces and tabs.
    EXPECT_FALSE(own_sound_ready({ "Kick", std::nullopt, 0 }));
    EXPECT_FALSE(own_sound_ready({ " \t ", std::filesystem::path("/k.wav"), 0 }));
    EXPECT_TRUE(own_sound_ready({ "Kick", std::filesystem::path("/k.wav"), 0 }));
}

TEST_F(TriggerRoad, TheAddCardOpensTheDialogAtItsWidth) {
    // The dialog is 540 wide where there is room. In a window of 500 it shrinks to 468, which
    // leaves 32 points, or 16 on each side when centred.
    for (const auto& [window, width] : { std::pair{ 700.0f, 540.0f }, std::pair{ 500.0f, 468.0f } }) {
        SCOPED_TRACE(window);
        session.reset();
        // open() reads `size` for the window and for the frame inside it, so it is set first.
        size = { window, 900.0f };
        open({});
        click_text("+");
        ASSERT_TRUE(editor.trigger.new_own_sound);
        frame(2);
        ImGuiWindow* card = dialog_card();
        ASSERT_NE(card, nullptr);
        EXPECT_FLOAT_EQ(card->Size.x, width);
        click_text("Cancel");
        EXPECT_FALSE(editor.trigger.new_own_sound);
    }
}

TEST_F(TriggerRoad, TheDialogNamesTheSoundAfterItsFileUntilANameIsTyped) {
    open({});
    // Filling the optional is all it takes to open the dialog; the next frames draw it.
    editor.trigger.new_own_sound = NewOwnSound{};
    frame(2);
    EXPECT_EQ(editors::testing::text_shape(recorded(), "Listen"), nullptr) << "no listen row before a file";
    // The button is painted even when it cannot act, so the click finds its text and the dialog
    // must stay open.
    click_text("Add");
    EXPECT_TRUE(editor.trigger.new_own_sound) << "Add is inert without a file";

    choose(wav("Kick 03.wav"));
    EXPECT_EQ(adding().name, "Kick 03");
    EXPECT_NE(editors::testing::text_shape(recorded(), "Listen"), nullptr);
    // The name is no longer blank, so the second file changes the file alone.
    choose(wav("kick.final.flac"));
    EXPECT_EQ(adding().name, "Kick 03") << "a name once there is kept";
    EXPECT_EQ(adding().file, folder.path / "sounds/kick.final.flac");
    // The name is set in the state directly, without typing, and a frame lets the dialog draw it
    // before the click.
    adding().name = "   ";
    frame();
    click_text("Add");
    EXPECT_TRUE(editor.trigger.new_own_sound) << "a name of spaces is not ready";
    choose(wav(".hidden"));
    EXPECT_EQ(adding().name, ".hidden") << "a blank name follows the new file";
    // A cancelled chooser answers with no path; both name and file must outlast that.
    choose(std::nullopt);
    EXPECT_EQ(adding().name, ".hidden") << "a cancelled chooser changes nothing";
    EXPECT_EQ(adding().file, folder.path / "sounds/.hidden");

    // This click opens the chooser and leaves it unanswered, unlike choose(), so its key is still
    // showing when the second click comes.
    click_text("Choose a file…");
    const std::size_t opened = dialogs.opened.size();
    click_text("Choose a file…");
    EXPECT_EQ(dialogs.opened.size(), opened) << "the chooser still open opens nothing";
}

TEST_F(TriggerRoad, AddingASnareWhileTheKickShowsSwitchesTheTriggerToIt) {
    open({});
    editor.trigger.new_own_sound = NewOwnSound{};
    frame(2);
    choose(wav("Crack.wav"));
    // The dialog is painted over the window, so the last text "Snare" is its own choice and the
    // trigger's drum has not changed yet.
    click_text("Snare");
    EXPECT_EQ(adding().kind, 1u);
    const std::size_t before = steps();
    click_text("Add");
    EXPECT_FALSE(editor.trigger.new_own_sound);
    EXPECT_EQ(param("kind"), 1.0f);
    // The built-in snares are 0 to 6, so 7 stands for the file in the slot, as 6 does for the
    // kick.
    EXPECT_EQ(param("snare"), 7.0f);
    EXPECT_TRUE(slot("snare_file"));
    // A new slot loads from the disk, which shows that adding the sound also saved the list.
    EXPECT_EQ(TriggerSoundsSlot(list_file()).load(),
              (std::vector<OwnSound>{ { "Crack", folder.path / "sounds/Crack.wav", 1 } }));
    const std::size_t added = steps();
    // How many steps the adding takes is left open here; what counts is that they are closed,
    // which the last check shows with a change that could otherwise join them.
    EXPECT_GT(added, before);
    InsertParamHost host = *InsertParamHost::of(*doc, ChainOwner::track(1), k_trigger);
    set_insert_param(host, "threshold", -20.0f, editors::Response{});
    EXPECT_EQ(steps(), added + 1) << "the next knob turn is a step of its own";
}

} // namespace
} // namespace orvella::ui::trigger
