#pragma once
// The body of a plug-in's insert window: a filter over the plug-in's
// parameters and one row per parameter with its name, a slider and the
// plug-in's text for the value, or only the reason a plug-in failed to
// load. Every move is offered to automation first; otherwise it is stored
// in the insert as one undo step per gesture.
//
// Threads: [ui].

#include <orvella/core/insert.hpp>
#include <orvella/editors/toolkit/ui.hpp>
#include <orvella/plugins/plugin_records.hpp>
#include <orvella/plugins/scan_database.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

class Document;
struct PaneState;

/** A parameter as the window lists it: its description, its value now and
    the plug-in's text for that value. */
struct PluginParamRow {
    plugins::ParamDesc desc{};
    double value = 0.0;
    std::string text{};
};

/** What the opener hands the view each frame; borrowed for the call. */
struct PluginParamsInputs {
    Document* document = nullptr;
    ChainOwner owner{};
    std::uint64_t insert_id = 0;
    /** The insert's display name, the first word of its undo labels. */
    std::string effect_name{};
    /** The engine's message for a plug-in that failed to load. */
    std::optional<std::string> load_failure{};
    /** The view's filter text, shared by every parameter window; edited here. */
    std::string* filter = nullptr;
    /** The rows to list, already filtered and limited. */
    std::span<const PluginParamRow> rows{};
    /** The plug-in has visible parameters whatever the filter. */
    bool has_params = false;
};

/** The most rows a parameter window lists. */
inline constexpr std::size_t k_param_row_limit = 400;

/** What a plug-in's window lists this frame, as read from the engine. */
struct PluginParamList {
    std::optional<std::string> load_failure{};
    std::vector<PluginParamRow> rows{};
    bool has_params = false;
    bool has_window = false;
    bool window_open = false;
};

/** The list of an insert's plug-in: its load failure; its visible
    parameters read once into the view's cache; the first 400 whose name
    holds `filter` (both in lower case), each with the value automation
    gives now, else the stored one (either as the plug-in's range holds
    it), else the plug-in's, else its default, and the plug-in's text for
    it (two decimals when it gives none); no rows while the engine holds no
    loaded plug-in.  [ui] */
PluginParamList plugin_param_list(PaneState& view, Document& document, ChainOwner owner, std::uint64_t insert_id,
                                  std::string_view filter);

/** The subtitle of a plug-in's window: its vendor, " · " and its format
    word ("CLAP", "VST3", "LV2", "AU", "VST2"), the format word alone
    without a vendor, empty for a key the scan database does not know.  [any] */
std::string plugin_subtitle(const plugins::Database& database, std::string_view key);

/** The undo merge id of a plug-in parameter's moves: "insert:57:12".  [any] */
std::string plugin_param_merge_id(std::uint64_t insert_id, std::uint32_t param_id);

/** The filter box, a separator and the scrolling grid of rows; only the
    red failure text when the plug-in failed to load.  [ui] */
void plugin_params_view(editors::Ui& ui, const PluginParamsInputs& in);

} // namespace orvella::ui
