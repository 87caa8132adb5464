// The amp rig editor's frame over real documents and their undo history:
// the sizes of the amp and cabinet areas, the level lamp, typed levels, the
// writes made from code (each its own step), loads into the rig's slots and
// their refusal, the next free pedal slot, the header buttons and the two
// dialogs, and the end of an online job (a download noted in the library's
// notes and loaded, a sign-in, a worker gone).

#include "effect_windows/rig/rig_editor.hpp"
#include "effect_windows/rig/rig_picker.hpp"

#include "support/painted_text.hpp"
#include "support/rig_document.hpp"
#include "support/scoped_env.hpp"
#include "support/notice_texts.hpp"

#include <orvella/editors/toolkit/keys.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <thread>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;
using editors::PaintRecording;
using editors::Rgba;
using editors::Shape;
using editors::Vec2;
using test::RigDocument;

// Pins three rules: the width used has a floor of 560, the cabinet's box keeps one ratio for its
// kind, and the head is 0.29 times as high as it is wide (520 gives 150.8, 760 gives 220.4). With
// no cabinet value the size is that of cabinet 0.
TEST(RigAreaSizes, TheCabinetFollowsItsRatioAndTheHeadTheWidth) {
    struct Case {
        float width;
        std::optional<std::uint64_t> cab;
        float w;
        Vec2 cabinet;
        Vec2 head;
    };
    // Cabinet 0 is 186 high with a ratio of 1.1, so 186 * 1.1 = 204.6 wide. Cabinets 2 and 3 share
    // the ratio 1.75: at 900 points the full height fits and the width is 186 * 1.75 = 325.5, but
    // at 600 the width stops at 0.62 * 460 = 285.2 and the height follows from it. Cabinets 9 and
    // 10 keep one box, 148.8 by 86.8, at 560 as at 1400.
    const Case cases[] = {
        { 500, 0, 560, { 204.6f, 186.0f }, { 520, 150.8f } },
        { 1000, 7, 1000, { 153.76f, 248.0f }, { 760, 220.4f } },
        { 500, 9, 560, { 148.8f, 86.8f }, { 520, 150.8f } },
        { 1400, 10, 1400, { 148.8f, 86.8f }, { 760, 220.4f } },
        { 600, std::nullopt, 600, { 204.6f, 186.0f }, { 520, 150.8f } },
        { 600, 2, 600, { 0.62f * 460.0f, 0.62f * 460.0f / 1.75f }, { 520, 150.8f } },
        { 900, 3, 900, { 325.5f, 186.0f }, { 760, 220.4f } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const RigAreaSizes s = rig_area_sizes(c.width, c.cab);
        EXPECT_FLOAT_EQ(s.width, c.w);
        EXPECT_NEAR(s.cabinet.x, c.cabinet.x, 1e-3f);
        EXPECT_NEAR(s.cabinet.y, c.cabinet.y, 1e-3f);
        EXPECT_NEAR(s.head.x, c.head.x, 1e-3f);
        EXPECT_NEAR(s.head.y, c.head.y, 1e-3f);
    }
}

// The editor in a harness of `width` points over a real document.
struct EditorRig {
    RigDocument r;
    RigEditorState state{};
    std::vector<float> levels{};
    editors::testing::Harness harness;
    RigEditorFrame last{};

    explicit EditorRig(RigDocument::Options options = {}, float width = 1000)
        : r(std::move(options)), harness({ width, 900 }) {}
    editors::testing::Harness::Body body() {
        // The body captures `this`, so it must not outlive the EditorRig or be kept across a move
        // of it. The host is made anew for the frame, while the document, `state` and `levels`
        // carry over, so a test may change them between two frames.
        return [this](editors::Ui& ui) {
            InsertParamHost host = r.host();
            last = rig_editor(ui, host, levels, state, nullptr);
        };
    }
    PaintRecording record() {
        // A plain frame runs first, so input or state set since the last frame has taken effect
        // before the shapes are recorded.
        harness.frame(body());
        return harness.record(body());
    }
    // The ASSERT in here leaves just this helper: when the text is not painted, the failure is
    // noted and the calling test goes on without a click.
    void click_text(std::string_view text) {
        const PaintRecording rec = record();
        const Shape* shape = test::painted_text(rec, text);
        ASSERT_NE(shape, nullptr) << text;
        harness.click(shape->rect.center());
        harness.frames_until_idle(body());
    }
    // Sends the whole string as one text event and runs one frame for it; the field must already
    // be open for typing.
    void type(std::string text) {
        editors::InputEvent e;
        e.kind = editors::InputEvent::Kind::Text;
        e.text = std::move(text);
        harness.ui().push_event(e);
        harness.frame(body());
    }
    void key(editors::Key k) {
        // Press and release go in separate frames, so the editor sees the key held for a frame
        // before it is let go.
        for (const bool pressed : { true, false }) {
            editors::InputEvent e;
            e.kind = editors::InputEvent::Kind::Key;
            e.key = k;
            e.pressed = pressed;
            harness.ui().push_event(e);
            harness.frame(body());
        }
    }
    ImGuiWindow* shown(std::string_view name) {
        // Dear ImGui keeps closed windows in its list, so a match by name is not enough. WasActive
        // tells of the frame before the latest, so a window just opened needs two frames to be
        // found here; record() runs two. The name is compared by its end, which lets it carry a
        // prefix.
        for (ImGuiWindow* w : harness.ui().context()->Windows)
            if (std::string_view(w->Name).ends_with(name) && w->WasActive)
                return w;
        return nullptr;
    }
};

TEST(RigEditor, At500PointsTheHeadIs520Wide) {
    // 500 is under the editor's least width, so it is laid out at 560 and the head still gets its
    // 520 points.
    EditorRig e({ .params = { { "cab", 0.0f } } }, 500);
    const PaintRecording rec = e.record();
    // The head's covering: a quad from its top left to its bottom right.
    EXPECT_TRUE(std::any_of(rec.begin(), rec.end(), [](const Shape& s) {
        if (s.kind != Shape::Kind::Mesh || s.mesh.vertices.size() != 4)
            return false;
        // Vertex 0 and vertex 3 are taken as opposite corners of the quad; a covering built with
        // its vertices in another order would give a wrong size here.
        const Vec2 size{ s.mesh.vertices[3].pos.x - s.mesh.vertices[0].pos.x,
                         s.mesh.vertices[3].pos.y - s.mesh.vertices[0].pos.y };
        return std::abs(size.x - 520.0f) < 0.01f && std::abs(size.y - 150.8f) < 0.01f;
    })) << "the head's box";
}

TEST(RigEditor, TheLampShowsTheInputLevel) {
    struct Case {
        std::vector<float> levels;
        Rgba colour;
    };
    const Rgba well = editors::dark_palette().well;
    // The lamp lights above -40: -39.9 is green and -40.0 is already dark, as is an empty list.
    // The turn from green to red lies between -3 and -1. In the first case the quieter second
    // level, -30, does not pull the lamp back to green.
    for (const Case& c : { Case{ { -1.0f, -30.0f }, Rgba::rgb(232, 72, 72) }, Case{ { -3.0f }, Rgba::rgb(86, 196, 110) },
                           Case{ { -39.9f }, Rgba::rgb(86, 196, 110) }, Case{ { -40.0f }, well }, Case{ {}, well } }) {
        EditorRig e;
        e.levels = c.levels;
        const PaintRecording rec = e.record();
        const auto lamp = std::find_if(rec.begin(), rec.end(), [](const Shape& s) {
            // The lamp is known by its radius of 4 alone, and the first such circle is taken.
            // Another circle of that radius painted earlier would be tested in its place.
            return s.kind == Shape::Kind::Circle && s.rounding == 4.0f;
        });
        ASSERT_NE(lamp, rec.end());
        // The -120 is a label for the failure message when there are no levels; the editor does
        // not see it.
        EXPECT_EQ(lamp->fill, c.colour) << (c.levels.empty() ? -120.0f : c.levels[0]);
    }
}

TEST(LevelText, TypedLevelsAreReadByOurRules) {
    struct Case {
        std::string_view text;
        std::optional<float> value;
    };
    // "Off" counts as -100 in either case, with or without the unit. Blanks around the text are
    // dropped, a comma serves as the decimal point, and text after the number does not spoil it
    // ("-12 dBfs" gives -12). Without a number there is no value, and a number too large for a
    // float, such as 1e999, is refused instead of becoming infinite.
    for (const Case c : { Case{ "OFF", -100.0f }, Case{ "off dB", -100.0f }, Case{ " -100 ", -100.0f },
                          Case{ "-35dB", -35.0f }, Case{ "+6 dB", 6.0f }, Case{ "abc", std::nullopt },
                          Case{ "", std::nullopt }, Case{ "dB", std::nullopt }, Case{ "1e999", std::nullopt },
                          Case{ "-12 dBfs", -12.0f }, Case{ "-3,5 dB", -3.5f }, Case{ "-3.5", -3.5f } })
        EXPECT_EQ(parse_db_text(c.text), c.value) << c.text;
    EXPECT_EQ(format_db_text(-100.0f), "Off");
    // The text shows whole decibels, so it does not carry the exact value: -12.4 is shown as "-12
    // dB", which would be read back as -12.
    EXPECT_EQ(format_db_text(-12.4f), "-12 dB");
    EXPECT_EQ(format_db_text(0.0f), "0 dB");
}

TEST(RigEditor, TextTypedIntoGateIsReadAsALevel) {
    struct Case {
        std::string_view typed;
        float gate;
        std::size_t steps;
    };
    // The start value, -50, differs from the typed levels, so an accepted text must make exactly
    // one undo step. "abc" has no value: the gate stays at -50 and the history stays empty.
    for (const Case c : { Case{ "OFF", -100.0f, 1 }, Case{ "off dB", -100.0f, 1 }, Case{ " -100 ", -100.0f, 1 },
                          Case{ "-35dB", -35.0f, 1 }, Case{ "abc", -50.0f, 0 } }) {
        SCOPED_TRACE(c.typed);
        EditorRig e({ .params = { { "gate", -50.0f } } });
        const PaintRecording rec = e.record();
        const Shape* caption = test::painted_text(rec, "Gate");
        ASSERT_NE(caption, nullptr);
        // The value field has no text of its own to search for, so its place is reckoned from the
        // caption: a gap of 4 to its right, then 32 into the field. A change of that layout moves
        // the point off the field.
        const Vec2 field{ caption->rect.max.x + 4.0f + 32.0f, caption->rect.center().y };
        e.harness.double_click(field);
        e.harness.frames_until_idle(e.body());
        e.harness.frame(e.body());
        e.type(std::string(c.typed));
        e.key(editors::Key::Enter);
        e.harness.frame(e.body());
        EXPECT_FLOAT_EQ(e.r.param("gate"), c.gate);
        EXPECT_EQ(e.r.steps(), c.steps);
    }
}

TEST(RigEditor, EachWriteFromCodeIsAStepOfItsOwn) {
    RigDocument r({ .params = { { "amp", 3.0f }, { "cab", 0.0f } } });
    InsertParamHost host = r.host();
    // With a run left open, a write could be merged into the step before it. write_param has to
    // close the run, or the writes of 4 and 5 would not show as two labels.
    r.doc->history.merge_open = true; // a control's run left open
    write_param(host, "cab", 4.0f);
    write_param(host, "cab", 5.0f);
    write_param(host, "cab", 5.0f); // unchanged: nothing
    EXPECT_EQ(r.labels(), (std::vector<std::string>{ "Kesto-Amp Cabinet", "Kesto-Amp Cabinet" }));
    EXPECT_FALSE(r.doc->history.merge_open);
    // An unknown name is passed over without a step, so the count stays at the two real changes.
    write_param(host, "no such parameter", 1.0f);
    EXPECT_EQ(r.steps(), 2u);
}

TEST(RigEditor, ChoosingABuiltInAmpKeepsAnImpulseResponse) {
    struct Case {
        float cab;
        float expected;
    };
    // Cabinet 10, the impulse response, survives the choice of amp 8; from 0 and from 9 the
    // cabinet becomes 1. The amp's write and the cabinet's are separate steps, hence one step when
    // the cabinet is kept and two when it changes.
    for (const Case c : { Case{ 10.0f, 10.0f }, Case{ 0.0f, 1.0f }, Case{ 9.0f, 1.0f } }) {
        RigDocument r({ .params = { { "amp", 0.0f }, { "cab", c.cab } } });
        InsertParamHost host = r.host();
        select_amp_model(host, 8);
        EXPECT_EQ(r.param("amp"), 8.0f);
        EXPECT_EQ(r.param("cab"), c.expected) << c.cab;
        EXPECT_EQ(r.steps(), c.cab == 10.0f ? 1u : 2u);
    }
}

TEST(RigEditor, LoadsSetWhatGoesWithTheSlot) {
    testing::TempDir dir;
    // b.wav is made before a.wav, so taking the files in order of creation would give the wrong
    // one. Their content is not real audio: the load sets the path and parameters without needing
    // to decode it.
    std::ofstream(dir.path() / "b.wav") << "x";
    std::ofstream(dir.path() / "a.wav") << "x";
    fs::create_directories(dir.path() / "empty");

    {
        RigDocument r({ .params = { { "amp", 3.0f }, { "cab", 2.0f } } });
        InsertParamHost host = r.host();
        // The last argument marks a capture that includes the cabinet. The amp parameter then goes
        // to 0 and the cabinet to 9. Both start at other values, because an unchanged write leaves
        // no step and the three labels could not be checked.
        load_into_slot(host, PickerMode::Amp, 0, "/captures/rig.nam", true);
        EXPECT_EQ(r.file("amp"), "/captures/rig.nam");
        EXPECT_EQ(r.param("amp"), 0.0f);
        EXPECT_EQ(r.param("cab"), 9.0f);
        EXPECT_EQ(r.labels(), (std::vector<std::string>{ "Load file", "Kesto-Amp Amp model", "Kesto-Amp Cabinet" }));
    }
    {
        RigDocument r({ .params = { { "amp", 3.0f }, { "cab", 2.0f } } });
        InsertParamHost host = r.host();
        load_into_slot(host, PickerMode::Amp, 0, "/captures/amp.nam", false);
        EXPECT_EQ(r.param("cab"), 2.0f) << "an amp capture leaves the cabinet";
    }
    {
        RigDocument r;
        InsertParamHost host = r.host();
        // Slots count from 0 and the document's names from 1, so slot 4 is "pedal5" and "p5_type".
        // The load also sets the type to 12 and switches the pedal on.
        load_into_slot(host, PickerMode::Effect, 4, "/captures/fuzz.nam", false);
        EXPECT_EQ(r.file("pedal5"), "/captures/fuzz.nam");
        EXPECT_EQ(r.param("p5_type"), 12.0f);
        EXPECT_EQ(r.param("p5_on"), 1.0f);
    }
    {
        RigDocument r;
        InsertParamHost host = r.host();
        load_into_slot(host, PickerMode::Cab, 0, dir.path(), false);
        EXPECT_EQ(r.file("ir"), (dir.path() / "a.wav").string()) << "the folder's first file";
        EXPECT_EQ(r.param("cab"), 10.0f);
        // With no file to pick, the folder's own path is stored in place of the a.wav loaded just
        // before.
        load_into_slot(host, PickerMode::Cab, 0, dir.path() / "empty", false);
        EXPECT_EQ(r.file("ir"), (dir.path() / "empty").string()) << "an empty folder goes as it is";
    }
}

TEST(RigEditor, AFileThatCannotBeCopiedIsANoticeAndChangesNothing) {
    // The document must be a saved one for this refusal: the unsaved ones above accept paths that
    // were not created either.
    RigDocument r({ .params = { { "amp", 3.0f } }, .saved = true });
    InsertParamHost host = r.host();
    const fs::path missing = r.dir.path() / "gone" / "lead.nam";
    // The file is dealt with before the parameters. When it fails, the amp must still be 3 and the
    // history empty, with no half-done load left to undo.
    load_into_slot(host, PickerMode::Amp, 0, missing, true);
    EXPECT_EQ(r.steps(), 0u);
    EXPECT_EQ(r.param("amp"), 3.0f);
    ASSERT_EQ(r.doc->notices.size(), 1u);
    // Just the start of the notice is compared, since the reason after the colon depends on the
    // failure met.
    EXPECT_TRUE(r.doc->notices[0].text.starts_with("Cannot load " + missing.string() + ": ")) << r.doc->notices[0].text;
}

TEST(RigEditor, EffectCapturesAimAtTheSlotAfterTheLastPedal) {
    struct Case {
        std::vector<int> used;
        std::optional<std::uint64_t> slot;
    };
    // The slot after the highest used one wins, even over gaps: with 0, 1 and 4 used it is 5, not
    // 2. When the last slot, 7, is taken, the search falls back to the first free one: 1 for { 0,
    // 7 } and 0 for { 7 }. With the eight slots used there is none.
    for (const Case& c : { Case{ { 0, 1, 4 }, 5 }, Case{ { 0, 7 }, 1 }, Case{ {}, 0 }, Case{ { 7 }, 0 },
                           Case{ { 0, 1, 2, 3, 4, 5, 6, 7 }, std::nullopt } }) {
        std::map<std::string, float> params;
        for (const int slot : c.used)
            params["p" + std::to_string(slot + 1) + "_type"] = 3.0f;
        EditorRig e({ .params = params });
        InsertParamHost host = e.r.host();
        EXPECT_EQ(next_free_pedal_slot(host), c.slot);
        // The button must agree with next_free_pedal_slot: the picker opens aimed at that slot, or
        // stays closed and leaves a notice.
        e.click_text("Effect captures…");
        if (c.slot) {
            ASSERT_TRUE(e.state.picker);
            EXPECT_EQ(*e.state.picker, (OpenPicker{ PickerMode::Effect, *c.slot }));
        } else {
            EXPECT_FALSE(e.state.picker);
            EXPECT_EQ(notice_texts(e.r.doc->notices),
                      (std::vector<std::string>{ "The pedalboard is full: remove a pedal first." }));
        }
    }
}

TEST(RigEditor, HeaderButtonsOpenThePickerAndTheBrowser) {
    struct Case {
        std::string_view button;
        std::optional<PickerMode> picker;
        std::uint8_t gear;
        std::string_view title;
    };
    // A browser_gear of 255 means that the browser is closed; 0, 1 and 2 are its amp, effect and
    // cabinet lists. The general browse button opens on list 0, as the amp button does.
    for (const Case c : { Case{ "All amps…", PickerMode::Amp, 255, "Choose an amp" },
                          Case{ "Impulses…", PickerMode::Cab, 255, "Choose a cabinet impulse" },
                          Case{ "Amps on TONE3000…", std::nullopt, 0, "TONE3000" },
                          Case{ "Effects on TONE3000…", std::nullopt, 1, "TONE3000" },
                          Case{ "Cabs on TONE3000…", std::nullopt, 2, "TONE3000" },
                          Case{ "Browse TONE3000…", std::nullopt, 0, "TONE3000" } }) {
        SCOPED_TRACE(c.button);
        EditorRig e;
        // A search left from an earlier use would filter the newly opened picker, so opening it
        // has to clear the text.
        e.state.search = "old";
        e.click_text(c.button);
        EXPECT_EQ(e.state.picker.has_value(), c.picker.has_value());
        if (c.picker) {
            EXPECT_EQ(e.state.picker->mode, *c.picker);
            EXPECT_TRUE(e.state.search.empty());
        }
        EXPECT_EQ(e.state.browser_gear, c.gear);
        const PaintRecording rec = e.record();
        EXPECT_NE(test::painted_text(rec, c.title), nullptr);
        const ImGuiWindow* card = e.shown(c.picker ? "dialog/rig-picker" : "dialog/tone3000-browser");
        ASSERT_NE(card, nullptr);
        // The harness is 1000 wide, so the browser gets 1000 - 32 = 968, while the picker's 900
        // fits as it is.
        EXPECT_FLOAT_EQ(card->Size.x, c.picker ? 900.0f : 968.0f) << "at most the window less 32";

        // Escape dismisses either.
        e.key(editors::Key::Escape);
        e.harness.frames_until_idle(e.body());
        EXPECT_FALSE(e.state.picker);
        EXPECT_EQ(e.state.browser_gear, 255);
    }
}

TEST(RigEditor, APickersChoiceIsLoadedAndClosesIt) {
    RigDocument r({ .params = { { "amp", 0.0f }, { "cab", 0.0f } } });
    InsertParamHost host = r.host();
    RigEditorState state;
    state.picker = OpenPicker{ PickerMode::Amp, 0 };
    // The call carries the mode and, later, the choice, but no slot. finish_picker takes the slot
    // from state.picker, so that must still be set when it runs.
    RigPickerCall call{ PickerMode::Amp, &state, &host };
    finish_picker(host, state, call, false);
    EXPECT_TRUE(state.picker) << "nothing chosen: it stays";
    // Choosing built-in amp 4 also moves the cabinet from 0 to 5, the one that goes with that amp.
    call.chosen_amp = 4;
    finish_picker(host, state, call, false);
    EXPECT_FALSE(state.picker);
    EXPECT_EQ(r.param("amp"), 4.0f);
    EXPECT_EQ(r.param("cab"), 5.0f);

    // Slot 2 of the open picker is where the capture must land, under the names "pedal3" and
    // "p3_type".
    state.picker = OpenPicker{ PickerMode::Effect, 2 };
    RigPickerCall effect{ PickerMode::Effect, &state, &host };
    effect.chosen_capture = PickedCapture{ "/fx/drive.nam", false };
    finish_picker(host, state, effect, false);
    EXPECT_FALSE(state.picker);
    EXPECT_EQ(r.file("pedal3"), "/fx/drive.nam");
    EXPECT_EQ(r.param("p3_type"), 12.0f);
}

TEST(OnlineGear, GearWordsGiveCategories) {
    struct Case {
        std::string_view gear;
        CaptureCategory category;
    };
    // The words are matched by exact case: "amp" is an amp, but "Amp" falls to Other, as does an
    // empty word. "amp-cab" counts as a full rig, which later decides that the cabinet is set to
    // direct.
    for (const Case c : { Case{ "amp", CaptureCategory::Amp }, Case{ "full-rig", CaptureCategory::FullRig },
                          Case{ "amp-cab", CaptureCategory::FullRig }, Case{ "pedal", CaptureCategory::Effect },
                          Case{ "outboard", CaptureCategory::Effect }, Case{ "ir", CaptureCategory::Cab },
                          Case{ "cab", CaptureCategory::Cab }, Case{ "Amp", CaptureCategory::Other },
                          Case{ "", CaptureCategory::Other } })
        EXPECT_EQ(category_from_online_gear(c.gear), c.category) << c.gear;
}

// A job whose cell holds `state`, and a configuration folder of the test's
// own for the library's notes.
struct JobRig {
    // The order of the members matters: the folder must exist before `env` takes its path, and the
    // document comes after both. They go in reverse order, so the variable's guard ends before its
    // folder does.
    testing::TempDir config{};
    test::ScopedEnv env{ "XDG_CONFIG_HOME", config.path().string() };
    RigDocument r;
    RigEditorState state{};

    explicit JobRig(RigDocument::Options options = {}) : r(std::move(options)) {}
    void job(JobTarget target, std::optional<CaptureCategory> category, OnlineJobState now) {
        // No worker is started: the cell is filled by hand with the state that collect_online_job
        // is to find.
        state.job = OnlineJob{ target, 0, std::make_shared<JobStateCell>(std::move(now)), category };
    }
    RigEditorFrame collect() {
        RigEditorFrame frame;
        InsertParamHost host = r.host();
        collect_online_job(host, state, frame);
        return frame;
    }
};

TEST(OnlineJobEnd, AnAmpAndCabinetToneLoadsIntoTheAmpAsDirect) {
    JobRig j({ .params = { { "amp", 3.0f }, { "cab", 1.0f } } });
    const fs::path folder = j.config.path() / "tone";
    fs::create_directories(folder);
    std::ofstream(folder / "take.nam") << "{}";
    j.state.picker = OpenPicker{ PickerMode::Amp, 0 };
    // "amp-cab" gives FullRig, so the download is loaded like a capture with its cabinet: amp to 0
    // and cabinet to 9. An amp-only category would leave the cabinet at 1.
    j.job(JobTarget::Amp, category_from_online_gear("amp-cab"), JobDownloaded{ folder, 1 });
    const RigEditorFrame frame = j.collect();
    EXPECT_FALSE(frame.repaint_after);
    EXPECT_FALSE(j.state.job);
    EXPECT_FALSE(j.state.picker);
    // The amp slot takes the tone's folder itself, not take.nam inside it; the cabinet slot in the
    // next test takes a file.
    EXPECT_EQ(j.r.file("amp"), folder.string());
    EXPECT_EQ(j.r.param("amp"), 0.0f);
    EXPECT_EQ(j.r.param("cab"), 9.0f);
    // The notes are read back from disk, under the configuration folder set by JobRig, and are
    // keyed by the downloaded folder.
    const CaptureNotes notes = load_capture_meta();
    ASSERT_EQ(notes.count(folder), 1u);
    EXPECT_EQ(notes.at(folder).category, CaptureCategory::FullRig);
}

TEST(OnlineJobEnd, ASignInsDownloadOfImpulsesGoesToTheCabinet) {
    JobRig j({ .params = { { "cab", 0.0f } } });
    const fs::path folder = j.config.path() / "tone";
    fs::create_directories(folder);
    std::ofstream(folder / "Z.wav") << "x";
    // This file is written second but sorts first, and its extension is in capitals. It is chosen
    // only if the names are sorted and the extension is matched regardless of case.
    std::ofstream(folder / "X.WAV") << "x";
    // Neither a target nor a category is given, so both have to come from what the folder holds:
    // impulse files make it a cabinet, for the slot and in the notes.
    j.job(JobTarget::Auto, std::nullopt, JobDownloaded{ folder, 2 });
    j.collect();
    EXPECT_EQ(j.r.file("ir"), (folder / "X.WAV").string());
    EXPECT_EQ(j.r.param("cab"), 10.0f);
    EXPECT_EQ(load_capture_meta().at(folder).category, CaptureCategory::Cab);
}

TEST(OnlineJobEnd, WorkingAsksForFramesAndTheOtherEndsSettleTheJob) {
    JobRig j;
    j.job(JobTarget::Amp, CaptureCategory::Amp, JobWorking{ "Opening X" });
    // A working job stays in the state and asks for another frame in 200 ms, so that its progress
    // is looked at again without any input.
    EXPECT_EQ(j.collect().repaint_after, std::chrono::milliseconds(200));
    EXPECT_TRUE(j.state.job);

    // Lists and the user fetched before a sign-in may not fit the new session. Both are filled
    // here to show that JobSignedIn drops them, so that they are fetched afresh.
    j.state.tone_lists[{ 0, 0 }] = ToneListEntry{ .tones = { RemoteTone{} }, .complete = true };
    j.state.online_user = std::make_shared<JobSlot<OnlineUser>>();
    // The state is replaced in the cell the job already holds, as a worker would do it, and the
    // next collect() finds it there.
    set_job_state(*j.state.job->cell, JobSignedIn{});
    EXPECT_FALSE(j.collect().repaint_after);
    EXPECT_FALSE(j.state.job);
    EXPECT_TRUE(j.state.tone_lists.empty());
    EXPECT_FALSE(j.state.online_user);

    // A failure settles the job by putting its text on the error line; the document gets no undo
    // step.
    j.job(JobTarget::Auto, std::nullopt, JobFailed{ "no network" });
    j.collect();
    EXPECT_EQ(j.state.error_line, "no network");
    EXPECT_EQ(j.r.steps(), 0u);
}

TEST(OnlineJobStart, AnEffectToneOnAFullBoardStartsNothing) {
    std::map<std::string, float> params;
    for (int slot = 1; slot <= 8; ++slot)
        params["p" + std::to_string(slot) + "_type"] = 3.0f;
    JobRig j({ .params = params });
    j.state.status_line = "old notice";
    RemoteTone pedal;
    pedal.id = 5;
    pedal.title = "Fuzz";
    pedal.gear = "pedal";
    InsertParamHost host = j.r.host();
    // The gear "pedal" makes this an effect, which needs a free slot, and that is checked before a
    // job is made. The refusal goes to the editor's error line, whereas the "Effect captures…"
    // button puts the same words in the document's notices.
    start_tone_download(host, j.state, pedal);
    EXPECT_FALSE(j.state.job);
    EXPECT_EQ(j.state.error_line, "The pedalboard is full: remove a pedal first.");
}

TEST(JobStateCell, AWorkerGoneBeforeAFinalStateReadsLost) {
    auto cell = std::make_shared<JobStateCell>();
    EXPECT_EQ(read_job_state(*cell), OnlineJobState(JobWaiting{})) << "no worker yet";
    // The mark is captured though the body does not use it: its lifetime tells the cell that a
    // worker exists. When the thread ends the mark goes with it, and since the last state,
    // Working, is not final, the read gives "lost". The join comes before the read, so the worker
    // is surely gone by then.
    std::thread([cell, mark = cell->worker_mark()] { set_job_state(*cell, JobWorking{ "Downloading" }); }).join();
    EXPECT_EQ(read_job_state(*cell), OnlineJobState(JobFailed{ "lost" }));

    auto done = std::make_shared<JobStateCell>();
    // The same ending with a final state set first: the mark's end must not turn a finished
    // download into a failure.
    std::thread([done, mark = done->worker_mark()] { set_job_state(*done, JobDownloaded{ "/lib/tone", 3 }); }).join();
    EXPECT_EQ(read_job_state(*done), OnlineJobState(JobDownloaded{ "/lib/tone", 3 })) << "a final state stays";
}

} // namespace
} // namespace orvella::ui
