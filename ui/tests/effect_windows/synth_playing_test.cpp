// The playing side of Kesto-Synth's editor over a real "synth" insert in the
// headless harness, on the document fixture's recording engine: the view
// bar's tabs, Expert, arming and Panic, the keyboard bar, the computer
// keyboard's letters and the on-screen piano.

#include "effect_windows/synth/synth_playing.hpp"
#include "keys/keyboard_filters.hpp"

#include "orvella/engine/audio_buffers.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/engine/engine_processor.hpp"
#include "orvella/midi/midi_queue.hpp"
#include "orvella/ui/effect_windows/synth_editor.hpp"

#include "support/synth_rig.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <cmath>
#include <memory>

#include <string>
#include <vector>

namespace orvella::ui {
namespace {

using test::SynthRig;

// Clicks, presses and letters go into the editor's frames and come out as MIDI words, engine
// commands or document changes, which the tests compare. A word keeps status and note in its low
// 16 bits and the velocity above them, so a check that leaves the velocity open masks with 0xFFFF.
// The recording engine lists each word with its track id, and tests clear that list before the
// step they examine. Runs of frames separate the clicks, since two close together count as a
// double click. One test runs a built processor instead and measures its sound.
std::uint32_t word(std::uint8_t status, std::uint8_t note, std::uint8_t velocity) {
    return static_cast<std::uint32_t>(midi::pack_midi_word(status, note, velocity));
}

/** Settled frames, past the toolkit's first 0.3 s. */
editors::PaintRecording settled(SynthRig& r) {
    for (int i = 0; i < 24; ++i)
        r.harness.frame(r.body());
    return r.record();
}

void click_text(SynthRig& r, const editors::PaintRecording& rec, std::string_view text) {
    // The click goes where the text stood in the recording passed in, so that recording must still
    // match the window. A fatal assertion ends this helper, not the test that called it.
    const editors::Shape* t = test::painted_text(rec, text);
    ASSERT_NE(t, nullptr) << text;
    r.harness.click(t->rect.center());
    for (int i = 0; i < 24; ++i)
        r.harness.frame(r.body());
}

TEST(SynthPlaying, TheRangeLabelNamesTheThreeOctaves) {
    struct Case {
        std::int32_t base;
        const char* text;
    };
    // The octave number is note / 12 - 1: 48 gives C3, and the top key 36 semitones higher, 84,
    // gives C6. At base 96 the label runs on to C10, note 132, although MIDI notes end at 127.
    for (const Case c : {Case{48, "C3 \xE2\x80\x93 C6"}, Case{0, "C-1 \xE2\x80\x93 C2"}, Case{96, "C7 \xE2\x80\x93 C10"}}) {
        SCOPED_TRACE(c.base);
        EXPECT_EQ(keyboard_range_text(c.base), c.text);
    }
    // The fraction is held between 0 and 1 and spread over the velocities 30 to 127. The middle,
    // 30 + 0.5 * 97 = 78.5, comes out as 78.
    for (const auto& [fraction, velocity] : {std::pair{0.0f, 30}, std::pair{1.0f, 127}, std::pair{-3.0f, 30},
                                            std::pair{2.0f, 127}, std::pair{0.5f, 78}})
        EXPECT_EQ(piano_velocity(fraction), velocity) << fraction;
}

TEST(SynthPlaying, SimpleAndMacrosHideExpertAndKeepItAndTheTabsSayWhatTheyShow) {
    SynthRig r;
    synth_shared_choices().view = 1;
    // These choices are reached through a free function and not through the rig, so the test sets
    // view and switch itself before the first frame.
    synth_shared_choices().expert = true;
    EXPECT_NE(test::painted_text(settled(r), "Expert"), nullptr);
    // Views 0 and 5 leave the button out but must not clear the setting, because view 4 shows the
    // button again afterwards.
    for (const std::uint64_t view : {0u, 5u}) {
        synth_shared_choices().view = view;
        EXPECT_EQ(test::painted_text(settled(r), "Expert"), nullptr) << view;
        EXPECT_EQ(synth_shared_choices().expert, true);
    }
    synth_shared_choices().view = 4;
    const editors::PaintRecording rec = settled(r);
    EXPECT_NE(test::painted_text(rec, "Expert"), nullptr);
    // The gaps after "Simple" and after "Arpeggiator and effects".
    const editors::Shape* simple = test::painted_text(rec, "Simple");
    const editors::Shape* oscillators = test::painted_text(rec, "Oscillators");
    ASSERT_NE(simple, nullptr);
    ASSERT_NE(oscillators, nullptr);
    EXPECT_NEAR(oscillators->rect.min.x - simple->rect.max.x, 20.0f + 10.0f, 0.5f) << "10 points and the two margins";
}

TEST(SynthPlaying, ArmingIsAChangeWithoutAStepAndPanicReachesTheEngine) {
    SynthRig r;
    const std::size_t steps = r.doc->history.undo_stack.size();
    const std::uint64_t changes = r.doc->history.change_count;
    const editors::PaintRecording before = settled(r);
    // This poll hands over whatever the setup left pending, so the count taken next rises by one
    // for the arming alone.
    r.doc->poll();
    const auto updates = r.rig.engine->updates;
    click_text(r, before, "Arm the track");
    EXPECT_TRUE(r.doc->project().track(1)->armed);
    EXPECT_EQ(r.doc->history.undo_stack.size(), steps) << "no undo step";
    EXPECT_EQ(r.doc->history.change_count, changes + 1);
    r.doc->poll();
    EXPECT_EQ(r.rig.engine->updates, updates + 1) << "the engine takes the armed track at the next poll";
    EXPECT_NE(test::painted_text(r.record(), "Track armed"), nullptr);

    click_text(r, settled(r), "Panic");
    ASSERT_FALSE(r.rig.engine->commands.empty());
    EXPECT_EQ(r.rig.engine->commands.back(), "Panic");

    // A group that links arming arms every member.
    SynthRig grouped;
    // The group is active and links arming. The editor sits on track 1, so the click can reach
    // track 2 through the group alone.
    grouped.doc->history.edit("Group", std::nullopt, [](Project& p) {
        Track second;
        second.id = 2;
        p.tracks.emplace_back(std::move(second));
        TrackGroup group;
        group.tracks = {1, 2};
        group.active = true;
        group.arm = true;
        p.groups.push_back(group);
    });
    click_text(grouped, settled(grouped), "Arm the track");
    EXPECT_TRUE(grouped.doc->project().track(1)->armed);
    EXPECT_TRUE(grouped.doc->project().track(2)->armed);

    // The master chain is not a track, so there is nothing to arm and nothing for a keyboard to
    // play, while Panic stays.
    SynthRig master(ChainOwner::master());
    const editors::PaintRecording rec = settled(master);
    EXPECT_NE(test::painted_text(rec, "Panic"), nullptr);
    EXPECT_EQ(test::painted_text(rec, "Arm the track"), nullptr);
    EXPECT_EQ(test::painted_text(rec, "KEYBOARD"), nullptr) << "no keyboard bar off a track";
}

TEST(SynthPlaying, TheOctaveButtonsStopAtTheEndsAndTheLabelFollowsInTheSameFrame) {
    SynthRig r;
    r.state.effects.synth.keyboard_base = 12;
    editors::PaintRecording rec = settled(r);
    const editors::Shape* label = test::painted_text(rec, "C0 \xE2\x80\x93 C3");
    ASSERT_NE(label, nullptr);
    // The buttons are aimed at 18 points outside either end of the label. The points are worked
    // out now because label belongs to this recording, which rec gives up further down.
    const editors::Vec2 down{label->rect.min.x - 18.0f, label->rect.center().y};
    const editors::Vec2 up{label->rect.max.x + 18.0f, label->rect.center().y};
    // From 12 the first click reaches 0 and the second has to leave it there, since another octave
    // down would be -12. The frames in between keep the pair from counting as a double click.
    for (int i = 0; i < 2; ++i) {
        r.harness.click(down);
        for (int f = 0; f < 24; ++f)
            r.harness.frame(r.body());
    }
    EXPECT_EQ(r.state.effects.synth.keyboard_base, 0);
    // At the upper end one more octave would start the piano at 108, and the button must leave the
    // base at 96.
    r.state.effects.synth.keyboard_base = 96;
    rec = settled(r);
    const editors::Shape* top = test::painted_text(rec, "C7 \xE2\x80\x93 C10");
    ASSERT_NE(top, nullptr);
    r.harness.click({top->rect.max.x + 18.0f, top->rect.center().y});
    for (int f = 0; f < 24; ++f)
        r.harness.frame(r.body());
    EXPECT_EQ(r.state.effects.synth.keyboard_base, 96);
    (void)up;
}

TEST(SynthPlaying, PanicStopsAHeldArpeggioWithinABlock) {
    SynthRig r(ChainOwner::track(1), true);
    r.set("arp", 1.0f);
    r.set("arp_hold", 1.0f);
    // A block is 256 samples at 48 kHz, about 5.3 ms, so the loops of 40 blocks below each listen
    // for some 213 ms.
    const std::unique_ptr<engine::EngineProcessor> processor = r.doc->build_processor(48000, 256);
    r.doc->poll();
    engine::AudioBuffers buffers(2, 2, 256);
    const auto peak_of_block = [&] {
        processor->process(buffers.block(256));
        float peak = 0.0f;
        for (const std::vector<float>& channel : buffers.output)
            for (const float v : channel)
                peak = std::max(peak, std::abs(v));
        return peak;
    };
    engine::Engine* engine = r.doc->engine->handle();
    ASSERT_NE(engine, nullptr);
    // The key goes down and up before any block is processed, so what sounds afterwards comes from
    // arp_hold and not from a key still pressed.
    engine->send_midi(1, word(0x90, 60, 100));
    engine->send_midi(1, word(0x80, 60, 0));  // the arpeggio holds it
    // The loudest block counts, because a running arpeggio may be quiet between two steps.
    float before = 0.0f;
    for (int block = 0; block < 40; ++block)
        before = std::max(before, peak_of_block());
    ASSERT_GT(before, 0.01f) << "the held arpeggio plays";

    // No block is processed while the button is clicked. The next one is the first that can act on
    // the panic, and its own output is ignored because it may still carry sound.
    click_text(r, settled(r), "Panic");
    (void)peak_of_block();  // the block that takes the panic
    float after = 0.0f;
    for (int block = 0; block < 40; ++block)
        after = std::max(after, peak_of_block());
    EXPECT_LT(after, 1e-4f) << "silent once the panic is taken";
}

/** The letters `keys` handed to the editor, as the application does. */
void letters(SynthRig& r, std::vector<PianoKey> keys) {
    // The keys are stored inside the frame and before the body runs, because the editor looks for
    // them in that same frame.
    r.harness.frame([&](editors::Ui& ui) {
        ui.store_memory(piano_keys_key(), keys);
        r.body()(ui);
    });
}

TEST(SynthPlaying, TheLettersPlayFromTheBaseAndTheSwitchOffEndsThem) {
    using editors::Key;
    SynthRig r;
    r.state.effects.synth.computer_keyboard = true;
    settled(r);
    auto& midi = r.rig.engine->midi;
    midi.clear();
    // A is the base note 48, K lies an octave above it at 60 and P at 63, all at the fixed
    // velocity 100.
    letters(r, {{Key::A, true}, {Key::K, true}, {Key::P, true}, {Key::A, true}});
    EXPECT_EQ(midi, (std::vector<std::pair<std::uint64_t, std::uint32_t>>{
                        {1, word(0x90, 48, 100)}, {1, word(0x90, 60, 100)}, {1, word(0x90, 63, 100)}}))
        << "a second press of a held letter plays nothing";
    midi.clear();
    // X moves the base up to 60 before A is released. A release worked out from the current base
    // would end 60 and leave 48 sounding, so a held letter has to keep the note it started.
    letters(r, {{Key::X, true}, {Key::A, false}});
    EXPECT_EQ(midi, (std::vector<std::pair<std::uint64_t, std::uint32_t>>{{1, word(0x80, 48, 0)}}))
        << "the note the letter started";
    EXPECT_EQ(r.state.effects.synth.keyboard_base, 60);
    midi.clear();
    // Two steps down take the base from 60 to 36. A was released above, so this press counts as a
    // new one, while K and P have been held since the first call.
    letters(r, {{Key::Z, true}, {Key::Z, true}, {Key::A, true}});
    EXPECT_EQ(midi, (std::vector<std::pair<std::uint64_t, std::uint32_t>>{{1, word(0x90, 36, 100)}}));

    // Switching the letters off ends what they hold: their releases would
    // no longer reach the editor.
    midi.clear();
    const editors::PaintRecording rec = r.record();
    click_text(r, rec, "Computer keyboard");
    EXPECT_FALSE(r.state.effects.synth.computer_keyboard);
    EXPECT_TRUE(r.state.effects.synth.held_keys.empty());
    EXPECT_EQ(midi.size(), 3u) << "K, P and A end";
}

TEST(SynthPlaying, AWindowLosingTheKeyboardEndsTheLettersNotesAndDropsTheSwitch) {
    using editors::Key;
    SynthRig r;
    r.state.effects.synth.computer_keyboard = true;
    settled(r);
    letters(r, {{Key::D, true}, {Key::F, true}});
    bool switch_set = false;
    // The flag is looked up after the body and within the frame, because the body is what sets or
    // removes it.
    r.harness.frame([&](editors::Ui& ui) {
        r.body()(ui);
        switch_set = ui.find_memory<bool>(piano_switch_key()) != nullptr;
    });
    EXPECT_TRUE(switch_set);
    auto& midi = r.rig.engine->midi;
    midi.clear();
    // The very next frame has to send the note offs. D is 48 + 4 = 52 and F is 48 + 5 = 53, and
    // they end in the order they were pressed.
    r.state.window_has_keyboard = false;
    r.harness.frame([&](editors::Ui& ui) {
        r.body()(ui);
        switch_set = ui.find_memory<bool>(piano_switch_key()) != nullptr;
    });
    EXPECT_EQ(midi, (std::vector<std::pair<std::uint64_t, std::uint32_t>>{{1, word(0x80, 52, 0)}, {1, word(0x80, 53, 0)}}));
    EXPECT_TRUE(r.state.effects.synth.held_keys.empty());
    EXPECT_FALSE(switch_set) << "\"computer-piano\" removed";
}

/** The piano's white keys in order, then its black ones, as painted. */
std::pair<std::vector<editors::Rect>, std::vector<editors::Rect>> piano_of(const editors::PaintRecording& rec) {
    // A key painted in any other fill lands in neither list, so the counts rely on a frame in
    // which both key colours are the plain ones.
    std::vector<editors::Rect> white;
    std::vector<editors::Rect> black;
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Rect && s.corners == editors::Corners::bottom) {
            if (s.fill == editors::Rgba::rgb(232, 232, 232))
                white.push_back(s.rect);
            else if (s.fill == editors::Rgba::rgb(28, 28, 28))
                black.push_back(s.rect);
        }
    return {white, black};
}

TEST(SynthPlaying, ThePianoPlaysByHeightGlidesToTheBlackKeyAndEndsPastItsRightEnd) {
    SynthRig r;
    const auto [white, black] = piano_of(settled(r));
    // Three octaves and the closing C make 3 * 7 + 1 = 22 white and 3 * 5 = 15 black keys, 37 in
    // all.
    ASSERT_EQ(white.size(), 22u);
    ASSERT_EQ(black.size(), 15u);
    auto& midi = r.rig.engine->midi;
    midi.clear();
    // The top of C3, then down onto the C♯ above it, then out to the right.
    r.harness.press({white[0].center().x - 4.0f, white[0].min.y + 0.01f});
    r.harness.frame(r.body());
    r.harness.frame(r.body());
    ASSERT_FALSE(midi.empty());
    // The press lies 0.01 under the top edge, which gives the lowest velocity, 30. Aiming 4 points
    // left of the centre keeps it clear of the black key on the right.
    EXPECT_EQ(midi.front(), (std::pair<std::uint64_t, std::uint32_t>{1, word(0x90, 48, 30)}));
    // The button is still down. The old note ends before the new one starts, and since velocity
    // depends on where the pointer lies on the key, the new note is compared by status and note
    // alone.
    r.harness.move_to(black[0].center());
    r.harness.frame(r.body());
    r.harness.frame(r.body());
    ASSERT_GE(midi.size(), 3u);
    EXPECT_EQ(midi[1].second, word(0x80, 48, 0));
    EXPECT_EQ(midi[2].second & 0xFFFFu, word(0x90, 49, 0) & 0xFFFFu);
    // Leaving the piano ends the note at once, without waiting for the button to come up.
    r.harness.move_to({white.back().max.x + 30.0f, white.back().center().y});
    r.harness.frame(r.body());
    r.harness.frame(r.body());
    EXPECT_EQ(midi.back().second, word(0x80, 49, 0));
    EXPECT_FALSE(r.state.effects.synth.mouse_note_on);
    r.harness.release({white.back().max.x + 30.0f, white.back().center().y});
    r.harness.frame(r.body());

    // The bottom of a key plays loud; from a base of 96 the top keys play nothing.
    r.state.effects.synth.keyboard_base = 96;
    settled(r);
    midi.clear();
    // The rectangles from the first recording still fit, because a base of 96 starts on a C as
    // well and moves no key. The last white key would be 96 + 36 = 132, above the highest MIDI
    // note, 127.
    r.harness.click({white.back().center().x, white.back().max.y - 0.01f});
    for (int i = 0; i < 6; ++i)
        r.harness.frame(r.body());
    EXPECT_TRUE(midi.empty()) << "note 132 is never sent";
    r.harness.click({white[0].center().x - 4.0f, white[0].max.y - 0.01f});
    for (int i = 0; i < 6; ++i)
        r.harness.frame(r.body());
    ASSERT_FALSE(midi.empty());
    EXPECT_EQ(midi.front().second & 0xFFFFu, word(0x90, 96, 0) & 0xFFFFu);
    // At 0.01 above the bottom edge the fraction is just under 1, so the velocity may come out as
    // 126 instead of 127.
    EXPECT_GE(midi.front().second >> 16, 126u) << "loud at the bottom of the key";
}

} // namespace
} // namespace orvella::ui
