#pragma once
/** A picture made once per toolkit context: found under its name, or
    computed and uploaded on first use and kept for the context's life,
    where its pixels never change (see `Ui::stores_texture`).  [ui] */

#include <orvella/editors/toolkit/ui.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvella::editors {

/** The texture named `name` in `ui`'s context, `pixels()` (RGBA8, rows from
    the top, `width` × `height`) uploaded with `options` the first time.
    Null while the context has no texture uploader.  [ui] */
template <typename Pixels>
std::shared_ptr<const Texture> context_texture(Ui& ui, std::string name, int width, int height,
                                               TextureOptions options, Pixels&& pixels) {
    // One entry per context and name, whatever window asks.
    const ImGuiID key = ImHashStr(name.c_str());
    if (auto found = ui.find_texture(key))
        return found;
    TextureUploader* uploader = ui.texture_uploader();
    if (uploader == nullptr)
        return nullptr;
    const std::vector<std::uint8_t> picture = pixels();
    auto texture = std::make_shared<Texture>();
    texture->name = std::move(name);
    texture->width = width;
    texture->height = height;
    texture->id = uploader->upload(texture->name, width, height, picture.data(), options);
    ui.store_texture(key, texture);
    return texture;
}

} // namespace orvella::editors
