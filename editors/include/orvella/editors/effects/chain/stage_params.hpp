#pragma once
// The parameter access of one stage of a vocal or mastering chain, for the
// stage's own editor drawn inside the chain editor. The chain's list is flat
// ("eq.b14_gain"); the stage's editor reads and writes plain names, sees the
// values the stage really runs with (after the chain's big knobs moved them)
// and the stage's own ranges, and keeps widget memory apart from the
// chain's and the other stages'. Every write lands in the chain insert
// through its own access, so undo steps, merge ids, live values and MIDI
// learn are the chain's.
//
// Built for one frame over a borrowed access; holds a snapshot of the
// chain's own control values taken when built.
//
// Threads: [ui].

#include <orvella/dsp/processor_descriptor.hpp>
#include <orvella/editors/controls/param_access.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::editors {

class StageParams final : public ParamAccess {
public:
    /** The access of `stage` (a stage descriptor, living as long as the
        registry) inside the chain insert reached through `inner`. */
    StageParams(ParamAccess& inner, const dsp::ProcessorDescriptor& stage);

    const dsp::ProcessorDescriptor& info() const override { return *stage_; }
    float get(std::string_view id) const override;
    void set(std::string_view id, std::optional<float> value, const Response& response) override;
    void edit_widget(std::string_view id, std::optional<float> value, const Response& response,
                     const ExtraMenu& menu) override;
    void edit_done() override { inner_->edit_done(); }
    std::uint64_t id() const override;
    void touch(std::string_view id) override;
    void set_many(std::string_view label, const ParamValues& values) override;
    void set_live(std::string_view id, std::optional<float> value) override;
    std::uint32_t sample_rate() const override { return inner_->sample_rate(); }
    double tempo() const override { return inner_->tempo(); }
    void notify(std::string message) override { inner_->notify(std::move(message)); }

    /** The chain's own control values of the frame, in its list's order.  */
    const std::vector<float>& own_values() const noexcept { return own_values_; }

private:
    std::string full_name(std::string_view id) const;
    /** The stored value giving `wanted` for the stage parameter `id`,
        within that parameter's range.  */
    float stored_value(std::string_view id, float wanted) const;

    std::vector<float> own_values_;
    ParamAccess* inner_;
    const dsp::ProcessorDescriptor* stage_;
};

/** The widget identity of a stage of the access `chain_id`: FNV-1a 64 of
    the stage identifier over a basis mixed with the chain's identity.  [any] */
std::uint64_t stage_widget_id(std::uint64_t chain_id, std::string_view stage_id) noexcept;

} // namespace orvella::editors
