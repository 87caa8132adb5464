#include <orvella/dsp/processor_registry.hpp>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace orvella::dsp {
namespace {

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
    ASSERT_EQ(all.size(), std::size(k_registry));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& row = k_registry[i];
        const auto& d = all[i];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(d.id, row.id);
        EXPECT_EQ(d.name, row.name);
        EXPECT_EQ(d.category, row.category);
        EXPECT_EQ(d.instrument, row.instrument);
        EXPECT_EQ(d.params.size(), row.params);
        EXPECT_EQ(d.meters.size(), row.meters);
        EXPECT_EQ(d.files.size(), row.files);
        EXPECT_FALSE(d.description.empty());
        EXPECT_EQ(d.description.back(), '.');
    }
}

TEST(ProcessorRegistry, IdentifiersAreUnique) {
    std::set<std::string> seen;
    for (const auto& d : builtin_descriptors()) {
        EXPECT_TRUE(seen.insert(d.id).second) << d.id;
    }
}

TEST(ProcessorRegistry, FindMatchesByteForByte) {
    const auto* eq = find_descriptor("eq");
    ASSERT_NE(eq, nullptr);
    EXPECT_EQ(eq->name, "Kesto-EQ");
    for (const char* miss : { "EQ", " eq", "eq ", "", "chain", "Gate", "Kesto-EQ" }) {
        SCOPED_TRACE(miss);
        EXPECT_EQ(find_descriptor(miss), nullptr);
    }
    EXPECT_EQ(find_descriptor(std::string_view("eq\0", 3)), nullptr);
    for (const auto& d : builtin_descriptors()) {
        EXPECT_EQ(find_descriptor(d.id), &d) << d.id;
    }
}

TEST(ProcessorRegistry, ConcurrentFirstUsersSeeOneFinishedList) {
    // ctest runs each case in its own process, so this is the first use.
    constexpr int k_threads = 8;
    std::vector<const ProcessorDescriptor*> firsts(k_threads);
    std::vector<std::size_t> sizes(k_threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < k_threads; ++t) {
        threads.emplace_back([&, t] {
            const auto list = builtin_descriptors();
            firsts[t] = list.data();
            sizes[t] = list.size();
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < k_threads; ++t) {
        EXPECT_EQ(firsts[t], builtin_descriptors().data());
        EXPECT_EQ(sizes[t], 32u);
    }
}

} // namespace
} // namespace orvella::dsp
