#pragma once
// Stand-ins for the editors that have not been written yet, under the names
// and with the arguments the dispatch table hands them. Each notes its call
// (for the dispatch tests) and draws the fallback editor, so the processor
// stays editable meanwhile. An editor
// that lands replaces its stand-in here with its own header in
// editor_table.cpp.
//
// Threads: [ui], inside a frame.

#include "effects/kit/section_kit.hpp"

#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/effects/editor_state.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <deque>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::editors {

/** One call of a stand-in. */
struct PendingEditorCall {
    std::string_view editor;
    std::size_t meter_count = 0;  // the meter values handed over
    bool meters = false;  // meter values were handed over at all
    std::array<const void*, 3> parts{};  // the state parts handed over, in order
    std::size_t index = 0;  // the modulator's mode index
};

/** The stand-in calls of the current `effect_editor` call (cleared as each
    begins).  [ui] */
std::vector<PendingEditorCall>& pending_editor_calls();

void show_reverb_editor(Ui& ui, ParamAccess& params, std::span<const float> meters, ReverbView& view);
void show_tape_editor(Ui& ui, ParamAccess& params, std::span<const float> meters, TapeView& view);
void show_pitch_editor(Ui& ui, ParamAccess& params);
void show_doubler_editor(Ui& ui, ParamAccess& params);
void show_modulator_editor(Ui& ui, ParamAccess& params, std::size_t mode, std::span<const float> meters);

} // namespace orvella::editors
