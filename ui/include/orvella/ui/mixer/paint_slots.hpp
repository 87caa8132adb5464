#pragma once
// Paint slots: places kept in the paint order of the current window for
// shapes known only later. A strip reserves the place of its background
// before it draws anything; the card around it fills that place once the
// strip's height is known, so the background lies above the card and below
// the strip. The slots are channels of the toolkit's draw list split below
// whatever is drawn after them; a painter recording gets the slot's shapes
// at the place the slot was reserved, so tests see the paint order too.
//
// Slots nest: one reserved while another is open is filled and closed
// first.  [ui]

#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

struct ImDrawListSplitter;

namespace orvella::ui {

class PaintSlots {
public:
    /** Reserves `count` slots, first lowest, below everything painted on
        the current window from now on.  [ui] */
    static PaintSlots reserve(editors::Ui& ui, std::size_t count = 1);

    PaintSlots(PaintSlots&&) noexcept;
    PaintSlots& operator=(PaintSlots&&) noexcept;
    ~PaintSlots();

    /** Paints into slot `index` with a painter on the window's clip; may be
        called more than once, each time on top of what the slot holds.  [ui] */
    void fill(std::size_t index, const std::function<void(editors::Painter&)>& paint);
    /** Puts the slots in their place in the draw list; painting goes on
        above them. Also done when the slots go.  [ui] */
    void close();

private:
    PaintSlots() = default;

    editors::Ui* ui_ = nullptr;
    ImDrawList* list_ = nullptr;
    std::unique_ptr<ImDrawListSplitter> splitter_;
    editors::PaintRecording* recording_ = nullptr;
    std::size_t recorded_at_ = 0;
    std::vector<std::size_t> recorded_;  // shapes recorded per slot
};

} // namespace orvella::ui
