#pragma once
/** The tone list of the online capture browser: one list of the service
    (Trending, Latest, My favorites, My downloads) for one gear tab (Amps,
    Effects, Cabs), fetched a page at a time on "tone3000" workers into a
    cache that outlives the window, filtered by a text, and shown as a grid
    of cards. A click on a card picks its tone for the rig editor.

    The entries belong to the interface thread; each page request hands its
    result back only through the entry's `JobSlot`, looked at every frame
    without waiting. An entry dropped (Refresh, Sign out) lets its late
    result fall away with the slot.  [ui] */

#include "tone3000/job_slot.hpp"
#include "orvella/ui/tone3000/online_answers.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::ui {

/** Amps 0, Effects 1, Cabs 2. */
using GearTab = std::uint8_t;

/** The cached state of one list of one gear tab. */
struct ToneListEntry {
    /** In the order of arrival, no id twice. */
    std::vector<RemoteTone> tones{};
    std::optional<std::string> error{};
    /** Which gear value of the tab is being fetched. */
    std::size_t gear_value_index = 0;
    /** The last page asked of that gear value; 0 before the first. */
    int page = 0;
    std::shared_ptr<JobSlot<TonePage>> job{};
    bool complete = false;
};
/** The cached lists by (gear tab, list tab). */
using ToneLists = std::map<std::pair<std::uint8_t, std::uint8_t>, ToneListEntry>;

/** The service's gear words a tab asks for, in order. */
std::span<const std::string_view> gear_values(GearTab gear) noexcept;

/** Whether a tone arriving in a list belongs to the tab: its format the
    tab's ("nam", or "ir" for Cabs) and its gear class the tab's.  [any] */
bool tone_fits_tab(const RemoteTone& tone, GearTab gear) noexcept;

/** Takes a finished page into `entry`: an error marks it failed; tones
    that fit the tab and are new are appended; the end of a gear value moves
    to the next one, and past the last (or after Latest) the entry is
    complete.  [ui] */
void merge_tone_page(ToneListEntry& entry, GearTab gear, ListTab list, const JobSlot<TonePage>::State& result);

/** Asks for the entry's next page on a worker, unless one runs or the
    entry is complete.  [ui] */
void start_list_fetch(ToneListEntry& entry, GearTab gear, ListTab list);

/** The next tone from `at` whose title, else creator, holds `lowered` (the
    filter already in lower case; empty matches all); none at the end.  [any] */
const RemoteTone* name_filter_next(std::span<const RemoteTone> tones, std::size_t& at, std::string_view lowered);

/** Columns of the grid for an available width, and each card's width.  [any] */
struct ToneGrid {
    std::size_t columns = 1;
    float card_width = 0.0f;
};
ToneGrid tone_grid(float available_width) noexcept;

/** The whole column: tool row, then the grid in a scroll area, fetching
    as the tab needs; a click on a card fills `picked`.  [ui] */
void tone_list_area(editors::Ui& ui, std::string& filter, ToneLists& lists, GearTab gear, ListTab list,
                    std::optional<RemoteTone>& picked);

} // namespace orvella::ui
