#include <orvella/editors/effects/chain/stage_params.hpp>

#include <orvella/dsp/chain_params.hpp>

#include <algorithm>
#include <limits>

namespace orvella::editors {
namespace {

struct Range {
    float min = std::numeric_limits<float>::lowest();
    float max = std::numeric_limits<float>::max();
};

// A name the stage lacks is left to the chain insert: nothing is clamped.
Range range_of(const dsp::ProcessorDescriptor& stage, std::string_view id) {
    for (const dsp::ParamSpec& p : stage.params) {
        if (p.id == id) {
            return {p.min, p.max};
        }
    }
    return {};
}

} // namespace

std::uint64_t stage_widget_id(std::uint64_t chain_id, std::string_view stage_id) noexcept {
    std::uint64_t h = chain_id ^ 0xcbf29ce484222325ull;
    for (const char c : stage_id) {
        h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    }
    return h;
}

StageParams::StageParams(ParamAccess& inner, const dsp::ProcessorDescriptor& stage)
    : inner_(&inner), stage_(&stage) {
    for (const dsp::ParamSpec& p : inner.info().params) {
        if (p.id.find('.') != std::string::npos) {
            break;
        }
        own_values_.push_back(inner.get(p.id));
    }
}

std::string StageParams::full_name(std::string_view id) const {
    std::string name;
    name.reserve(stage_->id.size() + 1 + id.size());
    name.append(stage_->id).append(".").append(id);
    return name;
}

float StageParams::stored_value(std::string_view id, float wanted) const {
    const Range range = range_of(*stage_, id);
    const float base = dsp::chain_param_base(inner_->info().id, full_name(id), own_values_, wanted);
    return std::clamp(base, range.min, range.max);
}

float StageParams::get(std::string_view id) const {
    const std::string name = full_name(id);
    const float stored = inner_->get(name);
    const float effective = dsp::chain_param_effective(inner_->info().id, name, own_values_, stored);
    const Range range = range_of(*stage_, id);
    return std::clamp(effective, range.min, range.max);
}

void StageParams::set(std::string_view id, std::optional<float> value, const Response& response) {
    const std::optional<float> stored = value ? std::optional<float>(stored_value(id, *value)) : std::nullopt;
    inner_->set(full_name(id), stored, response);
}

void StageParams::edit_widget(std::string_view id, std::optional<float> value, const Response& response,
                              const ExtraMenu& menu) {
    const std::optional<float> stored = value ? std::optional<float>(stored_value(id, *value)) : std::nullopt;
    inner_->edit_widget(full_name(id), stored, response, menu);
}

std::uint64_t StageParams::id() const { return stage_widget_id(inner_->id(), stage_->id); }

void StageParams::touch(std::string_view id) { inner_->touch(full_name(id)); }

void StageParams::set_many(std::string_view label, const ParamValues& values) {
    ParamValues stored;
    stored.reserve(values.size());
    for (const auto& [name, value] : values) {
        stored.emplace_back(full_name(name), stored_value(name, value));
    }
    inner_->set_many(label, stored);
}

void StageParams::set_live(std::string_view id, std::optional<float> value) {
    const std::optional<float> stored = value ? std::optional<float>(stored_value(id, *value)) : std::nullopt;
    inner_->set_live(full_name(id), stored);
}

} // namespace orvella::editors
