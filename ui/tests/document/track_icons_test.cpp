#include "orvella/ui/document/track_icons.hpp"
#include "document/track_operations.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors_testing/english_after.hpp>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace orvella::ui {
namespace {

using I = TrackIcon;

Track track_of(std::uint64_t id, std::string name, TrackKind kind = TrackKind::Audio) {
    Track t;
    t.id = id;
    t.name = std::move(name);
    t.kind = kind;
    return t;
}

Insert insert_of(std::string effect) {
    Insert i;
    i.effect = std::move(effect);
    return i;
}

Clip audio_clip() {
    Clip c;
    c.length = 48000;
    return c;
}

Clip midi_clip(bool with_note) {
    Clip c = audio_clip();
    NoteList notes;
    if (with_note)
        notes.push_back(Note{});
    c.notes = Shared<NoteList>(std::move(notes));
    return c;
}

Project project_of(std::vector<Track> tracks) {
    Project p = Project::create("Icons", 48000);
    for (Track& t : tracks)
        p.tracks.emplace_back(std::move(t));
    p.next_id = 1000;
    return p;
}

/** The guess for one track alone in its project. */
TrackIcon guess(Track t) {
    const Project p = project_of({ std::move(t) });
    return guess_track_icon(p, *p.tracks.front(), 0);
}

TEST(TrackIconTable, KeysGlyphsAndLabelsFollowTheTableOrder) {
    std::set<std::string_view> keys;
    std::set<char32_t> points;
    for (std::size_t i = 0; i < track_icon_count; ++i) {
        const TrackIcon icon = *track_icon_at(i);
        keys.insert(track_icon_key(icon));
        points.insert(track_icon_code_point(icon));
        EXPECT_EQ(track_icon_of_key(track_icon_key(icon)), icon);
        // One private-use character, three bytes of UTF-8.
        const std::string_view glyph = track_icon_glyph(icon);
        ASSERT_EQ(glyph.size(), 3u);
        const char32_t decoded = (char32_t(glyph[0] & 0x0F) << 12) | (char32_t(glyph[1] & 0x3F) << 6) |
                                 char32_t(glyph[2] & 0x3F);
        EXPECT_EQ(decoded, track_icon_code_point(icon));
    }
    EXPECT_EQ(keys.size(), track_icon_count);
    EXPECT_EQ(points.size(), track_icon_count);
    EXPECT_FALSE(track_icon_at(track_icon_count).has_value());

    EXPECT_EQ(track_icon_key(I::Waveform), "waveform");
    EXPECT_EQ(track_icon_key(I::RackTom), "rack_tom");
    EXPECT_EQ(track_icon_key(I::Cue), "cue");
    EXPECT_EQ(track_icon_code_point(I::Kick), 0xE908u);
    EXPECT_EQ(track_icon_code_point(I::Cue), 0xE0F1u);
    EXPECT_EQ(track_icon_label(I::Kick), "Kick");
    EXPECT_EQ(track_icon_label(I::Cue), "Cue mix");
    EXPECT_EQ(track_icon_label(static_cast<TrackIcon>(30)), "Other instrument");
    EXPECT_EQ(track_icon_label(static_cast<TrackIcon>(255)), "Other instrument");
    EXPECT_TRUE(track_icon_glyph(static_cast<TrackIcon>(30)).empty());
    // Stored names match byte for byte.
    EXPECT_FALSE(track_icon_of_key("Kick").has_value());
    EXPECT_FALSE(track_icon_of_key("kick ").has_value());
    EXPECT_FALSE(track_icon_of_key("").has_value());
}

TEST(TrackIconTable, LabelsAreTranslatedWhenFrenchIsActive) {
    editors::testing::EnglishAfter english;
    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    for (std::size_t i = 0; i < track_icon_count; ++i) {
        const TrackIcon icon = *track_icon_at(i);
        editors::set_language(editors::InterfaceLanguage::English);
        const std::string english_label(track_icon_label(icon));
        editors::set_language(editors::InterfaceLanguage::French);
        SCOPED_TRACE(english_label);
        // Every label has its French entry (two are the same words).
        if (english_label != "Bus" && english_label != "Audio") {
            EXPECT_NE(track_icon_label(icon), english_label);
        }
    }
    EXPECT_EQ(track_icon_label(I::Cue), "Mix de retour");
}

TEST(GuessTrackIcon, NamesGiveTheirIcons) {
    struct Case {
        const char* name;
        TrackIcon icon;
    };
    const Case cases[] = {
        // A numbered tom is a rack tom, however it is spelled.
        { "Tom 1", I::RackTom },
        { "tom1", I::RackTom },
        { "T1", I::RackTom },
        { "t12", I::RackTom },
        // Tom with floor or bass (French basse) is the floor tom.
        { "Floor Tom", I::FloorTom },
        { "tom basse", I::FloorTom },
        { "Tom 3 floor", I::FloorTom },
        // The kick rules come before the table: caisse alone is a snare word.
        { "Grosse caisse", I::Kick },
        { "Bass Drum", I::Kick },
        { "Bass DI", I::Bass },
        { "kick_in", I::Kick },
        // Plural drums do not make a kick; drums (row 13) come before bass.
        { "bass drums", I::Drums },
        // An earlier row wins: vox (5) before lead (19).
        { "Lead Vox", I::Vocals },
        { "Synth Lead", I::Synth },
        { "Room mics", I::Drums },
        { "OH L", I::Cymbals },
        { "Hats 2", I::Hihat },
        // Folded accents and full lower-casing: Ö becomes o, É becomes e.
        { "Chöeurs", I::Choir },
        { "CHÖEURS", I::Choir },
        { "Électrique 2", I::Electric },
        { "Guitare Acoustique", I::Guitar },
        // Digits-only words still count: 808 is a sub word, 909 a machine.
        { "808", I::Sub },
        { "TR 909", I::DrumMachine },
        { "Click", I::Click },
        { "Casque Batteur", I::Cue },
        { "Voice Over host", I::Speech },
        { "Plate verb", I::Fx },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(guess(track_of(1, c.name)), c.icon);
    }
}

TEST(GuessTrackIcon, InsertsKindsNotesAndPlaceDecideWhenNoWordDoes) {
    // The amp turns an acoustic guitar electric, and decides for a name
    // that says nothing.
    Track acoustic = track_of(1, "Acoustic Gtr");
    acoustic.inserts = { insert_of("eq"), insert_of("amp_rig") };
    EXPECT_EQ(guess(acoustic), I::Electric);
    Track plain_amp = track_of(1, "Take 3");
    plain_amp.inserts = { insert_of("eq"), insert_of("amp_rig") };
    EXPECT_EQ(guess(plain_amp), I::Electric);

    // œ is no folded letter: "chœurs" matches nothing and the clips decide.
    Track ligature = track_of(1, "chœurs");
    ligature.clips = { audio_clip() };
    EXPECT_EQ(guess(ligature), I::Waveform);

    EXPECT_EQ(guess(track_of(1, "Group A", TrackKind::Bus)), I::Folder);
    EXPECT_EQ(guess(track_of(1, "Group A", TrackKind::Vca)), I::Bus);
    EXPECT_EQ(guess(track_of(1, "", TrackKind::Bus)), I::Folder);

    Track audio = track_of(1, "Audio 1");
    audio.clips = { audio_clip(), audio_clip() };
    EXPECT_EQ(guess(audio), I::Waveform);
    EXPECT_EQ(guess(track_of(1, "Audio 1")), I::Waveform);
    EXPECT_EQ(guess(track_of(1, "")), I::Waveform);

    // Only the first insert names the instrument.
    Track machine = track_of(1, "Audio 2");
    machine.inserts = { insert_of("drums"), insert_of("synth") };
    EXPECT_EQ(guess(machine), I::DrumMachine);
    Track instrument = track_of(1, "Audio 2");
    instrument.inserts = { insert_of("synth") };
    EXPECT_EQ(guess(instrument), I::Synth);
    Track effect_first = track_of(1, "Audio 2");
    effect_first.inserts = { insert_of("eq"), insert_of("drums") };
    EXPECT_EQ(guess(effect_first), I::Waveform);

    // Notes make a synth; an empty MIDI clip does not.
    Track notes = track_of(1, "Audio 3");
    notes.clips = { audio_clip(), midi_clip(true) };
    EXPECT_EQ(guess(notes), I::Synth);
    Track empty_midi = track_of(1, "Audio 3");
    empty_midi.clips = { midi_clip(false) };
    EXPECT_EQ(guess(empty_midi), I::Waveform);
}

TEST(GuessTrackIcon, ParentsChildrenAndSendsComeAfterTheTrackItself) {
    // A track that says nothing takes its bus's icon unless that is generic.
    Track kick_bus = track_of(1, "Kick bus", TrackKind::Bus);
    Track under_kick = track_of(2, "Audio 2");
    under_kick.parent = 1;
    Track plain_bus = track_of(3, "Group", TrackKind::Bus);
    Track under_plain = track_of(4, "Audio 4");
    under_plain.parent = 3;
    under_plain.clips = { audio_clip() };
    Track return_track = track_of(5, "Return");
    Track sender = track_of(6, "Audio 6");
    sender.sends = { TrackSend{ 5 } };
    Track holder = track_of(7, "Audio 7");
    Track child = track_of(8, "Audio 8");
    child.parent = 7;
    Track orphan = track_of(9, "Audio 9");
    orphan.parent = 77; // no such track
    const Project p = project_of({ kick_bus, under_kick, plain_bus, under_plain, return_track, sender, holder, child,
                                   orphan });
    const auto at = [&](std::uint64_t id) { return guess_track_icon(p, *p.track(id), 0); };
    EXPECT_EQ(at(2), I::Kick);
    EXPECT_EQ(at(4), I::Waveform); // the bus says folder: its clips decide
    EXPECT_EQ(at(5), I::Bus);      // fed by a send
    EXPECT_EQ(at(7), I::Folder);   // has a child
    EXPECT_EQ(at(9), I::Waveform);
}

TEST(GuessTrackIcon, ParentsAreFollowedFourLevelsAndLoopsEnd) {
    // A chain 1 → 2 → ... → 6 of nameless tracks above a named one: the
    // guesses at depths 0 to 3 follow their parent, the one at depth 4 does not.
    const auto chain = [](std::uint64_t named_at) {
        std::vector<Track> tracks;
        for (std::uint64_t id = 1; id <= 6; ++id) {
            Track t = track_of(id, id == named_at ? "Kick" : "Audio");
            if (id < 6)
                t.parent = id + 1;
            tracks.push_back(std::move(t));
        }
        return project_of(std::move(tracks));
    };
    const Project reached = chain(5);
    EXPECT_EQ(guess_track_icon(reached, *reached.track(1), 0), I::Kick);
    const Project too_far = chain(6);
    EXPECT_EQ(guess_track_icon(too_far, *too_far.track(1), 0), I::Waveform);
    EXPECT_EQ(guess_track_icon(too_far, *too_far.track(2), 0), I::Kick);

    // Two tracks that name each other as parent.
    Track a = track_of(1, "Audio", TrackKind::Audio);
    Track b = track_of(2, "Audio", TrackKind::Audio);
    a.parent = 2;
    b.parent = 1;
    const Project loop = project_of({ a, b });
    EXPECT_EQ(guess_track_icon(loop, *loop.track(1), 0), I::Folder);
    // Two buses in a loop stop at their kind.
    a.kind = b.kind = TrackKind::Bus;
    const Project buses = project_of({ a, b });
    EXPECT_EQ(guess_track_icon(buses, *buses.track(1), 0), I::Folder);
    EXPECT_EQ(track_icon(buses, *buses.track(2)), I::Folder);
}

TEST(TrackIconChoice, AChosenKeyThenTheRoleCorrectThePicture) {
    const auto icon_of = [](std::string name, std::optional<std::string> key, std::optional<std::string> role) {
        Track t = track_of(1, std::move(name));
        t.icon = std::move(key);
        if (role) {
            t.prepared = Prepared{};
            t.prepared->instrument = *role;
        }
        const Project p = project_of({ std::move(t) });
        return track_icon(p, *p.tracks.front());
    };
    EXPECT_EQ(icon_of("Audio 1", "kick", std::nullopt), I::Kick);
    EXPECT_EQ(static_cast<int>(icon_of("Audio 1", "kick", std::nullopt)), 5);
    EXPECT_EQ(icon_of("Pad", "kick", "synth"), I::Kick);          // the choice beats the role
    EXPECT_EQ(icon_of("Lead Vox", "Kick", std::nullopt), I::Vocals); // no key: the guess
    EXPECT_EQ(icon_of("Lead Vox", "ukulele", std::nullopt), I::Vocals);

    EXPECT_EQ(icon_of("Piano", std::nullopt, "synth"), I::Synth);
    EXPECT_EQ(icon_of("Pad", std::nullopt, "synth"), I::Pad); // the guess the role keeps
    EXPECT_EQ(icon_of("Return A", std::nullopt, "space_plate"), I::Fx);
    EXPECT_EQ(icon_of("Return B", std::nullopt, "space"), I::Fx);
    EXPECT_EQ(icon_of("Podcast host", std::nullopt, "vocal_male"), I::Speech);
    EXPECT_EQ(icon_of("Audio 1", std::nullopt, "whistling"), I::Vocals);
    EXPECT_EQ(icon_of("Floor Tom", std::nullopt, "toms"), I::FloorTom);
    EXPECT_EQ(icon_of("Tom 1", std::nullopt, "toms"), I::RackTom);
    EXPECT_EQ(icon_of("808", std::nullopt, "bass"), I::Sub);
    EXPECT_EQ(icon_of("Audio 1", std::nullopt, "cajon"), I::Drums);
    EXPECT_EQ(icon_of("TR 909", std::nullopt, "claps"), I::DrumMachine);
    EXPECT_EQ(icon_of("Audio 1", std::nullopt, "tambourine"), I::Bells);
    EXPECT_EQ(icon_of("Sax", std::nullopt, "brass"), I::Winds);
    EXPECT_EQ(icon_of("Audio 1", std::nullopt, "backing_vocals"), I::Choir);
    EXPECT_EQ(icon_of("Synth Lead", std::nullopt, "other"), I::Synth);
    EXPECT_EQ(icon_of("Synth Lead", std::nullopt, "unknown_role"), I::Synth);
    EXPECT_EQ(icon_of("Synth Lead", std::nullopt, ""), I::Synth);
}

TEST(NewBusName, NamesTheBusAfterTheIconsItsTracksShare) {
    Track kick = track_of(1, "Kick In");
    Track snare = track_of(2, "Snare top");
    Track machine = track_of(3, "Audio 3");
    machine.inserts = { insert_of("drums") };
    Track vox_a = track_of(4, "Lead Vox");
    Track vox_b = track_of(5, "Vox double");
    Track audio = track_of(6, "Audio 6");
    audio.clips = { audio_clip() };
    Track audio_b = track_of(7, "Audio 7");
    audio_b.clips = { audio_clip() };
    const Project p = project_of({ kick, snare, machine, vox_a, vox_b, audio, audio_b });
    EXPECT_EQ(new_bus_name(p, { 1, 2, 3 }), "Drums");
    EXPECT_EQ(new_bus_name(p, { 1, 99 }), "Drums");
    EXPECT_EQ(new_bus_name(p, { 4, 5 }), "Vocals");
    EXPECT_EQ(new_bus_name(p, { 6, 7 }), "Bus 1"); // the plain audio icon names nothing
    EXPECT_EQ(new_bus_name(p, { 4, 6 }), "Bus 1");
    EXPECT_EQ(new_bus_name(p, {}), "Bus 1");

    // A name in use gives way to the numbered one.
    Track drums_bus = track_of(8, "Drums", TrackKind::Bus);
    Track bus_one = track_of(9, "Bus 1", TrackKind::Bus);
    const Project taken = project_of({ kick, snare, drums_bus, bus_one });
    EXPECT_EQ(new_bus_name(taken, { 1, 2 }), "Bus 2");
}

} // namespace
} // namespace orvella::ui
