#include "effect_windows/rig/capture_filter.hpp"

#include <orvella/editors/text/text_case.hpp>

namespace orvella::ui {

PickerMode capture_tab(CaptureCategory category) noexcept {
    switch (category) {
    case CaptureCategory::Effect: return PickerMode::Effect;
    case CaptureCategory::Cab: return PickerMode::Cab;
    case CaptureCategory::Amp:
    case CaptureCategory::FullRig:
    case CaptureCategory::Other: break;
    }
    return PickerMode::Amp;
}

bool capture_accepted(const CaptureEntry& entry, const CaptureFilter& filter) {
    if (capture_tab(entry.category) != filter.mode)
        return false;
    if (filter.favorites_only && !entry.favorite)
        return false;
    if (filter.category && *filter.category != entry.category)
        return false;
    if (filter.search.empty())
        return true;
    return editors::lower_case(entry.name).find(filter.search) != std::string::npos ||
           editors::lower_case(entry.subtitle).find(filter.search) != std::string::npos;
}

std::vector<const CaptureEntry*> filtered_captures(const CaptureLibrary& list, const CaptureFilter& filter) {
    std::vector<const CaptureEntry*> out;
    for (const CaptureEntry& entry : list)
        if (capture_accepted(entry, filter))
            out.push_back(&entry);
    return out;
}

} // namespace orvella::ui
