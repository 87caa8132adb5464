/*
 * Keeps one slot per thread through which code without access to the app can queue actions and
 * read the key map. `lend_ui_shared` fills the slot, `clear_ui_shared` empties it, and the other
 * functions do nothing or return nothing while it has no cell.
 */
#include "orvella/ui/keys/ui_shared.hpp"

#include "keys/shortcut_text.hpp"

namespace orvella::ui {

namespace {

UiSharedSlot& thread_slot() {
    thread_local UiSharedSlot slot;
    return slot;
}

} // namespace

void lend_ui_shared(UiSharedSlot slot) {
    auto& mine = thread_slot();
    // The first slot lent stays in force; a later one is ignored until the slot is cleared.
    if (!mine.cell)
        mine = std::move(slot);
}

void clear_ui_shared() noexcept { thread_slot() = {}; }

const UiSharedSlot& ui_shared_slot() noexcept { return thread_slot(); }

void queue_action(Action action) {
    auto& slot = thread_slot();
    if (!slot.cell)
        return;
    {
        auto shared = slot.cell->try_borrow();
        if (!shared)
            return;
        shared->queued_actions.push_back(action);
    }
    // The borrow ended with the block above, so the callback may borrow the cell itself.
    if (slot.repaint_main)
        slot.repaint_main();
}

std::vector<std::string> shortcut_label(Action action) {
    std::vector<std::string> texts;
    auto& slot = thread_slot();
    if (!slot.cell)
        return texts;
    auto shared = slot.cell->try_borrow();
    if (!shared)
        return texts;
    for (const auto& binding : shared->keymap.bindings)
        if (binding.action == action)
            texts.push_back(shortcut_words(binding.shortcut));
    return texts;
}

std::string shortcut_words(const Shortcut& shortcut) { return shortcut_text(shortcut, false); }

} // namespace orvella::ui
