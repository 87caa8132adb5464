// 300 frames of a 1280 × 800 window through the screen recording's writer
// (RGBA to the PPM frame, through its 8192-byte buffer, into a file) against
// one fwrite per frame of the same PPM bytes, already built, into a file of
// the same folder. Read ours ÷ peer; the goal is at most 1.2. Run it with
// TMPDIR on a memory file system (TMPDIR=/dev/shm): on a disk the write-back
// of one benchmark's gigabyte falls on whichever runs next.
#include "orvella/ui/frame/video_capture.hpp"

#include "scratch_dir.hpp"
#include "window_picture.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace orvella;

constexpr int k_width = 1280;
constexpr int k_height = 800;
constexpr int k_frames = 300;
constexpr double k_rate = 30.0;

const editors::RgbaPicture& window_picture() {
    static const editors::RgbaPicture picture = bench::window_picture(k_width, k_height);
    return picture;
}

void BM_RecordingWriter(benchmark::State& state) {
    bench::ScratchDir dir;
    const auto file = dir.path / "recording.ppm";
    const auto& picture = window_picture();
    for (auto _ : state) {
        auto writer = ui::RecordingWriter::create(file);
        if (!writer) {
            state.SkipWithError("cannot create the recording");
            return;
        }
        for (int i = 0; i < k_frames; ++i)
            writer->write_frame(picture, std::nullopt, static_cast<double>(i) / k_rate, k_rate);
        writer.reset();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * k_frames * k_width * k_height * 3);
}
BENCHMARK(BM_RecordingWriter)->Unit(benchmark::kMillisecond);

void BM_FwriteOfTheSameBytes(benchmark::State& state) {
    bench::ScratchDir dir;
    const auto file = dir.path / "peer.ppm";
    std::vector<std::uint8_t> frame;
    ui::append_ppm(frame, window_picture(), ui::crop_area(k_width, k_height, std::nullopt));
    for (auto _ : state) {
        std::FILE* out = std::fopen(file.c_str(), "wb");
        if (out == nullptr) {
            state.SkipWithError("cannot create the peer's file");
            return;
        }
        for (int i = 0; i < k_frames; ++i)
            std::fwrite(frame.data(), 1, frame.size(), out);
        std::fclose(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * k_frames * k_width * k_height * 3);
}
BENCHMARK(BM_FwriteOfTheSameBytes)->Unit(benchmark::kMillisecond);

} // namespace
