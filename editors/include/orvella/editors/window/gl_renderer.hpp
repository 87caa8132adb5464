#pragma once
/** Draws a `Ui`'s frames with OpenGL 3.3 into the current framebuffer, and
    holds the textures its frames register. One renderer per window, made
    and used with the window's OpenGL context current.  [ui] */

#include "orvella/core/result.hpp"
#include "orvella/editors/toolkit/ui.hpp"
#include "orvella/editors/window/drawn_frame.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace orvella::editors {

/** Makes an RGBA8 texture of `width` × `height` tightly packed pixels in the
    current OpenGL context, sampled as `options` ask, and gives its name.
    The one upload every renderer of ours uses.  [ui] */
unsigned upload_rgba_texture(int width, int height, const std::uint8_t* rgba, TextureOptions options);

class KeptPicture;
class KeptLayers;
class FrontBufferCopy;
class DirectFills;
class PlainShapes;

/** How a frame reached the window.  [ui] */
enum class Presented {
    nothing,     ///< like the last frame: the window still shows that one
    swap_needed, ///< drawn into the back buffer, shown once the buffers swap
    in_place,    ///< what changed already copied onto the shown picture: no swap
};

class GlRenderer final : public TextureUploader {
public:
    /** Sets up drawing for `ui`'s context and becomes its texture uploader;
        the failure text says what the OpenGL context lacks.  [ui] */
    static Result<std::unique_ptr<GlRenderer>> create(Ui& ui);
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    /** Clears a framebuffer of `width` × `height` pixels to `clear` (RGBA,
        0..1) and draws `data` over it, unless it would draw exactly what
        the last frame drew (`nothing`: the window still shows that frame
        and needs no new buffer). With reuse on, the picture is kept in a
        framebuffer of its own and a frame that changed little (a moving
        playhead, meters) draws again only the rectangles where it differs
        from the last. Where the window system can copy part of the back
        buffer onto the shown one, only those rectangles are copied and
        shown at once (`in_place`: the buffers must not swap); elsewhere
        the whole picture is copied into the back buffer (`swap_needed`).
        Either way the window shows the same pixels as drawing it all.
        A rebuilt font atlas is uploaded first.  [ui] */
    Presented render(ImDrawData* data, int width, int height, const std::array<float, 4>& clear);
    /** The next frame draws in full whatever it holds: the window lost what
        it showed, or its picture is read back.  [ui] */
    void redraw_next() noexcept { last_.forget(); }
    /** Off: every frame draws in full, straight into the window (the way
        to time a frame's full drawing).  [ui] */
    void reuse_frames(bool on) noexcept {
        reuse_ = on;
        last_.forget();
    }
    /** How many frames drew, and how many left the last one shown.  [ui] */
    std::uint64_t frames_drawn() const noexcept { return drawn_; }
    std::uint64_t frames_reused() const noexcept { return reused_; }
    /** Of the frames drawn, how many drew only what changed.  [ui] */
    std::uint64_t frames_drawn_in_part() const noexcept { return drawn_in_part_; }
    /** Of those, how many were shown without a swap.  [ui] */
    std::uint64_t frames_shown_in_place() const noexcept { return shown_in_place_; }
    /** The rectangles those frames drew again, and those they copied to
        show them (fewer: close ones are copied as one, but put one by one
        where they are put straight onto the window), in all.  [ui] */
    std::uint64_t rectangles_drawn_in_part() const noexcept { return boxes_drawn_; }
    std::uint64_t rectangles_shown_in_part() const noexcept { return boxes_shown_; }

    ImTextureID upload(std::string_view name, int width, int height, const std::uint8_t* rgba,
                       TextureOptions options) override;

    /** How many pictures of static parts of its frames are kept (see
        `LayerKeeper`), and how many were painted in all; 0 where the
        context cannot keep them.  [ui] */
    std::size_t layers_kept() const noexcept;
    std::uint64_t layers_painted() const noexcept;
    /** Off: the frames' parts are painted straight into them, as without a
        renderer (the way to compare the pictures with what they stand
        for). On by default.  [ui] */
    void keep_layers(bool on) noexcept;
    /** Off: every shape is drawn through the toolkit's back-end, also the
        opaque rectangles of one colour and the kept pictures shown pixel
        for pixel that are otherwise cleared and copied into place (the
        way to compare the two). On by default.  [ui] */
    void fill_directly(bool on) noexcept;
    /** On, the default: with a software rasteriser a frame drawn in part
        is shown by putting its rectangles (up to 64k pixels in all) straight
        from the kept picture onto the window. Off: they are copied into the
        back buffer and from there onto the window, as larger ones and those
        of any other driver are (the way to compare the two).  [ui] */
    void put_in_place(bool on) noexcept { puts_ = on; }
    /** How many opaque rectangles of one colour were cleared into place,
        and how many kept pictures copied, in all frames so far.  [ui] */
    std::uint64_t rectangles_cleared() const noexcept;
    std::uint64_t pictures_copied() const noexcept;
    /** On: runs of solid shapes are drawn without the atlas's texture
        fetch and draws whose clips cut nothing are joined. Off: every shape
        is drawn through the toolkit's shader, its atlas's white texel
        sampled, every command its own draw (the way to compare the two).
        None, the default: draws are joined, and solid runs drawn plain only
        where the driver rasterises on the drawing thread (Mesa's software
        rasteriser with LP_NUM_THREADS=0), since elsewhere the switches cost
        the drawing thread more than the fetches it is spared.  [ui] */
    void draw_plain(std::optional<bool> on) noexcept;
    /** How many runs of solid shapes were drawn without the atlas's fetch,
        and how many draws joined to the one before them, in all frames and
        kept pictures so far.  [ui] */
    std::uint64_t plain_runs() const noexcept;
    std::uint64_t draws_joined() const noexcept;

private:
    explicit GlRenderer(Ui& ui) noexcept;
    void refresh_fonts();
    void draw(ImDrawData* data, int width, int height, const std::array<float, 4>& clear);
    bool draw_damage(const ImDrawData& data, const std::array<float, 4>& clear);
    /** How `render_lists` may fill rectangles: also by copying kept
        pictures, only by clearing, or only through the shaders (drawing
        under a stencil, which clears and copies do not heed). */
    enum class Fills { any, no_copies, drawn };
    void render_lists(ImDrawData& data, Fills fills);

    Ui& ui_;
    DrawnFrame last_{};
    bool reuse_ = true;
    bool puts_ = true;
    std::uint64_t drawn_ = 0;
    std::uint64_t reused_ = 0;
    std::uint64_t drawn_in_part_ = 0;
    std::uint64_t shown_in_place_ = 0;
    std::uint64_t boxes_drawn_ = 0;
    std::uint64_t boxes_shown_ = 0;
    std::unique_ptr<KeptPicture> picture_;
    std::unique_ptr<FrontBufferCopy> front_;
    std::unique_ptr<KeptLayers> layers_;
    std::unique_ptr<DirectFills> fills_;
    std::unique_ptr<PlainShapes> plain_;
    std::vector<PixelBox> layer_boxes_;
    std::vector<PixelBox> picture_boxes_;
    std::vector<PixelBox> damage_; ///< the rectangles drawn again
    std::vector<PixelBox> shown_;  ///< and the fewer ones copied to show them
    unsigned font_generation_ = 0;
    ImTextureID own_font_texture_ = nullptr;
    std::vector<unsigned> textures_;
};

} // namespace orvella::editors
