#pragma once
/** The renderer's kept pictures of static parts of its frames (see
    `LayerKeeper`). All live in one texture the size of the frame, each at
    its own place in the frame: a picture is drawn there with the frame's
    own geometry and the frame's lists cut to its rectangle, so that it
    holds exactly the pixels drawing its part into the frame would make, and
    the frame shows it pixel for pixel (a software rasteriser may round a
    soft edge one level apart in a texture and in the window). Memory stays
    one frame's picture however many parts are kept. Made and used with its
    window's OpenGL context current.  [ui] */

#include "scissor_pixels.hpp"

#include "orvella/editors/toolkit/ui.hpp"

#include <imgui.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace orvella::editors {

class KeptLayers final : public LayerKeeper {
public:
    /** None when the context lacks framebuffer objects.  [ui] */
    static std::unique_ptr<KeptLayers> create(Ui& ui);
    ~KeptLayers() override;
    KeptLayers(const KeptLayers&) = delete;
    KeptLayers& operator=(const KeptLayers&) = delete;

    std::optional<LayerPicture> layer(std::uint64_t key, Rect rect) override;

    /** Before the frame `data` is drawn: drops the pictures it did not ask
        for and draws those painted for it, texts recorded with the atlas
        texture `recorded` sampling `atlas`. True when a picture was drawn:
        the frame shows other pixels though its lists may be the same.
        Leaves the window's framebuffer bound.  [ui] */
    bool render(const ImDrawData& data, ImTextureID recorded, ImTextureID atlas);
    /** The texture the pictures are shown from; none while none is kept.  [ui] */
    ImTextureID texture() const noexcept {
        return entries_.empty() ? ImTextureID{} : reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture_));
    }
    /** How many pictures are kept, and how many were painted in all.  [ui] */
    std::size_t kept() const noexcept { return entries_.size(); }
    std::uint64_t painted() const noexcept { return painted_; }

private:
    struct Functions;
    struct Entry {
        std::uint64_t key = 0;
        PixelBox box{};
        int asked = 0;         ///< the frame that last asked for it
        bool to_draw = false;  ///< painted, not yet drawn into the texture
        std::unique_ptr<ImDrawList> list;
    };
    KeptLayers(Ui& ui, std::unique_ptr<Functions> gl) noexcept;
    void drop(std::size_t index);
    LayerPicture picture_of(const Entry& entry) const noexcept;
    bool bind_texture();

    Ui& ui_;
    std::unique_ptr<Functions> gl_;
    unsigned framebuffer_ = 0;
    unsigned texture_ = 0;
    int texture_width_ = 0;
    int texture_height_ = 0;
    // What the kept pictures were made for: a frame of another size, scale
    // or font build draws them all again.
    int width_ = 0;
    int height_ = 0;
    float scale_ = 1.0f;
    unsigned fonts_ = 0;
    std::vector<Entry> entries_;
    std::vector<std::unique_ptr<ImDrawList>> spare_;
    std::uint64_t painted_ = 0;
};

} // namespace orvella::editors
