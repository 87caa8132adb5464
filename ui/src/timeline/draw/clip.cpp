/*
 * Paints one timeline clip in layers: the body with its name band, then notes or a waveform, then
 * marks for dropouts, and last the fades, handles and name. The first and last layers are kept
 * drawings, stored per clip id and reused while a key of what they show stays equal; the content
 * between them is asked for anew on each call. paint_clip drives all of this, and the remaining
 * functions supply its label, bar ranges, silence ranges and single shapes. Positions come from
 * dividing sample counts by the samples per pixel, so that number must not be zero.
 */
#include "timeline/draw/clip.hpp"

#include "orvella/core/pattern_clip.hpp"
#include "orvella/editors/controls/buttons.hpp"
#include "orvella/editors/paint/kept_mesh.hpp"
#include "orvella/editors/paint/painting.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/theme/palette.hpp"
#include <orvella/editors/text/shown_numbers.hpp>
#include "orvella/engine/media/media_key.hpp"
#include "orvella/engine/media/media_pool.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/drums/step_patterns.hpp"
#include "timeline/draw/colors.hpp"
#include "timeline/draw/fade.hpp"
#include "timeline/draw/text_size.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <string>
#include <unordered_map>

namespace orvella::ui::timeline {

using editors::FontId;
using editors::Mesh;
using editors::Painter;
using editors::Rect;
using editors::Stroke;
using editors::Vec2;

namespace {

std::string printed(const char* format, double value) {
    char buf[48];
    std::snprintf(buf, sizeof buf, format, value);
    return editors::shown_decimals(buf);
}

/** A rectangle rounded only on its two top corners. */
void top_rounded(Painter& p, Rect r, float radius, Rgba fill) {
    // Keeps the two arcs from crossing or reaching below the rectangle: at 6 px wide and 14 px
    // high, a radius of 5 becomes 3.
    radius = std::min({radius, r.height(), r.width() / 2.0f});
    std::vector<Vec2> pts;
    pts.push_back({r.min.x, r.max.y});
    constexpr int k_segments = 4;
    for (int i = 0; i <= k_segments; ++i) {
        // Runs from π to 1.5π. With y pointing down, that leads from the left edge up to the top
        // edge; the second arc goes on from 1.5π to 2π, so the outline keeps one direction of
        // turn.
        const float a = std::numbers::pi_v<float> * (1.0f + 0.5f * static_cast<float>(i) / k_segments);
        pts.push_back({r.min.x + radius + radius * std::cos(a), r.min.y + radius + radius * std::sin(a)});
    }
    for (int i = 0; i <= k_segments; ++i) {
        const float a = std::numbers::pi_v<float> * (1.5f + 0.5f * static_cast<float>(i) / k_segments);
        pts.push_back({r.max.x - radius + radius * std::cos(a), r.min.y + radius + radius * std::sin(a)});
    }
    pts.push_back(r.max);
    p.path(pts, true, fill, {});
}

constexpr FontId k_label_font{editors::semibold_family, 10.5f};
// Alpha of the white at the band's top edge. paint_clip fades it to nothing down the band and
// name_band judges contrast at half of it, so both have to go on using this one constant.
constexpr std::uint8_t k_band_sheen = 46;

/** A clip's header band and the colour of the name on it.  */
struct NameBand {
    Rgba band;
    Rgba ink;
};

/** The name's colour is the one chosen for the band, moved by readable_on
    against the band as it shows halfway down its sheen, where the stems
    stand. At 10.5 px the glyphs' edges blend so much that on a mid colour
    no name colour reaches the body contrast: there the band itself moves
    away from the name's colour by the same rule, so the least of it
    changes. */
NameBand name_band(Rgba B) {
    const float coverage = editors::glyph_coverage(k_label_font.size);
    // The sheen falls evenly from 46 to 0, so halfway down it is 23 / 255, about 9 % white over
    // the band.
    const auto under = [](Rgba band) { return editors::mix(band, editors::white, k_band_sheen / 2 / 255.0f); };
    const Rgba chosen = editors::text_color_on(B);
    const Rgba ink = editors::readable_on(chosen, under(B), editors::k_text_contrast, coverage);
    // Compares the colour a thin glyph really shows, the ink blended into the band by its
    // coverage, and not the pure ink, which would promise more contrast than the eye gets.
    if (editors::contrast_ratio(editors::mix(under(B), ink, coverage), under(B)) >= editors::k_text_contrast) {
        return {B, ink};
    }
    // The ink stays as found and the band gives way, so callers must paint with the returned band
    // and not with the colour they passed in.
    return {editors::readable_on(B, ink, editors::k_text_contrast, coverage), ink};
}

/** What a clip's body (shadow, fill, shading, name band, outline) shows. */
struct BodyKey {
    // Whatever the body's paint function reads has to be part of this key. A value left out could
    // change without a repaint, and the old drawing would stay on screen.
    Rect rect;
    // The painter's clip rectangle, not a timeline clip: scrolling a clip partly out of view can
    // change it.
    Rect clip;
    Rgba C;
    Rgba B;
    Rgba well;
    // The colour of the hatch over muted clips.
    Rgba weak;
    bool dark = false;
    bool selected = false;
    bool muted = false;
    bool operator==(const BodyKey&) const = default;
};

/** What a clip's fades, handles, name and FX badge show. */
struct TailKey {
    Rect rect;
    Rect clip;
    std::uint64_t fade_in = 0;
    std::uint64_t fade_out = 0;
    // Both shapes are stored as resolved by paint_clip, so a fade-out that follows the fade-in's
    // shape compares by the shape really drawn.
    FadeShape in_shape{};
    FadeShape out_shape{};
    double samples_per_pixel = 0.0;
    Rgba F;
    Rgba well;
    Rgba B;
    // The finished text stands for name, stretch, pitch, gain, mute, rating and rendering state at
    // once: a change in one of them repaints the tail as soon as it alters the label.
    std::string label;
    bool badge = false;
    // Whether the clip has inserts, which decides between a filled and an outlined badge.
    bool inserts = false;
    bool operator==(const TailKey&) const = default;
};

// All that is remembered for one clip id. Body and tail have separate keys, so a new name or fade
// length repaints the tail and leaves the body's drawing in use.
struct KeptClip {
    // The band and name colours of the last band colour asked for: judging
    // them takes a few dozen luminances, too many to do for every clip of
    // every frame.
    std::optional<Rgba> asked_band;
    // Valid only together with asked_band, which is empty in a new entry and so forces the first
    // computation.
    NameBand named;
    BodyKey body_key;
    editors::KeptDrawing body;
    TailKey tail_key;
    editors::KeptDrawing tail;
};

/** The clips painted lately, by id, in two generations: past a count the
    older one is dropped, so clips long out of view go. */
class KeptClips {
public:
    // Finds or creates the clip's entry and makes it part of the current generation. The reference
    // survives later insertions, since the map's nodes do not move, but a later call may drop the
    // generation that holds it, so don't store it beyond the current paint.
    KeptClip& entry(std::uint64_t clip) {
        if (const auto it = current_.find(clip); it != current_.end()) {
            return it->second;
        }
        // Taken out before the generations change places, because the move below discards what is
        // left in previous_. Extracting also hands over the node itself, without copying its
        // drawings.
        auto node = previous_.extract(clip);
        // When a clip missing from a current generation of 1024 is asked for, those 1024 become
        // the previous generation and the clip starts the new one.
        if (current_.size() >= k_generation_clips) {
            previous_ = std::move(current_);
            // A moved-from map is valid but its content is unspecified, so it is set to empty
            // explicitly.
            current_ = {};
        }
        if (!node.empty()) {
            return current_.insert(std::move(node)).position->second;
        }
        return current_[clip];
    }

private:
    // Twice the clips of a full screen of 100 tracks of 20; a clip keeps
    // some ten kilobytes.
    static constexpr std::size_t k_generation_clips = 1024;
    std::unordered_map<std::uint64_t, KeptClip> current_;
    std::unordered_map<std::uint64_t, KeptClip> previous_;
};

/** Paints with `paint`, or copies what it painted under the same `key`. */
template <typename Key, typename Paint>
void paint_keyed(Painter& painter, Key& kept_key, editors::KeptDrawing& kept, Key key, Paint&& paint) {
    // The old drawing is cleared along with the key; otherwise geometry made for the former state
    // could be shown under the new one.
    if (!(kept_key == key)) {
        kept_key = std::move(key);
        kept = {};
    }
    editors::paint_kept(painter, kept, paint);
}

} // namespace

// A third of the clip's height up to 14 px: a clip 30 px high gets a band of 10, and from 42 px on
// it stays at 14.
float clip_band_height(float height) noexcept { return std::min(height / 3.0f, 14.0f); }

// Builds the label from the name and, in a fixed order, the properties that differ from their
// neutral values, each set off by two spaces. An untouched clip shows its bare name.
std::string clip_label(const Clip& clip, bool rendering) {
    std::string label = clip.name;
    // The tolerance hides rounding noise around 1.0; a stretch of 1.5 adds "150 %".
    if (std::abs(clip.stretch - 1.0) > 1e-6) {
        label += "  " + printed("%.0f", clip.stretch * 100.0) + " %";
    }
    if (clip.pitch != 0.0f) {
        label += "  " + editors::fill_placeholders(editors::tr("{semitones} st"),
                                                   { { "semitones", printed("%+.1f", static_cast<double>(clip.pitch)) } });
    }
    if (rendering) {
        label += "  ";
        label += editors::tr("(rendering…)");
    }
    if (clip.muted) {
        label += "  ";
        label += editors::tr("(muted)");
    }
    if (clip.gain_db != 0.0f) {
        label += "  " + printed("%+.1f", static_cast<double>(clip.gain_db)) + " dB";
    }
    // Clips without a take, and takes rated 0, get no stars.
    if (clip.take && clip.take->rating > 0) {
        label += "  ";
        for (std::uint8_t i = 0; i < clip.take->rating; ++i) {
            label += "★";
        }
    }
    return label;
}

// Needs an audio clip at least 18 px high and 60 px wide. The answer also moves the name to the
// right in paint_clip, so both uses must share one result.
bool shows_fx_badge(const Clip& clip, Rect rect) noexcept {
    return !clip.is_midi() && rect.height() >= 18.0f && rect.width() >= 60.0f;
}

// Returns the gaps that the sound ranges leave in the clip. The ranges must be sorted by start, as
// they are walked once. For start 100, length 100 and sound 120–150 and 140–160, the result is
// 100–120 and 160–200. Without sound, the whole clip is one silence; a clip of length zero then
// gives none.
std::vector<std::pair<std::uint64_t, std::uint64_t>>
silences_between(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& sound, std::uint64_t start,
                 std::uint64_t length) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
    std::uint64_t cursor = start;
    for (const auto& [from, to] : sound) {
        if (from > cursor) {
            out.emplace_back(cursor, from);
        }
        // The maximum keeps a range that lies inside an earlier one from pulling the cursor back
        // and reporting sound as silence.
        cursor = std::max(cursor, to);
    }
    const std::uint64_t end = start + length;
    if (cursor < end) {
        out.emplace_back(cursor, end);
    }
    return out;
}

// Shades the area above the fade's curve, then draws the curve over the shade. The curve is
// sampled about every 3 px with 2 to 48 segments, so a fade of 60 px gets 20, and very long fades
// stay cheap.
void paint_fade_curve(const FadeContext& c, bool is_fade_in, FadeShape shape, float x, float width) {
    const int n = std::clamp(static_cast<int>(width / 3.0f), 2, 48);
    const float top = c.clip_rect.min.y;
    const float bottom = c.clip_rect.max.y;
    std::vector<Vec2> curve;
    curve.reserve(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        // A fade-out reads the same shape backwards, from 1 at its left end to 0 at its right.
        const float s = is_fade_in ? t : std::clamp(1.0f - t, 0.0f, 1.0f);
        curve.push_back({x + width * t, bottom - fade_curve(shape, s) * (bottom - top)});
    }
    Mesh shade;
    const Rgba well = scaled(c.visuals->text_edit_bg.value_or(c.visuals->extreme_bg), 0.45f);
    for (int i = 0; i < n; ++i) {
        // Each segment adds its own four vertices, so its indices count from here: two triangles
        // that share the diagonal from the top left to the curve's right point.
        const auto base = static_cast<std::uint32_t>(shade.vertices.size());
        const Vec2 a = curve[static_cast<std::size_t>(i)];
        const Vec2 b = curve[static_cast<std::size_t>(i) + 1];
        shade.vertices.push_back({{a.x, top}, well});
        shade.vertices.push_back({{b.x, top}, well});
        shade.vertices.push_back({b, well});
        shade.vertices.push_back({a, well});
        shade.indices.insert(shade.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    c.painter->mesh(shade);
    c.painter->path(curve, false, editors::transparent, {1.4f, c.fade_color});
}

// Works out which bars of 16 steps can be seen, so that variations are looked up just for those.
// With bars 96 px wide and a view from 200 to 500 px into the content, the division gives bars 2
// to 5; the margin widens this to 1 to 6, returned as first 1 and count 6.
StripBars drum_strip_bars(Rect content, Rect visible, double step_samples, double samples_per_pixel) noexcept {
    const auto w = static_cast<float>(16.0 * step_samples / samples_per_pixel);
    // Narrower bars are too small to tell apart. Written as a negation so that a NaN width also
    // ends here.
    if (!(w >= 6.0f)) {
        return {};
    }
    // In double: the bars of a clip far longer than the view run past what a
    // float counts exactly. One bar more on each side keeps a block that the
    // float positions place a little apart.
    const double left = std::max(visible.min.x, content.min.x) - content.min.x;
    const double right = std::min(visible.max.x, content.max.x) - content.min.x;
    // The content lies wholly to one side of the visible area.
    if (!(right >= left)) {
        return {};
    }
    const double first = std::max(std::floor(left / w) - 1.0, 0.0);
    const double last = std::floor(right / w) + 1.0;
    // Keeps the casts below within 64 bits, and turns away NaN and infinity, whose conversion
    // would be undefined.
    if (!(first <= last) || !(last < 9.0e18)) {
        return {};
    }
    return {static_cast<std::uint64_t>(first), static_cast<std::uint64_t>(last - first) + 1};
}

// Draws a coloured block for each bar and, where there is room, its name below. variations[k]
// belongs to bar first_bar + k, so the list has to start at the bar drum_strip_bars returned.
void paint_drum_strip(Painter& clipped, Rect content, double step_samples, std::uint64_t first_bar,
                      const std::vector<std::uint8_t>& variations, const std::map<std::uint8_t, std::string>& names,
                      double samples_per_pixel) {
    // The same width and limit as in drum_strip_bars; if the two differed, the blocks would not
    // match the bars chosen there.
    const auto w = static_cast<float>(16.0 * step_samples / samples_per_pixel);
    if (!(w >= 6.0f)) {
        return;
    }
    const FontId font{editors::proportional_family, 9.5f};
    for (std::size_t k = 0; k < variations.size(); ++k) {
        const std::uint64_t i = first_bar + k;
        const float x = content.min.x + static_cast<float>(i) * w;
        // Bars run from left to right, so the rest lie beyond the edge too.
        if (x > content.max.x) {
            break;
        }
        const std::uint8_t v = variations[k];
        const Rgba color = drums::variation_colour(v);
        // One pixel free on each side separates neighbouring blocks, and the last block is cut at
        // the content's right edge.
        const Rect block{{x + 1.0f, content.min.y}, {std::min(x + w - 1.0f, content.max.x), content.min.y + 4.0f}};
        clipped.rect_filled(block, 2.0f, color);
        const auto named = names.find(v);
        const std::string label = named != names.end() ? named->second : drums::variation_letter(v);
        const Vec2 size = text_size(clipped, label, font);
        // The label's box starts 3 px into the bar and is 8 px wider than its text, 11 in all, so
        // 12 leaves a pixel before the next bar.
        if (content.height() >= 30.0f && w >= size.x + 12.0f) {
            clipped.rect_filled({{x + 3.0f, block.max.y + 2.0f}, {x + 3.0f + size.x + 8.0f, block.max.y + 2.0f + size.y + 2.0f}},
                                3.0f, scaled(color, 0.85f));
            clipped.text({x + 7.0f, block.max.y + 3.0f}, editors::left_top, label, font, editors::white);
        }
    }
}

void paint_silence_preview(Painter& painter, Rect content, const Clip& clip, const SilencePreview& preview,
                           double samples_per_pixel) {
    const auto x_of = [&](std::uint64_t s) {
        // The times are unsigned: without the test, a range that begins before the clip would wrap
        // to a huge distance instead of starting at its left edge.
        const double d = s > clip.start ? static_cast<double>(s - clip.start) : 0.0;
        return std::clamp(content.min.x + static_cast<float>(d / samples_per_pixel), content.min.x, content.max.x);
    };
    const auto silences = silences_between(preview.sound, clip.start, clip.length);
    const auto cover = [&](std::uint64_t from, std::uint64_t to) {
        painter.rect_filled({{x_of(from), content.min.y}, {x_of(to), content.max.y}}, 0.0f, Rgba::black_alpha(150));
    };
    // Strip darkens the silences and Extract the sound, so one shows the negative of the other;
    // Separate darkens nothing and marks the point where each silence begins.
    switch (preview.result) {
    case SilenceResult::Strip:
        for (const auto& [from, to] : silences) {
            cover(from, to);
        }
        break;
    case SilenceResult::Extract:
        for (const auto& [from, to] : preview.sound) {
            cover(from, to);
        }
        break;
    case SilenceResult::Separate:
        for (const auto& silence : silences) {
            const float x = x_of(silence.first);
            painter.line_segment({x, content.min.y}, {x, content.max.y}, {1.5f, Rgba::rgb(232, 72, 72)});
        }
        break;
    }
}

// Finds the clip's media and paints its waveform, through the cache if `keep` is set and directly
// otherwise. It draws nothing if the source, the media pool or the media path is missing, or if
// the project's rate is 0, which would be a divisor below.
void paint_waveform(const WaveView& view, Painter& painter, Rect rect, const Document& document, const Project& project,
                    const Clip& clip, Rgba color, bool dark, bool keep) {
    const auto source = project.sources.find(clip.source);
    if (source == project.sources.end() || !document.media_pool || project.sample_rate == 0) {
        return;
    }
    const auto key = engine::clip_media_path(project, document.path, clip);
    if (!key) {
        return;
    }
    // One look-up for both: the key is a path, hashed whole each time.
    const engine::MediaEntry* media = document.media_pool->entry(*key);
    static const media::SharedPeaks no_peaks;
    static const engine::SharedAudio no_audio;
    const auto& peaks = media != nullptr ? media->peaks : no_peaks;
    const auto& audio = media != nullptr ? media->audio : no_audio;
    // The rate stated by the source comes first, then that of the audio, then that of the peaks;
    // if none is known, the project's own rate makes the ratio 1.
    std::uint32_t rate = source->second.sample_rate;
    if (rate == 0) {
        rate = audio ? audio->sample_rate : peaks ? peaks->sample_rate : 0;
    }
    // Media samples per project sample: 44100 Hz media in a 48000 Hz project gives 0.91875.
    const double ratio = static_cast<double>(rate != 0 ? rate : project.sample_rate) / project.sample_rate;
    if (keep)
        waveform_cache().paint(view, painter, rect, peaks, audio, ratio, clip, color, dark);
    else
        paint_waveform_media(view, painter, rect, peaks.get(), audio.get(), ratio, clip, color, dark);
}

// Paints the whole clip from back to front. Without a document it leaves out the waveform and the
// rendering note; the rest is drawn as usual.
void paint_clip(const ClipPaint& view, Painter& painter, Rect rect, const Document* document, const Project& project,
                Rgba track_color, const Clip& clip, bool selected, const editors::Visuals& visuals) {
    const bool dark = visuals.dark_mode;
    const Rgba well = visuals.text_edit_bg.value_or(visuals.extreme_bg);
    const float L = rect.min.x;
    const float T = rect.min.y;
    const float R = rect.max.x;
    const float Bt = rect.max.y;
    const float H = rect.height();
    const double spp = view.samples_per_pixel;
    // Notes, waveform and drum strip must not leave the clip's rectangle, while the shadow and the
    // selection ring reach past it and use the outer painter.
    Painter clipped = painter.with_clip_rect(rect);

    // The track's colour is rebuilt from its three channels, so its alpha does not carry over. A
    // muted clip drops the track colour altogether.
    const Rgba C = clip.muted ? visuals.weak_text : editors::adapt_color_for_light(Rgba::rgb(track_color.r, track_color.g, track_color.b));
    // Each thread has its own cache, so no lock is needed. Entries are found by clip id, so two
    // clips with the same id would keep replacing each other's drawings.
    thread_local KeptClips kept_clips;
    KeptClip& kept = kept_clips.entry(clip.id);
    const Rgba asked = selected ? toward_white(C, 0.12f) : scaled(C, 0.82f);
    if (kept.asked_band != asked) {
        kept.asked_band = asked;
        kept.named = name_band(asked);
    }
    const NameBand named = kept.named;
    const Rgba B = named.band;
    const Rgba F = dark ? Rgba::white_alpha(200) : Rgba::black_alpha(170);
    const float h = clip_band_height(H);
    // Starts 1 px below the band and keeps clear of the outline: 1 px at the sides and 2 px at the
    // bottom.
    const Rect content{{L + 1.0f, T + h + 1.0f}, {R - 1.0f, Bt - 2.0f}};

    // The body and, after the waveform, the fades, handles and name are the
    // same frame after frame: kept as drawn, by what they show.
    paint_keyed(painter, kept.body_key, kept.body,
                BodyKey{rect, painter.clip_rect(), C, B, well, visuals.weak_text, dark, selected, clip.muted},
                [&](Painter& outer) {
        Painter inner = outer.with_clip_rect(rect);
        outer.rect_filled({{L, T + 1.5f}, {R, Bt + 1.5f}}, 5.0f, Rgba::black_alpha(dark ? 110 : 40));
        const float t = selected ? (dark ? 0.42f : 0.45f) : 0.3f;
        outer.rect_filled(rect, 5.0f, lerp_color(well, C, t));
        inner.mesh(editors::paint_gradient_rect({{L + 1.0f, T}, {R - 1.0f, Bt}}, Rgba::white_alpha(dark ? 14 : 30),
                                                Rgba::black_alpha(dark ? 70 : 6)));
        // The band goes over the body's shading and under its own sheen; name_band chose the ink
        // for this stacking.
        top_rounded(outer, {{L, T}, {R, T + h}}, 5.0f, B);
        inner.mesh(editors::paint_gradient_rect({{L + 1.0f, T}, {R - 1.0f, T + h}}, Rgba::white_alpha(k_band_sheen),
                                                editors::transparent));
        outer.line_segment({L, T + h}, {R, T + h}, {1.0f, Rgba::black_alpha(dark ? 70 : 30)});
        if (selected) {
            outer.rect_stroke(rect, 5.0f, {1.5f, toward_white(C, 0.75f)});
            outer.rect_stroke({{L - 1.5f, T - 1.5f}, {R + 1.5f, Bt + 1.5f}}, 7.0f, {2.0f, scaled(C, 0.45f)});
        } else {
            outer.rect_stroke(rect, 5.0f, {1.0f, toward_black(C, dark ? 0.35f : 0.2f)});
        }
        if (clip.muted) {
            const Stroke hatch{1.0f, scaled(visuals.weak_text, 0.35f)};
            // Starts one clip height left of the clip because each line leans right by that much
            // on its way up; otherwise the upper left corner would stay bare. The inner painter
            // cuts off the ends.
            for (float x = L - H; x < R; x += 10.0f) {
                inner.line_segment({x, Bt}, {x + H, T}, hatch);
            }
        }
    });

    if (clip.is_midi()) {
        paint_clip_notes(clipped, content, **clip.notes, clip.offset, clip.length, spp, C);
        // Only the bars in view are compared, which keeps long pattern clips cheap. The swing is
        // detected from all the notes, with 50 if none is found, so scrolling does not change how
        // a bar is classified.
        if (is_pattern_clip(clip)) {
            const drums::StepGrid grid = drums::step_grid(project, clip);
            const StripBars shown = drum_strip_bars(content, clipped.clip_rect(), grid.step, spp);
            if (shown.count > 0) {
                const NoteList& notes = **clip.notes;
                const double swing = drums::detect_swing(notes, grid, 50.0).value_or(50.0);
                paint_drum_strip(clipped, content, grid.step, shown.first,
                                 drums::bar_variations_in(clip.variations, notes, grid, swing, shown.first, shown.count),
                                 clip.variation_names, spp);
            }
        }
    } else {
        const Rgba wave_color = dark ? toward_white(C, 0.35f) : toward_black(C, 0.5f);
        if (document != nullptr) {
            // A copy, so the caller's wave settings stay as they are while the scale is set to
            // this view's.
            WaveView wave = view.wave;
            wave.samples_per_pixel = spp;
            paint_waveform(wave, clipped, content, *document, project, clip, wave_color, dark);
        }
        if (view.silence != nullptr) {
            paint_silence_preview(painter, content, clip, *view.silence, spp);
        }
    }

    if (clip.take) {
        for (const std::uint64_t p : clip.take->dropouts) {
            // Dropouts are counted from the same origin as the clip's offset. With an offset of
            // 1000 and 100 samples per pixel, one at 1500 is drawn 5 px from the left edge; those
            // trimmed away are skipped.
            if (p >= clip.offset && p < clip.offset + clip.length) {
                const float x = L + static_cast<float>(static_cast<double>(p - clip.offset) / spp);
                painter.line_segment({x, content.min.y}, {x, content.max.y}, {2.0f, Rgba::rgb(255, 64, 64)});
            }
        }
    }

    bool rendering = false;
    // Only stretched or pitched clips can show as rendering: the note appears while the pool has
    // no playback audio under their key.
    if (std::abs(clip.stretch - 1.0) > 1e-9 || std::abs(clip.pitch) > 1e-6f) {
        if (document != nullptr && document->media_pool) {
            if (const auto key = engine::clip_media_path(project, document->path, clip)) {
                rendering = document->media_pool->playback_audio(*key) == nullptr;
            }
        }
    }
    std::string label = clip_label(clip, rendering);
    const bool badge = shows_fx_badge(clip, rect);
    const FadeShape out_shape = clip.fade_out_shape.value_or(clip.fade_shape);
    const Rgba fade_well = visuals.text_edit_bg.value_or(visuals.extreme_bg);
    // Filled before painting because it holds the finished label, and listed in the order of
    // TailKey's fields.
    TailKey tail{rect,  painter.clip_rect(), clip.fade_in, clip.fade_out, clip.fade_shape, out_shape, spp, F,
                 fade_well, B, std::move(label), badge, !clip.inserts.empty()};
    // Refers into `tail`, which paint_keyed receives as a copy. Moving `tail` in to save that copy
    // would empty the name before the paint function reads it.
    const std::string& name = tail.label;
    paint_keyed(painter, kept.tail_key, kept.tail, tail, [&](Painter& outer) {
        Painter inner = outer.with_clip_rect(rect);
        const FadeContext fades{rect, &visuals, &outer, F};
        float in_width = 0.0f;
        float out_width = 0.0f;
        if (clip.fade_in > 0) {
            in_width = static_cast<float>(static_cast<double>(clip.fade_in) / spp);
            paint_fade_curve(fades, true, clip.fade_shape, L, in_width);
        }
        if (clip.fade_out > 0) {
            out_width = static_cast<float>(static_cast<double>(clip.fade_out) / spp);
            paint_fade_curve(fades, false, out_shape, R - out_width, out_width);
        }
        // The handles follow the inner ends of the fades: a fade-in of 48 px puts its handle at L
        // + 52. Without fades they sit 4 px from the clip's corners.
        for (const Vec2 handle : {Vec2{L + in_width + 4.0f, T + 4.5f}, Vec2{R - out_width - 4.0f, T + 4.5f}}) {
            inner.circle_filled(handle, 3.0f, Rgba::black_alpha(90));
            inner.circle_filled(handle, 2.2f, F);
        }

        const Rgba text_color = named.ink;
        // The badge ends 32 px from the left edge, so the name starts at 37 beside it and at 10
        // without it.
        const Vec2 at{L + (badge ? 37.0f : 10.0f), T + 1.0f};
        // White ink gets a dark copy 1 px lower as a shadow, drawn first so that the name covers
        // it.
        if (text_color == editors::white) {
            inner.text({at.x, at.y + 1.0f}, editors::left_top, name, k_label_font, Rgba::black_alpha(110));
        }
        inner.text(at, editors::left_top, name, k_label_font, text_color);
        if (badge) {
            const Rect box{{L + 12.0f, T + 2.0f}, {L + 32.0f, T + 13.0f}};
            const FontId badge_font{editors::semibold_family, 8.5f};
            // With inserts the badge is filled with the ink and its letters take the band's
            // colour; without them it is just an outline.
            if (!clip.inserts.empty()) {
                inner.rect_filled(box, 2.0f, text_color);
                inner.text(box.center(), editors::center_center, "FX", badge_font, B);
            } else {
                inner.rect_stroke(box, 2.0f, {1.0f, text_color});
                inner.text(box.center(), editors::center_center, "FX", badge_font, text_color);
            }
        }
    });
}

} // namespace orvella::ui::timeline
