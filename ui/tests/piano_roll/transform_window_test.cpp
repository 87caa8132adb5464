// The transform window through the canvas on a windowless document: the
// preview on copies of the notes, Apply and Enter as one undo step, Cancel
// and Escape leaving everything as it was, the settings panel's place and
// controls, and the Transform menus with their quick rows.
#include "piano_roll/transform_window.hpp"

#include "orvella/editors/text/translation.hpp"
#include "orvella/ui/piano_roll/quick_transforms.hpp"
#include "support/key_events.hpp"
#include "support/menu_popups.hpp"
#include "support/note_canvas_fixture.hpp"
#include "support/timeline_pane.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <string>

namespace orvella::ui {
namespace {

using editors::Key;
using editors::PaintRecording;
using editors::Shape;
using editors::Vec2;
using test::k_note_beat;

// Half a beat long, so notes one beat apart never touch. Velocity 100 is the background value: a
// test that sets 10 on its targets can tell changed notes from untouched ones by velocity alone.
Note note(std::uint64_t start, std::uint8_t key) {
    return Note{ .start = start, .length = k_note_beat / 2, .key = key, .velocity = 100 };
}

// A 1000 × 600 editor: the grid from (74, 74) to (1000, 474); two open
// clips of five notes each, keys 60..64 and 70..74.
struct TransformWindow : test::NoteCanvasFixture {
    // The panel's expected place is worked out from this rectangle, so it must match where the
    // fixture's canvas puts its grid.
    static constexpr editors::Rect k_grid{ { 74, 74 }, { 1000, 474 } };
    // Id of the second clip. It is known only once SetUp's edit has run, because the project hands
    // it out there.
    std::uint64_t second = 0;

    // Note indices run through the open clips in order: 0 to 4 are the first clip's notes, 5 to 9
    // the second's. Index 7, for example, is 7 - 5 = 2, the third note of the second clip, with
    // key 72. The tests write selections and targets in this numbering.
    void SetUp() override {
        NoteList first;
        for (std::uint8_t i = 0; i < 5; ++i)
            first.push_back(note(i * k_note_beat, static_cast<std::uint8_t>(60 + i)));
        place(first);
        doc->history.edit("Second clip", std::nullopt, [&](Project& p) {
            NoteList notes;
            for (std::uint8_t i = 0; i < 5; ++i)
                notes.push_back(note(i * k_note_beat, static_cast<std::uint8_t>(70 + i)));
            second = *p.add_midi_clip(p.add_track("Bass"), 0, 16 * k_note_beat, std::move(notes));
        });
        // The order here must match the order in which all_notes() joins the clips, or an index
        // would name different notes in the view and in the checks.
        view.open_clips = { clip, second };
        view.focused = true;
        frame();
    }
    /** A press in one frame, its release in the next. */
    void press(Key key, editors::Modifiers mods = {}) {
        // Both events are queued at once, so it takes the two frames below to work through the
        // press and the release.
        for (const editors::InputEvent& e : test::key_stroke(key, mods))
            harness.ui().push_event(e);
        frame();
        frame();
    }
    /** Clicks the text `label` as last painted; fails the test without it. */
    void click_text(std::string_view label) {
        // Records afresh so that the click lands where the label is now, since a change of
        // settings can move or remove rows. The recording has to outlive `s`, which points into
        // it. A failed ASSERT leaves this helper but not the calling test, which runs on without
        // the click.
        const PaintRecording r = recorded();
        const Shape* s = editors::testing::text_shape(r, label);
        ASSERT_NE(s, nullptr) << label;
        click(s->rect.center());
    }
    // Starts a preview on what context() gives at this moment, so a test sets the selection and
    // the scale before calling it. The frame afterwards draws the panel, which panel_window() and
    // the clicks rely on. A preview that is already open is replaced.
    void begin(TransformParams params) {
        begin_note_transform(view, std::move(params), context());
        frame();
    }
    /** The notes of both clips, clip after clip. */
    std::vector<Note> all_notes() const {
        // Both lists are copies, so a result taken before an edit can be compared with one taken
        // after it.
        std::vector<Note> out = notes();
        const std::vector<Note> more = doc->project().clip(second)->notes->get();
        out.insert(out.end(), more.begin(), more.end());
        return out;
    }
    /** The labels of the selectable rows painted selected. */
    std::vector<std::string> selected_labels(const PaintRecording& r) {
        // Selection is read from the painting: a text counts as selected when its center lies in a
        // rectangle filled with the style's selection color. Labels come out in painting order, so
        // a panel with two rows of choices gives one list, such as "Up" and then "1/16".
        const editors::Rgba fill = harness.ui().style().visuals.selection_fill;
        std::vector<std::string> out;
        for (const Shape& t : r)
            if (t.kind == Shape::Kind::Text && std::any_of(r.begin(), r.end(), [&](const Shape& s) {
                    return s.kind == Shape::Kind::Rect && s.fill == fill && s.rect.contains(t.rect.center());
                }))
                out.push_back(t.text);
        return out;
    }
    /** The panel's texts top to bottom, joined by spaces: lines broken
        between words read as one. */
    std::string panel_text(const PaintRecording& r) {
        std::string out;
        // A line painted as "To the grid, with a" and "strength and a swing" becomes one
        // searchable sentence, as a space follows every piece. Without a panel the result is
        // empty.
        if (ImGuiWindow* panel = panel_window())
            for (const Shape* t : test::texts_in(r, *panel))
                out += t->text + ' ';
        return out;
    }
    bool panel_says(const PaintRecording& r, std::string_view text) {
        return panel_text(r).find(text) != std::string::npos;
    }
    ImGuiWindow* panel_window() {
        // ImGui keeps windows in this list after they stop being drawn, so Active is what tells an
        // open panel from a closed one. The name is searched for a part, which lets it carry more
        // text around that part.
        for (ImGuiWindow* w : harness.ui().context()->Windows)
            if (w->Active && std::string_view(w->Name).find("transform-panel") != std::string_view::npos)
                return w;
        return nullptr;
    }
};

TEST_F(TransformWindow, APreviewTransformsItsTargetsAndApplyIsOneStep) {
    const std::vector<Note> before = all_notes();
    const std::size_t steps_before = steps();
    // The targets span both clips: 1 and 3 lie in the first, 7 in the second. That is what makes
    // the single undo step at the end worth checking.
    view.selection = { 1, 3, 7 };
    // Equal ends make the shape flat, so each target gets velocity 10 wherever it stands in time.
    begin(VelocityShapeFields{ .from = 10, .to = 10 });
    ASSERT_TRUE(view.transform_preview);
    EXPECT_EQ(view.transform_preview->targets, (std::vector<std::size_t>{ 1, 3, 7 }));
    // A later change of the selection does not change what is previewed.
    view.selection = { 0 };
    // Gives the canvas a frame in which it could react to the new selection before the preview is
    // computed.
    frame();
    const TransformResult shown = preview_result(*view.transform_preview, context(), view.scale);
    std::vector<std::size_t> quiet;
    for (std::size_t i = 0; i < shown.notes.size(); ++i)
        if (shown.notes[i].velocity == 10)
            quiet.push_back(i);
    EXPECT_EQ(quiet, (std::vector<std::size_t>{ 1, 3, 7 }));
    EXPECT_EQ(all_notes(), before) << "the project waits for Apply";
    EXPECT_EQ(steps(), steps_before);

    // Up and Down leave the notes alone while the preview is open.
    press(Key::Up);
    EXPECT_EQ(all_notes(), before);
    EXPECT_EQ(steps(), steps_before);

    click_text("Apply");
    EXPECT_FALSE(view.transform_preview);
    ASSERT_EQ(steps(), steps_before + 1);
    EXPECT_EQ(newest(), "Velocity shape");
    const std::vector<Note> after = all_notes();
    // The same indices as in the preview must now hold velocity 10 in the project itself, and the
    // other seven notes must still hold 100.
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].velocity, (i == 1 || i == 3 || i == 7) ? 10 : 100) << i;
    doc->history.undo();
    EXPECT_EQ(all_notes(), before) << "one undo restores both clips";
}

TEST_F(TransformWindow, CancelEscapeAndASecondChoiceRecordNothing) {
    const std::vector<Note> before = all_notes();
    const std::size_t steps_before = steps();

    // Cancel after changing a setting.
    begin(HumanizeFields{});
    click_text("Another draw");
    // An exact seed can be expected because a draw is repeatable: one click from the default
    // settings gives this number, here and in the arpeggiate test.
    EXPECT_EQ(std::get<HumanizeFields>(view.transform_preview->params).seed, 1103527590u);
    EXPECT_EQ(next_seed(4235699843u), 1u) << "a draw that gives 0 gives 1";
    click_text("Cancel");
    EXPECT_FALSE(view.transform_preview);

    // A second choice replaces the first, which is never applied.
    begin(StretchFields{});
    begin(VelocityShapeFields{ .from = 20, .to = 20 });
    ASSERT_TRUE(view.transform_preview);
    EXPECT_EQ(transform_kind(view.transform_preview->params), TransformKind::VelocityShape);

    // Escape drops it; Ctrl+Escape does not.
    press(Key::Escape, test::ctrl_held());
    EXPECT_TRUE(view.transform_preview);
    press(Key::Escape);
    EXPECT_FALSE(view.transform_preview);
    EXPECT_EQ(all_notes(), before);
    EXPECT_EQ(steps(), steps_before);
    // An apply that was then undone could leave the notes and the step count as they were, but it
    // would leave an entry here.
    EXPECT_TRUE(doc->history.redo_stack.empty());

    // A changed set of open clips drops the preview.
    begin(StretchFields{});
    // With nothing selected the preview targets all ten notes. Once the second clip is closed,
    // indices 5 to 9 no longer name anything, so the preview can't be carried over to the smaller
    // set.
    view.open_clips = { clip };
    const std::vector<std::uint64_t> both{ clip, second };
    harness.frame([&](editors::Ui& ui) { piano_roll_canvas(view, ui, { { 0, 0 }, { 1000, 600 } }, both); });
    EXPECT_FALSE(view.transform_preview);
    // The preview is dropped, not applied: closing a clip must not add an undo step.
    EXPECT_EQ(steps(), steps_before);
}

TEST_F(TransformWindow, EnterAppliesUnlessASliderFieldHoldsTheKeyboard) {
    begin(HumanizeFields{});
    ImGuiWindow* panel = panel_window();
    ASSERT_NE(panel, nullptr);
    // Find the "Timing" slider by walking the pointer down the panel.
    const ImGuiID timing = panel->GetID("Timing");
    std::optional<Vec2> at;
    // Two pixels is a small enough step not to jump over the slider, and the walk spares the test
    // from knowing the height of the rows above it. The loop ends at the first hit. The ASSERT
    // below it is needed before `at` is read.
    for (float y = panel->Pos.y; y < panel->Pos.y + panel->Size.y && !at; y += 2.0f) {
        move({ panel->Pos.x + 40.0f, y });
        if (harness.ui().context()->HoveredId == timing)
            at = Vec2{ panel->Pos.x + 40.0f, y };
    }
    ASSERT_TRUE(at);
    // Ctrl has to be down before the click, which makes ImGui turn the slider into a text field.
    // It is released before Enter is pressed, so that a plain Enter is tested.
    timeline_test::push_modifiers(harness.ui(), test::ctrl_held());
    click(*at);
    timeline_test::push_modifiers(harness.ui(), {});
    frame();
    // Without this check the next Enter could apply the preview for want of a field, and the test
    // would no longer cover the case it is about.
    ASSERT_TRUE(harness.ui().widget_holds_keyboard()) << "Ctrl+click types a value";
    const std::size_t steps_before = steps();
    press(Key::Enter);
    EXPECT_TRUE(view.transform_preview) << "the field took Enter";
    EXPECT_EQ(steps(), steps_before);
    // The first Enter also ends the typing, which is why the second one reaches the canvas and
    // applies.
    EXPECT_FALSE(harness.ui().widget_holds_keyboard());

    press(Key::Enter);
    EXPECT_FALSE(view.transform_preview);
    ASSERT_EQ(steps(), steps_before + 1);
    EXPECT_EQ(newest(), "Humanize");
}

TEST_F(TransformWindow, ThePanelSitsAtTheGridsTopRightAndCountsItsTargets) {
    // The first and last notes of the first clip and the last of the second, so the count of 3 has
    // to run over both clips.
    view.selection = { 0, 4, 9 };
    begin(QuantizeFields{});
    ImGuiWindow* panel = panel_window();
    ASSERT_NE(panel, nullptr);
    // With the grid's corner at (1000, 74) this gives x = 700 and y = 84. At 270 wide the panel
    // ends at 970, which leaves 30 free to the grid's right edge.
    EXPECT_EQ(panel->Pos.x, k_grid.max.x - 300.0f);
    EXPECT_EQ(panel->Pos.y, k_grid.min.y + 10.0f);
    EXPECT_EQ(panel->Size.x, 270.0f);
    PaintRecording r = recorded();
    const Shape* name = editors::testing::text_shape(r, "Quantize");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->font.size, 13.5f);
    EXPECT_NE(editors::testing::text_shape(r, "3 notes"), nullptr);
    EXPECT_TRUE(panel_says(r, "To the grid, with a strength and a swing"));
    EXPECT_TRUE(panel_says(r, "Previewed on the notes. Enter applies, Escape cancels."));
    // The panel grows to its rows, and long lines break inside its width.
    const std::vector<const Shape*> texts = test::texts_in(r, *panel);
    ASSERT_FALSE(texts.empty());
    // The texts run from top to bottom, so the last one is the lowest, and if its lower edge fits,
    // the panel is tall enough for its rows.
    EXPECT_LE(texts.back()->rect.max.y, panel->Pos.y + panel->Size.y);
    for (const Shape* t : texts)
        EXPECT_LE(t->rect.max.x, panel->Pos.x + 270.0f) << t->text;

    view.transform_preview.reset();
    // An empty selection means every note of the open clips: 5 + 5 = 10.
    view.selection.clear();
    begin(QuantizeFields{});
    EXPECT_NE(editors::testing::text_shape(recorded(), "10 notes"), nullptr);
}

TEST_F(TransformWindow, StepsIntervalsAndNotesFollowTheGridAndTheScale) {
    struct Case {
        std::uint8_t grid;
        TransformKind kind;
        std::vector<std::string> selected;
    };
    // `grid` is a division's number, not a length: 4 stands for a step of 0.25 beats, marked as
    // "1/16". Division 1 has a step that none of the labels offers, so nothing is marked.
    // Arpeggiate has two rows of choices, hence two labels.
    const Case cases[] = {
        { 4, TransformKind::Quantize, { "1/16" } },
        { 0, TransformKind::Quantize, { "1/4" } },
        { 1, TransformKind::Quantize, {} },
        { 4, TransformKind::Arpeggiate, { "Up", "1/16" } },
        { 7, TransformKind::Variation, { "1/8 T" } },
    };
    for (const Case& c : cases) {
        // The braces turn the std::uint8_t into an int, which would otherwise be printed as a
        // character.
        SCOPED_TRACE(::testing::Message() << int{ c.grid } << " " << transform_name(c.kind));
        begin(default_transform_params(c.kind, transform_grid_step(c.grid)));
        EXPECT_EQ(selected_labels(recorded()), c.selected);
    }

    begin(default_transform_params(TransformKind::Harmonize, 1.0));
    PaintRecording r = recorded();
    EXPECT_NE(editors::testing::text_shape(r, "Interval, in semitones"), nullptr);
    EXPECT_NE(editors::testing::text_shape(r, "M3"), nullptr);
    EXPECT_EQ(selected_labels(r), std::vector<std::string>{}) << "2 semitones is none of the labels";
    begin(default_transform_params(TransformKind::ChordsFromNotes, 1.0));
    r = recorded();
    EXPECT_TRUE(panel_says(r, "Without a scale: major chords. Choose a scale for chords that fit."));
    for (const Shape* t : test::texts_in(r, *panel_window()))
        EXPECT_LE(t->rect.max.x, panel_window()->Pos.x + 270.0f) << t->text;

    // The same default interval of 2 now counts scale degrees instead of semitones. Two degrees up
    // is a third, so "3rd" is marked where nothing was before.
    view.scale = ScaleSetting{ .active = true, .scale = 0, .root = 0 };
    begin(default_transform_params(TransformKind::Harmonize, 1.0));
    r = recorded();
    EXPECT_NE(editors::testing::text_shape(r, "Interval, in the scale"), nullptr);
    EXPECT_EQ(selected_labels(r), std::vector<std::string>{ "3rd" });
    // Begun again so that the panel is drawn with the scale set. The hint about major chords must
    // be gone, as the chords now follow the scale.
    begin(default_transform_params(TransformKind::ChordsFromNotes, 1.0));
    r = recorded();
    EXPECT_FALSE(panel_says(r, "Without a scale"));
    EXPECT_EQ(selected_labels(r), (std::vector<std::string>{ "Triads", "Close" }));

    // Stretch: the factor row marks 2; a click on ½ sets 0.5.
    begin(default_transform_params(TransformKind::Stretch, 1.0));
    EXPECT_EQ(selected_labels(recorded()), std::vector<std::string>{ "2" });
    click_text("\u00bd");
    EXPECT_EQ(std::get<StretchFields>(view.transform_preview->params).factor, 0.5);
}

TEST_F(TransformWindow, IntervalsAndVoicingsAreWordsOfTheInterface) {
    // In French a third is "3ce", and a close voicing is no window's "Fermer".
    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    begin(default_transform_params(TransformKind::Harmonize, 1.0));
    const PaintRecording semitones = recorded();
    view.scale = ScaleSetting{ .active = true, .scale = 0, .root = 0 };
    begin(default_transform_params(TransformKind::Harmonize, 1.0));
    const PaintRecording degrees = recorded();
    begin(default_transform_params(TransformKind::ChordsFromNotes, 1.0));
    const PaintRecording chords = recorded();
    // The language is not part of the fixture, so English comes back before the checks begin. They
    // read recordings, which keep the French texts painted earlier.
    editors::set_language(editors::InterfaceLanguage::English);
    // The first label starts with the minus sign U+2212, not a hyphen. The escape takes exactly
    // four hexadecimal digits, so the 3 after it belongs to the label.
    for (const char* label : { "\u22123m", "3m", "3M", "5te", "8ve" })
        EXPECT_NE(editors::testing::text_shape(semitones, label), nullptr) << label;
    EXPECT_EQ(selected_labels(degrees), std::vector<std::string>{ "3ce" });
    EXPECT_NE(editors::testing::text_shape(degrees, "6te"), nullptr);
    EXPECT_EQ(selected_labels(chords), (std::vector<std::string>{ "Triades", "Serrée" }));
    EXPECT_NE(editors::testing::text_shape(chords, "Ouverte"), nullptr);
}

TEST_F(TransformWindow, ArpeggiateDrawsAgainOnlyWhenRandomAndKeepsItsSeed) {
    begin(default_transform_params(TransformKind::Arpeggiate, 1.0));
    // The default pattern is not random, so there is nothing to draw and no button for it.
    EXPECT_EQ(editors::testing::text_shape(recorded(), "Another draw"), nullptr);
    click_text("Random");
    click_text("Another draw");
    // Reads the settings anew at each call, so the value is the one left by the latest click.
    const auto seed = [&] { return std::get<ArpeggiateFields>(view.transform_preview->params).seed; };
    EXPECT_EQ(seed(), 1103527590u);
    click_text("Up");
    EXPECT_EQ(std::get<ArpeggiateFields>(view.transform_preview->params).pattern, ArpeggioPattern::Up);
    EXPECT_EQ(editors::testing::text_shape(recorded(), "Another draw"), nullptr);
    // Leaving Random hides the button but keeps the drawn seed, so the draw is not lost by trying
    // another pattern.
    EXPECT_EQ(seed(), 1103527590u);
}

TEST(TransformPanel, PercentagesRoundHalvesToEven) {
    // 0.125 gives 12.5, which goes down to the even 12, while 0.135 gives 13.5, which goes up to
    // the even 14. Plain rounding up of halves would turn the first into 13.
    const std::pair<double, std::string_view> cases[] = {
        { 0.125, "12 %" }, { 1.0, "100 %" }, { 0.8, "80 %" }, { 0.135, "14 %" }, { 0.0, "0 %" },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(percent_text(value), text) << value;
}

TEST_F(TransformWindow, TheTransformMenuListsTenRowsThenTheQuickOnes) {
    // ImGui derives a popup's id from the place in the id stack, so OpenPopup here and BeginPopup
    // below are both called straight after body(ui), at the same level.
    const auto open_menu = [&] {
        harness.frame([&](editors::Ui& ui) {
            body(ui);
            ImGui::OpenPopup("##test-transform-menu");
        });
    };
    const auto menu_body = [&](editors::Ui& ui) {
        body(ui);
        if (ImGui::BeginPopup("##test-transform-menu")) {
            if (std::optional<NoteEditContext> c = note_edit_context(view))
                transform_popup_menu(ui, view, *c, transform_grid_step(view.grid_division));
            ImGui::EndPopup();
        }
    };
    open_menu();
    // A popup that sizes itself is laid out in its first frame and not yet shown, so the recording
    // is made in the frame after.
    harness.frame(menu_body);
    const PaintRecording r = harness.record(menu_body);
    ImGuiWindow* menu = test::open_popup(*harness.ui().context(), 0);
    ASSERT_NE(menu, nullptr);
    EXPECT_GE(menu->Size.x, 240.0f);
    std::vector<std::string> expected;
    // The expected labels follow the order of the two enums, so the row number of a transformation
    // is its enum value, and that of a quick one is its enum value plus 10.
    for (std::size_t i = 0; i < k_transform_kind_count; ++i)
        expected.emplace_back(transform_name(static_cast<TransformKind>(i)));
    for (std::size_t i = 0; i < k_quick_transform_count; ++i)
        expected.emplace_back(quick_transform_name(static_cast<QuickTransform>(i)));
    const std::vector<const Shape*> rows = test::row_texts(r, *menu);
    EXPECT_EQ(test::row_labels(r, *menu), expected);
    const std::vector<float> separators = test::separator_heights(*menu);
    // Counts the separators in the gap between row `above` and the next, so `above` must not be
    // the last row: at() would throw.
    const auto between = [&](std::size_t above) {
        return std::count_if(separators.begin(), separators.end(), [&](float y) {
            return y > rows.at(above)->rect.max.y && y < rows.at(above + 1)->rect.min.y;
        });
    };
    // One gap may hold a separator, the one after row 9, where the ten transformations end and the
    // quick ones begin.
    for (std::size_t i = 0; i + 1 < rows.size(); ++i)
        EXPECT_EQ(between(i) > 0, i == 9) << "after " << rows[i]->text;

    // Hovering a row shows its help.
    timeline_test::push_move(harness.ui(), rows.at(2)->rect.center());
    harness.frame(menu_body);
    harness.frame(menu_body);
    const auto& windows = harness.ui().context()->Windows;
    EXPECT_TRUE(std::any_of(windows.begin(), windows.end(), [](const ImGuiWindow* w) {
        // ImGui adds a number to the names of its tooltip windows, so the start of the name is
        // compared.
        return w->Active && std::string_view(w->Name).starts_with("##Tooltip");
    }));

    // Nothing selected: Mute or unmute changes all notes, the selection stays empty.
    const auto choose = [&](std::size_t row) {
        open_menu();
        harness.frame(menu_body);
        const PaintRecording shown = harness.record(menu_body);
        const Vec2 at = test::row_texts(shown, *test::open_popup(*harness.ui().context(), 0)).at(row)->rect.center();
        timeline_test::push_move(harness.ui(), at);
        harness.frame(menu_body);
        timeline_test::push_button(harness.ui(), at, true);
        harness.frame(menu_body);
        timeline_test::push_button(harness.ui(), at, false);
        harness.frame(menu_body);
    };
    // Row 14 is the quick transformation number 14 - 10 = 4.
    choose(14);
    EXPECT_EQ(newest(), "Mute or unmute");
    for (const Note& n : all_notes())
        EXPECT_TRUE(n.muted);
    EXPECT_TRUE(view.selection.empty());
    EXPECT_EQ(test::open_popup(*harness.ui().context(), 0), nullptr);

    // With a selection, Glue keeps the notes that remain selected.
    doc->history.edit("Touching", std::nullopt, [&](Project& p) {
        // The first two notes share key 60 and meet at 100, so they glue into one of length 200.
        // The third has another key and starts after a gap, so it stays as it is.
        notes_make_mut(*p.clip_mut(clip)->notes) = NoteList{ Note{ .start = 0, .length = 100, .key = 60, .velocity = 90 },
                                            Note{ .start = 100, .length = 100, .key = 60, .velocity = 90 },
                                            Note{ .start = 300, .length = 100, .key = 62, .velocity = 90 } };
    });
    frame();
    view.selection = { 0, 1, 2 };
    choose(13);
    EXPECT_EQ(newest(), "Glue");
    ASSERT_EQ(notes().size(), 2u);
    EXPECT_EQ(notes()[0].length, 200u);
    // Three selected notes become two, and the selection must be renumbered to match. The old
    // index 2 would now name the first note of the second clip, which was never selected.
    EXPECT_EQ(view.selection, (std::vector<std::size_t>{ 0, 1 }));

    // A transformation row starts its preview with the grid's step.
    view.grid_division = 4;
    choose(0);
    ASSERT_TRUE(view.transform_preview);
    // Division 4 is a quarter of a beat, the step that the Quantize panel marks as "1/16".
    EXPECT_EQ(std::get<QuantizeFields>(view.transform_preview->params).grid, 0.25);
}

TEST_F(TransformWindow, TheToolBarButtonOpensTheSameMenu) {
    // Drawn before the canvas, as the tool bar is.
    const auto with_button = [&](editors::Ui& ui) {
        // The button's corner is put at (10, 4), so the pointer at (24, 14) below falls inside it.
        ImGui::SetCursorScreenPos({ 10.0f, 4.0f });
        if (std::optional<NoteEditContext> c = note_edit_context(view))
            transform_menu_button(view, ui, *c);
        body(ui);
    };
    const Vec2 at{ 24.0f, 14.0f };
    timeline_test::push_move(harness.ui(), at);
    harness.frame(with_button);
    timeline_test::push_button(harness.ui(), at, true);
    harness.frame(with_button);
    timeline_test::push_button(harness.ui(), at, false);
    harness.frame(with_button);
    // The release opens the menu, and one more frame lets it take its size before that is
    // measured. The button is drawn in these frames too, since ImGui closes a popup that is no
    // longer submitted.
    harness.frame(with_button);
    ImGuiWindow* menu = test::open_popup(*harness.ui().context(), 0);
    ASSERT_NE(menu, nullptr);
    EXPECT_GE(menu->Size.x, 240.0f);
    const std::vector<std::string> rows = test::row_labels(harness.record(with_button), *menu);
    // An ASSERT, because front() and back() must not be called on an empty list.
    ASSERT_EQ(rows.size(), k_transform_kind_count + k_quick_transform_count);
    EXPECT_EQ(rows.front(), "Quantize");
    EXPECT_EQ(rows.back(), "Double length");
}

} // namespace
} // namespace orvella::ui
