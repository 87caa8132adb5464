/*
 * Keeps the colours of the interface: three built-in palettes, the theme in force, and the colour
 * arithmetic that builds a palette and keeps text readable. Setting or clearing the theme writes
 * one shared slot under an exclusive lock and raises its version; readers work from a copy per
 * thread that is refreshed when the version differs. Contrast is measured on linear light, and
 * colours that fall short are moved step by step towards black, white or another palette colour.
 */
#include <orvella/editors/theme/palette.hpp>

#include "theme_slot.hpp"

#include <orvella/core/numeric.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <shared_mutex>

namespace orvella::editors {
namespace {

constexpr Palette make_dark() {
    Palette p;
    p.cap_style = 0;
    p.light = 0;
    p.corner_radius = 4;
    p.well = Rgba::rgb(20, 22, 26);
    p.surface = Rgba::rgb(30, 33, 38);
    p.widget_fill = Rgba::rgb(43, 47, 54);
    p.widget_hover_fill = Rgba::rgb(54, 59, 68);
    p.widget_active_fill = Rgba::rgb(64, 70, 81);
    p.line = Rgba::rgb(14, 15, 18);
    p.text = Rgba::rgb(222, 226, 233);
    p.text_weak = Rgba::rgb(134, 142, 156);
    p.accent = Rgba::rgb(82, 160, 255);
    p.dark = true;
    return p;
}

// This palette is marked dark, so once set as the theme it answers requests for a dark palette and
// not for a light one.
constexpr Palette make_studio() {
    Palette p;
    p.cap_style = 1;
    p.light = 0;
    p.corner_radius = 2;
    p.well = Rgba::rgb(42, 43, 46);
    p.surface = Rgba::rgb(58, 60, 64);
    p.widget_fill = Rgba::rgb(76, 78, 84);
    p.widget_hover_fill = Rgba::rgb(88, 91, 98);
    p.widget_active_fill = Rgba::rgb(100, 104, 112);
    p.line = Rgba::rgb(30, 31, 33);
    p.text = Rgba::rgb(236, 237, 240);
    p.text_weak = Rgba::rgb(160, 164, 172);
    p.accent = Rgba::rgb(255, 146, 56);
    p.dark = true;
    return p;
}

// Sets `base`, which the dark and studio palettes leave at the value Palette starts with.
constexpr Palette make_light() {
    Palette p;
    p.base = Rgba::rgb(236, 238, 241);
    p.cap_style = 0;
    p.light = 1;
    p.corner_radius = 5;
    p.well = Rgba::rgb(160, 165, 173);
    p.surface = Rgba::rgb(200, 204, 210);
    p.widget_fill = Rgba::rgb(250, 251, 252);
    p.widget_hover_fill = Rgba::rgb(255, 255, 255);
    p.widget_active_fill = Rgba::rgb(220, 225, 232);
    p.line = Rgba::rgb(110, 116, 125);
    p.text = Rgba::rgb(8, 10, 14);
    p.text_weak = Rgba::rgb(52, 56, 64);
    p.accent = Rgba::rgb(0, 98, 220);
    p.dark = false;
    return p;
}

const Palette dark_builtin = make_dark();
const Palette studio_builtin = make_studio();
const Palette light_builtin = make_light();

struct Slot {
    std::shared_mutex lock;
    std::optional<Palette> palette;
    // Bumped by every write, so that a reader takes the lock only when the
    // palette changed since its thread last copied it.
    std::atomic<std::uint64_t> version{1};
};

// Built on first use, so it is ready even for a caller that runs during static initialisation.
Slot& slot() {
    static Slot s;
    return s;
}

std::optional<Palette> stored() {
    auto& s = slot();
    // Versions start at 1, so 0 makes the first call on each thread take a copy, even when no
    // theme is set.
    thread_local std::uint64_t seen = 0;
    thread_local std::optional<Palette> copy;
    if (s.version.load(std::memory_order_acquire) != seen) {
        const std::shared_lock guard(s.lock);
        copy = s.palette;
        // Relaxed is enough here: writers raise the version while holding the lock exclusively, so
        // the number read belongs to the palette just copied.
        seen = s.version.load(std::memory_order_relaxed);
    }
    return copy;
}

// Undoes the sRGB curve: a straight line near black, a power above it. Averaging the raw bytes
// would misjudge brightness.
double linear(std::uint8_t byte) {
    const double v = byte / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double luminance(Rgba c) {
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

std::uint8_t channel(double v) {
    const double r = round_half_away(v * 255.0);
    // Written as r > 0.0 so that a NaN becomes 0 as well; converting a NaN or a value above 255 to
    // a byte would be undefined.
    return r > 0.0 ? static_cast<std::uint8_t>(std::min(r, 255.0)) : 0;
}

} // namespace

const Palette& dark_palette() noexcept { return dark_builtin; }
const Palette& studio_palette() noexcept { return studio_builtin; }
const Palette& light_palette() noexcept { return light_builtin; }

void set_theme(const Palette& palette) {
    auto& s = slot();
    const std::unique_lock guard(s.lock);
    s.palette = palette;
    // Raised before the lock is released, so no reader can pair the new palette with the old
    // version.
    s.version.fetch_add(1, std::memory_order_release);
}

void clear_theme() {
    auto& s = slot();
    const std::unique_lock guard(s.lock);
    s.palette.reset();
    s.version.fetch_add(1, std::memory_order_release);
}

std::optional<Palette> matching_theme_palette(bool dark) {
    if (auto p = stored(); p && p->dark == dark) {
        return p;
    }
    return std::nullopt;
}

// A theme of the other brightness is ignored and the built-in dark or light palette returned; the
// studio one is never a fallback.
Palette theme_palette(bool dark) {
    if (const auto p = stored(); p && p->dark == dark) {
        return *p;
    }
    return dark ? dark_builtin : light_builtin;
}

// Runs from 1 for equal luminance to 21 for black on white (1.05 / 0.05), whichever colour comes
// first. Alpha plays no part.
float contrast_ratio(Rgba a, Rgba b) noexcept {
    const double ya = luminance(a);
    const double yb = luminance(b);
    return static_cast<float>((std::max(ya, yb) + 0.05) / (std::min(ya, yb) + 0.05));
}

// Returns the opaque colour to draw with, not the one that appears: contrast is measured after
// thinning by coverage, as antialiased strokes let the background through. When the ratio cannot
// be met the result is the anchor, pure black or white.
Rgba readable_on(Rgba colour, Rgba background, float ratio, float coverage) noexcept {
    const Rgba black = Rgba::rgb(0, 0, 0);
    const Rgba white = Rgba::rgb(255, 255, 255);
    // The better of black and white reaches at least about 4.58:1 on any background, so at full
    // coverage a ratio of 4.5 can always be met.
    const Rgba anchor = contrast_ratio(background, black) >= contrast_ratio(background, white) ? black : white;
    const Rgba ground = Rgba::rgb(background.r, background.g, background.b);
    const auto shown = [&](Rgba c) { return coverage >= 1.0f ? c : mix(ground, c, std::max(coverage, 0.0f)); };
    Rgba out = Rgba::rgb(colour.r, colour.g, colour.b);
    // Each step moves every channel at least one unit until it is the
    // anchor's, so the loop ends within a few dozen steps.
    while (contrast_ratio(shown(out), background) < ratio && out != anchor) {
        // When rounding leaves the colour unchanged, the jump to the anchor keeps the loop from
        // running for ever.
        Rgba next = move_toward(out, anchor, 0.1);
        if (next == out)
            next = anchor;
        out = next;
    }
    return out;
}

// The ink is settled first against the given ground. Only if thin strokes still read too faintly
// does the ground itself move, away from the ink, so `ground` comes back unchanged whenever the
// ink alone suffices.
ReadableText readable_text_and_ground(Rgba colour, Rgba ground, float size_px) noexcept {
    const float coverage = glyph_coverage(size_px);
    const Rgba ink = readable_on(colour, ground, k_text_contrast, coverage);
    const Rgba black = Rgba::rgb(0, 0, 0);
    const Rgba white = Rgba::rgb(255, 255, 255);
    const Rgba away = contrast_ratio(ink, black) >= contrast_ratio(ink, white) ? black : white;
    // The ground counts twice, behind the strokes and mixed into them, so the blend is worked out
    // anew for each candidate.
    const auto reads = [&](Rgba g) {
        return contrast_ratio(mix(g, ink, coverage), g) >= k_text_contrast;
    };
    Rgba out = Rgba::rgb(ground.r, ground.g, ground.b);
    while (!reads(out) && out != away) {
        Rgba next = move_toward(out, away, 0.1);
        if (next == out)
            next = away;
        out = next;
    }
    return { out, ink };
}

float glyph_coverage(float size_px) noexcept {
    // Read from the screen: the thinnest stems (digits, the monospace
    // ones included) show some 71 % of their colour from 10 to 11 px and
    // under 90 % at 13 px; a gentler slope left "+0.0" and "0 %" at 4.3:1.
    // Smaller still they thin on, and a stem that falls between two pixel
    // columns shows less than one on a column: the meter's "L" and its
    // "0" at 8.5 px showed 61 %, the strip's "OUT" at 8 px 57 %, and read
    // at 4.2:1 where 65 % and 63 % were asked for.
    if (size_px < 10.0f)
        return std::max(0.7f - (10.0f - size_px) * 0.07f, 0.5f);
    // Flat at 0.7 from 10 to 11 px, then 0.9 at 13 px and full from 14 px. Below 10 px the other
    // branch falls to its floor of 0.5 near 7.1 px.
    return std::clamp(0.7f + (size_px - 11.0f) * 0.1f, 0.7f, 1.0f);
}

Hsl color_to_hsl(Rgba c) noexcept {
    const double r = c.r / 255.0;
    const double g = c.g / 255.0;
    const double b = c.b / 255.0;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    Hsl out;
    out.l = (max + min) / 2.0;
    const double d = max - min;
    // A grey has no hue and would divide by zero below. Past this point the lightness lies
    // strictly between 0 and 1, so the saturation's divisor is positive.
    if (d == 0.0) {
        return out;
    }
    out.s = d / (1.0 - std::abs(2.0 * out.l - 1.0));
    double h = 0;
    if (max == r) {
        // Reds that lean to blue come out negative and are wrapped: (255, 0, 64) gives -0.25, then
        // 5.75, a hue of about 345.
        h = std::fmod((g - b) / d, 6.0);
        if (h < 0) {
            h += 6.0;
        }
    } else if (max == g) {
        h = (b - r) / d + 2.0;
    } else {
        h = (r - g) / d + 4.0;
    }
    out.h = h * 60.0;
    return out;
}

// Any finite hue is wrapped into one turn, so -30 means 330. For hue 30, s 1 and l 0.5, c is 1, x
// is 0.5 and m is 0, which gives (255, 128, 0).
Rgba hsl_to_color(double hue, double s, double l) noexcept {
    const double c = (1.0 - std::abs(2.0 * l - 1.0)) * s;
    double h = std::fmod(hue, 360.0);
    if (h < 0) {
        h += 360.0;
    }
    const double hh = h / 60.0;
    const double x = c * (1.0 - std::abs(std::fmod(hh, 2.0) - 1.0));
    // A tiny negative hue plus 360 can round to exactly 360, which would be sector 6; the limit
    // keeps it in the last one.
    const int sector = std::min(static_cast<int>(hh), 5);
    double r = 0;
    double g = 0;
    double b = 0;
    switch (sector) {
    case 0: r = c; g = x; break;
    case 1: r = x; g = c; break;
    case 2: g = c; b = x; break;
    case 3: g = x; b = c; break;
    case 4: r = x; b = c; break;
    default: r = c; b = x; break;
    }
    const double m = l - c / 2.0;
    return {channel(r + m), channel(g + m), channel(b + m), 255};
}

// Derives a whole palette from two colours. The order matters: surfaces come from the background's
// hue and lightness, text is fitted to surface and widget fill, weak text lies between text and
// surface, and the accent is checked against the finished surface.
Palette custom_palette(Rgba background, Rgba accent_in, std::uint8_t cap_style,
                       std::uint8_t meter_style, std::uint8_t corner_radius, float contrast_in) {
    const Hsl bg = color_to_hsl(background);
    const double h = bg.h;
    // The cap keeps a vivid background from colouring every surface strongly; its hue is kept.
    const double s = std::min(bg.s, 0.3);
    // NaN contrast counts as none.
    const double c = contrast_in > 0.0f ? std::min(static_cast<double>(contrast_in), 1.0) : 0.0;
    const bool dark = bg.l < 0.5;
    auto hsl = [&](double l) { return hsl_to_color(h, s, std::clamp(l, 0.0, 1.0)); };

    Palette p;
    double text_target = 0;
    Rgba anchor;
    if (dark) {
        const double L = std::clamp(bg.l, 0.04, 0.22);
        p.surface = hsl(L);
        p.well = hsl(L - 0.04 - 0.04 * c);
        p.widget_fill = hsl(L + 0.06 + 0.05 * c);
        p.widget_hover_fill = hsl(L + 0.10 + 0.06 * c);
        p.widget_active_fill = hsl(L + 0.14 + 0.07 * c);
        p.line = hsl(L - 0.08 - 0.04 * c);
        text_target = 0.88 + 0.08 * c;
        anchor = white;
    } else {
        // On the light side the plain and hovered widgets do not follow the background's
        // lightness: they stay at 0.97 or above, with hover at the very top.
        const double L = std::clamp(bg.l, 0.70, 0.95);
        p.surface = hsl(L);
        p.well = hsl(L - 0.12 - 0.08 * c);
        p.widget_fill = hsl(0.97 + 0.02 * c);
        p.widget_hover_fill = hsl(1.0);
        p.widget_active_fill = hsl(L + 0.05);
        p.line = hsl(L - 0.30 - 0.15 * c);
        text_target = 0.10 - 0.06 * c;
        anchor = black;
    }

    Rgba text = hsl(text_target);
    while (text != anchor) {
        if (contrast_ratio(text, p.surface) >= 7.0f &&
            contrast_ratio(text, p.widget_fill) >= 4.5f) {
            break;
        }
        text = move_toward(text, anchor, 0.1);
    }
    p.text = text;

    // Starts 42 % of the way from text to surface, or 25 % at full contrast, and moves back
    // towards the text until it reaches 4.5:1 or is the text colour.
    Rgba weak = move_toward(text, p.surface, 0.42 - 0.17 * c);
    while (contrast_ratio(weak, p.surface) < 4.5f && weak != text) {
        weak = move_toward(weak, text, 0.1);
    }
    p.text_weak = weak;

    const Hsl a = color_to_hsl(accent_in);
    double hue = a.h;
    if (a.s > 0.3) {
        // Signed distance from pure red, from -180 up to 180: hue 350 gives -10 and is pushed to
        // 338, hue 10 gives 10 and is pushed to 22. Accents with saturation of 0.3 or less keep
        // their hue.
        const double t = std::fmod(a.h + 540.0, 360.0) - 180.0;
        if (std::abs(t) < 22.0) {
            hue = t >= 0 ? 22.0 : 338.0;
        }
    }
    double la = a.l;
    Rgba accent = hsl_to_color(hue, a.s, la);
    // Lightness moves 0.02 a step, up on dark and down on light, while hue and saturation stay.
    // Forty steps cover at most 0.8, and the last colour is taken even if it still falls short.
    for (int step = 0; step < 40; ++step) {
        const bool readable = dark ? contrast_ratio(accent, p.surface) >= 3.0f
                                   : contrast_ratio(accent, p.surface) >= 3.0f &&
                                         contrast_ratio(accent, white) >= 3.0f;
        if (readable) {
            break;
        }
        la = std::clamp(la + (dark ? 0.02 : -0.02), 0.0, 1.0);
        accent = hsl_to_color(hue, a.s, la);
    }
    p.accent = accent;

    if (!dark) {
        p.base = move_toward(p.surface, white, 0.65);
    }
    p.cap_style = cap_style;
    p.meter_style = meter_style;
    p.corner_radius = std::min<std::uint8_t>(corner_radius, 10);
    p.light = dark ? 0 : 1;
    p.dark = dark;
    return p;
}

// Changes colours only while a light theme is set; otherwise the colour is just made opaque. Each
// channel is spread 1.45 times away from the grey of equal brightness, then darkened to 84 %: (82,
// 160, 255) has grey 147 and becomes (44, 139, 255).
Rgba adapt_color_for_light(Rgba color) {
    const auto p = stored();
    if (!p || p->dark) {
        return {color.r, color.g, color.b, 255};
    }
    const double y = std::clamp(0.3 * color.r + 0.59 * color.g + 0.11 * color.b, 0.0, 255.0);
    const double grey = std::trunc(y);
    auto push = [grey](std::uint8_t c) {
        const double v = 0.84 * ((c - grey) * 1.45 + grey);
        return static_cast<std::uint8_t>(std::trunc(std::clamp(v, 0.0, 255.0)));
    };
    return {push(color.r), push(color.g), push(color.b), 255};
}

// Names must match exactly, case and spacing included; any other name, an empty one too, gets the
// neutral grey at the end.
Rgba category_color_alt(std::string_view category) noexcept {
    struct Entry {
        std::string_view name;
        Rgba color;
    };
    static constexpr Entry table[] = {
        {"Color", Rgba::rgb(226, 98, 84)},       {"Space", Rgba::rgb(72, 192, 196)},
        {"Stereo", Rgba::rgb(120, 204, 140)},    {"Dynamics", Rgba::rgb(236, 152, 64)},
        {"Amp & Cab", Rgba::rgb(204, 78, 78)},   {"Modulation", Rgba::rgb(170, 116, 234)},
        {"Instrument", Rgba::rgb(226, 194, 84)}, {"EQ & Filter", Rgba::rgb(86, 164, 244)},
    };
    for (const auto& e : table) {
        if (e.name == category) {
            return e.color;
        }
    }
    return Rgba::rgb(140, 150, 164);
}

} // namespace orvella::editors
