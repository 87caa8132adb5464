// The App's picture and screen-recording automation: delivered pictures, scripted input, the frame's pictures and actions.
#include "orvella/ui/frame/app.hpp"

#include "effect_windows/drums/drum_shot.hpp"
#include "effect_windows/effect_shot.hpp"
#include "frame/frame_texts.hpp"
#include "orvella/core/log.hpp"
#include "orvella/editors/window/secondary_windows.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <cstdlib>

namespace orvella::ui {

using frame_texts::k_log_target;

namespace {

// Turns a rectangle in points into framebuffer pixels, each axis by its own factor: at scale 2 by
// 2, (10, 20) to (110, 70) becomes (20, 40) to (220, 140).
editors::Rect scaled(editors::Rect r, ImVec2 scale) {
    return { { r.min.x * scale.x, r.min.y * scale.y }, { r.max.x * scale.x, r.max.y * scale.y } };
}

} // namespace

// Picture events are paired with `picture_writers_` in order: `automation` queues one entry per
// request, and each event handled here uses up the front one. With no entry waiting, the event
// stays in the list.
void App::automation_input(std::vector<editors::InputEvent>& events) {
    std::erase_if(events, [this](const editors::InputEvent& e) {
        if (e.kind != editors::InputEvent::Kind::Picture || picture_writers_.empty())
            return false;
        // The entry leaves the queue even when the event carries no picture; otherwise the next
        // picture would go to this request's writers.
        const std::vector<PictureWriter> writers = std::move(picture_writers_.front());
        picture_writers_.pop_front();
        if (e.picture)
            for (const PictureWriter& write : writers)
                write(*e.picture);
        return true;
    });
    // Between frames, with the file closed: nothing of the frame is left
    // half done when the program ends here.
    if (effect_shot_->done.exchange(false))
        end_program(effect_shot_->failed ? 1 : 0);
    if (screenshot_)
        screenshot_input(*screenshot_, events);
    if (recording_)
        recording_input(*recording_, recording_->time_at(clock_now()), events);
}

void App::automation(editors::Ui& ui, editors::NativeWindow& window, FrameHost& host) {
    editors::SecondaryWindows* layer = editors::SecondaryWindows::of(ui);
    const ImVec2 pixels_per_point = ui.context()->IO.DisplayFramebufferScale;
    const auto run_identified = [&](std::string_view identifier) {
        if (const auto action = action_from_identifier(identifier))
            run_action(ui, *action);
    };
    std::vector<PictureWriter> writers;

    // The counter is compared before this frame's increment below: with action frame 5, the action
    // runs in the call that then raises the counter to 6. An unset or unreadable variable also
    // gives 5.
    if (screenshot_) {
        const auto text = environment_variable_("ORVELLA_SCREENSHOT_ACTION_FRAME");
        const std::uint32_t action_frame = text ? frame_count(*text).value_or(5) : 5;
        if (screenshot_->counter == action_frame)
            if (const auto identifier = environment_variable_("ORVELLA_SCREENSHOT_ACTION"))
                run_identified(*identifier);
    }

    if (recording_) {
        RecordingPlan& r = *recording_;
        host.repaint();
        if (r.window_mode && layer != nullptr)
            layer->set_embedded(true);
        const double t = r.time_at(clock_now());
        // A frame at exactly the full length is still recorded; only a later one finishes the
        // file.
        if (t > static_cast<double>(r.length)) {
            // A recording cut short (a full disk) is a failed run, as a
            // screenshot that cannot be written is.
            if (const auto failed = r.writer->finish()) {
                log::error(k_log_target, "cannot write recording " + r.path.string() + ": " + *failed);
                end_program(1);
                // `end_program` comes back when `exit_process_` is set, so the return keeps a
                // finished recording from getting more frames.
                return;
            }
            end_program(0);
            return;
        }
        if (r.scripted) {
            const ImVec2 display = ImGui::GetIO().DisplaySize;
            editors::Painter painter(ImGui::GetForegroundDrawList(), &ui.fonts(), { { 0, 0 }, { display.x, display.y } });
            paint_scripted_pointer(painter, r.pointer, r.button_held);
        }
        // Nothing is captured while the time is negative. The area is settled once, at the first
        // captured frame, so a layer that moves later does not change it; a given `record_rect`
        // wins over window mode.
        if (t >= 0.0) {
            if (!r.capture_fixed) {
                r.capture_fixed = true;
                if (r.record_rect)
                    r.capture_rect = scaled(*r.record_rect, pixels_per_point);
                else if (r.window_mode)
                    if (const auto top = topmost_layer_rect(ui.context()))
                        r.capture_rect = scaled(*top, pixels_per_point);
            }
            writers.push_back(write_video_frame(r.writer, r.capture_rect, t, static_cast<double>(r.rate)));
        }
        // The list is emptied before the actions run, so each identifier runs once and one added
        // meanwhile waits for the next frame.
        for (const std::string& identifier : std::exchange(r.pending_actions, {}))
            run_identified(identifier);
    }

    if (screenshot_) {
        ScreenshotPlan& s = *screenshot_;
        ++s.counter;
        if (s.window_mode && layer != nullptr)
            layer->set_embedded(true);
        // Equality, not "at least", asks for the picture in a single frame, and the crop is
        // measured in that same frame.
        if (s.counter == s.frame) {
            std::optional<editors::Rect> crop;
            if (s.window_mode)
                if (const auto top = topmost_layer_rect(ui.context()))
                    crop = scaled(*top, pixels_per_point);
            writers.push_back(write_screenshot(s.path, s.outcome, crop));
        }
        if (s.outcome->done) {
            // Closed as a finished run, not as a user would: nothing is asked.
            quit_confirmed_ = true;
            window.close();
        }
    }

    if (auto shot = take_effect_screenshot_request())
        writers.push_back([shot = std::move(*shot), outcome = effect_shot_](const editors::RgbaPicture& picture) {
            // `failed` is set before `done`, because `automation_input` reads it for the exit
            // status as soon as it sees `done`.
            outcome->failed = !write_effect_screenshot(shot, picture).ok();
            outcome->done = true;
        });

    if (auto shot = drums::take_drum_screenshot_request())
        writers.push_back([shot = std::move(*shot)](const editors::RgbaPicture& picture) {
            // A picture that cannot be written is logged; the run goes on.
            (void)drums::write_drum_screenshot(shot, picture);
        });

    // All writers of a frame share one picture request and one queue entry, which keeps requests
    // and entries in step.
    if (!writers.empty()) {
        window.request_picture();
        picture_writers_.push_back(std::move(writers));
    }
}

void App::end_program(int status) {
    if (exit_process_) {
        exit_process_(status);
        return;
    }
    // `_Exit` runs no destructors or exit handlers and need not flush open streams, so they are
    // flushed first.
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace orvella::ui
