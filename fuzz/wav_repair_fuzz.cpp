// Take repair: any bytes are either refused untouched, when they are not our
// own layout, or mended into a file whose length is the header plus whole
// frames and whose size fields agree with it (the data size capped where the
// field cannot say more).
#include "input_file.hpp"

#include <orvella/media/wav_writer.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "wav repair: %s\n", what);
    std::abort();
}

std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t{ b[at] } | (std::uint32_t{ b[at + 1] } << 8) |
           (std::uint32_t{ b[at + 2] } << 16) | (std::uint32_t{ b[at + 3] } << 24);
}

std::vector<std::uint8_t> contents(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        broken("cannot examine the file");
    std::vector<std::uint8_t> out(static_cast<std::size_t>(info.st_size));
    if (::pread(fd, out.data(), out.size(), 0) != static_cast<ssize_t>(out.size()))
        broken("cannot read the file back");
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvella;
    fuzzing::InputFile file(data, size);
    auto frames = media::repair_recording_wav(file.path());
    const std::vector<std::uint8_t> after = contents(file.fd());
    // The repair mends exactly the files of our own layout: one refused
    // before it was read (its name taken for a link, say) tests nothing.
    const bool ours = size >= 44 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVEfmt ", 8) == 0 &&
                      std::memcmp(data + 36, "data", 4) == 0;
    if (ours != frames.ok()) {
        std::fprintf(stderr, "wav repair: %s\n", frames ? "mended" : frames.error().message.c_str());
        broken(ours ? "a take of our own layout was refused" : "a file not of our layout was mended");
    }
    if (!frames) {
        if (after.size() != size || (size > 0 && std::memcmp(after.data(), data, size) != 0))
            broken("a refused file was changed");
        return 0;
    }
    if (after.size() < 44)
        broken("a mended file lost its header");
    std::uint64_t block_align = std::uint64_t{ after[32] } | (std::uint64_t{ after[33] } << 8);
    if (block_align == 0)
        block_align = 1;
    const std::uint64_t audio_bytes = *frames * block_align;
    if (after.size() != 44 + audio_bytes)
        broken("the mended length is not the header plus whole frames");
    const std::uint64_t data_field = std::min(audio_bytes, media::k_wav_max_data_bytes);
    if (u32_at(after, 40) != data_field || u32_at(after, 4) != data_field + 36)
        broken("the size fields disagree with the length");
    if (std::memcmp(after.data() + 44, data + 44, static_cast<std::size_t>(audio_bytes)) != 0)
        broken("the mended audio differs from the take");
    return 0;
}
