/*
 * Sorts library captures into the picker's tabs and narrows them to the ones the list shows.
 * capture_tab maps a category to its tab, and both the predicate and the sidebar go through it, so
 * a capture is listed and counted under the same tab. The sidebar's counts ignore the filter that
 * is set, and its chips write the caller's category and favourites values, which a later filtering
 * pass can read back through CaptureFilter.
 */
#include "effect_windows/rig/capture_filter.hpp"

#include "effect_windows/rig/capture_card_row.hpp"
#include "menus/capture_filter_chip.hpp"

#include <orvella/editors/text/text_case.hpp>
#include <orvella/editors/text/translation.hpp>

#include <imgui.h>

#include <array>
#include <string>

namespace orvella::ui {

// The switch has no default, so a compiler that warns about unhandled enumerators points at this
// spot when a category is added.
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
    // The empty search is settled here, before two strings per entry are lower-cased for nothing.
    if (filter.search.empty())
        return true;
    return editors::lower_case(entry.name).find(filter.search) != std::string::npos ||
           editors::lower_case(entry.subtitle).find(filter.search) != std::string::npos;
}

// The pointers stay valid only while `list` lives unchanged, so the caller has to hold the library
// as long as it uses the result.
std::vector<const CaptureEntry*> filtered_captures(const CaptureLibrary& list, const CaptureFilter& filter) {
    std::vector<const CaptureEntry*> out;
    for (const CaptureEntry& entry : list)
        if (capture_accepted(entry, filter))
            out.push_back(&entry);
    return out;
}

void capture_filter_sidebar(editors::Ui& ui, const CaptureLibrary& list, PickerMode mode,
                            std::optional<CaptureCategory>& category_filter, bool& favorites_only) {
    constexpr std::array<CaptureCategory, 5> categories{ CaptureCategory::Amp, CaptureCategory::FullRig,
                                                         CaptureCategory::Effect, CaptureCategory::Cab,
                                                         CaptureCategory::Other };
    std::uint64_t all = 0;
    std::uint64_t favorites = 0;
    // Indexed by the enumerator's own value, so the categories must keep the values 0 to 4; a
    // sixth one needs a larger array here.
    std::array<std::uint64_t, 5> by_category{};
    for (const CaptureEntry& entry : list) {
        if (capture_tab(entry.category) != mode)
            continue;
        ++all;
        favorites += entry.favorite ? 1 : 0;
        ++by_category[static_cast<std::size_t>(entry.category)];
    }
    if (ImGui::BeginChild("capture-filters", { 140.0f, 0.0f }, false)) {
        const auto count = [](std::string_view english, std::uint64_t n) {
            return editors::fill_placeholders(editors::tr(english), { { "n", std::to_string(n) } });
        };
        capture_filter_chip(ui, category_filter, favorites_only, count("All  {n}", all), std::nullopt, false);
        capture_filter_chip(ui, category_filter, favorites_only, count("\xE2\x98\x85 Favorites  {n}", favorites),
                            std::nullopt, true);
        for (const CaptureCategory category : categories) {
            if (capture_tab(category) != mode)
                continue;
            const std::string text = capture_category_name(category) + "  " +
                                     std::to_string(by_category[static_cast<std::size_t>(category)]);
            capture_filter_chip(ui, category_filter, favorites_only, text, category, false);
        }
    }
    // ImGui wants EndChild after every BeginChild, even one that returned false, so it stands
    // outside the if.
    ImGui::EndChild();
}

} // namespace orvella::ui
