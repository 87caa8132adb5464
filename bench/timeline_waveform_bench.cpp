// The clip waveform painter on a 1920-point stereo clip, from peaks and from
// samples, against the toolkit filling one rectangle per column of the same
// extents in the same frame set-up (goal: at most 1.5 times the peer).

#include "interface_frame.hpp"

#include <orvella/media/peaks.hpp>
#include <orvella/ui/timeline/draw/waveform.hpp>

#include <cmath>
#include <memory>

namespace {

using namespace orvella;

constexpr float k_width = 1920.0f;
constexpr editors::Rect k_rect{{0.0f, 0.0f}, {k_width, 120.0f}};

// Channel 0 repeats about every 628 frames and channel 1 about every 2,094, so the two lanes carry
// different shapes.
media::AudioData tone(std::size_t frames) {
    std::vector<std::vector<float>> channels(2, std::vector<float>(frames));
    for (std::size_t i = 0; i < frames; ++i) {
        channels[0][i] = 0.8f * std::sin(static_cast<float>(i) * 0.01f);
        channels[1][i] = 0.5f * std::sin(static_cast<float>(i) * 0.003f);
    }
    return media::AudioData::create(std::move(channels), 48000);
}

// The statics are built on the first call, ahead of the timed loop, and shared by both waveform
// benchmarks; the tone is therefore sized for the coarsest zoom in use, 400 samples per point. A
// larger spp would make the clip longer than the audio. With with_peaks false the painter gets a
// null peaks pointer and has only the samples to draw from.
void paint(benchmark::State& state, double spp, bool with_peaks) {
    static const media::AudioData audio = tone(static_cast<std::size_t>(k_width * 400.0) + 1024);
    static const media::Peaks peaks = media::compute_peaks(audio);
    static editors::Ui* ui = bench::dark_ui_pointing_at({-100, -100});
    Clip clip;
    // The clip fills the width exactly: 1920 × 400 = 768,000 frames, within the 769,024 generated,
    // and 1920 × 20 = 38,400.
    clip.length = static_cast<std::uint64_t>(k_width * spp);
    ui::timeline::WaveView view;
    view.samples_per_pixel = spp;
    for (auto _ : state) {
        bench::run_frame(*ui, k_width, 200.0f, [&] {
            // The draw list belongs to the window of the current frame, so the painter is made
            // anew inside the frame callback.
            editors::Painter painter(ImGui::GetWindowDrawList(), nullptr, k_rect);
            ui::timeline::paint_waveform_media(view, painter, k_rect, with_peaks ? &peaks : nullptr, &audio, 1.0,
                                               clip, editors::Rgba::rgb(90, 200, 120), true);
        });
    }
}

void BM_WaveformFromPeaks(benchmark::State& state) { paint(state, 400.0, true); }
void BM_WaveformFromSamples(benchmark::State& state) { paint(state, 20.0, false); }

void BM_PeerRectPerColumn(benchmark::State& state) {
    static editors::Ui* ui = bench::dark_ui_pointing_at({-100, -100});
    for (auto _ : state) {
        bench::run_frame(*ui, k_width, 200.0f, [&] {
            ImDrawList* list = ImGui::GetWindowDrawList();
            for (int lane = 0; lane < 2; ++lane) {
                const float centre = 30.0f + 60.0f * static_cast<float>(lane);
                for (int x = 0; x < static_cast<int>(k_width); ++x) {
                    // Half heights run from 12 to 28 around centres 30 and 90, so the lanes never
                    // overlap and neighbouring columns differ in height.
                    const float h = 20.0f + 8.0f * std::sin(static_cast<float>(x) * 0.05f);
                    list->AddRectFilled({static_cast<float>(x), centre - h}, {static_cast<float>(x) + 1.0f, centre + h},
                                        IM_COL32(90, 200, 120, 255));
                }
            }
        });
    }
}

BENCHMARK(BM_WaveformFromPeaks);
BENCHMARK(BM_WaveformFromSamples);
BENCHMARK(BM_PeerRectPerColumn);

} // namespace
