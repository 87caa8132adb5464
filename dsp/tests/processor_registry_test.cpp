/*
 * Pins what callers see of the built-in processor list: its order, ids, names, categories, table
 * sizes and descriptions, and the lookup by id. The expected values are written out by hand in two
 * tables, so a change to a built-in has to be repeated here. Each test reads the list through
 * builtin_descriptors, find_descriptor or both, and two of them compare addresses, which ties the
 * functions to one shared storage. The last test has several threads ask for the list at once.
 */
#include <orvella/dsp/processor_registry.hpp>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace orvella::dsp {
namespace {

// One expected descriptor. The rows below fill it by position, so a field moved here shifts the
// meaning of the whole table. The last three are easy to swap unnoticed because they share a type;
// they hold the lengths of params, meters and files, not their contents.
struct Row {
    const char* id;
    const char* name;
    const char* category;
    bool instrument;
    std::size_t params;
    std::size_t meters;
    std::size_t files;
};

// The whole registry in order, with the sizes each table must come to.
constexpr Row k_registry[] = {
    { "mastering", "Kesto-Master", "Chains", false, 300, 823, 0 },
    { "vocals", "Kesto-Vocals", "Chains", false, 318, 1191, 0 },
    { "synth", "Kesto-Synth", "Instrument", true, 127, 293, 2 },
    { "drums", "Kesto-Drums", "Instrument", true, 221, 16, 16 },
    { "channel", "Kesto-Channel", "Channel", false, 36, 260, 0 },
    { "eq", "Kesto-EQ", "EQ & Filter", false, 211, 272, 0 },
    { "vintage_eq", "Kesto-Tube EQ", "EQ & Filter", false, 10, 0, 0 },
    { "filter", "Kesto-Filter", "EQ & Filter", false, 16, 1, 0 },
    { "compressor", "Kesto-Comp", "Dynamics", false, 17, 3, 0 },
    { "gate", "Kesto-Gate", "Dynamics", false, 12, 2, 0 },
    { "transient", "Kesto-Transient", "Dynamics", false, 8, 5, 0 },
    { "deesser", "Kesto-DeEss", "Dynamics", false, 10, 2, 0 },
    { "limiter", "Kesto-Limit", "Dynamics", false, 10, 10, 0 },
    { "maximizer", "Kesto-Max", "Dynamics", false, 8, 10, 0 },
    { "mb_comp", "Kesto-MB-Comp", "Dynamics", false, 40, 136, 0 },
    { "reverb", "Kesto-Verb", "Space", false, 22, 258, 0 },
    { "delay", "Kesto-Delay", "Space", false, 14, 130, 0 },
    { "imager", "Kesto-Wide", "Stereo", false, 9, 130, 0 },
    { "utility", "Kesto-Utility", "Utility", false, 13, 2, 0 },
    { "analyzer", "Kesto-Scope", "Utility", false, 6, 128, 0 },
    { "amp_rig", "Kesto-Amp", "Amp & Cab", false, 51, 2, 10 },
    { "tuner", "Kesto-Tuner", "Utility", false, 3, 2, 0 },
    { "pitch_correct", "Kesto-Correct", "Utility", false, 11, 7, 0 },
    { "drive", "Kesto-Drive", "Color", false, 13, 256, 0 },
    { "tape", "Kesto-Tape", "Color", false, 10, 2, 0 },
    { "chorus", "Kesto-Chorus", "Modulation", false, 10, 0, 0 },
    { "flanger", "Kesto-Flanger", "Modulation", false, 10, 0, 0 },
    { "phaser", "Kesto-Phaser", "Modulation", false, 10, 0, 0 },
    { "modulator", "Kesto-Mod", "Modulation", false, 29, 3, 0 },
    { "pitch", "Kesto-Pitch", "Modulation", false, 14, 0, 0 },
    { "doubler", "Kesto-Doubler", "Stereo", false, 8, 0, 0 },
    { "trigger", "Kesto-Trigger", "Dynamics", false, 17, 4, 2 },
};

TEST(ProcessorRegistry, ListsEveryBuiltInInOrderWithItsSizes) {
    const auto all = builtin_descriptors();
    // This has to end the test on a mismatch: the loop runs to all.size() and indexes k_registry
    // with it, so a longer list would read past the table.
    ASSERT_EQ(all.size(), std::size(k_registry));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& row = k_registry[i];
        const auto& d = all[i];
        // Puts the id into the failure messages of this pass, since the size checks alone print
        // bare numbers.
        SCOPED_TRACE(row.id);
        EXPECT_EQ(d.id, row.id);
        EXPECT_EQ(d.name, row.name);
        EXPECT_EQ(d.category, row.category);
        EXPECT_EQ(d.instrument, row.instrument);
        EXPECT_EQ(d.params.size(), row.params);
        EXPECT_EQ(d.meters.size(), row.meters);
        EXPECT_EQ(d.files.size(), row.files);
        EXPECT_FALSE(d.description.empty());
        // For mastering and vocals this and the check for emptiness are the whole test of the
        // text; the sentence table in the next test has no row for them.
        EXPECT_EQ(d.description.back(), '.');
    }
}

// Looks each sentence up by id, so the order of these cases does not matter, unlike that of the
// registry table. Texts are compared whole, down to the punctuation.
TEST(ProcessorRegistry, DescriptionsAreTheBrowserSentences) {
    struct Case {
        const char* id;
        const char* description;
    };
    // clang-format off
    constexpr Case cases[] = {
        { "synth", "Polyphonic synthesizer: two oscillators with unison, sub, noise, analog drift, glide, MPE." },
        { "drums", "Drum machine: sixteen pads in 808, 909 or acoustic character, or your own samples." },
        { "channel", "Filters, gate, compressor, four-band EQ and drive, as on a console channel." },
        { "eq", "Equalizer with up to 16 bands: bells, shelves, steep cuts, notches, dynamic bands, band solo and an analyzer." },
        { "vintage_eq", "Passive tube program EQ: the low boost and cut trick, silky highs, warmth." },
        { "filter", "Resonant sweeping filter with drive, LFO and envelope: from subtle to wild." },
        { "compressor", "Clean, Bus, Opto and FET: transparent control, glue, smooth leveling or punch." },
        { "gate", "Gate, expander and ducker with hysteresis, lookahead, hold, range and a filtered sidechain." },
        { "transient", "More or less punch and sustain on drums and plucks, without a threshold." },
        { "deesser", "Tames harsh S and T sounds on vocals, on the highs only or the whole voice." },
        { "limiter", "Brickwall peak limiter with input gain and ceiling." },
        { "maximizer", "Mastering limiter: louder without clipping, true-peak ceiling, look-ahead." },
        { "mb_comp", "Multiband compressor: up to four bands, each compressed from above and lifted from below, for mastering, buses and the OTT sound." },
        { "reverb", "Room, hall, space, plate, spring and shimmer, in the color of an era, with freeze and ducking." },
        { "delay", "Digital, tape or analog echoes, ping-pong and tempo sync." },
        { "imager", "Width per band, mono lows and a goniometer: wide mixes that stay solid." },
        { "utility", "Gain, balance, width, mono, polarity, time alignment and phase rotation." },
        { "analyzer", "Spectrum analyzer." },
        { "amp_rig", "Pick an amp, add pedals, choose a cabinet: a whole guitar or bass rig." },
        { "tuner", "Chromatic tuner for guitar, bass and voice." },
        { "pitch_correct", "Automatic pitch correction for voice, from natural to the robot effect." },
        { "drive", "Overdrive, distortion, fuzz, tube, tape, transformer and rectifier, oversampled." },
        { "tape", "Tape machine: four machines, three tapes, warm saturation, head bump, wow and flutter, hiss." },
        { "chorus", "Short modulated delays for width and shimmer; turns into a flanger with feedback." },
        { "flanger", "Classic jet flanger with positive or negative feedback and stereo sweep." },
        { "phaser", "Swirling 4 to 12 stage phaser with feedback and stereo spread." },
        { "modulator", "Tremolo, auto-pan, rhythmic cutter, vibrato and ring modulation, synced to the tempo: from vintage amp wobble to wild stutters." },
        { "pitch", "Pitch shifter with two voices, delay and feedback: harmonies, octaves, spiralling arpeggios." },
        { "doubler", "Double tracking: detuned, delayed and drifting copies spread across the sides, for wide vocals and guitars." },
        { "trigger", "Reinforces or replaces a kick or a snare with sampled drums, hit for hit." },
    };
    // clang-format on
    for (const auto& c : cases) {
        const auto* d = find_descriptor(c.id);
        // ASSERT, because d is dereferenced next. It also leaves the test, so the ids after a
        // missing one go unchecked in that run.
        ASSERT_NE(d, nullptr) << c.id;
        EXPECT_EQ(d->description, c.description) << c.id;
    }
}

// A lookup returns one pointer, so of two entries sharing an id at least one could not be reached.
TEST(ProcessorRegistry, IdentifiersAreUnique) {
    std::set<std::string> seen;
    for (const auto& d : builtin_descriptors()) {
        // The second member of the result is false when the id was already in the set, so a
        // repeated id fails at its second occurrence.
        EXPECT_TRUE(seen.insert(d.id).second) << d.id;
    }
}

TEST(ProcessorRegistry, FindMatchesByteForByte) {
    const auto* eq = find_descriptor("eq");
    ASSERT_NE(eq, nullptr);
    EXPECT_EQ(eq->name, "Kesto-EQ");
    // Near misses: another case, a space on either side, the empty string, a word that is no id,
    // and a display name. A lookup that trimmed, folded case or fell back to names would answer
    // one of them.
    for (const char* miss : { "EQ", " eq", "eq ", "", "chain", "Gate", "Kesto-EQ" }) {
        SCOPED_TRACE(miss);
        EXPECT_EQ(find_descriptor(miss), nullptr);
    }
    // The explicit length of 3 keeps the zero byte in the view. A comparison that stopped at the
    // terminator would take this for "eq" and find it.
    EXPECT_EQ(find_descriptor(std::string_view("eq\0", 3)), nullptr);
    for (const auto& d : builtin_descriptors()) {
        // Compares addresses, not contents: a pointer to an equal copy would fail.
        EXPECT_EQ(find_descriptor(d.id), &d) << d.id;
    }
}

TEST(ProcessorRegistry, ConcurrentFirstUsersSeeOneFinishedList) {
    // ctest runs each case in its own process, so this is the first use.
    constexpr int k_threads = 8;
    // Sized before the threads start, so each thread writes its own element and nothing grows
    // while shared. That is why no lock is needed.
    std::vector<const ProcessorDescriptor*> firsts(k_threads);
    std::vector<std::size_t> sizes(k_threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < k_threads; ++t) {
        // t is captured by value because the loop may change it before the thread runs. The
        // vectors are captured by reference and have to outlive the threads.
        threads.emplace_back([&, t] {
            const auto list = builtin_descriptors();
            firsts[t] = list.data();
            sizes[t] = list.size();
        });
    }
    // Joining comes before the results are read: it makes the threads' writes visible here, and
    // destroying a std::thread that is still joinable ends the program.
    for (auto& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < k_threads; ++t) {
        EXPECT_EQ(firsts[t], builtin_descriptors().data());
        // Written out rather than taken from k_registry, so a new built-in changes this number as
        // well as the table. A thread that saw a half-filled list would report fewer.
        EXPECT_EQ(sizes[t], 32u);
    }
}

} // namespace
} // namespace orvella::dsp
