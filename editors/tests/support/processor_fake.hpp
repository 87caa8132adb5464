#pragma once
// The logging fake access over a whole processor descriptor (a real one
// from the registry, or one made up for a test), so that editors that
// dispatch on its identifier and read its meters can be driven.

#include "support/fake_param_access.hpp"

#include <orvella/dsp/processor_descriptor.hpp>
#include <orvella/dsp/processor_registry.hpp>

#include <utility>

namespace orvella::editors::testing {

class ProcessorFake : public FakeParamAccess {
public:
    explicit ProcessorFake(dsp::ProcessorDescriptor descriptor, std::uint64_t id = 7)
        : FakeParamAccess({}, id), descriptor_(std::move(descriptor)) {}

    const dsp::ProcessorDescriptor& info() const override {
        calls.push_back({"info", {}, false, 0.0f, {}, {}});
        return descriptor_;
    }
    /** How many times `info` was asked. */
    std::size_t info_calls() const {
        std::size_t n = 0;
        for (const Call& c : calls) {
            n += c.op == "info" ? 1 : 0;
        }
        return n;
    }

private:
    dsp::ProcessorDescriptor descriptor_;
};

inline dsp::ProcessorDescriptor descriptor_of(std::string id, std::vector<dsp::ParamSpec> params = {},
                                              std::vector<std::string> meters = {}) {
    dsp::ProcessorDescriptor d;
    d.id = std::move(id);
    d.params = std::move(params);
    d.meters = std::move(meters);
    return d;
}

inline dsp::ParamSpec switch_spec(std::string id, std::string name) {
    dsp::ParamSpec s;
    s.id = std::move(id);
    s.name = std::move(name);
    s.max = 1.0f;
    s.flag = 1;
    return s;
}

/** The access over the registry's descriptor `id`, holding its defaults
    and with an empty log. */
inline ProcessorFake registry_access(std::string_view id) {
    ProcessorFake params(*dsp::find_descriptor(id));
    for (const dsp::ParamSpec& p : params.info().params) {
        params.values[p.id] = p.default_value;
    }
    params.calls.clear();
    return params;
}

} // namespace orvella::editors::testing
