#pragma once
/** Draws a `Ui`'s frames with OpenGL 3.3 into the current framebuffer, and
    holds the textures its frames register. One renderer per window, made
    and used with the window's OpenGL context current.

    A frame that changed is drawn whole, the way the toolkit's own OpenGL
    back-end draws it; one like the last is not drawn at all. The CPU a
    frame costs is spent building its lists, not drawing them, so what is
    kept between frames spares building: the kept pictures of static parts
    (`KeptLayers`), kept meshes, and the culling of hidden triangles.  [ui] */

#include "orvella/core/result.hpp"
#include "orvella/editors/toolkit/ui.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvella::editors {

/** Makes an RGBA8 texture of `width` × `height` tightly packed pixels in the
    current OpenGL context, sampled as `options` ask, and gives its name.
    The one upload every renderer of ours uses.  [ui] */
unsigned upload_rgba_texture(int width, int height, const std::uint8_t* rgba, TextureOptions options);
/** Gives the texture `texture` of the current OpenGL context a new picture,
    as `upload_rgba_texture` made it.  [ui] */
void replace_rgba_texture(unsigned texture, int width, int height, const std::uint8_t* rgba);

/** Whether `textures` holds the texture `id` names; if so it is taken out
    when `take` is set.  [any] */
bool find_texture_name(std::vector<unsigned>& textures, ImTextureID id, bool take);

class DrawnFrame;
class KeptLayers;

class GlRenderer final : public TextureUploader {
public:
    /** Sets up drawing for `ui`'s context and becomes its texture uploader;
        the failure text says what the OpenGL context lacks.  [ui] */
    static Result<std::unique_ptr<GlRenderer>> create(Ui& ui);
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    /** Draws the frame `data` whole into the current framebuffer of
        `width` × `height` pixels, cleared to `clear` (RGBA, 0..1), through
        the toolkit's own back-end, after drawing the kept pictures it asked
        for. False, nothing drawn, when it would draw exactly what the last
        frame drew on the same surface: the window still shows that one and
        needs no new buffer. A rebuilt font atlas is uploaded first.  [ui] */
    bool render(ImDrawData* data, int width, int height, const std::array<float, 4>& clear);
    /** The next frame draws whatever it holds: the window lost what it
        showed, or its picture is read back.  [ui] */
    void redraw_next() noexcept;
    /** Off: every frame draws, also one like the last (the way to time a
        frame's drawing). On by default.  [ui] */
    void reuse_frames(bool on) noexcept;
    /** Whether the last frame drawn was the first at a new size (after
        one at another): the next frame draws too, whatever it holds, and
        should come at once, since a driver may show the first in a buffer
        of the old size.  [ui] */
    bool drew_at_new_size() const noexcept { return new_size_; }
    /** How many frames drew, and how many left the last one shown.  [ui] */
    std::uint64_t frames_drawn() const noexcept { return drawn_; }
    std::uint64_t frames_reused() const noexcept { return reused_; }

    ImTextureID upload(std::string_view name, int width, int height, const std::uint8_t* rgba,
                       TextureOptions options) override;
    void replace(ImTextureID id, int width, int height, const std::uint8_t* rgba) override;
    void release(ImTextureID id) override;

    /** How many pictures of static parts of its frames are kept (see
        `LayerKeeper`), and how many were painted in all; 0 where the
        context cannot keep them.  [ui] */
    std::size_t layers_kept() const noexcept;
    std::uint64_t layers_painted() const noexcept;
    /** Off: the frames' parts are painted straight into them, as without a
        renderer (the way to compare the pictures with what they stand
        for). On by default.  [ui] */
    void keep_layers(bool on) noexcept;

private:
    explicit GlRenderer(Ui& ui);
    void refresh_fonts();

    Ui& ui_;
    std::unique_ptr<DrawnFrame> last_;
    bool reuse_ = true;
    bool new_size_ = false;
    int drawn_width_ = 0;
    int drawn_height_ = 0;
    std::uint64_t drawn_ = 0;
    std::uint64_t reused_ = 0;
    std::unique_ptr<KeptLayers> layers_;
    unsigned font_generation_ = 0;
    ImTextureID own_font_texture_ = nullptr;
    std::vector<unsigned> textures_;
};

} // namespace orvella::editors
