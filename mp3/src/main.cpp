// orvella-mp3 RATE < pcm > mp3
//
// Reads interleaved stereo signed 16-bit little-endian PCM from standard input
// to its end and writes one MP3 stream at 320 kbit/s (plain stereo) to
// standard output. Exit status: 0 done, 1 read/encode/write failure, 2 usage.
// Nothing reaches standard output unless the whole stream is ready.

#include "mp3_encoder.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void print_error(const std::string& text) {
    const std::string line = text + "\n";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
}

bool read_all(int fd, std::vector<std::uint8_t>& out, int& error) {
    std::uint8_t buffer[64 * 1024];
    for (;;) {
        // [streams] standard input, encoded as it comes.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        out.insert(out.end(), buffer, buffer + n);
    }
}

bool write_all(int fd, const std::uint8_t* bytes, std::size_t count, int& error) {
    while (count > 0) {
        const ssize_t n = ::write(fd, bytes, count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        if (n == 0) {
            error = EIO;
            return false;
        }
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // A reader that goes away is reported as a write failure, not a signal.
    std::signal(SIGPIPE, SIG_IGN);

    const auto rate = argc > 1 ? orvella::mp3::parse_rate_argument(argv[1]) : std::nullopt;
    if (!rate) {
        print_error("usage: orvella-mp3 RATE < pcm > mp3");
        return 2;
    }

    std::vector<std::uint8_t> input;
    int error = 0;
    if (!read_all(STDIN_FILENO, input, error)) {
        print_error(std::strerror(error));
        return 1;
    }

    const auto samples = orvella::mp3::samples_from_bytes(input);
    auto stream = orvella::mp3::encode_mp3_stream(orvella::mp3::program_config(*rate), samples);
    if (!stream) {
        print_error(stream.error());
        return 1;
    }
    if (!write_all(STDOUT_FILENO, stream->data(), stream->size(), error)) {
        print_error(std::strerror(error));
        return 1;
    }
    return 0;
}
