#pragma once
// The working values of a clip's waveform picture: lanes, the gain that fits
// the loudest peak to the height, the clip's gain-and-fade envelope, the
// 48 dB log scale and the column colours.  [any]

#include <orvella/core/project.hpp>
#include <orvella/editors/paint/kept_mesh.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/media/audio_data.hpp>
#include <orvella/media/peaks.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace orvella::ui::timeline {

struct WaveLanes {
    std::size_t count = 1;
    float height = 0.0f;
};

/** One lane per channel unless merged or a lane would be under 24 points. */
WaveLanes waveform_lanes(float height, std::size_t channels, bool merged) noexcept;

/** The zoom raised so that the loudest peak of the clip's frames reaches
    0.95 of the lane (at most 64); a silent clip keeps `zoom`. */
float fit_gain(const media::Peaks& peaks, double source_start, double source_length, float zoom) noexcept;

/** The clip's gain times its fade curves at clip position `pos` (project
    samples from the clip's start). */
float clip_envelope(const Clip& clip, double pos) noexcept;

/** A value on the 48 dB log scale: 0 below 1e-6, else
    clamp(1 + 20·log10|v| / 48, 0, 1) with v's sign. */
float log_amplitude(float v) noexcept;

/** The colour of a column from its band shares (all zero: none). */
editors::Rgba spectral_color(std::uint8_t low, std::uint8_t mid, std::uint8_t high) noexcept;

struct ColumnColors {
    editors::Rgba edge;
    editors::Rgba centre;
    editors::Rgba rms;
};

/** Edge, centre and rms colours of a column of `extent` points drawn from
    `base` (the waveform colour already lifted in dark mode, or spectral). */
ColumnColors column_colors(editors::Rgba base, bool dark, float extent) noexcept;

enum class WaveScale : std::uint8_t { Linear, Log, Rectified };

/** How waveforms are shown, and at what zoom. */
struct WaveView {
    double samples_per_pixel = 400.0;
    float zoom = 1.0f;
    bool spectral = false;
    bool merged = false;
    bool fit = false;
    WaveScale scale = WaveScale::Linear;

    friend bool operator==(const WaveView&, const WaveView&) = default;
};

/** Adds one column to a strip of a band mesh: from (x, y0) in c0 down to
    (x, y1) in c1, joined to the previous column when `continues`, else
    started half a point to the left. */
void push_band_column(editors::Mesh& mesh, float x, float y0, editors::Rgba c0, float y1, editors::Rgba c1,
                      bool continues);

/** A clip's waveform from its media: peaks and/or decoded audio at the
    source's own rate (`ratio` = source rate / project rate). Draws nothing
    without either. */
void paint_waveform_media(const WaveView& view, editors::Painter& painter, editors::Rect rect, const media::Peaks* peaks,
                          const media::AudioData* audio, double ratio, const Clip& clip, editors::Rgba color,
                          bool dark);

/** The band meshes and full-scale marks of one clip's waveform as drawn at
    one zoom and pixel span. */
struct WaveBands {
    editors::Mesh upper;
    editors::Mesh lower;
    editors::Mesh rms;
    std::vector<editors::Vec2> marks;
    /** Kept between frames: the bands' vertices in the draw list's form
        too (upper, lower, rms), so a frame that reuses them copies them
        whole. */
    bool kept = false;
    std::array<editors::DrawnVertices, 3> drawn;
};

/** Keeps each clip's waveform bands between frames, keyed by everything the
    picture is made from (the media, the clip's span, gain and fades, the
    view, the pixel rectangle, the colour): a frame that shows the same
    clip at the same place reuses them instead of reading the peaks again.
    Holds the media it was drawn from, so a key never matches other media
    at a reused address. Older pictures are dropped once the kept ones pass
    a size bound.  [interface] */
class WaveformCache {
public:
    void paint(const WaveView& view, editors::Painter& painter, editors::Rect rect,
               const std::shared_ptr<const media::Peaks>& peaks, const std::shared_ptr<const media::AudioData>& audio,
               double ratio, const Clip& clip, editors::Rgba color, bool dark);

    struct Key {
        const void* peaks = nullptr;
        const void* audio = nullptr;
        double ratio = 1.0;
        WaveView view;
        editors::Rect rect;
        float x0 = 0.0f;
        float x1 = 0.0f;
        /** What the picture reads of the clip: offset, length, gain, fade
            lengths and shapes. */
        std::tuple<std::uint64_t, std::uint64_t, float, std::uint64_t, std::uint64_t, FadeShape,
                   std::optional<FadeShape>>
            clip;
        editors::Rgba color;
        bool dark = false;

        bool operator==(const Key& other) const noexcept;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept;
    };
    struct Entry {
        std::shared_ptr<const media::Peaks> peaks;
        std::shared_ptr<const media::AudioData> audio;
        WaveBands bands;
    };

    /** Pictures kept (both generations). */
    std::size_t size() const noexcept { return current_.size() + previous_.size(); }

private:
    WaveBands* find(const Key& key);
    void keep(Key key, Entry entry);

    std::unordered_map<Key, Entry, KeyHash> current_;
    std::unordered_map<Key, Entry, KeyHash> previous_;
    std::size_t current_bytes_ = 0;
};

/** The interface thread's cache of waveform bands. */
WaveformCache& waveform_cache();

} // namespace orvella::ui::timeline
