// The fade shape and length rows, the crossfade shape row and the fade popup:
// the standard lengths, what a click does to the clips, and how the buttons
// are painted.

#include "timeline/menus/fade_menus.hpp"

#include "support/document_fixture.hpp"
#include "support/clip_fixtures.hpp"

#include "orvella/editors_testing/harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Rect;
using editors::Rgba;
using editors::Shape;
using editors::Vec2;
using editors::testing::Harness;
using Ids = std::vector<std::uint64_t>;

/** A clip of `length` samples from `start` with the given fades. */
Clip clip_of(std::uint64_t id, std::uint64_t start, std::uint64_t length, std::uint64_t fade_in = 0,
             std::uint64_t fade_out = 0) {
    // The fades are set as given, without being fitted to the clip, so a test can start from any
    // combination.
    Clip c = test::clip_at(id, start, length);
    c.fade_in = fade_in;
    c.fade_out = fade_out;
    return c;
}

// All clips go on one track, in the order given. An empty list is fine for tests that need only
// the rate and the tempo.
Project project_with(std::uint32_t rate, std::vector<Clip> clips) {
    Project p = Project::create("Fades", rate);
    test::place(p, p.add_track("One"), std::move(clips));
    return p;
}

// ---- the standard lengths ----------------------------------------------------

TEST(FadeLengthChoices, MillisecondsAtTheRateAndMusicalLengthsAtTheClipStart) {
    struct Case {
        const char* what;
        std::uint32_t rate;
        TempoMap tempo;
        std::uint64_t clip_start;
        std::vector<std::uint64_t> samples;
    };
    // 120 bpm up to beat 4, then 60. At 48 kHz the first four beats take 24000 samples each, so
    // the change falls at sample 96000, and every later beat takes 48000.
    const TempoMap slowing({ { 0.0, 120.0 }, { 4.0, 60.0 } }, { { 0, 4, 4 } });
    // At 72000, beat 3 of the slowing map, the next beat still takes 24000, but a bar runs from
    // beat 3 to beat 7: 24000 + 3 × 48000 = 168000. At 144000 all is slow, so a bar is 4 × 48000 =
    // 192000. In 6/8 the beat stays a quarter note. A rate of 0 must give zeros throughout.
    const Case cases[] = {
        { "44.1 kHz", 44100, TempoMap{}, 0, { 0, 441, 2205, 11025, 22050, 88200 } },
        { "48 kHz", 48000, TempoMap{}, 0, { 0, 480, 2400, 12000, 24000, 96000 } },
        { "6/8: a bar of three quarter notes", 48000, TempoMap::constant(6, 8, 120.0), 0,
          { 0, 480, 2400, 12000, 24000, 72000 } },
        { "a beat before the tempo halves", 48000, slowing, 72000, { 0, 480, 2400, 12000, 24000, 168000 } },
        { "after the tempo halved", 48000, slowing, 144000, { 0, 480, 2400, 12000, 48000, 192000 } },
        { "a rate of 0", 0, TempoMap{}, 5000, { 0, 0, 0, 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No clips are needed: the lengths depend on the rate, the tempo map and the start
        // position alone.
        Project p = project_with(c.rate, {});
        p.tempo = c.tempo;
        const std::vector<FadeLengthChoice> choices = fade_length_choices(p, c.clip_start);
        ASSERT_EQ(choices.size(), 6u);
        const char* labels[] = { "None", "10 ms", "50 ms", "250 ms", "1 beat", "1 bar" };
        // The order counts as much as the values, since label i is paired with length i.
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(choices[i].label, labels[i]);
            EXPECT_EQ(choices[i].samples, c.samples[i]) << labels[i];
        }
    }
}

// ---- what a click does ---------------------------------------------------------

TEST(FadeRowEdits, LengthsKeepBothFadesInsideTheClip) {
    struct Case {
        const char* what;
        bool fade_in;
        std::uint64_t length;
        std::uint64_t in_before, out_before;
        std::uint64_t in_after, out_after;
    };
    // The two fades never add up to more than the clip's 3000 samples, and the fade-in has
    // priority. Setting it to 1000 cuts a fade-out of 2500 down to 2000, while a fade-out of 1000
    // beside a fade-in of 2500 is itself cut to 500.
    const Case cases[] = {
        { "a fade-in longer than the clip covers it", true, 5000, 0, 1000, 3000, 0 },
        { "a fade-out fits after the fade-in", false, 1000, 2500, 0, 2500, 500 },
        { "a fade-in shortens the fade-out", true, 1000, 0, 2500, 1000, 2000 },
        { "None removes the fade-in", true, 0, 800, 900, 0, 900 },
        { "None removes the fade-out", false, 0, 800, 900, 800, 0 },
        { "a fade-out within the room left", false, 1200, 800, 0, 800, 1200 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project p = project_with(48000, { clip_of(10, 0, 3000, c.in_before, c.out_before),
                                          clip_of(11, 5000, 3000, c.in_before, c.out_before) });
        // Id 99 belongs to no clip. It stands between the two real ones to show that it is skipped
        // and that the clip after it is still changed.
        set_fade_length(p, Ids{ 10, 99, 11 }, c.fade_in, c.length);
        for (const std::uint64_t id : { 10u, 11u }) {
            EXPECT_EQ(p.clip(id)->fade_in, c.in_after);
            EXPECT_EQ(p.clip(id)->fade_out, c.out_after);
            EXPECT_EQ(p.clip(id)->length, 3000u);
        }
    }
}

// A fade-out without a shape of its own follows fade_shape. Changing the fade-in's shape would
// change the sound of such a fade-out too, so the old shape is first stored as the fade-out's own.
TEST(FadeRowEdits, AFadeInShapeLeavesTheFadeOutLookingAsItDid) {
    struct Case {
        const char* what;
        bool fade_in;
        FadeShape shape_before;
        std::optional<FadeShape> out_before;
        FadeShape shape_after;
        std::optional<FadeShape> out_after;
    };
    // The third case matters for the undo history: picking the shape that is already current still
    // writes the fade-out's shape, so the project does change the first time.
    const Case cases[] = {
        { "fade-in Slow stores the old shape as the fade-out's", true, FadeShape::Linear, std::nullopt,
          FadeShape::Slow, FadeShape::Linear },
        { "fade-in Slow keeps the fade-out's own shape", true, FadeShape::Linear, FadeShape::Fast, FadeShape::Slow,
          FadeShape::Fast },
        { "the current fade-in shape again still stores it", true, FadeShape::Slow, std::nullopt, FadeShape::Slow,
          FadeShape::Slow },
        { "fade-out Slow leaves the fade-in", false, FadeShape::Linear, std::nullopt, FadeShape::Linear,
          FadeShape::Slow },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clip clip = clip_of(10, 0, 3000, 500, 500);
        clip.fade_shape = c.shape_before;
        clip.fade_out_shape = c.out_before;
        Project p = project_with(48000, { clip });
        // The shape applied is Slow in every case; only the starting shapes and the side differ.
        set_fade_shape(p, Ids{ 10 }, c.fade_in, FadeShape::Slow);
        EXPECT_EQ(p.clip(10)->fade_shape, c.shape_after);
        EXPECT_EQ(p.clip(10)->fade_out_shape, c.out_after);
    }
}

// The clips overlap from 2000 to 3000, and the 1000-sample fade-out of the left and fade-in of the
// right fill exactly that stretch. The outer fades must keep both their lengths and the way they
// sound.
TEST(FadeRowEdits, CrossfadeShapeTouchesOnlyTheJunctionsFades) {
    Clip left = clip_of(10, 0, 3000, 400, 1000);
    left.fade_shape = FadeShape::Linear;
    Clip right = clip_of(11, 2000, 3000, 1000, 600);
    right.fade_shape = FadeShape::Slow;
    Project p = project_with(48000, { left, right });
    set_crossfade_shape(p, 10, 11, FadeShape::Fast);
    EXPECT_EQ(p.clip(10)->fade_shape, FadeShape::Linear);
    // Stored as the fade-out's own shape, which is why the left clip's fade-in can stay Linear.
    EXPECT_EQ(p.clip(10)->fade_out_shape, FadeShape::Fast);
    EXPECT_EQ(p.clip(11)->fade_shape, FadeShape::Fast);
    EXPECT_EQ(p.clip(11)->fade_out_shape, FadeShape::Slow); // the right clip's fade-out sounds as before
    for (const std::uint64_t id : { 10u, 11u }) {
        EXPECT_EQ(p.clip(id)->fade_in, id == 10 ? 400u : 1000u);
        EXPECT_EQ(p.clip(id)->fade_out, id == 10 ? 1000u : 600u);
    }
}

// ---- the rows in a frame -------------------------------------------------------

/** A document and a toolkit context drawing one row or the popup. */
struct Menu {
    // The rig is declared first because the document is created from its environment. Members are
    // destroyed in reverse, so the menu's hold on the document ends before the rig goes.
    test::Rig rig;
    std::shared_ptr<Document> document;
    Harness harness;
    // Set by each test after construction, and run again for every frame, so it should read the
    // project afresh rather than keep values from before a click.
    std::function<void(editors::Ui&)> body;

    explicit Menu(Project project, Vec2 display = { 600, 400 })
        : document(std::make_shared<Document>(
              Document::create(std::move(project), std::nullopt, AppFolders{}, false, rig.env()))),
          harness(display) {
        // The colour constants below are those of the dark palette, and the theme is not tied to
        // one harness, so it is set for each menu.
        editors::set_theme(editors::dark_palette());
    }
    PaintRecording record() { return harness.record(body); }
    // The click is queued first and takes effect in the frames that follow; running them until
    // idle means the edit is done when this returns.
    void click(Vec2 at) {
        harness.click(at);
        harness.frames_until_idle(body);
    }
    void hover(Vec2 at) {
        harness.move_to(at);
        harness.frames_until_idle(body);
    }
    // A reference to the live project. A test that wants to compare with an earlier state has to
    // copy it.
    const Project& project() const { return document->project(); }
    std::size_t steps() const { return document->history.undo_stack.size(); }
    // Gives an empty string when there is no step, since back() must not be called on an empty
    // stack.
    std::string last_label() const {
        return document->history.undo_stack.empty() ? std::string() : document->history.undo_stack.back().label;
    }
};

/** The 54 × 40 shape buttons in painting order. */
std::vector<const Shape*> shape_buttons(const PaintRecording& shapes) {
    // The pointers lead into the recording passed in, so they are good only until that recording
    // is replaced or destroyed. The transparent outline of the current button has the same size
    // and is left out by the fill test.
    std::vector<const Shape*> out;
    for (const Shape& s : shapes)
        if (s.kind == Shape::Kind::Rect && s.fill != editors::transparent && s.rect.width() == 54.0f &&
            s.rect.height() == 40.0f && s.rounding == 4.0f)
            out.push_back(&s);
    return out;
}

// Pointers into the recording again, in painting order, which is how the tests match curves to
// buttons.
std::vector<const Shape*> paths(const PaintRecording& shapes) {
    std::vector<const Shape*> out;
    for (const Shape& s : shapes)
        if (s.kind == Shape::Kind::Path)
            out.push_back(&s);
    return out;
}

// The whole text must match, and the first one painted wins. Without a match the result is null,
// so callers assert before they use it.
const Shape* text(const PaintRecording& shapes, std::string_view t) {
    for (const Shape& s : shapes)
        if (s.kind == Shape::Kind::Text && s.text == t)
            return &s;
    return nullptr;
}

constexpr Rgba k_accent{ 82, 160, 255, 255 };
// The accent at an alpha of 64, with the colour multiplied in: 82 × 64 / 255 is about 21, 160
// gives 40 and 255 gives 64.
constexpr Rgba k_accent_quarter{ 21, 40, 64, 64 };
constexpr Rgba k_button{ 43, 47, 54, 255 };
constexpr Rgba k_button_hovered{ 54, 59, 68, 255 };
constexpr Rgba k_text{ 222, 226, 233, 255 };

TEST(FadeShapeRow, TheCurrentShapeIsFilledAndDrawnInTheAccent) {
    Menu menu(project_with(48000, { clip_of(10, 0, 3000, 500, 500) }));
    menu.body = [&](editors::Ui& ui) {
        fade_shape_row(ui, FadeShape::Fast, fade_row_colors(ui), false, *menu.document, Ids{ 10 });
    };
    PaintRecording shapes = menu.record();
    auto buttons = shape_buttons(shapes);
    // Fatal, because the checks below index the buttons up to the fifth.
    ASSERT_EQ(buttons.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // Fast is the third of the five shapes, hence index 2.
        EXPECT_EQ(buttons[i]->fill, i == 2 ? k_accent_quarter : k_button);
        if (i > 0) {
            EXPECT_EQ(buttons[i]->rect.min.x, buttons[i - 1]->rect.max.x + 4.0f);
        }
    }
    // The outline is a second rectangle over the same area as the fill, so it is looked for by
    // position and stroke, and must be there exactly once.
    const auto outlined = std::count_if(shapes.begin(), shapes.end(), [&](const Shape& s) {
        return s.kind == Shape::Kind::Rect && s.rect == buttons[2]->rect && s.fill == editors::transparent &&
               s.stroke == editors::Stroke{ 1.0f, k_accent };
    });
    EXPECT_EQ(outlined, 1);
    // The pictures: fade-outs, falling from the top left, inset 8 and 7.
    const auto curves = paths(shapes);
    ASSERT_EQ(curves.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // A button of 54 × 40 with the insets of 8 and 7 leaves 38 × 26 for the picture.
        const Rect r = buttons[i]->rect;
        EXPECT_EQ(curves[i]->stroke.color, i == 2 ? k_accent : k_text);
        EXPECT_EQ(curves[i]->points.front(), (Vec2{ r.min.x + 8, r.min.y + 7 }));
        EXPECT_EQ(curves[i]->points.back(), (Vec2{ r.max.x - 8, r.max.y - 7 }));
    }

    // Under the pointer a button takes the hover fill; the current one keeps its own.
    menu.hover(buttons[0]->rect.center());
    shapes = menu.record();
    // The new recording has replaced the one the old pointers led into, so the buttons have to be
    // collected again before they are read.
    buttons = shape_buttons(shapes);
    EXPECT_EQ(buttons[0]->fill, k_button_hovered);
    menu.hover(buttons[2]->rect.center());
    shapes = menu.record();
    EXPECT_EQ(shape_buttons(shapes)[2]->fill, k_accent_quarter);
}

// A click on the current shape is a step the first time, because it fixes the shape of the
// fade-outs. The second time there is nothing left to change, and no step may appear.
TEST(FadeShapeRow, AClickIsOneStepEvenForTheCurrentShape) {
    Menu menu(project_with(48000, { clip_of(10, 0, 3000, 500, 500), clip_of(11, 4000, 3000, 500, 500) }));
    menu.body = [&](editors::Ui& ui) {
        // Read from the project in each frame, so after a click the row marks the new shape.
        const Clip& c = *menu.project().clip(10);
        fade_shape_row(ui, c.fade_shape, fade_row_colors(ui), true, *menu.document, Ids{ 10, 11 });
    };
    const PaintRecording shapes = menu.record();
    const auto buttons = shape_buttons(shapes);
    ASSERT_EQ(buttons.size(), 5u);
    const Vec2 equal_power = buttons[0]->rect.center();
    const Vec2 slow = buttons[3]->rect.center();
    // A full copy, compared at the end to show that two undos take back everything, the stored
    // fade-out shapes included.
    const Project before = menu.project();

    // Equal power is the current fade-in shape: the fade-outs get it as their own.
    menu.click(equal_power);
    ASSERT_EQ(menu.steps(), 1u);
    EXPECT_EQ(menu.last_label(), "Fade shape");
    for (const std::uint64_t id : { 10u, 11u }) {
        EXPECT_EQ(menu.project().clip(id)->fade_shape, FadeShape::EqualPower);
        EXPECT_EQ(menu.project().clip(id)->fade_out_shape, FadeShape::EqualPower);
    }
    // Again, nothing changes and nothing is recorded.
    menu.click(equal_power);
    EXPECT_EQ(menu.steps(), 1u);

    menu.click(slow);
    ASSERT_EQ(menu.steps(), 2u);
    EXPECT_EQ(menu.project().clip(11)->fade_shape, FadeShape::Slow);
    // The fade-out got its own shape from the first click, so the later change to the fade-in
    // leaves it alone.
    EXPECT_EQ(menu.project().clip(11)->fade_out_shape, FadeShape::EqualPower);
    menu.document->history.undo();
    menu.document->history.undo();
    EXPECT_TRUE(menu.project() == before);
}

TEST(CrossfadeShapeRow, AClickShapesTheLeftFadeOutAndTheRightFadeIn) {
    // The left clip keeps the default shape, equal power, and the right one is Slow. The shapes
    // left over after the click thus tell which fade was touched.
    Clip left = clip_of(10, 0, 3000, 400, 1000);
    Clip right = clip_of(11, 2000, 3000, 1000, 600);
    right.fade_shape = FadeShape::Slow;
    Menu menu(project_with(48000, { left, right }));
    menu.body = [&](editors::Ui& ui) {
        // The current shape is passed as a fixed value, so the mark on the fourth button comes
        // from this argument and not from the clips.
        crossfade_shape_row(ui, FadeShape::Slow, fade_row_colors(ui), *menu.document, 10, 11);
    };
    const PaintRecording shapes = menu.record();
    const auto buttons = shape_buttons(shapes);
    ASSERT_EQ(buttons.size(), 5u);
    EXPECT_EQ(buttons[3]->fill, k_accent_quarter);
    EXPECT_EQ(buttons[1]->fill, k_button);
    // Unlike the row for a single fade, this one marks the current shape by fill and line colour
    // alone, without an outline.
    EXPECT_TRUE(std::none_of(shapes.begin(), shapes.end(),
                             [](const Shape& s) { return s.kind == Shape::Kind::Rect && s.stroke.width > 0.0f; }));
    // Two lines a shape: the left clip's fade-out falling, the right clip's fade-in rising.
    const auto curves = paths(shapes);
    ASSERT_EQ(curves.size(), 10u);
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const Rect r = buttons[i]->rect;
        // Each button paints its falling line and then its rising one, so button i owns curves 2i
        // and 2i + 1.
        const Shape& falling = *curves[2 * i];
        const Shape& rising = *curves[2 * i + 1];
        ASSERT_EQ(falling.points.size(), 21u);
        // 21 points make 20 equal steps, so point 10 is the middle. For Slow, at index 3, the
        // rising line is curve 7, and its middle lies 0.125 × 26 = 3.25 above the bottom of the
        // picture.
        ASSERT_EQ(rising.points.size(), 21u);
        EXPECT_EQ(falling.stroke, (editors::Stroke{ 1.5f, i == 3 ? k_accent : k_text }));
        EXPECT_EQ(falling.points.front(), (Vec2{ r.min.x + 8, r.min.y + 7 }));
        EXPECT_EQ(falling.points.back(), (Vec2{ r.max.x - 8, r.max.y - 7 }));
        EXPECT_EQ(rising.points.front(), (Vec2{ r.min.x + 8, r.max.y - 7 }));
        EXPECT_EQ(rising.points.back(), (Vec2{ r.max.x - 8, r.min.y + 7 }));
    }
    // Slow's rising line halfway: 0.125 of the picture's 26 points up.
    EXPECT_FLOAT_EQ(curves[7]->points[10].y, buttons[3]->rect.max.y - 7 - 0.125f * 26);

    menu.click(buttons[1]->rect.center());
    ASSERT_EQ(menu.steps(), 1u);
    EXPECT_EQ(menu.last_label(), "Crossfade shape");
    // Looked up after the click, so the checks see the project as the edit left it.
    const Clip& l = *menu.project().clip(10);
    const Clip& r = *menu.project().clip(11);
    EXPECT_EQ(l.fade_out_shape, FadeShape::Linear);
    EXPECT_EQ(l.fade_shape, FadeShape::EqualPower);
    EXPECT_EQ(r.fade_shape, FadeShape::Linear);
    // The right clip had no fade-out shape of its own, so its old Slow was stored before its
    // fade-in became Linear.
    EXPECT_EQ(r.fade_out_shape, FadeShape::Slow);
}

// ---- the popup -----------------------------------------------------------------

TEST(FadeLengthMenu, TheFadeOutPopupShowsTheFadeInShapeWhenItHasNoneOfItsOwn) {
    Clip clip = clip_of(10, 0, 3000, 500, 500);
    // Only the shape shared by both fades is set, so both rounds of the loop must mark Slow, the
    // fourth button.
    clip.fade_shape = FadeShape::Slow;
    Menu menu(project_with(48000, { clip }));
    for (const bool fade_in : { true, false }) {
        SCOPED_TRACE(fade_in);
        menu.body = [&](editors::Ui& ui) {
            fade_length_menu(ui, *menu.document, *menu.project().clip(10), Ids{ 10 }, fade_in);
        };
        const PaintRecording shapes = menu.record();
        const auto buttons = shape_buttons(shapes);
        ASSERT_EQ(buttons.size(), 5u);
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_EQ(buttons[i]->fill, i == 3 ? k_accent_quarter : k_button) << i;
        const Shape* shape_label = text(shapes, "Shape");
        const Shape* length_label = text(shapes, "Length");
        ASSERT_NE(shape_label, nullptr);
        ASSERT_NE(length_label, nullptr);
        // From top to bottom the popup has the Shape label, the shape buttons and the Length
        // label, with at least 4 points between the buttons and the second label.
        EXPECT_LT(shape_label->rect.max.y, buttons[0]->rect.min.y);
        EXPECT_GE(length_label->rect.min.y, buttons[0]->rect.max.y + 4.0f);
        // The six lengths follow, in order.
        float previous_x = -1.0f;
        for (const char* label : { "None", "10 ms", "50 ms", "250 ms", "1 beat", "1 bar" }) {
            const Shape* t = text(shapes, label);
            ASSERT_NE(t, nullptr) << label;
            EXPECT_GT(t->rect.min.y, length_label->rect.max.y) << label;
            // A strictly growing x means that all six fit in one row at the menu's usual width of
            // 600.
            EXPECT_GT(t->rect.min.x, previous_x) << label;
            previous_x = t->rect.min.x;
        }
    }
    // With an own fade-out shape the fade-out popup shows it.
    track_make_mut(menu.document->history.project.tracks[0]).clips[0].fade_out_shape = FadeShape::Fast;
    // The body is replaced before the next frame because the last one refers to the loop's
    // fade_in, which no longer exists here.
    menu.body = [&](editors::Ui& ui) {
        fade_length_menu(ui, *menu.document, *menu.project().clip(10), Ids{ 10 }, false);
    };
    // The recording is a temporary that lasts to the end of this statement, long enough for the
    // pointer taken from it.
    EXPECT_EQ(shape_buttons(menu.record())[2]->fill, k_accent_quarter);
}

TEST(FadeLengthMenu, LengthClicksActOnEveryTargetClip) {
    // At this tempo a beat is 24000 samples, far longer than the clip, so the fade-in stops at
    // 3000 and leaves the fade-out 0. A bar is 96000, but a fade-out only gets what the 500-sample
    // fade-in leaves: 3000 - 500 = 2500. The 10 ms are 480 samples and fit as they are.
    struct Case {
        const char* label;
        bool fade_in;
        std::uint64_t in_after;
        std::uint64_t out_after;
        const char* step;
    };
    // Clips of 3000 samples with 500-sample fades at 48 kHz, 120 bpm.
    const Case cases[] = {
        { "None", true, 0, 500, "Fade in" },
        { "None", false, 500, 0, "Fade out" },
        { "10 ms", false, 500, 480, "Fade out" },
        { "1 beat", true, 3000, 0, "Fade in" },
        { "1 bar", false, 500, 2500, "Fade out" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.label << (c.fade_in ? " in" : " out"));
        Menu menu(project_with(48000, { clip_of(10, 0, 3000, 500, 500), clip_of(11, 5000, 3000, 500, 500),
                                        clip_of(12, 9000, 3000, 500, 500) }));
        menu.body = [&](editors::Ui& ui) {
            // Clip 10 is the one the popup is opened for; the list of ids decides which clips a
            // click changes.
            fade_length_menu(ui, *menu.document, *menu.project().clip(10), Ids{ 10, 11 }, c.fade_in);
        };
        const PaintRecording shapes = menu.record();
        // The label is painted inside its button, so the middle of the text is a place where a
        // click hits the button.
        const Shape* button = text(shapes, c.label);
        ASSERT_NE(button, nullptr);
        menu.click(button->rect.center());
        // Two clips change, yet there is a single step, so one undo takes both back.
        ASSERT_EQ(menu.steps(), 1u);
        EXPECT_EQ(menu.last_label(), c.step);
        for (const std::uint64_t id : { 10u, 11u }) {
            EXPECT_EQ(menu.project().clip(id)->fade_in, c.in_after);
            EXPECT_EQ(menu.project().clip(id)->fade_out, c.out_after);
        }
        EXPECT_EQ(menu.project().clip(12)->fade_in, 500u); // not a target
        EXPECT_EQ(menu.project().clip(12)->fade_out, 500u);
    }
}

TEST(FadeLengthMenu, LengthsWrapInANarrowPopup) {
    Menu menu(project_with(48000, { clip_of(10, 0, 3000, 500, 500) }), { 130, 400 });
    menu.body = [&](editors::Ui& ui) {
        fade_length_menu(ui, *menu.document, *menu.project().clip(10), Ids{ 10 }, true);
    };
    const PaintRecording shapes = menu.record();
    // A top is added only when a label sits lower than the last one noted, so the size of this
    // list is the number of rows.
    std::vector<float> tops;
    for (const char* label : { "None", "10 ms", "50 ms", "250 ms", "1 beat", "1 bar" }) {
        const Shape* t = text(shapes, label);
        ASSERT_NE(t, nullptr) << label;
        EXPECT_LE(t->rect.max.x, 130.0f) << label;
        if (tops.empty() || t->rect.min.y > tops.back())
            tops.push_back(t->rect.min.y);
    }
    // At least two rows show that the lengths wrapped. At most five for six labels show that some
    // still share a row and were not simply stacked.
    EXPECT_GE(tops.size(), 2u);
    EXPECT_LE(tops.size(), 5u);
}

TEST(FadeRowColours, ThePaletteOfTheWindowsCurrentMode) {
    Harness harness;
    // A stored dark theme does not colour a light window.
    editors::Palette custom = editors::dark_palette();
    // The changed accent marks the stored theme: it must not show in light mode and must show in
    // dark mode.
    custom.accent = Rgba::rgb(200, 10, 10);
    editors::set_theme(custom);
    harness.ui().set_theme_preference(editors::ThemePreference::Light);
    // Compared with the built-in light palette, which the stored theme must leave untouched.
    EXPECT_EQ(fade_row_colors(harness.ui()), fade_row_colors(editors::light_palette()));
    harness.ui().set_theme_preference(editors::ThemePreference::Dark);
    const FadeRowColors dark = fade_row_colors(harness.ui());
    EXPECT_EQ(dark.accent, Rgba::rgb(200, 10, 10));
    EXPECT_EQ(dark.button, k_button);
    EXPECT_EQ(dark.button_hovered, k_button_hovered);
    EXPECT_EQ(dark.curve, k_text);
    // The theme outlives this harness, so the plain dark palette is put back for the tests that
    // run later.
    editors::set_theme(editors::dark_palette());
}

} // namespace
} // namespace orvella::ui
