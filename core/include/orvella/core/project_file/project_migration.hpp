#pragma once
/** Bringing project files of older format versions up to the current one.

    Two kinds of change: edits of the JSON value tree made before the records
    are read (the version 1 equalizer parameter names, the amp rig's "model"
    index, folder groups), and fixes of the read Project made right after
    (folder tracks of version 2 and older become buses, console amounts of
    version 3 and older are halved). Every step changes only what has the
    expected shape and skips the rest silently; version 0 is the one refusal.
    The parameter-map helpers also upgrade preset maps.  [any] */

#include "orvella/core/project.hpp"
#include "orvella/core/result.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace orvella {

using ParamMap = std::map<std::string, float>;

/** Upgrades a tree by its file version: 0 is refused ("invalid version 0"),
    1 gets the numbered equalizer bands, 2 to 4 pass unchanged.  [any] */
Result<nlohmann::json> migrate_project_tree(nlohmann::json tree, std::uint32_t version);

/** Every version: amp rig inserts get "amp" for their old "model" index, and
    automation of their "model" parameter moves to "amp".  [any] */
void migrate_amp_rig_models(nlohmann::json& tree);

/** Every version: removes the groups at /project/groups whose "folder" is not null.  [any] */
void drop_folder_groups(nlohmann::json& tree);

/** Version 2 and older: an audio track that other tracks name as parent
    becomes a bus; its clips move to a new track right after it.  [any] */
void convert_folder_tracks_to_buses(Project& project);

/** Version 3 and older: halves the console amounts of the project, of each
    track, and of the preparation records that keep one.  [any] */
void halve_console_amounts(Project& project);

/** The current name of an old equalizer parameter ("hp_freq" gives
    "b1_freq", "hs_on" gives "b7_used"); none for other names.  [any] */
std::optional<std::string> eq_param_name(std::string_view old_name);

/** Rewrites an old equalizer map into numbered bands; false (map untouched)
    when no key has an old name.  [any] */
bool migrate_eq_params(ParamMap& params);

/** Replaces the amp rig's "model" index by its "amp" value; false when the
    map has no "model".  [any] */
bool migrate_amp_model_param(ParamMap& params);

/** The inserts of the tree's track and master chains (not clips, not
    branches) whose "effect" is "eq".  [any] */
std::vector<nlohmann::json*> collect_eq_inserts(nlohmann::json& project);

/** migrate_eq_params on a parameter map held as a tree value; a value that
    does not read as a map is left alone.  [any] */
void migrate_eq_params_value(nlohmann::json& value);

/** Renames old equalizer parameters in every "Param" automation target of
    the given inserts; returns (insert id, new name) in the order found.  [any] */
std::vector<std::pair<std::uint64_t, std::string>>
migrate_eq_automation_targets(nlohmann::json& tree,
                              const std::unordered_set<std::uint64_t>& eq_ids);

} // namespace orvella
