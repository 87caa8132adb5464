// The pitch correction editor against the registry's descriptor and the
// logging fake: the display's rows, curves and read-out, the heard key, the
// cards that the mode disables, and the scale keyboard's clicks.
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/effects/effect_editor.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors_testing/harness.hpp>

#include "effects/kit/section_cards.hpp"
#include "effects/pitch/pitch_correct_editor.hpp"
#include "support/processor_fake.hpp"
#include "text/note_names.hpp"
#include "support/themed_harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace orvella::editors {
namespace {

using testing::Harness;
using testing::ProcessorFake;
using testing::registry_access;
using testing::text_shape;
using testing::themed_harness;

// Draws the whole pitch correction editor for one frame at a time and judges it by the shapes it
// paints and the parameter calls it makes. Editor bundles the harness, the fake parameters, the
// meter values and the editor state, and the free helpers pick rows, keys, lines and curves out of
// a recording by font, fill, rounding or stroke. Click and drag tests locate their target in a
// recording, clear the call log, send the input, and then run frames before reading the log. State
// carries over between frames, so the order of meter changes and recordings matters.
constexpr FontId row_font{monospace_family, 10.0f};
const Palette& pal = dark_palette();

// One editor instance with its own window and state. The first three meters are the sung, output
// and target pitch as MIDI notes, with 0 for no pitch; the next three are the heard key, scale and
// certainty. They start empty, which the editor must accept too.
struct Editor {
    Harness h = themed_harness(true, {1100, 760});
    EditorState state;
    ProcessorFake params = registry_access("pitch_correct");
    std::vector<float> meters;

    void draw(Ui& ui) { effect_editor(ui, params, meters, state); }
    // Recording runs a real frame: it adds a pair to the pitch history and can move the view's
    // centre. The helpers below that locate things call it as well, so using one between two
    // checks advances the state.
    PaintRecording record() {
        return h.record([&](Ui& ui) { draw(ui); });
    }
    void frame() {
        h.frame([&](Ui& ui) { draw(ui); });
    }
    Vec2 centre_of(std::string_view text) {
        const PaintRecording rec = record();
        const Shape* s = text_shape(rec, text);
        EXPECT_NE(s, nullptr) << text;
        return s != nullptr ? s->rect.center() : Vec2{};
    }
    // Finds a knob by its caption: the circle nearest the caption's centre wins. Circles with a
    // rounding of 5 or less are passed over, so a small dot near the caption can't be taken for
    // the knob.
    Vec2 knob_of(std::string_view caption) {
        const PaintRecording rec = record();
        const Shape* label = text_shape(rec, caption);
        EXPECT_NE(label, nullptr) << caption;
        if (label == nullptr) {
            return {};
        }
        const Vec2 at = label->rect.center();
        Vec2 best;
        float best_d = 1e9f;
        for (const Shape& s : rec) {
            if (s.kind == Shape::Kind::Circle && s.rounding > 5.0f) {
                const Vec2 c = s.rect.center();
                const float d = std::hypot(c.x - at.x, c.y - at.y);
                if (d < best_d) {
                    best_d = d;
                    best = c;
                }
            }
        }
        return best;
    }
    // The keyboard's rectangle, from its seven white keys.
    Rect keyboard() {
        const PaintRecording rec = record();
        std::vector<Rect> whites;
        for (const Shape& s : rec) {
            // These sizes are compared exactly, so a change to the white keys' size or rounding
            // must be made here as well. The count below then fails before a click lands in the
            // wrong place.
            if (s.kind == Shape::Kind::Rect && s.rounding == 3.0f && s.rect.width() == 27.0f &&
                s.rect.height() == 52.0f) {
                whites.push_back(s.rect);
            }
        }
        EXPECT_EQ(whites.size(), 7u);
        // White keys repeat every 28 px, 27 px of key and 1 px of gap, so seven take 196 px and
        // the right edge includes the gap after the last key. The left edge relies on the leftmost
        // white key being painted first.
        return whites.empty() ? Rect{} : Rect{whites.front().min, {whites.front().min.x + 196.0f, whites.front().max.y}};
    }
};

// Row labels are told from the other monospace text by size: the read-out uses the same family at
// 15. A set drops order and duplicates, so these checks cover which notes are named, not where
// they stand.
std::set<std::string> row_labels(const PaintRecording& rec) {
    std::set<std::string> out;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Text && s.font == row_font) {
            out.insert(s.text);
        }
    }
    return out;
}

// The rounding separates shapes that might share a fill: 0 for the display's rows, 3 for white
// keys and 2 for black keys. Fill and rounding must match exactly.
std::size_t fills_of(const PaintRecording& rec, Rgba fill, float rounding) {
    return static_cast<std::size_t>(std::count_if(rec.begin(), rec.end(), [&](const Shape& s) {
        return s.kind == Shape::Kind::Rect && s.fill == fill && s.rounding == rounding;
    }));
}

std::size_t lines_of(const PaintRecording& rec, Rgba color) {
    return static_cast<std::size_t>(std::count_if(rec.begin(), rec.end(), [&](const Shape& s) {
        return s.kind == Shape::Kind::Line && s.stroke == Stroke{1.0f, color};
    }));
}

// Collects the open paths of one stroke width, which is what tells the two curves apart. A gap in
// the pitch yields separate paths, so the count is the number of unbroken stretches. The pointers
// refer into the recording, which must outlive the result.
std::vector<const Shape*> curves(const PaintRecording& rec, float width) {
    std::vector<const Shape*> out;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Path && !s.closed && s.stroke.width == width) {
            out.push_back(&s);
        }
    }
    return out;
}

// Both ends are included: 53 to 67 gives the fifteen names F3 to G4.
std::set<std::string> notes_between(long first, long last) {
    std::set<std::string> out;
    for (long n = first; n <= last; ++n) {
        out.insert(midi_note_name(n));
    }
    return out;
}

TEST(PitchDisplay, WithoutMetersBothCurvesAreGapsAndTheFirstViewStays) {
    Editor e;
    const PaintRecording rec = e.record();
    ASSERT_EQ(e.state.pitch_history.size(), 1u);
    // Missing meters are stored as a pair of zeros, the same as silence, so time still advances in
    // the history while neither curve gets a point.
    EXPECT_EQ(e.state.pitch_history.back(), std::make_pair(0.0f, 0.0f));
    // A centre of 0 means that no pitch has set the view yet. The rows are then drawn around 60,
    // seven to each side, which is why 53 to 67 are labelled below.
    EXPECT_EQ(e.state.pitch_view_centre, 0.0f);
    EXPECT_TRUE(curves(rec, 1.5f).empty());
    EXPECT_TRUE(curves(rec, 2.5f).empty());
    // Chromatic by default: every row of F3 .. G4 is labelled.
    EXPECT_EQ(row_labels(rec), notes_between(53, 67));
    EXPECT_NE(text_shape(rec, "Sing or play a note"), nullptr);
    EXPECT_EQ(text_shape(rec, "Sung"), nullptr);
    EXPECT_NE(text_shape(rec, "Heard: listening for the key..."), nullptr);
    EXPECT_FALSE(heard_key(e.meters).has_value());
    EXPECT_TRUE(e.h.ui().repaint_wanted()) << "the display moves while audio plays";
}

TEST(PitchDisplay, TheFirstOutputPitchJumpsTheCentreThenItEases) {
    Editor e;
    e.meters = {0.0f, 60.0f, 0.0f};
    e.record();
    EXPECT_EQ(e.state.pitch_view_centre, 60.0f);
    e.meters = {0.0f, 70.0f, 0.0f};
    const PaintRecording rec = e.record();
    // Each frame covers 3 % of the distance left: 60 + 0.03 * (70 - 60) = 60.3. A jump here would
    // make the rows leap with every new note.
    EXPECT_FLOAT_EQ(e.state.pitch_view_centre, 60.3f);
    // A view that sits between two notes touches one row more: the lower edge at 53.3 still shows
    // row 53 and the upper edge at 67.3 reaches row 68, so sixteen rows are labelled.
    EXPECT_EQ(row_labels(rec), notes_between(53, 68));  // 53.3 .. 67.3
    e.meters = {0.0f, 0.0f, 0.0f};
    e.record();
    EXPECT_FLOAT_EQ(e.state.pitch_view_centre, 60.3f) << "no pitch leaves the view";
}

TEST(PitchDisplay, ARingHoldsAtMost240PairsAndAGapSplitsEachCurve) {
    Editor e;
    // With the pair added by the next recording there are five entries. The zero pair in the
    // middle leaves 60, 61 and 62, 63, so each curve becomes two paths of two points.
    e.state.pitch_history = {{60.0f, 60.1f}, {61.0f, 61.1f}, {0.0f, 0.0f}, {62.0f, 62.1f}};
    e.meters = {63.0f, 63.1f, 63.0f};
    const PaintRecording rec = e.record();
    for (const float width : {1.5f, 2.5f}) {
        SCOPED_TRACE(width);
        const auto c = curves(rec, width);
        ASSERT_EQ(c.size(), 2u);
        EXPECT_EQ(c[0]->points.size(), 2u);
        EXPECT_EQ(c[1]->points.size(), 2u);
        // Equal spacing on both sides of the gap shows that the horizontal position comes from the
        // place in the history and not from the number of points drawn.
        EXPECT_FLOAT_EQ(c[1]->points[1].x - c[1]->points[0].x, c[0]->points[1].x - c[0]->points[0].x);
    }
    EXPECT_EQ(curves(rec, 2.5f)[0]->stroke.color, pal.accent);
    EXPECT_EQ(curves(rec, 1.5f)[0]->stroke.color, scale_opacity(pal.text_weak, 0.7f));

    // The history is already full here, so the new pair has to push an old one out: the size stays
    // at 240 and the newest pair is at the back.
    e.state.pitch_history.assign(240, {60.0f, 60.0f});
    e.record();
    EXPECT_EQ(e.state.pitch_history.size(), 240u);
    EXPECT_EQ(e.state.pitch_history.back(), std::make_pair(63.0f, 63.1f));
}

TEST(PitchDisplay, RowsOfTheScale) {
    struct Case {
        const char* name;
        float scale;
        float key;
        float notes;
        std::set<std::string> labels;
        std::size_t filled;  // rows in surface 1 at 60 %
    };
    // Chromatic labels all rows but fills none, while an empty custom set also counts as every
    // note and does fill them. A custom set is counted from C whatever the key is: bit 0 stays C
    // with key D. For the key -9.6, rounding gives -10, and -10 + 12 = 2 is D.
    const Case cases[] = {
        {"chromatic", 0, 0, 4095, notes_between(53, 67), 0},
        {"custom, empty set", 8, 0, 0, notes_between(53, 67), 15},
        {"custom C, key D", 8, 2, 1, {"C4"}, 1},
        {"D major", 1, 2, 4095, {"F#3", "G3", "A3", "B3", "C#4", "D4", "E4", "F#4", "G4"}, 9},
        {"key rounded, -10 is D", 1, -9.6f, 4095, {"F#3", "G3", "A3", "B3", "C#4", "D4", "E4", "F#4", "G4"}, 9},
        {"scale past Custom: every note", 11, 0, 4095, notes_between(53, 67), 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        e.params.values["scale"] = c.scale;
        e.params.values["key"] = c.key;
        e.params.values["notes"] = c.notes;
        const PaintRecording rec = e.record();
        EXPECT_EQ(row_labels(rec), c.labels);
        EXPECT_EQ(fills_of(rec, scale_opacity(pal.surface, 0.6f), 0.0f), c.filled);
        EXPECT_EQ(lines_of(rec, scale_opacity(pal.text_weak, 0.25f)), c.labels.size());
        // A fresh editor without meters shows exactly fifteen rows, so the rows outside the scale
        // are what the labels leave over: D major has 9 strong lines and 6 faint ones.
        EXPECT_EQ(lines_of(rec, scale_opacity(pal.text_weak, 0.08f)), 15u - c.labels.size());
    }
}

TEST(PitchDisplay, OnlyATargetInsideTheViewIsHighlighted) {
    struct Case {
        float target;
        std::size_t highlighted;
    };
    // The output pitch of 60 centres the view in the first frame, so rows 53 to 67 are visible. 75
    // lies well above them and 52 is the first note below.
    for (const Case c : {Case{60.7f, 1}, Case{75.0f, 0}, Case{52.0f, 0}}) {
        SCOPED_TRACE(c.target);
        Editor e;
        e.meters = {60.2f, 60.0f, c.target};
        const PaintRecording rec = e.record();
        EXPECT_EQ(fills_of(rec, scale_opacity(pal.accent, 0.18f), 0.0f), c.highlighted);
    }
}

TEST(PitchDisplay, TheReadOutNamesTheSungNoteTheTargetAndTheCorrection) {
    Editor e;
    // The sung 57.12 is 12 cents above note 57, A3. The correction is output minus sung, 58.62 -
    // 57.12 = 1.5 semitones or 150 cents, and does not depend on the target.
    e.meters = {57.12f, 58.62f, 57.0f};
    const PaintRecording rec = e.record();
    const Shape* sung = text_shape(rec, "A3  +12");
    ASSERT_NE(sung, nullptr);
    EXPECT_EQ(sung->font, (FontId{monospace_family, 15.0f}));
    const Shape* target = nullptr;
    for (const Shape& s : rec) {
        // The target shares its name with the sung note here, so the font is needed to find the
        // large one.
        if (s.kind == Shape::Kind::Text && s.text == "A3" && s.font == FontId{semibold_family, 40.0f}) {
            target = &s;
        }
    }
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->fill, pal.accent);
    EXPECT_NE(text_shape(rec, "Moved by +150 cents"), nullptr);
    EXPECT_EQ(text_shape(rec, "Sing or play a note"), nullptr);

    // 150 cents fill the bar to the track's end.
    const Shape* track = nullptr;
    const Shape* bar = nullptr;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Rect && s.rounding == 4.0f && s.rect.height() == 8.0f) {
            (s.fill == pal.accent ? bar : track) = &s;
        }
    }
    ASSERT_NE(track, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->rect.max.x, track->rect.max.x);
    // The bar starts at the middle of the track, which stands for no correction, and a positive
    // one grows to the right.
    EXPECT_FLOAT_EQ(bar->rect.min.x, track->rect.center().x);

    // 56.82 - 57.12 = -0.3 semitones, so the text carries the sign of a downward move.
    e.meters = {57.12f, 56.82f, 57.0f};
    EXPECT_NE(text_shape(e.record(), "Moved by -30 cents"), nullptr);
}

TEST(HeardKey, FromTheMeterValues) {
    struct Case {
        std::vector<float> meters;
        bool present;
        std::int32_t key;
        std::uint32_t scale;
        float certainty;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Key, scale and certainty are read from positions 4, 5 and 6, and values after them are
    // ignored. Key and scale must both be there; certainty may be missing and becomes -1. The key
    // is rounded and then wrapped, 13.4 to 13 to 1. A scale of 0.9 is refused although it would
    // round to 1, so the limit applies before rounding.
    const Case cases[] = {
        {{0, 0, 0, 0, 2, 2}, true, 2, 2, -1.0f},            // no certainty reading: unknown
        {{0, 0, 0, 0, 13.4f, 1, 0.5f}, true, 1, 1, 0.5f},   // 13 is C#
        {{0, 0, 0, 0, 2, 2.5f, 0.9f, 7}, true, 2, 3, 0.9f},
        {{0, 0, 0, 0, 2}, false, 0, 0, 0},
        {{0, 0, 0, 0, -1, 2, 1}, false, 0, 0, 0},
        {{0, 0, 0, 0, 2, 0.9f, 1}, false, 0, 0, 0},
        {{0, 0, 0, 0, nan, 2, 1}, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const std::optional<HeardKey> h = heard_key(c.meters);
        ASSERT_EQ(h.has_value(), c.present) << c.meters.size();
        if (h) {
            EXPECT_EQ(h->key, c.key);
            EXPECT_EQ(h->scale, c.scale);
            EXPECT_EQ(h->certainty, c.certainty);
        }
    }
    // 0.834 is shown as a whole percentage, 83. An unknown certainty gives an empty tooltip rather
    // than a negative figure.
    EXPECT_EQ(heard_key_tooltip({9, 2, 0.834f}), "The key of what was sung so far, 83 % sure");
    EXPECT_EQ(heard_key_tooltip({9, 2, -1.0f}), "");
}

TEST(PitchRounding, KeyAndIndices) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Halves round away from zero in both directions. Values too large for the integer stop at its
    // limits and NaN becomes 0, because converting such a float directly is undefined behaviour in
    // C++.
    EXPECT_EQ(rounded_key(2.5f), 3);
    EXPECT_EQ(rounded_key(-2.5f), -3);
    EXPECT_EQ(rounded_key(nan), 0);
    EXPECT_EQ(rounded_key(1e20f), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(rounded_key(-1e20f), std::numeric_limits<std::int32_t>::min());
    // An index has no negative values, so -3 becomes 0 instead of wrapping to a huge number.
    EXPECT_EQ(rounded_index(-3.0f), 0u);
    EXPECT_EQ(rounded_index(nan), 0u);
    EXPECT_EQ(rounded_index(4094.5f), 4095u);
    EXPECT_EQ(rounded_index(1e20f), std::numeric_limits<std::uint32_t>::max());
}

TEST(PitchCards, StaircaseAndHarmonyChooseWhichControlsTakeADrag) {
    struct Case {
        float mode;
        std::vector<std::pair<const char*, bool>> knobs;  // caption, takes a drag
    };
    // Mode 0 is Natural, 1 Staircase and 2 Harmony. Transpose is checked in Staircase and Level
    // takes a drag in Harmony, while the correction knobs rest in Staircase.
    const Case cases[] = {
        {1, {{"Retune speed", false}, {"Humanize", false}, {"Tolerance", false}, {"Amount", false},
             {"Transpose", true}, {"Level", false}}},
        {0, {{"Retune speed", true}, {"Amount", true}, {"Level", false}}},
        {2, {{"Humanize", true}, {"Level", true}}},
    };
    for (const Case& c : cases) {
        for (const auto& [caption, takes] : c.knobs) {
            SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " " << caption);
            Editor e;
            e.params.values["mode"] = c.mode;
            e.params.values["amount"] = 50.0f;  // room to move up
            e.record();
            const Vec2 knob = e.knob_of(caption);
            // Clearing after the knob is found leaves just the calls caused by the drag in the
            // log.
            e.params.calls.clear();
            e.h.drag(knob, {knob.x, knob.y - 40.0f}, 4);
            for (int i = 0; i < 8; ++i) {
                e.frame();
            }
            const auto changes = e.params.changes();
            // A widget edit of any parameter counts, so a disabled knob must cause none at all,
            // and the amount of the change is not checked.
            const bool wrote = std::any_of(changes.begin(), changes.end(),
                                           [](const auto& call) { return call.op == "edit_widget"; });
            EXPECT_EQ(wrote, takes);
        }
    }
}

TEST(PitchCards, FourCardsShareOneRowHeight) {
    Editor e;
    e.record();
    const PaintRecording rec = e.record();
    std::vector<const Shape*> cards;
    for (const Shape& s : rec) {
        // Cards are recognised by their rounding and a height of at least 100. Shapes 230 px high
        // have the same rounding but are not cards of this row, so a card that grew to exactly 230
        // would drop out of the count.
        if (s.kind == Shape::Kind::Rect && s.rounding == 8.0f && s.rect.height() >= 100.0f &&
            s.rect.height() != 230.0f) {
            cards.push_back(&s);
        }
    }
    ASSERT_EQ(cards.size(), 4u);
    for (const Shape* card : cards) {
        EXPECT_FLOAT_EQ(card->rect.height(), cards.front()->rect.height());
        EXPECT_FLOAT_EQ(card->rect.min.y, cards.front()->rect.min.y);
    }
    EXPECT_GE(cards.front()->rect.height(), listen_card_min_height + card_margins.y);
    EXPECT_FLOAT_EQ(cards.back()->rect.max.x, e.h.display().x) << "the row ends flush";
    for (const char* title : {"Scale", "Correction", "Output", "Harmony"}) {
        EXPECT_NE(text_shape(rec, title), nullptr) << title;
    }
}

TEST(ScaleKeyboard, ColoursTheNotesOfTheScale) {
    struct Case {
        const char* name;
        float scale;
        float key;
        float notes;
        std::uint32_t coloured;
    };
    // Bit 0 is C and bit 11 is B. D major is 2 + 4 + 16 + 64 + 128 + 512 + 2048 = 2774. Chromatic
    // ignores both the key and the stored notes, so a stored 0 still colours all twelve.
    const Case cases[] = {
        // D E G A B and F# C#.
        {"D major", 1, 2, 4095, (1u << 2) | (1u << 4) | (1u << 7) | (1u << 9) | (1u << 11) | (1u << 6) | (1u << 1)},
        {"chromatic", 0, 5, 0, 0xFFF},
        {"empty custom set", 8, 0, 0, 0xFFF},
        {"custom C, key D", 8, 2, 1, 1},
    };
    const Rgba white_on = mix(pal.accent, Rgba{225, 225, 225, 255}, 0.45f);
    const Rgba black_on = mix(pal.accent, Rgba{30, 30, 30, 255}, 0.25f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The set is checked on its own first and then through the drawn keys, so a failure shows
        // whether the calculation or the painting is off.
        EXPECT_EQ(scale_note_set(static_cast<std::int32_t>(c.key), static_cast<std::uint32_t>(c.scale),
                                 static_cast<std::uint32_t>(c.notes)),
                  c.coloured);
        Editor e;
        e.params.values["scale"] = c.scale;
        e.params.values["key"] = c.key;
        e.params.values["notes"] = c.notes;
        const PaintRecording rec = e.record();
        std::size_t whites_on = 0;
        std::size_t blacks_on = 0;
        for (int p : {0, 2, 4, 5, 7, 9, 11}) {
            whites_on += (c.coloured >> p) & 1u;
        }
        for (int p : {1, 3, 6, 8, 10}) {
            blacks_on += (c.coloured >> p) & 1u;
        }
        EXPECT_EQ(fills_of(rec, white_on, 3.0f), whites_on);
        // Keys outside the scale are counted too, which proves that each of the seven white keys
        // has one of the two colours and none is painted in a third.
        EXPECT_EQ(fills_of(rec, Rgba::rgb(205, 205, 205), 3.0f), 7 - whites_on);
        EXPECT_EQ(fills_of(rec, black_on, 2.0f), blacks_on);
        EXPECT_EQ(fills_of(rec, Rgba::rgb(35, 35, 35), 2.0f), 5 - blacks_on);
    }
}

TEST(ScaleKeyboard, AClickFlipsTheNoteAndMakesTheScaleCustomInOneStep) {
    struct Case {
        const char* name;
        float scale;
        float notes;
        int white;  // the white key clicked, 0..6
        float written;
    };
    // The click flips a bit in the set that is shown, not in the stored number. E is bit 4: 4095 -
    // 16 = 4079. An empty set is shown as all notes, so removing C leaves 4094. In D major the
    // stored 4095 is ignored and C is added to 2774. Removing the last note writes 0, which counts
    // as every note again.
    const Case cases[] = {
        {"chromatic, E", 0, 4095, 2, 4079},
        {"empty custom set, C", 8, 0, 0, 4094},
        {"custom C, C", 8, 1, 0, 0},
        {"D major, C", 1, 4095, 0, 2775},  // 2774 and C
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        e.params.values["scale"] = c.scale;
        e.params.values["key"] = 2;
        e.params.values["notes"] = c.notes;
        const Rect k = e.keyboard();
        e.params.calls.clear();
        // The middle of the white key, 14 px into its 28 px step, and near the bottom edge, where
        // no black key covers it.
        e.h.click({k.min.x + 28.0f * static_cast<float>(c.white) + 14.0f, k.max.y - 6.0f});
        e.frame();
        e.frame();
        const auto changes = e.params.changes();
        ASSERT_EQ(changes.size(), 3u);
        EXPECT_EQ(changes[0].param, "notes");
        EXPECT_EQ(changes[0].value, c.written);
        EXPECT_EQ(changes[1].param, "scale");
        EXPECT_EQ(changes[1].value, 8.0f);
        EXPECT_EQ(changes[2].op, "edit_done");
        EXPECT_EQ(changes[0].response.id, changes[1].response.id) << "one response, so one undo step";
        // Becoming Custom leaves the key alone, since the custom notes don't depend on it.
        EXPECT_EQ(e.params.values["key"], 2.0f);
    }

    // An empty set counts as every note: the next frame colours all keys.
    Editor e;
    e.params.values["scale"] = 8;
    e.params.values["notes"] = 0;
    const PaintRecording rec = e.record();
    EXPECT_EQ(fills_of(rec, mix(pal.accent, Rgba{225, 225, 225, 255}, 0.45f), 3.0f), 7u);
}

TEST(ScaleKeyboard, AClickInTheGapBelowTheBlackKeysWritesNothing) {
    Editor e;
    const Rect k = e.keyboard();
    e.params.calls.clear();
    // The first white key ends at 27 px and the second starts at 28, so 27.5 is in the gap between
    // them.
    e.h.click({k.min.x + 27.5f, k.max.y - 4.0f});
    e.frame();
    e.frame();
    EXPECT_TRUE(e.params.changes().empty());

    // The black key over the same gap higher up is C#.
    e.h.click({k.min.x + 27.5f, k.min.y + 10.0f});
    e.frame();
    e.frame();
    ASSERT_FALSE(e.params.changes().empty());
    // The default scale is chromatic, so the full set loses C#, bit 1: 4095 - 2 = 4093.
    EXPECT_EQ(e.params.changes()[0].value, 4093.0f);
}

// Each black key where it sits on a piano, between the two white keys
// around it: coloured for its own note, and a click on it flips that note.
TEST(ScaleKeyboard, EachBlackKeySitsBetweenItsWhiteKeys) {
    struct Case {
        const char* name;
        int pitch;
        int white_right;  // the white key right of it, 0..6: C D E F G A B
        bool in_d_major;
    };
    // The number is the border the black key straddles: C# is centred at 1 * 28 = 28 px and F# at
    // 4 * 28 = 112 px. Border 3, between E and F, has no black key and is left out.
    const Case cases[] = {
        {"C#", 1, 1, true}, {"D#", 3, 2, false}, {"F#", 6, 4, true}, {"G#", 8, 5, false}, {"A#", 10, 6, false},
    };
    const Rgba black_on = mix(pal.accent, Rgba{30, 30, 30, 255}, 0.25f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        e.params.values["scale"] = 1;
        e.params.values["key"] = 2;
        e.params.values["notes"] = 4095;
        const Rect k = e.keyboard();
        const float between = k.min.x + 28.0f * static_cast<float>(c.white_right);
        const PaintRecording rec = e.record();
        const auto black = std::find_if(rec.begin(), rec.end(), [&](const Shape& s) {
            return s.kind == Shape::Kind::Rect && s.rounding == 2.0f && s.rect.min.y == k.min.y &&
                   std::fabs(s.rect.center().x - between) < 0.5f;
        });
        ASSERT_NE(black, rec.end()) << "no black key there";
        EXPECT_EQ(black->fill == black_on, c.in_d_major) << "coloured as a note of D major";

        // Chromatic makes the set before the click 4095 for each case, so the expected value is
        // that with one bit flipped, for example 4095 - 64 = 4031 for F#.
        e.params.values["scale"] = 0;
        e.params.calls.clear();
        e.h.click({between, k.min.y + 10.0f});
        e.frame();
        e.frame();
        const auto changes = e.params.changes();
        ASSERT_EQ(changes.size(), 3u);
        EXPECT_EQ(changes[0].param, "notes");
        EXPECT_EQ(changes[0].value, static_cast<float>(4095u ^ (1u << c.pitch)));
        EXPECT_EQ(changes[1].param, "scale");
        EXPECT_EQ(changes[1].value, 8.0f) << "Custom";
    }
}

TEST(HeardRow, UseThisKeyAdoptsTheHeardKeyAndScaleInOneStep) {
    struct Case {
        const char* name;
        float key;
        float scale;
        bool enabled;
    };
    // Key 9 is A and scale 2 is Minor. The button works as soon as either value differs from what
    // was heard, so the second case changes just the scale and the third just the key.
    const Case cases[] = {
        {"already current", 9, 2, false},
        {"minor heard over harmonic minor", 9, 3, true},
        {"another key", 0, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        e.params.values["key"] = c.key;
        e.params.values["scale"] = c.scale;
        e.meters = {0, 0, 0, 0, 9.0f, 2.0f, 0.834f};
        EXPECT_NE(text_shape(e.record(), "Heard: A Minor"), nullptr);
        e.h.click(e.centre_of("Use this key"));
        // The log is cleared after the click is sent because the click takes effect in the frames
        // that follow. Calls made while the button was being located are dropped.
        e.params.calls.clear();
        e.frame();
        e.frame();
        std::vector<testing::FakeParamAccess::Call> many;
        for (const auto& call : e.params.calls) {
            if (call.op == "set_many") {
                many.push_back(call);
            }
        }
        if (!c.enabled) {
            EXPECT_TRUE(many.empty());
            continue;
        }
        ASSERT_EQ(many.size(), 1u);
        EXPECT_EQ(many[0].param, "Use this key");
        // Key and scale go out in a single call under the button's caption. Both are included even
        // if one already has the heard value.
        EXPECT_EQ(many[0].values, (ParamValues{{"key", 9.0f}, {"scale", 2.0f}}));
    }
}

TEST(PitchCorrectEditor, TheDispatcherHandsItTheMetersAndItsState) {
    Editor e;
    e.meters = {60.0f, 60.5f, 60.0f};
    const PaintRecording rec = e.record();
    EXPECT_EQ(e.state.pitch_history.size(), 1u);
    // The centre follows the second meter, the output pitch of 60.5, and not the sung 60. Seeing
    // it in the state passed in proves that both the meters and the state reach the editor through
    // the dispatcher.
    EXPECT_EQ(e.state.pitch_view_centre, 60.5f);
    for (const char* mode : {"Natural", "Staircase", "Harmony"}) {
        EXPECT_NE(text_shape(rec, mode), nullptr) << mode;
    }
}

} // namespace
} // namespace orvella::editors
