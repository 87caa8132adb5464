/*
 * Keeps places low in the draw order that can be painted after the things above them. reserve
 * splits the window's draw list into one channel per slot plus a top one that stays current; fill
 * switches to a slot's channel and back, and mirrors the shapes into the painter's recording if
 * there is one. close merges the channels in index order.
 */
#include "orvella/ui/mixer/paint_slots.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <iterator>
#include <numeric>
#include <utility>

namespace orvella::ui {

PaintSlots PaintSlots::reserve(editors::Ui& ui, std::size_t count) {
    PaintSlots slots;
    slots.ui_ = &ui;
    slots.list_ = ImGui::GetCurrentWindow()->DrawList;
    slots.recording_ = ui.painter().recording();
    slots.recorded_at_ = slots.recording_ != nullptr ? slots.recording_->size() : 0;
    slots.recorded_.assign(count, 0);
    slots.splitter_ = std::make_unique<ImDrawListSplitter>();
    slots.splitter_->Split(slots.list_, static_cast<int>(count) + 1);
    slots.splitter_->SetCurrentChannel(slots.list_, static_cast<int>(count));
    return slots;
}

PaintSlots::PaintSlots(PaintSlots&&) noexcept = default;

PaintSlots& PaintSlots::operator=(PaintSlots&& other) noexcept {
    if (this != &other) {
        // Merges this object's own channels while list_ still names their draw list.
        close();
        ui_ = other.ui_;
        list_ = other.list_;
        splitter_ = std::move(other.splitter_);
        recording_ = other.recording_;
        recorded_at_ = other.recorded_at_;
        recorded_ = std::move(other.recorded_);
    }
    return *this;
}

PaintSlots::~PaintSlots() { close(); }

void PaintSlots::fill(std::size_t index, const std::function<void(editors::Painter&)>& paint) {
    // After close, or for an index out of range, `paint` is never called.
    if (!splitter_ || index >= recorded_.size())
        return;
    splitter_->SetCurrentChannel(list_, static_cast<int>(index));
    editors::PaintRecording shapes;
    editors::Painter painter(list_, &ui_->fonts(), ui_->painter().clip_rect(), recording_ != nullptr ? &shapes : nullptr);
    painter.set_ui(ui_);
    paint(painter);
    splitter_->SetCurrentChannel(list_, static_cast<int>(recorded_.size()));
    if (recording_ != nullptr) {
        // Below the shapes of the slots above and of everything painted since.
        const std::size_t at = recorded_at_ + std::accumulate(recorded_.begin(), recorded_.begin() +
                                                                  static_cast<std::ptrdiff_t>(index) + 1,
                                                              std::size_t{ 0 });
        recording_->insert(recording_->begin() + static_cast<std::ptrdiff_t>(at),
                           std::make_move_iterator(shapes.begin()), std::make_move_iterator(shapes.end()));
        // Keeps later positions right: with counts 2, 0, 4, slot 1 inserts at recorded_at_ + 2. A
        // slot's own count is included, so a second fill lands above its first.
        recorded_[index] += shapes.size();
    }
}

void PaintSlots::close() {
    if (!splitter_)
        return;
    splitter_->Merge(list_);
    splitter_.reset();
}

} // namespace orvella::ui
