#pragma once
// One clip on the timeline as it plays: body, header band and label, the
// effect badge, notes or waveform, take dropouts, fades and their handles,
// the drum-pattern strip and the strip-silence preview. Paints only.  [ui]

#include <orvella/core/project.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/visuals.hpp>
#include <orvella/ui/timeline/draw/waveform.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvella::ui {
class Document;
struct TimelineView;
}

namespace orvella::ui::timeline {

/** What the strip-silence preview would do with the parts between sounds. */
enum class SilenceResult : std::uint8_t { Strip, Extract, Separate };

/** The open strip-silence preview of one clip: timeline ranges with sound,
    sorted by start, and the chosen result. */
struct SilencePreview {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> sound{};
    SilenceResult result = SilenceResult::Strip;
};

/** The header band's height for a clip `height` points tall. */
float clip_band_height(float height) noexcept;
/** The label: name, then stretch, pitch, "(rendering…)", "(muted)", gain
    and rating, each after two spaces. `rendering` says the stretched or
    pitched audio is not in the media pool yet. */
std::string clip_label(const Clip& clip, bool rendering);
/** The "FX" badge shows on audio clips at least 60 wide and 18 tall. */
bool shows_fx_badge(const Clip& clip, editors::Rect rect) noexcept;

/** The gaps between the sound ranges within start .. start + length. */
std::vector<std::pair<std::uint64_t, std::uint64_t>>
silences_between(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& sound, std::uint64_t start,
                 std::uint64_t length);

struct FadeContext {
    editors::Rect clip_rect;
    const editors::Visuals* visuals = nullptr;
    editors::Painter* painter = nullptr;
    editors::Rgba fade_color;
};

/** A fade's curve over the clip's full height, the attenuated part above it
    shaded. */
void paint_fade_curve(const FadeContext& context, bool is_fade_in, FadeShape shape, float x, float width);

/** The bars of a drum clip's strip that can show within `visible` (the
    painter's clip): the first and how many, none when the blocks are too
    narrow to be drawn. Only these bars' values need reading, however long
    the clip.  [ui] */
struct StripBars {
    std::uint64_t first = 0;
    std::uint64_t count = 0;
    friend bool operator==(const StripBars&, const StripBars&) = default;
};
StripBars drum_strip_bars(editors::Rect content, editors::Rect visible, double step_samples,
                          double samples_per_pixel) noexcept;

/** The pattern strip of a drum clip: one block per bar of 16 steps, the
    values given from bar `first_bar` on. */
void paint_drum_strip(editors::Painter& clipped, editors::Rect content, double step_samples,
                      std::uint64_t first_bar, const std::vector<std::uint8_t>& variations,
                      const std::map<std::uint8_t, std::string>& names, double samples_per_pixel);

/** The strip-silence preview over a clip's content rectangle. */
void paint_silence_preview(editors::Painter& painter, editors::Rect content, const Clip& clip,
                           const SilencePreview& preview, double samples_per_pixel);

struct ClipPaint {
    double samples_per_pixel = 400.0;
    const SilencePreview* silence = nullptr;  ///< the preview open for this clip, if any
    WaveView wave{};                          ///< its samples per pixel follow the field above
};

/** The clips' drawing at the view's zoom and waveform display.  [ui] */
ClipPaint clip_paint_of(const TimelineView& view);

/** A clip's waveform from the document's media pool: peaks when the zoom
    allows, else the decoded audio; nothing while neither is loaded. Its
    meshes are kept for the next frame unless `keep` is false, for a
    picture that will not be asked for again (a gain that moves every
    frame), which would only push kept ones out. */
void paint_waveform(const WaveView& view, editors::Painter& painter, editors::Rect rect, const Document& document,
                    const Project& project, const Clip& clip, editors::Rgba color, bool dark, bool keep = true);

void paint_clip(const ClipPaint& view, editors::Painter& painter, editors::Rect rect, const Document* document,
                const Project& project, editors::Rgba track_color, const Clip& clip, bool selected,
                const editors::Visuals& visuals);

} // namespace orvella::ui::timeline
