/*
 * Drives a processor whose audio runs in a child process and checks what the caller gets back when
 * the child answers, answers late, stalls or dies. Ramps go through a scripted child: a scaled
 * sample proves that the child handled it, an unchanged one that it stayed dry. The audio calls
 * and the instance meet in shared flags, where a given-up offline block marks the exchange lost
 * and a later request or poll turns the mark into one warning and a Crashed notice. The instance
 * refuses to deactivate until its processor is destroyed.
 */
#include "orvella/plugins/sandbox_processor.hpp"

#include "orvella/plugins/sandbox_instance.hpp"

#include "orvella/core/realtime_alloc.hpp"
#include "orvella/testing/log_capture.hpp"
#include "orvella/testing/temp_dir.hpp"

#include "sandbox/test_access.hpp"
#include "support/scripted_host.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <numeric>
#include <thread>
#include <vector>

namespace orvella::plugins {
namespace {

using namespace std::chrono_literals;
using plugins::testing::start_scripted;
using plugins::testing::test_timeouts;
using sandbox::SandboxTestAccess;

/** A block whose samples tell where they came from: left i, right -i. */
struct Block {
    std::vector<float> left, right;
    // The base shifts the ramp so that blocks can be told apart: with base 100, frame 5 holds 105
    // on the left and -105 on the right.
    explicit Block(std::size_t frames, float base = 0.0f) : left(frames), right(frames) {
        for (std::size_t i = 0; i < frames; ++i) {
            left[i] = base + static_cast<float>(i);
            right[i] = -left[i];
        }
    }
};

// Receives the parameter changes a processor reports. The ParamOut from out() carries a plain
// pointer to this object, so the object must stay in place and alive while the sink is in use.
struct Collected {
    std::vector<ParamChange> changes;
    ParamOut out() {
        return ParamOut(
            [](void* context, std::uint32_t id, double value) noexcept {
                // Appends within the capacity reserved below: no allocation.
                static_cast<Collected*>(context)->changes.push_back({ id, value });
            },
            this);
    }
    // Allocates up front, outside any NoAllocScope. More than 1024 changes would make push_back
    // grow the vector, which the allocation check would count and the noexcept callback could not
    // pass on if it failed.
    Collected() { changes.reserve(1024); }
};

// The script halves samples and returns parameter changes doubled, so both directions of the
// exchange show in the results.
TEST(SandboxProcessor, BlocksGoThroughTheChild) {
    auto instance = start_scripted("audio:gain=0.5");
    ASSERT_TRUE(instance);
    auto activated = instance->activate(48000, 512);
    ASSERT_TRUE(activated) << activated.error().message;
    auto& processor = **activated;
    // Offline waits are long: a loaded test machine cannot turn a block dry.
    processor.set_offline(true);

    {
        // The instance was activated for at most 512 frames. Of the 1024 passed in, frames 0 to
        // 511 come back halved and the rest keep their input.
        SCOPED_TRACE("more frames than the largest block");
        Block block(1024);
        Collected collected;
        const std::vector<ParamChange> changes{ { 7, 0.25 }, { 8, -1.0 } };
        // The counter belongs to this thread and keeps running, so the test compares it with its
        // earlier value and not with zero.
        const std::uint64_t before = rt::thread_allocation_violations();
        {
            // The scope closes before the expectations, which may allocate when they build their
            // messages.
            rt::NoAllocScope no_alloc;
            processor.set_transport(PluginTransport{ true, 4800, 2.0, 0.0, 0, 140.0, 3, 4 });
            processor.process(block.left, block.right, changes, {}, collected.out());
        }
        EXPECT_EQ(rt::thread_allocation_violations(), before);
        for (std::size_t i : { 0u, 1u, 511u })
            EXPECT_EQ(block.left[i], static_cast<float>(i) * 0.5f) << i;
        for (std::size_t i : { 512u, 513u, 1023u })
            EXPECT_EQ(block.left[i], static_cast<float>(i)) << i;
        EXPECT_EQ(block.right[511], -511.0f * 0.5f);
        EXPECT_EQ(block.right[512], -512.0f);
        // Changes come back once and in order although the block was too long: 0.25 becomes 0.5
        // and -1 becomes -2.
        EXPECT_EQ(collected.changes, (std::vector<ParamChange>{ { 7, 0.5 }, { 8, -2.0 } }));
    }
    {
        SCOPED_TRACE("channels of different lengths");
        Block block(300);
        // With 300 frames on the left and 200 on the right, the shorter length counts: left frame
        // 199 is halved to 99.5 and frame 200 stays 200.
        std::vector<float> right(block.right.begin(), block.right.begin() + 200);
        processor.process(block.left, right, {}, {}, {});
        EXPECT_EQ(block.left[199], 199.0f * 0.5f);
        EXPECT_EQ(block.left[200], 200.0f);
        EXPECT_EQ(right[199], -199.0f * 0.5f);
    }
    {
        SCOPED_TRACE("sidechain: the child adds it to the output");
        Block block(64);
        std::vector<float> side(64, 100.0f);
        // One frame short of the block. A sidechain that does not cover the block is dropped
        // whole, not padded: frame 10 gives 5 and not 105, while the main signal is still
        // processed.
        std::vector<float> short_side(63, 100.0f);
        processor.process_sidechain(block.left, block.right, { side, side }, {}, {}, {});
        EXPECT_EQ(block.left[10], 10.0f * 0.5f + 100.0f);
        Block plain(64);
        processor.process_sidechain(plain.left, plain.right, { side, short_side }, {}, {}, {});
        EXPECT_EQ(plain.left[10], 10.0f * 0.5f);
        EXPECT_EQ(plain.right[10], -10.0f * 0.5f);
    }
    {
        SCOPED_TRACE("reset leaves the child alone");
        // The same child must go on answering after a reset, so frame 3 still comes back as 1.5.
        processor.reset();
        Block block(16);
        processor.process(block.left, block.right, {}, {}, {});
        EXPECT_EQ(block.left[3], 1.5f);
    }
    EXPECT_EQ(processor.debug_description(), "SandboxProcessor { .. }");
}

// Posted blocks run in their children at the same time: the first child
// answers only once the last one has its block, and the last one gets it
// only after the first was posted, so a block handed over and waited for
// one after the other would come back dry. Collected, each block is its
// child's answer with its own changes; nothing allocates; a processor with
// nothing posted collects nothing.
TEST(SandboxProcessor, PostedBlocksOfSeveralInstancesRunAtOnce) {
    // Declared first and so destroyed last: the folder with the file that the first and third
    // scripts name outlives the children that use it.
    orvella::testing::TempDir dir;
    const std::string served = (dir / "last-served").string();
    const std::string scripts[] = { "audio:await=" + served, "audio:gain=0.25", "audio:touch=" + served };
    std::vector<std::unique_ptr<SandboxInstance>> instances;
    // Declared after the instances so that the processors are destroyed before them.
    std::vector<std::unique_ptr<PluginProcessor>> processors;
    for (const std::string& script : scripts) {
        instances.push_back(start_scripted(script));
        ASSERT_TRUE(instances.back());
        auto activated = instances.back()->activate(48000, 64);
        ASSERT_TRUE(activated) << activated.error().message;
        processors.push_back(std::move(*activated));
        // Offline waits are long: a loaded machine cannot turn a block dry.
        processors.back()->set_offline(true);
        EXPECT_TRUE(processors.back()->runs_elsewhere());
    }
    std::vector<Block> blocks;
    std::vector<Collected> collected(processors.size());
    // Bases 0, 100 and 200 keep the answers distinct. Frame 5 of the second block must come back
    // as 105 * 0.25 = 26.25, which no other block's answer would give.
    for (std::size_t k = 0; k < processors.size(); ++k)
        blocks.emplace_back(64, static_cast<float>(k * 100));
    const std::vector<ParamChange> changes{ { 3, 0.5 } };
    const std::uint64_t before = rt::thread_allocation_violations();
    {
        rt::NoAllocScope no_alloc;
        // Posting and collecting need separate loops. In a single loop the first collect would
        // wait for a child that cannot answer before the third has been posted to.
        for (std::size_t k = 0; k < processors.size(); ++k)
            processors[k]->post(blocks[k].left, blocks[k].right, nullptr, changes, {}, collected[k].out());
        for (std::size_t k = 0; k < processors.size(); ++k)
            processors[k]->collect(blocks[k].left, blocks[k].right, collected[k].out());
    }
    EXPECT_EQ(rt::thread_allocation_violations(), before);
    // The scripts that name no gain use 0.5.
    const float gains[] = { 0.5f, 0.25f, 0.5f };
    for (std::size_t k = 0; k < processors.size(); ++k) {
        SCOPED_TRACE(scripts[k]);
        EXPECT_EQ(blocks[k].left[5], (static_cast<float>(k * 100) + 5.0f) * gains[k]);
        EXPECT_EQ(blocks[k].right[63], -(static_cast<float>(k * 100) + 63.0f) * gains[k]);
        EXPECT_EQ(collected[k].changes, (std::vector<ParamChange>{ { 3, 1.0 } }));
        EXPECT_FALSE(SandboxTestAccess::flags(*instances[k]).exchange_lost.load());
    }

    // The earlier collect used up the answer of this processor, so a second one must leave the
    // buffers and the sink as they are.
    Block untouched(64);
    Collected none;
    processors[1]->collect(untouched.left, untouched.right, none.out());
    EXPECT_EQ(untouched.left[5], 5.0f);
    EXPECT_TRUE(none.changes.empty());
}

// The wait is frames / rate, cut down to whole nanoseconds and raised to 2 ms if shorter. 1024 /
// 48000 s is 21,333,333.3 ns and gives 21,333,333. There is no cap at the level of a usual block:
// 3 frames at rate 1 give 3 s.
TEST(SandboxProcessor, WaitIsTheBlockDurationAndAtLeastTwoMilliseconds) {
    struct Case {
        std::size_t frames;
        std::uint32_t rate;
        std::chrono::nanoseconds expected;
    };
    const Case cases[] = {
        { 64, 48000, 2ms },                    // 1.33 ms raised
        { 96, 48000, 2ms },                    // exactly 2 ms
        { 1024, 48000, 21'333'333ns },         // 21.33 ms
        { 256, 44100, 5'804'988ns },
        { 0, 48000, 2ms },
        { 3, 0, 3s },                          // rate 0 is taken as 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " at " + std::to_string(c.rate));
        EXPECT_EQ(SandboxProcessor::block_timeout(c.frames, c.rate), c.expected);
    }
}

// Follows a real-time exchange that falls behind and recovers. Block 2 is given up after 640 ms.
// Block 3 first waits for that outstanding answer, which arrives about 360 ms later, drops it, and
// then gets its own.
TEST(SandboxProcessor, ChildOneBlockLateCostsOneDryBlock) {
    // 64 frames at 100 Hz: each wait may last 640 ms. Block 2 is answered a
    // second late, after its own wait but within the next block's first.
    auto instance = start_scripted("audio:late=2/1000");
    ASSERT_TRUE(instance);
    auto activated = instance->activate(100, 64);
    ASSERT_TRUE(activated) << activated.error().message;
    auto& processor = **activated;
    // A gain of 1 stands for a dry block.
    const float expected_gain[] = { 0.5f, 1.0f, 0.5f, 0.5f };
    for (int b = 0; b < 4; ++b) {
        SCOPED_TRACE("block " + std::to_string(b + 1));
        // Bases 1000 apart expose a stale answer: frame 5 of block 3 must be 2005 * 0.5 = 1002.5,
        // where the late answer to block 2 would give 502.5.
        Block block(64, static_cast<float>(b * 1000));
        Collected collected;
        const ParamChange change{ static_cast<std::uint32_t>(b), 1.0 };
        processor.process(block.left, block.right, std::span(&change, 1), {}, collected.out());
        EXPECT_EQ(block.left[5], static_cast<float>(b * 1000 + 5) * expected_gain[b]);
        EXPECT_EQ(block.right[5], -static_cast<float>(b * 1000 + 5) * expected_gain[b]);
        // A dry block reports nothing; the others report their own change.
        EXPECT_EQ(collected.changes.size(), expected_gain[b] == 1.0f ? 0u : 1u);
        if (!collected.changes.empty()) {
            EXPECT_EQ(collected.changes[0], (ParamChange{ static_cast<std::uint32_t>(b), 2.0 }));
        }
    }
    // A late block in real time is no failure of the child.
    EXPECT_FALSE(SandboxTestAccess::flags(*instance).exchange_lost.load());
    // With no exchange lost, poll has no Crashed notice to deliver and the instance stays usable.
    EXPECT_TRUE(instance->poll().empty());
}

TEST(SandboxProcessor, DeadChildNeverHangsTheCaller) {
    auto instance = start_scripted("");
    ASSERT_TRUE(instance);
    auto activated = instance->activate(48000, 64);
    ASSERT_TRUE(activated) << activated.error().message;
    auto& processor = **activated;
    processor.set_offline(true);
    // An answered block shows that the exchange worked before the kill, so the dry blocks below
    // come from the child's death.
    Block first(64);
    processor.process(first.left, first.right, {}, {}, {});
    EXPECT_EQ(first.left[2], 1.0f);

    // In real time a wait for 64 frames at 48 kHz lasts 2 ms. Left offline, the first block after
    // the kill could wait for seconds.
    processor.set_offline(false);
    const pid_t child = SandboxTestAccess::child(*instance);
    ::kill(child, SIGKILL);
    // Each block waits its bounded time and stays dry.
    for (int b = 0; b < 20; ++b) {
        Block block(64);
        processor.process(block.left, block.right, {}, {}, {});
        ASSERT_EQ(block.left[2], 2.0f) << b;
    }
    // The death may not be visible to the first poll, so a few tries are allowed. The loop ends at
    // the first batch because a delivered notice does not come again.
    std::vector<PluginRequest> notices;
    for (int tries = 0; tries < 3 && notices.empty(); ++tries)
        notices = instance->poll();
    EXPECT_EQ(notices, std::vector<PluginRequest>{ request::Crashed{} });
    // Once the instance has seen the death, process has to keep returning dry blocks, as the next
    // block checks.
    EXPECT_TRUE(SandboxTestAccess::flags(*instance).host_gone.load());
    Block block(64);
    processor.process(block.left, block.right, {}, {}, {});
    EXPECT_EQ(block.left[2], 2.0f);
    // The processor still lives: the instance may not deactivate.
    EXPECT_FALSE(instance->deactivate());
    // This resets the owning pointer inside the result and destroys the processor, unlike
    // processor.reset() on the plugin. The reference taken above is dangling from here on.
    activated->reset();
    EXPECT_TRUE(instance->deactivate());
}

// Block 1 is answered and frame 9 gives 4.5. Block 2 waits out the offline limit and sets
// exchange_lost, and blocks 3 and 4 see the mark and come back dry without a wait of their own.
TEST(SandboxProcessor, OfflineBlockGivenUpMarksTheExchangeLost) {
    log::testing::LogCapture log("orvella_plugins::sandbox");
    // The child's audio thread stops answering from its second block on;
    // the program waits the full 5 s once, not for every later block.
    auto instance = start_scripted("audio:stall=2", test_timeouts());
    ASSERT_TRUE(instance);
    auto activated = instance->activate(48000, 128);
    ASSERT_TRUE(activated) << activated.error().message;
    auto& processor = **activated;
    processor.set_offline(true);
    // A reference to the live flags, so every pass of the loop reads their current state.
    const auto& flags = SandboxTestAccess::flags(*instance);
    for (int b = 0; b < 4; ++b) {
        SCOPED_TRACE("block " + std::to_string(b + 1));
        Block block(128);
        processor.process(block.left, block.right, {}, {}, {});
        EXPECT_EQ(block.left[9], b == 0 ? 4.5f : 9.0f);
        EXPECT_EQ(flags.exchange_lost.load(), b > 0);
    }
    EXPECT_FALSE(flags.host_gone.load());  // the audio thread only marks it

    // The request finds the mark and fails with an error. By then the warning is logged, and the
    // Crashed notice waits for the next poll, which hands it out once.
    auto answer = instance->request(sandbox::req::Latency{}, 5s);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().message, "the plugin stopped responding");
    EXPECT_EQ(log.lines(), std::vector<std::string>{
                               "warning plugin Scripted stopped: not responding (audio block unanswered after 5s)" });
    EXPECT_EQ(instance->poll(), std::vector<PluginRequest>{ request::Crashed{} });
    EXPECT_TRUE(instance->poll().empty());
}

// Here no request comes between the lost block and the poll, so poll itself has to notice the
// mark, log the warning and return the notice in the same call.
TEST(SandboxProcessor, OfflineLossIsReportedByPoll) {
    auto timeouts = test_timeouts();
    // Shortens the one full wait of this test. The warning quotes the configured limit, hence 0.3s
    // in its text.
    timeouts.offline_block = 300ms;
    log::testing::LogCapture log("orvella_plugins::sandbox");
    auto instance = start_scripted("audio:stall=1", timeouts);
    ASSERT_TRUE(instance);
    auto activated = instance->activate(48000, 128);
    ASSERT_TRUE(activated) << activated.error().message;
    (*activated)->set_offline(true);
    Block block(128);
    (*activated)->process(block.left, block.right, {}, {}, {});
    EXPECT_EQ(block.left[9], 9.0f);
    EXPECT_EQ(instance->poll(), std::vector<PluginRequest>{ request::Crashed{} });
    EXPECT_TRUE(instance->poll().empty());
    EXPECT_EQ(log.lines(), std::vector<std::string>{
                               "warning plugin Scripted stopped: not responding (audio block unanswered after 0.3s)" });
}

} // namespace
} // namespace orvella::plugins
