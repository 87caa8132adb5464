#pragma once
/** The parameter access of one insert of the open project: what a built-in
    effect or instrument editor reads and writes while it is drawn.

    A host is built for one frame by the window that shows the editor and
    dropped after it. It takes a snapshot of the insert's values when built
    (the value automation gives now, else the stored one, else the
    parameter's default) and keeps it in step with its own writes of the
    frame. A write is clamped to the parameter's range and offered to
    automation first; otherwise it changes the project as an undo step
    "{effect} {parameter}" under the merge id "insert:{id}", which the
    following writes of the same insert join until a gesture ends. The host
    never fails: names its processor lacks read 0 and write nothing.

    `set_insert_param` and `insert_param_knob` are the same two steps for
    editors that hold the host itself rather than its interface.

    Interface thread only; the audio side is reached only through the
    engine's live value cells.  [ui] */

#include "orvella/core/insert.hpp"
#include "orvella/dsp/processor_descriptor.hpp"
#include "orvella/editors/controls/param_access.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

class Document;

class InsertParamHost final : public editors::ParamAccess {
public:
    /** The host of the insert `insert_id` of `owner`'s chain, which runs
        `descriptor`'s processor.  [ui] */
    InsertParamHost(Document& document, ChainOwner owner, std::uint64_t insert_id,
                    const dsp::ProcessorDescriptor& descriptor);

    /** The host of an insert found in the project (parallel branches
        included) that runs a built-in processor; none for a missing insert,
        a plug-in or a parallel chain.  [ui] */
    static std::optional<InsertParamHost> of(Document& document, ChainOwner owner, std::uint64_t insert_id);

    const dsp::ProcessorDescriptor& info() const override { return *descriptor_; }
    float get(std::string_view name) const override;
    /** `set_insert_param`.  */
    void set(std::string_view name, std::optional<float> value, const editors::Response& response) override;
    /** `insert_param_knob`.  */
    void edit_widget(std::string_view name, std::optional<float> value, const editors::Response& response,
                     const editors::ExtraMenu& menu) override;
    void edit_done() override;
    std::uint64_t id() const override { return insert_id_; }
    void touch(std::string_view name) override { (void)name; }
    /** Stores every pair in the project, names the processor lacks too, as
        one step under `label` without a merge id.  */
    void set_many(std::string_view label, const editors::ParamValues& values) override;
    void set_live(std::string_view name, std::optional<float> value) override;
    std::uint32_t sample_rate() const override;
    double tempo() const override;
    void notify(std::string message) override;

    Document& document() const noexcept { return *document_; }
    ChainOwner owner() const noexcept { return owner_; }
    /** The position of a parameter in the descriptor (and in `values`),
        names compared byte for byte; none when it has no such parameter.  */
    std::optional<std::size_t> index_of(std::string_view name) const noexcept;
    /** Shows `value` for `name` in the rest of the frame without writing
        it, for an editor that stores it in the project itself.  */
    void show_value(std::string_view name, float value) noexcept;
    /** The values of the frame, in the descriptor's order.  */
    const std::vector<float>& values() const noexcept { return values_; }

private:
    friend void set_insert_param(InsertParamHost& host, std::string_view name, std::optional<float> value,
                                 const editors::Response& response);

    ChainOwner owner_{};
    std::vector<float> values_{};
    Document* document_ = nullptr;
    const dsp::ProcessorDescriptor* descriptor_ = nullptr;
    std::uint64_t insert_id_ = 0;
};

/** One frame of a control bound to a parameter: with a value (a NaN counts
    as none), clamps it, shows it in the host at once and offers it to
    automation, else records it as the insert's undo step, joining the open
    run of the same insert. A drag stopped, or a change marked on the
    response outside a drag, ends the gesture: the automation touch is let
    go and the run closes. A name the processor lacks does nothing.  [ui] */
void set_insert_param(InsertParamHost& host, std::string_view name, std::optional<float> value,
                      const editors::Response& response);

/** `set_insert_param`, then the control's right-click menu: MIDI learn of
    the parameter over its range, then `extra`'s rows. A name the
    processor lacks gets neither.  [ui] */
void insert_param_knob(InsertParamHost& host, std::string_view name, std::optional<float> value,
                       const editors::Response& response,
                       const editors::ExtraMenu& extra = editors::no_extra_menu());

} // namespace orvella::ui
