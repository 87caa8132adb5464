/*
 * Runs actions through `App::run_action` and checks what each leaves behind: an undo step, a
 * notice, an error, commands sent to the engine, or changed state. `DispatchRig` bundles an app
 * with a recording test engine, and its `run` reduces one action to an `Outcome` by comparing the
 * document before and after. The large table in the first test pairs a setup with an action, an
 * expected `Outcome` and an optional closer look at the state. The later tests cover what does not
 * fit that shape: dialogs answered in steps, the clipboard, the interface language, focus in note
 * editors, a hand-driven clock and a real engine link.
 */
#include "support/app_rig.hpp"

#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/window/window_loop.hpp"
#include "orvella/editors_testing/harness.hpp"
#include "orvella/testing/log_capture.hpp"
#include "orvella/ui/edits/edits.hpp"
#include "tracks/add_tracks.hpp"
#include "transport/transport_context.hpp"

#include <orvella/engine/engine.hpp>

#include <functional>

namespace orvella::ui::test {
namespace {

using namespace std::chrono_literals;

// What one action visibly did. The table fills it by position in the order undo, notice, error,
// commands, so an empty `{}` is a strict expectation that the action left no trace in these four
// places, not a wildcard.
struct Outcome {
    std::optional<std::string> undo{};   ///< newest undo label
    std::optional<std::string> notice{}; ///< newest notice
    // Read from the app after the action rather than compared with an earlier value, so an error
    // already showing before the action would appear here too.
    std::optional<std::string> error{};
    // Engine calls written as text, in the order they were made. They are compared as a whole
    // list, so an extra, missing or reordered command fails the case.
    std::vector<std::string> commands{};
};

// Lists the names in project order, which lets a test check both where a new track was inserted
// and how it was numbered with a single comparison.
std::vector<std::string> names_of(const Project& p) {
    std::vector<std::string> names;
    for (const auto& t : p.tracks)
        names.push_back(t->name);
    return names;
}

struct DispatchRig;
void arm(DispatchRig& t, std::uint64_t track, std::uint16_t input, bool stereo);

// A fresh app with its own project, engine and interface state. `app` is built from `r`, so `r`
// has to stay declared first: members are initialised from top to bottom and destroyed in reverse,
// which also keeps the rig alive until the app is gone.
struct DispatchRig {
    AppRig r{};
    App app = r.make();
    editors::Ui ui{};

    // Dereferences the app's current document without a check, so it may be used only while a
    // document is open. `project`, `add_track` and `run` all go through it.
    Document& doc() { return *app.document(); }
    Project& project() { return doc().history.project; }
    // Adds straight to the project, so preparing tracks leaves no undo step that an assertion
    // could mistake for the work of the action. The returned id is what selections, groups and
    // parents refer to.
    std::uint64_t add_track(std::string name) { return project().add_track(std::move(name)); }

    // Runs the action and reports only what is new. Sizes are noted first, then compared, because
    // the labels and notices of earlier actions stay in their lists and would otherwise be
    // reported again.
    Outcome run(Action action) {
        const auto undo_before = doc().history.undo_stack.size();
        const auto notices_before = doc().notices.size();
        // Forgets commands from the setup or from a previous `run`, so that the list read at the
        // end belongs to this action alone.
        r.rig.engine->commands.clear();
        app.run_action(ui, action);
        Outcome out;
        // Growth of the stack is the sign of a new step. With two steps before and two after,
        // `undo` stays empty even though the stack still has a newest label.
        if (doc().history.undo_stack.size() > undo_before)
            out.undo = doc().history.undo_stack.back().label;
        if (doc().notices.size() > notices_before)
            out.notice = doc().notices.back().text;
        // Taken after the action has returned; actions that open a dialog and finish on a later
        // poll have to be followed up by the test itself.
        out.error = app.error_message();
        out.commands = r.rig.engine->commands;
        return out;
    }
};

// Prepares a track for recording by writing its fields directly, which bypasses undo and change
// counting. The id must name an existing track, since the pointer is used unchecked. `input`
// counts from zero, and a stereo track also takes the input after it: 1 with `stereo` means inputs
// 1 and 2, shown to the user as 2 and 3.
void arm(DispatchRig& t, std::uint64_t track, std::uint16_t input, bool stereo) {
    Track* armed = t.project().track_mut(track);
    armed->armed = true;
    armed->input = input;
    armed->stereo = stereo;
}

TEST(ActionDispatch, CasesOnTheOpenProject) {
    using Setup = std::function<void(DispatchRig&)>;
    using Check = std::function<void(DispatchRig&)>;
    // One row of the table. `setup` and `check` may be empty and are then skipped. Both are
    // functions returning void, which the ASSERT macros inside them need: a failed one leaves only
    // that function, and the remaining rows still run.
    struct Case {
        const char* name;
        Setup setup;
        Action action;
        Outcome expect;
        Check check;
    };
    // Ids written as plain numbers in the expected commands rely on a fresh project handing out 1,
    // 2, 3 in the order tracks are added. Sample positions assume its rate of 48000, where a beat
    // at 120 bpm lasts 24000 samples.
    const Case cases[] = {
        { "loop on an empty project", {}, Action::ToggleLoop, { "Loop on", {}, {}, {} },
          [](DispatchRig& t) {
              // With neither a loop nor a range selection to start from, switching on yields a
              // one-sample range at the start of the project.
              EXPECT_EQ(t.project().loop_range, (SampleRange{ 0, 1 }));
              EXPECT_FALSE(t.project().loop_off);
          } },
        { "loop flips over its range",
          [](DispatchRig& t) {
              t.project().loop_range = SampleRange{ 100, 900 };
              t.project().loop_off = false;
          },
          Action::ToggleLoop, { "Loop off", {}, {}, {} },
          [](DispatchRig& t) {
              // Switching off sets only the flag. The range must survive, so that the next toggle
              // can bring the same loop back.
              EXPECT_EQ(t.project().loop_range, (SampleRange{ 100, 900 }));
              EXPECT_TRUE(t.project().loop_off);
          } },
        { "punch four bars of 6/8",
          [](DispatchRig& t) { t.project().tempo = TempoMap::constant(6, 8, 120.0); }, Action::TogglePunch,
          { "Punch on", {}, {}, {} },
          [](DispatchRig& t) { EXPECT_EQ(t.project().punch_range, (SampleRange{ 0, 288000 })); } },
        { "punch off", [](DispatchRig& t) { t.project().punch_range = SampleRange{ 5, 6 }; }, Action::TogglePunch,
          { "Punch off", {}, {}, {} }, [](DispatchRig& t) { EXPECT_FALSE(t.project().punch_range); } },
        { "finer than a thirty-second", [](DispatchRig& t) { t.app.set_grid(GridStep::ThirtySecond); },
          Action::GridFiner, {}, [](DispatchRig& t) { EXPECT_EQ(t.app.grid(), GridStep::ThirtySecond); } },
        { "coarser than a bar", [](DispatchRig& t) { t.app.set_grid(GridStep::Bar); }, Action::GridCoarser, {},
          [](DispatchRig& t) { EXPECT_EQ(t.app.grid(), GridStep::Bar); } },
        { "stop while stopped", {}, Action::Stop, { {}, {}, {}, { "ResetNodes", "Seek 0" } }, {} },
        { "stop while playing", [](DispatchRig& t) { t.r.rig.engine->transport.playing = true; }, Action::Stop,
          { {}, {}, {}, { "Stop", "Seek 0" } }, {} },
        { "play remembers where it started",
          [](DispatchRig& t) { t.r.rig.engine->transport.position = 777; }, Action::PlayPause,
          { {}, {}, {}, { "Play" } }, [](DispatchRig& t) { EXPECT_EQ(t.app.play_start(), 777u); } },
        { "pause during a recording keeps the playhead",
          [](DispatchRig& t) {
              // The transport is playing at sample 5000. Outside a recording a stop may move the
              // playhead, so the lone "Stop" expected below, with no "Seek" after it, is the point
              // of the case.
              t.r.rig.engine->transport = { true, 5000, 0 };
              t.doc().recording.emplace();
          },
          Action::PlayPause, { {}, {}, {}, { "Stop" } }, {} },
        { "metronome moves the counter only", {}, Action::ToggleMetronome, {},
          [](DispatchRig& t) { EXPECT_TRUE(t.project().metronome.enabled); } },
        { "groups off", {}, Action::ToggleGroups, { {}, "Groups off: every track behaves on its own", {}, {} }, {} },
        { "groups on", [](DispatchRig& t) { t.project().groups_off = true; }, Action::ToggleGroups,
          { {}, "Groups on", {}, {} }, {} },
        { "arm follows the first selected track",
          [](DispatchRig& t) {
              // The new state is the opposite of the first selected track's and is given to the
              // whole selection. A is unarmed, so both become armed; flipping each track
              // separately would have disarmed B.
              const auto a = t.add_track("A"), b = t.add_track("B");
              t.project().track_mut(b)->armed = true;
              t.doc().selected_tracks = { a, b };
          },
          Action::ArmTracks, {},
          [](DispatchRig& t) {
              for (const auto& track : t.project().tracks)
                  EXPECT_TRUE(track->armed) << track->name;
          } },
        { "mute follows the first selected track",
          [](DispatchRig& t) {
              const auto a = t.add_track("A"), b = t.add_track("B");
              // The same rule in the other direction: A is muted, so both end unmuted, and B,
              // which was not muted, must not be turned on.
              t.project().track_mut(a)->mute = true;
              t.doc().selected_tracks = { a, b };
          },
          Action::MuteTracks, { "Mute", {}, {}, {} },
          [](DispatchRig& t) {
              for (const auto& track : t.project().tracks)
                  EXPECT_FALSE(track->mute) << track->name;
          } },
        { "solo with a first id naming no track",
          [](DispatchRig& t) { t.doc().selected_tracks = { 999, t.add_track("A") }; }, Action::SoloTracks, {},
          [](DispatchRig& t) { EXPECT_FALSE(t.project().tracks[0]->solo); } },
        { "next track keeps the last",
          [](DispatchRig& t) {
              t.add_track("A");
              // B is already the last track, so there is nowhere further to go and the selection
              // must neither wrap to A nor become empty.
              t.doc().selected_tracks = { t.add_track("B") };
          },
          Action::SelectNextTrack, {},
          [](DispatchRig& t) {
              EXPECT_EQ(t.doc().selected_tracks, (Ids{ t.project().tracks[1]->id }));
          } },
        { "next track without a current one takes the first",
          [](DispatchRig& t) {
              t.add_track("A");
              t.add_track("B");
          },
          Action::SelectNextTrack, {},
          [](DispatchRig& t) {
              // An empty selection counts as standing before the first track, so moving on lands
              // on A rather than B.
              EXPECT_EQ(t.doc().selected_tracks, (Ids{ t.project().tracks[0]->id }));
          } },
        { "duplicates become the selection",
          [](DispatchRig& t) { t.doc().selected_tracks = { t.add_track("A") }; }, Action::DuplicateTracks,
          { "Duplicate track", {}, {}, {} },
          [](DispatchRig& t) {
              // The size is asserted before indexing, because reading `tracks[1]` of a shorter
              // list would be undefined behaviour instead of a readable failure.
              ASSERT_EQ(t.project().tracks.size(), 2u);
              // The copy sits directly after its source and replaces it in the selection, so a
              // following action works on the copy.
              EXPECT_EQ(t.doc().selected_tracks, (Ids{ t.project().tracks[1]->id }));
          } },
        { "instrument track after three",
          [](DispatchRig& t) {
              t.add_track("A");
              t.add_track("B");
              t.add_track("C");
          },
          Action::AddInstrumentTrack, { "Add instrument track", {}, {}, {} },
          [](DispatchRig& t) {
              ASSERT_EQ(t.project().tracks.size(), 4u);
              const auto& added = t.project().tracks.back();
              // The number is the track count including the new one: three tracks exist, so this
              // is 4, although no other instrument track is present.
              EXPECT_EQ(added->name, "Instrument 4");
              EXPECT_EQ(t.doc().selected_tracks, (Ids{ added->id }));
              // The new track is also put forward as the choice for the instrument window, by id,
              // so later reordering would not change which track is meant.
              EXPECT_EQ(t.app.windows().instrument_choice, added->id);
          } },
        { "route only a VCA",
          [](DispatchRig& t) {
              const auto v = t.add_track("V");
              // A VCA cannot be routed into a bus, so a selection holding nothing else counts as
              // empty and gives a hint instead of an undo step.
              t.project().track_mut(v)->kind = TrackKind::Vca;
              t.doc().selected_tracks = { v };
          },
          Action::RouteToNewBus, { {}, "Select the tracks to route to a new bus", {}, {} }, {} },
        { "collect an untitled project", {}, Action::CollectMedia,
          { {}, "Cannot collect the media: save the project first", {}, {} }, {} },
        { "low latency at 44100", [](DispatchRig& t) { t.r.rig.engine->stream_rate = 44100; }, Action::LowLatency,
          { {},
            "Low latency mode: effects adding more than 1 ms on the master and on the folders of the tracks "
            "being played are bypassed",
            {},
            {} },
          [](DispatchRig& t) {
              // One millisecond expressed in samples of the stream, not of the project: 44100 /
              // 1000 is 44.1, and the fraction is dropped. The document and the engine must hold
              // the same limit.
              EXPECT_EQ(t.doc().latency_threshold, 44u);
              EXPECT_EQ(t.r.rig.engine->threshold, 44u);
          } },
        { "low latency off again",
          [](DispatchRig& t) {
              // The same rate as in the case above, with the limit already set, so the action has
              // to take it as a request to switch off and clear the engine's copy as well.
              t.r.rig.engine->stream_rate = 44100;
              t.doc().latency_threshold = 44;
          },
          Action::LowLatency, { {}, "Low latency mode off", {}, {} },
          [](DispatchRig& t) { EXPECT_FALSE(t.r.rig.engine->threshold); } },
        { "record with nothing armed", {}, Action::Record,
          { {}, {}, "Arm a track with its R button to record on it.", {} }, {} },
        { "panic", {}, Action::Panic, { {}, {}, {}, { "Panic" } }, {} },
        { "loop over the range selection",
          [](DispatchRig& t) { t.app.view().timeline.range = TimeRange{ {}, 480, 960 }; },
          Action::ToggleLoop, { "Loop on", {}, {}, {} },
          [](DispatchRig& t) { EXPECT_EQ(t.project().loop_range, (SampleRange{ 480, 960 })); } },
        { "punch over the loop", [](DispatchRig& t) { t.project().loop_range = SampleRange{ 10, 20 }; },
          Action::TogglePunch, { "Punch on", {}, {}, {} },
          [](DispatchRig& t) { EXPECT_EQ(t.project().punch_range, (SampleRange{ 10, 20 })); } },
        { "go to start follows", [](DispatchRig& t) { t.r.rig.engine->transport.position = 99; },
          Action::GoToStart, { {}, {}, {}, { "Seek 0" } }, [](DispatchRig& t) { EXPECT_TRUE(t.app.view().timeline.follow_request); } },

        // ---- adding and grouping tracks ----
        { "audio track below the lowest selected track",
          [](DispatchRig& t) {
              // The selection is given as B then A, so the last selected track is not the lowest
              // one. Placement has to follow position in the project, which puts the new track
              // under B at index 2.
              const auto a = t.add_track("A"), b = t.add_track("B");
              t.add_track("C");
              t.doc().selected_tracks = { b, a };
              // The master counts as a selection of its own and must be dropped once the new track
              // takes over, or later actions would address both.
              t.doc().master_selected = true;
          },
          Action::AddTrack, { "Add track", {}, {}, {} },
          [](DispatchRig& t) {
              // "Audio 4" comes from three existing tracks plus one. The number says nothing about
              // the position, which here is third.
              ASSERT_EQ(names_of(t.project()), (std::vector<std::string>{ "A", "B", "Audio 4", "C" }));
              const Track& added = *t.project().tracks[2];
              EXPECT_FALSE(added.stereo);
              EXPECT_EQ(t.doc().selected_tracks, (Ids{ added.id }));
              EXPECT_FALSE(t.doc().master_selected);
          } },
        { "stereo track at the end without a selection",
          [](DispatchRig& t) {
              // The only track is a VCA and is not selected, so the new one goes to the end. It
              // still counts for the name: one existing track gives "Audio 2".
              const auto v = t.add_track("V");
              t.project().track_mut(v)->kind = TrackKind::Vca;
          },
          Action::AddStereoTrack, { "Add track", {}, {}, {} },
          [](DispatchRig& t) {
              ASSERT_EQ(names_of(t.project()), (std::vector<std::string>{ "V", "Audio 2" }));
              EXPECT_TRUE(t.project().tracks[1]->stereo);
          } },
        { "instrument track below the lowest selected track, not the last selected",
          [](DispatchRig& t) {
              const auto a = t.add_track("A");
              t.add_track("B");
              const auto c = t.add_track("C");
              // A is selected last but C is lowest, so the new track belongs after C. Following
              // the last selected would have placed it between A and B.
              t.doc().selected_tracks = { c, a };
          },
          Action::AddInstrumentTrack, { "Add instrument track", {}, {}, {} },
          [](DispatchRig& t) {
              EXPECT_EQ(names_of(t.project()), (std::vector<std::string>{ "A", "B", "C", "Instrument 4" }));
          } },
        { "add tracks opens its dialog at the lowest selected track",
          [](DispatchRig& t) {
              const auto a = t.add_track("A"), b = t.add_track("B");
              t.doc().selected_tracks = { b, a };
          },
          Action::AddTracks, {},
          [](DispatchRig& t) {
              // The dialog's state is kept with the interface, so it is looked up through the same
              // `ui` that was handed to the action. It is null while the dialog is closed.
              const AddTracksState* open = open_add_tracks_state(t.ui);
              ASSERT_NE(open, nullptr);
              // The anchor is B, the lower of the two, even though A was selected last.
              EXPECT_EQ(open->anchor, t.project().tracks[1]->id);
              EXPECT_EQ(open->side, TrackSide::Below);
              EXPECT_TRUE(open->next_to_anchor);
              // Opening the dialog adds nothing yet; the project changes only once the dialog is
              // confirmed.
              EXPECT_EQ(t.project().tracks.size(), 2u);
          } },
        { "empty bus after the current track takes the first free number",
          [](DispatchRig& t) {
              // Names 1 and 3 are taken, so the search from 1 upwards stops at 2. Unlike audio
              // tracks, buses are not numbered by the track count, which would have given 3 here.
              const auto a = t.add_track("Bus 1");
              t.add_track("Bus 3");
              t.doc().selected_tracks = { a };
          },
          Action::AddBus, { "Add bus", {}, {}, {} },
          [](DispatchRig& t) {
              ASSERT_EQ(names_of(t.project()), (std::vector<std::string>{ "Bus 1", "Bus 2", "Bus 3" }));
              EXPECT_EQ(t.project().tracks[1]->kind, TrackKind::Bus);
              EXPECT_EQ(t.doc().selected_tracks, (Ids{ t.project().tracks[1]->id }));
          } },
        { "VCA over the selected tracks that are not VCAs",
          [](DispatchRig& t) {
              // A already follows the old VCA and is selected together with it. The old VCA cannot
              // become a follower itself, and A has to change over from one to the other; B is
              // left unselected as the control.
              const auto v = t.add_track("VCA 1"), a = t.add_track("A"), b = t.add_track("B");
              t.project().track_mut(v)->kind = TrackKind::Vca;
              t.project().track_mut(a)->vca = v;
              t.doc().selected_tracks = { v, a };
              (void)b;
          },
          Action::AddVca, { "Add VCA", {}, {}, {} },
          [](DispatchRig& t) {
              // A new VCA goes to the end of the project, not next to the selection, and takes the
              // first number not used by another VCA.
              ASSERT_EQ(names_of(t.project()), (std::vector<std::string>{ "VCA 1", "A", "B", "VCA 2" }));
              const Track& vca = *t.project().tracks[3];
              EXPECT_EQ(vca.kind, TrackKind::Vca);
              // A VCA carries no audio of its own, so it must not feed the master.
              EXPECT_FALSE(vca.master_send);
              EXPECT_EQ(vca.color, (Color{ 150, 150, 150 }));
              EXPECT_EQ(t.project().tracks[1]->vca, vca.id) << "follows the new VCA";
              EXPECT_FALSE(t.project().tracks[2]->vca);
              EXPECT_EQ(t.doc().selected_tracks, (Ids{ vca.id }));
          } },
        { "VCA without followers says how to assign them",
          [](DispatchRig& t) {
              const auto v = t.add_track("VCA 1");
              t.project().track_mut(v)->kind = TrackKind::Vca;
              (void)t.add_track("A");
              // Neither id can follow: one is a VCA and the other names no track. The VCA is still
              // created, and the notice explains how to give it followers.
              t.doc().selected_tracks = { v, 999 };
          },
          Action::AddVca, { "Add VCA", "VCA added: assign tracks from their output menu (→ Master)", {}, {} },
          [](DispatchRig& t) {
              ASSERT_EQ(names_of(t.project()), (std::vector<std::string>{ "VCA 1", "A", "VCA 2" }));
              EXPECT_FALSE(t.project().tracks[1]->vca) << "an unselected track does not follow";
              // Nothing was assigned, so the selection is left exactly as it was, including the id
              // that names no track.
              EXPECT_EQ(t.doc().selected_tracks, (Ids{ t.project().tracks[0]->id, 999 }));
          } },
        { "group in selection order, taken out of their groups",
          [](DispatchRig& t) {
              const auto a = t.add_track("A"), b = t.add_track("B"), c = t.add_track("C");
              // A starts in "Old" together with C. A track belongs to one group at a time, so
              // grouping A with B has to take it out of there.
              t.project().groups.push_back(TrackGroup{ "Old", {}, { a, c } });
              t.doc().selected_tracks = { b, a };
          },
          Action::GroupTracks, { "Group tracks", {}, {}, {} },
          [](DispatchRig& t) {
              const auto& groups = t.project().groups;
              ASSERT_EQ(groups.size(), 2u);
              const auto id = [&](std::size_t i) { return t.project().tracks[i]->id; };
              // Only C remains. The old group is kept, even with a single member.
              EXPECT_EQ(groups[0].tracks, (Ids{ id(2) }));
              const TrackGroup& g = groups[1];
              EXPECT_EQ(g.name, "Group 2");
              // Members keep the order in which they were selected, B before A, not their order in
              // the project.
              EXPECT_EQ(g.tracks, (Ids{ id(1), id(0) }));
              EXPECT_EQ(g.color, (Color{ 62, 164, 214 }));
              // The links a new group starts with. Pan, sends and polarity are left out, so these
              // stay individual for each track until they are switched on.
              EXPECT_TRUE(g.active && g.gain && g.mute && g.solo && g.arm && g.fx && g.automation && g.edit);
              EXPECT_FALSE(g.pan || g.sends || g.polarity);
          } },
        { "group nothing", [](DispatchRig& t) { t.add_track("A"); }, Action::GroupTracks, {},
          [](DispatchRig& t) { EXPECT_TRUE(t.project().groups.empty()); } },
        { "route the selection into a new bus",
          [](DispatchRig& t) {
              const auto a = t.add_track("A"), v = t.add_track("V"), b = t.add_track("B");
              t.project().track_mut(v)->kind = TrackKind::Vca;
              // Selected from bottom to top with a VCA between, to show that members are ordered
              // by project position and that the VCA is passed over.
              t.doc().selected_tracks = { b, v, a };
          },
          Action::RouteToNewBus, { "New bus", {}, {}, {} },
          [](DispatchRig& t) {
              // The bus takes the place of the topmost member, with its members gathered below it.
              // V was between them and ends up after the block, still without a parent.
              ASSERT_EQ(names_of(t.project()), (std::vector<std::string>{ "Bus 1", "A", "B", "V" }));
              const auto bus = t.project().tracks[0]->id;
              EXPECT_EQ(t.project().tracks[1]->parent, bus);
              EXPECT_EQ(t.project().tracks[2]->parent, bus);
              EXPECT_FALSE(t.project().tracks[3]->parent);
              EXPECT_EQ(t.doc().selected_tracks, (Ids{ bus }));
          } },
        { "route a bus's own member with it: the refusal is a notice",
          [](DispatchRig& t) {
              const auto bus = t.add_track("Bus");
              t.project().track_mut(bus)->kind = TrackKind::Bus;
              const auto a = t.add_track("A");
              // A is already inside the bus that is selected along with it, so the selection holds
              // both a parent and its child.
              t.project().track_mut(a)->parent = bus;
              t.doc().selected_tracks = { a, bus };
          },
          Action::RouteToNewBus, { "New bus", {}, {}, {} },
          [](DispatchRig& t) {
              ASSERT_EQ(t.project().tracks.size(), 3u);
              EXPECT_EQ(t.project().tracks[0]->kind, TrackKind::Bus);
          } },
        { "Express Mix on every audio track without a selection",
          [](DispatchRig& t) {
              t.add_track("A");
              // A bus between the two audio tracks makes sure that the filter works by kind: ids 0
              // and 2 are requested, and the gap shows the bus was skipped.
              t.project().track_mut(t.add_track("Bus"))->kind = TrackKind::Bus;
              t.add_track("B");
          },
          Action::PrepareTracks, {},
          [](DispatchRig& t) {
              const auto id = [&](std::size_t i) { return t.project().tracks[i]->id; };
              EXPECT_EQ(t.app.windows().express_mix, (ExpressMixRequest{ { id(0), id(2) }, ExpressMixMode::Both }));
          } },
        { "clean up the selected tracks",
          [](DispatchRig& t) {
              t.add_track("A");
              // A selection narrows the request: A is an audio track too, but only B may appear in
              // it.
              t.doc().selected_tracks = { t.add_track("B") };
          },
          Action::CleanUpTracks, {},
          [](DispatchRig& t) {
              EXPECT_EQ(t.app.windows().express_mix,
                        (ExpressMixRequest{ { t.project().tracks[1]->id }, ExpressMixMode::CleanUp }));
          } },
        { "bring out the selected tracks",
          [](DispatchRig& t) { t.doc().selected_tracks = { t.add_track("A"), t.add_track("B") }; },
          Action::BringOutTracks, {},
          [](DispatchRig& t) {
              EXPECT_EQ(t.app.windows().express_mix,
                        (ExpressMixRequest{ { t.project().tracks[0]->id, t.project().tracks[1]->id },
                                            ExpressMixMode::BringOut }));
          } },
        { "no audio track asks for nothing",
          [](DispatchRig& t) { t.project().track_mut(t.add_track("Bus"))->kind = TrackKind::Bus; },
          Action::PrepareTracks, {}, [](DispatchRig& t) { EXPECT_FALSE(t.app.windows().express_mix); } },

        // ---- recording ----
        { "record the armed tracks from the playhead",
          [](DispatchRig& t) {
              // Stays unarmed, so it must be missing from both the recorder and the cells. It also
              // shifts the ids: the armed tracks are 2 and 3.
              t.add_track("A");
              arm(t, t.add_track("B"), 1, false);
              // Stereo from input 0 takes inputs 0 and 1, written as "3:01" in the expected
              // command; the mono track on input 1 is "2:1". The "none" at the end means that the
              // recorder is given no range to limit it.
              arm(t, t.add_track("C"), 0, true);
              t.r.rig.engine->transport.position = 1000;
              t.r.rig.engine->output_latency = 28;
              t.app.prefs_mut().record_offset = 100;
          },
          Action::Record, { {}, {}, {}, { "Recorder 2:1 3:01 none", "Cells 2 3 1000-open", "Play" } },
          [](DispatchRig& t) {
              ASSERT_TRUE(t.doc().recording);
              const Recording& r = *t.doc().recording;
              EXPECT_FALSE(r.stopping);
              EXPECT_EQ(r.start, 1000u);
              EXPECT_EQ(r.tracks, (Ids{ 2, 3 }));
              // The user's own correction and the output latency reported by the engine add up:
              // 100 + 28 = 128 samples.
              EXPECT_EQ(r.offset, 128u);
              EXPECT_TRUE(r.recorder);
              EXPECT_TRUE(t.r.rig.engine->transport.playing);
              // The metronome may behave differently while recording, so the engine has to be told
              // when a recording starts, and again when it ends.
              EXPECT_EQ(t.r.rig.engine->metronome_recording, true);
          } },
        { "punch later than the playhead",
          [](DispatchRig& t) {
              arm(t, t.add_track("A"), 0, false);
              // The punch range opens after the playhead. Playback begins at 1000 without a seek,
              // but recorder and cells are limited to 2000-5000 and the recording counts as
              // starting at 2000.
              t.project().punch_range = SampleRange{ 2000, 5000 };
              t.r.rig.engine->transport.position = 1000;
          },
          Action::Record, { {}, {}, {}, { "Recorder 1:0 2000-5000", "Cells 1 2000-5000", "Play" } },
          [](DispatchRig& t) { EXPECT_EQ(t.doc().recording->start, 2000u); } },
        { "loop before the playhead opens the cells at its start",
          [](DispatchRig& t) {
              arm(t, t.add_track("A"), 0, false);
              // Playback from 1000 runs to 9000 and then jumps back to 400, so material earlier
              // than the playhead can arrive. The cells open at 400 to have room for it.
              t.project().loop_range = SampleRange{ 400, 9000 };
              t.r.rig.engine->transport.position = 1000;
          },
          Action::Record, { {}, {}, {}, { "Recorder 1:0 none", "Cells 1 400-open", "Play" } }, {} },
        { "pre-roll of two bars from beat three starts at zero",
          [](DispatchRig& t) {
              arm(t, t.add_track("A"), 0, false);
              // Two bars of four beats are 8 * 24000 = 192000 samples, more than the 72000 before
              // the playhead, so the start is held at 0 instead of going negative. The recorder is
              // given the range 72000-open, which keeps the pre-roll out of the take.
              t.project().metronome.pre_roll = 2;
              t.r.rig.engine->transport.position = 72000; // beat 3 at 120 bpm, 48 kHz
          },
          Action::Record,
          { {}, {}, {}, { "Seek 0", "Recorder 1:0 72000-open", "Cells 1 72000-open", "Play" } },
          [](DispatchRig& t) { EXPECT_EQ(t.doc().recording->start, 72000u); } },
        { "count-in of one bar of 6/8",
          [](DispatchRig& t) {
              arm(t, t.add_track("A"), 0, false);
              t.project().tempo = TempoMap::constant(6, 8, 120.0);
              // A bar of 6/8 is three quarter-note beats, so playback waits 3 * 24000 = 72000
              // samples. The playhead does not move, which is why no "Seek" is expected and the
              // cells still open at 0.
              t.project().metronome.count_in = 1;
          },
          Action::Record, { {}, {}, {}, { "Recorder 1:0 none", "Cells 1 0-open", "Play after 72000" } }, {} },
        { "processed source prints onto its own track",
          [](DispatchRig& t) {
              const auto a = t.add_track("Gtr");
              arm(t, a, 0, false);
              t.project().track_mut(a)->record_source = RecordSource::Processed;
              // The link to the source track is what makes the second track the target of the
              // print. With it in place no new track has to be created, and the expected commands
              // use ids 1 and 2.
              t.project().track_mut(t.add_track("Gtr (printed)"))->printed_from = a;
          },
          Action::Record, { {}, {}, {}, { "Cells 1 2 0-open", "Print 1 Gtr (printed) 0-open", "Play" } },
          [](DispatchRig& t) {
              // The armed track records its processed sound only, so no recorder for raw inputs is
              // needed and the printing list stands in its place.
              EXPECT_FALSE(t.doc().recording->recorder);
              EXPECT_EQ(t.doc().recording->printing.size(), 1u);
          } },
        { "a stereo track past the stream's inputs",
          [](DispatchRig& t) { arm(t, t.add_track("Keys"), 1, true); }, Action::Record,
          { {}, {}, "Track \"Keys\" records input 3, but the stream has 2 input(s).", {} },
          [](DispatchRig& t) { EXPECT_FALSE(t.doc().recording); } },
        { "a stream without inputs",
          [](DispatchRig& t) {
              arm(t, t.add_track("A"), 0, false);
              // The stream runs but offers no inputs. The track is armed, so the refusal cannot
              // come from the earlier check for armed tracks.
              t.r.audio->running->inputs = 0;
          },
          Action::Record, { {}, {}, "The audio stream has no inputs. Enable some in Preferences › Audio.", {} },
          [](DispatchRig& t) { EXPECT_FALSE(t.doc().recording); } },
        { "no stream at all",
          [](DispatchRig& t) {
              arm(t, t.add_track("A"), 0, false);
              // A missing stream gives the same message as one without inputs, because the remedy
              // is in the same preferences page.
              t.r.audio->running.reset();
          },
          Action::Record, { {}, {}, "The audio stream has no inputs. Enable some in Preferences › Audio.", {} }, {} },
        { "a recorder that cannot start",
          [](DispatchRig& t) {
              arm(t, t.add_track("A"), 0, false);
              // The recorder is the first thing started. When it fails, cells and playback must
              // not follow, which the single expected command shows, and the document keeps no
              // half-begun recording.
              t.r.rig.engine->recorder_error = "cannot start recording: disk full";
          },
          Action::Record, { {}, {}, "cannot start recording: disk full", { "Recorder 1:0 none" } },
          [](DispatchRig& t) {
              EXPECT_FALSE(t.doc().recording);
              EXPECT_FALSE(t.r.rig.engine->transport.playing);
          } },
        { "record again ends the recording",
          [](DispatchRig& t) {
              // A running recording with a recorder that does nothing, so the action has something
              // to stop without a real take.
              t.doc().recording.emplace().recorder = std::make_unique<IdleRecorder>();
          },
          Action::Record, { {}, {}, {}, { "StopRecording" } },
          [](DispatchRig& t) {
              // The recording is only marked and stays in the document: ending it is a separate,
              // later step, and the next case relies on this state.
              EXPECT_TRUE(t.doc().recording->stopping);
              EXPECT_EQ(t.r.rig.engine->metronome_recording, false);
          } },
        { "record while stopping does nothing",
          [](DispatchRig& t) {
              // The track is armed so that a new recording would be possible. Only the `stopping`
              // mark holds the action back, and it must do so silently, without an error.
              arm(t, t.add_track("A"), 0, false);
              t.doc().recording.emplace().stopping = true;
          },
          Action::Record, {}, [](DispatchRig& t) { EXPECT_TRUE(t.doc().recording->stopping); } },
    };
    // Each row gets a rig of its own, so no selection, transport state or undo step can leak into
    // the next one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DispatchRig t;
        if (c.setup)
            c.setup(t);
        // Taken after the setup, so that anything the setup did to the history is not counted as
        // the action's doing.
        const auto count = t.doc().history.change_count;
        const auto steps = t.doc().history.undo_stack.size();
        const Outcome out = t.run(c.action);
        EXPECT_EQ(out.undo, c.expect.undo);
        EXPECT_EQ(out.notice, c.expect.notice);
        EXPECT_EQ(out.error, c.expect.error);
        EXPECT_EQ(out.commands, c.expect.commands);
        // These actions change saved project state but cannot be undone. The change count has to
        // rise by exactly one, so the project is seen as unsaved, while the undo stack keeps its
        // size.
        if (c.action == Action::ToggleMetronome || c.action == Action::ToggleGroups ||
            c.action == Action::ArmTracks) {
            EXPECT_EQ(t.doc().history.change_count, count + 1);
            EXPECT_EQ(t.doc().history.undo_stack.size(), steps);
            EXPECT_TRUE(t.doc().unsaved());
        }
        if (c.check)
            c.check(t);
    }
}

TEST(ActionDispatch, ReduceLatencyReopensTheStreamAtSixtyFourFrames) {
    DispatchRig t;
    // Larger than the target of 64, so the first call has a reason to open the stream again.
    t.r.audio->audio.buffer_size = 256;
    t.r.rig.engine->stream_rate = 48000;
    const Outcome out = t.run(Action::ReduceLatency);
    EXPECT_EQ(t.r.audio->opens, 1);
    EXPECT_EQ(t.r.audio->audio.buffer_size, 64u);
    EXPECT_EQ(t.r.audio_hook_calls, 1);
    // The action also sets the low latency limit, one millisecond at 48000 samples a second.
    EXPECT_EQ(t.doc().latency_threshold, 48u);
    EXPECT_EQ(out.notice, "Audio buffer of 64 samples, low latency mode on");

    // Already there: no second stream, the same notice.
    const Outcome again = t.run(Action::ReduceLatency);
    // The count is still 1 from the first call. Opening again would interrupt the sound for no
    // gain, so the action must compare sizes first.
    EXPECT_EQ(t.r.audio->opens, 1);
    EXPECT_EQ(t.r.audio_hook_calls, 1);
    EXPECT_EQ(again.notice, "Audio buffer of 64 samples, low latency mode on");
}

TEST(ActionDispatch, ArchiveAsksForAFileFirst) {
    {
        DispatchRig t;
        touch(t.doc());
        t.app.run_action(t.ui, Action::ArchiveProject);
        // The document has no file yet, so archiving first turns into saving. The archive dialog
        // must not be open at this point.
        ASSERT_EQ(t.r.dialogs->opened, std::vector<std::string>{ "save-project:Untitled" });
        const auto chosen = t.r.dir.path() / "Live Set.kesto";
        t.r.dialogs->answer("save-project", chosen);
        // The answer is only picked up by polling. This one call saves to the chosen path and then
        // carries on with the archive, whose suggested name comes from the new file name without
        // its extension.
        t.app.poll_save_dialog();
        EXPECT_EQ(t.r.dialogs->opened,
                  (std::vector<std::string>{ "save-project:Untitled", "archive:Live Set" }));
    }
    {
        // A project with a file goes straight to the archive dialog, named
        // without the unsaved mark.
        AppRig r;
        Document song = r.opened(r.project_file("Song"));
        touch(song);
        App app = r.make(std::move(song));
        // Makes sure the mark is really there; without it, the name check below would pass even if
        // nothing were stripped.
        ASSERT_EQ(app.document()->title(), "Song *");
        editors::Ui ui;
        app.run_action(ui, Action::ArchiveProject);
        EXPECT_EQ(r.dialogs->opened, std::vector<std::string>{ "archive:Song" });
    }
    // Dismissing the save dialog ends the whole request: the poll must not go on to archive a
    // project that has no file.
    DispatchRig t;
    t.app.run_action(t.ui, Action::ArchiveProject);
    t.r.dialogs->answer("save-project", std::nullopt);
    t.app.poll_save_dialog();
    EXPECT_EQ(t.r.dialogs->opened, std::vector<std::string>{ "save-project:Untitled" });
}

TEST(ActionDispatch, CopyPutsTheClipsTextOnTheClipboardAndManualOpensItsPage) {
    // The app is put together by hand here because it needs `open_address` replaced. The callbacks
    // hold references to `r` and `addresses`, so both are declared before the app and outlive it.
    AppRig r;
    std::vector<std::string> addresses;
    AppStart start;
    start.document_env = [&r] { return r.rig.env(); };
    start.document = std::make_shared<Document>(r.untitled());
    start.open_address = [&](const std::string& address) { addresses.push_back(address); };
    App app = App::create(std::move(start));
    editors::Ui ui;
    std::vector<std::string> clipboard;
    // The reader returns nothing and the writer only collects, so the test sees every text written
    // without touching the desktop's clipboard.
    ui.set_clipboard([] { return std::string(); }, [&](const std::string& s) { clipboard.push_back(s); });

    app.run_action(ui, Action::Copy);
    app.run_action(ui, Action::Cut);
    // The clips themselves do not travel as text; the clipboard gets a short fixed label. With
    // nothing selected it is written by both actions.
    EXPECT_EQ(clipboard, (std::vector<std::string>{ "Orvella clips", "Orvella clips" }));

    struct Case {
        editors::InterfaceLanguage language;
        const char* address;
    };
    // The base is a macro joined to the path by the compiler, so it has to be a string literal.
    const Case cases[] = { { editors::InterfaceLanguage::English, ORVELLA_TEST_MANUAL_BASE "/manual/" },
                           { editors::InterfaceLanguage::French, ORVELLA_TEST_MANUAL_BASE "/fr/manual/" } };
    for (const auto& c : cases) {
        // The language is global state, read when the action runs. That is why one app can serve
        // both rows, and why it is set back to English after the loop for the tests that follow.
        editors::set_language(c.language);
        app.run_action(ui, Action::Manual);
        ASSERT_FALSE(addresses.empty());
        EXPECT_EQ(addresses.back(), c.address);
    }
    editors::set_language(editors::InterfaceLanguage::English);
}

TEST(ActionDispatch, CopyReachesTheClipboardOfTheXServer) {
    // Declared before the window session so that it is destroyed after it: the window must be
    // closed while its server is still there.
    editors::testing::XServer server;
    if (!server.running())
        GTEST_SKIP() << "no private X server: " << server.error();
    editors::NativeWindowOptions options;
    options.title = "clipboard";
    options.app_id = "orvella-test";
    options.size = { 200, 120 };
    auto session = editors::WindowSession::open(options);
    ASSERT_TRUE(session.ok()) << session.error().message;

    DispatchRig t;
    for (const auto language : { editors::InterfaceLanguage::English, editors::InterfaceLanguage::French }) {
        editors::set_language(language);
        (*session)->window().set_clipboard_text("something else");
        // Called directly rather than through `run`, which would pass the rig's own `ui` and never
        // reach this window's clipboard. The different text written just before makes sure that an
        // earlier copy cannot pass for a new one.
        t.app.run_action((*session)->ui(), Action::Copy);
        EXPECT_EQ((*session)->window().clipboard_text(), std::string(editors::tr("Orvella clips")));
    }
    editors::set_language(editors::InterfaceLanguage::English);
}

TEST(ActionDispatch, AFocusedNoteEditorIsTriedBeforeTheTimeline) {
    // The editors here show no MIDI clip, so their edits do nothing: Delete
    // and Copy then fall through to the timeline, Select all and Paste stay
    // with the editor, and the nudge, with no note selected, moves the
    // timeline's clips instead.
    enum class Focus { None, Roll, ClosedTimeline, Both };
    // `note_road` lists the log lines expected from the note editors, `timeline_step` the undo
    // label if the action reached the timeline, and `selected_after` how many timeline clips are
    // selected at the end.
    struct Case {
        Action action;
        Focus focus;
        std::vector<std::string> note_road;
        std::optional<std::string> timeline_step;
        std::size_t selected_after;
    };
    // Clip 50 is selected at the start. A count of 1 with no undo step means the editor kept the
    // action: Select all on the timeline would have given 2. Split gives 2 because both halves end
    // up selected.
    const Case cases[] = {
        { Action::Delete, Focus::None, {}, "Delete clips", 0 },
        { Action::Delete, Focus::Roll, {}, "Delete clips", 0 },
        { Action::Delete, Focus::ClosedTimeline, {}, "Delete clips", 0 },
        { Action::SelectAll, Focus::Roll, {}, {}, 1 },
        { Action::Paste, Focus::Both, {}, {}, 1 },
        { Action::Cut, Focus::Roll, {}, "Cut", 0 },
        { Action::NudgeRight, Focus::Both, {}, "Nudge", 1 },
        { Action::Split, Focus::Roll, {}, "Split clips", 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(action_identifier(c.action)) + " focus " + std::to_string(static_cast<int>(c.focus)));
        DispatchRig t;
        Project& p = t.project();
        // The playhead at 1200 falls inside clip 50, which covers 1000 to 1500, so Split has a
        // place to cut. Clip 51 lies beyond it and is there to reveal an action that reaches too
        // far.
        p.track_mut(t.add_track("A"))->clips = { Clip{ .id = 50, .start = 1000, .length = 500 },
                                                 Clip{ .id = 51, .start = 3000, .length = 500 } };
        // The clips were given their ids by hand, so the counter is moved past them; otherwise a
        // clip made by Split could receive an id already in use.
        p.next_id = 100;
        t.r.rig.engine->transport.position = 1200;
        auto& view = t.app.view();
        view.timeline.selected_clips = { 50 };
        view.roll_notes.focused = c.focus == Focus::Roll || c.focus == Focus::Both;
        view.timeline_notes.focused = c.focus == Focus::ClosedTimeline || c.focus == Focus::Both;
        // `ClosedTimeline` leaves this false while its focus flag is set: a note editor that is
        // not open must not take the keys, whatever its flag says.
        view.timeline_notes_open = c.focus == Focus::Both;
        // Starts after the setup and covers one row, so only lines logged during the action are
        // compared.
        log::testing::LogCapture log("ui");
        const Outcome out = t.run(c.action);
        std::vector<std::string> expected;
        for (const auto& line : c.note_road)
            expected.push_back("info " + line);
        EXPECT_EQ(log.lines(), expected);
        EXPECT_EQ(out.undo, c.timeline_step);
        EXPECT_EQ(view.timeline.selected_clips.size(), c.selected_after);
    }
}

TEST(ActionDispatch, TheFocusedNoteEditorCopiesPastesDuplicatesAndDeletesNotes) {
    DispatchRig t;
    const std::uint64_t track = t.add_track("Keys");
    // The clip lasts 96000 samples, long enough for the pasted and the duplicated note to fall
    // inside it. The result is dereferenced at once, which needs the track to exist.
    const std::uint64_t clip =
        *t.project().add_midi_clip(track, 0, 96000, { Note{ .start = 1000, .length = 500, .key = 60 } });
    auto& view = t.app.view();
    PianoRollView& roll = view.roll_notes;
    roll.open_clips = { clip };
    roll.snap = false;
    roll.focused = true;
    // Reads the clip again at each call, since edits may replace the notes. Start and key together
    // are enough to tell copies from the original.
    const auto keys = [&] {
        std::vector<std::pair<std::uint64_t, int>> out;
        for (const Note& n : t.project().clip(clip)->notes->get())
            out.emplace_back(n.start, n.key);
        return out;
    };

    EXPECT_EQ(t.run(Action::SelectAll).undo, std::nullopt);
    // The selection holds positions in the clip's note list, not ids. Selecting and copying are
    // not edits, so neither leaves an undo step.
    EXPECT_EQ(roll.selection, (std::vector<std::size_t>{ 0 }));
    EXPECT_EQ(t.run(Action::Copy).undo, std::nullopt);
    t.r.rig.engine->transport.position = 30000;
    EXPECT_EQ(t.run(Action::Paste).undo, "Paste notes");
    EXPECT_EQ(t.run(Action::Duplicate).undo, "Duplicate notes");
    // Paste puts the note at the playhead, 30000, and makes it the selection. Duplicate therefore
    // repeats only that one, a beat later: 30000 + 24000 = 54000.
    EXPECT_EQ(keys(), (std::vector<std::pair<std::uint64_t, int>>{ { 1000, 60 }, { 30000, 60 }, { 54000, 60 } }));
    // Removes only the note at 54000, because the duplicate had become the selection in turn.
    EXPECT_EQ(t.run(Action::Delete).undo, "Delete notes");
    EXPECT_EQ(keys(), (std::vector<std::pair<std::uint64_t, int>>{ { 1000, 60 }, { 30000, 60 } }));
}

TEST(ActionDispatch, TheFocusedNoteEditorNudgesTheSelectedNotesByAGridStep) {
    // 1/16 at 120 bpm is 0.125 s; the clip's own note at its start cannot go
    // earlier, and without a selection the clips move instead of the notes.
    DispatchRig t;
    const std::uint32_t rate = t.project().sample_rate;
    // A sixteenth is a quarter of a beat; at 120 bpm that is an eighth of a second, or 6000
    // samples at a rate of 48000.
    const std::uint64_t step = rate / 8;
    const std::uint64_t track = t.add_track("Keys");
    const std::uint64_t clip = *t.project().add_midi_clip(
        track, 0, 4 * rate,
        { Note{ .start = 0, .length = 500, .key = 60 }, Note{ .start = rate, .length = 500, .key = 64 },
          Note{ .start = 2 * rate, .length = 500, .key = 67 } });
    auto& view = t.app.view();
    PianoRollView& roll = view.roll_notes;
    roll.open_clips = { clip };
    roll.snap = false;
    roll.focused = true;
    // Four divisions to the beat, which is the sixteenth that `step` is computed for.
    roll.grid_division = 4;
    const auto starts = [&] {
        std::vector<std::uint64_t> out;
        for (const Note& n : t.project().clip(clip)->notes->get())
            out.push_back(n.start);
        return out;
    };

    // Positions in the note list: the first two notes are selected, and the third must stay where
    // it is throughout.
    roll.selection = { 0, 1 };
    const std::size_t before = t.doc().history.undo_stack.size();
    EXPECT_EQ(t.run(Action::NudgeRight).undo, "Nudge notes");
    EXPECT_EQ(t.doc().history.undo_stack.size(), before + 1) << "both notes in one step";
    EXPECT_EQ(starts(), (std::vector<std::uint64_t>{ step, rate + step, 2 * rate }));

    EXPECT_EQ(t.run(Action::NudgeLeft).undo, "Nudge notes");
    EXPECT_EQ(t.run(Action::NudgeLeft).undo, "Nudge notes");
    // The first step left brings back 0 and `rate`. In the second one the first note is held at 0
    // while the other still moves to `rate - step`, so the limit applies to each note and not to
    // the selection as a block.
    EXPECT_EQ(starts(), (std::vector<std::uint64_t>{ 0, rate - step, 2 * rate })) << "stopped at the clip start";

    roll.selection.clear();
    // Without selected notes the action turns to the timeline's clips, so that selection has to be
    // emptied too before nothing is left to move.
    view.timeline.selected_clips.clear();
    const std::size_t steps = t.doc().history.undo_stack.size();
    t.run(Action::NudgeRight);
    EXPECT_EQ(t.doc().history.undo_stack.size(), steps) << "nothing selected: no step";
    EXPECT_EQ(starts(), (std::vector<std::uint64_t>{ 0, rate - step, 2 * rate }));
}

TEST(ActionDispatch, QuantizeGoesToTheFocusedNoteEditorOnABarOfFourBeats) {
    // In 3/4 a bar is three beats, but quantizing to "1 bar" uses a grid of
    // four whatever the signature.
    DispatchRig t;
    t.project().tempo = TempoMap::constant(3, 4, 120.0);
    const std::uint32_t rate = t.project().sample_rate;
    // Expected positions go through the project's own tempo map, so they are rounded in the same
    // way as the positions they are compared with.
    const auto at = [&](double beat) { return t.project().tempo.beat_to_sample(rate, beat); };
    const std::uint64_t track = t.add_track("Keys");
    const std::uint64_t clip = *t.project().add_midi_clip(
        track, 0, at(12.0),
        { Note{ .start = at(1.3), .length = 500, .key = 60 }, Note{ .start = at(5.1), .length = 500, .key = 62 },
          Note{ .start = at(6.5), .length = 500, .key = 64 } });
    auto& view = t.app.view();
    // The pane's editor is the one the keys go to; the timeline's is open
    // and would be chosen without the flag.
    view.timeline_notes_open = true;
    PianoRollView& roll = view.roll_notes;
    roll.open_clips = { clip };
    // Zero stands for the "1 bar" setting.
    roll.grid_division = 0;
    roll.focused = true;
    const auto starts = [&] {
        std::vector<std::uint64_t> out;
        for (const Note& n : t.project().clip(clip)->notes->get())
            out.push_back(n.start);
        return out;
    };

    roll.selection = { 2 };
    EXPECT_EQ(t.run(Action::Quantize).undo, "Quantize notes");
    // Beat 6.5 lies between the grid lines at 4 and 8 and is nearer to 8. A grid of three beats
    // would have moved it to 6, so this note tells the two apart.
    EXPECT_EQ(starts(), (std::vector<std::uint64_t>{ at(1.3), at(5.1), at(8.0) }));
    EXPECT_EQ(roll.selection, (std::vector<std::size_t>{ 2 })) << "the moved note stays selected";

    roll.selection.clear();
    EXPECT_EQ(t.run(Action::Quantize).undo, "Quantize notes");
    // With no selection the whole clip is quantized: beat 1.3 goes to 0 and 5.1 to 4, while the
    // note already at 8 stays.
    EXPECT_EQ(starts(), (std::vector<std::uint64_t>{ 0, at(4.0), at(8.0) }));
    EXPECT_TRUE(roll.selection.empty()) << "quantizing everything selects nothing";
}

TEST(ActionDispatch, RepaintDelayFollowsTheWork) {
    AppRig r;
    // Ahead of the clock the App was made at, whatever the machine's uptime.
    auto now = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now() +
                                                                       std::chrono::hours(10));
    AppStart start;
    start.document_env = [&r] { return r.rig.env(); };
    start.document = std::make_shared<Document>(r.untitled());
    // The app reads time through this copy of the shared pointer, so moving `*now` forward moves
    // its clock without waiting.
    start.clock = [now] { return *now; };
    App app = App::create(std::move(start));
    auto& engine = *r.rig.engine;

    EXPECT_EQ(app.repaint_delay(), 250ms);
    engine.transport.playing = true;
    // The call does more than answer: it also notes when the app was last busy. The 1.5 seconds
    // checked next count from here, so leaving it out would change the results that follow.
    EXPECT_EQ(app.repaint_delay(), 33ms);
    engine.transport.playing = false;
    *now += 1499ms;
    EXPECT_EQ(app.repaint_delay(), 33ms) << "still within 1.5 s of playing";
    *now += 1ms;
    // Exactly 1500 ms after playing the app is idle again, so the limit itself no longer counts as
    // busy.
    EXPECT_EQ(app.repaint_delay(), 250ms);
    engine.plugin_window = true;
    // An open plug-in window asks for a middle rate. Running automation needs the faster one and
    // wins while both are true.
    EXPECT_EQ(app.repaint_delay(), 50ms);
    app.set_automation_running(true);
    EXPECT_EQ(app.repaint_delay(), 33ms);
    app.set_automation_running(false);
    engine.plugin_window = false;
    engine.level = 1e-5f;
    // Back to idle at once, although automation had just been running: unlike playback, it leaves
    // no time of faster repainting behind.
    EXPECT_EQ(app.repaint_delay(), 250ms) << "a level of exactly 1e-5 is silence";
    engine.level = 2e-5f;
    EXPECT_EQ(app.repaint_delay(), 33ms);
    ASSERT_TRUE(app.shared()->try_borrow());
    // The latest answer is also kept in the shared state for others to read. The borrow can be
    // refused, hence the assertion before it is used.
    EXPECT_EQ(app.shared()->try_borrow()->repaint_delay, 33ms);
}

TEST(ActionDispatch, TheMetronomeAndReferenceWindowsOpenAndListeningFlipsTheOneSwitch) {
    AppRig r;
    // Swaps the rig's recording engine for a real engine link, because the listening switch is a
    // cell inside the engine's handle. The rest of the environment stays that of the rig.
    r.adjust = [&r](AppStart& start) {
        DocumentEnv env = r.rig.env();
        env.make_engine = [] { return make_engine_link(); };
        start.document = std::make_shared<Document>(Document::untitled(r.folders(), env));
    };
    App app = r.make();
    editors::Ui ui{};
    Document& doc = *app.document();
    // A reference into the engine owned by the document, so it is valid only while `app` keeps
    // this document open.
    const engine::F32Cell& heard = doc.engine->handle()->reference.on;
    log::testing::LogCapture log("ui");

    for (const Action action : { Action::MetronomeSettings, Action::ReferenceTrack }) {
        // Each action is paired with the flag of its own window; the flag also serves as the trace
        // label.
        const std::string_view flag =
            action == Action::MetronomeSettings ? k_metronome_window_open : k_reference_window_open;
        SCOPED_TRACE(flag);
        app.run_action(ui, action);
        EXPECT_TRUE(window_flag(ui, flag));
        app.run_action(ui, action);
        EXPECT_TRUE(window_flag(ui, flag)) << "an open window stays open";
        // Closes the window again, so the next checks start with both windows shut.
        set_window_flag(ui, flag, false);
    }

    // Without a song there is nothing to hear: the window opens instead.
    set_window_flag(ui, k_metronome_window_open, false);
    engine::store(heard, 0.0f);
    app.run_action(ui, Action::ListenToReference);
    EXPECT_TRUE(window_flag(ui, k_reference_window_open));
    // Shows that the fallback opens the reference window only, and the switch itself must stay at
    // 0.
    EXPECT_FALSE(window_flag(ui, k_metronome_window_open));
    EXPECT_EQ(engine::load(heard), 0.0f);

    set_window_flag(ui, k_reference_window_open, false);
    doc.history.project.reference = ReferenceTrack{ FilePath("ref.wav"), true };
    // The cell holds a float but is used as a switch, with one half as the border: 0.5 and above
    // counts as on and goes to 0, anything below goes to 1. Results are always exactly 0 or 1,
    // whatever was stored before.
    const std::pair<float, float> flips[] = { { 0.7f, 0.0f }, { 0.2f, 1.0f }, { 0.5f, 0.0f }, { 0.0f, 1.0f } };
    for (const auto& [before, after] : flips) {
        engine::store(heard, before);
        app.run_action(ui, Action::ListenToReference);
        EXPECT_EQ(engine::load(heard), after) << before;
    }
    EXPECT_FALSE(window_flag(ui, k_reference_window_open)) << "with a song only the switch moves";
    // Listening is a matter of monitoring, not an edit of the project, so there is nothing to
    // undo.
    EXPECT_TRUE(doc.history.undo_stack.empty());
    EXPECT_FALSE(log.contains("is not built yet"));
}

} // namespace
} // namespace orvella::ui::test
