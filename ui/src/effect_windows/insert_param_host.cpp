/*
 * Gives a built-in processor's editor its parameter values and carries its changes back.
 * Construction takes one value per parameter, in the descriptor's order; reads use that snapshot,
 * and a change updates it before going to automation or, failing that, to the project. Later
 * changes made elsewhere do not reach an existing host. The end of a gesture releases the
 * automation control and closes the undo step, so responses have to be passed on even when they
 * bring no value.
 */
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include "keys/midi_learn_menu.hpp"

#include "orvella/dsp/processor_registry.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/document/live_control.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace orvella::ui {
namespace {

// The pointer leads into `project` and is good only while that project stays unchanged. Null means
// that the track or clip no longer exists, which callers treat as having no lanes.
const std::vector<AutomationLane>* owner_lanes(const Project& project, ChainOwner owner) {
    switch (owner.kind) {
    case ChainOwner::Kind::Track:
        if (const Track* track = project.track(owner.id))
            return &track->automation;
        return nullptr;
    case ChainOwner::Kind::Master: return &project.master.automation;
    case ChainOwner::Kind::Clip:
        if (const Clip* clip = project.clip(owner.id))
            return &clip->automation;
        return nullptr;
    }
    // Reached only by a kind outside the enumerators. The switch has no default, so a compiler can
    // warn when a new kind is not handled.
    return nullptr;
}

// Whether automation may give a parameter of the insert a value now: a
// control of it is written or held, or its owner has a lane of it. Most
// inserts have none, and the host then skips asking parameter by parameter.
bool may_be_automated(const Document& document, ChainOwner owner, std::uint64_t insert_id) {
    // Generic because it serves two containers; both have entries whose `first` holds an owner and
    // a target.
    const auto of_insert = [&](const auto& entry) {
        return entry.first.owner == owner && entry.first.target.is_param_of(insert_id);
    };
    if (std::any_of(document.written_controls.begin(), document.written_controls.end(), of_insert) ||
        std::any_of(document.held_controls.begin(), document.held_controls.end(), of_insert))
        return true;
    const std::vector<AutomationLane>* lanes = owner_lanes(document.project(), owner);
    return lanes != nullptr && std::any_of(lanes->begin(), lanes->end(), [&](const AutomationLane& lane) {
               return lane.target.is_param_of(insert_id);
           });
}

AutomationTarget param_target(const InsertParamHost& host, const dsp::ParamSpec& spec) {
    return AutomationTarget::param_of(host.id(), spec.id);
}

} // namespace

// Each parameter gets the first value found: automation now, then the stored one, then the
// default. With 0.2 automated, 0.7 stored and a default of 0.5 the host shows 0.2, and 0.7 once
// automation has nothing to give. Every pass adds exactly one value, so `values_[i]` always
// belongs to `params[i]`, which the lookups by index rely on. The document and the descriptor are
// held by pointer and must outlive the host.
InsertParamHost::InsertParamHost(Document& document, ChainOwner owner, std::uint64_t insert_id,
                                 const dsp::ProcessorDescriptor& descriptor)
    : owner_(owner), document_(&document), descriptor_(&descriptor), insert_id_(insert_id) {
    const Insert* insert = document.project().insert(owner, insert_id);
    const bool automated = may_be_automated(document, owner, insert_id);
    values_.reserve(descriptor.params.size());
    for (const dsp::ParamSpec& spec : descriptor.params) {
        if (automated) {
            // One automated parameter sends all of them through this question, so an empty answer
            // is normal and falls through to the stored value.
            if (const auto now = automation_value_now(document, owner, AutomationTarget::param_of(insert_id, spec.id))) {
                values_.push_back(*now);
                continue;
            }
        }
        if (insert != nullptr) {
            if (const auto stored = insert->params.find(spec.id); stored != insert->params.end()) {
                values_.push_back(stored->second);
                continue;
            }
        }
        values_.push_back(spec.default_value);
    }
}

// The checked way to get a host: none when the insert is gone or when its effect key has no
// built-in descriptor.
std::optional<InsertParamHost> InsertParamHost::of(Document& document, ChainOwner owner, std::uint64_t insert_id) {
    const Insert* insert = document.project().insert(owner, insert_id);
    if (insert == nullptr)
        return std::nullopt;
    const dsp::ProcessorDescriptor* descriptor = dsp::find_descriptor(insert->effect);
    if (descriptor == nullptr)
        return std::nullopt;
    return InsertParamHost(document, owner, insert_id, *descriptor);
}

std::optional<std::size_t> InsertParamHost::index_of(std::string_view name) const noexcept {
    const auto& params = descriptor_->params;
    for (std::size_t i = 0; i < params.size(); ++i)
        if (params[i].id == name)
            return i;
    return std::nullopt;
}

// Changes the snapshot only, so the rest of the frame draws the new value; the project is
// untouched and an unknown name is ignored.
void InsertParamHost::show_value(std::string_view name, float value) noexcept {
    if (const auto index = index_of(name))
        values_[*index] = value;
}

// An unknown name reads as 0, which cannot be told from a real 0; use `index_of` where that
// matters.
float InsertParamHost::get(std::string_view name) const {
    const auto index = index_of(name);
    return index ? values_[*index] : 0.0f;
}

void InsertParamHost::set(std::string_view name, std::optional<float> value, const editors::Response& response) {
    set_insert_param(*this, name, value, response);
}

void InsertParamHost::edit_widget(std::string_view name, std::optional<float> value,
                                  const editors::Response& response, const editors::ExtraMenu& menu) {
    insert_param_knob(*this, name, value, response, menu);
}

void InsertParamHost::edit_done() { document_->history.merge_open = false; }

// The snapshot is updated first, then all values go into the project in one edit without a merge
// key, so a single undo takes them all back. They are not clamped here or offered to automation,
// as `set_insert_param` does with a single value.
void InsertParamHost::set_many(std::string_view label, const editors::ParamValues& values) {
    for (const auto& [name, value] : values)
        show_value(name, value);
    document_->history.edit(std::string(label), std::nullopt, [&](Project& project) {
        for (const auto& [name, value] : values)
            project.set_insert_param(owner_, insert_id_, name, value);
    });
}

// Goes to the engine alone: neither the project nor the snapshot changes, and no undo step is
// made. An empty `value` is sent as the flag false, with 0 only filling the argument.
void InsertParamHost::set_live(std::string_view name, std::optional<float> value) {
    document_->engine->set_live_value(document_->project(), owner_,
                                      AutomationTarget::param_of(insert_id_, std::string(name)), value.has_value(),
                                      value.value_or(0.0f));
}

std::uint32_t InsertParamHost::sample_rate() const { return document_->engine->stream_rate(); }

// The tempo at position 0, wherever playback is.
double InsertParamHost::tempo() const { return document_->project().tempo.bpm_at(0.0); }

void InsertParamHost::notify(std::string message) { document_->push_notice(std::move(message)); }

void set_insert_param(InsertParamHost& host, std::string_view name, std::optional<float> value,
                      const editors::Response& response) {
    const auto index = host.index_of(name);
    if (!index)
        return;
    const dsp::ParamSpec& spec = host.info().params[*index];
    Document& document = host.document();
    // A value that is not a number has no place in the range: nothing is
    // written, but the gesture may still end below.
    if (value && !std::isnan(*value)) {
        // With a range of 0 to 1, a value of 1.3 becomes 1. The snapshot, automation and the
        // project are all given this same clamped value.
        const float clamped = std::clamp(*value, spec.min, spec.max);
        host.values_[*index] = clamped;
        // When automation takes the value, the stored parameter is left as it was and no undo step
        // is made.
        if (!document.write_automation(host.owner(), param_target(host, spec), ControlPhase::Changed, clamped)) {
            std::string label = std::string(editors::tr(host.info().name)) + " " + std::string(editors::tr(spec.name));
            // The key names the insert and not the parameter, so closing the merge below is what
            // keeps two knobs moved in turn in separate undo steps.
            document.history.edit(std::move(label), "insert:" + std::to_string(host.id()), [&](Project& project) {
                project.set_insert_param(host.owner(), host.id(), spec.id, clamped);
            });
        }
    }
    // A drag ends when it stops; a change without a drag, such as a single click, ends in the same
    // frame. This comes after the write, so the last value is in place before the control is
    // released.
    if (response.drag_stopped || (response.changed && !response.dragged)) {
        document.write_automation(host.owner(), param_target(host, spec), ControlPhase::Released, 0.0f);
        document.history.merge_open = false;
    }
}

// The value is written before the toolkit is looked up, so it counts even when no menu can be
// attached. The menu gets the parameter's own range, which a learned control will cover.
void insert_param_knob(InsertParamHost& host, std::string_view name, std::optional<float> value,
                       const editors::Response& response, const editors::ExtraMenu& extra) {
    const auto index = host.index_of(name);
    if (!index)
        return;
    set_insert_param(host, name, value, response);
    editors::Ui* ui = ImGui::GetCurrentContext() != nullptr ? editors::Ui::of(ImGui::GetCurrentContext()) : nullptr;
    if (ui == nullptr)
        return; // no frame is being drawn: nothing to attach a menu to
    const dsp::ParamSpec& spec = host.info().params[*index];
    attach_midi_learn_menu(*ui, response, host.document(),
                           LearnableControl{ host.owner(), param_target(host, spec), spec.min, spec.max }, extra);
}

} // namespace orvella::ui
