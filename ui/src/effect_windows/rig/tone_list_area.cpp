/*
 * Loads, filters and shows one tone list per pair of gear tab and list, each cached in `lists`
 * under that pair. A frame takes in a finished page first, then starts a fetch if there is nothing
 * to show yet, then draws the cards; reaching the end of the grid starts the next page. A tab can
 * stand for several gear words of the service, which are fetched one after the other into the same
 * entry. `entry.job` allows one fetch at a time, and `entry.complete` ends the fetching until
 * Refresh drops the entry.
 */
#include "effect_windows/rig/tone_list_area.hpp"

#include "effect_windows/rig/tone_card_row.hpp"

#include "dialogs/dialog_controls.hpp"
#include "tone3000/online_requests.hpp"

#include <orvella/core/text.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>

#include <imgui.h>

#include <algorithm>
#include <chrono>

namespace orvella::ui {
namespace {

using namespace std::chrono_literals;

// The words sent in requests, in the order they are fetched. gear_class also accepts \"full-rig\"
// and \"ir\", which appear here in no request.
constexpr std::string_view k_amp_values[] = { "amp", "amp-cab" };
constexpr std::string_view k_effect_values[] = { "pedal", "outboard" };
constexpr std::string_view k_cab_values[] = { "cab" };

enum class GearClass : std::uint8_t { Amp, FullRig, Pedal, Cabinet, Unknown };

GearClass gear_class(std::string_view word) noexcept {
    if (word == "amp")
        return GearClass::Amp;
    if (word == "amp-cab" || word == "full-rig")
        return GearClass::FullRig;
    if (word == "pedal" || word == "outboard")
        return GearClass::Pedal;
    if (word == "cab" || word == "ir")
        return GearClass::Cabinet;
    return GearClass::Unknown;
}

/** ASCII letters lowered, the rest as it is: the filter is typed against
    titles and names in any script, compared byte for byte past ASCII. */
std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

std::span<const std::string_view> gear_values(GearTab gear) noexcept {
    switch (gear) {
    case 1: return k_effect_values;
    case 2: return k_cab_values;
    default: return k_amp_values;
    }
}

// Checks the answer itself and not just the request: a \"pedal\" in \"nam\" format fits the
// effects tab, while a \"pedal\" in \"ir\" format fits none. An unknown gear word in \"nam\"
// format goes to the amp tab.
bool tone_fits_tab(const RemoteTone& tone, GearTab gear) noexcept {
    const GearClass kind = gear_class(tone.gear);
    switch (gear) {
    case 1: return tone.format == "nam" && kind == GearClass::Pedal;
    case 2: return tone.format == "ir" && kind == GearClass::Cabinet;
    default: return tone.format == "nam" && kind != GearClass::Pedal && kind != GearClass::Cabinet;
    }
}

// Takes in one answer and moves the entry to what is fetched next. A pending result changes
// nothing.
void merge_tone_page(ToneListEntry& entry, GearTab gear, ListTab list, const JobSlot<TonePage>::State& result) {
    if (const auto* error = std::get_if<std::string>(&result)) {
        entry.error = *error;
        // An error also ends the list; otherwise the grid would ask again each frame. Tones
        // already gathered stay.
        entry.complete = true;
        return;
    }
    const auto* page = std::get_if<TonePage>(&result);
    if (page == nullptr)
        return;
    for (const RemoteTone& tone : page->tones) {
        // The same tone can come back on another page or under another gear word, and a second
        // card for it would repeat its widget id.
        const bool known = std::any_of(entry.tones.begin(), entry.tones.end(),
                                       [&](const RemoteTone& t) { return t.id == tone.id; });
        if (!known && tone_fits_tab(tone, gear))
            entry.tones.push_back(tone);
    }
    if (page->more)
        return;
    if (list == ListTab::Latest) {
        entry.complete = true;
        return;
    }
    // The next gear word starts over, and start_list_fetch adds one before asking, so 0 leads to
    // page 1. On the amp tab the last \"amp\" page sets the index to 1 for \"amp-cab\"; after that
    // one's last page it is 2 and the list is complete.
    ++entry.gear_value_index;
    entry.page = 0;
    if (entry.gear_value_index >= gear_values(gear).size())
        entry.complete = true;
}

void start_list_fetch(ToneListEntry& entry, GearTab gear, ListTab list) {
    // May be called each frame: a running job or a finished list makes it do nothing.
    if (entry.job || entry.complete)
        return;
    const auto values = gear_values(gear);
    if (entry.gear_value_index >= values.size()) {
        entry.complete = true;
        return;
    }
    ++entry.page;
    entry.job = std::make_shared<JobSlot<TonePage>>();
    start_fetch_tone_list(entry.job, list, entry.page, std::string(values[entry.gear_value_index]));
}

// Steps `at` past the tone it returns, so repeated calls walk the list once. `filter` has to be
// lowered already, and an empty one matches each tone. The pointer refers into `tones` and ends
// with its storage.
const RemoteTone* name_filter_next(std::span<const RemoteTone> tones, std::size_t& at, std::string_view filter) {
    while (at < tones.size()) {
        const RemoteTone& tone = tones[at++];
        if (filter.empty() || lowered(tone.title).find(filter) != std::string::npos
            || lowered(tone.creator).find(filter) != std::string::npos)
            return &tone;
    }
    return nullptr;
}

ToneGrid tone_grid(float available_width) noexcept {
    ToneGrid grid;
    grid.columns = std::max<std::size_t>(1, static_cast<std::size_t>(std::max(0.0f, available_width) / 230.0f));
    grid.card_width = (available_width - 10.0f * static_cast<float>(grid.columns - 1)) / static_cast<float>(grid.columns);
    return grid;
}

void tone_list_area(editors::Ui& ui, std::string& filter, ToneLists& lists, GearTab gear, ListTab list,
                    std::optional<RemoteTone>& picked) {
    const editors::Palette palette = editors::ui_palette(ui);
    const std::pair<std::uint8_t, std::uint8_t> key{ gear, static_cast<std::uint8_t>(list) };

    ImGui::SetNextItemWidth(std::max(60.0f, ui.available_width() - 90.0f));
    const std::string hint(editors::tr("Filter this list by name or creator…"));
    text_field("##tone-filter", filter, hint.c_str());
    editors::same_line(8.0f);
    editors::Response refresh = dialog_button_fill(ui, editors::tr("Refresh"), std::nullopt);
    editors::attach_tooltip(refresh, editors::tr("Load this list again from TONE3000"));
    // Erased before the lookup below creates the entry anew, so the fresh fetch starts in this
    // same frame and no reference to the old entry is held.
    if (refresh.clicked)
        lists.erase(key);
    ImGui::Dummy({ 0.0f, 6.0f });

    const std::string lowered_filter = lowered(filter);
    ToneListEntry& entry = lists[key];
    if (entry.job) {
        auto result = entry.job->read();
        if (std::holds_alternative<JobSlot<TonePage>::Pending>(result)) {
            ui.request_repaint_after(150ms);
        } else {
            // The result is a local copy, so the slot can go first. With the job gone, the fetch
            // below may start at once when the page held nothing for this tab.
            entry.job.reset();
            merge_tone_page(entry, gear, list, result);
        }
    }
    if (entry.tones.empty() && !entry.complete)
        start_list_fetch(entry, gear, list);

    ImGui::BeginChild("tone-grid", { 0.0f, std::max(60.0f, ImGui::GetContentRegionAvail().y) }, false);
    const ToneGrid grid = tone_grid(ui.available_width());
    // These pointers refer into `entry.tones`, so the list must not grow until the cards are
    // drawn; merging happens above for that reason.
    std::vector<const RemoteTone*> shown;
    std::size_t at = 0;
    while (const RemoteTone* tone = name_filter_next(entry.tones, at, lowered_filter))
        shown.push_back(tone);
    for (std::size_t row = 0; row < shown.size(); row += grid.columns) {
        const std::size_t n = std::min(grid.columns, shown.size() - row);
        tone_card_row(ui, std::span<const RemoteTone* const>(shown).subspan(row, n), grid.card_width, gear, picked);
        ImGui::Dummy({ 0.0f, 10.0f });
    }
    const editors::FontId font = ui.style().font(editors::TextStyle::Body);
    if (entry.error) {
        editors::label(ui, *entry.error, font, editors::Rgba::rgb(232, 72, 72));
    } else if (entry.job) {
        dialog_spinner(ui, palette.text_weak);
        editors::label(ui, editors::tr("Loading…"), font, palette.text);
    } else if (entry.complete) {
        if (shown.empty())
            editors::label(ui, editors::tr("Nothing in this list."), font, palette.text_weak);
    } else {
        // An invisible strip after the last card: once it scrolls into view the next page is
        // fetched. A filter that hides most tones keeps it in view, so pages go on loading until
        // matches fill the grid or the list ends.
        ImGui::Dummy({ std::max(1.0f, ui.available_width()), 20.0f });
        if (ImGui::IsItemVisible())
            start_list_fetch(entry, gear, list);
    }
    ImGui::EndChild();
}

} // namespace orvella::ui
