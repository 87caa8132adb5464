/*
 * Builds a densely filled project for the file tests, and writes and reads test files as raw
 * bytes. rich_project works in order of dependency: sources and tracks come first, then the ids of
 * inserts and clips, then the records that name those ids. Local values are filled in completely
 * before they are copied into their owner. Lists that follow time are kept in rising order,
 * because the project must come back equal after loading.
 */
#include "support/project_file_fixture.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <stdlib.h>

namespace orvella::testing {

Project rich_project() {
    Project p = Project::create("Song \"one\"\t\u00e9\x01", 44100);
    // Both lists start at 0, so TempoMap has no first entry to supply. The 7/8 signature is at bar
    // index 8, after eight 4/4 bars, which is beat 32.
    p.tempo = TempoMap({ { 0.0, 120.0 }, { 16.5, 97.25 } }, { { 0, 4, 4 }, { 8, 7, 8 } });

    std::uint64_t source = p.alloc_id();
    p.sources[source] = Source{
        .path = "Audio Files/take 1.wav", .channels = 2, .sample_rate = 48000, .frames = 1234567
    };
    std::uint64_t frozen_source = p.alloc_id();
    p.sources[frozen_source] =
        Source{ .path = "/abs/frozen.wav", .channels = 1, .sample_rate = 96000, .frames = 42 };

    // All three tracks are added before track_mut hands out a reference, so no add_track call runs
    // while one is held. The vocal track later names the other two by id.
    std::uint64_t bus = p.add_track("Bus");
    std::uint64_t vca = p.add_track("VCA");
    std::uint64_t audio = p.add_track("Vocals");
    {
        Track& b = *p.track_mut(bus);
        b.kind = TrackKind::Bus;
        b.collapsed = true;
        b.console = Console{ ConsoleModel::Velvet, 62.5f };
    }
    p.track_mut(vca)->kind = TrackKind::Vca;

    // These ids are drawn before their records exist because several places share them: insert_id
    // is used by the insert, an automation lane, the prepared state and the mix snapshot.
    std::uint64_t insert_id = p.alloc_id();
    std::uint64_t branch_insert = p.alloc_id();
    std::uint64_t clip_effect = p.alloc_id();
    std::uint64_t clip_a = p.alloc_id();
    std::uint64_t clip_b = p.alloc_id();
    std::uint64_t take_clip = p.alloc_id();
    {
        Track& t = *p.track_mut(audio);
        // -3.1f has no exact binary form: widened to double it is about -3.0999999046, so a writer
        // that prints it as a double would not give the short text -3.1.
        t.gain_db = -3.1f;
        t.pan = 0.1f;
        t.mute = true;
        t.input = 3;
        t.stereo = true;
        t.armed = true;
        t.playlist = "Take lane";
        t.parent = bus;
        t.vca = vca;
        t.master_send = false;
        t.sends.push_back({ .target = bus, .gain_db = -12.5f, .pre_fader = true, .mute = false });
        // Together with 1e20f in the insert's parameters below, this brings in a very small and a
        // very large exponent.
        t.trim_db = 1e-7f;
        t.invert = true;
        t.automation_mode = AutomationMode::Latch;
        t.show_automation = true;
        t.show_takes = true;
        t.monitor = MonitorMode::Input;
        t.frozen = Frozen{ .source = frozen_source, .start = 480 };
        t.midi_out = "Port 1";
        t.fx_off = true;
        t.icon = "mic";
        t.height = 0.999f;
        t.record_source = RecordSource::Both;
        t.printed_from = vca;

        Insert channel{ .id = insert_id, .effect = "parallel", .bypass = true };
        channel.params = { { "mix", 0.3f }, { "b", 1e20f } };
        channel.state = "AAEC";
        channel.files = { { "ir", FilePath("IRs/hall.wav") } };
        channel.sidechain = bus;
        channel.monitor = true;
        channel.gain_db = -0.5f;
        Branch branch{ .name = "A", .inserts = {}, .gain_db = 2.0f, .mute = true, .solo = true };
        branch.inserts.push_back(
            Insert{ .id = branch_insert, .effect = "comp", .params = { { "ratio", 4.0f } } });
        // The braces copy branch, so its insert has to be pushed before this line. The second
        // branch covers one with an empty insert list.
        channel.branches = { branch, Branch{ .name = "B", .inserts = {} } };
        channel.macros = { "Drive", "Tone" };
        // This copies channel; a change made to the local after it would not reach the track.
        t.inserts.push_back(channel);

        AutomationLane gain_lane{
            .target = AutomationTarget::gain(), .enabled = false, .visible = true, .height = 2.5f
        };
        // The first point sets shape and tension, and the second leaves both at their defaults, so
        // the two forms sit side by side in one lane.
        gain_lane.points = {
            { .time = 0, .value = -6.0f, .shape = CurveShape::Smooth, .tension = -0.25f },
            { .time = 48000, .value = 0.0f }
        };
        t.automation.push_back(gain_lane);
        // The targets of these two lanes exist on this same track: the send to bus was added
        // above, and "mix" is a parameter of insert_id.
        t.automation.push_back(AutomationLane{ .target = AutomationTarget::send(bus) });
        t.automation.push_back(
            AutomationLane{ .target = AutomationTarget::param_of(insert_id, "mix") });

        // Offset 10 plus length 96000 stays well inside the source's 1234567 frames, and the fades
        // of 100 and 200 fit in the clip without meeting.
        Clip a{ .id = clip_a,
                .source = source,
                .name = "take\t\"1\"",
                .start = 1000,
                .offset = 10,
                .length = 96000,
                .gain_db = 1.5f,
                .fade_in = 100,
                .fade_out = 200 };
        a.fade_shape = FadeShape::SCurve;
        a.fade_out_shape = FadeShape::Fast;
        a.muted = true;
        a.stretch = 1.25;
        a.pitch = -2.0f;
        a.take = TakeInfo{
            .number = 3, .section = "Verse", .rating = 4, .clipped = 2, .dropouts = { 5, 9 }
        };
        a.inserts.push_back(Insert{ .id = clip_effect, .effect = "eq" });
        // The target is the clip's own "eq" insert, added just before, not one on the track.
        a.automation.push_back(
            AutomationLane{ .target = AutomationTarget::param_of(clip_effect, "gain") });
        // Each entry holds a different kind of repair. Only the first is switched off; the others
        // keep the default of on, and Clicks is left wholly at its defaults.
        AudioEdits edits;
        edits.entries.push_back(
            { .on = false,
              .repair = AudioEdits::Background{
                  .regions = { { 0, 10, -3.0f, 4 } }, .db = -20.0f, .threshold_db = -50.0f } });
        edits.entries.push_back({ .repair = AudioEdits::Phrases{ .regions = { { 1, 2 } } } });
        edits.entries.push_back({ .repair = AudioEdits::Breaths{ .regions = {}, .db = -9.0f } });
        edits.entries.push_back(
            { .repair = AudioEdits::Gain{ .regions = { { 3, 4 } }, .db = 2.0f } });
        edits.entries.push_back(
            { .repair = AudioEdits::Normalize{
                  .span = { 0, 500 }, .level = { AudioEdits::Level::Kind::Loudness, -14.0f } } });
        edits.entries.push_back({ .repair = AudioEdits::Clicks{} });
        edits.entries.push_back({ .repair = AudioEdits::Clipping{ .regions = { { 7, 8 } } } });
        edits.entries.push_back({ .repair = AudioEdits::Sibilants{ .regions = {}, .db = -4.5f } });
        edits.entries.push_back(
            { .repair = AudioEdits::Shorten{ .regions = { { 9, 99 } }, .keep = 480 } });
        edits.entries.push_back({ .repair = AudioEdits::Moves{ .hits = { { 100, 120 } } } });
        // The edits are wrapped after the last entry is in and before the clip is copied into the
        // track on the next line.
        a.edits = Shared<AudioEdits>(edits);
        t.clips.push_back(a);

        // This clip's content is its notes and controls, so it names source 0 rather than one of
        // the sources above. It starts at 200000, after the first clip ends at 97000, which keeps
        // the clips in order of start.
        Clip midi{ .id = clip_b,
                   .source = 0,
                   .name = "Pattern",
                   .start = 200000,
                   .offset = 0,
                   .length = 48000,
                   .gain_db = 0.0f };
        // The notes overlap, 0 to 10 and 5 to 6, but stay sorted by start. The second also sets
        // the channel, probability and mute that the first leaves at their defaults.
        midi.notes =
            Shared<NoteList>(NoteList{ { .start = 0, .length = 10, .key = 60, .velocity = 100 },
                                       { .start = 5,
                                         .length = 1,
                                         .key = 61,
                                         .velocity = 1,
                                         .channel = 9,
                                         .probability = 99,
                                         .muted = true } });
        midi.controls = Shared<ControlList>(
            ControlList{ { .time = 0, .controller = 129, .value = 0.25f, .channel = 2 } });
        midi.variations = { 1, 2, 1 };
        // Keys 10 and 9 sort differently as numbers and as text, where "10" comes before "9", so a
        // mix-up of the two orders can show.
        midi.variation_names = { { 10, "Ten" }, { 9, "Nine" } };
        t.clips.push_back(midi);

        Clip in_take{ .id = take_clip,
                      .source = source,
                      .name = "t",
                      .start = 0,
                      .offset = 0,
                      .length = 16,
                      .gain_db = 0.0f };
        // Only the number is set, in contrast to the fully filled take on the first clip.
        in_take.take = TakeInfo{ .number = 1 };
        t.takes.push_back(Playlist{ .name = "Take 1", .clips = { in_take } });
        // A playlist without clips covers the empty list.
        t.alternates.push_back(Playlist{ .name = "Empty", .clips = {} });

        Prepared prep{ .instrument = "vocal", .cleaned = true, .brought_out = true };
        // One list names the track's insert and the other the insert inside its branch, so both
        // ids belong to inserts that exist on this track.
        prep.inserts = { insert_id };
        prep.out_inserts = { branch_insert };
        prep.strip_gain = 1.5f;
        prep.pan = -0.25f;
        prep.console_set = true;
        prep.console = Console{ ConsoleModel::Iron, 50.0f };
        prep.space = true;
        prep.trim = 0.0f;
        prep.gain = -1.0f;
        prep.hands = { "eq" };
        prep.strip = { { "gate_on", 1.0f } };
        // The console is empty here while prep.console is set, which covers both the absent and
        // the present form.
        prep.bypassed = Bypassed{ .switches = { { "comp_on", 1.0f } },
                                  .inserts = { insert_id },
                                  .ride = true,
                                  .send = true,
                                  .pan = 0.5f,
                                  .console = std::nullopt,
                                  .trim = 2.0f,
                                  .gain = 3.0f };
        t.prepared = prep;
    }

    p.master.gain_db = -0.1f;
    std::uint64_t master_insert = p.alloc_id();
    p.master.inserts.push_back(
        Insert{ .id = master_insert, .effect = "limiter", .params = { { "ceiling", -1.0f } } });
    p.master.automation.push_back(
        AutomationLane{ .target = AutomationTarget::mute(),
                        .points = { { .time = 5, .value = 1.0f, .shape = CurveShape::Step } } });
    // Both fields name the limiter, the only insert on the master, so its id must be drawn and the
    // insert added first.
    p.master.headroom =
        Headroom{ .trim = master_insert, .makeup = master_insert, .makeup_gain = 0.75f };
    p.master.fx_off = true;
    p.master.automation_mode = AutomationMode::Trim;

    // The punch range of 48000 to 72000 lies inside the loop of 0 to 96000, and both run forward.
    p.loop_range = SampleRange{ 0, 96000 };
    p.punch_range = SampleRange{ 48000, 72000 };
    std::uint64_t m1 = p.alloc_id();
    std::uint64_t m2 = p.alloc_id();
    p.markers = { { m1, 0, "Intro" }, { m2, 48000, "Verse" } };
    p.midi_map.push_back({ .channel = 1,
                           .controller = 7,
                           .track = audio,
                           .target = AutomationTarget::gain(),
                           .min = -60.0f,
                           .max = 6.0f });
    // This mapping has no track, since its target is the master's limiter; the one above names a
    // track. Both keep min below max.
    p.midi_map.push_back({ .channel = 0,
                           .controller = 10,
                           .track = std::nullopt,
                           .target = AutomationTarget::param_of(master_insert, "ceiling"),
                           .min = 0.0f,
                           .max = 1.0f });
    // The groups add up to 7, the same count as the 7/8 signature in the tempo map.
    p.metronome = MetronomeSettings{ .enabled = true,
                                     .gain_db = -12.0f,
                                     .count_in = 2,
                                     .sound = MetronomeSound::HiHat,
                                     .subdivision = 2,
                                     .accent = false,
                                     .compound = false,
                                     .groups = "2+2+3",
                                     .recording_only = true,
                                     .pre_roll = 1 };
    p.groups.push_back(TrackGroup{ .name = "Drums",
                                   .color = { 1, 2, 3 },
                                   .tracks = { audio, bus },
                                   .active = true,
                                   .gain = true,
                                   .edit = true });
    p.groups_off = true;
    MixSnapshot snap{ .name = "Mix A", .master_gain_db = -2.0f };
    // The stored values differ from the live ones, for example pan 0.5 against 0.1 and mix 0.5
    // against 0.3, so snapshot and track state cannot be confused unnoticed.
    snap.tracks[audio] = StripState{ .gain_db = -3.0f,
                                     .pan = 0.5f,
                                     .mute = true,
                                     .solo = false,
                                     .sends = { { bus, { -6.0f, true } } } };
    snap.inserts[insert_id] = InsertState{ .bypass = true, .params = { { "mix", 0.5f } } };
    p.snapshots.push_back(snap);
    p.all_fx_off = true;
    p.all_fx_matched = true;
    p.reference = ReferenceTrack{ .path = "/refs/ref.wav", .matched = true };
    p.loop_off = true;
    p.loop_fixed = true;
    p.console = Console{ ConsoleModel::Discrete, 50.5f };
    p.console_noise = true;
    p.console_off = true;
    // nlohmann::json turns a braced list into an object when every element is a pair that starts
    // with a string; the inner list of three values becomes an array.
    p.extensions["zeta"] = JsonValue{ nlohmann::json{
        { "b", 1 }, { "a", -2 }, { "c", 2.5 }, { "d", { true, nullptr, "x" } } } };
    // Parentheses make this a plain number, where braces could wrap it in an array. The value is
    // the largest 64-bit unsigned integer, which fits neither a signed 64-bit integer nor a double
    // exactly.
    p.extensions["alpha"] = JsonValue{ nlohmann::json(std::uint64_t{ 18446744073709551615ull }) };
    // The gap above the highest id shows whether the stored counter is kept; one recomputed as
    // highest id plus one would come out lower.
    p.next_id += 5;
    return p;
}

// Binary mode keeps line endings as given, and an existing file is replaced. A failed open throws
// nothing.
void write_text(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// An empty file and a missing one both give "": inserting a buffer that yields no characters only
// sets the fail bit on s, and str() still returns what is there.
std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace orvella::testing
