/*
 * Runs plugin_audio_loop on a thread and plays the program's part against it. The fixture opens
 * one shared memory twice, so each side has its own AudioExchange over the same bytes. A block is
 * written, handed over, processed by RecordingProcessor on the loop's thread, then read back. What
 * the processor saw lands in Seen, which has no lock: tests touch it before the start, between
 * answered blocks or after the join.
 */
#include "sandbox/child_audio.hpp"

#include "orvella/core/realtime_alloc.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace orvella::plugins::sandbox {
namespace {

using namespace std::chrono_literals;

// Header words of the exchange file as both processes lay them out.
constexpr std::size_t k_param_count_word = 12;
// Both constants are byte offsets, which set_word adds to the start of the memory.
constexpr std::size_t k_midi_count_word = 16;

// The control register belongs to the calling thread, so this must run on the thread being
// examined.
unsigned read_csr() {
#if defined(__SSE__)
    return _mm_getcsr();
#else
    return 0;
#endif
}

/** What the processor saw of the last block; it adds `gain` x 1 and reports
    `own_changes` changes of its own. Allocates nothing while processing. */
struct Seen {
    std::size_t blocks = 0;
    std::size_t frames = 0;
    std::size_t changes = 0;
    std::size_t events = 0;
    // Kept from an earlier block when a block brings no changes; the same goes for last_event. The
    // counts tell whether it is current.
    ParamChange last_change;
    dsp::MidiEvent last_event{};
    PluginTransport transport;
    unsigned csr = 0;
    bool sidechain = false;
    // Set by the test, unlike the other fields, which the processor fills.
    std::size_t own_changes = 0;
    bool destroyed = false;
};

// Adds to the left channel and subtracts from the right, so swapped or unprocessed channels show
// up in the samples. It only holds a reference to Seen, which must outlive it.
class RecordingProcessor final : public PluginProcessor {
public:
    explicit RecordingProcessor(Seen& seen) : seen_(seen) {}
    ~RecordingProcessor() override { seen_.destroyed = true; }
    std::string debug_description() const override { return "recording"; }
    void set_transport(const PluginTransport& transport) noexcept override { seen_.transport = transport; }
    void process(std::span<float> left, std::span<float> right, std::span<const ParamChange> changes,
                 std::span<const dsp::MidiEvent> events, ParamOut param_out) noexcept override {
        ++seen_.blocks;
        seen_.frames = left.size();
        seen_.changes = changes.size();
        seen_.events = events.size();
        if (!changes.empty())
            seen_.last_change = changes.back();
        if (!events.empty())
            seen_.last_event = events.back();
        seen_.csr = read_csr();
        seen_.sidechain = false;
        for (auto& s : left)
            s += 1.0f;
        for (auto& s : right)
            s -= 1.0f;
        // Id and value both follow the index, so a received change shows its place: number 255 has
        // the value 63.75.
        for (std::size_t i = 0; i < seen_.own_changes; ++i)
            param_out(static_cast<std::uint32_t>(i), 0.25 * static_cast<double>(i));
    }
    void process_sidechain(std::span<float> left, std::span<float> right, SidechainBuffers side,
                           std::span<const ParamChange> changes, std::span<const dsp::MidiEvent> events,
                           ParamOut param_out) noexcept override {
        process(left, right, changes, events, param_out);
        // Has to follow process(), which clears the flag; this is how a test tells the two entry
        // points apart.
        seen_.sidechain = true;
        for (std::size_t i = 0; i < left.size(); ++i)
            left[i] += side.left[i];
    }

private:
    Seen& seen_;
};

/** The program's side of an exchange file and a running audio loop on the
    child's side of the same file. */
class ChildAudioLoop : public ::testing::Test {
protected:
    static constexpr std::size_t k_max_frames = 64;

    // The first open creates the memory and the second attaches to it by name, so their order
    // matters. A fatal failure here keeps the test body from running.
    void SetUp() override {
        const auto layout = ExchangeLayout::for_frames(k_max_frames);
        const std::string name = make_shm_name();
        auto created = SharedMemory::open(name, layout.size, true);
        ASSERT_TRUE(created.ok()) << created.error().message;
        auto opened = SharedMemory::open(name, layout.size, false);
        ASSERT_TRUE(opened.ok()) << opened.error().message;
        program_ = std::make_unique<AudioExchange>(std::move(*created), layout);
        child_ = std::make_shared<AudioExchange>(std::move(*opened), layout);
    }

    void start() {
        ChildAudioStart start;
        start.stop = stop_;
        start.exchange = child_;
        start.processor = std::make_unique<RecordingProcessor>(seen_);
        // Read before the thread exists. Read later, it might already include the test's first
        // block, which the loop would then take for served.
        start.last_served = child_->request_number();
        thread_ = std::thread([this, start = std::move(start)]() mutable {
            // Read on the loop's own thread directly before and after it, so a difference can only
            // come from the loop.
            csr_before_ = read_csr();
            plugin_audio_loop(std::move(start));
            csr_after_ = read_csr();
        });
    }

    // A test that has joined the thread itself skips this. Otherwise the flag is set before the
    // wake, so that the woken loop finds it, and the join comes before the members the thread uses
    // are destroyed.
    void TearDown() override {
        if (thread_.joinable()) {
            stop_->store(true);
            child_->wake_waiting_child();
            thread_.join();
        }
    }

    /** Hands one block over and waits for the child's answer. */
    bool run_block(std::vector<float>& left, std::vector<float>& right, std::span<const ParamChange> changes = {},
                   std::span<const dsp::MidiEvent> events = {}, const SidechainBuffers* side = nullptr,
                   std::vector<ParamChange>* own = nullptr) {
        const std::size_t frames = program_->write_block(left, right, side, changes, events, transport_);
        // False means no answer within five seconds; nothing is read back then.
        if (!program_->hand_over(counter_, 5s))
            return false;
        program_->read_block(left, right, frames,
                             ParamOut([](void* c, std::uint32_t id, double v) noexcept {
                                 // The callback is a plain function with a context pointer, so it
                                 // cannot capture `own`. The context is null when the caller does
                                 // not want the changes.
                                 if (c != nullptr)
                                     static_cast<std::vector<ParamChange>*>(c)->push_back({ id, v });
                             },
                                      own));
        return true;
    }

    // Overwrites a header word directly. Used between write_block and hand_over, it replaces the
    // count just written with a false one.
    void set_word(std::size_t offset, std::uint32_t value) {
        __atomic_store_n(reinterpret_cast<std::uint32_t*>(program_->memory().data() + offset), value,
                         __ATOMIC_RELAXED);
    }

    std::unique_ptr<AudioExchange> program_;
    std::shared_ptr<AudioExchange> child_;
    std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
    Seen seen_;
    std::thread thread_;
    std::uint32_t counter_ = 0;
    PluginTransport transport_{ true, 96000, 4.0, 4.0, 1, 93.5, 7, 8 };
    unsigned csr_before_ = 0;
    unsigned csr_after_ = 0;
};

// The same buffers pass through all three blocks, so the expected samples add up from one to the
// next.
TEST_F(ChildAudioLoop, ProcessesBlocksInPlaceWithTheirTransportAndOwnChanges) {
    start();
    std::vector<float> left{ 0.5f, 0.25f, -1.0f };
    std::vector<float> right{ 2.0f, 3.0f, 4.0f };
    // More than the 256 that come back, to show that the rest is cut off and the first ones stay
    // in order.
    seen_.own_changes = 300;
    std::vector<ParamChange> own;
    ASSERT_TRUE(run_block(left, right, {}, {}, nullptr, &own));
    EXPECT_EQ(left, (std::vector<float>{ 1.5f, 1.25f, 0.0f }));
    EXPECT_EQ(right, (std::vector<float>{ 1.0f, 2.0f, 3.0f }));
    EXPECT_EQ(seen_.transport, transport_);
    ASSERT_EQ(own.size(), 256u) << "the plug-in's changes past 256 are dropped";
    EXPECT_EQ(own[255], (ParamChange{ 255, 63.75 }));

    // A block without own changes must not repeat the last block's.
    seen_.own_changes = 0;
    own.clear();
    ASSERT_TRUE(run_block(left, right, {}, {}, nullptr, &own));
    EXPECT_TRUE(own.empty());
    EXPECT_EQ(seen_.blocks, 2u);
    EXPECT_FALSE(seen_.sidechain);

    // The first left sample has gone from 0.5 to 2.5 in two blocks. The third adds 1 and then the
    // sidechain's 10, which gives 13.5.
    const std::vector<float> side_left{ 10.0f, 20.0f, 30.0f };
    const SidechainBuffers side{ side_left, side_left };
    ASSERT_TRUE(run_block(left, right, {}, {}, &side));
    EXPECT_TRUE(seen_.sidechain);
    EXPECT_EQ(left, (std::vector<float>{ 13.5f, 23.25f, 32.0f }));
}

TEST_F(ChildAudioLoop, CountsBeyondTheAreasAreClamped) {
    start();
    // 256 changes and 512 events are real entries, so the last one accepted is known: change 255
    // with 127.5, and event 511 with data byte 127.
    std::vector<ParamChange> changes(256);
    for (std::size_t i = 0; i < changes.size(); ++i)
        changes[i] = { static_cast<std::uint32_t>(i), static_cast<double>(i) / 2 };
    std::vector<dsp::MidiEvent> events(512);
    for (std::size_t i = 0; i < events.size(); ++i)
        events[i] = { static_cast<std::uint32_t>(i % 64), 0x90, static_cast<std::uint8_t>(i % 128), 100 };
    std::vector<float> left(64, 0.0f);
    std::vector<float> right(64, 0.0f);
    program_->write_block(left, right, nullptr, changes, events, transport_);
    // A parent that claims more than the areas hold.
    set_word(k_param_count_word, 300);
    // Both false counts must be in place before the hand-over, since the loop may read them at
    // once.
    set_word(k_midi_count_word, 600);
    ASSERT_TRUE(program_->hand_over(counter_, 5s));
    EXPECT_EQ(seen_.changes, 256u);
    EXPECT_EQ(seen_.events, 512u);
    EXPECT_EQ(seen_.last_change, (ParamChange{ 255, 127.5 }));
    EXPECT_EQ(seen_.last_event.data1, 511 % 128);
    EXPECT_EQ(seen_.frames, 64u);
}

// Zero frames still count as a request: the processor is called once and the program gets its
// answer instead of a timeout.
TEST_F(ChildAudioLoop, AnEmptyBlockIsStillAnswered) {
    start();
    std::vector<float> none;
    ASSERT_TRUE(run_block(none, none));
    EXPECT_EQ(seen_.blocks, 1u);
    EXPECT_EQ(seen_.frames, 0u);
}

TEST_F(ChildAudioLoop, FlushesDenormalsWhileRunningAndRestoresTheControlWord) {
#if !defined(__SSE__)
    GTEST_SKIP() << "no SSE control register on this machine";
#endif
    start();
    std::vector<float> left(8, 0.0f);
    std::vector<float> right(8, 0.0f);
    ASSERT_TRUE(run_block(left, right));
    // Stopped here rather than in TearDown, because csr_after_ and the destroyed flag are only
    // final once the thread has ended.
    stop_->store(true);
    child_->wake_waiting_child();
    thread_.join();
    EXPECT_EQ(csr_before_ & 0x8040u, 0u) << "a new thread starts without flush-to-zero";
    // 0x8000 is flush-to-zero and 0x0040 is denormals-are-zero; both must be set during
    // processing.
    EXPECT_EQ(seen_.csr & 0x8040u, 0x8040u);
    EXPECT_EQ(csr_after_, csr_before_);
    EXPECT_TRUE(seen_.destroyed) << "the loop destroys the processor when it ends";
}

TEST_F(ChildAudioLoop, ServesBlocksWithoutTouchingTheHeap) {
    start();
    std::vector<float> left(32, 0.1f);
    std::vector<float> right(32, 0.2f);
    const std::vector<ParamChange> changes{ { 1, 0.5 } };
    ASSERT_TRUE(run_block(left, right, changes));  // the loop is set up by now
    // Taken after one full block, so allocations made while the loop starts do not count. The
    // check compares two readings and does not expect zero.
    const auto before = rt::allocation_violations();
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(run_block(left, right, changes));
    EXPECT_EQ(rt::allocation_violations(), before);
}

// No wake is sent, so the loop has to notice the flag by itself when its wait runs out. No block
// was handed over, hence the count of 0.
TEST_F(ChildAudioLoop, AStopFlagWithoutAWakeEndsAnIdleLoop) {
    start();
    stop_->store(true);
    thread_.join();  // within the loop's 100 ms wait slice
    EXPECT_EQ(seen_.blocks, 0u);
    EXPECT_TRUE(seen_.destroyed);
}

} // namespace
} // namespace orvella::plugins::sandbox
