// Runs the real orvella-mp3 program as the export does: arguments, standard
// input and output, standard error and the exit status.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program; it hands the test's own environment to the child.
extern char** environ;

namespace {

// `status` is the exit code, or -1 when the child did not exit normally, for instance when a
// signal ended it.
struct Outcome {
    int status = -1;
    std::vector<std::uint8_t> out;
    std::string err;
};

// Starts the program with three pipes as its standard streams, feeds and drains them in one poll
// loop, then collects the exit status. With `close_output_early` the read end of its output is
// closed before any input is sent.
Outcome run(const std::vector<std::string>& arguments, const std::vector<std::uint8_t>& input,
            bool close_output_early = false) {
    int in[2], out[2], err[2];
    // Close-on-exec keeps the original pipe ends out of the child; the copies made by dup2 lose
    // the flag and stay open. Without it the child would hold a write end of its own input and
    // wait for an end that does not come.
    EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // `argv` points into these strings, so the vector must not change once the pointers are taken.
    std::vector<std::string> copies{ ORVELLA_MP3_PROGRAM };
    copies.insert(copies.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    EXPECT_EQ(posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ), 0);
    // The parent gives up the child's ends next. While it held a write end of the output pipes,
    // reading them would not reach end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (close_output_early)
        ::close(out[0]);

    // Input is small enough for the pipe only in some cases; write it in
    // step with reading so neither side stalls.
    Outcome outcome;
    std::size_t written = 0;
    ::signal(SIGPIPE, SIG_IGN);
    // Counts the read ends still open. An entry with descriptor -1 is skipped by poll, which is
    // how finished pipes drop out of the loop.
    int open_fds = close_output_early ? 1 : 2;
    pollfd fds[3] = { { close_output_early ? -1 : out[0], POLLIN, 0 },
                      { err[0], POLLIN, 0 },
                      { in[1], POLLOUT, 0 } };
    if (input.empty()) {
        ::close(in[1]);
        fds[2].fd = -1;
    }
    while (open_fds > 0 || fds[2].fd >= 0) {
        ::poll(fds, 3, -1);
        // Any event counts, not just POLLOUT: a child that has closed its input raises an error
        // event, and the write that follows then fails and ends the feeding.
        if (fds[2].fd >= 0 && fds[2].revents) {
            const ssize_t n = ::write(in[1], input.data() + written,
                                      std::min<std::size_t>(input.size() - written, 65536));
            if (n > 0)
                written += static_cast<std::size_t>(n);
            // A failed write is expected when the program refuses its arguments without reading.
            // With SIGPIPE ignored it returns -1 instead of ending the test. Closing after the
            // last byte is what tells the child that its input is complete.
            if (n < 0 || written == input.size()) {
                ::close(in[1]);
                fds[2].fd = -1;
            }
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !fds[i].revents)
                continue;
            char buffer[65536];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            // Zero is end of file, reached once the child has closed its end; a read error is
            // treated the same way.
            if (n <= 0) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
            } else if (i == 0) {
                outcome.out.insert(outcome.out.end(), buffer, buffer + n);
            } else {
                outcome.err.append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    // Waiting comes after both outputs have ended, so the child cannot be stuck on a full pipe
    // here.
    int status = 0;
    ::waitpid(child, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

// Four bytes per frame, two 16-bit samples. The mask keeps each byte at 63 or below, so samples
// lie between 0 and 16191; the first frame is 0, 37, 10, 47, or 9472 left and 12042 right.
std::vector<std::uint8_t> pcm_bytes(std::size_t frames) {
    std::vector<std::uint8_t> bytes(frames * 4);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 37) & 0x3F);
    return bytes;
}

const std::string k_usage = "usage: orvella-mp3 RATE < pcm > mp3\n";

TEST(OrvellaMp3Program, ExitStatusAndMessages) {
    struct Case {
        std::vector<std::string> arguments;
        std::size_t input_bytes;
        int status;
        std::string err; // exact standard error
        bool output;
    };
    // Status 2 goes with the usage text for a missing or malformed rate, 1 with an encoder error,
    // and 0 with an empty standard error. A single byte makes no sample and so counts as empty
    // input, and arguments after the rate are ignored.
    const Case cases[] = {
        { {}, 400, 2, k_usage, false },
        { { "" }, 400, 2, k_usage, false },
        { { "-44100" }, 400, 2, k_usage, false },
        { { "44100Hz" }, 400, 2, k_usage, false },
        { { "4294967296" }, 400, 2, k_usage, false },
        { { "0" }, 400, 1, "Configuration error: Unsupported sample rate: 0 Hz\n", false },
        { { "22050" },
          400,
          1,
          "Configuration error: Incompatible sample rate (22050 Hz) and bitrate (320 kbps) "
          "combination: MPEG-2 "
          "(22050Hz) only supports bitrates up to 160 kbps\n",
          false },
        { { "8000" },
          400,
          1,
          "Configuration error: Incompatible sample rate (8000 Hz) and bitrate (320 kbps) "
          "combination: MPEG-2.5 "
          "(8000Hz) only supports bitrates up to 64 kbps\n",
          false },
        { { "44100" }, 0, 1, "Input data error: Empty input data provided\n", false },
        { { "44100" }, 1, 1, "Input data error: Empty input data provided\n", false },
        { { "44100" }, 4, 0, "", true },
        { { "+44100" }, 5, 0, "", true },
        { { "48000", "extra", "args" }, 48000 * 4, 0, "", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.arguments.empty() ? "(none)" : c.arguments[0])
                                          << ", " << c.input_bytes << " bytes");
        // The extra frame makes the buffer longer than needed, so the resize only cuts: 5 bytes
        // start as two frames, 8 bytes, and 0 bytes as one.
        auto input = pcm_bytes(c.input_bytes / 4 + 1);
        input.resize(c.input_bytes);
        const Outcome outcome = run(c.arguments, input);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.err, c.err);
        EXPECT_EQ(!outcome.out.empty(), c.output);
        if (c.output) {
            EXPECT_EQ(outcome.out[0], 0xFF);
        }
    }
}

TEST(OrvellaMp3Program, SameInputGivesSameStreamAsFiveBytesGiveAsFour) {
    const auto four = run({ "44100" }, pcm_bytes(1));
    auto five_bytes = pcm_bytes(1);
    five_bytes.push_back(0x7F);
    const auto five = run({ "44100" }, five_bytes);
    // Without this, two failed runs with empty outputs would compare as equal.
    ASSERT_EQ(four.status, 0);
    EXPECT_EQ(four.out, five.out);
}

TEST(OrvellaMp3Program, ReaderThatLeavesIsAWriteFailure) {
    // Ten seconds of sound, 1764000 bytes, whose stream has no reader. Status 1 with the EPIPE
    // text shows that the program reports the failed write itself; death by SIGPIPE would give -1.
    const Outcome outcome = run({ "44100" }, pcm_bytes(441000), /*close_output_early=*/true);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, std::string(std::strerror(EPIPE)) + "\n");
}

} // namespace
