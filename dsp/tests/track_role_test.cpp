/*
 * Pins down how track roles are looked up by id, guessed from a track name and an optional pitch,
 * corrected by measurements, and sorted into groups and families. The tests are tables of inputs
 * with expected ids, so a changed keyword, threshold or enum order shows up as a failing row. The
 * role's index ties the parts together: the id list, the Kind values and the group table must all
 * run in the same order.
 */
#include "orvella/dsp/track_role.hpp"

#include <gtest/gtest.h>

namespace orvella::dsp {
namespace {

using Kind = TrackRole::Kind;

// Turns an absent role into the text "none", so that guesses that fail can sit in the same table
// as those that succeed.
std::string id_of(std::optional<TrackRole> role) { return role ? std::string(role->id()) : "none"; }

// Lookup is exact: a capital letter or a trailing space finds nothing. The fixed indices 2 and 23
// catch a reordered id list, which the loop alone would accept because it only compares the list
// with itself. The loop also catches a duplicate id, as one of the two would come back with the
// other's index.
TEST(TrackRole, IdsRoundTripByIndex) {
    EXPECT_FALSE(TrackRole::from_id("Kick"));
    EXPECT_FALSE(TrackRole::from_id("kick "));
    ASSERT_TRUE(TrackRole::from_id("kick"));
    EXPECT_EQ(TrackRole::from_id("kick")->index(), 2);
    EXPECT_EQ(TrackRole::from_id("whistling")->index(), 23);
    for (std::size_t i = 0; i < TrackRole::count; ++i)
        EXPECT_EQ(TrackRole::from_id(TrackRole::ids[i])->index(), i);
}

TEST(TrackRole, GuessFromTheName) {
    struct Case { const char* name; std::optional<float> pitch; const char* expect; };
    // Case and accents do not matter, and longer phrases win over single words: "Bass Drum 2" is a
    // kick although "Bass" alone is a bass. Pitch only settles what the name leaves open. Plain
    // "Vocals" becomes male at 120 Hz, female at 220 Hz and whistling at 750 Hz, and falls back to
    // male without a pitch, while "Vocals homme" stays male even at 220 Hz.
    const Case cases[] = {
        { "Grosse Caisse", {}, "kick" },        { "Bass Drum 2", {}, "kick" },
        { "HH Close", {}, "hihat" },            { "Hi-Hat", {}, "hihat" },
        { "Djembé 1", {}, "hand_drums" },       { "DJEMBÉ", {}, "hand_drums" },
        { "Ukulele", {}, "acoustic_guitar" },   { "Gtr DI", {}, "electric_guitar" },
        { "Guitar folk", {}, "acoustic_guitar" }, { "Ac Gtr", {}, "acoustic_guitar" },
        { "Choir", {}, "backing_vocals" },      { "Vocals", {}, "vocal_male" },
        { "Vocals", 220.0f, "vocal_female" },   { "Vocals", 750.0f, "whistling" },
        { "Vocals", 120.0f, "vocal_male" },     { "Vocals homme", 220.0f, "vocal_male" },
        { "Lead Vox femme", {}, "vocal_female" }, { "Untitled 3", {}, "none" },
        { "OH L", {}, "overheads" },            { "Bass", {}, "bass" },
        { "Caisse claire", {}, "snare" },       { "Cajón", {}, "cajon" },
        { "Snare_Top", {}, "snare" },           { "Kickstart", {}, "none" }, // words match whole
        { "Flûte", {}, "brass" },               { "Rhodes", {}, "keys" },
        { "", {}, "none" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(id_of(TrackRole::guess(c.name, c.pitch)), c.expect);
    }
}

TEST(TrackRole, LeadNames) {
    struct Case { const char* name; bool lead; };
    // The keywords count as whole words, with the hyphen as a separator, so "Lead-Vox" matches
    // while "Leader" and "Mainstream" do not.
    const Case cases[] = { { "Lead-Vox", true }, { "Leader", false }, { "LV 2", true },
                           { "Voix principale", true }, { "Mainstream", false }, { "", false } };
    for (const Case& c : cases)
        EXPECT_EQ(is_lead_name(c.name), c.lead) << c.name;
}

TEST(TrackRole, RefineByMeasurement) {
    // Pairs of frequency in Hz and level in dB. Only the 8 and 12 kHz peaks may count: their
    // powers add up to 0.0025 + 0.0020 = 0.0045, or -23.5 dB. If the 0 dB peak at 3 kHz counted as
    // well, the sum would be about 0 dB.
    const std::pair<float, float> bright[] = { { 8000.0f, -26.0f }, { 12000.0f, -27.0f }, { 3000.0f, 0.0f } };
    // Strong peaks that lie just outside the counted band on both sides, at 6.1 and 16.6 kHz, so
    // they must not turn the guitar acoustic.
    const std::pair<float, float> dull[] = { { 3000.0f, 0.0f }, { 6100.0f, -3.0f }, { 16600.0f, 0.0f } };
    struct Case { Kind role; RoleMeasurements m; Kind expect; };
    // The pitch limit for whistling includes 700 Hz itself, while 699 Hz leaves the role alone.
    // Missing measurements change nothing, and keys keep their role even when both measurements
    // would move a guitar or a voice.
    const Case cases[] = {
        { Kind::ElectricGuitar, { bright, {} }, Kind::AcousticGuitar }, // -23.5 dB of peaks up there
        { Kind::ElectricGuitar, { dull, {} }, Kind::ElectricGuitar },
        { Kind::ElectricGuitar, { {}, {} }, Kind::ElectricGuitar },
        { Kind::VocalFemale, { {}, 700.0f }, Kind::Whistling },
        { Kind::BackingVocals, { {}, 699.0f }, Kind::BackingVocals },
        { Kind::VocalMale, { {}, {} }, Kind::VocalMale },
        { Kind::Keys, { bright, 900.0f }, Kind::Keys },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrackRole{ c.role }.refine(c.m).id(), TrackRole{ c.expect }.id()) << TrackRole{ c.role }.id();
}

TEST(TrackRole, GroupsAndFamilies) {
    // Every role, in index order: its group for family buses and its family name.
    struct Case { Kind group; const char* family; };
    // A group is itself a role, so the snare maps to drums and the acoustic guitar to the electric
    // one. Family is coarser: hand percussion has its own group but still belongs to "Other". The
    // array is sized by the role count, so a surplus row does not compile.
    const Case cases[TrackRole::count] = {
        { Kind::BackingVocals, "Other" },  { Kind::BackingVocals, "Other" },  // vocal_male, vocal_female
        { Kind::Drums, "Drums" },          { Kind::Drums, "Drums" },          // kick, snare
        { Kind::Drums, "Drums" },          { Kind::Drums, "Drums" },          // toms, hihat
        { Kind::Drums, "Drums" },          { Kind::Drums, "Drums" },          // overheads, drums
        { Kind::Bass, "Other" },           { Kind::ElectricGuitar, "Other" }, // bass, electric_guitar
        { Kind::ElectricGuitar, "Other" }, { Kind::Keys, "Other" },           // acoustic_guitar, keys
        { Kind::Keys, "Other" },           { Kind::Strings, "Other" },        // synth, strings
        { Kind::Strings, "Other" },        { Kind::Other, "Other" },          // brass, other
        { Kind::BackingVocals, "Other" },  { Kind::HandDrums, "Other" },      // backing_vocals, hand_drums
        { Kind::HandDrums, "Other" },      { Kind::HandDrums, "Other" },      // cajon, shaker
        { Kind::HandDrums, "Other" },      { Kind::HandDrums, "Other" },      // tambourine, cowbell
        { Kind::HandDrums, "Other" },      { Kind::BackingVocals, "Other" },  // claps, whistling
    };
    for (std::size_t i = 0; i < TrackRole::count; ++i) {
        // The cast relies on the Kind values running from 0 upwards in the same order as the rows
        // above.
        const TrackRole role { static_cast<Kind>(i) };
        SCOPED_TRACE(role.id());
        EXPECT_EQ(role.group().id(), TrackRole{ cases[i].group }.id());
        EXPECT_EQ(role.family(), cases[i].family);
    }
}

} // namespace
} // namespace orvella::dsp
