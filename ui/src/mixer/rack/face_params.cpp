/*
 * Decides which controls a module's face holds and where they sit, as plain functions of their
 * arguments. A plug-in's keys come from face_param_keys, which falls back on is_mix_name when
 * nothing is picked, and resolve_face_params turns them into parameter descriptions; a built-in
 * effect goes through builtin_face_params instead. face_knob_grid then gives either kind its
 * cells, and toggled_face_keys makes the next pick.
 */
#include "mixer/rack/face_params.hpp"

#include <orvella/editors/text/text_case.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace orvella::ui {
namespace {

// Tried in this order for each name.
constexpr std::array<std::string_view, 7> k_mix_words{ "mix",     "dry/wet", "dry / wet", "wet/dry",
                                                       "drywet", "dry wet", "blend" };

// Matches whole words at either end, with a blank as the separator: for "mix", "mix level" and
// "output mix" pass while "mixer" and "remix" do not. The size test has to come first, since both
// checks read the character next to the word.
bool matches_word(std::string_view name, std::string_view word) {
    if (name == word)
        return true;
    if (name.size() <= word.size())
        return false;
    const bool starts = name.substr(0, word.size()) == word && name[word.size()] == ' ';
    const bool ends = name.substr(name.size() - word.size()) == word && name[name.size() - word.size() - 1] == ' ';
    return starts || ends;
}

} // namespace

std::string plugin_param_key(std::uint32_t id) { return std::to_string(id); }

bool is_mix_name(std::string_view name) {
    const std::string lower = editors::lower_case(name);
    return std::any_of(k_mix_words.begin(), k_mix_words.end(),
                       [&](std::string_view word) { return matches_word(lower, word); });
}

std::vector<std::string> face_param_keys(const std::vector<std::string>& picked,
                                         const std::vector<plugins::ParamDesc>& params) {
    // The pick is returned unchecked, so one whose keys name no present parameter does not bring
    // the dry/wet fallback back.
    if (!picked.empty())
        return picked;
    const auto mix = std::find_if(params.begin(), params.end(),
                                  [](const plugins::ParamDesc& p) { return is_mix_name(p.name); });
    if (mix == params.end())
        return {};
    return { plugin_param_key(mix->id) };
}

std::vector<const plugins::ParamDesc*> resolve_face_params(const std::vector<std::string>& keys,
                                                           const std::vector<plugins::ParamDesc>& params,
                                                           std::size_t limit) {
    std::vector<const plugins::ParamDesc*> out;
    for (const std::string& key : keys) {
        // The limit counts parameters found, not keys read: a key without a parameter takes no
        // place.
        if (out.size() >= limit)
            break;
        const auto found = std::find_if(params.begin(), params.end(),
                                        [&](const plugins::ParamDesc& p) { return plugin_param_key(p.id) == key; });
        if (found != params.end())
            out.push_back(&*found);
    }
    return out;
}

std::vector<std::size_t> builtin_face_params(const dsp::ProcessorDescriptor& descriptor) {
    struct Chosen {
        std::string_view effect;
        std::array<std::string_view, 4> params;
    };
    static constexpr std::array<Chosen, 4> k_chosen{ {
        { "compressor", { "threshold", "ratio", "attack", "makeup" } },
        { "tape", { "drive", "bump", "wow", "mix" } },
        { "delay", { "time", "feedback", "high_cut", "mix" } },
        { "reverb", { "decay", "predelay", "size", "mix" } },
    } };
    std::vector<std::size_t> out;
    if (descriptor.id == "eq")
        return out;
    const auto chosen = std::find_if(k_chosen.begin(), k_chosen.end(),
                                     [&](const Chosen& c) { return c.effect == descriptor.id; });
    for (std::size_t i = 0; i < descriptor.params.size(); ++i) {
        const dsp::ParamSpec& spec = descriptor.params[i];
        // An effect in the table shows its listed ids, and an id the descriptor lacks is simply
        // left out. Any other effect shows its first four parameters that are not a choice and
        // have flag 0.
        const bool shown = chosen != k_chosen.end()
                               ? std::find(chosen->params.begin(), chosen->params.end(), spec.id) != chosen->params.end()
                               : !spec.is_choice() && spec.flag == 0 && out.size() < 4;
        if (shown)
            out.push_back(i);
    }
    return out;
}

std::vector<editors::Rect> face_knob_grid(editors::Rect rect, std::size_t count) {
    std::vector<editors::Rect> cells;
    if (count == 0)
        return cells;
    // Both divisions round up: 5 knobs give 2 rows and 3 columns, so the second row holds 2 cells
    // and leaves its last place empty; 8 give 2 rows of 4.
    const std::size_t rows = (count + 3) / 4;
    const std::size_t columns = (count + rows - 1) / rows;
    const float w = rect.width() / static_cast<float>(columns);
    const float h = rect.height() / static_cast<float>(rows);
    cells.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const float x = rect.min.x + w * static_cast<float>(i % columns);
        const float y = rect.min.y + h * static_cast<float>(i / columns);
        cells.push_back(editors::Rect::from_min_size({ x, y }, { w, h }));
    }
    return cells;
}

std::vector<float> rail_screw_centres(float x0, float x1) {
    std::vector<float> out;
    // Each slot starts at a multiple of 18 with its hole 9 further on, and a centre less than 4
    // before x1 is dropped. From 20 to 80 the first slot starts at 36, giving 45 and 63; 81 is
    // past the end.
    for (float c = std::ceil(x0 / 18.0f) * 18.0f + 9.0f; c < x1 - 4.0f; c += 18.0f)
        out.push_back(c);
    return out;
}

std::vector<std::string> toggled_face_keys(const std::vector<std::string>& current, const std::string& key,
                                           bool ticked) {
    std::vector<std::string> out;
    // The key is taken out first, so ticking one already present moves it to the end instead of
    // doubling it, even when the pick was full.
    std::copy_if(current.begin(), current.end(), std::back_inserter(out),
                 [&](const std::string& k) { return k != key; });
    if (ticked && out.size() < k_face_param_limit)
        out.push_back(key);
    return out;
}

} // namespace orvella::ui
