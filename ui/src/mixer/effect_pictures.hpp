#pragma once
// The effect editing area's share of the documentation pictures, run every
// frame: with `ORVELLA_SCREENSHOT_SYNTH` or `ORVELLA_SCREENSHOT_DRUMS` it
// adds the instrument's track on the first frame and, on the sixth, loads
// the sound named by `ORVELLA_SCREENSHOT_SOUND` and opens the editor; with
// `ORVELLA_SCREENSHOT_EFFECT` it waits for an insert of the effect
// `ORVELLA_SCREENSHOT_ID` added after it first looked (on the track named
// by `ORVELLA_SCREENSHOT_TRACK`, or on any track and then the master when
// that is unset or "master"), opens its window and records it as the one
// to picture. The drum machine and effect runs draw every secondary window
// inside the main one.
//
// Threads: [ui].

#include "orvella/ui/mixer/pane_state.hpp"

#include <orvella/core/project.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace orvella::ui {

/** What the automation remembers while the interface runs. */
struct PictureAutomationState {
    /** Frames in which each variable was seen, saturating. */
    std::uint32_t synth_frames = 0;
    std::uint32_t drum_frames = 0;
    /** The largest insert id of the tracks' and the master's own chains
        when the effect search first ran; later ids are candidates. */
    std::optional<std::uint64_t> baseline{};
    /** The toolkit pass that ran last: the Mixer and the Track strip pane
        both run the area, the automation acts once per frame. */
    std::optional<int> last_pass{};
};

/** The value of an environment variable; none when unset. */
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

/** The process's environment.  [any] */
std::optional<std::string> process_environment(const char* name);

/** The interface thread's state.  [ui] */
PictureAutomationState& interface_picture_state();

/** One frame of the automation (see the file's opening); nothing more in
    a pass that ran it already.  [ui] */
void picture_automation(PaneState& view, editors::Ui& ui, Document& document, const Project& snapshot,
                        PictureAutomationState& state, const EnvironmentLookup& env);

} // namespace orvella::ui
