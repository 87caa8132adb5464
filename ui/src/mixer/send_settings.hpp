#pragma once
// The mixer's two modal dialogs about sends: the settings of one send (its
// destination, position before or after the fader, level and mute, and its
// removal) and "Cannot do this", which says why a routing change was
// refused. The bodies keep nothing between frames; `mixer_dialogs` opens
// them from the pane state and applies what they report.  [ui]

#include "orvella/ui/dialogs/dialog_window.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/mixer/pane_state.hpp"

#include "orvella/core/project.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

/** What the dialog host hands the send settings body each frame; the out
    slots start empty. */
struct SendSettingsIo {
    Document& document;
    const Project& project;
    std::uint64_t source = 0;
    TrackSend send{};
    /** A destination change succeeded: the send now goes there. */
    std::optional<std::uint64_t> new_destination{};
    /** The text of a refused destination change, untranslated. */
    std::optional<std::string> routing_error{};
    bool remove_requested = false;
    bool close_requested = false;
};

/** The destinations the send of `source` to `current` may take, buses
    first, each group in project order: `current` and every track that is
    no VCA, not the source, not feeding the source and not the destination
    of another of its sends.  [any] */
std::vector<std::uint64_t> send_destination_choices(const Project& project, std::uint64_t source,
                                                    std::uint64_t current);

/** The body of the send settings dialog: its content, or its footer with
    "Remove the send" and "Close".  [ui] */
void send_settings_popup(SendSettingsIo& io, editors::Ui& ui, DialogPart part);

/** A refusal as "Cannot do this" shows it: its first character upper-cased
    when that character is one byte.  [any] */
std::string routing_error_message(std::string_view refusal);

/** The body of "Cannot do this": the message, or the footer's "OK", whose
    click sets `ok_clicked`.  [ui] */
void routing_error_body(std::string_view message, bool& ok_clicked, editors::Ui& ui, DialogPart part);

/** Draws the send settings dialog while `view.send_settings` names a send
    that exists (closing it otherwise) and "Cannot do this" while the view
    holds a notice, and applies their answers: a moved send stays open, a
    refusal becomes the notice, "Remove the send" is the undo step
    "Remove send", "OK" or a close clears the dialog's state.  [ui] */
void mixer_dialogs(PaneState& view, editors::Ui& ui, Document& document);

} // namespace orvella::ui
