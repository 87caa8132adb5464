#include "orvella/ui/effect_windows/drums/step_patterns.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/edits/edits.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include "orvella/core/numeric.hpp"

namespace orvella::ui::drums {

bool commit_pattern(InsertParamHost& host, std::uint64_t clip_id, PatternWrite request, std::string label,
                    bool merge, double step_length) {
    // A drum machine on the master or in a clip chain has no track whose
    // clips it could be the pattern of.
    const ChainOwner owner = host.owner();
    if (owner.kind != ChainOwner::Kind::Track)
        return false;
    std::optional<std::uint64_t> length;
    if (request.bars)
        length = round_to_u64(step_length * static_cast<double>(*request.bars) * static_cast<double>(k_steps_per_bar));
    History& history = host.document().history;
    const std::uint64_t before = history.change_count;
    edit_drum_clip_notes(history, std::move(label), merge, clip_id, owner.id, std::move(request.notes),
                         std::move(request.variations), length);
    return history.change_count != before;
}

} // namespace orvella::ui::drums
