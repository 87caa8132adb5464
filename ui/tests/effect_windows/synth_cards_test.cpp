// The contents of Kesto-Synth's cards over a real "synth" insert in the
// headless harness: which knobs each row shows, the LFO and oscillator
// pictures and their buttons, and the wavetable cards with real WAV files.

#include "effect_windows/effect_files.hpp"
#include "effect_windows/synth/synth_cards.hpp"

#include "orvella/editors/theme/palette.hpp"
#include "orvella/engine/audio_buffers.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/engine/engine_processor.hpp"
#include "orvella/midi/midi_queue.hpp"
#include "orvella/media/audio_data.hpp"
#include "orvella/media/wav_writer.hpp"
#include "orvella/ui/effect_windows/synth_editor.hpp"

#include "support/app_rig.hpp"
#include "support/synth_rig.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace orvella::ui {
namespace {

using test::k_synth;
using test::SynthRig;

const editors::Palette& dark = editors::dark_palette();

// Matches the whole string, so a caption inside a longer text is not counted. "Sub" is not found
// in "Sub level", for example.
std::size_t count_text(const editors::PaintRecording& rec, std::string_view text) {
    return static_cast<std::size_t>(std::count_if(rec.begin(), rec.end(), [&](const editors::Shape& s) {
        return s.kind == editors::Shape::Kind::Text && s.text == text;
    }));
}

// Pictures are told apart by their number of points: 81 for the LFO wave, 61 for an oscillator
// curve, 49 for a wavetable frame and 41 for a wave icon. Changing a picture's resolution means
// changing the number here too. The pointers lead into rec, which must outlive them.
std::vector<const editors::Shape*> paths_of(const editors::PaintRecording& rec, std::size_t points) {
    std::vector<const editors::Shape*> out;
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Path && s.points.size() == points)
            out.push_back(&s);
    return out;
}

// Finds buttons by size, in the order they were painted, so an index into the result stands for a
// button's place in its row. The pointers lead into rec, as with paths_of.
std::vector<const editors::Shape*> rects_of(const editors::PaintRecording& rec, float w, float h) {
    std::vector<const editors::Shape*> out;
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Rect && std::abs(s.rect.width() - w) < 0.01f &&
            std::abs(s.rect.height() - h) < 0.01f)
            out.push_back(&s);
    return out;
}

// Writes a sine with a peak of 0.5 and exactly the given number of samples, since the table tests
// depend on that length. A failed ASSERT leaves just this helper: the calling test is marked as
// failed but runs on.
void write_wav(const std::filesystem::path& file, std::size_t samples) {
    std::vector<float> data(samples);
    for (std::size_t i = 0; i < samples; ++i)
        data[i] = std::sin(static_cast<float>(i) * 0.01f) * 0.5f;
    ASSERT_TRUE(media::write_wav_f32(file, media::AudioData::create({data}, 48000)));
}

/** One card drawn alone at the top of the harness, `width` wide. */
editors::testing::Harness::Body alone(SynthRig& r, float width, std::function<void(editors::Ui&, InsertParamHost&)> card) {
    // width and card are copied into the body because it outlives this call, while r is held by
    // reference and must outlive the body. The same goes for whatever the card lambda itself
    // captures by reference, such as a test's editor state.
    return [&r, width, card](editors::Ui& ui) {
        // The host is made afresh in each frame from the document, so the card draws the
        // parameters as they are now.
        InsertParamHost host = *InsertParamHost::of(*r.doc, r.owner, k_synth);
        ImGui::BeginChild("card", ImVec2(width, 200.0f));
        card(ui, host);
        ImGui::EndChild();
    };
}

TEST(SynthCards, ColumnsSplitTheWidthIntoEqualPartsExactly) {
    struct Case {
        float width;
        std::size_t count;
    };
    for (const Case c : {Case{300.0f, 4}, Case{301.0f, 6}, Case{97.0f, 5}, Case{50.0f, 1}, Case{421.5f, 3}}) {
        SCOPED_TRACE(c.width);
        // Between count columns lie count - 1 gaps of 2 points. A width of 300 with 4 columns
        // gives (300 - 6) / 4 = 73.5 each, starting at 0, 75.5, 151 and 226.5, and the last one
        // ends at 300 exactly.
        const float each = (c.width - 2.0f * static_cast<float>(c.count - 1)) / static_cast<float>(c.count);
        for (std::size_t i = 0; i < c.count; ++i) {
            const ColumnSpan span = knob_column_span(c.width, c.count, 2.0f, i);
            EXPECT_FLOAT_EQ(span.width, each);
            EXPECT_FLOAT_EQ(span.x, static_cast<float>(i) * (each + 2.0f));
        }
        const ColumnSpan last = knob_column_span(c.width, c.count, 2.0f, c.count - 1);
        EXPECT_NEAR(last.x + last.width, c.width, 1e-3f);
    }
}

TEST(SynthCards, EachRowShowsItsTableByViewExpertAndVoiceMode) {
    // One row of the table: the window's state and how often each caption must be painted in the
    // whole window. A count of 0 demands that the caption is absent.
    struct Case {
        std::uint64_t view;
        bool expert;
        float mode;
        std::vector<std::pair<const char*, std::size_t>> counts;
    };
    // Counts of 2 come from controls that exist once per oscillator or per LFO. Rows that differ
    // just in expert show what that switch adds, for example Semi going from 0 to 2 in view 1. In
    // view 0 the voice mode swaps one knob: mode 0 shows Release, modes 1 and 2 show Glide in its
    // place.
    const std::vector<Case> cases{
        {2, false, 0, {{"Cutoff", 1}, {"Resonance", 1}, {"Drive", 1}, {"Key track", 0}, {"Attack", 1},
                       {"Sustain", 1}, {"Volume", 1}, {"Velocity", 1}, {"Bend", 0}}},
        {2, true, 0, {{"Key track", 1}, {"Bend", 1}}},
        {1, false, 0, {{"Octave", 2}, {"Semi", 0}, {"Fine", 0}, {"Unison", 2}, {"Detune", 2}, {"Level", 2},
                       {"Sub", 1}, {"Noise", 1}, {"FM", 0}}},
        {1, true, 0, {{"Octave", 2}, {"Semi", 2}, {"Fine", 2}, {"Unison", 2}, {"FM", 1}, {"Ring", 1}}},
        {3, false, 0, {{"A", 1}, {"D", 1}, {"S", 1}, {"R", 1}, {"Depth", 0}, {"Rate", 2}}},
        {3, true, 0, {{"A", 1}, {"Depth", 3}}},
        {0, false, 0, {{"Release", 1}, {"Glide", 0}, {"Volume", 1}, {"Chorus", 1}, {"Order", 1}, {"Sub", 1}}},
        {0, false, 1, {{"Release", 0}, {"Glide", 1}}},
        {0, false, 2, {{"Release", 0}, {"Glide", 1}}},
        {4, false, 0, {{"Time", 1}, {"Feedback", 1}, {"Decay", 1}, {"Order", 1}, {"Gate", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "view " << c.view << " expert " << c.expert << " mode " << c.mode);
        SynthRig r;
        // These choices are shared and not part of the rig, so each case sets both of them before
        // its first frame and does not rely on what the case before left.
        synth_shared_choices().view = c.view;
        synth_shared_choices().expert = c.expert;
        r.set("mode", c.mode);
        r.harness.frames_until_idle(r.body(), 8);
        const editors::PaintRecording rec = r.record();
        for (const auto& [caption, count] : c.counts)
            EXPECT_EQ(count_text(rec, caption), count) << caption;
    }
}

TEST(SynthCards, DropDownsTakeTheirColumnsFixedWidthInTheEffectsView) {
    // The captions sit at the left of their drop-downs, which are centred in
    // their columns: the offset tells the drop-down's width.
    struct Case {
        std::uint64_t view;
        std::size_t card;
        const char* caption;
        std::size_t column;
        std::size_t columns;
        float drop_down;
    };
    for (const Case c : {Case{4, 0, "Order", 0, 4, 80.0f}, Case{4, 0, "Rate", 1, 4, 80.0f},
                         Case{4, 1, "Time", 2, 6, 72.0f}, Case{0, 0, "Order", 0, 4, 80.0f}}) {
        SCOPED_TRACE(c.caption);
        SynthRig r;
        synth_shared_choices().view = c.view;
        r.harness.frames_until_idle(r.body(), 8);
        const editors::PaintRecording rec = r.record();
        const std::vector<editors::Rect> w = test::wells(rec);
        ASSERT_GE(w.size(), 2 + c.card);
        const editors::Rect card = c.view == 0 ? w[2 + c.card] : w[1 + c.card];
        // The 20 points are 10 of padding on either side of the card, and the left 10 come back in
        // the expected x below. A drop-down of 80 in a column of 100 would start (100 - 80) / 2 =
        // 10 points into the column.
        const ColumnSpan span = knob_column_span(card.width() - 20.0f, c.columns, 2.0f, c.column);
        const editors::Shape* caption = test::painted_text(rec, c.caption);
        ASSERT_NE(caption, nullptr);
        // A column narrower than its drop-down starts it at its left edge.
        EXPECT_NEAR(caption->rect.min.x, card.min.x + 10.0f + span.x + std::max(0.0f, (span.width - c.drop_down) / 2.0f),
                    0.5f);
        if (span.width < c.drop_down)
            continue;
        // The shown choice is clipped to the drop-down's frame short of its arrow.
        const editors::Shape* shown = nullptr;
        // Looks for the topmost text below the caption whose clip starts at the caption's left
        // edge, which is the choice shown in this drop-down. Texts further down in the same column
        // lose to it by their larger y.
        for (const editors::Shape& s : rec)
            if (s.kind == editors::Shape::Kind::Text && s.rect.min.y > caption->rect.max.y &&
                std::abs(s.clip.min.x - caption->rect.min.x) < 0.5f && (shown == nullptr || s.rect.min.y < shown->rect.min.y))
                shown = &s;
        ASSERT_NE(shown, nullptr);
        // The arrow takes a square as wide as the frame is high, so the text's clip plus the frame
        // height gives the whole drop-down. With a frame height of 20, a drop-down of 80 would
        // clip its text at 60.
        EXPECT_NEAR(shown->clip.width() + ImGui::GetFrameHeight(), c.drop_down, 0.5f);
    }
}

/** The LFO's live display: the rectangle 24 points high, corner 5. */
const editors::Shape* lfo_display(const editors::PaintRecording& rec) {
    // Compares height and rounding exactly and returns the first match, or null when no display
    // was painted. The pointer leads into rec.
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Rect && s.rect.height() == 24.0f && s.rounding == 5.0f)
            return &s;
    return nullptr;
}

TEST(SynthCards, TheLfoShapeIsReadRoundedAndAboveFiveDrawsASine) {
    struct Case {
        float stored;
        int selected;   // -1: none
        float quarter;  // the wave's value a quarter into the display
    };
    // The stored value may lie between or outside the six shapes. 2.5 rounds up to 3, 4.4 rounds
    // down to 4 and -1 is taken as 0. 7 lights no button, yet the display still draws a wave with
    // 1 at the quarter, as the sine has.
    for (const Case c : {Case{2.5f, 3, 0.5f}, Case{-1.0f, 0, 1.0f}, Case{7.0f, -1, 1.0f}, Case{4.4f, 4, 1.0f}}) {
        SCOPED_TRACE(c.stored);
        SynthRig r;
        r.set("lfo1_shape", c.stored);
        editors::SynthEditorState state;
        const auto body = alone(r, 400.0f, [&](editors::Ui& ui, InsertParamHost& host) {
            lfo_shape_picker(ui, 1, host, state);
        });
        const editors::PaintRecording rec = r.harness.record(body);
        const std::vector<const editors::Shape*> buttons = rects_of(rec, 22.0f, 16.0f);
        ASSERT_EQ(buttons.size(), 6u);
        for (int s = 0; s < 6; ++s)
            EXPECT_EQ(buttons[static_cast<std::size_t>(s)]->fill == editors::scale_opacity(dark.accent, 0.3f),
                      s == c.selected)
                << s;
        const std::vector<const editors::Shape*> wave = paths_of(rec, 81);
        ASSERT_EQ(wave.size(), 1u);
        const editors::Shape* display = lfo_display(rec);
        ASSERT_NE(display, nullptr);
        // The inner area is 14 points high: a value v sits 7 v above the centre.
        EXPECT_NEAR(wave[0]->points[20].y, display->rect.center().y - c.quarter * 7.0f, 1e-3f);
        EXPECT_EQ(wave[0]->stroke.color, editors::scale_opacity(lfo_colour(1), 0.8f));
    }
}

TEST(SynthCards, TheLfoDotFollowsThePhaseAndTheDisplayKeepsSixtyPoints) {
    struct Case {
        float shape;
        float phase;
        float width;
        float fraction;  // of the inner width
        float value;
    };
    // Just the fractional part of the phase counts: 1.25 lands at 0.25 and -0.25 wraps round to
    // 0.75. The last case makes the card narrow enough for the display to fall back to its least
    // width of 60.
    for (const Case c : {Case{0.0f, 1.25f, 400.0f, 0.25f, 1.0f}, Case{5.0f, 1.25f, 400.0f, 0.25f, -0.3f},
                         Case{2.0f, -0.25f, 400.0f, 0.75f, 0.5f}, Case{0.0f, 0.5f, 150.0f, 0.5f, 0.0f}}) {
        SCOPED_TRACE(::testing::Message() << c.shape << " at " << c.phase);
        SynthRig r;
        r.set("lfo1_shape", c.shape);
        editors::SynthEditorState state;
        // The first entry belongs to LFO 1, the one drawn here, and the second to LFO 2.
        state.lfo_phases = {c.phase, 0.0f};
        const auto body = alone(r, c.width, [&](editors::Ui& ui, InsertParamHost& host) {
            lfo_shape_picker(ui, 1, host, state);
        });
        const editors::PaintRecording rec = r.harness.record(body);
        const editors::Shape* display = lfo_display(rec);
        ASSERT_NE(display, nullptr);
        if (c.width < 200.0f) {
            EXPECT_EQ(display->rect.width(), 60.0f) << "the row has less than 60 points left";
        }
        // 6 points stay free on either side of the wave. At the least width of 60 the inner width
        // is 48, so a phase of 0.5 puts the dot at 6 + 24 = 30, the middle of the display.
        const float inner = display->rect.width() - 12.0f;
        const editors::Shape* dot = nullptr;
        for (const editors::Shape& s : rec)
            if (s.kind == editors::Shape::Kind::Circle && s.rounding == 3.5f && s.fill == lfo_colour(1))
                dot = &s;
        ASSERT_NE(dot, nullptr);
        EXPECT_NEAR(dot->rect.center().x, display->rect.min.x + 6.0f + c.fraction * inner, 1e-3f);
        // Values above zero lie above the centre, so v is subtracted. Shape 5 at a quarter has the
        // value -0.3, which puts the dot 2.1 points below the centre.
        EXPECT_NEAR(dot->rect.center().y, display->rect.center().y - c.value * 7.0f, 1e-3f);
    }
}

TEST(SynthCards, SyncShowsTheNoteValueAndEachShapeClickIsOneUndoStep) {
    SynthRig r;
    synth_shared_choices().view = 3;
    // 0.5 is enough to count as on: the expectations below see LFO 2 synced.
    r.set("lfo2_sync", 0.5f);
    r.harness.frames_until_idle(r.body(), 8);
    const editors::PaintRecording rec = r.record();
    EXPECT_EQ(count_text(rec, "Rate"), 1u) << "LFO 2 shows its note value instead";
    EXPECT_NE(test::painted_text(rec, "1/8"), nullptr) << "the note value's drop-down";
    std::size_t lit = 0;
    // The comparison yields 0 or 1, which is added up. The green fill marks a switch that is on,
    // so a switch that is off is not counted.
    for (const editors::Shape& s : rec)
        lit += s.kind == editors::Shape::Kind::Circle && s.rounding == 4.0f && s.fill == editors::Rgba::rgb(86, 196, 110);
    EXPECT_EQ(lit, 3u) << "LFO 2's Sync and both Retrigger switches";

    const std::vector<const editors::Shape*> buttons = rects_of(rec, 22.0f, 16.0f);
    ASSERT_EQ(buttons.size(), 12u);
    const std::size_t steps = r.doc->history.undo_stack.size();
    // Six buttons belong to each LFO and LFO 1's come first, so indices 4 and 1 are its shapes 4
    // and 1. The positions come from the recording made before the first click, which works as
    // long as a choice does not move the row. Going 4 and then 1 lets the undo below land on 4 and
    // not on the starting shape.
    for (const std::size_t s : {4u, 1u}) {
        r.harness.click(buttons[s]->rect.center());
        r.harness.frames_until_idle(r.body(), 8);
        EXPECT_EQ(r.param("lfo1_shape"), static_cast<float>(s));
    }
    EXPECT_EQ(r.doc->history.undo_stack.size(), steps + 2) << "one undo step per click";
    r.doc->history.undo();
    EXPECT_EQ(r.param("lfo1_shape"), 4.0f);
}

/** The oscillator picture's curves: the lines of 61 points. */
std::vector<const editors::Shape*> oscillator_curves(const editors::PaintRecording& rec) { return paths_of(rec, 61); }

TEST(SynthCards, TheOscillatorPictureDrawsUnisonCurvesAtTheLevelsOpacity) {
    struct Case {
        int oscillator;
        float voices;
        float level;
        std::size_t curves;
        float opacity;
        bool animated;
    };
    // Twelve voices draw just seven curves, the most the picture shows. The level sets the
    // opacity, 1.0 at level 100 and still 0.3 at level 0, so a silent oscillator stays visible.
    // More than one curve makes the picture ask for further frames.
    for (const Case c : {Case{1, 1.0f, 100.0f, 1, 1.0f, false}, Case{1, 12.0f, 100.0f, 7, 1.0f, true},
                         Case{2, 3.0f, 0.0f, 3, 0.3f, true}}) {
        SCOPED_TRACE(::testing::Message() << c.voices << " voices at " << c.level);
        SynthRig r;
        const OscillatorIds ids = oscillator_ids(c.oscillator);
        r.set(std::string(ids.voices), c.voices);
        r.set(std::string(ids.level), c.level);
        const auto body = alone(r, 600.0f, [&](editors::Ui& ui, InsertParamHost& host) {
            oscillator_section(ui, "Oscillator", dark.text_weak, host, ids);
        });
        r.harness.frame(body);
        const editors::PaintRecording first = r.harness.record(body);
        EXPECT_EQ(r.harness.ui().repaint_wanted(), c.animated);
        const std::vector<const editors::Shape*> curves = oscillator_curves(first);
        ASSERT_EQ(curves.size(), c.curves);
        EXPECT_EQ(curves[0]->stroke.color, editors::scale_opacity(dark.accent, c.opacity));
        // The curves after the first are drawn at 0.35 of its opacity: at level 0 that is 0.3 *
        // 0.35 = 0.105.
        for (std::size_t k = 1; k < curves.size(); ++k)
            EXPECT_EQ(curves[k]->stroke.color, editors::scale_opacity(dark.accent, c.opacity * 0.35f));
        if (c.level == 0.0f) {
            for (const editors::Shape* curve : curves)
                for (const editors::Vec2 p : curve->points)
                    EXPECT_EQ(p.y, curve->points[0].y) << "flat";
        }
        if (c.curves < 2)
            continue;
        r.harness.time_step(0.5f);
        const editors::PaintRecording later = r.harness.record(body);
        const std::vector<const editors::Shape*> moved = oscillator_curves(later);
        ASSERT_EQ(moved.size(), c.curves);
        EXPECT_EQ(moved[0]->points, curves[0]->points) << "the first curve stays";
        // At level 0 the curves are flat, so drifting would not show in their points and movement
        // is not demanded.
        if (c.level > 0.0f) {
            EXPECT_NE(moved[1]->points, curves[1]->points) << "the others drift";
        }
    }
}

TEST(SynthCards, EachWaveButtonWritesItsWaveAsAStepOfItsOwn) {
    SynthRig r;
    const auto body = alone(r, 600.0f, [&](editors::Ui& ui, InsertParamHost& host) {
        oscillator_section(ui, "Oscillator 2", dark.text_weak, host, oscillator_ids(2));
    });
    r.harness.frame(body);
    const editors::PaintRecording before = r.harness.record(body);
    const std::vector<const editors::Shape*> buttons = rects_of(before, 34.0f, 22.0f);
    ASSERT_GE(buttons.size(), 10u);
    const std::size_t steps = r.doc->history.undo_stack.size();
    // Each wave differs from the one chosen just before it, so the three clicks are three real
    // changes. The buttons list holds two rectangles per button, which puts wave 4 at index 8 and
    // makes 10 the least size that covers five buttons.
    for (const std::size_t wave : {4u, 1u, 3u}) {
        const editors::Vec2 at = buttons[wave * 2]->rect.center();  // a fill, then its outline
        r.harness.click(at);
        r.harness.frames_until_idle(body, 8);
        EXPECT_EQ(r.param("osc2_wave"), static_cast<float>(wave));
    }
    EXPECT_EQ(r.doc->history.undo_stack.size(), steps + 3);
    const editors::PaintRecording rec = r.harness.record(body);
    const std::vector<const editors::Shape*> icons = paths_of(rec, 41);
    EXPECT_EQ(icons.size(), 7u) << "five icons and the wavetable's two waves behind";
}

TEST(SynthCards, AFileBecomesATableOfItsWholeFramesOncePerVersion) {
    const test::TempFolder dir("synth-tables");
    struct Case {
        std::size_t samples;
        std::size_t frames;  // 0: no table
    };
    // A frame is 2048 samples and a remainder is dropped: 3000 samples give 1 frame. 700000 would
    // give 341 but stop at the limit of 256, and 1000 do not fill a single frame, so there is no
    // table.
    for (const Case c : {Case{3000, 1}, Case{700000, 256}, Case{1000, 0}, Case{2048 * 3, 3}}) {
        SCOPED_TRACE(c.samples);
        const std::filesystem::path file = dir.path / ("t" + std::to_string(c.samples) + ".wav");
        write_wav(file, c.samples);
        const dsp::SharedWavetable table = wavetable_of_file(file);
        // Fails both ways, when a table is missing and when one is made from a file that is too
        // short.
        ASSERT_EQ(table != nullptr, c.frames > 0);
        if (table) {
            EXPECT_EQ(table->frames(), c.frames);
        }
    }
    // Takes one path through all its states in order: missing, unreadable, valid and replaced. A
    // failed read must not be remembered, or the repaired file would stay without a table.
    const std::filesystem::path file = dir.path / "changing.wav";
    EXPECT_EQ(wavetable_of_file(file), nullptr) << "missing";
    { std::ofstream(file) << "not a sound"; }
    EXPECT_EQ(wavetable_of_file(file), nullptr);
    write_wav(file, 2048 * 2);
    const dsp::SharedWavetable repaired = wavetable_of_file(file);
    ASSERT_NE(repaired, nullptr) << "a repaired file is read again";
    EXPECT_EQ(repaired->frames(), 2u);
    // Compares the pointers and not the contents, so the second spelling must give the very same
    // table and not an equal copy.
    EXPECT_EQ(wavetable_of_file(dir.path / "." / "changing.wav"), repaired) << "one entry however spelled";
    // The new file has another length as well as other contents, and 5 frames in place of 2 prove
    // that the earlier table is not handed out again.
    write_wav(file, 2048 * 5);
    ASSERT_NE(wavetable_of_file(file), nullptr);
    EXPECT_EQ(wavetable_of_file(file)->frames(), 5u) << "a replaced file shows its new frames";
}

/** The wavetable row of the Oscillators view, oscillator 1 on the
    wavetable, with scripted file dialogs. */
struct TableRig {
    // The folder and the dialogs are declared before r because r keeps a pointer to the dialogs.
    // Members are destroyed in reverse order, so r goes first. The stored address also means that
    // a TableRig must not be copied or moved.
    test::TempFolder dir{"synth-card"};
    test::ScriptedDialogs dialogs;
    SynthRig r;
    explicit TableRig(bool real_engine = false) : r(ChainOwner::track(1), real_engine) {
        r.dialogs = &dialogs;
        synth_shared_choices().view = 1;
        // Oscillator 1's wave parameter is plain "wave", while its other parameters here begin
        // with "osc1_". Wave 4 is the wavetable.
        r.set("wave", 4.0f);
        // A single voice draws a single curve, which does not ask for more frames. With several,
        // the drifting picture would keep the harness from becoming idle.
        r.set("osc1_voices", 1.0f);
        r.set("osc2_voices", 1.0f);
    }
    editors::PaintRecording settle() {
        r.harness.frames_until_idle(r.body(), 8);
        return r.record();
    }
    // Must be the key the row itself uses for its dialog, made of the chain, the insert and the
    // file slot, or the scripted answer reaches nobody.
    std::string key() const { return effect_file_dialog_key(r.owner, k_synth, "table1"); }
    // Loads a file as a user would: click the button, wait for the dialog, then answer it. It
    // draws a single frame after the answer, so a caller can check what that very frame did. A
    // failed ASSERT ends this helper but not the calling test.
    void load(const std::filesystem::path& file) {
        const editors::PaintRecording rec = settle();
        const editors::Shape* load = test::painted_text(rec, "Load…");
        ASSERT_NE(load, nullptr);
        r.harness.click(load->rect.center());
        r.harness.frames_until_idle(r.body(), 8);
        ASSERT_TRUE(dialogs.waiting(key()));
        dialogs.showing.clear();
        dialogs.answer(key(), file);
        r.harness.frame(r.body());
    }
};

TEST(SynthCards, LoadingAFileSwitchesTheTableToItAndRemovingKeepsTheChoice) {
    TableRig t;
    const std::filesystem::path file = t.dir.path / "pad.final.wav";
    write_wav(file, 2048 * 4);
    {
        const editors::PaintRecording rec = t.settle();
        EXPECT_NE(test::painted_text(rec, "No file loaded"), nullptr);
        EXPECT_EQ(test::painted_text(rec, "Remove"), nullptr);
    }
    t.load(file);
    // Table 8 is the "Loaded file" entry. The value is read before settle(), so a switch that came
    // a frame later would fail here.
    EXPECT_EQ(t.r.param("osc1_table"), 8.0f) << "in the frame of the load";
    const editors::PaintRecording loaded = t.settle();
    // Just the last extension is cut from the name, so "pad.final.wav" keeps its inner dot.
    EXPECT_NE(test::painted_text(loaded, "pad.final"), nullptr);
    EXPECT_TRUE(std::any_of(loaded.begin(), loaded.end(), [](const editors::Shape& s) {
        return s.kind == editors::Shape::Kind::Text && s.text.starts_with("Your own WAV file,");
    })) << "the description of \"Loaded file\", wrapped";
    EXPECT_EQ(paths_of(loaded, 49).size(), 10u) << "the table's frames in depth";

    const editors::Shape* remove = test::painted_text(loaded, "Remove");
    ASSERT_NE(remove, nullptr);
    t.r.harness.click(remove->rect.center());
    const editors::PaintRecording removed = t.settle();
    // Removing takes the file away but leaves the parameter at 8. The choice stays on "Loaded
    // file" with nothing behind it, so the frames in depth vanish and the oscillator has no wave
    // to draw.
    EXPECT_EQ(t.r.param("osc1_table"), 8.0f);
    EXPECT_NE(test::painted_text(removed, "Loaded file"), nullptr);
    EXPECT_NE(test::painted_text(removed, "No file loaded"), nullptr);
    EXPECT_EQ(paths_of(removed, 49).size(), 0u);
    for (const editors::Shape* curve : oscillator_curves(removed)) {
        // Keeps to curves in the full accent colour, the one an oscillator's first curve has at
        // level 100, and passes over the dimmer ones.
        if (curve->stroke.color != editors::scale_opacity(dark.accent, 1.0f))
            continue;
        for (const editors::Vec2 p : curve->points) {
            EXPECT_EQ(p.y, curve->points[0].y) << "oscillator 1 draws a flat line without its table";
        }
    }
}

TEST(SynthCards, ThePositionHighlightsItsFrameAndAMissingFileShowsLoadedFile) {
    struct Case {
        float position;
        float v;
    };
    // The ten curves are nine steps apart. A position of 60 is 0.6 * 9 = 5.4 steps, which
    // highlights curve 5, so v is 5 / 9. Positions 0 and 100 are the front and the back curve
    // themselves.
    for (const Case c : {Case{60.0f, 5.0f / 9.0f}, Case{0.0f, 0.0f}, Case{100.0f, 1.0f}}) {
        SCOPED_TRACE(c.position);
        TableRig t;
        t.r.set("osc1_table", 2.0f);
        t.r.set("osc1_position", c.position);
        const editors::PaintRecording rec = t.settle();
        const std::vector<const editors::Shape*> curves = paths_of(rec, 49);
        ASSERT_EQ(curves.size(), 10u);
        std::vector<const editors::Shape*> bright;
        // The highlighted frame is known by its stroke width of 1.8, and exactly one curve may
        // have it.
        for (const editors::Shape* s : curves)
            if (s->stroke.width == 1.8f)
                bright.push_back(s);
        ASSERT_EQ(bright.size(), 1u);
        // The back curve starts 0.3 of the inner width to the right of the front one.
        const float front = curves.back()->points[0].x;
        const float back = curves.front()->points[0].x;
        // The curves are painted from back to front, so the last one in the list is the front.
        // Their left ends are evenly spaced between the two, which lets v be read as the share of
        // the way to the back.
        EXPECT_NEAR(bright[0]->points[0].x, front + c.v * (back - front), 1e-3f);
    }

    TableRig t;
    t.r.set("osc1_table", 8.0f);
    // Sets the path through the document and not through a dialog, to a file that was never
    // written. The slot then has a name but no table: the row shows "gone" while the picture falls
    // back to "Loaded file".
    t.r.doc->history.edit("Set file", std::nullopt, [&](Project& p) {
        p.set_insert_file(t.r.owner, k_synth, "table1", FilePath(t.dir.path / "gone.wav"));
    });
    const editors::PaintRecording rec = t.settle();
    EXPECT_NE(test::painted_text(rec, "Loaded file"), nullptr) << "the picture without a table";
    EXPECT_NE(test::painted_text(rec, "gone"), nullptr) << "the row names the file";
    EXPECT_EQ(paths_of(rec, 49).size(), 0u);
}

TEST(SynthCards, AnotherWaveHidesTheTableAndTheOfferPlaysIt) {
    TableRig t;
    // Moves oscillator 1 from the wavetable to the saw. The row then gives up its load button for
    // a line of text and an offer, and clicking the offer writes wave 4 again and brings the
    // button back.
    t.r.set("wave", 1.0f);
    const editors::PaintRecording rec = t.settle();
    EXPECT_EQ(test::painted_text(rec, "Load…"), nullptr) << "oscillator 2 plays a saw too";
    EXPECT_NE(test::painted_text(rec, "Oscillator 1 plays another wave."), nullptr);
    EXPECT_EQ(count_text(rec, "Wavetable 1"), 1u);
    const editors::Shape* offer = test::painted_text(rec, "Play it on oscillator 1");
    ASSERT_NE(offer, nullptr);
    t.r.harness.click(offer->rect.center());
    const editors::PaintRecording after = t.settle();
    EXPECT_EQ(t.r.param("wave"), 4.0f);
    EXPECT_NE(test::painted_text(after, "Load…"), nullptr);
}

TEST(SynthCards, TheRunningSynthPlaysTheLoadedFileAndTheEnginesErrorShowsInRed) {
    // Asks for the real engine, because the slot's status and the sound below come from it and not
    // from the drawn card.
    TableRig t(true);
    const std::unique_ptr<engine::EngineProcessor> processor = t.r.doc->build_processor(48000, 256);
    const std::filesystem::path file = t.dir.path / "table.wav";
    write_wav(file, 2048 * 8);
    t.load(file);
    ASSERT_EQ(t.r.param("osc1_table"), 8.0f);
    // The load changed the document, and the poll comes before the engine's slot status is read.
    t.r.doc->poll();
    engine::Engine* engine = t.r.doc->engine->handle();
    ASSERT_NE(engine, nullptr);
    const Result<std::string>* status = engine->file_slot_status(k_synth, "table1");
    ASSERT_NE(status, nullptr) << "the engine loaded the slot";
    EXPECT_TRUE(*status);

    engine::AudioBuffers buffers(2, 2, 256);
    // 0x90 is a note-on on the first channel, here for note 60 at velocity 100. It is sent before
    // the loop so that the processed blocks contain the note.
    engine->send_midi(1, static_cast<std::uint32_t>(midi::pack_midi_word(0x90, 60, 100)));
    float peak = 0.0f;
    // Eight blocks of 256 are 2048 frames, about 43 ms at 48 kHz. The peak is taken over all of
    // them, so the note may start slowly and still pass the threshold.
    for (int block = 0; block < 8; ++block) {
        processor->process(buffers.block(256));
        for (const std::vector<float>& channel : buffers.output)
            for (const float v : channel)
                peak = std::max(peak, std::abs(v));
    }
    EXPECT_GT(peak, 0.01f) << "the note sounds from the file's table";

    // Overwrites the slot's status by hand while the file itself stays good. The red text must
    // therefore come from the engine's report, and the file's name "table" is still shown beside
    // it.
    engine->plugins.file_status.insert_or_assign({k_synth, std::string("table1")},
                                                 Result<std::string>(fail("cannot decode the file")));
    const editors::PaintRecording rec = t.settle();
    const editors::Shape* error = test::painted_text(rec, "cannot decode the file");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->fill, editors::Rgba::rgb(220, 70, 60));
    EXPECT_NE(test::painted_text(rec, "table"), nullptr);
}

} // namespace
} // namespace orvella::ui
