#pragma once
// A ParamAccess over a small descriptor that logs every call of its
// operations, for the tests of the parameter controls and editors.

#include <orvella/editors/controls/param_access.hpp>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvella::editors::testing {

class FakeParamAccess : public ParamAccess {
public:
    /** One call of any of the operations, in the order made. */
    struct Call {
        std::string op;  // the operation's name: "info", "get", "set", "edit_widget", ...
        std::string param;  // the parameter, the label of "set_many", the message of "notify"
        bool changed = false;  // a value was handed over
        float value = 0.0f;
        Response response;
        ParamValues values;  // "set_many"
    };

    explicit FakeParamAccess(std::vector<dsp::ParamSpec> params, std::uint64_t id = 7) : id_(id) {
        descriptor_.id = "fake";
        descriptor_.params = std::move(params);
    }

    std::map<std::string, float, std::less<>> values;
    /** What `sample_rate` and `tempo` answer. */
    std::uint32_t rate = 0;
    double bpm = 120.0;
    /** Keeps written values within the parameter's range, as the insert
        host does (the log still shows what was handed over). */
    bool clamp_writes = false;
    mutable std::vector<Call> calls;

    const dsp::ProcessorDescriptor& info() const override {
        log("info");
        return descriptor_;
    }
    float get(std::string_view id) const override {
        log("get", id);
        const auto it = values.find(id);
        return it == values.end() ? 0.0f : it->second;
    }
    void set(std::string_view id, std::optional<float> value, const Response& response) override {
        write("set", id, value, response);
    }
    void edit_widget(std::string_view id, std::optional<float> value, const Response& response,
                     const ExtraMenu&) override {
        write("edit_widget", id, value, response);
    }
    void edit_done() override { log("edit_done"); }
    std::uint64_t id() const override {
        log("id");
        return id_;
    }
    void touch(std::string_view id) override { log("touch", id); }
    void set_many(std::string_view label, const ParamValues& pairs) override {
        calls.push_back({"set_many", std::string(label), false, 0.0f, {}, pairs});
        for (const auto& [name, value] : pairs) {
            values[name] = value;
        }
    }
    void set_live(std::string_view id, std::optional<float> value) override {
        calls.push_back({"set_live", std::string(id), value.has_value(), value.value_or(0.0f), {}, {}});
    }
    std::uint32_t sample_rate() const override {
        log("sample_rate");
        return rate;
    }
    double tempo() const override {
        log("tempo");
        return bpm;
    }
    void notify(std::string message) override { log("notify", message); }
    std::optional<std::string> fine_settings_name(std::string_view id) const override {
        log("fine_settings_name", id);
        return std::nullopt;
    }
    void get_fine_settings(std::string_view id) override { log("get_fine_settings", id); }

    /** The calls that report a control's frame or end a gesture. */
    std::vector<Call> writes() const {
        std::vector<Call> out;
        for (const Call& c : calls) {
            if (c.op == "edit_widget" || c.op == "set" || c.op == "edit_done") {
                out.push_back(c);
            }
        }
        return out;
    }
    /** Of those, the ones that hand over a value, and the gesture ends. */
    std::vector<Call> changes() const {
        std::vector<Call> out;
        for (const Call& c : writes()) {
            if (c.changed || c.op == "edit_done") {
                out.push_back(c);
            }
        }
        return out;
    }

private:
    void log(std::string op, std::string_view param = {}) const {
        calls.push_back({std::move(op), std::string(param), false, 0.0f, {}, {}});
    }
    void write(std::string op, std::string_view id, std::optional<float> value, const Response& response) {
        calls.push_back({std::move(op), std::string(id), value.has_value(), value.value_or(0.0f), response, {}});
        if (value) {
            const dsp::ParamSpec* spec = clamp_writes ? find_param(*this, id) : nullptr;
            values[std::string(id)] = spec != nullptr ? std::clamp(*value, spec->min, spec->max) : *value;
        }
    }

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
