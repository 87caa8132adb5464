// The preset list of measure-presets: any text reads or is refused with a
// reason. What reads holds finite values only, writes back as text that
// reads to the same list, and each preset of a built-in effect renders as the
// report renders it (values brought into their ranges) to finite sound.
#include "invariant.hpp"
#include "plays_finite.hpp"

#include "preset_report/preset_list.hpp"
#include "preset_report/preset_render.hpp"

#include <orvella/dsp/processor_registry.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvella;
    using fuzzing::broken;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto list = app::parse_preset_list(text);
    if (!list) {
        if (list.error().message.empty())
            broken("preset_list", "a list refused without a reason");
        return 0;
    }
    for (const auto& [id, presets] : *list)
        for (const auto& [name, params] : presets)
            for (const auto& [key, value] : params)
                if (!std::isfinite(value))
                    broken("preset_list", "a value read that is not finite");
    const auto again = app::parse_preset_list(app::preset_list_text(*list));
    if (!again)
        broken("preset_list", "a list written back does not read");
    if (!(*again == *list))
        broken("preset_list", "a list written back reads different");

    // A short sound, and a few presets, so that an input stays quick.
    app::StereoBuffer source;
    std::uint32_t state = 1;
    for (std::size_t i = 0; i < 4 * fuzzing::k_play_block; ++i) {
        state = state * 1664525u + 1013904223u;
        source.left.push_back(static_cast<float>(static_cast<std::int32_t>(state)) * 2.3e-10f);
        source.right.push_back(-source.left.back());
    }
    std::size_t rendered = 0;
    app::PresetRender render;
    for (const dsp::ProcessorDescriptor& descriptor : dsp::builtin_descriptors()) {
        const auto listed = list->find(descriptor.id);
        if (descriptor.instrument || listed == list->end())
            continue;
        for (const auto& preset : listed->second) {
            if (++rendered > 4)
                return 0;
            if (!app::render_preset(descriptor.id, descriptor, preset.second, source, nullptr, 0, render))
                continue;
            if (!fuzzing::all_finite(render.audio.left) || !fuzzing::all_finite(render.audio.right))
                broken("preset_list", "a preset made the report's render put out a sample that is not finite");
        }
    }
    return 0;
}
