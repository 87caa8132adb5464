#pragma once
/** Draws a `Ui`'s frames with OpenGL 3.3 into the current framebuffer, and
    holds the textures its frames register. One renderer per window, made
    and used with the window's OpenGL context current.  [ui] */

#include "orvella/core/result.hpp"
#include "orvella/editors/ui.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvella::editors {

/** Makes an RGBA8 texture of `width` × `height` tightly packed pixels in the
    current OpenGL context, sampled as `options` ask, and gives its name.
    The one upload every renderer of ours uses.  [ui] */
unsigned upload_rgba_texture(int width, int height, const std::uint8_t* rgba, TextureOptions options);

class GlRenderer final : public TextureUploader {
public:
    /** Sets up drawing for `ui`'s context and becomes its texture uploader;
        the failure text says what the OpenGL context lacks.  [ui] */
    static Result<std::unique_ptr<GlRenderer>> create(Ui& ui);
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    /** Clears a framebuffer of `width` × `height` pixels to `clear` (RGBA,
        0..1) and draws `data` over it. A rebuilt font atlas is uploaded
        first.  [ui] */
    void render(ImDrawData* data, int width, int height, const std::array<float, 4>& clear);

    ImTextureID upload(std::string_view name, int width, int height, const std::uint8_t* rgba,
                       TextureOptions options) override;

private:
    explicit GlRenderer(Ui& ui) noexcept : ui_(ui) {}
    void refresh_fonts();

    Ui& ui_;
    unsigned font_generation_ = 0;
    ImTextureID own_font_texture_ = nullptr;
    std::vector<unsigned> textures_;
};

} // namespace orvella::editors
