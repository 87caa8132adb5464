/*
 * Draws the two pictures of the synth's sound, a compact waveform with voice lamps and a tall one
 * in three kinds. For the tall one, sample_history reduces the display samples to snapshots and
 * keeps them newest first in the editor state, and ridges, rings or ribbons draws them from the
 * oldest to the newest. A snapshot's place in that list is its age, which sets its position, size
 * and colour. An empty snapshot stands for silence, and the result of tall_picture tells the
 * caller whether the picture still has something to animate.
 */
#include "effect_windows/synth/synth_picture.hpp"

#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/text/text_case.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/painter.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace orvella::ui {
namespace {

using editors::Rect;
using editors::Rgba;
using editors::Vec2;

// The number of display values that are read: a shorter buffer counts as no sound, and values
// beyond it are ignored. It has to be twice k_snapshot, since each snapshot point averages two
// samples.
constexpr std::size_t k_samples = 256;
constexpr std::size_t k_snapshot = 128;
// Thirty snapshots at least 0.035 seconds apart cover about one second of sound. The ridges and
// rings divide the age by 29, so changing this number means changing that divisor as well.
constexpr std::size_t k_history = 30;
// Tied to the divisor 9 in ribbons, which gives the tenth ribbon a depth of exactly 1.
constexpr std::size_t k_ribbons = 10;
constexpr double k_snapshot_gap = 0.035;

constexpr Rgba k_background = Rgba::rgb(12, 16, 22);
constexpr Rgba k_grid{20, 26, 33, 128};
constexpr Rgba k_unlit = Rgba::rgb(40, 52, 66);
constexpr Rgba k_voices_text = Rgba::rgb(170, 190, 210);
constexpr Rgba k_your_sound = Rgba::rgb(150, 165, 185);
constexpr Rgba k_name_colour = Rgba::rgb(236, 240, 246);

constexpr editors::FontId k_voices_font{editors::proportional_family, 11.0f};
constexpr editors::FontId k_category_font{editors::proportional_family, 10.5f};
constexpr editors::FontId k_name_font{editors::proportional_family, 22.0f};
constexpr editors::Anchor k_top_left{editors::Align::Min, editors::Align::Min};

/** The automatic kind of each factory category, by index. */
constexpr std::array<std::uint8_t, 12> k_kind_by_category{2, 2, 1, 0, 0, 2, 1, 1, 0, 1, 0, 2};

constexpr float pi = std::numbers::pi_v<float>;

// Clamps before converting, because turning a double outside the byte range into an integer is
// undefined.
std::uint8_t byte_of(double v) noexcept {
    return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0));
}

/** The colour `c` moved toward the background by 1 − f, opaque. */
Rgba faded(Rgba c, float f) noexcept {
    // A value of 212 over a background of 12 comes out as 112 at f = 0.5. The result is opaque, so
    // lines that cross do not brighten each other.
    const auto ch = [f](std::uint8_t v, std::uint8_t bg) {
        return byte_of((static_cast<double>(v) - bg) * static_cast<double>(f) + bg);
    };
    return Rgba::rgb(ch(c.r, k_background.r), ch(c.g, k_background.g), ch(c.b, k_background.b));
}

/** The background moved toward `c` by `k`, opaque. */
Rgba tinted(Rgba c, float k) noexcept {
    const auto ch = [k](std::uint8_t bg, std::uint8_t v) {
        return byte_of(bg + (static_cast<double>(v) - bg) * static_cast<double>(k));
    };
    return Rgba::rgb(ch(k_background.r, c.r), ch(k_background.g, c.g), ch(k_background.b, c.b));
}

/** Each channel times `f`, plus a half, truncated: the picture's scaling. */
Rgba scaled(Rgba c, float f) noexcept { return editors::at_opacity(c, f); }

// A point past the end reads as zero, which lets an empty snapshot be drawn as a flat line without
// a case of its own.
float sample_at(const std::vector<float>& s, std::size_t k) noexcept {
    return k < s.size() ? std::clamp(s[k], -1.2f, 1.2f) : 0.0f;
}

bool has_samples(std::span<const float> display) noexcept { return display.size() >= k_samples; }

// Skips values that are not finite, since one infinity would otherwise flatten the whole picture.
// Too short a buffer gives zero.
float peak_of(std::span<const float> display) noexcept {
    float peak = 0.0f;
    if (has_samples(display))
        for (std::size_t i = 0; i < k_samples; ++i)
            if (std::isfinite(display[i]))
                peak = std::max(peak, std::abs(display[i]));
    return peak;
}

// The standard sRGB curve: linear near black, a power curve above.
float linear_to_srgb(float c) noexcept {
    return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

/** The strip of triangles between two rows of points, as the ridges and
    ribbons fill. */
editors::Mesh strip(std::span<const Vec2> upper, std::span<const Vec2> lower, std::span<const Rgba> upper_colours,
                    Rgba lower_colour) {
    // Needs at least one point, and as many lower points and upper colours as upper points; with
    // none, the size minus one below would wrap round. The colour runs from each upper point's own
    // to the single lower one.
    editors::Mesh mesh;
    mesh.vertices.reserve(upper.size() * 2);
    for (std::size_t k = 0; k < upper.size(); ++k) {
        mesh.vertices.push_back({upper[k], upper_colours[k]});
        mesh.vertices.push_back({lower[k], lower_colour});
    }
    // 128 points give 256 vertices and 127 quads, so 762 indices.
    mesh.indices.reserve((upper.size() - 1) * 6);
    for (std::uint32_t k = 0; k + 1 < upper.size(); ++k) {
        // Upper points have even numbers and lower ones odd. For k = 1 the quad uses vertices 2 to
        // 5, as the triangles 2, 3, 4 and 3, 5, 4.
        const std::uint32_t v = 2 * k;
        mesh.indices.insert(mesh.indices.end(), {v, v + 1, v + 2, v + 1, v + 3, v + 2});
    }
    return mesh;
}

void voice_dot(editors::Painter& painter, Vec2 at, bool lit, Rgba colour, float glow, float glow_radius,
               float radius) {
    if (lit) {
        // The glow goes down first so that the solid dot sits on top of it.
        painter.circle_filled(at, glow_radius, scaled(colour, glow));
        painter.circle_filled(at, radius, colour);
    } else {
        painter.circle_filled(at, radius, k_unlit);
    }
}

// Stacks the snapshots like mountain ridges, the newest at the front and the bottom. The
// back-to-front order matters: each opaque strip hides the part of the older lines that lies
// behind it.
void ridges(editors::Painter& painter, Rect rect, const editors::SynthEditorState& state, Rgba colour, double time) {
    const float left = rect.min.x + 24.0f;
    const float width = rect.max.x - 24.0f - left;
    const float height = rect.height();
    const float base = rect.max.y - 30.0f;
    std::array<Vec2, k_snapshot> line{};
    std::array<Vec2, k_snapshot> floor{};
    std::array<Rgba, k_snapshot> tints{};
    // Counts down with an unsigned index; testing before the decrement lets it reach 0 and also
    // copes with an empty history.
    for (std::size_t n = state.history.size(); n-- > 0;) {
        const std::vector<float>& s = state.history[n];
        // Depth runs from 0 for the newest snapshot to 1 for the thirtieth, and the values below
        // all follow from it.
        const float d = static_cast<float>(n) / 29.0f;
        const float p = std::pow(d, 0.85f);
        const float inset = width * d * 0.14f;
        const float y0 = base - p * height * 0.5f;
        // In a picture 200 high the newest ridge swings up to 60 points from the base line for a
        // sample of 1, while the oldest sits 100 points higher and swings 30.
        const float a = (1.0f - 0.5f * d) * 0.3f * height;
        const float f = (1.0f - d) * (1.0f - d) * 0.75f + 0.25f;
        const Rgba plain = history_line_color(colour, state.whole_window, d, time);
        const Rgba line_colour = faded(plain, f);
        for (std::size_t k = 0; k < k_snapshot; ++k) {
            const float t = static_cast<float>(k) / 127.0f;
            const float x = left + inset + t * (width - 2.0f * inset);
            // Fades the wave to nothing at both ends. The sine of pi in float can come out
            // slightly below zero, and a fractional power of a negative number is not a number,
            // hence the floor at 0.
            const float g = std::pow(std::max(std::sin(pi * t), 0.0f), 0.7f);
            line[k] = {x, y0 - g * sample_at(s, k) * a};
            floor[k] = {x, y0 + a};
            // A silent ridge is filled with the plain background, so it still covers what lies
            // behind it.
            tints[k] = s.empty() ? k_background : tinted(plain, (1.0f - d) * 0.2f * g);
        }
        painter.mesh(strip(line, floor, tints, k_background));
        // Only the newest ridge glows, and only while it holds sound: two wide, faint strokes go
        // under the thin line.
        if (n == 0 && !s.empty()) {
            painter.path(line, false, editors::transparent, editors::Stroke{8.0f, scaled(line_colour, 0.07f)});
            painter.path(line, false, editors::transparent, editors::Stroke{4.0f, scaled(line_colour, 0.18f)});
        }
        painter.path(line, false, editors::transparent, editors::Stroke{n == 0 ? 1.8f : 1.0f, line_colour});
    }
}

// Draws each snapshot as an ellipse round the centre, the newest smallest, so sound seems to
// travel outward as it ages.
void rings(editors::Painter& painter, Rect rect, const editors::SynthEditorState& state, Rgba colour, double time) {
    const float cx = (rect.min.x + rect.max.x) / 2.0f;
    const float cy = (rect.min.y + rect.max.y) / 2.0f + 8.0f;
    const float rx = 0.46f * rect.width();
    const float ry = 0.44f * rect.height();
    std::array<Vec2, k_snapshot + 1> ring{};
    for (std::size_t n = state.history.size(); n-- > 0;) {
        const std::vector<float>& s = state.history[n];
        const float d = static_cast<float>(n) / 29.0f;
        // The base radius grows from 0.08 for the newest to 1 for the oldest, as a share of the
        // ellipse, while the swing shrinks from 0.22 to 0.077.
        const float r0 = std::pow(d, 0.8f) * 0.92f + 0.08f;
        const float a = ((1.0f - d) * 0.65f + 0.35f) * 0.22f;
        const float f = (1.0f - d) * (1.0f - d) * 0.88f + 0.12f;
        const Rgba line_colour = faded(history_line_color(colour, state.whole_window, d, time), f);
        const auto point = [&](float v, float theta) {
            const float r = r0 + std::clamp(v, -1.2f, 1.2f) * a;
            return Vec2{cx + std::cos(theta) * r * rx, cy + std::sin(theta) * r * ry};
        };
        for (std::size_t k = 0; k < k_snapshot; ++k) {
            // Divides by 128, not 127 as the ridges do, because the points go round a circle and
            // the last step is taken by the extra closing point.
            const float t = static_cast<float>(k) / 128.0f;
            // Blended with the mirrored sample, so the ring closes smoothly.
            const float q = std::min(2.0f * (0.5f - std::abs(t - 0.5f)), 1.0f);
            // The weight q is 0 at the start of the ring and 1 halfway round. At k = 32 it is 0.5,
            // so samples 32 and 95 count equally; at k = 0 only sample 127 counts.
            const float v = q * sample_at(s, k) + (1.0f - q) * sample_at(s, 127 - k);
            // Taking off a quarter turn starts the ring at the top, since y grows downward.
            ring[k] = point(v, 2.0f * pi * t - pi / 2.0f);
        }
        // The same sample and angle as the point for k = 0, so the path ends where it began
        // although it is drawn as an open one.
        ring[k_snapshot] = point(sample_at(s, 127), -pi / 2.0f);
        if (n == 0 && !s.empty())
            painter.path(ring, false, editors::transparent, editors::Stroke{6.0f, scaled(line_colour, 0.15f)});
        painter.path(ring, false, editors::transparent, editors::Stroke{n == 0 ? 1.8f : 1.0f, line_colour});
    }
}

// Draws each snapshot as a band mirrored about the middle line, using only the ten newest, since
// wide overlapping bands would soon fill the picture.
void ribbons(editors::Painter& painter, Rect rect, const editors::SynthEditorState& state, Rgba colour, double time) {
    const float left = rect.min.x + 24.0f;
    const float right = rect.max.x - 24.0f;
    const float cy = (rect.min.y + rect.max.y) / 2.0f + 10.0f;
    const float amplitude = 0.36f * rect.height();
    std::array<Vec2, k_snapshot> upper{};
    std::array<Vec2, k_snapshot> lower{};
    std::array<Rgba, k_snapshot> fills{};
    const std::size_t shown = std::min(state.history.size(), k_ribbons);
    for (std::size_t n = shown; n-- > 0;) {
        const std::vector<float>& s = state.history[n];
        // A silent snapshot is left out rather than drawn flat; the line at the end of the
        // function stands in when the newest one is silent.
        if (s.empty())
            continue;
        const float d = static_cast<float>(n) / 9.0f;
        // Older bands are wider, from 0.36 to 0.486 of the height for a sample of 1, so they show
        // round the edge of the newer ones in front.
        const float a = (1.0f + 0.35f * d) * amplitude;
        const Rgba plain = history_line_color(colour, state.whole_window, d, time);
        const Rgba fill = scaled(plain, (1.0f - d) * (1.0f - d) * 0.2f + 0.05f);
        const Rgba line_colour = faded(plain, (1.0f - d) * (1.0f - d) * 0.85f + 0.15f);
        for (std::size_t k = 0; k < k_snapshot; ++k) {
            const float t = static_cast<float>(k) / 127.0f;
            const float x = left + t * (right - left);
            // Pinches the band to a point at both ends; the floor at 0 keeps the square root away
            // from a slightly negative sine.
            const float e = std::sqrt(std::max(std::sin(pi * t), 0.0f));
            const float v = sample_at(s, k) * e * a;
            upper[k] = {x, cy - v};
            lower[k] = {x, cy + v};
        }
        fills.fill(fill);
        painter.mesh(strip(upper, lower, fills, fill));
        for (const auto* edge : {&upper, &lower}) {
            if (n == 0)
                painter.path(*edge, false, editors::transparent, editors::Stroke{6.0f, scaled(line_colour, 0.14f)});
            painter.path(*edge, false, editors::transparent, editors::Stroke{n == 0 ? 1.8f : 1.0f, line_colour});
        }
    }
    // The test for an empty history comes first, because front() needs at least one element. Older
    // bands may still be fading when this line appears.
    if (state.history.empty() || state.history.front().empty())
        painter.line_segment({left, cy}, {right, cy}, editors::Stroke{1.5f, scaled(colour, 0.5f)});
}

} // namespace

// Without a preset, or with a category beyond the table, the ridges are used. Table entries are
// cast straight to the kind, so they have to stay within 0 to 2.
PictureKind automatic_picture_kind(const std::optional<editors::CurrentPreset>& preset) noexcept {
    if (!preset || preset->category_index >= k_kind_by_category.size())
        return PictureKind::Ridges;
    return static_cast<PictureKind>(k_kind_by_category[preset->category_index]);
}

PictureKind shown_picture_kind(const editors::SynthEditorState& state) noexcept {
    // Values 0 to 2 are a kind picked by hand; any larger value means that the preset decides.
    if (state.picture_kind <= 2)
        return static_cast<PictureKind>(state.picture_kind);
    return automatic_picture_kind(state.current_preset);
}

// Gives a snapshot's line its colour before any fading. Normally age pulls it toward a fixed
// violet; in the rainbow case age and time choose the hue, and the given colour is not used.
Rgba history_line_color(Rgba colour, bool rainbow, float depth, double time) noexcept {
    if (!rainbow) {
        // The square root makes the change quick at first: a depth of 0.25 is already halfway,
        // which takes a red of 200 to 135.
        const double k = std::sqrt(static_cast<double>(std::max(depth, 0.0f)));
        const auto ch = [k](std::uint8_t c, double target) { return byte_of((target - c) * k + c); };
        return Rgba::rgb(ch(colour.r, 70.0), ch(colour.g, 60.0), ch(colour.b, 150.0));
    }
    // The hue makes a full circle in about 17 seconds, and the oldest snapshot is 0.7 of a circle
    // ahead of the newest.
    const double turns = 0.06 * time + 0.7 * static_cast<double>(depth);
    const auto hue = static_cast<float>(turns - std::floor(turns));
    // Saturation 0.8, value 1: the six sectors of the hue circle.
    const float h6 = hue * 6.0f;
    // Rounding to float can turn a hue just under 1 into exactly 1, which would give sector 6, so
    // it is held to the last one.
    const int sector = std::min(static_cast<int>(h6), 5);
    const float frac = h6 - static_cast<float>(sector);
    const float v = 1.0f;
    const float p = v * (1.0f - 0.8f);
    const float q = v * (1.0f - 0.8f * frac);
    const float t = v * (1.0f - 0.8f * (1.0f - frac));
    std::array<float, 3> rgb{};
    // A hue of 0.25 lies in the middle of sector 1, where q is 0.6 and p is 0.2, so the colour is
    // 0.6, 1, 0.2.
    switch (sector) {
    case 0: rgb = {v, t, p}; break;
    case 1: rgb = {q, v, p}; break;
    case 2: rgb = {p, v, t}; break;
    case 3: rgb = {p, q, v}; break;
    case 4: rgb = {t, p, v}; break;
    default: rgb = {v, p, q}; break;
    }
    // The channels are treated as linear light, so the curve lifts the low ones: 0.2 becomes about
    // 124 rather than 51.
    const auto ch = [](float c) { return byte_of(static_cast<double>(linear_to_srgb(c)) * 255.0); };
    return Rgba::rgb(ch(rgb[0]), ch(rgb[1]), ch(rgb[2]));
}

// Adds a snapshot when enough time has passed and reports whether the picture needs more frames.
// It may be called on each frame, as the time test keeps the pace independent of the frame rate.
bool sample_history(editors::SynthEditorState& state, std::span<const float> display, double time) {
    if (time - state.last_snapshot_time >= k_snapshot_gap) {
        // Set to the present time, so a long pause is followed by one new snapshot and not by a
        // burst to catch up.
        state.last_snapshot_time = time;
        const float peak = peak_of(display);
        // Follows a louder sound at once but comes down by only 1.5 percent per snapshot, so the
        // picture does not pump with each cycle. The floor of 0.02 rules out division by zero and
        // stops faint noise from filling the height.
        state.history_scale = std::max({state.history_scale * 0.985f, peak, 0.02f});
        std::vector<float> snapshot;
        // The snapshot stays empty in silence. A held voice is enough to fill it even when the
        // samples are all but zero, so a quiet note still counts as sounding.
        if (has_samples(display) && (peak > 0.0001f || state.voice_count > 0)) {
            std::array<float, k_snapshot> buckets{};
            for (std::size_t j = 0; j < k_snapshot; ++j) {
                const float a = std::isfinite(display[2 * j]) ? display[2 * j] : 0.0f;
                const float b = std::isfinite(display[2 * j + 1]) ? display[2 * j + 1] : 0.0f;
                // Averages a pair of samples, with zero in place of any that is not finite, and
                // scales the result so that the recent peak is about 1.
                buckets[j] = (a + b) / 2.0f / state.history_scale;
            }
            snapshot.resize(k_snapshot);
            // Smooths with the weights 1, 2, 1 over 4, repeating the end values at the edges. A
            // lone 1 between zeros becomes 0.25, 0.5, 0.25.
            for (std::size_t j = 0; j < k_snapshot; ++j)
                snapshot[j] = 0.25f * buckets[j == 0 ? 0 : j - 1] + 0.5f * buckets[j] +
                              0.25f * buckets[std::min(j + 1, k_snapshot - 1)];
        }
        // Goes in at the front even when empty, so silence pushes the older sound back and finally
        // out of the history.
        state.history.push_front(std::move(snapshot));
        while (state.history.size() > k_history)
            state.history.pop_back();
    }
    // After the sound stops, this stays true until the last filled snapshot has left, about a
    // second later, so the fade plays to its end.
    const bool sounding = std::any_of(state.history.begin(), state.history.end(),
                                      [](const std::vector<float>& s) { return !s.empty(); });
    // In the whole window the hue moves with time, so frames are wanted even in silence.
    return sounding || state.whole_window;
}

// Draws only the present samples and keeps nothing between frames, so it does not touch the
// history.
void compact_picture(editors::Ui& ui, Rect rect, std::span<const float> display,
                     const editors::SynthEditorState& state) {
    const Rgba accent = editors::theme_palette(ui.dark_mode()).accent;
    editors::Painter painter = ui.painter();
    painter.rect_filled(rect, 10.0f, k_background);
    const float left = rect.min.x + 14.0f;
    // Keeps 200 points free on the right for the voice count and its lamps.
    const float right = rect.max.x - 200.0f;
    const float top = rect.min.y + 10.0f;
    const float bottom = rect.max.y - 10.0f;
    const float w = right - left;
    const float h = bottom - top;
    const float centre = (top + bottom) / 2.0f;
    for (int k = 1; k <= 7; ++k) {
        const float x = left + static_cast<float>(k) * w / 8.0f;
        painter.line_segment({x, top}, {x, bottom}, editors::Stroke{1.0f, k_grid});
    }
    painter.line_segment({left, centre}, {right, centre}, editors::Stroke{1.0f, k_unlit});
    if (has_samples(display)) {
        // Each frame is scaled to its own peak, so sounds of different loudness reach the same 45
        // percent of the height. Below 0.05 the scale stops growing: a peak of 0.01 reaches only 9
        // percent.
        const float peak = std::max(peak_of(display), 0.05f);
        std::vector<Vec2> points(k_samples);
        for (std::size_t i = 0; i < k_samples; ++i) {
            const float s = std::isfinite(display[i]) ? display[i] : 0.0f;
            points[i] = {left + static_cast<float>(i) / 255.0f * w, centre - s / peak * h * 0.45f};
        }
        // Two wide, faint strokes under the thin one give the glow.
        painter.path(points, false, editors::transparent, editors::Stroke{7.0f, scaled(accent, 0.08f)});
        painter.path(points, false, editors::transparent, editors::Stroke{3.5f, scaled(accent, 0.2f)});
        painter.path(points, false, editors::transparent, editors::Stroke{1.6f, accent});
    } else {
        painter.line_segment({left, centre}, {right, centre}, editors::Stroke{1.5f, scaled(accent, 0.5f)});
    }
    painter.text({rect.max.x - 184.0f, top}, k_top_left,
                 editors::fill_placeholders(editors::tr("{count} voices"),
                                            {{"count", std::to_string(state.voice_count)}}),
                 k_voices_font, k_voices_text);
    // Sixteen lamps in two rows of eight, lit from the first up to the voice count; with more
    // voices all are lit and only the text gives the full number.
    for (std::size_t i = 0; i < 16; ++i) {
        const Vec2 at{rect.max.x - 178.0f + 20.0f * static_cast<float>(i % 8),
                      top + 24.0f + 16.0f * static_cast<float>(i / 8)};
        voice_dot(painter, at, i < state.voice_count, accent, 0.18f, 7.0f, 4.0f);
    }
}

bool tall_picture(editors::Ui& ui, const editors::Response& response, std::span<const float> display,
                  editors::SynthEditorState& state, Rgba colour) {
    // Tested before the single click, so a frame that reports both is handled as a double click
    // and does not move the kind on once more.
    if (response.double_clicked) {
        // The double click's first click moved the kind on: take it back.
        state.whole_window = !state.whole_window;
        state.picture_kind = state.previous_picture_kind;
    } else if (response.clicked) {
        // Starts from the kind on screen, not the stored value, so the first click on an automatic
        // picture moves on from what the user sees.
        const auto shown = static_cast<std::uint8_t>(shown_picture_kind(state));
        // Keeps the raw value, including one that means automatic. If automatic shows kind 2, the
        // first click stores 0, and a double click brings the automatic choice back.
        state.previous_picture_kind = state.picture_kind;
        state.picture_kind = static_cast<std::uint8_t>((shown + 1) % 3);
    }
    const Rect rect = response.rect;
    editors::Painter painter = ui.painter();
    painter.rect_filled(rect, 12.0f, k_background);
    const double time = ImGui::GetTime();
    // Runs before the drawing, so a new snapshot shows in the same frame. Samples enter the
    // history only while this tall picture is being drawn.
    const bool wanted = sample_history(state, display, time);
    switch (shown_picture_kind(state)) {
    case PictureKind::Rings: rings(painter, rect, state, colour, time); break;
    case PictureKind::Ribbons: ribbons(painter, rect, state, colour, time); break;
    default: ridges(painter, rect, state, colour, time); break;
    }
    const Vec2 header{rect.min.x + 18.0f, rect.min.y + 14.0f};
    if (!state.current_preset) {
        painter.text(header, k_top_left, editors::tr("YOUR SOUND"), k_category_font, k_your_sound);
    } else {
        painter.text(header, k_top_left, editors::upper_case(state.current_preset->category), k_category_font,
                     state.current_preset->colour);
        painter.text({header.x, header.y + 15.0f}, k_top_left, state.current_preset->name, k_name_font, k_name_colour);
    }
    for (std::size_t i = 0; i < 16; ++i) {
        // One row of sixteen lamps 11 points apart, so the last one sits 22 points from the right
        // edge.
        const Vec2 at{rect.max.x - 22.0f - 165.0f + 11.0f * static_cast<float>(i), rect.min.y + 22.0f};
        voice_dot(painter, at, i < state.voice_count, colour, 0.2f, 5.5f, 2.5f);
    }
    return wanted;
}

} // namespace orvella::ui
