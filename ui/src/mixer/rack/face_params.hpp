#pragma once
/** What a Rack module's face shows, decided without drawing: the keys of a
    plug-in's face (the user's pick, else its dry/wet control found by
    name), the parameters those keys name, the parameters a built-in effect
    shows, the grid of knob cells and the screw holes along a rail.  [any] */

#include "orvella/dsp/processor_descriptor.hpp"
#include "orvella/editors/toolkit/geometry.hpp"
#include "orvella/plugins/plugin_records.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

/** The most parameters a plug-in's face shows and its pick holds. */
inline constexpr std::size_t k_face_param_limit = 8;

/** The decimal text of a plug-in parameter id: a key of the insert's
    parameter map and of its pick.  [any] */
std::string plugin_param_key(std::uint32_t id);

/** Whether a name (any case) reads as a dry/wet control: once lower-cased
    it is a mix word, or starts with one and a blank, or ends with a blank
    and one.  [any] */
bool is_mix_name(std::string_view name);

/** The keys a plug-in's face shows: the pick when there is one, else the
    key of the first parameter whose name reads as a dry/wet control, else
    none.  [any] */
std::vector<std::string> face_param_keys(const std::vector<std::string>& picked,
                                         const std::vector<plugins::ParamDesc>& params);

/** The parameters the keys name, in the keys' order, keys without one
    skipped, at most `limit`. Points into `params`.  [any] */
std::vector<const plugins::ParamDesc*> resolve_face_params(const std::vector<std::string>& keys,
                                                           const std::vector<plugins::ParamDesc>& params,
                                                           std::size_t limit = k_face_param_limit);

/** The positions in the descriptor of the parameters a built-in effect's
    face shows, in the descriptor's order; none for the equalizer, which
    shows its curve.  [any] */
std::vector<std::size_t> builtin_face_params(const dsp::ProcessorDescriptor& descriptor);

/** The cells of `count` knobs: ceil(count / 4) rows, as many columns as
    that needs, filled row by row from the top left.  [any] */
std::vector<editors::Rect> face_knob_grid(editors::Rect rect, std::size_t count);

/** The centres of a rail's screw holes from x0 to x1: every 18 points on a
    grid fixed to the window, from the first at or after x0.  [any] */
std::vector<float> rail_screw_centres(float x0, float x1);

/** The pick after a tick or an untick of `key`: without it, then with it
    at the end when ticked and fewer than the limit remain.  [any] */
std::vector<std::string> toggled_face_keys(const std::vector<std::string>& current, const std::string& key,
                                           bool ticked);

} // namespace orvella::ui
