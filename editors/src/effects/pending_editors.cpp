/*
 * Each editor function notes its call in a per-thread list, with the meter count, the address of
 * its view or the mode index, and then leaves the drawing to fallback_editor. The pitch and
 * doubler functions take no meter values, so they hand it an empty span.
 */
#include "effects/pending_editors.hpp"

#include <orvella/editors/effects/effect_editor.hpp>

namespace orvella::editors {
namespace {

// A null `meters` means the editor takes none, which is kept apart from an empty span: the empty
// one notes `meters` true with a count of 0.
void note(std::string_view editor, std::span<const float>* meters, std::array<const void*, 3> parts = {},
          std::size_t index = 0) {
    PendingEditorCall call;
    call.editor = editor;
    call.meters = meters != nullptr;
    call.meter_count = meters != nullptr ? meters->size() : 0;
    call.parts = parts;
    call.index = index;
    pending_editor_calls().push_back(call);
}

} // namespace

std::vector<PendingEditorCall>& pending_editor_calls() {
    thread_local std::vector<PendingEditorCall> calls;
    return calls;
}

void show_reverb_editor(Ui& ui, ParamAccess& params, std::span<const float> meters, ReverbView& view) {
    note("show_reverb_editor", &meters, {&view});
    fallback_editor(ui, params, meters);
}
void show_tape_editor(Ui& ui, ParamAccess& params, std::span<const float> meters, TapeView& view) {
    note("show_tape_editor", &meters, {&view});
    fallback_editor(ui, params, meters);
}
void show_pitch_editor(Ui& ui, ParamAccess& params) {
    note("show_pitch_editor", nullptr);
    fallback_editor(ui, params, {});
}
void show_doubler_editor(Ui& ui, ParamAccess& params) {
    note("show_doubler_editor", nullptr);
    fallback_editor(ui, params, {});
}
void show_modulator_editor(Ui& ui, ParamAccess& params, std::size_t mode, std::span<const float> meters) {
    note("show_modulator_editor", &meters, {}, mode);
    fallback_editor(ui, params, meters);
}

} // namespace orvella::editors
