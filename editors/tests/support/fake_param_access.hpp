#pragma once
// A ParamAccess over a small descriptor that logs every call, for the tests
// of the parameter controls.

#include <orvella/editors/param_access.hpp>

#include <map>
#include <string>
#include <vector>

namespace orvella::editors::testing {

class FakeParamAccess : public ParamAccess {
public:
    struct Call {
        std::string op;  // "info", "get", "touch", "edit_widget", "edit_done"
        std::string param;
        bool changed = false;
        float value = 0.0f;
        Response response;
    };

    explicit FakeParamAccess(std::vector<dsp::ParamSpec> params, std::uint64_t id = 7) : id_(id) {
        descriptor_.id = "fake";
        descriptor_.params = std::move(params);
    }

    std::map<std::string, float, std::less<>> values;
    mutable std::vector<Call> calls;

    const dsp::ProcessorDescriptor& info() const override {
        calls.push_back({"info", {}, false, 0.0f, {}});
        return descriptor_;
    }
    float get(std::string_view id) const override {
        calls.push_back({"get", std::string(id), false, 0.0f, {}});
        const auto it = values.find(id);
        return it == values.end() ? 0.0f : it->second;
    }
    void edit_widget(std::string_view id, bool changed, const Response& response, const ExtraMenu&,
                     float value) override {
        calls.push_back({"edit_widget", std::string(id), changed, value, response});
        if (changed) {
            values[std::string(id)] = value;
        }
    }
    void edit_done() override { calls.push_back({"edit_done", {}, false, 0.0f, {}}); }
    std::uint64_t id() const override { return id_; }
    void touch(std::string_view id) override { calls.push_back({"touch", std::string(id), false, 0.0f, {}}); }

    /** The calls other than reads. */
    std::vector<Call> writes() const {
        std::vector<Call> out;
        for (const Call& c : calls) {
            if (c.op == "edit_widget" || c.op == "edit_done") {
                out.push_back(c);
            }
        }
        return out;
    }
    std::vector<Call> changes() const {
        std::vector<Call> out;
        for (const Call& c : calls) {
            if ((c.op == "edit_widget" && c.changed) || c.op == "edit_done") {
                out.push_back(c);
            }
        }
        return out;
    }

private:
    dsp::ProcessorDescriptor descriptor_;
    std::uint64_t id_;
};

inline dsp::ParamSpec choice_spec(std::string id, std::vector<std::string> choices, float min = 0.0f) {
    dsp::ParamSpec s;
    s.id = std::move(id);
    s.name = "Mode";
    s.min = min;
    s.max = min + static_cast<float>(choices.size()) - 1.0f;
    s.choices = std::move(choices);
    return s;
}

inline dsp::ParamSpec continuous_spec(std::string id, std::string unit, float min, float max, float def,
                                      std::string name = "Gain") {
    dsp::ParamSpec s;
    s.id = std::move(id);
    s.name = std::move(name);
    s.unit = std::move(unit);
    s.min = min;
    s.max = max;
    s.default_value = def;
    return s;
}

} // namespace orvella::editors::testing
