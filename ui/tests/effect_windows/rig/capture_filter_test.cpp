// Which library captures the rig picker lists, by mode, favourites,
// category and search text.

#include "effect_windows/rig/capture_filter.hpp"

#include <orvella/editors/text/text_case.hpp>

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

CaptureEntry entry(std::string name, std::string subtitle, CaptureCategory category, bool favorite) {
    CaptureEntry e;
    // The path is built first because the next line moves `name` away, after which its content
    // can't be relied on.
    e.path = "/lib/" + name + ".nam";
    e.name = std::move(name);
    e.subtitle = std::move(subtitle);
    e.category = category;
    e.favorite = favorite;
    return e;
}

// The filter hands back pointers to entries, so the names are copied out while the list is at
// hand. Order is kept, which makes every expected list below a check of the order as well as of
// the choice.
std::vector<std::string> names(const CaptureLibrary& list, const CaptureFilter& filter) {
    std::vector<std::string> out;
    for (const CaptureEntry* e : filtered_captures(list, filter))
        out.push_back(e->name);
    return out;
}

TEST(CaptureFilter, ModeFavouritesCategoryAndSearchInThatOrder) {
    const CaptureLibrary list{
        entry("Plexi Crunch", "Marshall 1959", CaptureCategory::Amp, true),
        entry("Full Stack", "4x12", CaptureCategory::FullRig, false),
        entry("Odd One", "", CaptureCategory::Other, false),
        entry("Green Screamer", "TS808 drive", CaptureCategory::Effect, true),
        entry("Room IR", "SM57", CaptureCategory::Cab, false),
    };
    struct Case {
        CaptureFilter filter;
        std::vector<std::string> expected;
    };
    // The search text goes in already lowered, as "marshall". It still finds the subtitle
    // "Marshall 1959", so the match ignores the case of the entry's own text.
    const std::string capital_search = editors::lower_case("MARSHALL");
    // Amp mode also takes in FullRig and Other entries. A category narrows the mode and can't
    // widen it: Other under Effect gives nothing, though "Odd One" has that very category. The
    // searches "4x12" and "ts808" hit subtitles, not names.
    const Case cases[] = {
        { { PickerMode::Amp, false, std::nullopt, "" }, { "Plexi Crunch", "Full Stack", "Odd One" } },
        { { PickerMode::Effect, false, std::nullopt, "" }, { "Green Screamer" } },
        { { PickerMode::Cab, false, std::nullopt, "" }, { "Room IR" } },
        { { PickerMode::Amp, true, std::nullopt, "" }, { "Plexi Crunch" } },
        { { PickerMode::Amp, false, CaptureCategory::Amp, "" }, { "Plexi Crunch" } },
        { { PickerMode::Amp, false, CaptureCategory::Other, "" }, { "Odd One" } },
        { { PickerMode::Effect, false, CaptureCategory::Other, "" }, {} },
        { { PickerMode::Amp, false, std::nullopt, capital_search }, { "Plexi Crunch" } },
        { { PickerMode::Amp, false, std::nullopt, "4x12" }, { "Full Stack" } },
        { { PickerMode::Effect, false, std::nullopt, "ts808" }, { "Green Screamer" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(list, c.filter), c.expected) << c.filter.search;
    EXPECT_EQ(capture_tab(CaptureCategory::FullRig), PickerMode::Amp);
}

} // namespace
} // namespace orvella::ui
