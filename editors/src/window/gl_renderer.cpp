#include "orvella/editors/window/gl_renderer.hpp"

#include "orvella/editors/window/draw_culling.hpp"

#include "drawn_frame.hpp"
#include "kept_layers.hpp"

#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <GL/gl.h>

#include <algorithm>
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

} // namespace

GlRenderer::GlRenderer(Ui& ui) : ui_(ui), last_(std::make_unique<DrawnFrame>()) {}

Result<std::unique_ptr<GlRenderer>> GlRenderer::create(Ui& ui) {
    ContextScope scope(ui.context());
    if (!ImGui_ImplOpenGL3_Init("#version 330 core"))
        return fail(std::string("cannot draw with this OpenGL context (OpenGL 3.3 is needed)"));
    std::unique_ptr<GlRenderer> renderer(new GlRenderer(ui));
    ui.set_texture_uploader(renderer.get());
    // Without one every part is painted straight into each frame.
    renderer->layers_ = KeptLayers::create(ui);
    ui.set_layer_keeper(renderer->layers_.get());
    return renderer;
}

GlRenderer::~GlRenderer() {
    ContextScope scope(ui_.context());
    if (!textures_.empty())
        glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
    if (ui_.layer_keeper() == layers_.get())
        ui_.set_layer_keeper(nullptr);
    layers_.reset();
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

void GlRenderer::redraw_next() noexcept { last_->forget(); }

void GlRenderer::reuse_frames(bool on) noexcept {
    reuse_ = on;
    last_->forget();
}

bool GlRenderer::render(ImDrawData* data, int width, int height, const std::array<float, 4>& clear) {
    ContextScope scope(ui_.context());
    // The atlas names one texture for all contexts sharing it: the one its
    // last uploader made, none while it rebuilds or after a window that
    // uploaded it closed. This frame's text names what it named then.
    const ImTextureID recorded = ui_.shared_fonts()->atlas.TexID;
    ImGui_ImplOpenGL3_NewFrame();
    refresh_fonts();
    if (data != nullptr && recorded != own_font_texture_) {
        for (int i = 0; i < data->CmdListsCount; ++i)
            for (ImDrawCmd& cmd : data->CmdLists[i]->CmdBuffer)
                if (cmd.TextureId == recorded)
                    cmd.TextureId = own_font_texture_;
    }
    // Drawn before the frame that shows them; a picture drawn again
    // changed its pixels though the frame's lists name the same texture.
    const bool layers_changed =
        layers_ != nullptr && data != nullptr && layers_->render(*data, recorded, own_font_texture_);
    const FrameSurface surface{ width, height, clear, g_texture_generation.load(std::memory_order_relaxed) };
    if (reuse_ && !layers_changed && !new_size_ && last_->matches(data, surface)) {
        ++reused_;
        return false;
    }
    // Mesa's software driver learns a window's new size at its next buffer
    // swap: the first frame at a new size lands in a buffer of the old one,
    // shifted and cut, and only the one after it fills the window.
    new_size_ = drawn_ > 0 && (width != drawn_width_ || height != drawn_height_);
    drawn_width_ = width;
    drawn_height_ = height;
    // Kept before the culling edits the lists: the next frame's lists come
    // as the toolkit made them.
    if (reuse_)
        last_->keep(data, surface);
    glViewport(0, 0, width, height);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    if (data != nullptr) {
        cull_hidden_triangles(*data);
        ImGui_ImplOpenGL3_RenderDrawData(data);
    }
    ++drawn_;
    return true;
}

std::size_t GlRenderer::layers_kept() const noexcept { return layers_ != nullptr ? layers_->kept() : 0; }

std::uint64_t GlRenderer::layers_painted() const noexcept { return layers_ != nullptr ? layers_->painted() : 0; }

void GlRenderer::keep_layers(bool on) noexcept {
    if (layers_ == nullptr)
        return;
    ui_.set_layer_keeper(on ? layers_.get() : nullptr);
    last_->forget();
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

void replace_rgba_texture(unsigned texture, int width, int height, const std::uint8_t* rgba) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // A frame naming the same texture as the last one shows other pixels.
    g_texture_generation.fetch_add(1, std::memory_order_relaxed);
}

bool find_texture_name(std::vector<unsigned>& textures, ImTextureID id, bool take) {
    const auto name = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(id));
    const auto found = std::find(textures.begin(), textures.end(), name);
    if (found == textures.end())
        return false;
    if (take)
        textures.erase(found);
    return true;
}

void GlRenderer::replace(ImTextureID id, int width, int height, const std::uint8_t* rgba) {
    if (!find_texture_name(textures_, id, false))
        return;
    replace_rgba_texture(static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(id)), width, height, rgba);
}

void GlRenderer::release(ImTextureID id) {
    if (!find_texture_name(textures_, id, true))
        return;
    const auto name = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(id));
    glDeleteTextures(1, &name);
}

ImTextureID GlRenderer::upload(std::string_view, int width, int height, const std::uint8_t* rgba,
                               TextureOptions options) {
    const GLuint texture = upload_rgba_texture(width, height, rgba, options);
    textures_.push_back(texture);
    return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture));
}

} // namespace orvella::editors
