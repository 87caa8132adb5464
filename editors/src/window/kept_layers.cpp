#include "kept_layers.hpp"

#include "framebuffer_functions.hpp"
#include "orvella/editors/window/draw_culling.hpp"

#include <backends/imgui_impl_opengl3.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

namespace orvella::editors {

struct KeptLayers::Functions : FramebufferFunctions {};

namespace {

bool overlap(const PixelBox& a, const PixelBox& b) noexcept {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

/** `v` points as whole pixels, when it is. */
std::optional<int> whole_pixels(float v, float scale) noexcept {
    const float p = v * scale;
    if (!(std::abs(p) < 1.0e7f) || std::floor(p) != p)
        return std::nullopt;
    return static_cast<int>(p);
}

/** Narrows every command of the one list of `data` to its meeting with
    `box`, with a clip the back-end turns into exactly that meeting, and
    drops the triangles that cannot reach it, in place: the list is the
    picture's own. False where a clip cannot be put so (the list is then
    as it was, but for clips already narrowed, which name the same pixels).  */
bool confine(ImDrawData& data, const PixelBox& box) {
    const FrameGeometry g = frame_geometry(data);
    ImDrawList& list = *data.CmdLists[0];
    for (ImDrawCmd& cmd : list.CmdBuffer) {
        if (cmd.UserCallback != nullptr)
            return false;
        const PixelBox scissor = scissor_box(cmd.ClipRect, g);
        const PixelBox part{ std::max(scissor.x0, box.x0), std::max(scissor.y0, box.y0),
                             std::min(scissor.x1, box.x1), std::min(scissor.y1, box.y1) };
        if (part.empty()) {
            cmd.ElemCount = 0;
            continue;
        }
        if (part == scissor)
            continue;
        ImVec4 clip;
        if (!exact_clip(part, g, clip))
            return false;
        cmd.ClipRect = clip;
    }
    cull_hidden_triangles(data);
    return true;
}

} // namespace

KeptLayers::KeptLayers(Ui& ui, std::unique_ptr<Functions> gl) noexcept : ui_(ui), gl_(std::move(gl)) {}

std::unique_ptr<KeptLayers> KeptLayers::create(Ui& ui) {
    auto gl = std::make_unique<Functions>();
    if (!gl->load())
        return nullptr;
    std::unique_ptr<KeptLayers> layers(new KeptLayers(ui, std::move(gl)));
    // Named once: the frames' images name it while its pictures change.
    glGenTextures(1, &layers->texture_);
    return layers;
}

KeptLayers::~KeptLayers() {
    if (framebuffer_ != 0)
        gl_->delete_framebuffers(1, &framebuffer_);
    if (texture_ != 0)
        glDeleteTextures(1, &texture_);
}

void KeptLayers::drop(std::size_t index) {
    spare_.push_back(std::move(entries_[index].list));
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
}

LayerPicture KeptLayers::picture_of(const Entry& e) const noexcept {
    // The texture's rows run from the bottom, as the frame's framebuffer's.
    const auto w = static_cast<float>(width_);
    const auto h = static_cast<float>(height_);
    LayerPicture picture;
    picture.texture = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture_));
    picture.uv0 = { static_cast<float>(e.box.x0) / w, 1.0f - static_cast<float>(e.box.y0) / h };
    picture.uv1 = { static_cast<float>(e.box.x1) / w, 1.0f - static_cast<float>(e.box.y1) / h };
    return picture;
}

std::optional<LayerPicture> KeptLayers::layer(std::uint64_t key, Rect rect) {
    const ImGuiIO& io = ImGui::GetIO();
    const float scale = io.DisplayFramebufferScale.x;
    // The lists are cut to a picture's rectangle exactly only on a scale
    // of a power of two.
    if ((scale != 1.0f && scale != 2.0f) || io.DisplayFramebufferScale.y != scale)
        return std::nullopt;
    const int width = static_cast<int>(io.DisplaySize.x * scale);
    const int height = static_cast<int>(io.DisplaySize.y * scale);
    const unsigned fonts = ui_.shared_fonts()->generation;
    if (width != width_ || height != height_ || scale != scale_ || fonts != fonts_) {
        while (!entries_.empty())
            drop(entries_.size() - 1);
        width_ = width;
        height_ = height;
        scale_ = scale;
        fonts_ = fonts;
    }
    const auto x0 = whole_pixels(rect.min.x, scale);
    const auto y0 = whole_pixels(rect.min.y, scale);
    const auto x1 = whole_pixels(rect.max.x, scale);
    const auto y1 = whole_pixels(rect.max.y, scale);
    if (!x0 || !y0 || !x1 || !y1)
        return std::nullopt;
    const PixelBox box{ *x0, *y0, *x1, *y1 };
    if (box.empty() || box.x0 < 0 || box.y0 < 0 || box.x1 > width || box.y1 > height)
        return std::nullopt;
    const int pass = ui_.pass();
    for (Entry& e : entries_) {
        if (e.key == key && e.box == box) {
            e.asked = pass;
            return picture_of(e);
        }
    }
    for (const Entry& e : entries_)
        if (e.asked == pass && overlap(e.box, box))
            return std::nullopt;
    // The new picture is drawn over what these showed.
    for (std::size_t i = entries_.size(); i-- > 0;)
        if (entries_[i].key == key || overlap(entries_[i].box, box))
            drop(i);
    Entry e;
    e.key = key;
    e.box = box;
    e.asked = pass;
    e.to_draw = true;
    if (!spare_.empty()) {
        e.list = std::move(spare_.back());
        spare_.pop_back();
    } else {
        e.list = std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData());
    }
    e.list->_ResetForNewFrame();
    e.list->PushTextureID(io.Fonts->TexID);
    e.list->PushClipRectFullScreen();
    entries_.push_back(std::move(e));
    ++painted_;
    LayerPicture picture = picture_of(entries_.back());
    picture.paint = entries_.back().list.get();
    return picture;
}

bool KeptLayers::bind_texture() {
    if (framebuffer_ == 0)
        gl_->gen_framebuffers(1, &framebuffer_);
    gl_->bind_framebuffer(GL_FRAMEBUFFER, framebuffer_);
    if (texture_width_ != width_ || texture_height_ != height_) {
        glBindTexture(GL_TEXTURE_2D, texture_);
        // Shown pixel for pixel: nearest, never repeated.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl_->framebuffer_texture_2d(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
        texture_width_ = width_;
        texture_height_ = height_;
        // Its pixels are new: every picture kept is drawn again.
        for (Entry& e : entries_)
            e.to_draw = true;
    }
    return gl_->check_framebuffer_status(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

bool KeptLayers::render(const ImDrawData& data, ImTextureID recorded, ImTextureID atlas) {
    const int pass = ui_.pass();
    for (std::size_t i = entries_.size(); i-- > 0;)
        if (entries_[i].asked != pass)
            drop(i);
    if (entries_.empty() || width_ <= 0 || height_ <= 0)
        return false;
    const bool any = std::any_of(entries_.begin(), entries_.end(), [](const Entry& e) { return e.to_draw; });
    if (!any && texture_width_ == width_ && texture_height_ == height_)
        return false;
    if (!bind_texture()) {
        gl_->bind_framebuffer(GL_FRAMEBUFFER, 0);
        return false;
    }
    bool drawn = false;
    for (Entry& e : entries_) {
        if (!e.to_draw)
            continue;
        e.to_draw = false;
        for (ImDrawCmd& cmd : e.list->CmdBuffer)
            if (cmd.TextureId == recorded)
                cmd.TextureId = atlas;
        ImDrawList* list = e.list.get();
        ImDrawData one;
        one.Valid = true;
        one.CmdLists = &list;
        one.CmdListsCount = 1;
        one.TotalVtxCount = list->VtxBuffer.Size;
        one.TotalIdxCount = list->IdxBuffer.Size;
        // The frame's own geometry, so every vertex and clip lands where it
        // lands in the frame.
        one.DisplayPos = data.DisplayPos;
        one.DisplaySize = { static_cast<float>(width_) / scale_, static_cast<float>(height_) / scale_ };
        one.FramebufferScale = { scale_, scale_ };
        glEnable(GL_SCISSOR_TEST);
        glScissor(e.box.x0, height_ - e.box.y1, e.box.x1 - e.box.x0, e.box.y1 - e.box.y0);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        // Left clear where its clips cannot be cut to the picture: drawn
        // past it, they would paint over the pictures beside it.
        if (confine(one, e.box))
            ImGui_ImplOpenGL3_RenderDrawData(&one);
        // Opaque whatever the blending left in alpha: shown over the frame,
        // the picture replaces what lies under it.
        glEnable(GL_SCISSOR_TEST);
        glScissor(e.box.x0, height_ - e.box.y1, e.box.x1 - e.box.x0, e.box.y1 - e.box.y0);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDisable(GL_SCISSOR_TEST);
        drawn = true;
    }
    gl_->bind_framebuffer(GL_FRAMEBUFFER, 0);
    return drawn;
}

} // namespace orvella::editors
