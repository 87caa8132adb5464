// Renders a mono 32-bit float WAV through the simulated amp of one catalogue
// row, so that the capture trainer learns from the amp as the program plays
// it. The amp is configured once and runs over the whole file in blocks of
// 512, as the rig would run it.
//
//   orvella_amp_render <row 1..13> <gain 0..10> <in.wav> <out.wav>
//       [bass middle treble presence]        (each 0..10, default 5)

#include <orvella/core/atomic_file.hpp>
#include <orvella/dsp/simulated_amp.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// Reads four bytes, lowest first, whatever the host's byte order or the pointer's alignment: 80 BB
// 00 00 gives 48000. The casts come before the shifts because a byte of 128 or more shifted by 24
// does not fit a signed int.
std::uint32_t u32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Filled by read_wav, processed in place by main and passed to write_wav, so the output keeps the
// rate and length of the input.
struct Wav {
    std::uint32_t rate = 0;
    std::vector<float> samples;
};

// Mono 32-bit float only: the trainer writes exactly that.
std::optional<Wav> read_wav(const char* path, std::string& error) {
    // The trainer's renders are minutes of mono audio at most.
    const auto read = orvella::read_whole_file(path, std::uint64_t{ 1 } << 30);
    if (!read) {
        error = read.error().display();
        return std::nullopt;
    }
    const std::vector<unsigned char> bytes(read->begin(), read->end());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        error = "not a WAV file";
        return std::nullopt;
    }
    Wav wav;
    bool format_ok = false;
    // Walks the chunks, each an 4-byte tag and a 4-byte size before its body. Unknown chunks are
    // skipped, and the walk ends when fewer than 8 bytes remain.
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::uint32_t size = u32(&bytes[at + 4]);
        const std::size_t body = at + 8;
        // The loop condition ensures body is not past the end, so the subtraction cannot wrap.
        // Past this check the whole chunk body lies inside the buffer.
        if (size > bytes.size() - body) {
            error = "a chunk runs past the end of the file";
            return std::nullopt;
        }
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && size >= 16) {
            const unsigned format = bytes[body] | bytes[body + 1] << 8;
            const unsigned channels = bytes[body + 2] | bytes[body + 3] << 8;
            const unsigned bits = bytes[body + 14] | bytes[body + 15] << 8;
            wav.rate = u32(&bytes[body + 4]);
            // Format 3 is IEEE float in the WAV standard.
            format_ok = format == 3 && channels == 1 && bits == 32 && wav.rate > 0;
        } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
            // The format must come before the audio, so a data chunk met first is refused with the
            // same message.
            if (!format_ok) {
                error = "only mono 32-bit float WAV files are rendered";
                return std::nullopt;
            }
            // Leftover bytes that do not fill a sample are dropped: 4003 bytes give 1000 samples.
            // An empty data chunk still counts as success.
            wav.samples.resize(size / 4);
            std::memcpy(wav.samples.data(), &bytes[body], wav.samples.size() * 4);
            return wav;
        }
        // Chunk bodies are padded to an even length that the size field leaves out, so a body of 5
        // bytes advances by 6.
        at = body + size + (size & 1);
    }
    error = "the WAV file has no audio";
    return std::nullopt;
}

bool write_wav(const char* path, const Wav& wav) {
    const auto data_bytes = static_cast<std::uint32_t>(wav.samples.size() * 4);
    std::vector<unsigned char> out;
    // Appends the low n bytes of v, lowest first, so put(3, 2) writes 03 00.
    const auto put = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    const auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    tag("RIFF");
    // The RIFF size counts what follows it: 4 bytes of WAVE, 24 of the format chunk, 8 of the data
    // header, then the samples.
    put(36 + data_bytes, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(3, 2);
    put(1, 2);
    put(wav.rate, 4);
    // Bytes per second, four for each mono sample: 48000 Hz gives 192000.
    put(wav.rate * 4, 4);
    put(4, 2);
    put(32, 2);
    tag("data");
    put(data_bytes, 4);
    const auto* raw = reinterpret_cast<const unsigned char*>(wav.samples.data());
    out.insert(out.end(), raw, raw + data_bytes);
    // [in place] a build tool writing its own output.
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // A failed open leaves the stream in a failed state that the write keeps, so this one test
    // covers both.
    return static_cast<bool>(file);
}

std::optional<float> knob(const char* text) {
    char* end = nullptr;
    const float v = std::strtof(text, &end);
    // The whole text must be a number, so "5x" and an empty argument are refused. The negated
    // range test also refuses NaN, which strtof accepts and which fails every comparison.
    if (end == text || *end != '\0' || !(v >= 0.0f && v <= 10.0f)) return std::nullopt;
    return v;
}

} // namespace

int main(int argc, char** argv) {
    // The four tone knobs come all together or not at all.
    if (argc != 5 && argc != 9) {
        std::fprintf(stderr, "usage: %s <row 1..13> <gain 0..10> <in.wav> <out.wav> [bass middle treble presence]\n",
                     argv[0]);
        return 2;
    }
    // Text without a leading number becomes 0 and is caught by the range check.
    const int row = std::atoi(argv[1]);
    if (row < 1 || row > 13) {
        std::fprintf(stderr, "the row must be 1 to 13\n");
        return 2;
    }
    // Order: gain, bass, middle, treble, presence. The gain's 0 is always replaced, as the loop
    // runs at least once.
    float knobs[5] = { 0.0f, 5.0f, 5.0f, 5.0f, 5.0f };
    for (int i = 0; i < (argc == 9 ? 5 : 1); ++i) {
        // The gain is argument 2; the tone knobs follow the two paths, so i = 1 to 4 reads
        // arguments 5 to 8.
        const auto v = knob(argv[i == 0 ? 2 : 4 + i]);
        if (!v) {
            std::fprintf(stderr, "knob values run from 0 to 10\n");
            return 2;
        }
        knobs[i] = *v;
    }
    std::string error;
    auto wav = read_wav(argv[3], error);
    // Problems with the files exit with 1, wrong arguments with 2.
    if (!wav) {
        std::fprintf(stderr, "%s: %s\n", argv[3], error.c_str());
        return 1;
    }
    orvella::dsp::SimulatedAmp amp;
    // Rows count from 1 on the command line and from 0 here.
    amp.configure(static_cast<std::size_t>(row - 1), knobs[0], knobs[1], knobs[2], knobs[3], knobs[4],
                  static_cast<double>(wav->rate));
    // The last block may be shorter: 1200 samples run as 512, 512 and 176. With no samples the
    // loop is skipped and a WAV of headers alone is written.
    for (std::size_t at = 0; at < wav->samples.size(); at += 512) {
        const std::size_t n = std::min<std::size_t>(512, wav->samples.size() - at);
        amp.process(std::span(wav->samples).subspan(at, n));
    }
    if (!write_wav(argv[4], *wav)) {
        std::fprintf(stderr, "%s: cannot write\n", argv[4]);
        return 1;
    }
    return 0;
}
