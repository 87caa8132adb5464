/*
 * Checks the shared-memory exchange through which the program and a sandboxed plug-in child trade
 * audio blocks. The first tests pin the file's offsets, name, folder and lifetime. The block tests
 * then open one file twice, once as creator and once as opener, and pass blocks from drive() to
 * serve(), first between threads and then between processes. For a block, drive() writes the data,
 * hands over a new request number and waits; serve() sees the number change, works in place and
 * finishes that number. The last tests cover the size limits and the ways a wait ends without a
 * block.
 */
#include "orvella/plugins/sandbox_exchange.hpp"

#include "orvella/testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace orvella::plugins::sandbox {
namespace {

using namespace std::chrono_literals;

// Rows list the frame count, the section offsets in file order and the total size. A channel takes
// four bytes a frame, rounded up to 64: 17 frames are 68 bytes and take 128, while 16 frames fill
// 64 exactly. Zero frames are raised to one. Both processes compute these offsets for themselves,
// so a change here must reach both sides.
TEST(SandboxExchange, LayoutForBlockSizes) {
    struct Case {
        std::size_t max_frames;
        ExchangeLayout expected;
    };
    const Case cases[] = {
        { 512, { 512, 64, 2112, 4160, 6208, 8256, 12352, 16448, 20544, 20608 } },
        { 0, { 1, 64, 128, 192, 256, 320, 4416, 8512, 12608, 12672 } },
        { 17, { 17, 64, 192, 320, 448, 576, 4672, 8768, 12864, 12928 } },
        { 16, { 16, 64, 128, 192, 256, 320, 4416, 8512, 12608, 12672 } },
    };
    for (const auto& tc : cases) {
        auto l = ExchangeLayout::for_frames(tc.max_frames);
        const auto& e = tc.expected;
        // Comparing the fields as one vector prints the whole row on a mismatch, with the frame
        // count beside it.
        EXPECT_EQ(std::vector<std::size_t>({ l.max_frames, l.left, l.right, l.side_left, l.side_right, l.params_in,
                                             l.midi_in, l.params_out, l.transport, l.size }),
                  std::vector<std::size_t>({ e.max_frames, e.left, e.right, e.side_left, e.side_right, e.params_in,
                                             e.midi_in, e.params_out, e.transport, e.size }))
            << tc.max_frames;
    }
}

// The same nanosecond value is passed twice, so the difference must come from another part of the
// name. The process id stays in front and the nanoseconds stay last.
TEST(SandboxExchange, NamesOfOneNanosecondDiffer) {
    std::string a = make_shm_name(123456789);
    std::string b = make_shm_name(123456789);
    std::string prefix = "orvella-" + std::to_string(::getpid()) + "-";
    EXPECT_EQ(a.rfind(prefix, 0), 0u) << a;
    EXPECT_NE(a, b);
    EXPECT_EQ(b.substr(b.size() - 10), "-123456789");
}

// A usable directory is returned as it is. A missing path or a plain file falls back to TMPDIR,
// and to /tmp when TMPDIR is unset.
TEST(SandboxExchange, FolderFallsBackToTemporaryFolder) {
    testing::TempDir dir;
    std::ofstream(dir / "plain") << "x";
    const char* old = std::getenv("TMPDIR");
    // The value is copied before the first setenv, because the pointer from getenv may no longer
    // be valid once the variable changes.
    std::string saved = old != nullptr ? old : "";
    ::setenv("TMPDIR", dir.path().c_str(), 1);
    EXPECT_EQ(shm_folder(dir.path()), dir.path());
    EXPECT_EQ(shm_folder(dir / "missing"), dir.path());
    EXPECT_EQ(shm_folder(dir / "plain"), dir.path());
    ::unsetenv("TMPDIR");
    EXPECT_EQ(shm_folder(dir / "missing"), std::filesystem::path("/tmp"));
    // TMPDIR is put back only if it was set before; otherwise it stays unset, as the test found
    // it.
    if (old != nullptr)
        ::setenv("TMPDIR", saved.c_str(), 1);
}

// Follows one name through creation, a second creation, two openings and removal. The inner scope
// ends the mappings, so the checks after it see what their destruction leaves behind.
TEST(SandboxExchange, CreatingOpeningAndRemovingTheFile) {
    std::string name = make_shm_name();
    std::filesystem::path path = shm_path(name);
    {
        auto made = SharedMemory::open(name, 4096, true);
        ASSERT_TRUE(made) << made.error().message;
        EXPECT_TRUE(made->owner());
        EXPECT_TRUE(std::filesystem::exists(path));

        // Creating is exclusive: a name already in use fails with EEXIST instead of sharing or
        // truncating the existing file.
        auto again = SharedMemory::open(name, 4096, true);
        ASSERT_FALSE(again);
        EXPECT_EQ(again.error().message, "shared memory " + path.string() + ": " + std::strerror(EEXIST));

        // Opening with a larger size than the file has must fail at once, since touching mapped
        // pages past the end of a file raises SIGBUS.
        auto too_big = SharedMemory::open(name, 8192, false);
        ASSERT_FALSE(too_big);
        EXPECT_EQ(too_big.error().message, "shared memory " + path.string() + " is too small");

        auto opened = SharedMemory::open(name, 4096, false);
        ASSERT_TRUE(opened) << opened.error().message;
        EXPECT_FALSE(opened->owner());
        // A byte written through one mapping is read through the other, which holds only if both
        // map the same file as shared.
        made->data()[100] = std::byte{ 42 };
        EXPECT_EQ(opened->data()[100], std::byte{ 42 });
    }
    EXPECT_FALSE(std::filesystem::exists(path));

    // The name is free again once the owner is gone, so opening it now reports ENOENT.
    auto missing = SharedMemory::open(name, 64, false);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "shared memory " + path.string() + ": " + std::strerror(ENOENT));
}

constexpr float k_gain = 0.5f;
// From 0xFFFFFFF0, 16 steps reach 0 and the 40 blocks end at 24. Code that compares request
// numbers by size instead of by equality would fail on this run.
constexpr std::uint32_t k_start = 0xFFFFFFF0u;  // the run crosses the 2^32 wrap
constexpr int k_blocks = 40;

/** The child's side: halves the audio, reports each change back doubled.
    `served` is the number the file held before the first block. Gives up
    after a few seconds without a block, so that a failing test ends. */
void serve(AudioExchange& exchange, std::uint32_t served, int blocks) {
    std::vector<ParamChange> changes(k_exchange_param_entries);
    // Only waits in a row count as idle, because a served block resets the count; 50 waits of 100
    // ms make the limit about 5 s.
    for (int b = 0, idle = 0; b < blocks && idle < 50;) {
        if (!exchange.wait_for_request(served, 100ms, nullptr)) {
            ++idle;
            continue;
        }
        idle = 0;
        // The number is kept for two uses: finish() answers it, and the next wait looks for a
        // number that differs from it.
        served = exchange.request_number();
        for (float& s : exchange.left())
            s *= k_gain;
        for (float& s : exchange.right())
            s *= k_gain;
        std::size_t n = exchange.read_changes(changes);
        for (std::size_t i = 0; i < n; ++i)
            changes[i].value *= 2.0;
        exchange.write_changes_out(std::span(changes).first(n));
        // Finishing comes last because it releases the program to read the block. Audio or changes
        // written after it could be missed or read half done.
        exchange.finish(served);
        ++b;
    }
}

/** The program's side: every block must come back processed, in order. */
void drive(AudioExchange& exchange, int blocks) {
    std::uint32_t counter = k_start;
    std::vector<float> left(64), right(64);
    for (int b = 0; b < blocks; ++b) {
        for (std::size_t i = 0; i < left.size(); ++i) {
            // The samples differ by block and position, so a stale or shifted block shows up. In
            // block 2, left[3] is 203 and must come back as 101.5, and right[3] as -101.5.
            left[i] = static_cast<float>(b * 100 + static_cast<int>(i));
            right[i] = -left[i];
        }
        ParamChange change{ static_cast<std::uint32_t>(b), 0.25 };
        PluginTransport transport;
        exchange.write_block(left, right, nullptr, std::span(&change, 1), {}, transport);
        // An ASSERT returns from drive() only, so the calling test still goes on to join its
        // thread or reap its child.
        ASSERT_TRUE(exchange.hand_over(counter, 5s)) << "block " << b;
        std::vector<ParamChange> out;
        // A plain callback with a context pointer stands in for the receiver of parameter changes;
        // the lambda captures nothing and finds the vector through the context.
        auto collect = [](void* context, std::uint32_t id, double value) noexcept {
            static_cast<std::vector<ParamChange>*>(context)->push_back({ id, value });
        };
        exchange.read_block(left, right, 64, ParamOut(collect, &out));
        EXPECT_EQ(left[3], static_cast<float>(b * 100 + 3) * k_gain);
        EXPECT_EQ(right[3], -static_cast<float>(b * 100 + 3) * k_gain);
        EXPECT_EQ(out, std::vector<ParamChange>({ { static_cast<std::uint32_t>(b), 0.5 } }));
    }
    // hand_over() must advance the counter by exactly one a block, with unsigned arithmetic
    // carrying it over the wrap.
    EXPECT_EQ(counter, k_start + static_cast<std::uint32_t>(k_blocks));
}

// Throws on failure because gtest's ASSERT macros cannot be used in a function that returns a
// value.
AudioExchange make_exchange(const std::string& name, bool create) {
    auto layout = ExchangeLayout::for_frames(64);
    auto memory = SharedMemory::open(name, layout.size, create);
    if (!memory)
        throw std::runtime_error(memory.error().message);
    // The first two 32-bit words of a new file are set to the number drive() counts from. This
    // must happen before a block is handed over, or the first number would not follow on from what
    // the file holds.
    if (create) {
        std::memcpy(memory->data(), &k_start, 4);
        std::memcpy(memory->data() + 4, &k_start, 4);
    }
    return AudioExchange(std::move(*memory), layout);
}

TEST(SandboxExchange, BlocksCrossBetweenThreads) {
    std::string name = make_shm_name();
    AudioExchange program = make_exchange(name, true);
    AudioExchange child = make_exchange(name, false);
    // Read before drive() starts. Read later, it could already be the first block's number, and
    // serve() would take that block as served.
    std::uint32_t served = child.request_number();
    std::thread server([&] { serve(child, served, k_blocks); });
    drive(program, k_blocks);
    server.join();
}

TEST(SandboxExchange, BlocksCrossBetweenProcesses) {
    std::string name = make_shm_name();
    AudioExchange program = make_exchange(name, true);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child opens the file by name, as a separate program would. It leaves through _exit,
    // which skips destructors and exit handlers, so its inherited copy of the owning exchange does
    // not clean up while the parent still uses the file.
    if (pid == 0) {
        AudioExchange child = make_exchange(name, false);
        // k_start is passed instead of request_number(), because the parent may have handed over
        // the first block before the child gets here.
        serve(child, k_start, k_blocks);
        ::_exit(0);
    }
    drive(program, k_blocks);
    int status = 0;
    // Waiting also reaps the child, and the status shows that it returned from serve() instead of
    // dying on a signal.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Gives the exchange more than it can hold: 100 frames, 300 changes and 600 events for room of 64,
// 256 and 512. The surplus is cut off and the return value tells how many frames were taken.
TEST(SandboxExchange, BlockAndBlockDataLayout) {
    std::string name = make_shm_name();
    AudioExchange program = make_exchange(name, true);
    AudioExchange child = make_exchange(name, false);
    std::vector<float> left(100, 1.0f), right(100, 2.0f), side(64, 3.0f);
    std::vector<ParamChange> changes(300, ParamChange{ 9, 0.75 });
    std::vector<dsp::MidiEvent> events(600, dsp::MidiEvent{ 5, 0x90, 60, 100 });
    PluginTransport transport{ true, -7, 3.5, 2.0, -1, 97.5, 7, 8 };
    SidechainBuffers sidechain{ side, side };
    EXPECT_EQ(program.write_block(left, right, &sidechain, changes, events, transport), 64u);

    // The receiving buffers are larger than the exchange's sections, so the counts read back come
    // from the stored block and not from the buffer sizes.
    std::vector<ParamChange> got_changes(1000);
    std::vector<dsp::MidiEvent> got_events(1000);
    EXPECT_EQ(child.frames(), 64u);
    EXPECT_EQ(child.read_changes(got_changes), 256u);
    EXPECT_EQ(got_changes[255], (ParamChange{ 9, 0.75 }));
    EXPECT_EQ(child.read_events(got_events), 512u);
    EXPECT_EQ(got_events[511], (dsp::MidiEvent{ 5, 0x90, 60, 100 }));
    EXPECT_EQ(child.transport(), transport);
    EXPECT_EQ(child.sidechain().left[63], 3.0f);

    // The MIDI entry is the offset, then status, data1, data2 and a zero.
    const auto layout = child.layout();
    const std::byte* entry = child.memory().data() + layout.midi_in;
    // Offset 5 fills four bytes with the low byte first, which makes an entry eight bytes long.
    const std::uint8_t expected[8]{ 5, 0, 0, 0, 0x90, 60, 100, 0 };
    EXPECT_EQ(std::memcmp(entry, expected, 8), 0);

    // A block without a sidechain must read as empty on the other side, even though the block
    // before it had one.
    program.write_block(left, right, nullptr, {}, {}, transport);
    EXPECT_TRUE(child.sidechain().left.empty());
}

TEST(SandboxExchange, AbsentChildGivesBlocksUpWithoutHanging) {
    std::string name = make_shm_name();
    AudioExchange program = make_exchange(name, true);
    // The counter matches what make_exchange() stored, so the number handed over is new and the
    // wait can only end by its 2 ms limit.
    std::uint32_t counter = k_start;
    // The second block finds the first still unanswered and gives up too.
    EXPECT_FALSE(program.hand_over(counter, 2ms));
    EXPECT_FALSE(program.hand_over(counter, 2ms));
}

TEST(SandboxExchange, StopFlagEndsTheWait) {
    std::uint32_t word = 7;
    std::atomic<bool> stop{ true };
    // The word still equals the old value 7, so without the flag this would wait the full 10 s. In
    // the next call the word already differs from 6, which counts as a change at once, and a null
    // flag is accepted.
    EXPECT_FALSE(wait_for_change(&word, 7, 10s, &stop));
    EXPECT_TRUE(wait_for_change(&word, 6, 10s, nullptr));
}

} // namespace
} // namespace orvella::plugins::sandbox
