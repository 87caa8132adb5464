#pragma once
// ParamAccess: how editors and the shared parameter controls reach one
// processor's parameters by identifier. The insert host and the chain
// editor's stage adapter implement it; an editor gets one borrowed for a
// frame and keeps nothing of it.
//
// The operations are declared in a fixed order that every implementation
// fills the same way. A control reads with `get` and reports to `set` or
// `edit_widget` on every frame it is drawn, with the new value only in the
// frame it changed it and its response always: the access records the undo
// step, joins the frames of a drag into one step and closes the step when
// the response shows the gesture's end (a drag stopped, or a change marked
// on the response outside a drag). Discrete choices close their step at
// once with `edit_done`.
//
// Threads: [ui].

#include <orvella/dsp/processor_descriptor.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::editors {

/** Adds items to a parameter's context menu; the controls pass one that adds
    nothing. */
using ExtraMenu = std::function<void(Ui&)>;

/** Parameters written together as one step of `set_many`, by identifier. */
using ParamValues = std::vector<std::pair<std::string, float>>;

class ParamAccess {
public:
    virtual ~ParamAccess() = default;

    /** The processor's description; the controls read its parameter list. */
    virtual const dsp::ProcessorDescriptor& info() const = 0;
    /** The parameter's value as of this frame, this access's own writes of
        the frame included; 0 for an identifier the list lacks. */
    virtual float get(std::string_view id) const = 0;
    /** One frame of a control bound to a parameter: `value` is present only
        when the control changed it this frame and is kept within the
        parameter's range; the response's drag and change flags open and
        close the undo step. An identifier the list lacks does nothing. */
    virtual void set(std::string_view id, std::optional<float> value, const Response& response) = 0;
    /** As `set`, then gives the control its context menu (MIDI learn, then
        `menu`'s rows); an identifier the list lacks gets neither. */
    virtual void edit_widget(std::string_view id, std::optional<float> value, const Response& response,
                             const ExtraMenu& menu) = 0;
    /** Ends the current run of joined changes: the next one is a new step. */
    virtual void edit_done() = 0;
    /** Tells accesses apart (keys the controls' toolkit memory). */
    virtual std::uint64_t id() const = 0;
    /** Notes that a control is about to read or drive the parameter. */
    virtual void touch(std::string_view id) = 0;
    /** Several parameters as one undo step named `label` (already
        translated); unclamped and never joined. Nothing is recorded when no
        value differs from the stored one. */
    virtual void set_many(std::string_view label, const ParamValues& values) = 0;
    /** Plays `value` for the parameter without touching the project until
        released by the absent value, which puts back the stored one. */
    virtual void set_live(std::string_view id, std::optional<float> value) = 0;
    /** The running audio stream's rate; 0 while none runs. */
    virtual std::uint32_t sample_rate() const = 0;
    /** The tempo at the project's start, beats per minute. */
    virtual double tempo() const = 0;
    /** Shows the user a message, already translated. */
    virtual void notify(std::string message) = 0;
    /** The finer editor the host offers for a part of the processor; none
        here. */
    virtual std::optional<std::string> fine_settings_name(std::string_view id) const {
        (void)id;
        return std::nullopt;
    }
    /** Asks the host to show that finer editor; nothing here. */
    virtual void get_fine_settings(std::string_view id) { (void)id; }
};

/** The parameter record of `id` in the access's descriptor, first match in
    declaration order, or null. */
const dsp::ParamSpec* find_param(const ParamAccess& access, std::string_view id);

/** An extra-menu callback that adds nothing. */
const ExtraMenu& no_extra_menu();

/** The value a control hands on: present only in the frame it changed. */
inline std::optional<float> changed_value(bool changed, float value) {
    return changed ? std::optional<float>(value) : std::nullopt;
}

} // namespace orvella::editors
