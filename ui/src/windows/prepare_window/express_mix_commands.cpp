/*
 * Queries and edits the preparation records of a set of tracks given by id. Both queries share
 * any_record, which only reads the Project, while the two commands each pass the whole id list
 * with a translated label to a single edit on the History.
 */
#include "windows/prepare_window/express_mix_commands.hpp"

#include "orvella/editors/text/translation.hpp"
#include "orvella/ui/edits/edits.hpp"

#include <algorithm>

namespace orvella::ui {

namespace {

// Ids that name no track, and tracks without a record, are skipped, so `test` is called only with
// an existing record. An empty list gives false.
template <class Test>
bool any_record(const Project& project, const std::vector<std::uint64_t>& ids, Test test) {
    return std::any_of(ids.begin(), ids.end(), [&](std::uint64_t id) {
        const Track* t = project.track(id);
        return t != nullptr && t->prepared && test(*t->prepared);
    });
}

} // namespace

bool any_express_mix(const Project& project, const std::vector<std::uint64_t>& track_ids) {
    return any_record(project, track_ids, [](const Prepared&) { return true; });
}

bool any_express_mix_bypassed(const Project& project, const std::vector<std::uint64_t>& track_ids) {
    return any_record(project, track_ids, [](const Prepared& p) { return p.bypassed.has_value(); });
}

void set_express_mix_bypass(History& history, const std::vector<std::uint64_t>& track_ids, bool bypass) {
    const std::string_view label = bypass ? "Bypass the Express Mix" : "Turn the Express Mix back on";
    edit_preparation_bypass(history, std::string(editors::tr(label)), track_ids, bypass);
}

void remove_express_mix(History& history, const std::vector<std::uint64_t>& track_ids) {
    edit_remove_preparation(history, std::string(editors::tr("Remove the Express Mix")), track_ids);
}

std::string express_mix_submenu_heading(const Project& project, std::uint64_t strip_track,
                                        const std::vector<std::uint64_t>& track_ids) {
    // The name comes from strip_track, not from the single id in the list, so an empty list still
    // gets a heading. An id that names no track leaves the name empty.
    if (track_ids.size() < 2) {
        const Track* t = project.track(strip_track);
        return editors::fill_placeholders(editors::tr("Express Mix: “{name}”"),
                                          { { "name", t != nullptr ? t->name : std::string{} } });
    }
    return editors::fill_placeholders(editors::tr("Express Mix: {count} tracks"),
                                      { { "count", std::to_string(track_ids.size()) } });
}

} // namespace orvella::ui
