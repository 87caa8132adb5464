// MIDI controllers reaching a document through the engine's capture queue:
// learning, learned and mapped controls moved by the controller's movement,
// preset steps, the synthesizer's default controllers and program changes.

#include "support/document_fixture.hpp"

#include "orvella/core/atomic_file.hpp"
#include "orvella/midi/midi_queue.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace orvella::ui {
namespace {

using test::Rig;
using namespace std::chrono_literals;

// Sends MIDI messages through the fake engine's capture queue and checks what the document does
// with them. A message is packed and pushed, and the next poll reads the queue: it completes a
// pending learn, moves the controls bound to that controller, or asks for a preset. Bindings live
// in two places, track controls in the project's midi_map and effect parameters in the shared
// learn cell, which may be backed by a file. The document remembers the last value of each channel
// and controller pair, so most tests send one message to set that state and a second to cause a
// movement.
const ChainOwner k_track = ChainOwner::track(1);

Track track_with(std::uint64_t id, std::vector<Insert> inserts, bool armed = false) {
    Track track;
    track.id = id;
    track.name = "T" + std::to_string(id);
    track.inserts = std::move(inserts);
    track.armed = armed;
    return track;
}

// The insert starts without stored parameters, so a test can tell that a parameter was never moved
// by its absence from params.
Insert insert_of(std::uint64_t id, std::string effect) { return Insert{ .id = id, .effect = std::move(effect) }; }

struct Fixture {
    Rig rig;
    // Optional because the project and the learn cell have to be prepared in the constructor's
    // body before the document can be made.
    std::optional<Document> doc;

    explicit Fixture(std::vector<Track> tracks, std::shared_ptr<MidiLearnCell> learned = nullptr) {
        // The cell has to be swapped in before rig.env() is called below, as the document is made
        // from that environment. Without an argument the rig keeps its own.
        if (learned)
            rig.learned = std::move(learned);
        Project p = Project::create("Controllers", 48000);
        for (auto& t : tracks)
            p.tracks.emplace_back(std::move(t));
        p.next_id = 100;
        doc.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()));
        doc->poll();
    }
    void cc(std::uint8_t channel, std::uint8_t controller, std::uint8_t value) {
        // 0xB0 is the control change status with the channel in its low four bits, counted from 0.
        // Nothing is read until a poll, so several calls in a row arrive in the same frame.
        rig.engine->capture->push(midi::pack_midi_word(0xB0 | channel, controller, value));
    }
    /** One message in a frame of its own. */
    void frame_cc(std::uint8_t channel, std::uint8_t controller, std::uint8_t value) {
        cc(channel, controller, value);
        doc->poll();
    }
    const Project& project() const { return doc->project(); }
    // The insert must exist, and at() throws when the parameter was never set, so use this for
    // parameters that are expected to have moved.
    float param(std::uint64_t track, std::uint64_t insert, const std::string& name) const {
        return project().insert(ChainOwner::track(track), insert)->params.at(name);
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const auto& step : doc->history.undo_stack)
            out.push_back(step.label);
        return out;
    }
};

// A file that cannot be read fails the test and gives an empty list, so a missing file cannot pass
// for one without bindings. The limit is 64 × 2^20 bytes.
std::vector<Learned> learn_file(const std::filesystem::path& path) {
    auto text = read_whole_file(path, std::uint64_t{ 64 } << 20);
    EXPECT_TRUE(text.ok()) << path;
    return text.ok() ? parse_midi_learn(*text) : std::vector<Learned>{};
}

// ---- learning -------------------------------------------------------------------

TEST(MidiLearn, TheNextControllerIsBoundAndARelearnReplacesTheOldBindingInTheFileAndTheProject) {
    testing::TempDir dir;
    // Neither folder exists yet in the fresh temporary directory, so the first write has to make
    // them.
    const auto file = dir / "config" / "orvella" / "midi_learn.json";
    Fixture f({ track_with(1, { insert_of(10, "utility") }) }, std::make_shared<MidiLearnCell>(file));
    const AutomationTarget fader = AutomationTarget::gain();
    const AutomationTarget utility_gain = AutomationTarget::param_of(10, "gain");

    start_midi_learn(*f.doc, k_track, fader, -60.0f, 12.0f);
    EXPECT_EQ(f.doc->notices.back().text, "MIDI learn: move a controller");
    f.frame_cc(0, 7, 100);
    EXPECT_EQ(f.doc->notices.back().text, "Mapped controller 7 (channel 1)");
    EXPECT_FALSE(f.doc->learn_target);
    EXPECT_EQ(f.project().track(1)->gain_db, 0.0f) << "the learning message moves nothing";
    // The controls' limits given when learning are stored with the binding, next to channel,
    // controller and track, and later scale the movement.
    EXPECT_EQ(f.project().midi_map, (std::vector<MidiMapping>{ { 0, 7, 1, fader, -60.0f, 12.0f } }));
    EXPECT_EQ(f.labels(), (std::vector<std::string>{ "MIDI learn" }));
    EXPECT_FALSE(f.doc->history.merge_open);
    EXPECT_TRUE(learn_file(file).empty()) << "the file is written, its folder made first";

    // The bound controller now moves the fader by its movement.
    f.frame_cc(0, 7, 110);
    // 0 dB lies at 60/72 of the range. The learning message left the controller's state at 100, so
    // 110 is a movement of 10/127, about 5.67 dB up.
    EXPECT_NEAR(f.project().track(1)->gain_db, -60.0f + 72.0f * (60.0f / 72.0f + 10.0f / 127.0f), 1e-4f);

    // The same controller learned for an effect parameter leaves the project.
    start_midi_learn(*f.doc, k_track, utility_gain, -48.0f, 24.0f);
    f.frame_cc(0, 7, 0);
    // One controller has one binding, so learning it for the parameter takes it off the fader. The
    // new entry names the effect and parameter, not the track or insert, and goes to the file.
    EXPECT_TRUE(f.project().midi_map.empty());
    EXPECT_EQ(learn_file(file), (std::vector<Learned>{ { 0, 7, "utility", "gain", -48.0f, 24.0f } }));

    // A second controller for the same parameter replaces the first.
    start_midi_learn(*f.doc, k_track, utility_gain, -48.0f, 24.0f);
    f.frame_cc(2, 9, 0);
    EXPECT_EQ(f.doc->notices.back().text, "Mapped controller 9 (channel 3)");
    EXPECT_EQ(learn_file(file), (std::vector<Learned>{ { 2, 9, "utility", "gain", -48.0f, 24.0f } }));
    // Channels are stored from 0 and shown from 1, hence 2 here and "channel 3" in the notice.
    EXPECT_EQ(find_midi_mapping(*f.doc, k_track, utility_gain), (std::pair<std::uint8_t, std::uint8_t>(2, 9)));

    // And learned back for the fader, it leaves the file.
    start_midi_learn(*f.doc, k_track, fader, -60.0f, 12.0f);
    f.frame_cc(2, 9, 0);
    EXPECT_TRUE(learn_file(file).empty());
    EXPECT_EQ(f.project().midi_map, (std::vector<MidiMapping>{ { 2, 9, 1, fader, -60.0f, 12.0f } }));
    // The lookup covers both places, the file's entries and the project's map, so it has to come
    // back empty for the parameter once the controller has moved to the fader.
    EXPECT_EQ(find_midi_mapping(*f.doc, k_track, utility_gain), std::nullopt);
    EXPECT_EQ(find_midi_mapping(*f.doc, k_track, fader), (std::pair<std::uint8_t, std::uint8_t>(2, 9)));

    forget_midi_mapping(*f.doc, k_track, fader);
    EXPECT_TRUE(f.project().midi_map.empty());
    EXPECT_EQ(f.labels().back(), "Forget MIDI mapping");
}

TEST(MidiLearn, ArmingAgainReplacesThePendingTarget) {
    Fixture f({ track_with(1, {}), track_with(2, {}) });
    start_midi_learn(*f.doc, k_track, AutomationTarget::gain(), -60.0f, 12.0f);
    start_midi_learn(*f.doc, ChainOwner::track(2), AutomationTarget::pan(), -1.0f, 1.0f);
    // One message answers the latest request. Were the first still pending, the map would hold two
    // entries or name track 1.
    f.frame_cc(0, 10, 64);
    ASSERT_EQ(f.project().midi_map.size(), 1u);
    EXPECT_EQ(f.project().midi_map[0].track, 2u);
    EXPECT_EQ(f.project().midi_map[0].target, AutomationTarget::pan());
}

// ---- controllers ------------------------------------------------------------------

TEST(MidiControllers, AControllerMovesItsControlByItsMovementNeverToItsPosition) {
    Fixture f({ track_with(1, {}) });
    f.doc->history.edit("Map", std::nullopt, [](Project& p) {
        p.midi_map.push_back({ 0, 7, 1, AutomationTarget::gain(), -60.0f, 12.0f });
        p.midi_map.push_back({ 0, 20, 1, AutomationTarget::mute(), 0.0f, 1.0f });
    });
    const auto gain = [&] { return f.project().track(1)->gain_db; };

    f.frame_cc(0, 7, 100);
    // Jumping to the controller's position would make a fader leap at the first touch of a knob,
    // so the first message just records 100.
    EXPECT_EQ(gain(), 0.0f) << "an unseen controller's first message only sets its state";
    f.frame_cc(0, 7, 110);
    EXPECT_NEAR(gain(), -60.0f + 72.0f * (60.0f / 72.0f + 10.0f / 127.0f), 1e-4f);
    // From 110 to 127 the gain would rise 9.6 dB to about 15.3 and is held at 12. The two repeats
    // are no movement at all.
    for (int i = 0; i < 3; ++i)
        f.frame_cc(0, 7, 127);
    EXPECT_EQ(gain(), 12.0f) << "held at the top while the controller rises";
    f.frame_cc(0, 7, 120);
    // 127 to 120 is 7/127 of 72 dB, so the gain drops by about 4 dB to 8. The rise that was cut
    // off at the top is not saved up, or the fader would lag on the way down.
    EXPECT_NEAR(gain(), -60.0f + 72.0f * (1.0f - 7.0f / 127.0f), 1e-4f) << "and down as soon as it comes down";
    EXPECT_EQ(f.labels(), (std::vector<std::string>{ "Map", "Change control" }));
    EXPECT_EQ(f.doc->history.undo_stack.back().merge_id, "control:0:Gain");

    // A mapped mute follows the controller's position, from the first message.
    f.frame_cc(0, 20, 64);
    // A switch has no use for relative movement, so its very first message already sets it.
    EXPECT_TRUE(f.project().track(1)->mute);
    f.frame_cc(0, 20, 10);
    EXPECT_FALSE(f.project().track(1)->mute);

    // Another channel is another controller.
    f.frame_cc(1, 7, 0);
    // Controller 7 on channel 1 has no mapping and a state of its own, so the gain keeps its last
    // value.
    EXPECT_NEAR(gain(), -60.0f + 72.0f * (1.0f - 7.0f / 127.0f), 1e-4f);
}

TEST(MidiControllers, ALearnedEntryMovesEachInsertOnceOnArmedAndSelectedTracksAndTheSelectedMaster) {
    // A cell without a file; the entries are put into it directly instead of being learned.
    auto learned = std::make_shared<MidiLearnCell>(std::nullopt);
    learned->load() = { { 0, 21, "utility", "gain", -48.0f, 24.0f }, { 0, 22, "utility", "missing", 0.0f, 1.0f } };
    Track unarmed = track_with(2, { insert_of(20, "utility") });
    Fixture f({ track_with(1, { insert_of(10, "utility"), insert_of(11, "eq") }, true), std::move(unarmed) },
              learned);
    // Track 1 is now both armed and selected, so it qualifies twice. Its insert must still move by
    // 10/127 and not by twice that.
    f.doc->selected_tracks = { 1 };
    f.doc->master_selected = true;
    f.doc->history.edit("Master insert", std::nullopt,
                        [](Project& p) { p.master.inserts.push_back(insert_of(30, "utility")); });

    f.frame_cc(0, 21, 64);
    f.frame_cc(0, 21, 74);
    // The gain starts at 0 dB, which is 48/72 of the range from -48 to 24; the movement of 10/127
    // adds about 5.67 dB.
    const float moved = -48.0f + 72.0f * (48.0f / 72.0f + 10.0f / 127.0f);
    EXPECT_NEAR(f.param(1, 10, "gain"), moved, 1e-4f) << "armed and selected, moved once";
    EXPECT_NEAR(f.project().insert(ChainOwner::master(), 30)->params.at("gain"), moved, 1e-4f);
    EXPECT_FALSE(f.project().insert(ChainOwner::track(2), 20)->params.contains("gain"));

    const std::size_t steps = f.doc->history.undo_stack.size();
    f.frame_cc(0, 22, 10);
    // The second message is a real movement of 80, so the unchanged step count is due to the
    // missing parameter and not to a first message.
    f.frame_cc(0, 22, 90);
    EXPECT_EQ(f.doc->history.undo_stack.size(), steps) << "a parameter the effect lacks moves nothing";
}

TEST(MidiControllers, APresetStepButtonStepsOncePerPress) {
    auto learned = std::make_shared<MidiLearnCell>(std::nullopt);
    learned->load() = { { 0, 64, "utility", std::string(k_preset_next), 0.0f, 1.0f } };
    Fixture f({ track_with(1, { insert_of(10, "utility") }, true) }, learned);
    const auto steps = [&] { return f.doc->preset_requests.size(); };

    // A button acts on its first message, where a knob's first message would just set its state.
    f.frame_cc(0, 64, 127);
    EXPECT_EQ(steps(), 1u);
    f.rig.advance(100ms);
    f.frame_cc(0, 64, 127);
    EXPECT_EQ(steps(), 1u) << "held within 250 ms";
    // 300 ms have passed since the last message, beyond the 250 ms limit, so the same value counts
    // as a new press.
    f.rig.advance(300ms);
    f.frame_cc(0, 64, 127);
    EXPECT_EQ(steps(), 2u);
    f.frame_cc(0, 64, 0);
    // No time passes between release and press: a 0 in between makes the next value a press at
    // once.
    f.frame_cc(0, 64, 100);
    EXPECT_EQ(steps(), 3u) << "released and pressed again";
    EXPECT_EQ(f.doc->preset_requests.front(), (PresetRequest{ k_track, 10, PresetRequest::Kind::Next, 0 }));
    EXPECT_TRUE(f.doc->history.undo_stack.empty()) << "a step changes no control";
}

TEST(MidiControllers, TheSynthesizersDefaultControllersActOnlyWhenNothingElseIsBound) {
    Insert synth = insert_of(10, "synth");
    Fixture f({ track_with(1, { synth }, true), track_with(2, { insert_of(20, "synth") }) });
    // The cutoff knob turns on its own logarithmic scale, 40 Hz to 18 kHz.
    const auto log_scale = [](float hz) { return std::log(hz / 40.0f) / std::log(18000.0f / 40.0f); };
    // The inverse of log_scale: 0 gives 40 Hz and 1 gives 18 kHz.
    const auto from_log = [](float n) { return 40.0f * std::pow(18000.0f / 40.0f, n); };

    f.frame_cc(3, 74, 50);
    EXPECT_TRUE(f.doc->history.undo_stack.empty());
    f.frame_cc(3, 74, 60);
    // The cutoff starts from 2500 Hz, about 0.677 on the scale. Adding 10/127 gives 0.756, which
    // is roughly 4044 Hz; equal turns thus multiply the frequency instead of adding to it.
    EXPECT_NEAR(f.param(1, 10, "cutoff"), from_log(log_scale(2500.0f) + 10.0f / 127.0f), 0.5f);
    EXPECT_FALSE(f.project().insert(ChainOwner::track(2), 20)->params.contains("cutoff")) << "only armed tracks";

    struct Case {
        const char* name;
        std::function<void(Project&)> change;
        std::uint8_t controller;
        const char* param;
    };
    // Each case stops the default in one way. The last one maps the controller to the pan of
    // another track, which is enough to silence the default on track 1 as well.
    const Case cases[] = {
        { "in MPE the slide moves the timbre", [](Project& p) { p.track_mut(1)->inserts[0].params["mpe"] = 1.0f; }, 74,
          "cutoff" },
        { "bypassed", [](Project& p) { p.track_mut(1)->inserts[0].bypass = true; }, 71, "resonance" },
        { "a mapping of the controller",
          [](Project& p) { p.midi_map.push_back({ 3, 71, 2, AutomationTarget::pan(), -1.0f, 1.0f }); }, 71,
          "resonance" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Insert and map are put back before each change, so a setting or a moved parameter from
        // one case cannot leak into the next.
        f.doc->history.edit("Set up", std::nullopt, [&](Project& p) {
            p.track_mut(1)->inserts[0] = synth;
            p.midi_map.clear();
            c.change(p);
        });
        // Two messages, so that the second is a movement even for a controller not seen before;
        // one alone would leave the parameter unset in any case.
        f.frame_cc(3, c.controller, 20);
        f.frame_cc(3, c.controller, 90);
        EXPECT_FALSE(f.project().insert(k_track, 10)->params.contains(c.param));
    }
    // Resonance moves where nothing stops it.
    f.doc->history.edit("Set up", std::nullopt, [&](Project& p) {
        p.track_mut(1)->inserts[0] = synth;
        // MPE stays on to show that it takes away the default of controller 74 but not that of 71.
        p.track_mut(1)->inserts[0].params["mpe"] = 1.0f;
        p.midi_map.clear();
    });
    // One message is enough here: controller 71 on this channel was last seen at 90, so 100 is
    // already a movement.
    f.frame_cc(3, 71, 100);
    EXPECT_TRUE(f.project().insert(k_track, 10)->params.contains("resonance"));
}

TEST(MidiControllers, AProgramChangeReachesEveryArmedInstrumentWhateverItsChannel) {
    Fixture f({ track_with(1, { insert_of(10, "synth") }, true), track_with(2, { insert_of(20, "drums") }, true),
                track_with(3, { insert_of(30, "utility"), insert_of(31, "synth") }, true),
                track_with(4, { insert_of(40, "synth") }) });
    // 0xC5 is a program change on the sixth channel, with program 3 in the first data byte. No
    // track refers to that channel, and the request carries the program alone.
    f.rig.engine->capture->push(midi::pack_midi_word(0xC5, 3, 0));
    f.doc->poll();
    // Track 4 is not armed, and the synth on track 3 sits behind a utility insert; neither gets a
    // request.
    EXPECT_EQ(f.doc->preset_requests,
              (std::vector<PresetRequest>{ { ChainOwner::track(1), 10, PresetRequest::Kind::Program, 3 },
                                           { ChainOwner::track(2), 20, PresetRequest::Kind::Program, 3 } }));
}

TEST(MidiControllers, OfMoreThan1024MessagesInAFrameOnlyTheNewest1024AreRead) {
    Fixture f({ track_with(1, {}) });
    // The two loops use different controllers so that the lost messages can be told from those
    // read. The remainder keeps the values within MIDI's 0 to 127.
    for (int i = 0; i < 476; ++i)
        f.cc(0, 1, static_cast<std::uint8_t>(i % 128));
    for (int i = 0; i < 1024; ++i)
        f.cc(0, 2, static_cast<std::uint8_t>(i % 128));
    f.doc->poll();
    // The read position goes to the end of the queue, 476 + 1024 = 1500, lost messages included,
    // so the next frame does not read old ones again.
    EXPECT_EQ(f.doc->capture_read, 1500u);
    EXPECT_FALSE(f.doc->controller_states.contains({ 0, 1 })) << "the oldest messages were lost";
    // Messages are taken in order, so the state is that of the last one: 1023 % 128 = 127.
    EXPECT_EQ(f.doc->controller_states.at({ 0, 2 }).value, 1023 % 128);
}

TEST(MidiControllers, MessagesFromBeforeTheDocumentAreNotRead) {
    Rig rig;
    // Pushed before the document exists; the order is the point of the test.
    rig.engine->capture->push(midi::pack_midi_word(0xB0, 7, 1));
    Document doc = Document::create(Project::create("Late", 48000), std::nullopt, AppFolders{}, false, rig.env());
    // Reading begins at the queue's count on creation, here 1, so a knob turned earlier neither
    // moves a control nor leaves a state.
    EXPECT_EQ(doc.capture_read, 1u);
    doc.poll();
    EXPECT_TRUE(doc.controller_states.empty());
}

} // namespace
} // namespace orvella::ui
