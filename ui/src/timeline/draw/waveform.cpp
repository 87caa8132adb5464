/*
 * Draws a clip's waveform as coloured bands, one column per screen point, or as a line through the
 * samples when zoomed in past one frame per point. Small helpers settle lanes, gain, fades and
 * colours; one shared painter uses them to build meshes from stored peaks or decoded audio. It
 * asks its caller for those meshes, so the uncached path builds them anew on each call while the
 * cache looks for a kept picture first. The cache holds two generations of pictures: a hit in the
 * older one moves to the newer, and the older one is dropped when the newer is full.
 */
#include "orvella/ui/timeline/draw/waveform.hpp"

#include "orvella/core/hash_mix.hpp"
#include "timeline/draw/colors.hpp"
#include "timeline/draw/fade.hpp"

#include <algorithm>
#include <cmath>

namespace orvella::ui::timeline {

// Zero channels count as one, so the division always has a divisor. Channels share one lane when
// their own would be under 24 points: stereo at 40 high would get 20 each and becomes one lane of
// 40, while at 48 it keeps two lanes of 24.
WaveLanes waveform_lanes(float height, std::size_t channels, bool merged) noexcept {
    const std::size_t ch = std::max<std::size_t>(channels, 1);
    const std::size_t count = (merged || height / static_cast<float>(ch) < 24.0f) ? 1 : ch;
    return {count, height / static_cast<float>(count)};
}

// Finds the loudest peak in the clip's source range and returns the gain that brings it to 95% of
// full height, times the zoom. A peak of 0.5 at zoom 1 gives 0.95 / 0.5 = 1.9. Positions and
// lengths are in source frames, not timeline samples.
float fit_gain(const media::Peaks& peaks, double source_start, double source_length, float zoom) noexcept {
    if (peaks.levels.empty()) {
        return zoom;
    }
    // The last listed level whose block fits in the range wins, which keeps the scan short. A
    // range shorter than every block falls back to the first level.
    const media::PeakLevel* level = &peaks.levels.front();
    for (const media::PeakLevel& l : peaks.levels) {
        if (static_cast<double>(l.block) <= source_length) {
            level = &l;
        }
    }
    const double block = std::max<double>(level->block, 1.0);
    const auto first = static_cast<std::size_t>(std::floor(std::max(source_start, 0.0) / block));
    // The end is rounded up and kept past the start, so even a tiny range reads one block. With
    // blocks of 256, frames 300 to 600 give first 1 and last 3, so blocks 1 and 2 are read.
    const auto last = std::max(static_cast<std::size_t>(std::ceil((source_start + std::max(source_length, 1.0)) / block)),
                               first + 1);
    float m = 0.0f;
    for (const auto& entries : level->channels) {
        for (std::size_t j = first; j < last && j < entries.size(); ++j) {
            // An entry whose max is below its min holds no samples and must not count as a peak.
            if (entries[j].max >= entries[j].min) {
                m = std::max({m, std::abs(entries[j].min), std::abs(entries[j].max)});
            }
        }
    }
    // Near silence keeps the plain zoom instead of dividing by almost nothing. The cap of 64 stops
    // very quiet clips from being blown up further.
    return m > 0.0001f ? std::min(zoom * 0.95f / m, 64.0f) : zoom;
}

// Returns the linear factor at `pos`, counted in timeline samples from the clip's start: the clip
// gain times each fade that covers the position. A gain of −20 dB gives 0.1. Where the two fades
// overlap, both apply.
float clip_envelope(const Clip& clip, double pos) noexcept {
    float e = std::pow(10.0f, clip.gain_db / 20.0f);
    const auto fade_in = static_cast<double>(clip.fade_in);
    const auto fade_out = static_cast<double>(clip.fade_out);
    if (pos < fade_in) {
        e *= fade_curve(clip.fade_shape, static_cast<float>(std::min(std::max(pos, 0.0) / fade_in, 1.0)));
    }
    // The fade out is measured back from the clip's end: length 1000, fade 200 and pos 900 leave
    // 100, so the curve is read at 0.5. What remains is never negative, so a fade of length 0
    // skips the division.
    const double remaining = std::max(static_cast<double>(clip.length) - pos, 0.0);
    if (remaining < fade_out) {
        // A clip without its own fade out shape uses the fade in shape at both ends.
        e *= fade_curve(clip.fade_out_shape.value_or(clip.fade_shape), static_cast<float>(std::min(remaining / fade_out, 1.0)));
    }
    return e;
}

// Maps 48 dB onto the range 0 to 1 and keeps the sign, so both halves of the wave stay on their
// own side. An amplitude of 0.1 is −20 dB and gives 1 − 20/48, about 0.58; −48 dB and below give
// 0, and anything over full scale gives 1.
float log_amplitude(float v) noexcept {
    if (std::abs(v) < 1e-6f) {
        return 0.0f;
    }
    const float mag = std::clamp(1.0f + 20.0f * std::log10(std::abs(v)) / 48.0f, 0.0f, 1.0f);
    return v < 0.0f ? -mag : mag;
}

// Blends three fixed colours by each band's share of the sum, so loudness does not change the hue.
// Low alone gives 72, 92, 238. The sum must be above zero, which the painter checks before it
// calls.
editors::Rgba spectral_color(std::uint8_t low, std::uint8_t mid, std::uint8_t high) noexcept {
    const float sum = static_cast<float>(low) + static_cast<float>(mid) + static_cast<float>(high);
    const float l = static_cast<float>(low) / sum;
    const float m = static_cast<float>(mid) / sum;
    const float h = static_cast<float>(high) / sum;
    const auto channel = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f)); };
    return {channel(72 * l + 112 * m + 255 * h), channel(92 * l + 214 * m + 168 * h),
            channel(238 * l + 118 * m + 84 * h), 255};
}

ColumnColors column_colors(editors::Rgba base, bool dark, float extent) noexcept {
    ColumnColors c = dark ? ColumnColors{scaled(base, 0.55f), toward_white(base, 0.3f),
                                         scaled(toward_white(base, 0.25f), 0.45f)}
                          : ColumnColors{scaled(base, 0.85f), toward_black(base, 0.25f),
                                         scaled(toward_black(base, 0.4f), 0.45f)};
    // A column under one point tall gets one faint colour throughout and no RMS band, so near
    // silence reads as a thin line.
    if (extent < 1.0f) {
        c.edge = scaled(c.edge, 0.35f);
        c.centre = c.edge;
        c.rms = editors::transparent;
    }
    return c;
}

} // namespace orvella::ui::timeline

namespace orvella::ui::timeline {

// Adds one column to a strip of quads. Each quad joins this column's two points to the pair before
// it, so `continues` may be true only when the mesh's last two vertices are the previous column of
// the same run.
void push_band_column(editors::Mesh& mesh, float x, float y0, editors::Rgba c0, float y1, editors::Rgba c1,
                      bool continues) {
    // A new run has no pair to join, so it gets one half a point to the left.
    if (!continues) {
        mesh.vertices.push_back({{x - 0.5f, y0}, c0});
        mesh.vertices.push_back({{x - 0.5f, y1}, c1});
    }
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    mesh.vertices.push_back({{x, y0}, c0});
    mesh.vertices.push_back({{x, y1}, c1});
    // For the first column base is 2 and the triangles are 0, 2, 3 and 0, 3, 1. The next has base
    // 4 and reuses vertices 2 and 3 as its left side.
    mesh.indices.insert(mesh.indices.end(), {base - 2, base, base + 1, base - 2, base + 1, base - 1});
}

namespace {

/** Draws the waveform; `bands_for(x0, x1, build)` hands back the band meshes
    for the span x0..x1, from `build(WaveBands&)` or kept from before. */
template <typename BandsFor>
void paint_waveform_with(const WaveView& view, editors::Painter& painter, editors::Rect rect, const media::Peaks* peaks,
                         const media::AudioData* audio, double ratio, const Clip& clip, editors::Rgba color, bool dark,
                         BandsFor&& bands_for) {
    using editors::Rgba;
    // Only the part of the clip inside the painter's clip rectangle is worked on, so the cost
    // follows the visible width and not the clip's length.
    const editors::Rect clip_rect = painter.clip_rect();
    const float x0 = std::max(rect.min.x, clip_rect.min.x);
    const float x1 = std::min(rect.max.x, clip_rect.max.x);
    if (x1 - x0 <= 0.0f || (peaks == nullptr && audio == nullptr)) {
        return;
    }
    const double spp = view.samples_per_pixel;
    // `spp` counts timeline samples per point; times `ratio` it becomes source frames per point.
    // At 400 samples per point and a ratio of 0.5, a column covers 200 frames. `sf` is the source
    // frame at the clip's left edge.
    const double fpp = spp * ratio;
    const double sf = static_cast<double>(clip.offset) * ratio;
    // Columns are counted in whole points from the clip's left edge, not from the visible one.
    const auto p0 = static_cast<std::int64_t>(std::max(std::floor(x0 - rect.min.x), 0.0f));
    const auto n = static_cast<std::int64_t>(std::ceil(x1 - x0));
    const double length = static_cast<double>(clip.length);
    // At least one point wide, so `pos_of` never divides by zero for a very short clip.
    const double cw = std::max(length / spp, 1.0);
    const auto pos_of = [&](float x) { return static_cast<double>(x - rect.min.x) / cw * length; };
    const std::size_t channels = peaks != nullptr ? peaks->channel_count : audio->channels.size();
    const WaveLanes lanes = waveform_lanes(rect.height(), channels, view.merged);
    const float f = lanes.height;
    float g = view.zoom;
    if (view.fit && peaks != nullptr) {
        // Measured over the whole clip rather than the visible part, so scrolling does not change
        // the wave's height.
        g = fit_gain(*peaks, sf, std::max(length * ratio, 1.0), view.zoom);
    }
    const bool rectified = view.scale == WaveScale::Rectified;

    for (std::size_t i = 0; i < lanes.count; ++i) {
        const float top = rect.min.y + static_cast<float>(i) * f;
        const float y = rectified ? top + f - 1.0f : top + f / 2.0f;
        painter.line_segment({x0, y}, {x1, y}, {1.0f, scaled(color, 0.12f)});
        if (i > 0) {
            painter.line_segment({x0, top}, {x1, top}, {1.0f, scaled(color, 0.18f)});
        }
    }

    if (fpp < 1.0 && audio != nullptr) {
        const Rgba point = toward_white(color, 0.35f);
        const auto frames = static_cast<double>(audio->frames);
        // One extra frame on either side lets the line run past the visible edges instead of
        // stopping short of them. Both ends are held inside the decoded audio, as they index it
        // directly.
        const double first = std::max(std::floor(sf + static_cast<double>(p0) * fpp) - 1.0, 0.0);
        const double last = std::min(std::ceil(sf + static_cast<double>(p0 + n + 1) * fpp) + 1.0, frames);
        for (std::size_t ch = 0; ch < audio->channels.size(); ++ch) {
            // When the channels share one lane, their lines are drawn over each other in it.
            const std::size_t lane = std::min(ch, lanes.count - 1);
            const float centre = rect.min.y + static_cast<float>(lane) * f + f / 2.0f;
            std::vector<editors::Vec2> pts;
            for (double s = first; s < last; s += 1.0) {
                const float x = rect.min.x + static_cast<float>((s - sf) / fpp);
                const float v = audio->channels[ch][static_cast<std::size_t>(s)] * clip_envelope(clip, pos_of(x)) * g;
                pts.push_back({x, centre - std::clamp(v, -1.0f, 1.0f) * (f / 2.0f - 1.0f)});
            }
            // Dots appear only when samples are more than about 6.7 points apart (1 / 0.15);
            // closer together they would merge into the line.
            if (fpp < 0.15) {
                for (const editors::Vec2 pt : pts) {
                    painter.circle_filled(pt, 1.8f, point);
                }
            }
            painter.path(pts, false, editors::transparent, {1.2f, point});
        }
        return;
    }

    // Peaks serve only when a column covers at least one block of the first level. Below that they
    // are too coarse, and the decoded samples are scanned instead; without decoded audio, no bands
    // are drawn.
    const bool from_peaks =
        peaks != nullptr && fpp >= (peaks->levels.empty() ? 256.0 : static_cast<double>(peaks->levels.front().block));
    if (!from_peaks && audio == nullptr) {
        return;
    }
    // Fills the bands in absolute screen coordinates, lane by lane: gather each channel's columns,
    // merge them, then turn each column into mesh parts. It borrows this call's locals, so it must
    // run before the call returns.
    const auto build = [&](WaveBands& bands) {
        const auto count = static_cast<std::size_t>(n + 1);
        const double s0 = sf + static_cast<double>(p0) * fpp;
        std::vector<media::PeakEntry> combined(count);
        std::vector<media::PeakEntry> one(count);
        editors::Mesh& upper = bands.upper;
        editors::Mesh& lower = bands.lower;
        editors::Mesh& rms_mesh = bands.rms;
        std::vector<editors::Vec2>& marks = bands.marks;
        const Rgba waveform_base = dark ? toward_white(color, 0.2f) : color;
        // Outside the spectral view a column's colours depend only on whether
        // it is under a point tall: work both out once.
        const ColumnColors plain_colors = column_colors(waveform_base, dark, 1.0f);
        const ColumnColors faint_colors = column_colors(waveform_base, dark, 0.0f);
        for (editors::Mesh* mesh : {&upper, &lower, &rms_mesh}) {
            // Room for one unbroken run per lane: two vertices a column plus the opening pair.
            // Each gap inside a lane adds another pair.
            mesh->vertices.reserve(lanes.count * (2 * count + 2));
            mesh->indices.reserve(lanes.count * 6 * count);
        }
        for (std::size_t lane = 0; lane < lanes.count; ++lane) {
            std::fill(combined.begin(), combined.end(), media::PeakEntry{});
            const std::size_t from = lanes.count == 1 ? 0 : lane;
            // A single lane merges all channels; otherwise each lane takes the channel of its own
            // number.
            const std::size_t to = lanes.count == 1 ? channels : lane + 1;
            for (std::size_t ch = from; ch < to; ++ch) {
                if (from_peaks) {
                    peaks->query(ch, one, s0, fpp);
                } else {
                    const auto& data = audio->channels[ch];
                    for (std::size_t k = 0; k < count; ++k) {
                        media::PeakEntry e{};
                        const double a = std::floor(s0 + static_cast<double>(k) * fpp);
                        // Each column ends where the next begins, so no frame is skipped or read
                        // twice. From frame 0 at 2.5 frames per point the columns read 0–1, 2–4,
                        // 5–6 and 7–9.
                        const double b = std::min(std::max(a + 1.0, std::floor(s0 + static_cast<double>(k + 1) * fpp)),
                                                  static_cast<double>(audio->frames));
                        double sum = 0.0;
                        for (double s = std::max(a, 0.0); s < b; s += 1.0) {
                            const float v = data[static_cast<std::size_t>(s)];
                            e.min = std::min(e.min, v);
                            e.max = std::max(e.max, v);
                            sum += static_cast<double>(v) * v;
                        }
                        if (b > a && a >= 0.0) {
                            e.mean_square = static_cast<float>(sum / (b - a));
                        }
                        one[k] = e;
                    }
                }
                for (std::size_t k = 0; k < count; ++k) {
                    media::PeakEntry& c = combined[k];
                    if (ch == from) {
                        c = one[k];
                    } else {
                        // A shared lane shows the widest reach of its channels and the loudest
                        // mean square, not their mix, so opposite signals do not cancel out.
                        c.min = std::min(c.min, one[k].min);
                        c.max = std::max(c.max, one[k].max);
                        c.mean_square = std::max(c.mean_square, one[k].mean_square);
                    }
                }
            }
            const float top_y = rect.min.y + static_cast<float>(lane) * f;
            // Reset for each lane, or its first column would be joined to the last one of the lane
            // above.
            bool previous = false;
            for (std::size_t k = 0; k < count; ++k) {
                const float x = rect.min.x + static_cast<float>(p0 + static_cast<std::int64_t>(k)) + 0.5f;
                const media::PeakEntry& e = combined[k];
                // A column past the right edge or without samples ends the run; the next good one
                // starts a new strip, so no band is stretched across the gap.
                if (x > rect.max.x || e.max < e.min) {
                    previous = false;
                    continue;
                }
                const float E = clip_envelope(clip, pos_of(x)) * g;
                const float rms_raw = std::sqrt(e.mean_square) * E;
                float y_top = 0.0f;
                float y_bottom = 0.0f;
                float r_top = 0.0f;
                float r_bottom = 0.0f;
                float base_y = 0.0f;
                if (rectified) {
                    // Both signs fold upwards, and the larger one sets the height above the
                    // baseline. The lane keeps one point free at top and bottom.
                    const float peak = std::clamp(std::max(std::abs(e.min), std::abs(e.max)) * E, -1.0f, 1.0f);
                    const float rms = std::clamp(rms_raw, -1.0f, 1.0f);
                    base_y = top_y + f - 1.0f;
                    y_top = base_y - peak * (f - 2.0f);
                    y_bottom = base_y;
                    r_top = base_y - std::min(rms, peak) * (f - 2.0f);
                    r_bottom = base_y;
                } else {
                    float t = e.max * E;
                    float b = e.min * E;
                    float r = rms_raw;
                    if (view.scale == WaveScale::Log) {
                        t = log_amplitude(t);
                        b = log_amplitude(b);
                        r = log_amplitude(r);
                    } else {
                        t = std::clamp(t, -1.0f, 1.0f);
                        b = std::clamp(b, -1.0f, 1.0f);
                        r = std::clamp(r, -1.0f, 1.0f);
                    }
                    const float h = f / 2.0f - 1.0f;
                    base_y = top_y + f / 2.0f;
                    y_top = base_y - t * h;
                    y_bottom = base_y - b * h;
                    // The RMS band is mirrored around the centre, so the shorter side of the peak
                    // limits it. With a top of 0.8, a bottom of −0.3 and an RMS of 0.5 it is drawn
                    // at 0.3 and stays inside the wave.
                    r = std::min({r, std::max(t, 0.0f), std::max(-b, 0.0f)});
                    r_top = base_y - r * h;
                    r_bottom = base_y + r * h;
                }
                // At least one point tall, so silence still shows as a line. The seam between the
                // upper and lower band is then held inside the column, even when the whole wave
                // lies on one side of the centre.
                const float y_lo = std::max(y_bottom, y_top + 1.0f);
                const float m = std::clamp(base_y, y_top, y_lo);
                const bool spectral = view.spectral && (e.low + e.mid + e.high) > 0;
                const float extent = y_bottom - y_top;
                const ColumnColors colors = spectral ? column_colors(spectral_color(e.low, e.mid, e.high), dark, extent)
                                            : extent < 1.0f ? faint_colors
                                                            : plain_colors;
                push_band_column(upper, x, y_top, colors.edge, m, colors.centre, previous);
                push_band_column(lower, x, m, colors.centre, y_lo, colors.edge, previous);
                push_band_column(rms_mesh, x, r_top, colors.rms, std::max(r_bottom, r_top + 0.5f), colors.rms, previous);
                previous = true;
                // Tested on the source values before gain and fades, so a mark means that the
                // audio itself reaches full scale, not that the view's zoom pushed it there.
                if (e.max >= 0.999f || e.min <= -0.999f) {
                    marks.push_back({x, rectified ? y_top : top_y + 1.0f});
                }
            }
        }
    };
    // The build runs inside this call or not at all, if the caller already has the picture. The
    // lane lines above are drawn either way.
    WaveBands& bands = bands_for(x0, x1, build);
    if (bands.kept) {
        editors::paint_kept_mesh(painter, bands.upper, bands.drawn[0]);
        editors::paint_kept_mesh(painter, bands.lower, bands.drawn[1]);
        editors::paint_kept_mesh(painter, bands.rms, bands.drawn[2]);
    } else {
        painter.mesh(bands.upper);
        painter.mesh(bands.lower);
        painter.mesh(bands.rms);
    }
    // Drawn last, so the bands cannot cover the marks.
    for (const editors::Vec2 mark : bands.marks) {
        painter.rect_filled({{mark.x - 0.5f, mark.y}, {mark.x + 1.0f, mark.y + 3.0f}}, 0.0f, Rgba::rgb(255, 64, 64));
    }
}

// Counts reserved capacity, not just the part in use. `kept` adds to the sum, so it must be set
// before the bands are measured.
std::size_t band_bytes(const WaveBands& bands) noexcept {
    std::size_t bytes = sizeof(WaveBands) + bands.marks.capacity() * sizeof(editors::Vec2);
    for (const editors::Mesh* mesh : {&bands.upper, &bands.lower, &bands.rms}) {
        // Kept bands also hold their vertices and indices in the draw list's form.
        bytes += mesh->vertices.capacity() * (sizeof(editors::Mesh::Vertex) + (bands.kept ? sizeof(ImDrawVert) : 0)) +
                 mesh->indices.capacity() * (sizeof(std::uint32_t) + (bands.kept ? sizeof(ImDrawIdx) : 0));
    }
    return bytes;
}

// Past this many bytes of kept pictures the older generation is dropped:
// enough for every clip of a full screen several times over.
constexpr std::size_t k_generation_bytes = std::size_t{32} << 20;

} // namespace

void paint_waveform_media(const WaveView& view, editors::Painter& painter, editors::Rect rect, const media::Peaks* peaks,
                          const media::AudioData* audio, double ratio, const Clip& clip, editors::Rgba color,
                          bool dark) {
    // Declared outside the lambda because the painter still reads the bands through the returned
    // reference after the build.
    WaveBands local;
    paint_waveform_with(view, painter, rect, peaks, audio, ratio, clip, color, dark,
                        [&](float, float, const auto& build) -> WaveBands& {
                            build(local);
                            return local;
                        });
}

// Media are compared by address, not by content. The meshes hold screen positions and finished
// colours, so the rectangle, the visible span, the theme and each clip value that shapes the wave
// must match too.
bool WaveformCache::Key::operator==(const Key& o) const noexcept {
    return peaks == o.peaks && audio == o.audio && ratio == o.ratio && view == o.view && rect == o.rect &&
           x0 == o.x0 && x1 == o.x1 && clip == o.clip && color == o.color && dark == o.dark;
}

// Hashes only some of the key; the rest, such as colour and gain, is left to the equality test. A
// field added here must also be compared there, or equal keys could hash differently.
std::size_t WaveformCache::KeyHash::operator()(const Key& k) const noexcept {
    std::size_t h = std::hash<const void*>{}(k.peaks) ^ (std::hash<const void*>{}(k.audio) << 1);
    const auto mix = [&h](auto v) { hash_mix_value(h, v); };
    mix(k.rect.min.x);
    mix(k.rect.min.y);
    mix(k.rect.max.x);
    mix(k.x0);
    mix(k.x1);
    mix(std::get<0>(k.clip));
    mix(std::get<1>(k.clip));
    mix(k.view.samples_per_pixel);
    return h;
}

WaveBands* WaveformCache::find(const Key& key) {
    if (const auto it = current_.find(key); it != current_.end()) {
        return &it->second.bands;
    }
    // Moving the node over saves pictures still in use from the next drop without copying their
    // meshes. The byte count may pass the limit here; the next `keep` deals with that.
    auto node = previous_.extract(key);
    if (node.empty()) {
        return nullptr;
    }
    current_bytes_ += band_bytes(node.mapped().bands);
    return &current_.insert(std::move(node)).position->second.bands;
}

void WaveformCache::keep(Key key, Entry entry) {
    const std::size_t bytes = band_bytes(entry.bands);
    // When the new picture would not fit, the current generation becomes the older one and the
    // previous older one is freed. With 30 MiB held and 3 MiB coming, the new generation starts at
    // 3. A single picture over the limit is still kept.
    if (current_bytes_ + bytes > k_generation_bytes) {
        previous_ = std::move(current_);
        current_ = {};
        current_bytes_ = 0;
    }
    current_bytes_ += bytes;
    current_.insert_or_assign(std::move(key), std::move(entry));
}

void WaveformCache::paint(const WaveView& view, editors::Painter& painter, editors::Rect rect,
                          const std::shared_ptr<const media::Peaks>& peaks,
                          const std::shared_ptr<const media::AudioData>& audio, double ratio, const Clip& clip,
                          editors::Rgba color, bool dark) {
    paint_waveform_with(
        view, painter, rect, peaks.get(), audio.get(), ratio, clip, color, dark,
        [&](float x0, float x1, const auto& build) -> WaveBands& {
            Key key{peaks.get(), audio.get(), ratio, view, rect, x0, x1,
                    {clip.offset, clip.length, clip.gain_db, clip.fade_in, clip.fade_out, clip.fade_shape,
                     clip.fade_out_shape},
                    color, dark};
            if (WaveBands* kept = find(key)) {
                return *kept;
            }
            Entry entry{peaks, audio, {}};
            build(entry.bands);
            // Set before `keep`, which measures the bands, and it also selects the kept form of
            // drawing.
            entry.bands.kept = true;
            keep(key, std::move(entry));
            // The entry has just gone into the current generation, so this lookup cannot come back
            // null.
            return *find(key);
        });
}

// Each thread has its own cache, so no lock is needed and no picture is shared between threads.
WaveformCache& waveform_cache() {
    thread_local WaveformCache cache;
    return cache;
}

} // namespace orvella::ui::timeline
