#pragma once
// A drum editor picture run for one scope, for the tests that drive one.

#include "effect_windows/drums/drum_shot.hpp"
#include "mixer/effect_pictures.hpp"

#include "support/scoped_env.hpp"

#include <optional>
#include <string>
#include <utility>

namespace orvella::ui::test {

/** The run's four variables set (or cleared) for one scope. At its end the
    thread's counts go back to where a fresh process has them: the editor's
    count to 0 with no request waiting, and the effect editing area's
    frames of the run (which add the drum track on the first and open its
    editor on the sixth). Neither goes back by itself, so without this the
    next run in the same process would add no track and never reach its
    sixtieth count. Enter with both as a fresh process has them.  [ui] */
class DrumShotRun {
public:
    DrumShotRun(const std::string& path, std::optional<std::string> view, std::optional<std::string> rhythm,
                std::optional<std::string> full = std::nullopt)
        : file_("ORVELLA_SCREENSHOT_DRUMS", path), view_("ORVELLA_SCREENSHOT_VIEW", std::move(view)),
          rhythm_("ORVELLA_SCREENSHOT_RHYTHM", std::move(rhythm)), full_("ORVELLA_SCREENSHOT_FULL", std::move(full)) {}
    ~DrumShotRun() {
        drums::reset_drum_shot();
        interface_picture_state() = PictureAutomationState{};
    }
    DrumShotRun(const DrumShotRun&) = delete;
    DrumShotRun& operator=(const DrumShotRun&) = delete;

private:
    ScopedEnv file_;
    ScopedEnv view_;
    ScopedEnv rhythm_;
    ScopedEnv full_;
};

} // namespace orvella::ui::test
