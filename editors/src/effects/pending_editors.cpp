#include "effects/pending_editors.hpp"

#include <orvella/editors/effects/effect_editor.hpp>

namespace orvella::editors {
namespace {

void note(std::string_view editor, std::span<const float>* meters, std::array<const void*, 3> parts = {}) {
    PendingEditorCall call;
    call.editor = editor;
    call.meters = meters != nullptr;
    call.meter_count = meters != nullptr ? meters->size() : 0;
    call.parts = parts;
    pending_editor_calls().push_back(call);
}

} // namespace

std::vector<PendingEditorCall>& pending_editor_calls() {
    thread_local std::vector<PendingEditorCall> calls;
    return calls;
}

void analyzer_editor(Ui& ui, ParamAccess& params, std::span<const float> meters, AnalyzerView& view,
                     std::deque<std::array<float, 128>>& rows) {
    note("analyzer_editor", &meters, {&view, &rows});
    fallback_editor(ui, params, meters);
}

} // namespace orvella::editors
