// Media keys: what a clip is looked up under, and the texts that carry edits
// and stretch through the pool to the loaders.

#include "orvella/engine/media/media_key.hpp"

#include "orvella/core/media_key.hpp"
#include "orvella/core/siphash.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace orvella::engine {
namespace {

// With on false the list still holds one entry, so code that only asks whether entries is empty
// would take it for a real edit.
Shared<AudioEdits> gain_edits(bool on, float db = 6.0f) {
    AudioEdits edits;
    edits.entries.push_back({ on, AudioEdits::Gain{ { { 0, 100, std::nullopt, std::nullopt } }, db } });
    return Shared<AudioEdits>(std::move(edits));
}

// The ids are inserted out of order, which lets the listing test see that paths come out by
// ascending id. Source 3 has a relative path, to be resolved against the project file, and no test
// clip uses source 7.
Project project_with_sources() {
    Project project;
    project.sources[3] = Source{ FilePath("Audio Files/b.wav"), 2, 48000, 100 };
    project.sources[1] = Source{ FilePath("/abs/a.wav"), 2, 48000, 100 };
    project.sources[7] = Source{ FilePath("/abs/unused.wav"), 1, 44100, 10 };
    return project;
}

TEST(MediaKey, ClipKeysCarryEditsAndStretchOnlyWhenTheyChangeTheSound) {
    const Project project = project_with_sources();
    // The cases below build their own gain_edits(true) and must arrive at this same key, so the
    // key has to follow from the content of the edits and not from which Shared box holds them.
    const std::string edited = register_edited_source("/abs/a.wav", gain_edits(true));
    struct Case {
        const char* name;
        double stretch;
        float pitch;
        std::optional<Shared<AudioEdits>> edits;
        std::string key;
    };
    // Stretch and pitch share one suffix: if either differs from neutral both are written, with
    // six and three decimals. Deviations within 1e-9 for stretch and 1e-6 for pitch count as
    // neutral, and the edits suffix comes before the stretch suffix.
    const Case cases[] = {
        { "neutral", 1.0, 0.0f, std::nullopt, "/abs/a.wav" },
        { "stretch 1.5", 1.5, 0.0f, std::nullopt, "/abs/a.wav#orvella-stretch=1.500000,0.000" },
        { "stretch and pitch", 1.25, -2.0f, std::nullopt, "/abs/a.wav#orvella-stretch=1.250000,-2.000" },
        { "pitch alone", 1.0, 0.5f, std::nullopt, "/abs/a.wav#orvella-stretch=1.000000,0.500" },
        { "stretch within 1e-9", 1.0 + 5e-10, 0.0f, std::nullopt, "/abs/a.wav" },
        { "pitch within 1e-6", 1.0, 5e-7f, std::nullopt, "/abs/a.wav" },
        { "edits all off", 1.0, 0.0f, gain_edits(false), "/abs/a.wav" },
        { "edits on", 1.0, 0.0f, gain_edits(true), edited },
        { "edits then stretch", 2.0, 0.0f, gain_edits(true), edited + "#orvella-stretch=2.000000,0.000" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clip clip;
        clip.source = 1;
        clip.stretch = c.stretch;
        clip.pitch = c.pitch;
        clip.edits = c.edits;
        EXPECT_EQ(clip_media_path(project, "/p/song.kesto", clip), c.key);
    }
    EXPECT_TRUE(std::regex_match(edited, std::regex("/abs/a\\.wav#orvella-edits=[0-9a-f]{16}")));

    // A relative source is joined to the folder of the project file, so /p/song.kesto gives /p/.
    // Without a project path it stays relative, and a clip whose source id is not in the project
    // has no key at all.
    Clip relative;
    relative.source = 3;
    EXPECT_EQ(clip_media_path(project, "/p/song.kesto", relative), "/p/Audio Files/b.wav");
    EXPECT_EQ(clip_media_path(project, std::nullopt, relative), "Audio Files/b.wav");
    Clip orphan;
    orphan.source = 99;
    EXPECT_EQ(clip_media_path(project, std::nullopt, orphan), std::nullopt);
}

// Of the five clips only the first adds a path. plain and edits_off reduce to source 3, which is
// already listed, same repeats the first clip's key, and orphan points to a source that does not
// exist. That leaves three sources, the reference and one variant.
TEST(MediaKey, ProjectListsEverySourceThenTheReferenceThenEachClipVariantOnce) {
    Project project = project_with_sources();
    project.reference = ReferenceTrack{ FilePath("ref.flac"), false };
    Track track;
    Clip stretched;
    stretched.source = 1;
    stretched.stretch = 1.5;
    Clip same = stretched;
    Clip plain;
    plain.source = 3;
    Clip edits_off;
    edits_off.source = 3;
    edits_off.edits = gain_edits(false);
    Clip orphan = stretched;
    orphan.source = 99;
    track.clips = { stretched, plain, same, edits_off, orphan };
    project.tracks.push_back(Shared<Track>(track));

    const std::vector<std::string> expected = {
        "/abs/a.wav", "/p/Audio Files/b.wav", "/abs/unused.wav", "/p/ref.flac",
        "/abs/a.wav#orvella-stretch=1.500000,0.000",
    };
    EXPECT_EQ(project_media_paths(project, "/p/song.kesto"), expected);
}

TEST(MediaKey, KeysCompareAndHashAsPaths) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // Doubled slashes, "." parts and a trailing slash make no difference, but a leading slash
    // does, and so does where the parts are divided: /a/b.wav is not /ab.wav. A suffix stays part
    // of the compared key.
    const Case cases[] = {
        { "/a//b.wav", "/a/b.wav", true },
        { "/a/./b.wav", "/a/b.wav", true },
        { "/a/b/", "/a/b", true },
        { "a/b.wav", "/a/b.wav", false },
        { "/a/b.wav", "/ab.wav", false },
        { "/a/b.wav#orvella-stretch=1.500000,0.000", "/a//b.wav#orvella-stretch=1.500000,0.000", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " | " + c.b);
        EXPECT_EQ(MediaKeyEqual{}(c.a, c.b), c.same);
        // Equal keys must hash alike or a hash table would miss them. Unequal keys may collide, so
        // nothing is required of their hashes.
        if (c.same) {
            EXPECT_EQ(MediaKeyHash{}(c.a), MediaKeyHash{}(c.b));
        }
    }
}

TEST(MediaKey, SplittingFindsPathAndStretch) {
    struct Case {
        std::string key;
        std::string path;
        std::optional<std::pair<double, float>> stretch;
    };
    // Both suffixes are cut from the path, but a stretch suffix counts only if it holds two
    // readable numbers. With the pitch missing or a value that is no number, the whole key is kept
    // as the path and no stretch is reported.
    const Case cases[] = {
        { "/a/b.wav", "/a/b.wav", std::nullopt },
        { "/a/b.wav#orvella-stretch=1.500000,-2.000", "/a/b.wav", std::pair(1.5, -2.0f) },
        { "/a/b.wav#orvella-edits=00000000000000ab#orvella-stretch=0.500000,0.000", "/a/b.wav",
          std::pair(0.5, 0.0f) },
        { "/a/b.wav#orvella-edits=00000000000000ab", "/a/b.wav", std::nullopt },
        { "/a/b.wav#orvella-stretch=1.5", "/a/b.wav#orvella-stretch=1.5", std::nullopt },
        { "/a/b.wav#orvella-stretch=x,0", "/a/b.wav#orvella-stretch=x,0", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const SplitMediaKey split = split_media_key(c.key);
        EXPECT_EQ(split.path, c.path);
        EXPECT_EQ(split.stretch, c.stretch);
    }
}

// A lookup has three outcomes: the registered edits, success with no value for a key without an
// edits suffix, and an error for a suffix that cannot be resolved. A stretch suffix after the
// edits does not disturb the lookup, and the result is the very box that was registered, not an
// equal copy.
TEST(MediaKey, EditedSourceLookupReportsWhyItFindsNothing) {
    const Shared<AudioEdits> edits = gain_edits(true, -3.0f);
    const std::string key = register_edited_source("/x.wav", edits);
    auto found = lookup_edited_source(key + "#orvella-stretch=2.000000,0.000");
    ASSERT_TRUE(found.ok());
    ASSERT_TRUE(found->has_value());
    EXPECT_TRUE((*found)->same_box(edits));
    EXPECT_FALSE(lookup_edited_source("/x.wav")->has_value());

    struct Case {
        const char* key;
        const char* error;
    };
    // The digits are hexadecimal and must fit in 64 bits: a 1 followed by sixteen zeros is 2^64,
    // one more than the largest value. The last case parses correctly and fails only because no
    // edits are registered under 0. Messages are compared whole, so rewording one breaks this
    // test.
    const Case cases[] = {
        { "/x.wav#orvella-edits=", "cannot parse integer from empty string" },
        { "/x.wav#orvella-edits=+", "invalid digit found in string" },
        { "/x.wav#orvella-edits=-1", "invalid digit found in string" },
        { "/x.wav#orvella-edits=0g", "invalid digit found in string" },
        { "/x.wav#orvella-edits=10000000000000000", "number too large to fit in target type" },
        { "/x.wav#orvella-edits=0000000000000000", "unknown edits" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        auto result = lookup_edited_source(c.key);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().message, c.error);
    }
}

TEST(MediaKey, SipHashMatchesTheReferenceVectors) {
    // The published vectors of SipHash-2-4 with key 00 01 .. 0f; the names in
    // use run the same code with 1 and 3 rounds.
    const std::uint64_t k0 = 0x0706050403020100ull;
    const std::uint64_t k1 = 0x0f0e0d0c0b0a0908ull;
    orvella::detail::SipHasher<2, 4> empty(k0, k1);
    EXPECT_EQ(empty.finish(), 0x726fdb47dd0e0e31ull);
    // Fifteen bytes make one full 8-byte word and a tail of seven, so both the word step and the
    // handling of leftover bytes are exercised.
    orvella::detail::SipHasher<2, 4> fifteen(k0, k1);
    for (std::uint8_t i = 0; i < 15; ++i)
        fifteen.write_u8(i); // fed byte by byte: the buffering must not matter
    EXPECT_EQ(fifteen.finish(), 0xa129ca6149be45e5ull);
}

} // namespace
} // namespace orvella::engine
