/*
 * Turns an address into a paintable texture in stages: the window's stored texture if there is
 * one, else the decoded picture from a process-wide map, uploaded and stored on the spot. The
 * first request creates the map entry and starts the fetch; later calls poll its job slot until a
 * picture or an error text turns up. The map and its counter are guarded by one mutex. Painting
 * asks anew in each frame, so a picture takes the place of its disc once it is ready.
 */
#include "effect_windows/rig/remote_image.hpp"

#include "tone3000/job_slot.hpp"
#include "tone3000/online_requests.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/painter.hpp>

#include <imgui.h>

#include <chrono>
#include <map>
#include <mutex>

namespace orvella::ui {
namespace {

using namespace std::chrono_literals;

// An entry is waiting while its slot is set and settled once the slot is empty. A failed entry
// stays in the map, so its address is not fetched again.
struct PictureEntry {
    std::shared_ptr<JobSlot<DecodedPicture>> slot{};
    std::shared_ptr<const DecodedPicture> picture{};
    bool failed = false;
};

struct PictureCache {
    std::mutex lock;
    std::map<std::string, PictureEntry, std::less<>> entries;
    std::size_t fetches = 0;
};

PictureCache& cache() {
    static PictureCache* c = new PictureCache();  // outlives every window and late worker
    return *c;
}

/** The decoded picture of `address`, once it arrived; starts its fetch the
    first time. */
std::shared_ptr<const DecodedPicture> cached_picture(editors::Ui& ui, const std::string& address) {
    PictureCache& c = cache();
    std::lock_guard hold(c.lock);
    auto [at, inserted] = c.entries.try_emplace(address);
    PictureEntry& entry = at->second;
    if (inserted) {
        entry.slot = std::make_shared<JobSlot<DecodedPicture>>();
        ++c.fetches;
        start_fetch_picture(entry.slot, address, k_remote_picture_side);
    }
    if (entry.slot) {
        auto state = entry.slot->read();
        if (auto* picture = std::get_if<DecodedPicture>(&state)) {
            // Moved out of the local state and kept; with the slot gone, later calls return the
            // picture without polling.
            entry.picture = std::make_shared<const DecodedPicture>(std::move(*picture));
            entry.slot.reset();
        } else if (std::holds_alternative<std::string>(state)) {
            entry.failed = true;
            entry.slot.reset();
        } else {
            // Neither picture nor error yet: without this request a window at rest would not look
            // again.
            ui.request_repaint_after(150ms);
        }
    }
    return entry.picture;
}

/** The key of an address's texture in a window, the same wherever in the
    window it is asked for (FNV-1a). */
ImGuiID texture_key(std::string_view address) {
    std::uint32_t hash = 2166136261u;
    for (const char c : address)
        hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
    return hash;
}

} // namespace

std::shared_ptr<const editors::Texture> remote_image(editors::Ui& ui, const std::string& address) {
    const ImGuiID key = texture_key(address);
    // Two addresses can share a 32-bit key, so the name is compared too; on a mismatch the picture
    // asked for is uploaded instead of the other one being shown.
    if (auto texture = ui.find_texture(key); texture && texture->name == address)
        return texture;
    editors::TextureUploader* uploader = ui.texture_uploader();
    // Comes before the uploader check, so the fetch starts even in a window that cannot upload.
    const std::shared_ptr<const DecodedPicture> picture = cached_picture(ui, address);
    if (!picture || uploader == nullptr || picture->width == 0)
        return nullptr;
    const auto width = static_cast<int>(picture->width);
    const auto height = static_cast<int>(picture->height);
    const ImTextureID id = uploader->upload(address, width, height, picture->pixels.data(),
                                            { .linear = true, .repeat = false, .mipmaps = false });
    auto texture = std::make_shared<const editors::Texture>(editors::Texture{ address, id, width, height });
    ui.store_texture(key, texture);
    return texture;
}

void paint_texture(editors::Painter& painter, const editors::Texture& texture, editors::Rect rect, editors::Vec2 uv0,
                   editors::Vec2 uv1) {
    editors::Mesh image;
    image.texture = texture.id;
    const editors::Rgba white = editors::Rgba::rgb(255, 255, 255);
    // Corners run top left, top right, bottom right, bottom left, and the uvs keep that order; the
    // two triangles share the diagonal from 0 to 2.
    image.vertices = { { rect.min, white }, { { rect.max.x, rect.min.y }, white }, { rect.max, white },
                       { { rect.min.x, rect.max.y }, white } };
    image.uvs = { uv0, { uv1.x, uv0.y }, uv1, { uv0.x, uv1.y } };
    image.indices = { 0, 1, 2, 0, 2, 3 };
    painter.mesh(image);
}

void paint_remote_image(editors::Ui& ui, editors::Painter& painter, editors::Rect rect,
                        const std::optional<std::string>& address) {
    if (address) {
        if (auto texture = remote_image(ui, *address); texture && texture->width > 0 && texture->height > 0) {
            // The smaller ratio fits both sides: 160 by 80 in a 40 by 40 rect gives min(0.25, 0.5)
            // = 0.25, so 40 by 20 with 10 points free above and below.
            const float scale = std::min(rect.width() / static_cast<float>(texture->width),
                                         rect.height() / static_cast<float>(texture->height));
            const editors::Vec2 size{ texture->width * scale, texture->height * scale };
            const editors::Vec2 centre = rect.center();
            paint_texture(painter, *texture,
                          { { centre.x - size.x / 2.0f, centre.y - size.y / 2.0f },
                            { centre.x + size.x / 2.0f, centre.y + size.y / 2.0f } },
                          { 0.0f, 0.0f }, { 1.0f, 1.0f });
            return;
        }
    }
    painter.circle_filled(rect.center(), rect.width() / 2.0f, editors::ui_palette(ui).widget_hover_fill);
}

std::size_t remote_image_fetches() {
    PictureCache& c = cache();
    std::lock_guard hold(c.lock);
    return c.fetches;
}

} // namespace orvella::ui
