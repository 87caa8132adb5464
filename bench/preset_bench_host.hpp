#pragma once
// A quiet effect window host handing out numbered presets in a few
// categories, factory ones first, and counting the fetches; and the header
// information the effect header benchmarks draw with.

#include <orvella/editors/effect_frame/effect_header.hpp>
#include <orvella/editors_testing/quiet_window_host.hpp>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orvella::bench {

class PresetBenchHost : public editors::testing::QuietWindowHost {
public:
    PresetBenchHost(int count, int groups, int factory, std::set<std::string> favourites)
        : count_(count), groups_(groups), factory_(factory), favourites_(std::move(favourites)) {}

    int list_calls = 0;
    std::map<std::string, float> params{{"gain", 0.5f}, {"freq", 1000.0f}, {"q", 0.7f}};

    std::map<std::string, float> current_params() const override { return params; }
    editors::EffectSettings current_settings() override { return {std::nullopt, params}; }
    std::vector<editors::Preset> preset_list() override {
        ++list_calls;
        std::vector<editors::Preset> list;
        for (int i = 0; i < count_; ++i) {
            list.push_back(editors::Preset{"Group " + std::to_string(i % groups_) + ": Preset " + std::to_string(i),
                                           {{"gain", static_cast<float>(i)}}, std::nullopt,
                                           i < factory_ ? editors::PresetSource::Factory : editors::PresetSource::User});
        }
        return list;
    }
    std::set<std::string> favorite_presets() override { return favourites_; }

private:
    int count_;
    int groups_;
    int factory_;
    std::set<std::string> favourites_;
};

/** An equaliser's header on track 1. */
inline editors::EffectHeaderInfo header_info(editors::PluginWindowKind window) {
    return {"Kesto-EQ", "Track 1", editors::Rgba::rgb(82, 160, 255), window, false, true, true};
}

} // namespace orvella::bench
