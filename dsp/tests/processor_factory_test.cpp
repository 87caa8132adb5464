/*
 * Takes the built-in processors from their descriptors and checks that the factory can build each
 * one, that a new one matches its described defaults, and that its real-time calls allocate
 * nothing. Processors are driven through the common interface, with ids, parameter counts and
 * ranges read from the descriptor, so a newly registered processor is covered by the loops without
 * a change here. The last test picks single processors to check what the interface does when a
 * feature is not supported.
 */
#include <orvella/dsp/processor_factory.hpp>
#include <orvella/dsp/processor_registry.hpp>

#include <orvella/core/realtime_alloc.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace orvella::dsp {
namespace {

constexpr std::size_t k_block = 256;

/** Reproducible noise in [-0.5, 0.5). */
std::vector<float> noise(std::size_t frames, std::uint32_t seed) {
    std::vector<float> out(frames);
    for (auto& x : out) {
        // The unsigned arithmetic wraps by definition, so a seed gives the same sequence on every
        // platform. The top 24 bits fit a float exactly: 0 maps to -0.5 and 16777215 to just under
        // 0.5.
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    return out;
}

struct Stereo {
    std::vector<float> left;
    std::vector<float> right;
};

/** Runs a few blocks (with a note for instruments) and returns the output. */
Stereo run(Processor& p, const ProcessorDescriptor& d) {
    // Parameters set by the caller come before this prepare call, so they must survive it.
    p.prepare(48000, k_block);
    Stereo out;
    for (std::uint32_t block = 0; block < 4; ++block) {
        // Effects get noise that differs by block and by channel, so swapped or repeated channels
        // would show. Instruments start from silence, and what they return comes from the note,
        // which is held through all four blocks.
        auto left = d.instrument ? std::vector<float>(k_block) : noise(k_block, 1 + block);
        auto right = d.instrument ? std::vector<float>(k_block) : noise(k_block, 100 + block);
        if (d.instrument && block == 0) {
            p.note_event({ 0, 0x90, 60, 100 });
        }
        p.process(left, right);
        out.left.insert(out.left.end(), left.begin(), left.end());
        out.right.insert(out.right.end(), right.begin(), right.end());
    }
    return out;
}

TEST(ProcessorFactory, BuildsEveryBuiltInAndNothingElse) {
    for (const auto& d : builtin_descriptors()) {
        EXPECT_NE(create_processor(d.id), nullptr) << d.id;
    }
    // Ids must match exactly: another letter case or a leading space makes them unknown, and the
    // answer is then a null pointer.
    for (const char* unknown : { "", "chain", "Gate", "EQ", " eq", "Kesto-EQ" }) {
        EXPECT_EQ(create_processor(unknown), nullptr) << '"' << unknown << '"';
    }
}

TEST(ProcessorFactory, NewProcessorSoundsLikeOneSetToTheDefaults) {
    for (const auto& d : builtin_descriptors()) {
        SCOPED_TRACE(d.id);
        auto fresh = create_processor(d.id);
        auto set = create_processor(d.id);
        for (std::size_t i = 0; i < d.params.size(); ++i) {
            set->set_param(i, d.params[i].default_value);
        }
        const auto a = run(*fresh, d);
        const auto b = run(*set, d);
        // The comparison is exact. Both instances get identical input, so a difference means that
        // a processor starts with a value other than its descriptor's default.
        EXPECT_EQ(a.left, b.left);
        EXPECT_EQ(a.right, b.right);
    }
}

TEST(ProcessorFactory, AudioThreadOperationsNeverAllocate) {
    for (const auto& d : builtin_descriptors()) {
        SCOPED_TRACE(d.id);
        auto p = create_processor(d.id);
        p->prepare(44100, k_block);
        auto left = noise(k_block, 7);
        auto right = noise(k_block, 8);
        const auto side = noise(k_block, 9);
        // One slot more than needed, so the buffer is not empty even for a processor without
        // meters.
        std::vector<float> meters(d.meters.size() + 1);

        // Handed over to another thread, as the engine hands an insert to
        // the audio thread.
        std::uint64_t violations = 0;
        std::thread audio([&] {
            // Violations are counted per thread, so both readings must be taken on this one.
            const auto before = rt::thread_allocation_violations();
            {
                rt::NoAllocScope real_time;
                // Runs one index past the last parameter on purpose: an unknown index must not
                // allocate either.
                for (std::size_t i = 0; i <= d.params.size(); ++i) {
                    p->set_param(i, i < d.params.size() ? d.params[i].max : 1.0f);
                }
                p->set_tempo(133.0);
                p->set_display(true);
                p->note_event({ 3, 0x90, 64, 90 });
                for (int block = 0; block < 8; ++block) {
                    // The buffers are processed in place, so each pass works on the output of the
                    // one before.
                    p->process(left, right);
                    p->process_sidechain(left, right, side, side);
                    p->read_meters(meters);
                    (void)p->latency();
                }
                p->note_event({ 0, 0x80, 64, 0 });
                p->set_display(false);
                p->reset();
                // A block much shorter than the prepared 256, straight after a reset.
                p->process(std::span<float>(left).first(17), std::span<float>(right).first(17));
            }
            violations = rt::thread_allocation_violations() - before;
        });
        // Joining first makes the count written by the other thread visible here.
        audio.join();
        EXPECT_EQ(violations, 0u);
    }
}

TEST(ProcessorFactory, InterfaceDefaults) {
    auto comp = create_processor("compressor");
    const auto loaded =
        comp->load_file("ir", LoadedFile{ LoadedFile::Audio{ { { 0.5f } }, 48000 } });
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error().message, "this effect loads no files");

    // A processor without meters leaves the caller's buffer alone.
    auto chorus = create_processor("chorus");
    std::vector<float> meters{ 7.0f, 7.0f };
    chorus->read_meters(meters);
    EXPECT_EQ(meters, (std::vector<float>{ 7.0f, 7.0f }));

    // An EQ ignores a sidechain: the same input gives the same output.
    auto plain = create_processor("eq");
    auto keyed = create_processor("eq");
    for (auto* eq : { plain.get(), keyed.get() }) {
        eq->prepare(48000, k_block);
        // The band is switched on and boosted, so the EQ really changes the signal and the
        // comparison is not just between two untouched copies.
        eq->set_param(0, 1.0f);  // b1_used
        eq->set_param(4, 12.0f); // b1_gain
    }
    auto l1 = noise(k_block, 3), r1 = noise(k_block, 4);
    auto l2 = l1, r2 = r1;
    // Well above the 0.5 peak of the input, so a processor that did listen to the sidechain would
    // be likely to react.
    const auto loud = std::vector<float>(k_block, 0.9f);
    plain->process(l1, r1);
    keyed->process_sidechain(l2, r2, loud, loud);
    EXPECT_EQ(l1, l2);
    EXPECT_EQ(r1, r2);
}

} // namespace
} // namespace orvella::dsp
