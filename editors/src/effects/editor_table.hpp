#pragma once
// The table `effect_editor` dispatches through: one entry per processor
// identifier that has an editor of its own, each handing its editor the
// parts of the call that editor takes.
//
// Threads: [ui].

#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/effects/editor_state.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <span>
#include <string_view>

namespace orvella::editors {

/** What `effect_editor` was handed, for the editor it picks. */
struct EditorCall {
    Ui& ui;
    ParamAccess& params;
    std::span<const float> meters;
    EditorState& state;
};

struct EditorEntry {
    std::string_view id;  // the processor identifier, compared byte for byte
    void (*draw)(const EditorCall& call);
};

/** Every processor with an editor of its own. */
std::span<const EditorEntry> editor_table() noexcept;

/** The entry of `id`, or null for a processor that gets the fallback
    editor. */
const EditorEntry* find_editor(std::string_view id) noexcept;

} // namespace orvella::editors
