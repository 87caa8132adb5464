/*
 * Scripted input is collected into batches, and each call of `frame` hands the oldest batch to the
 * Ui, then runs the test's body inside one ImGui window. The gesture methods append to the newest
 * batch and `next_frame` opens another, so a whole gesture can be queued before a frame runs.
 * `frames_until_idle` and `record` are built on `frame`. The uploader at the end draws nothing: it
 * numbers textures and logs the calls it gets.
 */
#include <orvella/editors_testing/harness.hpp>

#include <orvella/editors/toolkit/style.hpp>

#include <imgui.h>

#include <algorithm>
#include <cstdint>

namespace orvella::editors::testing {

std::shared_ptr<SharedFonts> interface_fonts() {
    // Baking the atlas is the slow part of a headless frame; do it once.
    static const std::shared_ptr<SharedFonts> fonts = [] {
        auto shared = std::make_shared<SharedFonts>();
        shared->definitions = interface_font_definitions();
        shared->table.build(shared->atlas, shared->definitions, 1.0f);
        shared->generation = 1;
        return shared;
    }();
    return fonts;
}

Harness::Harness(Vec2 display, bool with_interface_fonts)
    : ui_(std::make_unique<Ui>(with_interface_fonts ? interface_fonts() : nullptr)), display_(display) {}

void Harness::queue(const InputEvent& event) {
    // The last batch is the one still being filled. There is none before the first event, or once
    // `frame` has taken them all.
    if (batches_.empty()) {
        batches_.emplace_back();
    }
    batches_.back().push_back(event);
}

Harness& Harness::next_frame() {
    // An empty last batch is reused, so calling this twice in a row, or before any input, adds no
    // blank frame.
    if (!batches_.empty() && !batches_.back().empty()) {
        batches_.emplace_back();
    }
    return *this;
}

Harness& Harness::move_to(Vec2 pos) {
    InputEvent e;
    e.kind = InputEvent::Kind::PointerMoved;
    e.pos = pos;
    queue(e);
    return *this;
}

Harness& Harness::press(Vec2 pos, PointerButton button) {
    InputEvent e;
    e.kind = InputEvent::Kind::Button;
    e.pos = pos;
    e.button = button;
    e.pressed = true;
    queue(e);
    return *this;
}

Harness& Harness::release(Vec2 pos, PointerButton button) {
    InputEvent e;
    e.kind = InputEvent::Kind::Button;
    e.pos = pos;
    e.button = button;
    e.pressed = false;
    queue(e);
    return *this;
}

Harness& Harness::click(Vec2 pos, PointerButton button) {
    move_to(pos);
    press(pos, button);
    return release(pos, button);
}

Harness& Harness::double_click(Vec2 pos) {
    click(pos);
    return click(pos);
}

Harness& Harness::drag(Vec2 from, Vec2 to, int steps) {
    // From x 0 to 10 in 2 steps, on an empty queue, gives five batches: move and press at 0, move
    // to 5, move to 10, release at 10, and an empty one for what follows.
    move_to(from);
    press(from);
    for (int i = 1; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        next_frame();
        move_to({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    }
    next_frame();
    release(to);
    return next_frame();
}

Harness& Harness::wheel(Vec2 delta, WheelUnit unit) {
    InputEvent e;
    e.kind = InputEvent::Kind::Wheel;
    e.delta = delta;
    e.unit = unit;
    queue(e);
    return *this;
}

Harness& Harness::shift(bool down) {
    // The state is kept between calls because the event carries the whole modifier set, not just
    // the change.
    modifiers_.shift = down;
    InputEvent e;
    e.kind = InputEvent::Kind::Modifiers;
    e.modifiers = modifiers_;
    queue(e);
    return *this;
}

Harness& Harness::time_step(float dt) noexcept {
    dt_ = dt;
    return *this;
}

ImDrawData* Harness::frame(const Body& body) {
    if (!batches_.empty()) {
        for (const auto& event : batches_.front()) {
            ui_->push_event(event);
        }
        batches_.pop_front();
    }
    ui_->begin_frame(display_, dt_);
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize(display_);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("##harness", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    // Begin has already read the padding, so popping it here leaves windows the body opens with
    // the normal style.
    ImGui::PopStyleVar();
    // Calling an empty std::function would throw; without a body the frame still consumes its
    // input.
    if (body) {
        body(*ui_);
    }
    ImGui::End();
    return ui_->end_frame();
}

int Harness::frames_until_idle(const Body& body, int limit) {
    int ran = 0;
    // One frame runs even with nothing queued. A result equal to `limit` does not tell whether
    // input was left over.
    do {
        frame(body);
        ++ran;
    } while ((ui_->has_pending_events() || !batches_.empty()) && ran < limit);
    return ran;
}

PaintRecording Harness::record(const Body& body) {
    PaintRecording recording;
    ui_->set_recording(&recording);
    frame(body);
    // The recording is a local, so the Ui must stop pointing at it before it is returned.
    ui_->set_recording(nullptr);
    return recording;
}

ImTextureID RecordingUploader::upload(std::string_view name, int width, int height, const std::uint8_t* rgba,
                                      TextureOptions options) {
    // Names are not removed on release, so the count only grows: ids start at 1, are not reused,
    // and null stays free.
    const auto id = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(names_.size() + 1));
    names_.emplace_back(id, std::string(name));
    live.push_back(id);
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    calls.push_back({Call::Kind::upload, std::string(name), id, width, height, {rgba, rgba + bytes}, options});
    return id;
}

std::string RecordingUploader::name_of(ImTextureID id) const {
    for (const auto& [made, name] : names_) {
        if (made == id) {
            return name;
        }
    }
    return {};
}

void RecordingUploader::replace(ImTextureID id, int width, int height, const std::uint8_t* rgba) {
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    calls.push_back({Call::Kind::replace, name_of(id), id, width, height, {rgba, rgba + bytes}, {}});
}

void RecordingUploader::release(ImTextureID id) {
    // The name outlives the id's place in `live`, so this call, and a repeated release, can still
    // be logged by name.
    std::erase(live, id);
    calls.push_back({Call::Kind::release, name_of(id), id, 0, 0, {}, {}});
}

} // namespace orvella::editors::testing
