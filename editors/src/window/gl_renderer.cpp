#include "orvella/editors/window/gl_renderer.hpp"

#include "orvella/editors/window/draw_culling.hpp"

#include "direct_fills.hpp"
#include "front_buffer_copy.hpp"
#include "hidden_by_layers.hpp"
#include "kept_layers.hpp"
#include "kept_picture.hpp"
#include "plain_shapes.hpp"

#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <GL/gl.h>

#include <atomic>
#include <cstdint>

namespace orvella::editors {

namespace {

// Counts every texture made, in any window: all contexts share their
// textures, so a frame showing one of another window's counts it too.
std::atomic<unsigned> g_texture_generation{ 0 };

class ContextScope {
public:
    explicit ContextScope(ImGuiContext* context) : previous_(ImGui::GetCurrentContext()) {
        ImGui::SetCurrentContext(context);
    }
    ~ContextScope() { ImGui::SetCurrentContext(previous_); }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    ImGuiContext* previous_;
};

// Put onto the window, a pixel costs the interface thread its reading back
// and its sending, about 4 ns; the copy through the back buffer costs it
// about 0.25 ms more a frame, llvmpipe's second scene, and its pixels go to
// the server through shared memory. Rectangles past this many pixels in all
// are copied.
constexpr long long k_put_most_pixels = 64 * 1024;

bool put_cheaper(const std::vector<PixelBox>& boxes) {
    long long pixels = 0;
    for (const PixelBox& box : boxes)
        pixels += box.area();
    return pixels <= k_put_most_pixels;
}

} // namespace

GlRenderer::GlRenderer(Ui& ui) noexcept : ui_(ui) {}

Result<std::unique_ptr<GlRenderer>> GlRenderer::create(Ui& ui) {
    ContextScope scope(ui.context());
    if (!ImGui_ImplOpenGL3_Init("#version 330 core"))
        return fail(std::string("cannot draw with this OpenGL context (OpenGL 3.3 is needed)"));
    std::unique_ptr<GlRenderer> renderer(new GlRenderer(ui));
    // Without one every frame that changed draws in full.
    renderer->picture_ = KeptPicture::create();
    // Without one a frame drawn in part is shown whole, through a swap.
    if (renderer->picture_ != nullptr)
        renderer->front_ = FrontBufferCopy::create();
    ui.set_texture_uploader(renderer.get());
    // Without it every solid shape samples the atlas's white texel.
    renderer->plain_ = PlainShapes::create();
    renderer->layers_ = KeptLayers::create(ui, renderer->plain_.get());
    ui.set_layer_keeper(renderer->layers_.get());
    // Without one every rectangle is drawn through the back-end's shader.
    renderer->fills_ = DirectFills::create();
    return renderer;
}

GlRenderer::~GlRenderer() {
    ContextScope scope(ui_.context());
    if (!textures_.empty())
        glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
    if (ui_.layer_keeper() == layers_.get())
        ui_.set_layer_keeper(nullptr);
    fills_.reset();
    layers_.reset();
    plain_.reset();
    front_.reset();
    picture_.reset();
    ImGui_ImplOpenGL3_Shutdown();
    if (ui_.texture_uploader() == this)
        ui_.set_texture_uploader(nullptr);
}

void GlRenderer::refresh_fonts() {
    const unsigned generation = ui_.shared_fonts()->generation;
    if (generation == font_generation_)
        return;
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
    own_font_texture_ = ui_.shared_fonts()->atlas.TexID;
    font_generation_ = generation;
    g_texture_generation.fetch_add(1, std::memory_order_relaxed);
}

void GlRenderer::draw(ImDrawData* data, int width, int height, const std::array<float, 4>& clear) {
    glViewport(0, 0, width, height);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    if (data != nullptr) {
        // A software rasteriser sets up every triangle it is handed, also
        // those the scissor throws away.
        cull_hidden_triangles(*data);
        if (layers_ != nullptr)
            cut_hidden_by_layers(*data, layers_->texture());
        render_lists(*data, Fills::any);
    }
    ++drawn_;
}

void GlRenderer::render_lists(ImDrawData& data, Fills fills) {
    FillSources sources;
    sources.atlas = own_font_texture_;
    sources.white_uv = ui_.shared_fonts()->atlas.TexUvWhitePixel;
    sources.plain = plain_.get();
    if (fills_ == nullptr || fills == Fills::drawn) {
        draw_through(data, sources);
        return;
    }
    if (fills == Fills::any && layers_ != nullptr && layers_->texture() != ImTextureID{}) {
        layers_->drawn_boxes(picture_boxes_);
        sources.pictures = layers_->texture();
        sources.pictures_framebuffer = layers_->framebuffer();
        sources.pictures_width = layers_->texture_width();
        sources.pictures_height = layers_->texture_height();
        sources.opaque = picture_boxes_;
    }
    fills_->render(data, sources);
}

bool GlRenderer::draw_damage(const ImDrawData& data, const std::array<float, 4>& clear) {
    BoxedFrame& boxed = picture_->boxed();
    if (picture_->can_mark()) {
        // All rectangles in one pass, one draw a command: a pass each costs
        // every command its own draw call and llvmpipe its own scene, more
        // than the pixels apart saved (a busy mixer's dozen meters).
        if (!boxed.cut(data, damage_, &KeptPicture::restrict_to_marked, picture_.get()))
            return false;
        // Each pixel of the rectangles is drawn from the clear colour up by
        // every triangle that reaches it, in order, as the whole frame would
        // draw it; the stencil keeps every other pixel as it was.
        picture_->mark(damage_, clear);
        render_lists(*boxed.data(), Fills::drawn);
    } else {
        for (const PixelBox& box : shown_) {
            if (!boxed.cut(data, box))
                return false;
            // Cleared first: boxes may overlap, and each is drawn from the
            // clear colour up as the whole frame would be.
            picture_->clear(box, clear);
            // Filled through the shader: a copy ends llvmpipe's scene, and
            // on its own threads the interface thread would wait for it and
            // copy what those threads fill (1.3 ms more a busy mixer frame).
            render_lists(*boxed.data(), Fills::no_copies);
        }
    }
    ++drawn_;
    ++drawn_in_part_;
    boxes_drawn_ += picture_->can_mark() ? damage_.size() : shown_.size();
    return true;
}

Presented GlRenderer::render(ImDrawData* data, int width, int height, const std::array<float, 4>& clear) {
    ContextScope scope(ui_.context());
    // The atlas names one texture for all contexts sharing it: the one its
    // last uploader made, none while it rebuilds or after a window that
    // uploaded it closed. This frame's text names what it named then.
    const ImTextureID recorded = ui_.shared_fonts()->atlas.TexID;
    ImGui_ImplOpenGL3_NewFrame();
    refresh_fonts();
    if (fills_ != nullptr)
        fills_->new_frame();
    if (data != nullptr && recorded != own_font_texture_) {
        for (int i = 0; i < data->CmdListsCount; ++i)
            for (ImDrawCmd& cmd : data->CmdLists[i]->CmdBuffer)
                if (cmd.TextureId == recorded)
                    cmd.TextureId = own_font_texture_;
    }
    // Drawn before the frame that shows them; a picture drawn again
    // changed its pixels though the frame's lists name the same texture.
    layer_boxes_.clear();
    if (layers_ != nullptr && data != nullptr)
        layers_->render(*data, recorded, own_font_texture_, layer_boxes_);
    const FrameSurface surface{ width, height, clear, g_texture_generation.load(std::memory_order_relaxed) };
    if (reuse_ && layer_boxes_.empty() && last_.matches(data, surface)) {
        ++reused_;
        return Presented::nothing;
    }
    if (!reuse_) {
        draw(data, width, height, clear);
        return Presented::swap_needed;
    }
    // Found before the new frame replaces the kept one.
    bool in_part = picture_ != nullptr && data != nullptr && last_.damage(data, surface, damage_, layer_boxes_);
    // Copied as fewer, larger rectangles; drawn rectangle by rectangle
    // where there is no stencil, so only if those stay small.
    if (in_part)
        in_part = shown_boxes(damage_, shown_, width, height) || picture_->can_mark();
    // Kept before the culling edits the lists: the next frame's lists come
    // as the toolkit made them.
    last_.keep(data, surface);
    if (picture_ != nullptr && width > 0 && height > 0) {
        if (picture_->bind(width, height)) {
            if (in_part && draw_damage(*data, clear)) {
                // The front buffer shows the last frame, and only where
                // that differs from this one is copied onto it.
                if (front_ != nullptr && puts_ && front_->puts() && put_cheaper(damage_)) {
                    // Put as drawn: each rectangle is one request, and the
                    // pixels between them are not sent.
                    boxes_shown_ += damage_.size();
                    if (front_->put(picture_->framebuffer(), damage_, width, height)) {
                        ++shown_in_place_;
                        return Presented::in_place;
                    }
                } else if (front_ != nullptr) {
                    // Checked after the copy into the back buffer, which
                    // is when the driver fits that to the window.
                    picture_->present(shown_);
                    boxes_shown_ += shown_.size();
                    if (front_->copy(shown_, width, height)) {
                        ++shown_in_place_;
                        return Presented::in_place;
                    }
                }
            } else {
                draw(data, width, height, clear);
            }
            picture_->present();
            return Presented::swap_needed;
        }
        // The driver cannot make one: from now on a frame that changed
        // draws in full, straight into the window.
        picture_.reset();
    }
    draw(data, width, height, clear);
    return Presented::swap_needed;
}

std::size_t GlRenderer::layers_kept() const noexcept { return layers_ != nullptr ? layers_->kept() : 0; }

std::uint64_t GlRenderer::layers_painted() const noexcept { return layers_ != nullptr ? layers_->painted() : 0; }

std::uint64_t GlRenderer::rectangles_cleared() const noexcept {
    return fills_ != nullptr ? fills_->counts().cleared : 0;
}

std::uint64_t GlRenderer::pictures_copied() const noexcept {
    return fills_ != nullptr ? fills_->counts().copied : 0;
}

void GlRenderer::fill_directly(bool on) noexcept {
    if (fills_ != nullptr)
        fills_->set_enabled(on);
    last_.forget();
}

void GlRenderer::draw_plain(std::optional<bool> on) noexcept {
    if (plain_ != nullptr) {
        plain_->set_enabled(on.value_or(true));
        plain_->set_plain(on);
    }
    last_.forget();
}

std::uint64_t GlRenderer::plain_runs() const noexcept { return plain_ != nullptr ? plain_->runs() : 0; }

std::uint64_t GlRenderer::draws_joined() const noexcept { return plain_ != nullptr ? plain_->joined() : 0; }

void GlRenderer::keep_layers(bool on) noexcept {
    if (layers_ == nullptr)
        return;
    ui_.set_layer_keeper(on ? layers_.get() : nullptr);
    last_.forget();
}

unsigned upload_rgba_texture(int width, int height, const std::uint8_t* rgba, TextureOptions options) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Without mipmaps the minifying filter must not ask for them, or the
    // texture samples black.
    const GLint filter = options.linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    const GLint wrap = options.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    g_texture_generation.fetch_add(1, std::memory_order_relaxed);
    return texture;
}

ImTextureID GlRenderer::upload(std::string_view, int width, int height, const std::uint8_t* rgba,
                               TextureOptions options) {
    const GLuint texture = upload_rgba_texture(width, height, rgba, options);
    textures_.push_back(texture);
    return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture));
}

} // namespace orvella::editors
