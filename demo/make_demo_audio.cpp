// Writes the demo project's audio next to a copy of its project file: a
// drum loop, a bass line and a stereo pad, eight seconds at 48 kHz and
// 120 bpm, synthesised the same way on every build.
//
// Usage: make_demo_audio <project file> <output folder>

#include "orvella/media/audio_data.hpp"
#include "orvella/media/wav_writer.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <system_error>
#include <vector>

namespace {

// Renders each part into float buffers of `k_frames` samples, one per channel, and writes it as a
// WAV file. `main` creates the folders and copies the project file first, because `write` needs
// its folder to exist. The first failure ends the run with a message and status 1; a wrong
// argument count gives 2.
constexpr std::uint32_t k_rate = 48000;
// 384000 frames, exactly 16 beats of 24000 or four bars.
constexpr std::size_t k_frames = 8 * k_rate;
constexpr std::size_t k_beat = k_rate / 2;  // 120 bpm
constexpr double k_two_pi = 2.0 * std::numbers::pi;

/** A small deterministic noise source (xorshift), values in -1..1. */
struct Noise {
    // Must not be zero: the shifts would keep it at zero and every value would be -1.
    std::uint32_t state = 0x2545F491u;
    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }
};

std::vector<float> drums() {
    std::vector<float> out(k_frames, 0.0f);
    // One source serves all beats, so the hats differ from each other while every run repeats
    // them.
    Noise noise;
    for (std::size_t beat = 0; beat * k_beat < k_frames; ++beat) {
        const std::size_t at = beat * k_beat;
        // Kick on every beat: a falling sine with a fast decay.
        for (std::size_t i = 0; i < 12000 && at + i < k_frames; ++i) {
            const double t = static_cast<double>(i) / k_rate;
            // Starts at 140 Hz and sinks towards 50; after 0.1 s it is about 54.5.
            const double hz = 50.0 + 90.0 * std::exp(-t * 30.0);
            out[at + i] += static_cast<float>(0.8 * std::exp(-t * 9.0) * std::sin(k_two_pi * hz * t));
        }
        // Hats on the off-beats.
        const std::size_t hat = at + k_beat / 2;
        // The kick ends after 12000 frames, just where the hat begins, so the two never overlap.
        for (std::size_t i = 0; i < 2400 && hat + i < k_frames; ++i)
            out[hat + i] += 0.2f * std::exp(-static_cast<float>(i) / 400.0f) * noise.next();
    }
    return out;
}

std::vector<float> bass() {
    std::vector<float> out(k_frames, 0.0f);
    const double roots[] = { 55.0, 55.0, 73.42, 65.41 };  // A, A, D, C
    for (std::size_t i = 0; i < k_frames; ++i) {
        // A bar is 96000 frames: frame 200000 lies in bar 2 and plays 73.42 Hz.
        const std::size_t bar = i / (4 * k_beat);
        const double hz = roots[bar % 4];
        const double t = static_cast<double>(i % k_beat) / k_rate;
        const double envelope = std::exp(-t * 4.0);
        // Counts from the start of the file, while `t` restarts on each beat, so the tone runs on
        // under a fresh envelope.
        const double phase = k_two_pi * hz * static_cast<double>(i) / k_rate;
        out[i] = static_cast<float>(0.45 * envelope * (std::sin(phase) + 0.3 * std::sin(2.0 * phase)));
    }
    return out;
}

std::vector<std::vector<float>> pad() {
    std::vector<std::vector<float>> out(2, std::vector<float>(k_frames, 0.0f));
    const double chord[] = { 220.0, 261.63, 329.63, 392.0 };
    for (std::size_t i = 0; i < k_frames; ++i) {
        const double t = static_cast<double>(i) / k_rate;
        // Rises from 0 to 1 at four seconds and falls back; the 8.0 has to match the length in
        // `k_frames`.
        const double swell = 0.5 - 0.5 * std::cos(k_two_pi * t / 8.0);
        double l = 0.0, r = 0.0;
        for (std::size_t n = 0; n < 4; ++n) {
            // Detunes the sides in opposite directions for width: 220 Hz becomes 219.56 left and
            // 220.44 right.
            l += std::sin(k_two_pi * chord[n] * 0.998 * t);
            r += std::sin(k_two_pi * chord[n] * 1.002 * t);
        }
        // Four sines reach 4 at most, so the peak stays within 0.32.
        out[0][i] = static_cast<float>(0.08 * swell * l);
        out[1][i] = static_cast<float>(0.08 * swell * r);
    }
    return out;
}

bool write(const std::filesystem::path& path, std::vector<std::vector<float>> channels) {
    const auto audio = orvella::media::AudioData::create(std::move(channels), k_rate);
    const auto written = orvella::media::write_wav_f32(path, audio);
    if (!written.ok()) {
        std::fprintf(stderr, "make_demo_audio: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_demo_audio <project file> <output folder>\n");
        return 2;
    }
    const std::filesystem::path project = argv[1];
    const std::filesystem::path folder = argv[2];
    std::error_code error;
    std::filesystem::create_directories(folder / "Audio Files", error);
    if (error) {
        std::fprintf(stderr, "make_demo_audio: %s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
    }
    // Overwriting lets the tool run again into the same folder.
    std::filesystem::copy_file(project, folder / project.filename(),
                               std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
        std::fprintf(stderr, "make_demo_audio: %s: %s\n", project.c_str(), error.message().c_str());
        return 1;
    }
    // The braces make a single channel of a mono part; `pad` already returns two. After a failed
    // write the later parts are not even rendered.
    const bool ok = write(folder / "Audio Files" / "drums.wav", { drums() })
        && write(folder / "Audio Files" / "bass.wav", { bass() })
        && write(folder / "Audio Files" / "pad.wav", pad());
    return ok ? 0 : 1;
}
