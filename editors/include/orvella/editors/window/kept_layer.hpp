#pragma once
/** Painting a static part of a frame as a kept picture: the caller names
    by a key everything the part shows, and the part is painted only when
    no picture of it under that key is kept (see `LayerKeeper`). Without a
    keeper, while shapes are recorded or faded, the part is painted straight
    into the frame, the same pixels either way. What it saves is the
    interface thread's painting of the part in every frame that does not
    change it: bench/window_frame_bench, `build_ms` of
    BM_WindowFrameDrawnInFull (the lanes kept) against
    BM_WindowFrameDrawnInFullLanesNotKept (painted in each frame).  [ui] */

#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <optional>

namespace orvella::editors {

/** Whether parts painted with `painter` may be kept as pictures: it paints
    into a frame whose context has a keeper, unfaded and unrecorded.  [ui] */
bool keeps_layers(const Painter& painter) noexcept;
/** The keeper the painter's frame may keep `rect` with, asked for its
    picture under `key`; none when the part is painted straight.  [ui] */
std::optional<LayerPicture> find_layer(const Painter& painter, std::uint64_t key, Rect rect);
/** A painter like `painter` (its clip, fonts and context) on the list a
    picture is painted into.  [ui] */
Painter layer_painter(const Painter& painter, const LayerPicture& picture);
/** Shows the picture over `rect` under the painter's clip.  [ui] */
void show_layer(Painter& painter, const LayerPicture& picture, Rect rect);

/** Paints `paint(painter)` over `rect` as a kept picture under `key`, or
    shows the one kept; straight into the frame where none can be kept.
    `rect` must hold everything `paint` changes, opaque, so that the picture
    replaces what lies under it.  [ui] */
template <typename Paint>
void paint_layer(Painter& painter, std::uint64_t key, Rect rect, Paint&& paint) {
    const std::optional<LayerPicture> picture = find_layer(painter, key, rect);
    if (!picture) {
        paint(painter);
        return;
    }
    if (picture->paint != nullptr) {
        Painter into = layer_painter(painter, *picture);
        paint(into);
    }
    show_layer(painter, *picture, rect);
}

/** Where the painter's list stood before a part was painted into it, for
    `keep_painted`.  [ui] */
struct PaintMark {
    int vertices = -1; // none: the part cannot be kept
    int indices = 0;
};
/** The mark of the painter's list as it stands, none where parts cannot be
    kept (see `keeps_layers`).  [ui] */
PaintMark paint_mark(const Painter& painter) noexcept;
/** Keeps what was painted into the painter's list since `mark` (shapes and
    texts of the toolkit's atlas only, through no callback) as a picture of
    its pixels inside `inside`, keyed by the painted triangles themselves:
    the list then shows the picture inside `inside` and the same triangles
    outside it, cut to what they reach there. What was painted moving (see
    `MovingPaint`) is drawn over the picture while it moves, as are the
    triangles drawn after it that may reach it; once it has shown the same
    for some frames, it is kept in the picture like the rest. `inside` must
    be painted opaque by the part. False, the list left as painted, where
    the part cannot be kept.  [ui] */
bool keep_painted(Painter& painter, const PaintMark& mark, Rect inside);

/** Marks what is painted with `painter` while it lives as moving with the
    signal (a meter's level, its peak line and clip light): a part kept by
    `keep_painted` leaves it out of its picture and of its key while it
    moves and paints it over the picture in every frame, with whatever the
    part draws after it over `region`. `region` should hold all that is painted meanwhile (what
    reaches past it is still drawn in its place). Nothing where the
    painter's parts cannot be kept.  [ui] */
class MovingPaint {
public:
    MovingPaint(const Painter& painter, Rect region) noexcept;
    ~MovingPaint();
    MovingPaint(const MovingPaint&) = delete;
    MovingPaint& operator=(const MovingPaint&) = delete;

private:
    const void* list_ = nullptr;
    int first_ = -1;
    Rect region_;
};

/** The whole pixels, in points, that a frame of the current context lets
    through for shapes under the clip rectangle `clip`: the back-end's own
    rounding, which may leave out a row or column a shape's edge reaches.
    Inside a frame.  [ui] */
Rect clip_pixels(Rect clip) noexcept;

/** Folds `value` into a key built from what a part shows.  [any] */
constexpr std::uint64_t key_mix(std::uint64_t key, std::uint64_t value) noexcept {
    std::uint64_t z = key ^ (value + 0x9e3779b97f4a7c15ULL + (key << 6) + (key >> 2));
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

} // namespace orvella::editors
