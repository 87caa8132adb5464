/*
 * Answers an editor's reads from a descriptor: get looks the id up through find_param, and the
 * rate, tempo and id are constants. The writing calls have empty bodies, so drawing a frame leaves
 * the values read by the next one unchanged.
 */
#pragma once
// A ParamAccess for the editor benchmarks: reads each parameter's default
// and writes nothing, as an editor's access does between edits.

#include <orvella/dsp/processor_descriptor.hpp>
#include <orvella/editors/controls/param_access.hpp>

namespace orvella::bench {

class DefaultParamAccess : public editors::ParamAccess {
public:
    explicit DefaultParamAccess(const dsp::ProcessorDescriptor& d) : d_(d) {}
    const dsp::ProcessorDescriptor& info() const override { return d_; }
    // An unknown id reads as 0, the same as a parameter whose default is zero.
    float get(std::string_view id) const override {
        const dsp::ParamSpec* s = editors::find_param(*this, id);
        return s != nullptr ? s->default_value : 0.0f;
    }
    void set(std::string_view, std::optional<float>, const editors::Response&) override {}
    void edit_widget(std::string_view, std::optional<float>, const editors::Response&,
                     const editors::ExtraMenu&) override {}
    void edit_done() override {}
    std::uint64_t id() const override { return 1; }
    void touch(std::string_view) override {}
    void set_many(std::string_view, const editors::ParamValues&) override {}
    void set_live(std::string_view, std::optional<float>) override {}
    std::uint32_t sample_rate() const override { return 48000; }
    double tempo() const override { return 120.0; }
    void notify(std::string) override {}

private:
    // Kept by reference, so the descriptor must outlive this object; a temporary given to the
    // constructor would dangle.
    const dsp::ProcessorDescriptor& d_;
};

} // namespace orvella::bench
