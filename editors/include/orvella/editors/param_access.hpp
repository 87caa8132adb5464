#pragma once
// ParamAccess: how editors and the shared parameter controls reach one
// processor's parameters by identifier. The insert host and the chain
// editor's stage adapter implement it; the controls read with `get`, report
// every frame through `edit_widget` (which records the undo step, merges a
// drag into one gesture and attaches the MIDI-learn menu) and close the
// gesture of a discrete choice with `edit_done`.
//
// Threads: [ui].

#include <orvella/dsp/processor_descriptor.hpp>
#include <orvella/editors/ui.hpp>

#include <cstdint>
#include <functional>
#include <string_view>

namespace orvella::editors {

/** Adds items to a parameter's context menu; the controls pass one that adds
    nothing. */
using ExtraMenu = std::function<void(Ui&)>;

class ParamAccess {
public:
    virtual ~ParamAccess() = default;

    /** The processor's description; the controls read its parameter list. */
    virtual const dsp::ProcessorDescriptor& info() const = 0;
    /** The parameter's current value (0 for an identifier the list lacks). */
    virtual float get(std::string_view id) const = 0;
    /** One frame of a control: writes `value` when `changed`, opens or
        closes the edit gesture from the response and attaches the
        parameter's context menu to it. */
    virtual void edit_widget(std::string_view id, bool changed, const Response& response, const ExtraMenu& menu,
                             float value) = 0;
    /** Ends the current gesture: the next write starts a new undo step. */
    virtual void edit_done() = 0;
    /** Tells accesses apart (keys the controls' toolkit memory). */
    virtual std::uint64_t id() const = 0;
    /** Notes that a control shows the parameter. */
    virtual void touch(std::string_view id) = 0;
};

/** The parameter record of `id` in the access's descriptor, first match in
    declaration order, or null. */
const dsp::ParamSpec* find_param(const ParamAccess& access, std::string_view id);

/** An extra-menu callback that adds nothing. */
const ExtraMenu& no_extra_menu();

} // namespace orvella::editors
