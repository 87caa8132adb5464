// The note grid's context menu opened by a scripted right-click through the
// canvas: its heading and enabled rows, the clipboard rows, selection by
// key, the grid step the Transform submenu starts from, and the Channel
// submenu.
#include "piano_roll/note_menu.hpp"

#include "piano_roll/notes_area.hpp"
#include "support/menu_popups.hpp"
#include "support/note_canvas_fixture.hpp"
#include "support/timeline_pane.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <string>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Shape;
using editors::Vec2;
using test::k_note_beat;

Note note(std::uint64_t start, std::uint8_t key) {
    return Note{ .start = start, .length = k_note_beat / 2, .key = key, .velocity = 100 };
}

// Two open clips of six notes each, the second's from beat 8; 60 px a beat
// and rows of 10 px scrolled so that keys 48 to 87 show on the grid from y 74.
struct NoteMenu : test::NoteCanvasFixture {
    std::uint64_t second = 0;

    void SetUp() override {
        NoteList first;
        const std::uint8_t a[] = { 60, 62, 64, 60, 65, 67 };
        for (std::size_t i = 0; i < 6; ++i)
            first.push_back(note(i * k_note_beat, a[i]));
        place(first);
        doc->history.edit("Second clip", std::nullopt, [&](Project& p) {
            NoteList notes;
            const std::uint8_t b[] = { 64, 60, 70, 71, 72, 60 };
            for (std::size_t i = 0; i < 6; ++i)
                notes.push_back(note((8 + i) * k_note_beat, b[i]));
            second = *p.add_midi_clip(p.add_track("Bass"), 0, 16 * k_note_beat, std::move(notes));
        });
        view.open_clips = { clip, second };
        view.canvas.scroll_y = 400.0f;
        view.canvas.samples_per_pixel = 400.0; // 60 px a beat
        frame();
    }
    ImGuiWindow* menu(int depth = 0) { return test::open_popup(*harness.ui().context(), depth); }
    /** Right-clicks the flattened note `index` and draws the open menu once more. */
    void open_on(std::size_t index) {
        const std::optional<editors::Rect> r = note_rect(view, context().notes.at(index));
        ASSERT_TRUE(r);
        click(r->center(), editors::PointerButton::Secondary);
        frame();
        ASSERT_NE(menu(), nullptr);
    }
    /** The painted row of `label` in the menu at `depth`. */
    const Shape* row(const PaintRecording& r, std::string_view label, int depth = 0) {
        for (const Shape* s : test::row_texts(r, *menu(depth)))
            if (s->text == label)
                return s;
        return nullptr;
    }
    bool enabled(const PaintRecording& r, std::string_view label) {
        const Shape* s = row(r, label);
        return s != nullptr && s->fill.a == 255;
    }
    /** Hovers then clicks the row `label` of the menu at `depth`. */
    void choose(std::string_view label, int depth = 0) {
        const PaintRecording r = recorded();
        const Shape* s = row(r, label, depth);
        ASSERT_NE(s, nullptr) << label;
        const Vec2 at = s->rect.center();
        click(at);
    }
    /** Opens the submenu `title` of the open menu by hovering it. */
    void open_submenu(std::string_view title) {
        const PaintRecording r = recorded();
        const Shape* s = row(r, title);
        ASSERT_NE(s, nullptr) << title;
        move(s->rect.center());
        frame();
        frame();
        ASSERT_NE(menu(1), nullptr) << title;
    }
    std::vector<Note> all_notes() const { return context().notes; }
};

TEST_F(NoteMenu, HeadingRowsAndEnabledStatesFollowTheSelection) {
    view.selection = { 0, 2, 7 };
    open_on(2);
    PaintRecording r = recorded();
    const std::vector<std::string> rows = test::row_labels(r, *menu());
    const std::vector<std::string> expected{ "3 of 12 notes", "Copy", "Cut", "Paste at the playhead", "Duplicate",
                                             "Delete", "Select all", "Transform", "Legato", "Reverse", "Mirror",
                                             "Glue", "Mute or unmute", "Double length", "Channel",
                                             "Select the same key" };
    EXPECT_EQ(rows, expected);
    const Shape* heading = row(r, "3 of 12 notes");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->font.size, 10.5f);
    // Separators after "Select all" and after the quick rows only.
    const std::vector<float> separators = test::separator_heights(*menu());
    const std::vector<const Shape*> painted = test::row_texts(r, *menu());
    for (std::size_t i = 0; i + 1 < painted.size(); ++i) {
        const auto count = std::count_if(separators.begin(), separators.end(), [&](float y) {
            return y > painted[i]->rect.max.y && y < painted[i + 1]->rect.min.y;
        });
        EXPECT_EQ(count > 0, i == 6 || i == 13) << "after " << painted[i]->text;
    }
    for (std::string_view label : { "Copy", "Cut", "Duplicate", "Delete", "Select all" })
        EXPECT_TRUE(enabled(r, label)) << label;
    EXPECT_FALSE(enabled(r, "Paste at the playhead")) << "the clipboard is empty";

    // Copy fills the clipboard: the next time the menu draws, Paste is enabled.
    choose("Copy");
    EXPECT_EQ(menu(), nullptr) << "a row closes the menu";
    EXPECT_EQ(view.clipboard.size(), 3u);
    view.selection.clear();
    open_on(4);
    view.selection.clear();
    frame();
    r = recorded();
    EXPECT_NE(row(r, "12 notes"), nullptr);
    for (std::string_view label : { "Copy", "Cut", "Duplicate", "Delete" })
        EXPECT_FALSE(enabled(r, label)) << label;
    for (std::string_view label : { "Paste at the playhead", "Select all", "Transform", "Channel", "Select the same key" })
        EXPECT_TRUE(enabled(r, label)) << label;
}

TEST_F(NoteMenu, CutWithOnlyStaleIndexesDeletesNothingAndCloses) {
    view.selection = { 1 };
    open_on(1);
    view.selection = { 40, 41 };
    frame();
    const std::size_t before = steps();
    choose("Cut");
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(all_notes().size(), 12u);
    EXPECT_TRUE(view.clipboard.empty());
    EXPECT_EQ(menu(), nullptr);

    // With real notes Cut copies them and deletes them as one step.
    view.selection = { 3 };
    open_on(3);
    choose("Cut");
    EXPECT_EQ(newest(), "Delete notes");
    EXPECT_EQ(all_notes().size(), 11u);
    EXPECT_EQ(view.clipboard.size(), 1u);
}

TEST(SameKeySelection, EveryNoteOfTheSelectedKeysInOrder) {
    std::vector<Note> notes;
    for (std::uint8_t key : { 60, 62, 64, 60, 65, 67, 64, 60, 70, 71, 72, 60 })
        notes.push_back(note(0, key));
    struct Case {
        std::vector<std::size_t> selection;
        std::vector<std::size_t> expected;
    };
    const Case cases[] = {
        { { 2, 0 }, { 0, 2, 3, 6, 7, 11 } },
        { { 0, 3 }, { 0, 3, 7, 11 } }, // two notes of one key: as one
        { {}, {} },
        { { 12, 99 }, {} },            // stale only
        { { 99, 8 }, { 8 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(same_key_selection(c.selection, notes), c.expected);
}

TEST_F(NoteMenu, SelectTheSameKeyReachesEveryOpenClip) {
    view.selection = { 0, 2 }; // keys 60 and 64
    open_on(0);
    choose("Select the same key");
    EXPECT_EQ(view.selection, (std::vector<std::size_t>{ 0, 2, 3, 6, 7, 11 }));
    EXPECT_EQ(menu(), nullptr);
}

TEST_F(NoteMenu, TheTransformSubmenuStartsFromTheGridsStep) {
    struct Case {
        std::uint8_t grid;
        double step;
    };
    for (const Case c : { Case{ 0, 1.0 }, Case{ 7, 1.0 / 3.0 } }) {
        view.transform_preview.reset();
        view.grid_division = c.grid;
        view.selection = { 5 };
        open_on(5);
        open_submenu("Transform");
        const PaintRecording r = recorded();
        std::vector<std::string> names;
        for (std::size_t i = 0; i < k_transform_kind_count; ++i)
            names.emplace_back(transform_name(static_cast<TransformKind>(i)));
        EXPECT_EQ(test::row_labels(r, *menu(1)), names);
        choose("Quantize", 1);
        ASSERT_TRUE(view.transform_preview);
        EXPECT_EQ(std::get<QuantizeFields>(view.transform_preview->params).grid, c.step);
        EXPECT_EQ(view.transform_preview->targets, std::vector<std::size_t>{ 5 });
        EXPECT_EQ(menu(), nullptr);
    }
}

TEST_F(NoteMenu, ChannelRowsSetTheSelectedNotesAndOwnChannelsSpreads) {
    view.selection = { 1, 8 };
    open_on(1);
    open_submenu("Channel");
    const PaintRecording r = recorded();
    const std::vector<std::string> rows = test::row_labels(r, *menu(1));
    ASSERT_EQ(rows.size(), 17u);
    EXPECT_EQ(rows.front(), "Channel 1");
    EXPECT_EQ(rows[15], "Channel 16");
    EXPECT_EQ(rows.back(), "Own channels (MPE)");
    const std::size_t before = steps();
    choose("Channel 16", 1);
    ASSERT_EQ(steps(), before + 1);
    EXPECT_EQ(newest(), "Note channel");
    const std::vector<Note> now = all_notes();
    for (std::size_t i = 0; i < now.size(); ++i)
        EXPECT_EQ(now[i].channel, (i == 1 || i == 8) ? 15 : 0) << i;

    // Own channels (MPE): the selection empties and overlapping notes spread.
    doc->history.edit("Chord", std::nullopt, [&](Project& p) {
        notes_make_mut(*p.clip_mut(clip)->notes) = NoteList{ note(0, 60), note(0, 64), note(0, 67) };
    });
    frame();
    view.selection = { 0 };
    open_on(0);
    open_submenu("Channel");
    choose("Own channels (MPE)", 1);
    EXPECT_TRUE(view.selection.empty());
    EXPECT_EQ(newest(), "Spread notes over MPE channels");
    std::vector<std::uint8_t> channels;
    for (const Note& n : notes())
        channels.push_back(n.channel);
    std::sort(channels.begin(), channels.end());
    EXPECT_EQ(channels, (std::vector<std::uint8_t>{ 1, 2, 3 }));
}

} // namespace
} // namespace orvella::ui
