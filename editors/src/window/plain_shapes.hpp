#pragma once
/** The toolkit's shader samples its font atlas for every pixel it fills,
    also for solid shapes, which sample the atlas's white texel: a texture
    fetch that is most of the software rasteriser's work a pixel. A run of
    such triangles long enough to pay for the switch is drawn by a program
    that leaves the fetch out: the same vertex stage, the vertex colour
    times nothing, the same blending, so exactly the pixels the toolkit's
    shader gives (its fetch of the white texel gives exactly one). And
    each draw costs the rasteriser's thread its own setup: a command whose
    clip cuts none of the pixels its triangles reach is joined to the draw
    before it, when that one's clip cuts nothing either, under a clip that
    holds both. Made and used with its window's OpenGL context current.  [ui] */

#include "frame_damage.hpp"

#include <imgui.h>

#include <cstdint>

#include <memory>
#include <optional>
#include <vector>

namespace orvella::editors {

class PlainShapes {
public:
    /** None when the context lacks the calls to make a program.  [ui] */
    static std::unique_ptr<PlainShapes> create();
    ~PlainShapes();
    PlainShapes(const PlainShapes&) = delete;
    PlainShapes& operator=(const PlainShapes&) = delete;

    /** Draws `data` into the framebuffer bound for drawing as the toolkit's
        back-end draws it, the runs of triangles of the atlas `atlas` whose
        corners all sample its white texel `white_uv` through the plain
        program. The lists are as they were after it.  [ui] */
    void render(ImDrawData& data, ImTextureID atlas, ImVec2 white_uv);
    /** Off: `render` hands the lists to the back-end as they are.  [ui] */
    void set_enabled(bool on) noexcept { enabled_ = on; }
    /** Whether solid runs go through the plain program; none: only where
        the rasteriser works on the drawing thread (elsewhere the switches
        cost that thread more than the fetches it is spared, which another
        thread would do), draws joined either way.  [ui] */
    void set_plain(std::optional<bool> on) noexcept { plain_ = on.value_or(rasterised_here_); }

    /** The runs drawn through the plain program so far.  [ui] */
    std::uint64_t runs() const noexcept { return runs_; }
    /** The draws joined to the one before them so far.  [ui] */
    std::uint64_t joined() const noexcept { return joined_; }

private:
    struct Functions;
    explicit PlainShapes(std::unique_ptr<Functions> gl) noexcept;
    void rewrite(const ImDrawList& list, ImVector<ImDrawCmd>& into, ImTextureID atlas,
                 ImVec2 white_uv, bool& plain);
    /** Made to go with the toolkit's program `toolkit`; false where it
        cannot be (the toolkit's program then draws everything).  [ui] */
    bool made_for(unsigned toolkit);
    /** The pixels the triangles of `cmd` may cover.  [ui] */
    PixelBox reach(const ImDrawList& list, const ImDrawCmd& cmd) const noexcept;
    /** Appends the draw `part`, joined to the draw before it where neither's
        clip cuts what it reaches and one clip can hold both.  [ui] */
    void add_draw(const ImDrawList& list, const ImDrawCmd& part, ImVector<ImDrawCmd>& into);
    void forget_program();
    static void use_plain(const ImDrawList* list, const ImDrawCmd* cmd);
    static void use_toolkit(const ImDrawList* list, const ImDrawCmd* cmd);

    std::unique_ptr<Functions> gl_;
    bool enabled_ = true;
    bool rasterised_here_ = false; ///< the driver rasterises on the drawing thread
    bool plain_ = false;           ///< solid runs through the plain program
    unsigned program_ = 0;
    unsigned toolkit_ = 0;  ///< the toolkit's program it was made for
    bool failed_ = false;   ///< could not be made for `toolkit_`
    bool switched_ = false; ///< the plain program is in use
    int projection_ = -1;   ///< its projection's place
    int toolkit_projection_ = -1;
    // Each list's commands as rewritten, swapped in while drawing.
    std::vector<ImVector<ImDrawCmd>> commands_;
    std::uint64_t runs_ = 0;
    std::uint64_t joined_ = 0;
    FrameGeometry geometry_{};       ///< of the frame being rewritten
    bool last_draw_ = false;         ///< the last command appended is a draw
    bool last_known_ = false;        ///< and what it reaches is known:
    bool last_cuts_nothing_ = false; ///< its clip cuts none of it
    PixelBox last_reach_{};
};

} // namespace orvella::editors
