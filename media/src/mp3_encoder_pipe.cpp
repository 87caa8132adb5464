#include "mp3_encoder_pipe.hpp"

#include <orvella/core/text.hpp>
#include <orvella/media/resample.hpp>

#include "export_encoders.hpp"
#include "file_descriptor.hpp"
#include "little_endian.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace orvella::media {
namespace {

constexpr const char* k_program_name = "orvella-mp3";

MediaError mp3_error(const std::string& message) {
    return MediaError::unsupported("MP3 encoding failed: " + message);
}

bool is_mp3_rate(std::uint32_t rate_hz) {
    return rate_hz == 32000 || rate_hz == 44100 || rate_hz == 48000;
}

// Interleaved stereo s16le: channels 0 and 1, or the one channel twice; with
// dither, every copy takes its own value.
std::vector<std::uint8_t> stereo_pcm(const AudioData& audio, DitherNoise* dither) {
    std::vector<std::uint8_t> pcm;
    if (audio.channels.empty())
        return pcm;
    const auto& left = audio.channels[0];
    const auto& right = audio.channels.size() > 1 ? audio.channels[1] : audio.channels[0];
    pcm.resize(static_cast<std::size_t>(audio.frames) * 4);
    std::uint8_t* out = pcm.data();
    for (std::uint64_t i = 0; i < audio.frames; ++i) {
        for (const float x : { left[i], right[i] }) {
            const auto value = static_cast<std::uint16_t>(
                quantize_sample(x, 16, dither ? dither->next_dither() : 0.0f));
            put_u16(out, value);
            out += 2;
        }
    }
    return pcm;
}

// Writes the whole input to the child and closes the pipe. SIGPIPE is held
// back on this thread only, so a child that quits early shows as EPIPE here
// instead of ending the whole program; the pending signal is then consumed.
Status<IoError> feed_child(FileDescriptor input, const std::vector<std::uint8_t>& pcm) {
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    auto written = write_all(input.get(), pcm.data(), pcm.size());
    input.reset();
    if (!written && written.error().os_error == EPIPE) {
        const timespec no_wait{};
        sigtimedwait(&pipe_signal, nullptr, &no_wait);
    }
    return written;
}

struct FeederState {
    std::vector<std::uint8_t> pcm;
    std::optional<Status<IoError>> outcome;
};

struct ChildOutput {
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> err;
};

// Drains both pipes at once, so the child can never stall on a full pipe.
Status<IoError> drain(FileDescriptor out, FileDescriptor err, ChildOutput& output) {
    std::uint8_t buffer[64 * 1024];
    pollfd fds[2] = { { out.get(), POLLIN, 0 }, { err.get(), POLLIN, 0 } };
    std::vector<std::uint8_t>* targets[2] = { &output.out, &output.err };
    int open_count = 2;
    while (open_count > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return fail(IoError::from_errno(errno));
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            // [streams] the encoder's pipes.
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN)
                    continue;
                return fail(IoError::from_errno(errno));
            }
            if (n == 0) {
                fds[i].fd = -1;
                --open_count;
                continue;
            }
            targets[i]->insert(targets[i]->end(), buffer, buffer + n);
        }
    }
    return k_ok;
}

Result<int, IoError> wait_for(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return fail(IoError::from_errno(errno));
    }
    return status;
}

// Invalid sequences become U+FFFD, one for each maximal prefix of a valid
// sequence; white space is trimmed at both ends.
std::string child_message(const std::vector<std::uint8_t>& bytes) {
    const std::string text =
        utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return std::string(trim_blanks(text));
}

struct Pipe {
    FileDescriptor read;
    FileDescriptor write;
};

Result<Pipe, IoError> make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return fail(IoError::from_errno(errno));
    return Pipe{ FileDescriptor(fds[0]), FileDescriptor(fds[1]) };
}

} // namespace

std::filesystem::path find_mp3_encoder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !self.has_parent_path())
        return k_program_name;
    std::filesystem::path beside = self.parent_path() / k_program_name;
    // A folder or a missing file of that name is no encoder: the bare name
    // then stands for "not found", and is never looked up on the search path.
    if (!std::filesystem::is_regular_file(beside, error))
        return k_program_name;
    return beside;
}

Status<MediaError> encode_mp3(const std::filesystem::path& path, const AudioData& input,
                              DitherNoise* dither, const std::filesystem::path& program) {
    std::optional<AudioData> converted;
    if (!is_mp3_rate(input.sample_rate)) {
        auto resampled = resample(input, 48000);
        if (!resampled)
            return fail(std::move(resampled).error());
        converted.emplace(std::move(resampled).value());
    }
    const AudioData& audio = converted ? *converted : input;
    std::vector<std::uint8_t> pcm = stereo_pcm(audio, dither);
    const std::string rate = std::to_string(audio.sample_rate);

    // Only a program at a known place is started: a bare name would be looked
    // up relative to the working folder, which no export should depend on.
    const std::string shown = program.string();
    if (!program.has_parent_path())
        return fail(mp3_error(shown + ": " + std::strerror(ENOENT)));

    auto in = make_pipe();
    auto out = make_pipe();
    auto err = make_pipe();
    if (!in)
        return fail(MediaError::io(std::move(in).error()));
    if (!out)
        return fail(MediaError::io(std::move(out).error()));
    if (!err)
        return fail(MediaError::io(std::move(err).error()));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in->read.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out->write.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err->write.get(), STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The child starts with default signal handling and no blocked signals,
    // whatever this thread has set up.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::string program_text = program.native();
    char* argv[] = { program_text.data(), const_cast<char*>(rate.c_str()), nullptr };
    pid_t child = -1;
    const int spawned =
        posix_spawn(&child, program_text.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        return fail(mp3_error(shown + ": " + std::strerror(spawned)));
    in->read.reset();
    out->write.reset();
    err->write.reset();

    // The feeder owns the PCM and the write end; the state is shared so that
    // a feeder left behind after a failed read still has all it touches.
    auto feed = std::make_shared<FeederState>();
    feed->pcm = std::move(pcm);
    std::thread feeder;
    try {
        feeder = std::thread([feed, input_pipe = std::move(in->write)]() mutable {
            try {
                feed->outcome.emplace(feed_child(std::move(input_pipe), feed->pcm));
            } catch (...) {
                // leaves the outcome empty: a writer that ended abnormally
            }
        });
    } catch (const std::system_error& e) {
        // No feeder: close the child's input so that it ends, then report.
        in->write.reset();
        ChildOutput ignored;
        (void)drain(std::move(out->read), std::move(err->read), ignored);
        (void)wait_for(child);
        return fail(mp3_error(std::string("cannot start the writer: ") + e.what()));
    }

    ChildOutput output;
    auto drained = drain(std::move(out->read), std::move(err->read), output);
    if (!drained) {
        // Our read ends are closed now, so the child meets a broken pipe and
        // ends; the feeder ends by itself after it.
        feeder.detach();
        (void)wait_for(child);
        return fail(MediaError::io(std::move(drained).error()));
    }
    auto status = wait_for(child);
    if (!status) {
        feeder.detach();
        return fail(MediaError::io(std::move(status).error()));
    }
    feeder.join();
    if (!feed->outcome)
        return fail(mp3_error("writer panicked"));
    if (!*feed->outcome)
        return fail(MediaError::io(std::move(*feed->outcome).error()));
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
        return fail(mp3_error(child_message(output.err)));

    // [in place] write_replacing's fresh temporary file, never the export's own name.
    if (auto written = write_whole_file(path, output.out); !written)
        return fail(MediaError::io(std::move(written).error()));
    return k_ok;
}

} // namespace orvella::media
